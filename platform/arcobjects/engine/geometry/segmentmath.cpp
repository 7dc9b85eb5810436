/*
 * Computes with single segments in the plane: lines, circular arcs, elliptic arcs and cubic Bezier
 * curves. A segment is two end vertices and a Curve; arcs hold a centre, a start angle and a
 * signed sweep, positive counter-clockwise. The angles of an elliptic arc are polar and measured
 * from its rotated major axis, so the measuring code first turns them into the ellipse's own
 * parameter. The functions that build arcs check their input first and return false with the
 * segment unchanged when they refuse it.
 */
#include "arcobjects/engine/geometry/segmentmath.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace aoengine::geom {

namespace {

// Eight-point Gauss-Legendre rule on [-1, 1].
constexpr std::array<double, 8> kGaussNodes = {-0.9602898564975363, -0.7966664774136267, -0.5255324099163290,
                                               -0.1834346424956498, 0.1834346424956498,  0.5255324099163290,
                                               0.7966664774136267,  0.9602898564975363};
// The weights add up to 2, the length of [-1, 1]. The rule is exact, apart from rounding, for
// polynomials up to degree 15, which the Bezier area relies on.
constexpr std::array<double, 8> kGaussWeights = {0.1012285362903763, 0.2223810344533745, 0.3137066458778873,
                                                 0.3626837833783620, 0.3626837833783620, 0.3137066458778873,
                                                 0.2223810344533745, 0.1012285362903763};

// Limits the vertices a single curve can produce, and keeps the piece counts inside the range of
// int.
constexpr int kMaxPieces = 65536;

// Applies the rule to equal pieces and adds them up. With b below a the width is negative and so
// is the integral of a positive function; ellipseArcLength takes the absolute value for that
// reason.
template <class F>
double integrate(F f, double a, double b, int pieces)
{
    double total = 0.0;
    const double width = (b - a) / pieces;
    for (int i = 0; i < pieces; ++i) {
        const double lo = a + width * i;
        const double half = width * 0.5;
        const double mid = lo + half;
        double sum = 0.0;
        for (std::size_t k = 0; k < kGaussNodes.size(); ++k)
            sum += kGaussWeights[k] * f(mid + half * kGaussNodes[k]);
        total += sum * half;
    }
    return total;
}

double lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}

// Gives a point on the curve its z and m by linear interpolation, so a NaN at either end makes the
// value NaN. The ID is not interpolated: it is the from vertex's until the fraction reaches 1.
Vertex withAttributes(double x, double y, const Segment& s, double fraction)
{
    Vertex v;
    v.x = x;
    v.y = y;
    v.z = lerp(s.from.z, s.to.z, fraction);
    v.m = lerp(s.from.m, s.to.m, fraction);
    v.id = fraction < 1.0 ? s.from.id : s.to.id;
    return v;
}

// Sweep from a1 to a2 counter-clockwise, in (0, 2 pi].
double ccwSweep(double a1, double a2)
{
    // From 3 pi/2 to 0 the difference is -3 pi/2, and adding a turn gives pi/2. Equal angles give
    // a full turn, not zero, so the builders treat coincident end points separately.
    double d = std::fmod(a2 - a1, kTwoPi);
    if (d <= 0.0)
        d += kTwoPi;
    return d;
}

// Turns two directions into a signed sweep. From 0 to pi/2, counter-clockwise and minor give pi/2,
// while clockwise and major give -3 pi/2. For an exact half turn, minor goes counter-clockwise and
// major clockwise.
double sweepFor(double a1, double a2, esriArcOrientation orientation)
{
    const double ccw = ccwSweep(a1, a2);
    switch (orientation) {
    case esriArcClockwise: return ccw - kTwoPi;
    case esriArcCounterClockwise: return ccw;
    case esriArcMinor: return ccw <= kPi ? ccw : ccw - kTwoPi;
    case esriArcMajor: return ccw > kPi ? ccw : ccw - kTwoPi;
    }
    return ccw;
}

// Whether direction `angle` is passed by a sweep from `start` by `sweep`.
bool angleInSweep(double angle, double start, double sweep)
{
    if (std::fabs(sweep) >= kTwoPi)
        return true;
    // Measures how far the angle lies from the start in the direction of travel. With a start of
    // 350 degrees and a sweep of 20, direction 0 is -350, then 10 after adding a turn, and so is
    // passed. Both ends of the sweep count.
    double d = sweep >= 0.0 ? angle - start : start - angle;
    d = std::fmod(d, kTwoPi);
    if (d < 0.0)
        d += kTwoPi;
    return d <= std::fabs(sweep);
}

// Sweeps beyond a turn become exactly plus or minus kTwoPi, the value placeArcByAngle compares
// with. Callers have refused NaN before this.
double clampSweep(double sweep)
{
    return std::clamp(sweep, -kTwoPi, kTwoPi);
}

// --- circular arcs -------------------------------------------------------

void circlePoint(const Curve& c, double angle, double& x, double& y)
{
    double co, si;
    cosSin(angle, co, si);
    x = c.cx + c.semiMajor * co;
    y = c.cy + c.semiMajor * si;
}

