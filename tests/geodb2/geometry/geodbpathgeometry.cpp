// The path converter: single-part polylines and polygons read into host
// curves and areas or feature coordinates (whole, or split at their arcs),
// and built from host curves and feature coordinates.
#include "geometry/geodbpathgeometry.h"

#include "core/tabledescription.h"

#include "segmenttesting.h"

#include <cmath>
#include <limits>
#include <memory>

using namespace segtest;

namespace {

// Drives the path converter in both directions over small shapes whose results can be worked out
// by hand. For reading, a shape is assembled from segments, handed to a new converter and read as
// a host geometry or into a feature; a read uses the converter up unless it splits the shape into
// several pieces. For writing, a converter gets a target collection first and then a feature or
// host curve, and the segments that arrive are compared. A refused write returns 1 and logs a
// message number, whereas the geometry check returns the message number itself.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.141592653589793;

// Builds a polyline or polygon by appending the segments in the order given. A refused segment is
// recorded as a failure, but the shape is still returned with the segments that were accepted.
com::Ptr<IGeometry> shapeOf(CLSID clsid, std::initializer_list<com::Ptr<ISegment>> segments,
                            bool hasM = false)
{
    com::Ptr<IGeometry> shape = create<IGeometry>(clsid);
    // M-awareness is set either way and before the first segment goes in, so the shape already has
    // its final awareness when measured segments arrive.
    com::Ptr<IMAware>(shape)->put_MAware(hasM ? VARIANT_TRUE : VARIANT_FALSE);
    com::Ptr<ISegmentCollection> collection(shape);
    for (const auto& s : segments)
        EXPECT_EQ(collection->AddSegment(s, nullptr, nullptr), S_OK);
    return shape;
}

class PathGeometry : public HostTest {
protected:
    orxhost::GeometryTools& tools = orxhost::geometryTools();

    void SetUp() override
    {
        HostTest::SetUp();
        // The table name is set after the base set-up has run, so the readers made later from
        // these settings find it there.
        settings.currentTableName = ORXObsoleteStringImp("Roads");
    }

