// Classic annotation rows read into features with the annotation
// attributes: texts with and without tags, heights in map units at the
// reference scale, colours, fonts, alignments, callouts with their text
// box, and curved baselines straightened through one point per character.
#include "annotation/geodbannotationfeature.h"
#include "annotation/geodbannotationfeatureclass.h"

#include "annotationtesting.h"

#include "core/orxobsoletestringimp.h"
#include "orx/iorxgeometryall.h"

#include <cmath>
#include <map>

using namespace annotest;

namespace {

// Writes annotation rows into a geodatabase in a temporary directory, reads them back as features
// and compares attributes, geometry and log entries with worked values. A test makes a class,
// stores texts in it and passes the class to read(), which opens a dataset over it and collects
// its features. The same settings and log serve the tests and the dataset, so switches such as the
// split options must be set before read(), and the log is cleared where a check must see one read
// alone. SplitReading builds on this set-up with rows that can be cut into several features.
class ClassicReading : public HostTest {
protected:
    void SetUp() override
    {
        // The base runs first, so nothing it does to the settings can override the format type set
        // below.
        HostTest::SetUp();
        settings.formatType = kFormatFile;
        workspace = makeGeodatabase(dir.path());
    }

    // The name serves both as the dataset's name and as the current table name in the settings, so
    // it has to match the class passed in. The dataset is local and gone on return; the caller
    // owns the features, which outlive it.
    std::vector<std::unique_ptr<orxhost::HostFeature>> read(IFeatureClass* annotation, const char* name)
    {
        settings.currentTableName = ORXObsoleteStringImp(name);
        GeodbAnnotationFeatureClass_v9 dataset(orxhost::HostString(name), &log, orxhost::HostString(""),
                                               &settings);
        // EXPECT, not ASSERT: a fatal assertion returns without a value, which does not compile in
        // a function that returns a vector. Reading therefore goes on even after a failed
        // initialisation.
        EXPECT_EQ(dataset.initializeForReading(datasetOf(annotation)), 0u);
        return readAll(log, settings, dataset);
    }

    // A half circle over the x axis: the three points lie on a circle about (50, 0) with radius
    // 50, so the baseline is about 157.08 long while its ends are 100 apart.
    com::Ptr<IPolyline> curvedBaseline()
    {
        com::Ptr<IConstructCircularArc> arc = create<IConstructCircularArc>(CLSID_CircularArc);
        arc->ConstructThreePoints(point(0.0, 0.0), point(50.0, 50.0), point(100.0, 0.0), VARIANT_FALSE);
        com::Ptr<ISegmentCollection> line = create<ISegmentCollection>(CLSID_Polyline);
        // The arc is asked for its segment interface here, and the collection for its polyline
        // interface below; both are further interfaces of the same objects, not copies.
        line->AddSegment(com::Ptr<ISegment>(arc), nullptr, nullptr);
        return com::Ptr<IPolyline>(line);
    }

