// Feature lines read as a stream fill the same feature as the document
// reader, and every line the document reader refuses is refused with its
// message.
#include "orx/host/featurejson.h"

#include "orx/host/hostfeature.h"
#include "orx/host/jsonstream.h"
#include "orx/iorxgeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace orxhost {
namespace {

// The feature read through the document, as a line; or its error.
std::string throughTheDocument(const std::string& line)
{
    // Failure comes in two forms here: the parser throws on text that is not JSON, while
    // featureFromJson returns false and fills error for JSON that is no feature. Both end as
    // "error: " plus the message, so a caller can compare outcomes as plain strings.
    HostFeature f;
    std::string error;
    bool read = false;
    try {
        read = featureFromJson(Json::parse(line), f, error);
    } catch (const Json::parse_error& e) {
        // The text of a nlohmann exception opens with a bracketed id that holds "parse_error" with
        // an underscore. Searching for the words with a space skips that id and keeps the message
        // from "parse error" on, which is the form the line reader reports.
        const std::string what = e.what();
        return "error: " + what.substr(what.find("parse error"));
    } catch (const Json::exception& e) {
        // Json::parse_error derives from Json::exception, so this handler must stay second. Other
        // JSON errors keep their whole text, id included.
        return std::string("error: ") + e.what();
    }
    return read ? featureToJsonLine(f) : "error: " + error;
}

// Whether the stream itself takes the line (the document reader is not asked).
bool streamed(const std::string& line)
{
    simdjson::ondemand::parser parser;
    // simdjson reads in blocks that may run past the last character, so the line is copied into a
    // buffer with padding behind it. Parser and buffer must both outlive the reading, since
    // on-demand values point into them.
    const simdjson::padded_string padded(line);
    HostFeature f;
    return featureFromStream(parser, padded, f);
}

// Goes through the public line reader and gives its outcome in the same form as
// throughTheDocument. It does not tell which reader did the work, which is why streamed exists
// beside it.
std::string throughTheStream(const std::string& line)
{
    HostFeature f;
    std::string error;
    return featureFromJsonLine(line, f, error) ? featureToJsonLine(f) : "error: " + error;
}

// Both readers' features are written out again and the lines compared, so spacing, member order
// and escapes of the input play no part; only what the feature holds does. Adjacent raw strings
// join into one line, and the order of the entries matters to the last check of the loop.
TEST(FeatureStream, FillsWhatTheDocumentFills)
{
    const char* const lines[] = {
        // Every value form.
        R"({"feature_type":"t","coordinate_system":"EPSG:4326","attributes":{"s":"Zoë 山田","n":null,)"
        R"("b":true,"c":false,"i":-7,"j":5000000000,"k":-5000000000,"u":18446744073709551615,"r":1.5,"e":1E2,)"
        R"("z":-0,"zf":-0.0,"i8":{"int8":-128},"u8":{"uint8":255},"i16":{"int16":32767},"u16":{"uint16":0},)"
        R"("i32":{"int32":-2147483648},"u32":{"uint32":4294967295},"i64":{"int64":-9223372036854775808},)"
        R"("u64":{"uint64":18446744073709551615},"f":{"real32":3.5},"g":{"real64":"NaN"},)"
        R"("h":{"real64":"-Infinity"},"hi":{"real64":12},"w":{"text":"wide","encoding":"utf-16le"},)"
        R"("pt":{"text":"plain"},"x":{"binary":"AAECAw=="},"nb":{"null":"real32"},"bo":{"boolean":true}},)"
        R"("geometry":null})",
        // Escapes in names and texts, members in another order, members
        // nobody reads.
        R"({"attributes":{"a\u00e9\"\\\/":"\ud83d\ude00\n\t"},"extra":[1,{"x":[true,null]},"s"],)"
        R"("feature\u005ftype":"t2"})",
        R"( {"feature_type":"t","attributes":{"a":1,"a":{"int16":2},"b":3}}  )",
        // Classic shapes.
        R"({"feature_type":"p","shape":{"type":1,"dimension":3,"vertices":[[8.5,47.25,408.0],[1,2]]}})",
        R"({"feature_type":"p","shape":{"type":2,"dimension":2,"vertices":[[0,0],[1,1,null],[2,"NaN"]]}})",
        R"({"feature_type":"a","shape":{"type":8,"vertices":[[0,0],[1,0],[1,1],[0,0]],)"
        R"("parts":[{"type":8,"rings":[[0,4]]},{"rings":[]}]}})",
        R"({"feature_type":"g","geometry_text_attributes":["leader",3,"label"],"attributes":{}})",
        // Geometries of every kind the stream reads, and some it leaves to
        // the document.
        R"({"feature_type":"g","geometry":{"type":"point","x":1,"y":2,"z":3,"m":"NaN"}})",
        R"({"feature_type":"g","geometry":{"type":"line","vertices":[[0,0],[1,2,3],[4,5,null,6],[7,8,9,10]]}})",
        R"({"feature_type":"g","geometry":{"type":"donut","outer":{"type":"polygon","boundary":{"type":"line",)"
        R"("vertices":[[0,0],[0,9],[9,9],[9,0],[0,0]]}},"inner":[{"type":"polygon","boundary":{"type":"line",)"
        R"("vertices":[[1,1],[2,1],[2,2],[1,1]]}}]}})",
        R"({"feature_type":"g","geometry":{"type":"multiarea","parts":[{"type":"polygon","boundary":)"
        R"({"type":"path","segments":[{"type":"line","vertices":[[0,0],[1,0],[1,1]]},{"type":"line",)"
        R"("vertices":[[1,1],[0,0]]}]}}]}})",
        R"({"feature_type":"g","geometry":{"type":"multipoint","parts":[{"type":"point","x":1,"y":2}]}})",
        R"({"feature_type":"g","geometry":{"type":"multicurve","parts":[{"type":"line","vertices":[[0,0],[1,1]]}]}})",
        R"({"feature_type":"g","geometry":{"type":"aggregate","parts":[{"type":"point","x":1,"y":2},)"
        R"({"type":"line","vertices":[[0,0],[1,1]]}]}})",
        R"({"feature_type":"a","shape":{"vertices":[],"type":2}})",
        R"({"feature_type":"g","geometry":{"x":1,"type":"point","y":2}})",
        R"({"feature_type":"g","geometry":{"type":"arc","kind":1,"centre":[0,0],"rotation":0,"primary_axis":1,)"
        R"("secondary_axis":1,"start_angle":0,"sweep_angle":90,"start_point":[1,0],"end_point":[0,1]}})",
        R"({"feature_type":"g","geometry":{"type":"line","vertices":[[0,0],[1,1]],)"
        R"("vertex_values":[{"name":"orx_texture_coordinate_u","values":[0,1]}]}})",
        // Numbers the document takes as reals.
        R"({"feature_type":"t","attributes":{"big":123456789012345678901234,"neg":-9223372036854775809}})",
    };
    // The last five are left to the document reader.
    const size_t count = std::size(lines);
    for (size_t i = 0; i < count; ++i) {
        // The document reader gives the expected line, so no expected text is kept by hand.
        const std::string expected = throughTheDocument(lines[i]);
        // rfind with position 0 matches only at the very start, so this asks whether the result
        // begins with "error". Without it, a sample that both readers refuse with the same message
        // would pass as filled alike.
        EXPECT_EQ(expected.rfind("error", 0), std::string::npos) << lines[i] << "\n" << expected;
        EXPECT_EQ(throughTheStream(lines[i]), expected) << lines[i];
        // There are 19 lines. The aggregate at i = 13 gives 18 < 19 and must be streamed; the
        // shape with its vertices before its type at i = 14 gives 19 < 19 and must not be. A new
        // line for the stream therefore goes before the last five, and one for the document reader
        // changes the 5.
        EXPECT_EQ(streamed(lines[i]), i + 5 < count) << lines[i];
    }
}

