// A geodatabase with a feature class of every vector shape kind, read
// through the query and search cursor into host geometry: the geometry's
// JSON is compared with the coordinates stored.
#include "dataset/geodbfeatureclass.h"
#include "core/tabledescription.h"
#include "geometry/geodbcompoundgeometry.h"
#include "dataset/geodbquery.h"
#include "dataset/igeodbcursor.h"

#include "datasettesting.h"

#include "arcobjects/geometrymultipatch.h"
#include "arcobjects/geometrysegments.h"
#include "orx/host/geometryjson.h"

#include <nlohmann/json.hpp>

using namespace dstest;

namespace {

// Works for any class with a point collection: multipoints, paths, rings, triangle fans and
// strips. The order of the points is kept, and it decides the direction of a ring and the normal
// of a fan or strip.
com::Ptr<IGeometry> withPoints(CLSID clsid, std::vector<com::Ptr<IPoint>> points)
{
    com::Ptr<IPointCollection> collection = create<IPointCollection>(clsid);
    for (const auto& p : points)
        collection->AddPoint(p, nullptr, nullptr);
    return com::Ptr<IGeometry>(collection);
}

// Z and M awareness is set on the whole shape, not on its parts, so a caller whose points carry
// heights or measures must also pass z or m. A part that the shape refuses is reported by EXPECT.
com::Ptr<IGeometry> partsOf(CLSID clsid, std::vector<com::Ptr<IGeometry>> parts, bool z = false,
                            bool m = false)
{
    com::Ptr<IGeometryCollection> shape = create<IGeometryCollection>(clsid);
    com::Ptr<IZAware>(shape)->put_ZAware(z ? VARIANT_TRUE : VARIANT_FALSE);
    com::Ptr<IMAware>(shape)->put_MAware(m ? VARIANT_TRUE : VARIANT_FALSE);
    for (const auto& p : parts)
        EXPECT_EQ(shape->AddGeometry(p, nullptr, nullptr), S_OK);
    return com::Ptr<IGeometry>(shape);
}

// The ring is not closed here: the caller repeats the first corner at the end. Direction matters
// too, clockwise for an outer ring and anticlockwise for a hole.
com::Ptr<IGeometry> ring(std::vector<std::pair<double, double>> xy)
{
    std::vector<com::Ptr<IPoint>> points;
    for (auto [x, y] : xy)
        points.push_back(point(x, y));
    return withPoints(CLSID_Ring, points);
}

// read stores one geometry in a new feature class and brings it back as JSON through feature
// class, query and cursor. writtenBack turns such JSON into a host geometry, converts it to a
// stored shape and passes that to read again, so both directions can be held against one expected
// text.
class ShapeKinds : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        settings.formatType = kFormatFile;
        settings.useRichGeometry = 1;
        workspace = makeGeodatabase(dir.path());
    }

    // The JSON of every feature's geometry, and its geodb_ attributes.
    std::vector<nlohmann::json> read(const std::u16string& name, ShapeSpec shape,
                                     com::Ptr<IGeometry> geometry, int32_t kind)
    {
        // Each call makes a new class in the same geodatabase, so a name may be used once per
        // test.
        com::Ptr<IFeatureClass> esriClass = makeFeatureClass(workspace, name, shape);
        insertRow(esriClass, {}, geometry);
        GeodbFeatureClass featureClass(orxhost::HostString(std::string(name.begin(), name.end()).c_str()),
                                       &log, kind, orxhost::HostString(""), &settings);
        EXPECT_EQ(featureClass.initializeForReading(datasetOf(esriClass)), 0u);
        GeodbQuery query(&log, &settings);
        EXPECT_EQ(query.setTable(featureClass), 0u);
        IGeodbCursor* cursor = nullptr;
        EXPECT_EQ(query.runSearch(nullptr, cursor), 0u) << orxhost::test::describe(log);
        std::vector<nlohmann::json> out;
        // The guard ends the loop after 20 reads even if the cursor never reports the end; a null
        // cursor skips the loop.
        for (int guard = 0; cursor && guard < 20; ++guard) {
            orxhost::HostFeature feature;
            bool got = false, end = false;
            EXPECT_EQ(cursor->readNextFeature(feature, got, end), 0u) << orxhost::test::describe(log);
            if (end)
                break;
            nlohmann::json entry = orxhost::geometryToJson(feature.getGeometryConst());
            entry["geodb_type"] = attribute(feature, "geodb_type");
            // These two keys are added for classic reading alone. In rich mode they would show up
            // in the dump and break the comparison with the expected text.
            if (!settings.useRichGeometry) {
                entry["geodb_measures"] = attribute(feature, "geodb_measures");
                entry["coordinates"] = feature.numCoords();
            }
            out.push_back(entry);
        }
        // runSearch hands over a raw pointer, so the cursor is deleted here, while the query and
        // the feature class still exist.
        delete cursor;
        return out;
    }

    // The host geometry written back through the compound converter into a
    // new class of the same shape kind, then read again.
    nlohmann::json writtenBack(const nlohmann::json& read, ShapeSpec shape, int index)
    {
        nlohmann::json geometryJson = read;
        // read added this key to the geometry's own JSON, so it is taken out again before the JSON
        // is parsed.
        geometryJson.erase("geodb_type");
        std::string error;
        IORXGeometry* geometry = orxhost::geometryFromJson(geometryJson, error);
        EXPECT_NE(geometry, nullptr) << error;
        if (!geometry)
            return {};
        const std::u16string name = u"Back" + u16(std::to_string(index));
        com::Ptr<IFeatureClass> target = makeFeatureClass(workspace, name, shape);
        com::Ptr<IFeatureBuffer> buffer;
        target->CreateFeatureBuffer(&buffer);
        // The description tells the converter whether the target keeps Z and M, so both flags must
        // match the class just made.
        TableDescription description;
        description.hasZ = shape.hasZ;
        description.hasM = shape.hasM;
        GeodbCompoundGeometry writer(&log, &description, 0, nullptr);
        EXPECT_EQ(writer.setTargetFeatureBuffer(buffer, shape.type), 0u);
        EXPECT_EQ(writer.writeGeometryParts(*geometry, "Back"), 0u) << orxhost::test::describe(log);
        orxhost::geometryTools().releaseGeometry(geometry);
        // The shape is taken straight from the buffer, which is not inserted into the Back class;
        // read then stores it in a class of its own, such as Back1Read.
        com::Ptr<IGeometry> stored;
        buffer->get_Shape(&stored);
        const auto again = this->read(name + u"Read", shape, stored, kindOf(shape.type));
        return again.size() == 1 ? again[0] : nlohmann::json();
    }

    // These numbers must agree with the kind given in the test cases. Polygons take the default of
    // 5, so another shape type would need a case of its own.
    static int32_t kindOf(esriGeometryType type)
    {
        switch (type) {
        case esriGeometryMultipoint: return 2;
        case esriGeometryPolyline: return 3;
        case esriGeometryMultiPatch: return 15;
        default: return 5;
        }
    }

    TempDir dir;
    com::Ptr<IWorkspace> workspace;
};

