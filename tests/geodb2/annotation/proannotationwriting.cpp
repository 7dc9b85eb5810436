// Pro annotation classes created by the plug-in (a classic class upgraded
// by the geoprocessor) and host features written into them: a bare text
// takes the defaults of a new text symbol, attributes set the symbol's
// properties, label classes and collection symbols are shared, and bad
// values and failed creations are refused with their messages.
#include "annotation/geodbannotationfeatureclass.h"

#include "annotationtesting.h"

#include "core/orxobsoletestringimp.h"
#include "core/writersettings.h"
#include "arcobjects/gpgeoprocessor.h"
#include "com/fault.h"
#include "orx/iorxgeometryall.h"

#include <map>

using namespace annotest;

namespace {

// Geometries for the features to be written come from the host's own tools, as they would from a
// running host.
ORXGeometryTools& hostTools()
{
    return orxhost::geometryTools();
}

// What a written row's text graphic holds, read through the engine.
struct StoredText {
    std::u16string text;
    LONG classId = 0, direction = -1, horizontal = -1, vertical = -1;
    int32_t linked = 0;
    double height = 0, angle = 0, offsetX = 0, offsetY = 0, gap = 0, spacing = 0, width = 0, words = 0,
           flip = 0;
    double x = 0, y = 0;
    std::vector<double> colour;
    std::u16string family, style;
    // VARIANT_BOOL is -1 for true and 0 for false, so -2 is neither and marks a value that was
    // never read.
    VARIANT_BOOL underline = -2, strikethrough = -2;
};

// Takes the getter as a pointer to member, so that one checked call serves all the symbol's
// numbers. On failure the test is marked failed and -1.0 comes back.
double numberOf(HRESULT (ICIMTextSymbol::*get)(double*), ICIMTextSymbol* symbol)
{
    double value = -1.0;
    EXPECT_EQ((symbol->*get)(&value), S_OK);
    return value;
}

// The tests write through the plug-in and then look at the result in two ways: stored() asks the
// engine what the rows hold, and readBack() lets the plug-in read its own work. The schema feature
// is shared: a test changes it before the class is defined, since definedClass() passes it on.
class ProWriting : public AnnotationWritingTest {
protected:
    void SetUp() override
    {
        AnnotationWritingTest::SetUp();
        // Creating a Pro class is refused without a coordinate system, so each test starts with
        // one.
        schema.setCoordSys("EPSG:4326");
    }

    // Defines the class but creates nothing in the workspace, so that tests can check create() by
    // itself. The type parameter and the writer's feature type are set first, and the constructor
    // is then handed both objects.
    std::unique_ptr<GeodbProAnnoFeatureClass> definedClass(const char* name)
    {
        parameters.set("geodb_type", "geodb_pro_annotation");
        writer.setFeatureTypeParameters(name, nullptr);
        auto definition = std::make_shared<GeodbAttributeDefinitions>();
        auto made = std::make_unique<GeodbProAnnoFeatureClass>(&log, orxhost::HostString(name), &parameters,
                                                               definition, &writer);
        EXPECT_EQ(made->defineForWriting(schema, com::Ptr<IUnknown>(workspace)), 0u)
            << orxhost::test::describe(log);
        return made;
    }

    // Goes on from the definition to an insert cursor that the caller owns. The class is kept in
    // created so that it stays alive while the cursor is used; a second call in the same test
    // would destroy the first class. On failure the pointer is empty, so callers assert it before
    // use.
    std::unique_ptr<IGeodbCursor> cursorFor(const char* name)
    {
        created = definedClass(name);
        EXPECT_EQ(created->create(), 0u) << orxhost::test::describe(log);
        IGeodbCursor* cursor = nullptr;
        EXPECT_EQ(created->createInsertCursor(cursor), 0u) << orxhost::test::describe(log);
        return std::unique_ptr<IGeodbCursor>(cursor);
    }

    // Builds a feature of the given type at x, y with its attributes as strings. Inside the
    // fixture this name hides the helper of the same name that makes engine points from two
    // numbers.
    static std::unique_ptr<orxhost::HostFeature> point(const char* type, double x, double y,
                                                       const std::map<std::string, std::string>& values)
    {
        auto feature = std::make_unique<orxhost::HostFeature>();
        feature->setFeatureType(type);
        feature->setGeometry(hostTools().createPoint2D(x, y));
        for (const auto& [name, value] : values)
            feature->setAttribute(name.c_str(), value.c_str());
        return feature;
    }

