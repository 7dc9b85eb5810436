// orx-translate as a user runs it: the refused format type names, the exit
// statuses and the messages on standard error.
#include "programrun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

namespace {

using programtest::ProgramRun;
using programtest::readFile;
using programtest::run;

// Starts orx-translate as a separate process and checks its exit status, its messages and the
// geodatabases it leaves. The first tests need nothing but a command line; the later ones put
// feature lines and mapping files into a temporary folder, run writers and readers over it in turn
// and search the lines read back. What one run passes to the next is only what it left on disk, so
// the order of the runs within a test matters. The folder is removed by a test's last lines, and a
// failed ASSERT ends the test before that.
bool mentions(const ProgramRun& r, const std::string& text)
{
    return r.output.find(text) != std::string::npos;
}

TEST(Program, RefusesPersonalGeodatabases)
{
    // The role is the word the message must hold: reader for read, writer for write and also for
    // the destination of a copy. The type names vary in case, and one has mdb in the middle of a
    // longer name, so an exact comparison with one known name would not pass.
    struct Case {
        const char* arguments;
        const char* role;
    } cases[] = {
        {"read GEODATABASE_MDB /tmp/x.mdb", "reader"},
        {"read geodatabase_mdb /tmp/x.mdb", "reader"},
        {"read MY_mDb_FORMAT /tmp/x.mdb", "reader"},
        {"write GEODATABASE_MDB /tmp/x.mdb", "writer"},
        {"copy GEODATABASE_FILE /tmp/a.gdb GEODATABASE_MDB /tmp/x.mdb", "writer"},
    };
    for (const Case& c : cases) {
        const ProgramRun r = run(c.arguments);
        EXPECT_EQ(r.status, 1) << c.arguments << "\n" << r.output;
        EXPECT_TRUE(mentions(r, "901743")) << r.output;
        EXPECT_TRUE(mentions(r, c.role)) << r.output;
        // 402135 is the refusal of raster catalogs, which none of these names asks for.
        EXPECT_FALSE(mentions(r, "402135")) << r.output;
    }
}

TEST(Program, RefusesToWriteRasterCatalogs)
{
    // RASTER_CATALOG_MDB fits both refusals, the one for personal geodatabases and this one. It
    // must give 402135 and not 901743, so it is the name that pins down which test runs first.
    for (const char* format : {"GEODATABASE_SDE_RASTER_CATALOG", "GEODATABASE_FILE_RASTER_CATALOG",
                               "geodatabase_file_raster_catalog", "RASTER_CATALOG_MDB"}) {
        const ProgramRun r = run(std::string("write ") + format + " /tmp/x.gdb");
        EXPECT_EQ(r.status, 1) << format << "\n" << r.output;
        EXPECT_TRUE(mentions(r, "402135")) << r.output;
        // The message repeats the name as it was typed, lower case included.
        EXPECT_TRUE(mentions(r, format)) << r.output;
        EXPECT_FALSE(mentions(r, "901743")) << r.output;  // the raster catalog test comes first
    }
}

TEST(Program, ReadsRasterCatalogs)
{
    // Reading a raster catalog is not refused: the reader is made and opens.
    const ProgramRun r = run("read GEODATABASE_FILE_RASTER_CATALOG /tmp/no-such-catalog.gdb -o /dev/null");
    EXPECT_FALSE(mentions(r, "402135")) << r.output;
    EXPECT_FALSE(mentions(r, "refused")) << r.output;
    // The dataset does not exist, so the run gets as far as opening it and reports that. The two
    // checks above would also hold for empty output; this one shows that the type name was let
    // through.
    EXPECT_TRUE(mentions(r, "901690")) << r.output;
}

TEST(Program, HelpAndUsage)
{
    const ProgramRun help = run("--help");
    EXPECT_EQ(help.status, 0);
    // The search is exact, so the two spaces after "read" have to match the usage text.
    EXPECT_TRUE(mentions(help, "orx-translate [options] read  FORMAT DATASET [-o FILE]"));

    const ProgramRun wrong = run("convert A B");
    // A command line that cannot be understood ends with 2, apart from the 1 that the other tests
    // expect from a refused or failed translation.
    EXPECT_EQ(wrong.status, 2);
    EXPECT_TRUE(mentions(wrong, "unknown command 'convert'"));
    EXPECT_TRUE(mentions(wrong, "Usage:"));
}

TEST(Program, MissingPluginOrMappingFile)
{
    // The dataset is not created either; the message must still be about the plug-in, and in the
    // second run about the mapping file.
    const ProgramRun noPlugin = run("--plugin /tmp/no-such-libgeodb2.so read GEODATABASE_FILE /tmp/a.gdb");
    EXPECT_EQ(noPlugin.status, 1);
    EXPECT_TRUE(mentions(noPlugin, "cannot load the plug-in /tmp/no-such-libgeodb2.so"));

    const ProgramRun noMapping = run("--mapping-file /tmp/no-such.map read GEODATABASE_FILE /tmp/a.gdb");
    EXPECT_EQ(noMapping.status, 1);
    EXPECT_TRUE(mentions(noMapping, "cannot read the mapping file /tmp/no-such.map"));
}

}  // namespace

