// Dimension rows read into features with every geodb_dim_ attribute and
// the dimension line point as geometry.
#include "annotation/geodbdimensionfeature.h"
#include "annotation/geodbdimensionfeatureclass.h"

#include "annotationtesting.h"

#include "core/orxobsoletestringimp.h"

#include "orx/iorxgeometryall.h"

using namespace annotest;

namespace {

// Stores dimension rows in a temporary geodatabase and checks the features read from them. store()
// fills a row with fixed settings and the given points, and a dataset opened over the class
// afterwards turns the rows into features. The expected numbers follow from the points passed to
// store() and the constants inside it, so both have to change together. The second test covers the
// schema and a row that is no dimension.
class DimensionReading : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        settings.formatType = kFormatFile;
        workspace = makeGeodatabase(dir.path());
        dimensions = makeDimensionClass(workspace, u"Dims");
    }

    // Returns the object id of the new row. Without a text position the shape gets an empty text
    // point, not a missing one.
    LONG store(double bx, double by, double ex, double ey, std::optional<std::pair<double, double>> text)
    {
        com::Ptr<IFeature> row;
        EXPECT_EQ(dimensions->CreateFeature(&row), S_OK);
        com::Ptr<IDimensionFeature> dimension(row);
        EXPECT_EQ(dimension->put_StyleID(2), S_OK);
        EXPECT_EQ(dimension->put_DimensionType(1), S_OK);
        // The custom length of 42.5 differs from the measured lengths, so the tests can tell the
        // two attributes apart.
        EXPECT_EQ(dimension->put_UseCustomLength(VARIANT_TRUE), S_OK);
        EXPECT_EQ(dimension->put_CustomLength(42.5), S_OK);
        EXPECT_EQ(dimension->put_DimensionLineDisplay(3), S_OK);
        com::Ptr<IDimensionShape> shape = create<IDimensionShape>(CLSID_DimensionShape);
        shape->put_BeginDimensionPoint(point(bx, by));
        shape->put_EndDimensionPoint(point(ex, ey));
        // Five units above the end point: for an end at (30, 40) the line point is (30, 45), which
        // is also the expected geometry.
        shape->put_DimensionLinePoint(point(ex, ey + 5.0));
        // A new point is empty until it is given coordinates.
        com::Ptr<IPoint> textPoint = create<IPoint>(CLSID_Point);
        if (text)
            textPoint->PutCoords(text->first, text->second);
        shape->put_TextPoint(textPoint);
        shape->put_TextAngle(0.25);
        // The shape is handed over once its points and angle are complete, and before Store()
        // writes the row.
        EXPECT_EQ(dimension->put_DimensionShape(shape), S_OK);
        EXPECT_EQ(row->Store(), S_OK);
        LONG oid = 0;
        row->get_OID(&oid);
        return oid;
    }

    // Stands before the COM pointers so that they are released first, members being destroyed in
    // reverse order.
    TempDir dir;
    com::Ptr<IWorkspace> workspace;
    com::Ptr<IFeatureClass> dimensions;
};

