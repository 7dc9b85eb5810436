/*
 * Features are turned into single lines of JSON and back, keeping attribute types, nulls, raw
 * bytes and shapes. There are two ways to write a feature, a JSON document that is then dumped and
 * a line writer meant for repeated use, and their texts must be identical. Many checks rest on
 * that text: a feature read from a line has to give the same line when written again. The
 * remaining tests cover what the reader makes of untyped values and the reasons it gives for
 * refusing a line.
 */
#include "orx/host/featurejson.h"

#include "orx/host/hostfeature.h"
#include "orx/host/hoststring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace orxhost {
namespace {

TEST(FeatureJson, TypedAttributesAndShapeRoundTrip)
{
    HostFeature f;
    f.setFeatureType("roads");
    f.setCoordSys("LL84");
    f.setAttribute("name", "Main St");
    f.setAttributeInt16("i16", -3);
    // Larger than 2147483647, so it survives only if the unsigned type is kept with the value.
    f.setAttributeUInt32("u32", 4000000000u);
    // Minus two to the power of 50, far outside 32 bits.
    f.setAttributeInt64("i64", -(int64_t{1} << 50));
    f.setAttributeFloat("r32", 1.5f);
    // JSON has no number for NaN, so the value needs a form of its own that still reads back as a
    // real.
    f.setAttributeReal("nan", std::nan(""));
    f.setAttributeBool("flag", true);
    f.setAttributeNull("none", kORXAttrReal64);
    // The length is given because the text has zero bytes in it: "ab" as UTF-16 is 61 00 62 00,
    // and without a length the string would end after the first byte.
    const std::string utf16("a\0b\0", 4);
    f.setAttributeEncoded("wide", utf16.data(), 4, "utf-16le");
    const std::string blob("\0\xFF\x10", 3);
    f.setAttributeEncoded("blob", blob.data(), 3, "orx-binary");
    f.declareGeometryTextAttribute("leader");
    f.setDimension(3);
    f.setGeometryType(kORXFeatureLine);
    f.addCoordinate(1, 2, 3);
    // In a feature of dimension 3 a single vertex may lack its Z; the NaN must come through
    // without lowering the dimension.
    f.addCoordinate(4, 5, std::nan(""));

    const std::string line = featureToJsonLine(f);
    // A feature file holds one feature to a line, so a line break inside the text would split the
    // feature.
    EXPECT_EQ(line.find('\n'), std::string::npos);
    HostFeature g;
    std::string error;
    ASSERT_TRUE(featureFromJsonLine(line, g, error)) << error << "\n" << line;
    // Comparing the rewritten text catches losses in the shape and the values that the checks
    // below do not look at one by one.
    EXPECT_EQ(featureToJsonLine(g), line);
    ASSERT_EQ(g.attributes().size(), f.attributes().size());
    // Names are compared by index, so the order of the attributes is part of what must be kept.
    for (std::size_t i = 0; i < f.attributes().size(); ++i) {
        EXPECT_EQ(g.attributes()[i].name, f.attributes()[i].name);
        EXPECT_EQ(g.attributes()[i].value.type, f.attributes()[i].value.type) << f.attributes()[i].name;
    }
    HostString out;
    g.getAttributeEncoded("blob", "orx-binary", out);
    EXPECT_EQ(out.str(), blob);
    g.getAttributeEncoded("wide", "utf-16le", out);
    EXPECT_EQ(out.str(), utf16);
    EXPECT_EQ(g.isAttributeNull("none"), 1);
    EXPECT_EQ(g.numCoords(), 2u);
    EXPECT_EQ(g.getDimension(), 3);
    EXPECT_STREQ(g.getCoordSys(), "LL84");
}

// Readers give typed nulls by the host's fixed codes.
TEST(FeatureJson, NullsOfTheReadersCodesKeepTheirTypes)
{
    // The codes are written as numbers on purpose of the check: named constants would hide a
    // change of their values from it.
    const struct {
        int32_t code;
        const char* json;
    } cases[] = {
        {6, R"({"null":"int16"})"},  {13, R"({"null":"int32"})"},  {8, R"({"null":"real32"})"},
        {9, R"({"null":"real64"})"}, {12, R"({"null":"string"})"}, {11, R"({"null":"binary"})"},
    };
    for (const auto& c : cases) {
        HostFeature f;
        f.setFeatureType("t");
        f.setAttributeNull("v", c.code);
        EXPECT_NE(featureToJsonLine(f).find(c.json), std::string::npos)
            << c.code << ": " << featureToJsonLine(f);
    }
}

// The reference text for the line writer: compact, with characters beyond ASCII left as they are,
// and with invalid UTF-8 replaced where `dump` would otherwise throw.
std::string documentText(const IORXFeature& feature)
{
    return featureToJson(feature).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The line writer gives the document's text for every feature, the same
// writer used again and again as a reader's features pass through it.
TEST(FeatureJson, LinesAreTheDocumentsText)
{
    // Held by pointer so that the references `add` returns stay valid while the vector grows.
    std::vector<std::unique_ptr<HostFeature>> features;
    auto add = [&](const char* type) -> HostFeature& {
        features.push_back(std::make_unique<HostFeature>());
        features.back()->setFeatureType(type);
        return *features.back();
    };
    {
        HostFeature& f = add("wells");
        f.setCoordSys("EPSG:4326");
        f.setAttribute("quote", "say \"hi\" \\ back\tslash\n\r\b\f\x01\x1f\x7f");
        std::string longText(300, 'x');
        // The characters to escape sit on both sides of offset 128 and just before 256, in the
        // middle of long plain runs, so nothing may be lost or doubled where a run is broken.
        longText[127] = longText[128] = '"';
        longText[255] = '\n';
        f.setAttribute("long", longText.c_str());
        f.setAttribute("accent", "Z\xF6e");                               // system encoding
        // Ten bytes are five units: Z, 00EB, the pair D83D DE00, which is the one character
        // U+1F600, and D800, which has no partner and so is no valid character.
        const std::string wide("Z\0\xEB\0\x3D\xD8\x00\xDE\x00\xD8", 10);  // with a pair and a lone surrogate
        f.setAttributeEncoded("wide", wide.data(), static_cast<uint32_t>(wide.size()), "utf-16le");
        const std::string badUtf8("a\xC3\x28b");
        f.setAttributeEncoded("bad", badUtf8.data(), static_cast<uint32_t>(badUtf8.size()), "utf-8");
        // Values whose spelling is easily got wrong: the sign of -0.0, the switch to an exponent,
        // the smallest double above zero, a sum that needs 17 digits (0.30000000000000004), and
        // three that JSON has no number for. The attribute count in the name grows with each value
        // set, so no name repeats.
        for (const double v : {0.0, -0.0, 1e21, 1e-7, 123456789012345678.0, 5e-324, 0.1 + 0.2, -2.5,
                               std::nan(""), HUGE_VAL, -HUGE_VAL})
            f.setAttributeReal(("r" + std::to_string(f.getAttributeCount())).c_str(), v);
        f.setAttributeFloat("single", 0.1f);
        // The smallest 64-bit value has no positive counterpart, so a writer cannot simply negate
        // it and print the digits.
        f.setAttributeInt64("min", INT64_MIN);
        f.setAttributeUInt8("u8", 255);
        f.setAttributeBool("no", false);
        f.setAttributeNull("gone", kORXAttrInt16);
        f.setAttributeEncoded("empty", "", 0, "orx-binary");
        f.setDimension(3);
        f.setGeometryType(kORXFeaturePoint);
        f.addCoordinate(8.5, -47.25, std::nan(""));
    }
    {
        HostFeature& f = add("wells");  // the same names, other values
        f.setAttribute("quote", "plain");
        f.setAttribute("accent", "");
    }
    {
        HostFeature& f = add("wells");  // fewer names, then more again
        f.setAttribute("accent", "x");
    }
    {
        // The second feature has `quote` before `accent`; here they are swapped and a new name
        // follows. Whatever the writer keeps from earlier features, it must not put a name it met
        // at one position onto another attribute.
        HostFeature& f = add("wells");
        f.setAttribute("accent", "x");
        f.setAttribute("quote", "y");
        f.setAttributeInt("count", 3);
    }
    {
        HostFeature& f = add("Stra\xDFen");  // a type and names beyond ASCII
        f.setCoordSys("\xC4quator");
        f.setAttribute("L\xE4nge", "1");
        f.declareGeometryTextAttribute("leader");
        f.setGeometryType(kORXFeatureArea);
        f.addCoordinate(0, 0, 0);
        f.addCoordinate(1, 0, 0);
        f.addCoordinate(1, 1, 0);
    }
    // A type and nothing else: no attributes, no coordinate system and no vertices.
    add("bare");

    // A single writer serves all features, since the point is that nothing of one feature shows up
    // in the next.
    FeatureLineWriter writer;
    for (const auto& f : features)
        EXPECT_EQ(writer.line(*f), documentText(*f));
    // Going backwards gives the features other predecessors than the first pass did, for instance
    // the large first one now comes after a small one.
    for (auto it = features.rbegin(); it != features.rend(); ++it)
        EXPECT_EQ(writer.line(**it), documentText(**it));
}

// A donut held as one run of closed rings is written with its rings named,
// by the document form and the line writer alike, and reads back as them.
TEST(FeatureJson, DonutRingsAreWrittenOut)
{
    HostFeature f;
    f.setFeatureType("parcels");
    f.setGeometryType(kORXFeatureDonut);
    // The run has 13 vertices and no mark between rings; a ring ends where its first vertex comes
    // back. The outer ring is vertices 0 to 4, and the two holes are 5 to 8 and 9 to 12.
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0, 0},
                                                                     {0, 10},
                                                                     {10, 10},
                                                                     {10, 0},
                                                                     {0, 0},
                                                                     {2, 2},
                                                                     {4, 2},
                                                                     {4, 4},
                                                                     {2, 2},
                                                                     {6, 6},
                                                                     {8, 6},
                                                                     {8, 8},
                                                                     {6, 6}})
        f.addCoordinate(x, y, 0);
    // Each ring is [first vertex, count], so 5, 4 and 4 vertices starting at 0, 5 and 9.
    const std::string rings = R"("parts":[{"type":8,"rings":[[0,5],[5,4],[9,4]]}])";
    FeatureLineWriter writer;
    const std::string line = writer.line(f);
    EXPECT_NE(line.find(rings), std::string::npos) << line;
    EXPECT_EQ(line, documentText(f));
    HostFeature g;
    std::string error;
    ASSERT_TRUE(featureFromJsonLine(line, g, error)) << error;
    ASSERT_EQ(g.shape().parts.size(), 1u);
    // The feature read back holds the three rings explicitly, where the one written had only the
    // run of vertices, and both give the same line.
    EXPECT_EQ(g.shape().parts[0].rings.size(), 3u);
    EXPECT_EQ(featureToJsonLine(g), line);
}

