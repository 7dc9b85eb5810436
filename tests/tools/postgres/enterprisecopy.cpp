// orx-translate into and out of an enterprise geodatabase on the test
// server: the sample file geodatabase copied in and read back, copied out
// into a new file geodatabase, and feature lines of lines and areas written
// straight into it, each reading line for line as the file geodatabase
// reads.
#include "enterprisetranslation.h"

#include "samplegdb.h"

#include <fstream>

namespace {

using EnterpriseCopy = enterprisetest::EnterpriseTranslation;

// Moves data between file and enterprise geodatabases with the translator and compares what each
// side reads back as feature lines. The fixture supplies a scratch database, its login and a
// working directory, so each test starts from its own data. Every comparison goes through
// readLines, which runs the program again to read a dataset into a new file. In this test the
// second copy starts from the result of the first, so a failure on the way in also shows on the
// way out.
TEST_F(EnterpriseCopy, TheSampleIsCopiedInAndOutAndReadsAsTheFileGeodatabase)
{
    const std::string sample = path("sample.gdb");
    ASSERT_EQ(samplegdb::createSampleGeodatabase(sample), "");
    const std::string types = "Inspections Wells";
    // Both sides of each comparison pass through comparableLines, so they are brought into the
    // same form before they are matched.
    const std::string expected = programtest::comparableLines(readLines("GEODATABASE_FILE", sample, types));

    // The options carry the source's format name, because the list of types to read belongs to the
    // reader.
    expectRun(options("GEODATABASE_FILE", types) + "copy GEODATABASE_FILE " + sample + " GEODATABASE_SDE " +
              enterprise());
    programtest::expectSameLines(
        programtest::comparableLines(readLines("GEODATABASE_SDE", enterprise(), types)), expected,
        "copied in");

    const std::string out = path("out.gdb");
    // The enterprise geodatabase is the source now, so the options change to its format name.
    expectRun(options("GEODATABASE_SDE", types) + "copy GEODATABASE_SDE " + enterprise() +
              " GEODATABASE_FILE " + out);
    // Compared with the lines of the original sample, not with those of the first copy, so losses
    // in either step are seen.
    programtest::expectSameLines(programtest::comparableLines(readLines("GEODATABASE_FILE", out, types)),
                                 expected, "copied out");
}

// Asked to, the copy keeps the global IDs of the rows it copies in.
TEST_F(EnterpriseCopy, ACopyThatKeepsGlobalIdsKeepsThem)
{
    const std::string sample = path("sample.gdb");
    ASSERT_EQ(samplegdb::createSampleGeodatabase(sample), "");
    const std::string types = "Inspections Wells";
    // Uses a different preparation from the test above, and again the same one on both sides.
    const std::string expected =
        programtest::withWrittenSubtypeWidths(readLines("GEODATABASE_FILE", sample, types));
    // The extra directive carries the destination's format name, since keeping the ids is up to
    // the writer.
    expectRun(options("GEODATABASE_FILE", types) +
              "--directive GEODATABASE_SDE_PRESERVE_GLOBALID=yes copy "
              "GEODATABASE_FILE " +
              sample + " GEODATABASE_SDE " + enterprise());
    programtest::expectSameLines(
        programtest::withWrittenSubtypeWidths(readLines("GEODATABASE_SDE", enterprise(), types)), expected,
        "copied in");
}

TEST_F(EnterpriseCopy, LinesAndAreasWrittenFromFeatureLinesReadAsInAFileGeodatabase)
{
    const std::string lines = path("shapes.jsonl");
    // Neighbouring string literals join, so each feature becomes one line ended by its "\n". The
    // second road has a typed null for Lanes, and the parcel is a square from 0 to 10 with a hole
    // from 2 to 4 whose ring runs the opposite way round.
    std::ofstream(lines)
        << R"({"feature_type":"Roads","coordinate_system":"EPSG:4326","attributes":{"Name":"Main","Lanes":{"int32":2}},)"
           R"("geometry":{"type":"line","vertices":[[8.5,47.3],[8.6,47.35],[8.7,47.4]]}})"
           "\n"
        << R"({"feature_type":"Roads","coordinate_system":"EPSG:4326","attributes":{"Name":"Side","Lanes":{"null":"int32"}},)"
           R"("geometry":{"type":"line","vertices":[[8.1,47.1],[8.2,47.2]]}})"
           "\n"
        << R"({"feature_type":"Parcels","coordinate_system":"EPSG:4326","attributes":{"Owner":"Zoë"},)"
           R"("geometry":{"type":"donut","outer":{"type":"polygon","boundary":{"type":"line",)"
           R"("vertices":[[0,0],[10,0],[10,10],[0,10],[0,0]]}},"inner":[{"type":"polygon","boundary":)"
           R"({"type":"line","vertices":[[2,2],[2,4],[4,4],[4,2],[2,2]]}}]}})"
           "\n";
    const std::string types = "Roads Parcels";
    const std::string file = path("shapes.gdb");
    // The same input file goes into both kinds of geodatabase, so the file geodatabase provides
    // the expected result.
    expectRun(options("GEODATABASE_FILE", types) + "write GEODATABASE_FILE " + file + " -i " + lines);
    expectRun(options("GEODATABASE_SDE", types) + "write GEODATABASE_SDE " + enterprise() + " -i " + lines);
    // The lines are compared just as they were read, without the preparation that the copy tests
    // need.
    programtest::expectSameLines(readLines("GEODATABASE_SDE", enterprise(), types),
                                 readLines("GEODATABASE_FILE", file, types), "written");
}

}  // namespace
