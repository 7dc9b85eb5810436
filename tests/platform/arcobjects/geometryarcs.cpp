// Circular and elliptic arcs and Bezier curves: constructions, their round
// trips, the three-point curve description and the numbers read back.
#include "geometrytesting.h"

using namespace geomtest;

namespace {

// What an arc reports about itself, gathered in one value. The central angle is signed, positive
// for counter-clockwise, and cx and cy stay 0 for an arc without a centre, so they mean something
// only when line is false.
struct ArcFacts {
    double cx, cy, radius, from, central;
    bool ccw, line;
};

// Reads the arc back through its getters, so that the tests compare what a caller would see and
// not what was passed in.
ArcFacts factsOf(ICircularArc* arc)
{
    // Zeroing first gives the centre a defined value when the arc has none to report.
    ArcFacts f{};
    com::Ptr<IPoint> c;
    EXPECT_EQ(arc->get_CenterPoint(&c), S_OK);
    // A straight arc answers S_OK but yields no centre point, so success alone does not mean that
    // there is an object to query.
    if (c)
        c->QueryCoords(&f.cx, &f.cy);
    arc->get_Radius(&f.radius);
    arc->get_FromAngle(&f.from);
    arc->get_CentralAngle(&f.central);
    VARIANT_BOOL b = VARIANT_FALSE;
    arc->get_IsCounterClockwise(&b);
    f.ccw = b == VARIANT_TRUE;
    arc->get_IsLine(&b);
    f.line = b == VARIANT_TRUE;
    return f;
}

// The tests pass the centre of the circle as x and y, so the result can be compared directly with
// the radius.
double distance(IPoint* a, double x, double y)
{
    double px, py;
    a->QueryCoords(&px, &py);
    return std::hypot(px - x, py - y);
}

TEST(CircularArc, ThreePointArcPassesThroughItsPointsAndRecordsTheMiddle)
{
    com::Ptr<ICircularArc> arc = create<ICircularArc>(CLSID_CircularArc);
    // This is a second interface on the same object, so what it constructs is what arc reports
    // below.
    com::Ptr<IConstructCircularArc> construct(arc);
    ASSERT_EQ(construct->ConstructThreePoints(point(0, 0), point(3, 1), point(4, 4), VARIANT_FALSE), S_OK);
    const ArcFacts f = factsOf(arc);
    // The circumcentre of the three points, equally far from each.
    for (auto [x, y] : {std::pair{0.0, 0.0}, std::pair{3.0, 1.0}, std::pair{4.0, 4.0}})
        EXPECT_NEAR(std::hypot(x - f.cx, y - f.cy), f.radius, 1e-12);
    EXPECT_TRUE(f.ccw);  // (0,0) -> (3,1) -> (4,4) turns left: counter-clockwise
    // The point half-way along lies on the circle too.
    com::Ptr<IPoint> mid = create<IPoint>(CLSID_Point);
    // VARIANT_TRUE makes 0.5 a share of the length and not a distance. The three points lie
    // symmetrically about the line through the centre and (3,1), so the half-way point here is
    // (3,1) itself.
    ASSERT_EQ(com::Ptr<ICurve>(arc)->QueryPoint(esriNoExtension, 0.5, VARIANT_TRUE, mid), S_OK);
    EXPECT_NEAR(distance(mid, f.cx, f.cy), f.radius, 1e-9);

    com::Ptr<ISegmentCurveDescription> description(arc);
    ASSERT_TRUE(description);
    CurveDescriptionRecord record{};
    LONG size = 0;
    ASSERT_EQ(description->ReadCurveDescription(-1, &record, &size), S_OK);
    // Two 32-bit integers and two doubles take 4 + 4 + 8 + 8 = 24 bytes when there is no padding.
    EXPECT_EQ(size, 24);
    // The record is packed: its doubles are read by value.
    const double interiorX = record.interiorX, interiorY = record.interiorY;
    // The flag says that the interior coordinates are meaningful. They are compared exactly
    // because they are the middle point as it was given, not one recomputed from the centre and
    // radius.
    EXPECT_TRUE(record.flags & kCurveDescriptionInteriorPoint);
    EXPECT_EQ(interiorX, 3.0);
    EXPECT_EQ(interiorY, 1.0);
}

// Each construction is fed with what was read back from the one before, so an error in a getter or
// in a construction shows up further down the chain.
TEST(CircularArc, ConstructionsRoundTrip)
{
    // Three points -> centre and end points with the arc's direction -> angles.
    com::Ptr<ICircularArc> a = create<ICircularArc>(CLSID_CircularArc);
    // The points run from (10,0) over (0,10) to (-10,0): the upper half of a circle of radius 10
    // about the origin, with a sweep of half a turn.
    com::Ptr<IConstructCircularArc>(a)->ConstructThreePoints(point(10, 0), point(0, 10), point(-10, 0),
                                                             VARIANT_FALSE);
    const ArcFacts fa = factsOf(a);
    EXPECT_NEAR(fa.cx, 0, 1e-12);
    EXPECT_NEAR(fa.cy, 0, 1e-12);
    EXPECT_NEAR(fa.radius, 10, 1e-12);
    EXPECT_NEAR(fa.central, kPi, 1e-12);
    EXPECT_TRUE(fa.ccw);

    com::Ptr<ICircularArc> b = create<ICircularArc>(CLSID_CircularArc);
    // The two ends lie opposite each other, so both ways round are equally long and the minor arc
    // would not be determined. The direction is therefore taken from the first arc.
    ASSERT_EQ(b->PutCoords(point(fa.cx, fa.cy), point(10, 0), point(-10, 0),
                           fa.ccw ? esriArcCounterClockwise : esriArcClockwise),
              S_OK);
    const ArcFacts fb = factsOf(b);
    EXPECT_NEAR(fb.radius, fa.radius, 1e-12);
    EXPECT_NEAR(fb.central, fa.central, 1e-12);

    com::Ptr<ICircularArc> c = create<ICircularArc>(CLSID_CircularArc);
    // The start angle, sweep and radius replace the end points here. An angle of about 0 plus a
    // sweep of pi at radius 10 has to lead back to (10,0) and (-10,0).
    ASSERT_EQ(c->PutCoordsByAngle(point(fb.cx, fb.cy), fb.from, fb.central, fb.radius), S_OK);
    com::Ptr<IPoint> from, to;
    c->get_FromPoint(&from);
    c->get_ToPoint(&to);
    expectPoint(from, 10, 0, 1e-12);
    expectPoint(to, -10, 0, 1e-12);
    double la = 0, lc = 0;
    a->get_Length(&la);
    c->get_Length(&lc);
    // The length is the radius times the sweep, 10 times pi or about 31.416.
    EXPECT_NEAR(la, 10 * kPi, 1e-12);
    EXPECT_NEAR(lc, la, 1e-12);
}

// All cases start at (1,0) on the unit circle about the origin, so the end point and the
// orientation code alone decide the sweep.
TEST(CircularArc, OrientationCodes)
{
    // The expected sweep carries its direction as a sign: positive is counter-clockwise, negative
    // is clockwise.
    struct Case {
        double toX, toY;
        esriArcOrientation orientation;
        double central;
    };
    // For the end (0,-1) the clockwise way is a quarter turn and the other way three quarters, so
    // the minor arc gets -pi/2. When both ends coincide, the two directed codes mean a whole turn
    // and the minor code means none.
    const Case cases[] = {
        {0, 1, esriArcCounterClockwise, kPi / 2},
        {0, 1, esriArcClockwise, -3 * kPi / 2},
        {0, 1, esriArcMinor, kPi / 2},
        {0, -1, esriArcMinor, -kPi / 2},
        {0, -1, esriArcCounterClockwise, 3 * kPi / 2},
        {1, 0, esriArcClockwise, -2 * kPi},  // from = to: a closed circle
        {1, 0, esriArcCounterClockwise, 2 * kPi},
        {1, 0, esriArcMinor, 0},  // from = to, minor: no sweep at all
    };
    for (const Case& c : cases) {
        // A new arc for each case keeps the result free of anything set by the case before.
        com::Ptr<ICircularArc> arc = create<ICircularArc>(CLSID_CircularArc);
        ASSERT_EQ(arc->PutCoords(point(0, 0), point(1, 0), point(c.toX, c.toY), c.orientation), S_OK);
        double central = 0;
        arc->get_CentralAngle(&central);
        // Near 3 pi / 2 and 2 pi neighbouring doubles are about 8.9e-16 apart, so this tolerance
        // allows a difference of one step there.
        EXPECT_NEAR(central, c.central, 1e-15) << c.toX << "," << c.toY << " orientation " << c.orientation;
    }
    com::Ptr<ICircularArc> closed = create<ICircularArc>(CLSID_CircularArc);
    // A whole turn given by coinciding ends also has to count as closed, not just report the right
    // angle.
    closed->PutCoords(point(0, 0), point(1, 0), point(1, 0), esriArcClockwise);
    VARIANT_BOOL isClosed = VARIANT_FALSE;
    closed->get_IsClosed(&isClosed);
    EXPECT_EQ(isClosed, VARIANT_TRUE);
}

// From (0.3, 0.5) the ends are about 1.39 and 0.86 away, so no circle about that point meets both.
// The end points win and the centre gives way.
TEST(CircularArc, EndPointsAreKeptWhenTheRadiiDiffer)
{
    // The centre (0, 0.5) is moved onto the bisector of (-1,0)-(1,0).
    com::Ptr<ICircularArc> arc = create<ICircularArc>(CLSID_CircularArc);
    // The bisector of the two ends is the line x = 0, so the centre keeps its y and moves from x =
    // 0.3 to 0. Both ends are then the root of 1.25 away, about 1.118.
    ASSERT_EQ(arc->PutCoords(point(0.3, 0.5), point(-1, 0), point(1, 0), esriArcMinor), S_OK);
    const ArcFacts f = factsOf(arc);
    EXPECT_EQ(f.cx, 0.0);
    EXPECT_EQ(f.cy, 0.5);
    com::Ptr<IPoint> to;
    arc->get_ToPoint(&to);
    // The tolerance of 0 demands the end point exactly as given, not one recomputed from the
    // centre and an angle.
    expectPoint(to, 1, 0, 0);
}

// Three points on a line have no circumcentre. The construction still succeeds and makes a
// straight segment between the outer two points.
TEST(CircularArc, CollinearPointsMakeALineWithoutCentre)
{
    com::Ptr<ICircularArc> arc = create<ICircularArc>(CLSID_CircularArc);
    ASSERT_EQ(com::Ptr<IConstructCircularArc>(arc)->ConstructThreePoints(point(0, 0), point(1, 1),
                                                                         point(2, 2), VARIANT_FALSE),
              S_OK);
    const ArcFacts f = factsOf(arc);
    EXPECT_TRUE(f.line);
    com::Ptr<IPoint> centre;
    // Having no centre is an answer and not an error: the call returns S_OK and leaves the pointer
    // null. Callers have to test the pointer.
    EXPECT_EQ(arc->get_CenterPoint(&centre), S_OK);
    EXPECT_FALSE(centre);
    double length = 0;
    arc->get_Length(&length);
    // This is the straight distance from (0,0) to (2,2), the root of 8 or about 2.828.
    EXPECT_NEAR(length, std::sqrt(8.0), 1e-15);
}

// One arc takes all the refused calls in turn, so the single check for emptiness after them shows
// that none left anything behind.
TEST(CircularArc, UnusableInputIsRefused)
{
    com::Ptr<ICircularArc> arc = create<ICircularArc>(CLSID_CircularArc);
    com::Ptr<IPoint> empty = create<IPoint>(CLSID_Point);
    // An empty point is an object without usable coordinates and gives E_INVALIDARG, whereas a
    // null pointer, tried below, gives E_POINTER.
    EXPECT_EQ(arc->PutCoords(empty, point(1, 0), point(0, 1), esriArcMinor), E_INVALIDARG);
    EXPECT_EQ(arc->PutCoords(point(0, 0), point(1, 0), point(0, 1), static_cast<esriArcOrientation>(7)),
              E_INVALIDARG);
    EXPECT_EQ(arc->PutCoords(nullptr, point(1, 0), point(0, 1), esriArcMinor), E_POINTER);
    // A negative radius and an angle that is not a number are both refused and not corrected.
    EXPECT_EQ(arc->PutCoordsByAngle(point(0, 0), 0, 1, -1), E_INVALIDARG);
    EXPECT_EQ(arc->PutCoordsByAngle(point(0, 0), kNaN, 1, 1), E_INVALIDARG);
    EXPECT_EQ(com::Ptr<IConstructCircularArc>(arc)->ConstructThreePoints(point(0, 0), point(kNaN, 1),
                                                                         point(2, 0), VARIANT_FALSE),
              E_INVALIDARG);
    // A refused call leaves the arc as it was: still empty.
    VARIANT_BOOL isEmpty = VARIANT_FALSE;
    arc->get_IsEmpty(&isEmpty);
    EXPECT_EQ(isEmpty, VARIANT_TRUE);
    // A central angle beyond a turn is one turn.
    ASSERT_EQ(arc->PutCoordsByAngle(point(0, 0), 0, 7.0, 1), S_OK);
    double central = 0;
    arc->get_CentralAngle(&central);
    EXPECT_EQ(central, 2 * kPi);
}

// Covers the description in both directions: read from an arc that was not built from three
// points, refused for the wrong end points, then written and read back.
TEST(CircularArc, CurveDescriptionWritesAndChecksItsEndPoints)
{
    com::Ptr<ICircularArc> arc = create<ICircularArc>(CLSID_CircularArc);
    // A quarter of the unit circle from (1,0) to (0,1), so the ends a written description has to
    // match are known exactly.
    arc->PutCoords(point(0, 0), point(1, 0), point(0, 1), esriArcCounterClockwise);
    com::Ptr<ISegmentCurveDescription> d(arc);
    CurveDescriptionRecord record{};
    LONG size = 0;
    ASSERT_EQ(d->ReadCurveDescription(-1, &record, &size), S_OK);
    // An arc made from its centre and ends can be described, but it has no recorded middle point,
    // so the flag is clear.
    EXPECT_EQ(record.flags & kCurveDescriptionInteriorPoint, 0);
    // The argument -1 is accepted above for the same segment, while 0 is refused.
    EXPECT_EQ(d->ReadCurveDescription(0, &record, &size), E_INVALIDARG);

    WKSPoint from{1, 0}, to{0, 1}, elsewhere{5, 5};
    record.reserved = 77;
    record.flags = kCurveDescriptionInteriorPoint;
    // The interior point lies at 45 degrees on the unit circle, half-way along this quarter arc,
    // so it agrees with the curve that is already there.
    record.interiorX = std::cos(kPi / 4);
    record.interiorY = std::sin(kPi / 4);
    // The start (5,5) is not the start of the arc, so the description is refused before the
    // matching one is written below.
    EXPECT_EQ(d->WriteCurveDescription(&elsewhere, &to, 0, 0, 0, 0, &record, &size), E_INVALIDARG);
    ASSERT_EQ(d->WriteCurveDescription(&from, &to, 0, 0, 0, 0, &record, &size), S_OK);
    CurveDescriptionRecord back{};
    d->ReadCurveDescription(-1, &back, &size);
    const int32_t reserved = back.reserved, flags = back.flags;
    const double backX = back.interiorX, givenX = record.interiorX;
    // The reserved field comes back as it was written, although it plays no part in the shape.
    EXPECT_EQ(reserved, 77);
    EXPECT_EQ(flags, kCurveDescriptionInteriorPoint);
    // The coordinate has to survive bit for bit, hence the exact comparison of a cosine.
    EXPECT_EQ(backX, givenX);
    // A clone keeps the description.
    com::Ptr<IClone> copy;
    com::Ptr<IClone>(arc)->Clone(&copy);
    EXPECT_TRUE(isEqual(arc, copy));
}

// The values an elliptic arc reports. In the swapped-axes test below, semiMajor is the longer axis
// whichever way the axes were given, and ratio is the shorter divided by the longer.
struct EllipseFacts {
    double cx, cy, from, central, rotation, semiMajor, ratio;
};

// Passing VARIANT_TRUE asks for the start angle measured from the ellipse's own major axis and not
// from the x axis.
EllipseFacts factsOf(IEllipticArc* arc)
{
    EllipseFacts f{};
    // The query fills a point supplied by the caller, so one has to be created first. The getter
    // used for circular arcs hands out a point instead.
    com::Ptr<IPoint> c = create<IPoint>(CLSID_Point);
    EXPECT_EQ(
        arc->QueryCoordsByAngle(VARIANT_TRUE, c, &f.from, &f.central, &f.rotation, &f.semiMajor, &f.ratio),
        S_OK);
    c->QueryCoords(&f.cx, &f.cy);
    return f;
}

// The angles are directions seen from the centre, not the parameter of the ellipse equation. At 45
// degrees u equals v, so u * u is 3.2 and u about 1.789. The parameter value 45 degrees would give
// (2.83, 1.41), which lies in the direction of about 26.6 degrees.
TEST(EllipticArc, PointsLieAtTheirPolarAngles)
{
    // Semi-axes 4 (x) and 2 (y) about (1, 1), rotated by 30 degrees.
    const double rotation = kPi / 6;
    com::Ptr<IEllipticArc> arc = create<IEllipticArc>(CLSID_EllipticArc);
    // The start angle is 45 degrees and the sweep 90, so the arc ends at 135 degrees, the second
    // entry of the loop below.
    ASSERT_EQ(arc->PutCoordsByAngle(VARIANT_TRUE, point(1, 1), kPi / 4, kPi / 2, rotation, 4, 0.5), S_OK);
    for (auto [name, polar] : {std::pair{"from", kPi / 4}, std::pair{"to", 3 * kPi / 4}}) {
        com::Ptr<IPoint> p;
        if (std::string(name) == "from")
            arc->get_FromPoint(&p);
        else
            arc->get_ToPoint(&p);
        double x, y;
        p->QueryCoords(&x, &y);
        // Back into the ellipse's frame: on the ellipse, in the polar direction.
        const double dx = x - 1, dy = y - 1;
        // Turning by minus the rotation brings the offset into the frame where the semi-axes lie
        // along u and v. There 16 and 4 are the squares of the semi-axes.
        const double u = dx * std::cos(rotation) + dy * std::sin(rotation);
        const double v = -dx * std::sin(rotation) + dy * std::cos(rotation);
        EXPECT_NEAR(u * u / 16 + v * v / 4, 1.0, 1e-12) << name;
        // The ellipse equation alone would accept any point of the curve. The direction pins down
        // which one it is.
        EXPECT_NEAR(std::atan2(v, u), polar, 1e-12) << name;
    }
    double major = 0, minor = 0, ratio = 0;
    arc->GetAxes(&major, &minor, &ratio);
    EXPECT_EQ(major, 4);
    EXPECT_EQ(minor, 2);
    EXPECT_EQ(ratio, 0.5);
}

// Both calls describe a semi-axis of 4 along y and one of 2 along x, with the arc running from
// (0,4) to (-2,0).
TEST(EllipticArc, SwappedAxesDescribeTheSameArc)
{
    // Minor axis given as the major one (ratio 2): the arc names the longer
    // axis major, turns its rotation by 90 degrees and keeps every point.
    com::Ptr<IEllipticArc> swapped = create<IEllipticArc>(CLSID_EllipticArc);
    // A semi-axis of 2 with ratio 2 makes the other one 4, so the axis named major here is the
    // shorter one.
    ASSERT_EQ(swapped->PutCoordsByAngle(VARIANT_TRUE, point(0, 0), kPi / 2, kPi / 2, 0, 2, 2.0), S_OK);
    com::Ptr<IEllipticArc> normal = create<IEllipticArc>(CLSID_EllipticArc);
    ASSERT_EQ(normal->PutCoordsByAngle(VARIANT_TRUE, point(0, 0), 0, kPi / 2, kPi / 2, 4, 0.5), S_OK);
    const EllipseFacts s = factsOf(swapped), n = factsOf(normal);
    EXPECT_EQ(s.semiMajor, 4);
    EXPECT_EQ(s.ratio, 0.5);
    EXPECT_NEAR(s.rotation, kPi / 2, 1e-15);
    // With the rotation turned by 90 degrees, the start angle has to drop from 90 degrees to 0 to
    // keep the same starting point.
    EXPECT_NEAR(s.from, n.from, 1e-15);
    // Comparing points at several shares of the length shows that the curves agree between the
    // ends too, not just in their stored numbers.
    for (double r : {0.0, 0.3, 0.7, 1.0}) {
        com::Ptr<IPoint> a = create<IPoint>(CLSID_Point), b = create<IPoint>(CLSID_Point);
        com::Ptr<ICurve>(swapped)->QueryPoint(esriNoExtension, r, VARIANT_TRUE, a);
        com::Ptr<ICurve>(normal)->QueryPoint(esriNoExtension, r, VARIANT_TRUE, b);
        double bx, by;
        b->QueryCoords(&bx, &by);
        expectPoint(a, bx, by, 1e-9);
    }
}

// The centre, the two ends and the rotation can fix both semi-axes. The requested ratio is then
// honoured only if it agrees with them.
TEST(EllipticArc, EndPointConstructionFitsTheEllipseThroughBothPoints)
{
    // Points on the ellipse a = 4, b = 2: the asked ratio is kept.
    com::Ptr<IEllipticArc> fits = create<IEllipticArc>(CLSID_EllipticArc);
    // With the axes along x and y, (4,0) gives the semi-axis 4 and (0,2) gives 2, which is just
    // the ratio 0.5 asked for.
    ASSERT_EQ(fits->PutCoords(VARIANT_FALSE, point(0, 0), point(4, 0), point(0, 2), 0, 0.5,
                              esriArcCounterClockwise),
              S_OK);
    double major = 0, minor = 0, ratio = 0;
    fits->GetAxes(&major, &minor, &ratio);
    EXPECT_NEAR(major, 4, 1e-12);
    EXPECT_NEAR(minor, 2, 1e-12);
    // Asking for ratio 0.5 through (4,0) and (0,3): the ellipse through both
    // has semi-axes 4 and 3, so the minor axis is not the one asked for.
    com::Ptr<IEllipticArc> other = create<IEllipticArc>(CLSID_EllipticArc);
    ASSERT_EQ(other->PutCoords(VARIANT_FALSE, point(0, 0), point(4, 0), point(0, 3), 0, 0.5,
                               esriArcCounterClockwise),
              S_OK);
    other->GetAxes(&major, &minor, &ratio);
    EXPECT_NEAR(major, 4, 1e-12);
    // The point (0,3) lies on the y axis and forces the semi-axis 3. The ratio becomes 0.75, and
    // the arc still meets its end point exactly.
    EXPECT_NEAR(minor, 3, 1e-12);
    com::Ptr<IPoint> to;
    other->get_ToPoint(&to);
    expectPoint(to, 0, 3, 0);
    double central = 0, from = 0, rot = 0, a = 0, q = 0;
    // The centre may be left out with a null pointer when just the numbers are wanted.
    other->QueryCoordsByAngle(VARIANT_TRUE, nullptr, &from, &central, &rot, &a, &q);
    EXPECT_NEAR(central, kPi / 2, 1e-12);
}

// The first argument chooses where angles are measured from. An angle of 0.2 from an axis that is
// itself turned by 0.5 is 0.7 from the x axis, so both arcs have to end at the same point.
TEST(EllipticArc, AnglesFromTheXAxisIncludeTheRotation)
{
    com::Ptr<IEllipticArc> a = create<IEllipticArc>(CLSID_EllipticArc);
    com::Ptr<IEllipticArc> b = create<IEllipticArc>(CLSID_EllipticArc);
    a->PutCoordsByAngle(VARIANT_TRUE, point(0, 0), 0.2, 1.0, 0.5, 3, 0.4);
    b->PutCoordsByAngle(VARIANT_FALSE, point(0, 0), 0.7, 1.0, 0.5, 3, 0.4);
    com::Ptr<IPoint> pa, pb;
    a->get_ToPoint(&pa);
    b->get_ToPoint(&pb);
    double bx, by;
    pb->QueryCoords(&bx, &by);
    expectPoint(pa, bx, by, 1e-12);
    double from = 0, central, rotation, major, ratio;
    b->QueryCoordsByAngle(VARIANT_FALSE, nullptr, &from, &central, &rotation, &major, &ratio);
    // Reading with the same choice of reference as writing returns the angle that was given.
    EXPECT_NEAR(from, 0.7, 1e-15);
    // A semi-axis of 0 spans no ellipse, and a ratio that is not a number cannot be used either.
    // Both are refused.
    EXPECT_EQ(a->PutCoordsByAngle(VARIANT_TRUE, point(0, 0), 0, 1, 0, 0, 0.5), E_INVALIDARG);
    EXPECT_EQ(a->PutCoordsByAngle(VARIANT_TRUE, point(0, 0), 0, 1, 0, 3, kNaN), E_INVALIDARG);
}

// The semi-axes are 5 and 5 * 0.6 = 3, and a sweep of a whole turn has to count as closed.
TEST(EllipticArc, FullEllipseLengthAndClosure)
{
    com::Ptr<IEllipticArc> e = create<IEllipticArc>(CLSID_EllipticArc);
    ASSERT_EQ(e->PutCoordsByAngle(VARIANT_TRUE, point(0, 0), 0, 2 * kPi, 0, 5, 0.6), S_OK);
    VARIANT_BOOL closed = VARIANT_FALSE;
    e->get_IsClosed(&closed);
    EXPECT_EQ(closed, VARIANT_TRUE);
    double length = 0;
    e->get_Length(&length);
    // Perimeter of the 5 x 3 ellipse (Ramanujan's second formula is exact to
    // far better than this tolerance for this shape).
    const double a = 5, b = 3, h = (a - b) * (a - b) / ((a + b) * (a + b));
    EXPECT_NEAR(length, kPi * (a + b) * (1 + 3 * h / (10 + std::sqrt(4 - 3 * h))), 1e-6);
}

// The end control points are doubled, so x follows 9tt - 6ttt. A quarter of the parameter reaches
// just 0.469, not 0.75, so distance along this curve is not proportional to the parameter.
TEST(BezierCurve, ControlPointsLengthAndPointsAlong)
{
    com::Ptr<IBezierCurve> bezier = create<IBezierCurve>(CLSID_BezierCurve);
    // A degenerate cubic along a straight line: length 3.
    const com::Ptr<IPoint> keep[] = {point(0, 0), point(0, 0), point(3, 0), point(3, 0)};
    IPoint* controls[] = {keep[0], keep[1], keep[2], keep[3]};
    ASSERT_EQ(bezier->PutCoords(4, controls), S_OK);
    double length = 0;
    bezier->get_Length(&length);
    EXPECT_NEAR(length, 3, 1e-12);
    com::Ptr<IPoint> p = create<IPoint>(CLSID_Point);
    // Control points are numbered from 0 to 3, so index 2 is the third one and index 4 is out of
    // range.
    ASSERT_EQ(bezier->QueryCoord(2, p), S_OK);
    expectPoint(p, 3, 0, 0);
    EXPECT_EQ(bezier->QueryCoord(4, p), E_INVALIDARG);
    // A cubic needs four control points, and a count of three is refused.
    EXPECT_EQ(bezier->PutCoords(3, controls), E_INVALIDARG);
    // VARIANT_FALSE makes 1.5 a distance. That is half of the length 3, which by symmetry lies at
    // the middle of the curve.
    com::Ptr<ICurve>(bezier)->QueryPoint(esriNoExtension, 1.5, VARIANT_FALSE, p);
    expectPoint(p, 1.5, 0, 1e-9);
}

// Follows one quarter arc through a change of its start point, the setting of its measures and a
// reversal.
TEST(Segment, MovingAnEndKeepsTheArcAndZAndMTravel)
{
    com::Ptr<ICircularArc> arc = create<ICircularArc>(CLSID_CircularArc);
    arc->PutCoords(point(0, 0), point(1, 0, 5.0), point(0, 1, 6.0), esriArcCounterClockwise);
    com::Ptr<IPoint> from;
    arc->get_FromPoint(&from);
    // Only z changes, so the end put back has the same x and y and the arc has no reason to take
    // another shape.
    from->put_Z(7.5);
    ASSERT_EQ(arc->put_FromPoint(from), S_OK);
    double z0 = 0, z1 = 0;
    com::Ptr<ISegmentZ>(arc)->GetZs(&z0, &z1);
    EXPECT_EQ(z0, 7.5);
    EXPECT_EQ(z1, 6.0);
    double central = 0;
    arc->get_CentralAngle(&central);
    EXPECT_NEAR(central, kPi / 2, 1e-15);
    // NaN stands for a measure that is absent. It has to be stored and returned as it is, and
    // since NaN equals nothing it is tested with isnan below.
    com::Ptr<ISegmentM>(arc)->SetMs(1, kNaN);
    double m0 = 0, m1 = 0;
    com::Ptr<ISegmentM>(arc)->QueryMs(&m0, &m1);
    EXPECT_EQ(m0, 1);
    EXPECT_TRUE(std::isnan(m1));
    // Reversing runs the arc the other way round between the same points.
    com::Ptr<ICurve>(arc)->ReverseOrientation();
    arc->get_CentralAngle(&central);
    // The sweep changes its sign along with the exchange of the ends. Swapping the ends alone
    // would leave three quarters of the circle between them.
    EXPECT_NEAR(central, -kPi / 2, 1e-15);
    com::Ptr<IPoint> newFrom;
    arc->get_FromPoint(&newFrom);
    expectPoint(newFrom, 0, 1, 0);
}

// The length has to come out right where squaring the differences would overflow or underflow, so
// the expected values are built with hypot.
TEST(Line, LengthIsTheExactDistanceOfFiniteEnds)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double x0, y0, x1, y1, length;
    };
    // Exact distances (beyond the reach of a sum of squares too), an empty
    // end (no length), and infinite ends (as far as they reach).
    for (const Case& c :
         {Case{0, 0, 3, 4, 5}, Case{1e300, 0, -1e300, 1e300, std::hypot(2e300, 1e300)},
          Case{-1.7e308, 0, 1.7e308, 1, inf}, Case{0.1, 0.2, 0.7, -0.4, std::hypot(0.7 - 0.1, -0.6)},
          Case{5e-324, 0, 0, 5e-324, std::hypot(5e-324, 5e-324)}, Case{kNaN, 0, 3, 4, 0},
          Case{0, 0, inf, 1, inf}, Case{inf, 0, inf, 1, kNaN}}) {
        SCOPED_TRACE(testing::Message() << c.x0 << " " << c.y0 << " " << c.x1 << " " << c.y1);
        com::Ptr<ILine> line = create<ILine>(CLSID_Line);
        ASSERT_EQ(line->PutCoords(point(c.x0, c.y0), point(c.x1, c.y1)), S_OK);
        // No length is negative, so a call that succeeds without writing a result is caught.
        double length = -1;
        ASSERT_EQ(line->get_Length(&length), S_OK);
        // NaN compares unequal even to itself, so the expected NaN needs a check of its own.
        if (std::isnan(c.length))
            EXPECT_TRUE(std::isnan(length));
        else
            EXPECT_EQ(length, c.length);
    }
}

