// The spatial feature's reading steps that no converter of the engine's
// shapes reaches yet: the classic arc and ellipse rebuilt as host curves,
// and the converter choice by shape.
#include "dataset/geodbspatialfeature.h"

#include "datasettesting.h"

#include "orx/iorxgeometryall.h"

#include <limits>
#include <vector>

using namespace dstest;

namespace {

// Exposes the protected reading steps.
class SpatialFeature : public GeodbSpatialFeature {
public:
    using GeodbSpatialFeature::GeodbSpatialFeature;
    using GeodbSpatialFeature::rebuildClassicCurve;
};

// These tests call rebuildClassicCurve on a host feature filled by hand, so they need neither a
// geodatabase nor a row. The reader gets just the log and the settings of HostTest.
class ClassicCurves : public HostTest {
protected:
    // A point feature as a converter leaves an arc: the centre and the arc's
    // parameters as attributes.
    static void arcAttributes(orxhost::HostFeature& feature, int32_t dimension)
    {
        feature.setDimension(dimension);
        feature.setGeometryType(1);
        // The centre lies on the origin and both axes are 1, so the start (1, 0) and the end (0,
        // 1) are a quarter turn apart, which agrees with the start angle 0 and the sweep 90. Keep
        // the numbers consistent when one of them changes.
        feature.addCoordinate(0, 0, 5);
        feature.setAttribute("geodb_type", "geodb_arc");
        const std::pair<const char*, double> values[] = {
            {"geodb_arc_start_x", 1}, {"geodb_arc_start_y", 0},  {"geodb_arc_end_x", 0},
            {"geodb_arc_end_y", 1},   {"geodb_primary_axis", 1}, {"geodb_secondary_axis", 1},
            {"geodb_rotation", 0},    {"geodb_start_angle", 0},  {"geodb_sweep_angle", 90},
        };
        for (auto [name, value] : values)
            feature.setAttributeReal(name, value);
        // The direction is stored as text, apart from the loop, which stores reals.
        feature.setAttribute("geodb_original_arc_direction", "1");
    }
};

TEST_F(ClassicCurves, ACompleteArcBecomesAHostArc)
{
    SpatialFeature reader(&log, &settings);
    orxhost::HostFeature feature;
    arcAttributes(feature, 2);
    reader.rebuildClassicCurve(feature);
    // An ASSERT, because the next line dereferences the pointer and would crash on null.
    ASSERT_NE(feature.getGeometryConst(), nullptr);
    EXPECT_TRUE(feature.getGeometryConst()->isKind(kORXArc));
    EXPECT_EQ(attribute(feature, "geodb_type"), "geodb_arc");
    // Building the arc uses up the start point and the direction attribute, while the sweep stays
    // readable on the feature. The helper gives "<absent>" for an attribute the feature does not
    // have.
    EXPECT_EQ(attribute(feature, "geodb_arc_start_x"), "<absent>");
    EXPECT_EQ(attribute(feature, "geodb_original_arc_direction"), "<absent>");
    EXPECT_EQ(attribute(feature, "geodb_sweep_angle"), "90");
}

TEST_F(ClassicCurves, IncompleteArcsStayPoints)
{
    SpatialFeature reader(&log, &settings);
    orxhost::HostFeature missingSweep;
    arcAttributes(missingSweep, 2);
    // One missing parameter is enough to stop the rebuild. The feature then has no host geometry
    // and keeps its attributes, so the start x still reads 1.
    missingSweep.removeAttribute("geodb_sweep_angle");
    reader.rebuildClassicCurve(missingSweep);
    EXPECT_EQ(missingSweep.getGeometryConst(), nullptr);
    EXPECT_EQ(attribute(missingSweep, "geodb_arc_start_x"), "1");

    orxhost::HostFeature flat3D;
    arcAttributes(flat3D, 3);
    // With dimension 3 the arc needs the Z of both ends. The start Z alone leaves it as incomplete
    // as the missing sweep above.
    flat3D.setAttributeReal("geodb_arc_start_z", 5);
    reader.rebuildClassicCurve(flat3D);  // no end Z
    EXPECT_EQ(flat3D.getGeometryConst(), nullptr);

    orxhost::HostFeature refused;
    arcAttributes(refused, 2);
    // No parameter is missing here, so the refusal comes from the values. The end y that still
    // reads 1 below shows that a refused arc does not lose its attributes.
    refused.setAttributeReal("geodb_primary_axis", -1);  // the host builds no such arc
    reader.rebuildClassicCurve(refused);
    EXPECT_EQ(refused.getGeometryConst(), nullptr);
    EXPECT_EQ(attribute(refused, "geodb_arc_end_y"), "1");
}

TEST_F(ClassicCurves, EllipsesKeepTheirAttributes)
{
    SpatialFeature reader(&log, &settings);
    orxhost::HostFeature feature;
    feature.setGeometryType(1);
    feature.addCoordinate(3, 4, 0);
    feature.setAttribute("geodb_type", "geodb_ellipse");
    feature.setAttributeReal("geodb_primary_axis", 2);
    feature.setAttributeReal("geodb_secondary_axis", 1);
    feature.setAttributeReal("geodb_rotation", 30);
    reader.rebuildClassicCurve(feature);
    ASSERT_NE(feature.getGeometryConst(), nullptr);
    EXPECT_TRUE(feature.getGeometryConst()->isKind(kORXEllipse));
    // Unlike the start point of an arc, the rotation stays on the feature after the host ellipse
    // is built.
    EXPECT_EQ(attribute(feature, "geodb_rotation"), "30");
}

// Unlike the curve tests, these need a geodatabase, because setRowAndTable takes a row that a
// cursor has fetched from a stored class.
class ShapeChoice : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        workspace = makeGeodatabase(dir.path());
    }
    // Declared before the workspace: members are destroyed in reverse order, so the workspace
    // pointer is released before the directory object goes.
    TempDir dir;
    com::Ptr<IWorkspace> workspace;
};

