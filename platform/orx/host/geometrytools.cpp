/*
 * Makes, converts, flattens and prepares geometries, and builds them from a feature's classic
 * coordinates. Makers that take over an argument check it first, so a null result leaves it with
 * the caller, while success passes it on or uses it up. The conversion helpers may replace an
 * object, so callers have to go on with the pointer they get back. Flattening consumes its source.
 * Missing ordinates are NaN throughout, which is how two-dimensional input stays apart from a
 * height of zero.
 */
#include "orx/host/geometrytools.h"

#include <algorithm>
#include <cmath>

#include "orx/host/geometryappearance.h"
#include "orx/host/geometryareas.h"
#include "orx/host/geometrycollections.h"
#include "orx/host/geometrycurves.h"
#include "orx/host/geometrysurfaces.h"
#include "orx/host/hostfeature.h"
#include "orx/iorxfeature.h"

namespace orxhost {
namespace {

// A geometry a maker may take: present and not held by another owner.
bool acceptable(const IORXGeometry* geometry)
{
    // The owner can be asked of host objects only. For another maker's geometry there is no host
    // object, and being present is then enough.
    const GeometryObject* object = hostObject(geometry);
    return geometry && !(object && object->owned());
}

bool finite(std::initializer_list<double> values)
{
    // Turns away NaN as well as both infinities, so callers can compare the values afterwards
    // without a NaN case.
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

std::vector<Vertex> vertexArrays(unsigned count, const double* x, const double* y, const double* z)
{
    std::vector<Vertex> vertices;
    vertices.reserve(count);
    // A null z array gives NaN heights. The x and y arrays are read without a test, so callers
    // refuse null ones beforehand unless the count is 0.
    for (unsigned i = 0; i < count; ++i)
        vertices.push_back(Vertex{x[i], y[i], z ? z[i] : kNaN, kNaN});
    return vertices;
}

// A curve closed by a straight segment when its ends differ; the curve is
// taken.  Null for a curve without vertices.
IORXCurve* closedCurve(IORXCurve* curve)
{
    // A null result means the curve was not changed and still belongs to the caller;
    // makeSimpleArea counts on that when it destroys its copy. The start is read first because
    // closing needs it and because a curve without one ends here.
    Point start;
    if (curve->getStartPoint(start) != 0)
        return nullptr;
    if (curve->isClosed())
        return curve;
    if (auto* line = static_cast<IORXLine*>(curve->castTo(kORXLine))) {
        // A single point gives no segment to close.
        if (line->numPoints() < 2)
            return nullptr;
        // The line (0,0), (4,0), (4,3) gets a fourth point (0,0) and is closed in place, so the
        // same pointer goes back.
        line->appendPoint(new Point(start.vertex()));
        return curve;
    }
    if (auto* path = static_cast<IORXPath*>(curve->castTo(kORXPath))) {
        path->extendToPoint(new Point(start.vertex()));
        return curve;
    }
    // Other curves, such as a lone arc, cannot be extended themselves. They become the first part
    // of a new path that a straight segment then closes, so the result is a different object from
    // the argument.
    auto* path = new Path();
    path->appendPart(curve);
    path->extendToPoint(new Point(start.vertex()));
    return path;
}

bool isEmptyGeometry(const IORXGeometry& g)
{
    if (auto* line = static_cast<const IORXLine*>(g.castTo(kORXLine)))
        return line->numPoints() == 0;
    if (auto* path = static_cast<const IORXPath*>(g.castTo(kORXPath)))
        return path->numSegments() == 0;
    // Only the number of parts counts here: an aggregate holding one empty line is not empty
    // itself.
    if (auto* agg = static_cast<const IORXAggregate*>(g.castTo(kORXAggregate)))
        return agg->partCount() == 0;
    if (auto* ms = static_cast<const IORXMultiSurface*>(g.castTo(kORXMultiSurface)))
        return ms->partCount() == 0;
    if (auto* face = static_cast<const IORXFace*>(g.castTo(kORXFace)))
        return face->getArea() == nullptr;
    if (auto* mesh = static_cast<const IORXMesh*>(g.castTo(kORXMesh)))
        return mesh->hasVertices() == 0;
    // Strips and fans share this interface, so one cast covers both.
    if (auto* tri = dynamic_cast<const IORXTriangleSurface*>(&g))
        return tri->vertexCount() == 0;
    // A simple area is as empty as its boundary: one whose boundary line has no points counts as
    // empty, like one with no boundary.
    if (auto* simple = static_cast<const IORXSimpleArea*>(g.castTo(kORXSimpleArea)))
        return !simple->getBoundary() || isEmptyGeometry(*simple->getBoundary());
    // Kinds not tested above count as having content, so dropping empty members leaves them in
    // place.
    return false;
}

// ---- arcs to lines, in place where the object stays of its class

IORXGeometry* strokeArcs(IORXGeometry* g);

// Converts a member and returns it under the type its holder needs. This fits because a
// replacement keeps its role: an arc becomes a line and both are curves, an ellipse becomes a
// polygon and both are simple areas.
template <class T>
T* strokeAs(T* member)
{
    IORXGeometry* converted = strokeArcs(member);
    return dynamic_cast<T*>(converted);
}

// Returns what now stands in the place of g: either g itself, changed inside, or a new object
// after g was destroyed. The old pointer must not be used after the call, and g must not be null.
IORXGeometry* strokeArcs(IORXGeometry* g)
{
    if (auto* arc = dynamic_cast<Arc*>(g)) {
        IORXGeometry* line = arc->asLine();
        destroyOwnedGeometry(arc);
        return line;
    }
    if (auto* path = dynamic_cast<Path*>(g)) {
        // A path without arcs goes back untouched and keeps its segments. One with arcs becomes a
        // single line, so its division into segments is lost.
        if (!path->hasArcs())
            return g;
        IORXGeometry* line = path->asLine();
        destroyOwnedGeometry(path);
        return line;
    }
    if (auto* ellipse = dynamic_cast<Ellipse*>(g)) {
        auto* polygon = new Polygon(ellipse->getBoundaryArc()->asLine());
        destroyOwnedGeometry(ellipse);
        return polygon;
    }
    if (auto* polygon = dynamic_cast<Polygon*>(g)) {
        // The boundary is taken out before it is converted, as strokeArcs may destroy it while the
        // polygon would still hold it. The result then goes back into the empty place. Donuts,
        // faces and aggregates below follow the same pattern.
        polygon->replaceBoundary(strokeAs(polygon->replaceBoundary(nullptr)));
        return g;
    }
    if (auto* donut = dynamic_cast<Donut*>(g)) {
        donut->replaceOuter(strokeAs(donut->replaceOuter(nullptr)));
        for (unsigned i = 0; i < donut->numInnerBoundaries(); ++i)
            donut->replaceInner(i, strokeAs(donut->replaceInner(i, nullptr)));
        return g;
    }
    if (auto* face = static_cast<IORXFace*>(g->castTo(kORXFace))) {
        if (IORXArea* area = face->takeArea())
            face->setArea(strokeAs(area), 2);
        return g;
    }
    // Works by index because the number of parts stays the same; each place is emptied and filled
    // again. The call back into strokeArcs reaches aggregates inside aggregates.
    auto replaceMembers = [](auto* aggregate) {
        for (unsigned i = 0; i < aggregate->partCount(); ++i)
            aggregate->replacePart(i, strokeArcs(aggregate->replacePart(i, nullptr)));
    };
    if (auto* a = dynamic_cast<Aggregate*>(g))
        replaceMembers(a);
    if (auto* a = dynamic_cast<MultiCurve*>(g))
        replaceMembers(a);
    if (auto* a = dynamic_cast<MultiArea*>(g))
        replaceMembers(a);
    return g;
}

// ---- aggregates of one member type become the typed aggregate

IORXGeometry* normaliseAggregate(IORXGeometry* g)
{
    auto* aggregate = dynamic_cast<Aggregate*>(g);
    // An empty aggregate has to leave here. The test below holds for no parts at all, so it would
    // otherwise turn into a MultiPoint.
    if (!aggregate || aggregate->partCount() == 0)
        return g;
    // True when each part answers to the kind. One line among ten points is enough to make it
    // false for points, and as the ten points are not curves, such a mix keeps its plain
    // aggregate.
    auto all = [&](int kind) {
        for (unsigned i = 0; i < aggregate->partCount(); ++i)
            if (!aggregate->getPart(i)->castTo(kind))
                return false;
        return true;
    };
    IORXAggregate* typed = nullptr;
    if (all(kORXPoint)) {
        typed = new MultiPoint();
    } else if (all(kORXCurve)) {
        typed = new MultiCurve();
    } else if (all(kORXArea)) {
        typed = new MultiArea();
    } else {
        return g;
    }
    // The parts are released first, so destroying the emptied aggregate afterwards does not touch
    // them. Their order is kept.
    for (IORXGeometry* part : aggregate->releaseParts())
        typed->appendPart(part);
    destroyOwnedGeometry(aggregate);
    return typed;
}

// ---- 3D preparation

void prepare3D(IORXGeometry& g)
{
    // Composite surfaces answer as surfaces too, so they are handled here and prepare their own
    // members. Multi surfaces and solids do not go through prepare() and need their own branches.
    if (auto* surface = static_cast<IORXSurface*>(g.castTo(kORXSurface))) {
        surface->prepare();
    } else if (auto* ms = static_cast<IORXMultiSurface*>(g.castTo(kORXMultiSurface))) {
        ms->prepareMembers();
    } else if (auto* solid = static_cast<IORXBoundarySolid*>(g.castTo(kORXBoundarySolid))) {
        solid->prepareMembers();
    } else if (auto* multi = static_cast<IORXMultiSolid*>(g.castTo(kORXMultiSolid))) {
        multi->prepareMembers();
    } else if (auto* composite = static_cast<IORXCompositeSolid*>(g.castTo(kORXCompositeSolid))) {
        composite->prepareMembers();
    } else if (auto* aggregate = static_cast<IORXAggregate*>(g.castTo(kORXAggregate))) {
        // Only plain collections are walked here; the branches above leave their members to the
        // object. Kinds that match no branch, such as points and lines, are left alone.
        for (unsigned i = 0; i < aggregate->partCount(); ++i)
            prepare3D(*aggregate->getPart(i));
    }
}

// ---- flattening

struct FlattenOptions {
    // flattenAggregate fills these by position. All six are bool, so a changed order would still
    // compile and silently swap options.
    bool nested, splitDonuts, splitPaths, strokeArcs, dropNull, dropEmpty;
};

// Takes over the member whatever the outcome: it ends up in the target, is split into pieces, or
// is destroyed. The status is 0 when it was placed or dropped on request and 1 when the target
// refused it.
int placeMember(IORXGeometry* member, IORXAggregate& target, const FlattenOptions& o)
{
    // Tested before splitting, and again for each piece because the pieces come back through this
    // function. An empty segment of a path is therefore dropped as well.
    if ((o.dropNull && member->castTo(kORXNull)) || (o.dropEmpty && isEmptyGeometry(*member))) {
        destroyOwnedGeometry(member);
        return 0;
    }
    if (o.splitDonuts) {
        if (auto* donut = dynamic_cast<Donut*>(member)) {
            int status = 0;
            // The rings are released before the donut is destroyed, so they outlive it. Or-ing the
            // statuses lets the remaining rings be placed after one was refused.
            for (IORXSimpleArea* boundary : donut->releaseAll())
                status |= placeMember(boundary, target, o);
            destroyOwnedGeometry(donut);
            return status;
        }
    }
    // Comes before the arc step so that arcs freed from a path reach that step through the
    // recursive call. A line and an arc in one path give two lines when both options are set.
    if (o.splitPaths) {
        if (auto* path = dynamic_cast<Path*>(member)) {
            int status = 0;
            for (IORXSegment* segment : path->releaseSegments())
                status |= placeMember(segment, target, o);
            destroyOwnedGeometry(path);
            return status;
        }
    }
    // Looks at members that are arcs themselves. A path that is not split is not stroked here.
    if (o.strokeArcs && member->castTo(kORXArc))
        member = strokeArcs(member);
    // A refused member still belongs to this function and has to be destroyed here.
    if (target.appendPart(member) != 0) {
        destroyOwnedGeometry(member);
        return 1;
    }
    return 0;
}

// The outermost aggregate is opened in any case, those inside it only with the nested option. A
// point beside an aggregate of two lines gives three members with it, and the point and the inner
// aggregate without it.
int flattenInto(IORXGeometry* source, IORXAggregate& target, const FlattenOptions& o, bool top)
{
    auto* aggregate = static_cast<IORXAggregate*>(source->castTo(kORXAggregate));
    if (!aggregate || (!top && !o.nested))
        return placeMember(source, target, o);
    std::vector<IORXGeometry*> members;
    while (IORXGeometry* part = aggregate->removeLastPart())
        members.push_back(part);
    // Parts were removed from the back, so 1, 2, 3 arrived as 3, 2, 1 and are turned round to keep
    // their order in the target.
    std::reverse(members.begin(), members.end());
    // The source is empty by now, so destroying it spares the members collected above.
    destroyOwnedGeometry(source);
    int status = 0;
    for (IORXGeometry* member : members)
        status |= flattenInto(member, target, o, false);
    return status;
}

// ---- a feature's classic shape

std::vector<Vertex> listVertices(const IORXCoordinateList& list, bool hasZ)
{
    // Reads the part the list currently stands on; moving to the next part is the caller's task.
    std::vector<Vertex> vertices;
    for (uint32_t i = 0; i < list.count(); ++i)
        vertices.push_back(Vertex{list.getX(i), list.getY(i), hasZ ? list.getZ(i) : kNaN, kNaN});
    return vertices;
}

IORXGeometry* areaOf(std::vector<Vertex> ring)
{
    // Must come first, since front and back of an empty vector are undefined.
    if (ring.empty())
        return nullptr;
    // Only x and y are compared, so a ring whose ends differ just in height counts as closed. The
    // triangle (0,0), (4,0), (4,3) becomes four vertices, the last one a copy of the first with
    // its height.
    if (!sameXY(ring.front(), ring.back()))
        ring.push_back(ring.front());
    return new Polygon(new Line(std::move(ring)));
}

IORXGeometry* donutOf(IORXCoordinateList& rings, bool hasZ)
{
    // The first ring with vertices becomes the outer boundary and the later ones inner boundaries,
    // so the order of the list matters. Without such a ring the result is null.
    Donut* donut = nullptr;
    for (; rings.hasCoordinates(); rings.nextPart()) {
        IORXGeometry* ring = areaOf(listVertices(rings, hasZ));
        if (!ring)
            continue;
        auto* simple = static_cast<IORXSimpleArea*>(ring->castTo(kORXSimpleArea));
        if (!donut) {
            donut = new Donut(simple);
        } else {
            donut->addInnerBoundary(simple);
        }
    }
    return donut;
}

// A point, line or area of the vertices; null for another type.
IORXGeometry* simplePartOf(std::vector<Vertex> v, uint32_t type)
{
    switch (type) {
    case kORXFeaturePoint: {
        if (v.empty())
            return nullptr;
        // One vertex gives a plain point, several give a multi point with one member for each.
        if (v.size() == 1)
            return new Point(v.front());
        auto* multi = new MultiPoint();
        for (const Vertex& vertex : v)
            multi->appendPart(new Point(vertex));
        return multi;
    }
    case kORXFeatureLine: return new Line(std::move(v));
    case kORXFeatureArea: return areaOf(std::move(v));
    default: return nullptr;
    }
}

IORXGeometry* partOf(IORXCoordinateList& list, uint32_t type, bool hasZ)
{
    switch (type) {
    case kORXFeaturePoint:
    case kORXFeatureLine:
    case kORXFeatureArea: return simplePartOf(listVertices(list, hasZ), type);
    case kORXFeatureDonut: {
        // The ring list is borrowed from the outer list and must go back to it. That can happen
        // right after building, because the donut is made from copied vertices.
        IORXCoordinateList* rings = list.takePartList(0, 1);
        if (!rings)
            return nullptr;
        IORXGeometry* donut = donutOf(*rings, hasZ);
        list.releasePartList(rings);
        return donut;
    }
    default: return nullptr;
    }
}

// The host's own feature lends its shape without a coordinate list: the
// same rings in the same order, those out of the vertices' range left out,
// as its coordinate lists give them.
bool inRange(const ClassicShape& shape, const std::pair<uint32_t, uint32_t>& ring)
{
    // Written with a subtraction because first plus count could wrap around in 32 bits: 4294967295
    // and 2 would add up to 1. The first test keeps the subtraction from going below zero. With 10
    // vertices a ring of 2 from 8 fits, and one of 3 does not, as 10 - 8 is 2.
    return ring.first <= shape.vertices.size() && ring.second <= shape.vertices.size() - ring.first;
}

void appendRing(const ClassicShape& shape, const std::pair<uint32_t, uint32_t>& ring, bool hasZ,
                std::vector<Vertex>& into)
{
    // Needs a ring that passed inRange, because the source is read through a plain pointer.
    const ShapeVertex* from = shape.vertices.data() + ring.first;
    const std::size_t at = into.size();
    into.resize(at + ring.second);
    // Taken after the resize, which may move the vector's storage.
    Vertex* to = into.data() + at;
    for (uint32_t i = 0; i < ring.second; ++i)
        to[i] = Vertex{from[i].x, from[i].y, hasZ ? from[i].z : kNaN, kNaN};
}

IORXGeometry* donutOfShape(const ClassicShape& shape, bool hasZ)
{
    Donut* donut = nullptr;
    for (const ShapePart& part : explicitParts(shape)) {
        for (const auto& r : part.rings) {
            // Skipping empty rings also keeps areaOf from returning null, which the cast below
            // would dereference.
            if (!inRange(shape, r) || r.second == 0)
                continue;
            std::vector<Vertex> ring;
            ring.reserve(r.second + 1);  // room to close it
            appendRing(shape, r, hasZ, ring);
            auto* simple = static_cast<IORXSimpleArea*>(areaOf(std::move(ring))->castTo(kORXSimpleArea));
            if (!donut)
                donut = new Donut(simple);
            else
                donut->addInnerBoundary(simple);
        }
    }
    return donut;
}

// A shape of one part of its type, its parts' rings end to end.
IORXGeometry* singlePartOfShape(const ClassicShape& shape, uint32_t type, bool hasZ)
{
    std::vector<Vertex> vertices;
    // One place more than the shape has, so that closing an area later need not move the vertices.
    vertices.reserve(shape.vertices.size() + 1);
    for (const ShapePart& part : explicitParts(shape))
        for (const auto& r : part.rings)
            if (inRange(shape, r))
                appendRing(shape, r, hasZ, vertices);
    // No vertices gives null for each type, lines included, although simplePartOf alone would make
    // an empty line.
    return vertices.empty() ? nullptr : simplePartOf(std::move(vertices), type);
}

}  // namespace

GeometryTools& geometryTools()
{
    // Made on the first call and shared by all callers from then on; the language makes that first
    // call safe across threads.
    static GeometryTools tools;
    return tools;
}

IORXPoint* GeometryTools::createPoint()
{
    return new Point();
}
IORXPoint* GeometryTools::createPoint(double x, double y)
{
    return createPoint2D(x, y);
}
IORXPoint* GeometryTools::createPoint2D(double x, double y)
{
    return new Point(Vertex{x, y, kNaN, kNaN});
}

IORXPoint* GeometryTools::createPoint3D(double x, double y, double z)
{
    // An infinite height is stored as NaN, so the point becomes two-dimensional instead of being
    // refused.
    return new Point(Vertex{x, y, std::isinf(z) ? kNaN : z, kNaN});
}

IORXLine* GeometryTools::createLine()
{
    return new Line();
}

IORXLine* GeometryTools::createLineFromArrays(unsigned count, const double* x, const double* y,
                                              const double* z)
{
    // With a count of 0 the arrays may be null and the line is empty. A null z is fine at any
    // count and gives a line without heights.
    if (count > 0 && (!x || !y))
        return nullptr;
    return new Line(vertexArrays(count, x, y, z));
}

IORXLine* GeometryTools::createLineXY(unsigned count, const double* x, const double* y)
{
    return createLineFromArrays(count, x, y, nullptr);
}

IORXLine* GeometryTools::createLineXYZ(unsigned count, const double* x, const double* y, const double* z)
{
    // Missing heights are an error here. Passed on, they would quietly give a two-dimensional
    // line.
    if (count > 0 && !z)
        return nullptr;
    return createLineFromArrays(count, x, y, z);
}

IORXPath* GeometryTools::createPath()
{
    return new Path();
}

IORXArc* GeometryTools::createArc(IORXPoint* centre, double rotation, double primaryAxis,
                                  double secondaryAxis, double startAngle, double sweepAngle,
                                  IORXPoint* startPoint, IORXPoint* endPoint)
{
    // The start and end points may be left out, but one that is given must be free to take.
    if (!acceptable(centre) || (startPoint && !acceptable(startPoint)) || (endPoint && !acceptable(endPoint)))
        return nullptr;
    // Both axes must be above zero, and the sweep may run from -360 to 360 inclusive, its sign
    // giving the direction.
    if (!finite(
            {centre->getX(), centre->getY(), rotation, primaryAxis, secondaryAxis, startAngle, sweepAngle}) ||
        !(primaryAxis > 0.0) || !(secondaryAxis > 0.0) || std::fabs(sweepAngle) > 360.0)
        return nullptr;
    Arc::Shape shape;
    shape.centre = vertexOf(*centre);
    shape.centre.m = kNaN;
    shape.rotation = rotation;
    shape.primary = primaryAxis;
    shape.secondary = secondaryAxis;
    shape.start = startAngle;
    shape.sweep = sweepAngle;
    // The vertices for missing points are only placeholders; the arc gets a null pointer in that
    // case.
    const Vertex start = startPoint ? vertexOf(*startPoint) : Vertex{};
    const Vertex end = endPoint ? vertexOf(*endPoint) : Vertex{};
    auto* arc = new Arc(shape, startPoint ? &start : nullptr, endPoint ? &end : nullptr);
    // The points were copied into the arc as vertices and are used up now. Destroying them any
    // earlier would break the rule that a refused call leaves them with the caller.
    centre->destroy();
    if (startPoint)
        startPoint->destroy();
    if (endPoint)
        endPoint->destroy();
    return arc;
}

IORXArc* GeometryTools::createArcByThreePoints(IORXPoint* from, IORXPoint* mid, IORXPoint* to)
{
    if (!acceptable(from) || !acceptable(mid) || !acceptable(to))
        return nullptr;
    Arc* arc = Arc::throughThreePoints(vertexOf(*from), vertexOf(*mid), vertexOf(*to));
    // No arc came from these three points, so they stay with the caller.
    if (!arc)
        return nullptr;
    from->destroy();
    mid->destroy();
    to->destroy();
    return arc;
}

IORXEllipse* GeometryTools::createEllipse(IORXPoint* centre, double primaryAxis, double secondaryAxis,
                                          double rotation, int)
{
    if (!acceptable(centre))
        return nullptr;
    if (!finite({centre->getX(), centre->getY(), primaryAxis, secondaryAxis, rotation}) ||
        !(primaryAxis > 0.0) || !(secondaryAxis > 0.0))
        return nullptr;
    Arc::Shape shape;
    shape.centre = vertexOf(*centre);
    shape.centre.m = kNaN;
    shape.rotation = rotation;
    shape.primary = primaryAxis;
    shape.secondary = secondaryAxis;
    // A full turn from 0 makes the boundary arc closed. The last parameter has no influence on the
    // result.
    shape.start = 0.0;
    shape.sweep = 360.0;
    centre->destroy();
    return new Ellipse(new Arc(shape, nullptr, nullptr));
}

IORXArea* GeometryTools::createAreaFromArc(IORXArc* arc)
{
    auto* own = dynamic_cast<Arc*>(arc);
    // Only a full turn in either direction can bound an area; a sweep of 270 is refused. The arc
    // must also be the host's own class, as the ellipse takes the object itself.
    if (!acceptable(arc) || !own || std::fabs(own->getSweepAngle()) != 360.0 || !own->isClosed())
        return nullptr;
    return new Ellipse(own);
}

IORXArea* GeometryTools::createAreaFromGeometry(IORXGeometry* geometry)
{
    if (!acceptable(geometry))
        return nullptr;
    // An area is returned as it is, so the result can be the very object passed in.
    if (auto* area = static_cast<IORXArea*>(geometry->castTo(kORXArea)))
        return area;
    auto* curve = static_cast<IORXCurve*>(geometry->castTo(kORXCurve));
    if (!curve)
        return nullptr;
    // Closing may add a point to the curve or wrap it in a path. If it fails, nothing was changed
    // and the geometry remains the caller's.
    IORXCurve* closed = closedCurve(curve);
    return closed ? new Polygon(closed) : nullptr;
}

IORXArea* GeometryTools::createAreaFromLine(IORXLine* line)
{
    return createAreaFromGeometry(line);
}

IORXDonut* GeometryTools::createDonutFromArea(IORXArea* area)
{
    if (!acceptable(area))
        return nullptr;
    // A donut is returned as it is; a simple area becomes the outer boundary of a new one, without
    // holes.
    if (auto* donut = static_cast<IORXDonut*>(area->castTo(kORXDonut)))
        return donut;
    auto* simple = static_cast<IORXSimpleArea*>(area->castTo(kORXSimpleArea));
    return simple ? new Donut(simple) : nullptr;
}

// The argument is const, so closing works on a copy and the original is not altered. The caller
// owns the result.
IORXSimpleArea* GeometryTools::makeSimpleArea(const IORXGeometry& geometry)
{
    if (auto* simple = static_cast<const IORXSimpleArea*>(geometry.castTo(kORXSimpleArea)))
        return cloneAs<IORXSimpleArea>(*simple);
    auto* curve = static_cast<const IORXCurve*>(geometry.castTo(kORXCurve));
    if (!curve)
        return nullptr;
    IORXCurve* copy = cloneAs<IORXCurve>(*curve);
    if (!copy)
        return nullptr;
    IORXCurve* closed = closedCurve(copy);
    if (!closed) {
        // closedCurve did not take the copy, so it has to be released here.
        copy->destroy();
        return nullptr;
    }
    return new Polygon(closed);
}

IORXAggregate* GeometryTools::createAggregate()
{
    return new Aggregate();
}
IORXMultiPoint* GeometryTools::createMultiPoint()
{
    return new MultiPoint();
}
IORXMultiCurve* GeometryTools::createMultiCurve()
{
    return new MultiCurve();
}
IORXMultiArea* GeometryTools::createMultiArea()
{
    return new MultiArea();
}

IORXText* GeometryTools::createText(IORXGeometry* location, const char* text, double size, double rotation)
{
    std::u16string converted;
    // A null text counts as an empty one, while text that cannot be converted to UTF-16 is
    // refused. The location stays with the caller after a refusal.
    if (!acceptable(location) || !utf8ToUtf16(text ? text : "", converted) || !std::isfinite(size) ||
        size < 0.0 || !std::isfinite(rotation))
        return nullptr;
    return new Text(location, std::move(converted), size, rotation);
}

IORXGeometry* GeometryTools::createNullGeometry()
{
    return new NullGeometry();
}

IORXFace* GeometryTools::createFace(IORXArea* area, int)
{
    if (!acceptable(area) || !area->castTo(kORXArea))
        return nullptr;
    return new Face(area);
}

IORXFace* GeometryTools::createFaceFromAreas(unsigned count, IORXArea* const* areas, int mode)
{
    if (count == 0 || !areas || !acceptable(areas[0]) || !areas[0]->castTo(kORXArea))
        return nullptr;
    // The first area may be of any area kind, while those after it have to be simple areas. The
    // loop checks them all before the face takes the first, so a refusal takes none.
    for (unsigned i = 1; i < count; ++i)
        if (!acceptable(areas[i]) || !areas[i]->castTo(kORXSimpleArea))
            return nullptr;
    auto* face = new Face(areas[0]);
    for (unsigned i = 1; i < count; ++i)
        face->addInnerBoundary(areas[i], mode);
    return face;
}

IORXFace* GeometryTools::createFaceFromCurve(IORXCurve* curve, int)
{
    if (!acceptable(curve) || !curve->castTo(kORXCurve))
        return nullptr;
    // The curve is closed if needed and becomes a polygon. When that is not possible the curve is
    // still the caller's.
    IORXArea* area = createAreaFromGeometry(curve);
    return area ? new Face(area) : nullptr;
}

IORXTriangleStrip* GeometryTools::createTriangleStripFromArrays(unsigned count, const double* x,
                                                                const double* y, const double* z)
{
    if (count > 0 && (!x || !y))
        return nullptr;
    return new TriangleStrip(vertexArrays(count, x, y, z));
}

IORXTriangleFan* GeometryTools::createTriangleFanFromArrays(unsigned count, const double* x, const double* y,
                                                            const double* z)
{
    if (count > 0 && (!x || !y))
        return nullptr;
    return new TriangleFan(vertexArrays(count, x, y, z));
}

IORXMesh* GeometryTools::createMesh()
{
    return new Mesh();
}
IORXMultiSurface* GeometryTools::createMultiSurface()
{
    return new MultiSurface();
}
IORXCompositeSurface* GeometryTools::createCompositeSurface()
{
    return new CompositeSurface();
}
IORXBoundarySolid* GeometryTools::createBoundarySolid()
{
    return new BoundarySolid();
}
IORXMultiSolid* GeometryTools::createMultiSolid()
{
    return new MultiSolid();
}
IORXCompositeSolid* GeometryTools::createCompositeSolid()
{
    return new CompositeSolid();
}
IORXAppearance* GeometryTools::createAppearance()
{
    return new Appearance();
}
IORXTexture* GeometryTools::createTexture()
{
    return new Texture();
}

IORXGeometry* GeometryTools::convertGeometry(IORXGeometry* geometry, unsigned options)
{
    if (!geometry)
        return nullptr;
    // The steps run in this order, each on the pointer the one before returned, since the first
    // two may destroy the object they were given. The caller has to use the result in place of its
    // argument.
    if (options & kORXConvertArcsToLines)
        geometry = strokeArcs(geometry);
    if (options & kORXConvertAggregates)
        geometry = normaliseAggregate(geometry);
    if (options & kORXConvertPrepare3D)
        prepare3D(*geometry);
    return geometry;
}

int GeometryTools::flattenAggregate(IORXGeometry* source, IORXAggregate& target, bool nested,
                                    bool splitDonuts, bool splitPaths, bool strokeArcs, bool dropNull,
                                    bool dropEmpty)
{
    // The target cannot be its own source, as it would be emptied and destroyed while being
    // filled. After a refusal here the caller keeps the source; past this check it is consumed,
    // even if the status ends up 1.
    if (!source || !acceptable(source) || source == static_cast<IORXGeometry*>(&target))
        return 1;
    return flattenInto(source, target,
                       FlattenOptions{nested, splitDonuts, splitPaths, strokeArcs, dropNull, dropEmpty},
                       true);
}

IORXGeometry* GeometryTools::getFeatureGeometry(IORXFeature& feature, int)
{
    // A geometry the feature holds wins over its classic coordinates. The caller gets a copy and
    // the feature keeps its own.
    if (const IORXGeometry* held = feature.getGeometryConst())
        return held->clone();
    const uint32_t type = feature.getGeometryType();
    const bool hasZ = feature.getDimension() == 3;
    IORXGeometry* result = nullptr;
    if (type == kORXFeatureAggregate) {
        IORXCoordinateList* list = feature.getCoordinateList(1, 0);
        if (list) {
            auto* aggregate = new Aggregate();
            // Parts that give no geometry are passed over, and one the aggregate refuses is
            // destroyed. The result can therefore have fewer parts than the list.
            for (; list->hasCoordinates(); list->nextPart())
                if (IORXGeometry* part = partOf(*list, list->partGeometryType(), hasZ))
                    if (aggregate->appendPart(part) != 0)
                        part->destroy();
            feature.releaseCoordinateList(list);
            result = aggregate;
        }
    } else if (type == kORXFeaturePoint && feature.numCoords() == 1) {
        // The most common shape of all, without a coordinate list.
        double x = kNaN, y = kNaN, z = kNaN;
        if (feature.getCoordinate3D(0, x, y, z) == 0)
            result = new Point(Vertex{x, y, hasZ ? z : kNaN, kNaN});
    } else if (const auto* host = dynamic_cast<const HostFeature*>(&feature);
               host && (type == kORXFeatureDonut || type == kORXFeaturePoint || type == kORXFeatureLine ||
                        type == kORXFeatureArea)) {
        // Reads the host's shape directly. Other features, and types not named in this condition,
        // go on to the coordinate lists below.
        result = type == kORXFeatureDonut ? donutOfShape(host->shape(), hasZ)
                                          : singlePartOfShape(host->shape(), type, hasZ);
    } else if (type == kORXFeatureDonut) {
        if (IORXCoordinateList* rings = feature.getCoordinateList(0, 1)) {
            // The donut holds copied vertices, so the list can be given back at once.
            result = donutOf(*rings, hasZ);
            feature.releaseCoordinateList(rings);
        }
    } else if (type != kORXFeatureNone) {
        if (IORXCoordinateList* list = feature.getCoordinateList(0, 0)) {
            if (list->hasCoordinates())
                result = partOf(*list, type, hasZ);
            feature.releaseCoordinateList(list);
        }
    }
    // A feature without a usable shape gives a null geometry object, so callers need not handle a
    // null pointer here.
    return result ? result : new NullGeometry();
}

IORXGeometry* GeometryTools::removeGeometry(IORXFeature& feature, bool)
{
    // A feature given by its classic coordinates has them as its geometry:
    // they are what is taken away.
    if (!feature.getGeometryConst() && feature.getGeometryType() != kORXFeatureNone) {
        // The geometry has to be built before the reset, which takes away the coordinates it is
        // made from.
        IORXGeometry* built = getFeatureGeometry(feature, 1);
        feature.resetCoords();
        return built;
    }
    return feature.detachGeometry();
}

double GeometryTools::getArcMidPointFraction(const IORXArc& arc)
{
    auto* own = dynamic_cast<const Arc*>(&arc);
    // The middle of the arc is assumed for arcs of another maker, which cannot be asked for their
    // interior point.
    return own ? own->interiorFraction() : 0.5;
}

bool GeometryTools::checkGeometryKinds(const IORXGeometry& g, bool acceptAreas, bool acceptCurves,
                                       bool acceptPoints)
{
    if (auto* aggregate = static_cast<const IORXAggregate*>(g.castTo(kORXAggregate))) {
        // An empty aggregate is refused, since it has no part of an accepted kind. Otherwise a
        // single unsuitable part, at any depth, refuses the whole.
        if (aggregate->partCount() == 0)
            return false;
        for (unsigned i = 0; i < aggregate->partCount(); ++i)
            if (!checkGeometryKinds(*aggregate->getPart(i), acceptAreas, acceptCurves, acceptPoints))
                return false;
        return true;
    }
    // Surfaces and solids pass whatever the three flags say.
    if (g.castTo(kORXSurface) || g.castTo(kORXMultiSurface) || g.castTo(kORXSolid) ||
        g.castTo(kORXMultiSolid))
        return true;
    if (g.castTo(kORXArea))
        return acceptAreas;
    if (g.castTo(kORXCurve))
        return acceptCurves;
    if (g.castTo(kORXPoint))
        return acceptPoints;
    return false;
}

int GeometryTools::prepareForWriting(IORXGeometry& g, bool closeRings, bool orientFaces,
                                     bool triangulateMeshes, bool dropEmpty)
{
    // Carries the same four options down to each member, so the settings hold at all depths.
    auto again = [&](IORXGeometry& member) {
        return prepareForWriting(member, closeRings, orientFaces, triangulateMeshes, dropEmpty);
    };
    if (auto* face = static_cast<IORXFace*>(g.castTo(kORXFace))) {
        // Rings are closed before they are oriented, so that the orientation works on the finished
        // rings.
        if (closeRings)
            face->prepare();
        if (orientFaces && face->getArea())
            face->getArea()->orientRings(kORXOuterCounterClockwise);
        return 0;
    }
    if (auto* mesh = static_cast<IORXMesh*>(g.castTo(kORXMesh))) {
        // Triangles are made before the mesh is finished, and the status of finishing is what the
        // caller sees.
        if (triangulateMeshes)
            mesh->prepareTriangles();
        return mesh->finishMesh();
    }
    // Prepares every member; the statuses of the members are or-ed together.
    auto members = [&](unsigned count, auto member) {
        int status = 0;
        // A failing member does not stop the loop, so the later ones are still prepared.
        for (unsigned i = 0; i < count; ++i)
            status |= again(*member(i));
        return status;
    };
    if (auto* ms = dynamic_cast<MultiSurface*>(&g)) {
        // Empty surfaces go before the count is read below; a count from before the removal would
        // run past the end. The cast is to the host's class because the interface pointer has no
        // members().
        if (dropEmpty)
            ms->members().removeIf([](const IORXSurface& s) { return isEmptyGeometry(s); });
        return members(ms->partCount(), [&](unsigned i) { return ms->getPart(i); });
    }
    if (auto* cs = static_cast<IORXCompositeSurface*>(g.castTo(kORXCompositeSurface)))
        return members(cs->surfaceCount(), [&](unsigned i) { return cs->getSurface(i); });
    if (auto* solid = static_cast<IORXBoundarySolid*>(g.castTo(kORXBoundarySolid))) {
        // Kept in a variable so that the outer surfaces come first. The two operands of an or may
        // be evaluated in either order.
        const int outer =
            members(solid->outerSurfaceCount(), [&](unsigned i) { return solid->getOuterSurface(i); });
        return outer |
               members(solid->innerSurfaceCount(), [&](unsigned i) { return solid->getInnerSurface(i); });
    }
    if (auto* multi = static_cast<IORXMultiSolid*>(g.castTo(kORXMultiSolid)))
        return members(multi->solidCount(), [&](unsigned i) { return multi->getSolid(i); });
    if (auto* composite = static_cast<IORXCompositeSolid*>(g.castTo(kORXCompositeSolid)))
        return members(composite->simpleSolidCount(),
                       [&](unsigned i) { return composite->getSimpleSolid(i); });
    if (auto* aggregate = static_cast<IORXAggregate*>(g.castTo(kORXAggregate)))
        return members(aggregate->partCount(), [&](unsigned i) { return aggregate->getPart(i); });
    // Other kinds need no preparation, which counts as success.
    return 0;
}

int GeometryTools::prepareGeometry(IORXGeometry& geometry, int)
{
    prepare3D(geometry);
    return 0;
}

IORXFace* GeometryTools::resolveFace(const IORXGeometry& geometry)
{
    // A face is copied whole, and an area is copied and put into a new face. The argument is not
    // changed, and other kinds give null.
    if (auto* face = static_cast<const IORXFace*>(geometry.castTo(kORXFace)))
        return cloneAs<IORXFace>(*face);
    if (auto* area = static_cast<const IORXArea*>(geometry.castTo(kORXArea))) {
        IORXArea* copy = cloneAs<IORXArea>(*area);
        return copy ? new Face(copy) : nullptr;
    }
    return nullptr;
}

IORXSurface* GeometryTools::resolveTriangles(const IORXGeometry& geometry)
{
    if (!geometry.castTo(kORXTriangleStrip) && !geometry.castTo(kORXTriangleFan))
        return nullptr;
    // The pointer goes through the surface kind, which strips and fans both answer to, so one cast
    // serves both.
    return cloneAs<IORXSurface>(*static_cast<const IORXSurface*>(geometry.castTo(kORXSurface)));
}

IORXGeometry* GeometryTools::copyGeometry(const IORXGeometry& geometry)
{
    return geometry.clone();
}

int GeometryTools::finishSurfacePart(IORXSurface& surface)
{
    return surface.prepare();
}

bool GeometryTools::isPointGeometry(const IORXGeometry& geometry)
{
    // Asks for the two kinds only and does not look into a plain aggregate.
    return geometry.castTo(kORXPoint) || geometry.castTo(kORXMultiPoint);
}

void GeometryTools::releaseGeometry(IORXGeometry* geometry)
{
    if (geometry)
        geometry->destroy();
}

void GeometryTools::releaseAppearance(IORXAppearance* appearance)
{
    if (appearance)
        appearance->destroy();
}

void GeometryTools::releaseTexture(IORXTexture* texture)
{
    if (texture)
        texture->destroy();
}

std::vector<std::pair<double, double>> traceArc(double cx, double cy, double a, double b, double startDeg,
                                                double endDeg, double rotationDeg)
{
    if (!finite({cx, cy, a, b, startDeg, endDeg, rotationDeg}) || !(a > 0.0) || !(b > 0.0))
        return {};
    double sweep = endDeg - startDeg;
    // An end before the start means the arc passes through zero. From 350 to 10 the difference is
    // -340, and adding 360 gives a sweep of 20. The remainder first brings larger negative
    // differences within one turn.
    if (sweep < 0.0)
        sweep = std::fmod(sweep, 360.0) + 360.0;
    // More than a full turn is cut to one, so 0 to 400 gives 360 and not 40.
    sweep = std::min(sweep, 360.0);
    Arc::Shape shape;
    shape.centre = Vertex{cx, cy, kNaN, kNaN};
    shape.rotation = rotationDeg;
    shape.primary = a;
    shape.secondary = b;
    shape.start = startDeg;
    shape.sweep = sweep;
    const Arc arc(shape, nullptr, nullptr);
    std::vector<std::pair<double, double>> vertices;
    // The stroked vertices come out in drawing order, reduced to x and y.
    for (const Vertex& v : arc.stroke())
        vertices.emplace_back(v.x, v.y);
    return vertices;
}

}  // namespace orxhost