// --- elliptic arcs -------------------------------------------------------

struct EllipseFrame {
    double a, b, cosR, sinR;
};

// The semi-axes with the cosine and sine of the rotation; the minor axis is held only as a ratio
// of the major one.
EllipseFrame frameOf(const Curve& c)
{
    EllipseFrame f;
    f.a = c.semiMajor;
    f.b = c.semiMajor * c.ratio;
    cosSin(c.rotation, f.cosR, f.sinR);
    return f;
}

// Here t is the ellipse's own parameter, not the direction seen from the centre;
// ellipsePointAtPolar takes the latter.
void ellipsePointAtParam(const Curve& c, double t, double& x, double& y)
{
    const EllipseFrame f = frameOf(c);
    double ct, st;
    cosSin(t, ct, st);
    const double lx = f.a * ct, ly = f.b * st;
    x = c.cx + lx * f.cosR - ly * f.sinR;
    y = c.cy + lx * f.sinR + ly * f.cosR;
}

// Parametric range of an elliptic arc.
void ellipseParamRange(const Curve& c, double& t0, double& t1)
{
    // The range keeps the sign of the sweep, so t1 is below t0 on a clockwise arc. A sweep of a
    // turn or more becomes exactly one turn.
    t0 = ellipseParametric(c, c.fromAngle);
    if (std::fabs(c.centralAngle) >= kTwoPi)
        t1 = t0 + (c.centralAngle > 0 ? kTwoPi : -kTwoPi);
    else
        t1 = ellipseParametric(c, c.fromAngle + c.centralAngle);
}

// The length of the derivative by t. Rotation does not change lengths, so the unrotated axes are
// enough.
double ellipseSpeed(const EllipseFrame& f, double t)
{
    return std::hypot(f.a * std::sin(t), f.b * std::cos(t));
}

int piecesFor(double span, double step)
{
    const double n = std::ceil(std::fabs(span) / step);
    // Written as a negation so that NaN, as well as a zero span, gives one piece. The cap below is
    // applied before the cast, because converting a double too large for int is undefined.
    if (!(n >= 1.0))
        return 1;
    return n > kMaxPieces ? kMaxPieces : static_cast<int>(n);
}

double ellipseArcLength(const Curve& c, double t0, double t1)
{
    const EllipseFrame f = frameOf(c);
    // A piece for each pi/8 of the parameter and never fewer than four: a half turn takes about
    // eight.
    const int pieces = std::max(4, piecesFor(t1 - t0, kPi / 8.0));
    return std::fabs(integrate([&](double t) { return ellipseSpeed(f, t); }, t0, t1, pieces));
}

// --- Bezier curves -------------------------------------------------------

struct Cubic {
    double x[4], y[4];
};

Cubic cubicOf(const Segment& s)
{
    return Cubic{{s.from.x, s.curve.c1x, s.curve.c2x, s.to.x}, {s.from.y, s.curve.c1y, s.curve.c2y, s.to.y}};
}

void cubicPoint(const Cubic& q, double t, double& x, double& y)
{
    const double u = 1.0 - t;
    const double b0 = u * u * u, b1 = 3.0 * u * u * t, b2 = 3.0 * u * t * t, b3 = t * t * t;
    x = b0 * q.x[0] + b1 * q.x[1] + b2 * q.x[2] + b3 * q.x[3];
    y = b0 * q.y[0] + b1 * q.y[1] + b2 * q.y[2] + b3 * q.y[3];
}

// The derivative is zero at an end whose control point coincides with it; segmentTangent allows
// for that.
void cubicDerivative(const Cubic& q, double t, double& dx, double& dy)
{
    const double u = 1.0 - t;
    dx = 3.0 * (u * u * (q.x[1] - q.x[0]) + 2.0 * u * t * (q.x[2] - q.x[1]) + t * t * (q.x[3] - q.x[2]));
    dy = 3.0 * (u * u * (q.y[1] - q.y[0]) + 2.0 * u * t * (q.y[2] - q.y[1]) + t * t * (q.y[3] - q.y[2]));
}

double cubicLength(const Cubic& q, double t0, double t1)
{
    return integrate(
        [&](double t) {
            double dx, dy;
            cubicDerivative(q, t, dx, dy);
            return std::hypot(dx, dy);
        },
        t0, t1, 16);
}

// Roots in (0, 1) of the derivative of one coordinate of a cubic.
void cubicExtremes(const double p[4], std::vector<double>& ts)
{
    // These are the coefficients of a third of the derivative, a t^2 + b t + c, which has the same
    // roots. For the coordinates 0, 1, 1, 0 they are 0, -2 and 1, so the linear branch finds t =
    // 0.5.
    const double a = -p[0] + 3.0 * p[1] - 3.0 * p[2] + p[3];
    const double b = 2.0 * (p[0] - 2.0 * p[1] + p[2]);
    const double c = p[1] - p[0];
    auto keep = [&](double t) {
        // Roots at 0 and 1 are left out because addSegmentToBox adds the end points itself.
        if (t > 0.0 && t < 1.0)
            ts.push_back(t);
    };
    if (std::fabs(a) < 1e-300) {
        if (std::fabs(b) > 1e-300)
            keep(-c / b);
        return;
    }
    const double disc = b * b - 4.0 * a * c;
    if (disc < 0.0)
        return;
    const double r = std::sqrt(disc);
    keep((-b + r) / (2.0 * a));
    keep((-b - r) / (2.0 * a));
}

