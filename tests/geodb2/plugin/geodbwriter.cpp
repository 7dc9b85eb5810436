// The writer as the host drives it: open on a geodatabase it creates, the
// directives it refuses, the transaction calls, close with and without an
// abort, a close that fails and is tried again, and the spatial domain of
// sorted features.
#include "plugin/geodbwriter.h"

#include "enginetesting.h"

#include "plugin/geodbentrypoints.h"
#include "core/writersettings.h"
#include "workspace/geodbworkspacefactory.h"

#include "orx/host/hostfeature.h"
#include "orx/host/hostlogfile.h"
#include "orx/host/hostmappingfile.h"
#include "orx/host/hostsession.h"
#include "orx/host/hosttest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using orxhost::HostLogFile;
using orxhost::test::logged;
using orxhost::test::loggedNumber;

constexpr const char* kKeyword = "GEODB_OUT";

class WriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ORX_initialize(&services);
        gdb = dir.file("out.gdb");
    }
    void TearDown() override
    {
        for (IORXWriter*& writer : writers)
            ORX_destroyWriter(writer);
        ORX_initialize(nullptr);
        GeodbWorkspaceFactory::destroyForTesting();
    }

    void directives(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const std::string& line : lines)
            text += std::string(kKeyword) + line + "\n";
        ASSERT_TRUE(mapping.loadText(text)) << mapping.lastError();
    }

    GeodbWriter& create(const char* formatTypeName = "GEODATABASE_FILE")
    {
        IORXWriter* writer = nullptr;
        EXPECT_EQ(ORX_createWriter(&log, &mapping, nullptr, &writer, formatTypeName, kKeyword), 0u);
        writers.push_back(writer);
        return *static_cast<GeodbWriter*>(writer);
    }

    enginetest::TempDir dir;
    std::string gdb;
    HostLogFile log;
    orxhost::HostSession session{&log};
    orxhost::HostPluginServices services{session};
    orxhost::HostMappingFile mapping{&log};
    std::vector<IORXWriter*> writers;
};

TEST_F(WriterTest, DisplayNamesFollowTheExactTypeName)
{
    const struct {
        const char* type;
        const char* name;
    } cases[] = {{"GEODATABASE_FILE", "Esri Geodatabase"},
                 {"ESRI_MOBILE_GEODATABASE", "Esri Mobile Geodatabase"},
                 {"esri_mobile_geodatabase", "Esri Geodatabase"},
                 {"ESRI_KNOWLEDGE_GRAPH", "Esri Knowledge"}};
    for (const auto& c : cases)
        EXPECT_EQ(GeodbWriter(c.type, kKeyword).displayName().toUtf8(), c.name);
}

TEST_F(WriterTest, OpenCreatesTheGeodatabaseAndCloseCommitsOnce)
{
    GeodbWriter& writer = create();
    ASSERT_EQ(writer.open(gdb.c_str()), 0u) << orxhost::test::describe(log);
    EXPECT_TRUE(std::filesystem::is_directory(gdb));
    EXPECT_TRUE(loggedNumber(log, kWritingInTransactions, kORXInform));
    EXPECT_FALSE(writer.rollsBack());
    EXPECT_EQ(writer.startTransaction(), 0u);
    EXPECT_EQ(writer.startTransaction(), 1u);  // one is open already
    EXPECT_TRUE(logged(log, kTransactionAlreadyOpen, kORXError, {"0"}));
    EXPECT_EQ(writer.commitTransaction(), 0u);
    EXPECT_TRUE(logged(log, kTransactionCommitted, kORXInform, {"1"}));

    EXPECT_EQ(writer.close(), 0u);
    EXPECT_TRUE(logged(log, kLastTransactionCommitted, kORXInform, {"2"}));
    EXPECT_TRUE(logged(log, kWriterClosing, kORXInform, {"Esri Geodatabase"}));
    const std::size_t logged = log.records().size();
    EXPECT_EQ(writer.close(), 0u);
    EXPECT_EQ(log.records().size(), logged);
    // After the close there is no write context to ask.
    EXPECT_EQ(writer.commitTransaction(), 1u);
    EXPECT_TRUE(loggedNumber(log, kNoWriteContext, kORXError));
}

