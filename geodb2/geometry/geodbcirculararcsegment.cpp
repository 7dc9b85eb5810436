/*
 * Translates one circular arc between the engine's form and the host's. For writing, a three-point
 * arc is constructed through its interior point and that point is recorded in the curve
 * description, while other arcs are set by centre and ends or by angles. For reading, readSource
 * first finds out whether the arc has a centre; readByCentre then derives angles and radius, and
 * readThreePointArc instead rebuilds the arc through the recorded interior point. The flag in the
 * curve description links the two directions, since it decides which reading applies.
 */
#include "geometry/geodbcirculararcsegment.h"

#include "core/comresult.h"
#include "core/geodbmessages.h"
#include "geometry/geodbatomicgeometry.h"
#include "geometry/geodblinesegment.h"

#include "core/numberconversion.h"
#include "core/numberedmessages.h"
#include "core/orxobsoletestringimp.h"
#include "core/readersettings.h"

#include "arcobjects/geometry.h"
#include "arcobjects/geometryfactory.h"
#include "arcobjects/geometrysegments.h"
#include "orx/iorxfeature.h"
#include "orx/iorxgeometrycurves.h"
#include "orx/iorxgeometrytools.h"
#include "orx/iorxlogfile.h"
#include "orx/orxpluginutil.h"

#include <cmath>
#include <limits>

namespace {

// Start value for queried numbers, so that a failed query leaves NaN rather than a plausible zero.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

void logWarning(IORXLogFile* log, uint32_t number)
{
    if (!log)
        return;
    ORXObsoleteStringArrayImp none;
    log->logMessageNumWithUStrings(number, none, kORXWarning);
}

}  // namespace

// Failure arrives in two ways. A nonzero status from buildThreePointArc is passed on unchanged,
// while a failed hr from either construction is logged here with the arc's own error text.
uint32_t GeodbCircularArcSegment::buildArcFromPoints(com::Ptr<ISegment>& out, com::Ptr<IPoint> centre,
                                                     com::Ptr<IPoint> from, com::Ptr<IPoint> to)
{
    com::Ptr<ICircularArc> arc = newArcObject<ICircularArc>(CLSID_CircularArc, out);
    HRESULT hr = S_OK;
    if (arcKind_ != kORXArcByThreePoints) {
        hr = arc->PutCoords(centre, from, to, static_cast<esriArcOrientation>(orientation_));
    } else if (const uint32_t status = buildThreePointArc(arc, centre, from, to, hr)) {
        return status;
    }
    if (FAILED(hr))
        return logArcNotBuilt("circular", hr, arc.GetInterfacePtr(), ICircularArc::iid);
    return 0;
}

// The arc through its interior point, which the curve description keeps so
// that the arc reads back through the same three points.
uint32_t GeodbCircularArcSegment::buildThreePointArc(com::Ptr<ICircularArc> arc, com::Ptr<IPoint> centre,
                                                     com::Ptr<IPoint> from, com::Ptr<IPoint> to, HRESULT& hr)
{
    // Kept apart from hr: it tells the caller that the curve description could not be handled,
    // even if the construction itself succeeded.
    constexpr uint32_t kDescriptionFailed = 2;
    com::Ptr<IPoint> interior;
    (void)makePoint(interiorX_, interiorY_, interiorZ_, interior);  // a failed point fails the construction
    com::Ptr<IConstructCircularArc> construct(arc);
    // The result goes back through hr and is not tested in this method; buildArcFromPoints
    // examines it once this method has returned 0.
    hr = construct->ConstructThreePoints(from, interior, to, VARIANT_FALSE);
    if (!interior)
        throw com::ComError(E_POINTER, nullptr);
    double ix = kNaN;
    double iy = kNaN;
    noteComResult(interior->QueryCoords(&ix, &iy), log_);
    com::Ptr<ISegmentCurveDescription> description(arc);
    if (!description)
        return kDescriptionFailed;
    CurveDescriptionRecord record{};
    LONG size = 0;
    HRESULT described = description->ReadCurveDescription(-1, &record, &size);
    if (FAILED(described)) {
        logArcNotBuilt("circular", described, description.GetInterfacePtr(), ISegmentCurveDescription::iid);
        return kDescriptionFailed;
    }
    // Without the flag the engine holds no interior point for this arc, so there is nothing to
    // overwrite. The arc is set again by centre and ends, with a warning, and hr now carries the
    // result of that call.
    if (!(record.flags & kCurveDescriptionInteriorPoint)) {
        logWarning(log_, kThreePointArcByCentre);
        hr = arc->PutCoords(centre, from, to, static_cast<esriArcOrientation>(orientation_));
        return 0;
    }
    record.interiorX = ix;
    record.interiorY = iy;
    WKSPoint fromXY{};
    WKSPoint toXY{};
    // The ends are taken from the constructed arc rather than from the arguments, so the
    // description is written with the coordinates the arc really has.
    noteComResult(arc->QueryWKSFromPoint(&fromXY), log_);
    noteComResult(arc->QueryWKSToPoint(&toXY), log_);
    described = description->WriteCurveDescription(&fromXY, &toXY, 0, 0, 0, 0, &record, &size);
    if (FAILED(described)) {
        logArcNotBuilt("circular", described, description.GetInterfacePtr(), ISegmentCurveDescription::iid);
        return kDescriptionFailed;
    }
    // The description took its ends as plain X and Y. Putting the caller's points afterwards gives
    // the arc back whatever else those points carry, so this must follow the write.
    noteComResult(arc->put_FromPoint(from), log_);
    noteComResult(arc->put_ToPoint(to), log_);
    return 0;
}

