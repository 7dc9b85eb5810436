/*
 * Measures rings, orients boundaries and implements the areas built on them. The sign of
 * signedArea tells which way a boundary runs; orientBoundary compares it with the wanted direction
 * and reverses the curve if they differ, and the orientRings methods work through it. A polygon or
 * ellipse rests on one curve, while a donut holds whole simple areas and gathers its answers from
 * them. Copying an area clones its parts, so that each copy can be changed and ended by itself.
 */
#include "orx/host/geometryareas.h"

#include <algorithm>
#include <cmath>

namespace orxhost {

// Sums, edge by edge, twice the signed area of the triangle that the edge forms with the first
// vertex. The square (0,0), (2,0), (2,2), (0,2) adds 0, 4, 4 and 0, so the result is 4; in the
// opposite order it is -4.
double signedArea(const std::vector<Vertex>& ring)
{
    if (ring.size() < 3)
        return 0.0;
    // Relative to the first vertex, which keeps digits far from the origin.
    const double ox = ring.front().x, oy = ring.front().y;
    double twice = 0.0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const Vertex& a = ring[i];
        // The last vertex is joined to the first, so a ring may come with or without a repeated
        // closing vertex; a repeated one adds nothing.
        const Vertex& b = i + 1 < ring.size() ? ring[i + 1] : ring[0];
        twice += (a.x - ox) * (b.y - oy) - (b.x - ox) * (a.y - oy);
    }
    return twice / 2.0;
}

// Arcs come first because a closed one has an exact formula: axes of 3 and 2 with a negative sweep
// give about -18.85. An arc that is not closed falls through to the vertex sum.
double signedArea(const IORXCurve& boundary)
{
    if (auto* arc = static_cast<const IORXArc*>(boundary.castTo(kORXArc))) {
        if (arc->isClosed()) {
            // A whole turn: the ellipse's area, signed by the direction.
            const double size = kPi * arc->getPrimaryAxis() * arc->getSecondaryAxis();
            return arc->getSweepAngle() < 0.0 ? -size : size;
        }
    }
    if (auto* line = dynamic_cast<const Line*>(&boundary))
        return line->ringArea();  // without a copy, once for each state of the line
    return signedArea(curveVertices(boundary));
}

void orientBoundary(IORXSimpleArea& area, bool counterClockwise)
{
    IORXCurve* boundary = area.getBoundary();
    if (!boundary)
        return;
    const double size = signedArea(*boundary);
    // Zero and NaN meet neither test, so a ring that is flat, too short or not finite keeps its
    // order.
    if ((counterClockwise && size < 0.0) || (!counterClockwise && size > 0.0))
        boundary->reverse();
}

// ---------------------------------------------------------------- Polygon

Polygon::Polygon(const Polygon& other)
    : GeometryBase<IORXPolygon>(other), boundary_(cloneAs<IORXCurve>(*other.boundary_))
{
}

// Each case casts to the interface asked for before the pointer becomes void*, because base
// classes may lie at different addresses. The caller must cast the answer back to exactly that
// type.
void* Polygon::castTo(int kind)
{
    switch (kind) {
    case kHostGeometryObject: return hostSelf();
    case kORXArea: return static_cast<IORXArea*>(this);
    case kORXSimpleArea: return static_cast<IORXSimpleArea*>(this);
    case kORXPolygon: return static_cast<IORXPolygon*>(this);
    default: return nullptr;
    }
}

int Polygon::orientRings(int orientation)
{
    if (orientation != kORXOuterClockwise && orientation != kORXOuterCounterClockwise)
        return 1;
    orientBoundary(*this, orientation == kORXOuterCounterClockwise);
    return 0;
}

double Polygon::getAreaSize() const
{
    // The sign tells just the direction, so the size does not change when the ring is reversed.
    return std::fabs(signedArea(*boundary_));
}

// ---------------------------------------------------------------- Ellipse

Ellipse::Ellipse(const Ellipse& other)
    : GeometryBase<IORXEllipse>(other), IORXKind36(other),
      boundary_(static_cast<Arc*>(other.boundary_->clone()))
{
}

void* Ellipse::castTo(int kind)
{
    switch (kind) {
    case kHostGeometryObject: return hostSelf();
    case kORXArea: return static_cast<IORXArea*>(this);
    case kORXSimpleArea: return static_cast<IORXSimpleArea*>(this);
    case kORXEllipse: return static_cast<IORXEllipse*>(this);
    // This is a separate base class, so the address may differ from that of the area interfaces
    // above.
    case kORXOffersArea: return static_cast<IORXKind36*>(this);
    default: return nullptr;
    }
}

int Ellipse::orientRings(int orientation)
{
    if (orientation != kORXOuterClockwise && orientation != kORXOuterCounterClockwise)
        return 1;
    orientBoundary(*this, orientation == kORXOuterCounterClockwise);
    return 0;
}

double Ellipse::getAreaSize() const
{
    return kPi * boundary_->getPrimaryAxis() * boundary_->getSecondaryAxis();
}

// ---------------------------------------------------------------- Donut

