/*
 * Walks a geometry and gives its vertices consecutive values from one list of measures.
 * GeometryVisitor picks the route by geometry type, CurveVisitor does so for curves, and
 * takePoint, takeLine and takeEnds consume the values. All share a GeodbMeasureTransfer: next is
 * the index of the first unused measure, and result carries the full status past the visitor
 * calls. The two public functions clear result but not next, so nested calls carry on where the
 * previous part stopped, and a caller starting afresh must supply next as 0.
 */
#include "dataset/geodbmeasuretransfer.h"

#include "core/geodbmessages.h"
#include "core/numberedmessages.h"
#include "core/status.h"

#include "orx/iorxgeometryall.h"
#include "orx/iorxgeometrytools.h"
#include "orx/iorxlogfile.h"
#include "orx/iorxvisitor.h"
#include "orx/orxpluginutil.h"

namespace {

uint32_t takePoint(IORXPoint& point, GeodbMeasureTransfer& state)
{
    // With three measures and next at 3, 3 < 4 holds and the error is logged; next stays where it
    // was.
    if (state.measures.size() < state.next + 1u)
        return logNumberedMessage(state.log, kORXError, kTooFewMeasures);
    (void)point.setMeasure(state.measures[state.next]);  // a finite list value is always taken
    ++state.next;
    return 0;
}

uint32_t takeLine(IORXLine& line, GeodbMeasureTransfer& state)
{
    const unsigned count = line.numPoints();
    // The whole line is checked before any vertex is touched. With five measures and next at 2, a
    // line of three points takes indices 2 to 4 and leaves next at 5; a line of four fails and
    // takes none.
    if (state.measures.size() < state.next + static_cast<size_t>(count))
        return logNumberedMessage(state.log, kORXError, kTooFewMeasures);
    const std::vector<double> taken(state.measures.begin() + state.next,
                                    state.measures.begin() + state.next + count);
    (void)line.setMeasures(taken.data(), count);  // one per vertex: the counts agree
    state.next += count;
    return 0;
}

// An arc takes one measure at each end, through a point of its own.
uint32_t takeEnds(IORXCurve& curve, GeodbMeasureTransfer& state)
{
    ORXGeometryTools* tools = ORXPluginStatics::geometryTools();
    if (!tools)
        return 1;
    // The start takes its measure before the end, which fixes the order in the list. Vertices
    // between the ends take none.
    for (const bool start : {true, false}) {
        IORXPoint* point = tools->createPoint();
        if (!point)
            return 1;
        uint32_t status = failedAsOne(start ? curve.getStartPoint(*point) : curve.getEndPoint(*point));
        if (!status)
            status = takePoint(*point, state);
        // The measure was put on a separate point object, so that point has to be set back on the
        // curve to have an effect.
        if (!status)
            status = failedAsOne(start ? curve.setStartPoint(*point) : curve.setEndPoint(*point));
        // Each step above runs only if the one before succeeded, but the point is released either
        // way before the status is looked at.
        tools->releaseGeometry(point);
        if (status)
            return status;
    }
    return 0;
}

// Handles one curve and, for a path, its segments. A null curve is reported as status 1.
class CurveVisitor final : public IORXCurveVisitor {
public:
    explicit CurveVisitor(GeodbMeasureTransfer& state) : state_(state) {}
    int getVersion() const override { return kORXGeometryVisitorVersion; }
    int visitArc(IORXArc* curve) override { return done(curve ? takeEnds(*curve, state_) : 1); }
    int visitLine(IORXLine* curve) override { return done(curve ? takeLine(*curve, state_) : 1); }
    int visitPath(IORXPath* curve) override
    {
        if (!curve)
            return done(1);
        // Segments take their measures independently, so a joint shared by two segments uses two
        // values: two lines of three points each consume six measures, not five.
        for (unsigned i = 0; i < curve->numSegments(); ++i) {
            IORXSegment* segment = curve->getSegment(i);
            // A status left by the segment is kept; 1 stands in when the segment is null or the
            // visit failed without leaving one.
            if (!segment || segment->acceptCurveVisitor(this) || state_.result)
                return done(state_.result ? state_.result : 1);
        }
        return 0;
    }
    int visitCurveKindA(IORXCurveKindA* curve) override { return done(curve ? takeEnds(*curve, state_) : 1); }
    int visitCurveKindB(IORXCurveKindB* curve) override { return done(curve ? takeEnds(*curve, state_) : 1); }

private:
    // Stores the full status, such as a logged message number, in the shared state, because the
    // visitor's own return value passes through failedAsOne.
    int done(uint32_t status)
    {
        state_.result = status;
        return failedAsOne(status);
    }

    GeodbMeasureTransfer& state_;
};

uint32_t takeBoundary(IORXSimpleArea& area, GeodbMeasureTransfer& state)
{
    // The boundary is visited as a curve of its own, with the same state, so it continues at the
    // current next.
    IORXCurve* boundary = area.getBoundary();
    return boundary ? transferMeasuresToCurve(*boundary, state) : 1;
}

// An area: a polygon or ellipse by its boundary, a donut by its outer
// boundary and then each hole.
uint32_t takeArea(IORXGeometry& area, GeodbMeasureTransfer& state)
{
    // Tested first, as a donut has several rings. With an outer ring line of five vertices and a
    // hole of four, the outer takes indices 0 to 4 and the hole 5 to 8.
    if (auto* donut = static_cast<IORXDonut*>(area.castTo(kORXDonut))) {
        IORXSimpleArea* outer = donut->getOuterBoundary();
        if (!outer)
            return 1;
        if (const uint32_t status = takeArea(*outer, state))
            return status;
        for (unsigned i = 0; i < donut->numInnerBoundaries(); ++i) {
            IORXSimpleArea* hole = donut->getInnerBoundary(i);
            if (!hole)
                return 1;
            if (const uint32_t status = takeArea(*hole, state))
                return status;
        }
        return 0;
    }
    // The first casts just test the kind; the pointer used comes from asking for the simple area
    // type that it is then cast to.
    if (area.castTo(kORXPolygon) || area.castTo(kORXEllipse))
        return takeBoundary(*static_cast<IORXSimpleArea*>(area.castTo(kORXSimpleArea)), state);
    // Any other area kind is refused with 1, and no message is logged.
    return 1;
}

class GeometryVisitor final : public IORXGeometryVisitor {
public:
    explicit GeometryVisitor(GeodbMeasureTransfer& state) : state_(state) {}
    int getVersion() const override { return kORXGeometryVisitorVersion; }