namespace {

TEST(Program, WritesFeaturesThatReadBackTheSame)
{
    // mkdtemp writes the folder's real name over the six X's, so this must be an array of its own
    // and not a pointer to a literal.
    char folder[] = "/tmp/orxwrite-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string dir = folder, input = dir + "/in.jsonl", output = dir + "/out.jsonl",
                      gdb = dir + "/w.gdb";
    if (FILE* file = fopen(input.c_str(), "w")) {
        // The two lines cover a row without a shape and a row with one: roads has only attributes,
        // while wells carries a point in its shape member and leaves geometry null.
        fputs(
            R"({"feature_type": "roads", "attributes": {"name": "Main", "lanes": {"int32": 2}}, "geometry": null})"
            "\n",
            file);
        fputs(
            R"({"feature_type": "wells", "coordinate_system": "EPSG:4326", "shape": {"type": 1, "dimension": 2, )"
            R"("vertices": [[8.5, 47.25]]}, "attributes": {"depth": {"real64": 12.5}}, "geometry": null})"
            "\n",
            file);
        // Closing the file flushes it, so the program started next finds both lines.
        fclose(file);
    }
    const ProgramRun written = run("write GEODATABASE_FILE " + gdb + " -i " + input);
    EXPECT_EQ(written.status, 0) << written.output;
    const ProgramRun read = run("read GEODATABASE_FILE " + gdb + " -o " + output);
    EXPECT_EQ(read.status, 0) << read.output;
    const std::string features = readFile(output);
    // The expected pieces are in the form the program writes, not in that of the input: no blanks
    // after colons, and the plain string "Main" comes back as a text object. That piece stops
    // before the closing brace, so further members of the object may follow.
    for (const char* expected :
         {R"("feature_type":"roads")", R"("name":{"text":"Main")", R"("lanes":{"int32":2})",
          R"("vertices":[[8.5,47.25]])", R"("depth":{"real64":12.5})"})
        EXPECT_NE(features.find(expected), std::string::npos) << expected << " in " << features;

    // A second writer with the table truncated leaves only its own rows.
    if (FILE* file = fopen((dir + "/map.txt").c_str(), "w")) {
        // Only roads gets a definition, and with it TRUNCATE_EXISTING. The same input is then
        // written a second time, so roads would hold two rows if the old one stayed.
        fputs("GEODATABASE_FILE_DEF roads geodb_type geodb_table name char(40) lanes integer "
              "orx_table_handling TRUNCATE_EXISTING\n",
              file);
        fclose(file);
    }
    const ProgramRun again =
        run("--mapping-file " + dir + "/map.txt write GEODATABASE_FILE " + gdb + " -i " + input);
    EXPECT_EQ(again.status, 0) << again.output;
    EXPECT_EQ(run("read GEODATABASE_FILE " + gdb + " -o " + output).status, 0);
    const std::string after = readFile(output);
    size_t roads = 0;
    // Counts the feature type with its quotes and goes on one character after each match. One row
    // was written in each of the two runs, so 1 means the table was emptied in between, and 2
    // would mean it was not.
    for (size_t at = after.find("\"roads\""); at != std::string::npos; at = after.find("\"roads\"", at + 1))
        ++roads;
    EXPECT_EQ(roads, 1u) << after;
    std::string remove = "rm -rf " + dir;
    EXPECT_EQ(system(remove.c_str()), 0);
}

}  // namespace

