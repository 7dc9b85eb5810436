// The compound converter: multipoints, polylines of several parts,
// polygons with holes and multipatch triangles read into host geometry and
// feature coordinates (whole or split), and written back part by part.
#include "geometry/geodbcompoundgeometry.h"

#include "core/tabledescription.h"

#include "segmenttesting.h"

#include "arcobjects/annotation.h"
#include "arcobjects/geometrymultipatch.h"
#include "com/fault.h"

#include <functional>
#include <memory>

using namespace segtest;

namespace {

using XY = std::pair<double, double>;

// Builds a point collection of the given class and hands it back as a geometry. With m set, the
// points take measures counting up by one from it, so five points from 1.0 carry 1 to 5; without
// it they carry none.
com::Ptr<IGeometry> pointsInto(CLSID clsid, std::initializer_list<XY> xy, std::optional<double> m = {})
{
    com::Ptr<IPointCollection> points = create<IPointCollection>(clsid);
    double measure = m.value_or(0);
    for (auto [x, y] : xy)
        points->AddPoint(point(x, y, {}, m ? std::optional<double>(measure++) : std::nullopt), nullptr,
                         nullptr);
    return com::Ptr<IGeometry>(points);
}

// Assembles rings, paths or triangle sets into one shape, in list order. hasM only marks the shape
// as measure aware; the measures themselves must already be on the points of the parts.
com::Ptr<IGeometry> shapeOfParts(CLSID clsid, std::initializer_list<com::Ptr<IGeometry>> parts,
                                 bool hasM = false)
{
    com::Ptr<IGeometryCollection> shape = create<IGeometryCollection>(clsid);
    com::Ptr<IMAware>(shape)->put_MAware(hasM ? VARIANT_TRUE : VARIANT_FALSE);
    for (const auto& p : parts)
        EXPECT_EQ(shape->AddGeometry(p, nullptr, nullptr), S_OK);
    return com::Ptr<IGeometry>(shape);
}

// Exterior rings run clockwise, holes counter-clockwise.
com::Ptr<IGeometry> square(double x0, double y0, double size, bool exterior, std::optional<double> m = {})
{
    // Both windings list five points, the last repeating the first, which is where the multiples
    // of five in the expected vertex counts come from. With measures the closing point gets its
    // own number: from 1.0 the ring starts at 1 and closes at 5.
    if (exterior)
        return pointsInto(CLSID_Ring,
                          {{x0, y0}, {x0, y0 + size}, {x0 + size, y0 + size}, {x0 + size, y0}, {x0, y0}}, m);
    return pointsInto(CLSID_Ring,
                      {{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}, {x0, y0}}, m);
}

// Shared ground of the reading tests, and of the writing tests that derive from it. Geometries
// obtained through tools or from a reader are given back with tools.releaseGeometry.
class CompoundGeometry : public HostTest {
protected:
    orxhost::GeometryTools& tools = orxhost::geometryTools();

