// Texts written into a plain annotation class gather in an element batch
// that each flush adds in bulk, one row per element; a class with a field
// of its own, or writing with validation, stores rows one by one.  A batch
// that cannot be added stays for the next flush; refused elements are
// reported and the others stored once.
#include "annotation/geodbannotationfeatureclass.h"

#include "annotationtesting.h"

#include "com/fault.h"
#include "core/orxobsoletestringimp.h"
#include "core/writersettings.h"
#include "orx/iorxgeometryall.h"

using namespace annotest;

namespace {

class AnnotationBatches : public AnnotationWritingTest {
protected:
    // A new class, with the user field "Name" when asked, and its insert
    // cursor; null when the cursor cannot be made.
    std::unique_ptr<IGeodbCursor> cursorFor(const char* name, bool userField)
    {
        parameters.set("geodb_type", "geodb_annotation");
        writer.setFeatureTypeParameters(name, nullptr);
        auto definition = std::make_shared<GeodbAttributeDefinitions>();
        if (userField) {
            auto entry = std::make_shared<ORXObsoleteStringArrayImp>();
            entry->append("Name");
            entry->append("char(20)");
            definition->push_back(entry);
        }
        classes.push_back(std::make_unique<GeodbAnnotationFeatureClass_v9>(&log, orxhost::HostString(name),
                                                                           &parameters, definition, &writer));
        orxhost::HostFeature schema;
        schema.setAttributeReal("geodb_text_ref_scale", 1000.0);
        EXPECT_EQ(classes.back()->defineForWriting(schema, com::Ptr<IUnknown>(workspace)), 0u)
            << orxhost::test::describe(log);
        EXPECT_EQ(classes.back()->create(), 0u) << orxhost::test::describe(log);
        IGeodbCursor* cursor = nullptr;
        (void)classes.back()->createInsertCursor(cursor);  // the callers check the cursor
        return std::unique_ptr<IGeodbCursor>(cursor);
    }

    std::vector<std::string> storedTexts(const char* name)
    {
        std::vector<std::string> texts;
        for (const auto& feature : readClassicBack(name)) {
            ORXObsoleteStringImp text;
            feature->getAttribute("geodb_text_string", text);
            texts.push_back(text.str());
        }
        return texts;
    }

    static std::unique_ptr<orxhost::HostFeature> hostText(const char* type, const char* text, double x)
    {
        auto feature = std::make_unique<orxhost::HostFeature>();
        feature->setFeatureType(type);
        feature->setGeometry(orxhost::geometryTools().createText(
            orxhost::geometryTools().createPoint2D(x, 1.0), text, 2.0, 0.0));
        return feature;
    }

    void writeTexts(IGeodbCursor& cursor, const char* type, std::initializer_list<const char*> texts)
    {
        double x = 0.0;
        for (const char* text : texts) {
            auto feature = hostText(type, text, x += 10.0);
            EXPECT_EQ(cursor.writeFeature(*feature), 0u) << orxhost::test::describe(log);
        }
    }

    std::vector<std::unique_ptr<GeodbAnnotationFeatureClass_v9>> classes;
};

TEST_F(AnnotationBatches, AFlushAddsOneRowPerElementAndAnEmptyBatchOnlyClears)
{
    auto cursor = cursorFor("Plain", false);
    ASSERT_TRUE(cursor);
    writeTexts(*cursor, "Plain", {"North", "East", "South"});
    EXPECT_TRUE(storedTexts("Plain").empty());  // gathered, not stored yet
    ASSERT_EQ(cursor->flush(), 0u) << orxhost::test::describe(log);
    EXPECT_EQ(storedTexts("Plain"), (std::vector<std::string>{"North", "East", "South"}));
    ASSERT_EQ(cursor->flush(), 0u);
    writeTexts(*cursor, "Plain", {"West"});
    ASSERT_EQ(cursor->flush(), 0u);
    ASSERT_EQ(cursor->finish(), 0u);
    EXPECT_EQ(storedTexts("Plain"), (std::vector<std::string>{"North", "East", "South", "West"}));
}

// A failing bulk add shows whether the batch was used: only then does the
// flush fail, and the batch kept is added by the next flush.
TEST_F(AnnotationBatches, ExtraFieldsAndValidationWriteRowByRow)
{
    const struct {
        const char* name;
        bool userField;
        uint32_t validate;
        bool batched;
    } cases[] = {
        {"Batched", false, 0, true},
        {"WithField", true, 0, false},
        {"Validated", false, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        writer.validateFeatures = c.validate;
        auto cursor = cursorFor(c.name, c.userField);
        ASSERT_TRUE(cursor);
        writeTexts(*cursor, c.name, {"one", "two"});
        com::faults().arm("IGraphicsLayerBulkAdd::DoAddElements", E_FAIL, u"bulk add refused", 1);
        EXPECT_EQ(cursor->flush() != 0, c.batched);
        EXPECT_EQ(orxhost::test::loggedNumber(log, 901905, kORXError), c.batched)
            << orxhost::test::describe(log);
        com::faults().reset();
        ASSERT_EQ(cursor->flush(), 0u) << orxhost::test::describe(log);
        ASSERT_EQ(cursor->finish(), 0u);
        EXPECT_EQ(storedTexts(c.name), (std::vector<std::string>{"one", "two"}));
    }
}

TEST_F(AnnotationBatches, RefusedElementsAreReportedAndTheOthersStoredOnce)
{
    for (const uint32_t ignore : {0u, 1u}) {
        SCOPED_TRACE(ignore);
        log.clear();
        writer.ignoreFailedFeatures = ignore;
        const char* name = ignore ? "Ignored" : "Reported";
        auto cursor = cursorFor(name, false);
        ASSERT_TRUE(cursor);
        writeTexts(*cursor, name, {"refused\r\nline", "kept", "also kept"});
        com::faults().arm("IAnnotationFeature2::put_Status", E_FAIL, u"status refused", 1);
        const uint32_t status = cursor->flush();
        com::faults().reset();
        EXPECT_EQ(status, ignore ? 0u : 1u);
        EXPECT_TRUE(orxhost::test::loggedNumber(log, 402037, ignore ? kORXWarning : kORXError))
            << orxhost::test::describe(log);
        EXPECT_NE(orxhost::test::describe(log).find("refused line"), std::string::npos)
            << orxhost::test::describe(log);
        ASSERT_EQ(cursor->flush(), 0u);
        ASSERT_EQ(cursor->finish(), 0u);
        EXPECT_EQ(storedTexts(name), (std::vector<std::string>{"kept", "also kept"}));
    }
}

TEST_F(AnnotationBatches, ALayerThatCannotBeOpenedFailsTheCursor)
{
    com::faults().arm("IGraphicsLayerFactory::OpenGraphicsLayer", E_FAIL, u"no layer", 1);
    EXPECT_FALSE(cursorFor("NoLayer", false));
    com::faults().reset();
    EXPECT_TRUE(orxhost::test::loggedNumber(log, 901904, kORXError)) << orxhost::test::describe(log);
}

}  // namespace