// The parameter at which an arc length is reached, by bisection.
template <class Length>
double parameterAtLength(Length lengthTo, double t0, double t1, double target)
{
    // The length has to grow from t0 towards t1, but t1 may be the smaller number, as on clockwise
    // elliptic arcs. Eighty halvings go beyond the precision of a double.
    double lo = t0, hi = t1;
    for (int i = 0; i < 80; ++i) {
        const double mid = 0.5 * (lo + hi);
        if (lengthTo(mid) < target)
            lo = mid;
        else
            hi = mid;
    }
    return 0.5 * (lo + hi);
}

}  // namespace

bool coincident(double ax, double ay, double bx, double by)
{
    // Tested first so that equal infinities count as coincident; their difference would be NaN.
    if (ax == bx && ay == by)
        return true;
    // The tolerance follows the size of the first point but never drops below 1e-12: near 1e6 it
    // is 1e-6.
    const double scale = std::max({1.0, std::fabs(ax), std::fabs(ay)});
    return std::fabs(ax - bx) <= 1e-12 * scale && std::fabs(ay - by) <= 1e-12 * scale;
}

void cosSin(double angle, double& c, double& s)
{
    c = std::cos(angle);
    s = std::sin(angle);
    // std::cos of pi/2 in doubles is about 6e-17. Snapping such values to zero puts the points of
    // quarter turns exactly on the axes.
    if (std::fabs(c) < 1e-15)
        c = 0.0;
    if (std::fabs(s) < 1e-15)
        s = 0.0;
}

void ellipsePointAtPolar(const Curve& c, double polar, double& x, double& y)
{
    ellipsePointAtParam(c, ellipseParametric(c, polar), x, y);
}

// Turns a direction from the centre, measured from the major axis, into the ellipse's parameter.
// With semi-axes 2 and 1, pi/4 becomes atan(2), about 1.107; at multiples of a quarter turn both
// agree.
double ellipseParametric(const Curve& c, double polar)
{
    const double a = c.semiMajor, b = c.semiMajor * c.ratio;
    const double base = std::atan2(a * std::sin(polar), b * std::cos(polar));
    // atan2 answers within one turn, so the lost turns are added back: for 5 pi/2 the base is pi/2
    // and one turn restores 5 pi/2. Without this an arc crossing pi would get a wrong parameter
    // range.
    const double turns = std::round((polar - base) / kTwoPi);
    return base + turns * kTwoPi;
}

double segmentLength(const Segment& s)
{
    if (s.from.isEmpty() || s.to.isEmpty())
        return 0.0;
    const Curve& c = s.curve;
    switch (c.kind) {
    case CurveKind::Line: return std::hypot(s.to.x - s.from.x, s.to.y - s.from.y);
    case CurveKind::CircularArc:
        // An arc marked isLine has no usable radius or centre, so its chord is its length.
        if (c.isLine)
            return std::hypot(s.to.x - s.from.x, s.to.y - s.from.y);
        return std::fabs(c.centralAngle) * c.semiMajor;
    case CurveKind::EllipticArc: {
        double t0, t1;
        ellipseParamRange(c, t0, t1);
        return ellipseArcLength(c, t0, t1);
    }
    case CurveKind::Bezier: return cubicLength(cubicOf(s), 0.0, 1.0);
    }
    return 0.0;
}

bool isZeroLength(const Segment& s)
{
    // The negated test also counts a NaN length as zero.
    return !(segmentLength(s) > 0.0);
}

// Clamps the distance to the segment and returns the end vertices themselves at 0 and at full
// length, so their coordinates and IDs come back without rounding.
Vertex pointAtDistance(const Segment& s, double distance)
{
    const double length = segmentLength(s);
    if (!(length > 0.0))
        return s.from;
    const double d = std::clamp(distance, 0.0, length);
    if (d == 0.0)
        return s.from;
    if (d == length)
        return s.to;
    // The share of the length sets z and m for all kinds. It also places the point on lines and
    // circular arcs, where equal shares are equal lengths; ellipses and Bezier curves need the
    // search by length.
    const double fraction = d / length;
    const Curve& c = s.curve;
    double x = kNaN, y = kNaN;
    switch (c.kind) {
    case CurveKind::CircularArc:
        if (!c.isLine) {
            circlePoint(c, c.fromAngle + c.centralAngle * fraction, x, y);
            break;
        }
        [[fallthrough]];
    case CurveKind::Line:
        x = lerp(s.from.x, s.to.x, fraction);
        y = lerp(s.from.y, s.to.y, fraction);
        break;
    case CurveKind::EllipticArc: {
        double t0, t1;
        ellipseParamRange(c, t0, t1);
        const double t = parameterAtLength([&](double t) { return ellipseArcLength(c, t0, t); }, t0, t1, d);
        ellipsePointAtParam(c, t, x, y);
        break;
    }
    case CurveKind::Bezier: {
        const Cubic q = cubicOf(s);
        const double t = parameterAtLength([&](double t) { return cubicLength(q, 0.0, t); }, 0.0, 1.0, d);
        cubicPoint(q, t, x, y);
        break;
    }
    }
    return withAttributes(x, y, s, fraction);
}

