// One generated geodatabase holding a classic annotation class (two
// symbols, a callout, a curved baseline, a multi-line text), a Pro
// annotation class and a dimension class: each class is told by its kind,
// read by its own dataset class, and its features carry the annotation
// vocabulary with the worked numbers exactly.
#include "annotationtesting.h"
#include "annotation/geodbannotationfeatureclass.h"
#include "annotation/geodbdimensionfeatureclass.h"
#include "dimensiontesting.h"

#include "core/orxobsoletestringimp.h"
#include "dataset/igeodbdataset.h"
#include "workspace/geodbreadingdatasets.h"

#include <map>
#include <variant>

using namespace annotest;

namespace {

// SetUp builds one geodatabase with a classic, a Pro and a dimension class, and the tests read
// them through the plug-in's dataset classes. Every test gets its own copy, so the one that adds a
// second dimension does not change the row counts the others expect.
class AnnotationGeodatabase : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        settings.formatType = kFormatFile;
        workspace = makeGeodatabase(dir.path());

        // Classic: two symbols, referenced by id.
        labels = makeGeneratedLabels(workspace);

        // Pro: three lines of 10 points at 1:1000, in no coordinate system.
        pro = makeProAnnotationClass(workspace, u"ProLabels", 1000.0, nullptr);
        // Built from the inside out: symbol, reference, graphic, then row. Each object is filled
        // before it is handed on, so the stored result does not depend on whether a setter copies
        // its argument or keeps the pointer. Store comes last, once the annotation is on the row.
        com::Ptr<ICIMTextSymbol> symbol = create<ICIMTextSymbol>(CLSID_CIMTextSymbol);
        symbol->put_Height(10.0);
        symbol->put_HorizontalAlignment(2);
        com::Ptr<ICIMSymbolReference> reference = create<ICIMSymbolReference>(CLSID_CIMSymbolReference);
        reference->put_Symbol(symbol);
        com::Ptr<ICIMTextGraphic> graphic = create<ICIMTextGraphic>(CLSID_CIMTextGraphic);
        graphic->put_Symbol(reference);
        graphic->put_Text(bstr(u"a\nb\nc").get());
        graphic->put_Shape(point(5.0, 6.0));
        com::Ptr<IFeature> row;
        pro->CreateFeature(&row);
        com::Ptr<IMEAnnotationFeature>(row)->put_Annotation(graphic);
        row->Store();

        // Dimension: 30 by 40.
        dimensions = makeDimensionClass(workspace, u"Dims");
        com::Ptr<IFeature> dimensionRow;
        dimensions->CreateFeature(&dimensionRow);
        com::Ptr<IDimensionFeature> dimension(dimensionRow);
        dimension->put_StyleID(0);
        com::Ptr<IDimensionShape> shape = create<IDimensionShape>(CLSID_DimensionShape);
        // The points are 30 apart in x and 40 in y, so the length is the square root of 900 +
        // 1600, which is 50. The line point lies 5 above the end point, which gives the expected
        // line y of 45.
        shape->put_BeginDimensionPoint(point(0.0, 0.0));
        shape->put_EndDimensionPoint(point(30.0, 40.0));
        shape->put_DimensionLinePoint(point(30.0, 45.0));
        dimension->put_DimensionShape(shape);
        dimensionRow->Store();
    }

    // Annotation kinds are spatial kinds too; each must get its own class.
    static bool isOwnClass(uint32_t kind, IGeodbDataset* dataset)
    {
        // The cast checks the object's dynamic type, so a dataset of a more general spatial class
        // fails here even though it might read the rows. A kind outside the three also fails,
        // through the default.
        switch (kind) {
        case kKindAnnotation: return dynamic_cast<GeodbAnnotationFeatureClass_v9*>(dataset) != nullptr;
        case kKindProAnnotation: return dynamic_cast<GeodbProAnnoFeatureClass*>(dataset) != nullptr;
        case kKindDimension: return dynamic_cast<GeodbDimensionFeatureClass*>(dataset) != nullptr;
        default: return false;
        }
    }

    // The features of a class, read by the dataset class its kind chooses.
    std::vector<std::unique_ptr<orxhost::HostFeature>> read(IFeatureClass* featureClass, const char* name,
                                                            uint32_t expectedKind)
    {
        // Set before the kind is looked up and the dataset made, since both calls receive these
        // settings.
        settings.currentTableName = ORXObsoleteStringImp(name);
        const orxhost::HostString tableName(name);
        const uint32_t kind = datasetKindOf(tableName, &log, &settings, datasetOf(featureClass));
        EXPECT_EQ(kind, expectedKind) << name;
        IGeodbDataset* dataset = makeReadingDataset(kind, tableName, &log, "", &settings);
        // The fatal ASSERT macros work only in functions returning void, so a missing dataset is
        // recorded here and the function then returns an empty list. The callers' size checks stop
        // the test in that case.
        EXPECT_NE(dataset, nullptr) << name;
        if (!dataset)
            return {};
        EXPECT_TRUE(isOwnClass(kind, dataset)) << name;
        EXPECT_EQ(initializeDatasetForReading(dataset, datasetOf(featureClass)), 0u);
        // A cast to a reference throws std::bad_cast when the dataset is not a table, so there is
        // no null to test for.
        auto features = readAll(log, settings, *dynamic_cast<IGeodbTable*>(dataset));
        // The features are owned by the returned vector and not by the dataset, so the dataset can
        // go before the caller looks at them.
        deleteDataset(dataset);
        return features;
    }

    // Members are destroyed in reverse order, so the class and workspace pointers are released
    // before the directory object.
    TempDir dir;
    com::Ptr<IWorkspace> workspace;
    com::Ptr<IFeatureClass> labels, pro, dimensions;
};