TEST_F(WriterTest, AnAbortRollsBackAndTheCloseStillSaysSo)
{
    GeodbWriter& writer = create();
    ASSERT_EQ(writer.open(gdb.c_str()), 0u) << orxhost::test::describe(log);
    EXPECT_EQ(writer.abort(), 0u);
    EXPECT_EQ(writer.close(), 0u);
    EXPECT_TRUE(logged(log, kTransactionRolledBack, kORXInform, {"1", "0", "TRANSACTION"}));
    EXPECT_EQ(log.count(kLastTransactionCommitted), 0u);
    EXPECT_TRUE(loggedNumber(log, kWriterClosing, kORXInform));
}

TEST_F(WriterTest, AFailedCloseIsNeitherCommittedLaterNorReportedAsSuccess)
{
    directives({"_END_SQL{0} UPDATE nothing SET x = 1"});
    GeodbWriter& writer = create();
    ASSERT_EQ(writer.open(gdb.c_str()), 0u) << orxhost::test::describe(log);
    EXPECT_EQ(writer.close(), kFinishingFailed);
    EXPECT_TRUE(writer.rollsBack());
    EXPECT_EQ(writer.close(), kFinishingFailed);
    EXPECT_EQ(log.count(kWriterClosing), 0u);
}

TEST_F(WriterTest, RefusedDirectivesFailTheOpen)
{
    const struct {
        std::vector<std::string> lines;
        uint32_t message;
    } cases[] = {
        {{"_USE_UPPER_CASE_NAMES yes"}, kUpperCaseNamesRefused},
        {{"_IGNORE_FAILED_FEATURE_ENTRY yes", "_MAX_NUMBER_FAILED_FEATURES -2"}, kBadMaxFailedFeatures},
        {{"_TRANSACTION_TYPE SOMETIMES"}, kUnknownTransactionType}};
    for (const auto& c : cases) {
        mapping = orxhost::HostMappingFile(&log);
        directives(c.lines);
        log.clear();
        GeodbWriter& writer = create();
        EXPECT_EQ(writer.open(gdb.c_str()), 1u);
        EXPECT_TRUE(loggedNumber(log, c.message, kORXError)) << orxhost::test::describe(log);
    }
}

TEST_F(WriterTest, FeaturesOfUndefinedTypesFailWithTheirMessage)
{
    GeodbWriter& writer = create();
    ASSERT_EQ(writer.open(gdb.c_str()), 0u) << orxhost::test::describe(log);
    orxhost::HostFeature feature;
    feature.setFeatureType("nowhere");
    EXPECT_EQ(writer.write(feature), 1u);
    EXPECT_TRUE(logged(log, kNoDefinition, kORXError, {"Esri Geodatabase", "nowhere"}));
    // The type's preparation is not tried again for its next feature.
    log.clear();
    (void)writer.write(feature);  // what the second feature meets is the table road's
    EXPECT_EQ(log.count(kNoDefinition), 0u);
}

TEST_F(WriterTest, TheSpatialDomainOfSortedFeaturesIsComputedFromTheirExtent)
{
    GeodbWriter& writer = create();
    ASSERT_EQ(writer.open(gdb.c_str()), 0u) << orxhost::test::describe(log);
    for (const auto& box : {std::vector<double>{0, 0, 0, 0}, {100, 50, 100, 50}}) {
        orxhost::HostFeature feature;
        feature.setFeatureType("points");
        feature.setGeometryType(kORXFeaturePoint);
        feature.setDimension(2);
        feature.addCoordinate(box[0], box[1], 0);
        // Without a sorting pipeline the feature is refused, but the extent
        // grows all the same.
        EXPECT_EQ(writer.queueForSorting(feature), kNoRelationshipPipeline);
    }
    EXPECT_EQ(log.count(kSortingFeatures), 1u);
    EXPECT_EQ(writer.sortedExtent().minX, 0.0);
    EXPECT_EQ(writer.sortedExtent().maxY, 50.0);
    log.clear();
    writer.computeSpatialDomain();
    EXPECT_TRUE(logged(log, kSpatialDomainComputed, kORXInform,
                       {"-1", "-1", "-20000", "1e+07", "10000", "0.838860798828125"}))
        << orxhost::test::describe(log);
}

