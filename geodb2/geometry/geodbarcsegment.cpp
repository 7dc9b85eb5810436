/*
 * Converts arcs in both directions between the host's geometry and the engine's COM segments. For
 * writing, a constructor loads one arc's parameters from a host arc or from feature attributes,
 * validateParameters checks and normalises them, and buildAroundCentre chooses the subclass
 * builder and then corrects the Zs and measures of the result. For reading, the subclass's readArc
 * fills an ArcReading in degrees, which becomes a host arc joined to a curve, a centre point with
 * attributes, or stroked vertices; straight arcs go to GeodbLineSegment. The two directions share
 * only the flags, the log and the source segment, because reading leaves the held arc parameters
 * at NaN. Most methods return 0 for success and nonzero for failure.
 */
#include "geometry/geodbarcsegment.h"

#include "core/comresult.h"
#include "core/status.h"
#include "core/geodbmessages.h"
#include "core/geodbutilitycenter.h"
#include "core/numberconversion.h"
#include "core/numberedmessages.h"
#include "core/orxobsoletestringimp.h"
#include "geometry/geodblinesegment.h"

#include "arcobjects/geometry.h"
#include "arcobjects/geometrysegments.h"
#include "orx/iorxfeature.h"
#include "orx/iorxgeometrycurves.h"
#include "orx/iorxgeometrytools.h"
#include "orx/iorxlogfile.h"
#include "orx/iorxsession.h"
#include "orx/orxpluginutil.h"

#include <cmath>
#include <limits>

namespace {

// NaN marks a parameter as not given. It compares unequal even to itself, so presence has to be
// tested with isnan and never with ==.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kFullTurnDegrees = 360.0;

// Sweeps within this many turns are reduced one turn at a time, as the
// stored arcs were written; beyond it (and for infinities) the remainder is
// taken first, so that every reduction ends.
constexpr double kTurnByTurnLimit = 64.0;

// Reduces a sweep beyond one turn into [-turn, turn], keeping a whole turn
// a whole turn.
double reduceSweep(double sweep, double turn)
{
    // For a huge sweep, subtracting one turn can round back to the same number and the loops below
    // would never end.
    if (std::fabs(sweep) > kTurnByTurnLimit * turn) {
        const double rest = std::fmod(sweep, turn);
        // A zero remainder means whole turns, which must not collapse to no sweep: 36000 degrees
        // gives rest 0 and becomes 360, and -36000 becomes -360. An infinite sweep gives a NaN
        // rest, which passes both loops and is returned as NaN.
        sweep = rest != 0.0 ? rest : std::copysign(turn, sweep);
    }
    // The comparison is strict so that exactly one turn stays: 450 degrees becomes 90, but 720
    // becomes 360 and not 0.
    while (sweep > turn)
        sweep -= turn;
    while (sweep < -turn)
        sweep += turn;
    return sweep;
}

// The fallback comes in by value, so when the lookup writes nothing the caller gets its own
// default back: NaN for most parameters, 0 for the rotation.
double readReal(const IORXFeature& feature, const char* name, double value)
{
    feature.getAttributeReal(name, value);
    return value;
}

void copyCoordinates(const IORXPoint& point, double& x, double& y, double& z)
{
    x = point.getX();
    y = point.getY();
    z = point.getZ();
}

double pointZ(const com::Ptr<IPoint>& point)
{
    double z = kNaN;
    // No log here: a failed query leaves NaN, which reads as "no Z".
    if (point)
        (void)point->get_Z(&z);
    return z;
}

}  // namespace

