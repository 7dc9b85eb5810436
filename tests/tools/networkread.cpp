// A geodatabase holding a geometric network, read by orx-translate into a
// feature file: junctions, edges and a complex edge with their network
// attributes, the complex edge whole and split per edge element.
#include "programrun.h"

#include "networktesting.h"

#include <nlohmann/json.hpp>

#include <map>
#include <sstream>

namespace {

using programtest::readFile;
using programtest::run;

// Builds a small water network in a file geodatabase, runs the translator on it and checks the
// resulting features as parsed JSON. SetUp makes the data once per test; read then runs the
// program with the given directives and groups its output by feature type, and value looks up
// single attributes. The tests depend on file order within a type, since they pick features by
// index.
class NetworkRead : public ::testing::Test {
protected:
    void SetUp() override
    {
        com::Ptr<IWorkspace> workspace = nettest::makeGeodatabase(dir.path(), "water.gdb");
        nettest::makeWaterNetwork(workspace);
    }

    // The features of the file by feature type, in file order.
    std::map<std::string, std::vector<nlohmann::json>> read(const std::string& directives)
    {
        // Every run of a test writes to this same file. Earlier results stay usable because they
        // have been parsed into memory by then.
        const std::string output = dir.path() + "/features.jsonl";
        const auto result =
            run(directives + " read GEODATABASE_FILE " + dir.path() + "/water.gdb -o " + output);
        EXPECT_EQ(result.status, 0) << result.output;
        // Kept so that a test can print the program's output when a later check on the features
        // fails.
        messages = result.output;
        std::map<std::string, std::vector<nlohmann::json>> byType;
        std::istringstream lines(readFile(output));
        std::string line;
        while (std::getline(lines, line))
            if (!line.empty()) {
                nlohmann::json feature = nlohmann::json::parse(line);
                byType[feature["feature_type"].get<std::string>()].push_back(feature);
            }
        return byType;
    }

    // Gives an attribute without its type wrapper: {"int32": 300} becomes 300, while a plain
    // string is returned as it is. An absent attribute gives null, so callers can test for absence
    // without a lookup that might fail.
    static nlohmann::json value(const nlohmann::json& feature, const char* name)
    {
        const nlohmann::json& attributes = feature["attributes"];
        if (!attributes.contains(name))
            return nullptr;
        const nlohmann::json& entry = attributes[name];
        return entry.is_object() && entry.size() == 1 ? entry.begin().value() : entry;
    }

    dstest::TempDir dir;
    std::string messages;  // of the last run
};

TEST_F(NetworkRead, NetworkClassesReadWithTheirNetworkAttributes)
{
    auto features = read("");
    // These sizes are asserted because the code below indexes into the vectors. A type missing
    // from the file gives an empty vector here and stops the test.
    ASSERT_EQ(features["Valves"].size(), 3u);
    ASSERT_EQ(features["Laterals"].size(), 2u);
    ASSERT_EQ(features["Mains"].size(), 1u);
    const nlohmann::json& sink = features["Valves"][2];
    EXPECT_EQ(value(sink, "geodb_type"), "geodb_simple_junction");
    EXPECT_EQ(value(sink, "geodb_ancillary_role"), "sink");
    EXPECT_EQ(value(sink, "geodb_edge_feature_count"), 2);
    const nlohmann::json& main = features["Mains"][0];
    EXPECT_EQ(value(main, "geodb_type"), "geodb_complex_edge");
    EXPECT_EQ(value(main, "geodb_edge_element_count"), 3);
    // Three elements but also only three junctions: the main runs through a junction along its
    // way, and the feature is still read as one.
    EXPECT_EQ(value(main, "geodb_junction_feature_count"), 3);
    // Element ids are compared with those of the valves rather than with fixed numbers, so the
    // test does not depend on how the network numbers its elements.
    EXPECT_EQ(value(main, "geodb_from_junction_element_id"),
              value(features["Valves"][0], "geodb_element_id"));
    const nlohmann::json& lateral = features["Laterals"][0];
    EXPECT_EQ(value(lateral, "geodb_type"), "geodb_simple_edge");
    EXPECT_EQ(value(lateral, "geodb_from_junction_element_id"),
              value(features["Valves"][1], "geodb_element_id"));
    // The geometry is checked along with the network attributes: the lateral runs from (10,0) up
    // to (10,10).
    EXPECT_EQ(lateral["shape"]["vertices"], nlohmann::json::parse("[[10.0,0.0],[10.0,10.0]]"));
}

TEST_F(NetworkRead, SplitComplexEdgesAndIgnoredNetworkInformation)
{
    auto split = read("--directive GEODATABASE_FILE_SPLIT_COMPLEX_EDGES=yes");
    // One piece for each of the three edge elements that the unsplit main reports.
    ASSERT_EQ(split["Mains"].size(), 3u) << messages;
    std::vector<int> indices;
    for (const nlohmann::json& piece : split["Mains"]) {
        indices.push_back(value(piece, "geodb_element_index").get<int>());
        // The ordinary attributes are repeated on every piece.
        EXPECT_EQ(value(piece, "Diameter"), 300);
    }
    // The pieces are expected last element first, so the order in the file matters here.
    EXPECT_EQ(indices, (std::vector<int>{2, 1, 0}));

    auto plain = read("--directive GEODATABASE_FILE_IGNORE_NETWORK_INFO=yes");
    ASSERT_EQ(plain["Mains"].size(), 1u);
    EXPECT_EQ(value(plain["Mains"][0], "geodb_type"), "geodb_polyline");
    // Null is what value returns for an attribute that is not there.
    EXPECT_TRUE(value(plain["Mains"][0], "geodb_edge_element_count").is_null());
    EXPECT_EQ(value(plain["Valves"][0], "geodb_type"), "geodb_point");
}

}  // namespace
