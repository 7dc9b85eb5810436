// The feature predicates for writing: relationship features, annotation
// text on other features and the common type of a shape's parts.
#include <gtest/gtest.h>

#include <map>

#include "geometrysamples.h"
#include "core/geodbfeaturepredicates.h"
#include "orx/host/featurejson.h"
#include "orx/host/hostfeature.h"

using namespace geomtest;

namespace {

// Wraps a host feature so that a test can list its attributes in one expression; without an
// argument it has none. The map holds one value for each name.
struct Feature {
    orxhost::HostFeature f;
    explicit Feature(std::map<std::string, std::string> attributes = {})
    {
        for (const auto& [name, value] : attributes)
            f.setAttribute(name.c_str(), value.c_str());
    }
};

// The match is on the whole text, with case and trailing spaces counting. The feature test and the
// plain text test must agree on each row.
TEST(FeaturePredicates, RelationshipFeaturesByTheirExactKeyword)
{
    struct Case {
        const char* type;  // null: no geodb_type
        bool relationship;
    } cases[] = {{"geodb_relationship", true},  {"geodb_attributed_relationship", true},
                 {"GEODB_RELATIONSHIP", false}, {"geodb_relationship ", false},
                 {"geodb_point", false},        {nullptr, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type ? c.type : "(none)");
        Feature feature;
        // Null leaves the attribute off altogether, which is a different input from an empty
        // value. The text test cannot express that and gets an empty text instead.
        if (c.type)
            feature.f.setAttribute("geodb_type", c.type);
        EXPECT_EQ(isRelationshipFeature(feature.f), c.relationship);
        EXPECT_EQ(isRelationshipType(c.type ? c.type : ""), c.relationship);
    }
}

// The rows fit a rule on the first letter, y or t in either case: "tomato" counts as yes, while
// "1" does not. An absent or empty value is no.
TEST(FeaturePredicates, HasRelationshipsTakesAYesValue)
{
    struct Case {
        const char* value;
        bool yes;
    } cases[] = {{"yes", true}, {"Yes", true},    {"Y", true},     {"true", true},
                 {"T", true},   {"tomato", true}, {"1", false},    {"no", false},
                 {"", false},   {"false", false}, {nullptr, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(absent)");
        Feature feature;
        if (c.value)
            feature.f.setAttribute("geodb_feature_has_relationships", c.value);
        EXPECT_EQ(featureHasRelationships(feature.f), c.yes);
    }
}

TEST(FeaturePredicates, AnnotationTextOnFeaturesOfOtherTypes)
{
    // The flat form: a class name and two coordinates given as number texts. Rows below take one
    // of them away or spoil it.
    const std::map<std::string, std::string> plain = {{"geodb_text_feat_class_name", "Labels"},
                                                      {"geodb_text_x_coord", "10.5"},
                                                      {"geodb_text_y_coord", "-3"}};
    // The same three settings as members of list element 0, which is looked at when the flat form
    // does not serve.
    const std::map<std::string, std::string> lists = {{"geodb_text{0}.geodb_text_feat_class_name", "Labels"},
                                                      {"geodb_text{0}.geodb_text_x_coord", "1"},
                                                      {"geodb_text{0}.geodb_text_y_coord", "2"}};
    // Values of b win over those of a, so a row can spoil one attribute: x "east" replaces 10.5.
    // The first map is taken by value, which leaves the shared samples unchanged for later rows.
    auto with = [](std::map<std::string, std::string> a, const std::map<std::string, std::string>& b) {
        for (const auto& [name, value] : b)
            a[name] = value;
        return a;
    };
    // The feature's own type comes first: both annotation types answer false even with complete
    // text settings. Otherwise either form is enough, but it must be complete: x "east" fails
    // alone and passes once the lists are added.
    struct Case {
        const char* name;
        std::map<std::string, std::string> attributes;
        bool answer;
    } cases[] = {
        {"the three attributes", plain, true},
        {"an annotation itself", with(plain, {{"geodb_type", "geodb_annotation"}}), false},
        {"a Pro annotation itself", with(lists, {{"geodb_type", "geodb_pro_annotation"}}), false},
        {"a polyline with text", with(plain, {{"geodb_type", "geodb_polyline"}}), true},
        {"x not a number, no lists", with(plain, {{"geodb_text_x_coord", "east"}}), false},
        {"x not a number, falling to the lists", with(with(plain, {{"geodb_text_x_coord", "east"}}), lists),
         true},
        {"the lists alone", lists, true},
        {"a list member missing",
         {{"geodb_text{0}.geodb_text_feat_class_name", "L"}, {"geodb_text{0}.geodb_text_y_coord", "2"}},
         false},
        {"the class name missing", {{"geodb_text_x_coord", "1"}, {"geodb_text_y_coord", "2"}}, false},
        {"nothing", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Feature feature(c.attributes);
        EXPECT_EQ(hasAnnotationTextParts(feature.f), c.answer);
    }
}

TEST(FeaturePredicates, AllPartsSameTypeOverAClassicShape)
{
    // In the shapes each ring is a start index and a count, so [8, 4] takes vertices 8 to 11.
    // Types 4 and 8 count as the same, and the reported type is that of the first part: 4 then 8
    // gives 4, 8 then 4 gives 8. A mismatch still reports the first, as with the point and the
    // line.
    struct Case {
        const char* name;
        const char* shape;
        bool same;
        uint32_t type;  // 99: left alone
    } cases[] = {
        {"an area and an area with holes",
         R"({"type": 512, "vertices": [[0,0],[1,0],[1,1],[0,0], [5,5],[9,5],[9,9],[5,5], [6,6],[7,6],[7,7],[6,6]],
           "parts": [{"type": 4, "rings": [[0, 4]]}, {"type": 8, "rings": [[4, 4], [8, 4]]}]})",
         true, 4},
        {"a donut first", R"({"type": 512, "vertices": [[0,0],[1,0],[1,1],[0,0],[5,5],[6,6],[7,5],[5,5]],
           "parts": [{"type": 8, "rings": [[0, 4]]}, {"type": 4, "rings": [[4, 4]]}]})",
         true, 8},
        {"a point and a line", R"({"type": 512, "vertices": [[0,0],[1,1],[2,2]],
           "parts": [{"type": 1, "rings": [[0, 1]]}, {"type": 2, "rings": [[1, 2]]}]})",
         false, 1},
        {"one line", R"({"type": 2, "vertices": [[0,0],[1,1]]})", true, 2},
        {"no shape", R"({"type": 0, "vertices": []})", true, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orxhost::HostFeature feature;
        std::string error;
        // The shape goes through the host's JSON reader, so a mistake in a row stops the test here
        // with the reader's message instead of giving a misleading answer.
        ASSERT_TRUE(orxhost::featureFromJson(
            orxhost::Json{{"feature_type", "t"}, {"shape", orxhost::Json::parse(c.shape)}}, feature, error))
            << error;
        // No part type has this value, so finding it afterwards proves that the call wrote
        // nothing, as for the feature without a shape.
        uint32_t type = 99;
        EXPECT_EQ(allPartsSameType(feature, type), c.same);
        EXPECT_EQ(type, c.type);
    }
}

