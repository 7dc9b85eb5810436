/*
 * Converts straight segments between engine lines and host curves, in both directions. Reading
 * turns the source's end points into host points, then lets a visitor add the end vertex to the
 * curve built so far, which may put a different curve object in the caller's pointer. Writing
 * takes two vertices of a coordinate list or two host points, makes a bare line and adds measures
 * only when the M flag is set and values are there. Status 0 is success; a missing source or a
 * missing measure interface throws instead.
 */
#include "geometry/geodblinesegment.h"

#include "core/comresult.h"
#include "core/status.h"
#include "core/geodbmessages.h"
#include "geometry/geodbatomicgeometry.h"
#include "geometry/geodbawareness.h"
#include "geometry/geodbpointgeometry.h"

#include "core/numberconversion.h"
#include "core/numberedmessages.h"
#include "core/orxobsoletestringimp.h"

#include "arcobjects/geometry.h"
#include "arcobjects/geometryfactory.h"
#include "arcobjects/geometrysegments.h"
#include "orx/iorxfeature.h"
#include "orx/iorxgeometrycurves.h"
#include "orx/iorxgeometrytools.h"
#include "orx/iorxlogfile.h"
#include "orx/iorxvisitor.h"
#include "orx/orxpluginutil.h"

#include <cmath>
#include <limits>

namespace {

// Stands for "no measure". It has to be tested with std::isnan, since NaN compares unequal even to
// itself.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Joins a new end vertex to whatever curve the path has built so far.
class ReadSegmentCurveVisitor final : public IORXCurveVisitor {
public:
    // Holds a reference to the caller's pointer, not a copy: a visit that hands the point over
    // sets that pointer to null, and readSegment releases whatever is left in it.
    explicit ReadSegmentCurveVisitor(IORXPoint*& point) : point_(point) {}

    int getVersion() const override { return 2; }
    int visitArc(IORXArc* arc) override
    {
        // An arc cannot take a further vertex, so it becomes the first part of a new path and the
        // path is extended instead. The result is then the path, no longer the arc.
        ORXGeometryTools* tools = ORXPluginStatics::geometryTools();
        IORXPath* path = tools ? tools->createPath() : nullptr;
        if (!path)
            return 1;
        path->appendPart(arc);
        if (path->extendToPoint(point_) == 0)
            point_ = nullptr;
        result = path;
        return 0;
    }
    int visitLine(IORXLine* line) override
    {
        if (line->appendPoint(point_) == 0)
            point_ = nullptr;
        result = line;
        return 0;
    }
    int visitPath(IORXPath* path) override
    {
        if (path->extendToPoint(point_) == 0)
            point_ = nullptr;
        result = path;
        return 0;
    }
    int visitCurveKindA(IORXCurveKindA* curve) override { return visitLineForm(curve); }
    int visitCurveKindB(IORXCurveKindB* curve) override { return visitLineForm(curve); }

    IORXCurve* result = nullptr;

private:
    int visitLineForm(IORXCurve* curve)
    {
        // Once converted, the line takes the vertex and becomes the result, which moves
        // readSegment's curve pointer off the old curve.
        IORXLine* line = curve->asLine();
        const int status = line ? visitLine(line) : 1;
        curve->destroy();
        return status;
    }

    IORXPoint*& point_;
};

}  // namespace

uint32_t GeodbLineSegment::hostEndPoint(bool atTo, IORXPoint*& out)
{
    // Cleared first, so that out is null after every failing return and a caller has nothing to
    // release.
    out = nullptr;
    ORXGeometryTools* tools = ORXPluginStatics::geometryTools();
    if (!tools)
        return 1;
    com::Ptr<IPoint> point;
    if (!source_)
        throw com::ComError(E_POINTER, nullptr);
    if (atTo)
        noteComResult(source_->get_ToPoint(&point), log_);
    else
        noteComResult(source_->get_FromPoint(&point), log_);
    if (!point)
        return logNumberedMessage(log_, kORXError, kMissingSegmentPoint);
    const bool zAware = isZAware(point);
    double x, y, z;
    if (readPointCoordinates(point, x, y, z))
        return 1;
    // The segment gives its two measures as a pair, so both are read and the one for the wanted
    // end is picked below.
    double fromM = kNaN;
    double toM = kNaN;
    if (hasM_ && readMeasures(fromM, toM))
        return 1;
    out = zAware ? tools->createPoint3D(x, y, z) : tools->createPoint2D(x, y);
    if (!out)
        return 1;
    if (hasM_)
        out->setMeasure(atTo ? toM : fromM);
    return 0;
}