GeodbArcSegment::GeodbArcSegment(IORXLogFile* log, const char* featureType, uint32_t hasZ, uint32_t hasM,
                                 uint32_t shapeFlag3, const IORXArc& arc)
    : GeodbSegment(log, featureType, hasZ, hasM, shapeFlag3), primaryAxis_(kNaN), startAngle_(kNaN),
      sweepAngle_(kNaN), startX_(kNaN), startY_(kNaN), startZ_(kNaN), endX_(kNaN), endY_(kNaN), endZ_(kNaN),
      interiorX_(kNaN), interiorY_(kNaN), interiorZ_(kNaN)
{
    arcKind_ = arc.getArcKind();
    ORXGeometryTools* tools = ORXPluginStatics::geometryTools();
    // Without the tools the axis stays NaN, so the object exists but validateParameters refuses to
    // build from it.
    if (!tools)
        return;
    // Filled only because the host calls demand it; the secondary axis is not kept in this class.
    double secondary = kNaN;
    IORXPoint* centre = tools->createPoint();
    if (centre && arc.hasEndPoints()) {
        IORXPoint* start = tools->createPoint();
        IORXPoint* end = tools->createPoint();
        if (start && end &&
            arc.getArcParameters(*centre, rotation_, primaryAxis_, secondary, startAngle_, sweepAngle_,
                                 *start, *end) == 0) {
            copyCoordinates(*start, startX_, startY_, startZ_);
            copyCoordinates(*end, endX_, endY_, endZ_);
        }
        tools->releaseGeometry(start);
        tools->releaseGeometry(end);
    } else if (centre) {
        // The end coordinates stay NaN on this path, which later makes buildAroundCentre build by
        // angles.
        arc.getCentreParameters(*centre, rotation_, primaryAxis_, secondary, startAngle_, sweepAngle_);
    }
    tools->releaseGeometry(centre);
    if (arcKind_ == kORXArcByThreePoints) {
        if (IORXPoint* interior = tools->createPoint()) {
            if (arc.getInteriorPoint(*interior) == 0)
                copyCoordinates(*interior, interiorX_, interiorY_, interiorZ_);
            tools->releaseGeometry(interior);
        }
    }
    // Only the length of the axis matters here, so its sign is dropped. A zero axis is still
    // refused by validateParameters.
    if (!std::isnan(primaryAxis_))
        primaryAxis_ = std::fabs(primaryAxis_);
    // Coinciding ends with a zero sweep give no direction to follow, so the orientation is Minor.
    // Zero is the same in degrees and radians, so testing before the conversion below is harmless.
    if (isClosed() && sweepAngle_ == 0.0)
        orientation_ = ArcOrientation::Minor;
    else
        orientation_ = arc.isClockwise() ? ArcOrientation::Clockwise : ArcOrientation::CounterClockwise;
    // The host gives degrees. Each angle is converted exactly once, here at the end; NaN stays
    // NaN.
    rotation_ = degreesToRadians(rotation_);
    startAngle_ = degreesToRadians(startAngle_);
    sweepAngle_ = degreesToRadians(sweepAngle_);
}

GeodbArcSegment::GeodbArcSegment(IORXLogFile* log, const char* featureType, uint32_t hasZ, uint32_t hasM,
                                 uint32_t shapeFlag3, const IORXFeature& feature)
    : GeodbSegment(log, featureType, hasZ, hasM, shapeFlag3), primaryAxis_(kNaN), startAngle_(kNaN),
      sweepAngle_(kNaN), startX_(kNaN), startY_(kNaN), startZ_(kNaN), endX_(kNaN), endY_(kNaN), endZ_(kNaN),
      interiorX_(kNaN), interiorY_(kNaN), interiorZ_(kNaN)
{
    // Each member is passed as its own fallback, so an absent attribute leaves the initial value
    // in place.
    primaryAxis_ = readReal(feature, "geodb_primary_axis", primaryAxis_);
    if (!std::isnan(primaryAxis_))
        primaryAxis_ = std::fabs(primaryAxis_);
    rotation_ = readReal(feature, "geodb_rotation", rotation_);
    startAngle_ = readReal(feature, "geodb_start_angle", startAngle_);
    sweepAngle_ = readReal(feature, "geodb_sweep_angle", sweepAngle_);
    startX_ = readReal(feature, "geodb_arc_start_x", startX_);
    startY_ = readReal(feature, "geodb_arc_start_y", startY_);
    startZ_ = readReal(feature, "geodb_arc_start_z", startZ_);
    endX_ = readReal(feature, "geodb_arc_end_x", endX_);
    endY_ = readReal(feature, "geodb_arc_end_y", endY_);
    endZ_ = readReal(feature, "geodb_arc_end_z", endZ_);
    // Counter-clockwise is the default when the attribute is absent. The comparison below is
    // exact, so any other text, including different letter case, means clockwise.
    ORXObsoleteStringImp direction("counterclockwise");
    feature.getAttribute("geodb_original_arc_direction", direction);
    // This looks at the sweep as read from the attributes, before the ellipse case below replaces
    // it with a full turn.
    if (isClosed() && sweepAngle_ == 0.0)
        orientation_ = ArcOrientation::Minor;
    else
        orientation_ = direction.str() == "counterclockwise" ? ArcOrientation::CounterClockwise
                                                             : ArcOrientation::Clockwise;
    rotation_ = degreesToRadians(rotation_);
    ORXObsoleteStringImp type;
    // With no type attribute, the sweep decides: a feature without one is taken as a whole
    // ellipse, one with a sweep as an arc.
    if (!feature.getAttribute("geodb_type", type))
        type = ORXObsoleteStringImp(std::isnan(sweepAngle_) ? "geodb_ellipse" : "geodb_arc");
    if (type.str() == "geodb_ellipse") {
        // An ellipse ignores any angles that were read and runs one full turn from 0, so it also
        // passes the sweep check in validateParameters. Any type other than geodb_ellipse is
        // handled as an arc.
        startAngle_ = 0.0;
        sweepAngle_ = kSegmentTwoPi;
    } else {
        startAngle_ = degreesToRadians(startAngle_);
        sweepAngle_ = degreesToRadians(sweepAngle_);
    }
}