// Rotation shifts the start but not the sweep, which is a difference of angles: a start of 0.5 and
// a rotation of 0.25 begin the arc at 0.75 radians. The primary axis serves as the radius.
uint32_t GeodbCircularArcSegment::buildArcFromAngles(com::Ptr<ISegment>& out, com::Ptr<IPoint> centre)
{
    com::Ptr<ICircularArc> arc = newArcObject<ICircularArc>(CLSID_CircularArc, out);
    const HRESULT hr = arc->PutCoordsByAngle(centre, startAngle_ + rotation_, sweepAngle_, primaryAxis_);
    if (FAILED(hr))
        return logArcNotBuilt("circular", hr, arc.GetInterfacePtr(), ICircularArc::iid);
    return 0;
}

ArcSource GeodbCircularArcSegment::readSource(com::Ptr<ICircularArc>& arc, com::Ptr<IPoint>& centre)
{
    // A source that is no circular arc is treated as a broken precondition and throws, whereas a
    // missing centre is an ordinary case with its own classification.
    arc = com::Ptr<ICircularArc>(source_);
    if (!arc)
        throw com::ComError(E_POINTER, nullptr);
    noteComResult(arc->get_CenterPoint(&centre), log_);
    return centre ? ArcSource::Centred : sourceWithoutCentre(*arc);
}

ArcSource GeodbCircularArcSegment::readArc(ArcReading& r)
{
    com::Ptr<ICircularArc> arc;
    com::Ptr<IPoint> centre;
    const ArcSource source = readSource(arc, centre);
    if (source != ArcSource::Centred)
        return source;
    return readByCentre(arc, centre, r) ? ArcSource::Unreadable : ArcSource::Centred;
}

// Fills the reading that describes an arc by centre, equal axes, start and sweep in degrees.
// Failed queries are noted and leave NaN or false behind; only unreadable centre coordinates make
// the method answer 1.
uint32_t GeodbCircularArcSegment::readByCentre(com::Ptr<ICircularArc> arc, com::Ptr<IPoint> centre,
                                               ArcReading& r)
{
    if (readPointCoordinates(centre, r.cx, r.cy, r.cz))
        return 1;
    double fromAngle = kNaN;
    double centralAngle = kNaN;
    double radius = kNaN;
    r.counterClockwise = VARIANT_FALSE;
    r.closed = VARIANT_FALSE;
    noteComResult(arc->get_Radius(&radius), log_);
    r.primary = radius;
    r.secondary = radius;
    noteComResult(arc->get_FromAngle(&fromAngle), log_);
    noteComResult(arc->get_CentralAngle(&centralAngle), log_);
    noteComResult(arc->get_IsCounterClockwise(&r.counterClockwise), log_);
    noteComResult(arc->get_IsClosed(&r.closed), log_);
    r.start = radiansToDegrees(fromAngle);
    const bool ccw = r.counterClockwise != VARIANT_FALSE;
    // A closed arc is given a full turn whatever central angle was reported, signed by direction:
    // 360 degrees counterclockwise, -360 clockwise.
    if (r.closed == VARIANT_TRUE)
        centralAngle = ccw ? kSegmentTwoPi : -kSegmentTwoPi;
    r.sweep = radiansToDegrees(centralAngle);
    // The sign of the sweep must agree with the direction flag. A sweep of -90 on a
    // counterclockwise arc is passed to reverseSweepDegrees, while +90 stays as it is; zero and
    // NaN meet neither test.
    if ((r.sweep < 0.0 && ccw) || (r.sweep > 0.0 && !ccw))
        reverseSweepDegrees(r.sweep);
    return 0;
}

