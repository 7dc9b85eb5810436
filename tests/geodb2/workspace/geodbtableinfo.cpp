// The dataset descriptor over datasets of the engine: kinds, names read
// once, shape fields, coordinate systems, privileges, and the operations it
// refuses.
#include "workspace/geodbtableinfo.h"

#include "workspacetesting.h"

#include "core/geodbspatialreference.h"

#include "core/geodbformattypes.h"
#include "dataset/geodbquery.h"
#include "dataset/igeodbcursor.h"
#include "core/geodbutilitycenter.h"
#include "orx/host/coordsys.h"
#include "orx/host/hostfeature.h"
#include "orx/host/hostsession.h"
#include "orx/orxpluginutil.h"

#include <gtest/gtest.h>

namespace {

using namespace wstest;
using orxhost::HostString;
using orxhost::test::logged;

// Checks the dataset descriptor against real tables, feature classes and relationship classes made
// in a temporary geodatabase. A test makes its datasets through esri, hands one to a
// GeodbTableInfo with setDataset, and then compares the descriptor's answers, the engine calls in
// the COM journal and the records in log. SetUp installs the log and the utility center before a
// descriptor exists, and TearDown lets go of the geodatabase before it gives them back. The
// settings pointer passed to a descriptor matters for searching: with null, createSearchCursor
// refuses.
class TableInfo : public ::testing::Test {
protected:
    void SetUp() override
    {
        ORXPluginStatics::setLogFile(&log);
        createUtilityCenter(&log, &services, &coordSys);
        // This is the reference that TearDown gives back with its one release().
        utilityCenterInstance()->addRef();
        esri = makeGeodatabase(dir.path(), "info.gdb");
    }
    void TearDown() override
    {
        // The geodatabase goes first, while the utility center and the log are still there.
        esri = nullptr;
        if (IGeodbUtilityCenter* center = utilityCenterInstance())
            center->release();
        ORXPluginStatics::reset();
    }

    // Opens feature classes as well as tables, since OpenTable takes both, and asks the result for
    // IDataset. A failed open is recorded without stopping the test, which then goes on with a
    // null dataset.
    com::Ptr<IDataset> open(const char16_t* name)
    {
        com::Ptr<ITable> table;
        EXPECT_EQ(com::Ptr<IFeatureWorkspace>(esri)->OpenTable(com::Bstr(name).get(), &table), S_OK);
        return com::Ptr<IDataset>(table);
    }