GeodbArcSegment::GeodbArcSegment(IORXLogFile* log, uint32_t hasZ, uint32_t hasM, uint32_t firstSegment,
                                 ArcRepresentation representation, GeodbReaderSettings* settings)
    : GeodbSegment(log, hasZ, hasM, firstSegment), readerSettings_(settings), representation_(representation),
      primaryAxis_(kNaN), startAngle_(kNaN), sweepAngle_(kNaN), startX_(kNaN), startY_(kNaN), startZ_(kNaN),
      endX_(kNaN), endY_(kNaN), endZ_(kNaN), interiorX_(kNaN), interiorY_(kNaN), interiorZ_(kNaN)
{
}

// Besides checking, this changes the held angles, so it must run before a builder uses them; both
// buildSegment and buildSegmentFromHostArc call it first.
uint32_t GeodbArcSegment::validateParameters()
{
    // An infinite axis or angle would put infinities and NaNs into the
    // built arc: such arcs are refused like arcs without the value.
    if (!std::isfinite(primaryAxis_))
        return logNumberedMessage(log_, kORXError, kArcWithoutAxis, featureType());
    if (primaryAxis_ <= 0.0)
        return logNumberedMessage(log_, kORXError, kArcAxisNotPositive, featureType());
    // A missing start angle is allowed and means 0, while a missing sweep is an error. The default
    // has to be set before the finiteness test, which would otherwise refuse the NaN.
    if (std::isnan(startAngle_))
        startAngle_ = 0.0;
    if (!std::isfinite(sweepAngle_) || !std::isfinite(startAngle_) || !std::isfinite(rotation_))
        return logNumberedMessage(log_, kORXError, kArcWithoutSweep, featureType());
    // Leaves the sweep within one turn either way and keeps a full turn full, which isWholeTurn
    // depends on. A sweep of -7 radians becomes about -0.717.
    sweepAngle_ = reduceSweep(sweepAngle_, kSegmentTwoPi);
    return 0;
}

bool GeodbArcSegment::isClosed() const
{
    // Unknown X or Y values are NaN and compare unequal, so an arc without end points is never
    // closed.
    if (startX_ != endX_ || startY_ != endY_)
        return false;
    // Z counts only when given: both missing is closed, equal values are closed, one missing is
    // not.
    return (std::isnan(startZ_) && std::isnan(endZ_)) || startZ_ == endZ_;
}

bool GeodbArcSegment::isWholeTurn() const
{
    // The test is exact, without tolerance. A zero sweep also counts as a whole turn, so such an
    // arc is built by angles too; a NaN sweep does not.
    return std::fmod(sweepAngle_, kSegmentTwoPi) == 0.0;
}

void GeodbArcSegment::reverseSweepDegrees(double& angle)
{
    if (angle < 0.0) {
        // The same shortcut as in reduceSweep, for the same reason. Here a zero remainder may stay
        // 0, since the loop also turns -360 into 0.
        if (angle < -kTurnByTurnLimit * kFullTurnDegrees)
            angle = std::fmod(angle, kFullTurnDegrees);
        while (angle < 0.0)
            angle += kFullTurnDegrees;
        return;
    }
    // Reducing first keeps the result within [-360, 0]: 450 becomes 90 and then -270.
    angle = reduceSweep(angle, kFullTurnDegrees) - kFullTurnDegrees;
}

uint32_t GeodbArcSegment::buildSegment(IORXCoordinateList& list, com::Ptr<ISegment>& out, uint32_t index,
                                       const double*)
{
    if (validateParameters())
        return 1;
    com::Ptr<IPoint> centre;
    if (pointFromVertex(list, centre, index))
        return 1;
    // The null host arc tells the shared steps that there are no measures to copy.
    return buildAroundCentre(centre, nullptr, out);
}