    com::Ptr<IFeatureClass> opened(const char* name)
    {
        com::Ptr<IFeatureClass> featureClass;
        EXPECT_EQ(
            com::Ptr<IFeatureWorkspace>(workspace)->OpenFeatureClass(bstr(u16(name)).get(), &featureClass),
            S_OK);
        return featureClass;
    }

    // Collects the rows through a cursor that does not recycle its row object, with no filter.
    // Rows come in the order they were written, which the tests rely on when they index. A class
    // that cannot be opened marks the test failed, while a search that fails gives an empty list.
    std::vector<StoredText> stored(const char* name)
    {
        std::vector<StoredText> texts;
        com::Ptr<IFeatureCursor> rows;
        com::Ptr<IFeatureClass> featureClass = opened(name);
        if (!featureClass || FAILED(featureClass->Search(nullptr, VARIANT_FALSE, &rows)))
            return texts;
        for (com::Ptr<IFeature> row; rows->NextFeature(&row) == S_OK && row; row = nullptr)
            texts.push_back(storedText(row));
        return texts;
    }

    // Walks down from the row: graphic, symbol reference, text symbol, polygon symbol, first
    // layer, colour. Where a link is missing it returns what it has, and the values below that
    // link keep their starting values.
    static StoredText storedText(IFeature* row)
    {
        StoredText out;
        com::Ptr<IMEAnnotationFeature> feature(row);
        com::Ptr<IUnknown> graphicObject;
        EXPECT_EQ(feature->get_Annotation(&graphicObject), S_OK);
        com::Ptr<ICIMTextGraphic> graphic(graphicObject);
        if (!graphic)
            return out;
        com::Variant linked;
        feature->get_LinkedFeatureID(linked.out());
        // A value of another type than a 32-bit integer gives -99, which no test expects, so that
        // it cannot pass for an id.
        out.linked = linked.vt == VT_I4 ? linked.lVal : -99;
        feature->get_AnnotationClassID(&out.classId);
        com::Bstr text;
        graphic->get_Text(text.out());
        out.text = text.str();
        com::Ptr<IGeometry> shape;
        graphic->get_Shape(&shape);
        // A shape that is not a point leaves the position at 0, 0.
        if (com::Ptr<IPoint> at(shape); at)
            at->QueryCoords(&out.x, &out.y);
        com::Ptr<ICIMSymbolReference> reference;
        graphic->get_Symbol(&reference);
        com::Ptr<IUnknown> symbolObject;
        if (reference)
            reference->get_Symbol(&symbolObject);
        com::Ptr<ICIMTextSymbol> symbol(symbolObject);
        if (!symbol)
            return out;
        out.height = numberOf(&ICIMTextSymbol::get_Height, symbol);
        out.angle = numberOf(&ICIMTextSymbol::get_Angle, symbol);
        out.offsetX = numberOf(&ICIMTextSymbol::get_OffsetX, symbol);
        out.offsetY = numberOf(&ICIMTextSymbol::get_OffsetY, symbol);
        out.gap = numberOf(&ICIMTextSymbol::get_LineGap, symbol);
        out.spacing = numberOf(&ICIMTextSymbol::get_LetterSpacing, symbol);
        out.width = numberOf(&ICIMTextSymbol::get_LetterWidth, symbol);
        out.words = numberOf(&ICIMTextSymbol::get_WordSpacing, symbol);
        out.flip = numberOf(&ICIMTextSymbol::get_FlipAngle, symbol);
        symbol->get_TextDirection(&out.direction);
        symbol->get_HorizontalAlignment(&out.horizontal);
        symbol->get_VerticalAlignment(&out.vertical);
        com::Bstr family, style;
        symbol->get_FontFamilyName(family.out());
        symbol->get_FontStyleName(style.out());
        out.family = family.str();
        out.style = style.str();
        symbol->get_Underline(&out.underline);
        symbol->get_Strikethrough(&out.strikethrough);
        com::Ptr<IUnknown> polygon;
        symbol->get_Symbol(&polygon);
        com::Ptr<ICIMMultiLayerSymbol> layers(polygon);
        com::Ptr<IUnknown> layer, colourObject;
        // The text's colour is the solid fill in layer 0 of the polygon symbol; further layers are
        // not looked at.
        if (layers && SUCCEEDED(layers->get_Layer(0, &layer)))
            com::Ptr<ICIMSolidFill>(layer)->get_Color(&colourObject);
        if (com::Ptr<ICIMRGBColor> colour(colourObject); colour) {
            LONG count = 0;
            // The count is asked for and not assumed, so a colour without values gives an empty
            // list and is told apart from black.
            colour->get_ValueCount(&count);
            for (LONG i = 0; i < count; ++i) {
                double value = 0;
                colour->get_Value(i, &value);
                out.colour.push_back(value);
            }
        }
        return out;
    }