TEST_F(DimensionReading, EveryAttributeAndTheLinePoint)
{
    // Sides of 30 and 40 give a length of 50, and the second row's sides of 3 and 4 give 5. Both
    // roots are whole numbers, so exact comparison works.
    store(0.0, 0.0, 30.0, 40.0, std::make_pair(15.0, 22.0));
    store(1.0, 1.0, 4.0, 5.0, std::nullopt);
    GeodbDimensionFeatureClass dataset(orxhost::HostString("Dims"), &log, orxhost::HostString(""), &settings);
    ASSERT_EQ(dataset.initializeForReading(datasetOf(dimensions)), 0u);
    auto features = readAll(log, settings, dataset);
    ASSERT_EQ(features.size(), 2u) << orxhost::test::describe(log);

    const IORXFeature& first = *features[0];
    EXPECT_EQ(attribute(first, "geodb_type"), "geodb_dimension");
    int32_t style = 0;
    EXPECT_TRUE(first.getAttributeInt("geodb_dim_style_id", style));
    EXPECT_EQ(style, 2);
    // Measured between the begin and end points, even though the row is marked as using its custom
    // length.
    EXPECT_EQ(real(first, "geodb_dim_length"), 50.0);
    EXPECT_EQ(real(first, "geodb_dim_custom_length"), 42.5);
    EXPECT_EQ(attribute(first, "geodb_dim_using_custom_length"), "true");
    EXPECT_EQ(attribute(first, "geodb_dim_type"), "1");
    EXPECT_EQ(attribute(first, "geodb_dim_line_display"), "3");
    // store() sets neither the extension line display nor the extension line angle: 0 and a right
    // angle in radians are what an untouched row gives.
    EXPECT_EQ(attribute(first, "geodb_dim_extn_line_display"), "0");
    EXPECT_EQ(real(first, "geodb_dim_extn_line_angle"), 1.5707963267948966);
    EXPECT_EQ(real(first, "geodb_dim_text_angle"), 0.25);
    // The z of 0 belongs to a line point that was given x and y alone.
    const std::pair<const char*, double> coordinates[] = {
        {"geodb_dim_text_x", 15.0},           {"geodb_dim_text_y", 22.0},
        {"geodb_dim_begin_dimension_x", 0.0}, {"geodb_dim_end_dimension_x", 30.0},
        {"geodb_dim_end_dimension_y", 40.0},  {"geodb_dim_line_x", 30.0},
        {"geodb_dim_line_y", 45.0},           {"geodb_dim_line_z", 0.0}};
    for (const auto& [name, value] : coordinates)
        EXPECT_EQ(real(first, name), value) << name;
    int count = 0;
    ORXObsoleteStringArrayImp names;
    first.getAttributeNames(names);
    // Counts the names that begin with the prefix; rfind from position 0 matches there or not at
    // all. The total catches an attribute added or lost that has no check of its own.
    for (uint32_t i = 0; i < names.count(); ++i)
        if (std::string(names.getElementText(i)).rfind("geodb_dim_", 0) == 0)
            ++count;
    EXPECT_EQ(count, 22);
    double x = 0.0, y = 0.0;
    // The call returns 0 on success and hands the coordinates back through x and y.
    EXPECT_EQ(first.getCoordinate(0, x, y), 0);
    EXPECT_EQ(x, 30.0);
    EXPECT_EQ(y, 45.0);

    // An empty text point reads as 0, 0, 0.
    EXPECT_EQ(real(*features[1], "geodb_dim_text_x"), 0.0);
    EXPECT_EQ(real(*features[1], "geodb_dim_text_y"), 0.0);
    EXPECT_EQ(real(*features[1], "geodb_dim_length"), 5.0);
}

TEST_F(DimensionReading, SchemaAndRefusedRows)
{
    GeodbDimensionFeatureClass dataset(orxhost::HostString("Dims"), &log, orxhost::HostString(""), &settings);
    ASSERT_EQ(dataset.initializeForReading(datasetOf(dimensions)), 0u);
    orxhost::HostFeature schema;
    bool ready = false;
    ASSERT_EQ(dataset.getSchema(schema, ready), 0u);
    EXPECT_EQ(attribute(schema, "orx_geometry{0}"), "geodb_dimension");

    // A row of an ordinary class is no dimension feature.
    com::Ptr<IFeatureClass> plain = makeFeatureClass(workspace, u"Plain", {esriGeometryPoint});
    insertRow(plain, {}, point(1.0, 2.0));
    com::Ptr<IFeature> row;
    ASSERT_EQ(plain->GetFeature(1, &row), S_OK);
    GeodbDimensionFeature feature(&log, &settings);
    // The refusal is both returned and logged under the same number, so both are checked.
    EXPECT_EQ(feature.setRowAndTable(com::Ptr<IRow>(row), com::Ptr<ITable>(plain)),
              kRowIsNoAnnotationOrDimension);
    EXPECT_TRUE(orxhost::test::loggedNumber(log, kRowIsNoAnnotationOrDimension, kORXError));
}

}  // namespace
