// The engine's shape encoding: every kind stored reads back equal, the
// header gives the envelope, and malformed blobs are refused.
#include "geometrytesting.h"

#include "arcobjects/engine/geometry/geometrybase.h"
#include "arcobjects/engine/geometry/shapecodec.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

using namespace geomtest;

namespace {

// Encodes and decodes with non-fatal checks, because a fatal ASSERT can't be used in a function
// that returns a value. After a failed decode the result may be null, so callers test it before
// use.
com::Ptr<IGeometry> roundTrip(IGeometry* g)
{
    std::vector<uint8_t> blob;
    EXPECT_EQ(aoengine::encodeShape(g, blob), S_OK);
    com::Ptr<IGeometry> back;
    EXPECT_EQ(aoengine::decodeShape(blob.data(), blob.size(), &back), S_OK);
    return back;
}

// The fatal check on the decoded shape leaves only this helper, not the test that called it, so a
// test that goes on using the shape needs a check of its own.
void expectRoundTrip(IGeometry* g)
{
    com::Ptr<IGeometry> back = roundTrip(g);
    ASSERT_TRUE(back);
    // The two types start out different, so getters that wrote nothing would not pass as a match.
    esriGeometryType a = esriGeometryNull, b = esriGeometryAny;
    g->get_GeometryType(&a);
    back->get_GeometryType(&b);
    EXPECT_EQ(a, b);
    EXPECT_TRUE(isEqual(g, back));
}

// Points are encoded straight from their vertex, lines and areas from their
// parts where they are; the bytes must be those of their shape model.
void expectModelBytes(IGeometry* g)
{
    // The model is taken from the live geometry, and the same shape is then written twice: once
    // straight from the geometry, once from the model. Comparing whole vectors catches a
    // difference in length as well as in any single byte.
    aoengine::geom::Shape model;
    ASSERT_TRUE(aoengine::exportShapeOf(g, model));
    std::vector<uint8_t> direct, fromModel;
    ASSERT_EQ(aoengine::encodeShape(g, direct), S_OK);
    aoengine::encodeShapeValue(model, fromModel);
    EXPECT_EQ(direct, fromModel);
}

TEST(ShapeCodec, PointsWithEveryAwareness)
{
    struct Case {
        bool z, m, id;
    };
    // The eight cases are all the combinations of the three flags.
    for (Case c : {Case{false, false, false}, Case{true, false, false}, Case{false, true, false},
                   Case{true, true, true}, Case{false, false, true}, Case{true, false, true},
                   Case{false, true, true}, Case{true, true, false}}) {
        // The point is given z, m and an ID in all the cases, whatever its flags. That way a case
        // with a flag off has a real value that must be dropped, not one that was missing from the
        // start.
        com::Ptr<IPoint> p = point(1.5, -2.25, 7.0, 0.125);
        com::Ptr<IZAware>(p)->put_ZAware(c.z ? VARIANT_TRUE : VARIANT_FALSE);
        com::Ptr<IMAware>(p)->put_MAware(c.m ? VARIANT_TRUE : VARIANT_FALSE);
        com::Ptr<IPointIDAware>(p)->put_PointIDAware(c.id ? VARIANT_TRUE : VARIANT_FALSE);
        p->put_ID(42);
        expectRoundTrip(p);
        expectModelBytes(p);
        com::Ptr<IGeometry> back = roundTrip(p);
        com::Ptr<IPoint> q(back);
        // Both start at 0, not NaN, so a getter that left its output alone would fail the cases
        // where the value should be missing.
        double z = 0, m = 0;
        q->get_Z(&z);
        q->get_M(&m);
        // Values the shape is not aware of are not stored.
        EXPECT_EQ(std::isnan(z), !c.z);
        EXPECT_EQ(std::isnan(m), !c.m);
    }
}

// Each layout of a part's vertices has a decoding of its own: every one
// reads back the values it stores, vertex by vertex, across parts.
TEST(ShapeCodec, LinesOfEveryAwarenessReadBackTheirVertices)
{
    for (int layout = 0; layout < 8; ++layout) {
        // The bits of the counter are the flags: 5 is binary 101, a line with z and IDs but no m.
        const bool z = layout & 1, m = layout & 2, id = layout & 4;
        SCOPED_TRACE(::testing::Message() << "z " << z << ", m " << m << ", id " << id);
        com::Ptr<IGeometryCollection> line = create<IGeometryCollection>(CLSID_Polyline);
        VARIANT none = missing();
        for (int part = 0; part < 2; ++part) {
            com::Ptr<IPointCollection> path = create<IPointCollection>(CLSID_Path);
            for (int i = 0; i < 3; ++i) {
                // k numbers the vertices across both parts, so a vertex read from the wrong part
                // or place shows up. The last one, part 1 and i 2, has k = 5: x 5, y 105, z 5.5, m
                // 50 and ID 6.
                const int k = 3 * part + i;
                com::Ptr<IPoint> p = point(k, 100 + k, 0.5 + k, 10.0 * k);
                // IDs start at 1 because 0 is what a line without IDs reads back; vertex 0 could
                // not tell the two apart otherwise.
                ASSERT_EQ(p->put_ID(k + 1), S_OK);
                ASSERT_EQ(path->AddPoint(p, &none, &none), S_OK);
            }
            ASSERT_EQ(line->AddGeometry(com::Ptr<IGeometry>(path), &none, &none), S_OK);
        }
        // Awareness is set after the vertices are in, so in a layout with a flag off the points
        // added did carry that value, and it must still read back as missing.
        ASSERT_EQ(com::Ptr<IZAware>(line)->put_ZAware(z ? VARIANT_TRUE : VARIANT_FALSE), S_OK);
        ASSERT_EQ(com::Ptr<IMAware>(line)->put_MAware(m ? VARIANT_TRUE : VARIANT_FALSE), S_OK);
        ASSERT_EQ(com::Ptr<IPointIDAware>(line)->put_PointIDAware(id ? VARIANT_TRUE : VARIANT_FALSE), S_OK);
        com::Ptr<IGeometry> back = roundTrip(com::Ptr<IGeometry>(line));
        ASSERT_TRUE(back);
        com::Ptr<IPointCollection> points(back);
        LONG n = 0;
        ASSERT_EQ(points->get_PointCount(&n), S_OK);
        // Fatal, since the loop below takes its bound from n and would pass without checking a
        // vertex if n were 0.
        ASSERT_EQ(n, 6);
        for (LONG k = 0; k < n; ++k) {
            com::Ptr<IPoint> p;
            ASSERT_EQ(points->get_Point(k, &p), S_OK);
            double x = kNaN, y = kNaN, pz = kNaN, pm = kNaN;
            // -1 matches neither expectation, so an ID that was never written fails with and
            // without ID awareness.
            LONG pid = -1;
            ASSERT_EQ(p->QueryCoords(&x, &y), S_OK);
            EXPECT_EQ(x, k);
            EXPECT_EQ(y, 100 + k);
            ASSERT_EQ(p->get_Z(&pz), S_OK);
            ASSERT_EQ(p->get_M(&pm), S_OK);
            ASSERT_EQ(p->get_ID(&pid), S_OK);
            if (z)
                EXPECT_EQ(pz, 0.5 + k);
            else
                EXPECT_TRUE(std::isnan(pz));
            if (m)
                EXPECT_EQ(pm, 10.0 * k);
            else
                EXPECT_TRUE(std::isnan(pm));
            // Missing z and m read back as NaN, but an ID is an integer and has no NaN, so a
            // missing one is 0.
            EXPECT_EQ(pid, id ? k + 1 : 0);
        }
    }
}

TEST(ShapeCodec, EmptyPointAndEnvelope)
{
    com::Ptr<IPoint> empty = create<IPoint>(CLSID_Point);
    expectRoundTrip(empty);
    expectModelBytes(empty);
    std::vector<uint8_t> blob;
    ASSERT_EQ(aoengine::encodeShape(empty, blob), S_OK);
    // The bounds start at 0 so that the NaN checked below must have come from the call.
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    // An empty shape is well formed and simply has no box: the answer is S_FALSE with NaN bounds,
    // distinct from the E_INVALIDARG given for a blob that can't be read.
    EXPECT_EQ(aoengine::shapeEnvelope(blob.data(), blob.size(), xmin, ymin, xmax, ymax), S_FALSE);
    EXPECT_TRUE(std::isnan(xmin));

    com::Ptr<IEnvelope> e = create<IEnvelope>(CLSID_Envelope);
    e->PutCoords(-1, -2, 3, 4);
    // The z range is set apart from the corners, so the comparison after the round trip covers an
    // envelope with z bounds and not just its four x and y values.
    e->put_ZMin(1);
    e->put_ZMax(9);
    expectRoundTrip(e);
}

TEST(ShapeCodec, EnvelopeFromTheHeader)
{
    // A point's box has no width or height, so both x bounds are 10 and both y bounds 20. The two
    // differ so that swapped axes would be noticed.
    com::Ptr<IPoint> p = point(10, 20);
    std::vector<uint8_t> blob;
    ASSERT_EQ(aoengine::encodeShape(p, blob), S_OK);
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    EXPECT_EQ(aoengine::shapeEnvelope(blob.data(), blob.size(), xmin, ymin, xmax, ymax), S_OK);
    EXPECT_EQ(xmin, 10);
    EXPECT_EQ(xmax, 10);
    EXPECT_EQ(ymin, 20);
    EXPECT_EQ(ymax, 20);
}

// A polyline of two parts holding every segment kind, with Z, M and IDs.
com::Ptr<IGeometry> curvedPolyline()
{
    com::Ptr<ISegmentCollection> line = create<ISegmentCollection>(CLSID_Polyline);
    VARIANT none = missing();
    com::Ptr<ILine> straight = create<ILine>(CLSID_Line);
    // The line ends where the circular arc begins, at (10, 0) with z 2 and m 20, so the two
    // segments share that vertex and stay in one part.
    straight->PutCoords(point(0, 0, 1, 10), point(10, 0, 2, 20));
    com::Ptr<ICircularArc> arc = create<ICircularArc>(CLSID_CircularArc);
    // The arc goes from (10, 0) over (15, 5) to (20, 0), half a circle of radius 5 round (15, 0).
    // The middle point only fixes the curve and does not become a vertex.
    com::Ptr<IConstructCircularArc>(arc)->ConstructThreePoints(point(10, 0, 2, 20), point(15, 5),
                                                               point(20, 0, 3, 30), VARIANT_FALSE);
    com::Ptr<IEllipticArc> ellipse = create<IEllipticArc>(CLSID_EllipticArc);
    // The rotation of 0.3 keeps the start of the ellipse off (20, 0), where the circular arc ends.
    // That gap is why this segment opens a new part; the count of three parts checked later rests
    // on it.
    ellipse->PutCoordsByAngle(VARIANT_TRUE, point(25, 0), kPi, -kPi / 2, 0.3, 5, 0.4);
    com::Ptr<IBezierCurve> bezier = create<IBezierCurve>(CLSID_BezierCurve);
    const com::Ptr<IPoint> controls[] = {point(100, 100, 5, 50), point(101, 103), point(104, 103),
                                         point(105, 100, 6, 60)};
    // PutCoords takes plain pointers. The controls array holds the references and has to outlive
    // the call.
    IPoint* raw[] = {controls[0], controls[1], controls[2], controls[3]};
    bezier->PutCoords(4, raw);
    for (ISegment* s :
         {com::Ptr<ISegment>(straight).GetInterfacePtr(), com::Ptr<ISegment>(arc).GetInterfacePtr()})
        EXPECT_EQ(line->AddSegment(s, &none, &none), S_OK);
    EXPECT_EQ(line->AddSegment(com::Ptr<ISegment>(ellipse), &none, &none), S_OK);
    EXPECT_EQ(line->AddSegment(com::Ptr<ISegment>(bezier), &none, &none), S_OK);
    com::Ptr<IZAware>(line)->put_ZAware(VARIANT_TRUE);
    com::Ptr<IMAware>(line)->put_MAware(VARIANT_TRUE);
    com::Ptr<IPointIDAware>(line)->put_PointIDAware(VARIANT_TRUE);
    com::Ptr<IPoint> p;
    // Vertex 1 is the joint of the line and the circular arc. Its ID is set on the point handed
    // out and then written back with UpdatePoint, after ID awareness is on.
    com::Ptr<IPointCollection>(line)->get_Point(1, &p);
    p->put_ID(9);
    com::Ptr<IPointCollection>(line)->UpdatePoint(1, p);
    return com::Ptr<IGeometry>(line);
}

TEST(ShapeCodec, EveryKindReadsBackEqual)
{
    // The order of this list matters: further down, positions 0, 1, 3 and 4 are picked as the
    // curved polyline, the polygon with a hole, the empty polyline and the empty polygon. A shape
    // added before them would shift those picks.
    std::vector<com::Ptr<IGeometry>> shapes;
    shapes.push_back(curvedPolyline());
    shapes.push_back(shapeOf(CLSID_Polygon, {square(0, 0, 10, 10, true), square(2, 2, 4, 4, false)}));
    com::Ptr<IPointCollection> multipoint = create<IPointCollection>(CLSID_Multipoint);
    VARIANT none = missing();
    // z is i while m is NaN, and only z awareness is turned on, so the multipoint stores one of
    // the two.
    for (int i = 0; i < 5; ++i)
        multipoint->AddPoint(point(i, i * i, i, kNaN), &none, &none);
    com::Ptr<IZAware>(multipoint)->put_ZAware(VARIANT_TRUE);
    shapes.push_back(com::Ptr<IGeometry>(multipoint));
    for (REFCLSID clsid : {CLSID_Polyline, CLSID_Polygon, CLSID_Multipoint, CLSID_MultiPatch})
        shapes.push_back(create<IGeometry>(clsid));  // empty shapes
    // Single segments and single parts go through the codec on their own here, just as created,
    // with no coordinates put into them.
    for (REFCLSID clsid : {CLSID_Line, CLSID_CircularArc, CLSID_EllipticArc, CLSID_BezierCurve, CLSID_Path,
                           CLSID_Ring, CLSID_TriangleStrip, CLSID_TriangleFan, CLSID_Triangles})
        shapes.push_back(create<IGeometry>(clsid));
    // A fan with vertices, beside the empty one from the loop, so a part type of a multipatch is
    // also read back with content.
    shapes.push_back(ringOf({{0, 0}, {1, 0}, {0, 1}}, CLSID_TriangleFan));
    for (const auto& g : shapes)
        expectRoundTrip(g);
    // Lines and areas, curved, empty and with every awareness, as their model.
    for (std::size_t i : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{4}})
        expectModelBytes(shapes[i]);
    // A shell, its hole and a second shell standing apart, with all three flags on, so the direct
    // writing of an area crosses several parts with its longest vertex layout.
    com::Ptr<IGeometry> aware = shapeOf(
        CLSID_Polygon, {square(0, 0, 10, 10, true), square(2, 2, 4, 4, false), square(20, 0, 25, 5, true)});
    ASSERT_EQ(com::Ptr<IZAware>(aware)->put_ZAware(VARIANT_TRUE), S_OK);
    ASSERT_EQ(com::Ptr<IMAware>(aware)->put_MAware(VARIANT_TRUE), S_OK);
    ASSERT_EQ(com::Ptr<IPointIDAware>(aware)->put_PointIDAware(VARIANT_TRUE), S_OK);
    expectModelBytes(aware);

