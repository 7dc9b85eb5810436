// orx-translate run by a hostile user: targets that are the source, damaged
// shapes and values, stale locks, odd paths.  Each case must end with a
// numbered ERROR and status 1, and leave every file outside its target as
// it was.
#include "programrun.h"

#include "testsupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>

namespace {

namespace fs = std::filesystem;
using programtest::ProgramRun;
using programtest::readFile;
using programtest::runCommand;

// Real-shaped lines: a polygon with a hole, a line with M, non-ASCII texts.
constexpr const char* kSampleLines =
    R"({"feature_type": "parcels", "coordinate_system": "EPSG:4326", "attributes": {"owner": "Zoë Müller", "area": {"real64": 12.5}}, )"
    R"("geometry": {"type": "polygon", "boundary": {"type": "line", "vertices": [[0, 0], [10, 0], [10, 10], [0, 10], [0, 0]]}, )"
    R"("holes": [{"type": "line", "vertices": [[2, 2], [2, 4], [4, 4], [2, 2]]}]}})"
    "\n"
    R"({"feature_type": "parcels", "coordinate_system": "EPSG:4326", "attributes": {"owner": "山田 太郎", "area": {"real64": 3.0}}, )"
    R"("geometry": {"type": "polygon", "boundary": {"type": "line", "vertices": [[20, 20], [30, 20], [30, 30], [20, 20]]}}})"
    "\n";

using Snapshot = std::map<std::string, std::string>;

// Every file below the folder with its bytes; links by their target.
Snapshot snapshot(const std::string& folder)
{
    Snapshot files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string relative = fs::relative(it->path(), folder, ec).string();
        if (it->is_symlink(ec))
            files[relative] = "link to " + fs::read_symlink(it->path(), ec).string();
        else if (it->is_regular_file(ec))
            files[relative] = readFile(it->path().string());
        else
            files[relative] = "folder";
    }
    return files;
}

class DamagedInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::ofstream(dir_.file("sample.jsonl")) << kSampleLines;
        const ProgramRun made = inDir("write GEODATABASE_FILE a.gdb -i sample.jsonl");
        ASSERT_EQ(made.status, 0) << made.output;
        const ProgramRun mobile = inDir("write ESRI_MOBILE_GEODATABASE m.geodatabase -i sample.jsonl");
        ASSERT_EQ(mobile.status, 0) << mobile.output;
    }

    // orx-translate with the arguments, run in the test's folder.
    ProgramRun inDir(const std::string& arguments, const std::string& before = "") const
    {
        return runCommand("cd '" + dir_.path() + "' && " + before + std::string(ORX_TRANSLATE_PROGRAM) + " " +
                          arguments + " 2>&1 </dev/null");
    }

    void shell(const std::string& command) const
    {
        ASSERT_EQ(std::system(("cd '" + dir_.path() + "' && " + command).c_str()), 0) << command;
    }

    // Runs a refused translation: a numbered error, status 1, and nothing
    // changed but what lies below `target` (which may be empty).
    ProgramRun expectRefused(const std::string& arguments, const std::string& number,
                             const std::string& target = "", const std::string& before = "") const
    {
        const Snapshot was = snapshot(dir_.path());
        const ProgramRun r = inDir(arguments, before);
        EXPECT_EQ(r.status, 1) << arguments << "\n" << r.output;
        EXPECT_TRUE(std::regex_search(r.output, std::regex("ERROR +" + number + ":"))) << arguments << "\n"
                                                                                       << r.output;
        EXPECT_EQ(r.output.find("AddressSanitizer"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("runtime error"), std::string::npos) << r.output;
        Snapshot now = snapshot(dir_.path());
        Snapshot kept = was;
        if (!target.empty()) {
            std::erase_if(now, [&](const auto& file) { return file.first.rfind(target, 0) == 0; });
            std::erase_if(kept, [&](const auto& file) { return file.first.rfind(target, 0) == 0; });
        }
        EXPECT_TRUE(now == kept) << arguments << ": a file outside the target changed";
        return r;
    }

    testsupport::TempDir dir_{"damaged"};
};