    // Opens the class afresh and reads it as a user of the plug-in would, which shows whether
    // written values survive the way through both directions.
    std::vector<std::unique_ptr<orxhost::HostFeature>> readBack(const char* name)
    {
        com::Ptr<IFeatureClass> featureClass = opened(name);
        settings.currentTableName = ORXObsoleteStringImp(name);
        GeodbProAnnoFeatureClass dataset(orxhost::HostString(name), &log, orxhost::HostString(""), &settings);
        EXPECT_EQ(dataset.initializeForReading(datasetOf(featureClass)), 0u);
        return readAll(log, settings, dataset);
    }

    orxhost::HostFeature schema;
    std::unique_ptr<GeodbProAnnoFeatureClass> created;
};

TEST_F(ProWriting, ABareFeatureTakesTheDefaultsOfANewSymbol)
{
    auto cursor = cursorFor("Bare");
    ASSERT_TRUE(cursor);
    // Two features, because one could not show that the message about the direction comes once for
    // the class and not once per row.
    for (const char* word : {"Quay", "Pier"}) {
        auto feature = point("Bare", 3.5, -2.0, {{"geodb_text_string", word}});
        ASSERT_EQ(cursor->writeFeature(*feature), 0u) << orxhost::test::describe(log);
    }
    ASSERT_EQ(cursor->finish(), 0u);
    // The cursor is finished and then released before the rows are read back.
    cursor.reset();
    // Left to right without a word for it is said once for the class.
    EXPECT_EQ(log.messages(901899).size(), 1u) << orxhost::test::describe(log);

    const auto rows = stored("Bare");
    ASSERT_EQ(rows.size(), 2u);
    const StoredText& row = rows[0];
    EXPECT_EQ(row.text, u"Quay");
    // Neither id was given as an attribute, so both are stored as -1, which means none.
    EXPECT_EQ(row.linked, -1);
    EXPECT_EQ(row.classId, -1);
    EXPECT_EQ(row.x, 3.5);
    EXPECT_EQ(row.y, -2.0);
    const std::pair<const char*, double> reals[] = {
        {"Height", row.height},     {"Angle", row.angle},       {"OffsetX", row.offsetX},
        {"OffsetY", row.offsetY},   {"LineGap", row.gap},       {"LetterSpacing", row.spacing},
        {"LetterWidth", row.width}, {"WordSpacing", row.words}, {"FlipAngle", row.flip}};
    // In the same order as the list above; the two are matched by index. Letter width and word
    // spacing default to 100, since they are relative to the font, while the gaps and offsets
    // default to 0.
    const double defaults[] = {10.0, 0.0, 0.0, 0.0, 0.0, 0.0, 100.0, 100.0, 0.0};
    for (size_t i = 0; i < std::size(reals); ++i)
        EXPECT_EQ(reals[i].second, defaults[i]) << reals[i].first;
    EXPECT_EQ(row.direction, 0);
    EXPECT_EQ(row.horizontal, 0);
    // Code 3 is the bottom, and it reads back below as "bottom".
    EXPECT_EQ(row.vertical, 3);
    EXPECT_EQ(row.family, u"Arial");
    EXPECT_EQ(row.style, u"Regular");
    EXPECT_EQ(row.underline, VARIANT_FALSE);
    EXPECT_EQ(row.strikethrough, VARIANT_FALSE);
    // No colour attribute gives black, not a colour without values.
    EXPECT_EQ(row.colour, (std::vector<double>{0.0, 0.0, 0.0, 255.0}));

    const auto features = readBack("Bare");
    ASSERT_EQ(features.size(), 2u) << orxhost::test::describe(log);
    const IORXFeature& back = *features[0];
    EXPECT_EQ(attribute(back, "geodb_type"), "geodb_pro_annotation");
    EXPECT_EQ(attribute(back, "geodb_text_string"), "Quay");
    EXPECT_EQ(real(back, "geodb_font_size"), 10.0);
    EXPECT_EQ(attribute(back, "geodb_h_align"), "left");
    EXPECT_EQ(attribute(back, "geodb_v_align"), "bottom");
    EXPECT_EQ(attribute(back, "geodb_font_name"), "Arial");
    EXPECT_EQ(attribute(back, "geodb_font_bold"), "false");
    EXPECT_EQ(attribute(back, "geodb_right_to_left"), "false");
    // The stored fourth value, 255, does not appear when the colour is read.
    EXPECT_EQ(attribute(back, "geodb_color"), "0,0,0");
    // The stored -1 comes back as no attribute at all, so a feature read and written again keeps
    // having no id.
    EXPECT_FALSE(back.attributeExists("geodb_anno_class_id"));
    EXPECT_FALSE(back.attributeExists("geodb_linked_feature_id"));
}

// Each case is one feature with several attributes at once and the stored symbol expected from
// them. A last feature sets the plain numbers.
TEST_F(ProWriting, AttributesSetTheSymbolsProperties)
{
    auto cursor = cursorFor("Styled");
    ASSERT_TRUE(cursor);
    struct Case {
        std::map<std::string, std::string> values;
        std::vector<double> colour;
        LONG horizontal, vertical, direction;
        std::u16string style;
    };
    // The first case mixes upper and lower case and the short "t" for true. In the second, 0.5
    // becomes 0.5 x 255 = 127.5 and is cut to 127, not rounded; "full" and "middle" are no words
    // of the CIM's, so the defaults 0 (left) and 3 (bottom) are stored. The word for code 3 on the
    // horizontal axis is "justify", as the third case shows.
    const Case cases[] = {
        {{{"geodb_color", "255,0,0"},
          {"geodb_h_align", "CENTER"},
          {"geodb_v_align", "Bottom"},
          {"geodb_right_to_left", "TRUE"},
          {"geodb_font_bold", "t"}},
         {255, 0, 0, 255},
         2,
         3,
         1,
         u"Bold"},
        {{{"geodb_text_color", "1,0.5,0"},
          {"geodb_h_align", "full"},
          {"geodb_v_align", "middle"},
          {"geodb_right_to_left", "false"},
          {"geodb_font_italic", "YES"}},
         {255, 127, 0, 255},
         0,
         3,
         0,
         u"Italic"},
        // geodb_color wins over geodb_text_color; runs of "," are skipped.
        {{{"geodb_color", ",,255,0,0"},
          {"geodb_text_color", "0,0,1"},
          {"geodb_h_align", "justify"},
          {"geodb_v_align", "baseline"},
          {"geodb_font_bold", "Y"},
          {"geodb_font_italic", "1"}},
         {255, 0, 0, 255},
         3,
         2,
         0,
         u"Bold Italic"},
    };
    for (const Case& c : cases) {
        auto feature = point("Styled", 1.0, 1.0, c.values);
        // Set apart from the cases because a feature without a text is refused, whatever else it
        // carries.
        feature->setAttribute("geodb_text_string", "A");
        ASSERT_EQ(cursor->writeFeature(*feature), 0u) << orxhost::test::describe(log);
    }
    auto sized = point("Styled", 0.0, 0.0,
                       {{"geodb_text_string", "B"},
                        {"geodb_font_size", "24"},
                        {"geodb_text_angle", "45"},
                        {"geodb_text_x_offset", "1.5"},
                        {"geodb_text_line_spacing", "2"},
                        {"geodb_text_character_width", "80"},
                        {"geodb_text_flip_angle", "90"},
                        {"geodb_font_name", "Liberation Serif"},
                        {"geodb_font_underline", "true"},
                        {"geodb_linked_feature_id", "17"}});
    ASSERT_EQ(cursor->writeFeature(*sized), 0u) << orxhost::test::describe(log);
    ASSERT_EQ(cursor->finish(), 0u);
    cursor.reset();

    const auto rows = stored("Styled");
    ASSERT_EQ(rows.size(), 4u);
    // The first rows match the cases by index; the feature with the numbers was written after them
    // and is therefore row 3.
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].colour, cases[i].colour);
        EXPECT_EQ(rows[i].horizontal, cases[i].horizontal);
        EXPECT_EQ(rows[i].vertical, cases[i].vertical);
        EXPECT_EQ(rows[i].direction, cases[i].direction);
        EXPECT_EQ(rows[i].style, cases[i].style);
    }
    const StoredText& row = rows[3];
    EXPECT_EQ(row.height, 24.0);
    EXPECT_EQ(row.angle, 45.0);
    // Only the x offset was given. Attributes left out keep the defaults, as the test of the bare
    // feature shows.
    EXPECT_EQ(row.offsetX, 1.5);
    EXPECT_EQ(row.gap, 2.0);
    EXPECT_EQ(row.width, 80.0);
    EXPECT_EQ(row.flip, 90.0);
    EXPECT_EQ(row.family, u"Liberation Serif");
    EXPECT_EQ(row.underline, VARIANT_TRUE);
    EXPECT_EQ(row.linked, 17);
}