    // The comparison sees a single changed measure.
    com::Ptr<IGeometry> line = shapes[0];
    EXPECT_EQ(count(line), 3);  // the elliptic arc and the Bezier curve start parts of their own
    com::Ptr<IGeometry> back = roundTrip(line);
    com::Ptr<IPoint> p;
    // Vertex 2 is the end of the circular arc, stored with m 30. Changing it to 31 must make the
    // shapes unequal; if the comparison overlooked measures, the round trips above would prove
    // less than they seem to.
    com::Ptr<IPointCollection>(back)->get_Point(2, &p);
    p->put_M(31);
    com::Ptr<IPointCollection>(back)->UpdatePoint(2, p);
    EXPECT_FALSE(isEqual(line, back));
}

TEST(ShapeCodec, MultipatchWithMaterialsNormalsAndTextureCoordinates)
{
    com::Ptr<IGeometryMaterialList> materials = create<IGeometryMaterialList>(CLSID_GeometryMaterialList);
    com::Ptr<IGeometryMaterial> red = create<IGeometryMaterial>(CLSID_GeometryMaterial);
    red->SetColor(1, 0, 0);
    red->put_Transparency(0.5);
    materials->AddMaterial(red);
    com::Ptr<IGeneralMultiPatchCreator> creator =
        create<IGeneralMultiPatchCreator>(CLSID_GeneralMultiPatchCreator);
    // Six points in two patches, with three texture points. These counts bound the indexes used
    // below: points 0 to 5, patches 0 and 1, texture points 0 to 2.
    ASSERT_EQ(creator->Init(6, 2, VARIANT_FALSE, VARIANT_FALSE, VARIANT_TRUE, 3, materials), S_OK);
    creator->SetPatchType(0, esriPatchTypeTriangles);
    creator->SetPatchType(1, esriPatchTypeTriangleStrip);
    creator->SetPatchPointIndex(0, 0);
    // A patch runs from its first point to the next patch's first, so patch 0 owns points 0 to 2
    // and patch 1 points 3 to 5.
    creator->SetPatchPointIndex(1, 3);
    creator->SetPatchTexturePointIndex(0, 0);
    // 3 equals the number of texture points, so patch 1 starts past the last one and has none. The
    // multipatch thus mixes a textured patch with an untextured one.
    creator->SetPatchTexturePointIndex(1, 3);
    creator->SetMaterialIndex(0, 0);
    com::Ptr<IVector3D> n = create<IVector3D>(CLSID_Vector3D);
    // The components give a vector of length 1, as 0.36 + 0.64 = 1.
    n->SetComponents(0, 0.6, 0.8);
    for (LONG j = 0; j < 6; ++j) {
        WKSPointZ p{double(j), double(j % 2), 0.5 * j};
        creator->SetWKSPointZ(j, &p);
        // Only the points of patch 0 get texture coordinates and a normal; the points of patch 1
        // are left without, so both kinds must survive the encoding.
        if (j < 3) {
            WKSPoint st{0.1 * j, 0.2 * j};
            creator->SetTextureWKSPoint(j, &st);
            creator->SetNormal(j, n);
        }
    }
    com::Ptr<IMultiPatch> mp;
    ASSERT_EQ(creator->CreateMultiPatch(&mp), S_OK);
    expectRoundTrip(mp);
}