uint32_t GeodbArcSegment::buildSegmentFromHostArc(const IORXArc& arc, com::Ptr<ISegment>& out)
{
    if (validateParameters())
        return 1;
    ORXGeometryTools* tools = ORXPluginStatics::geometryTools();
    IORXPoint* hostCentre = tools ? tools->createPoint() : nullptr;
    if (!hostCentre)
        return 1;
    com::Ptr<IPoint> centre;
    const bool made = arc.getCentrePoint(*hostCentre) == 0 && pointFromHostPoint(*hostCentre, centre) == 0;
    // The host point is released before the outcome is tested, so that success and failure both
    // free it.
    tools->releaseGeometry(hostCentre);
    if (!made)
        return 1;
    return buildAroundCentre(centre, &arc, out);
}

uint32_t GeodbArcSegment::writeHostArc(const IORXArc& arc)
{
    com::Ptr<ISegment> segment;
    if (buildSegmentFromHostArc(arc, segment))
        return 1;
    return failedAsOne(addSegmentToTarget(segment));
}

// Picks one of three routes. Unknown ends leave only the angles. Known ends with a partial sweep,
// such as (10,0) to (0,10) over a quarter turn, are built from the points so that the arc meets
// them. A whole turn has known ends but is built by angles, because coinciding ends cannot tell a
// full turn from none.
uint32_t GeodbArcSegment::buildAroundCentre(com::Ptr<IPoint> centre, const IORXArc* hostArc,
                                            com::Ptr<ISegment>& out)
{
    const bool endsKnown =
        !std::isnan(startX_) && !std::isnan(startY_) && !std::isnan(endX_) && !std::isnan(endY_);
    if (!endsKnown) {
        if (buildArcFromAngles(out, centre))
            return 1;
    } else if (!isWholeTurn()) {
        com::Ptr<IPoint> from;
        com::Ptr<IPoint> to;
        if (makePoint(startX_, startY_, startZ_, from) || makePoint(endX_, endY_, endZ_, to))
            return 1;
        double startM = kNaN;
        double endM = kNaN;
        // Measures are optional on this route: if the host cannot give them, the arc is still
        // built, with the points as makePoint left them.
        if (hostArc && hasM_ && hostArc->getMeasures(startM, endM) == 0) {
            noteComResult(from->put_M(startM), log_);
            noteComResult(to->put_M(endM), log_);
        }
        if (buildArcFromPoints(out, centre, from, to))
            return 1;
    } else {
        if (buildArcFromAngles(out, centre))
            return 1;
        if (hostArc && !hasM_ && !hasZ_)
            return 0;
        if (fixWholeTurnEnds(hostArc, out))
            return 1;
    }
    const uint32_t status = applyEndZs(centre, out);
    // The one-sided Z status is passed on unchanged so that a caller can tell it from other
    // failures, which go through failedAsOne.
    return status == kArcWithOneEndZ ? status : failedAsOne(status);
}

// A whole turn built by angles has end points the angles gave; they take
// the held Z values and, from a host arc, its measures.
uint32_t GeodbArcSegment::fixWholeTurnEnds(const IORXArc* hostArc, com::Ptr<ISegment> arc)
{
    if (!hasZ_ && !(hostArc && hasM_))
        return 0;
    com::Ptr<IPoint> from;
    com::Ptr<IPoint> to;
    // A missing end is treated as a broken engine object and thrown, whereas applyCentreZ quietly
    // leaves such an arc alone.
    if (!endPointsOf(arc, from, to))
        throw com::ComError(E_POINTER, nullptr);
    if (hostArc && hasM_) {
        double startM = kNaN;
        double endM = kNaN;
        // A host arc without measures is accepted and its ends get NaN measures; only a failed
        // read of measures it claims to have is an error.
        if (hostArc->hasMeasures() && hostArc->getMeasures(startM, endM) != 0)
            return 1;
        // Awareness is switched on before the value is set, here for M and below for Z, because a
        // point that is not aware does not hold the value as valid.
        noteComResult(com::Ptr<IMAware>(from)->put_MAware(VARIANT_TRUE), log_);
        noteComResult(com::Ptr<IMAware>(to)->put_MAware(VARIANT_TRUE), log_);
        noteComResult(from->put_M(startM), log_);
        noteComResult(to->put_M(endM), log_);
    }
    if (hasZ_) {
        noteComResult(com::Ptr<IZAware>(from)->put_ZAware(VARIANT_TRUE), log_);
        noteComResult(com::Ptr<IZAware>(to)->put_ZAware(VARIANT_TRUE), log_);
        // If both held Zs are NaN, this writes NaN for now, and applyEndZs, which runs afterwards,
        // puts the centre's Z in their place.
        noteComResult(from->put_Z(startZ_), log_);
        noteComResult(to->put_Z(endZ_), log_);
    }
    noteComResult(arc->put_FromPoint(from), log_);
    noteComResult(arc->put_ToPoint(to), log_);
    return 0;
}

