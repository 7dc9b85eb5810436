// A first, cheaper look at the rings of an area than the sweep: most
// stored rings go round the middle of their box once, turning one way, and
// keep out of one another's boxes.
#pragma once

#include "arcobjects/engine/geometry/partmath.h"
#include "arcobjects/engine/geometry/shapemodel.h"

#include <span>

namespace aoengine {

// True when every ring is closed and straight, and seen from the middle of
// its box turns one way at every segment and goes round once (so that it
// is simple, its segments meeting only at the joints of consecutive ones),
// and when of any two rings whose boxes meet, one keeps every segment out
// of the other's box.  Such rings nest without touching, so the area they
// bound is valid; false means only that this look does not decide it.
// `extents[i].box` is the box of the x and y of ring i's vertices.
bool ringsPlainlyApart(std::span<const geom::Part* const> rings, std::span<const geom::RingExtent> extents);

}  // namespace aoengine