TEST(ShapeCodec, MalformedBlobsAreRefused)
{
    com::Ptr<IPoint> p = point(1, 2);
    std::vector<uint8_t> blob;
    ASSERT_EQ(aoengine::encodeShape(p, blob), S_OK);
    com::Ptr<IGeometry> back;
    // Every truncation fails cleanly.
    for (std::size_t n = 0; n < blob.size(); ++n)
        EXPECT_EQ(aoengine::decodeShape(blob.data(), n, &back), E_INVALIDARG) << n;
    // A trailing byte, a wrong magic, an unknown type.
    std::vector<uint8_t> longer = blob;
    // The value must end exactly where its content does: one byte too many is refused just like
    // one too few.
    longer.push_back(0);
    EXPECT_EQ(aoengine::decodeShape(longer.data(), longer.size(), &back), E_INVALIDARG);
    std::vector<uint8_t> bad = blob;
    bad[0] = 'X';
    EXPECT_EQ(aoengine::decodeShape(bad.data(), bad.size(), &back), E_INVALIDARG);
    bad = blob;
    // Byte 4 holds the geometry type, and 99 is none that the decoder knows.
    bad[4] = 99;
    EXPECT_EQ(aoengine::decodeShape(bad.data(), bad.size(), &back), E_INVALIDARG);
    EXPECT_EQ(aoengine::decodeShape(nullptr, 0, &back), E_INVALIDARG);
    double xmin, ymin, xmax, ymax;
    // Ten bytes are less than the 41-byte header, so the envelope can't be read although the blob
    // itself is good. The bounds are left unset because only the return code is looked at.
    EXPECT_EQ(aoengine::shapeEnvelope(blob.data(), 10, xmin, ymin, xmax, ymax), E_INVALIDARG);
    // A null geometry is the caller's error rather than bad data, hence E_POINTER and not
    // E_INVALIDARG.
    EXPECT_EQ(aoengine::encodeShape(nullptr, blob), E_POINTER);
}

