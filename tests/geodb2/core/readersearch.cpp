/*
 * Checks the parsers behind the spatial search directives one at a time, without a mapping file.
 * Each parser writes its result into a ReaderSearchSettings, returns 0 or 1 and reports problems
 * to the log; the tests compare all three. A parsed search feature is created with the session and
 * stays in the settings until clearSpatialConstraint gives it back, so the tests that create one
 * end with that call. The word splitter works on a plain string list and needs neither log nor
 * session.
 */
#include "core/readersearch.h"

#include "orx/host/hostlogfile.h"
#include "orx/host/hostsession.h"
#include "orx/host/hosttest.h"
#include "orx/iorxfeature.h"

#include "core/orxobsoletestringimp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using orxhost::HostLogFile;
using orxhost::HostSession;
using orxhost::test::logged;

ORXObsoleteStringArrayImp listOf(const std::vector<std::string>& entries)
{
    ORXObsoleteStringArrayImp list;
    for (const std::string& e : entries)
        list.append(std::string_view(e));
    return list;
}

struct FeatureCase {
    std::vector<std::string> numbers;
    uint32_t status;
    uint32_t geometryType;
    uint32_t message;
    std::vector<std::string> params;
};

// The count of numbers is judged first: an odd one such as 3 is refused with that count, and a
// word that is no number is refused by name. One point makes a point feature. An area needs at
// least four points with the last equal to the first; other lists of two or more points become
// lines.
TEST(SearchFeature, GeometryTypeFromTheCoordinates)
{
    const std::vector<FeatureCase> cases = {
        {{"5", "5"}, 0, kORXFeaturePoint, 901753, {}},
        {{"0", "0", "10", "10"}, 0, kORXFeatureLine, 901754, {}},
        {{"0", "0", "10", "0", "10", "10", "0", "0"}, 0, kORXFeatureArea, 901755, {}},
        // Closed but only three points: a line.
        {{"0", "0", "10", "0", "0", "0"}, 0, kORXFeatureLine, 901754, {}},
        // Four points, not closed.
        {{"0", "0", "10", "0", "10", "10", "0", "1"}, 0, kORXFeatureLine, 901754, {}},
        {{"1", "2", "3"}, 1, 0, 901710, {"3"}},
        {{"1", "2", "x", "4"}, 1, 0, 901711, {"x"}},
    };
    for (const FeatureCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.numbers));
        HostLogFile log;
        HostSession session;
        ReaderSearchSettings search;
        EXPECT_EQ(parseSearchFeature(&log, &session, listOf(c.numbers), search), c.status);
        EXPECT_TRUE(logged(log, c.message, c.status ? kORXError : kORXInform, c.params));
        EXPECT_EQ(search.searchFeatureGiven, c.status ? 0u : 1u);
        if (c.status == 0) {
            ASSERT_NE(search.searchFeature, nullptr);
            EXPECT_EQ(search.searchFeature->getGeometryType(), c.geometryType);
            EXPECT_EQ(search.searchFeature->numCoords(), c.numbers.size() / 2);
            // The remainders let one check serve all sizes. With several points it compares the x
            // of the second point with entry 2; with a single point both indexes wrap to 0.
            EXPECT_EQ(search.searchFeature->getXCoordinate(1 % search.searchFeature->numCoords()),
                      std::stod(c.numbers[2 % c.numbers.size()]));
        }
        // Clearing is also done after a refused list, where there is no feature to release, and
        // must leave the pointer null.
        search.clearSpatialConstraint(&session);
        EXPECT_EQ(search.searchFeature, nullptr);
    }
}

// The second parse finds a feature already in place and has to replace it, not add to it: two
// coordinates remain, not three. The log is null here, so parsing must work without one.
TEST(SearchFeature, ANewFeatureReplacesTheOldOne)
{
    HostSession session;
    ReaderSearchSettings search;
    ASSERT_EQ(parseSearchFeature(nullptr, &session, listOf({"1", "1"}), search), 0u);
    ASSERT_EQ(parseSearchFeature(nullptr, &session, listOf({"2", "2", "3", "3"}), search), 0u);
    EXPECT_EQ(search.searchFeature->numCoords(), 2u);
    search.clearSpatialConstraint(&session);
}

struct WordCase {
    const char* value;
    uint32_t status;
    uint32_t code;
};

