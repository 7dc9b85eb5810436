// Exact relations of the spatial filters, against answers worked out by hand.
#include "geometrytesting.h"

#include "arcobjects/engine/geometry/geometrybase.h"
#include "arcobjects/engine/geometry/relation.h"
#include "arcobjects/engine/geometry/segmentmath.h"
#include "arcobjects/engine/geometry/shapecodec.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace geomtest;

namespace {

enum {
    kIntersects = 1,
    kEnvelopeIntersects = 2,
    kTouches = 4,
    kOverlaps = 5,
    kCrosses = 6,
    kWithin = 7,
    kContains = 8,
    kRelation = 9
};

std::vector<uint8_t> stored(IGeometry* g)
{
    std::vector<uint8_t> blob;
    EXPECT_EQ(aoengine::encodeShape(g, blob), S_OK);
    return blob;
}

bool relate(IGeometry* query, IGeometry* target, int relation, const char16_t* description = nullptr)
{
    const std::vector<uint8_t> blob = stored(target);
    bool result = false;
    EXPECT_EQ(aoengine::relateShapes(query, blob.data(), blob.size(), relation, description, result), S_OK);
    return result;
}

com::Ptr<IEnvelope> box(double x0, double y0, double x1, double y1)
{
    com::Ptr<IEnvelope> e = create<IEnvelope>(CLSID_Envelope);
    e->PutCoords(x0, y0, x1, y1);
    return e;
}

TEST(Relation, PointsAndEnvelopes)
{
    com::Ptr<IEnvelope> square = box(0, 0, 10, 10);
    com::Ptr<IPoint> inside = point(5, 5), edge = point(10, 5), outside = point(11, 5);
    // The envelope as the filter geometry, the stored point as target.
    EXPECT_TRUE(relate(square, inside, kIntersects));
    EXPECT_TRUE(relate(square, inside, kContains));
    EXPECT_FALSE(relate(square, inside, kWithin));
    EXPECT_TRUE(relate(inside, square, kWithin));
    EXPECT_TRUE(relate(square, edge, kIntersects));
    EXPECT_TRUE(relate(square, edge, kTouches));
    EXPECT_FALSE(relate(square, edge, kContains));  // a boundary point is not contained
    EXPECT_FALSE(relate(square, outside, kIntersects));
    EXPECT_TRUE(relate(square, inside, kRelation, u"T*****FF*"));        // contains as a pattern
    EXPECT_TRUE(relate(inside, point(5, 5), kRelation, u"T*F**FFF*"));   // equal points
    EXPECT_FALSE(relate(inside, point(5, 5), kRelation, u"TFFFTFFFT"));  // a point has no boundary
}

// The square 0..10 with the hole 3..7 (worked out by hand below).
com::Ptr<IGeometry> squareWithHole()
{
    return shapeOf(CLSID_Polygon, {square(0, 0, 10, 10, true), square(3, 3, 7, 7, false)});
}

TEST(Relation, PolygonWithAHole)
{
    com::Ptr<IGeometry> donut = squareWithHole();
    struct Case {
        double x, y;
        bool intersects, contains, touches;
    };
    const Case points[] = {
        {5, 5, false, false, false},   // in the hole
        {1, 1, true, true, false},     // in the ring of area
        {3, 5, true, false, true},     // on the hole's edge
        {0, 5, true, false, true},     // on the outer edge
        {11, 5, false, false, false},  // outside
    };
    for (const Case& c : points) {
        com::Ptr<IPoint> p = point(c.x, c.y);
        EXPECT_EQ(relate(donut, p, kIntersects), c.intersects) << c.x << "," << c.y;
        EXPECT_EQ(relate(donut, p, kContains), c.contains) << c.x << "," << c.y;
        EXPECT_EQ(relate(donut, p, kTouches), c.touches) << c.x << "," << c.y;
        EXPECT_EQ(relate(p, donut, kWithin), c.contains) << c.x << "," << c.y;
    }
    // An envelope inside the hole meets nothing; its envelope test still
    // passes, which is why the exact pass follows the index pass.
    EXPECT_FALSE(relate(box(4, 4, 6, 6), donut, kIntersects));
    EXPECT_TRUE(relate(box(4, 4, 6, 6), donut, kEnvelopeIntersects));
    // An envelope over the hole's edge overlaps the polygon but neither
    // contains the other.
    EXPECT_TRUE(relate(box(2, 2, 8, 8), donut, kIntersects));
    EXPECT_TRUE(relate(box(2, 2, 8, 8), donut, kOverlaps));
    EXPECT_FALSE(relate(box(2, 2, 8, 8), donut, kWithin));
    EXPECT_FALSE(relate(box(2, 2, 8, 8), donut, kContains));
    // The polygon lies within a larger envelope, and contains a small one.
    EXPECT_TRUE(relate(box(-1, -1, 11, 11), donut, kContains));
    EXPECT_TRUE(relate(box(0.5, 0.5, 2, 2), donut, kWithin));
    // A line across the hole crosses the polygon.
    com::Ptr<IGeometry> across = shapeOf(CLSID_Polyline, {ringOf({{-1, 5}, {11, 5}}, CLSID_Path)});
    EXPECT_TRUE(relate(across, donut, kCrosses));
    // DE-9IM: the interiors meet, the line's boundary lies outside.
    EXPECT_TRUE(relate(across, donut, kRelation, u"1*T******"));
}

TEST(Relation, RingsGivenTheWrongWayRoundStillHaveTheirHole)
{
    // Orientation does not decide the relation: nesting does.
    com::Ptr<IGeometry> reversed =
        shapeOf(CLSID_Polygon, {square(0, 0, 10, 10, false), square(3, 3, 7, 7, true)});
    EXPECT_FALSE(relate(reversed, point(5, 5), kIntersects));
    EXPECT_TRUE(relate(reversed, point(1, 1), kContains));
}

// A circle of radius 10 about the origin as one closed arc.
com::Ptr<IGeometry> circle()
{
    com::Ptr<ICircularArc> arc = create<ICircularArc>(CLSID_CircularArc);
    arc->PutCoords(point(0, 0), point(10, 0), point(10, 0), esriArcClockwise);
    com::Ptr<ISegmentCollection> ring = create<ISegmentCollection>(CLSID_Ring);
    VARIANT none = missing();
    ring->AddSegment(com::Ptr<ISegment>(arc), &none, &none);
    return shapeOf(CLSID_Polygon, {com::Ptr<IGeometry>(ring)});
}

TEST(Relation, CurvesAreFollowedNotCut)
{
    com::Ptr<IGeometry> disc = circle();
    // 9.9 from the centre at 22.5 degrees: inside the circle but outside
    // any octagon or hexadecagon drawn in it; 10.01 away is outside.
    const double a = kPi / 8;
    EXPECT_TRUE(relate(disc, point(9.9 * std::cos(a), 9.9 * std::sin(a)), kContains));
    EXPECT_FALSE(relate(disc, point(10.01 * std::cos(a), 10.01 * std::sin(a)), kIntersects));
    EXPECT_TRUE(relate(disc, point(9.999 * std::cos(0.3), 9.999 * std::sin(0.3)), kContains));
    // The square inscribed in the circle lies within it; one a little
    // larger crosses the arc.
    const double h = 10 / std::sqrt(2.0) - 1e-6;
    EXPECT_TRUE(relate(box(-h, -h, h, h), disc, kWithin));
    EXPECT_TRUE(relate(box(-7.1, -7.1, 7.1, 7.1), disc, kOverlaps));

    // A semicircular polyline over the top: an envelope just under its apex
    // meets it, one just above does not.
    com::Ptr<ICircularArc> top = create<ICircularArc>(CLSID_CircularArc);
    com::Ptr<IConstructCircularArc>(top)->ConstructThreePoints(point(-10, 0), point(0, 10), point(10, 0),
                                                               VARIANT_FALSE);
    com::Ptr<ISegmentCollection> line = create<ISegmentCollection>(CLSID_Polyline);
    VARIANT none = missing();
    line->AddSegment(com::Ptr<ISegment>(top), &none, &none);
    EXPECT_TRUE(relate(box(-1, 9.999, 1, 11), com::Ptr<IGeometry>(line), kIntersects));
    EXPECT_FALSE(relate(box(-1, 10.001, 1, 11), com::Ptr<IGeometry>(line), kIntersects));
    // Its chord does not touch it except at the ends.
    com::Ptr<IGeometry> chord = shapeOf(CLSID_Polyline, {ringOf({{-10, 0}, {10, 0}}, CLSID_Path)});
    EXPECT_TRUE(relate(chord, com::Ptr<IGeometry>(line), kTouches));
}

TEST(Relation, EmptyGeometriesRelateToNothing)
{
    com::Ptr<IEnvelope> square = box(0, 0, 10, 10);
    com::Ptr<IPoint> empty = create<IPoint>(CLSID_Point);
    EXPECT_FALSE(relate(square, empty, kIntersects));
    EXPECT_FALSE(relate(empty, square, kWithin));
    EXPECT_FALSE(relate(square, empty, kEnvelopeIntersects));
    com::Ptr<IPoint> nanPoint = point(kNaN, 1);
    EXPECT_FALSE(relate(square, nanPoint, kIntersects));
}

TEST(Relation, BadRequestsAreRefused)
{
    com::Ptr<IPoint> p = point(1, 1);
    const std::vector<uint8_t> blob = stored(p);
    bool result = true;
    EXPECT_EQ(aoengine::relateShapes(p, blob.data(), blob.size(), kRelation, u"TFF", result), E_INVALIDARG);
    EXPECT_EQ(aoengine::relateShapes(p, blob.data(), blob.size(), kRelation, u"TFFFTFFFX", result),
              E_INVALIDARG);
    EXPECT_EQ(aoengine::relateShapes(p, blob.data(), blob.size(), kRelation, nullptr, result), E_INVALIDARG);
    EXPECT_EQ(aoengine::relateShapes(p, blob.data(), blob.size(), 42, nullptr, result), E_INVALIDARG);
    EXPECT_EQ(aoengine::relateShapes(nullptr, blob.data(), blob.size(), kIntersects, nullptr, result),
              E_POINTER);
    EXPECT_EQ(aoengine::relateShapes(p, blob.data(), 3, kIntersects, nullptr, result), E_INVALIDARG);
    EXPECT_FALSE(result);
}

}  // namespace