// No message is written down here: the document reader is run on the same line and its text is the
// expected one. Several faults sit in "extra", a member nobody reads, because a reader that skips
// a member must still refuse broken JSON inside it.
TEST(FeatureStream, RefusesWhatTheDocumentRefusesWithItsMessage)
{
    // Broken JSON comes first, then values that do not fit their declared type, then shapes and
    // geometries, and last texts that are no object. The two lines written as ordinary strings
    // need real bytes, a control character and half of a UTF-8 sequence, which a raw string would
    // leave as backslash text.
    const char* const lines[] = {
        R"({"feature_type":"t"} x)",
        R"({"feature_type":"t"},)",
        R"({"feature_type":"t","attributes":{"a":[1,,2]}})",
        R"({"feature_type":"t","extra":[1,2,}})",
        R"({"feature_type":"t","extra":{"a" 1}})",
        R"({"feature_type":"t","extra":tru})",
        R"({"feature_type":"t","extra":nul})",
        R"({"feature_type":"t","extra":01})",
        R"({"feature_type":"t","extra":"\x"})",
        "{\"feature_type\":\"t\",\"extra\":\"a\x01\"}",
        "{\"feature_type\":\"t\",\"attributes\":{\"a\":\"\xC3\"}}",
        R"({"feature_type":"t","attributes":{"a":"\ud800"}})",
        R"({"feature_type":"t","attributes":{"a":{"int8":128}}})",
        R"({"feature_type":"t","attributes":{"a":{"uint8":-0}}})",
        R"({"feature_type":"t","attributes":{"a":{"int32":1.0}}})",
        R"({"feature_type":"t","attributes":{"a":{"int32":1,"x":2}}})",
        R"({"feature_type":"t","attributes":{"a":{"real32":1e300}}})",
        R"({"feature_type":"t","attributes":{"a":{"text":"x","encoding":"klingon"}}})",
        R"({"feature_type":"t","shape":{"vertices":[[0,0]],"parts":[{"rings":[[0,2]]}]}})",
        R"({"feature_type":"t","shape":{"vertices":[[0,0,0,0]]}})",
        R"({"feature_type":"g","geometry":{"type":"point","x":1}})",
        R"({"feature_type":"g","geometry":{"type":"point","x":1,"y":2,"z":"Infinity"}})",
        R"({"feature_type":"g","geometry":{"type":"line","vertices":[[0]]}})",
        R"({"feature_type":"g","geometry":{"type":"polygon","boundary":{"type":"point","x":1,"y":2}}})",
        R"({"feature_type":"g","geometry":{"type":"donut","outer":{"type":"line","vertices":[]},"inner":[]}})",
        R"({"feature_type":"g","geometry":{"type":"multipoint","parts":[{"type":"line","vertices":[]}]}})",
        R"({"feature_type":"g","geometry":{"type":"spiral"}})",
        R"({"feature_type":"g","geometry":5})",
        "[1,2]",
        "",
    };
    for (const char* line : lines) {
        HostFeature f;
        // The feature starts with an attribute so that the count of 0 below proves something: a
        // refused line must leave the feature emptied, neither with its old contents nor with
        // those read before the fault.
        f.setAttribute("old", "1");
        std::string error;
        EXPECT_FALSE(featureFromJsonLine(line, f, error)) << line;
        EXPECT_EQ("error: " + error, throughTheDocument(line)) << line;
        EXPECT_EQ(f.getAttributeCount(), 0u) << line;
    }
}

