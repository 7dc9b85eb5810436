// Definition lines the driver makes from the first feature of a type that
// the mapping file does not define.
#include "featuredefinitions.h"

#include "orx/host/featurejson.h"
#include "orx/host/hostfeature.h"
#include "orx/host/hostmappingfile.h"
#include "orx/host/hoststring.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> words(const IORXStringArray& line)
{
    std::vector<std::string> out;
    for (uint32_t i = 0; i < line.count(); ++i)
        out.emplace_back(line.getElementText(i));
    return out;
}

TEST(FeatureDefinitions, TheFirstFeatureOfAnUndefinedTypeGivesItsDefinition)
{
    orxhost::HostMappingFile mapping =
        orxhost::HostMappingFile::fromLines({"KW_DEF defined geodb_type geodb_table"});
    orxtranslate::FeatureDefinitions definitions(mapping, "KW");
    struct Case {
        const char* json;
        std::vector<std::string> line;  // empty: no definition
    } cases[] = {
        {R"({"feature_type": "roads", "shape": {"type": 1, "dimension": 2, "vertices": [[1, 2]]}, )"
         R"("attributes": {"name": "Main", "lanes": {"int32": 2}, "width": {"real64": 7.5}, )"
         R"("geodb_oid": {"int32": 7}, "big": {"int64": 5000000000}, "flag": {"boolean": true}}, "geometry": null})",
         {"KW_DEF", "roads", "geodb_type", "geodb_point", "name", "char(254)", "lanes", "integer", "width",
          "double", "big", "double", "flag", "smallint"}},
        {R"({"feature_type": "roads", "attributes": {"name": "Second"}, "geometry": null})", {}},
        {R"({"feature_type": "defined", "attributes": {"name": "x"}, "geometry": null})", {}},
        {R"({"feature_type": "rows", "attributes": {"geodb_type": "geodb_table", "code": {"int16": 1}}, )"
         R"("geometry": null})",
         {"KW_DEF", "rows", "geodb_type", "geodb_table", "code", "smallint"}},
    };
    for (const Case& c : cases) {
        orxhost::HostFeature feature;
        std::string error;
        ASSERT_TRUE(orxhost::featureFromJsonLine(c.json, feature, error)) << error;
        orxhost::HostStringArray line;
        const bool made = definitions.definitionFor(feature, line);
        EXPECT_EQ(made, !c.line.empty()) << c.json;
        if (made)
            EXPECT_EQ(words(line), c.line);
    }
}

}  // namespace