void segmentTangent(const Segment& s, bool atTo, double& dx, double& dy)
{
    const Curve& c = s.curve;
    // The chord is the answer for lines, straight arcs and arcs without sweep, and the fallback
    // for a Bezier curve whose derivative vanishes at the end asked for.
    dx = s.to.x - s.from.x;
    dy = s.to.y - s.from.y;
    if (c.kind == CurveKind::CircularArc && !c.isLine && c.centralAngle != 0.0) {
        const double a = atTo ? c.fromAngle + c.centralAngle : c.fromAngle;
        // The derivative by angle points counter-clockwise; the sign turns it to the direction of
        // travel.
        const double sign = c.centralAngle > 0 ? 1.0 : -1.0;
        dx = -std::sin(a) * sign;
        dy = std::cos(a) * sign;
    } else if (c.kind == CurveKind::EllipticArc && c.centralAngle != 0.0) {
        double t0, t1;
        ellipseParamRange(c, t0, t1);
        const double t = atTo ? t1 : t0;
        const EllipseFrame f = frameOf(c);
        const double sign = t1 > t0 ? 1.0 : -1.0;
        const double lx = -f.a * std::sin(t) * sign, ly = f.b * std::cos(t) * sign;
        dx = lx * f.cosR - ly * f.sinR;
        dy = lx * f.sinR + ly * f.cosR;
    } else if (c.kind == CurveKind::Bezier) {
        double bx, by;
        cubicDerivative(cubicOf(s), atTo ? 1.0 : 0.0, bx, by);
        if (bx != 0.0 || by != 0.0) {
            dx = bx;
            dy = by;
        }
    }
    const double n = std::hypot(dx, dy);
    // When both ends coincide and no curve gives a direction, the result stays (0, 0) instead of
    // dividing by zero.
    if (n > 0.0) {
        dx /= n;
        dy /= n;
    }
}

void addSegmentToBox(const Segment& s, Box& box)
{
    box.add(s.from);
    box.add(s.to);
    if (s.from.isEmpty() || s.to.isEmpty())
        return;
    const Curve& c = s.curve;
    if (c.kind == CurveKind::CircularArc && !c.isLine) {
        // A circular arc can reach beyond its ends only at the four axis directions. A unit arc
        // about the origin from 45 to 135 degrees passes 90 alone and adds (0, 1).
        for (int k = 0; k < 4; ++k) {
            const double a = k * kHalfPi;
            if (angleInSweep(a, c.fromAngle, c.centralAngle)) {
                double x, y;
                circlePoint(c, a, x, y);
                box.add(x, y);
            }
        }
    } else if (c.kind == CurveKind::EllipticArc) {
        const EllipseFrame f = frameOf(c);
        double t0, t1;
        ellipseParamRange(c, t0, t1);
        // The parameters where x and then y stop changing on the rotated ellipse; the opposite
        // extremes lie half a turn on. They are compared with the parametric range, not with the
        // polar angles.
        const double tx = std::atan2(-f.b * f.sinR, f.a * f.cosR);
        const double ty = std::atan2(f.b * f.cosR, f.a * f.sinR);
        for (double t : {tx, tx + kPi, ty, ty + kPi}) {
            if (angleInSweep(t, t0, t1 - t0)) {
                double x, y;
                ellipsePointAtParam(c, t, x, y);
                box.add(x, y);
            }
        }
    } else if (c.kind == CurveKind::Bezier) {
        const Cubic q = cubicOf(s);
        std::vector<double> ts;
        cubicExtremes(q.x, ts);
        cubicExtremes(q.y, ts);
        for (double t : ts) {
            double x, y;
            cubicPoint(q, t, x, y);
            box.add(x, y);
        }
    }
}

// Half the integral of x dy - y dx along the segment. A single term depends on the origin; summed
// around a closed ring the terms give the signed area, positive counter-clockwise.
double segmentAreaTerm(const Segment& s)
{
    const double x1 = s.from.x, y1 = s.from.y, x2 = s.to.x, y2 = s.to.y;
    const Curve& c = s.curve;
    switch (c.kind) {
    case CurveKind::CircularArc:
        if (c.isLine)
            break;
        // A full counter-clockwise circle ends where it began, so both centre terms vanish and pi
        // r^2 remains.
        return 0.5 * (c.semiMajor * c.semiMajor * c.centralAngle + c.cx * (y2 - y1) - c.cy * (x2 - x1));
    case CurveKind::EllipticArc: {
        double t0, t1;
        ellipseParamRange(c, t0, t1);
        const double ab = c.semiMajor * c.semiMajor * c.ratio;
        return 0.5 * (ab * (t1 - t0) + c.cx * (y2 - y1) - c.cy * (x2 - x1));
    }
    case CurveKind::Bezier: {
        const Cubic q = cubicOf(s);
        // The integrand is a polynomial of degree five at most, so one piece of the eight-point
        // rule already gives the exact value up to rounding.
        return 0.5 * integrate(
                         [&](double t) {
                             double x, y, dx, dy;
                             cubicPoint(q, t, x, y);
                             cubicDerivative(q, t, dx, dy);
                             return x * dy - y * dx;
                         },
                         0.0, 1.0, 1);
    }
    case CurveKind::Line: break;
    }
    // Lines and arcs marked isLine break out of the switch to this cross product of their ends.
    return 0.5 * (x1 * y2 - x2 * y1);
}

