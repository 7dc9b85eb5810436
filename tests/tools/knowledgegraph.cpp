// Knowledge graphs through orx-translate: a graph service read into feature
// lines, and entities and relationships written into it and read back.
#include "knowledgegraphtesting.h"
#include "programrun.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

using namespace kgtest;
using programtest::ProgramRun;
using programtest::readFile;
using programtest::run;

namespace {

// Runs the translator as a separate program against a graph service and judges it by exit status,
// printed output and the feature lines it writes. The fixture fills a server directory with a
// sample graph, points the program at it through the environment and keeps the login in a mapping
// file. The tests then read, write and read again, counting marker strings in the output files.
// Counts after a write build on those the sample starts with, so a change to the sample graph
// changes the expected numbers too.
size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    // The search resumes one character after the last hit, so overlapping matches count as well:
    // "aa" is found twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class GraphTranslation : public ::testing::Test {
protected:
    void SetUp() override
    {
        graph = makeSampleGraph();
        // The graph's store is given up, so that the program may write it.
        graph.workspace = nullptr;
        // The ids held in graph stay in use after this; the tests take personIds and placeIds from
        // it to know what to look for.
        graph.persons = nullptr;
        graph.places = nullptr;
        graph.visits = nullptr;
        // Set in this process so that programs started from it inherit the value. TearDown removes
        // it again, so it does not carry over into later tests.
        setenv("AOENGINE_SERVER_ROOT", server.dir.path().c_str(), 1);
        // The stream is a temporary, closed at the end of the statement, so the whole file is on
        // disk before a run reads it.
        std::ofstream(mappingFile()) << "ESRI_KNOWLEDGE_GRAPH_SERVER " << kServiceUrlText << "\n"
                                     << "ESRI_KNOWLEDGE_GRAPH_USER_NAME " << kUser << "\n"
                                     << "ESRI_KNOWLEDGE_GRAPH_PASSWORD " << kPassword << "\n";
    }
    void TearDown() override { unsetenv("AOENGINE_SERVER_ROOT"); }

    std::string mappingFile() const { return work.path() + "/graph.map"; }
    // Builds one command line for both directions: "read" puts the file after -o as output, while
    // another command gets it after -i as input.
    ProgramRun translate(const std::string& command, const std::string& file)
    {
        // The escaped quotes keep the three type names, which are separated by spaces, together in
        // one directive.
        return run("--mapping-file " + mappingFile() +
                   " --directive \"ESRI_KNOWLEDGE_GRAPH_IDS=Person Place Visited\" " + command +
                   " ESRI_KNOWLEDGE_GRAPH " + kServiceUrlText + (command == "read" ? " -o " : " -i ") + file);
    }

    GraphServer server;
    TempDir work;
    SampleGraph graph;
};

TEST_F(GraphTranslation, EntitiesAndRelationshipsReadAsTheirOwnFeatures)
{
    const std::string out = work.path() + "/graph.jsonl";
    const ProgramRun read = translate("read", out);
    ASSERT_EQ(read.status, 0) << read.output;
    const std::string features = readFile(out);
    EXPECT_EQ(occurrences(features, R"("geodb_type":"kg_entity")"), 2u) << features;
    EXPECT_EQ(occurrences(features, R"("geodb_type":"kg_relationship")"), 3u) << features;
    EXPECT_EQ(occurrences(features, R"("geodb_type":"geodb_point")"), 2u) << features;
    // The counts alone would not show which entities were read, so one known person id is looked
    // for as well.
    EXPECT_NE(features.find(narrow(graph.personIds[0])), std::string::npos);
    EXPECT_EQ(read.output.find(kPassword), std::string::npos) << "the password is never shown";
}