// Two given Zs need nothing more, since the earlier building steps have already used them. With
// neither given, the arc is taken as flat at the centre's height. With just one there is no sound
// value for the other end, so it is an error.
uint32_t GeodbArcSegment::applyEndZs(com::Ptr<IPoint> centre, com::Ptr<ISegment> arc)
{
    if (!hasZ_)
        return 0;
    const bool startMissing = std::isnan(startZ_);
    const bool endMissing = std::isnan(endZ_);
    if (startMissing && endMissing)
        return applyCentreZ(centre, arc);
    if (startMissing != endMissing)
        return logNumberedMessage(log_, kORXError, kArcWithOneEndZ, featureType());
    return 0;
}

uint32_t GeodbArcSegment::applyCentreZ(com::Ptr<IPoint> centre, com::Ptr<ISegment> arc)
{
    if (!centre || !arc)
        return 0;
    com::Ptr<IPoint> from;
    com::Ptr<IPoint> to;
    if (!endPointsOf(arc, from, to))
        return 0;
    // A centre without a Z gives NaN, which is then written to both ends.
    const double z = pointZ(centre);
    noteComResult(from->put_Z(z), log_);
    noteComResult(to->put_Z(z), log_);
    // The to point is set only if the from point was accepted, so hr holds the first failure when
    // it is logged.
    HRESULT hr = arc->put_FromPoint(from);
    if (SUCCEEDED(hr))
        hr = arc->put_ToPoint(to);
    if (SUCCEEDED(hr))
        return 0;
    return logNumberedMessage(log_, kORXError, kArcEndsNotSet, int64ToString(hr),
                              getComErrorText(arc, ISegment::iid));
}

bool GeodbArcSegment::endPointsOf(com::Ptr<ISegment> arc, com::Ptr<IPoint>& from, com::Ptr<IPoint>& to)
{
    noteComResult(arc->get_FromPoint(&from), log_);
    noteComResult(arc->get_ToPoint(&to), log_);
    return from && to;
}

uint32_t GeodbArcSegment::readSegment(IORXCurve*& curve, GeodbNameValueList& pairs)
{
    ArcReading r;
    switch (readArc(r)) {
    case ArcSource::Centred: break;
    // The warning is already logged by missingCentre. Returning success lets the caller carry on,
    // with the curve untouched.
    case ArcSource::NoCentre: return 0;
    case ArcSource::Line: return readAsLine(curve, pairs);
    case ArcSource::Unreadable: return 1;
    }
    IORXArc* hostArc = nullptr;
    if (makeHostArc(r, hostArc))
        return 1;
    return joinArc(hostArc, curve);
}

uint32_t GeodbArcSegment::readIntoFeature(IORXFeature& feature, std::string& measures, std::string& extra)
{
    ArcReading r;
    switch (readArc(r)) {
    case ArcSource::Centred: break;
    case ArcSource::NoCentre: return 0;
    case ArcSource::Line: return readAsLine(feature, measures, extra);
    case ArcSource::Unreadable: return 1;
    }
    return readArcOntoFeature(r, representation_, feature, measures);
}

ArcSource GeodbArcSegment::missingCentre()
{
    logNumberedMessage(log_, kORXWarning, kMissingSegmentPoint);
    return ArcSource::NoCentre;
}

// Takes over `inner` in every case: it is released when the ends or the arc cannot be made, and
// after success it is left with the new arc together with both ends. The caller must not release
// it. Any arc already in `out` is released first, so `out` is null after a failure.
uint32_t GeodbArcSegment::makeHostArcAround(IORXPoint* inner, IORXArc*& out, const HostArcBuilder& build)
{
    ORXGeometryTools* tools = ORXPluginStatics::geometryTools();
    tools->releaseGeometry(out);
    out = nullptr;
    if (!inner)
        return 1;
    IORXPoint* ends[2] = {nullptr, nullptr};
    // On failure makeHostEndPoints has already released its own points, so only `inner` is left to
    // free.
    if (makeHostEndPoints(com::Ptr<ICurve>(source_), ends)) {
        tools->releaseGeometry(inner);
        return 1;
    }
    out = build(inner, ends);
    if (!out) {
        tools->releaseGeometry(inner);
        tools->releaseGeometry(ends[0]);
        tools->releaseGeometry(ends[1]);
        return 1;
    }
    return 0;
}

