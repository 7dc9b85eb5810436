// Pro annotation rows read into features through their CIM text graphics:
// sizes at the reference scale in the class's units, colours, alignment
// and style words of the CIM's own orders, fonts and callouts.
#include "annotation/geodbannotationfeatureclass.h"
#include "annotation/geodbproannofeature.h"

#include "annotationtesting.h"

#include "arcobjects/cim.h"
#include "core/orxobsoletestringimp.h"
#include "orx/iorxgeometryall.h"

using namespace annotest;

namespace {

// Packs the components, on a 0 to 255 scale, into a CIM colour and adds 255 as a fourth value. The
// tests on reading see three components back, so rgbColour(255, 0, 0) is expected as "255,0,0".
com::Ptr<IUnknown> rgbColour(double r, double g, double b)
{
    com::Ptr<ICIMRGBColor> colour = create<ICIMRGBColor>(CLSID_CIMRGBColor);
    com::Ptr<IDoubleArray> values = create<IDoubleArray>(CLSID_DoubleArray);
    for (double value : {r, g, b, 255.0})
        values->Add(value);
    colour->put_Values(values);
    return com::Ptr<IUnknown>(colour);
}

// The width belongs to the ICIMStroke interface and the colour to ICIMSolidStroke, so the same
// stroke object is set through both before it becomes the symbol's layer.
com::Ptr<IUnknown> lineSymbol(double width, double r, double g, double b)
{
    com::Ptr<ICIMSolidStroke> stroke = create<ICIMSolidStroke>(CLSID_CIMSolidStroke);
    com::Ptr<ICIMStroke>(stroke)->put_Width(width);
    stroke->put_Color(rgbColour(r, g, b));
    com::Ptr<ICIMMultiLayerSymbol> symbol = create<ICIMMultiLayerSymbol>(CLSID_CIMLineSymbol);
    symbol->AddLayer(stroke);
    return com::Ptr<IUnknown>(symbol);
}

// What store() varies from row to row; the defaults describe a plain filled text of height 10
// without a callout. The tests fill it by position, as in {u"Centre", 10.0, 2, 5, ...}, so a
// member added or moved in the middle changes their meaning without a compile error where the
// types convert.
struct ProText {
    std::u16string text;
    double height = 10.0;
    LONG horizontal = 0;
    // Line style code of the callout; store() reads it only when callout is true.
    LONG style = 0;
    const char16_t* fontStyle = u"Regular";
    bool fill = true;
    bool callout = false;
};

// Each test creates a Pro class in a file geodatabase of its own, fills it with store() through
// the engine's interfaces, and reads it with read() through the plug-in. What the plug-in gives is
// thus compared with values that the plug-in did not write.
class ProReading : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        settings.formatType = kFormatFile;
        workspace = makeGeodatabase(dir.path());
    }

    com::Ptr<IFeatureClass> makeProClass(const std::u16string& name, double referenceScale,
                                         ISpatialReference* reference)
    {
        return makeProAnnotationClass(workspace, name, referenceScale, reference);
    }

    // Builds the symbol, wraps it in a symbol reference, hangs that on a text graphic and stores
    // the graphic in a new row. Angle 30, vertical code 2, Arial and the underline are the same
    // for every row, and the tests expect them. A null where gives a graphic without a shape. The
    // ids default to -1, which reads back as no id.
    void store(IFeatureClass* pro, const ProText& spec, IGeometry* where, LONG linked = -1,
               LONG symbolId = -1)
    {
        com::Ptr<ICIMTextSymbol> symbol = create<ICIMTextSymbol>(CLSID_CIMTextSymbol);
        symbol->put_Height(spec.height);
        symbol->put_Angle(30.0);
        symbol->put_HorizontalAlignment(spec.horizontal);
        symbol->put_VerticalAlignment(2);
        symbol->put_FontFamilyName(bstr(u"Arial").get());
        symbol->put_FontStyleName(bstr(spec.fontStyle).get());
        symbol->put_Underline(VARIANT_TRUE);
        // Without this block the symbol has no polygon symbol to take a colour from, which is the
        // case the "Right" row needs.
        if (spec.fill) {
            com::Ptr<ICIMSolidFill> fill = create<ICIMSolidFill>(CLSID_CIMSolidFill);
            fill->put_Color(rgbColour(255.0, 0.0, 0.0));
            com::Ptr<ICIMMultiLayerSymbol> polygon = create<ICIMMultiLayerSymbol>(CLSID_CIMPolygonSymbol);
            polygon->AddLayer(fill);
            symbol->put_Symbol(polygon);
        }
        com::Ptr<ICIMTextGraphic> graphic = create<ICIMTextGraphic>(CLSID_CIMTextGraphic);
        if (spec.callout) {
            com::Ptr<ICIMLineCallout> callout = create<ICIMLineCallout>(CLSID_CIMLineCallout);
            callout->put_Gap(2.0);
            callout->put_LineStyle(spec.style);
            com::Ptr<ICIMTextMargin> margin = create<ICIMTextMargin>(CLSID_CIMTextMargin);
            // All four margins differ so that mixed-up sides would show: the tests expect the
            // fourth value, 4, as the bottom margin.
            margin->PutMargins(1.0, 2.0, 3.0, 4.0);
            callout->put_TextMargin(margin);
            callout->put_LeaderLineSymbol(lineSymbol(0.5, 0.0, 0.0, 255.0));
            com::Ptr<ICIMCallout>(callout)->put_LeaderTolerance(6.0);
            symbol->put_Callout(callout);
            com::Ptr<ICIMLeader> leader = create<ICIMLeader>(CLSID_CIMLeader);
            leader->put_Point(point(3.0, 4.0));
            // The leader point lies on the graphic while the rest of the callout lies on the
            // symbol, so a reader has to visit both objects to get the whole leader.
            graphic->AddLeader(leader);
        }
        com::Ptr<ICIMSymbolReference> reference = create<ICIMSymbolReference>(CLSID_CIMSymbolReference);
        reference->put_Symbol(symbol);
        graphic->put_Symbol(reference);
        graphic->put_Text(bstr(spec.text).get());
        graphic->put_Shape(where);
        com::Ptr<IFeature> row;
        // A failed ASSERT leaves store() but not the test that called it; the test then goes on
        // with a row too few, and its check of the feature count stops it.
        ASSERT_EQ(pro->CreateFeature(&row), S_OK);
        com::Ptr<IMEAnnotationFeature> feature(row);
        ASSERT_TRUE(feature);
        EXPECT_EQ(feature->put_Annotation(graphic), S_OK);
        EXPECT_EQ(feature->put_LinkedFeatureID(com::Variant(static_cast<int32_t>(linked))), S_OK);
        EXPECT_EQ(feature->put_AnnotationClassID(0), S_OK);
        // The symbol id is written straight into its field, found by name, whereas the linked
        // feature and the annotation class go through IMEAnnotationFeature. It has to be set
        // before Store() to reach the row.
        row->put_Value(fieldIndex(pro, kAnnoSymbolIdField), com::Variant(static_cast<int32_t>(symbolId)));
        EXPECT_EQ(row->Store(), S_OK);
    }

    // The settings are given the table's name before the dataset is built on them. The features
    // come back in the order the rows were stored, and the tests pick them by index on that
    // ground.
    std::vector<std::unique_ptr<orxhost::HostFeature>> read(IFeatureClass* pro, const char* name)
    {
        settings.currentTableName = ORXObsoleteStringImp(name);
        GeodbProAnnoFeatureClass dataset(orxhost::HostString(name), &log, orxhost::HostString(""), &settings);
        EXPECT_EQ(dataset.initializeForReading(datasetOf(pro)), 0u);
        return readAll(log, settings, dataset);
    }

    // Declared before the workspace, so it is destroyed after it: the geodatabase is released
    // before its directory goes.
    TempDir dir;
    com::Ptr<IWorkspace> workspace;
};

