// The engine's shape encoding: every kind of geometry (points, multipoints,
// polylines, polygons with their curves, envelopes, multipatches with
// normals, texture coordinates and materials) with Z, M and point IDs.
// A decoded shape is equal (IClone::IsEqual) to the one encoded.
//
// Layout (little-endian): "AOS" and a version byte; the geometry type
// (int32); the awareness flags (uint8: 1 Z, 2 M, 4 IDs); the bounding box
// (four doubles, NaN when empty) so that the envelope is read without
// decoding; then the body of the type.
#pragma once

#include "arcobjects/engine/geometry/shapemodel.h"
#include "arcobjects/geometry.h"

#include <cstdint>
#include <vector>

namespace aoengine {

class PointObject;

// E_POINTER for a null geometry, E_INVALIDARG for an object that is not
// one of the engine's geometries.
HRESULT encodeShape(IGeometry* geometry, std::vector<uint8_t>& out);
// A new geometry object (no spatial reference); E_INVALIDARG with error
// info for a malformed blob.
HRESULT decodeShape(const uint8_t* data, size_t size, IGeometry** out);
// A stored single point decoded into an existing point object, which takes
// its vertex and awareness; false, the object untouched, for any other
// value.
bool decodePointInto(const uint8_t* data, size_t size, PointObject& point);
// The bounding box from the blob's header: S_OK, or S_FALSE with NaNs for
// an empty shape; E_INVALIDARG for a malformed blob.
HRESULT shapeEnvelope(const uint8_t* data, size_t size, double& xmin, double& ymin, double& xmax,
                      double& ymax);

// The same on plain shape values.
void encodeShapeValue(const geom::Shape& shape, std::vector<uint8_t>& out);
bool decodeShapeValue(const uint8_t* data, size_t size, geom::Shape& shape);

}  // namespace aoengine