namespace {

// An arc stored with a central angle of many turns (a damaged record; the
// engine's own constructions keep it within a turn) is densified for the
// topology tests as two turns at most: its vertices follow the curve in short
// chords (spread over all the turns, each chord would cut across the circle
// and every chord cross the others, which made the simplicity test run out
// of memory), and the test finds the arc not simple.
TEST(Topology, AnArcOfManyTurnsIsTestedInBoundedWork)
{
    const auto arcLine = [](double central, bool elliptic) {
        aoengine::geom::Shape shape;
        shape.type = esriGeometryPolyline;
        aoengine::geom::Part part;
        aoengine::geom::Curve arc;
        arc.kind = elliptic ? aoengine::geom::CurveKind::EllipticArc : aoengine::geom::CurveKind::CircularArc;
        arc.cx = 0.0;
        arc.cy = 0.0;
        arc.semiMajor = 1000.0;
        arc.ratio = elliptic ? 0.5 : 1.0;
        arc.fromAngle = 0.0;
        arc.centralAngle = central;
        const double end = std::fmod(central, 2.0 * M_PI);
        part.vertices.push_back(aoengine::geom::Vertex{1000.0, 0.0});
        part.vertices.push_back(
            aoengine::geom::Vertex{1000.0 * std::cos(end), 1000.0 * std::sin(end) * arc.ratio});
        part.curves.push_back(arc);
        shape.parts.push_back(part);
        return shape;
    };
    for (const bool elliptic : {false, true}) {
        for (const double central : {65536.0, -65536.0, 1e12}) {
            std::vector<aoengine::geom::Vertex> vertices;
            aoengine::geom::densifySegment(arcLine(central, elliptic).parts[0].segment(0), 1e-6, vertices);
            EXPECT_LE(vertices.size(), 70000u) << central;
            // The curve's own vertices; the last is the end point the record
            // states, which a damaged elliptic arc need not reach.
            double longestChord = 0.0;
            for (size_t i = 1; i + 1 < vertices.size(); ++i)
                longestChord = std::max(longestChord, std::hypot(vertices[i].x - vertices[i - 1].x,
                                                                 vertices[i].y - vertices[i - 1].y));
            // Two turns of a radius of 1000 in 65,536 pieces: chords of 0.2.
            EXPECT_LT(longestChord, 1.0) << central << (elliptic ? " elliptic" : " circular");
            EXPECT_FALSE(aoengine::isSimpleShape(arcLine(central, elliptic), nullptr)) << central;
        }
        // Within two turns nothing changes: half a turn is simple.
        EXPECT_TRUE(aoengine::isSimpleShape(arcLine(M_PI, elliptic), nullptr));
    }
}

}  // namespace