namespace {

// Replaces what the file held and closes it before returning, so a program started next reads all
// of it. A file that cannot be opened is passed over without a test failure here.
void writeText(const std::string& path, const std::string& text)
{
    if (FILE* file = fopen(path.c_str(), "w")) {
        fputs(text.c_str(), file);
        fclose(file);
    }
}

// Three writers work on one geodatabase in turn. The first adds Main with 2 lanes and Side with 1,
// the second sets Main to 4 lanes, and the third deletes Side. Each needs the rows the one before
// it left, so the runs cannot change places.
TEST(Program, LaterWritersUpdateByKeysAndDeleteByAWhereClause)
{
    char folder[] = "/tmp/orxmodes-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string dir = folder, gdb = dir + "/m.gdb", out = dir + "/out.jsonl";
    // Ends in a blank because the update and delete settings are appended to the same line.
    const std::string definition =
        "GEODATABASE_FILE_DEF roads geodb_type geodb_table name char(40) lanes integer ";
    writeText(
        dir + "/first.jsonl",
        R"({"feature_type": "roads", "attributes": {"name": "Main", "lanes": {"int32": 2}}, "geometry": null})"
        "\n"
        R"({"feature_type": "roads", "attributes": {"name": "Side", "lanes": {"int32": 1}}, "geometry": null})"
        "\n");
    writeText(
        dir + "/update.jsonl",
        R"({"feature_type": "roads", "attributes": {"name": "Main", "lanes": {"int32": 4}}, "geometry": null})"
        "\n");
    writeText(dir + "/delete.jsonl",
              R"({"feature_type": "roads", "attributes": {"name": "Side"}, "geometry": null})"
              "\n");
    // The name finds the row, so lanes is what the update changes.
    writeText(dir + "/update.txt", definition + "orx_feature_operation Update orx_match_columns name\n");
    // @Value(name) takes the name from the feature at hand: the line with Side gives the clause
    // name = 'Side'. The outer quotes keep the clause, with its blanks, one value in the mapping
    // file.
    writeText(dir + "/delete.txt", definition + "orx_feature_operation Delete orx_selection_method BUILDER "
                                                "orx_where_builder_clause \"name = '@Value(name)'\"\n");
    EXPECT_EQ(run("write GEODATABASE_FILE " + gdb + " -i " + dir + "/first.jsonl").status, 0);
    const ProgramRun updated = run("--mapping-file " + dir + "/update.txt write GEODATABASE_FILE " + gdb +
                                   " -i " + dir + "/update.jsonl");
    EXPECT_EQ(updated.status, 0) << updated.output;
    const ProgramRun deleted = run("--mapping-file " + dir + "/delete.txt write GEODATABASE_FILE " + gdb +
                                   " -i " + dir + "/delete.jsonl");
    EXPECT_EQ(deleted.status, 0) << deleted.output;
    EXPECT_EQ(run("read GEODATABASE_FILE " + gdb + " -o " + out).status, 0);
    const std::string features = readFile(out);
    EXPECT_NE(features.find(R"("lanes":{"int32":4})"), std::string::npos) << features;
    EXPECT_EQ(features.find("Side"), std::string::npos) << features;
    // If the update had added a row instead of changing the old one, 4 lanes would be found above
    // and 2 lanes here as well.
    EXPECT_EQ(features.find(R"("lanes":{"int32":2})"), std::string::npos) << features;
    std::string remove = "rm -rf " + dir;
    EXPECT_EQ(system(remove.c_str()), 0);
}

}  // namespace

