// Host texts written through the plug-in's insert cursor into a classic
// annotation class it created, read back through annotation reading:
// text, anchor, angle, size at the reference scale, colour, font and the
// user field; bad colours and texts without a place are refused with
// their messages.
#include "annotation/geodbannotationcolors.h"
#include "annotation/geodbannotationfeatureclass.h"

#include "annotationtesting.h"

#include "core/orxobsoletestringimp.h"
#include "core/writersettings.h"
#include "orx/iorxgeometryall.h"

#include <array>
#include <functional>
#include <limits>

using namespace annotest;

namespace {

ORXGeometryTools& hostTools()
{
    return orxhost::geometryTools();
}

// Each test follows one path: cursorFor creates a class and its insert cursor, the cursor writes
// and finishes, it is reset, and readClassicBack opens the class by name. Attributes in schema and
// entries in parameters take effect only if they are set before cursorFor, because the class is
// defined there.
class ClassicWriting : public AnnotationWritingTest {
protected:
    // The class is defined from three sources: the parameters, the writer settings and the schema
    // feature. It then has to be created in the workspace before a cursor can be asked for.
    std::unique_ptr<GeodbAnnotationFeatureClass_v9> createdClass(const char* name)
    {
        parameters.set("geodb_type", "geodb_annotation");
        writer.setFeatureTypeParameters(name, nullptr);
        // A user attribute is a pair of strings, its name and its type. Name is the one user field
        // of the new classes.
        auto definition = std::make_shared<GeodbAttributeDefinitions>();
        auto entry = std::make_shared<ORXObsoleteStringArrayImp>();
        entry->append("Name");
        entry->append("char(20)");
        definition->push_back(entry);
        auto made = std::make_unique<GeodbAnnotationFeatureClass_v9>(&log, orxhost::HostString(name),
                                                                     &parameters, definition, &writer);
        // Other schema attributes that a test set earlier stay in place. This scale serves as the
        // fallback: a readable GEODB_ANNO_REFERENCE_SCALE parameter takes precedence over it.
        schema.setAttributeReal("geodb_text_ref_scale", 1000.0);
        // Defining comes before creating, and both log their reason on refusal, which the failure
        // text then shows.
        EXPECT_EQ(made->defineForWriting(schema, com::Ptr<IUnknown>(workspace)), 0u)
            << orxhost::test::describe(log);
        EXPECT_EQ(made->create(), 0u) << orxhost::test::describe(log);
        return made;
    }

    // The class object is destroyed when this function returns, while the cursor goes on writing.
    // A cursor must therefore hold on to everything it needs from the class by itself.
    std::unique_ptr<IGeodbCursor> cursorFor(const char* name)
    {
        auto made = createdClass(name);
        // If no cursor is made the result is an empty pointer, which the ASSERT_TRUE in the tests
        // catches before it is used.
        IGeodbCursor* cursor = nullptr;
        EXPECT_EQ(made->createInsertCursor(cursor), 0u) << orxhost::test::describe(log);
        return std::unique_ptr<IGeodbCursor>(cursor);
    }

    // Position, height and rotation travel in the text geometry itself and not in attributes. The
    // height is in map units and the rotation in degrees.
    static std::unique_ptr<orxhost::HostFeature> hostText(const char* type, const char* text, double x,
                                                          double y, double height, double rotation)
    {
        auto feature = std::make_unique<orxhost::HostFeature>();
        feature->setFeatureType(type);
        feature->setGeometry(hostTools().createText(hostTools().createPoint2D(x, y), text, height, rotation));
        return feature;
    }

    // A missing attribute is recorded with its name and the test goes on, so one absent value does
    // not hide the others.
    static std::string text(const IORXFeature& feature, const char* name)
    {
        ORXObsoleteStringImp value;
        EXPECT_TRUE(feature.getAttribute(name, value)) << name;
        return value.str();
    }