uint32_t GeodbArcSegment::makeHostArc(const ArcReading& r, IORXArc*& out)
{
    ORXGeometryTools* tools = ORXPluginStatics::geometryTools();
    if (!tools)
        return 1;
    double sweep = r.sweep;
    // For a closed arc the reported sweep is replaced by a full turn signed by direction, so a
    // closed clockwise arc read with sweep 0 becomes -360 and not an empty arc.
    if (r.closed == VARIANT_TRUE)
        sweep = r.counterClockwise == VARIANT_TRUE ? kFullTurnDegrees : -kFullTurnDegrees;
    IORXPoint* centre = hasZ_ ? tools->createPoint3D(r.cx, r.cy, r.cz) : tools->createPoint2D(r.cx, r.cy);
    return makeHostArcAround(centre, out, [&](IORXPoint* inner, IORXPoint*(&ends)[2]) {
        return tools->createArc(inner, r.rotation, r.primary, r.secondary, r.start, sweep, ends[0], ends[1]);
    });
}

// Ownership is signalled through `part`: it is set to null once the curve has taken it, and stays
// set on failure, when the caller still has to release it. An empty curve becomes the part, a path
// gets it appended, and a lone segment is first wrapped in a new path. Any other kind of curve is
// refused.
uint32_t GeodbArcSegment::joinCurves(IORXCurve*& part, IORXCurve*& curve)
{
    if (!curve) {
        curve = part;
        part = nullptr;
        return 0;
    }
    if (auto* path = static_cast<IORXPath*>(curve->castTo(kORXPath))) {
        if (path->appendPart(part) != 0)
            return 1;
        part = nullptr;
        return 0;
    }
    if (!curve->isKind(kORXSegment))
        return 1;
    ORXGeometryTools* tools = ORXPluginStatics::geometryTools();
    IORXPath* path = tools ? tools->createPath() : nullptr;
    if (!path)
        return 1;
    // If the path does not take the old segment, only the path is released and the caller's curve
    // is unchanged.
    if (path->appendPart(curve) != 0) {
        tools->releaseGeometry(path);
        return 1;
    }
    // The old segment now belongs to the path, so the caller must hold the path even if the next
    // append fails; otherwise the path would be lost and the segment reachable through two owners.
    curve = path;
    if (path->appendPart(part) != 0)
        return 1;
    part = nullptr;
    return 0;
}

uint32_t GeodbArcSegment::joinArc(IORXArc* hostArc, IORXCurve*& curve)
{
    IORXCurve* part = hostArc;
    const uint32_t status = joinCurves(part, curve);
    // Still set means that joinCurves did not hand it over, so it is released here.
    if (part)
        ORXPluginStatics::geometryTools()->releaseGeometry(part);
    return status;
}

uint32_t GeodbArcSegment::readArcOntoFeature(const ArcReading& r, ArcRepresentation representation,
                                             IORXFeature& feature, std::string& measures)
{
    if (representation == ArcRepresentation::Stroked)
        return strokeArcIntoFeature(r, feature, measures);
    // The feature's only coordinate is the centre; the shape lives in the attributes. The feature
    // constructor reads the same names back, except geodb_secondary_axis, so a renamed attribute
    // must be changed in both places.
    feature.setGeometryType(kORXFeaturePoint);
    feature.addCoordinate(r.cx, r.cy, hasZ_ ? r.cz : 0.0);
    feature.setAttribute("geodb_type", "geodb_arc");
    if (r.rotationFirst)
        feature.setAttributeReal("geodb_rotation", r.rotation);
    feature.setAttributeReal("geodb_primary_axis", r.primary);
    feature.setAttributeReal("geodb_secondary_axis", r.secondary);
    if (!r.rotationFirst)
        feature.setAttributeReal("geodb_rotation", r.rotation);
    feature.setAttributeReal("geodb_start_angle", r.start);
    feature.setAttributeReal("geodb_sweep_angle", r.sweep);
    setArcEndAttributes(feature);
    feature.setAttribute("geodb_original_arc_direction",
                         r.counterClockwise != VARIANT_FALSE ? "counterclockwise" : "clockwise");
    return appendMeasure(true, measures);
}

uint32_t GeodbArcSegment::readAsLine(IORXCurve*& curve, GeodbNameValueList& pairs)
{
    // A temporary line converter with the same flags does the reading, so the line gets the same
    // Z, M and first-segment handling as its neighbours.
    GeodbLineSegment line(log_, hasZ_, hasM_, firstSegment_);
    (void)line.setSourceSegment(source_);  // keeps the segment; cannot fail
    return line.readSegment(curve, pairs);
}