    // Declared before the workspace because members are destroyed in reverse order: the workspace
    // is released before the directory object goes.
    TempDir dir;
    com::Ptr<IWorkspace> workspace;
};

// The attribute values of the worked examples, exactly.
TEST_F(ClassicReading, WorkedNumbers)
{
    // Inputs and expected values of one class with one text. The size is in points, textSize and
    // pointScale are in map units, and the colour is expected twice, as integers from 0 to 255 and
    // as fractions from 0 to 1.
    struct Case {
        const char* name;
        double referenceScale;
        std::u16string text;
        double size;
        LONG red, green, blue;
        double textSize, pointScale;
        const char* integers;
        const char* fractions;
    };
    // The text size is points * 0.0254 / 72 * reference scale * number of lines. TwoLines gives 10
    // * 0.000352778 * 2000 = 7.0556 for a line and 14.1111 for both; ThreeLines gives 25.4 * 3.
    // The digits of 76.19999999999999 are the rounding of that product in double precision, and
    // the checks below are exact, so reordering the multiplication in the reader can fail them.
    const Case cases[] = {
        {"TwoLines", 2000.0, u"River\nRoad", 10.0, 255, 255, 255, 14.111111111111111,
         0.00035277777777777776 * 2000.0, "255,255,255", "1,1,1"},
        {"OneLine", 1000.0, u"Quay", 72.0, 0, 0, 0, 25.4, 0.35277777777777775, "0,0,0", "0,0,0"},
        {"ThreeLines", 1000.0, u"a\nb\nc", 72.0, 255, 0, 0, 76.19999999999999, 0.35277777777777775, "255,0,0",
         "1,0,0"},
        {"ScaleZero", 0.0, u"Quay", 72.0, 0, 0, 0, 72 * 0.0254 / 72, 0.00035277777777777776, "0,0,0",
         "0,0,0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reference scale belongs to the class and not to the row, so every case needs a class
        // of its own.
        com::Ptr<IFeatureClass> annotation =
            makeAnnotationClass(workspace, u16(c.name), c.referenceScale, 9, "[]");
        // The last two arguments are the horizontal and vertical alignment; 2 and 1 come back as
        // "right" and "center" below.
        com::Ptr<ITextSymbol> symbol = textSymbol(c.size, false, 2, 1);
        symbol->put_Color(rgb(c.red, c.green, c.blue));
        storeText(annotation, c.text, symbol, point(10.0, 20.0), 0);
        auto features = read(annotation, c.name);
        // Fatal, since features[0] is used next. It leaves the whole test, so the cases after a
        // failing one are not run.
        ASSERT_EQ(features.size(), 1u) << orxhost::test::describe(log);
        const IORXFeature& f = *features[0];
        EXPECT_EQ(attribute(f, "geodb_type"), "geodb_annotation");
        EXPECT_EQ(real(f, "geodb_text_size"), c.textSize);
        EXPECT_EQ(real(f, "geodb_text_point_scale_factor"), c.pointScale);
        // A reference scale of 0 is read as 1. That keeps the ScaleZero text at 72 * 0.0254 / 72 =
        // 0.0254 instead of collapsing it to nothing.
        EXPECT_EQ(real(f, "geodb_text_ref_scale"), c.referenceScale == 0.0 ? 1.0 : c.referenceScale);
        EXPECT_EQ(attribute(f, "geodb_color"), c.integers);
        EXPECT_EQ(attribute(f, "geodb_text_color"), c.fractions);
        EXPECT_EQ(attribute(f, "orx_color"), c.fractions);
        EXPECT_EQ(attribute(f, "geodb_h_align"), "right");
        EXPECT_EQ(attribute(f, "geodb_v_align"), "center");
        // Compared as UTF-16 bytes, which also shows that the line breaks come back just as they
        // were stored.
        EXPECT_EQ(encoded(f, "geodb_text_string", "utf-16le"), testsupport::utf16leBytes(c.text));
        EXPECT_EQ(attribute(f, "geodb_text_string_with_format_tags"), "<absent>");
        EXPECT_EQ(real(f, "geodb_font_size"), c.size);
        EXPECT_EQ(attribute(f, "geodb_font_name"), "Arial");
        // The class name is repeated as an attribute and has to agree with the feature type.
        EXPECT_EQ(attribute(f, "geodb_text_feat_class_name"), f.getFeatureType());
        // Absent because storeText was given no linked feature id; the callout test below passes
        // 12 and expects it back.
        EXPECT_EQ(attribute(f, "geodb_linked_feature_id"), "<absent>");
        const IORXGeometry* geometry = f.getGeometryConst();
        ASSERT_NE(geometry, nullptr);
        const auto* text = static_cast<const IORXText*>(geometry->castTo(kORXText));
        ASSERT_NE(text, nullptr);
        // The geometry carries the same size as geodb_text_size, line count included, so the two
        // must change together.
        EXPECT_EQ(text->getSize(), c.textSize);
    }
}

// Map units of a class without a coordinate system are its reference
// scale's units (feet here); a class without any spatial reference is read
// in metres, and says so for every row.
TEST_F(ClassicReading, UnitsOfClassesWithoutACoordinateSystem)
{
    com::Ptr<ISpatialReference> unknown = create<ISpatialReference>(CLSID_UnknownCoordinateSystem);
    // The units argument is 3 here, feet, where the other tests pass 9. It takes effect because
    // the spatial reference that is passed has no units of its own.
    com::Ptr<IFeatureClass> inFeet = makeAnnotationClass(workspace, u"InFeet", 1000.0, 3, "[]", unknown);
    storeText(inFeet, u"Feet", textSymbol(72.0, false, 0, 3), point(1.0, 1.0), 0);
    auto feet = read(inFeet, "InFeet");
    ASSERT_EQ(feet.size(), 1u) << orxhost::test::describe(log);
    // 72 points are one inch: 0.0254 m / 0.3048 = 0.08333 feet, times 1000 gives 83.33. Read in
    // metres it would be 25.4.
    EXPECT_DOUBLE_EQ(real(*feet[0], "geodb_text_size"), 0.0254 / 0.3048 * 1000.0);
    EXPECT_EQ(log.messages(901740).size(), 0u) << orxhost::test::describe(log);

    // Starts the count of message 901740 afresh, so the three expected below belong to the second
    // class alone.
    log.clear();
    // The same units argument, 3, but no spatial reference: the result is 25.4 and not 83.33, so
    // the feet are not applied.
    com::Ptr<IFeatureClass> bare = makeAnnotationClass(workspace, u"Bare", 1000.0, 3, "[]");
    for (const char16_t* text : {u"One", u"Two", u"Three"})
        storeText(bare, text, textSymbol(72.0, false, 0, 3), point(1.0, 1.0), 0);
    auto rows = read(bare, "Bare");
    ASSERT_EQ(rows.size(), 3u) << orxhost::test::describe(log);
    EXPECT_DOUBLE_EQ(real(*rows[0], "geodb_text_size"), 25.4);
    // Three rows and three messages: the warning is repeated for each row rather than given once
    // for the class.
    EXPECT_EQ(log.messages(901740).size(), 3u) << orxhost::test::describe(log);
    EXPECT_TRUE(orxhost::test::logged(log, 901740, kORXWarning, {"Bare"}));
}

TEST_F(ClassicReading, TwoSymbolsCalloutTagsAndCurvedBaseline)
{
    // The four rows below are read back in the order they are stored, and the checks address them
    // by index. A new row belongs at the end.
    com::Ptr<IFeatureClass> annotation = makeAnnotationClass(workspace, u"Labels", 2000.0, 9, "[]");
    com::Ptr<ITextSymbol> plain = textSymbol(10.0, false, 0, 3);
    com::Ptr<ITextSymbol> bold = textSymbol(12.0, true, 1, 2);
    bold->put_Color(rgb(0, 0, 255));
    // The callout's lengths are given in points: gap 2, margins 1, leader tolerance 4 and leader
    // width 0.5. They are expected in map units after reading. Style 5 comes back as the word
    // "custom".
    com::Ptr<ILineCallout> callout = create<ILineCallout>(CLSID_LineCallout);
    callout->put_Gap(2.0);
    callout->put_Style(5);
    com::Ptr<ITextMargins>(callout)->PutMargins(1.0, 1.0, 1.0, 1.0);
    com::Ptr<ICallout>(callout)->put_AnchorPoint(point(90.0, 190.0));
    com::Ptr<ICallout>(callout)->put_LeaderTolerance(4.0);
    com::Ptr<ILineSymbol> leader = create<ILineSymbol>(CLSID_SimpleLineSymbol);
    leader->put_Width(0.5);
    leader->put_Color(rgb(255, 0, 0));
    callout->put_LeaderLine(leader);
    // A symbol of its own for the callout. Setting the background on the plain symbol would give
    // the curved text a callout too.
    com::Ptr<ITextSymbol> withCallout = textSymbol(10.0, false, 0, 3);
    com::Ptr<IFormattedTextSymbol>(withCallout)->put_Background(com::Ptr<ITextBackground>(callout));
    com::Ptr<ITextSymbol> balloonSymbol = textSymbol(10.0, false, 0, 3);
    com::Ptr<IFormattedTextSymbol>(balloonSymbol)
        ->put_Background(com::Ptr<ITextBackground>(create<IBalloonCallout>(CLSID_BalloonCallout)));

    // The last two arguments are the symbol id, 0, and the linked feature id, 12; both are checked
    // on the first feature.
    storeText(annotation, u"Main Street", withCallout, point(100.0, 200.0), 0, 12);
    storeText(annotation, u"Road", plain, curvedBaseline(), 0);
    storeText(annotation, u"<BOL>Harbour</BOL> &amp; Quay", bold, point(5.0, 5.0), 1);
    storeText(annotation, u"Balloon", balloonSymbol, point(1.0, 1.0), 0);
    auto features = read(annotation, "Labels");
    ASSERT_EQ(features.size(), 4u) << orxhost::test::describe(log);

    // The callout: lengths converted at 1:2000, the style word, the leader
    // and the text box around the measured text.
    const IORXFeature& main = *features[0];
    // Map units in one point at 1:2000, about 0.70556. The tolerance of 4 points becomes 2.8222
    // and the leader width of 0.5 becomes 0.35278.
    const double perPoint = 0.0254 / 72.0 * 2000.0;
    EXPECT_EQ(attribute(main, "geodb_linked_feature_id"), "12");
    EXPECT_EQ(attribute(main, "geodb_symbol_id"), "0");
    // Written out in full because the comparison is exact: multiplying by perPoint rounds in
    // another order and may differ in the last bit. The lengths that do use perPoint are compared
    // with EXPECT_DOUBLE_EQ, which allows for that.
    EXPECT_EQ(real(main, "geodb_text_lc_gap"), 2.0 * 0.0254 / 72 * 2000);
    EXPECT_EQ(attribute(main, "geodb_text_lc_style"), "custom");
    EXPECT_DOUBLE_EQ(real(main, "geodb_text_lc_margin_left"), perPoint);
    EXPECT_DOUBLE_EQ(real(main, "geodb_text_leader_line_tolerance"), 4.0 * perPoint);
    EXPECT_DOUBLE_EQ(real(main, "geodb_text_leader_line_width"), 0.5 * perPoint);
    EXPECT_EQ(attribute(main, "geodb_text_leader_line_color"), "1,0,0");
    EXPECT_NE(attribute(main, "geodb_text_leader_line_anchor_point"), "<absent>");
    // The expected box is measured here with the engine itself, because the width of a text
    // depends on the font of the machine. GetTextSize gives points, hence the factor perPoint
    // below.
    HDC context = CreateCompatibleDC(nullptr);
    double width = 0.0, height = 0.0;
    com::Ptr<ITextEnvelope>(withCallout)
        ->GetTextSize(context, nullptr, bstr(u"Main Street").get(), &width, &height);
    // A context made with CreateCompatibleDC has to be freed with DeleteDC; the measured size no
    // longer depends on it.
    DeleteDC(context);
    // The callout is taken off the symbol for the measurement: the box is
    // the text's own, from the lower left counter-clockwise.
    EXPECT_EQ(real(main, "geodb_text_lc_textbox_x1"), 100.0);
    EXPECT_EQ(real(main, "geodb_text_lc_textbox_y1"), 200.0);
    // Corner 2 lies one text width to the right of corner 1, corner 3 one text height above, and
    // corner 4 is back at the x of corner 1.
    EXPECT_DOUBLE_EQ(real(main, "geodb_text_lc_textbox_x2"), 100.0 + width * perPoint);
    EXPECT_DOUBLE_EQ(real(main, "geodb_text_lc_textbox_y3"), 200.0 + height * perPoint);
    EXPECT_EQ(real(main, "geodb_text_lc_textbox_x4"), 100.0);

    // A curved baseline of a four-letter text: a line through four points
    // at equal distances along the arc.
    const IORXFeature& road = *features[1];
    EXPECT_EQ(attribute(road, "geodb_type"), "geodb_annotation");
    const auto* text = static_cast<const IORXText*>(road.getGeometryConst()->castTo(kORXText));
    ASSERT_NE(text, nullptr);
    // The location of a text is a geometry in itself: a line for a curved baseline, a point for
    // texts placed at a point.
    const IORXGeometry* location = text->getLocation();
    ASSERT_NE(location, nullptr);
    const auto* line = static_cast<const IORXLine*>(location->castTo(kORXLine));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->numPoints(), 4u);

    // Tags are taken out of the text; the stored text is kept beside it.
    const IORXFeature& harbour = *features[2];
    // Entities are resolved along with the tags: the stored "&amp;" becomes a plain "&".
    EXPECT_EQ(encoded(harbour, "geodb_text_string", "utf-16le"),
              testsupport::utf16leBytes(u"Harbour & Quay"));
    EXPECT_EQ(encoded(harbour, "geodb_text_string_with_format_tags", "utf-16le"),
              testsupport::utf16leBytes(u"<BOL>Harbour</BOL> &amp; Quay"));
    // The values from here on come from the second symbol, which shows that a row is read with its
    // own symbol. Its alignments 1 and 2 are read as "center" and "baseline".
    EXPECT_EQ(attribute(harbour, "geodb_symbol_id"), "1");
    EXPECT_EQ(attribute(harbour, "geodb_font_bold"), "true");
    EXPECT_EQ(attribute(harbour, "geodb_color"), "0,0,255");
    EXPECT_EQ(attribute(harbour, "geodb_h_align"), "center");
    EXPECT_EQ(attribute(harbour, "geodb_v_align"), "baseline");

    // A balloon callout sets no callout attributes.
    EXPECT_EQ(attribute(*features[3], "geodb_text_lc_gap"), "<absent>");
    // Checked beside the gap because the tolerance belongs to the leader, a second group of
    // callout attributes that must stay unset as well.
    EXPECT_EQ(attribute(*features[3], "geodb_text_leader_line_tolerance"), "<absent>");
}

TEST_F(ClassicReading, SchemaAndUnusableRows)
{
    com::Ptr<IFeatureClass> annotation = makeAnnotationClass(workspace, u"Labels", 1000.0, 9, "[]");
    // Built directly instead of through read(), which does not hand out its dataset, and the
    // schema has to be asked from it.
    GeodbAnnotationFeatureClass_v9 dataset(orxhost::HostString("Labels"), &log, orxhost::HostString(""),
                                           &settings);
    ASSERT_EQ(dataset.initializeForReading(datasetOf(annotation)), 0u);
    orxhost::HostFeature schema;
    bool ready = false;
    ASSERT_EQ(dataset.getSchema(schema, ready), 0u);
    EXPECT_EQ(attribute(schema, "orx_geomattr{0}.geodb_text_string"), "char(254)");
    EXPECT_EQ(attribute(schema, "orx_geometry{0}"), "geodb_annotation");
    // The field that holds the stored annotation element is left out of the schema; its content
    // reaches the user as attributes and geometry.
    EXPECT_EQ(attribute(schema, "ELEMENT"), "<absent>");

    // A multipoint text geometry is refused with its type name.
    com::Ptr<IPointCollection> points = create<IPointCollection>(CLSID_Multipoint);
    points->AddPoint(point(1.0, 1.0), nullptr, nullptr);
    storeText(annotation, u"Dots", textSymbol(10.0, false, 0, 3), com::Ptr<IGeometry>(points), 0);
    auto features = read(annotation, "Labels");
    // The row is not dropped. It still gives one feature, of type "geodb_undefined", and the
    // warning says why.
    ASSERT_EQ(features.size(), 1u);
    EXPECT_EQ(attribute(*features[0], "geodb_type"), "geodb_undefined");
    EXPECT_TRUE(
        orxhost::test::logged(log, kTextGeometryOfOtherType, kORXWarning, {"esriGeometryMultipoint"}));

    // A class without an annotation extension, and a row of a plain class.
    GeodbAnnotationFeature feature(&log, &settings);
    com::Ptr<IFeatureClass> plain = makeFeatureClass(workspace, u"Plain", {esriGeometryPoint});
    insertRow(plain, {}, point(1.0, 2.0));
    com::Ptr<IFeature> row;
    ASSERT_EQ(plain->GetFeature(1, &row), S_OK);
    // The class is at fault here: it has no annotation extension, so the call returns 1 and logs
    // that error.
    EXPECT_EQ(feature.setRowAndTable(com::Ptr<IRow>(row), com::Ptr<ITable>(plain)), 1u);
    EXPECT_TRUE(orxhost::test::loggedNumber(log, kNoAnnotationClassExtension, kORXError));
    com::Ptr<IFeature> annotationRow;
    ASSERT_EQ(annotation->GetFeature(1, &annotationRow), S_OK);
    // A fresh feature, so nothing left from the refused call above can affect the second one.
    GeodbAnnotationFeature second(&log, &settings);
    // Now the table is a proper annotation class but the row comes from the plain one. The class
    // check passes and the refusal can come from the row alone.
    EXPECT_EQ(second.setRowAndTable(com::Ptr<IRow>(row), com::Ptr<ITable>(annotation)),
              kRowIsNoAnnotationOrDimension);
}

}  // namespace