TEST(SearchMethod, NamesUpperCasedEmptyIsIntersects)
{
    const std::vector<WordCase> cases = {
        {"", 0, kRelationIntersects},
        {"GEODB_INTERSECTS", 0, kRelationIntersects},
        {"GEODB_ENVELOPE_INTERSECTS", 0, kRelationEnvelopeIntersects},
        {"geodb_touches", 0, kRelationTouches},
        {"GEODB_OVERLAPS", 0, kRelationOverlaps},
        {"GEODB_CROSSES", 0, kRelationCrosses},
        {"geodb_within", 0, kRelationWithin},
        {"GEODB_CONTAINS", 0, kRelationContains},
        {"GEODB_IDENTICAL", 0, kRelationIdentical},
        {"Geodb_User_Defined", 0, kRelationUserDefined},
        {"GEODB_INTERSECT", 1, 99},
        {" GEODB_WITHIN", 1, 99},
    };
    for (const WordCase& c : cases) {
        SCOPED_TRACE(c.value);
        HostLogFile log;
        ReaderSearchSettings search;
        // 99 is none of the expected codes, so finding it after a refusal shows that the parser
        // left the setting untouched.
        search.searchMethod = 99;
        EXPECT_EQ(parseSearchMethod(&log, c.value, search), c.status);
        EXPECT_EQ(search.searchMethod, c.code);
        if (c.status) {
            std::string upper;
            // The message names the value in capitals, the form in which it was looked up.
            EXPECT_TRUE(logged(log, 901712, kORXError, {upperCaseCopy(upper, c.value)}));
            // Exactly the one parameter.
            EXPECT_EQ(log.lastMessage(901712)->params.size(), 1u);
        }
    }
}

TEST(SearchOrder, NamesUpperCasedEmptyIsSpatialFirst)
{
    const std::vector<WordCase> cases = {
        {"", 0, kOrderSpatialFirst},
        {"spatial_first", 0, kOrderSpatialFirst},
        {"ATTRIBUTE_FIRST", 0, kOrderAttributeFirst},
        {"attribute", 1, 99},
    };
    for (const WordCase& c : cases) {
        SCOPED_TRACE(c.value);
        HostLogFile log;
        ReaderSearchSettings search;
        search.searchOrder = 99;
        EXPECT_EQ(parseSearchOrder(&log, c.value, search), c.status);
        EXPECT_EQ(search.searchOrder, c.code);
        if (c.status) {
            EXPECT_TRUE(logged(log, 901717, kORXError, {"ATTRIBUTE"}));
        }
    }
}

struct RelationCase {
    const char* text;
    uint32_t status;
    const char* stored;
    uint32_t message;
    std::vector<std::string> params;
};

// The text is checked and rewritten in place. An empty one has its own message, then the length
// must be 9, then each character must be T, F or the star. Only a valid relation is stored in
// capitals: "tfffTfffx" keeps its spelling, though the message shows it in capitals.
TEST(SearchRelationship, NineOfTFAndStar)
{
    const std::vector<RelationCase> cases = {
        {"tff*fffft", 0, "TFF*FFFFT", 0, {}},
        {"*********", 0, "*********", 0, {}},
        {"", 1, "", 901716, {}},
        {"TFFFTFFF", 1, "TFFFTFFF", 901714, {"8", "9"}},
        {"TFFFTFFFTT", 1, "TFFFTFFFTT", 901714, {"10", "9"}},
        {"tfffTfffx", 1, "tfffTfffx", 901715, {"TFFFTFFFX", "T", "F", "*"}},
    };
    for (const RelationCase& c : cases) {
        SCOPED_TRACE(c.text);
        HostLogFile log;
        ReaderSearchSettings search;
        search.searchRelationship = ORXObsoleteStringImp(c.text);
        EXPECT_EQ(parseSearchRelationship(&log, search), c.status);
        EXPECT_EQ(search.searchRelationship.str(), c.stored);
        if (c.message) {
            EXPECT_TRUE(logged(log, c.message, kORXError, c.params));
            // The count is compared too, so a surplus parameter does not go unnoticed.
            EXPECT_EQ(log.lastMessage(c.message)->params.size(), c.params.size());
        }
    }
}

TEST(SplitIntoWords, BlankSeparatedWordsOfAllEntries)
{
    // The list is replaced by its words. Leading, trailing and repeated blanks yield no empty
    // words, and the empty entry disappears, so four entries become five words.
    ORXObsoleteStringArrayImp list = listOf({"  0 0  10", "", "10\t5 ", " 7"});
    splitIntoWords(list);
    // Only the blank separates: the tab stays inside its word.
    const std::vector<std::string> expected = {"0", "0", "10", "10\t5", "7"};
    ASSERT_EQ(list.count(), expected.size());
    for (uint32_t i = 0; i < list.count(); ++i)
        EXPECT_EQ(list[i].str(), expected[i]);
}

}  // namespace
