// The proxy interface over real tables of the engine: wrapping tables and
// field lists, searching a table, a feature layer and the two other search
// sources within an envelope, the failures of sources without a table, and
// the utility centre the managers share with readers.
#include "plugin/geodbproxymanager.h"

#include "enginetesting.h"

#include "core/geodbutilitycenter.h"
#include "core/readersettings.h"
#include "dataset/geodbsearchsources.h"
#include "dataset/igeodbcursor.h"
#include "dataset/igeodbfields.h"
#include "dataset/igeodbtable.h"

#include "com/comerror.h"
#include "com/fault.h"
#include "com/object.h"
#include "orx/host/hostfeature.h"
#include "orx/host/hostlogfile.h"
#include "orx/host/hostsession.h"
#include "orx/host/hosttest.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace enginetest;

namespace {

using orxhost::HostFeature;
using orxhost::HostLogFile;
using orxhost::test::logged;

// A search source of another module over an engine table: it searches the
// table and tells which table it is.
struct TableSource
    : com::Object<TableSource, ISelectionSearchSource, ITableSearchSource, ISearchSourceTable> {
    explicit TableSource(com::Ptr<ITable> t) : table(std::move(t)) {}
    HRESULT Search(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override
    {
        // The table's result is passed on unchanged, so a fault armed on ITable::Search looks like
        // a refusal by the source itself.
        return table->Search(filter, recycling, cursor);
    }
    HRESULT get_Table(ITable** out) override
    {
        // Tests arm this name to make the call fail before the out parameter is written.
        COM_FAULT_POINT("ISearchSourceTable::get_Table");
        *out = table.GetInterfacePtr();
        // The caller receives a reference of its own and releases it, independent of the one held
        // by this source.
        if (*out)
            (*out)->AddRef();
        return S_OK;
    }
    com::Ptr<ITable> table;
};

// A map-engine feature layer over an engine feature class.
struct FeatureLayer : com::Object<FeatureLayer, IMEFeatureLayer, IFeatureLayerClassSource> {
    explicit FeatureLayer(com::Ptr<IFeatureClass> c, bool tellsItsClass = true)
        : featureClass(std::move(c)), tells(tellsItsClass)
    {
    }
    HRESULT SearchFeatures(IQueryFilter* filter, VARIANT_BOOL recycling, IFeatureCursor** cursor) override
    {
        // The count goes up before the comparison and includes refused searches. With refuseFrom
        // at 2, the first search runs and the second returns E_FAIL.
        if (++searches >= refuseFrom)
            return E_FAIL;
        return featureClass->Search(filter, recycling, cursor);
    }
    HRESULT get_FeatureClass(IFeatureClass** out) override
    {
        *out = tells ? featureClass.GetInterfacePtr() : nullptr;
        // With tells set to false the caller gets S_OK and a null class, so success alone does not
        // prove there is a class.
        if (*out)
            (*out)->AddRef();
        return S_OK;
    }
    com::Ptr<IFeatureClass> featureClass;
    bool tells;
    int searches = 0;
    int refuseFrom = 1000;  // the search from which on the layer refuses
};

// Each test gets its own geodatabase with three wells: depth 100 at (1, 1), 200 at (5, 5) and 300
// at (20, 20). The envelope tests pick wells by these positions and recognise them by depth.
class ProxyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        workspace = createWorkspace(dir, "proxy.gdb");
        wells = createFeatureClass(
            workspace, u"Wells",
            fields({field(u"OBJECTID", esriFieldTypeOID), field(u"DEPTH", esriFieldTypeInteger),
                    geometryField(u"Shape", esriGeometryPoint)}));
        // Cursor and buffer are local to the set-up, so both are released before a test starts to
        // search.
        com::Ptr<IFeatureCursor> cursor;
        ASSERT_EQ(wells->Insert(VARIANT_TRUE, &cursor), S_OK);
        com::Ptr<IFeatureBuffer> buffer;
        ASSERT_EQ(wells->CreateFeatureBuffer(&buffer), S_OK);
        int depth = 100;
        for (auto [x, y] : std::vector<std::pair<double, double>>{{1, 1}, {5, 5}, {20, 20}}) {
            // One buffer serves all three inserts. Shape and depth are both overwritten in each
            // round, so nothing is left from the well before.
            buffer->putref_Shape(com::Ptr<IGeometry>(point(x, y)));
            // Index 1 is DEPTH in the field list above, as OBJECTID takes index 0.
            buffer->put_Value(1, com::Variant(static_cast<int32_t>(depth)));
            ASSERT_EQ(cursor->InsertFeature(buffer, nullptr), S_OK);
            depth += 100;
        }
        // Writes out what the insert cursor may still hold back, so that the searches find all
        // three wells.
        ASSERT_EQ(cursor->Flush(), S_OK);
        manager = gdbCreateGeodbProxyManager(&services, nullptr, nullptr, &log, &settings);
        ASSERT_NE(manager, nullptr);
    }
    void TearDown() override
    {
        // The manager is passed by reference and comes back null. It was the last user of the
        // utility centre, which must be gone as well.
        gdbDeleteGeodbProxyManager(manager);
        EXPECT_EQ(manager, nullptr);
        EXPECT_EQ(utilityCenterInstance(), nullptr);
    }

