// A cheap test that the rings of an area lie clear of one another and of
// themselves, before the exact validity test is asked.
#pragma once

#include "arcobjects/engine/geometry/shapemodel.h"

#include <span>

namespace aoengine {

// True when the shape's parts have straight segments only, finite
// coordinates, and no two segments meet except consecutive ones of a ring
// at their shared vertex, as decided with a safe margin for rounding.
// Such rings nest without touching, so the area they bound is valid; false
// means only that this test does not decide it.
bool ringsClearlyApart(const geom::Shape& shape);
// The same for the rings of an area as they are held, read in place.
bool ringsClearlyApart(std::span<const geom::Part* const> rings);

}  // namespace aoengine