namespace {

// An angle of more than two turns covers no more of its curve than two turns
// to the same end do; the vertices of the rest would only lie on each other
// and make every test of the shape quadratic in them.
double boundedTurns(double span)
{
    constexpr double kTurn = 2.0 * kPi;
    // Five and a quarter turns become one and a quarter, with the sign kept; up to two turns pass
    // unchanged.
    if (!(std::fabs(span) > 2.0 * kTurn))
        return span;
    return std::copysign(std::fmod(std::fabs(span), kTurn) + kTurn, span);
}

}  // namespace

// Appends the inner points and the to vertex but not the from vertex. Consecutive segments can
// thus share one list without doubling their joints, and the caller supplies the first vertex.
void densifySegment(const Segment& s, double maxDeviation, std::vector<Vertex>& out)
{
    const Curve& c = s.curve;
    const double deviation = maxDeviation > 0.0 ? maxDeviation : 1e-9;
    auto stepFor = [&](double radius) {
        if (!(radius > 0.0))
            return kPi / 4.0;
        // A chord over the angle h leaves a circle by r (1 - cos(h/2)), solved here for h. With
        // radius 1 and deviation 0.01 the step is about 0.283, so a quarter turn takes 6 pieces.
        // The limit of pi/4 keeps small circles round, and a step that rounds to zero ends at
        // kMaxPieces.
        const double cosine = 1.0 - deviation / radius;
        const double step = cosine <= -1.0 ? kPi : 2.0 * std::acos(cosine);
        return std::min(step, kPi / 4.0);
    };
    if (c.kind == CurveKind::CircularArc && !c.isLine && c.semiMajor > 0.0) {
        const double span = boundedTurns(c.centralAngle);
        const int n = piecesFor(span, stepFor(c.semiMajor));
        for (int i = 1; i < n; ++i) {
            const double f = static_cast<double>(i) / n;
            double x, y;
            circlePoint(c, c.fromAngle + span * f, x, y);
            out.push_back(withAttributes(x, y, s, f));
        }
    } else if (c.kind == CurveKind::EllipticArc && c.semiMajor > 0.0) {
        double t0, t1;
        ellipseParamRange(c, t0, t1);
        const double span = boundedTurns(t1 - t0);
        // The ellipse is a circle of radius semiMajor squeezed along one axis, so the step for
        // that circle keeps the deviation here as well.
        const int n = piecesFor(span, stepFor(c.semiMajor));
        for (int i = 1; i < n; ++i) {
            const double f = static_cast<double>(i) / n;
            double x, y;
            ellipsePointAtParam(c, t0 + span * f, x, y);
            out.push_back(withAttributes(x, y, s, f));
        }
    } else if (c.kind == CurveKind::Bezier) {
        const Cubic q = cubicOf(s);
        // Six times this largest second difference bounds the curve's second derivative, so n
        // equal pieces deviate by at most 0.75 m / n^2. With m = 12 and a deviation of 0.25 that
        // gives 6 pieces.
        const double m = std::max(std::hypot(q.x[0] - 2 * q.x[1] + q.x[2], q.y[0] - 2 * q.y[1] + q.y[2]),
                                  std::hypot(q.x[1] - 2 * q.x[2] + q.x[3], q.y[1] - 2 * q.y[2] + q.y[3]));
        const double pieces = std::ceil(std::sqrt(0.75 * m / deviation));
        const int n =
            std::clamp(std::isnan(pieces) ? 4 : static_cast<int>(std::min(pieces, 65536.0)), 4, kMaxPieces);
        for (int i = 1; i < n; ++i) {
            const double t = static_cast<double>(i) / n;
            double x, y;
            cubicPoint(q, t, x, y);
            out.push_back(withAttributes(x, y, s, t));
        }
    }
    // The end vertex goes in as it is held, so the next segment starts at exactly the same
    // coordinates.
    out.push_back(s.to);
}

// The vertices change places with their z, m and ID. An arc from 30 degrees with a sweep of 60
// becomes one from 90 with a sweep of -60; a Bezier curve exchanges its control points.
void reverseSegment(Segment& s)
{
    std::swap(s.from, s.to);
    Curve& c = s.curve;
    if (c.isArc()) {
        c.fromAngle += c.centralAngle;
        c.centralAngle = -c.centralAngle;
    } else if (c.kind == CurveKind::Bezier) {
        std::swap(c.c1x, c.c2x);
        std::swap(c.c1y, c.c2y);
    }
}

