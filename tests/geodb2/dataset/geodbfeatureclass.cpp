// The feature class for reading: geometry field, spatial reference and
// coordinate-system name, the geometry keyword of each kind, and the
// schema and metadata features.
#include "dataset/geodbfeatureclass.h"

#include "datasettesting.h"

#include "orx/iorxgeometryall.h"

using namespace dstest;

namespace {

// Fixture for reading: each test gets a new geodatabase in its own temporary directory, builds
// Esri classes in it and wraps them through open(). The reader receives the address of the
// settings, so a test changes them before it opens a class.
class FeatureClass : public HostTest {
protected:
    void SetUp() override
    {
        // The base set-up goes first, so the format type set next has the last word.
        HostTest::SetUp();
        settings.formatType = kFormatFile;
        workspace = makeGeodatabase(dir.path());
    }

    // Wraps an Esri class in a reader that goes by the given name, which need not be the name the
    // class is stored under. A failed initialization is recorded with the log's text, but the
    // object is still returned, because an ASSERT cannot be used in a function that returns a
    // value.
    std::unique_ptr<GeodbFeatureClass> open(IUnknown* esriClass, const char* name, int32_t kind = 1)
    {
        auto featureClass = std::make_unique<GeodbFeatureClass>(orxhost::HostString(name), &log, kind,
                                                                orxhost::HostString(""), &settings);
        EXPECT_EQ(featureClass->initializeForReading(datasetOf(esriClass)), 0u)
            << orxhost::test::describe(log);
        return featureClass;
    }

