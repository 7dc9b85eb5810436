// orx-translate into and out of an enterprise geodatabase on the test
// server: the sample file geodatabase copied in and read back, copied out
// into a new file geodatabase, and feature lines of lines and areas written
// straight into it, each reading line for line as the file geodatabase
// reads.
#include "postgrestesting.h"
#include "programrun.h"

#include "samplegdb.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

using programtest::readFile;
using programtest::run;

constexpr const char* kPassword = "Copy-Pass";

class EnterpriseCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        PGTEST_REQUIRE_SERVER();
        database_ = std::make_unique<pgtest::ScratchDatabase>();
        role_ = "copier_" + database_->name();
        ASSERT_EQ(database_->admin().exec("CREATE ROLE " + *aoengine::pgIdentifier(role_) +
                                          " LOGIN SUPERUSER PASSWORD '" + kPassword + "'"),
                  S_OK);
        pgtest::ServerAddress address = pgtest::serverAddress();
        // The login goes in a mapping file only the user can read, not on a
        // command line.
        login_ = path("login.map");
        std::ofstream(login_) << "GEODATABASE_SDE_SERVER " << address.host << "\n"
                              << "GEODATABASE_SDE_INSTANCE " << (address.port.empty() ? "5432" : address.port)
                              << "\n"
                              << "GEODATABASE_SDE_USERID " << role_ << "\n"
                              << "GEODATABASE_SDE_PASSWORD " << kPassword << "\n";
        std::filesystem::permissions(login_, std::filesystem::perms::owner_read |
                                                 std::filesystem::perms::owner_write);
    }
    void TearDown() override
    {
        if (database_) {
            database_.reset();
            (void)pgtest::connect()->exec("DROP ROLE IF EXISTS " + *aoengine::pgIdentifier(role_));
        }
    }

    std::string path(const std::string& name) const { return dir_.file(name); }
    const std::string& enterprise() const { return database_->name(); }

    // The options of every run: the login, domains resolved, the feature
    // types named (an enterprise reader reads only those it is given).
    std::string options(const std::string& format, const std::string& types) const
    {
        return "--mapping-file " + login_ + " --directive " + format + "_RESOLVE_DOMAINS=yes --directive \"" +
               format + "_IDS=" + types + "\" ";
    }
    std::string readLines(const std::string& format, const std::string& dataset, const std::string& types)
    {
        const std::string out = path("read-" + std::to_string(reads_++) + ".jsonl");
        const auto r = run(options(format, types) + "--schema read " + format + " " + dataset + " -o " + out);
        EXPECT_EQ(r.status, 0) << r.output;
        return readFile(out);
    }
    void expectRun(const std::string& arguments)
    {
        const auto r = run(arguments);
        EXPECT_EQ(r.status, 0) << arguments << "\n" << r.output;
        EXPECT_EQ(r.output.find(kPassword), std::string::npos) << "the password is never shown";
    }

    // A new row gets a new global ID, and the writer makes every subtype
    // field a 32-bit integer field: those values compare by form and number.
    static std::string comparable(const std::string& lines)
    {
        static const std::regex globalId(R"re("GlobalID":\{"text":"\{[0-9A-F-]{36}\}")re");
        static const std::regex subtypeWidth(R"re("Category":\{"int16":)re");
        std::string text = std::regex_replace(lines, globalId, R"("GlobalID":{"text":"{new}")");
        return std::regex_replace(text, subtypeWidth, R"("Category":{"int32":)");
    }
    static void expectSameLines(const std::string& actual, const std::string& expected, const char* how)
    {
        EXPECT_FALSE(expected.empty());
        std::istringstream a(actual), e(expected);
        std::string left, right;
        size_t number = 0;
        while (std::getline(e, right)) {
            ++number;
            ASSERT_TRUE(std::getline(a, left)) << how << ": line " << number << " is missing: " << right;
            EXPECT_EQ(left, right) << how << ": line " << number;
        }
        EXPECT_FALSE(std::getline(a, left)) << how << ": a line more: " << left;
    }

    testsupport::TempDir dir_{"enterprisecopy"};
    std::unique_ptr<pgtest::ScratchDatabase> database_;
    std::string role_;
    std::string login_;
    int reads_ = 0;
};

TEST_F(EnterpriseCopy, TheSampleIsCopiedInAndOutAndReadsAsTheFileGeodatabase)
{
    const std::string sample = path("sample.gdb");
    ASSERT_EQ(samplegdb::createSampleGeodatabase(sample), "");
    const std::string types = "Inspections Wells";
    const std::string expected = comparable(readLines("GEODATABASE_FILE", sample, types));

    expectRun(options("GEODATABASE_FILE", types) + "copy GEODATABASE_FILE " + sample + " GEODATABASE_SDE " +
              enterprise());
    expectSameLines(comparable(readLines("GEODATABASE_SDE", enterprise(), types)), expected, "copied in");

    const std::string out = path("out.gdb");
    expectRun(options("GEODATABASE_SDE", types) + "copy GEODATABASE_SDE " + enterprise() +
              " GEODATABASE_FILE " + out);
    expectSameLines(comparable(readLines("GEODATABASE_FILE", out, types)), expected, "copied out");
}

TEST_F(EnterpriseCopy, LinesAndAreasWrittenFromFeatureLinesReadAsInAFileGeodatabase)
{
    const std::string lines = path("shapes.jsonl");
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
    expectRun(options("GEODATABASE_FILE", types) + "write GEODATABASE_FILE " + file + " -i " + lines);
    expectRun(options("GEODATABASE_SDE", types) + "write GEODATABASE_SDE " + enterprise() + " -i " + lines);
    expectSameLines(readLines("GEODATABASE_SDE", enterprise(), types),
                    readLines("GEODATABASE_FILE", file, types), "written");
}

}  // namespace