// The ends differ by 3 and 4, which makes the length 5 and keeps the expected values simple.
TEST(Line, AngleAndPointsAlong)
{
    com::Ptr<ILine> line = create<ILine>(CLSID_Line);
    ASSERT_EQ(line->PutCoords(point(0, 0, 0, 0), point(3, 4, 10, 20)), S_OK);
    double angle = 0, length = 0;
    line->get_Angle(&angle);
    line->get_Length(&length);
    EXPECT_EQ(angle, std::atan2(4.0, 3.0));
    EXPECT_EQ(length, 5);
    com::Ptr<IPoint> p = create<IPoint>(CLSID_Point);
    // Half-way along, z is the mean of 0 and 10 and m the mean of 0 and 20, so both are
    // interpolated together with the position.
    line->QueryPoint(esriNoExtension, 0.5, VARIANT_TRUE, p);
    double z = 0, m = 0;
    p->get_Z(&z);
    p->get_M(&m);
    expectPoint(p, 1.5, 2, 1e-15);
    EXPECT_EQ(z, 5);
    EXPECT_EQ(m, 10);
    // Beyond the end: clamped, or extended along the tangent.
    line->QueryPoint(esriNoExtension, 10, VARIANT_FALSE, p);
    expectPoint(p, 3, 4, 0);
    // The direction is (0.6, 0.8), and 10 units along it from the start lead to (6,8), which is 5
    // units past the end.
    line->QueryPoint(esriExtendTangentAtTo, 10, VARIANT_FALSE, p);
    expectPoint(p, 6, 8, 1e-12);
}

}  // namespace