TEST_F(GraphTranslation, WrittenEntitiesAndRelationshipsReadBack)
{
    // The id is chosen here so that the relationship line can name the new entity as its origin
    // before the service has stored it.
    const std::string cy = "{C0C0C0C0-0000-4000-8000-000000000001}";
    const std::string missing = "{00000000-0000-0000-0000-00000000DEAD}";
    const std::string in = work.path() + "/new.jsonl";
    // The entity line comes before the relationship that refers to it. The raw strings break off
    // just after an opening quote and resume with the closing one, so the ids land inside JSON
    // quotes.
    std::ofstream(in)
        << R"({"feature_type": "Person", "attributes": {"geodb_type": "kg_entity", "Name": "Cy", "GlobalID": ")"
        << cy << R"("}, "geometry": null})"
        << "\n"
        << R"({"feature_type": "Visited", "attributes": {"geodb_type": "kg_relationship", "originGlobalID": ")"
        << cy << R"(", "destinationGlobalID": ")" << narrow(graph.placeIds[1])
        << R"(", "Year": {"int32": 2010}}, "geometry": null})"
        << "\n";
    const ProgramRun written = translate("write", in);
    EXPECT_EQ(written.status, 0) << written.output;

    const std::string out = work.path() + "/after.jsonl";
    ASSERT_EQ(translate("read", out).status, 0);
    const std::string features = readFile(out);
    // The pattern stops after the text value, so further keys in the same object do not matter.
    // The name went in as a plain string and comes back wrapped with its type.
    EXPECT_NE(features.find(R"("Name":{"text":"Cy")"), std::string::npos) << features;
    EXPECT_NE(features.find(R"("Year":{"int32":2010})"), std::string::npos) << features;
    // The sample's three relationships and the one just written make four.
    EXPECT_EQ(occurrences(features, R"("geodb_type":"kg_relationship")"), 4u);

    // A relationship to an entity that does not exist is refused with its
    // message, and nothing of it is stored.
    std::ofstream(in)
        << R"({"feature_type": "Visited", "attributes": {"geodb_type": "kg_relationship", "originGlobalID": ")"
        << missing << R"(", "destinationGlobalID": ")" << narrow(graph.placeIds[0])
        << R"(", "Year": {"int32": 2011}}, "geometry": null})"
        << "\n";
    // Reopening the input file emptied it, so this run sees only the relationship with the unknown
    // origin, and the refusal cannot come from the earlier lines.
    const ProgramRun refused = translate("write", in);
    EXPECT_NE(refused.status, 0) << refused.output;
    EXPECT_NE(refused.output.find("origin entity that does not exist"), std::string::npos) << refused.output;
    ASSERT_EQ(translate("read", out).status, 0);
    // Still four, as before the refused run: the count would be five if the relationship had been
    // stored.
    EXPECT_EQ(occurrences(readFile(out), R"("geodb_type":"kg_relationship")"), 4u);
}

// An address that carries a user and password is never shown with them:
// the refusal to send credentials elsewhere is numbered and names the
// address without its secret.
TEST_F(GraphTranslation, AnAddressHoldingASecretIsNeverEchoed)
{
    std::string address = kServiceUrlText;
    // Adding 3 skips the "://" itself, so the user and password land between the scheme and the
    // host.
    address.insert(address.find("://") + 3, "analyst:s3cr3t-pw@");
    // Replaces the mapping file from SetUp. Only the server entry differs; the run below still
    // names the plain address as its dataset, so the two addresses disagree.
    std::ofstream(mappingFile()) << "ESRI_KNOWLEDGE_GRAPH_SERVER " << address << "\n"
                                 << "ESRI_KNOWLEDGE_GRAPH_USER_NAME " << kUser << "\n"
                                 << "ESRI_KNOWLEDGE_GRAPH_PASSWORD " << kPassword << "\n";
    const ProgramRun r = run("--mapping-file " + mappingFile() + " read ESRI_KNOWLEDGE_GRAPH " +
                             kServiceUrlText + " -o " + work.path() + "/out.jsonl");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_EQ(occurrences(r.output, "s3cr3t-pw"), 0u) << r.output;
    EXPECT_EQ(occurrences(r.output, kPassword), 0u) << r.output;
    // The spaces between the word and the number are part of the match, so a change in the log's
    // column layout fails here too.
    EXPECT_NE(r.output.find("ERROR   902466"), std::string::npos) << r.output;
}

}  // namespace