// A point's value has one layout: any change of its counts, flags or
// length is refused, and a change of its vertex only moves the point.
TEST(ShapeCodec, APointsValueIsReadOnlyInItsOwnLayout)
{
    // Offsets into the value: the part count follows the 41-byte header, the vertex count comes
    // four bytes later and the first vertex four bytes after that. They must move along with any
    // change of the encoding.
    constexpr std::size_t kParts = 41, kVertices = 45, kVertex = 49;
    com::Ptr<IPoint> p = point(1.5, -2.25, 7.0, 0.125);
    com::Ptr<IZAware>(p)->put_ZAware(VARIANT_TRUE);
    std::vector<uint8_t> blob;
    ASSERT_EQ(aoengine::encodeShape(p, blob), S_OK);
    // With z the point has three doubles, then four bytes for its curves: 49 + 24 + 4 = 77. The
    // cases below rely on this length, so a mismatch stops the test here.
    ASSERT_EQ(blob.size(), kVertex + 3 * 8 + 4);
    struct Case {
        const char* what;
        std::size_t at;
        uint8_t value;
    };
    // Each case changes one byte and leaves the length at 77. Flag 1 is z and 2 is m: turning m on
    // calls for 85 bytes, eight more than there are, and turning z off needs only 69, leaving
    // eight over. Either way flags and length disagree, and the value is refused.
    const Case refused[] = {
        {"no part", kParts, 0},
        {"two parts", kParts, 2},
        {"no vertex", kVertices, 0},
        {"two vertices", kVertices, 2},
        {"a curve", blob.size() - 4, 1},
        {"an unknown flag", 8, 1 | 8},
        {"M without its bytes", 8, 1 | 2},
        {"Z lost, bytes left over", 8, 0},
        {"another version", 3, 2},
    };
    com::Ptr<IGeometry> back;
    for (const Case& c : refused) {
        // A fresh copy for each case, so that a refusal is due to that one byte and not to an
        // earlier change.
        std::vector<uint8_t> bad = blob;
        bad[c.at] = c.value;
        EXPECT_EQ(aoengine::decodeShape(bad.data(), bad.size(), &back), E_INVALIDARG) << c.what;
    }
    std::vector<uint8_t> moved = blob;
    const double x = 9.75;
    // Offset 49 is no multiple of 8, so the double is copied in with memcpy instead of being
    // written through a pointer. Only x in the vertex changes; the header still holds the old box,
    // and decoding accepts the value all the same.
    std::memcpy(moved.data() + kVertex, &x, sizeof x);
    ASSERT_EQ(aoengine::decodeShape(moved.data(), moved.size(), &back), S_OK);
    double gotX = 0, gotY = 0, gotZ = 0;
    com::Ptr<IPoint> q(back);
    ASSERT_TRUE(q);
    q->QueryCoords(&gotX, &gotY);
    q->get_Z(&gotZ);
    EXPECT_EQ(gotX, 9.75);
    // y and z must come back untouched, which shows that the eight bytes replaced were x alone.
    EXPECT_EQ(gotY, -2.25);
    EXPECT_EQ(gotZ, 7.0);
}

