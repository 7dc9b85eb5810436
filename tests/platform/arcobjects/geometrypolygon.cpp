// Paths, rings, polylines and polygons: collections, exterior and interior
// rings, and simplification.
#include "geometrytesting.h"

#include <functional>
#include <vector>

using namespace geomtest;

namespace {

// Returns part i of a shape as a counted pointer to the shape's own object, so a change made
// through it reaches the shape. A failed call is reported and gives null, since a helper that
// returns a value cannot use ASSERT.
com::Ptr<IGeometry> part(IGeometry* shape, LONG i)
{
    com::Ptr<IGeometry> p;
    EXPECT_EQ(com::Ptr<IGeometryCollection>(shape)->get_Geometry(i, &p), S_OK);
    return p;
}

// The area is signed: clockwise rings count as positive and counter-clockwise ones as negative,
// which is what lets holes subtract themselves in the sums below.
double area(IGeometry* g)
{
    double a = 0;
    com::Ptr<IArea>(g)->get_Area(&a);
    return a;
}

TEST(Ring, OrientationDecidesExterior)
{
    // Both rings have the same corners and differ in direction alone, so direction must be what
    // decides between exterior and interior.
    com::Ptr<IGeometry> cw = square(0, 0, 10, 10, true), ccw = square(0, 0, 10, 10, false);
    EXPECT_TRUE(exterior(cw));
    EXPECT_FALSE(exterior(ccw));
    EXPECT_EQ(area(cw), 100);
    EXPECT_EQ(area(ccw), -100);
    // An open ring closes with a line.
    com::Ptr<IGeometry> open = ringOf({{0, 0}, {0, 1}, {1, 1}});
    LONG n = 0;
    ASSERT_EQ(com::Ptr<IRing>(open)->Close(), S_OK);
    com::Ptr<IPointCollection>(open)->get_PointCount(&n);
    // Three vertices were given. Closing adds a line back to (0, 0), and the start is counted a
    // second time as the end vertex, which makes four.
    EXPECT_EQ(n, 4);
    VARIANT_BOOL closed = VARIANT_FALSE;
    com::Ptr<ICurve>(open)->get_IsClosed(&closed);
    EXPECT_EQ(closed, VARIANT_TRUE);
}

TEST(Polygon, ExteriorAndInteriorRings)
{
    // Two exterior rings, the first with a hole.
    com::Ptr<IGeometry> polygon = shapeOf(
        CLSID_Polygon, {square(0, 0, 10, 10, true), square(2, 2, 4, 4, false), square(20, 0, 25, 5, true)});
    com::Ptr<IPolygon2> p(polygon);
    LONG exteriors = 0;
    ASSERT_EQ(p->get_ExteriorRingCount(&exteriors), S_OK);
    EXPECT_EQ(exteriors, 2);
    // Plain pointers, because the call fills an array. Each ring comes back with a count that
    // belongs to the caller, hence the Release calls further down.
    IRing* rings[2] = {};
    ASSERT_EQ(p->QueryExteriorRingsEx(2, rings), S_OK);
    // Starts at -1, which no count can be, so that a call that writes nothing is noticed.
    LONG holes = -1;
    p->get_InteriorRingCount(rings[0], &holes);
    EXPECT_EQ(holes, 1);
    p->get_InteriorRingCount(rings[1], &holes);
    EXPECT_EQ(holes, 0);
    IRing* hole = nullptr;
    ASSERT_EQ(p->QueryInteriorRingsEx(rings[0], 1, &hole), S_OK);
    // The rings handed out are the polygon's own.
    VARIANT_BOOL same = VARIANT_FALSE;
    // The hole was given as the second ring, so it is part 1 of the polygon; identity, not
    // equality, shows that no copy was handed out.
    com::Ptr<IClone>(hole)->IsIdentical(com::Ptr<IClone>(part(polygon, 1)), &same);
    EXPECT_EQ(same, VARIANT_TRUE);
    hole->Release();
    for (IRing* r : rings)
        r->Release();
    // The hole's area is negative, so the plain sum gives 100 - 4 + 25 = 121.
    EXPECT_EQ(area(polygon), 100 - 4 + 25);
    // A ring of another polygon is refused.
    com::Ptr<IGeometry> stranger = square(0, 0, 1, 1, true);
    // The ring is well formed in itself; it is refused for not being one of this polygon's parts.
    EXPECT_EQ(p->get_InteriorRingCount(com::Ptr<IRing>(stranger), &holes), E_INVALIDARG);
}

// The rings are nested once for the polygon as it stands: a ring changed
// through its own interfaces, or through another shape that keeps it, is
// nested again.
TEST(Polygon, RingsFollowARingChangedThroughItself)
{
    com::Ptr<IGeometry> polygon =
        shapeOf(CLSID_Polygon, {square(0, 0, 10, 10, true), square(2, 2, 4, 4, false)});
    com::Ptr<IPolygon2> p(polygon);
    // Answers the number of exterior rings and the holes of the one exterior ring. With any other
    // number of exteriors, holes stays -1, so a polygon that is not simple reads as {0, -1}.
    const auto counts = [&] {
        LONG exteriors = -1, holes = -1;
        EXPECT_EQ(p->get_ExteriorRingCount(&exteriors), S_OK);
        if (exteriors != 1)
            return std::make_pair(exteriors, holes);
        IRing* ring = nullptr;
        EXPECT_EQ(p->QueryExteriorRingsEx(1, &ring), S_OK);
        EXPECT_EQ(p->get_InteriorRingCount(ring, &holes), S_OK);
        ring->Release();
        return std::make_pair(exteriors, holes);
    };
    // Asked once before anything changes, so that a nesting worked out here and wrongly kept would
    // show in the checks after each change.
    EXPECT_EQ(counts(), std::make_pair(LONG{1}, LONG{1}));
    // The polygon's own ring, reached through another interface. The polygon itself is not called
    // while the ring changes, so it has to notice on its own.
    com::Ptr<ICurve> hole(part(polygon, 1));
    ASSERT_EQ(hole->ReverseOrientation(), S_OK);  // a clockwise hole: not simple
    EXPECT_EQ(counts(), std::make_pair(LONG{0}, LONG{-1}));
    ASSERT_EQ(hole->ReverseOrientation(), S_OK);
    EXPECT_EQ(counts(), std::make_pair(LONG{1}, LONG{1}));
    // Turned half round a point beside the exterior: out of it.
    ASSERT_EQ(com::Ptr<ITransform2D>(hole)->Rotate(point(30, 3), kPi), S_OK);
    // Half a turn about (30, 3) takes x to 60 - x, so the square from 2 to 4 lands at 56 to 58,
    // far outside the exterior's 0 to 10. It still runs counter-clockwise and is now a hole with
    // nothing around it.
    EXPECT_EQ(counts(), std::make_pair(LONG{0}, LONG{-1}));
    ASSERT_EQ(com::Ptr<ITransform2D>(hole)->Rotate(point(30, 3), kPi), S_OK);
    EXPECT_EQ(counts(), std::make_pair(LONG{1}, LONG{1}));
    // A polygon that keeps the same ring changes it through its own
    // interfaces: the first polygon sees the change too.
    com::Ptr<IGeometry> other = create<IGeometry>(CLSID_Polygon);
    // Null positions append the ring. Both polygons now hold the same ring object, not copies of
    // it.
    ASSERT_EQ(com::Ptr<IGeometryCollection>(other)->AddGeometry(com::Ptr<IGeometry>(hole), nullptr, nullptr),
              S_OK);
    // The other polygon has this ring as its sole part, so reversing the whole polygon reverses
    // the first one's hole.
    ASSERT_EQ(com::Ptr<ICurve>(other)->ReverseOrientation(), S_OK);
    EXPECT_EQ(counts(), std::make_pair(LONG{0}, LONG{-1}));
    ASSERT_EQ(com::Ptr<ICurve>(other)->ReverseOrientation(), S_OK);
    EXPECT_EQ(counts(), std::make_pair(LONG{1}, LONG{1}));
}

TEST(Polygon, NotSimpleReportsNoExteriorRings)
{
    // The outer ring runs counter-clockwise: not simple.
    com::Ptr<IGeometry> polygon = shapeOf(CLSID_Polygon, {square(0, 0, 10, 10, false)});
    LONG exteriors = -1;
    com::Ptr<IPolygon>(polygon)->get_ExteriorRingCount(&exteriors);
    // The count is 0 although the polygon has a ring: the nesting is not reported for rings that
    // run the wrong way.
    EXPECT_EQ(exteriors, 0);
    EXPECT_FALSE(isSimple(polygon));
    // Both results start at the opposite of what is expected, so an unwritten value cannot pass.
    esriNonSimpleReasonEnum reason = esriNonSimpleOK;
    VARIANT_BOOL simple = VARIANT_TRUE;
    com::Ptr<ITopologicalOperator3>(polygon)->get_IsSimpleEx(&reason, &simple);
    EXPECT_EQ(simple, VARIANT_FALSE);
    EXPECT_EQ(reason, esriNonSimpleRingOrientation);
}

TEST(Polygon, SimplifyOrientsRingsAndRemovesDegenerateParts)
{
    // Outer ring counter-clockwise, hole clockwise, a ring of no area, and a
    // repeated vertex: after Simplify the outer ring runs clockwise, the hole
    // counter-clockwise, and the flat ring and the zero-length segment are gone.
    com::Ptr<IGeometry> polygon =
        shapeOf(CLSID_Polygon, {ringOf({{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}),
                                square(2, 2, 4, 4, true), ringOf({{20, 20}, {21, 21}, {22, 22}, {20, 20}})});
    EXPECT_FALSE(isSimple(polygon));
    ASSERT_EQ(com::Ptr<ITopologicalOperator>(polygon)->Simplify(), S_OK);
    VARIANT_BOOL known = VARIANT_FALSE;
    // Simplify must leave the polygon marked as known to be simple; the next line then has the
    // simplicity tested as well.
    com::Ptr<ITopologicalOperator>(polygon)->get_IsKnownSimple(&known);
    EXPECT_EQ(known, VARIANT_TRUE);
    EXPECT_TRUE(isSimple(polygon));
    // Three rings went in. The one through (20, 20), (21, 21) and (22, 22) lies on a single line,
    // encloses nothing and is dropped.
    ASSERT_EQ(count(polygon), 2);
    EXPECT_TRUE(exterior(part(polygon, 0)));
    EXPECT_FALSE(exterior(part(polygon, 1)));
    LONG points = 0;
    com::Ptr<IPointCollection>(part(polygon, 0))->get_PointCount(&points);
    // The outer ring was given with six points, one of them a repeat of (10, 0). Five remain: four
    // corners and the closing vertex.
    EXPECT_EQ(points, 5);
    // 100 for the outer ring less 4 for the hole. Had either kept its first direction, the signed
    // sum would differ.
    EXPECT_EQ(area(polygon), 96);
    LONG exteriors = 0;
    com::Ptr<IPolygon>(polygon)->get_ExteriorRingCount(&exteriors);
    EXPECT_EQ(exteriors, 1);
}

TEST(Polygon, SimplifyKeepsArcsAndNestsIslandsInHoles)
{
    // A circle (one closed arc) counter-clockwise with a square hole and an
    // island inside the hole, all given the wrong way round.
    com::Ptr<ICircularArc> circle = create<ICircularArc>(CLSID_CircularArc);
    // Start and end are both (10, 0), so the arc goes all the way round and the direction is what
    // sets its orientation. Counter-clockwise makes it run as a hole would.
    circle->PutCoords(point(0, 0), point(10, 0), point(10, 0), esriArcCounterClockwise);
    com::Ptr<ISegmentCollection> outer = create<ISegmentCollection>(CLSID_Ring);
    VARIANT none = missing();
    // Passing the missing-argument value for both positions appends the segment at the end.
    outer->AddSegment(com::Ptr<ISegment>(circle), &none, &none);
    com::Ptr<IGeometry> polygon = shapeOf(
        CLSID_Polygon, {com::Ptr<IGeometry>(outer), square(-5, -5, 5, 5, true), square(-1, -1, 1, 1, false)});
    ASSERT_EQ(com::Ptr<ITopologicalOperator>(polygon)->Simplify(), S_OK);
    ASSERT_EQ(count(polygon), 3);
    EXPECT_TRUE(exterior(part(polygon, 0)));
    VARIANT_BOOL curved = VARIANT_FALSE;
    com::Ptr<ISegmentCollection>(part(polygon, 0))->HasNonLinearSegments(&curved);
    // The circle has to survive as an arc; turned into short lines, it would report no curved
    // segments.
    EXPECT_EQ(curved, VARIANT_TRUE);
    EXPECT_FALSE(exterior(part(polygon, 1)));
    EXPECT_TRUE(exterior(part(polygon, 2)));  // the island is an exterior ring of its own
    // The circle of radius 10 gives 100 * pi, the square hole takes away 10 * 10 and the island
    // adds 2 * 2. The tolerance covers the rounding in the circle's area.
    EXPECT_NEAR(area(polygon), 100 * kPi - 100 + 4, 1e-9);
    LONG exteriors = 0;
    com::Ptr<IPolygon>(polygon)->get_ExteriorRingCount(&exteriors);
    EXPECT_EQ(exteriors, 2);
}

TEST(Polygon, SimplifyUntanglesABowTie)
{
    // The edges (0, 0)-(10, 10) and (10, 0)-(0, 10) cross at (5, 5). As given, the two loops run
    // in opposite directions and their signed areas cancel to 0.
    com::Ptr<IGeometry> polygon =
        shapeOf(CLSID_Polygon, {ringOf({{0, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 0}})});
    EXPECT_FALSE(isSimple(polygon));
    ASSERT_EQ(com::Ptr<ITopologicalOperator>(polygon)->Simplify(), S_OK);
    EXPECT_TRUE(isSimple(polygon));
    EXPECT_EQ(count(polygon), 2);
    // After the split each half is a triangle with a base of 10 and a height of 5, so 25 apiece. A
    // total of 50 also shows that both halves now run clockwise.
    EXPECT_NEAR(area(polygon), 50, 1e-12);
}

TEST(Polyline, SegmentsStartNewPartsWhereTheyDoNotConnect)
{
    com::Ptr<ISegmentCollection> line = create<ISegmentCollection>(CLSID_Polyline);
    VARIANT none = missing();
    // Appends one line and answers the result of AddSegment, so that each call can be checked
    // where it is made.
    auto add = [&](double x0, double y0, double x1, double y1) {
        com::Ptr<ILine> s = create<ILine>(CLSID_Line);
        s->PutCoords(point(x0, y0), point(x1, y1));
        return line->AddSegment(com::Ptr<ISegment>(s), &none, &none);
    };
    EXPECT_EQ(add(0, 0, 1, 0), S_OK);
    EXPECT_EQ(add(1, 0, 1, 1), S_OK);
    // A rounding error away from the end still continues the part, which
    // keeps its end vertex as it was.
    EXPECT_EQ(add(1 + 1e-13, 1, 2, 2), S_OK);
    // The part ends at (2, 2), so a line that starts at (5, 5) does not connect and opens a second
    // part.
    EXPECT_EQ(add(5, 5, 6, 6), S_OK);
    EXPECT_EQ(count(line), 2);
    LONG n = 0;
    line->get_SegmentCount(&n);
    EXPECT_EQ(n, 4);
    com::Ptr<IPointCollection>(line)->get_PointCount(&n);
    // Three connected segments have four vertices and the lone one has two: 4 + 2 = 6.
    EXPECT_EQ(n, 6);
    com::Ptr<IPoint> joint;
    ASSERT_EQ(com::Ptr<IPointCollection>(line)->get_Point(2, &joint), S_OK);
    double x = 0;
    joint->get_X(&x);
    // Compared exactly on purpose: the third line was given with 1 + 1e-13 as its start, and the
    // vertex stored before it has to win.
    EXPECT_EQ(x, 1.0);
    // Insertion positions are not supported for segments.
    VARIANT at;
    VariantInit(&at);
    at.vt = VT_I4;
    at.lVal = 0;
    com::Ptr<ILine> s = create<ILine>(CLSID_Line);
    s->PutCoords(point(0, 0), point(1, 0));
    EXPECT_EQ(line->AddSegment(com::Ptr<ISegment>(s), &at, &none), E_INVALIDARG);

    // The enumerator walks the segments with their part and index.
    com::Ptr<IEnumSegment> segments;
    ASSERT_EQ(line->get_EnumSegments(&segments), S_OK);
    std::vector<std::pair<LONG, LONG>> seen;
    for (;;) {
        com::Ptr<ISegment> seg;
        LONG part = -1, index = -1;
        const HRESULT hr = segments->Next(&seg, &part, &index);
        // The end of the walk is S_FALSE with a null segment. As S_FALSE is a success code, a test
        // with SUCCEEDED would not stop here.
        if (hr == S_FALSE) {
            EXPECT_FALSE(seg);
            break;
        }
        ASSERT_EQ(hr, S_OK);
        seen.emplace_back(part, index);
    }
    // The segment index starts again at 0 in each part.
    EXPECT_EQ(seen, (std::vector<std::pair<LONG, LONG>>{{0, 0}, {0, 1}, {0, 2}, {1, 0}}));
    // The arguments are part and segment; the reset places the enumerator before that segment, so
    // the following Next hands out exactly this one.
    ASSERT_EQ(segments->ResetToIndex(0, 1), S_OK);
    com::Ptr<ISegment> second;
    LONG part = -1, index = -1;
    segments->Next(&second, &part, &index);
    EXPECT_EQ(index, 1);
}

TEST(Polyline, SegmentsAndEndsTheCallerKeepsStayAsTheyWere)
{
    com::Ptr<IGeometry> line =
        shapeOf(CLSID_Polyline, {ringOf({{0, 0}, {10, 0}, {10, 5}, {3, 5}}, CLSID_Path)});
    com::Ptr<IEnumSegment> segments;
    ASSERT_EQ(com::Ptr<ISegmentCollection>(line)->get_EnumSegments(&segments), S_OK);
    // first is kept through the whole test while second is released and fetched again, to show
    // that handing out later segments does not disturb it.
    com::Ptr<ISegment> first, second;
    LONG part = -1, index = -1;
    ASSERT_EQ(segments->Next(&first, &part, &index), S_OK);
    com::Ptr<IPoint> firstTo, firstFrom;
    ASSERT_EQ(first->get_ToPoint(&firstTo), S_OK);
    // Released ends and segments are handed out again; kept ones are not.
    for (int i = 0; i < 2; ++i) {
        com::Ptr<IPoint> from;
        ASSERT_EQ(first->get_FromPoint(&from), S_OK);
        expectPoint(from, 0, 0);
    }
    ASSERT_EQ(first->get_FromPoint(&firstFrom), S_OK);
    ASSERT_EQ(segments->Next(&second, &part, &index), S_OK);
    com::Ptr<IPoint> secondTo;
    ASSERT_EQ(second->get_ToPoint(&secondTo), S_OK);
    expectPoint(secondTo, 10, 5);
    // Releasing the segment and its end point leaves both free to be handed out again by the next
    // calls, while first and its ends are still held.
    second = nullptr;
    secondTo = nullptr;
    ASSERT_EQ(segments->Next(&second, &part, &index), S_OK);
    EXPECT_EQ(index, 2);
    ASSERT_EQ(second->get_ToPoint(&secondTo), S_OK);
    expectPoint(secondTo, 3, 5);
    // The ends kept from the first segment must still read as before, after two further segments
    // have been walked.
    expectPoint(firstFrom, 0, 0);
    expectPoint(firstTo, 10, 0);
    WKSPoint kept{};
    // Reads the coordinates from the segment itself and not through a point handed out, so the
    // kept segment is checked apart from its kept ends.
    ASSERT_EQ(first->QueryWKSToPoint(&kept), S_OK);
    EXPECT_EQ(kept.X, 10);
    EXPECT_EQ(kept.Y, 0);
    // A kept point changed by its holder is not handed out as another end.
    ASSERT_EQ(secondTo->PutCoords(-1, -1), S_OK);
    com::Ptr<IPoint> again;
    // secondTo is still held and now reads (-1, -1). The segment must answer with another point at
    // the stored (3, 5), so a point handed out is not a way to change the segment.
    ASSERT_EQ(second->get_ToPoint(&again), S_OK);
    expectPoint(again, 3, 5);
    expectPoint(secondTo, -1, -1);
}

// Each segment's part, index and end point, as the enumerator hands them out.
struct Step {
    LONG part, index;
    double toX, toY;
    bool operator==(const Step&) const = default;
};

// Collects what is left of a walk from where the enumerator stands; it does not reset it, and the
// tests below rely on that. Any result other than S_OK ends the loop, so a failure shows as too
// few steps.
std::vector<Step> walk(IEnumSegment* segments)
{
    std::vector<Step> steps;
    com::Ptr<ISegment> segment;
    LONG part = -1, index = -1;
    while (segments->Next(&segment, &part, &index) == S_OK) {
        WKSPoint to{};
        EXPECT_EQ(segment->QueryWKSToPoint(&to), S_OK);
        steps.push_back({part, index, to.X, to.Y});
        // Let go before the next call, so that no segment is held while the enumerator moves on.
        segment = nullptr;
    }
    return steps;
}

TEST(Polyline, EnumeratorsReadThePartsWhereTheyLive)
{
    com::Ptr<IGeometry> line = shapeOf(CLSID_Polyline, {ringOf({{0, 0}, {10, 0}, {10, 5}}, CLSID_Path),
                                                        ringOf({{20, 0}, {30, 0}}, CLSID_Path)});
    com::Ptr<IEnumSegment> segments;
    com::Ptr<IEnumVertex> vertices;
    ASSERT_EQ(com::Ptr<ISegmentCollection>(line)->get_EnumSegments(&segments), S_OK);
    ASSERT_EQ(com::Ptr<IPointCollection>(line)->get_EnumVertices(&vertices), S_OK);
    // What the enumerators must show once the line itself is gone, the second path included.
    const std::vector<Step> whole{{0, 0, 10, 0}, {0, 1, 10, 5}, {1, 0, 30, 0}};

    // A part the collection lets go of lives on for the enumerators walking it.
    com::Ptr<IGeometry> second = part(line, 1);
    // Takes out one part, starting at index 1. The local pointer to it and the line are released
    // right after, so whatever keeps the parts alive from there on is the enumerators.
    ASSERT_EQ(com::Ptr<IGeometryCollection>(line)->RemoveGeometries(1, 1), S_OK);
    second = nullptr;
    line = nullptr;
    EXPECT_EQ(walk(segments), whole);
    com::Ptr<IPoint> vertex;
    LONG partIndex = -1, index = -1;
    int count = 0;
    for (; vertices->Next(&vertex, &partIndex, &index) == S_OK; vertex = nullptr)
        ++count;
    // Three vertices in the first path and two in the second, the removed one.
    EXPECT_EQ(count, 5);
}

TEST(Path, AnEnumeratorSeesItsPartAsItIsNow)
{
    com::Ptr<IGeometry> path = ringOf({{0, 0}, {10, 0}, {10, 5}, {0, 5}}, CLSID_Path);
    com::Ptr<IEnumSegment> segments;
    ASSERT_EQ(com::Ptr<ISegmentCollection>(path)->get_EnumSegments(&segments), S_OK);
    com::Ptr<ISegment> first;
    LONG part = -1, index = -1;
    ASSERT_EQ(segments->Next(&first, &part, &index), S_OK);
    first = nullptr;
    // Shortened while walked: the walk ends at the part's new end.
    ASSERT_EQ(com::Ptr<IPointCollection>(path)->RemovePoints(2, 2), S_OK);
    // Points 2 and 3 are gone, which leaves (0, 0) and (10, 0) with a single segment. That one was
    // already handed out, so nothing remains.
    EXPECT_EQ(walk(segments), std::vector<Step>{});
    // Lengthened: the new segments are walked.
    VARIANT none = missing();
    ASSERT_EQ(com::Ptr<IPointCollection>(path)->AddPoint(point(10, 8), &none, &none), S_OK);
    // The walk above ran to the end, so the enumerator must be put back before it can show the
    // added segment from (10, 0) to (10, 8), which has index 1.
    ASSERT_EQ(segments->ResetToIndex(0, 1), S_OK);
    EXPECT_EQ(walk(segments), (std::vector<Step>{{0, 1, 10, 8}}));
}

// A polyline of two paths, the first with a zero-length segment and an arc
// between its lines, with a spatial reference: the shape a translation
// walks.
com::Ptr<IGeometry> walkedPolyline(ISpatialReference* reference)
{
    com::Ptr<ISegmentCollection> first = create<ISegmentCollection>(CLSID_Path);
    VARIANT none = missing();
    const auto addLine = [&](double x0, double y0, double x1, double y1) {
        com::Ptr<ILine> line = create<ILine>(CLSID_Line);
        EXPECT_EQ(line->PutCoords(point(x0, y0), point(x1, y1)), S_OK);
        EXPECT_EQ(first->AddSegment(com::Ptr<ISegment>(line), &none, &none), S_OK);
    };
    addLine(0, 0, 3, 4);
    // Start and end are the same, which gives a segment of length 0 that a walk must still hand
    // out.
    addLine(3, 4, 3, 4);
    com::Ptr<ICircularArc> arc = create<ICircularArc>(CLSID_CircularArc);
    // The centre (5, 4) is halfway between the ends (3, 4) and (7, 4): a half circle of radius 2.
    EXPECT_EQ(arc->PutCoords(point(5, 4), point(3, 4), point(7, 4), esriArcClockwise), S_OK);
    EXPECT_EQ(first->AddSegment(com::Ptr<ISegment>(arc), &none, &none), S_OK);
    addLine(7, 4, 10, 4);
    com::Ptr<IGeometry> line =
        shapeOf(CLSID_Polyline, {com::Ptr<IGeometry>(first), ringOf({{20, 0}, {20, -2}}, CLSID_Path)});
    // Set on the polyline as a whole, after its parts were added; the test that walks it expects
    // this reference on each segment and end point.
    EXPECT_EQ(line->putref_SpatialReference(reference), S_OK);
    return line;
}

// One segment as a walk reads it: where it is, its type, its ends through
// the points handed out, its length.
struct SegmentRead {
    LONG part, index;
    esriGeometryType type;
    double fromX, fromY, toX, toY, length;
    // Compares the doubles exactly, so the lengths have to be rounded before they are stored.
    bool operator==(const SegmentRead&) const = default;
};

// A translation walks segments while no fault point is watched, where the
// enumerator, the end points and the lengths take their quickest steps.
// Whatever the caller keeps of what it was handed, or changes in it, every
// segment reads as stored and with the shape's reference.
TEST(Polyline, AWalkWithoutTheJournalReadsEverySegmentAsStored)
{
    com::Ptr<ISpatialReference> reference = create<ISpatialReference>(CLSID_UnknownCoordinateSystem);
    com::Ptr<ISpatialReference> other = create<ISpatialReference>(CLSID_UnknownCoordinateSystem);
    ASSERT_TRUE(reference && other);
    com::Ptr<IGeometry> line = walkedPolyline(reference);
    // Half of a circle of radius 2 is pi * 2 long. It is rounded to twelve decimals just as the
    // lengths read below are, so that the exact comparison holds.
    const double halfCircle = std::round(kPi * 2 * 1e12) / 1e12;
    // In order: a 3-4-5 line, the zero-length segment, the half circle, a line of 3 and, in the
    // second path, a line of 2.
    const std::vector<SegmentRead> stored{{0, 0, esriGeometryLine, 0, 0, 3, 4, 5},
                                          {0, 1, esriGeometryLine, 3, 4, 3, 4, 0},
                                          {0, 2, esriGeometryCircularArc, 3, 4, 7, 4, halfCircle},
                                          {0, 3, esriGeometryLine, 7, 4, 10, 4, 3},
                                          {1, 0, esriGeometryLine, 20, 0, 20, -2, 2}};
    // What the caller does with each segment or end: drop it at once, keep it, or give it another
    // reference before dropping it. Kept objects cannot be reused, and changed ones must not carry
    // the change into the next segment.
    enum class Keep { Nothing, Segments, EndPoints, SegmentsGivenAnotherReference };
    for (const Keep keep :
         {Keep::Nothing, Keep::Segments, Keep::EndPoints, Keep::SegmentsGivenAnotherReference}) {
        SCOPED_TRACE(::testing::Message() << "keep " << static_cast<int>(keep));
        com::Ptr<IEnumSegment> segments;
        // A new enumerator for each mode on the same line, so changes leaking from an earlier mode
        // into the line would show here as well.
        ASSERT_EQ(com::Ptr<ISegmentCollection>(line)->get_EnumSegments(&segments), S_OK);
        std::vector<SegmentRead> read;
        std::vector<com::Ptr<ISegment>> keptSegments;
        std::vector<com::Ptr<IPoint>> keptEnds;
        // Off just for the walk and its checks; it is switched on again below, before the results
        // are compared.
        com::journal().enable(false);
        for (int pass = 0; pass < 2; ++pass) {  // the second after a reset
            com::Ptr<ISegment> segment;
            SegmentRead r{};
            while (segments->Next(&segment, &r.part, &r.index) == S_OK) {
                com::Ptr<IPoint> from, to;
                EXPECT_EQ(segment->get_GeometryType(&r.type), S_OK);
                EXPECT_EQ(segment->get_FromPoint(&from), S_OK);
                EXPECT_EQ(segment->get_ToPoint(&to), S_OK);
                EXPECT_EQ(from->QueryCoords(&r.fromX, &r.fromY), S_OK);
                EXPECT_EQ(to->QueryCoords(&r.toX, &r.toY), S_OK);
                EXPECT_EQ(segment->get_Length(&r.length), S_OK);
                r.length = std::round(r.length * 1e12) / 1e12;  // the arc's length is worked out
                read.push_back(r);
                com::Ptr<ISpatialReference> segmentReference, pointReference;
                EXPECT_EQ(segment->get_SpatialReference(&segmentReference), S_OK);
                EXPECT_EQ(to->get_SpatialReference(&pointReference), S_OK);
                // Must hold in the last mode too, where the segment and end handed out before this
                // one were given the other reference.
                EXPECT_EQ(segmentReference.GetInterfacePtr(), reference.GetInterfacePtr());
                EXPECT_EQ(pointReference.GetInterfacePtr(), reference.GetInterfacePtr());
                if (keep == Keep::Segments)
                    keptSegments.push_back(segment);
                if (keep == Keep::EndPoints)
                    keptEnds.push_back(to);
                if (keep == Keep::SegmentsGivenAnotherReference) {
                    // Done after everything has been read and just before the release, so the
                    // objects go back carrying a foreign reference.
                    EXPECT_EQ(segment->putref_SpatialReference(other), S_OK);
                    EXPECT_EQ(to->putref_SpatialReference(other), S_OK);
                }
                segment = nullptr;
            }
            // Without the reset the second pass would find the enumerator at its end and read
            // nothing.
            EXPECT_EQ(segments->Reset(), S_OK);
        }
        com::journal().enable(true);
        // Two passes of five segments make ten entries. The kept segments and ends were collected
        // in the same order, so entry i here belongs to kept object i.
        std::vector<SegmentRead> twice = stored;
        twice.insert(twice.end(), stored.begin(), stored.end());
        EXPECT_EQ(read, twice);
        // What the caller kept stays as it was handed out.
        for (std::size_t i = 0; i < keptSegments.size(); ++i) {
            WKSPoint to{};
            ASSERT_EQ(keptSegments[i]->QueryWKSToPoint(&to), S_OK);
            EXPECT_EQ(to.X, twice[i].toX);
            EXPECT_EQ(to.Y, twice[i].toY);
        }
        for (std::size_t i = 0; i < keptEnds.size(); ++i)
            expectPoint(keptEnds[i], twice[i].toX, twice[i].toY, 0);
    }
}

// The quickest steps pass their fault points only while none is watched:
// a fault armed on any of them fires with the journal off, once.
TEST(Polyline, FaultsArmedOnAWalkWithoutTheJournalFire)
{
    com::Ptr<ISpatialReference> reference = create<ISpatialReference>(CLSID_UnknownCoordinateSystem);
    ASSERT_TRUE(reference);
    com::Ptr<IGeometry> line = walkedPolyline(reference);
    using Call = std::function<HRESULT(IEnumSegment*, ISegment*, IPoint*)>;
    // Each case pairs the name of a fault point with a call that passes it. All calls take the
    // same three arguments and ignore those they do not need, so that one loop can run them.
    const struct {
        const char* name;
        Call call;
    } cases[] = {
        {"IEnumSegment::Next",
         [](IEnumSegment* s, ISegment*, IPoint*) {
             com::Ptr<ISegment> next;
             return s->Next(&next, nullptr, nullptr);
         }},
        {"ICurve::get_Length",
         [](IEnumSegment*, ISegment* s, IPoint*) {
             double length = 0;
             return s->get_Length(&length);
         }},
        {"ICurve::get_FromPoint",
         [](IEnumSegment*, ISegment* s, IPoint*) {
             com::Ptr<IPoint> end;
             return s->get_FromPoint(&end);
         }},
        {"ICurve::get_ToPoint",
         [](IEnumSegment*, ISegment* s, IPoint*) {
             com::Ptr<IPoint> end;
             return s->get_ToPoint(&end);
         }},
        {"IPoint::QueryCoords",
         [](IEnumSegment*, ISegment*, IPoint* p) {
             double x = 0, y = 0;
             return p->QueryCoords(&x, &y);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        com::Ptr<IEnumSegment> segments;
        ASSERT_EQ(com::Ptr<ISegmentCollection>(line)->get_EnumSegments(&segments), S_OK);
        com::Ptr<ISegment> segment;
        com::Ptr<IPoint> end;
        com::journal().enable(false);
        // The segment and its end point are fetched before the fault is armed, so it is met by the
        // call under test and not by this preparation.
        ASSERT_EQ(segments->Next(&segment, nullptr, nullptr), S_OK);
        ASSERT_EQ(segment->get_ToPoint(&end), S_OK);
        // Armed for one call: the first answers E_FAIL, the second must succeed again with the
        // same arguments.
        com::faults().arm(c.name, E_FAIL, u"refused", 1);
        EXPECT_EQ(c.call(segments, segment, end), E_FAIL);
        EXPECT_EQ(c.call(segments, segment, end), S_OK);
        // Clears the faults before the next case, so one that did not fire cannot strike a later
        // case.
        com::faults().reset();
        com::journal().enable(true);
    }
}

TEST(Polyline, SimplifyRemovesShortSegmentsAndSplitsCrossings)
{
    com::Ptr<IGeometry> polyline =
        shapeOf(CLSID_Polyline, {ringOf({{0, 0}, {0, 0}, {10, 10}, {10, 0}, {0, 10}}, CLSID_Path)});
    esriNonSimpleReasonEnum reason = esriNonSimpleOK;
    VARIANT_BOOL simple = VARIANT_TRUE;
    com::Ptr<ITopologicalOperator3>(polyline)->get_IsSimpleEx(&reason, &simple);
    // The line also crosses itself, but the repeated (0, 0) is the reason reported.
    EXPECT_EQ(reason, esriNonSimpleShortSegments);
    ASSERT_EQ(com::Ptr<ITopologicalOperator>(polyline)->Simplify(), S_OK);
    EXPECT_TRUE(isSimple(polyline));
    double length = 0;
    com::Ptr<ICurve>(polyline)->get_Length(&length);
    // The diagonals (0, 0)-(10, 10) and (10, 0)-(0, 10) measure the square root of 200 each and
    // the side between them 10. Splitting at the crossing adds no length, and the dropped segment
    // had none.
    EXPECT_NEAR(length, 2 * std::sqrt(200.0) + 10, 1e-9);
    EXPECT_GE(count(polyline), 2);  // split where it crosses itself at (5, 5)
}

TEST(Polyline, PointsAlongEveryPartAndDivideEqual)
{
    com::Ptr<IGeometry> polyline = shapeOf(
        CLSID_Polyline, {ringOf({{0, 0}, {10, 0}}, CLSID_Path), ringOf({{100, 0}, {100, 10}}, CLSID_Path)});
    com::Ptr<IPoint> p = create<IPoint>(CLSID_Point);
    // The distance of 15 is given as a length and not as a share of the whole, and it runs on over
    // the gap between the paths without counting it.
    com::Ptr<ICurve>(polyline)->QueryPoint(esriNoExtension, 15, VARIANT_FALSE, p);
    expectPoint(p, 100, 5, 1e-12);  // 10 along the first part, 5 into the second
    com::Ptr<IConstructMultipoint> divide = create<IConstructMultipoint>(CLSID_Multipoint);
    ASSERT_EQ(divide->ConstructDivideEqual(com::Ptr<ICurve>(polyline), 5), S_OK);
    LONG n = 0;
    com::Ptr<IPointCollection>(divide)->get_PointCount(&n);
    ASSERT_EQ(n, 5);
    com::Ptr<IPoint> third;
    com::Ptr<IPointCollection>(divide)->get_Point(2, &third);
    // Five points over a total length of 20 stand at 0, 5, 10, 15 and 20. The third falls where
    // the first path ends and the second begins, and it is placed at the end of the first, (10,
    // 0), not at (100, 0).
    expectPoint(third, 10, 0, 1e-12);
    EXPECT_EQ(divide->ConstructDivideEqual(com::Ptr<ICurve>(polyline), 0), E_INVALIDARG);
}

TEST(Polyline, DivideEqualAlongAnArc)
{
    com::Ptr<ICircularArc> arc = create<ICircularArc>(CLSID_CircularArc);
    // The upper half of the unit circle, from (1, 0) over (0, 1) to (-1, 0).
    arc->PutCoords(point(0, 0), point(1, 0), point(-1, 0), esriArcCounterClockwise);
    com::Ptr<ISegmentCollection> polyline = create<ISegmentCollection>(CLSID_Polyline);
    VARIANT none = missing();
    polyline->AddSegment(com::Ptr<ISegment>(arc), &none, &none);
    com::Ptr<IConstructMultipoint> divide = create<IConstructMultipoint>(CLSID_Multipoint);
    ASSERT_EQ(divide->ConstructDivideEqual(com::Ptr<ICurve>(polyline), 3), S_OK);
    com::Ptr<IPoint> middle;
    com::Ptr<IPointCollection>(divide)->get_Point(1, &middle);
    // Three points stand at the start, the middle and the end. Measured along the arc the middle
    // is (0, 1); along the straight line between the ends it would be (0, 0).
    expectPoint(middle, 0, 1, 1e-12);
}

TEST(PointCollection, InsertUpdateAndRemove)
{
    com::Ptr<IGeometry> path = ringOf({{0, 0}, {1, 0}, {2, 0}}, CLSID_Path);
    com::Ptr<IPointCollection> points(path);
    VARIANT at, none = missing();
    VariantInit(&at);
    at.vt = VT_I4;
    at.lVal = 1;
    // The vertices go from (0, 0), (1, 0), (2, 0) to (0, 0), (0.5, 1), (1, 0), (2, 0). The update
    // then moves index 3, the last, to (2, 2), and removing index 0 leaves (0.5, 1), (1, 0), (2,
    // 2).
    ASSERT_EQ(points->AddPoint(point(0.5, 1), &at, &none), S_OK);  // before vertex 1
    ASSERT_EQ(points->UpdatePoint(3, point(2, 2)), S_OK);
    ASSERT_EQ(points->RemovePoints(0, 1), S_OK);
    WKSPoint got[3];
    ASSERT_EQ(points->QueryWKSPoints(0, 3, got), S_OK);
    EXPECT_EQ(got[0].X, 0.5);
    EXPECT_EQ(got[1].X, 1);
    EXPECT_EQ(got[2].Y, 2);
    com::Ptr<IPoint> p;
    // Three vertices remain, so index 3 is the first one past the end.
    EXPECT_EQ(points->get_Point(3, &p), E_INVALIDARG);
    EXPECT_EQ(points->get_Point(-1, &p), E_INVALIDARG);
    EXPECT_EQ(points->AddPoint(nullptr, &none, &none), E_POINTER);
}

// Blocks of coordinates run on from one ring into the next; a block that
// runs past the last vertex is refused.
TEST(PointCollection, CoordinateBlocksCrossParts)
{
    com::Ptr<IGeometry> polygon = shapeOf(
        CLSID_Polygon, {square(0, 0, 10, 10, true), square(2, 2, 4, 4, false), square(20, 0, 25, 5, true)});
    com::Ptr<IPointCollection> points(polygon);
    LONG count = 0;
    ASSERT_EQ(points->get_PointCount(&count), S_OK);
    // Each square has four corners and its closing vertex, so three rings give 15. This is
    // asserted because the buffers below are sized for it.
    ASSERT_EQ(count, 15);
    std::vector<WKSPoint> all(15);
    // The whole block is read once and checked against get_Point; the partial reads then need
    // comparing with this copy alone.
    ASSERT_EQ(points->QueryWKSPoints(0, count, all.data()), S_OK);
    for (LONG i = 0; i < count; ++i) {
        com::Ptr<IPoint> p;
        ASSERT_EQ(points->get_Point(i, &p), S_OK);
        expectPoint(p, all[static_cast<std::size_t>(i)].X, all[static_cast<std::size_t>(i)].Y, 0);
    }
    WKSPoint some[6];
    // Indices 3 and 4 end the first ring and 5 to 8 lie in the second, so the block crosses the
    // boundary.
    ASSERT_EQ(points->QueryWKSPoints(3, 6, some), S_OK);  // the last two of the first ring on
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(some[i].X, all[static_cast<std::size_t>(3 + i)].X);
        EXPECT_EQ(some[i].Y, all[static_cast<std::size_t>(3 + i)].Y);
    }
    // 12 + 4 = 16 is one more than the 15 vertices there are, and the block is refused as a whole,
    // not cut short.
    EXPECT_EQ(points->QueryWKSPoints(12, 4, some), E_INVALIDARG);
    EXPECT_EQ(points->QueryWKSPoints(15, 1, some), E_INVALIDARG);
    EXPECT_EQ(points->QueryWKSPoints(-1, 1, some), E_INVALIDARG);
    // An empty block right behind the last vertex is allowed, although index 15 with a count of 1
    // is not.
    EXPECT_EQ(points->QueryWKSPoints(15, 0, some), S_OK);
}

TEST(Polygon, RotateTurnsEveryRing)
{
    com::Ptr<IGeometry> polygon = shapeOf(CLSID_Polygon, {square(0, 0, 2, 2, true)});
    ASSERT_EQ(com::Ptr<ITransform2D>(polygon)->Rotate(point(0, 0), kPi), S_OK);
    com::Ptr<IEnvelope> box;
    polygon->get_Envelope(&box);
    double xmin, ymin, xmax, ymax;
    box->QueryCoords(&xmin, &ymin, &xmax, &ymax);
    // Half a turn about (0, 0) maps the square from 0 to 2 onto -2 to 0. The sine of pi is not
    // exactly zero in doubles, hence the tolerance.
    EXPECT_NEAR(xmin, -2, 1e-15);
    EXPECT_NEAR(ymax, 0, 1e-15);
    EXPECT_TRUE(exterior(part(polygon, 0)));  // a rotation keeps the orientation
}

TEST(Polygon, EnvelopeOfAnArcRingReachesTheBulge)
{
    com::Ptr<ICircularArc> arc = create<ICircularArc>(CLSID_CircularArc);
    arc->PutCoords(point(0, 0), point(1, 0), point(-1, 0), esriArcCounterClockwise);
    com::Ptr<IEnvelope> box;
    com::Ptr<IGeometry>(arc)->get_Envelope(&box);
    // Each value starts as the other's expected result, so a getter that writes nothing fails.
    double ymax = 0, ymin = 1;
    box->get_YMax(&ymax);
    box->get_YMin(&ymin);
    // Both ends lie at y = 0, so a box built from them would be flat; the height of 1 comes from
    // the top of the arc at (0, 1).
    EXPECT_EQ(ymax, 1);
    EXPECT_EQ(ymin, 0);
}

}  // namespace

// Segments go at the end only: a missing position (none, empty or the
// missing-argument value) or -1 appends, any other index is refused and
// leaves the shape as it was.
TEST(Polygon, ASegmentIsAddedOnlyWhereItsPositionsSayTheEnd)
{
    enum class Position { None, Empty, Missing, MinusOne, Zero, Two };
    // Builds one position argument in the variant the caller supplies and returns its address, or
    // null for None. The result points into v, so v has to live until AddSegment has returned.
    const auto make = [](Position p, VARIANT& v) -> VARIANT* {
        // Leaves the variant as VT_EMPTY, which is already all that Position::Empty needs.
        VariantInit(&v);
        switch (p) {
        case Position::None: return nullptr;
        case Position::Empty: return &v;
        case Position::Missing: v = missing(); return &v;
        case Position::MinusOne:
            v.vt = VT_I4;
            v.lVal = -1;
            return &v;
        case Position::Zero:
            v.vt = VT_I4;
            v.lVal = 0;
            return &v;
        case Position::Two:
            v.vt = VT_I4;
            v.lVal = 2;
            return &v;
        }
        return nullptr;
    };
    // Each case gives the two positions and whether the segment is taken. An index on either side
    // is enough for a refusal, as {Missing, Two} and {None, Zero} show.
    struct Case {
        Position before, after;
        bool added;
    } cases[] = {{Position::None, Position::None, true},        {Position::Empty, Position::Missing, true},
                 {Position::MinusOne, Position::Missing, true}, {Position::Zero, Position::Missing, false},
                 {Position::Missing, Position::Two, false},     {Position::None, Position::Zero, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.before) << ", " << static_cast<int>(c.after));
        com::Ptr<ISegmentCollection> segments = create<ISegmentCollection>(CLSID_Polygon);
        com::Ptr<ILine> first = create<ILine>(CLSID_Line);
        com::Ptr<ILine> second = create<ILine>(CLSID_Line);
        ASSERT_EQ(first->PutCoords(point(0, 0), point(4, 0)), S_OK);
        // Starts where the first line ends, so the lines themselves fit together and the positions
        // alone decide.
        ASSERT_EQ(second->PutCoords(point(4, 0), point(4, 3)), S_OK);
        VARIANT none = missing();
        ASSERT_EQ(segments->AddSegment(com::Ptr<ISegment>(first), &none, &none), S_OK);
        VARIANT before, after;
        const HRESULT hr =
            segments->AddSegment(com::Ptr<ISegment>(second), make(c.before, before), make(c.after, after));
        EXPECT_EQ(hr, c.added ? S_OK : E_INVALIDARG);
        LONG n = 0;
        ASSERT_EQ(segments->get_SegmentCount(&n), S_OK);
        // A refusal must leave one segment and two points, with no half-added line; success gives
        // two segments and three points.
        EXPECT_EQ(n, c.added ? 2 : 1);
        LONG points = 0;
        ASSERT_EQ(com::Ptr<IPointCollection>(segments)->get_PointCount(&points), S_OK);
        EXPECT_EQ(points, c.added ? 3 : 2);
    }
}

namespace {

// Vertex k of the runs below: x grows by one at every vertex.
std::pair<double, double> runVertex(int k)
{
    // The y values run 0, 1, 4, 2, 2, 4, 1 and then repeat. As x grows steadily, no two vertices
    // are equal and the newest one is the furthest to the right.
    return {k, (k * k) % 7};
}

}  // namespace

// Lines appended one by one where the last part ends (as writers build
// every ring) keep every vertex in order past the part's first growths,
// after a curved first segment too, and the box moves with each one; with
// the journal off (the common path) and on (every step checked).
TEST(Polygon, LinesAppendedOneByOneKeepEveryVertexAndTheBox)
{
    constexpr int kVertices = 101;
    struct Case {
        // Held as a pointer, so that the ring cases can be told apart further down by comparing
        // addresses.
        const CLSID* clsid;
        bool arcFirst;
    } cases[] = {{&CLSID_Polygon, false}, {&CLSID_Polygon, true}, {&CLSID_Polyline, false},
                 {&CLSID_Polyline, true}, {&CLSID_Ring, false},   {&CLSID_Ring, true}};
    for (const bool journal : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message()
                         << com::formatGuid(*c.clsid) << (c.arcFirst ? " after an arc" : "")
                         << (journal ? ", journal on" : ", journal off"));
            com::journal().enable(journal);
            com::Ptr<ISegmentCollection> shape = create<ISegmentCollection>(*c.clsid);
            VARIANT none = missing();
            const auto [x1, y1] = runVertex(1);
            if (c.arcFirst) {
                com::Ptr<ICircularArc> arc = create<ICircularArc>(CLSID_CircularArc);
                // A half circle from vertex 0 at (0, 0) to vertex 1 at (1, 1), with its centre
                // halfway between them.
                ASSERT_EQ(arc->PutCoords(point(x1 / 2, y1 / 2), point(0, 0), point(x1, y1),
                                         esriArcCounterClockwise),
                          S_OK);
                ASSERT_EQ(shape->AddSegment(com::Ptr<ISegment>(arc), &none, &none), S_OK);
            }
            // After an arc the lines start with vertex 2, because the arc already covers the step
            // from vertex 0 to vertex 1.
            for (int k = c.arcFirst ? 2 : 1; k < kVertices; ++k) {
                const auto [fromX, fromY] = runVertex(k - 1);
                const auto [toX, toY] = runVertex(k);
                com::Ptr<ILine> line = create<ILine>(CLSID_Line);
                ASSERT_EQ(line->PutCoords(point(fromX, fromY), point(toX, toY)), S_OK);
                ASSERT_EQ(shape->AddSegment(com::Ptr<ISegment>(line), &none, &none), S_OK);
                if (k < 2)
                    continue;
                com::Ptr<IEnvelope> box;
                ASSERT_EQ(com::Ptr<IGeometry>(shape)->get_Envelope(&box), S_OK);
                double xmax = 0;
                box->get_XMax(&xmax);
                // Asked after each append, so a box kept from the step before would be one short.
                // The arc bulges to about 1.21 in x, which vertex 2 at x = 2 already passes, so
                // the newest vertex sets the edge in those cases too.
                ASSERT_EQ(xmax, toX) << "after vertex " << k;
            }
            // Polygons and polylines must have gathered everything in one part; a ring is itself a
            // single part and is left out.
            if (c.clsid != &CLSID_Ring)
                EXPECT_EQ(count(shape), 1);
            LONG segments = 0;
            ASSERT_EQ(shape->get_SegmentCount(&segments), S_OK);
            // 100 in either case: 100 lines, or one arc and 99 lines.
            EXPECT_EQ(segments, kVertices - 1);
            VARIANT_BOOL curved = VARIANT_FALSE;
            ASSERT_EQ(shape->HasNonLinearSegments(&curved), S_OK);
            EXPECT_EQ(curved, c.arcFirst ? VARIANT_TRUE : VARIANT_FALSE);
            std::vector<WKSPoint> points(kVertices);
            ASSERT_EQ(com::Ptr<IPointCollection>(shape)->QueryWKSPoints(0, kVertices, points.data()), S_OK);
            for (int k = 0; k < kVertices; ++k) {
                // The whole run is compared, so a vertex lost, doubled or moved while the part
                // grew would show at its index k.
                const auto [x, y] = runVertex(k);
                EXPECT_EQ(points[k].X, x) << k;
                EXPECT_EQ(points[k].Y, y) << k;
            }
        }
}

