// What the engine needs of the geometry classes: shapes to and from the
// engine's blob encoding, the envelope of an encoded shape and the exact
// relation between a search geometry and an encoded shape.  The geometry
// classes in geometry/ define these; until they are linked in, shapes are
// refused with E_NOTIMPL.
#pragma once

#include "com/guid.h"
#include "com/ptr.h"
#include "com/types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct IGeometry;

namespace aoengine {

// The geometry classes' interfaces, known to the engine by identifier only.
inline constexpr IID kGeometryIid = com::makeGuid("1B07790D-38C5-11D0-92D2-00805F7C28B0");
inline constexpr IID kSpatialReferenceIid = com::makeGuid("4434D680-F4DA-11D1-BCA6-0000F875BCCE");

// The object behind an interface pointer of a geometry class, as IUnknown
// (every interface begins with IUnknown's methods); null stays null.
com::Ptr<IUnknown> unknownOf(void* anyInterface);
// The object's interface of the identifier, for an [out] parameter.
template <class I>
HRESULT queryOut(IUnknown* object, const IID& iid, I** out)
{
    *out = nullptr;
    if (!object)
        return S_OK;
    return object->QueryInterface(iid, reinterpret_cast<void**>(out));
}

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