TEST_F(AnnotationGeodatabase, EveryClassReadsWithTheWorkedNumbers)
{
    // The trailing underscore keeps the map from hiding the read() helper called on the next
    // lines.
    std::map<std::string, std::vector<std::unique_ptr<orxhost::HostFeature>>> read_;
    read_["Labels"] = read(labels, "Labels", kKindAnnotation);
    read_["ProLabels"] = read(pro, "ProLabels", kKindProAnnotation);
    read_["Dims"] = read(dimensions, "Dims", kKindDimension);
    // These checks must be fatal: the table below indexes the vectors without a bounds check.
    ASSERT_EQ(read_["Labels"].size(), 3u) << orxhost::test::describe(log);
    ASSERT_EQ(read_["ProLabels"].size(), 1u) << orxhost::test::describe(log);
    ASSERT_EQ(read_["Dims"].size(), 1u) << orxhost::test::describe(log);

    using Value = std::variant<double, std::string>;
    // One point in metres on the ground: an inch is 0.0254 m and holds 72 points, so at 1:2000 a
    // point covers about 0.7056 m. Two lines of 10 points are then 20 times that, 14.11, and the
    // 72-point text is 50.8. For Pro at 1:1000, 30 points give 30 * 0.0254 / 72 * 1000, about
    // 10.583.
    const double pointAt2000 = 0.0254 / 72 * 2000;
    // Numbers are compared exactly, with no tolerance. The order of the multiplications and
    // divisions in an expected value is therefore part of it: an algebraically equal rewrite may
    // round differently in the last bit and fail.
    const struct {
        const char* table;
        size_t index;
        const char* name;
        Value expected;
    } cases[] = {
        // Two lines of 10 points at 1:2000 in metres.
        {"Labels", 0, "geodb_type", std::string("geodb_annotation")},
        {"Labels", 0, "geodb_text_size", 14.111111111111111},
        {"Labels", 0, "geodb_text_ref_scale", 2000.0},
        {"Labels", 0, "geodb_text_point_scale_factor", 0.00035277777777777776 * 2000.0},
        {"Labels", 0, "geodb_color", std::string("255,255,255")},
        {"Labels", 0, "geodb_text_color", std::string("1,1,1")},
        {"Labels", 0, "geodb_symbol_id", std::string("0")},
        {"Labels", 0, "geodb_h_align", std::string("left")},
        {"Labels", 0, "geodb_v_align", std::string("bottom")},
        // The second symbol with its callout.
        {"Labels", 1, "geodb_symbol_id", std::string("1")},
        {"Labels", 1, "geodb_text_size", 72 * 0.0254 / 72 * 2000},
        {"Labels", 1, "geodb_font_bold", std::string("true")},
        {"Labels", 1, "geodb_h_align", std::string("right")},
        {"Labels", 1, "geodb_v_align", std::string("center")},
        {"Labels", 1, "geodb_text_lc_style", std::string("custom")},
        {"Labels", 1, "geodb_text_lc_gap", 2.0 * 0.0254 / 72 * 2000},
        {"Labels", 1, "geodb_text_lc_margin_top", pointAt2000},
        // The curved baseline.
        {"Labels", 2, "geodb_type", std::string("geodb_annotation")},
        {"Labels", 2, "geodb_font_size", 10.0},
        // Pro: three lines of 10 points at 1:1000, code 2 is centre.
        {"ProLabels", 0, "geodb_type", std::string("geodb_pro_annotation")},
        {"ProLabels", 0, "geodb_text_size", 10.583333333333332},
        {"ProLabels", 0, "geodb_text_point_scale_factor", 0.013888888888888888 * 0.0254 * 1000.0},
        {"ProLabels", 0, "geodb_h_align", std::string("center")},
        {"ProLabels", 0, "geodb_font_size", 10.0},
        // Dimension.
        {"Dims", 0, "geodb_type", std::string("geodb_dimension")},
        {"Dims", 0, "geodb_dim_length", 50.0},
        {"Dims", 0, "geodb_dim_line_y", 45.0},
        {"Dims", 0, "geodb_dim_extn_line_angle", 1.5707963267948966},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + std::to_string(c.index) + " " + c.name);
        const IORXFeature& feature = *read_[c.table][c.index];
        // The variant's type picks the comparison: get_if gives null for a string row, which then
        // goes to the text comparison. An expected number must be written as a double, as 2000.0
        // is.
        if (const double* number = std::get_if<double>(&c.expected))
            EXPECT_EQ(real(feature, c.name), *number);
        else
            EXPECT_EQ(attribute(feature, c.name), std::get<std::string>(c.expected));
    }
    // The curved baseline: four points for four letters.
    const auto* text = static_cast<const IORXText*>(read_["Labels"][2]->getGeometryConst()->castTo(kORXText));
    // Fatal, because the text is dereferenced on the next line. The line is checked in the same
    // way before its points are counted.
    ASSERT_NE(text, nullptr);
    const auto* line = static_cast<const IORXLine*>(text->getLocation()->castTo(kORXLine));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->numPoints(), 4u);
}