    // The depths of the features a cursor reads; the cursor is deleted.
    std::vector<std::string> depths(IGeodbCursor*& cursor)
    {
        std::vector<std::string> found;
        // Stops after 100 reads, so a cursor that never reports its end fails the comparison
        // instead of hanging the test.
        for (int guard = 0; cursor && guard < 100; ++guard) {
            HostFeature feature;
            bool got = false, end = false;
            // A failed read ends the loop just as the end of the data does, so it shows up as a
            // shorter list.
            if (cursor->readNextFeature(feature, got, end) || end)
                break;
            // A read can succeed without delivering a feature; such a round is skipped and the
            // next read goes on.
            if (got) {
                ORXObsoleteStringImp value;
                feature.getAttribute("DEPTH", value);
                found.push_back(value.str());
            }
        }
        // Also sets the caller's pointer to null, which lets a test reuse the same variable for
        // its next search.
        manager->deleteObject(cursor);
        return found;
    }

    // Members are destroyed in reverse order, so the directory goes after the workspace and the
    // table in it have been released.
    TempDir dir;
    com::Ptr<IWorkspace> workspace;
    com::Ptr<IFeatureClass> wells;
    // Declared ahead of session, services and settings, because they are built with its address
    // and must not outlive it.
    HostLogFile log;
    orxhost::HostSession session{&log};
    orxhost::HostPluginServices services{session};
    GeodbReaderSettings settings{&log};
    IGeodbProxyManager* manager = nullptr;
};

TEST_F(ProxyTest, AWrappedTableIsSearchedWithinTheEnvelope)
{
    IGeodbTable* table = nullptr;
    ASSERT_EQ(manager->wrapTable(com::Ptr<ITable>(wells), table), 0u) << orxhost::test::describe(log);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(std::string(table->getName().data()), "Wells");
    EXPECT_TRUE(table->isFeatureClass());

    IGeodbCursor* cursor = nullptr;
    // A default envelope sets no limit, so all three wells are returned.
    ASSERT_EQ(manager->searchGeodbTable(table, ProxyEnvelope{}, cursor), 0u) << orxhost::test::describe(log);
    EXPECT_EQ(depths(cursor), (std::vector<std::string>{"100", "200", "300"}));
    EXPECT_EQ(cursor, nullptr);

    // (1, 1) and (5, 5) lie inside this box and (20, 20) lies outside, which leaves depths 100 and
    // 200.
    ASSERT_EQ(manager->searchGeodbTable(table, ProxyEnvelope{0, 0, 10, 10}, cursor), 0u);
    EXPECT_EQ(depths(cursor), (std::vector<std::string>{"100", "200"}));
    // A degenerate envelope restricts too.
    ASSERT_EQ(manager->searchGeodbTable(table, ProxyEnvelope{5, 5, 5, 5}, cursor), 0u);
    // The envelope is the single point (5, 5), where just the well of depth 200 stands. Taking a
    // zero-sized box for no limit would return all three.
    EXPECT_EQ(depths(cursor), (std::vector<std::string>{"200"}));

    manager->deleteObject(table);
    EXPECT_EQ(table, nullptr);
}