uint32_t GeodbArcSegment::readAsLine(IORXFeature& feature, std::string& measures, std::string& extra)
{
    GeodbLineSegment line(log_, hasZ_, hasM_, firstSegment_);
    (void)line.setSourceSegment(source_);  // keeps the segment; cannot fail
    return line.readIntoFeature(feature, measures, extra);
}

// Strokes on a scratch feature, whose vertices are copied out before it is destroyed; every path
// after its creation must destroy it. The target feature is not touched until the stroke has
// succeeded.
uint32_t GeodbArcSegment::strokeArcIntoFeature(const ArcReading& r, IORXFeature& feature,
                                               std::string& measures)
{
    const com::Ptr<ICurve> arc(source_);
    double start = r.start;
    double sweep = r.sweep;
    IORXSession* session = nullptr;
    if (getUtilityService(log_, session) || !session)
        return 1;
    IORXFeature* scratch = session->createFeature();
    if (!scratch)
        return 1;
    // The stroke is always generated with a positive sweep. Start 90 with sweep -60 becomes start
    // 30 with sweep 60, covering the same 30 to 90 degrees, and `forward` remembers that the order
    // must be turned round later.
    const bool forward = sweep >= 0.0;
    if (!forward) {
        start = start + sweep;
        sweep = -sweep;
    }
    scratch->generateArc(r.cx, r.cy, r.primary, r.secondary, 0, start, start + sweep, r.rotation);
    const uint32_t count = scratch->numCoords();
    if (count == 0) {
        session->destroyFeature(scratch);
        return logNumberedMessage(log_, kORXError, kArcNotStroked, featureType());
    }
    std::vector<double> xs(count);
    std::vector<double> ys(count);
    // Only X and Y are taken; Z is interpolated afterwards from the arc's own ends.
    scratch->getAllCoordinates(xs.data(), ys.data(), nullptr);
    session->destroyFeature(scratch);
    addStrokedArcToFeature(xs, ys, forward, arc, feature, measures);
    return 0;
}

// In every array, index 0 belongs to the arc's from point and the last index to its to point, even
// when the stroke ran the other way; only the interior is in stroke order. The coordinates, Zs and
// measures must all follow this layout, because one index list reads them all.
void GeodbArcSegment::addStrokedArcToFeature(std::vector<double>& xs, std::vector<double>& ys, bool forward,
                                             com::Ptr<ICurve> arc, IORXFeature& feature,
                                             std::string& measures)
{
    const std::size_t count = xs.size();
    com::Ptr<IPoint> from;
    com::Ptr<IPoint> to;
    noteComResult(arc->get_FromPoint(&from), log_);
    noteComResult(arc->get_ToPoint(&to), log_);
    // The stroke's exact ends are the arc's.
    if (firstSegment_ && from) {
        noteComResult(from->get_X(&xs[0]), log_);
        noteComResult(from->get_Y(&ys[0]), log_);
    }
    if (to) {
        noteComResult(to->get_X(&xs[count - 1]), log_);
        noteComResult(to->get_Y(&ys[count - 1]), log_);
    }
    std::vector<double> zs;
    if (hasZ_) {
        zs.resize(count);
        interpolate(pointZ(from), pointZ(to), forward, zs);
    }
    // Stroked vertices carry measures too, interpolated between the arc's
    // end measures, so that the measure list keeps one value per vertex.
    std::vector<double> ms;
    if (hasM_) {
        if (com::Ptr<ISegmentM> segmentM = com::Ptr<ISegmentM>(source_)) {
            double fromM = kNaN;
            double toM = kNaN;
            noteComResult(segmentM->QueryMs(&fromM, &toM), log_);
            ms.resize(count);
            interpolate(fromM, toM, forward, ms);
        }
    }
    // The stroke runs counter-clockwise: a clockwise arc's interior vertices
    // are taken from its end backwards.
    std::vector<std::size_t> order;
    // Later segments skip their first vertex, which the previous segment has already added as its
    // end.
    if (firstSegment_)
        order.push_back(0);
    if (count > 1) {
        if (forward) {
            for (std::size_t i = 1; i < count; ++i)
                order.push_back(i);
        } else {
            // With five vertices a clockwise arc is emitted as 0, 3, 2, 1, 4. The guard on count
            // keeps the unsigned count - 2 from wrapping; with two vertices the loop does not run.
            for (std::size_t i = count - 2; i >= 1; --i)
                order.push_back(i);
            order.push_back(count - 1);
        }
    }
    std::vector<double> outX, outY, outZ;
    outX.reserve(order.size());
    outY.reserve(order.size());
    if (hasZ_)
        outZ.reserve(order.size());
    for (const std::size_t i : order) {
        outX.push_back(xs[i]);
        outY.push_back(ys[i]);
        if (hasZ_)
            outZ.push_back(zs[i]);
        if (!ms.empty())
            appendMeasureText(ms[i], measures);
    }
    if (!order.empty())
        feature.addCoordinates(static_cast<uint32_t>(order.size()), outX.data(), outY.data(),
                               hasZ_ ? outZ.data() : nullptr);
}

