/*
 * Implements the COM objects for single segments: straight lines, circular arcs, elliptic arcs and
 * cubic Bezier curves. Each object keeps one value, segment_, made of two end vertices and a
 * Curve; the template base answers the calls common to the four kinds from it, and the derived
 * classes add their own interface's calls. Methods check pointers, turn points into vertices and
 * back, and leave the arithmetic to the segment mathematics. Calls that put new points or angles
 * into a segment read all their input first and finish with changed(). At the end, factory
 * functions pick the class from the curve kind and make a new object or reuse one from a
 * recycler's slot.
 */
#include "arcobjects/engine/geometry/segmentobjects.h"

#include "arcobjects/engine/geometry/partmath.h"

#include <cmath>

namespace aoengine {

using namespace geom;

namespace {

// For values that can be read but not used; null points and null out pointers are answered with a
// bare E_POINTER instead.
HRESULT invalid(std::u16string_view text, REFIID iid)
{
    return failWith(E_INVALIDARG, text, iid);
}

// An exact comparison, without the rounding allowance of coincident(): ends that differ in the
// last bit are different. A NaN coordinate equals nothing, so it gives false.
bool sameXY(const Vertex& a, const Vertex& b)
{
    return a.x == b.x && a.y == b.y;
}

// VARIANT_TRUE is -1, not 1, so the value is chosen rather than cast from the bool.
HRESULT outBool(bool value, VARIANT_BOOL* out)
{
    if (!out)
        return E_POINTER;
    *out = value ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// NaN passes through as an ordinary value with S_OK, which is how an arc without coordinates
// reports its radius and angles.
HRESULT outDouble(double value, double* out)
{
    if (!out)
        return E_POINTER;
    *out = value;
    return S_OK;
}

}  // namespace

// --- SegmentObject --------------------------------------------------------

template <class D, class S, class... M>
HRESULT SegmentObject<D, S, M...>::get_Length(double* length)
{
    // A line's length without the dispatch on the kind, and the fault point
    // passed apart: readers ask it of every segment they walk.  A finite
    // length comes only from finite ends, which are not empty; any other is
    // worked out in full.
    if (com::faultPointsWatched() || !length || segment_.curve.kind != CurveKind::Line)
        return lengthWatched(length);
    // Ends (0, 0) and (3, 4) give 5. hypot also avoids the overflow that squaring very large
    // differences would cause.
    const double d = std::hypot(segment_.to.x - segment_.from.x, segment_.to.y - segment_.from.y);
    if (!std::isfinite(d))
        return lengthWatched(length);
    *length = d;
    return S_OK;
}

// The full form of get_Length, taken for watched fault points, a null pointer, curves and lines
// whose distance is not finite. The null pointer is refused by outDouble, after the fault point
// has been passed.
template <class D, class S, class... M>
HRESULT SegmentObject<D, S, M...>::lengthWatched(double* length)
{
    COM_FAULT_POINT("ICurve::get_Length");
    // Worked out again because a watched call arrives here before get_Length has measured
    // anything.
    if (segment_.curve.kind == CurveKind::Line) {
        const double d = std::hypot(segment_.to.x - segment_.from.x, segment_.to.y - segment_.from.y);
        if (std::isfinite(d))
            return outDouble(d, length);
    }
    return outDouble(segmentLength(segment_), length);
}

// The name is that of the caller's fault point, so one body can serve both ends while each call
// stays distinguishable. The vertex is written into the caller's own point.
template <class D, class S, class... M>
HRESULT SegmentObject<D, S, M...>::queryEnd(std::string_view name, bool toEnd, IPoint* out)
{
    COM_FAULT_POINT(name);
    if (!out)
        return E_POINTER;
    return writeVertex(out, toEnd ? segment_.to : segment_.from);
}

// The point is read into a local vertex before the segment is touched, so an unreadable point
// leaves the segment as it was and changed() is not called.
template <class D, class S, class... M>
HRESULT SegmentObject<D, S, M...>::putEnd(std::string_view name, bool toEnd, IPoint* point)
{
    COM_FAULT_POINT(name);
    Vertex v;
    if (!readVertex(point, v))
        return E_POINTER;
    moveEnd(toEnd, v);
    this->changed();
    return S_OK;
}

// Goes through setSegmentEnd rather than assigning the vertex, because an arc's centre, radius and
// angles have to agree with its ends.
template <class D, class S, class... M>
void SegmentObject<D, S, M...>::moveEnd(bool toEnd, const Vertex& v)
{
    setSegmentEnd(segment_, toEnd, v);
}

template <class D, class S, class... M>
HRESULT SegmentObject<D, S, M...>::QueryPoint(esriSegmentExtension extension, double distance,
                                              VARIANT_BOOL asRatio, IPoint* out)
{
    COM_FAULT_POINT("ICurve::QueryPoint");
    if (!out)
        return E_POINTER;
    // pointAlongPart works on parts, so the segment is wrapped as a part of two vertices and the
    // one curve between them. The extension rule is then applied there.
    Part part;
    part.vertices = {segment_.from, segment_.to};
    part.curves = {segment_.curve};
    // A ratio is turned into a distance first: 0.25 on a segment of length 8 asks for the point at
    // 2. Any value other than VARIANT_FALSE counts as true, so a caller's plain 1 works too.
    const double d = asRatio != VARIANT_FALSE ? distance * segmentLength(segment_) : distance;
    return writeVertex(out, pointAlongPart(part, d, extension));
}

template <class D, class S, class... M>
HRESULT SegmentObject<D, S, M...>::ReverseOrientation()
{
    COM_FAULT_POINT("ICurve::ReverseOrientation");
    // Swapping the two ends would not be enough for a curve: the sign of an arc's central angle
    // and the order of a Bezier curve's control points also carry the direction.
    reverseSegment(segment_);
    this->changed();
    return S_OK;
}

template <class D, class S, class... M>
HRESULT SegmentObject<D, S, M...>::get_IsClosed(VARIANT_BOOL* closed)
{
    COM_FAULT_POINT("ICurve::get_IsClosed");
    // Equal ends alone do not make a segment closed: a full circle is, but a line from a point to
    // itself has length 0 and is not. The length is worked out only once the ends are known to
    // match.
    return outBool(!segment_.from.isEmpty() && sameXY(segment_.from, segment_.to) &&
                       segmentLength(segment_) > 0.0,
                   closed);
}

template <class D, class S, class... M>
HRESULT SegmentObject<D, S, M...>::QueryWKSFromPoint(WKSPoint* from)
{
    COM_FAULT_POINT("ISegment::QueryWKSFromPoint");
    if (!from)
        return E_POINTER;
    *from = WKSPoint{segment_.from.x, segment_.from.y};
    return S_OK;
}

template <class D, class S, class... M>
HRESULT SegmentObject<D, S, M...>::QueryWKSToPoint(WKSPoint* to)
{
    COM_FAULT_POINT("ISegment::QueryWKSToPoint");
    if (!to)
        return E_POINTER;
    *to = WKSPoint{segment_.to.x, segment_.to.y};
    return S_OK;
}

// Both pointers are tested before either value is written, so a refused call leaves both of the
// caller's variables alone.
template <class D, class S, class... M>
HRESULT SegmentObject<D, S, M...>::QueryMs(double* fromM, double* toM)
{
    COM_FAULT_POINT("ISegmentM::QueryMs");
    if (!fromM || !toM)
        return E_POINTER;
    *fromM = segment_.from.m;
    *toM = segment_.to.m;
    return S_OK;
}

// The measures are written directly, without setSegmentEnd, since M has no bearing on a curve's
// centre, angles or control points.
template <class D, class S, class... M>
HRESULT SegmentObject<D, S, M...>::SetMs(double fromM, double toM)
{
    COM_FAULT_POINT("ISegmentM::SetMs");
    segment_.from.m = fromM;
    segment_.to.m = toM;
    return S_OK;
}

template <class D, class S, class... M>
HRESULT SegmentObject<D, S, M...>::GetZs(double* fromZ, double* toZ)
{
    COM_FAULT_POINT("ISegmentZ::GetZs");
    if (!fromZ || !toZ)
        return E_POINTER;
    *fromZ = segment_.from.z;
    *toZ = segment_.to.z;
    return S_OK;
}

// The Z of the from end is also what the arc classes report as the Z of their centre, so a new
// fromZ shows there as well.
template <class D, class S, class... M>
HRESULT SegmentObject<D, S, M...>::SetZs(double fromZ, double toZ)
{
    COM_FAULT_POINT("ISegmentZ::SetZs");
    segment_.from.z = fromZ;
    segment_.to.z = toZ;
    return S_OK;
}

// Takes the shape's first part if it is exactly one segment: two vertices and one curve. With
// anything else the object is left holding a default segment of its own kind.
template <class D, class S, class... M>
void SegmentObject<D, S, M...>::readShape(const Shape& shape)
{
    // Saved first, because assigning a default Segment would overwrite the kind that the object's
    // class stands for.
    const CurveKind kind = segment_.curve.kind;
    segment_ = Segment{};
    segment_.curve.kind = kind;
    if (!shape.parts.empty() && shape.parts[0].vertices.size() == 2 && shape.parts[0].curves.size() == 1) {
        segment_ = shape.parts[0].segment(0);
        // The class of the object fixes the kind, so the kind that came with the shape gives way
        // to it.
        segment_.curve.kind = kind;
    }
}

// --- LineObject -------------------------------------------------------------

LineObject::LineObject()
{
    segment_.curve.kind = CurveKind::Line;
}

// The short path for two engine points and a segment that is already straight; the remaining cases
// are passed on with the same arguments, before anything has been changed.
HRESULT LineObject::PutCoords(IPoint* from, IPoint* to)
{
    // Tested before the points are looked at, so that a watched call passes its fault point before
    // any other work, as in the other methods.
    if (com::detail::gFaultPointsWatched.load(std::memory_order_acquire) != 0) [[unlikely]]
        return putCoordsWatched(from, to);
    // Engine points are read where they are; the others, and a curve that
    // is to become a line, leave by a tail call, so that this path, taken
    // for every line a writer makes, has no frame.
    const PointObject* fromPoint = enginePoint(from);
    const PointObject* toPoint = enginePoint(to);
    if (!fromPoint || !toPoint || !CurveList::isStraight(segment_.curve)) [[unlikely]]
        return putCoordsOf(from, to);
    // A line's curve stays a line: its ends are all that change.
    segment_.from = fromPoint->vertex();
    segment_.to = toPoint->vertex();
    changed();
    return S_OK;
}

// Holds the fault point so that PutCoords itself can do without it, then does the same work
// through putCoordsOf.
HRESULT LineObject::putCoordsWatched(IPoint* from, IPoint* to)
{
    COM_FAULT_POINT("ILine::PutCoords");
    return putCoordsOf(from, to);
}

// Covers every mix of points. If either is not an engine point, both are read through readVertex,
// and makeLine runs only when both reads have succeeded, so a failure keeps the old line.
HRESULT LineObject::putCoordsOf(IPoint* from, IPoint* to)
{
    const PointObject* fromPoint = enginePoint(from);
    const PointObject* toPoint = enginePoint(to);
    if (fromPoint && toPoint) {
        segment_.from = fromPoint->vertex();
        segment_.to = toPoint->vertex();
        // Curve data made for other ends would no longer fit the new ones, so it is replaced
        // whole.
        if (!CurveList::isStraight(segment_.curve))
            segment_.curve = Curve{};
        changed();
        return S_OK;
    }
    Vertex a, b;
    if (!readVertex(from, a) || !readVertex(to, b))
        return E_POINTER;
    makeLine(segment_, a, b);
    changed();
    return S_OK;
}

// The from point is written first, and the to point only if that succeeded; the first failure is
// the one returned.
HRESULT LineObject::QueryCoords(IPoint* from, IPoint* to)
{
    COM_FAULT_POINT("ILine::QueryCoords");
    if (!from || !to)
        return E_POINTER;
    const HRESULT hr = writeVertex(from, segment_.from);
    return FAILED(hr) ? hr : writeVertex(to, segment_.to);
}

HRESULT LineObject::get_Angle(double* angle)
{
    COM_FAULT_POINT("ILine::get_Angle");
    // In radians from the x axis, between -pi and pi: a line from (0, 0) to (0, 5) gives pi/2. A
    // line without length gives 0, not an error.
    return outDouble(std::atan2(segment_.to.y - segment_.from.y, segment_.to.x - segment_.from.x), angle);
}

// --- CircularArcObject ------------------------------------------------------

CircularArcObject::CircularArcObject()
{
    // NaN marks an arc that has no coordinates yet. Comparisons with NaN are false, so until a
    // construction succeeds get_IsCounterClockwise and get_IsMinor both answer false.
    segment_.curve.kind = CurveKind::CircularArc;
    segment_.curve.semiMajor = kNaN;
    segment_.curve.fromAngle = kNaN;
    segment_.curve.centralAngle = kNaN;
}

HRESULT CircularArcObject::get_CenterPoint(IPoint** centre)
{
    COM_FAULT_POINT("ICircularArc::get_CenterPoint");
    if (!centre)
        return E_POINTER;
    *centre = nullptr;
    const Curve& c = segment_.curve;
    // This is success with a null pointer, so a caller must test the pointer and not just the
    // result code.
    if (c.isLine || std::isnan(c.cx))
        return S_OK;  // a line has no centre
    Vertex v;
    v.x = c.cx;
    v.y = c.cy;
    v.z = segment_.from.z;
    return newPoint(v, spatialReference_, zAware_, false, centre);
}

// Fills the caller's point instead of making one, so there is no null answer here: the stored
// centre is written as it stands, even when it is NaN.
HRESULT CircularArcObject::QueryCenterPoint(IPoint* centre)
{
    COM_FAULT_POINT("ICircularArc::QueryCenterPoint");
    if (!centre)
        return E_POINTER;
    Vertex v;
    v.x = segment_.curve.cx;
    v.y = segment_.curve.cy;
    v.z = segment_.from.z;
    return writeVertex(centre, v);
}

HRESULT CircularArcObject::get_Radius(double* radius)
{
    COM_FAULT_POINT("ICircularArc::get_Radius");
    // Circular and elliptic arcs share the Curve type; for a circle the semi-major axis is the
    // radius.
    return outDouble(segment_.curve.semiMajor, radius);
}

HRESULT CircularArcObject::get_FromAngle(double* angle)
{
    COM_FAULT_POINT("ICircularArc::get_FromAngle");
    return outDouble(segment_.curve.fromAngle, angle);
}

HRESULT CircularArcObject::get_ToAngle(double* angle)
{
    COM_FAULT_POINT("ICircularArc::get_ToAngle");
    // The to angle is not stored but derived, and the sum is not brought back into one turn: pi
    // with a central angle of 3pi/2 gives 5pi/2. A clockwise arc has a negative central angle and
    // so ends at a smaller angle.
    return outDouble(segment_.curve.fromAngle + segment_.curve.centralAngle, angle);
}

HRESULT CircularArcObject::get_CentralAngle(double* angle)
{
    COM_FAULT_POINT("ICircularArc::get_CentralAngle");
    return outDouble(segment_.curve.centralAngle, angle);
}

HRESULT CircularArcObject::get_IsCounterClockwise(VARIANT_BOOL* ccw)
{
    COM_FAULT_POINT("ICircularArc::get_IsCounterClockwise");
    // The sign of the central angle is the direction; zero counts as counter-clockwise.
    return outBool(segment_.curve.centralAngle >= 0.0, ccw);
}

HRESULT CircularArcObject::get_IsLine(VARIANT_BOOL* line)
{
    COM_FAULT_POINT("ICircularArc::get_IsLine");
    return outBool(segment_.curve.isLine, line);
}

HRESULT CircularArcObject::get_IsMinor(VARIANT_BOOL* minor)
{
    COM_FAULT_POINT("ICircularArc::get_IsMinor");
    // The absolute value makes the answer independent of direction. Exactly half a circle still
    // counts as minor.
    return outBool(std::fabs(segment_.curve.centralAngle) <= kPi, minor);
}

HRESULT CircularArcObject::get_ChordHeight(double* height)
{
    COM_FAULT_POINT("ICircularArc::get_ChordHeight");
    const Curve& c = segment_.curve;
    // The height of the arc above its chord: radius 10 and a central angle of pi give 10 * (1 -
    // cos(pi/2)) = 10. Past half a circle the cosine turns negative and the height exceeds the
    // radius. The cosine is even, so direction does not matter.
    return outDouble(c.isLine ? 0.0 : c.semiMajor * (1.0 - std::cos(c.centralAngle / 2.0)), height);
}

HRESULT CircularArcObject::PutCoords(IPoint* centre, IPoint* from, IPoint* to, esriArcOrientation orientation)
{
    COM_FAULT_POINT("ICircularArc::PutCoords");
    Vertex c, a, b;
    if (!readVertex(centre, c) || !readVertex(from, a) || !readVertex(to, b))
        return E_POINTER;
    // Relies on the orientations being a run of values from esriArcClockwise to esriArcMajor.
    if (orientation < esriArcClockwise || orientation > esriArcMajor)
        return invalid(u"Unknown arc orientation.", ICircularArc::iid);
    // On false the construction has left the segment unchanged, so returning here keeps the
    // previous arc, and changed() is rightly not reached.
    if (!makeCircularArcFromCentre(segment_, c.x, c.y, a, b, orientation))
        return invalid(u"The arc needs a centre, a from point and a to point.", ICircularArc::iid);
    changed();
    return S_OK;
}

HRESULT CircularArcObject::PutCoordsByAngle(IPoint* centre, double fromAngle, double centralAngle,
                                            double radius)
{
    COM_FAULT_POINT("ICircularArc::PutCoordsByAngle");
    Vertex c;
    if (!readVertex(centre, c))
        return E_POINTER;
    // Here the end points are results, not input: they follow from the centre, the radius and the
    // two angles, with the sign of centralAngle giving the direction.
    if (!makeCircularArcByAngle(segment_, c.x, c.y, fromAngle, centralAngle, radius))
        return invalid(u"The arc needs a centre, angles and a radius of 0 or more.", ICircularArc::iid);
    changed();
    return S_OK;
}

HRESULT CircularArcObject::ConstructThreePoints(IPoint* from, IPoint* middle, IPoint* to, VARIANT_BOOL)
{
    COM_FAULT_POINT("IConstructCircularArc::ConstructThreePoints");
    Vertex a, m, b;
    if (!readVertex(from, a) || !readVertex(middle, m) || !readVertex(to, b))
        return E_POINTER;
    // The middle point decides which way round the arc runs: from (1, 0) to (-1, 0) through (0, 1)
    // is the upper half circle, through (0, -1) the lower.
    if (!makeCircularArcThreePoints(segment_, a, m, b))
        return invalid(u"The arc needs three points.", IConstructCircularArc::iid);
    changed();
    return S_OK;
}

// Copies the stored description out unchanged; on success size receives the byte size of the
// record. A selector of -1 is the one value accepted.
HRESULT CircularArcObject::ReadCurveDescription(LONG selector, CurveDescriptionRecord* record, LONG* size)
{
    COM_FAULT_POINT("ISegmentCurveDescription::ReadCurveDescription");
    if (!record || !size)
        return E_POINTER;
    if (selector != -1)
        return invalid(u"Only the whole curve description can be read.", ISegmentCurveDescription::iid);
    const Curve& c = segment_.curve;
    record->reserved = c.descReserved;
    record->interiorX = c.interiorX;
    record->interiorY = c.interiorY;
    record->flags = c.descFlags;
    *size = static_cast<LONG>(sizeof(CurveDescriptionRecord));
    return S_OK;
}

HRESULT CircularArcObject::WriteCurveDescription(const WKSPoint* from, const WKSPoint* to, LONG, LONG, LONG,
                                                 LONG, const CurveDescriptionRecord* record, LONG* size)
{
    COM_FAULT_POINT("ISegmentCurveDescription::WriteCurveDescription");
    if (!from || !to || !record || !size)
        return E_POINTER;
    // The end points are compared, not stored, so the arc must already have its ends when the
    // description is written. coincident() forgives rounding noise between the two sources.
    if (!coincident(from->X, from->Y, segment_.from.x, segment_.from.y) ||
        !coincident(to->X, to->Y, segment_.to.x, segment_.to.y))
        return invalid(u"The curve description is for other end points.", ISegmentCurveDescription::iid);
    Curve& c = segment_.curve;
    // Checked before any field is assigned, so a refused record leaves the earlier description
    // complete.
    if ((record->flags & kCurveDescriptionInteriorPoint) &&
        (std::isnan(record->interiorX) || std::isnan(record->interiorY)))
        return invalid(u"A three-point description needs its interior point.", ISegmentCurveDescription::iid);
    c.descReserved = record->reserved;
    c.descFlags = record->flags;
    // Without the flag the record's coordinates are ignored and NaN is stored, so that no interior
    // point from an earlier description stays behind.
    c.interiorX = (record->flags & kCurveDescriptionInteriorPoint) ? record->interiorX : kNaN;
    c.interiorY = (record->flags & kCurveDescriptionInteriorPoint) ? record->interiorY : kNaN;
    *size = static_cast<LONG>(sizeof(CurveDescriptionRecord));
    return S_OK;
}

// --- EllipticArcObject ------------------------------------------------------

EllipticArcObject::EllipticArcObject()
{
    // As for the circular arc, NaN stands for not yet constructed; with it get_IsLine and
    // get_IsCircular answer false too.
    segment_.curve.kind = CurveKind::EllipticArc;
    segment_.curve.semiMajor = kNaN;
    segment_.curve.ratio = kNaN;
    segment_.curve.fromAngle = kNaN;
    segment_.curve.centralAngle = kNaN;
}

HRESULT EllipticArcObject::PutCoords(VARIANT_BOOL, IPoint* centre, IPoint* from, IPoint* to, double rotation,
                                     double minorMajorRatio, esriArcOrientation orientation)
{
    COM_FAULT_POINT("IEllipticArc::PutCoords");
    Vertex c, a, b;
    if (!readVertex(centre, c) || !readVertex(from, a) || !readVertex(to, b))
        return E_POINTER;
    if (orientation < esriArcClockwise || orientation > esriArcMajor)
        return invalid(u"Unknown arc orientation.", IEllipticArc::iid);
    // The axis length is not an argument because the points determine it: an ellipse centred on
    // (0, 0) with rotation 0 and ratio 0.5 that passes through (0, 1) has a semi-major axis of 2.
    if (!makeEllipticArcFromPoints(segment_, c.x, c.y, a, b, rotation, minorMajorRatio, orientation))
        return invalid(u"The elliptic arc needs a centre, two end points away from it, a rotation and a "
                       u"positive axis ratio.",
                       IEllipticArc::iid);
    changed();
    return S_OK;
}

HRESULT EllipticArcObject::PutCoordsByAngle(VARIANT_BOOL ellipseStd, IPoint* centre, double fromAngle,
                                            double centralAngle, double rotation, double semiMajor,
                                            double minorMajorRatio)
{
    COM_FAULT_POINT("IEllipticArc::PutCoordsByAngle");
    Vertex c;
    if (!readVertex(centre, c))
        return E_POINTER;
    // The curve keeps its from angle relative to the major axis. Without ellipseStd the caller
    // measures from the x axis, so the rotation is taken off: pi/2 with a rotation of pi/6 becomes
    // pi/3. The central angle is a difference and needs no shift.
    const double start = ellipseStd != VARIANT_FALSE ? fromAngle : fromAngle - rotation;
    if (!makeEllipticArcByAngle(segment_, c.x, c.y, start, centralAngle, rotation, semiMajor,
                                minorMajorRatio))
        return invalid(u"The elliptic arc needs a centre, angles, a positive axis and a positive axis ratio.",
                       IEllipticArc::iid);
    changed();
    return S_OK;
}

// The counterpart of PutCoordsByAngle: without ellipseStd the rotation is added back to the from
// angle, so the same flag returns the angle in the sense in which it was put.
HRESULT EllipticArcObject::QueryCoordsByAngle(VARIANT_BOOL ellipseStd, IPoint* centre, double* fromAngle,
                                              double* centralAngle, double* rotation, double* semiMajor,
                                              double* minorMajorRatio)
{
    COM_FAULT_POINT("IEllipticArc::QueryCoordsByAngle");
    if (!fromAngle || !centralAngle || !rotation || !semiMajor || !minorMajorRatio)
        return E_POINTER;
    const Curve& c = segment_.curve;
    // The centre is optional, unlike the five numbers. It is written first, so if that fails none
    // of the numbers has been set.
    if (centre) {
        Vertex v;
        v.x = c.cx;
        v.y = c.cy;
        v.z = segment_.from.z;
        const HRESULT hr = writeVertex(centre, v);
        if (FAILED(hr))
            return hr;
    }
    *fromAngle = ellipseStd != VARIANT_FALSE ? c.fromAngle : c.fromAngle + c.rotation;
    *centralAngle = c.centralAngle;
    *rotation = c.rotation;
    *semiMajor = c.semiMajor;
    *minorMajorRatio = c.ratio;
    return S_OK;
}

// The minor axis is derived from the stored ratio: a semi-major axis of 10 with ratio 0.4 gives 4.
HRESULT EllipticArcObject::GetAxes(double* semiMajor, double* semiMinor, double* minorMajorRatio)
{
    COM_FAULT_POINT("IEllipticArc::GetAxes");
    if (!semiMajor || !semiMinor || !minorMajorRatio)
        return E_POINTER;
    *semiMajor = segment_.curve.semiMajor;
    *semiMinor = segment_.curve.semiMajor * segment_.curve.ratio;
    *minorMajorRatio = segment_.curve.ratio;
    return S_OK;
}

HRESULT EllipticArcObject::get_CenterPoint(IPoint** centre)
{
    COM_FAULT_POINT("IEllipticArc::get_CenterPoint");
    if (!centre)
        return E_POINTER;
    Vertex v;
    v.x = segment_.curve.cx;
    v.y = segment_.curve.cy;
    v.z = segment_.from.z;
    // Unlike the circular arc's centre, a point is made here even when get_IsLine is true.
    return newPoint(v, spatialReference_, zAware_, false, centre);
}

HRESULT EllipticArcObject::get_Rotation(double* rotation)
{
    COM_FAULT_POINT("IEllipticArc::get_Rotation");
    return outDouble(segment_.curve.rotation, rotation);
}

HRESULT EllipticArcObject::get_IsCounterClockwise(VARIANT_BOOL* ccw)
{
    COM_FAULT_POINT("IEllipticArc::get_IsCounterClockwise");
    return outBool(segment_.curve.centralAngle >= 0.0, ccw);
}

HRESULT EllipticArcObject::get_IsLine(VARIANT_BOOL* line)
{
    COM_FAULT_POINT("IEllipticArc::get_IsLine");
    // Judged by an axis of length zero, not by the curve's isLine flag that the circular arc uses.
    return outBool(segment_.curve.semiMajor == 0.0, line);
}

HRESULT EllipticArcObject::get_IsCircular(VARIANT_BOOL* circular)
{
    COM_FAULT_POINT("IEllipticArc::get_IsCircular");
    // An exact test: a ratio that misses 1 by rounding is reported as not circular.
    return outBool(segment_.curve.ratio == 1.0, circular);
}

HRESULT EllipticArcObject::get_IsMinor(VARIANT_BOOL* minor)
{
    COM_FAULT_POINT("IEllipticArc::get_IsMinor");
    return outBool(std::fabs(segment_.curve.centralAngle) <= kPi, minor);
}

// --- BezierCurveObject --------------------------------------------------------

BezierCurveObject::BezierCurveObject()
{
    segment_.curve.kind = CurveKind::Bezier;
}

HRESULT BezierCurveObject::QueryCoord(LONG index, IPoint* point)
{
    COM_FAULT_POINT("IBezierCurve::QueryCoord");
    if (!point)
        return E_POINTER;
    if (index < 0 || index > 3)
        return invalid(u"A cubic Bezier curve has control points 0 to 3.", IBezierCurve::iid);
    // Control points 0 and 3 are the end vertices, copied whole. The curve supplies just x and y
    // for 1 and 2, so their other values stay those of a fresh Vertex.
    Vertex v;
    if (index == 0)
        v = segment_.from;
    if (index == 3)
        v = segment_.to;
    if (index == 1) {
        v.x = segment_.curve.c1x;
        v.y = segment_.curve.c1y;
    }
    if (index == 2) {
        v.x = segment_.curve.c2x;
        v.y = segment_.curve.c2y;
    }
    return writeVertex(point, v);
}

// Ends are assigned directly, not through setSegmentEnd, so that putting one control point leaves
// the other three where they are.
HRESULT BezierCurveObject::PutCoord(LONG index, IPoint* point)
{
    COM_FAULT_POINT("IBezierCurve::PutCoord");
    Vertex v;
    if (!readVertex(point, v))
        return E_POINTER;
    switch (index) {
    case 0: segment_.from = v; break;
    case 1:
        segment_.curve.c1x = v.x;
        segment_.curve.c1y = v.y;
        break;
    case 2:
        segment_.curve.c2x = v.x;
        segment_.curve.c2y = v.y;
        break;
    case 3: segment_.to = v; break;
    // Returns before changed(), as nothing has been modified.
    default: return invalid(u"A cubic Bezier curve has control points 0 to 3.", IBezierCurve::iid);
    }
    changed();
    return S_OK;
}

HRESULT BezierCurveObject::PutCoords(LONG count, IPoint** points)
{
    COM_FAULT_POINT("IBezierCurve::PutCoords");
    if (!points)
        return E_POINTER;
    if (count != 4)
        return invalid(u"A cubic Bezier curve takes four control points.", IBezierCurve::iid);
    // All four points are read into this array before the first assignment, so an unreadable third
    // point cannot leave a curve mixed from old and new control points.
    Vertex v[4];
    for (int i = 0; i < 4; ++i)
        if (!readVertex(points[i], v[i]))
            return E_POINTER;
    segment_.from = v[0];
    segment_.curve.c1x = v[1].x;
    segment_.curve.c1y = v[1].y;
    segment_.curve.c2x = v[2].x;
    segment_.curve.c2y = v[2].y;
    segment_.to = v[3];
    changed();
    return S_OK;
}

// The template's member functions are defined in this source file, so they are instantiated here
// for use elsewhere. A new segment class needs its own line, with the same interface list as its
// base, or linking fails.
template class SegmentObject<LineObject, ILine>;
template class SegmentObject<CircularArcObject, ICircularArc, IConstructCircularArc,
                             ISegmentCurveDescription>;
template class SegmentObject<EllipticArcObject, IEllipticArc>;
template class SegmentObject<BezierCurveObject, IBezierCurve>;

namespace {

// T must be the class for segment.curve.kind; the switches that lead here see to that.
template <class T>
com::Ptr<T> madeObject(const Segment& segment, ISpatialReference* reference, bool zAware, bool mAware)
{
    com::Ptr<T> made = com::make<T>();
    made->takeSegment(segment, zAware, mAware);
    if (reference)
        (void)made->putref_SpatialReference(reference);  // only a test's fault refuses it, as on any creation
    return made;
}

// QueryInterface takes the reference that the caller will own; the temporary pointer gives up its
// own at the end of the statement.
template <class T>
HRESULT madeSegment(const Segment& segment, ISpatialReference* reference, bool zAware, bool mAware,
                    ISegment** out)
{
    return madeObject<T>(segment, reference, zAware, mAware)
        ->QueryInterface(ISegment::iid, reinterpret_cast<void**>(out));
}

template <class T>
HRESULT recycledSegment(com::Ptr<T>& slot, const Part& part, std::size_t i, ISpatialReference* reference,
                        bool zAware, bool mAware, ISegment** out)
{
    // A segment its caller still holds stays as it is; the slot takes a new one.
    T* object = slot.GetInterfacePtr();
    // A count of 1 means that the slot alone holds the object, so the last caller has let go and
    // it can be refilled. With a higher count the slot moves on to a new object and the old one
    // lives on with its holder.
    if (object && object->refCount() == 1) {
        object->recycle(part, i, zAware, mAware, reference);
    } else {
        slot = madeObject<T>(part.segment(i), reference, zAware, mAware);
        object = &*slot;
    }
    // This is the caller's reference. It raises the count to 2, which is what keeps the object
    // from being refilled until the caller releases it.
    object->AddRef();
    *out = object->asSegment();
    return S_OK;
}

}  // namespace

// Each kind has its own slot, so a path that alternates between lines and arcs can still reuse
// both objects. The index must be within part.curves; it is not checked here.
HRESULT SegmentRecycler::handOutAny(const Part& part, std::size_t i, ISpatialReference* reference,
                                    bool zAware, bool mAware, ISegment** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    switch (part.curves[i].kind) {
    case CurveKind::Line: return recycledSegment(line_, part, i, reference, zAware, mAware, out);
    case CurveKind::CircularArc:
        return recycledSegment(circularArc_, part, i, reference, zAware, mAware, out);
    case CurveKind::EllipticArc:
        return recycledSegment(ellipticArc_, part, i, reference, zAware, mAware, out);
    case CurveKind::Bezier: return recycledSegment(bezier_, part, i, reference, zAware, mAware, out);
    }
    // Reached only for a kind outside the four cases, with the out pointer already null.
    return failWith(E_INVALIDARG, u"No geometry class for this geometry type.", IGeometry::iid);
}

// Made from the segment itself, without a shape value in between: a path
// hands out one for every segment it is asked for.
HRESULT newSegment(const Segment& segment, ISpatialReference* reference, bool zAware, bool mAware,
                   ISegment** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // A fresh object is made on each call, so the result is independent of earlier ones, unlike
    // those from SegmentRecycler.
    switch (segment.curve.kind) {
    case CurveKind::Line: return madeSegment<LineObject>(segment, reference, zAware, mAware, out);
    case CurveKind::CircularArc:
        return madeSegment<CircularArcObject>(segment, reference, zAware, mAware, out);
    case CurveKind::EllipticArc:
        return madeSegment<EllipticArcObject>(segment, reference, zAware, mAware, out);
    case CurveKind::Bezier: return madeSegment<BezierCurveObject>(segment, reference, zAware, mAware, out);
    }
    return failWith(E_INVALIDARG, u"No geometry class for this geometry type.", IGeometry::iid);
}

}  // namespace aoengine
