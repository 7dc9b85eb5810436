/*
 * Checks how mapping file text becomes directives and how typed values are read back from them.
 * Text is loaded from strings or from a file on disk, then looked up by keyword plus suffix,
 * walked line by line with a cursor, or turned into a list of feature types. Lookups report found
 * or not found through their return value and fill an output argument. Bad values and bad files
 * are also checked through the records they leave in a log.
 */
#include "orx/host/hostmappingfile.h"

#include "orx/host/hostlogfile.h"
#include "orx/host/hostmessages.h"
#include "orx/host/hoststring.h"
#include "orx/host/hosttest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace orxhost {
namespace {

using test::mappingFile;
using Words = std::vector<std::string>;

// A lookup joins either name with the suffix. The _WHERE value is stored under GEODB_IN and the
// _COMPRESS_AT_END value under GEODATABASE_FILE, yet one pair of names finds both.
TEST(HostMappingFile, DirectivesAreKeywordPlusSuffixWithTypeNameFallback)
{
    auto m = mappingFile({
        "# comment",
        "",
        "GEODB_IN_WHERE   \"ROADS\" > 4  ",
        "GEODATABASE_FILE_COMPRESS_AT_END yes",
        "GEODB_IN_WHERE ID > 7",
    });
    HostString v("preset");
    EXPECT_EQ(m.fetchDirective("GEODB_IN", "GEODATABASE_FILE", "_WHERE", v), 1);
    EXPECT_EQ(v.str(), "ID > 7");  // the later line wins
    EXPECT_EQ(m.fetchDirective("GEODB_IN", "GEODATABASE_FILE", "_COMPRESS_AT_END", v), 1);
    EXPECT_EQ(v.str(), "yes");
    // A failed lookup must leave the output alone, so a caller can put a default there beforehand.
    v.assign("untouched");
    EXPECT_EQ(m.fetchDirective("GEODB_IN", "GEODATABASE_FILE", "_MISSING", v), 0);
    EXPECT_EQ(v.str(), "untouched");
    // The two names in the other order find the same lines.
    EXPECT_EQ(m.fetchDirective("GEODATABASE_FILE", "GEODB_IN", "_WHERE", v), 1);
}

TEST(HostMappingFile, ListsSplitIntoWordsWithQuotes)
{
    // Quotes keep blanks inside one word, and a doubled quote within them stands for one quote
    // character, so the third word comes out as say "hi".
    auto m = mappingFile({R"(K_SEARCH_FEATURE a "b c" "say ""hi""" d)"});
    HostStringArray words;
    EXPECT_EQ(m.fetchDirectiveList("K", "", "_SEARCH_FEATURE", words), 1);
    EXPECT_EQ(words.toVector(), (Words{"a", "b c", "say \"hi\"", "d"}));
}

TEST(HostMappingFile, YesNoAcceptsExactlyTheFiveYesWords)
{
    // The comparison is by exact spelling: "yEs" fails although "YES", "Yes" and "yes" pass, and
    // "true" and "1" count as no.
    struct Case {
        const char* value;
        int32_t expected;
    } cases[] = {{"YES", 1}, {"Yes", 1},  {"yes", 1}, {"Y", 1},  {"y", 1},
                 {"yEs", 0}, {"true", 0}, {"1", 0},   {"no", 0}, {"", 0}};
    for (const Case& c : cases) {
        HostMappingFile m;
        m.addDirective("K_FLAG", c.value);
        EXPECT_EQ(m.fetchYesNo("K", "T", "_FLAG"), c.expected) << c.value;
    }
    // A missing directive gives 0 as well, so the result alone does not tell "absent" from "no".
    EXPECT_EQ(HostMappingFile().fetchYesNo("K", "T", "_FLAG"), 0);
}

TEST(HostMappingFile, NumbersParseOrAreReportedAsBadValues)
{
    HostLogFile log;
    auto m = mappingFile({"K_N 42", "K_BIG 3000000000", "K_TEXT x12", "K_REAL -1.5e3",
                          "K_SEARCH_ENVELOPE 1 2 3 4", "J_SEARCH_ENVELOPE 1 2 3"},
                         &log);
    int32_t i = -1;
    EXPECT_EQ(m.fetchInteger("K", "", "_N", i), 1);
    EXPECT_EQ(i, 42);
    // 3000000000 is above 2147483647, the largest 32-bit signed value, so it is refused rather
    // than wrapped. The output still holds 42 after both failures.
    EXPECT_EQ(m.fetchInteger("K", "", "_BIG", i), 0);
    EXPECT_EQ(m.fetchInteger("K", "", "_TEXT", i), 0);
    EXPECT_EQ(i, 42);
    EXPECT_TRUE(
        test::logged(log, kMsgMappingFileBadValue, kORXWarning, {"K_TEXT", "x12", "a 32-bit integer"}));

    double d = 0;
    EXPECT_EQ(m.fetchNumberDirective("K", "", "_REAL", d), 1);
    EXPECT_EQ(d, -1500.0);
    EXPECT_EQ(m.fetchNumberDirective("K", "", "_TEXT", d), 0);
    EXPECT_EQ(d, -1500.0);

    double env[4] = {};
    EXPECT_EQ(m.fetchEnvelopeDirective("K", "", env), 1);
    EXPECT_EQ(std::vector<double>(env, env + 4), (std::vector<double>{1, 2, 3, 4}));
    // J has three numbers where an envelope takes four, and the short list counts as not found.
    EXPECT_EQ(m.fetchEnvelopeDirective("J", "", env), 0);
}

TEST(HostMappingFile, DefinitionLinesIterateWithContinuations)
{
    // The backslash at the end of the first line joins the next one to it, so the roads definition
    // is returned as one list of six words.
    auto m = mappingFile({"K_DEF roads geodb_type geodb_polyline \\", "   lanes integer", "OTHER_DEF x",
                          "K_DEF rivers geodb_type geodb_polyline", "ARCGIS_COMPATIBILITY ARCMAP"});
    HostStringArray line;
    // The cursor lives in the mapping file object and moves on with each call, skipping lines with
    // other keywords and giving 0 at the end. It has to be rewound before OTHER_DEF is sought,
    // because the K_DEF search has already gone past that line.
    m.startLineIteration();
    ASSERT_EQ(m.nextLineWithKeyword("K_DEF", line), 1);
    EXPECT_EQ(line.toVector(), (Words{"K_DEF", "roads", "geodb_type", "geodb_polyline", "lanes", "integer"}));
    ASSERT_EQ(m.nextLineWithKeyword("K_DEF", line), 1);
    EXPECT_EQ(line[1], "rivers");
    EXPECT_EQ(m.nextLineWithKeyword("K_DEF", line), 0);
    m.startLineIteration();
    ASSERT_EQ(m.nextLineWithKeyword("OTHER_DEF", line), 1);
    EXPECT_EQ(line.toVector(), (Words{"OTHER_DEF", "x"}));

    HostString v;
    EXPECT_EQ(m.fetchKeywordValue("ARCGIS_COMPATIBILITY", v), 1);
    EXPECT_EQ(v.str(), "ARCMAP");
    // The whole keyword must match; the tail of ARCGIS_COMPATIBILITY is not enough.
    EXPECT_EQ(m.fetchKeywordValue("COMPATIBILITY", v), 0);
}

TEST(HostMappingFile, FeatureTypesFromIdsAndDefinitions)
{
    auto m = mappingFile({"K_IDS roads parcels", "K_DEF rivers a b", "K_DEF roads a b"});
    HostStringArray none, types;
    // Here 0 means success, unlike the directive lookups above where 1 means found; an unknown
    // mode gives 1.
    EXPECT_EQ(m.fetchFeatureTypes("K", "T", none, "FETCH_IDS_ONLY", types), 0);
    EXPECT_EQ(types.toVector(), (Words{"roads", "parcels"}));
    types.clear();
    EXPECT_EQ(m.fetchFeatureTypes("K", "T", none, "FETCH_IDS_AND_DEFS", types), 0);
    // Names from K_IDS come first, then definitions add what is not yet listed: roads appears in
    // both and is kept once, so only rivers is added.
    EXPECT_EQ(types.toVector(), (Words{"roads", "parcels", "rivers"}));
    types.clear();
    // Parameters are laid out as name and value in turn. The IDS entry replaces the K_IDS
    // directive, so roads and parcels do not appear.
    HostStringArray params{"RETRIEVE_ALL_SCHEMAS", "NO", "IDS", "lakes"};
    m.fetchFeatureTypes("K", "T", params, "FETCH_IDS_ONLY", types);
    EXPECT_EQ(types.toVector(), (Words{"lakes"}));
    EXPECT_EQ(m.fetchFeatureTypes("K", "T", none, "FETCH_EVERYTHING", types), 1);
}

// A file is typed in UTF-8; the host hands names in the system encoding
// (windows-1252 here): the feature types and attribute names of definition
// lines and the feature types to read, the latter from a directive in the
// escaped form too. Type texts stay as typed (the escaped form takes them).
TEST(HostMappingFile, NamesAreHandedInTheSystemEncoding)
{
    auto m = mappingFile({"K_DEF Maße Prüfer char(20) Größe coded_domain(Ärger:char(9):1:Straße)",
                          "K_IDS Ærø Ma%DFe", "K_DEF Ελλάδα x integer"});
    HostStringArray line;
    m.startLineIteration();
    ASSERT_EQ(m.nextLineWithKeyword("K_DEF", line), 1);
    // The literals are split because a hex escape takes in every hex digit that follows: "\xDFe"
    // would be read as one oversized character, not as \xDF and then e.
    EXPECT_EQ(line.toVector(), (Words{"K_DEF",
                                      "Ma\xDF"
                                      "e",
                                      "Pr\xFC"
                                      "fer",
                                      "char(20)",
                                      "Gr\xF6\xDF"
                                      "e",
                                      "coded_domain(Ärger:char(9):1:Straße)"}));
    ASSERT_EQ(m.nextLineWithKeyword("K_DEF", line), 1);
    // Each of the six Greek letters has no windows-1252 code and becomes one question mark.
    EXPECT_EQ(line[1], "??????") << "a name the system encoding cannot hold";
    HostStringArray none, types;
    EXPECT_EQ(m.fetchFeatureTypes("K", "T", none, "FETCH_IDS_AND_DEFS", types), 0);
    // The directive mixes both forms: Ærø is converted from UTF-8, and %DF in Ma%DFe is decoded to
    // the single byte \xDF.
    EXPECT_EQ(types.toVector(), (Words{"\xC6r\xF8",
                                       "Ma\xDF"
                                       "e",
                                       "??????"}));
}

// The text is a string_view so that a case can carry a NUL character, line counts from 1, and what
// is the reason expected as the third message parameter.
struct BadText {
    std::string_view text;
    int line;
    const char* what;
};

class MalformedMappingFile : public testing::TestWithParam<BadText> {};

// Loading is all or nothing here: several cases have a good line before the bad one, and the line
// count must still be 0.
TEST_P(MalformedMappingFile, NamesTheLineAndKeepsNothing)
{
    const BadText& c = GetParam();
    HostLogFile log;
    HostMappingFile m(&log);
    EXPECT_FALSE(m.loadText(c.text, "in.map"));
    EXPECT_EQ(m.lineCount(), 0u);
    EXPECT_TRUE(
        test::logged(log, kMsgMappingFileBadLine, kORXError, {"in.map", std::to_string(c.line), c.what}));
    EXPECT_NE(m.lastError().find("line " + std::to_string(c.line)), std::string::npos) << m.lastError();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedMappingFile,
    testing::Values(BadText{"A_B 1\n= 2\n", 2, "a line must begin with a keyword, not `='"},
                    BadText{"\n\nA_B \"open\n", 3, "a double quote is not closed"},
                    BadText{"A_B 1\nA=B 2\n", 2, "the keyword `A' is followed by `='"},
                    BadText{"A_B x \\\n  \"y\nC 1", 1, "a double quote is not closed"},
                    BadText{std::string_view("A 1\nB \0x\n", 9), 2, "the line holds a NUL character"}));

TEST(HostMappingFile, LoadsAFileAndReportsAMissingOne)
{
    // The process id keeps test processes running at the same time from sharing one file.
    const std::string path = testing::TempDir() + "mapping_test_" + std::to_string(getpid()) + ".map";
    {
        // The inner block closes the stream, which flushes the text to disk before it is loaded.
        std::ofstream out(path);
        out << "K_DATASET C:\\data\\x.gdb\r\nK_DEF t a\r\n";
    }
    HostLogFile log;
    HostMappingFile m(&log);
    ASSERT_TRUE(m.load(path)) << m.lastError();
    HostString v;
    m.fetchDirective("K", "", "_DATASET", v);
    // The carriage return of the CRLF ending is not part of the value, and backslashes inside the
    // line stay as typed.
    EXPECT_EQ(v.str(), "C:\\data\\x.gdb");
    std::remove(path.c_str());

    EXPECT_FALSE(m.load(path));
    EXPECT_TRUE(test::loggedNumber(log, kMsgMappingFileUnreadable, kORXError));
    // The failed load leaves the two lines of the earlier successful one in place.
    EXPECT_EQ(m.lineCount(), 2u);

    // A folder is no mapping file.
    EXPECT_FALSE(m.load(testing::TempDir()));
    EXPECT_TRUE(
        test::logged(log, kMsgMappingFileUnreadable, kORXError, {testing::TempDir(), "it is a folder"}));
}

}  // namespace
}  // namespace orxhost