// The base class does the reading unless the settings ask for three-point arcs. In that mode the
// source is classified first, because a straight or centreless arc must not reach the curve
// description.
uint32_t GeodbCircularArcSegment::readSegment(IORXCurve*& curve, GeodbNameValueList& pairs)
{
    if (!readerSettings_ || !readerSettings_->readThreePointArcs)
        return GeodbArcSegment::readSegment(curve, pairs);
    com::Ptr<ICircularArc> arc;
    com::Ptr<IPoint> centre;
    switch (readSource(arc, centre)) {
    case ArcSource::Line: return readAsLine(curve, pairs);
    // Counts as success with no curve added.
    case ArcSource::NoCentre: return 0;
    default: break;
    }
    IORXArc* hostArc = nullptr;
    com::Ptr<ISegmentCurveDescription> description(source_);
    CurveDescriptionRecord record{};
    LONG size = 0;
    if (!description || FAILED(description->ReadCurveDescription(-1, &record, &size)))
        return logNumberedMessage(log_, kORXWarning, kMissingSegmentPoint);
    // This is the same flag buildThreePointArc requires before it records an interior point, so
    // arcs written that way come back through the same point.
    if (record.flags & kCurveDescriptionInteriorPoint) {
        if (readThreePointArc(record.interiorX, record.interiorY, hostArc))
            return 1;
    } else {
        logWarning(log_, kThreePointArcReadByCentre);
        ArcReading r;
        if (readByCentre(arc, centre, r) || makeHostArc(r, hostArc))
            return 1;
    }
    return joinArc(hostArc, curve);
}

uint32_t GeodbCircularArcSegment::readThreePointArc(double interiorX, double interiorY, IORXArc*& out)
{
    ORXGeometryTools* tools = ORXPluginStatics::geometryTools();
    if (!tools)
        return 1;
    double fromZ = kNaN;
    double toZ = kNaN;
    // The end points are visible only inside this callback, so their Z values are noted here for
    // the interpolation further down.
    const auto throughInterior = [&](IORXPoint* interior, IORXPoint*(&ends)[2]) {
        fromZ = ends[0]->getZ();
        toZ = ends[1]->getZ();
        return tools->createArcByThreePoints(ends[0], interior, ends[1]);
    };
    if (makeHostArcAround(tools->createPoint2D(interiorX, interiorY), out, throughInterior))
        return 1;
    if (hasZ_ || hasM_) {
        // The interior point was recorded in X and Y alone, so Z and measure are interpolated by
        // its fraction along the arc. With t = 0.25, a start Z of 10 and an end Z of 20, the point
        // gets 0.75 * 10 + 0.25 * 20 = 12.5.
        const double t = tools->getArcMidPointFraction(*out);
        IORXPoint* mid = tools->createPoint2D(interiorX, interiorY);
        if (mid) {
            if (hasZ_)
                mid->setZ((1.0 - t) * fromZ + t * toZ);
            double startM = kNaN;
            double endM = kNaN;
            if (hasM_ && out->getMeasures(startM, endM) == 0)
                mid->setMeasure((1.0 - t) * startM + t * endM);
            // A refused point still belongs to this method and is released; the arc itself is kept
            // and the read succeeds.
            if (out->setMidPoint(mid) != 0)
                tools->releaseGeometry(mid);
        }
    }
    return 0;
}