TEST_F(ProWriting, LabelClassesAndCollectionSymbolsAreShared)
{
    // Has to come before cursorFor(), which defines and creates the class from the schema feature;
    // set later, these would not reach the label class.
    schema.setAttribute("geodb_font_name", "Liberation Mono");
    schema.setAttribute("geodb_font_bold", "true");
    auto cursor = cursorFor("Shared");
    ASSERT_TRUE(cursor);
    // The class's one label class (id 0) and its symbol "Symbol1" (id 0)
    // come from the schema; unknown ids are warned about once each.
    const std::map<std::string, std::string> features[] = {
        {{"geodb_anno_class_id", "0"}},
        {{"geodb_anno_class_id", "0"}, {"geodb_font_italic", "true"}},
        {{"geodb_anno_class_id", "0"}, {"geodb_symbol_id", "0"}},
        {{"geodb_anno_class_id", "7"}},
        {{"geodb_anno_class_id", "7"}},
        {{"geodb_symbol_id", "5"}},
    };
    for (const auto& values : features) {
        auto feature = point("Shared", 2.0, 2.0, values);
        feature->setAttribute("geodb_text_string", "S");
        ASSERT_EQ(cursor->writeFeature(*feature), 0u) << orxhost::test::describe(log);
    }
    ASSERT_EQ(cursor->finish(), 0u);
    cursor.reset();
    EXPECT_EQ(log.messages(402045).size(), 1u) << orxhost::test::describe(log);
    EXPECT_TRUE(orxhost::test::logged(log, 402045, kORXWarning, {"Shared", "7", "geodb_anno_class_id"}));
    EXPECT_TRUE(orxhost::test::logged(log, 402110, kORXWarning, {"Shared", "5", "geodb_symbol_id"}));

    const auto rows = stored("Shared");
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].classId, 0);
    EXPECT_EQ(rows[0].family, u"Liberation Mono");
    EXPECT_EQ(rows[0].style, u"Bold");
    // The feature gave only italic; bold comes from the label class. An attribute therefore
    // changes a copy of the shared symbol's properties and does not start again from the defaults.
    EXPECT_EQ(rows[1].style, u"Bold Italic");
    EXPECT_EQ(rows[2].classId, 0);
    EXPECT_EQ(rows[2].family, u"Liberation Mono");
    // An unknown label class is not stored: the id becomes -1, and the font is the default Arial
    // and not the Liberation Mono of the schema.
    EXPECT_EQ(rows[3].classId, -1);
    EXPECT_EQ(rows[3].family, u"Arial");
    // An unknown collection symbol falls back to the default symbol in the same way; the feature
    // is still written.
    EXPECT_EQ(rows[5].family, u"Arial");

    const auto back = readBack("Shared");
    ASSERT_EQ(back.size(), 6u);
    // The label class draws with the collection's symbol 0; an own symbol
    // is no collection symbol.
    EXPECT_EQ(attribute(*back[0], "geodb_symbol_id"), "0");
    EXPECT_EQ(attribute(*back[2], "geodb_symbol_id"), "0");
    EXPECT_FALSE(back[3]->attributeExists("geodb_symbol_id"));
    EXPECT_EQ(attribute(*back[0], "geodb_anno_class_id"), "0");
}