    // Declared before the members that take its address, so it is built first and destroyed after
    // them.
    orxhost::HostLogFile log;
    orxhost::HostSession session{&log};
    orxhost::HostPluginServices services{session};
    orxhost::HostCoordSysManager coordSys{&log};
    GeodbReaderSettings settings{&log};
    TempDir dir;
    com::Ptr<IWorkspace> esri;
};

TEST_F(TableInfo, KindsOfTheEngineDatasets)
{
    com::Ptr<ITable> table = makeTable(esri, u"plain");
    com::Ptr<IFeatureClass> points = makePointClass(esri, u"points");
    com::Ptr<IRelationshipClass> relationship = makeRelationship(esri, u"related", table, points);
    // An empty shapeField stands for a dataset without a shape. The question may be put to every
    // kind, and a table or relationship class answers it with an empty name.
    struct Case {
        com::Ptr<IDataset> dataset;
        int32_t kind;
        bool isFeatureClass;
        const char* shapeField;
    } cases[] = {
        {com::Ptr<IDataset>(table), kKindTable, false, ""},
        {com::Ptr<IDataset>(points), kKindPoint, true, "Shape"},
        {com::Ptr<IDataset>(relationship), kKindRelationship, false, ""},
    };
    for (const Case& c : cases) {
        GeodbTableInfo info(HostString(""), &log, &settings);
        info.setDataset(c.dataset);
        EXPECT_EQ(info.getDatasetKind(), c.kind);
        EXPECT_EQ(info.isFeatureClass(), c.isFeatureClass);
        EXPECT_EQ(std::string(info.getShapeFieldName().data()), c.shapeField);
        EXPECT_FALSE(info.getDatasetFlag()) << "the engine's tables are not versioned";
        EXPECT_TRUE(info.isOpen());
    }
    // None of the questions above may leave a record, not even the shape field asked of a plain
    // table.
    EXPECT_EQ(log.records().size(), 0u) << orxhost::test::describe(log);
}

TEST_F(TableInfo, TheNameIsReadOnceAndAGivenNameIsKept)
{
    makeTable(esri, u"roads");
    GeodbTableInfo read(HostString(""), &log, nullptr);
    read.setDataset(open(u"roads"));
    // Cleared after setDataset, so a name read ahead there would make the count below 0. The
    // expected count of 1 thus shows both that the first getName reads the name and that the
    // second one answers from what was kept.
    com::journal().clear();
    EXPECT_EQ(std::string(read.getName().data()), "roads");
    EXPECT_EQ(std::string(read.getName().data()), "roads");
    EXPECT_EQ(com::journal().count("IDataset::get_Name"), 1u);

    // The given name differs from the dataset's own name "roads", so the answer shows which of the
    // two wins.
    GeodbTableInfo given(HostString("as named"), &log, nullptr);
    given.setDataset(open(u"roads"));
    EXPECT_EQ(std::string(given.getName().data()), "as named");
}

TEST_F(TableInfo, CoordinateSystemOfFeatureClassesOnly)
{
    makeTable(esri, u"plain");
    makePointClass(esri, u"points");
    GeodbTableInfo table(HostString(""), &log, &settings);
    table.setDataset(open(u"plain"));
    EXPECT_EQ(table.getCoordSysName().length(), 0u);

    // The engine's classes made without one have an unknown coordinate
    // system: no name, no message.
    GeodbTableInfo points(HostString(""), &log, &settings);
    points.setDataset(open(u"points"));
    EXPECT_EQ(points.getCoordSysName().length(), 0u);
    EXPECT_EQ(log.records().size(), 0u) << orxhost::test::describe(log);
}

TEST_F(TableInfo, RefusedOperationsChangeNothing)
{
    makeTable(esri, u"plain");
    GeodbTableInfo info(HostString("plain"), &log, nullptr);
    info.setDataset(open(u"plain"));
    orxhost::HostFeature feature;
    // Starts as true so that a refusal that wrote false to it would be seen.
    bool ready = true;
    EXPECT_EQ(info.getSchema(feature, ready), 1u);
    EXPECT_EQ(info.getMetadataSchema(feature, ready), 1u);
    EXPECT_EQ(info.getMetadata(feature, ready), 1u);
    EXPECT_TRUE(ready) << "left as it was";
    EXPECT_EQ(info.create(), 1u);
    // A non-null value that is never dereferenced. It makes visible that the refusal itself sets
    // the cursor to null.
    IGeodbCursor* cursor = reinterpret_cast<IGeodbCursor*>(1);
    EXPECT_EQ(info.createInsertCursor(cursor), 1u);
    EXPECT_EQ(cursor, nullptr);
    EXPECT_EQ(info.createUpdateCursor(cursor), 1u);
    EXPECT_EQ(info.createDifferenceCursor(cursor, nullptr), 1u);
    // These three succeed with 0 even for null arguments, unlike the refusals above, which return
    // 1.
    EXPECT_EQ(info.open(nullptr), 0u);
    EXPECT_EQ(info.initializeForReading(nullptr), 0u);
    EXPECT_EQ(info.initializeForWriting(nullptr), 0u);
    EXPECT_FALSE(info.getTableFlag());
    EXPECT_FALSE(info.hasSubFieldList());
    EXPECT_EQ(info.getWhereClause().length(), 0u);
    EXPECT_EQ(info.getAuxiliaryText().length(), 0u);
    EXPECT_TRUE(info.getOIDFieldName().empty());
    EXPECT_EQ(info.getPrivileges(), 15u);
    EXPECT_EQ(std::string(info.getName().data()), "plain");
}

TEST_F(TableInfo, WithoutReaderSettingsThereIsNoSearch)
{
    makeTable(esri, u"plain");
    GeodbTableInfo info(HostString("plain"), &log, nullptr);
    info.setDataset(open(u"plain"));
    IGeodbCursor* cursor = reinterpret_cast<IGeodbCursor*>(1);
    // The query is not looked at: storage of its size stands for it.
    alignas(GeodbQuery) unsigned char query[sizeof(GeodbQuery)] = {};
    // The result is the message number itself and not a plain 1, and the same number is logged as
    // an error.
    EXPECT_EQ(info.createSearchCursor(*reinterpret_cast<GeodbQuery*>(query), VARIANT_FALSE, cursor),
              kUnexpectedObject);
    EXPECT_EQ(cursor, nullptr);
    EXPECT_TRUE(logged(log, kUnexpectedObject, kORXError));
}

TEST_F(TableInfo, SearchesItsTable)
{
    makeTable(esri, u"plain");
    GeodbTableInfo info(HostString("plain"), &log, &settings);
    info.setDataset(open(u"plain"));
    GeodbQuery query(&log, &settings);
    IGeodbCursor* cursor = nullptr;
    // Asserted and not just expected, because the rest of the test depends on searches that work
    // with these settings.
    ASSERT_EQ(info.createSearchCursor(query, VARIANT_FALSE, cursor), 0u) << orxhost::test::describe(log);
    EXPECT_NE(cursor, nullptr);
    // A cursor handed out by a successful search belongs to the caller.
    delete cursor;

    // A failed search is an error, never a table without rows.
    com::faults().arm("ITable::Search", E_FAIL, u"locked");
    // Non-null again, so that the failing call has to clear it. A caller that looks at the pointer
    // alone then cannot use a stale cursor.
    cursor = reinterpret_cast<IGeodbCursor*>(1);
    EXPECT_EQ(info.createSearchCursor(query, VARIANT_FALSE, cursor), kSearchFailed);
    EXPECT_EQ(cursor, nullptr);
    // The message carries the table name, the HRESULT as a signed decimal number and the engine's
    // error text.
    EXPECT_TRUE(logged(log, kSearchFailed, kORXError, {"plain", std::to_string(E_FAIL), "locked"}));
}

}  // namespace