// A classic annotation class is text to the host, a dimension class points:
// its schema names the class's own keyword, its metadata the host geometry.
TEST_F(AnnotationGeodatabase, EachClassNamesItsGeometryToTheHost)
{
    const orxhost::HostString where("");
    GeodbAnnotationFeatureClass_v9 classic(orxhost::HostString("Labels"), &log, where, &settings);
    GeodbDimensionFeatureClass dimension(orxhost::HostString("Dims"), &log, where, &settings);
    // Holds references to the two datasets above, so that objects of different classes can go
    // through the same calls by way of their common base. Both must outlive the table.
    const struct {
        GeodbFeatureClass& dataset;
        IFeatureClass* featureClass;
        const char* keyword;
        const char* hostGeometry;
    } cases[] = {
        {classic, labels, "geodb_annotation", "orx_text"},
        {dimension, dimensions, "geodb_dimension", "orx_point"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyword);
        ASSERT_EQ(c.dataset.initializeForReading(datasetOf(c.featureClass)), 0u)
            << orxhost::test::describe(log);
        orxhost::HostFeature schema, metadata;
        bool ready = false;
        EXPECT_EQ(c.dataset.getSchema(schema, ready), 0u);
        EXPECT_EQ(attribute(schema, "orx_geometry{0}"), c.keyword);
        EXPECT_EQ(c.dataset.getMetadata(metadata, ready), 0u);
        orxhost::HostStringArray geometries;
        EXPECT_TRUE(metadata.getListAttribute("orx_geometry", geometries));
        // Fatal, so that element 0 is read only when the list holds exactly one geometry.
        ASSERT_EQ(geometries.count(), 1u);
        EXPECT_STREQ(geometries.getElementText(0), c.hostGeometry);
    }
    // Checked once after the loop. The log is not cleared between the cases, so this covers both
    // classes.
    EXPECT_FALSE(orxhost::test::logged(log, 901696, kORXWarning, {})) << orxhost::test::describe(log);
}