TEST(FeaturePredicates, AggregatePartsSameTypeOverEveryHostKind)
{
    // Each entry holds the answer and the type reported. 0 is written for kinds outside points,
    // lines and areas, whereas 99 means that an empty collection left the variable alone. A donut
    // by itself reports 4, yet as the first part of a multi-area, further down, it reports 8.
    const std::map<std::string, std::pair<bool, uint32_t>> expected = {
        {"aggregate", {false, 1}},
        {"multipoint", {true, 1}},
        {"multicurve", {true, 2}},
        {"multiarea", {true, 4}},
        {"point", {true, 1}},
        {"point_3d_measured", {true, 1}},
        {"line", {true, 2}},
        {"empty_line", {true, 2}},
        {"arc_by_centre", {true, 2}},
        {"path", {true, 2}},
        {"polygon", {true, 4}},
        {"ellipse", {true, 4}},
        {"donut", {true, 4}},
        {"null", {true, 0}},
        {"text", {true, 0}},
        {"face", {true, 0}},
        {"mesh", {true, 0}},
        {"multisurface", {true, 0}},
        {"empty_aggregate", {true, 99}},
        {"empty_multipoint", {true, 99}},
    };
    // The samples drive the loop and those without an entry are passed over, so a new sample is
    // checked only once it is listed above.
    for (const Sample& s : samples()) {
        auto e = expected.find(s.name);
        if (e == expected.end())
            continue;
        SCOPED_TRACE(s.name);
        Owned g(s.make());
        uint32_t type = 99;
        EXPECT_EQ(aggregatePartsSameType(*g.g, type), e->second.first);
        EXPECT_EQ(type, e->second.second);
    }
    // Areas with and without holes are one type; the first part's type is kept.
    Owned areas(tools().createMultiArea());
    // The cast gives a second view of the geometry that the owner above holds; it must not be used
    // after that owner is gone.
    auto* a = static_cast<IORXAggregate*>(areas->castTo(kORXAggregate));
    a->appendPart(tools().createDonutFromArea(squareArea(0, 0, 1)));
    a->appendPart(squareArea(5, 5, 1));
    // Starts at 0 so that the 8 must come from the call.
    uint32_t type = 0;
    EXPECT_TRUE(aggregatePartsSameType(*areas.g, type));
    EXPECT_EQ(type, 8u);
    // A nested aggregate is a part of the aggregate type.
    Owned nested(tools().createAggregate());
    // The parts are a multipoint and a point. The multipoint counts as 512, not as the points it
    // could hold, so it differs from the point's 1 and the answer is false. The variable still
    // holds 8 from the check before, which shows that 512 is written here.
    auto* n = static_cast<IORXAggregate*>(nested->castTo(kORXAggregate));
    n->appendPart(tools().createMultiPoint());
    n->appendPart(tools().createPoint2D(0, 0));
    EXPECT_FALSE(aggregatePartsSameType(*nested.g, type));
    EXPECT_EQ(type, 512u);
}

}  // namespace