TEST_F(ProxyTest, WrappingWhatIsNoTableFails)
{
    // Starts as a non-null dummy that is not dereferenced, so the null check below proves that the
    // failing call wrote the pointer.
    IGeodbTable* table = reinterpret_cast<IGeodbTable*>(0x1);
    EXPECT_EQ(manager->wrapTable(com::Ptr<ITable>(), table), 1u);
    EXPECT_EQ(table, nullptr);
    IGeodbFields* fields = reinterpret_cast<IGeodbFields*>(0x1);
    EXPECT_EQ(manager->wrapFields(com::Ptr<IFields>(), fields), 1u);
    EXPECT_EQ(fields, nullptr);
}

TEST_F(ProxyTest, AWrappedFieldListDeclaresTheSchema)
{
    com::Ptr<IFields> list;
    ASSERT_EQ(wells->get_Fields(&list), S_OK);
    IGeodbFields* fields = nullptr;
    ASSERT_EQ(manager->wrapFields(list, fields), 0u) << orxhost::test::describe(log);
    HostFeature schema;
    EXPECT_EQ(fields->declareSchemaAttributes(schema), 0u);
    EXPECT_TRUE(schema.attributeExists("DEPTH"));
    manager->deleteObject(fields);
    EXPECT_EQ(fields, nullptr);
}

TEST_F(ProxyTest, SourcesAreSearchedThroughTheirOwnSearch)
{
    // The cast picks one of several interface bases, since a direct conversion to IUnknown would
    // be ambiguous. Detach gives up the object's one reference, and false makes the new pointer
    // take it over without adding another.
    com::Ptr<IUnknown> second(
        static_cast<ISelectionSearchSource*>(com::make<TableSource>(com::Ptr<ITable>(wells)).Detach()),
        false);
    IGeodbCursor* cursor = nullptr;
    ASSERT_EQ(manager->searchSecondSource(second, ProxyEnvelope{0, 0, 10, 10}, cursor), 0u)
        << orxhost::test::describe(log);
    EXPECT_EQ(depths(cursor), (std::vector<std::string>{"100", "200"}));
    // The same object serves as second and third source, because it implements both search
    // interfaces.
    ASSERT_EQ(manager->searchThirdSource(second, ProxyEnvelope{}, cursor), 0u);
    EXPECT_EQ(depths(cursor).size(), 3u);

    auto layer = com::make<FeatureLayer>(wells);
    // The box from 4 to 30 leaves out (1, 1) and keeps the wells of depth 200 and 300.
    ASSERT_EQ(manager->searchFeatureLayer(com::Ptr<IUnknown>(layer), ProxyEnvelope{4, 4, 30, 30}, cursor), 0u)
        << orxhost::test::describe(log);
    EXPECT_EQ(depths(cursor), (std::vector<std::string>{"200", "300"}));
    // The layer's own search ran once before the one the query made.
    EXPECT_EQ(layer->searches, 2);
}

// Pairs a search method with the message it must report, so that one loop can drive both sources.
struct SourceFailure {
    const char* name;
    uint32_t (IGeodbProxyManager::*search)(com::Ptr<IUnknown>, const ProxyEnvelope&, IGeodbCursor*&);
    uint32_t message;
};

TEST_F(ProxyTest, SourcesWithoutATableAreReported)
{
    const std::vector<SourceFailure> cases = {
        {"second", &IGeodbProxyManager::searchSecondSource, kSecondSourceWithoutTable},
        {"third", &IGeodbProxyManager::searchThirdSource, kThirdSourceWithoutTable},
    };
    com::Ptr<IUnknown> source(
        static_cast<ISelectionSearchSource*>(com::make<TableSource>(com::Ptr<ITable>(wells)).Detach()),
        false);
    for (const SourceFailure& c : cases) {
        SCOPED_TRACE(c.name);
        // The source does have a table; the fault makes asking for it fail, which must be reported
        // like a missing one.
        com::faults().arm("ISearchSourceTable::get_Table", E_FAIL, u"no table");
        IGeodbCursor* cursor = nullptr;
        // The message number itself is the return value here, while a refused search returns 1.
        EXPECT_EQ((manager->*c.search)(source, ProxyEnvelope{}, cursor), c.message);
        EXPECT_EQ(cursor, nullptr);
        EXPECT_TRUE(logged(log, c.message, kORXError, {}));
        // A null source is the null-pointer COM error.
        try {
            (manager->*c.search)(com::Ptr<IUnknown>(), ProxyEnvelope{}, cursor);
            // Reached only when the call returned although it should have thrown.
            ADD_FAILURE() << "no COM error";
        } catch (const com::ComError& error) {
            EXPECT_EQ(error.Error(), E_POINTER);
        }
    }

    // This layer answers S_OK with a null class, so the search has to test the pointer and not
    // just the result.
    auto layer = com::make<FeatureLayer>(wells, false);
    IGeodbCursor* cursor = nullptr;
    EXPECT_EQ(manager->searchFeatureLayer(com::Ptr<IUnknown>(layer), ProxyEnvelope{}, cursor),
              kFeatureLayerWithoutClass);
    EXPECT_TRUE(logged(log, kFeatureLayerWithoutClass, kORXError, {}));
    EXPECT_EQ(cursor, nullptr);
}

