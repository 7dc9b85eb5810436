/*
 * Builds elliptic arc segments from host arcs or features, and reads existing ones back into
 * centre, axes and angles in degrees. validateParameters has to run before building, since it
 * fills in a missing secondary axis and makes the primary axis the longer one. An arc is first
 * built through its end points; if the resulting axis is too far from the requested one, it is
 * built again from its angles and joined to the end points by straight lines. Angles are converted
 * on the way in, and readArc converts them back with the axis arguments in the opposite order.
 */
#include "geometry/geodbellipticarcsegment.h"

#include "core/comresult.h"
#include "core/geodbmessages.h"
#include "geometry/geodbangles.h"
#include "geometry/geodbatomicgeometry.h"
#include "geometry/geodblinesegment.h"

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
#include "orx/orxpluginutil.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kHalfPi = 1.5707963267948966;
// An arc built through its end points keeps the requested secondary axis
// when the built one is within this ratio of it.
constexpr double kAxisTolerance = 1.05;

// NaN marks an axis that was not given, and it is passed on unchanged so that validateParameters
// can recognise it.
double absUnlessNaN(double value)
{
    return std::isnan(value) ? value : std::fabs(value);
}

// The value starts as NaN, so if the attribute leaves it untouched, the axis counts as not given.
double featureSecondaryAxis(const IORXFeature& feature)
{
    double value = kNaN;
    feature.getAttributeReal("geodb_secondary_axis", value);
    return absUnlessNaN(value);
}

}  // namespace

GeodbEllipticArcSegment::GeodbEllipticArcSegment(IORXLogFile* log, const char* featureType, uint32_t hasZ,
                                                 uint32_t hasM, uint32_t shapeFlag3, const IORXArc& arc)
    : GeodbArcSegment(log, featureType, hasZ, hasM, shapeFlag3, arc),
      secondaryAxis_(absUnlessNaN(arc.getSecondaryAxis()))
{
}

GeodbEllipticArcSegment::GeodbEllipticArcSegment(IORXLogFile* log, const char* featureType, uint32_t hasZ,
                                                 uint32_t hasM, uint32_t shapeFlag3,
                                                 const IORXFeature& feature)
    : GeodbArcSegment(log, featureType, hasZ, hasM, shapeFlag3, feature),
      secondaryAxis_(featureSecondaryAxis(feature))
{
}

uint32_t GeodbEllipticArcSegment::validateParameters()
{
    if (GeodbArcSegment::validateParameters())
        return 1;
    // Without a secondary axis the ellipse is a circle. This must come before the finite test,
    // which would refuse NaN.
    if (std::isnan(secondaryAxis_))
        secondaryAxis_ = primaryAxis_;
    // An infinite or zero secondary axis (axis ratio infinite or 0) has no
    // ellipse to build.
    if (!std::isfinite(secondaryAxis_))
        return logNumberedMessage(log_, kORXError, kArcWithoutAxis, featureType());
    if (secondaryAxis_ <= 0.0)
        return logNumberedMessage(log_, kORXError, kArcAxisNotPositive, featureType());
    // The ratio used for building is secondary by primary and must not exceed 1, so the axes are
    // swapped if needed. The quarter turn added to the rotation is taken off the start angle,
    // which leaves the start at the same place. Axes 3 and 5 with rotation 0 and start 30 degrees
    // become 5 and 3, rotation 90 and start -60.
    if (secondaryAxis_ > primaryAxis_) {
        std::swap(secondaryAxis_, primaryAxis_);
        rotation_ += kHalfPi;
        startAngle_ -= kHalfPi;
    }
    return 0;
}