TEST_F(ShapeKinds, EveryShapeKindReadsIntoHostGeometry)
{
    struct Case {
        const char* name;
        ShapeSpec shape;
        com::Ptr<IGeometry> geometry;
        int32_t kind;
        const char* expected;
    };
    com::Ptr<ICircularArc> arc = create<ICircularArc>(CLSID_CircularArc);
    // Centre (10,5), from (10,0), to (15,5): radius 5, starting at -90 degrees and turning 90
    // degrees anticlockwise to 0. The straight line ends at (10,0) too, so the two segments join
    // into one path.
    arc->PutCoords(point(10, 5), point(10, 0), point(15, 5), esriArcCounterClockwise);
    com::Ptr<ISegmentCollection> road = create<ISegmentCollection>(CLSID_Polyline);
    com::Ptr<ILine> straight = create<ILine>(CLSID_Line);
    straight->PutCoords(point(0, 0), point(10, 0));
    road->AddSegment(com::Ptr<ISegment>(straight), nullptr, nullptr);
    road->AddSegment(com::Ptr<ISegment>(arc), nullptr, nullptr);

    // The fan lies on the plane z = 1 + y. The edges from its first point, (1,0,0) and (1,1,1),
    // have the cross product (0,-1,1), which scaled to length 1 is the expected normal
    // (0,-0.7071,0.7071).
    com::Ptr<IGeometry> fan = withPoints(
        CLSID_TriangleFan, {point(0, 0, 1.0), point(1, 0, 1.0), point(1, 1, 2.0), point(0, 1, 2.0)});
    // The strip lies on z = 3(x - 5). The edges (0,1,0) and (1,0,3) from its first point give
    // (3,0,-1), and divided by the square root of 10 that is the expected (0.9487,0,-0.3162).
    com::Ptr<IGeometry> strip = withPoints(
        CLSID_TriangleStrip, {point(5, 0, 0.0), point(5, 1, 0.0), point(6, 0, 3.0), point(6, 1, 3.0)});

    // nlohmann::json sorts object keys, so the expected texts list them alphabetically and can be
    // compared as strings. In the polygon the first and third rings run clockwise and become outer
    // boundaries; the second runs anticlockwise inside the first and becomes its hole. The polygon
    // and the Z and M multipart are picked again by position, 2 and 3, at the end of the test, so
    // new cases belong after them.
    Case cases[] = {
        {"multipoint",
         {esriGeometryMultipoint},
         withPoints(CLSID_Multipoint, {point(1, 2), point(3, 4), point(5, 6)}),
         2,
         R"({"geodb_type":"geodb_multipoint","parts":[{"type":"point","x":1.0,"y":2.0},{"type":"point","x":3.0,"y":4.0},)"
         R"({"type":"point","x":5.0,"y":6.0}],"type":"multipoint"})"},
        {"polyline with an arc",
         {esriGeometryPolyline},
         com::Ptr<IGeometry>(road),
         3,
         R"({"geodb_type":"geodb_polyline","segments":[{"type":"line","vertices":[[0.0,0.0],[10.0,0.0]]},)"
         R"({"centre":[10.0,5.0],"end_angle":0.0,"end_point":[15.0,5.0],"kind":1,"primary_axis":5.0,"rotation":0.0,)"
         R"("secondary_axis":5.0,"start_angle":-90.0,"start_point":[10.0,0.0],"sweep_angle":90.0,"type":"arc"}],)"
         R"("type":"path"})"},
        {"polygon with a hole and an island",
         {esriGeometryPolygon},
         partsOf(CLSID_Polygon, {ring({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}),
                                 ring({{2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}}),
                                 ring({{20, 0}, {20, 5}, {25, 5}, {25, 0}, {20, 0}})}),
         5,
         R"({"geodb_type":"geodb_polygon","parts":[{"inner":[{"boundary":{"type":"line","vertices":[[2.0,2.0],[4.0,2.0],)"
         R"([4.0,4.0],[2.0,4.0],[2.0,2.0]]},"type":"polygon"}],"outer":{"boundary":{"type":"line","vertices":[[0.0,0.0],)"
         R"([0.0,10.0],[10.0,10.0],[10.0,0.0],[0.0,0.0]]},"type":"polygon"},"type":"donut"},{"boundary":{"type":"line",)"
         R"("vertices":[[20.0,0.0],[20.0,5.0],[25.0,5.0],[25.0,0.0],[20.0,0.0]]},"type":"polygon"}],"type":"multiarea"})"},
        {"multipart with Z and M",
         {esriGeometryPolyline, true, true},
         partsOf(CLSID_Polyline,
                 {withPoints(CLSID_Path, {point(0, 0, 1.0, 10.0), point(1, 1, 2.0, 11.0)}),
                  withPoints(CLSID_Path,
                             {point(5, 5, 3.0, 12.0), point(6, 5, 4.0, 13.0), point(7, 5, 5.0, 14.0)})},
                 true, true),
         3,
         R"({"geodb_type":"geodb_polyline","parts":[{"type":"line","vertices":[[0.0,0.0,1.0,10.0],[1.0,1.0,2.0,11.0]]},)"
         R"({"type":"line","vertices":[[5.0,5.0,3.0,12.0],[6.0,5.0,4.0,13.0],[7.0,5.0,5.0,14.0]]}],"type":"multicurve"})"},
        {"triangle fan and strip",
         {esriGeometryMultiPatch, true},
         partsOf(CLSID_MultiPatch, {fan, strip}, true),
         15,
         R"({"geodb_type":"geodb_multipatch","parts":[{"appearance":[0,0],"type":"triangle_fan","vertex_values":[)"
         R"({"name":"orx_vertex_normal_x","values":[0.0,0.0,0.0,0.0]},{"name":"orx_vertex_normal_y","values":[-0.7071067811865475,-0.7071067811865475,-0.7071067811865475,-0.7071067811865475]},{"name":"orx_vertex_normal_z","values":[0.7071067811865475,0.7071067811865475,0.7071067811865475,0.7071067811865475]}],)"
         R"("vertices":[[0.0,0.0,1.0],[1.0,0.0,1.0],[1.0,1.0,2.0],[0.0,1.0,2.0]]},{"appearance":[0,0],"reversed":false,)"
         R"("type":"triangle_strip","vertex_values":[)"
         R"({"name":"orx_vertex_normal_x","values":[0.9486832980505138,0.9486832980505138,0.9486832980505138,0.9486832980505138]},{"name":"orx_vertex_normal_y","values":[0.0,0.0,0.0,0.0]},{"name":"orx_vertex_normal_z","values":[-0.31622776601683794,-0.31622776601683794,-0.31622776601683794,-0.31622776601683794]}],)"
         R"("vertices":[[5.0,0.0,0.0],[5.0,1.0,0.0],[6.0,0.0,3.0],[6.0,1.0,3.0]]}],"type":"multisurface"})"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // index goes up once the name is formed, so the first case is read as Kind0 and written
        // back as Back1.
        const auto features = read(u"Kind" + u16(std::to_string(index++)), c.shape, c.geometry, c.kind);
        ASSERT_EQ(features.size(), 1u);
        EXPECT_EQ(features[0].dump(), c.expected);
        EXPECT_EQ(writtenBack(features[0], c.shape, index).dump(), c.expected);
    }

    // Read classic, the multipart shape's measures run over both parts and
    // the polygon's three rings are one aggregate.
    settings.useRichGeometry = 0;
    const auto tracks = read(u"Tracks", cases[3].shape, cases[3].geometry, 3);
    ASSERT_EQ(tracks.size(), 1u);
    // The first part has the measures 10 and 11, the second 12 to 14; two and three points make
    // the five coordinates.
    EXPECT_EQ(tracks[0]["geodb_measures"], "10,11,12,13,14");
    EXPECT_EQ(tracks[0]["coordinates"], 5);
    const auto parcels = read(u"Parcels", cases[2].shape, cases[2].geometry, 5);
    ASSERT_EQ(parcels.size(), 1u);
    // Three rings of five points each, the repeated closing point included.
    EXPECT_EQ(parcels[0]["coordinates"], 15);
    EXPECT_EQ(parcels[0]["geodb_type"], "geodb_polygon");
}

}  // namespace
