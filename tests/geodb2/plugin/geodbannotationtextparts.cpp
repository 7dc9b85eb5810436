// Splitting a feature's annotation texts into parts: list attributes by
// their index, names that are no list of texts left out, and indices that
// name no part refused.
#include "plugin/geodbannotationtextparts.h"

#include "orx/host/hostfeature.h"
#include "orx/host/hostlogfile.h"
#include "orx/host/hosttest.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

class TextParts : public ::testing::Test {
protected:
    orxhost::HostLogFile log;

    static std::unique_ptr<orxhost::HostFeature> feature(const std::map<std::string, std::string>& attributes)
    {
        auto made = std::make_unique<orxhost::HostFeature>();
        made->setFeatureType("Wells");
        for (const auto& [name, value] : attributes)
            made->setAttribute(name.c_str(), value.c_str());
        return made;
    }
};

TEST_F(TextParts, ListAttributesGoToThePartOfTheirIndex)
{
    auto wells = feature({{"geodb_text{0}.geodb_text_feat_class_name", "Labels"},
                          {"geodb_text{1}.geodb_text_feat_class_name", "Labels"},
                          {"geodb_text{1}.geodb_text_string", "B"},
                          {"geodb_text{0}.geodb_text_string", "A"},
                          {"geodb_text{}.geodb_text_string", "no index"},
                          {"geodb_text{x}.geodb_text_string", "no number"},
                          {"geodb_text{1}", "nothing after the brace"},
                          {"Name", "W1"}});
    EXPECT_EQ(countAnnotationTextParts(*wells), 2u);
    std::vector<AnnotationTextPart> parts;
    ASSERT_EQ(splitAnnotationText(*wells, &log, parts), 0u);
    ASSERT_EQ(parts.size(), 2u);
    std::map<std::string, std::string> second;
    for (uint32_t i = 0; i + 1 < parts[1].count(); i += 2)
        second[parts[1].getElementText(i)] = parts[1].getElementText(i + 1);
    EXPECT_EQ(second, (std::map<std::string, std::string>{{"geodb_text_feat_class_name", "Labels"},
                                                          {"geodb_text_string", "B"}}));
    EXPECT_EQ(parts[0].count(), 4u);
}

TEST_F(TextParts, AnIndexThatNamesNoPartFailsTheFeature)
{
    // One part from the plain class name; an index beyond it, or one too
    // large to read, has no part to go to.
    for (const char* name :
         {"geodb_text{5}.geodb_text_string", "geodb_text{99999999999}.geodb_text_string"}) {
        SCOPED_TRACE(name);
        log.clear();
        auto wells = feature({{"geodb_text_feat_class_name", "Labels"}, {name, "A"}});
        std::vector<AnnotationTextPart> parts;
        EXPECT_EQ(splitAnnotationText(*wells, &log, parts), 1u);
        EXPECT_TRUE(parts.empty());
        const std::string index(name + 11, std::string(name).find('}') - 11);
        EXPECT_TRUE(orxhost::test::logged(log, 402016, kORXError, {index, name}));
    }
}

}  // namespace