// An armed fault refuses the append of a line that would otherwise go
// straight onto the last part, and leaves the shape as it was.
TEST(Polygon, AnArmedFaultRefusesALineAppendedWhereThePartEnds)
{
    com::Ptr<ISegmentCollection> shape = create<ISegmentCollection>(CLSID_Polygon);
    VARIANT none = missing();
    com::Ptr<ILine> first = create<ILine>(CLSID_Line);
    com::Ptr<ILine> second = create<ILine>(CLSID_Line);
    ASSERT_EQ(first->PutCoords(point(0, 0), point(4, 0)), S_OK);
    // Begins exactly at the first line's end, so without the fault it would join the same part.
    ASSERT_EQ(second->PutCoords(point(4, 0), point(4, 3)), S_OK);
    ASSERT_EQ(shape->AddSegment(com::Ptr<ISegment>(first), &none, &none), S_OK);
    com::faults().arm("ISegmentCollection::AddSegment", E_FAIL, u"refused");
    EXPECT_EQ(shape->AddSegment(com::Ptr<ISegment>(second), &none, &none), E_FAIL);
    LONG segments = 0;
    ASSERT_EQ(shape->get_SegmentCount(&segments), S_OK);
    EXPECT_EQ(segments, 1);
    // The same line goes in once the fault is used up, which shows that the refusal spoiled
    // neither the line nor the shape.
    ASSERT_EQ(shape->AddSegment(com::Ptr<ISegment>(second), &none, &none), S_OK);
    ASSERT_EQ(shape->get_SegmentCount(&segments), S_OK);
    EXPECT_EQ(segments, 2);
}

