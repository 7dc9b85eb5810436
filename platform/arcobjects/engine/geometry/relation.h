// Exact spatial relations for the engine's spatial filters, evaluated with
// GEOS on the shapes with their curves densified far below any tolerance.
//
// The relation is that of the filter's geometry `a` (the first operand) to
// the stored shape `b`: esriSpatialRelWithin asks whether a lies within b,
// esriSpatialRelContains whether a contains b.  Envelope and index
// intersection compare bounding boxes.  esriSpatialRelRelation takes a
// nine-character DE-9IM pattern (T, F, *, 0, 1, 2; T and F in either case).
// An empty geometry relates to nothing: every answer is false.
#pragma once

#include "arcobjects/geometry.h"

#include <cstddef>
#include <cstdint>

namespace aoengine {

HRESULT relateShapes(IGeometry* a, const uint8_t* b, size_t n, int esriSpatialRelEnum,
                     const char16_t* relationDescription, bool& result);

}  // namespace aoengine