// A source that refuses the query's search fails it: the error names the
// table and the source's result, and no cursor is handed out.
TEST_F(ProxyTest, ASourceThatRefusesTheSearchFailsIt)
{
    com::Ptr<IUnknown> source(
        static_cast<ISelectionSearchSource*>(com::make<TableSource>(com::Ptr<ITable>(wells)).Detach()),
        false);
    auto layer = com::make<FeatureLayer>(wells);
    layer->refuseFrom = 2;  // the query's search, after the layer's own
    struct Case {
        const char* name;
        // A callable instead of a method pointer, because the cases differ in source and envelope
        // as well as in the method.
        std::function<uint32_t(IGeodbCursor*&)> search;
        uint32_t message;
    };
    const std::vector<Case> cases = {
        {"second", [&](IGeodbCursor*& c) { return manager->searchSecondSource(source, ProxyEnvelope{}, c); },
         kSecondSourceSearchFailed},
        {"third", [&](IGeodbCursor*& c) { return manager->searchThirdSource(source, ProxyEnvelope{}, c); },
         kThirdSourceSearchFailed},
        {"feature layer",
         [&](IGeodbCursor*& c) {
             return manager->searchFeatureLayer(com::Ptr<IUnknown>(layer), ProxyEnvelope{0, 0, 10, 10}, c);
         },
         kFeatureLayerSearchFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty log, so the count of one at the end belongs to this case
        // alone.
        log.clear();
        // The layer refuses through its own refuseFrom counter; the two table sources need a fault
        // in the table they pass the search to.
        if (c.message != kFeatureLayerSearchFailed)
            com::faults().arm("ITable::Search", E_FAIL, u"busy");
        IGeodbCursor* cursor = nullptr;
        EXPECT_EQ(c.search(cursor), 1u) << orxhost::test::describe(log);
        // Drops a fault that was not used up, so it cannot hit the next case.
        com::faults().reset();
        EXPECT_EQ(cursor, nullptr);
        // These sources keep no error text of their own.
        EXPECT_TRUE(logged(log, c.message, kORXError, {"Wells", std::to_string(E_FAIL), ""}))
            << orxhost::test::describe(log);
        EXPECT_EQ(log.count(c.message), 1u);
    }
}

TEST_F(ProxyTest, ManagersShareTheUtilityCentre)
{
    // A log of its own for the second manager, to show that the shared centre does not switch to
    // it.
    HostLogFile other;
    IGeodbProxyManager* second = gdbCreateGeodbProxyManager(&services, nullptr, nullptr, &other, &settings);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getUtilityCenter(), manager->getUtilityCenter());
    // The first creator's log file stays.
    EXPECT_EQ(static_cast<GeodbUtilityCenter*>(second->getUtilityCenter())->logFile(), &log);
    // Each manager holds one reference. Deleting the second leaves one, so the centre stays alive
    // for the fixture's manager.
    EXPECT_EQ(utilityCenterReferenceCount(), 2);
    gdbDeleteGeodbProxyManager(second);
    EXPECT_EQ(utilityCenterReferenceCount(), 1);
    IGeodbProxyManager* none = nullptr;
    gdbDeleteGeodbProxyManager(none);  // nothing to delete
}

}  // namespace
