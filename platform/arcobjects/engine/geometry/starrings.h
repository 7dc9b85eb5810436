// A first, cheaper look at the rings of an area than the sweep: most
// stored rings go round the middle of their box once, turning one way, and
// keep out of one another's boxes.
#pragma once

#include "arcobjects/engine/geometry/partmath.h"
#include "arcobjects/engine/geometry/shapemodel.h"

#include <span>
#include <vector>

namespace aoengine {

// True when every ring is closed and straight, and seen from the middle of
// its box turns one way at every segment and goes round once (so that it
// is simple, its segments meeting only at the joints of consecutive ones),
// and when of any two rings whose boxes meet, one keeps every segment out
// of the other's box, widened by more than the nesting's nearness.  Such
// rings nest without touching, so the area they bound is valid; false
// means only that this look does not decide it.  When true, `nesting` is
// the rings' nesting as nestRings(extents) makes it, found in the same
// passes.  `extents[i]` is ring i's extent, as ringExtentOf measures it.
bool ringsPlainlyApart(std::span<const geom::Part* const> rings, std::span<const geom::RingExtent> extents,
                       std::vector<geom::RingNesting>& nesting);

// The same look with each ring measured in the pass that looks at it, as
// the ring's own tests measure it: `extents[i]` as ringExtentOf gives it
// and `signedAreas[i]` as ringSignedArea does.  Each ring is first looked
// at from a centre guessed before it is read, then from the middle of its
// box and from the mean of its vertices; true also says that no ring has a
// short segment or lies along a line.
bool ringsMeasuredPlainlyApart(std::span<const geom::Part* const> rings,
                               std::vector<geom::RingExtent>& extents, std::vector<double>& signedAreas,
                               std::vector<geom::RingNesting>& nesting);

}  // namespace aoengine
