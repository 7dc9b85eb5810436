/*
 * Walks a host geometry through the visitor interface until it meets one point at the chosen end.
 * Containers pass their members to visitMembers or visitOne, which send the same visitor down
 * again; simple kinds store a point and the walk unwinds. The result is shared state: borrowed_
 * points into the visited geometry, owned_ is a point made here, and each visit begins by dropping
 * both. A borrowed point is therefore usable only while its geometry lives and no new visit
 * starts. Status 0 does not mean that a point was found, so callers must ask for the point as
 * well.
 */
#include "geometry/orxendpointvisitor.h"
#include "core/status.h"

#include "orx/iorxraster.h"
#include "orx/orxpluginutil.h"

void ORXEndPointVisitor::dropPoint()
{
    // Only owned_ is released; borrowed_ belongs to the visited geometry and is merely forgotten.
    // Clearing both makes a repeated call harmless, which the nested visits and the destructor
    // rely on.
    if (owned_)
        tools_.releaseGeometry(owned_);
    owned_ = nullptr;
    borrowed_ = nullptr;
}

void ORXEndPointVisitor::own(IORXPoint* point)
{
    // The previous point is released first, so the argument must not be the one already in owned_.
    dropPoint();
    owned_ = point;
}

template <class Get>
int ORXEndPointVisitor::visitMembers(unsigned count, Get member)
{
    for (unsigned k = 0; k < count; ++k) {
        // With three members the start walk asks for 0, 1, 2 and the end walk for 2, 1, 0.
        const unsigned index = end_ == kStart ? k : count - 1 - k;
        if (visitOne(member(index)) != 0)
            return 1;
        // The walk has to stop here, because the next member's visit would begin with dropPoint
        // and lose this point. Members without a point are passed over.
        if (found())
            break;
    }
    return 0;
}

int ORXEndPointVisitor::visitOne(const IORXGeometry* member)
{
    // A null member counts as empty, not as a failure, so a walk goes on to the next one.
    if (!member)
        return 0;
    return failedAsOne(member->acceptGeometryVisitorConst(*this));
}

int ORXEndPointVisitor::visitTemporary(IORXGeometry* temporary)
{
    const int status = visitOne(temporary);
    // The copy must be made before the release below. A point already in owned_ does not belong to
    // the temporary and stays as it is.
    if (borrowed_) {
        // The point belongs to the temporary geometry: keep a copy of it.
        IORXPoint* copy = tools_.createPoint();
        const IORXPoint* from = borrowed_;
        copy->setXY(from->getX(), from->getY());
        copy->setZ(from->getZ());
        double m = 0.0;
        // The measure is copied only when the source has one; otherwise the copy would gain a
        // false measure of 0.0.
        if (from->getMeasure(m) == 0)
            copy->setMeasure(m);
        borrowed_ = nullptr;
        own(copy);
    }
    tools_.releaseGeometry(temporary);
    return status;
}

template <class WithEnds>
int ORXEndPointVisitor::takeEndPoint(const WithEnds& g)
{
    dropPoint();
    IORXPoint* point = tools_.createPoint();
    const int status = end_ == kStart ? g.getStartPoint(*point) : g.getEndPoint(*point);
    // A geometry that cannot give its end point counts as having none: the unused point is
    // released and status 0 lets an enclosing walk try the next member.
    if (status != 0) {
        tools_.releaseGeometry(point);
        return 0;
    }
    own(point);
    return 0;
}

template <class WithVertices>
int ORXEndPointVisitor::takeEndVertex(const WithVertices& g)
{
    dropPoint();
    const unsigned n = g.vertexCount();
    double x = 0.0, y = 0.0, z = 0.0;
    // The test for zero comes first, since n - 1 would otherwise wrap round to the largest
    // unsigned value.
    if (n == 0 || g.getVertex(end_ == kStart ? 0 : n - 1, x, y, z) != 0)
        return 0;
    own(tools_.createPoint3D(x, y, z));
    return 0;
}

int ORXEndPointVisitor::startCurve(const IORXCurve& curve)
{
    return takeEndPoint(curve);
}