namespace {

// Builds a ring through one polygon, gives the same ring to a second one, appends through the
// first and checks what the second shows. It stands apart so that the test below can run it with
// the journal off and on.
void expectSharedRingFollowsItsBuilder()
{
    com::Ptr<ISegmentCollection> builder = create<ISegmentCollection>(CLSID_Polygon);
    VARIANT none = missing();
    const auto append = [&](double x0, double y0, double x1, double y1) {
        com::Ptr<ILine> line = create<ILine>(CLSID_Line);
        EXPECT_EQ(line->PutCoords(point(x0, y0), point(x1, y1)), S_OK);
        EXPECT_EQ(builder->AddSegment(com::Ptr<ISegment>(line), &none, &none), S_OK);
    };
    // Takes IUnknown, so it accepts a pointer to any interface of a shape and asks for IGeometry
    // itself.
    const auto xmax = [](IUnknown* shape) {
        com::Ptr<IEnvelope> box;
        EXPECT_EQ(com::Ptr<IGeometry>(shape)->get_Envelope(&box), S_OK);
        double x = 0;
        box->get_XMax(&x);
        return x;
    };
    append(0, 0, 4, 0);
    com::Ptr<IGeometry> ring;
    // The first line has already created the part; what comes back is the builder's own ring,
    // which the builder goes on extending.
    ASSERT_EQ(com::Ptr<IGeometryCollection>(builder)->get_Geometry(0, &ring), S_OK);
    com::Ptr<IGeometryCollection> sharer = create<IGeometryCollection>(CLSID_Polygon);
    ASSERT_EQ(sharer->AddGeometry(ring, &none, &none), S_OK);
    // Needed as more than a check: it has the sharer work out its box before the append, so a box
    // kept too long would still answer 4 below.
    EXPECT_EQ(xmax(sharer), 4);
    append(4, 0, 9, 3);
    // The sharer was not called in between; it must find out through the ring that its box has
    // grown to x = 9.
    EXPECT_EQ(xmax(sharer), 9);
    LONG points = 0;
    ASSERT_EQ(com::Ptr<IPointCollection>(sharer)->get_PointCount(&points), S_OK);
    EXPECT_EQ(points, 3);
}

}  // namespace