TEST_F(DamagedInput, AWriterRefusesItsSourceAndWhatHoldsIt)
{
    const std::string overwrite = "--directive GEODATABASE_FILE_OVERWRITE_GEODB=yes ";
    const std::string mobileOverwrite = "--directive ESRI_MOBILE_GEODATABASE_OVERWRITE_GEODB=yes ";
    shell("mkdir -p outer.gdb && " ORX_TRANSLATE_PROGRAM
          " write GEODATABASE_FILE outer.gdb/in.gdb -i sample.jsonl "
          ">/dev/null 2>&1 && ln -s a.gdb link.gdb && ln m.geodatabase hard.geodatabase");
    const char* targets[] = {"a.gdb", "a.gdb/../a.gdb", "./a.gdb/", "link.gdb", "a.gdb/inner.gdb"};
    for (const char* target : targets) {
        expectRefused(std::string("copy GEODATABASE_FILE a.gdb GEODATABASE_FILE ") + target, "902460");
        expectRefused(overwrite + "copy GEODATABASE_FILE a.gdb GEODATABASE_FILE " + target, "902460");
    }
    // The target holds the source.
    expectRefused(overwrite + "copy GEODATABASE_FILE outer.gdb/in.gdb GEODATABASE_FILE outer.gdb", "902460");
    // Mobile geodatabases, a hard link included.
    for (const char* target : {"m.geodatabase", "hard.geodatabase", "./m.geodatabase"})
        expectRefused(mobileOverwrite +
                          "copy ESRI_MOBILE_GEODATABASE m.geodatabase ESRI_MOBILE_GEODATABASE " + target,
                      "902460");
}

TEST_F(DamagedInput, TheDriverRefusesFeatureFilesThatArePartOfTheDataset)
{
    shell("ln a.gdb/geodatabase.sqlite hard && ln m.geodatabase hard-mobile && cp sample.jsonl "
          "a.gdb/lines.jsonl");
    expectRefused("read GEODATABASE_FILE a.gdb -o hard", "970012");
    expectRefused("read ESRI_MOBILE_GEODATABASE m.geodatabase -o hard-mobile", "970012");
    expectRefused("read GEODATABASE_FILE a.gdb -o a.gdb/geodatabase.sqlite", "970012");
    expectRefused("write GEODATABASE_FILE a.gdb -i a.gdb/lines.jsonl", "970010");
    expectRefused(
        "--directive GEODATABASE_FILE_OVERWRITE_GEODB=yes write GEODATABASE_FILE a.gdb -i a.gdb/lines.jsonl",
        "970010");
}

TEST_F(DamagedInput, ShapesWithCoordinatesThatAreNoFiniteNumbersAreRefused)
{
    const char* geometries[] = {
        R"({"type": "line", "vertices": [[0, 0], ["NaN", 1], [2, 2]]})",
        R"({"type": "line", "vertices": [[0, 0], [1, "Infinity"]]})",
        R"({"type": "polygon", "boundary": {"type": "line", "vertices": [[0, 0], [10, 0], [10, "NaN"], [0, 0]]}})",
        R"({"type": "point", "x": "-Infinity", "y": 1})",
    };
    int n = 0;
    for (const char* geometry : geometries) {
        const std::string file = "bad" + std::to_string(++n) + ".jsonl";
        std::ofstream(dir_.file(file))
            << R"({"feature_type": "bad)" << n << R"(", "attributes": {"name": "Zoë"}, "geometry": )"
            << geometry << "}\n";
        expectRefused("write GEODATABASE_FILE out.gdb -i " + file, "902461", "out.gdb");
        expectRefused("write ESRI_MOBILE_GEODATABASE m.geodatabase -i " + file, "902461", "m.geodatabase");
    }
}

TEST_F(DamagedInput, ValuesAndDefinitionsTheGeodatabaseCannotKeepAreRefused)
{
    std::ofstream(dir_.file("nan.jsonl"))
        << R"({"feature_type": "t", "attributes": {"d": {"real64": "NaN"}}, "geometry": null})"
        << "\n";
    std::ofstream(dir_.file("nan32.jsonl"))
        << R"({"feature_type": "t", "attributes": {"d": {"real32": "NaN"}}, "geometry": null})"
        << "\n";
    expectRefused("write GEODATABASE_FILE out.gdb -i nan.jsonl", "902465", "out.gdb");
    expectRefused("write GEODATABASE_FILE out.gdb -i nan32.jsonl", "902465", "out.gdb");
    std::ofstream(dir_.file("w.jsonl"))
        << R"({"feature_type": "w", "attributes": {"name": "Zoë"}, "geometry": null})"
        << "\n";
    for (const char* width : {"char(-5)", "char(abc)", "char(99999999999)", "double(x,2)"})
        expectRefused(std::string("--directive \"GEODATABASE_FILE_DEF=w name ") + width +
                          "\" write GEODATABASE_FILE out.gdb -i w.jsonl",
                      "902464", "out.gdb");
}

