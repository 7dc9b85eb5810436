#include "orx/host/featurejson.h"

#include "orx/host/hostfeature.h"
#include "orx/host/hoststring.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orxhost {
namespace {

TEST(FeatureJson, TypedAttributesAndShapeRoundTrip)
{
    HostFeature f;
    f.setFeatureType("roads");
    f.setCoordSys("LL84");
    f.setAttribute("name", "Main St");
    f.setAttributeInt16("i16", -3);
    f.setAttributeUInt32("u32", 4000000000u);
    f.setAttributeInt64("i64", -(int64_t{1} << 50));
    f.setAttributeFloat("r32", 1.5f);
    f.setAttributeReal("nan", std::nan(""));
    f.setAttributeBool("flag", true);
    f.setAttributeNull("none", kORXAttrReal64);
    const std::string utf16("a\0b\0", 4);
    f.setAttributeEncoded("wide", utf16.data(), 4, "utf-16le");
    const std::string blob("\0\xFF\x10", 3);
    f.setAttributeEncoded("blob", blob.data(), 3, "orx-binary");
    f.declareGeometryTextAttribute("leader");
    f.setDimension(3);
    f.setGeometryType(kORXFeatureLine);
    f.addCoordinate(1, 2, 3);
    f.addCoordinate(4, 5, std::nan(""));

    const std::string line = featureToJsonLine(f);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    HostFeature g;
    std::string error;
    ASSERT_TRUE(featureFromJsonLine(line, g, error)) << error << "\n" << line;
    EXPECT_EQ(featureToJsonLine(g), line);
    ASSERT_EQ(g.attributes().size(), f.attributes().size());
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
    const struct {
        int32_t code;
        const char* json;
    } cases[] = {
        {6, R"({"null":"int16"})"},  {13, R"({"null":"int32"})"}, {8, R"({"null":"real32"})"},
        {9, R"({"null":"real64"})"}, {12, R"({"null":"string"})"}, {11, R"({"null":"binary"})"},
    };
    for (const auto& c : cases) {
        HostFeature f;
        f.setFeatureType("t");
        f.setAttributeNull("v", c.code);
        EXPECT_NE(featureToJsonLine(f).find(c.json), std::string::npos) << c.code << ": " << featureToJsonLine(f);
    }
}

TEST(FeatureJson, BareValuesTakeTheirNaturalTypes)
{
    HostFeature f;
    std::string error;
    ASSERT_TRUE(featureFromJsonLine(R"({"feature_type":"t","attributes":{"a":1,"b":5000000000,"c":1.5,"d":true,"e":null}})",
                                    f, error))
        << error;
    EXPECT_EQ(f.find("a")->type, kORXAttrInt32);
    EXPECT_EQ(f.find("b")->type, kORXAttrInt64);
    EXPECT_EQ(f.find("c")->type, kORXAttrReal64);
    EXPECT_EQ(f.find("d")->type, kORXAttrBoolean);
    EXPECT_TRUE(f.find("e")->isNull);
}

TEST(FeatureJson, MalformedFeaturesAreRefusedWithAReason)
{
    struct Case {
        const char* line;
        const char* reason;
    } cases[] = {
        {"not json", "not a JSON object"},
        {"[1,2]", "a feature is a JSON object"},
        {R"({"feature_type":3})", "\"feature_type\" must be a string"},
        {R"({"attributes":{"x":{"int8":300}}})", "attribute `x': `int8' value is not an integer of that range"},
        {R"({"attributes":{"x":{"uint16":-1}}})", "attribute `x': `uint16' value is not an integer of that range"},
        {R"({"attributes":{"x":{"colour":1}}})", "attribute `x': unknown value type `colour'"},
        {R"({"attributes":{"x":{"binary":"@@"}}})", "attribute `x': binary value is not base64"},
        {R"({"attributes":{"x":{"text":"a","encoding":"klingon"}}})", "attribute `x': unknown encoding `klingon'"},
        {R"({"attributes":[1]})", "\"attributes\" must be an object"},
        {R"({"shape":{"vertices":[[1]]}})", "a vertex is an array of two or three numbers"},
        {R"({"shape":{"vertices":[[0,0]],"parts":[{"type":2,"rings":[[0,5]]}]}})",
         "a ring is [first vertex, count] inside the vertices"},
    };
    for (const Case& c : cases) {
        HostFeature f;
        f.setAttribute("old", "1");
        std::string error;
        EXPECT_FALSE(featureFromJsonLine(c.line, f, error)) << c.line;
        EXPECT_EQ(error, c.reason) << c.line;
    }
}

} // namespace
} // namespace orxhost