uint32_t GeodbEllipticArcSegment::buildArcFromPoints(com::Ptr<ISegment>& out, com::Ptr<IPoint> centre,
                                                     com::Ptr<IPoint> from, com::Ptr<IPoint> to)
{
    com::Ptr<IEllipticArc> arc = newArcObject<IEllipticArc>(CLSID_EllipticArc, out);
    // Only the ratio goes into the call, not the axis lengths: those follow from the points, and
    // so they are compared with the requested axis afterwards.
    const double ratio = secondaryAxis_ / primaryAxis_;
    const HRESULT hr = arc->PutCoords(VARIANT_FALSE, centre, from, to, rotation_, ratio,
                                      static_cast<esriArcOrientation>(orientation_));
    if (FAILED(hr))
        return logArcNotBuilt("elliptic", hr, arc.GetInterfacePtr(), IEllipticArc::iid);
    double semiMajor = kNaN;
    double semiMinor = kNaN;
    double builtRatio = kNaN;
    noteComResult(arc->GetAxes(&semiMajor, &semiMinor, &builtRatio), log_);
    const double larger = std::max(secondaryAxis_, semiMinor);
    const double smaller = std::min(secondaryAxis_, semiMinor);
    // With 10 requested, a built axis of 10.4 gives 1.04 and is kept, while 10.6 gives 1.06 and
    // leads to the rebuild. Zero is tested first because it would be a divisor. If GetAxes leaves
    // NaN, both max and min return the requested axis, and the arc is kept.
    if (semiMinor != 0.0 && !(larger / smaller > kAxisTolerance))
        return 0;
    return rebuildByAngles(out, centre, from, to);
}

// Serves both ISegmentZ and ISegmentM through a pointer to the setter. A segment without the
// interface throws, while a refused call is logged and returned as a status.
template <class I>
uint32_t GeodbEllipticArcSegment::setEndValues(com::Ptr<ISegment> arc, HRESULT (I::*set)(double, double),
                                               double from, double to)
{
    com::Ptr<I> values(arc);
    if (!values)
        throw com::ComError(E_POINTER, nullptr);
    const HRESULT hr = (values->*set)(from, to);
    return FAILED(hr) ? logArcNotBuilt("elliptic", hr, values.GetInterfacePtr(), I::iid) : 0;
}

// The end points lie on no ellipse of the wanted axes: the arc is built by
// its angles and joined to the given end points by connector lines.
uint32_t GeodbEllipticArcSegment::rebuildByAngles(com::Ptr<ISegment>& out, com::Ptr<IPoint> centre,
                                                  com::Ptr<IPoint> from, com::Ptr<IPoint> to)
{
    // The arc made through the points is dropped. The segments must enter the target in path
    // order: connector to the arc, arc, connector to the end. The last of them is not added here
    // but left in the out parameter.
    out = nullptr;
    if (const uint32_t status = buildArcFromAngles(out, centre))
        return status;
    // Z and M are set before the end points are read back, so that the comparison and the
    // connectors work with the finished arc.
    if (hasZ_) {
        if (const uint32_t status = setEndValues(out, &ISegmentZ::SetZs, startZ_, endZ_))
            return status;
    }
    if (hasM_) {
        double fromM = kNaN;
        double toM = kNaN;
        noteComResult(from->get_M(&fromM), log_);
        noteComResult(to->get_M(&toM), log_);
        if (const uint32_t status = setEndValues(out, &ISegmentM::SetMs, fromM, toM))
            return status;
    }
    com::Ptr<IPoint> arcFrom;
    noteComResult(out->get_FromPoint(&arcFrom), log_);
    if (!pointsEqual(arcFrom, from)) {
        com::Ptr<ISegment> connector;
        if (const uint32_t status = makeConnectorLine(from, arcFrom, connector))
            return status;
        if (const uint32_t status = addSegmentToTarget(connector))
            return status;
    }
    com::Ptr<IPoint> arcTo;
    noteComResult(out->get_ToPoint(&arcTo), log_);
    if (!pointsEqual(arcTo, to)) {
        // The arc is added here because the out parameter is needed for the closing connector,
        // which then becomes the last segment.
        if (const uint32_t status = addSegmentToTarget(out))
            return status;
        if (const uint32_t status = makeConnectorLine(arcTo, to, out))
            return status;
    }
    return 0;
}

uint32_t GeodbEllipticArcSegment::makeConnectorLine(com::Ptr<IPoint> a, com::Ptr<IPoint> b,
                                                    com::Ptr<ISegment>& out)
{
    out = nullptr;
    com::Ptr<ILine> line;
    if (makeBareLine(a, b, line))
        return 1;
    out = com::Ptr<ISegment>(line);
    return 0;
}

bool GeodbEllipticArcSegment::pointsEqual(com::Ptr<IPoint> a, com::Ptr<IPoint> b)
{
    com::Ptr<IClone> first(a);
    if (!first)
        throw com::ComError(E_POINTER, nullptr);
    VARIANT_BOOL equal = VARIANT_FALSE;
    // A failed comparison leaves "not equal", the answer that keeps both points.
    (void)first->IsEqual(com::Ptr<IClone>(b), &equal);
    return equal == VARIANT_TRUE;
}