// Members nobody reads may nest as deep as the document reader allows, and
// no deeper, wherever they are.
TEST(FeatureStream, DepthIsLimitedInMembersNobodyReads)
{
    // Builds a line with depth lists inside each other at the given place and closes what the
    // opening text left open. The second opening holds two "{", so it gets three "}" with the one
    // for the feature itself; "extra" at the top holds none and gets one.
    const auto nested = [](const char* at, size_t depth) {
        const std::string open = at;
        const size_t objects = static_cast<size_t>(std::count(open.begin(), open.end(), '{'));
        return R"({"feature_type":"t",)" + open + std::string(depth, '[') + std::string(depth, ']') +
               std::string(objects + 1, '}');
    };
    for (const char* at : {R"("extra":)", R"("attributes":{"a":{"text":"x","extra":)"}) {
        // 200 lists stay under the limit of 256 even with the three objects around the second
        // place, so both readers must accept them. 256 lists lie inside at least the feature's own
        // object, which makes 257 levels or more.
        const std::string deep = nested(at, 200);
        EXPECT_EQ(throughTheStream(deep), throughTheDocument(deep)) << at;
        EXPECT_EQ(throughTheStream(deep).rfind("error", 0), std::string::npos) << at;
        EXPECT_EQ(throughTheStream(nested(at, 256)), "error: the JSON text nests deeper than 256 levels")
            << at;
    }
}

// One reader reads line after line: nothing of a line is kept for the next.
TEST(FeatureStream, AReaderUsedAgainKeepsNothingOfTheLastLine)
{
    FeatureLineReader reader;
    HostFeature f;
    std::string error;
    ASSERT_TRUE(
        reader.read(R"({"feature_type":"a","coordinate_system":"EPSG:4326","attributes":{"x":"long text"},)"
                    R"("geometry":{"type":"point","x":1,"y":2}})",
                    f, error));
    // The point lacks x and y, so this line fails after its type and attributes have gone by. That
    // leaves the reader stopped in the middle of a line, the harder state to start again from.
    EXPECT_FALSE(
        reader.read(R"({"feature_type":"b","attributes":{"y":1},"geometry":{"type":"point"}})", f, error));
    ASSERT_TRUE(reader.read(R"({"feature_type":"c","attributes":{"y":"s"}})", f, error)) << error;
    // The whole line is compared, so leftovers would show: a coordinate system or "x" from the
    // first line, the number 1 for "y" from the refused one, or a geometry from either in place of
    // null.
    EXPECT_EQ(featureToJsonLine(f), R"({"feature_type":"c","attributes":{"y":"s"},"geometry":null})");
}

}  // namespace
}  // namespace orxhost
