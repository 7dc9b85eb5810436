// Arc numerics of the host: arcs through three points, stroking, Z and
// measure interpolation, the interior point fraction and the arc tracing
// behind a feature's generateArc.
#include <gtest/gtest.h>

#include <cmath>

#include "geometrysamples.h"
#include "orx/host/geometrycore.h"
#include "orx/host/geometrytools.h"

using namespace geomtest;

namespace {

// Written out because M_PI is not part of standard C++. These digits are enough to give the double
// nearest to pi.
constexpr double kPi = 3.141592653589793;

// The numbers an arc reports about itself, with angles in degrees. A negative sweep runs
// clockwise, and start + sweep is the angle of the end.
struct Params {
    double cx, cy, rotation, primary, secondary, start, sweep;
};

Params paramsOf(const IORXArc& arc)
{
    Params p{};
    // getCentreParameters writes the centre into a point the caller supplies, so one is made for
    // the call and destroyed once its coordinates are copied.
    IORXPoint* centre = tools().createPoint();
    arc.getCentreParameters(*centre, p.rotation, p.primary, p.secondary, p.start, p.sweep);
    p.cx = centre->getX();
    p.cy = centre->getY();
    centre->destroy();
    return p;
}

// The point of a circle at an angle in degrees.
XYZ onCircle(const Params& p, double degrees)
{
    const double t = degrees * kPi / 180.0;
    // Uses the primary axis for both directions and leaves the rotation out, so it holds only for
    // circles with rotation 0. The NAN stands for a point without Z.
    return {p.cx + p.primary * std::cos(t), p.cy + p.primary * std::sin(t), NAN};
}

// The line from asLine belongs to the caller, and its points belong to the line: coordinates are
// copied out first, then the line alone is destroyed. A missing Z arrives as NAN.
std::vector<XYZ> strokeOf(const IORXCurve& curve)
{
    IORXLine* line = curve.asLine();
    std::vector<XYZ> v;
    for (unsigned i = 0; i < line->numPoints(); ++i) {
        const IORXPoint* p = line->getPoint(i);
        v.push_back({p->getX(), p->getY(), p->getZ()});
    }
    line->destroy();
    return v;
}

// The circle is checked by making the three points again from the reported parameters, not against
// a centre and radius worked out by hand. For the first case the centre is (1, 0) and the radius
// 1, and the arc runs from 180 degrees through 90 to 0, so its sweep is -180 and it is clockwise.
TEST(GeometryArcs, AnArcThroughThreePointsReportsTheCircleThatMakesThem)
{
    struct Case {
        const char* name;
        XYZ from, mid, to;
        bool clockwise;
    } cases[] = {
        {"upper half, clockwise", {0, 0, NAN}, {1, 1, NAN}, {2, 0, NAN}, true},
        {"lower half, counter-clockwise", {0, 0, NAN}, {1, -1, NAN}, {2, 0, NAN}, false},
        {"short arc", {10, 0, NAN}, {9.99, 0.4471017781221883, NAN}, {9.96, 0.8933084574151336, NAN}, false},
        {"more than half a turn", {1, 0, NAN}, {0, -1, NAN}, {0, 1, NAN}, true},
        {"far from the origin",
         {500000.5, 4200000.25, NAN},
         {500010.5, 4200010.25, NAN},
         {500020.5, 4200000.25, NAN},
         true},
        {"whole circle", {3, 0, NAN}, {-1, 0, NAN}, {3, 0, NAN}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // On success the arc takes over the three points, which is why they can be made inside the
        // call and are not released here. Owned then answers for the arc.
        Owned g(tools().createArcByThreePoints(tools().createPoint2D(c.from.x, c.from.y),
                                               tools().createPoint2D(c.mid.x, c.mid.y),
                                               tools().createPoint2D(c.to.x, c.to.y)));
        ASSERT_NE(g.g, nullptr);
        auto* arc = static_cast<IORXArc*>(g->castTo(kORXArc));
        EXPECT_EQ(arc->getArcKind(), kORXArcByThreePoints);
        EXPECT_NE(arc->isCircular(), 0);
        EXPECT_EQ(arc->isClockwise() != 0, c.clockwise);
        const Params p = paramsOf(*arc);
        EXPECT_EQ(p.primary, p.secondary);
        EXPECT_EQ(p.rotation, 0.0);
        // Rounding errors grow with the coordinates, so the tolerance does too: the case far from
        // the origin allows about 4.7e6 * 1e-9 = 0.0047, while cases near the origin keep at least
        // 1e-9.
        const double tolerance = 1e-9 * std::max(1.0, std::fabs(c.from.x) + std::fabs(c.from.y));
        const XYZ start = onCircle(p, p.start);
        const XYZ end = onCircle(p, p.start + p.sweep);
        // The fraction says how far along the sweep the interior point lies. With "more than half
        // a turn" the arc runs from 0 to -270 degrees and passes its interior point at -90, a
        // fraction of 1/3.
        const XYZ mid = onCircle(p, p.start + p.sweep * tools().getArcMidPointFraction(*arc));
        EXPECT_NEAR(start.x, c.from.x, tolerance);
        EXPECT_NEAR(start.y, c.from.y, tolerance);
        EXPECT_NEAR(end.x, c.to.x, tolerance);
        EXPECT_NEAR(end.y, c.to.y, tolerance);
        EXPECT_NEAR(mid.x, c.mid.x, tolerance);
        EXPECT_NEAR(mid.y, c.mid.y, tolerance);
        // The arc's ends are the given points themselves.
        IORXPoint* s = tools().createPoint();
        IORXPoint* e = tools().createPoint();
        arc->getStartPoint(*s);
        arc->getEndPoint(*e);
        EXPECT_EQ(s->getX(), c.from.x);
        EXPECT_EQ(e->getY(), c.to.y);
        s->destroy();
        e->destroy();
    }
}

// The opposite ownership rule to a successful call: when no arc comes back, the points still
// belong to the caller, who must release them. Reading from->getX() after the call and releasing
// all three would fail under a memory checker if the refusal had destroyed them.
TEST(GeometryArcs, ThreePointsThatMakeNoArcGiveNoneAndStayTheCallers)
{
    struct Case {
        const char* name;
        XYZ from, mid, to;
    } cases[] = {
        {"on one line", {0, 0, NAN}, {1, 1, NAN}, {2, 2, NAN}},
        {"interior on the start", {0, 0, NAN}, {0, 0, NAN}, {2, 0, NAN}},
        {"interior on the end", {0, 0, NAN}, {2, 0, NAN}, {2, 0, NAN}},
        {"not a number", {0, 0, NAN}, {NAN, 1, NAN}, {2, 0, NAN}},
        {"infinite", {0, 0, NAN}, {1, INFINITY, NAN}, {2, 0, NAN}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IORXPoint* from = tools().createPoint2D(c.from.x, c.from.y);
        IORXPoint* mid = tools().createPoint2D(c.mid.x, c.mid.y);
        IORXPoint* to = tools().createPoint2D(c.to.x, c.to.y);
        EXPECT_EQ(tools().createArcByThreePoints(from, mid, to), nullptr);
        EXPECT_EQ(from->getX(), c.from.x);  // still alive
        for (IORXPoint* p : {from, mid, to})
            tools().releaseGeometry(p);
    }
    EXPECT_EQ(tools().createArcByThreePoints(nullptr, nullptr, nullptr), nullptr);
}

TEST(GeometryArcs, StrokingPlacesVerticesOnTheArcInItsDirection)
{
    // Start and sweep in degrees: both directions, a negative start, whole turns, and an arc from
    // 170 to 190 degrees that crosses the place where atan2 jumps from 180 to -180.
    struct Case {
        double start, sweep;
    } cases[] = {{0, 90}, {30, -120}, {-45, 360}, {170, 20}, {0, -360}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " + " << c.sweep);
        Owned g(circularArc(2, 3, 5, c.start, c.sweep));
        auto* arc = static_cast<IORXArc*>(g->castTo(kORXArc));
        const std::vector<XYZ> v = strokeOf(*arc);
        ASSERT_GE(v.size(), 3u);
        // The first vertex is skipped in the angle check, so the second is measured against the
        // nominal start angle.
        double previous = c.start;
        for (std::size_t i = 0; i < v.size(); ++i) {
            EXPECT_NEAR(std::hypot(v[i].x - 2, v[i].y - 3), 5, 1e-12);
            if (i == 0)
                continue;
            // The angle travelled from the previous vertex has the sweep's sign.
            double a = std::atan2(v[i].y - 3, v[i].x - 2) * 180 / kPi;
            // remainder folds the difference into -180 to 180. From 178 to 183 degrees atan2
            // reports -177, the plain difference is -355, and the folded step is the true 5.
            double step = std::remainder(a - previous, 360.0);
            // A positive product means that step and sweep have the same sign and that the step is
            // not zero, so each vertex moves on in the arc's direction. No step may exceed 5
            // degrees, with a little room for rounding.
            EXPECT_GT(step * c.sweep, 0.0) << "vertex " << i;
            EXPECT_LE(std::fabs(step), 5.0 + 1e-9);
            previous = a;
        }
        // The fields are centre, rotation, both axes, start and sweep; onCircle reads only the
        // centre and the primary axis, so the zeros for the angles do not matter.
        const XYZ first = onCircle({2, 3, 0, 5, 5, 0, 0}, c.start);
        EXPECT_NEAR(v.front().x, first.x, 1e-12);
        EXPECT_NEAR(v.front().y, first.y, 1e-12);
        if (std::fabs(c.sweep) == 360) {
            EXPECT_EQ(v.front().x, v.back().x);  // a whole turn closes exactly
            EXPECT_EQ(v.front().y, v.back().y);
            EXPECT_TRUE(arc->isClosed());
        }
    }
}

// The ends carry Z 0 and 20 and measures 100 and 200, while the centre has Z 5. Halfway round, the
// stroke must have Z 10 and measure 150, so a Z taken from the centre would show.
TEST(GeometryArcs, StrokingInterpolatesZAndMeasuresAlongTheSweep)
{
    IORXPoint* start = tools().createPoint3D(10, 0, 0);
    start->setMeasure(100);
    IORXPoint* end = tools().createPoint3D(-10, 0, 20);
    end->setMeasure(200);
    // Half a turn clockwise, through the lower half.
    Owned g(tools().createArc(tools().createPoint3D(0, 0, 5), 0, 10, 10, 0, -180, start, end));
    ASSERT_NE(g.g, nullptr);
    auto* arc = static_cast<IORXArc*>(g->castTo(kORXArc));
    IORXLine* line = arc->asLine();
    const unsigned n = line->numPoints();
    ASSERT_GE(n, 3u);
    for (unsigned i = 0; i < n; ++i) {
        const IORXPoint* p = line->getPoint(i);
        EXPECT_LE(p->getY(), 1e-12);  // clockwise from the east runs below the centre
        // The vertices are expected at equal steps of the sweep, so the share of the way travelled
        // is the index over the last index.
        const double f = static_cast<double>(i) / (n - 1);
        EXPECT_NEAR(p->getZ(), 20 * f, 1e-12);
        double m = 0;
        ASSERT_EQ(p->getMeasure(m), 0);
        EXPECT_NEAR(m, 100 + 100 * f, 1e-9);
    }
    // The end vertices are held to the exact values, not to a tolerance, so that lines joined to
    // the arc meet it without a gap in Z.
    EXPECT_EQ(line->getPoint(0)->getZ(), 0);
    EXPECT_EQ(line->getPoint(n - 1)->getZ(), 20);
    line->destroy();

    // Without Z at the ends the stroke has no Z, whatever the centre says.
    Owned flat(tools().createArc(tools().createPoint3D(0, 0, 5), 0, 1, 1, 0, 90, tools().createPoint2D(1, 0),
                                 tools().createPoint2D(0, 1)));
    for (const XYZ& p : strokeOf(*static_cast<IORXCurve*>(flat->castTo(kORXCurve))))
        EXPECT_TRUE(std::isnan(p.z));
}

TEST(GeometryArcs, AnInteriorPointWithZShapesTheStrokedZ)
{
    // A quarter of the turn to the interior point, three quarters after it.
    IORXArc* arc = tools().createArcByThreePoints(tools().createPoint3D(1, 0, 0), tools().createPoint2D(0, 1),
                                                  tools().createPoint3D(0, -1, 30));
    Owned hold(arc);
    ASSERT_NE(arc, nullptr);
    const double t = tools().getArcMidPointFraction(*arc);
    // The arc goes from 0 degrees through 90 to 270, so the interior point lies at 90 / 270 of the
    // sweep. It was made without a Z, which leaves room to set one below.
    EXPECT_NEAR(t, 1.0 / 3.0, 1e-12);

    // A point off the circle, or on it outside the sweep, is refused.
    IORXPoint* off = tools().createPoint3D(0, 2, 7);
    // A nonzero result means refused, and the point stays with the caller. This one is 2 from the
    // centre of a circle of radius 1; the next is on the circle but at 315 degrees, beyond the end
    // at 270. An accepted point belongs to the arc.
    EXPECT_NE(arc->setMidPoint(off), 0);
    tools().releaseGeometry(off);
    IORXPoint* outside = tools().createPoint3D(std::sqrt(0.5), -std::sqrt(0.5), 7);
    EXPECT_NE(arc->setMidPoint(outside), 0);
    tools().releaseGeometry(outside);

    IORXPoint* mid = tools().createPoint3D(0, 1, 2);
    ASSERT_EQ(arc->setMidPoint(mid), 0);
    IORXPoint* interior = tools().createPoint();
    arc->getInteriorPoint(*interior);
    EXPECT_EQ(interior->getZ(), 2);
    interior->destroy();

    IORXLine* line = arc->asLine();
    const unsigned n = line->numPoints();
    for (unsigned i = 0; i < n; ++i) {
        const double f = static_cast<double>(i) / (n - 1);
        // Z runs straight from 0 to 2 up to the interior point and straight from 2 to 30 after it.
        // With t = 1/3, f = 1/6 gives 1 and f = 2/3 gives 2 + 28 * (1/3) / (2/3) = 16; one line
        // over the whole arc would give 5 and 20.
        const double expected = f <= t ? 2 * f / t : 2 + 28 * (f - t) / (1 - t);
        EXPECT_NEAR(line->getPoint(i)->getZ(), expected, 1e-9) << "vertex " << i;
    }
    line->destroy();
}

TEST(GeometryArcs, EllipticArcsKeepTheirVerticesOnTheRotatedEllipse)
{
    Owned g(tools().createArc(tools().createPoint2D(100, 50), 30, 10, 4, 20, 250, nullptr, nullptr));
    auto* arc = static_cast<IORXArc*>(g->castTo(kORXArc));
    EXPECT_EQ(arc->isCircular(), 0);
    const double r = 30 * kPi / 180;
    for (const XYZ& v : strokeOf(*arc)) {
        const double dx = v.x - 100, dy = v.y - 50;
        // Turns the offset from the centre back by the 30 degrees of rotation and divides by the
        // axes 10 and 4. A point on the ellipse then lies on the unit circle, where u * u + w * w
        // is 1.
        const double u = (dx * std::cos(r) + dy * std::sin(r)) / 10;
        const double w = (-dx * std::sin(r) + dy * std::cos(r)) / 4;
        EXPECT_NEAR(u * u + w * w, 1.0, 1e-12);
    }
    EXPECT_GT(arc->getLength(), 0.0);
}

TEST(GeometryArcs, CreateArcRefusesWhatIsNoArc)
{
    // Each case spoils a single value of an otherwise valid quarter circle, so a refusal can only
    // come from the value its name gives.
    struct Case {
        const char* name;
        double cx, primary, secondary, start, sweep;
    } cases[] = {
        {"no primary axis", 0, 0, 1, 0, 90},      {"negative axis", 0, -1, 1, 0, 90},
        {"NaN axis", 0, NAN, 1, 0, 90},           {"no secondary axis", 0, 1, 0, 0, 90},
        {"beyond a turn", 0, 1, 1, 0, 360.5},     {"NaN sweep", 0, 1, 1, 0, NAN},
        {"infinite start", 0, 1, 1, INFINITY, 1}, {"NaN centre", NAN, 1, 1, 0, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IORXPoint* centre = tools().createPoint2D(c.cx, 0);
        EXPECT_EQ(tools().createArc(centre, 0, c.primary, c.secondary, c.start, c.sweep, nullptr, nullptr),
                  nullptr);
        tools().releaseGeometry(centre);  // a refused centre stays the caller's
    }
    EXPECT_EQ(tools().createArc(nullptr, 0, 1, 1, 0, 90, nullptr, nullptr), nullptr);
}

// Equality is exact on purpose. A start worked out by adding the sweep and taking it off again,
// 12.345 - 77.7 + 77.7, can lose its last bits, and two reversals would then move the arc.
TEST(GeometryArcs, ReversingTwiceGivesTheSameArcExactly)
{
    Owned g(
        tools().createArc(tools().createPoint2D(0.1, 0.2), 17, 3.3, 2.2, 12.345, -77.7, nullptr, nullptr));
    auto* arc = static_cast<IORXArc*>(g->castTo(kORXArc));
    const Params before = paramsOf(*arc);
    arc->reverse();
    EXPECT_EQ(arc->getSweepAngle(), 77.7);
    EXPECT_EQ(arc->isClockwise(), 0);
    arc->reverse();
    const Params after = paramsOf(*arc);
    EXPECT_EQ(after.start, before.start);
    EXPECT_EQ(after.sweep, before.sweep);
}

TEST(GeometryArcs, WholeTurnsBoundEllipses)
{
    IORXArc* open = circularArc(0, 0, 1, 0, 90);
    // A quarter turn encloses nothing by itself and is refused. The arc stays the caller's, so the
    // next call can still take the same one over.
    EXPECT_EQ(tools().createAreaFromArc(open), nullptr);
    Owned polygon(tools().createAreaFromGeometry(open));  // closed by its chord
    ASSERT_NE(polygon.g, nullptr);
    EXPECT_NE(polygon->castTo(kORXPolygon), nullptr);
    // The area between a quarter of the unit circle and its chord is pi / 4 - 0.5, about 0.285.
    // The wide tolerance leaves room for a boundary of short straight pieces, which lies slightly
    // inside the curve; the ellipse below is held to 1e-12. Its sweep is -360, yet the area must
    // come out positive.
    EXPECT_NEAR(static_cast<IORXArea*>(polygon->castTo(kORXArea))->getAreaSize(), kPi / 4 - 0.5, 1e-2);

    Owned ellipse(tools().createAreaFromArc(circularArc(0, 0, 2, 30, -360)));
    ASSERT_NE(ellipse.g, nullptr);
    EXPECT_NE(ellipse->castTo(kORXEllipse), nullptr);
    EXPECT_NEAR(static_cast<IORXArea*>(ellipse->castTo(kORXArea))->getAreaSize(), 4 * kPi, 1e-12);
}

// Unlike createArc, traceArc takes the angle of the end and not a sweep, and always runs
// counter-clockwise. It returns plain x and y pairs.
TEST(GeometryArcs, TraceArcRunsCounterClockwiseFromStartToEnd)
{
    auto v = orxhost::traceArc(0, 0, 2, 1, 0, 90, 0);
    ASSERT_GE(v.size(), 3u);
    EXPECT_NEAR(v.front().first, 2, 1e-15);
    EXPECT_NEAR(v.back().second, 1, 1e-15);
    for (std::size_t i = 1; i < v.size(); ++i) {
        // With the centre at the origin, a positive cross product of neighbouring vertices means
        // that the second lies counter-clockwise of the first. Zero would mean a repeated vertex.
        const double cross = v[i - 1].first * v[i].second - v[i - 1].second * v[i].first;
        EXPECT_GT(cross, 0.0);
    }
    // An end below the start goes round to it.
    auto round = orxhost::traceArc(0, 0, 1, 1, 350, 10, 0);
    ASSERT_GE(round.size(), 2u);
    // From 350 to 10 degrees is 20 degrees counter-clockwise, which needs few vertices. The upper
    // bound catches a trace that goes the other 340 degrees.
    EXPECT_LE(round.size(), 6u);
    EXPECT_NEAR(round.back().first, std::cos(10 * kPi / 180), 1e-12);
    // What cannot be traced, such as a zero axis or a value that is not finite, gives an empty
    // list and no error.
    EXPECT_TRUE(orxhost::traceArc(0, 0, 0, 1, 0, 90, 0).empty());
    EXPECT_TRUE(orxhost::traceArc(NAN, 0, 1, 1, 0, 90, 0).empty());
    EXPECT_TRUE(orxhost::traceArc(0, 0, 1, 1, 0, INFINITY, 0).empty());
}

}  // namespace