// A host text places its graphic at its location; a feature with nothing
// to place the text at is refused, never stored as a row without a
// graphic.
TEST_F(ProWriting, HostTextsArePlacedAndUnplacedTextsRefused)
{
    auto cursor = cursorFor("Texts");
    ASSERT_TRUE(cursor);
    orxhost::HostFeature text;
    text.setFeatureType("Texts");
    // The feature has no geodb_text_string, so the string as well as the position must come from
    // the host's text geometry.
    text.setGeometry(hostTools().createText(hostTools().createPoint2D(7.0, 8.0), "Kai", 1.0, 20.0));
    ASSERT_EQ(cursor->writeFeature(text), 0u) << orxhost::test::describe(log);
    // It has a text but no geometry, the reverse of a point without a text, and so nothing says
    // where the graphic should stand.
    orxhost::HostFeature nowhere;
    nowhere.setFeatureType("Texts");
    nowhere.setAttribute("geodb_text_string", "Nowhere");
    EXPECT_NE(cursor->writeFeature(nowhere), 0u);
    EXPECT_TRUE(orxhost::test::loggedNumber(log, 402074, kORXError)) << orxhost::test::describe(log);
    // A refused feature does not spoil the cursor: it finishes normally and the feature written
    // before it is kept.
    ASSERT_EQ(cursor->finish(), 0u);
    cursor.reset();

    const auto rows = stored("Texts");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text, u"Kai");
    EXPECT_EQ(rows[0].x, 7.0);
    EXPECT_EQ(rows[0].y, 8.0);
    const auto features = readBack("Texts");
    ASSERT_EQ(features.size(), 1u) << orxhost::test::describe(log);
    EXPECT_EQ(attribute(*features[0], "geodb_type"), "geodb_pro_annotation");
    EXPECT_EQ(attribute(*features[0], "geodb_text_string"), "Kai");
}