// A ring is held by reference: a polygon that shares it sees a line
// appended to it through the polygon that built it, kept box included.
TEST(Polygon, ASharedRingShowsALineAppendedThroughItsBuilder)
{
    // The run with the journal on comes last, so the journal is left on when the loop ends.
    for (const bool journal : {false, true}) {
        SCOPED_TRACE(journal ? "journal on" : "journal off");
        com::journal().enable(journal);
        expectSharedRingFollowsItsBuilder();
    }
}

// Polygons built and dropped one after the other, rings of many vertices
// (more than a dropped ring keeps room for, too) followed by smaller ones:
// each ring holds its own vertices alone, whatever the ring before held.
TEST(Polygon, RingsBuiltAfterDroppedOnesHoldTheirOwnVerticesAlone)
{
    VARIANT none = missing();
    // The sizes rise and fall, so small rings follow large ones: 4 after 101, 3 after 1500, 2
    // after 40. Vertices left over from a larger ring would then show as a wrong count or wrong
    // values.
    for (const bool journal : {false, true})
        for (const int vertices : {101, 4, 1500, 3, 40, 2}) {
            SCOPED_TRACE(::testing::Message() << vertices << (journal ? ", journal on" : ", journal off"));
            com::journal().enable(journal);
            // Released at the end of each round, so the ring is dropped before the next one is
            // built.
            com::Ptr<ISegmentCollection> shape = create<ISegmentCollection>(CLSID_Polygon);
            // A run of n vertices takes n - 1 lines; the smallest size, 2, is a single line. The
            // rings are left open, so no closing vertex is added to the count.
            for (int k = 1; k < vertices; ++k) {
                const auto [fromX, fromY] = runVertex(k - 1);
                const auto [toX, toY] = runVertex(k);
                com::Ptr<ILine> line = create<ILine>(CLSID_Line);
                ASSERT_EQ(line->PutCoords(point(fromX, fromY), point(toX, toY)), S_OK);
                ASSERT_EQ(shape->AddSegment(com::Ptr<ISegment>(line), &none, &none), S_OK);
            }
            EXPECT_EQ(count(shape), 1);
            LONG points = 0;
            ASSERT_EQ(com::Ptr<IPointCollection>(shape)->get_PointCount(&points), S_OK);
            // Asserted and not just expected, since the buffer and the comparison below rely on
            // exactly this many points.
            ASSERT_EQ(points, vertices);
            std::vector<WKSPoint> read(static_cast<std::size_t>(vertices));
            ASSERT_EQ(com::Ptr<IPointCollection>(shape)->QueryWKSPoints(0, vertices, read.data()), S_OK);
            for (int k = 0; k < vertices; ++k) {
                const auto [x, y] = runVertex(k);
                ASSERT_EQ(read[static_cast<std::size_t>(k)].X, x) << k;
                ASSERT_EQ(read[static_cast<std::size_t>(k)].Y, y) << k;
            }
        }
}
