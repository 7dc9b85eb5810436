// The reader as orx-translate drives it through libgeodb2.so: a real file
// geodatabase of the engine read into a feature file, with the opening
// message first, the features, and the closing message last; a failed open
// aborts before closing.
#include "commandrun.h"
#include "enginetesting.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace enginetest;

namespace {

namespace fs = std::filesystem;

// The driver of this build, beside the test programs' folder.
std::string driverProgram()
{
    char path[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    const fs::path build =
        fs::path(std::string(path, static_cast<std::size_t>(n))).parent_path() / ".." / ".." / "..";
    const fs::path program = build / "tools" / "orx-translate" / "orx-translate";
    return fs::exists(program) ? fs::canonical(program).string() : std::string();
}

using DriverRun = testsupport::CommandRun;

DriverRun translate(const std::string& arguments)
{
    return testsupport::runCommand(driverProgram() + " " + arguments + " 2>&1 </dev/null");
}

// Position of a message number in the output, npos when absent.
std::size_t where(const DriverRun& run, const char* number)
{
    return run.output.find(std::string(" ") + number + ":");
}

std::vector<std::string> linesOf(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

class TranslationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(driverProgram().empty()) << "orx-translate is not built";
        com::Ptr<IWorkspace> workspace = createWorkspace(dir, "sample.gdb");
        com::Ptr<ITable> owners = createTable(
            workspace, u"Owners",
            fields({field(u"OBJECTID", esriFieldTypeOID), field(u"NAME", esriFieldTypeString, 20)}));
        for (const char16_t* name : {u"a", u"b", u"c"}) {
            com::Ptr<IRow> row;
            ASSERT_EQ(owners->CreateRow(&row), S_OK);
            row->put_Value(1, text(name));
            ASSERT_EQ(row->Store(), S_OK);
        }
        gdb = dir.file("sample.gdb");
        out = dir.file("features.jsonl");
    }

    TempDir dir;
    std::string gdb;
    std::string out;
};

TEST_F(TranslationTest, AFailedOpenAbortsBeforeClosing)
{
    const DriverRun run = translate("read GEODATABASE_FILE " + gdb + " -o " + out +
                                    " --directive GEODATABASE_FILE_FEATURE_READ_MODE=everything");
    EXPECT_EQ(run.status, 1) << run.output;
    const std::size_t opening = where(run, "901690");
    const std::size_t aborting = where(run, "901692");
    const std::size_t closing = where(run, "901691");
    ASSERT_NE(opening, std::string::npos) << run.output;
    ASSERT_NE(aborting, std::string::npos) << run.output;
    ASSERT_NE(closing, std::string::npos) << run.output;
    EXPECT_LT(opening, aborting);
    EXPECT_LT(aborting, closing);
    EXPECT_TRUE(linesOf(out).empty());
}

TEST_F(TranslationTest, FeaturesComeBetweenOpeningAndClosing)
{
    const DriverRun run = translate("read GEODATABASE_FILE " + gdb + " -o " + out);
    // No failure message: the runtime is usable and the whole geodatabase is read.
    EXPECT_EQ(where(run, "402356"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
    ASSERT_EQ(run.status, 0) << run.output;
    const std::size_t opening = where(run, "901690");
    const std::size_t closing = where(run, "901691");
    ASSERT_NE(opening, std::string::npos) << run.output;
    ASSERT_NE(closing, std::string::npos) << run.output;
    EXPECT_LT(opening, closing);
    EXPECT_EQ(where(run, "901692"), std::string::npos) << run.output;
    // The closing message is the last numbered message.
    EXPECT_EQ(run.output.find(": ", closing + 8), std::string::npos) << run.output;
    const std::vector<std::string> features = linesOf(out);
    ASSERT_EQ(features.size(), 3u) << run.output;
    for (const std::string& feature : features)
        EXPECT_NE(feature.find("Owners"), std::string::npos) << feature;
}

}  // namespace