Donut::Donut(const Donut& other)
    : GeometryBase<IORXDonut>(other), outer_(other.outer_ ? cloneAs<IORXSimpleArea>(*other.outer_) : nullptr),
      inner_(cloneMembers(other.inner_))
{
}

// There is no answer for kORXSimpleArea, and that is why addInnerBoundary refuses a donut as a
// hole.
void* Donut::castTo(int kind)
{
    switch (kind) {
    case kHostGeometryObject: return hostSelf();
    case kORXArea: return static_cast<IORXArea*>(this);
    case kORXDonut: return static_cast<IORXDonut*>(this);
    default: return nullptr;
    }
}

// One part in 3D is enough to make the whole donut 3D, even if the others are flat.
int Donut::getDimension() const
{
    if (outer_ && outer_->getDimension() == 3)
        return 3;
    for (const auto& hole : inner_)
        if (hole->getDimension() == 3)
            return 3;
    return 2;
}

bool Donut::hasMeasures() const
{
    if (outer_ && outer_->hasMeasures())
        return true;
    return std::any_of(inner_.begin(), inner_.end(), [](const auto& h) { return h->hasMeasures(); });
}

bool Donut::hasVertexValues(const char* name) const
{
    if (outer_ && outer_->hasVertexValues(name))
        return true;
    return std::any_of(inner_.begin(), inner_.end(),
                       [name](const auto& h) { return h->hasVertexValues(name); });
}

void Donut::editVertices(const VertexEdit& edit)
{
    // Rings of another maker stay as they are.
    (void)editGeometryVertices(*outer_, edit);
    for (auto& ring : inner_)
        (void)editGeometryVertices(*ring, edit);
}

void Donut::reverse()
{
    if (outer_)
        outer_->reverse();
    for (auto& hole : inner_)
        hole->reverse();
}

Box Donut::box() const
{
    Box b;
    if (outer_)
        b.add(boxOf(*outer_));
    for (const auto& hole : inner_)
        b.add(boxOf(*hole));
    return b;
}

int Donut::orientRings(int orientation)
{
    if (orientation != kORXOuterClockwise && orientation != kORXOuterCounterClockwise)
        return 1;
    const bool outerCounterClockwise = orientation == kORXOuterCounterClockwise;
    if (outer_)
        orientBoundary(*outer_, outerCounterClockwise);
    // Holes run against the outer boundary: when that is to be counter-clockwise, a hole with a
    // positive signed area is reversed.
    for (auto& hole : inner_)
        orientBoundary(*hole, !outerCounterClockwise);
    return 0;
}

double Donut::getAreaSize() const
{
    double size = outer_ ? outer_->getAreaSize() : 0.0;
    for (const auto& hole : inner_)
        size -= hole->getAreaSize();
    // Holes are subtracted in full, even where they overlap or reach outside. An outer size of 10
    // with holes of 6 and 5 would give -1 and is reported as 0.
    return std::max(size, 0.0);
}

IORXSimpleArea* Donut::getInnerBoundary(unsigned index)
{
    return index < inner_.size() ? inner_[index].get() : nullptr;
}

const IORXSimpleArea* Donut::getInnerBoundary(unsigned index) const
{
    return index < inner_.size() ? inner_[index].get() : nullptr;
}

int Donut::addInnerBoundary(IORXArea* area)
{
    if (!area)
        return 1;
    const GeometryObject* object = hostObject(area);
    // An area that already has an owner would otherwise end up with two. Up to the emplace_back
    // below nothing is taken, so after a 1 the area is still the caller's.
    if (object && object->owned())
        return 1;
    auto* simple = static_cast<IORXSimpleArea*>(area->castTo(kORXSimpleArea));
    if (!simple)
        return 1;
    inner_.emplace_back(simple);
    return 0;
}

IORXSimpleArea* Donut::replaceOuter(IORXSimpleArea* outer)
{
    // Released first, so that the old boundary goes to the caller and is not left to reset.
    IORXSimpleArea* old = outer_.release();
    outer_.reset(outer);
    return old;
}

IORXSimpleArea* Donut::replaceInner(unsigned index, IORXSimpleArea* inner)
{
    // The new boundary is not taken in this case and stays with the caller.
    if (index >= inner_.size())
        return nullptr;
    IORXSimpleArea* old = inner_[index].release();
    inner_[index].reset(inner);
    return old;
}

std::vector<IORXSimpleArea*> Donut::releaseAll()
{
    std::vector<IORXSimpleArea*> all;
    if (outer_)
        all.push_back(outer_.release());
    for (auto& hole : inner_)
        all.push_back(hole.release());
    // The emptied members must go, since other methods use each hole without a null test.
    inner_.clear();
    return all;
}

bool Donut::applyToOuterBoundary(IORXAction<IORXSimpleArea>& action)
{
    return outer_ ? action.apply(*outer_) : false;
}

// An action that returns true ends the walk, and that true is passed on; false means that every
// hole was visited or that there are none.
bool Donut::forEachInnerBoundary(IORXAction<IORXSimpleArea>& action)
{
    for (auto& hole : inner_)
        if (action.apply(*hole))
            return true;
    return false;
}

}  // namespace orxhost
