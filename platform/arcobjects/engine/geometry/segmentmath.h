// Mathematics of single segments: constructions of circular and elliptic
// arcs, length, points along, bounding boxes, areas, densification,
// reversal and rotation.
#pragma once

#include "arcobjects/engine/geometry/shapemodel.h"

#include <vector>

namespace aoengine::geom {

// Two vertices closer than rounding noise of their magnitude: a segment
// that starts there continues the previous one.
bool coincident(double ax, double ay, double bx, double by);
inline bool coincident(const Vertex& a, const Vertex& b)
{
    return coincident(a.x, a.y, b.x, b.y);
}

// cos and sin, with the rounding noise of multiples of pi/2 removed.
void cosSin(double angle, double& c, double& s);

double segmentLength(const Segment& s);
// Whether the straight line between a and b has no length, as
// isZeroLength answers for a line, without a segment made for it.
inline bool isZeroLengthLine(const Vertex& a, const Vertex& b)
{
    if (a.isEmpty() || b.isEmpty())
        return true;
    const double dx = b.x - a.x, dy = b.y - a.y;
    // The length is hypot(dx, dy): infinite when either is, NaN when either
    // is NaN otherwise, and zero only when both are.
    if (std::isinf(dx) || std::isinf(dy))
        return false;
    if (std::isnan(dx) || std::isnan(dy))
        return true;
    return dx == 0.0 && dy == 0.0;
}
// The point at a distance along the segment (0 .. length; beyond the ends
// the curve is followed on, or a line extended).  Z and M are interpolated
// by the fraction of the length.
Vertex pointAtDistance(const Segment& s, double distance);
// Unit tangent at the from end (atTo false) or the to end, in the direction
// of travel.
void segmentTangent(const Segment& s, bool atTo, double& dx, double& dy);
void addSegmentToBox(const Segment& s, Box& box);
// Half the integral of x dy - y dx along the segment: summed over a ring it
// is the ring's area, positive when counter-clockwise.
double segmentAreaTerm(const Segment& s);
// Appends the points of a chain of straight pieces that stays within
// maxDeviation of the segment, ending with the to vertex (the from vertex
// is not appended).
void densifySegment(const Segment& s, double maxDeviation, std::vector<Vertex>& out);
void reverseSegment(Segment& s);
void rotateSegment(Segment& s, double originX, double originY, double angle);
void rotateVertex(Vertex& v, double originX, double originY, double angle);
// The curve's own points and angles (not its end points).
void rotateCurve(Curve& c, double originX, double originY, double angle);
bool isZeroLength(const Segment& s);

// Elliptic arcs: the point at a polar angle (from the major axis), and the
// parametric angle of a polar one.
void ellipsePointAtPolar(const Curve& c, double polar, double& x, double& y);
double ellipseParametric(const Curve& c, double polar);

// Constructions.  Each keeps the Z, M and ID of the given end points and
// returns false (leaving the segment unchanged) for unusable input.
bool makeCircularArcFromCentre(Segment& s, double cx, double cy, const Vertex& from, const Vertex& to,
                               esriArcOrientation orientation);
bool makeCircularArcByAngle(Segment& s, double cx, double cy, double fromAngle, double centralAngle,
                            double radius);
bool makeCircularArcThreePoints(Segment& s, const Vertex& from, const Vertex& middle, const Vertex& to);
bool makeEllipticArcFromPoints(Segment& s, double cx, double cy, const Vertex& from, const Vertex& to,
                               double rotation, double ratio, esriArcOrientation orientation);
// fromAngle is measured from the major axis.
bool makeEllipticArcByAngle(Segment& s, double cx, double cy, double fromAngle, double centralAngle,
                            double rotation, double semiMajor, double ratio);
void makeLine(Segment& s, const Vertex& from, const Vertex& to);
// Moves one end of a segment; an arc stays an arc of the same kind and
// direction through its new end points.
void setSegmentEnd(Segment& s, bool toEnd, const Vertex& v);

}  // namespace aoengine::geom