// A value without a type name takes one from its form: 1 fits 32 bits, 5000000000 is above
// 2147483647 and becomes a 64-bit integer, and a fraction becomes a 64-bit real.
TEST(FeatureJson, BareValuesTakeTheirNaturalTypes)
{
    HostFeature f;
    std::string error;
    ASSERT_TRUE(featureFromJsonLine(
        R"({"feature_type":"t","attributes":{"a":1,"b":5000000000,"c":1.5,"d":true,"e":null}})", f, error))
        << error;
    EXPECT_EQ(f.find("a")->type, kORXAttrInt32);
    EXPECT_EQ(f.find("b")->type, kORXAttrInt64);
    EXPECT_EQ(f.find("c")->type, kORXAttrReal64);
    EXPECT_EQ(f.find("d")->type, kORXAttrBoolean);
    EXPECT_TRUE(f.find("e")->isNull);
}

TEST(FeatureJson, MalformedFeaturesAreRefusedWithAReason)
{
    // The ring bounds need care with overflow. For [18446744073709551615,2] the sum of first and
    // count wraps round to 1, which looks as if it lay inside two vertices, and 4294967296 cut to
    // 32 bits would become 0. So the bounds have to be checked without adding or narrowing first.
    struct Case {
        const char* line;
        const char* reason;
    } cases[] = {
        {"not json", "parse error at line 1, column 2: syntax error while parsing value"},
        {R"({"attributes":{"x":)", "parse error at line 1, column 20: syntax error while parsing value"},
        {R"({"attributes":{"x":{"real32":1e300}}})",
         "attribute `x': `real32' value is out of the range of its type"},
        {"[1,2]", "a feature is a JSON object"},
        {R"({"feature_type":3})", "\"feature_type\" must be a string"},
        {R"({"attributes":{"x":{"int8":300}}})",
         "attribute `x': `int8' value is not an integer of that range"},
        {R"({"attributes":{"x":{"uint16":-1}}})",
         "attribute `x': `uint16' value is not an integer of that range"},
        {R"({"attributes":{"x":{"colour":1}}})", "attribute `x': unknown value type `colour'"},
        {R"({"attributes":{"x":{"binary":"@@"}}})", "attribute `x': binary value is not base64"},
        {R"({"attributes":{"x":{"text":"a","encoding":"klingon"}}})",
         "attribute `x': unknown encoding `klingon'"},
        {R"({"attributes":[1]})", "\"attributes\" must be an object"},
        {R"({"shape":{"vertices":[[1]]}})", "a vertex is an array of two or three numbers"},
        {R"({"shape":{"vertices":[[0,0]],"parts":[{"type":2,"rings":[[0,5]]}]}})",
         "a ring is [first vertex, count] inside the vertices"},
        // Bounds that would wrap round, and type codes no host type has.
        {R"({"shape":{"vertices":[[0,0],[1,1]],"parts":[{"type":2,"rings":[[18446744073709551615,2]]}]}})",
         "a ring is [first vertex, count] inside the vertices"},
        {R"({"shape":{"vertices":[[0,0],[1,1]],"parts":[{"type":2,"rings":[[1,18446744073709551615]]}]}})",
         "a ring is [first vertex, count] inside the vertices"},
        {R"({"shape":{"vertices":[[0,0],[1,1]],"parts":[{"type":2,"rings":[[4294967296,2]]}]}})",
         "a ring is [first vertex, count] inside the vertices"},
        {R"({"shape":{"type":-1,"vertices":[[0,0]]}})", "a shape's \"type\" is a host feature type code"},
        {R"({"shape":{"type":4294967296,"vertices":[[0,0]]}})",
         "a shape's \"type\" is a host feature type code"},
        {R"({"shape":{"type":1.5,"vertices":[[0,0]]}})", "a shape's \"type\" is a host feature type code"},
        {R"({"shape":{"vertices":[[0,0]],"parts":[{"type":-1,"rings":[[0,1]]}]}})",
         "a part's \"type\" is a host feature type code"},
    };
    for (const Case& c : cases) {
        HostFeature f;
        f.setAttribute("old", "1");
        std::string error;
        EXPECT_FALSE(featureFromJsonLine(c.line, f, error)) << c.line;
        // `reason` is only the beginning of the message; parse errors go on with details from the
        // parser that are not pinned down here.
        EXPECT_EQ(error.substr(0, std::strlen(c.reason)), c.reason) << c.line;
    }
}

TEST(FeatureJson, NestingIsLimitedWhileParsing)
{
    // One depth lies just above the limit of 256. The other is so deep that a parser calling
    // itself for each level could run out of stack, so the limit has to act during parsing and not
    // on the finished document.
    for (size_t depth : {300u, 1000000u}) {
        // The brackets are balanced, so the depth is the only reason to refuse the line.
        std::string line = R"({"geometry":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
        HostFeature f;
        std::string error;
        EXPECT_FALSE(featureFromJsonLine(line, f, error));
        EXPECT_EQ(error, "the JSON text nests deeper than 256 levels");
    }
    // Brackets inside texts are no nesting.
    HostFeature f;
    std::string error;
    // A thousand brackets, far above the limit, but within a string. A depth count that ignored
    // quotes would refuse this line.
    EXPECT_TRUE(featureFromJsonLine(R"({"attributes":{"x":")" + std::string(1000, '[') + R"("}})", f, error))
        << error;
}

}  // namespace
}  // namespace orxhost