    // Declared before the workspace, so it is destroyed after it: the geodatabase pointer is
    // released while the directory object still exists.
    TempDir dir;
    com::Ptr<IWorkspace> workspace;
};

// Copies by length, so the comparison covers the whole string and does not depend on a terminating
// null.
std::string text(const IORXString& s)
{
    return std::string(s.data(), s.length());
}

std::string listEntry(const IORXFeature& feature, const char* name)
{
    orxhost::HostStringArray values;
    if (!feature.getListAttribute(name, values) || values.count() != 1)
        return "<none>";
    return values.getElementText(0);
}

TEST_F(FeatureClass, PointClassWithZAndMInAFeatureDataset)
{
    com::Ptr<IFeatureDataset> dataset;
    ASSERT_EQ(com::Ptr<IFeatureWorkspace>(workspace)->CreateFeatureDataset(bstr(u"Survey").get(), wgs84(),
                                                                           &dataset),
              S_OK);
    com::Ptr<IFeatureClass> esriClass =
        makeFeatureClass(workspace, u"Wells", {esriGeometryPoint, true, true, wgs84()}, {}, dataset);
    // The two points span x 10 to 12 and y 50 to 53. The extent checks below take the minimum x
    // from this row and the maximum y from the next, so an extent made from one row alone would
    // fail.
    insertRow(esriClass, {}, com::Ptr<IGeometry>(point(10, 50, 100.0, 1.0, wgs84())));
    insertRow(esriClass, {}, com::Ptr<IGeometry>(point(12, 53, 140.0, 2.0, wgs84())));

    auto featureClass = open(esriClass, "Wells");
    EXPECT_TRUE(featureClass->isFeatureClass());
    EXPECT_EQ(text(featureClass->getShapeFieldName()), "Shape");
    EXPECT_EQ(text(featureClass->getCoordSysName()), "EPSG:4326");
    // The auxiliary text carries the name of the feature dataset the class was created in; the
    // metadata repeats it further down.
    EXPECT_EQ(text(featureClass->getAuxiliaryText()), "Survey");

    orxhost::HostFeature schema;
    bool ready = false;
    ASSERT_EQ(featureClass->getSchema(schema, ready), 0u);
    EXPECT_TRUE(ready);
    EXPECT_EQ(attribute(schema, "orx_geometry{0}"), "geodb_point");
    EXPECT_STREQ(schema.getCoordSys(), "EPSG:4326");

    orxhost::HostFeature metadataSchema;
    ASSERT_EQ(featureClass->getMetadataSchema(metadataSchema, ready), 0u);
    EXPECT_EQ(attribute(metadataSchema, "orx_min_z"), "double");

    orxhost::HostFeature metadata;
    // Reset because the earlier calls were given the same flag: a true left over from the schema
    // would hide a metadata call that never sets it.
    ready = false;
    ASSERT_EQ(featureClass->getMetadata(metadata, ready), 0u);
    EXPECT_TRUE(ready);
    EXPECT_EQ(attribute(metadata, "geodb_feature_dataset"), "Survey");
    EXPECT_EQ(attribute(metadata, "orx_contains_spatial_column"), "yes");
    // In the metadata the geometry is a list attribute holding the general kind, whereas the
    // schema has an indexed attribute with the geodatabase keyword.
    EXPECT_EQ(listEntry(metadata, "orx_geometry"), "orx_point");
    EXPECT_EQ(attribute(metadata, "orx_dimension"), "3");
    double value = 0;
    EXPECT_TRUE(metadata.getAttributeReal("orx_min_x", value));
    EXPECT_EQ(value, 10);
    EXPECT_TRUE(metadata.getAttributeReal("orx_max_y", value));
    EXPECT_EQ(value, 53);
    // The engine's class extent has no Z range: only its presence is checked.
    EXPECT_NE(attribute(metadata, "orx_max_z"), "<absent>");
    EXPECT_STREQ(metadata.getCoordSys(), "EPSG:4326");
    // Stops the test here on null, since the next line dereferences the geometry.
    ASSERT_NE(metadata.getGeometryConst(), nullptr);
    EXPECT_TRUE(metadata.getGeometryConst()->isKind(kORXArea));
}

// Checks both keywords of each kind: the specific one in the schema and the general one in the
// metadata. Polygon appears twice because its keywords also depend on a setting.
TEST_F(FeatureClass, KeywordsOfTheGeometryKinds)
{
    struct Case {
        esriGeometryType type;
        // With 1, a polygon class is announced as geodb_polyline and orx_line instead of
        // geodb_polygon and orx_area.
        uint32_t splitAtArcs;
        const char* schemaKeyword;
        const char* metadataList;
    } cases[] = {
        {esriGeometryPoint, 0, "geodb_point", "orx_point"},
        {esriGeometryMultipoint, 0, "geodb_multipoint", "orx_point"},
        {esriGeometryPolyline, 0, "geodb_polyline", "orx_line"},
        {esriGeometryPolygon, 0, "geodb_polygon", "orx_area"},
        {esriGeometryPolygon, 1, "geodb_polyline", "orx_line"},
        {esriGeometryMultiPatch, 0, "geodb_multipatch", "orx_no_geom"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.schemaKeyword);
        // Written in every round and before opening, so the 1 of the second polygon case does not
        // carry over to the multipatch.
        settings.splitAtArcs = c.splitAtArcs;
        // The classes share one workspace and need different names: Class1 to Class6. The reader
        // is still called "Class" each time, which is the name the log check after the loop looks
        // for.
        const std::u16string name = u"Class" + u16(std::to_string(++n));
        com::Ptr<IFeatureClass> esriClass =
            makeFeatureClass(workspace, name, {c.type, c.type == esriGeometryMultiPatch});
        auto featureClass = open(esriClass, "Class");
        orxhost::HostFeature schema, metadata;
        bool ready = false;
        ASSERT_EQ(featureClass->getSchema(schema, ready), 0u);
        EXPECT_EQ(attribute(schema, "orx_geometry{0}"), c.schemaKeyword);
        ASSERT_EQ(featureClass->getMetadata(metadata, ready), 0u);
        EXPECT_EQ(listEntry(metadata, "orx_geometry"), c.metadataList);
    }
    // The log is not cleared between rounds, so this holds if any one of the cases logged the
    // warning.
    EXPECT_TRUE(orxhost::test::logged(log, 901696, kORXWarning, {"Esri Geodatabase", "Class"}));
}

TEST_F(FeatureClass, ATableIsNoFeatureClass)
{
    com::Ptr<ITable> table = makeTable(workspace, u"Plain", {});
    GeodbFeatureClass featureClass(orxhost::HostString("Plain"), &log, 1, orxhost::HostString(""), &settings);
    // Called directly instead of through open(), which expects status 0. After the refusal the
    // reader must hold no class, as the last check shows.
    EXPECT_EQ(featureClass.initializeForReading(datasetOf(table)), 1u);
    EXPECT_TRUE(orxhost::test::logged(log, 901701, kORXError, {"Plain"}));
    EXPECT_FALSE(featureClass.featureClass());
}

TEST_F(FeatureClass, UnreadableGeometryField)
{
    // Created before any fault is armed, so the failures hit only the reader. Each block below
    // uses a new reader, so nothing from the first failed attempt reaches the second.
    com::Ptr<IFeatureClass> esriClass = makeFeatureClass(workspace, u"Wells", {});
    {
        GeodbFeatureClass featureClass(orxhost::HostString("Wells"), &log, 1, orxhost::HostString(""),
                                       &settings);
        com::faults().arm("IFeatureClass::get_ShapeFieldName", E_FAIL);
        EXPECT_EQ(featureClass.open(datasetOf(esriClass)), 1u);
        EXPECT_TRUE(orxhost::test::logged(log, 901728, kORXError, {"Wells"}));
    }
    {
        GeodbFeatureClass featureClass(orxhost::HostString("Wells"), &log, 1, orxhost::HostString(""),
                                       &settings);
        com::faults().arm("IField::get_GeometryDef", E_FAIL, u"no definition");
        EXPECT_EQ(featureClass.open(datasetOf(esriClass)), 1u);
        // -2147467259 is E_FAIL (0x80004005) written as a signed decimal, the form in which the
        // message carries the result code.
        EXPECT_TRUE(orxhost::test::logged(log, 901748, kORXError, {"Wells", "-2147467259"}, false));
    }
}

TEST_F(FeatureClass, ClassWithoutSpatialReferenceHasNoCoordinateSystem)
{
    // Without a spatial reference the class must still open with status 0, and the name is then an
    // empty string, not an error.
    com::Ptr<IFeatureClass> esriClass = makeFeatureClass(workspace, u"Loose", {});
    auto featureClass = open(esriClass, "Loose");
    EXPECT_EQ(text(featureClass->getCoordSysName()), "");
}

}  // namespace