// Fills the interior in stroke order and the two ends in arc order. Going backward from 0 to 4
// over five values stores 0, 3, 2, 1, 4, which the caller's reversed order reads as 0, 1, 2, 3, 4.
void GeodbArcSegment::interpolate(double from, double to, bool forward, std::vector<double>& values)
{
    const std::size_t count = values.size();
    if (count == 0)
        return;
    if (count > 1) {
        const double n = static_cast<double>(count - 1);
        const double step = forward ? (to - from) / n : (from - to) / n;
        double value = forward ? from : to;
        for (std::size_t i = 1; i + 1 < count; ++i) {
            value += step;
            values[i] = value;
        }
    }
    // The ends are assigned directly, so no rounding from the repeated additions reaches them.
    // With a single value, `to` wins.
    values[0] = from;
    values[count - 1] = to;
}

// The coordinates of a curve's from or to point; NaN where there is none.
void GeodbArcSegment::endCoordinates(com::Ptr<ICurve> curve, bool atTo, double& x, double& y, double& z)
{
    com::Ptr<IPoint> end;
    if (atTo)
        noteComResult(curve->get_ToPoint(&end), log_);
    else
        noteComResult(curve->get_FromPoint(&end), log_);
    // All three are reset first, so a missing end point cannot leave the caller with uninitialised
    // values.
    x = y = z = kNaN;
    if (end) {
        noteComResult(end->QueryCoords(&x, &y), log_);
        noteComResult(end->get_Z(&z), log_);
    }
}

void GeodbArcSegment::setArcEndAttributes(IORXFeature& feature)
{
    static const char* const kNames[2][3] = {{"geodb_arc_start_x", "geodb_arc_start_y", "geodb_arc_start_z"},
                                             {"geodb_arc_end_x", "geodb_arc_end_y", "geodb_arc_end_z"}};
    for (int i = 0; i < 2; ++i) {
        double x, y, z;
        // The first pass takes the from point and the second the to point, matching the rows of
        // kNames.
        endCoordinates(com::Ptr<ICurve>(source_), i == 1, x, y, z);
        feature.setAttributeReal(kNames[i][0], x);
        feature.setAttributeReal(kNames[i][1], y);
        feature.setAttributeReal(kNames[i][2], z);
    }
}

uint32_t GeodbArcSegment::makeHostEndPoints(com::Ptr<ICurve> arc, IORXPoint* (&ends)[2])
{
    ORXGeometryTools* tools = ORXPluginStatics::geometryTools();
    if (!tools || !arc)
        return 1;
    for (int i = 0; i < 2; ++i) {
        double x, y, z;
        endCoordinates(arc, i == 1, x, y, z);
        ends[i] = hasZ_ ? tools->createPoint3D(x, y, z) : tools->createPoint2D(x, y);
    }
    double fromM = kNaN;
    double toM = kNaN;
    // The measures are read only when both points exist and M is wanted. Any failure releases both
    // points and nulls them, so the caller never holds half a pair.
    if (!ends[0] || !ends[1] || (hasM_ && readMeasures(fromM, toM))) {
        tools->releaseGeometry(ends[0]);
        tools->releaseGeometry(ends[1]);
        ends[0] = ends[1] = nullptr;
        return 1;
    }
    if (hasM_) {
        ends[0]->setMeasure(fromM);
        ends[1]->setMeasure(toM);
    }
    return 0;
}

// Returns the logging call's result, so that a builder can log the failure and return its status
// in one statement.
uint32_t GeodbArcSegment::logArcNotBuilt(const char* kind, HRESULT hr, IUnknown* object, REFIID iid)
{
    return logNumberedMessage(log_, kORXError, kArcNotBuilt, kind, int64ToString(hr),
                              getComErrorTextOf(object, iid));
}