// The features dumped to the log at a severity.
std::size_t dumps(const HostLogFile& log, int32_t severity)
{
    std::size_t count = 0;
    for (const orxhost::LogRecord& r : log.records())
        count += r.kind == orxhost::LogRecord::kFeature && r.severity == severity ? 1 : 0;
    return count;
}

TEST_F(WriterTest, FailedFeaturesFailTheWriteOrAreCountedOrRecorded)
{
    struct Case {
        std::vector<std::string> lines;
        std::vector<uint32_t> statuses;  // of the writes: a good one, then bad ones
        std::size_t errorDumps, warningDumps;
        bool summary, recorded;
    } cases[] = {
        {{}, {0, 1}, 1, 0, false, false},
        {{"_IGNORE_FAILED_FEATURE_ENTRY yes", "_MAX_NUMBER_FAILED_FEATURES 2"},
         {0, 0, 0, 1},
         1,
         1,
         true,
         false},
        {{"_IGNORE_FAILED_FEATURE_ENTRY yes", "_DUMP_FAILED_FEATURES yes",
          "_FFS_DUMP_FILE " + dir.file("bad.ffs")},
         {0, 0, 0, 0},
         0,
         0,
         false,
         true},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(run);
        mapping = orxhost::HostMappingFile(&log);
        std::vector<std::string> lines = c.lines;
        lines.push_back("_DEF roads geodb_type geodb_table lanes integer");
        directives(lines);
        log.clear();
        const std::string target = dir.file("f" + std::to_string(run++) + ".gdb");
        GeodbWriter& writer = create();
        ASSERT_EQ(writer.open(target.c_str()), 0u) << orxhost::test::describe(log);
        for (std::size_t i = 0; i < c.statuses.size(); ++i) {
            orxhost::HostFeature feature;
            feature.setFeatureType("roads");
            if (i == 0)
                feature.setAttributeInt("lanes", 2);
            else
                feature.setAttribute("lanes", "many");
            EXPECT_EQ(writer.write(feature), c.statuses[i]) << i << orxhost::test::describe(log);
        }
        EXPECT_EQ(writer.close(), 0u) << orxhost::test::describe(log);
        EXPECT_EQ(dumps(log, kORXError), c.errorDumps);
        EXPECT_EQ(dumps(log, kORXWarning), c.warningDumps);
        EXPECT_EQ(log.count(kRejectedFeatureCount) > 0, c.summary);
        if (c.summary) {
            EXPECT_TRUE(logged(log, kRejectedFeatureCount, kORXWarning, {"roads", "2"}));
            EXPECT_TRUE(loggedNumber(log, kTooManyFailedFeatures, kORXError));
        }
        EXPECT_EQ(std::filesystem::exists(dir.file("bad.ffs")), c.recorded);
    }
}

TEST_F(WriterTest, RowsWithRelationshipsMapTheirSourceIdsToTheStoredOnes)
{
    directives({"_DEF roads geodb_type geodb_table lanes integer"});
    GeodbWriter& writer = create();
    ASSERT_EQ(writer.open(gdb.c_str()), 0u) << orxhost::test::describe(log);
    for (int64_t source : {int64_t(7), int64_t(5000000000), int64_t(7)}) {
        orxhost::HostFeature feature;
        feature.setFeatureType("roads");
        feature.setAttributeInt("lanes", 1);
        feature.setAttribute("geodb_feature_has_relationships", "yes");
        feature.setAttributeInt64("geodb_oid", source);
        ASSERT_EQ(writer.write(feature), 0u) << orxhost::test::describe(log);
    }
    const GeodbWriter::OidMap* map = writer.oidMapOf("roads");
    ASSERT_NE(map, nullptr);
    // 64-bit source IDs are kept whole; the later row of one ID wins.
    ASSERT_NE(map->lookup(5000000000), nullptr);
    EXPECT_EQ(*map->lookup(5000000000), 2);
    EXPECT_EQ(*map->lookup(7), 3);
    EXPECT_EQ(writer.close(), 0u);
}

}  // namespace