namespace {

void turn(double& x, double& y, double originX, double originY, double co, double si)
{
    // Both differences are taken before x is overwritten, since y needs the old x.
    const double dx = x - originX, dy = y - originY;
    x = originX + dx * co - dy * si;
    y = originY + dx * si + dy * co;
}

}  // namespace

void rotateVertex(Vertex& v, double originX, double originY, double angle)
{
    double co, si;
    cosSin(angle, co, si);
    turn(v.x, v.y, originX, originY, co, si);
}

void rotateCurve(Curve& c, double originX, double originY, double angle)
{
    double co, si;
    cosSin(angle, co, si);
    if (c.isArc() && !std::isnan(c.cx))
        turn(c.cx, c.cy, originX, originY, co, si);
    // The interior point is NaN unless it has been set, as makeCircularArcThreePoints does; where
    // present it has to turn with the arc.
    if (!std::isnan(c.interiorX))
        turn(c.interiorX, c.interiorY, originX, originY, co, si);
    if (c.kind == CurveKind::Bezier) {
        turn(c.c1x, c.c1y, originX, originY, co, si);
        turn(c.c2x, c.c2y, originX, originY, co, si);
    }
    // A circular arc measures its start angle from the x axis, so the angle itself turns. An
    // elliptic arc measures from its major axis, so just the axis turns; changing both would
    // rotate it twice.
    if (c.kind == CurveKind::CircularArc)
        c.fromAngle += angle;
    if (c.kind == CurveKind::EllipticArc)
        c.rotation += angle;
}

void rotateSegment(Segment& s, double originX, double originY, double angle)
{
    rotateVertex(s.from, originX, originY, angle);
    rotateVertex(s.to, originX, originY, angle);
    rotateCurve(s.curve, originX, originY, angle);
}

void makeLine(Segment& s, const Vertex& from, const Vertex& to)
{
    s.from = from;
    s.to = to;
    s.curve = Curve{};
}

// Moves one end and rebuilds an arc through both ends, keeping its direction of travel. Lines,
// straight arcs and Bezier curves simply take the new vertex, so Bezier control points stay where
// they are.
void setSegmentEnd(Segment& s, bool toEnd, const Vertex& v)
{
    Vertex& end = toEnd ? s.to : s.from;
    const Vertex& other = toEnd ? s.from : s.to;
    // With unchanged x and y just the z, m or ID can differ, so the curve still fits. With an
    // empty end there is nothing to fit an arc to.
    if ((end.x == v.x && end.y == v.y) || v.isEmpty() || other.isEmpty()) {
        end = v;
        return;
    }
    // The rebuilding is tried on a copy, so s still has its old curve when no arc can be made.
    Segment moved = s;
    (toEnd ? moved.to : moved.from) = v;
    const Curve c = s.curve;
    const esriArcOrientation direction = c.centralAngle >= 0 ? esriArcCounterClockwise : esriArcClockwise;
    if (c.kind == CurveKind::CircularArc && !c.isLine &&
        makeCircularArcFromCentre(moved, c.cx, c.cy, moved.from, moved.to, direction)) {
        s = moved;
        return;
    }
    if (c.kind == CurveKind::EllipticArc &&
        makeEllipticArcFromPoints(moved, c.cx, c.cy, moved.from, moved.to, c.rotation, c.ratio, direction)) {
        s = moved;
        return;
    }
    end = v;
}

namespace {

// Gives s the arc c, its end points where c's angles put them (keeping their
// z, m and ID); a full turn ends where it starts.
void placeArcByAngle(Segment& s, const Curve& c, void (*pointAt)(const Curve&, double, double&, double&))
{
    pointAt(c, c.fromAngle, s.from.x, s.from.y);
    // The start is copied because evaluating the point again a full turn later could differ in the
    // last bits and leave the circle open.
    if (std::fabs(c.centralAngle) == kTwoPi) {
        s.to.x = s.from.x;
        s.to.y = s.from.y;
    } else {
        pointAt(c, c.fromAngle + c.centralAngle, s.to.x, s.to.y);
    }
    s.curve = c;
}

}  // namespace

