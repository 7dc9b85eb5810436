// The writer as the host drives it: open on a geodatabase it creates, the
// directives it refuses, the transaction calls, close with and without an
// abort, a close that fails and is tried again, and the spatial domain of
// sorted features.
#include "core/geodbwriter.h"

#include "enginetesting.h"

#include "core/geodbentrypoints.h"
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

// Drives a writer through the entry points and judges it by its return codes and the numbers of
// the messages it logs. A test loads its directives first, then creates the writer and opens it on
// a path in a temporary directory, because the writer is given the mapping file when it is
// created. The keyword names the writer and also prefixes its directives, so the line "_END_SQL{0}
// ..." is loaded as "GEODB_OUT_END_SQL{0} ...".
constexpr const char* kKeyword = "GEODB_OUT";

class WriterTest : public ::testing::Test {
protected:
    // The services have to be in place before a test creates its first writer.
    void SetUp() override
    {
        ORX_initialize(&services);
        gdb = dir.file("out.gdb");
    }
    // The order matters: the writers are destroyed while the services are still set, and the
    // workspace factory goes last, when no writer is left that could use it. The next test then
    // starts without a factory from this one.
    void TearDown() override
    {
        for (IORXWriter*& writer : writers)
            ORX_destroyWriter(writer);
        ORX_initialize(nullptr);
        GeodbWorkspaceFactory::destroyForTesting();
    }

    // Each line must start with its underscore, as the keyword is put directly in front of it. A
    // text that does not load ends only this helper, not the test that called it.
    void directives(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const std::string& line : lines)
            text += std::string(kKeyword) + line + "\n";
        ASSERT_TRUE(mapping.loadText(text)) << mapping.lastError();
    }

    // The writer stays in the fixture's list until TearDown, so the returned reference holds for
    // the whole test and the test must not destroy it. The cast relies on the entry point making a
    // GeodbWriter.
    GeodbWriter& create(const char* formatTypeName = "GEODATABASE_FILE")
    {
        IORXWriter* writer = nullptr;
        EXPECT_EQ(ORX_createWriter(&log, &mapping, nullptr, &writer, formatTypeName, kKeyword), 0u);
        writers.push_back(writer);
        return *static_cast<GeodbWriter*>(writer);
    }

    enginetest::TempDir dir;
    std::string gdb;
    // Declared ahead of the session and the mapping file because both are built with its address,
    // and members are initialised in the order of their declaration. The services in turn need the
    // session.
    HostLogFile log;
    orxhost::HostSession session{&log};
    orxhost::HostPluginServices services{session};
    orxhost::HostMappingFile mapping{&log};
    std::vector<IORXWriter*> writers;
};

TEST_F(WriterTest, DisplayNamesFollowTheExactTypeName)
{
    // The type name is compared with its case, so the lower-case mobile name falls back to the
    // general display name.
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
    // This commit is reported as number 1, which is why the close below reports its own as number
    // 2.
    EXPECT_EQ(writer.commitTransaction(), 0u);
    EXPECT_TRUE(logged(log, kTransactionCommitted, kORXInform, {"1"}));

    EXPECT_EQ(writer.close(), 0u);
    EXPECT_TRUE(logged(log, kLastTransactionCommitted, kORXInform, {"2"}));
    EXPECT_TRUE(logged(log, kWriterClosing, kORXInform, {"Esri Geodatabase"}));
    // From here on this local hides the logged function, so the rest of the test can only use
    // loggedNumber. The count shows that a second close succeeds without adding a record, and so
    // without a second commit message.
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
    // An abort is not an error: it and the close both return 0. What differs is the log, which
    // must tell of the rollback and must not hold the message of a last commit.
    EXPECT_EQ(writer.abort(), 0u);
    EXPECT_EQ(writer.close(), 0u);
    EXPECT_TRUE(logged(log, kTransactionRolledBack, kORXInform, {"1", "0", "TRANSACTION"}));
    EXPECT_EQ(log.count(kLastTransactionCommitted), 0u);
    EXPECT_TRUE(loggedNumber(log, kWriterClosing, kORXInform));
}

TEST_F(WriterTest, AFailedCloseIsNeitherCommittedLaterNorReportedAsSuccess)
{
    // The statement names a table this test never creates, so the open succeeds and the failure
    // comes only while the close is finishing.
    directives({"_END_SQL{0} UPDATE nothing SET x = 1"});
    GeodbWriter& writer = create();
    ASSERT_EQ(writer.open(gdb.c_str()), 0u) << orxhost::test::describe(log);
    EXPECT_EQ(writer.close(), kFinishingFailed);
    // The failed close turns the writer to rolling back, so that trying again cannot commit what
    // was left. The second close repeats the failure code, unlike a second close after a success,
    // which returns 0.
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
        // Replaces the content so that directives of the previous case do not add up. The object
        // keeps its address, which matters because the writers of earlier cases were given it and
        // live until TearDown.
        mapping = orxhost::HostMappingFile(&log);
        directives(c.lines);
        // Cleared after loading, so the refusal found below comes from creating or opening this
        // case's writer.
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
    // Only the first two numbers of a box are used, as the x and y of a point. Two points are
    // needed to span an extent, here from 0, 0 to 100, 50.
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
    // The message about sorting is given once for the writer, not once for each of the two
    // features.
    EXPECT_EQ(log.count(kSortingFeatures), 1u);
    EXPECT_EQ(writer.sortedExtent().minX, 0.0);
    EXPECT_EQ(writer.sortedExtent().maxY, 50.0);
    log.clear();
    writer.computeSpatialDomain();
    // The values are compared as logged text, so a change in the number format, such as 10000000
    // for 1e+07, fails here as well as a change in the computation.
    EXPECT_TRUE(logged(log, kSpatialDomainComputed, kORXInform,
                       {"-1", "-1", "-20000", "1e+07", "10000", "0.838860798828125"}))
        << orxhost::test::describe(log);
}

}  // namespace