int ORXEndPointVisitor::startTriangles(const IORXTriangleSurface& surface)
{
    return takeEndVertex(surface);
}

int ORXEndPointVisitor::startCoordinates(const IORXGeometryKindE& geometry)
{
    dropPoint();
    if (!geometry.hasStartEndCoordinates())
        return 0;
    double x = 0.0, y = 0.0, z = 0.0;
    const int status =
        end_ == kStart ? geometry.getStartCoordinates(x, y, z) : geometry.getEndCoordinates(x, y, z);
    if (status == 0)
        own(tools_.createPoint3D(x, y, z));
    return 0;
}

int ORXEndPointVisitor::visitAggregate(const IORXAggregate& g)
{
    dropPoint();
    return visitMembers(g.partCount(), [&](unsigned i) { return g.getPart(i); });
}

int ORXEndPointVisitor::visitPoint(const IORXPoint& g)
{
    dropPoint();
    borrowed_ = &g;
    return 0;
}

int ORXEndPointVisitor::visitMultiPoint(const IORXMultiPoint& g)
{
    dropPoint();
    const unsigned n = g.partCount();
    if (n == 0)
        return 0;
    // Only the part at the chosen end is considered, without a search through the others. The
    // point is borrowed because it lives inside g.
    const IORXGeometry* part = g.getPart(end_ == kStart ? 0 : n - 1);
    borrowed_ = part ? static_cast<const IORXPoint*>(part->castTo(kORXPoint)) : nullptr;
    return 0;
}

int ORXEndPointVisitor::visitLine(const IORXLine& g)
{
    dropPoint();
    if (g.numPoints() == 0)
        return 0;
    return startCurve(g);
}

int ORXEndPointVisitor::visitPath(const IORXPath& g)
{
    dropPoint();
    return visitMembers(g.numSegments(), [&](unsigned i) { return g.getSegment(i); });
}

int ORXEndPointVisitor::visitMultiCurve(const IORXMultiCurve& g)
{
    dropPoint();
    return visitMembers(g.partCount(), [&](unsigned i) { return g.getPart(i); });
}

int ORXEndPointVisitor::visitMultiArea(const IORXMultiArea& g)
{
    dropPoint();
    return visitMembers(g.partCount(), [&](unsigned i) { return g.getPart(i); });
}

int ORXEndPointVisitor::visitGeometryKindC(const IORXGeometryKindC& g)
{
    dropPoint();
    return visitMembers(g.partCount(), [&](unsigned i) { return g.getPart(i); });
}

int ORXEndPointVisitor::visitMultiSurface(const IORXMultiSurface& g)
{
    dropPoint();
    return visitMembers(g.partCount(), [&](unsigned i) { return g.getPart(i); });
}

int ORXEndPointVisitor::visitMultiSolid(const IORXMultiSolid& g)
{
    dropPoint();
    return visitMembers(g.solidCount(), [&](unsigned i) { return g.getSolid(i); });
}

int ORXEndPointVisitor::visitCompositeSurface(const IORXCompositeSurface& g)
{
    dropPoint();
    return visitMembers(g.surfaceCount(), [&](unsigned i) { return g.getSurface(i); });
}

int ORXEndPointVisitor::visitCompositeSolid(const IORXCompositeSolid& g)
{
    dropPoint();
    return visitMembers(g.simpleSolidCount(), [&](unsigned i) { return g.getSimpleSolid(i); });
}

int ORXEndPointVisitor::visitPolygon(const IORXPolygon& g)
{
    dropPoint();
    return visitOne(g.getBoundary());
}

int ORXEndPointVisitor::visitEllipse(const IORXEllipse& g)
{
    dropPoint();
    return visitOne(g.getBoundaryArc());
}

int ORXEndPointVisitor::visitText(const IORXText& g)
{
    dropPoint();
    return visitOne(g.getLocation());
}