// A sweep of 65536 is more than 10000 turns. Work that grew with the sweep would show here as a
// test that takes very long or does not end, since no time is measured.
TEST(CircularArc, AnArcOfManyTurnsKeepsTheSimplicityCheckBounded)
{
    // The values cover a large sweep, a larger one in the clockwise direction, and one so large
    // that its turns could not be counted out one by one.
    for (double central : {65536.0, -1e9, 1e300}) {
        com::Ptr<ICircularArc> arc = create<ICircularArc>(CLSID_CircularArc);
        ASSERT_EQ(arc->PutCoordsByAngle(point(0, 0), 0.0, central, 1.0), S_OK);
        com::Ptr<ISegmentCollection> line = create<ISegmentCollection>(CLSID_Polyline);
        VARIANT none = missing();
        ASSERT_EQ(line->AddSegment(com::Ptr<ISegment>(arc), &none, &none), S_OK);
        VARIANT_BOOL simple = VARIANT_FALSE;
        // What matters is that the check returns with success. Whether the shape counts as simple
        // is left open.
        EXPECT_EQ(com::Ptr<ITopologicalOperator>(line)->get_IsSimple(&simple), S_OK) << central;
        EXPECT_EQ(com::Ptr<ITopologicalOperator>(line)->Simplify(), S_OK) << central;
    }
}