TEST(ShapeCodec, HugeCountsDoNotAllocate)
{
    com::Ptr<IPoint> p = point(1, 2);
    std::vector<uint8_t> blob;
    ASSERT_EQ(aoengine::encodeShape(p, blob), S_OK);
    // The part count follows the 41-byte header; claim four billion parts.
    for (int i = 0; i < 4; ++i)
        blob[41 + i] = 0xFF;
    com::Ptr<IGeometry> back;
    // The claimed count, 4294967295, can't fit in the few bytes that follow it. It has to be held
    // against the bytes left before room is made for the parts.
    EXPECT_EQ(aoengine::decodeShape(blob.data(), blob.size(), &back), E_INVALIDARG);
}

// A polygon's header box is written with its vertices: it must be the box
// of the vertices that have x and y, added one by one, bit for bit (a -0
// bound is not a +0 one), with every awareness.
TEST(ShapeCodec, AnAreasHeaderHoldsTheBoxOfItsVerticesWithXAndY)
{
    using aoengine::geom::Part;
    using aoengine::geom::Vertex;
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // Builds a part straight from coordinate pairs, with no check or closing of the ring, so that
    // vertices with NaN or infinity reach the encoder as given.
    const auto part = [](std::vector<std::pair<double, double>> points) {
        Part p;
        for (const auto& [x, y] : points) {
            Vertex v;
            v.x = x;
            v.y = y;
            // z and m are derived from x and y so that they vary by vertex. Where x or y is NaN
            // both become NaN too.
            v.z = x + y;
            v.m = x - y;
            v.id = 7;
            p.vertices.push_back(v);
        }
        // The curves come last because their number follows from the vertices: one default Curve
        // for each segment.
        p.curves.assign(p.segmentCount(), aoengine::geom::Curve{});
        return p;
    };
    struct Case {
        const char* what;
        std::vector<Part> parts;
    };
    // The vertex at x 50 has no y and must not widen the box, so xmax there is 5. In the case
    // after it the first part adds nothing, and the box is that of the second part, from (1, 1) to
    // (2, 2).
    const Case cases[] = {
        {"a square and its hole",
         {part({{0, 0}, {0, 9}, {9, 9}, {9, 0}, {0, 0}}), part({{2, 2}, {4, 2}, {4, 4}, {2, 2}})}},
        {"a vertex without y beyond the rest", {part({{0, 0}, {0, 5}, {50, kNaN}, {5, 0}, {0, 0}})}},
        {"a part of vertices without x",
         {part({{kNaN, 1}, {kNaN, 2}}), part({{1, 1}, {2, 1}, {1, 2}, {1, 1}})}},
        {"-0 in one part, +0 in the next",
         {part({{-0.0, -0.0}, {-0.0, 3}, {3, -0.0}, {-0.0, -0.0}}), part({{0.0, 0.0}, {1, 0.0}, {0.0, 1}})}},
        {"an infinite x", {part({{-kInf, 0}, {1, 1}, {2, 0}})}},
    };
    for (const Case& c : cases)
        for (int flags = 0; flags < 8; ++flags) {
            SCOPED_TRACE(std::string(c.what) + ", awareness " + std::to_string(flags));
            aoengine::geom::Shape shape;
            shape.type = esriGeometryPolygon;
            shape.zAware = flags & 1;
            shape.mAware = flags & 2;
            shape.idAware = flags & 4;
            shape.parts = c.parts;
            // The reference box is fed vertex by vertex in stored order. Order counts for the
            // zeros: -0 and +0 compare equal, so which of them remains as a bound depends on which
            // came first and how ties are settled.
            aoengine::geom::Box expected;
            for (const Part& p : c.parts)
                for (const Vertex& v : p.vertices)
                    expected.add(v.x, v.y);
            std::vector<uint8_t> model, direct;
            aoengine::encodeShapeValue(shape, model);
            com::Ptr<IGeometry> polygon;
            // The polygon is made by decoding the model's own bytes, so encoding it again has to
            // give those bytes back exactly.
            ASSERT_EQ(aoengine::decodeShape(model.data(), model.size(), &polygon), S_OK);
            ASSERT_EQ(aoengine::encodeShape(polygon, direct), S_OK);
            EXPECT_EQ(direct, model);
            // The box a row asks for when the shape is put is kept, and
            // written again as it was measured.
            com::Ptr<IEnvelope> envelope;
            // Asked for between the two encodings on purpose: the first had to measure the box
            // itself, the second runs with the envelope already asked for, and both must write the
            // same header.
            ASSERT_EQ(polygon->get_Envelope(&envelope), S_OK);
            std::vector<uint8_t> again;
            ASSERT_EQ(aoengine::encodeShape(polygon, again), S_OK);
            EXPECT_EQ(again, model);
            double box[4];
            (void)aoengine::shapeEnvelope(direct.data(), direct.size(), box[0], box[1], box[2], box[3]);
            const double want[4] = {expected.xmin, expected.ymin, expected.xmax, expected.ymax};
            // Compared as raw bytes because == would take -0 for +0.
            EXPECT_EQ(std::memcmp(box, want, sizeof box), 0);
        }
}