    int visitAggregate(IORXAggregate& g) override { return parts(g, false); }
    int visitPoint(IORXPoint& g) override { return done(takePoint(g, state_)); }
    int visitMultiPoint(IORXMultiPoint& g) override { return parts(g, false); }
    int visitArc(IORXArc& g) override { return done(takeEnds(g, state_)); }
    int visitLine(IORXLine& g) override { return done(takeLine(g, state_)); }
    int visitPath(IORXPath& g) override { return done(transferMeasuresToCurve(g, state_)); }
    // The curves of a multi-curve take theirs in order, as the parts of
    // any other aggregate do.
    int visitMultiCurve(IORXMultiCurve& g) override { return parts(g, false); }
    // The parts go through takeArea instead of a visit, so one that is neither donut, polygon nor
    // ellipse fails the transfer.
    int visitMultiArea(IORXMultiArea& g) override { return parts(g, true); }
    int visitPolygon(IORXPolygon& g) override { return done(takeBoundary(g, state_)); }
    int visitEllipse(IORXEllipse& g) override { return done(takeBoundary(g, state_)); }
    int visitDonut(IORXDonut& g) override { return done(takeArea(g, state_)); }
    int visitCurveKindA(IORXCurveKindA& g) override { return done(takeEnds(g, state_)); }
    int visitCurveKindB(IORXCurveKindB& g) override { return done(takeEnds(g, state_)); }

    // Kinds without vertices that take measures.
    int visitText(IORXText&) override { return 0; }
    // These return without calling done(), so result keeps its value. That is 0 here, since it
    // starts at 0 and parts() stops at the first failure.
    int visitGeometryKindC(IORXGeometryKindC&) override { return 0; }
    int visitGeometryKindD(IORXGeometryKindD&) override { return 0; }
    int visitRaster(IORXRaster&) override { return 0; }
    int visitFace(IORXFace&) override { return 0; }
    int visitTriangleStrip(IORXTriangleStrip&) override { return 0; }
    int visitTriangleFan(IORXTriangleFan&) override { return 0; }
    int visitSolidKindA(IORXSolidKindA&) override { return 0; }
    int visitSolidKindB(IORXSolidKindB&) override { return 0; }
    int visitBoundarySolid(IORXBoundarySolid&) override { return 0; }
    int visitCompositeSurface(IORXCompositeSurface&) override { return 0; }
    int visitSurfaceKindA(IORXSurfaceKindA&) override { return 0; }
    int visitMultiSurface(IORXMultiSurface&) override { return 0; }
    int visitMultiSolid(IORXMultiSolid&) override { return 0; }
    int visitCompositeSolid(IORXCompositeSolid&) override { return 0; }
    int visit3DKindA(IORX3DKindA&) override { return 0; }
    int visitMesh(IORXMesh&) override { return 0; }
    int visitGeometryKindE(IORXGeometryKindE&) override { return 0; }
    int visitGeometryKindF(IORXGeometryKindF&) override { return 0; }
    int visitGeometryKindA(IORXGeometryKindA&) override { return 0; }
    int visit3DKindB(IORX3DKindB&) override { return 0; }

private:
    int done(uint32_t status)
    {
        state_.result = status;
        return failedAsOne(status);
    }

    int parts(IORXAggregate& aggregate, bool areas)
    {
        IORXPartIterator* iterator = aggregate.createPartIterator();
        if (!iterator)
            return done(1);
        uint32_t status = 0;
        // Parts are taken in iterator order and the loop breaks instead of returning, so the
        // iterator is destroyed on failure too. An aggregate without parts succeeds and uses no
        // measures.
        while (IORXGeometry* part = iterator->next()) {
            if (areas) {
                status = takeArea(*part, state_);
            } else {
                (void)part->acceptGeometryVisitor(*this);  // the visit leaves its status in the result
                status = state_.result;
            }
            if (status)
                break;
        }
        aggregate.destroyPartIterator(iterator);
        // Writes the status again because takeArea can return 1 without having stored it in
        // result.
        return done(status);
    }

    GeodbMeasureTransfer& state_;
};

}  // namespace

uint32_t transferMeasuresToRichGeom(IORXGeometry& geometry, GeodbMeasureTransfer& state)
{
    GeometryVisitor visitor(state);
    state.result = 0;
    (void)geometry.acceptGeometryVisitor(visitor);  // the visit leaves its status in the result
    return state.result;
}

uint32_t transferMeasuresToCurve(IORXCurve& curve, GeodbMeasureTransfer& state)
{
    CurveVisitor visitor(state);
    // Also reached from within a geometry visit. Clearing result loses nothing there, because a
    // further curve is started only after the earlier ones succeeded.
    state.result = 0;
    (void)curve.acceptCurveVisitor(&visitor);  // the visit leaves its status in the result
    return state.result;
}
