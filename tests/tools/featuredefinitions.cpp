// Definition lines the driver makes from the first feature of a type that
// the mapping file does not define.
#include "featuredefinitions.h"
#include "schemalines.h"

#include "orx/host/featurejson.h"
#include "orx/host/hostfeature.h"
#include "orx/host/hostmappingfile.h"
#include "orx/host/hoststring.h"

#include <gtest/gtest.h>

namespace {

// Checks the definition lines made from features and from schemas, and the line format that wraps
// a schema. The definition tests parse a JSON line into a host feature, let a FeatureDefinitions
// object fill a string array, and compare that array word by word through this helper, so the
// order of the words counts as well. A FeatureDefinitions object remembers the types it has met,
// which makes the order of the cases part of the first test.
std::vector<std::string> words(const IORXStringArray& line)
{
    std::vector<std::string> out;
    for (uint32_t i = 0; i < line.count(); ++i)
        out.emplace_back(line.getElementText(i));
    return out;
}

TEST(FeatureDefinitions, TheFirstFeatureOfAnUndefinedTypeGivesItsDefinition)
{
    // The type "defined" is in the mapping file from the start, so its feature further down must
    // yield no line.
    orxhost::HostMappingFile mapping =
        orxhost::HostMappingFile::fromLines({"KW_DEF defined geodb_type geodb_table"});
    // One object serves all cases; a fresh one for each would define "roads" again and fail the
    // two later cases of that type.
    orxtranslate::FeatureDefinitions definitions(mapping, "KW");
    // The first case covers the field types: plain text becomes char(254), int32 integer, real64
    // double, int64 bigint and boolean smallint, while geodb_oid gives no field. In "rows" the
    // geodb_type attribute supplies the kind of table and is not listed as a field. In "c1" the
    // null third place of a vertex is a missing Z and the fourth its measure, hence
    // GEODB_HAS_MEASURES.
    struct Case {
        const char* json;
        std::vector<std::string> line;  // empty: no definition
    } cases[] = {
        {R"({"feature_type": "roads", "shape": {"type": 1, "dimension": 2, "vertices": [[1, 2]]}, )"
         R"("attributes": {"name": "Main", "lanes": {"int32": 2}, "width": {"real64": 7.5}, )"
         R"("geodb_oid": {"int32": 7}, "big": {"int64": 5000000000}, "flag": {"boolean": true}}, "geometry": null})",
         {"KW_DEF", "roads", "geodb_type", "geodb_point", "name", "char(254)", "lanes", "integer", "width",
          "double", "big", "bigint", "flag", "smallint"}},
        {R"({"feature_type": "roads", "attributes": {"name": "Second"}, "geometry": null})", {}},
        {R"({"feature_type": "defined", "attributes": {"name": "x"}, "geometry": null})", {}},
        {R"({"feature_type": "rows", "attributes": {"geodb_type": "geodb_table", "code": {"int16": 1}}, )"
         R"("geometry": null})",
         {"KW_DEF", "rows", "geodb_type", "geodb_table", "code", "smallint"}},
        // Every area kind makes a polygon class, every curve kind a polyline
        // class, whichever comes first; a geometry's own measures make it
        // M-aware.
        {R"({"feature_type": "a1", "geometry": {"type": "multiarea", "parts": [{"type": "polygon", )"
         R"("boundary": {"type": "line", "vertices": [[0,0],[0,1],[1,1],[0,0]]}}]}})",
         {"KW_DEF", "a1", "geodb_type", "geodb_polygon"}},
        {R"({"feature_type": "a2", "shape": {"type": 8, "dimension": 2, "vertices": )"
         R"([[0,0],[0,9],[9,9],[0,0],[1,1],[2,1],[2,2],[1,1]]}})",
         {"KW_DEF", "a2", "geodb_type", "geodb_polygon"}},
        {R"({"feature_type": "a3", "shape": {"type": 512, "dimension": 2, "vertices": [[0,0],[0,9],[9,9],[0,0]], )"
         R"("parts": [{"type": 4, "rings": [[0, 4]]}]}})",
         {"KW_DEF", "a3", "geodb_type", "geodb_polygon"}},
        {R"({"feature_type": "c1", "geometry": {"type": "multicurve", "parts": [{"type": "line", )"
         R"("vertices": [[0,0,null,1],[1,1,null,2]]}]}})",
         {"KW_DEF", "c1", "geodb_type", "geodb_polyline", "GEODB_HAS_MEASURES", "yes"}},
        {R"({"feature_type": "p1", "geometry": {"type": "multipoint", "parts": [{"type": "point", "x": 1, "y": 2}]}})",
         {"KW_DEF", "p1", "geodb_type", "geodb_multipoint"}},
        // A type comes back after another: it was defined already.
        {R"({"feature_type": "roads", "attributes": {"name": "Third"}, "geometry": null})", {}},
    };
    for (const Case& c : cases) {
        orxhost::HostFeature feature;
        std::string error;
        ASSERT_TRUE(orxhost::featureFromJsonLine(c.json, feature, error)) << error;
        // A new array for each case, so no words of the case before can be left in it.
        orxhost::HostStringArray line;
        const bool made = definitions.definitionFor(feature, line);
        // An empty expected line stands for a false result, so this checks both directions: a
        // definition that is missing and one made twice.
        EXPECT_EQ(made, !c.line.empty()) << c.json;
        if (made)
            EXPECT_EQ(words(line), c.line);
    }
}

// A schema names the object-ID field among its settings: the writer makes
// that field itself, and the descriptions of a coded field are no field.
TEST(FeatureDefinitions, SchemasLeaveOutTheObjectIdFieldAndTheDescriptions)
{
    // No definitions at all, so every word of the lines below comes from the schema or the
    // feature.
    orxhost::HostMappingFile mapping = orxhost::HostMappingFile::fromLines({});
    orxtranslate::FeatureDefinitions definitions(mapping, "KW");
    orxhost::HostFeature schema;
    std::string error;
    // The raw strings need the delimiter j because the text itself contains a closing parenthesis
    // followed by a quote, as after Paved, which would end a plain raw string.
    ASSERT_TRUE(orxhost::featureFromJsonLine(
        R"j({"feature_type": "wells", "attributes": {"orx_geometry{0}": "geodb_point", "OBJECTID": "integer", )j"
        R"j("Surface": "coded_domain(S:smallint:1:Paved)", "Surface_resolved": "char(254)", )j"
        R"j("Name_resolved": "char(20)", "Category": "subtype_codes(1:A:2:B)", )j"
        R"j("GEODB_OBJECT_ID_NAME": "OBJECTID", "GEODB_HAS_MEASURES": "yes"}, "geometry": null})j",
        schema, error))
        << error;
    orxhost::HostStringArray line;
    ASSERT_TRUE(definitions.definitionFromSchema(schema, line));
    // OBJECTID goes because GEODB_OBJECT_ID_NAME names it, though the setting itself stays.
    // Surface_resolved goes because Surface is a coded field, but Name_resolved stays: the schema
    // has no coded field Name, so the suffix alone does not make a description. The remaining
    // words keep the schema's order, after the geometry kind that orx_geometry{0} supplies.
    EXPECT_EQ(words(line),
              (std::vector<std::string>{"KW_DEF", "wells", "geodb_type", "geodb_point", "Surface",
                                        "coded_domain(S:smallint:1:Paved)", "Name_resolved", "char(20)",
                                        "Category", "subtype_codes(1:A:2:B)", "GEODB_OBJECT_ID_NAME",
                                        "OBJECTID", "GEODB_HAS_MEASURES", "yes"}));

    // From a first feature: measures keep the class's measures, and a
    // description beside its code is no field either.
    orxhost::HostFeature feature;
    // The type differs from "wells" because this object has already seen that one.
    ASSERT_TRUE(orxhost::featureFromJsonLine(
        R"j({"feature_type": "points", "attributes": {"Surface": {"int16": 1}, "Surface_resolved": "Paved", )j"
        R"j("geodb_measures": "2.5"}, "shape": {"type": 1, "dimension": 2, "vertices": [[1, 2]]}, "geometry": null})j",
        feature, error))
        << error;
    ASSERT_TRUE(definitions.definitionFor(feature, line));
    // The array still held the words of the schema's line, so this also shows that definitionFor
    // replaces the contents instead of adding to them. geodb_measures turns into the setting,
    // placed ahead of the fields, and is not a field of its own.
    EXPECT_EQ(words(line), (std::vector<std::string>{"KW_DEF", "points", "geodb_type", "geodb_point",
                                                     "GEODB_HAS_MEASURES", "yes", "Surface", "smallint"}));
}

TEST(SchemaLines, HoldAFeatureLine)
{
    const std::string feature = R"j({"feature_type":"t","attributes":{"a":"integer"},"geometry":null})j";
    const std::string line = orxtranslate::schemaLine(feature);
    // Comparing optionals checks both that a schema was found and that its text comes back
    // character for character, not parsed and written anew.
    EXPECT_EQ(orxtranslate::schemaOf(line), std::optional<std::string_view>(feature));
    // Blanks around the braces, the key and the colon are accepted, and none of them may end up in
    // the returned text.
    EXPECT_EQ(orxtranslate::schemaOf(" { \"schema\" : " + feature + " } "),
              std::optional<std::string_view>(feature));
    // None of these holds a schema: the first has the word as a value instead of a key, the second
    // is empty and the third is an unfinished object.
    for (const char* other : {R"j({"feature_type":"schema"})j", "", "{"})
        EXPECT_FALSE(orxtranslate::schemaOf(other)) << other;
}

}  // namespace