TEST_F(ShapeChoice, ConvertersByShape)
{
    com::Ptr<IFeatureClass> points = makeFeatureClass(workspace, u"Points", {});
    insertRow(points, {}, com::Ptr<IGeometry>(point(1, 2)));
    com::Ptr<IFeatureCursor> cursor;
    ASSERT_EQ(points->Search(nullptr, VARIANT_FALSE, &cursor), S_OK);
    com::Ptr<IFeature> row;
    ASSERT_EQ(cursor->NextFeature(&row), S_OK);

    SpatialFeature reader(&log, &settings);
    // This call binds the reader. The geometry type and the converter checked next are those of
    // the point row, and 0 means success.
    ASSERT_EQ(reader.setRowAndTable(com::Ptr<IRow>(row), com::Ptr<ITable>(points)), 0u);
    EXPECT_EQ(reader.geometryType(), esriGeometryPoint);
    ASSERT_NE(reader.geometryConverter(), nullptr);
    EXPECT_FALSE(reader.isMultiPart(nullptr));

    // A shape whose type cannot be read does not fail the binding: setRowAndTable still gives 0,
    // the type is 0 and a warning is logged. A new reader is used so that the point type found
    // above cannot linger.
    com::faults().arm("IGeometry::get_GeometryType", E_FAIL);
    SpatialFeature unreadable(&log, &settings);
    ASSERT_EQ(unreadable.setRowAndTable(com::Ptr<IRow>(row), com::Ptr<ITable>(points)), 0u);
    EXPECT_EQ(unreadable.geometryType(), 0);
    EXPECT_TRUE(orxhost::test::loggedNumber(log, 901697, kORXWarning));

    // Without a row and a table there is nothing to ask for a type, and the failure arrives as a
    // ComError instead of a status, so direct callers must be ready to catch it.
    SpatialFeature detached(&log, &settings);
    EXPECT_THROW((void)detached.determineGeometryType(), com::ComError);
}

// A stored shape with a vertex that is not a finite number fails its row
// with a message naming the class and the object, not the read as a whole
// with a message of no type.
TEST_F(ShapeChoice, AVertexThatIsNoFiniteNumberFailsItsRow)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The name and the text are the same word, in UTF-16 for the geodatabase and in narrow
    // characters for the log. The cases start with a good vertex and put the bad number later,
    // once in x and twice in y, so checking the first vertex alone would not do.
    struct Case {
        const char16_t* name;
        const char* text;
        esriGeometryType type;
        REFCLSID clsid;
        std::vector<std::pair<double, double>> vertices;
    } cases[] = {
        {u"NanLine", "NanLine", esriGeometryPolyline, CLSID_Polyline, {{0, 0}, {nan, 1}, {2, 2}}},
        {u"InfiniteLine", "InfiniteLine", esriGeometryPolyline, CLSID_Polyline, {{0, 0}, {1, inf}}},
        {u"NanPoints", "NanPoints", esriGeometryMultipoint, CLSID_Multipoint, {{0, 0}, {1, nan}}},
    };
    for (const Case& c : cases) {
        com::Ptr<IFeatureClass> features = makeFeatureClass(workspace, c.name, {c.type});
        com::Ptr<IPointCollection> shape = create<IPointCollection>(c.clsid);
        // The collection accepts the bad numbers and the row can be stored with them; they are
        // refused when the row is read.
        for (auto [x, y] : c.vertices)
            ASSERT_EQ(shape->AddPoint(point(x, y), nullptr, nullptr), S_OK);
        // The object ID is kept because the message has to name it as its second parameter.
        const LONG oid = insertRow(features, {}, com::Ptr<IGeometry>(shape));
        com::Ptr<IFeatureCursor> cursor;
        ASSERT_EQ(features->Search(nullptr, VARIANT_FALSE, &cursor), S_OK);
        com::Ptr<IFeature> row;
        ASSERT_EQ(cursor->NextFeature(&row), S_OK);
        // The cases share one log, so without this a record left by the previous case could
        // satisfy the search for 902462.
        log.clear();
        settings.currentTableName = ORXObsoleteStringImp(c.text);
        SpatialFeature reader(&log, &settings);
        EXPECT_EQ(reader.setRowAndTable(com::Ptr<IRow>(row), com::Ptr<ITable>(features)), 1u);
        const orxhost::LogRecord* refused = log.lastMessage(902462);
        ASSERT_NE(refused, nullptr) << orxhost::test::describe(log);
        EXPECT_EQ(refused->severity, kORXError);
        EXPECT_EQ(refused->params.at(0), c.text);
        EXPECT_EQ(refused->params.at(1), std::to_string(oid));
    }
}

}  // namespace