// Builds the arc about the given centre, adjusting the centre when it is not equally far from both
// ends: the end points take precedence.
bool makeCircularArcFromCentre(Segment& s, double cx, double cy, const Vertex& from, const Vertex& to,
                               esriArcOrientation orientation)
{
    if (from.isEmpty() || to.isEmpty() || std::isnan(cx) || std::isnan(cy))
        return false;
    Curve c;
    c.kind = CurveKind::CircularArc;
    // Coincident ends have no bisector, so the centre is used as given. The orientation then
    // chooses between a full turn either way and, for minor, no sweep at all.
    if (from.x == to.x && from.y == to.y) {
        c.cx = cx;
        c.cy = cy;
        c.semiMajor = std::hypot(from.x - cx, from.y - cy);
        c.fromAngle = std::atan2(from.y - cy, from.x - cx);
        // With the centre on the end points no circle exists; the arc is marked as a straight one
        // with no centre and an infinite radius.
        if (c.semiMajor == 0.0) {
            c.isLine = true;
            c.cx = c.cy = kNaN;
            c.semiMajor = std::numeric_limits<double>::infinity();
            c.fromAngle = 0.0;
        } else if (orientation == esriArcClockwise) {
            c.centralAngle = -kTwoPi;
        } else if (orientation == esriArcMinor) {
            c.centralAngle = 0.0;
        } else {
            c.centralAngle = kTwoPi;
        }
    } else {
        // Keep both end points: move the centre onto their bisector.
        const double mx = 0.5 * (from.x + to.x), my = 0.5 * (from.y + to.y);
        const double chord = std::hypot(to.x - from.x, to.y - from.y);
        const double nx = -(to.y - from.y) / chord, ny = (to.x - from.x) / chord;
        // The centre's offset from the middle of the chord, projected on the chord's unit normal.
        // For ends (0, 0) and (2, 0) and centre (1.2, -1) it is -1, so the centre becomes (1, -1).
        const double along = (cx - mx) * nx + (cy - my) * ny;
        c.cx = mx + nx * along;
        c.cy = my + ny * along;
        c.semiMajor = std::hypot(from.x - c.cx, from.y - c.cy);
        c.fromAngle = std::atan2(from.y - c.cy, from.x - c.cx);
        const double toAngle = std::atan2(to.y - c.cy, to.x - c.cx);
        c.centralAngle = sweepFor(c.fromAngle, toAngle, orientation);
    }
    s.from = from;
    s.to = to;
    s.curve = c;
    return true;
}

bool makeCircularArcByAngle(Segment& s, double cx, double cy, double fromAngle, double centralAngle,
                            double radius)
{
    // The negated comparison refuses a NaN radius along with negative ones; a radius of zero is
    // accepted.
    if (std::isnan(cx) || std::isnan(cy) || std::isnan(fromAngle) || std::isnan(centralAngle) ||
        !(radius >= 0.0) || std::isinf(radius))
        return false;
    Curve c;
    c.kind = CurveKind::CircularArc;
    c.cx = cx;
    c.cy = cy;
    c.semiMajor = radius;
    c.fromAngle = fromAngle;
    c.centralAngle = clampSweep(centralAngle);
    placeArcByAngle(s, c, circlePoint);
    return true;
}

// Passes an arc through three points and records the middle one in the curve. Points on one line
// still succeed, giving an arc marked isLine.
bool makeCircularArcThreePoints(Segment& s, const Vertex& from, const Vertex& middle, const Vertex& to)
{
    if (from.isEmpty() || middle.isEmpty() || to.isEmpty())
        return false;
    Curve c;
    c.kind = CurveKind::CircularArc;
    c.descFlags = 0x80;
    c.interiorX = middle.x;
    c.interiorY = middle.y;
    if (from.x == to.x && from.y == to.y) {
        // A full circle with the middle point opposite the end points.
        c.cx = 0.5 * (from.x + middle.x);
        c.cy = 0.5 * (from.y + middle.y);
        c.semiMajor = 0.5 * std::hypot(middle.x - from.x, middle.y - from.y);
        c.fromAngle = std::atan2(from.y - c.cy, from.x - c.cx);
        c.centralAngle = kTwoPi;
        if (c.semiMajor == 0.0) {
            c.isLine = true;
            c.cx = c.cy = kNaN;
            c.semiMajor = std::numeric_limits<double>::infinity();
            c.fromAngle = c.centralAngle = 0.0;
        }
    } else {
        // Circumcentre, relative to the from point for precision.
        const double bx = middle.x - from.x, by = middle.y - from.y;
        const double qx = to.x - from.x, qy = to.y - from.y;
        // Twice the signed area of the triangle from, middle, to; its sign tells the direction of
        // travel, positive for counter-clockwise.
        const double cross = bx * qy - by * qx;
        const double scale = std::hypot(bx, by) * std::hypot(qx, qy);
        // Relative to the side lengths, this compares the sine of the angle at the from point with
        // 1e-12. The negation also catches NaN and a middle point that coincides with from.
        if (!(std::fabs(cross) > 1e-12 * scale)) {
            c.isLine = true;
            c.semiMajor = std::numeric_limits<double>::infinity();
        } else {
            const double b2 = bx * bx + by * by, q2 = qx * qx + qy * qy;
            // For (0, 0), (1, 1) and (2, 0) the cross product is -2 and the centre comes out as
            // (1, 0) with radius 1, travelled clockwise.
            const double ux = (qy * b2 - by * q2) / (2.0 * cross);
            const double uy = (bx * q2 - qx * b2) / (2.0 * cross);
            c.cx = from.x + ux;
            c.cy = from.y + uy;
            c.semiMajor = std::hypot(ux, uy);
            c.fromAngle = std::atan2(-uy, -ux);
            const double toAngle = std::atan2(to.y - c.cy, to.x - c.cx);
            c.centralAngle =
                sweepFor(c.fromAngle, toAngle, cross > 0 ? esriArcCounterClockwise : esriArcClockwise);
        }
    }
    s.from = from;
    s.to = to;
    s.curve = c;
    return true;
}