// The text size is lines x font height x point scale. For "Metres" a point is 1/72 x 0.0254 x 1000
// = 0.35278 map units, and three lines of height 10 give 30 x 0.35278 = 10.5833.
TEST_F(ProReading, WorkedNumbers)
{
    struct Case {
        const char* name;
        double referenceScale;
        bool geographic;
        std::u16string text;
        double textSize, pointScale, refScale;
    };
    // "Degrees" is the first case divided by 111000, giving 9.5345e-05. "ScaleZero" shows two
    // edges at once: a reference scale of 0 counts as 1, and the line break at the end of "x\n"
    // opens a second, empty line, hence the factor 2.
    const Case cases[] = {
        {"Metres", 1000.0, false, u"a\nb\nc", 10.583333333333332, 0.35277777777777775, 1000.0},
        {"Degrees", 1000.0, true, u"a\nb\nc", 9.534534534534533e-05, 0.35277777777777775 / 111000.0, 1000.0},
        {"ScaleZero", 0.0, false, u"x\n", 2 * 10 * 0.013888888888888888 * 0.0254,
         0.013888888888888888 * 0.0254, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The raw pointer is needed only during this call, and whatever wgs84() returns lives
        // until the end of the full expression. A null reference goes with the cases whose sizes
        // come out in metres.
        com::Ptr<IFeatureClass> pro =
            makeProClass(u16(c.name), c.referenceScale, c.geographic ? wgs84().GetInterfacePtr() : nullptr);
        store(pro, {c.text}, point(1.0, 2.0));
        settings.useRichGeometry = 1;
        auto features = read(pro, c.name);
        ASSERT_EQ(features.size(), 1u) << orxhost::test::describe(log);
        const IORXFeature& f = *features[0];
        EXPECT_EQ(attribute(f, "geodb_type"), "geodb_pro_annotation");
        // Compared exactly, not within a tolerance, so even a change in the order of the
        // multiplications can fail here. The point scale in the next line is allowed the few last
        // bits that EXPECT_DOUBLE_EQ permits.
        EXPECT_EQ(real(f, "geodb_text_size"), c.textSize);
        EXPECT_DOUBLE_EQ(real(f, "geodb_text_point_scale_factor"), c.pointScale);
        EXPECT_EQ(real(f, "geodb_text_ref_scale"), c.refScale);
        // The font size stays that of one line in points, however many lines the text has and
        // whatever the scale.
        EXPECT_EQ(real(f, "geodb_font_size"), 10.0);
        EXPECT_EQ(real(f, "geodb_font_point_size"), 10.0);
        // Comparing the UTF-16 bytes shows that the line breaks come through unchanged, including
        // the one at the end.
        EXPECT_EQ(encoded(f, "geodb_text_string", "utf-16le"), testsupport::utf16leBytes(c.text));
        const auto* text = static_cast<const IORXText*>(f.getGeometryConst()->castTo(kORXText));
        ASSERT_NE(text, nullptr);
        // The text geometry carries the same size as the attribute, and the angle of 30 that
        // store() sets on each symbol.
        EXPECT_EQ(text->getSize(), c.textSize);
        EXPECT_EQ(text->getRotation(), 30.0);
    }
}

TEST_F(ProReading, WordsColoursFontsAndCallouts)
{
    com::Ptr<IFeatureClass> pro = makeProClass(u"Pro", 1000.0, nullptr);
    // Horizontal code 2 is "center" here, while in the classic symbols 1 is the centre and 2 the
    // right. The style name in capitals shows that letter case does not matter when bold and
    // italic are looked for.
    store(pro, {u"Centre", 10.0, 2, 5, u"BOLD ITALIC", true, true}, point(1.0, 2.0), 4, 1);
    store(pro, {u"Right", 10.0, 1, 0, u"Bold", false, false}, point(1.0, 2.0), -1, -1);
    store(pro, {u"Odd", 10.0, 4, 7, u"Semibold", true, true}, point(1.0, 2.0), 0, 0);
    auto features = read(pro, "Pro");
    ASSERT_EQ(features.size(), 3u) << orxhost::test::describe(log);

    const IORXFeature& centre = *features[0];
    EXPECT_EQ(attribute(centre, "geodb_h_align"), "center");
    EXPECT_EQ(attribute(centre, "geodb_v_align"), "baseline");
    EXPECT_EQ(attribute(centre, "geodb_color"), "255,0,0");
    // The same red twice: geodb_color keeps the 0 to 255 scale, while geodb_text_color and
    // orx_color divide by 255, so 255,0,0 becomes 1,0,0.
    EXPECT_EQ(attribute(centre, "geodb_text_color"), "1,0,0");
    EXPECT_EQ(attribute(centre, "orx_color"), "1,0,0");
    EXPECT_EQ(attribute(centre, "geodb_font_bold"), "true");
    EXPECT_EQ(attribute(centre, "geodb_font_italic"), "true");
    EXPECT_EQ(attribute(centre, "geodb_font_underline"), "true");
    EXPECT_EQ(attribute(centre, "geodb_font_strikethrough"), "false");
    EXPECT_EQ(attribute(centre, "geodb_font_name"), "Arial");
    EXPECT_EQ(attribute(centre, "geodb_linked_feature_id"), "4");
    EXPECT_EQ(attribute(centre, "geodb_symbol_id"), "1");
    // An annotation class id of 0 is a real id and is set; -1 is the value that means none.
    EXPECT_EQ(attribute(centre, "geodb_anno_class_id"), "0");
    EXPECT_EQ(attribute(centre, "geodb_text_lc_style"), "circularCW");
    // Callout lengths are stored in points and read in map units: a gap of 2 becomes 2 / 72 x
    // 0.0254 x 1000 = 0.7056. The margin and the tolerance below follow the same rule with 4 and
    // 6.
    EXPECT_EQ(real(centre, "geodb_text_lc_gap"), 2.0 * 0.013888888888888888 * 0.0254 * 1000.0);
    EXPECT_EQ(real(centre, "geodb_text_lc_margin_bottom"), 4.0 * 0.013888888888888888 * 0.0254 * 1000.0);
    EXPECT_EQ(real(centre, "geodb_text_leader_line_tolerance"), 6.0 * 0.013888888888888888 * 0.0254 * 1000.0);
    EXPECT_EQ(attribute(centre, "geodb_text_leader_line_color"), "0,0,1");
    EXPECT_NE(attribute(centre, "geodb_text_leader_line_anchor_point"), "<absent>");
    // store() never sets a letter width, so this is the default of a new symbol, a percentage-like
    // 100 and not 0.
    EXPECT_EQ(real(centre, "geodb_text_character_width"), 100.0);

    // Code 1 is "right"; "Bold" alone is not italic; no fill gives no colour;
    // ids of -1 set nothing.
    const IORXFeature& right = *features[1];
    EXPECT_EQ(attribute(right, "geodb_h_align"), "right");
    EXPECT_EQ(attribute(right, "geodb_font_bold"), "true");
    EXPECT_EQ(attribute(right, "geodb_font_italic"), "false");
    EXPECT_EQ(attribute(right, "geodb_color"), "<absent>");
    EXPECT_EQ(attribute(right, "geodb_linked_feature_id"), "<absent>");
    EXPECT_EQ(attribute(right, "geodb_symbol_id"), "<absent>");
    EXPECT_EQ(attribute(right, "geodb_text_leader_line_tolerance"), "<absent>");

    // Codes without a word give the empty text; 0 ids are set.
    const IORXFeature& odd = *features[2];
    // An unknown code yields an attribute that is present but empty, which differs from the
    // "<absent>" of a value that was not set.
    EXPECT_EQ(attribute(odd, "geodb_h_align"), "");
    EXPECT_EQ(attribute(odd, "geodb_text_lc_style"), "");
    // "Semibold" contains the letters of "bold", so a plain search for them that ignores case
    // would wrongly give true.
    EXPECT_EQ(attribute(odd, "geodb_font_bold"), "false");
    EXPECT_EQ(attribute(odd, "geodb_linked_feature_id"), "0");
}

// Rows without a text graphic, without a shape, or with a shape no text
// stands on are read as rows without a text, each said; the rows after
// them are read as ever.
TEST_F(ProReading, RowsWithoutAUsableGraphicReadAsUndefined)
{
    com::Ptr<IFeatureClass> pro = makeProClass(u"Damaged", 1000.0, nullptr);
    // A row stored with no annotation at all, so there is no graphic to ask for a shape or a
    // symbol.
    com::Ptr<IFeature> bare;
    ASSERT_EQ(pro->CreateFeature(&bare), S_OK);
    ASSERT_EQ(bare->Store(), S_OK);
    store(pro, ProText{u"NoShape"}, nullptr);
    // A multipoint has a shape, unlike the two rows before it, but of a kind that cannot carry a
    // text; it is therefore reported with a message of its own.
    com::Ptr<IPointCollection> dots = create<IPointCollection>(CLSID_Multipoint);
    dots->AddPoint(point(1.0, 1.0), nullptr, nullptr);
    store(pro, ProText{u"Dots"}, com::Ptr<IGeometry>(dots));
    store(pro, ProText{u"Good"}, point(2.0, 3.0));

    const auto features = read(pro, "Damaged");
    ASSERT_EQ(features.size(), 4u) << orxhost::test::describe(log);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(attribute(*features[i], "geodb_type"), "geodb_undefined") << i;
    EXPECT_EQ(attribute(*features[3], "geodb_type"), "geodb_pro_annotation");
    EXPECT_EQ(attribute(*features[3], "geodb_text_string"), "Good");
    // One message for the bare row and one for the row without a shape. The multipoint row is
    // counted under the other number.
    EXPECT_EQ(log.messages(901737).size(), 2u) << orxhost::test::describe(log);
    EXPECT_TRUE(orxhost::test::logged(log, 402407, kORXWarning, {"esriGeometryMultipoint"}));
}

TEST_F(ProReading, SchemaKindAndRefusals)
{
    com::Ptr<IFeatureClass> pro = makeProClass(u"Pro", 1000.0, nullptr);
    GeodbProAnnoFeatureClass dataset(orxhost::HostString("Pro"), &log, orxhost::HostString(""), &settings);
    ASSERT_EQ(dataset.initializeForReading(datasetOf(pro)), 0u);
    orxhost::HostFeature schema;
    bool ready = false;
    ASSERT_EQ(dataset.getSchema(schema, ready), 0u);
    // The schema is asked for without reading a row, so the geometry kind and its attributes come
    // from the class alone.
    EXPECT_EQ(attribute(schema, "orx_geometry{0}"), "geodb_pro_annotation");
    EXPECT_EQ(attribute(schema, "orx_geomattr{0}.geodb_text_word_spacing"), "double");
    // The column that holds the graphic is kept out of the user's attributes.
    EXPECT_EQ(attribute(schema, "ELEMENT"), "<absent>");

    // Classic rows are no Pro rows, and a plain class has no extension.
    com::Ptr<IFeatureClass> classic = makeAnnotationClass(workspace, u"Classic", 1000.0, 9, "[]");
    storeText(classic, u"A", textSymbol(10.0, false, 0, 3), point(1.0, 1.0), 0);
    com::Ptr<IFeature> row;
    // The text just stored is the class's first row, so its object id is 1.
    ASSERT_EQ(classic->GetFeature(1, &row), S_OK);
    EXPECT_FALSE(com::Ptr<IMEAnnotationFeature>(row));
    GeodbProAnnoFeature feature(&log, &settings);
    // The refusal has a code of its own, so a caller can tell a class of the wrong kind from other
    // failures.
    EXPECT_EQ(feature.setRowAndTable(com::Ptr<IRow>(row), com::Ptr<ITable>(classic)),
              kNoAnnotationClassExtension);
    EXPECT_TRUE(hostStringEquals(orxhost::HostString("abc"), "abc"));
    EXPECT_FALSE(hostStringEquals(orxhost::HostString("abc"), "ABC"));
}

}  // namespace