// The dimensions read from the geodatabase, written into a dimension class
// the plug-in creates, read back with every dimension attribute the same.
TEST_F(AnnotationGeodatabase, DimensionsWrittenIntoANewClassReadBackTheSame)
{
    // A second dimension with every property away from its default.
    com::Ptr<IFeature> row;
    // Stored after the row from SetUp and read back as index 1. The plain 30 by 40 dimension stays
    // at index 0, so the copy is tested with both a sparse and a fully set row.
    ASSERT_EQ(dimensions->CreateFeature(&row), S_OK);
    com::Ptr<IDimensionFeature> dimension(row);
    dimension->put_StyleID(3);
    dimension->put_DimensionType(1);
    dimension->put_UseCustomLength(VARIANT_TRUE);
    // Differs from the measured distance, which is 4.75 - (-5.25) = 10 between the two points
    // below, so a custom length replaced by the measured one would show.
    dimension->put_CustomLength(12.5);
    dimension->put_DimensionLineDisplay(2);
    dimension->put_ExtensionLineDisplay(1);
    dimension->put_MarkerDisplay(3);
    com::Ptr<IDimensionShape> shape = create<IDimensionShape>(CLSID_DimensionShape);
    shape->put_BeginDimensionPoint(point(-5.25, 7.0));
    shape->put_EndDimensionPoint(point(4.75, 7.0));
    shape->put_DimensionLinePoint(point(4.75, 9.5));
    shape->put_TextPoint(point(0.0, 10.0));
    shape->put_ExtensionLineAngle(0.25);
    shape->put_TextAngle(-0.5);
    dimension->put_DimensionShape(shape);
    ASSERT_EQ(row->Store(), S_OK);

    const auto original = read(dimensions, "Dims", kKindDimension);
    ASSERT_EQ(original.size(), 2u) << orxhost::test::describe(log);
    DimensionWriter writer(log, settings, workspace);
    auto cursor = writer.createClass("DimsCopy");
    ASSERT_TRUE(cursor);
    for (const auto& feature : original) {
        // The vector is const but the features it points to are not, so they are changed in place:
        // the originals take the new class name and gain Name as well. The later comparison is
        // unaffected because it goes through the dimension attributes and tests Name separately.
        feature->setFeatureType("DimsCopy");
        feature->setAttribute("Name", "copied");
        ASSERT_EQ(cursor->writeFeature(*feature), 0u) << orxhost::test::describe(log);
    }
    // The order matters: rows still gathered are flushed, the cursor is finished and then
    // released, and only after that is the class read back.
    ASSERT_EQ(cursor->flush(), 0u);
    ASSERT_EQ(cursor->finish(), 0u);
    cursor.reset();

    const auto copies = writer.readBack("DimsCopy");
    // Together with the same check on the originals, this makes index i valid in both lists.
    ASSERT_EQ(copies.size(), 2u) << orxhost::test::describe(log);
    for (size_t i = 0; i < copies.size(); ++i) {
        for (const char* name : kDimensionAttributes) {
            SCOPED_TRACE(std::to_string(i) + " " + name);
            EXPECT_EQ(attribute(*copies[i], name), attribute(*original[i], name));
        }
        EXPECT_EQ(attribute(*copies[i], "Name"), "copied");
        double x = 0.0, y = 0.0;
        ASSERT_EQ(copies[i]->numCoords(), 1u);
        (void)copies[i]->getCoordinate(0, x, y);
        // The copy's host geometry is a single point, and it must lie on the dimension line point:
        // for the first row y is 45.
        EXPECT_EQ(x, real(*original[i], "geodb_dim_line_x"));
        EXPECT_EQ(y, real(*original[i], "geodb_dim_line_y"));
    }
    // Absolute values, because the loop above only compares copy with original and would also pass
    // if an attribute were missing or wrong in both.
    EXPECT_EQ(attribute(*copies[1], "geodb_dim_using_custom_length"), "true");
    EXPECT_EQ(real(*copies[1], "geodb_dim_text_angle"), -0.5);
    EXPECT_EQ(real(*copies[0], "geodb_dim_length"), 50.0);
}

}  // namespace
