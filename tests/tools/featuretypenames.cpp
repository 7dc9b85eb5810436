// Feature types named beyond ASCII, written from feature lines, copied and
// read back through orx-translate. The host hands names over in the system
// encoding: a name it holds comes back as made, in the features, in the
// schema and in the geodatabase's own catalog; a name it cannot hold reaches
// the writer with the replacement characters in its place, which the
// engine refuses as a class name, and the run fails naming it.
#include "programrun.h"

#include "testsupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using programtest::ProgramRun;

// Latin letters that windows-1252 holds (Œ and € outside Latin-1 among them).
const std::vector<std::string> kHeldNames = {"Maße", "Straßen_Ærø", "Œuvres", "Café_Müller"};

std::string pointLine(const std::string& type, int index)
{
    return json{{"feature_type", type},
                {"coordinate_system", "EPSG:4326"},
                {"attributes", {{"Name", type + " " + std::to_string(index)}}},
                {"geometry", {{"type", "point"}, {"x", index}, {"y", 2.5}}}}
        .dump();
}

void writeLines(const std::string& path, const std::vector<std::string>& types)
{
    std::ofstream out(path);
    for (const std::string& type : types)
        for (int i = 0; i < 2; ++i)
            out << pointLine(type, i) << '\n';
}

// The feature types of the features and of the schema lines read.
struct ReadTypes {
    std::multiset<std::string> features;
    std::set<std::string> schemas;
    std::set<std::string> names;  // attribute Name of the features
};

ReadTypes readTypes(const std::string& lines)
{
    ReadTypes read;
    std::istringstream in(lines);
    std::string line;
    while (std::getline(in, line)) {
        const json j = json::parse(line);
        if (j.contains("schema")) {
            read.schemas.insert(j["schema"]["feature_type"].get<std::string>());
            continue;
        }
        read.features.insert(j["feature_type"].get<std::string>());
        read.names.insert(j["attributes"]["Name"]["text"].get<std::string>());
    }
    return read;
}

// The names the geodatabase's catalog holds, as stored.
std::set<std::string> catalogNames(const std::string& gdb)
{
    std::set<std::string> names;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2((gdb + "/geodatabase.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT name FROM gdb_datasets", -1, &statement, nullptr), SQLITE_OK);
    while (statement && sqlite3_step(statement) == SQLITE_ROW)
        names.insert(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return names;
}

class FeatureTypeNames : public ::testing::Test {
protected:
    std::string file(const std::string& name) { return dir.file(name); }

    testsupport::TempDir dir{"typenames"};
};

TEST_F(FeatureTypeNames, NamesTheSystemEncodingHoldsComeBackAsMade)
{
    writeLines(file("made.jsonl"), kHeldNames);
    const ProgramRun written =
        programtest::run("write GEODATABASE_FILE " + file("written.gdb") + " -i " + file("made.jsonl"));
    ASSERT_EQ(written.status, 0) << written.output;
    const ProgramRun copied = programtest::run("copy GEODATABASE_FILE " + file("written.gdb") +
                                               " ESRI_MOBILE_GEODATABASE " + file("copied.geodatabase"));
    ASSERT_EQ(copied.status, 0) << copied.output;

    const std::set<std::string> made(kHeldNames.begin(), kHeldNames.end());
    EXPECT_EQ(catalogNames(file("written.gdb")), made);
    for (const std::string& source : {"GEODATABASE_FILE " + file("written.gdb"),
                                      "ESRI_MOBILE_GEODATABASE " + file("copied.geodatabase")}) {
        SCOPED_TRACE(source);
        const ProgramRun read = programtest::run("--schema read " + source + " -o " + file("read.jsonl"));
        ASSERT_EQ(read.status, 0) << read.output;
        const ReadTypes types = readTypes(programtest::readFile(file("read.jsonl")));
        EXPECT_EQ(types.schemas, made);
        std::multiset<std::string> twice;
        std::set<std::string> names;
        for (const std::string& type : kHeldNames)
            for (int i = 0; i < 2; ++i) {
                twice.insert(type);
                names.insert(type + " " + std::to_string(i));
            }
        EXPECT_EQ(types.features, twice);
        EXPECT_EQ(types.names, names);
    }
}

// Greek and CJK letters have no place in windows-1252: the name arrives as
// replacement characters, is refused as a class name (901848) and the run
// fails; no class of a mangled name is left behind.
TEST_F(FeatureTypeNames, ANameTheSystemEncodingCannotHoldIsRefusedByTheEngine)
{
    const struct {
        const char* name;
        const char* arrives;
    } cases[] = {{"Δρόμοι", "??????"}, {"東京", "??"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string gdb = file(std::string("refused") + c.arrives[0] + ".gdb");
        writeLines(file("made.jsonl"), {"Maße", c.name});
        const ProgramRun written =
            programtest::run("write GEODATABASE_FILE " + gdb + " -i " + file("made.jsonl"));
        EXPECT_EQ(written.status, 1) << written.output;
        EXPECT_NE(written.output.find("ERROR   901848: Cannot create feature class `" +
                                      std::string(c.arrives) + "'"),
                  std::string::npos)
            << written.output;
        EXPECT_EQ(written.output.find("not valid utf-8"), std::string::npos) << written.output;
        for (const std::string& stored : catalogNames(gdb))
            EXPECT_EQ(stored, "Maße");
    }
}

// Names typed into a mapping file (UTF-8) reach the plug-in as the host's
// own: a definition line of "Maße" defines the type its features carry, and
// the feature types named to read select the class.
TEST_F(FeatureTypeNames, NamesFromTheMappingFileMeetTheFeaturesOfThatName)
{
    writeLines(file("made.jsonl"), {"Maße", "Café_Müller"});
    {
        std::ofstream map(file("names.map"));
        map << "GEODATABASE_FILE_DEF Maße geodb_type geodb_point Name char(40) Prüfer integer\n";
    }
    const ProgramRun written =
        programtest::run("--mapping-file " + file("names.map") + " write GEODATABASE_FILE " +
                         file("written.gdb") + " -i " + file("made.jsonl"));
    ASSERT_EQ(written.status, 0) << written.output;
    const ProgramRun schema = programtest::run("--schema read GEODATABASE_FILE " + file("written.gdb"));
    ASSERT_EQ(schema.status, 0) << schema.output;
    EXPECT_NE(schema.output.find(R"("Prüfer":"integer")"), std::string::npos) << schema.output;
    EXPECT_NE(schema.output.find(R"x("Name":"char(40)")x"), std::string::npos) << schema.output;

    for (const std::string& selection :
         {std::string("--directive GEODATABASE_FILE_IDS=Maße"),
          std::string("--directive GEODATABASE_FILE_IDS=Ma%DFe"), "--mapping-file " + file("names.map")}) {
        SCOPED_TRACE(selection);
        const ProgramRun read = programtest::run(selection + " read GEODATABASE_FILE " + file("written.gdb") +
                                                 " -o " + file("read.jsonl"));
        ASSERT_EQ(read.status, 0) << read.output;
        EXPECT_EQ(read.output.find("901742"), std::string::npos) << read.output;
        const ReadTypes types = readTypes(programtest::readFile(file("read.jsonl")));
        EXPECT_EQ(types.features, (std::multiset<std::string>{"Maße", "Maße"}));
    }
}

}  // namespace