uint32_t GeodbLineSegment::readSegment(IORXCurve*& curve, GeodbNameValueList&)
{
    ORXGeometryTools* tools = ORXPluginStatics::geometryTools();
    if (!tools)
        return 1;
    if (!curve) {
        IORXLine* line = tools->createLine();
        if (!line)
            return 1;
        // Later segments start where the one before ended, so their start vertex would be a
        // duplicate. Three joined segments give 1 + 3 = 4 vertices.
        if (firstSegment_) {
            IORXPoint* start = nullptr;
            if (const uint32_t status = hostEndPoint(false, start)) {
                tools->releaseGeometry(line);
                return status;
            }
            line->appendPoint(start);
        }
        // The caller holds the new line from here on, even if reading the end point below fails.
        curve = line;
    }
    IORXPoint* end = nullptr;
    if (const uint32_t status = hostEndPoint(true, end))
        return status;
    ReadSegmentCurveVisitor visitor(end);
    const int status = curve->acceptCurveVisitor(&visitor);
    // Still set means that no curve took the point, so it is released here.
    if (end)
        tools->releaseGeometry(end);
    if (visitor.result)
        curve = visitor.result;
    return failedAsOne(status);
}

// Segment index joins vertices index and index + 1, so index 2 uses vertices 2 and 3 with
// measures[2] and measures[3]. The list must therefore reach one vertex past index.
uint32_t GeodbLineSegment::buildSegment(IORXCoordinateList& list, com::Ptr<ISegment>& out, uint32_t index,
                                        const double* measures)
{
    com::Ptr<IPoint> from;
    com::Ptr<IPoint> to;
    if (pointFromVertex(list, from, index) || pointFromVertex(list, to, index + 1))
        return 1;
    com::Ptr<ILine> line;
    if (makeLine(from, to, measures, index, line))
        return 1;
    out.Attach(line.Detach());  // a line is a segment: the reference moves
    return 0;
}

// With every step inline: a writer makes one for every segment of a host
// line, and the steps' failures are logged out of line.
[[gnu::flatten]] uint32_t GeodbLineSegment::writeLineBetweenPoints(const IORXPoint& a, const IORXPoint& b)
{
    com::Ptr<ISegment> segment;
    if (buildSegmentFromPoints(a, b, segment))
        return 1;
    return failedAsOne(addSegmentToTarget(segment));
}

uint32_t GeodbLineSegment::buildSegmentFromPoints(const IORXPoint& a, const IORXPoint& b,
                                                  com::Ptr<ISegment>& out)
{
    com::Ptr<IPoint> from;
    com::Ptr<IPoint> to;
    if (pointFromHostPoint(a, from) || pointFromHostPoint(b, to))
        return 1;
    double fromM = kNaN;
    double toM = kNaN;
    // Only a decides whether there are measures. Without them fromM stays NaN, which makes
    // makeLineWithMeasures leave the line unmeasured.
    if (a.hasMeasures()) {
        a.getMeasure(fromM);
        b.getMeasure(toM);
    }
    com::Ptr<ILine> line;
    if (makeLineWithMeasures(from, to, fromM, toM, line))
        return 1;
    out.Attach(line.Detach());  // a line is a segment: the reference moves
    return 0;
}

uint32_t GeodbLineSegment::setLineMeasures(ILine* line, double fromM, double toM)
{
    com::Ptr<ISegmentM> segmentM(line);
    // A line without the measure interface throws, while a refused SetMs is logged and comes back
    // as a status.
    if (!segmentM)
        throw com::ComError(E_POINTER, nullptr);
    const HRESULT hr = segmentM->SetMs(fromM, toM);
    if (SUCCEEDED(hr))
        return 0;
    return logNumberedMessage(log_, kORXError, kMeasureNotSet, featureType(), int64ToString(hr),
                              getComErrorTextOf(line, ILine::iid));
}

uint32_t GeodbLineSegment::makeLine(const com::Ptr<IPoint>& from, const com::Ptr<IPoint>& to,
                                    const double* measures, uint32_t index, com::Ptr<ILine>& out)
{
    if (makeBareLine(from, to, out))
        return 1;
    // No measures wanted or given is a success, with the bare line in out.
    if (!hasM_ || !measures)
        return 0;
    return setLineMeasures(out, measures[index], measures[index + 1]);
}

uint32_t GeodbLineSegment::makeLineWithMeasures(const com::Ptr<IPoint>& from, const com::Ptr<IPoint>& to,
                                                double fromM, double toM, com::Ptr<ILine>& out)
{
    if (makeBareLine(from, to, out))
        return 1;
    if (!hasM_ || std::isnan(fromM))
        return 0;
    return setLineMeasures(out, fromM, toM);
}