    // The feature from which new classes take their definition.
    orxhost::HostFeature schema;
};

// Two ways of giving a text are compared: a text geometry, and a point whose text, angle and size
// are attributes. Both must read back in the same form.
TEST_F(ClassicWriting, HostTextsComeBackAsWritten)
{
    auto cursor = cursorFor("Labels");
    ASSERT_TRUE(cursor);
    auto first = hostText("Labels", "Harbour", 10.0, 20.0, 5.0, 30.0);
    first->setAttribute("Name", "first");
    // geodb_color takes whole components from 0 to 255, while geodb_text_color further down takes
    // fractions from 0 to 1.
    first->setAttribute("geodb_color", "200,10,30");
    first->setAttribute("geodb_font_name", "Arial");
    first->setAttribute("geodb_font_bold", "true");
    ASSERT_EQ(cursor->writeFeature(*first), 0u) << orxhost::test::describe(log);
    // A point carrying its text in attributes, turned by its angle.
    orxhost::HostFeature second;
    // Since a point has no height or rotation, both have to come from the attributes here.
    second.setFeatureType("Labels");
    second.setGeometry(hostTools().createPoint2D(-3.0, 4.5));
    second.setAttribute("geodb_text_string", "Quay");
    second.setAttributeReal("geodb_text_angle", 90.0);
    second.setAttributeReal("geodb_text_size", 2.5);
    second.setAttribute("geodb_text_color", "0,1,0.5");
    ASSERT_EQ(cursor->writeFeature(second), 0u) << orxhost::test::describe(log);
    // The rows must be flushed, finished and the cursor released before the class is opened again
    // for reading.
    ASSERT_EQ(cursor->flush(), 0u);
    ASSERT_EQ(cursor->finish(), 0u);
    cursor.reset();

    const auto features = readClassicBack("Labels");
    ASSERT_EQ(features.size(), 2u) << orxhost::test::describe(log);
    struct Expected {
        const char* text;
        double x, y, angle, size;
        const char* color;
    };
    // Fractions are multiplied by 255 and cut off: 0.5 gives 127.5 and so 127, which makes
    // "0,1,0.5" come back as "0,255,127". Features are expected in the order of writing.
    const Expected expected[] = {{"Harbour", 10.0, 20.0, 30.0, 5.0, "200,10,30"},
                                 {"Quay", -3.0, 4.5, 90.0, 2.5, "0,255,127"}};
    for (size_t i = 0; i < 2; ++i) {
        const IORXFeature& feature = *features[i];
        SCOPED_TRACE(expected[i].text);
        IORXGeometry* geometry = const_cast<IORXFeature&>(feature).getGeometry();
        ASSERT_NE(geometry, nullptr) << orxhost::test::describe(log);
        // The cast is made only for the kind asked for, so a null here means that the row did not
        // come back as a text.
        auto* back = static_cast<const IORXText*>(geometry->castTo(kORXText));
        ASSERT_NE(back, nullptr);
        const auto* at = static_cast<const IORXPoint*>(back->getLocation()->castTo(kORXPoint));
        ASSERT_NE(at, nullptr);
        // The anchor must return exactly, although both elements are turned. The size is stored in
        // points, 5 units at 1:1000 metres being 5 * 72 / 25.4 or about 14.17, and gets a
        // tolerance for the way there and back.
        EXPECT_EQ(at->getX(), expected[i].x);
        EXPECT_EQ(at->getY(), expected[i].y);
        EXPECT_EQ(text(feature, "geodb_text_string"), expected[i].text);
        EXPECT_NEAR(real(feature, "geodb_text_angle"), expected[i].angle, 1e-12);
        EXPECT_NEAR(real(feature, "geodb_text_size"), expected[i].size, 1e-9);
        EXPECT_EQ(text(feature, "geodb_color"), expected[i].color);
    }
    EXPECT_EQ(text(*features[0], "Name"), "first");
    EXPECT_EQ(text(*features[0], "geodb_font_bold"), "true");
}

// The text's angle turns its element, whichever symbol draws it: the
// class symbol's own angle (30 here) is not the text's.
TEST_F(ClassicWriting, TextsKeepTheirRotationWithEverySymbol)
{
    // This has to precede cursorFor, which takes the class symbol's angle from the schema.
    schema.setAttributeReal("geodb_text_angle", 30.0);
    auto cursor = cursorFor("Turned");
    ASSERT_TRUE(cursor);
    // The first text draws with class symbol 0 and the second with a symbol of its own. Both are
    // turned by 60 and must read 60, not 90 or 30.
    auto shared = hostText("Turned", "Shared", 1.0, 2.0, 1.0, 60.0);
    shared->setAttribute("geodb_symbol_id", "0");
    auto own = hostText("Turned", "Own", 3.0, 4.0, 1.0, 60.0);
    // Points have no rotation of their own, so the angle comes from the attribute. A null angle
    // leaves the attribute out altogether.
    auto pointWith = [](const char* text, const char* angle) {
        auto feature = std::make_unique<orxhost::HostFeature>();
        feature->setFeatureType("Turned");
        feature->setGeometry(hostTools().createPoint2D(5.0, 6.0));
        feature->setAttribute("geodb_text_string", text);
        feature->setAttribute("geodb_symbol_id", "0");
        if (angle)
            feature->setAttribute("geodb_text_angle", angle);
        return feature;
    };
    auto byAttribute = pointWith("ByAttribute", "45");
    auto unturned = pointWith("Unturned", nullptr);
    // The list holds plain pointers; the features remain owned by the variables above.
    for (auto* feature : {shared.get(), own.get(), byAttribute.get(), unturned.get()})
        ASSERT_EQ(cursor->writeFeature(*feature), 0u) << orxhost::test::describe(log);
    // No flush goes before this: finishing alone must bring the four rows into the class.
    ASSERT_EQ(cursor->finish(), 0u);
    cursor.reset();

    const auto features = readClassicBack("Turned");
    ASSERT_EQ(features.size(), 4u) << orxhost::test::describe(log);
    // The last row is the telling one: without an angle it reads 0 and does not inherit the 30 of
    // the class symbol it draws with.
    const struct {
        const char* text;
        double angle, x, y;
    } expected[] = {{"Shared", 60.0, 1.0, 2.0},
                    {"Own", 60.0, 3.0, 4.0},
                    {"ByAttribute", 45.0, 5.0, 6.0},
                    {"Unturned", 0.0, 5.0, 6.0}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].text);
        EXPECT_EQ(text(*features[i], "geodb_text_string"), expected[i].text);
        EXPECT_NEAR(real(*features[i], "geodb_text_angle"), expected[i].angle, 1e-9);
        const auto* back = static_cast<const IORXText*>(features[i]->getGeometryConst()->castTo(kORXText));
        ASSERT_NE(back, nullptr);
        // The angle is checked in the attribute and in the geometry, since the reader delivers it
        // in both.
        EXPECT_NEAR(back->getRotation(), expected[i].angle, 1e-9);
        const auto* at = static_cast<const IORXPoint*>(back->getLocation()->castTo(kORXPoint));
        ASSERT_NE(at, nullptr);
        EXPECT_NEAR(at->getX(), expected[i].x, 1e-12);
        EXPECT_NEAR(at->getY(), expected[i].y, 1e-12);
    }
}