    // Makes a new converter for each call, because a read exhausts it: a test that wants the same
    // shape both as a geometry and as a feature calls this twice. The three flags default to 0,
    // which reads the whole shape without splitting.
    std::unique_ptr<GeodbPathGeometry> reader(com::Ptr<IGeometry> shape, esriGeometryType type,
                                              uint32_t split = 0, uint32_t compoundPart = 0,
                                              uint32_t keepAsPath = 0)
    {
        auto r = std::make_unique<GeodbPathGeometry>(&log, split, compoundPart, keepAsPath, &settings);
        EXPECT_EQ(r->setSourceGeometry(shape, type), 0u);
        return r;
    }
};

TEST_F(PathGeometry, PolygonOfOneFullArcReadsAsAnEllipse)
{
    // A sweep of 2 * kPi brings the arc back to its start, so this one segment bounds the polygon.
    // The last argument, 3, comes back below as the primary axis.
    com::Ptr<IGeometry> shape = shapeOf(CLSID_Polygon, {circularArcByAngle(0, 0, 0, 2 * kPi, 3)});
    IORXGeometry* geometry = nullptr;
    GeodbNameValueList pairs;
    ASSERT_EQ(reader(shape, esriGeometryPolygon)->readGeometry(geometry, pairs), 0u);
    ASSERT_NE(geometry, nullptr);
    EXPECT_TRUE(geometry->isKind(kORXEllipse));
    // The geometry handed back belongs to the caller and is released through the tools, not
    // deleted.
    tools.releaseGeometry(geometry);

    orxhost::HostFeature feature;
    ASSERT_EQ(reader(shape, esriGeometryPolygon)->readGeometryIntoFeature(feature), 0u);
    EXPECT_EQ(attribute(feature, "geodb_type"), "geodb_ellipse");
    EXPECT_EQ(attribute(feature, "geodb_primary_axis"), "3");
    // A full ellipse has no start and no direction to keep, so these attributes must be absent
    // rather than zero.
    EXPECT_EQ(attribute(feature, "geodb_start_angle"), "<absent>");
    EXPECT_EQ(attribute(feature, "geodb_original_arc_direction"), "<absent>");
}

TEST_F(PathGeometry, SplitsAPolylineAtItsArcs)
{
    // A quarter circle of radius 10 around (20, 10), from (20, 0) to (30, 10). It joins the lines
    // on both sides, so the polyline is continuous and only the change of segment kind can cause a
    // split.
    auto arc = circularArc(point(20, 10), point(20, 0), point(30, 10), esriArcCounterClockwise);
    com::Ptr<IGeometry> shape =
        shapeOf(CLSID_Polyline, {line(point(0, 0), point(10, 0)), line(point(10, 0), point(20, 0)), arc,
                                 line(point(30, 10), point(30, 20)), line(point(30, 20), point(40, 20))});
    auto split = reader(shape, esriGeometryPolyline, 1);
    EXPECT_NE(split->hasNonLinearSegments(), 0);
    // Neighbouring lines stay together: (0, 0), (10, 0), (20, 0) make the first piece and (30,
    // 10), (30, 20), (40, 20) the last, three coordinates each. The arc between them is a feature
    // of a single coordinate.
    struct Piece {
        const char* type;
        uint32_t coordinates;
    } pieces[] = {{"geodb_polyline", 3}, {"geodb_arc", 1}, {"geodb_polyline", 3}};
    uint32_t index = 0;
    for (const Piece& piece : pieces) {
        // One converter serves all the pieces. It must report more to read before each of them and
        // be exhausted only after the third.
        ASSERT_EQ(split->isExhausted(), 0u);
        orxhost::HostFeature feature;
        ASSERT_EQ(split->readGeometryIntoFeature(feature), 0u);
        EXPECT_EQ(attribute(feature, "geodb_type"), piece.type);
        EXPECT_EQ(feature.numCoords(), piece.coordinates);
        // The index counts the pieces from 0 across the whole shape, lines and arcs alike, so the
        // original order can be restored.
        EXPECT_EQ(attribute(feature, "geodb_segment_index"), std::to_string(index++));
        EXPECT_EQ(attribute(feature, "geodb_original_geometry"), "line");
    }
    EXPECT_EQ(split->isExhausted(), 1u);

    orxhost::HostFeature whole;  // without splitting: one line, the arc stroked
    auto once = reader(shape, esriGeometryPolyline);
    ASSERT_EQ(once->readGeometryIntoFeature(whole), 0u);
    EXPECT_EQ(once->isExhausted(), 1u);
    EXPECT_EQ(attribute(whole, "geodb_type"), "geodb_polyline");
    // The shape has six distinct vertices; anything above that comes from the points put along the
    // arc.
    EXPECT_GT(whole.numCoords(), 6u);
    EXPECT_EQ(coordinatesOf(whole).back().x, 40);
}

TEST_F(PathGeometry, ALoneArcIsAnArcFeatureUnlessKeptAsPath)
{
    // Each case gets an arc of its own, so no segment is shared between the shapes.
    auto arc = [] { return circularArc(point(0, 0), point(1, 0), point(0, 1), esriArcCounterClockwise); };
    struct Case {
        const char* name;
        uint32_t compoundPart, keepAsPath;
        const char* type;
    } cases[] = {{"whole polyline", 0, 0, "geodb_arc"},
                 {"kept as path", 0, 1, "geodb_polyline"},
                 {"part of a compound shape", 1, 0, "geodb_polyline"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        com::Ptr<IGeometry> shape = shapeOf(CLSID_Polyline, {arc()});
        // In the compound case the converter is given the path inside the polyline instead of the
        // polyline, though the type passed stays esriGeometryPolyline. The flag then keeps the
        // lone arc a polyline.
        com::Ptr<IGeometry> part = shape;
        if (c.compoundPart) {
            com::Ptr<IGeometryCollection>(shape)->get_Geometry(0, &part);
        }
        orxhost::HostFeature feature;
        ASSERT_EQ(reader(part, esriGeometryPolyline, 0, c.compoundPart, c.keepAsPath)
                      ->readGeometryIntoFeature(feature),
                  0u);
        EXPECT_EQ(attribute(feature, "geodb_type"), c.type);
    }
}

TEST_F(PathGeometry, PathsOfZeroLengthReadAsNoGeometry)
{
    // Two rows with two reads each make four converters that meet a path of no length. The single
    // warning counted at the end therefore needs a memory that outlives each converter.
    for (int row = 0; row < 2; ++row) {
        com::Ptr<IGeometry> shape = shapeOf(CLSID_Polyline, {line(point(1, 1), point(1, 1))});
        orxhost::HostFeature feature;
        ASSERT_EQ(reader(shape, esriGeometryPolyline)->readGeometryIntoFeature(feature), 0u);
        EXPECT_EQ(attribute(feature, "geodb_type"), "geodb_undefined");
        EXPECT_EQ(feature.getGeometryType(), kORXFeatureNone);
        IORXGeometry* geometry = nullptr;
        GeodbNameValueList pairs;
        ASSERT_EQ(reader(shape, esriGeometryPolyline)->readGeometry(geometry, pairs), 0u);
        ASSERT_NE(geometry, nullptr);
        // No geometry is an object of kind kORXNull, not a null pointer, so it has to be released
        // like any other.
        EXPECT_TRUE(geometry->isKind(kORXNull));
        tools.releaseGeometry(geometry);
    }
    std::size_t warnings = 0;
    for (const auto& record : log.records())
        warnings += record.number == 901794;
    EXPECT_EQ(warnings, 1u);  // once per dataset
}

TEST_F(PathGeometry, BezierCurvesReadAsSixteenLines)
{
    com::Ptr<IBezierCurve> bezier = create<IBezierCurve>(CLSID_BezierCurve);
    // Detach takes each point out of its smart pointer, so the array holds references that nobody
    // else gives back. The loop after PutCoords releases them. Only the two end points carry a
    // measure, 0 and 32.
    IPoint* controls[] = {point(0, 0, {}, 0.0).Detach(), point(0, 10).Detach(), point(10, 10).Detach(),
                          point(10, 0, {}, 32.0).Detach()};
    for (IPoint* p : controls)
        com::Ptr<IMAware>(p)->put_MAware(VARIANT_TRUE);
    bezier->PutCoords(4, controls);
    for (IPoint* p : controls)
        p->Release();
    com::Ptr<ISegmentM>(bezier)->SetMs(0.0, 32.0);
    com::Ptr<IGeometry> shape = shapeOf(CLSID_Polyline, {com::Ptr<ISegment>(bezier)}, true);
    orxhost::HostFeature feature;
    ASSERT_EQ(reader(shape, esriGeometryPolyline)->readGeometryIntoFeature(feature), 0u);
    // Sixteen lines have seventeen vertices.
    ASSERT_EQ(feature.numCoords(), 17u);
    // Vertex 8 of 16 lies at parameter 0.5, where the controls weigh 1, 3, 3 and 1 eighths: x = (0
    // + 0 + 30 + 10) / 8 = 5 and y = (0 + 30 + 30 + 0) / 8 = 7.5.
    EXPECT_EQ(coordinatesOf(feature)[8].x, 5.0);  // the curve's middle
    EXPECT_EQ(coordinatesOf(feature)[8].y, 7.5);
    // The measures from 0 to 32 are spread evenly over the sixteen steps, 32 / 16 = 2 for each.
    EXPECT_EQ(attribute(feature, "geodb_measures"), "0,2,4,6,8,10,12,14,16,18,20,22,24,26,28,30,32");
}

class PathWriting : public PathGeometry {
protected:
    TableDescription description;

    // Writes one feature as a part of a new collection and returns that collection even when the
    // write is refused. The status expected is 0 for success or 1 for a refusal, whose reason is
    // found in the log.
    com::Ptr<IGeometry> write(esriGeometryType type, IORXFeature& feature, uint32_t expected = 0)
    {
        com::Ptr<IGeometryCollection> target =
            create<IGeometryCollection>(type == esriGeometryPolygon ? CLSID_Polygon : CLSID_Polyline);
        GeodbPathGeometry writer(&log, &description, 0, 0);
        EXPECT_EQ(writer.setTargetCollection(target, type), 0u);
        CoordinateList list(feature);
        EXPECT_EQ(writer.addPartFromFeature(feature, *list), expected);
        return com::Ptr<IGeometry>(target);
    }
};

TEST_F(PathWriting, MeasuresStayOnTheirVertices)
{
    description.hasM = 1;
    // A gap within the list means no measure, NaN, while a list that ends early gives 0 to the
    // vertices left over. More values than vertices, or a text that is no number, refuse the whole
    // feature.
    struct Case {
        const char* text;
        uint32_t status;
        std::vector<double> measures;  // NaN: none
    } cases[] = {
        {"1,,3", 0, {1, kNaN, 3}},
        {"1,2", 0, {1, 2, 0}},
        {"1,2,3,4", 901948, {}},
        {"1,x,3", 901949, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        orxhost::HostFeature feature;
        feature.setFeatureType("Roads");
        feature.setGeometryType(kORXFeatureLine);
        for (int i = 0; i < 3; ++i)
            feature.addCoordinate(i, i, 0);
        feature.setAttribute("geodb_measures", c.text);
        com::Ptr<IGeometry> shape = write(esriGeometryPolyline, feature, c.status ? 1 : 0);
        if (c.status) {
            EXPECT_TRUE(orxhost::test::loggedNumber(log, c.status, kORXError));
            continue;
        }
        const auto segments = segmentsOf(shape);
        ASSERT_EQ(segments.size(), 2u);
        double m[4];
        com::Ptr<ISegmentM>(segments[0])->QueryMs(&m[0], &m[1]);
        com::Ptr<ISegmentM>(segments[1])->QueryMs(&m[2], &m[3]);
        // Three vertices make two segments, and the middle vertex is the end of the first and the
        // start of the second. Taking m[0], m[1] and m[3] gives one measure for each vertex.
        const double got[] = {m[0], m[1], m[3]};
        for (int i = 0; i < 3; ++i) {
            // NaN compares unequal even to itself, so a missing measure needs its own test.
            if (std::isnan(c.measures[i]))
                EXPECT_TRUE(std::isnan(got[i]));
            else
                EXPECT_EQ(got[i], c.measures[i]);
        }
    }
}

TEST_F(PathWriting, OneCoordinateIsAnArcByItsCentre)
{
    orxhost::HostFeature feature;
    feature.setFeatureType("Roads");
    feature.setGeometryType(kORXFeaturePoint);
    feature.addCoordinate(5, 5, 0);
    // A single coordinate says nothing about the curve around it, so without the arc attributes
    // the write is refused.
    write(esriGeometryPolyline, feature, 1);
    EXPECT_TRUE(orxhost::test::loggedNumber(log, 901865, kORXError));

    feature.setAttributeReal("geodb_primary_axis", 2);
    feature.setAttributeReal("geodb_start_angle", 0);
    feature.setAttributeReal("geodb_sweep_angle", 180);
    const auto segments = segmentsOf(write(esriGeometryPolyline, feature));
    ASSERT_EQ(segments.size(), 1u);
    // With centre (5, 5), axis 2 and start angle 0 the arc begins at x = 5 + 2 = 7. Half a turn
    // further it ends at x = 5 - 2 = 3, compared with a tolerance because the end is computed from
    // an angle.
    EXPECT_EQ(fromOf(segments[0]).x, 7);
    EXPECT_NEAR(toOf(segments[0]).x, 3, 1e-12);
}

TEST_F(PathWriting, ChecksTheHostGeometryAgainstTheTarget)
{
    orxhost::HostString name("Roads");
    IORXGeometry* point2 = tools.createPoint2D(1, 1);
    IORXLine* hostLine =
        tools.createLineXY(2, std::vector<double>{0, 1}.data(), std::vector<double>{0, 1}.data());
    struct Case {
        esriGeometryType target;
        IORXGeometry* geometry;
        uint32_t status;
    } cases[] = {{esriGeometryPolyline, point2, 901881},
                 {esriGeometryPolygon, hostLine, 901880},
                 {esriGeometryPolyline, hostLine, 0}};
    for (const Case& c : cases) {
        GeodbPathGeometry writer(&log, &description, 0, 0);
        // The check needs only the target type, so a null collection is accepted here. Nothing is
        // written in this test.
        EXPECT_EQ(writer.setTargetCollection(nullptr, c.target), 0u);
        EXPECT_EQ(writer.checkGeometry(*c.geometry, name), c.status);
    }
    tools.releaseGeometry(point2);
    tools.releaseGeometry(hostLine);
}

TEST_F(PathWriting, HostCurvesRoundTrip)
{
    // A polyline of a line and an arc read into a host path and written
    // back gives the same segments.
    auto arc = circularArc(point(10, 5), point(10, 0), point(15, 5), esriArcCounterClockwise);
    com::Ptr<IGeometry> shape = shapeOf(CLSID_Polyline, {line(point(0, 0), point(10, 0)), arc});
    IORXGeometry* geometry = nullptr;
    GeodbNameValueList pairs;
    ASSERT_EQ(reader(shape, esriGeometryPolyline)->readGeometry(geometry, pairs), 0u);
    // A line followed by an arc fits no simple host curve, so the read gives a path that keeps
    // both.
    ASSERT_TRUE(geometry->isKind(kORXPath));

    com::Ptr<IFeatureBuffer> none;
    com::Ptr<IGeometryCollection> target = create<IGeometryCollection>(CLSID_Polyline);
    GeodbPathGeometry writer(&log, &description, 0, 0);
    EXPECT_EQ(writer.setTargetCollection(target, esriGeometryPolyline), 0u);
    ASSERT_EQ(writer.addPartFromGeometry(*geometry, "Roads"), 0u);
    tools.releaseGeometry(geometry);
    const auto segments = segmentsOf(com::Ptr<IGeometry>(target));
    ASSERT_EQ(segments.size(), 2u);
    esriGeometryType type = esriGeometryNull;
    segments[1]->get_GeometryType(&type);
    // The arc must come back as an arc and not as the lines of a stroked curve. The type starts as
    // esriGeometryNull, so a failed query cannot pass for a match.
    EXPECT_EQ(type, esriGeometryCircularArc);
    EXPECT_EQ(toOf(segments[1]).x, 15);
    EXPECT_EQ(toOf(segments[1]).y, 5);
}

}  // namespace