namespace {

// The lines of a feature file that hold the text, in order, without the
// relationship row IDs a copy gives anew.
std::vector<std::string> linesWith(const std::string& features, const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < features.size()) {
        // The last line may lack its line feed. Its end is then the end of the text, and the next
        // start lies beyond it, which ends the loop.
        size_t end = features.find('\n', start);
        if (end == std::string::npos)
            end = features.size();
        std::string line = features.substr(start, end - start);
        // Erases from the member's name through the brace and comma that close its value, so
        // "RID":{"int32":7},"part" becomes "part". The rest of the line is still compared.
        if (const size_t rid = line.find(R"("RID":)"); rid != std::string::npos)
            line.erase(rid, line.find("},", rid) + 2 - rid);
        if (line.find(text) != std::string::npos)
            lines.push_back(line);
        start = end + 1;
    }
    // Sorting makes two reads equal when they hold the same relationships in a different order.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// A geodatabase written with a relationship class between two tables is
// copied with the class and its relationships: a read of the copy gives the
// same relationship features.
TEST(Program, CopiesRelationshipClassesWithTheirRelationships)
{
    char folder[] = "/tmp/orxrel-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string dir = folder, a = dir + "/a.gdb", b = dir + "/b.gdb";
    const std::string tables =
        "GEODATABASE_FILE_DEF parcels geodb_type geodb_table GEODB_OBJECT_ID_NAME OBJECTID "
        "code integer\n"
        "GEODATABASE_FILE_DEF owners geodb_type geodb_table GEODB_OBJECT_ID_NAME OBJECTID "
        "okey integer pcode integer\n";
    // The two classes keep their links in different places. For parcel_owners the owner's row
    // holds the parcel's code in pcode. The many-to-many class shares has foreign keys of its own,
    // parcel_code and owner_key, and an attribute, part.
    writeText(dir + "/map.txt",
              tables + "GEODATABASE_FILE_DEF parcel_owners geodb_type geodb_relationship "
                       "GEODB_REL_ORIGIN_CLASS parcels GEODB_REL_DESTINATION_CLASS owners "
                       "GEODB_REL_ORIGIN_PRIMARY_KEY code GEODB_REL_ORIGIN_FOREIGN_KEY pcode "
                       "GEODB_REL_FORWARD_LABEL \"owned by\"\n"
                       "GEODATABASE_FILE_DEF shares geodb_type geodb_attributed_relationship "
                       "GEODB_REL_ORIGIN_CLASS parcels GEODB_REL_DESTINATION_CLASS owners "
                       "GEODB_REL_ORIGIN_PRIMARY_KEY code GEODB_REL_ORIGIN_FOREIGN_KEY parcel_code "
                       "GEODB_REL_DEST_PRIMARY_KEY okey GEODB_REL_DEST_FOREIGN_KEY owner_key "
                       "GEODB_REL_CARDINALITY many_to_many part double\n");
    std::string input;
    // Parcels 1, 2 and 3 get the codes 10, 20 and 30. The geodb_oid is the number by which the
    // relationship lines below name a row.
    for (int i = 1; i <= 3; ++i)
        input += R"({"feature_type": "parcels", "attributes": {"code": {"int32": )" + std::to_string(10 * i) +
                 R"(}, "geodb_oid": {"int32": )" + std::to_string(i) +
                 R"(}, "geodb_feature_has_relationships": "yes"}, "geometry": null})"
                 "\n";
    // Owners 1 and 2 get the keys 100 and 200. Their pcode starts at 0, which is no parcel's code,
    // so another value read back later must have come from a relationship.
    for (int i = 1; i <= 2; ++i)
        input += R"({"feature_type": "owners", "attributes": {"okey": {"int32": )" + std::to_string(100 * i) +
                 R"(}, "pcode": {"int32": 0}, "geodb_oid": {"int32": )" + std::to_string(i) +
                 R"(}, "geodb_feature_has_relationships": "yes"}, "geometry": null})"
                 "\n";
    // Each entry holds the class, the origin's ID and the destination's ID. These lines come after
    // the rows they name. Parcel 2 is shared by both owners, so shares has two relationships with
    // one origin.
    for (auto [type, origin, destination] :
         {std::tuple{"parcel_owners", 1, 2}, std::tuple{"parcel_owners", 3, 1}, std::tuple{"shares", 2, 1},
          std::tuple{"shares", 2, 2}})
        input += std::string(R"({"feature_type": ")") + type + R"(", "attributes": {"geodb_type": ")" +
                 (std::string(type) == "shares" ? "geodb_attributed_relationship" : "geodb_relationship") +
                 R"(", "geodb_rel_origin_oid": {"int32": )" + std::to_string(origin) +
                 R"(}, "geodb_rel_destination_oid": {"int32": )" + std::to_string(destination) +
                 R"(}, "part": {"real64": 0.5}}, "geometry": null})"
                 "\n";
    writeText(dir + "/in.jsonl", input);
    const ProgramRun written =
        run("--mapping-file " + dir + "/map.txt write GEODATABASE_FILE " + a + " -i " + dir + "/in.jsonl");
    ASSERT_EQ(written.status, 0) << written.output;
    // Given to the copy and to both reads, since relationships are left out unless they are asked
    // for.
    const std::string relationships = "--directive GEODATABASE_FILE_IGNORE_RELATIONSHIP_INFO=no ";
    const ProgramRun copied = run(relationships + "copy GEODATABASE_FILE " + a + " GEODATABASE_FILE " + b);
    ASSERT_EQ(copied.status, 0) << copied.output;
    EXPECT_EQ(run(relationships + "read GEODATABASE_FILE " + a + " -o " + dir + "/a.jsonl").status, 0);
    EXPECT_EQ(run(relationships + "read GEODATABASE_FILE " + b + " -o " + dir + "/b.jsonl").status, 0);
    const std::string source = readFile(dir + "/a.jsonl"), copy = readFile(dir + "/b.jsonl");
    for (const char* type : {R"("feature_type":"parcel_owners")", R"("feature_type":"shares")"}) {
        const std::vector<std::string> expected = linesWith(source, type);
        // Two relationships of each class went in. Without this check two empty lists would
        // compare as equal and the test would pass on a copy that had lost them.
        EXPECT_EQ(expected.size(), 2u) << source;
        EXPECT_EQ(linesWith(copy, type), expected) << copy;
    }
    // The plain class's keys: owner 2 belongs to parcel 1, owner 1 to parcel 3.
    EXPECT_NE(source.find(R"("okey":{"int32":200},"pcode":{"int32":10})"), std::string::npos) << source;
    // The keys must hold in the copy as well: owner 1 has the key 100 and carries 30, the code of
    // parcel 3.
    EXPECT_NE(copy.find(R"("okey":{"int32":100},"pcode":{"int32":30})"), std::string::npos) << copy;
    EXPECT_NE(copy.find(R"("part":{"real64":0.5})"), std::string::npos) << copy;
    std::string remove = "rm -rf " + dir;
    EXPECT_EQ(system(remove.c_str()), 0);
}

}  // namespace