    // Makes a reader that is already bound to its source, so each test starts at the read call. A
    // nonzero split asks for one piece per feature read instead of the whole shape at once.
    std::unique_ptr<GeodbCompoundGeometry> reader(com::Ptr<IGeometry> shape, esriGeometryType type,
                                                  uint32_t split = 0)
    {
        auto r = std::make_unique<GeodbCompoundGeometry>(&log, split, 0, &settings);
        EXPECT_EQ(r->setSourceGeometry(shape, type), 0u);
        return r;
    }
};

TEST_F(CompoundGeometry, MultipointsReadAsPointsOrMultipoints)
{
    // The number of points alone decides the kind: one point comes back as a plain point, three as
    // a multipoint with three parts.
    struct Case {
        std::initializer_list<XY> points;
        int kind;
    } cases[] = {{{{1, 2}}, kORXPoint}, {{{1, 2}, {3, 4}, {5, 6}}, kORXMultiPoint}};
    for (const Case& c : cases) {
        IORXGeometry* geometry = nullptr;
        GeodbNameValueList pairs;
        // The reader is a temporary that ends with this statement, while the geometry it returned
        // is still used below. The caller therefore owns the result and releases it.
        ASSERT_EQ(reader(pointsInto(CLSID_Multipoint, c.points), esriGeometryMultipoint)
                      ->readGeometry(geometry, pairs),
                  0u);
        ASSERT_NE(geometry, nullptr);
        EXPECT_TRUE(geometry->isKind(c.kind));
        if (c.kind == kORXMultiPoint) {
            // The kind is cast to its aggregate base to count parts; the single point is left out
            // since it was read as no aggregate.
            EXPECT_EQ(static_cast<IORXAggregate*>(geometry->castTo(kORXAggregate))->partCount(), 3u);
        }
        tools.releaseGeometry(geometry);
    }
    // An empty multipoint is no error: the read returns 0 and leaves the pointer null. This
    // differs from a polyline without parts, which yields a geometry object of the null kind.
    IORXGeometry* none = nullptr;
    GeodbNameValueList pairs;
    auto empty = reader(create<IGeometry>(CLSID_Multipoint), esriGeometryMultipoint);
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_EQ(empty->readGeometry(none, pairs), 0u);
    EXPECT_EQ(none, nullptr);
}

TEST_F(CompoundGeometry, PolylineWithoutPartsIsAnEmptyGeometry)
{
    // The table name set here is the parameter expected in the warning below, which shows that the
    // reader takes it from the settings.
    settings.currentTableName = ORXObsoleteStringImp("Roads");
    IORXGeometry* geometry = nullptr;
    GeodbNameValueList pairs;
    // The read succeeds although there is nothing to convert. The caller gets an object to
    // release, and the warning is the only sign that the shape had no parts.
    ASSERT_EQ(reader(create<IGeometry>(CLSID_Polyline), esriGeometryPolyline)->readGeometry(geometry, pairs),
              0u);
    ASSERT_NE(geometry, nullptr);
    EXPECT_TRUE(geometry->isKind(kORXNull));
    EXPECT_TRUE(orxhost::test::logged(log, 402414, kORXWarning, {"Roads"}));
    tools.releaseGeometry(geometry);
}

TEST_F(CompoundGeometry, PolygonsWithHolesAndIslands)
{
    // Two exterior rings, the first with one hole.
    com::Ptr<IGeometry> shape =
        shapeOfParts(CLSID_Polygon, {square(0, 0, 10, true), square(2, 2, 3, false), square(20, 0, 5, true)});
    IORXGeometry* geometry = nullptr;
    GeodbNameValueList pairs;
    ASSERT_EQ(reader(shape, esriGeometryPolygon)->readGeometry(geometry, pairs), 0u);
    // The cast gives another view of the same object, so only geometry is released at the end, not
    // areas as well.
    auto* areas = static_cast<IORXAggregate*>(geometry->castTo(kORXMultiArea));
    ASSERT_NE(areas, nullptr);
    // Three rings give two parts, because the hole joins the exterior ring around it. Only the
    // first part is a donut; the square at x = 20 stays a simple area.
    ASSERT_EQ(areas->partCount(), 2u);
    EXPECT_TRUE(areas->getPart(0)->isKind(kORXDonut));
    EXPECT_FALSE(areas->getPart(1)->isKind(kORXDonut));
    tools.releaseGeometry(geometry);

    orxhost::HostFeature feature;
    // A second reader takes the same shape through the feature path. It is kept in a variable
    // because its exhausted state is asked for after the read.
    auto into = reader(shape, esriGeometryPolygon);
    ASSERT_EQ(into->readGeometryIntoFeature(feature), 0u);
    // Without splitting, one read consumes the whole shape.
    EXPECT_EQ(into->isExhausted(), 1u);
    EXPECT_EQ(feature.getGeometryType(), kORXFeatureAggregate);
    EXPECT_EQ(attribute(feature, "geodb_type"), "geodb_polygon");
    // Three rings of five vertices each, closing vertices included, make 15 coordinates.
    EXPECT_EQ(feature.numCoords(), 15u);
}

TEST_F(CompoundGeometry, MeasuresOfRingsJoinInRingOrder)
{
    // The exterior ring is numbered 1 to 5 and the hole 5 to 9. The overlap at 5 is deliberate:
    // the text must hold it twice, once for the end of the first ring and once for the start of
    // the second.
    com::Ptr<IGeometry> shape =
        shapeOfParts(CLSID_Polygon, {square(0, 0, 10, true, 1.0), square(2, 2, 3, false, 5.0)}, true);
    orxhost::HostFeature feature;
    ASSERT_EQ(reader(shape, esriGeometryPolygon)->readGeometryIntoFeature(feature), 0u);
    EXPECT_EQ(feature.getGeometryType(), kORXFeatureDonut);
    EXPECT_EQ(attribute(feature, "geodb_measures"), "1,2,3,4,5,5,6,7,8,9");
}

// One exterior ring reads straight into a feature that holds nothing of its
// own, and through a scratch feature otherwise; both end alike.
TEST_F(CompoundGeometry, OneExteriorRingReadsAlikeWhateverTheFeatureHeld)
{
    com::Ptr<IGeometry> shape =
        shapeOfParts(CLSID_Polygon, {square(0, 0, 10, true, 1.0), square(2, 2, 3, false, 5.0)}, true);
    // The expected vertices: the exterior ring clockwise from (0, 0), then the hole
    // counter-clockwise from (2, 2), each closed by its own first point.
    const std::vector<XY> ring = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0},
                                  {2, 2}, {5, 2},  {5, 5},   {2, 5},  {2, 2}};
    // Each case puts the feature into a state before the read. Dimension is what the feature
    // should report afterwards: it stays 3 where it was raised to 3 beforehand, even though the
    // shape has no Z, and is 2 otherwise.
    struct Case {
        const char* held;
        std::function<void(orxhost::HostFeature&)> prepare;
        int32_t dimension;
    } cases[] = {
        {"nothing", [](orxhost::HostFeature&) {}, 2},
        {"coordinates", [](orxhost::HostFeature& f) { f.addCoordinate(7, 7, 0); }, 2},
        {"measures", [](orxhost::HostFeature& f) { f.setAttribute("geodb_measures", "7,8"); }, 2},
        {"a Z", [](orxhost::HostFeature& f) { f.setDimension(3); }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        orxhost::HostFeature feature;
        c.prepare(feature);
        // The outcome has to be the same for every state: what the feature held in coordinates or
        // measures is replaced, not added to.
        ASSERT_EQ(reader(shape, esriGeometryPolygon)->readGeometryIntoFeature(feature), 0u);
        EXPECT_EQ(feature.getGeometryType(), kORXFeatureDonut);
        EXPECT_EQ(feature.getDimension(), c.dimension);
        EXPECT_EQ(attribute(feature, "geodb_type"), "geodb_polygon");
        EXPECT_EQ(attribute(feature, "geodb_measures"), "1,2,3,4,5,5,6,7,8,9");
        // Ten coordinates, not eleven: the vertex (7, 7) of the second case must be gone. The
        // count is asserted first because the loop below indexes the feature by the length of
        // ring.
        ASSERT_EQ(feature.numCoords(), ring.size());
        for (uint32_t i = 0; i < ring.size(); ++i)
            EXPECT_EQ(XY(feature.getXCoordinate(i), feature.getYCoordinate(i)), ring[i]) << i;
    }
}