TEST_F(DamagedInput, TheFailedFeatureDumpIsNeverTheFileBeingRead)
{
    std::ofstream(dir_.file("nan.jsonl"))
        << R"({"feature_type": "t", "attributes": {"d": {"real64": "NaN"}}, "geometry": null})"
        << "\n";
    shell("ln nan.jsonl hard.jsonl && ln -s nan.jsonl link.jsonl");
    const std::string dump = "--directive GEODATABASE_FILE_IGNORE_FAILED_FEATURE_ENTRY=yes "
                             "--directive GEODATABASE_FILE_DUMP_FAILED_FEATURES=yes ";
    for (const char* file : {"nan.jsonl", "./nan.jsonl", "hard.jsonl", "link.jsonl"})
        expectRefused(dump + "--directive GEODATABASE_FILE_FFS_DUMP_FILE=" + file +
                          " write GEODATABASE_FILE out.gdb -i nan.jsonl",
                      "970021", "out.gdb");
}

// A lock counts while a live process holds it; a writer that hits the
// file-size limit fails with an error instead of dying of the signal.
TEST_F(DamagedInput, OnlyALiveWriterKeepsAGeodatabaseFromBeingOverwritten)
{
    const std::string overwrite = "--directive GEODATABASE_FILE_OVERWRITE_GEODB=yes ";
    shell("touch a.gdb/writer.lock");
    expectRefused(overwrite + "write GEODATABASE_FILE a.gdb -i sample.jsonl", "402136", "",
                  "flock a.gdb/writer.lock ");
    // The holder is gone, its lock file is not.
    const ProgramRun stale = inDir(overwrite + "write GEODATABASE_FILE a.gdb -i sample.jsonl");
    EXPECT_EQ(stale.status, 0) << stale.output;

    {
        std::ofstream big(dir_.file("big.jsonl"));
        for (int i = 0; i < 3000; ++i)
            big << R"({"feature_type": "big", "attributes": {"name": ")" << std::string(200, 'x') << i
                << R"("}, "geometry": null})"
                << "\n";
    }
    // Said as the disk without room it is, once: the failed commit took the
    // work with it, so there is nothing left to roll back.
    const ProgramRun limited =
        expectRefused("write GEODATABASE_FILE big.gdb -i big.jsonl", "901866", "big.gdb", "ulimit -f 200; ");
    EXPECT_NE(limited.output.find("could not commit"), std::string::npos) << limited.output;
    EXPECT_NE(limited.output.find("the disk is full"), std::string::npos) << limited.output;
    EXPECT_EQ(limited.output.find("disk I/O error"), std::string::npos) << limited.output;
    EXPECT_EQ(limited.output.find("could not rollback"), std::string::npos) << limited.output;
    const ProgramRun again = inDir(overwrite + "write GEODATABASE_FILE big.gdb -i sample.jsonl");
    EXPECT_EQ(again.status, 0) << again.output;
}