bool makeEllipticArcFromPoints(Segment& s, double cx, double cy, const Vertex& from, const Vertex& to,
                               double rotation, double ratio, esriArcOrientation orientation)
{
    if (from.isEmpty() || to.isEmpty() || std::isnan(cx) || std::isnan(cy) || std::isnan(rotation) ||
        !(ratio > 0.0) || std::isinf(ratio))
        return false;
    // A ratio above 1 means that the rotation names the shorter axis. Ratio 2 becomes 0.5 with the
    // rotation a quarter turn further, which is the same ellipse.
    if (ratio > 1.0) {
        ratio = 1.0 / ratio;
        rotation += kHalfPi;
    }
    auto local = [&](const Vertex& v, double rot, double& u, double& w) {
        double co, si;
        cosSin(rot, co, si);
        const double dx = v.x - cx, dy = v.y - cy;
        u = dx * co + dy * si;
        w = -dx * si + dy * co;
    };
    double u1, w1, u2, w2;
    local(from, rotation, u1, w1);
    local(to, rotation, u2, w2);
    // The semi-major axis of the ellipse with this ratio through the from point: for ratio 0.5 and
    // the local point (0, 1) it is 2. A from point on the centre gives zero and is refused.
    double a = std::hypot(u1, w1 / ratio);
    if (!(a > 0.0))
        return false;
    double b = a * ratio;
    Vertex end = to;
    const double a2 = std::hypot(u2, w2 / ratio);
    // The to point needs an axis of the same length to lie on that ellipse. If it does not, the
    // ratio gives way first, and the end point only if no ellipse fits.
    if (std::fabs(a - a2) > 1e-12 * a) {
        // The ellipse with this centre and rotation through both points.
        const double det = u1 * u1 * w2 * w2 - u2 * u2 * w1 * w1;
        const double scale = (u1 * u1 + w1 * w1) * (u2 * u2 + w2 * w2);
        // Solves A u^2 + B w^2 = 1 for the two points, where A and B are the inverse squares of
        // the semi-axes. Both must be positive, or the curve through the points is no ellipse.
        const double A = (w2 * w2 - w1 * w1) / det, B = (u1 * u1 - u2 * u2) / det;
        if (std::fabs(det) > 1e-12 * scale && A > 0.0 && B > 0.0) {
            a = 1.0 / std::sqrt(A);
            b = 1.0 / std::sqrt(B);
            // The longer axis has to be the major one. After the quarter turn the local
            // coordinates are taken again, because the start and end angles below are computed
            // from them.
            if (b > a) {
                std::swap(a, b);
                rotation += kHalfPi;
                local(from, rotation, u1, w1);
                local(to, rotation, u2, w2);
            }
            ratio = b / a;
        } else {
            // No such ellipse: keep the one through the from point and end
            // where it crosses the direction of the to point.
            Curve probe;
            probe.kind = CurveKind::EllipticArc;
            probe.cx = cx;
            probe.cy = cy;
            probe.semiMajor = a;
            probe.ratio = ratio;
            probe.rotation = rotation;
            // Only x and y of the end move; its z, m and ID remain those of the to point. The
            // direction from the centre is unchanged, so u2 and w2 still give the end angle.
            ellipsePointAtPolar(probe, std::atan2(w2, u2), end.x, end.y);
        }
    }
    Curve c;
    c.kind = CurveKind::EllipticArc;
    c.cx = cx;
    c.cy = cy;
    c.semiMajor = a;
    c.ratio = ratio;
    c.rotation = rotation;
    c.fromAngle = std::atan2(w1, u1);
    // Compared with end and not with to, since the adjusted end may fall on the from point.
    if (from.x == end.x && from.y == end.y) {
        c.centralAngle = orientation == esriArcClockwise ? -kTwoPi
                         : orientation == esriArcMinor   ? 0.0
                                                         : kTwoPi;
    } else {
        c.centralAngle = sweepFor(c.fromAngle, std::atan2(w2, u2), orientation);
    }
    s.from = from;
    s.to = end;
    s.curve = c;
    return true;
}

bool makeEllipticArcByAngle(Segment& s, double cx, double cy, double fromAngle, double centralAngle,
                            double rotation, double semiMajor, double ratio)
{
    if (std::isnan(cx) || std::isnan(cy) || std::isnan(fromAngle) || std::isnan(centralAngle) ||
        std::isnan(rotation) || !(semiMajor > 0.0) || std::isinf(semiMajor) || !(ratio > 0.0) ||
        std::isinf(ratio))
        return false;
    if (ratio > 1.0) {
        // The given axis is the minor one: name the longer one major.
        semiMajor *= ratio;
        ratio = 1.0 / ratio;
        rotation += kHalfPi;
        fromAngle -= kHalfPi;
    }
    Curve c;
    c.kind = CurveKind::EllipticArc;
    c.cx = cx;
    c.cy = cy;
    c.semiMajor = semiMajor;
    c.ratio = ratio;
    c.rotation = rotation;
    c.fromAngle = fromAngle;
    c.centralAngle = clampSweep(centralAngle);
    // The polar form is passed because fromAngle and centralAngle are directions from the centre,
    // not parameters of the ellipse.
    placeArcByAngle(s, c, ellipsePointAtPolar);
    return true;
}

}  // namespace aoengine::geom