// Each case must fail with its own message and parameters. All go through one cursor, so the test
// also shows that features can still be written, and refused, after an earlier refusal.
TEST_F(ProWriting, RefusedFeaturesNameTheirFaultAndStoreNothing)
{
    auto cursor = cursorFor("Refusals");
    ASSERT_TRUE(cursor);
    struct Case {
        const char* what;
        std::map<std::string, std::string> values;
        bool line;
        // Name of the engine call that is made to fail, or null where the feature's own values are
        // the fault.
        const char* fault;
        uint32_t message;
        std::vector<std::string> parameters;
    };
    const std::string table = "Refusals", kind = "pro annotation feature class";
    // Components of geodb_color must lie between 0 and 255, and the message names the offending
    // one: "300", "-1", or an empty string where "255,0" ends before the third. A component that
    // is not a number has a message of its own. For failed engine calls, -2147467259 is E_FAIL
    // written as a signed decimal number.
    const Case cases[] = {
        {"component above 255",
         {{"geodb_color", "300,0,0"}},
         false,
         nullptr,
         901900,
         {"300", "geodb_color", table}},
        {"missing component", {{"geodb_color", "255,0"}}, false, nullptr, 901900, {"", "geodb_color", table}},
        {"negative component",
         {{"geodb_color", "-1,0,0"}},
         false,
         nullptr,
         901900,
         {"-1", "geodb_color", table}},
        {"fraction not a number",
         {{"geodb_text_color", "1,x,0"}},
         false,
         nullptr,
         901949,
         {"x", "geodb_text_color", table}},
        {"no text", {}, false, nullptr, 901841, {"geodb_text_string"}},
        {"line geometry", {}, true, nullptr, 901674, {}},
        {"height refused",
         {},
         false,
         "ICIMTextSymbol::put_Height",
         901907,
         {"set", "Height", "ICIMTextSymbol", kind, table, "-2147467259", "refused"}},
        {"graphic refused",
         {},
         false,
         "IMEAnnotationFeature::put_Annotation",
         901907,
         {"set", "Annotation", "IMEAnnotationFeature", kind, table, "-2147467259", "refused"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so that a message left by an earlier one cannot satisfy the
        // check.
        log.clear();
        auto feature = point("Refusals", 0.0, 0.0, c.values);
        // Every other case gets a text, so that its failure comes from the fault under test and
        // not from a missing string.
        if (std::string(c.what) != "no text")
            feature->setAttribute("geodb_text_string", "R");
        if (c.line) {
            const double xs[] = {0.0, 1.0}, ys[] = {0.0, 1.0};
            // Replaces the point that the feature was built with.
            feature->setGeometry(hostTools().createLineXY(2, xs, ys));
        }
        if (c.fault)
            com::faults().arm(c.fault, E_FAIL, u"refused", 1);
        EXPECT_NE(cursor->writeFeature(*feature), 0u);
        EXPECT_TRUE(orxhost::test::logged(log, c.message, kORXError, c.parameters));
        // Disarmed even if the call was never reached, so that a fault cannot fire in the next
        // case.
        com::faults().reset();
    }
    ASSERT_EQ(cursor->finish(), 0u);
    cursor.reset();
    // Holds for the refused graphic too, where the failure comes while the row is being filled and
    // not while the attributes are checked.
    EXPECT_TRUE(stored("Refusals").empty());
}

TEST_F(ProWriting, CreationNeedsACoordinateSystemAndASucceedingUpgrade)
{
    // Without a coordinate system nothing is created, not even the classic class.
    schema.setCoordSys("");
    auto bare = definedClass("NoSystem");
    EXPECT_EQ(bare->create(), 402460u);
    EXPECT_TRUE(orxhost::test::logged(log, 402460, kORXError, {"NoSystem"}));
    com::Ptr<IFeatureClass> none;
    // Opening must fail, which shows that the check comes before the first step in the workspace.
    EXPECT_NE(com::Ptr<IFeatureWorkspace>(workspace)->OpenFeatureClass(bstr(u"NoSystem").get(), &none), S_OK);

    // A failed upgrade leaves the classic class with its texts' place.
    schema.setCoordSys("EPSG:4326");
    auto failing = definedClass("Classic");
    // Creation first makes a classic class and then has the geoprocessor upgrade it. Failing the
    // tool call stops it between the two steps.
    com::faults().arm("IGeoProcessor::Execute", E_FAIL, u"tool refused", 1);
    // The return value is the number of the message logged, here as for the missing coordinate
    // system.
    EXPECT_EQ(failing->create(), 402459u);
    EXPECT_TRUE(orxhost::test::logged(log, 402459, kORXError, {"Classic", "-2147467259", "tool refused"}));
    com::Ptr<IFeatureClass> classic = opened("Classic");
    ASSERT_TRUE(classic);
    com::Ptr<IUnknown> extension;
    com::Ptr<IClass>(classic)->get_Extension(&extension);
    // The extension still answers to the classic interface, so the class was not left half
    // converted.
    EXPECT_TRUE(com::Ptr<IAnnoClass>(extension));

    // A class never defined for writing creates nothing.
    GeodbProAnnoFeatureClass undefined(&log, orxhost::HostString("Undefined"), &parameters,
                                       std::make_shared<GeodbAttributeDefinitions>(), &writer);
    EXPECT_NE(undefined.create(), 0u);
}

// An upgrade whose rows cannot all be rewritten puts the class back as it
// was: classic, with every text it held.
TEST_F(ProWriting, AnUpgradeThatFailsHalfWayIsUndone)
{
    // Gives a classic class "Labels" with three texts, to which the tool is then applied directly,
    // without the plug-in.
    makeGeneratedLabels(workspace);
    com::Bstr path;
    ASSERT_EQ(workspace->get_PathName(path.out()), S_OK);
    com::Ptr<IGeoProcessor> geoprocessor = create<IGeoProcessor>(CLSID_GeoProcessor);
    com::Ptr<IVariantArray> input = create<IVariantArray>(CLSID_VarArray);
    // The tool takes its parameters by position; the first is the dataset's full path, made of the
    // workspace path and the class name.
    ASSERT_EQ(input->Add(com::Variant(std::u16string_view(path.str() + u"\\Labels"))), S_OK);
    // The tool rewrites the rows through this call, so the failure comes when the upgrade has
    // already begun and there is something to undo.
    com::faults().arm("IMEAnnotationFeature::put_Annotation", E_FAIL, u"row refused", 1);
    com::Ptr<IGeoProcessorResult> result;
    EXPECT_NE(geoprocessor->Execute(bstr(u"UpgradeDataset_management").get(), input, nullptr, &result), S_OK);
    // Reset before reading, so that the checks run on an engine without faults.
    com::faults().reset();

    com::Ptr<IFeatureClass> labels = opened("Labels");
    ASSERT_TRUE(labels);
    com::Ptr<IUnknown> extension;
    com::Ptr<IClass>(labels)->get_Extension(&extension);
    EXPECT_TRUE(com::Ptr<IAnnoClass>(extension));
    settings.currentTableName = ORXObsoleteStringImp("Labels");
    // Read with the classic dataset class, which shows that the rows can be used again as classic
    // annotation and not merely that the extension is back.
    GeodbAnnotationFeatureClass_v9 dataset(orxhost::HostString("Labels"), &log, orxhost::HostString(""),
                                           &settings);
    ASSERT_EQ(dataset.initializeForReading(datasetOf(labels)), 0u);
    const auto features = readAll(log, settings, dataset);
    ASSERT_EQ(features.size(), 3u) << orxhost::test::describe(log);
    for (const auto& feature : features)
        EXPECT_EQ(attribute(*feature, "geodb_type"), "geodb_annotation");
}

// An upgraded class draws its texts' callouts as the classic symbols did.
TEST_F(ProWriting, AnUpgradeCarriesTheCalloutsIntoTheCimSymbols)
{
    makeGeneratedLabels(workspace);
    com::Bstr path;
    ASSERT_EQ(workspace->get_PathName(path.out()), S_OK);
    com::Ptr<IGeoProcessor> geoprocessor = create<IGeoProcessor>(CLSID_GeoProcessor);
    com::Ptr<IVariantArray> input = create<IVariantArray>(CLSID_VarArray);
    ASSERT_EQ(input->Add(com::Variant(std::u16string_view(path.str() + u"\\Labels"))), S_OK);
    com::Ptr<IGeoProcessorResult> result;
    ASSERT_EQ(geoprocessor->Execute(bstr(u"UpgradeDataset_management").get(), input, nullptr, &result), S_OK);

    const auto features = readBack("Labels");
    ASSERT_EQ(features.size(), 3u) << orxhost::test::describe(log);
    // Found by its text and not by its index, so the test does not depend on the order of the rows
    // after the upgrade.
    const IORXFeature* quay = nullptr;
    for (const auto& feature : features)
        if (attribute(*feature, "geodb_text_string") == "Quay")
            quay = feature.get();
    ASSERT_NE(quay, nullptr);
    // A custom style has no CIM form: the base style draws it.
    EXPECT_EQ(attribute(*quay, "geodb_text_lc_style"), "base");
    // The scale in this class is 2000, so a gap of 2 points is 2 x 0.0254 / 72 x 2000 = 1.4111 and
    // the left margin of 1 point is half that. The tolerance is there because the factors are
    // multiplied in another order than in the reader.
    EXPECT_NEAR(real(*quay, "geodb_text_lc_gap"), 2.0 * 0.0254 / 72.0 * 2000.0, 1e-9);
    EXPECT_NEAR(real(*quay, "geodb_text_lc_margin_left"), 1.0 * 0.0254 / 72.0 * 2000.0, 1e-9);
}

// No feature is written, so the schema has to come from the class itself, even when it is empty.
TEST_F(ProWriting, TheCreatedClassHasTheProSchema)
{
    auto cursor = cursorFor("Schema");
    ASSERT_TRUE(cursor);
    // The insert cursor is released before the class is opened for reading.
    cursor.reset();
    GeodbProAnnoFeatureClass dataset(orxhost::HostString("Schema"), &log, orxhost::HostString(""), &settings);
    ASSERT_EQ(dataset.initializeForReading(datasetOf(opened("Schema"))), 0u);
    orxhost::HostFeature schemaFeature;
    bool ready = false;
    ASSERT_EQ(dataset.getSchema(schemaFeature, ready), 0u);
    EXPECT_EQ(attribute(schemaFeature, "orx_geomattr{0}.geodb_text_angle"), "double");
    EXPECT_EQ(attribute(schemaFeature, "orx_geomattr{0}.geodb_text_word_spacing"), "double");
    EXPECT_EQ(attribute(schemaFeature, "orx_geometry{0}"), "geodb_pro_annotation");
    // The graphic's column stays hidden, as it does for a Pro class that the plug-in did not
    // create.
    EXPECT_FALSE(schemaFeature.attributeExists("ELEMENT"));
}

}  // namespace
