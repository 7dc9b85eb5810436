// What the engine needs of the geometry classes: shapes to and from the
// engine's blob encoding, the envelope of an encoded shape and the exact
// relation between a search geometry and an encoded shape.  The geometry
// classes in geometry/ define these; until they are linked in, shapes are
// refused with E_NOTIMPL.
#pragma once

#include "com/types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct IGeometry;
struct IUnknown;

namespace aoengine {

HRESULT encodeShape(IGeometry* shape, std::vector<uint8_t>& out);
HRESULT decodeShape(const uint8_t* data, size_t size, IGeometry** out);
HRESULT shapeEnvelope(const uint8_t* data, size_t size, double& xmin, double& ymin, double& xmax, double& ymax);
HRESULT relateShapes(IGeometry* a, const uint8_t* b, size_t size, int esriSpatialRelEnum,
                     const char16_t* relationDescription, bool& result);

// Spatial references as text, so that the catalog keeps them between
// processes (the reference objects are the geometry classes' too).
HRESULT encodeSpatialReference(IUnknown* reference, std::u16string& text);
HRESULT decodeSpatialReference(std::u16string_view text, IUnknown** reference);

} // namespace aoengine