// The box kept when a row asked for the envelope is not written once the
// shape changed, through the polygon or through a ring it handed out.
TEST(ShapeCodec, AKeptBoxIsNotWrittenAfterTheShapeChanges)
{
    struct Case {
        const char* what;
        // The change returns nothing, which lets the lambdas below use fatal checks; such a check
        // ends only the lambda.
        std::function<void(IGeometry*)> change;
    };
    // The first three changes push the box outward: to x -5 and y 20, to (30, 30) and to (50, 50).
    // The last shrinks it, leaving only the hole from (2, 2) to (4, 4), so a box that could merely
    // grow would fail there.
    const Case cases[] = {
        {"a vertex moved through the polygon",
         [](IGeometry* g) { EXPECT_EQ(com::Ptr<IPointCollection>(g)->UpdatePoint(1, point(-5, 20)), S_OK); }},
        {"a vertex moved through a ring handed out",
         [](IGeometry* g) {
             com::Ptr<IGeometry> ring;
             // The ring is changed and not put back, so the polygon has to learn of the change
             // through the ring it handed out.
             ASSERT_EQ(com::Ptr<IGeometryCollection>(g)->get_Geometry(0, &ring), S_OK);
             EXPECT_EQ(com::Ptr<IPointCollection>(ring)->UpdatePoint(2, point(30, 30)), S_OK);
         }},
        {"a ring added",
         [](IGeometry* g) {
             VARIANT none = missing();
             EXPECT_EQ(
                 com::Ptr<IGeometryCollection>(g)->AddGeometry(square(40, 40, 50, 50, true), &none, &none),
                 S_OK);
         }},
        {"the shell removed",
         [](IGeometry* g) { EXPECT_EQ(com::Ptr<IGeometryCollection>(g)->RemoveGeometries(0, 1), S_OK); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        com::Ptr<IGeometry> polygon =
            shapeOf(CLSID_Polygon, {square(0, 0, 10, 10, true), square(2, 2, 4, 4, false)});
        com::Ptr<IEnvelope> before;
        // This call makes the polygon keep its box. Without it there would be nothing outdated to
        // write, and the test would show nothing.
        ASSERT_EQ(polygon->get_Envelope(&before), S_OK);
        c.change(polygon);
        expectModelBytes(polygon);
        std::vector<uint8_t> blob;
        ASSERT_EQ(aoengine::encodeShape(polygon, blob), S_OK);
        double xmin, ymin, xmax, ymax, want[4];
        ASSERT_EQ(aoengine::shapeEnvelope(blob.data(), blob.size(), xmin, ymin, xmax, ymax), S_OK);
        com::Ptr<IEnvelope> after;
        // The new envelope is asked for only after the encoding, so the header can't have been
        // filled from a box this call measured.
        ASSERT_EQ(polygon->get_Envelope(&after), S_OK);
        ASSERT_EQ(after->QueryCoords(&want[0], &want[1], &want[2], &want[3]), S_OK);
        EXPECT_EQ(xmin, want[0]);
        EXPECT_EQ(ymin, want[1]);
        EXPECT_EQ(xmax, want[2]);
        EXPECT_EQ(ymax, want[3]);
    }
}

}  // namespace