// A ring read that fails part way leaves the feature as it was found.
TEST_F(CompoundGeometry, AFailedRingReadLeavesTheFeatureAsItWas)
{
    com::Ptr<IGeometry> shape =
        shapeOfParts(CLSID_Polygon, {square(0, 0, 10, true, 1.0), square(2, 2, 3, false, 5.0)}, true);
    // The number of calls to let through before the failure. With 2 the fault strikes after some
    // end points have been read, with 0 at the first request for the interior rings, so two
    // different stages of the read are interrupted.
    struct Case {
        const char* fault;
        int passing;
    } cases[] = {{"ICurve::get_ToPoint", 2}, {"IPolygon2::QueryInteriorRingsEx", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        orxhost::HostFeature feature;
        // An attribute that has nothing to do with the geometry; it has to survive the failed read
        // untouched.
        feature.setAttribute("NAME", "Lake");
        // The reader is bound to its shape before the fault is armed, so that calls made while
        // setting the source neither use up the passing count nor fail in its place.
        auto polygon = reader(shape, esriGeometryPolygon);
        com::faults().armAfter(c.fault, c.passing, E_FAIL, u"refused");
        EXPECT_EQ(polygon->readGeometryIntoFeature(feature), 1u);
        // Disarmed before the checks, so that neither they nor the next case meet a leftover
        // fault.
        com::faults().reset();
        // No trace of the vertices or measures read before the failure may remain: no coordinates,
        // no geometry type, the default dimension and neither of the two geodb attributes.
        EXPECT_EQ(feature.numCoords(), 0u);
        EXPECT_EQ(feature.getGeometryType(), kORXFeatureNone);
        EXPECT_EQ(feature.getDimension(), 2);
        EXPECT_EQ(attribute(feature, "geodb_type"), "<absent>");
        EXPECT_EQ(attribute(feature, "geodb_measures"), "<absent>");
        EXPECT_EQ(attribute(feature, "NAME"), "Lake");
    }
}

TEST_F(CompoundGeometry, RingsOfAPolygonWithoutExteriorRingsAreAllRead)
{
    // A ring that touches itself at its start (0-1-2-0-3-0) is not simple:
    // the polygon reports no exterior rings and the host builds the
    // polygons from every ring; no vertex or measure is lost.
    com::Ptr<IGeometry> ring =
        pointsInto(CLSID_Ring, {{0, 0}, {0, 5}, {5, 5}, {0, 0}, {-5, -5}, {0, 0}}, 10.0);
    // The ring that touches itself has six points measured 10 to 15, the plain square five
    // measured 20 to 24. The gap between the two ranges makes it visible in the text which ring a
    // measure came from.
    com::Ptr<IGeometry> shape = shapeOfParts(CLSID_Polygon, {ring, square(20, 20, 1, true, 20.0)}, true);
    orxhost::HostFeature feature;
    ASSERT_EQ(reader(shape, esriGeometryPolygon)->readGeometryIntoFeature(feature), 0u);
    EXPECT_EQ(attribute(feature, "geodb_type"), "geodb_polygon");
    // Six and five vertices, so every one of both rings arrived.
    EXPECT_EQ(feature.numCoords(), 11u);
    EXPECT_EQ(attribute(feature, "geodb_measures"), "10,11,12,13,14,15,20,21,22,23,24");
}

TEST_F(CompoundGeometry, SplitReadingCountsPiecesOverTheWholeShape)
{
    // A quarter circle of radius 5 around (x, 5), from (x, 0) counter-clockwise to (x + 5, 5). The
    // end points are chosen to meet the lines beside it: arc(0) runs from (0, 0) to (5, 5).
    auto arc = [](double x) {
        return circularArc(point(x, 5), point(x, 0), point(x + 5, 5), esriArcCounterClockwise);
    };
    // Collects segments into one path in the order given. Each segment has to start where the one
    // before it ends, which the coordinates below take care of.
    auto pathOf = [](std::initializer_list<com::Ptr<ISegment>> segments) {
        com::Ptr<ISegmentCollection> path = create<ISegmentCollection>(CLSID_Path);
        for (const auto& s : segments)
            path->AddSegment(s, nullptr, nullptr);
        return com::Ptr<IGeometry>(path);
    };
    // Two separate paths: line, arc, line, and then line, arc. The second starts at x = 50, away
    // from the end of the first at (9, 9).
    com::Ptr<IGeometry> shape = shapeOfParts(
        CLSID_Polyline, {pathOf({line(point(-5, 0), point(0, 0)), arc(0), line(point(5, 5), point(9, 9))}),
                         pathOf({line(point(50, 0), point(60, 0)), arc(60)})});
    // The same reader serves all the reads below, since it remembers which piece comes next.
    auto split = reader(shape, esriGeometryPolyline, 1);
    EXPECT_NE(split->hasNonLinearSegments(), 0);
    std::vector<std::string> types;
    // The limit of ten keeps a reader that never reports itself exhausted from looping forever;
    // five pieces are expected.
    for (int i = 0; i < 10 && !split->isExhausted(); ++i) {
        orxhost::HostFeature feature;
        ASSERT_EQ(split->readGeometryIntoFeature(feature), 0u);
        // The index counts over the whole shape and does not restart with a path: the line that
        // opens the second path is piece 3, not 0.
        EXPECT_EQ(attribute(feature, "geodb_segment_index"), std::to_string(i));
        // Arcs too name the line as the original geometry, because it describes the shape the
        // piece was cut from and not the piece.
        EXPECT_EQ(attribute(feature, "geodb_original_geometry"), "line");
        types.push_back(attribute(feature, "geodb_type"));
    }
    // Two polylines stand side by side in the middle: the last piece of the first path and the
    // first of the second. They stay apart although both are straight.
    EXPECT_EQ(types, (std::vector<std::string>{"geodb_polyline", "geodb_arc", "geodb_polyline",
                                               "geodb_polyline", "geodb_arc"}));
}

TEST_F(CompoundGeometry, TrianglesNotInThreesFailAfterTheWholeOnes)
{
    com::Ptr<IPointCollection> triangles = create<IPointCollection>(CLSID_Triangles);
    // Seven points make two whole triangles and leave one point over. The y value alternates
    // between 0 and 1 so that three neighbours never lie on one line.
    for (int i = 0; i < 7; ++i)
        triangles->AddPoint(point(i, i % 2, 1.0), nullptr, nullptr);
    com::Ptr<IGeometry> shape = shapeOfParts(CLSID_MultiPatch, {com::Ptr<IGeometry>(triangles)});
    IORXGeometry* geometry = nullptr;
    GeodbNameValueList pairs;
    // The two whole triangles do not rescue the read: the status is 1, no geometry is handed out
    // and the error is logged.
    EXPECT_EQ(reader(shape, esriGeometryMultiPatch)->readGeometry(geometry, pairs), 1u);
    EXPECT_EQ(geometry, nullptr);
    EXPECT_TRUE(orxhost::test::loggedNumber(log, 402406, kORXError));
}

// Adds what writing needs: a table description and feature buffers from a real geodatabase. The
// written shape is read back from the buffer, so the tests check what was stored and not just the
// status.
class CompoundWriting : public CompoundGeometry {
protected:
    // The writers get its address, not a copy of their own from the tests, so a test sets hasZ
    // here before it makes its writer.
    TableDescription description;

    // Takes one feature through the whole write: new buffer, writer bound to it, parts written,
    // shape fetched back from the buffer. A test for a refusal passes the status it expects.
    com::Ptr<IGeometry> writeFeature(esriGeometryType type, IORXFeature& feature, uint32_t expected = 0)
    {
        com::Ptr<IFeatureBuffer> buffer = featureBuffer(type);
        GeodbCompoundGeometry writer(&log, &description, 0, nullptr);
        EXPECT_EQ(writer.setTargetFeatureBuffer(buffer, type), 0u);
        EXPECT_EQ(writer.writeFeatureGeometryParts(feature), expected);
        com::Ptr<IGeometry> shape;
        buffer->get_Shape(&shape);
        return shape;
    }

    // Every call makes a new feature class, so a test can ask for buffers of several types. hasZ
    // must agree with description.hasZ, which is set separately by the test.
    com::Ptr<IFeatureBuffer> featureBuffer(esriGeometryType type, bool hasZ = false)
    {
        // The geodatabase is made on first use and then shared by all buffers of the test, so
        // tests that need none do not pay for it.
        if (!workspace_)
            workspace_ = makeGeodatabase(dir_.path());
        // The counter keeps the class names apart within the one workspace: Shapes1, Shapes2 and
        // so on.
        const std::u16string name = u"Shapes" + u16(std::to_string(++classes_));
        com::Ptr<IFeatureClass> fc = makeFeatureClass(workspace_, name, {type, hasZ});
        com::Ptr<IFeatureBuffer> buffer;
        fc->CreateFeatureBuffer(&buffer);
        return buffer;
    }

    // Declared before workspace_, and so destroyed after it: the workspace pointer is let go while
    // the directory object still exists.
    TempDir dir_;
    com::Ptr<IWorkspace> workspace_;
    int classes_ = 0;
};

// Counts the rings or paths of a shape. The shape must be a geometry collection; a multipoint is
// counted through IPointCollection instead.
LONG partCountOf(const com::Ptr<IGeometry>& shape)
{
    LONG count = 0;
    com::Ptr<IGeometryCollection>(shape)->get_GeometryCount(&count);
    return count;
}

TEST_F(CompoundWriting, FeaturesBecomeShapesPartByPart)
{
    // The smallest feature, a single coordinate, goes into a multipoint target, which must accept
    // a plain point and end with exactly one point.
    orxhost::HostFeature point1;
    point1.setFeatureType("Shapes");
    point1.setGeometryType(kORXFeaturePoint);
    point1.addCoordinate(1, 2, 0);
    com::Ptr<IGeometry> multipoint = writeFeature(esriGeometryMultipoint, point1);
    LONG points = 0;
    com::Ptr<IPointCollection>(multipoint)->get_PointCount(&points);
    EXPECT_EQ(points, 1);

    // A host donut: the outer ring then a hole, one engine ring each.
    auto ringArea = [&](std::vector<double> x, std::vector<double> y) {
        // The line is closed by its coordinates, whose last pair repeats the first; the vectors
        // only need to live for the duration of the call.
        return tools.createAreaFromLine(
            tools.createLineXY(static_cast<unsigned>(x.size()), x.data(), y.data()));
    };
    // The outer boundary runs clockwise and the hole below counter-clockwise, the same winding
    // that square uses for engine rings.
    IORXDonut* flat = tools.createDonutFromArea(ringArea({0, 0, 10, 10, 0}, {0, 10, 10, 0, 0}));
    ASSERT_NE(flat, nullptr);
    ASSERT_EQ(flat->addInnerBoundary(ringArea({2, 4, 4, 2, 2}, {2, 2, 4, 4, 2})), 0);
    com::Ptr<IFeatureBuffer> buffer = featureBuffer(esriGeometryPolygon);
    GeodbCompoundGeometry writer(&log, &description, 0, nullptr);
    writer.setTargetFeatureBuffer(buffer, esriGeometryPolygon);
    ASSERT_EQ(writer.writeGeometryParts(*flat, "Shapes"), 0u);
    // The writer is done with the donut once the call returns, so it can go before the shape is
    // inspected. The hole was handed over to the donut and is not released by itself.
    tools.releaseGeometry(flat);
    com::Ptr<IGeometry> polygon;
    buffer->get_Shape(&polygon);
    EXPECT_EQ(partCountOf(polygon), 2);
}

TEST_F(CompoundWriting, ChecksTheKindsOfAllParts)
{
    orxhost::HostString name("Shapes");
    // A point and a line in one aggregate, which no single target type can hold.
    IORXAggregate* mixed = tools.createAggregate();
    mixed->appendPart(tools.createPoint2D(0, 0));
    mixed->appendPart(
        tools.createLineXY(2, std::vector<double>{0, 1}.data(), std::vector<double>{0, 1}.data()));
    // Two lines that do not touch, so that they have to become two paths when written.
    IORXMultiCurve* curves = tools.createMultiCurve();
    curves->appendPart(
        tools.createLineXY(2, std::vector<double>{0, 1}.data(), std::vector<double>{0, 1}.data()));
    curves->appendPart(
        tools.createLineXY(2, std::vector<double>{5, 6}.data(), std::vector<double>{5, 6}.data()));
    // Mixed kinds and a uniform but unsuitable kind are told apart: 901881 for the point beside a
    // line, 901882 for lines meant for a multipoint. Lines for a polyline pass with 0.
    struct Case {
        esriGeometryType target;
        IORXGeometry* geometry;
        uint32_t status;
    } cases[] = {{esriGeometryPolyline, mixed, 901881},
                 {esriGeometryPolyline, curves, 0},
                 {esriGeometryMultipoint, curves, 901882}};
    for (const Case& c : cases) {
        GeodbCompoundGeometry writer(&log, &description, 0, nullptr);
        // The check gets no buffer, only the target type: it compares kinds and writes nothing.
        writer.setTargetFeatureBuffer(nullptr, c.target);
        EXPECT_EQ(writer.checkGeometry(*c.geometry, name), c.status);
    }
    com::Ptr<IFeatureBuffer> buffer = featureBuffer(esriGeometryPolyline);
    GeodbCompoundGeometry writer(&log, &description, 0, nullptr);
    writer.setTargetFeatureBuffer(buffer, esriGeometryPolyline);
    // The curves that passed the check are now really written, and each of the two lines must
    // arrive as a path of its own.
    ASSERT_EQ(writer.writeGeometryParts(*curves, "Shapes"), 0u);
    com::Ptr<IGeometry> shape;
    buffer->get_Shape(&shape);
    EXPECT_EQ(partCountOf(shape), 2);
    tools.releaseGeometry(mixed);
    tools.releaseGeometry(curves);
}

TEST_F(CompoundWriting, FacesBecomeTypedRingsOfAMultipatch)
{
    // A face with two holes: a first ring and two following rings.
    auto ringArea = [&](std::vector<double> x, std::vector<double> y) {
        // One height for all vertices of a ring, so the face is flat; a Z is needed because the
        // target is a multipatch.
        std::vector<double> z(x.size(), 1.0);
        return tools.createAreaFromLine(
            tools.createLineXYZ(static_cast<unsigned>(x.size()), x.data(), y.data(), z.data()));
    };
    IORXDonut* donut = tools.createDonutFromArea(ringArea({0, 0, 10, 10, 0}, {0, 10, 10, 0, 0}));
    ASSERT_EQ(donut->addInnerBoundary(ringArea({1, 2, 2, 1, 1}, {1, 1, 2, 2, 1})), 0);
    ASSERT_EQ(donut->addInnerBoundary(ringArea({5, 6, 6, 5, 5}, {5, 5, 6, 6, 5})), 0);
    // The face takes the donut over with its holes, which is why only the face is released below.
    IORXFace* face = tools.createFace(donut, 1);
    ASSERT_NE(face, nullptr);
    description.hasZ = 1;
    com::Ptr<IFeatureBuffer> buffer = featureBuffer(esriGeometryMultiPatch, true);
    GeodbCompoundGeometry writer(&log, &description, 0, nullptr);
    writer.setTargetFeatureBuffer(buffer, esriGeometryMultiPatch);
    // The status is kept so that the face can be released before the assertion, which would leave
    // the test at once on failure.
    const uint32_t status = writer.writeGeometryParts(*face, "Shapes");
    tools.releaseGeometry(face);
    ASSERT_EQ(status, 0u) << orxhost::test::describe(log);
    com::Ptr<IGeometry> shape;
    buffer->get_Shape(&shape);
    ASSERT_EQ(partCountOf(shape), 3);
    std::vector<int32_t> types;
    for (LONG i = 0; i < 3; ++i) {
        com::Ptr<IGeometry> ring;
        com::Ptr<IGeometryCollection>(shape)->get_Geometry(i, &ring);
        VARIANT_BOOL beginning = VARIANT_FALSE;
        esriMultiPatchRingType type = esriMultiPatchUndefinedRing;
        // The ring type is asked of the multipatch and not of the ring, as it depends on the
        // ring's place among the others.
        com::Ptr<IMultiPatch>(shape)->GetRingType(com::Ptr<IRing>(ring), &beginning, &type);
        types.push_back(type);
    }
    // The outer ring comes first with a type of its own, and both holes follow with one common
    // type; the order of the list is the order in the shape.
    EXPECT_EQ(types, (std::vector<int32_t>{16, 32, 32}));
}

// Solids, composite surfaces and meshes go into a multipatch face by face;
// an annotation element takes the written shape as its geometry, and one
// that refuses it is reported.
TEST_F(CompoundWriting, SolidsAndMeshesBecomeRingsAndElementsTakeTheShape)
{
    // A unit square at height 1 that starts at x0. The calls below step x0 by 2, which leaves a
    // gap between neighbouring faces.
    auto face = [&](double x0) {
        const double xs[] = {x0, x0, x0 + 1, x0 + 1, x0}, ys[] = {0, 1, 1, 0, 0}, zs[] = {1, 1, 1, 1, 1};
        return tools.createFace(tools.createAreaFromLine(tools.createLineXYZ(5, xs, ys, zs)), 1);
    };
    IORXBoundarySolid* solid = tools.createBoundarySolid();
    ASSERT_EQ(solid->appendOuterSurface(face(0)), 0);
    ASSERT_EQ(solid->appendOuterSurface(face(2)), 0);
    IORXCompositeSurface* composite = tools.createCompositeSurface();
    ASSERT_EQ(composite->appendSurface(face(4)), 0);
    // A solid nested in a multi-solid: the writer has to go down two levels to reach the single
    // face.
    IORXMultiSolid* solids = tools.createMultiSolid();
    IORXBoundarySolid* inner = tools.createBoundarySolid();
    ASSERT_EQ(inner->appendOuterSurface(face(6)), 0);
    ASSERT_EQ(solids->appendSolid(inner), 0);
    IORXMesh* mesh = tools.createMesh();
    const double mx[] = {0, 1, 1}, my[] = {0, 0, 1}, mz[] = {2, 2, 2};
    ASSERT_EQ(mesh->addVertices(3, mx, my, mz), 0);
    // The face closes itself by naming vertex 0 again, so a triangle takes four indexes.
    const uint32_t corners[] = {0, 1, 2, 0};
    ASSERT_EQ(mesh->addFace(corners, 4, nullptr, nullptr, 0), 0);
    ASSERT_EQ(mesh->finishMesh(), 0);
    // The ring count equals the number of faces inside each geometry, however deeply they are
    // nested: two for the solid, one for each of the others.
    const struct {
        const char* what;
        IORXGeometry* geometry;
        LONG rings;
    } cases[] = {{"boundary solid", solid, 2},
                 {"composite surface", composite, 1},
                 {"multi-solid", solids, 1},
                 {"mesh", mesh, 1}};
    description.hasZ = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new buffer and writer for each case, so that the ring count is that of one geometry
        // alone.
        com::Ptr<IFeatureBuffer> buffer = featureBuffer(esriGeometryMultiPatch, true);
        GeodbCompoundGeometry writer(&log, &description, 0, nullptr);
        writer.setTargetFeatureBuffer(buffer, esriGeometryMultiPatch);
        EXPECT_EQ(writer.writeGeometryParts(*c.geometry, "Shapes"), 0u) << orxhost::test::describe(log);
        com::Ptr<IGeometry> shape;
        buffer->get_Shape(&shape);
        EXPECT_EQ(partCountOf(shape), c.rings);
        // Releases the geometry within the loop; the pointers in cases must not be used after it.
        tools.releaseGeometry(c.geometry);
    }

    // Back to a table without Z, since the description still holds the value from the multipatch
    // cases and the lines below are flat.
    description.hasZ = 0;
    const double xs[] = {0, 1, 2}, ys[] = {0, 1, 0};
    IORXMultiCurve* curves = tools.createMultiCurve();
    curves->appendPart(tools.createLineXY(3, xs, ys));
    curves->appendPart(tools.createLineXY(3, xs, ys));
    com::Ptr<IElement> element = create<IElement>(CLSID_LineElement);
    GeodbCompoundGeometry writer(&log, &description, 0, nullptr);
    // The element takes the place of the feature buffer as the target; the writing call after it
    // is the same.
    ASSERT_EQ(writer.setTargetElement(com::Ptr<IUnknown>(element), esriGeometryPolyline), 0u);
    EXPECT_EQ(writer.writeGeometryParts(*curves, "Shapes"), 0u) << orxhost::test::describe(log);
    com::Ptr<IGeometry> shape;
    element->get_Geometry(&shape);
    EXPECT_EQ(partCountOf(shape), 2);
    // The same writer runs again with curves it has just written without trouble, so the refusal
    // by the element is the only new circumstance.
    com::faults().arm("IElement::put_Geometry", E_FAIL, u"no geometry here", 1);
    EXPECT_NE(writer.writeGeometryParts(*curves, "Shapes"), 0u);
    // The logged parameter is E_FAIL, 0x80004005, printed as a signed decimal number.
    EXPECT_TRUE(orxhost::test::logged(log, 402073, kORXError, {"-2147467259"}))
        << orxhost::test::describe(log);
    tools.releaseGeometry(curves);
}

}  // namespace