// The definition's reference scale is the new class's, and texts written
// to it are sized at that scale: 5 map units at 1:5000 in metres are
// 72 / 0.0254 / 1000 points.  A scale that is no number is said and
// taken as 1.
TEST_F(ClassicWriting, TheDefinitionsReferenceScaleSizesTheTexts)
{
    // The given 5000 wins over the 1000 that createdClass puts into the schema. The unreadable
    // text falls to 1 and not to the schema's value, and the last case expects the schema's 1000.
    const struct {
        const char* name;
        const char* given;
        double scale;
        bool warned;
    } cases[] = {{"AtFiveThousand", "5000", 5000.0, false},
                 {"Unreadable", "abc", 1.0, true},
                 {"FromTheSchema", "", 1000.0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log and the parameters outlive a pass. Without clearing, the warning of the second
        // case would still be found in the third, which expects none.
        log.clear();
        parameters.set("GEODB_ANNO_REFERENCE_SCALE", c.given);
        auto cursor = cursorFor(c.name);
        ASSERT_TRUE(cursor);
        // The result is compared with the flag, so the absence of the warning is checked as well
        // as its presence.
        EXPECT_EQ(
            orxhost::test::logged(log, 901853, kORXWarning, {c.given, "GEODB_ANNO_REFERENCE_SCALE", c.name}),
            c.warned)
            << orxhost::test::describe(log);
        auto feature = hostText(c.name, "Sized", 0.0, 0.0, 5.0, 0.0);
        ASSERT_EQ(cursor->writeFeature(*feature), 0u) << orxhost::test::describe(log);
        ASSERT_EQ(cursor->finish(), 0u);
        cursor.reset();
        // This number is the refusal of a class without the annotation extension, which a class
        // just created must not meet.
        EXPECT_EQ(log.messages(901745).size(), 0u) << orxhost::test::describe(log);

        com::Ptr<IFeatureClass> annotation;
        ASSERT_EQ(
            com::Ptr<IFeatureWorkspace>(workspace)->OpenFeatureClass(bstr(u16(c.name)).get(), &annotation),
            S_OK);
        // The scale is read from the stored class extension, independently of the plug-in's own
        // reader.
        com::Ptr<IUnknown> extension;
        ASSERT_EQ(com::Ptr<IClass>(annotation)->get_Extension(&extension), S_OK);
        double scale = 0.0;
        ASSERT_EQ(com::Ptr<IAnnoClass>(extension)->get_ReferenceScale(&scale), S_OK);
        EXPECT_EQ(scale, c.scale);
        const auto features = readClassicBack(c.name);
        ASSERT_EQ(features.size(), 1u) << orxhost::test::describe(log);
        // Five metres at 1:5000 are 1 mm on paper, and 72 / 25.4 gives about 2.83 points. At
        // 1:1000 the same text has about 14.17 points, and at scale 1 about 14173.
        EXPECT_NEAR(real(*features[0], "geodb_font_size"), 5.0 * 72.0 / (0.0254 * c.scale), 1e-9);
        // In map units the size is 5 at every scale, because reading undoes the conversion with
        // the scale of the class.
        EXPECT_NEAR(real(*features[0], "geodb_text_size"), 5.0, 1e-9);
    }
}

// An existing class gives its points per map unit once, before its
// writing cursor is made: from its stored scale and, without a coordinate
// system, the scale's units; a class without the annotation extension is
// refused before any row, by name.
TEST_F(ClassicWriting, AnExistingClassGivesItsPointsPerMapUnitBeforeWriting)
{
    // The unknown system gives no unit of its own, so the units stored beside the scale decide.
    com::Ptr<ISpatialReference> unknown = create<ISpatialReference>(CLSID_UnknownCoordinateSystem);
    makeAnnotationClass(workspace, u"InFeet", 1000.0, 3, "[]", unknown);
    makeAnnotationClass(workspace, u"AtZero", 0.0, 9, "[]", unknown);
    makeFeatureClass(workspace, u"Plain", {esriGeometryPolygon});
    // For InFeet, one foot is 0.3048 m, which at 1:1000 is 0.3048 mm on paper; times 72 / 25.4
    // this is 0.864 points. A scale of 0 counts as 1, so AtZero gives a metre its full 72 /
    // 0.0254, about 2834.6 points.
    const struct {
        const char* name;
        uint32_t status;
        double points;
    } cases[] = {{"InFeet", 0, 0.3048 * 72.0 / 25.4}, {"AtZero", 0, 72.0 / 0.0254}, {"Plain", 901745, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        com::Ptr<IFeatureClass> existing;
        ASSERT_EQ(
            com::Ptr<IFeatureWorkspace>(workspace)->OpenFeatureClass(bstr(u16(c.name)).get(), &existing),
            S_OK);
        parameters.set("geodb_type", "geodb_annotation");
        writer.setFeatureTypeParameters(c.name, nullptr);
        // The definitions are empty because the fields already exist in the class that is opened.
        GeodbAnnotationFeatureClass_v9 opened(&log, orxhost::HostString(c.name), &parameters,
                                              std::make_shared<GeodbAttributeDefinitions>(), &writer);
        // Opening succeeds for all three classes, Plain included. The refusal belongs to
        // prepareForWriting, which comes before any cursor.
        ASSERT_EQ(opened.initializeForWriting(datasetOf(existing)), 0u) << orxhost::test::describe(log);
        EXPECT_EQ(opened.prepareForWriting(), c.status) << orxhost::test::describe(log);
        if (c.status) {
            EXPECT_TRUE(orxhost::test::logged(log, c.status, kORXError, {c.name}));
            // A refused class has no points per map unit to compare.
            continue;
        }
        // The value is looked up after prepareForWriting, the step that must have settled it.
        EXPECT_NEAR(opened.tableDescription().pointsPerMapUnit, c.points, 1e-9);
    }
}

// A value the store could not give back (an infinite offset) is refused
// with a numbered error, never stored as an element that cannot be read.
TEST_F(ClassicWriting, AValueTheStoreCannotGiveBackIsRefused)
{
    auto cursor = cursorFor("Infinite");
    ASSERT_TRUE(cursor);
    auto feature = hostText("Infinite", "Far", 0.0, 0.0, 1.0, 0.0);
    // The offset is a real number as far as attributes go, so nothing before the writing itself
    // stands in its way.
    feature->setAttributeReal("geodb_text_x_offset", std::numeric_limits<double>::infinity());
    // The refusal may come with the row or, if rows are held back, with the flush. Either counts,
    // and flush is called only when the write was accepted.
    const uint32_t written = cursor->writeFeature(*feature);
    const uint32_t flushed = written ? 0u : cursor->flush();
    EXPECT_TRUE(written != 0 || flushed != 0);
    // Any numbered error will do, because the number depends on which of the two steps refuses.
    bool numbered = false;
    for (const auto& record : log.records())
        numbered = numbered || (record.kind == orxhost::LogRecord::kNumbered && record.severity == kORXError);
    EXPECT_TRUE(numbered) << orxhost::test::describe(log);
    (void)cursor->finish();  // the refusal is the test's; finishing adds nothing
    cursor.reset();
    // The refused row must leave nothing behind, not even an element without content.
    EXPECT_TRUE(readClassicBack("Infinite").empty()) << orxhost::test::describe(log);
}

// All cases go through one cursor, so the test also shows that a refused feature does not spoil
// the cursor: the next one can be tried, finishing succeeds and the class stays empty.
TEST_F(ClassicWriting, RefusedFeaturesNameTheirFault)
{
    auto cursor = cursorFor("Refusals");
    ASSERT_TRUE(cursor);
    struct Case {
        const char* what;
        std::function<std::unique_ptr<orxhost::HostFeature>()> make;
        uint32_t message;
    };
    // Each case builds its feature when its turn comes. Faults in whole-number colours share one
    // message, faults in fractional ones have another, since the two attributes are read in
    // different modes.
    const Case cases[] = {
        {"component above 255",
         [] {
             // 255 is the highest component, so 256 is the first value refused; it is not clamped.
             auto f = hostText("Refusals", "A", 0, 0, 1, 0);
             f->setAttribute("geodb_color", "256,0,0");
             return f;
         },
         901900},
        {"missing component",
         [] {
             auto f = hostText("Refusals", "A", 0, 0, 1, 0);
             f->setAttribute("geodb_color", "255,0");
             return f;
         },
         901900},
        {"fraction not a number",
         [] {
             auto f = hostText("Refusals", "A", 0, 0, 1, 0);
             f->setAttribute("geodb_text_color", "1,x,0");
             return f;
         },
         901949},
        {"point without a text",
         [] {
             // A point with neither text geometry nor geodb_text_string gives nothing to draw.
             auto f = std::make_unique<orxhost::HostFeature>();
             f->setFeatureType("Refusals");
             f->setGeometry(hostTools().createPoint2D(1, 1));
             return f;
         },
         // Without a text a point is no graphic either.
         901674},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Two of the cases expect the same number, so the log has to be emptied for each of them.
        log.clear();
        auto feature = c.make();
        EXPECT_NE(cursor->writeFeature(*feature), 0u);
        EXPECT_TRUE(orxhost::test::loggedNumber(log, c.message, kORXError));
    }
    ASSERT_EQ(cursor->finish(), 0u);
    cursor.reset();
    EXPECT_TRUE(readClassicBack("Refusals").empty());
}

// Engine calls are made to fail on purpose, one at a time, to see that the message names the call.
// The cursor stays in use throughout and must still finish.
TEST_F(ClassicWriting, AFailedPropertyIsReportedWithItsName)
{
    auto cursor = cursorFor("Faults");
    ASSERT_TRUE(cursor);
    // The fault is armed after the cursor exists, so it can strike only while a row is written.
    com::faults().arm("IAnnotationFeature2::put_Status", E_FAIL, u"status refused", 1);
    auto feature = hostText("Faults", "A", 0, 0, 1, 0);
    EXPECT_NE(cursor->writeFeature(*feature), 0u);
    EXPECT_TRUE(orxhost::test::loggedNumber(log, 901907, kORXError));
    EXPECT_NE(orxhost::test::describe(log).find("Status"), std::string::npos);
    log.clear();
    com::faults().arm("ITransform2D::Rotate", E_FAIL, u"not turned", 1);
    // The angle of 45 makes the writer turn the element, which is the call armed to fail.
    auto turned = hostText("Faults", "B", 0, 0, 1, 45);
    EXPECT_NE(cursor->writeFeature(*turned), 0u);
    EXPECT_NE(orxhost::test::describe(log).find("ITransform2D::Rotate()"), std::string::npos)
        << orxhost::test::describe(log);
    // An override names the property it could not set, not the attribute.
    const std::pair<const char*, const char*> overrides[] = {{"geodb_font_italic", "Italic"},
                                                             {"geodb_text_x_offset", "XOffset"}};
    for (const auto& [attribute, property] : overrides) {
        SCOPED_TRACE(property);
        log.clear();
        // The armed name is put together from the interface and the property, so one loop serves
        // both overrides.
        com::faults().arm(("ISymbolCollectionElement::put_" + std::string(property)).c_str(), E_FAIL,
                          u"not overridden", 1);
        auto shared = hostText("Faults", "C", 0, 0, 1, 0);
        // With symbol id 0 the text draws with the class symbol, and an attribute then becomes an
        // override set through ISymbolCollectionElement.
        shared->setAttribute("geodb_symbol_id", "0");
        shared->setAttribute(attribute, "1");
        EXPECT_NE(cursor->writeFeature(*shared), 0u);
        // The status is printed as a signed decimal: E_FAIL is 0x80004005, which as a 32-bit
        // integer is -2147467259. The log must carry the property name, "Italic" or "XOffset".
        EXPECT_TRUE(
            orxhost::test::logged(log, 901907, kORXError,
                                  {"set", property, "ISymbolCollectionElement", "annotation feature class",
                                   "Faults", "-2147467259", "not overridden"}))
            << orxhost::test::describe(log);
        // Disarming here keeps a fault that was not used up from reaching the next pass.
        com::faults().reset();
    }
    ASSERT_EQ(cursor->finish(), 0u);
}

// Every symbol attribute comes back as written; absent ones as the
// defaults of an own text symbol.
TEST_F(ClassicWriting, SymbolAttributesAndTheirDefaults)
{
    // Three texts are written: one without symbol attributes, one with many, and one with words
    // the writer does not know. Reading them back shows the defaults, the values and the fallback.
    auto cursor = cursorFor("Symbols");
    ASSERT_TRUE(cursor);
    auto plain = hostText("Symbols", "Plain", 0, 0, 1, 0);
    ASSERT_EQ(cursor->writeFeature(*plain), 0u) << orxhost::test::describe(log);
    auto styled = hostText("Symbols", "Styled", 1, 1, 1, 0);
    // The spellings vary on purpose: "yes", "TRUE" and "t" are expected back as "true", and
    // "Right" as "right". The underline given as "on" is expected back as "false".
    const std::pair<const char*, const char*> given[] = {
        {"geodb_text_clip", "yes"},         {"geodb_right_to_left", "TRUE"},
        {"geodb_h_align", "Right"},         {"geodb_v_align", "top"},
        {"geodb_text_break_char", "32"},    {"geodb_text_x_offset", "2"},
        {"geodb_text_y_offset", "-1.5"},    {"geodb_text_line_spacing", "3"},
        {"geodb_text_char_spacing", "5"},   {"geodb_text_character_width", "90"},
        {"geodb_text_word_spacing", "120"}, {"geodb_text_flip_angle", "45"},
        {"geodb_font_weight", "600"},       {"geodb_font_italic", "t"},
        {"geodb_font_underline", "on"}};
    for (const auto& [name, value] : given)
        styled->setAttribute(name, value);
    ASSERT_EQ(cursor->writeFeature(*styled), 0u) << orxhost::test::describe(log);
    // Unknown words are warned about and written as their defaults.
    auto unknown = hostText("Symbols", "Unknown", 2, 2, 1, 0);
    // An unknown alignment or truth word does not refuse the row. The write succeeds with a
    // warning, and the read gives "left" and "false".
    unknown->setAttribute("geodb_h_align", "middle");
    unknown->setAttribute("geodb_right_to_left", "1");
    ASSERT_EQ(cursor->writeFeature(*unknown), 0u) << orxhost::test::describe(log);
    EXPECT_TRUE(orxhost::test::loggedNumber(log, 901909, kORXWarning));
    EXPECT_TRUE(orxhost::test::loggedNumber(log, 901899, kORXWarning));
    ASSERT_EQ(cursor->finish(), 0u);
    cursor.reset();

    const auto features = readClassicBack("Symbols");
    ASSERT_EQ(features.size(), 3u) << orxhost::test::describe(log);
    // The index is the place in the order of writing: 0 for the plain text, 1 for the styled one
    // and 2 for the unknown words. Values are compared as text, so "-1.5" and "100" also fix how
    // numbers are printed.
    const struct {
        size_t index;
        const char* name;
        const char* expected;
    } cases[] = {
        {0, "geodb_text_break_char", "10"},    {0, "geodb_text_clip", "false"},
        {0, "geodb_text_x_offset", "0"},       {0, "geodb_text_character_width", "100"},
        {0, "geodb_text_word_spacing", "100"}, {0, "geodb_font_weight", "400"},
        {0, "geodb_h_align", "left"},          {0, "geodb_v_align", "bottom"},
        {0, "geodb_right_to_left", "false"},   {0, "geodb_font_italic", "false"},
        {1, "geodb_text_clip", "true"},        {1, "geodb_right_to_left", "true"},
        {1, "geodb_h_align", "right"},         {1, "geodb_v_align", "top"},
        {1, "geodb_text_break_char", "32"},    {1, "geodb_text_x_offset", "2"},
        {1, "geodb_text_y_offset", "-1.5"},    {1, "geodb_text_line_spacing", "3"},
        {1, "geodb_text_char_spacing", "5"},   {1, "geodb_text_character_width", "90"},
        {1, "geodb_text_word_spacing", "120"}, {1, "geodb_text_flip_angle", "45"},
        {1, "geodb_font_weight", "600"},       {1, "geodb_font_italic", "true"},
        {1, "geodb_font_underline", "false"},  {2, "geodb_h_align", "left"},
        {2, "geodb_right_to_left", "false"},
    };
    for (const auto& c : cases) {
        // Names occur under more than one index, so the trace needs both.
        SCOPED_TRACE(std::to_string(c.index) + " " + c.name);
        EXPECT_EQ(text(*features[c.index], c.name), c.expected);
    }
}

// A symbol id or an annotation class of the new class draws the text with
// the class's symbol, with the attributes given as overrides.
TEST_F(ClassicWriting, ClassSymbolsAndOverrides)
{
    auto cursor = cursorFor("Shared");
    ASSERT_TRUE(cursor);
    // The font name is taken as an override of the class symbol. The weight is not one: it is
    // warned about, and the row reads back 400, not the 700 given.
    auto byId = hostText("Shared", "ById", 0, 0, 1, 0);
    byId->setAttribute("geodb_symbol_id", "0");
    byId->setAttribute("geodb_font_name", "Courier New");
    byId->setAttribute("geodb_font_weight", "700");  // not an override
    ASSERT_EQ(cursor->writeFeature(*byId), 0u) << orxhost::test::describe(log);
    EXPECT_TRUE(orxhost::test::loggedNumber(log, 402044, kORXWarning));
    // Naming the annotation class is enough to draw with its symbol. The fractional "0,0,1" given
    // as an override reads back as "0,0,255" in geodb_color.
    auto byClass = hostText("Shared", "ByClass", 1, 1, 1, 0);
    byClass->setAttribute("geodb_anno_class_id", "0");
    byClass->setAttribute("geodb_text_color", "0,0,1");
    ASSERT_EQ(cursor->writeFeature(*byClass), 0u) << orxhost::test::describe(log);
    // Ids the class does not have: warned once per id, written on their own.
    for (int i = 0; i < 2; ++i) {
        // Neither symbol 7 nor class 5 exists in the new class, so these texts fall back to a
        // symbol of their own and are still written.
        auto missing = hostText("Shared", "Missing", 2, 2, 1, 0);
        missing->setAttribute("geodb_symbol_id", "7");
        missing->setAttribute("geodb_anno_class_id", "5");
        ASSERT_EQ(cursor->writeFeature(*missing), 0u) << orxhost::test::describe(log);
    }
    // Two rows carried the unknown ids, yet each of the two warnings stands in the log once.
    EXPECT_EQ(log.messages(402110).size(), 1u);
    EXPECT_EQ(log.messages(402045).size(), 1u);
    ASSERT_EQ(cursor->finish(), 0u);
    cursor.reset();

    const auto features = readClassicBack("Shared");
    ASSERT_EQ(features.size(), 4u) << orxhost::test::describe(log);
    EXPECT_EQ(text(*features[0], "geodb_symbol_id"), "0");
    EXPECT_EQ(text(*features[0], "geodb_font_name"), "Courier New");
    EXPECT_EQ(text(*features[0], "geodb_font_weight"), "400");
    EXPECT_EQ(text(*features[1], "geodb_anno_class_id"), "0");
    EXPECT_EQ(text(*features[1], "geodb_color"), "0,0,255");
    // An id that was not found is not stored either, so reading has no such attribute to deliver.
    EXPECT_FALSE(features[2]->attributeExists("geodb_symbol_id"));
    EXPECT_FALSE(features[2]->attributeExists("geodb_anno_class_id"));
}

// Callout attributes are checked on two accepted texts and a refused one, which must leave no row
// between or after them.
TEST_F(ClassicWriting, CalloutsComeBackAsWritten)
{
    auto cursor = cursorFor("Callouts");
    ASSERT_TRUE(cursor);
    // Style, gap, one margin and a leader colour are given; the rest of the callout is left to the
    // writer.
    auto boxed = hostText("Callouts", "Boxed", 0, 0, 1, 0);
    boxed->setAttribute("geodb_text_lc_style", "midpoint");
    boxed->setAttributeReal("geodb_text_lc_gap", 2.0);
    boxed->setAttributeReal("geodb_text_lc_margin_top", 0.5);
    boxed->setAttribute("geodb_text_leader_line_color", "1,0,0");
    ASSERT_EQ(cursor->writeFeature(*boxed), 0u) << orxhost::test::describe(log);
    auto leader = hostText("Callouts", "Leader", 5, 5, 1, 0);
    leader->setAttributeReal("geodb_text_leader_line_tolerance", 3.0);
    // The anchor attribute wants a geometry in text form. A throwaway feature serves to turn the
    // point (9, 9) into that text.
    orxhost::HostFeature anchor;
    anchor.setGeometry(hostTools().createPoint2D(9.0, 9.0));
    ORXObsoleteStringImp anchorText;
    anchor.getGeometryAsText(anchorText);
    leader->setAttribute("geodb_text_leader_line_anchor_point", anchorText.str().c_str());
    ASSERT_EQ(cursor->writeFeature(*leader), 0u) << orxhost::test::describe(log);
    auto bad = hostText("Callouts", "Bad", 5, 5, 1, 0);
    // Styles are matched by exact case, so "Midpoint" is refused although "midpoint" was accepted.
    // The alignment words in the symbols test are more lenient.
    bad->setAttribute("geodb_text_lc_style", "Midpoint");
    EXPECT_NE(cursor->writeFeature(*bad), 0u);
    EXPECT_TRUE(orxhost::test::loggedNumber(log, 402143, kORXError));
    ASSERT_EQ(cursor->finish(), 0u);
    cursor.reset();

    const auto features = readClassicBack("Callouts");
    ASSERT_EQ(features.size(), 2u) << orxhost::test::describe(log);
    EXPECT_EQ(text(*features[0], "geodb_text_lc_style"), "midpoint");
    EXPECT_NEAR(real(*features[0], "geodb_text_lc_gap"), 2.0, 1e-9);
    EXPECT_NEAR(real(*features[0], "geodb_text_lc_margin_top"), 0.5, 1e-9);
    // The leader colour keeps the fractional form in both directions, unlike geodb_color, which
    // reads back as 0 to 255.
    EXPECT_EQ(text(*features[0], "geodb_text_leader_line_color"), "1,0,0");
    EXPECT_NEAR(real(*features[1], "geodb_text_leader_line_tolerance"), 3.0, 1e-9);
    // The anchor is checked for its presence, not for its coordinates.
    EXPECT_TRUE(features[1]->attributeExists("geodb_text_leader_line_anchor_point"));
}

// Leader lines are written as the line writer makes them: arcs and
// several parts too.  An anchor that is no point text fails its feature;
// a line callout's border is set to none.
TEST_F(ClassicWriting, LeaderLinesOfArcsAndPartsAndRefusedAnchors)
{
    auto cursor = cursorFor("Leaders");
    ASSERT_TRUE(cursor);
    // Geometry attributes are passed as text, so the holder feature lends its conversion. The
    // returned string does not depend on the holder, which ends with the call.
    auto asText = [](IORXGeometry* geometry) {
        orxhost::HostFeature holder;
        holder.setGeometry(geometry);
        ORXObsoleteStringImp text;
        holder.getGeometryAsText(text);
        return text.str();
    };
    // The leader has a straight part from (0, 0) to (1, 1) and an arc from (2, 0) through (3, 1)
    // to (4, 0), half a circle of radius 1. The parts do not touch, so they cannot pass as one
    // line.
    IORXMultiCurve* parts = hostTools().createMultiCurve();
    const double xs[] = {0.0, 1.0}, ys[] = {0.0, 1.0};
    parts->appendPart(hostTools().createLineXY(2, xs, ys));
    parts->appendPart(hostTools().createArcByThreePoints(hostTools().createPoint2D(2.0, 0.0),
                                                         hostTools().createPoint2D(3.0, 1.0),
                                                         hostTools().createPoint2D(4.0, 0.0)));
    auto led = hostText("Leaders", "Led", 5, 5, 1, 0);
    led->setAttribute("geodb_text_leader_line", asText(parts).c_str());
    ASSERT_EQ(cursor->writeFeature(*led), 0u) << orxhost::test::describe(log);

    auto stray = hostText("Leaders", "Stray", 5, 5, 1, 0);
    // The tolerance alone is valid; it is the anchor text on the next line that makes the feature
    // fail.
    stray->setAttributeReal("geodb_text_leader_line_tolerance", 1.0);
    stray->setAttribute("geodb_text_leader_line_anchor_point", "not a geometry");
    EXPECT_NE(cursor->writeFeature(*stray), 0u);
    EXPECT_TRUE(orxhost::test::loggedNumber(log, 402141, kORXError)) << orxhost::test::describe(log);

    // The gap attribute asks for a line callout, and setting its border is then the step that
    // fails. The message names putref_Border in full.
    com::faults().arm("ILineCallout::putref_Border", E_FAIL, u"no border", 1);
    auto boxed = hostText("Leaders", "Boxed", 5, 5, 1, 0);
    boxed->setAttributeReal("geodb_text_lc_gap", 1.0);
    EXPECT_NE(cursor->writeFeature(*boxed), 0u);
    EXPECT_TRUE(orxhost::test::logged(log, 901907, kORXError,
                                      {"set", "putref_Border", "ILineCallout", "annotation feature class",
                                       "Leaders", "-2147467259", "no border"}))
        << orxhost::test::describe(log);
    // Nothing may stay armed when the cursor finishes and the class is read back.
    com::faults().reset();
    ASSERT_EQ(cursor->finish(), 0u);
    cursor.reset();

    const auto features = readClassicBack("Leaders");
    ASSERT_EQ(features.size(), 1u) << orxhost::test::describe(log);
    EXPECT_EQ(text(*features[0], "geodb_text_string"), "Led");
    // The leader comes back as text too and has to be parsed into a geometry before its parts can
    // be counted. A result of 0 means the text was understood.
    orxhost::HostFeature back;
    ASSERT_EQ(back.setGeometryFromText(text(*features[0], "geodb_text_leader_line").c_str()), 0);
    const IORXGeometry* leader = back.getGeometryConst();
    ASSERT_NE(leader, nullptr);
    const auto* collection = static_cast<const IORXAggregate*>(leader->castTo(kORXAggregate));
    ASSERT_NE(collection, nullptr) << text(*features[0], "geodb_text_leader_line");
    // Two parts show that neither the line nor the arc was dropped or joined to the other. The
    // shape of the arc is not compared.
    EXPECT_EQ(collection->getPartCount(), 2u);
}

// Texts along lines keep their line; lines, areas and collections of them
// without a text become graphic elements in the colours given.
TEST_F(ClassicWriting, TextsAlongLinesAndGraphics)
{
    auto cursor = cursorFor("Graphics");
    ASSERT_TRUE(cursor);
    // Each call makes a new line through (0, 0), (4, 3) and (8, 0), so no two features share a
    // geometry. The temporary arrays live until the call that reads them has returned.
    auto line = [] {
        return hostTools().createLineFromArrays(3, std::array{0.0, 4.0, 8.0}.data(),
                                                std::array{0.0, 3.0, 0.0}.data(), nullptr);
    };
    // Here the text's location is a line and not a point, and the line serves as its baseline.
    orxhost::HostFeature along;
    along.setFeatureType("Graphics");
    along.setGeometry(hostTools().createText(line(), "Bend", 1.0, 0.0));
    ASSERT_EQ(cursor->writeFeature(along), 0u) << orxhost::test::describe(log);
    // Without a text the line is drawn as a graphic, coloured by the host's own orx_color in
    // fractions.
    orxhost::HostFeature stroke;
    stroke.setFeatureType("Graphics");
    stroke.setGeometry(line());
    stroke.setAttribute("orx_color", "1,0,0");
    ASSERT_EQ(cursor->writeFeature(stroke), 0u) << orxhost::test::describe(log);
    // A collection of two lines becomes one row whose element is a group of two.
    orxhost::HostFeature group;
    group.setFeatureType("Graphics");
    IORXMultiCurve* curves = hostTools().createMultiCurve();
    curves->appendPart(line());
    curves->appendPart(line());
    group.setGeometry(curves);
    ASSERT_EQ(cursor->writeFeature(group), 0u) << orxhost::test::describe(log);
    ASSERT_EQ(cursor->finish(), 0u);
    cursor.reset();

    const auto features = readClassicBack("Graphics");
    ASSERT_EQ(features.size(), 3u) << orxhost::test::describe(log);
    // This local hides the fixture's text() helper for the rest of the test.
    const auto* text = static_cast<const IORXText*>(features[0]->getGeometryConst()->castTo(kORXText));
    ASSERT_NE(text, nullptr);
    const auto* baseline = static_cast<const IORXLine*>(text->getLocation()->castTo(kORXLine));
    ASSERT_NE(baseline, nullptr);
    EXPECT_EQ(baseline->numPoints(), 3u);
    // The middle vertex (4, 3) must survive: a baseline reduced to its two ends would lie flat at
    // 0.
    EXPECT_EQ(baseline->getPoint(1)->getY(), 3.0);

    // The graphics are read as the rows they are; their elements hold them.
    com::Ptr<IFeatureClass> annotation;
    ASSERT_EQ(com::Ptr<IFeatureWorkspace>(workspace)->OpenFeatureClass(bstr(u"Graphics").get(), &annotation),
              S_OK);
    // Object ids follow the order of writing from 1, so 2 is the single line and 3 the group.
    auto elementOf = [&](LONG oid) {
        com::Ptr<IFeature> row;
        EXPECT_EQ(annotation->GetFeature(oid, &row), S_OK);
        com::Ptr<IElement> element;
        com::Ptr<IAnnotationFeature>(row)->get_Annotation(&element);
        return element;
    };
    // The conversion asks the element for ILineElement and is empty if the element is of another
    // kind.
    com::Ptr<ILineElement> lineElement(elementOf(2));
    ASSERT_TRUE(lineElement);
    com::Ptr<ILineSymbol> symbol;
    lineElement->get_Symbol(&symbol);
    com::Ptr<IColor> color;
    symbol->get_Color(&color);
    LONG rgb = 0;
    color->get_RGB(&rgb);
    // Pure red is 255 because red is the lowest byte of the value.
    EXPECT_EQ(rgb, 255);
    com::Ptr<IGroupElement> groupElement(elementOf(3));
    ASSERT_TRUE(groupElement);
    LONG count = 0;
    groupElement->get_ElementCount(&count);
    EXPECT_EQ(count, 2);
}

// Areas of every kind become polygon elements: an outline colour alone
// gives a hollow fill, a fill colour a solid one; holes stay holes; areas
// and lines together become groups.
TEST_F(ClassicWriting, AreasOfEveryKindBecomePolygonGraphics)
{
    auto cursor = cursorFor("Areas");
    ASSERT_TRUE(cursor);
    // Five points make the square, the first repeated at the end to close the ring. They run up,
    // right, down and back, which is clockwise.
    auto square = [](double x0, double y0, double size) {
        const double xs[] = {x0, x0, x0 + size, x0 + size, x0}, ys[] = {y0, y0 + size, y0 + size, y0, y0};
        return hostTools().createAreaFromLine(hostTools().createLineXY(5, xs, ys));
    };
    // A null colour leaves its attribute out, which is how the cases below tell an outline alone
    // from a fill alone. Rows get their ids in the order of these calls, and the checks further
    // down rely on it.
    auto write = [&](IORXGeometry* geometry, const char* outline, const char* fill) {
        orxhost::HostFeature feature;
        feature.setFeatureType("Areas");
        feature.setGeometry(geometry);
        if (outline)
            feature.setAttribute("orx_color", outline);
        if (fill)
            feature.setAttribute("orx_fill_color", fill);
        EXPECT_EQ(cursor->writeFeature(feature), 0u) << orxhost::test::describe(log);
    };
    write(square(0, 0, 10), "1,0,0", nullptr);
    write(square(0, 0, 10), "1,0,0", "0,0,1");
    write(hostTools().createEllipse(hostTools().createPoint2D(5.0, 5.0), 4.0, 2.0, 0.0, 0), "0,1,0", nullptr);
    // The hole spans (2, 2) to (4, 4) and lies well inside the square of 10, so the element must
    // have two rings.
    IORXDonut* donut = hostTools().createDonutFromArea(square(0, 0, 10));
    ASSERT_EQ(donut->addInnerBoundary(square(2, 2, 2)), 0);
    write(donut, nullptr, "1,1,0");
    // A line followed by an area: the group is expected to keep this order.
    IORXAggregate* mixed = hostTools().createAggregate();
    const double xs[] = {0.0, 5.0}, ys[] = {0.0, 5.0};
    mixed->appendPart(hostTools().createLineXY(2, xs, ys));
    mixed->appendPart(square(20, 20, 5));
    write(mixed, "0,0,0", nullptr);
    IORXMultiArea* areas = hostTools().createMultiArea();
    areas->appendPart(square(0, 0, 1));
    areas->appendPart(square(5, 5, 1));
    write(areas, nullptr, nullptr);
    ASSERT_EQ(cursor->finish(), 0u) << orxhost::test::describe(log);
    cursor.reset();

    com::Ptr<IFeatureClass> annotation;
    ASSERT_EQ(com::Ptr<IFeatureWorkspace>(workspace)->OpenFeatureClass(bstr(u"Areas").get(), &annotation),
              S_OK);
    // A missing row gives an empty pointer instead of a crash, and the assertions in the loops
    // then report it under the id in the trace.
    auto elementOf = [&](LONG oid) {
        com::Ptr<IFeature> row;
        EXPECT_EQ(annotation->GetFeature(oid, &row), S_OK);
        com::Ptr<IElement> element;
        if (row)
            com::Ptr<IAnnotationFeature>(row)->get_Annotation(&element);
        return element;
    };
    // The rings are counted through the shape's geometry collection; a shape that is no collection
    // counts 0 and fails the comparison.
    auto ringsOf = [](IElement* element) {
        com::Ptr<IGeometry> shape;
        element->get_Geometry(&shape);
        LONG count = 0;
        if (com::Ptr<IGeometryCollection> rings(shape); rings)
            rings->get_GeometryCount(&count);
        return count;
    };
    // Style 1 goes with the outlined, hollow areas and 0 with the filled ones. With red in the
    // lowest byte, 0xFF0000 is blue, 0xFF00 green and 0xFFFF the yellow given as "1,1,0". A colour
    // of -1 is not compared.
    const struct {
        LONG oid;
        LONG style, rings;
        LONG outline, fill;  // RGB values; -1 for none
    } polygons[] = {
        {1, 1, 1, 255, -1}, {2, 0, 1, 255, 0xFF0000}, {3, 1, 1, 0xFF00, -1}, {4, 0, 2, -1, 0xFFFF}};
    for (const auto& p : polygons) {
        SCOPED_TRACE(p.oid);
        com::Ptr<IElement> element = elementOf(p.oid);
        com::Ptr<IFillShapeElement> polygon(element);
        ASSERT_TRUE(polygon);
        EXPECT_EQ(ringsOf(element), p.rings);
        com::Ptr<IFillSymbol> symbol;
        ASSERT_EQ(polygon->get_Symbol(&symbol), S_OK);
        LONG style = -1;
        symbol->get_Style(&style);
        EXPECT_EQ(style, p.style);
        com::Ptr<IColor> fill;
        symbol->get_Color(&fill);
        // Where a fill is expected but absent, rgb stays -1 and the comparison fails, with no null
        // colour being used.
        LONG rgb = -1;
        if (fill && p.fill >= 0)
            fill->get_RGB(&rgb);
        if (p.fill >= 0)
            EXPECT_EQ(rgb, p.fill);
        com::Ptr<ILineSymbol> outline;
        symbol->get_Outline(&outline);
        com::Ptr<IColor> edge;
        if (outline)
            outline->get_Color(&edge);
        // The variable is used again for the outline; the assertion before it makes sure that an
        // edge colour exists.
        if (p.outline >= 0) {
            ASSERT_TRUE(edge);
            edge->get_RGB(&rgb);
            EXPECT_EQ(rgb, p.outline);
        }
    }
    for (LONG oid : {5, 6}) {
        SCOPED_TRACE(oid);
        com::Ptr<IGroupElement> group(elementOf(oid));
        ASSERT_TRUE(group);
        LONG count = 0;
        group->get_ElementCount(&count);
        ASSERT_EQ(count, 2);
        com::Ptr<IElement> first, second;
        group->get_Element(0, &first);
        group->get_Element(1, &second);
        // Row 5 begins with the line of the mixed collection and row 6 with an area. The second
        // member is an area in both, so order and kind are checked together.
        EXPECT_EQ(static_cast<bool>(com::Ptr<ILineElement>(first)), oid == 5);
        EXPECT_TRUE(com::Ptr<IFillShapeElement>(second));
    }
}

// The colour parser is tested alone, without a fixture or a geodatabase. Fractions beyond 0 to 1
// are clamped, while whole numbers beyond 255 are refused.
TEST(ColorTexts, ComponentsAreReadClampedOrRefused)
{
    struct Case {
        const char* text;
        ColorTextMode mode;
        ColorTextResult result;
        int32_t red, green, blue;
        const char* bad;
    };
    // "2,0,-1" as fractions is clamped to 1, 0 and 0, hence 255, 0, 0. Surplus commas are skipped,
    // so ",,255,,0,0" still has its three components. "255,0" lacks one and counts as not a
    // number, and "nan" is refused although it can be parsed as a floating-point value.
    const Case cases[] = {
        {"1,0.5,0", ColorTextMode::Fractions, ColorTextResult::Read, 255, 127, 0, ""},
        {",,255,,0,0", ColorTextMode::Integers, ColorTextResult::Read, 255, 0, 0, ""},
        {"255,0", ColorTextMode::Integers, ColorTextResult::NotANumber, 255, 0, 0, ""},
        {"2,0,-1", ColorTextMode::Fractions, ColorTextResult::Read, 255, 0, 0, ""},
        {"300,0,0", ColorTextMode::Integers, ColorTextResult::OutOfRange, 0, 0, 0, "300"},
        {"1,nan,0", ColorTextMode::Fractions, ColorTextResult::NotANumber, 255, 0, 0, "nan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ColorComponents components;
        // On refusal this receives the piece at fault, such as "300" or "nan", which a message can
        // then quote.
        std::string bad;
        EXPECT_EQ(readColorText(c.text, c.mode, components, bad), c.result);
        EXPECT_EQ(bad, c.bad);
        if (c.result == ColorTextResult::Read) {
            // rgb() packs red lowest: 255, 127, 0 becomes 255 + 127 * 256, that is 32767.
            EXPECT_EQ(components.rgb(), c.red | (c.green << 8) | (c.blue << 16));
        } else if (c.result == ColorTextResult::NotANumber && std::string(c.bad).empty()) {
            // For the text with a missing component only green, the last one given, is compared;
            // there is no complete colour to pack.
            EXPECT_EQ(components.green, c.green);
        }
    }
}

}  // namespace
