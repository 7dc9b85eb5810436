// Reads and writes that log an error end with exit status 1, never 0 with
// fewer features: a search the engine refuses, a where clause stopped at the
// engine's time limit, version differences asked of geodatabases that keep
// no versions, an End statement that fails at the close, and global IDs
// that cannot be kept.
#include "programrun.h"

#include "samplegdb.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <fstream>

#include <string>
#include <vector>

namespace {

using programtest::ProgramRun;

// The engine's step limit, short so that a statement without end is stopped
// within the test.
constexpr const char* kShortStepLimit = "AOENGINE_STEP_TIME_LIMIT_MS=300 ";

ProgramRun translate(const std::string& arguments)
{
    return programtest::runCommand(std::string(kShortStepLimit) + ORX_TRANSLATE_PROGRAM + " " + arguments +
                                   " 2>&1 </dev/null");
}

class FailedRuns : public ::testing::Test {
protected:
    void SetUp() override
    {
        sample = dir.file("sample.gdb");
        ASSERT_EQ(samplegdb::createSampleGeodatabase(sample), "");
        mobile = dir.file("sample.geodatabase");
        const ProgramRun copied =
            translate("copy GEODATABASE_FILE " + sample + " ESRI_MOBILE_GEODATABASE " + mobile);
        ASSERT_EQ(copied.status, 0) << copied.output;
    }

    testsupport::TempDir dir{"failedruns"};
    std::string sample;
    std::string mobile;
};

TEST_F(FailedRuns, AReadThatLogsAnErrorFails)
{
    const struct {
        const char* why;
        const char* directive;  // after the format name
        const char* error;      // the numbered error line
    } cases[] = {
        {"a column that is not there", "_WHERE=nosuch > 1", "ERROR   901722"},
        {"a where clause without end",
         "_WHERE=OBJECTID IN (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT x FROM c)",
         "ERROR   402470"},
        {"version differences", "_READ_VERSION_DIFFERENCES=yes", "ERROR   402471"},
        {"an End statement that fails", "_END_SQL{0}=UPDATE nothing SET x = 1", "ERROR   402355"},
    };
    for (const auto& [format, dataset] : {std::pair<std::string, std::string>{"GEODATABASE_FILE", sample},
                                          {"ESRI_MOBILE_GEODATABASE", mobile}}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(format + ": " + c.why);
            const std::string out = dir.file("out.jsonl");
            const ProgramRun r = translate("--directive \"" + format + c.directive + "\" read " + format +
                                           " " + dataset + " -o " + out);
            EXPECT_EQ(r.status, 1) << r.output;
            EXPECT_NE(r.output.find(c.error), std::string::npos) << r.output;
        }
    }
}

// A writer that logs an error fails the run too: a second copy that keeps
// the global IDs the first copy kept cannot store a row with one of them,
// and leaves the target as it was.
TEST_F(FailedRuns, AWriteThatLogsAnErrorFails)
{
    const std::string target = dir.file("kept.gdb");
    const std::string keep = "--directive GEODATABASE_FILE_PRESERVE_GLOBALID=yes ";
    const ProgramRun first =
        translate(keep + "copy GEODATABASE_FILE " + sample + " GEODATABASE_FILE " + target);
    ASSERT_EQ(first.status, 0) << first.output;
    const std::string before = dir.file("before.jsonl");
    ASSERT_EQ(translate("read GEODATABASE_FILE " + target + " -o " + before).status, 0);

    const ProgramRun again =
        translate(keep + "copy GEODATABASE_FILE " + sample + " GEODATABASE_FILE " + target);
    EXPECT_EQ(again.status, 1) << again.output;
    EXPECT_NE(again.output.find("ERROR   "), std::string::npos) << again.output;
    const std::string after = dir.file("after.jsonl");
    ASSERT_EQ(translate("read GEODATABASE_FILE " + target + " -o " + after).status, 0);
    EXPECT_EQ(programtest::readFile(after), programtest::readFile(before));
}

// A coordinate system the host's service refuses fails the write with the
// plug-in's own error, said once for the name however many features carry
// it, after the service's warning; no feature class is left behind.
TEST_F(FailedRuns, ACoordinateSystemTheHostRefusesFailsTheWriteWithItsError)
{
    const std::string input = dir.file("unknown.jsonl");
    std::string lines;
    for (const char* name : {"Brunnen S\u00fcd", "W2"})
        lines += std::string(R"({"feature_type": "Wells", "coordinate_system": "EPSG:999999", )") +
                 R"("attributes": {"Name": ")" + name +
                 R"("}, "geometry": {"type": "point", "x": 1, "y": 2, "z": 3}})" + "\n";
    std::ofstream(input) << lines;
    const std::string target = dir.file("unknown.gdb");
    const ProgramRun r = translate("write GEODATABASE_FILE " + target + " -i " + input);
    EXPECT_EQ(r.status, 1) << r.output;
    const std::string error =
        "ERROR   902472: `Wells': the host's coordinate-system service refused to give the "
        "coordinate system `EPSG:999999' as ESRI text";
    const std::size_t at = r.output.find(error);
    EXPECT_NE(at, std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("ERROR   902472", at + 1), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("WARNING 970040"), std::string::npos) << r.output;
    const std::string out = dir.file("unknown-read.jsonl");
    const ProgramRun read = translate("read GEODATABASE_FILE " + target + " -o " + out);
    EXPECT_EQ(read.status, 0) << read.output;
    EXPECT_EQ(programtest::readFile(out), "");
}

}  // namespace