uint32_t GeodbEllipticArcSegment::buildArcFromAngles(com::Ptr<ISegment>& out, com::Ptr<IPoint> centre)
{
    com::Ptr<IEllipticArc> arc = newArcObject<IEllipticArc>(CLSID_EllipticArc, out);
    const double ratio = secondaryAxis_ / primaryAxis_;
    double start = startAngle_;
    double sweep = sweepAngle_;
    // A sweep of whole turns is left as it is: both ends would convert to the same angle and the
    // sweep would be lost.
    if (std::fmod(sweep, kSegmentTwoPi) != 0.0) {
        double end = convertEllipseAngle(start + sweep, 2.0 * secondaryAxis_, 2.0 * primaryAxis_);
        const double polarStart = convertEllipseAngle(start, 2.0 * secondaryAxis_, 2.0 * primaryAxis_);
        // The end is lifted by a turn if it lies before the start, which gives the
        // counter-clockwise sweep; a negative sweep takes the rest of the turn with a minus sign.
        // Converted angles of 90 and 0 degrees give 360 - 90 = 270, and for a negative sweep -(360
        // - 270) = -90.
        if (polarStart > end)
            end += kSegmentTwoPi;
        double polarSweep = end - polarStart;
        if (sweep < 0.0)
            polarSweep = (kSegmentTwoPi - polarSweep) * -1.0;
        start = polarStart;
        sweep = polarSweep;
    }
    const HRESULT hr =
        arc->PutCoordsByAngle(VARIANT_TRUE, centre, start, sweep, rotation_, primaryAxis_, ratio);
    if (FAILED(hr))
        return logArcNotBuilt("elliptic", hr, arc.GetInterfacePtr(), IEllipticArc::iid);
    return 0;
}

ArcSource GeodbEllipticArcSegment::readArc(ArcReading& r)
{
    com::Ptr<IEllipticArc> arc(source_);
    if (!arc)
        throw com::ComError(E_POINTER, nullptr);
    // The query fills a point supplied by the caller, so the point has to exist before the call.
    com::Ptr<IPoint> centre = createEsriObject<IPoint>(CLSID_Point);
    double from = kNaN;
    double central = kNaN;
    double rotation = kNaN;
    double semiMajor = kNaN;
    double ratio = kNaN;
    noteComResult(
        arc->QueryCoordsByAngle(VARIANT_TRUE, centre, &from, &central, &rotation, &semiMajor, &ratio), log_);
    r.counterClockwise = VARIANT_FALSE;
    r.closed = VARIANT_FALSE;
    noteComResult(arc->get_IsCounterClockwise(&r.counterClockwise), log_);
    noteComResult(arc->get_IsClosed(&r.closed), log_);
    const bool ccw = r.counterClockwise != VARIANT_FALSE;
    // For a closed arc the central angle is replaced by a full turn, with its sign taken from the
    // direction.
    if (r.closed == VARIANT_TRUE)
        central = ccw ? kSegmentTwoPi : -kSegmentTwoPi;
    r.primary = semiMajor;
    r.secondary = semiMajor * ratio;
    const double a = 2.0 * semiMajor;
    const double b = 2.0 * ratio * semiMajor;
    double end = central + from;
    // An end at exactly one full turn is not converted, since it could come back as 0.
    if (end != kSegmentTwoPi)
        end = convertEllipseAngle(end, a, b);
    from = convertEllipseAngle(from, a, b);
    // A closed arc keeps its whole turn: its converted end angle would
    // otherwise fall back onto its start, and the arc would read as empty.
    const double sweep = r.closed == VARIANT_TRUE ? central : end - from;
    if (!centre)
        return sourceWithoutCentre(*arc);
    if (readPointCoordinates(centre, r.cx, r.cy, r.cz))
        return ArcSource::Unreadable;
    r.sweep = radiansToDegrees(sweep);
    r.start = radiansToDegrees(from);
    r.rotation = radiansToDegrees(rotation);
    r.rotationFirst = true;
    // Because of the wrap at a full turn, the difference can have the wrong sign: from 350 to 10
    // degrees it is -340, although the arc runs counter-clockwise. The sweep is then reversed to
    // agree with the direction.
    if ((r.sweep < 0.0 && ccw) || (r.sweep > 0.0 && !ccw))
        reverseSweepDegrees(r.sweep);
    return ArcSource::Centred;
}