int ORXEndPointVisitor::visitDonut(const IORXDonut& g)
{
    dropPoint();
    const unsigned holes = g.numInnerBoundaries();
    // The outer boundary comes first in the order of the donut, so the end search runs the other
    // way: last hole to first hole, then the outer boundary.
    if (end_ == kStart) {
        if (visitOne(g.getOuterBoundary()) != 0)
            return 1;
        if (found())
            return 0;
        return visitMembers(holes, [&](unsigned i) { return g.getInnerBoundary(i); });
    }
    if (visitMembers(holes, [&](unsigned i) { return g.getInnerBoundary(i); }) != 0)
        return 1;
    if (found())
        return 0;
    return visitOne(g.getOuterBoundary());
}

int ORXEndPointVisitor::visitGeometryKindD(const IORXGeometryKindD&)
{
    dropPoint();
    return 0;
}

int ORXEndPointVisitor::visitRaster(const IORXRaster& g)
{
    dropPoint();
    // The raster's first corner is its origin, the upper-left corner of its
    // extent; the second is the lower-right one.
    const IORXGeometry& geometry = g;
    double minX = 0.0, maxX = 0.0, minY = 0.0, maxY = 0.0;
    if (geometry.getBoundingBox(minX, maxX, minY, maxY) != 0)
        return 0;
    // For an extent of x 0 to 10 and y 0 to 5 the start is (0, 5) and the end is (10, 0).
    own(end_ == kStart ? tools_.createPoint2D(minX, maxY) : tools_.createPoint2D(maxX, minY));
    return 0;
}

int ORXEndPointVisitor::visitFace(const IORXFace& g)
{
    dropPoint();
    const IORXArea* area = g.getArea();
    // A face without an area is a failure, whereas a polygon without a boundary passes through
    // visitOne as merely empty.
    if (!area)
        return 1;
    return visitOne(area);
}

int ORXEndPointVisitor::visitSolidKindA(const IORXSolidKindA& g)
{
    return takeEndPoint(g);
}

int ORXEndPointVisitor::visitSurfaceKindA(const IORXSurfaceKindA& g)
{
    return takeEndPoint(g);
}

int ORXEndPointVisitor::visitSolidKindB(const IORXSolidKindB& g)
{
    dropPoint();
    IORXBoundarySolid* solid = g.asBoundarySolid();
    if (!solid)
        return 1;
    // The converted solid is released by visitTemporary and must not be used after this call.
    return visitTemporary(solid);
}

int ORXEndPointVisitor::visitBoundarySolid(const IORXBoundarySolid& g)
{
    dropPoint();
    const IORXSurface* first = g.getOuterSurface(0);
    if (!first)
        return 1;
    return visitOne(first);
}

int ORXEndPointVisitor::visit3DKindB(const IORX3DKindB& g)
{
    dropPoint();
    IORXGeometry* converted = g.asGeometry();
    if (!converted)
        return 1;
    return visitTemporary(converted);
}

int ORXEndPointVisitor::visit3DKindA(const IORX3DKindA& g)
{
    dropPoint();
    IORXGeometry* temporary = g.asGeometry();
    // A conversion that yields nothing means no point here, while visit3DKindB and visitSolidKindB
    // report it as a failure.
    if (!temporary)
        return 0;
    return visitTemporary(temporary);
}

int ORXEndPointVisitor::visitMesh(const IORXMesh& g)
{
    return takeEndVertex(g);
}

int ORXEndPointVisitor::visitGeometryKindF(const IORXGeometryKindF&)
{
    dropPoint();
    // Unlike visitGeometryKindD, which succeeds without a point, this kind fails the visit, and a
    // member walk that reaches it stops with 1.
    return 1;
}

uint32_t findStartPoint(const IORXGeometry& geometry, bool& found)
{
    found = false;
    ORXGeometryTools* tools = ORXPluginStatics::geometryTools();
    if (!tools)
        return 1;
    ORXEndPointVisitor ends(ORXEndPointVisitor::kStart, *tools);
    if (const int status = geometry.acceptGeometryVisitorConst(ends))
        return static_cast<uint32_t>(status);
    // The visitor releases its own point on leaving this function, so only the yes or no goes out.
    found = ends.getFoundPoint() != nullptr;
    return 0;
}
