// The workspaces of local geodatabases: compacting at the end of the work,
// and the personal kind's own spatial domain.
#include "workspace/geodblocalworkspace.h"

#include "workspacetesting.h"

#include <gtest/gtest.h>

namespace {

using namespace wstest;
using orxhost::HostString;
using orxhost::test::logged;
using orxhost::test::loggedNumber;

// A local workspace whose compacting switch a test sets itself (writing,
// which reads the switch, is not there yet).
class CompactingWorkspace final : public GeodbLocalWorkspace {
public:
    using GeodbLocalWorkspace::GeodbLocalWorkspace;
    bool needsFeatureTypeSorting() override { return false; }
    uint32_t setSpatialDomain(double, double, double, double, double, double) override { return 1; }
    // This text comes back as the parameter of the kCompacted message.
    const char* getKindName() const override { return "File"; }
    // Sets the inherited switch directly. It is called between open and close, since close is what
    // acts on it.
    void compactAtEnd() { compressAtEnd_ = 1; }
};

class LocalWorkspace : public ::testing::Test {
protected:
    void SetUp() override { esri = makeGeodatabase(dir.path(), "c.gdb"); }
    // Lets go of the geodatabase while its directory still exists.
    void TearDown() override { esri = nullptr; }
    TempDir dir;
    orxhost::HostLogFile log;
    com::Ptr<IWorkspace> esri;
};

TEST_F(LocalWorkspace, CompactingAtTheEndIsReportedAndNeverFailsTheClose)
{
    struct Case {
        const char* fault;
        HRESULT hr;
        uint32_t message;
        int32_t severity;
    } cases[] = {
        {nullptr, S_OK, kCompacted, kORXInform},
        {"IDatabaseCompact::Compact", E_FAIL, kCompactFailed, kORXWarning},
    };
    for (const Case& c : cases) {
        // Both values are tried because aborted work is compacted as well, and close returns 0
        // either way.
        for (uint32_t aborted : {0u, 1u}) {
            log.clear();
            // Each pass needs a new workspace, because one that has compacted does not do so
            // again.
            CompactingWorkspace workspace(nullptr, &log, nullptr, HostString("GEODATABASE_FILE"),
                                          HostString("GEODB"));
            ASSERT_EQ(workspace.open(esri), 0u);
            workspace.compactAtEnd();
            // The fault is armed after the open so that only the close can meet it; the row
            // without a fault lets compacting succeed.
            if (c.fault)
                com::faults().arm(c.fault, c.hr, u"the store is busy");
            EXPECT_EQ(workspace.close(aborted), 0u);
            // Disarmed at once, so that nothing is left for the second close or the next pass.
            com::faults().reset();
            EXPECT_TRUE(loggedNumber(log, c.message, c.severity)) << orxhost::test::describe(log);
            if (c.message == kCompacted) {
                EXPECT_TRUE(logged(log, kCompacted, kORXInform, {"File"}));
            } else {
                // The first parameter is the HRESULT as a signed decimal number, -2147467259 for
                // E_FAIL.
                EXPECT_EQ(log.messages(kCompactFailed).front()->params.front(), std::to_string(c.hr));
            }
            // Only once.
            EXPECT_EQ(workspace.close(aborted), 0u);
            EXPECT_EQ(log.count(c.message), 1u);
        }
    }
}

TEST_F(LocalWorkspace, AWorkspaceThatCannotCompactOnlyWarns)
{
    CompactingWorkspace workspace(nullptr, &log, nullptr, HostString("GEODATABASE_FILE"),
                                  HostString("GEODB"));
    // Opening without a geodatabase succeeds, so the lack of anything to compact shows only at the
    // close. It is then reported as kCompactError, not as kCompactFailed, which belongs to a
    // compact call that was made and failed.
    ASSERT_EQ(workspace.open(nullptr), 0u);
    workspace.compactAtEnd();
    EXPECT_EQ(workspace.close(0), 0u);
    EXPECT_TRUE(logged(log, kCompactError, kORXWarning));
}

TEST_F(LocalWorkspace, NoCompactingUnlessAsked)
{
    CompactingWorkspace workspace(nullptr, &log, nullptr, HostString("GEODATABASE_FILE"),
                                  HostString("GEODB"));
    ASSERT_EQ(workspace.open(esri), 0u);
    // Drops the calls made by the open, so the count below covers the close alone.
    com::journal().clear();
    EXPECT_EQ(workspace.close(0), 0u);
    EXPECT_EQ(com::journal().count("IDatabaseCompact::Compact"), 0u);
    // The log is not cleared in this test, so the open has to be silent as well.
    EXPECT_EQ(log.records().size(), 0u);
}

TEST(PersonalWorkspace, KeepsTheWritersSpatialDomain)
{
    orxhost::HostLogFile log;
    GeodbWriterSettings writer(&log);
    GeodbMDBWorkspace workspace(nullptr, &log, nullptr, HostString("GEODATABASE_MDB"), HostString("GEODB"));
    EXPECT_EQ(workspace.setSpatialDomain(1, 2, 3, 4, 5, 6), 1u) << "no writer yet";
    // Beginning to write without an open geodatabase fails, but hands over
    // the settings first.
    EXPECT_EQ(workspace.beginWriting(&writer), 1u);
    // A grid size of 0.0 counts as not set, which lets the next call fill it in.
    writer.spatialDomain.gridSize1 = 0.0;
    // The arguments are the x, y and z origins, the XY scale, the Z scale and the grid size, in
    // that order; 1 to 6 are distinct so that a swapped pair would show.
    EXPECT_EQ(workspace.setSpatialDomain(1, 2, 3, 4, 5, 6), 0u);
    EXPECT_EQ(writer.spatialDomain.xOrigin, 1.0);
    EXPECT_EQ(writer.spatialDomain.yOrigin, 2.0);
    EXPECT_EQ(writer.spatialDomain.zOrigin, 3.0);
    EXPECT_EQ(writer.spatialDomain.xyScale, 4.0);
    EXPECT_EQ(writer.spatialDomain.zScale, 5.0);
    EXPECT_EQ(writer.spatialDomain.gridSize1, 6.0);
    // A grid size once set stays.
    EXPECT_EQ(workspace.setSpatialDomain(7, 8, 9, 10, 11, 12), 0u);
    EXPECT_EQ(writer.spatialDomain.xOrigin, 7.0);
    // The second call replaced the origin, 1 by 7, but left the grid size at 6 instead of taking
    // its 12.
    EXPECT_EQ(writer.spatialDomain.gridSize1, 6.0);
    // A scale given as 0.0 alone does not ask for sorting.
    writer.spatialDomain.xyScale = 0.0;
    writer.releaseMajor = 9;
    writer.releaseMinor = 1;
    EXPECT_FALSE(workspace.needsFeatureTypeSorting());
}

}  // namespace