// One path rule, the platform's: a '\' in an existing name is a
// character, so a decoy at the path with '/' in its place is never used.
TEST_F(DamagedInput, ABackslashInAnExistingNameIsACharacter)
{
    std::ofstream(dir_.file("decoy.jsonl"))
        << R"({"feature_type": "decoy", "attributes": {"n": "decoy"}, "geometry": null})"
        << "\n";
    shell("mkdir -p c/a && mv a.gdb 'c/a\\b.gdb' && " ORX_TRANSLATE_PROGRAM
          " write GEODATABASE_FILE c/a/b.gdb -i decoy.jsonl >/dev/null 2>&1");
    const std::string decoy = readFile(dir_.file("c/a/b.gdb/geodatabase.sqlite"));
    const ProgramRun read = inDir("read GEODATABASE_FILE 'c/a\\b.gdb'");
    EXPECT_EQ(read.status, 0) << read.output;
    EXPECT_NE(read.output.find("Zoë Müller"), std::string::npos) << read.output;
    EXPECT_EQ(read.output.find("decoy"), std::string::npos) << read.output;
    const ProgramRun written = inDir("write GEODATABASE_FILE 'c/a\\b.gdb' -i sample.jsonl");
    EXPECT_EQ(written.status, 0) << written.output;
    EXPECT_EQ(readFile(dir_.file("c/a/b.gdb/geodatabase.sqlite")), decoy);
    const ProgramRun again = inDir("read GEODATABASE_FILE 'c/a\\b.gdb'");
    auto features = [](const std::string& output) {
        size_t count = 0;
        for (size_t at = output.find("\"feature_type\""); at != std::string::npos;
             at = output.find("\"feature_type\"", at + 1))
            ++count;
        return count;
    };
    EXPECT_EQ(features(again.output), features(read.output) + 2) << again.output;

    // A name with a '\' that does not exist yet is that name too: never
    // made, read or overwritten as the decoy whose folders the '\' would
    // name.
    shell("mv 'c/a\\b.gdb' c/old.gdb");
    for (const std::string& run :
         {"write GEODATABASE_FILE 'c/a\\new.gdb' -i sample.jsonl", "read GEODATABASE_FILE 'c/a\\b.gdb'",
          "--directive GEODATABASE_FILE_OVERWRITE_GEODB=yes write GEODATABASE_FILE 'c/a\\b.gdb' -i "
          "sample.jsonl",
          "copy GEODATABASE_FILE c/old.gdb GEODATABASE_FILE 'c/a\\b.gdb'"}) {
        const ProgramRun refused = expectRefused(run, "970031");
        EXPECT_NE(refused.output.find("does not exist"), std::string::npos) << refused.output;
    }
    EXPECT_EQ(readFile(dir_.file("c/a/b.gdb/geodatabase.sqlite")), decoy) << "the decoy is never touched";
    const ProgramRun windows = inDir("write GEODATABASE_FILE 'c\\a\\new.gdb' -i sample.jsonl");
    EXPECT_EQ(windows.status, 0) << "a path in the Windows form has folders: " << windows.output;
    EXPECT_TRUE(fs::is_directory(dir_.file("c/a/new.gdb")));
}

// A geodatabase another writer is still making is in use, not foreign.
TEST_F(DamagedInput, AGeodatabaseBeingMadeIsInUseNotForeign)
{
    shell("mkdir made.gdb && touch made.gdb/geodatabase.sqlite made.gdb/writer.lock");
    const std::string read = "read GEODATABASE_FILE made.gdb";
    expectRefused(read, "901662", "", "flock made.gdb/writer.lock ");
    const ProgramRun held = inDir(read, "flock made.gdb/writer.lock ");
    EXPECT_EQ(held.output.find("901686"), std::string::npos) << held.output;
    EXPECT_NE(held.output.find("being made by another process"), std::string::npos) << held.output;
    // Once its maker is gone it is what it is: no geodatabase.
    expectRefused(read, "901686");
}

// A damaged catalog record is left out of the read with a numbered warning
// naming it, once; the other datasets are read.
TEST_F(DamagedInput, ADamagedCatalogRecordIsLeftOutWithANumberedWarning)
{
    std::ofstream(dir_.file("wells.jsonl"))
        << R"({"feature_type": "wells", "attributes": {"name": "Brunnen Zoë"}, "geometry": null})"
        << "\n";
    const ProgramRun added = inDir("write GEODATABASE_FILE a.gdb -i wells.jsonl");
    ASSERT_EQ(added.status, 0) << added.output;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dir_.file("a.gdb/geodatabase.sqlite").c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db,
                           "DELETE FROM gdb_fields WHERE type = 6 AND dataset = "
                           "(SELECT id FROM gdb_datasets WHERE name = 'wells')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_EQ(sqlite3_changes(db), 1) << "the object ID field goes";
    sqlite3_close(db);

    const ProgramRun read = inDir("read GEODATABASE_FILE a.gdb");
    EXPECT_EQ(read.status, 0) << read.output;
    const std::string warning =
        "WARNING 902468: Dataset `wells' of geodatabase `a.gdb' is left out: it has no object ID field\n";
    const size_t at = read.output.find(warning);
    EXPECT_NE(at, std::string::npos) << read.output;
    EXPECT_EQ(read.output.find(warning, at + 1), std::string::npos) << "named once";
    EXPECT_NE(read.output.find("Zoë Müller"), std::string::npos) << read.output;
    EXPECT_EQ(read.output.find("Brunnen"), std::string::npos) << read.output;
}

}  // namespace