namespace {

// Failures of the engine's objects while reading: each is logged with its
// own message, and the text box never fails the read.
TEST_F(ClassicReading, FailuresWhileReading)
{
    com::Ptr<IFeatureClass> annotation = makeAnnotationClass(workspace, u"Labels", 1000.0, 9, "[]");
    com::Ptr<ITextSymbol> symbol = textSymbol(10.0, false, 0, 3);
    // The line callout is what makes the reader ask for the background and measure a text box;
    // without it the first three cases would have nothing to fail on.
    com::Ptr<IFormattedTextSymbol>(symbol)->put_Background(
        com::Ptr<ITextBackground>(create<ILineCallout>(CLSID_LineCallout)));
    storeText(annotation, u"Main", symbol, point(1.0, 2.0), 0);
    // An error costs the row and gives 0 features, while a warning keeps it and gives 1. A null
    // text means that the message number and severity alone are compared.
    const struct {
        const char* fault;
        uint32_t number;
        int32_t severity;
        const char* text;
        size_t features;
    } cases[] = {
        {"IFormattedTextSymbol::get_Background", kCalloutBackgroundUnread, kORXError, nullptr, 0},
        {"ISymbol::QueryBoundary", kTextBoxNotMeasured, kORXWarning,
         "Cannot retrieve symbol boundary from ArcObjects", 1},
        {"IDisplay::get_DisplayTransformation", kTextBoxNotMeasured, kORXWarning,
         "Cannot access the Annotation Feature Class display tranformation", 1},
        {"IClass::get_Extension", kNoAnnotationClassExtension, kORXError, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        log.clear();
        // Armed after the row has been stored, so the failure hits reading and not the set-up.
        // read() itself expects initialising to succeed, so in every case the failure has to show
        // up while rows are read.
        com::faults().arm(c.fault, E_FAIL, u"refused", com::kAlways);
        auto features = read(annotation, "Labels");
        // Disarmed before the checks, as kAlways would otherwise carry the failure into the next
        // case.
        com::faults().disarm(c.fault);
        EXPECT_EQ(features.size(), c.features);
        if (c.text)
            EXPECT_TRUE(orxhost::test::logged(log, c.number, c.severity, {c.text}));
        else
            EXPECT_TRUE(orxhost::test::loggedNumber(log, c.number, c.severity));
    }

    // A symbol without a font reads with the defaults and a warning.
    com::Ptr<ITextSymbol> fontless = textSymbol(10.0, false, 0, 3);
    fontless->put_Font(nullptr);
    com::Ptr<IFeatureClass> other = makeAnnotationClass(workspace, u"Fontless", 1000.0, 9, "[]");
    storeText(other, u"Bare", fontless, point(1.0, 2.0), 0);
    // Drops the messages of the cases above, so the font warning must come from this read.
    log.clear();
    auto features = read(other, "Fontless");
    ASSERT_EQ(features.size(), 1u);
    EXPECT_TRUE(orxhost::test::loggedNumber(log, kTextSymbolWithoutFont, kORXWarning));
    EXPECT_EQ(attribute(*features[0], "geodb_font_name"), "Arial");
    EXPECT_EQ(real(*features[0], "geodb_font_size"), 10.0);
    EXPECT_EQ(attribute(*features[0], "geodb_font_weight"), "400");
}

// Rows cut into several features: the parts of a multi-part element, and
// under complex splitting every piece the placer lays out.
class SplitReading : public ClassicReading {
protected:
    void SetUp() override
    {
        // Creates the workspace that the next line needs.
        ClassicReading::SetUp();
        annotation = makeAnnotationClass(workspace, u"Split", 1000.0, 9, "[]");
        com::Ptr<ITextSymbol> symbol = textSymbol(10.0, false, 0, 3);
        com::Ptr<ILineCallout> callout = create<ILineCallout>(CLSID_LineCallout);
        // Style 1 is read as "midpoint", the word the tests use to find the piece that carries the
        // callout.
        callout->put_Style(1);
        com::Ptr<IFormattedTextSymbol>(symbol)->put_Background(com::Ptr<ITextBackground>(callout));
        com::Ptr<ITextElement> element = create<ITextElement>(CLSID_TextElement);
        // The element's own text. The tests account for every feature, and none has this text:
        // once there are parts, they take its place.
        element->put_Text(bstr(u"whole").get());
        element->put_Symbol(symbol);
        com::Ptr<IElement>(element)->put_Geometry(point(0.0, 0.0));
        com::Ptr<IMultiPartTextElement> parts(element);
        // Each part has its own position, away from the element's at (0, 0), so a coordinate tells
        // which point a feature was placed at.
        const std::pair<const char16_t*, double> texts[] = {
            {u"Alpha", 10.0}, {u"Beta", 20.0}, {u"Delta", 30.0}};
        // The index fixes the order of the parts, and with it the numbers 0, 1 and 2 expected
        // under complex splitting.
        for (LONG i = 0; i < 3; ++i)
            parts->InsertPart(i, bstr(texts[i].first).get(), point(texts[i].second, texts[i].second));
        // The row is filled by hand because storeText builds its element from a text and a symbol,
        // with no way to pass parts. Store() is what writes the annotation to the class.
        com::Ptr<IFeature> row;
        annotation->CreateFeature(&row);
        com::Ptr<IAnnotationFeature>(row)->put_Annotation(com::Ptr<IElement>(element));
        row->Store();
        // A second row without parts but with two lines: it stays whole when multi-part elements
        // are split and falls into "Main" and "St" under complex splitting.
        storeText(annotation, u"Main\nSt", textSymbol(10.0, false, 0, 3), point(5.0, 5.0), 0);
    }

    // The features of each text, by text.
    std::map<std::string, std::vector<const IORXFeature*>>
    byText(const std::vector<std::unique_ptr<orxhost::HostFeature>>& features)
    {
        // The map holds plain pointers, so the vector of features must outlive it. Looking up a
        // missing text with [] adds an empty list, which is why the tests assert a size of 1
        // before they take [0].
        std::map<std::string, std::vector<const IORXFeature*>> texts;
        for (const auto& feature : features)
            texts[attribute(*feature, "geodb_text_string")].push_back(feature.get());
        return texts;
    }

    com::Ptr<IFeatureClass> annotation;
};

TEST_F(SplitReading, MultiPartElementsGiveOneFeaturePerPart)
{
    settings.splitMultiPartAnnos = 1;
    auto features = read(annotation, "Split");
    // Three parts of the first row and the uncut second row, 3 + 1.
    ASSERT_EQ(features.size(), 4u) << orxhost::test::describe(log);
    auto texts = byText(features);
    for (const char* text : {"Alpha", "Beta", "Delta", "Main\nSt"}) {
        SCOPED_TRACE(text);
        ASSERT_EQ(texts[text].size(), 1u);
        // Pieces are numbered under complex splitting but not here.
        EXPECT_FALSE(texts[text][0]->attributeExists("geodb_text_part_count"));
    }
    // Only the first part carries the callout.
    EXPECT_EQ(attribute(*texts["Alpha"][0], "geodb_text_lc_style"), "midpoint");
    EXPECT_FALSE(texts["Beta"][0]->attributeExists("geodb_text_lc_style"));
    const auto* beta = static_cast<const IORXText*>(texts["Beta"][0]->getGeometryConst()->castTo(kORXText));
    ASSERT_NE(beta, nullptr);
    const auto* at = static_cast<const IORXPoint*>(beta->getLocation()->castTo(kORXPoint));
    ASSERT_NE(at, nullptr);
    // Beta sits at its own point (20, 20) and not at the element's (0, 0).
    EXPECT_EQ(at->getX(), 20.0);
}

TEST_F(SplitReading, ComplexSplittingNumbersEveryPieceOfARow)
{
    // splitMultiPartAnnos is not set in this test; complex splitting separates the parts of an
    // element by itself.
    settings.splitComplexAnnos = 1;
    auto features = read(annotation, "Split");
    // Three parts of the first row and two lines of the second, 3 + 2.
    ASSERT_EQ(features.size(), 5u) << orxhost::test::describe(log);
    auto texts = byText(features);
    // The numbers start again at 0 for each row: "Main" is 0 although three pieces come before it.
    const std::pair<const char*, std::string> numbers[] = {
        {"Alpha", "0"}, {"Beta", "1"}, {"Delta", "2"}, {"Main", "0"}, {"St", "1"}};
    for (const auto& [text, number] : numbers) {
        SCOPED_TRACE(text);
        ASSERT_EQ(texts[text].size(), 1u);
        EXPECT_EQ(attribute(*texts[text][0], "geodb_text_part_count"), number);
        EXPECT_TRUE(texts[text][0]->getGeometryConst()->isKind(kORXText));
        // A piece carries the row's fields but not its element, the whole
        // annotation: pieces of a long text stay small.
        EXPECT_EQ(attribute(*texts[text][0], "ELEMENT"), "<absent>");
        EXPECT_NE(attribute(*texts[text][0], "OBJECTID"), "<absent>");
    }
    EXPECT_EQ(attribute(*texts["Alpha"][0], "geodb_text_lc_style"), "midpoint");
    EXPECT_FALSE(texts["Beta"][0]->attributeExists("geodb_text_lc_style"));
    // The second line sits below the first, at the same x.
    const auto location = [&](const char* text) {
        // Relies on the loop above, which has already asserted that each text occurs once and has
        // a text geometry.
        const auto* placed =
            static_cast<const IORXText*>(texts[text][0]->getGeometryConst()->castTo(kORXText));
        return static_cast<const IORXPoint*>(placed->getLocation()->castTo(kORXPoint));
    };
    EXPECT_EQ(location("Main")->getX(), 5.0);
    EXPECT_EQ(location("Main")->getY(), 5.0);
    EXPECT_EQ(location("St")->getX(), 5.0);
    // No exact value, because the line spacing depends on the font. Map y grows upwards, so a
    // lower line has a smaller y.
    EXPECT_LT(location("St")->getY(), 5.0);
}

TEST_F(SplitReading, TextsThatCannotBePlacedAreReadOnceWithoutGeometry)
{
    settings.splitComplexAnnos = 1;
    // Makes the layout of every text fail, the three parts as well as the two-line text.
    com::faults().arm("ITextFormatting::LineLayout", E_FAIL, u"no layout", com::kAlways);
    auto features = read(annotation, "Split");
    com::faults().reset();
    // One less than with a working layout: the parts still come one by one, but "Main\nSt" cannot
    // be cut into lines and is read once.
    ASSERT_EQ(features.size(), 4u) << orxhost::test::describe(log);
    for (const auto& feature : features)
        EXPECT_TRUE(feature->getGeometryConst() == nullptr || feature->getGeometryConst()->isKind(kORXNull));
    // The message is matched by its wording, so the spelling here has to stay the same as in the
    // reader.
    EXPECT_TRUE(orxhost::test::logged(log, kTextPlacement, kORXWarning, {"Cannot initilize ITextPath"}));
}

}  // namespace
