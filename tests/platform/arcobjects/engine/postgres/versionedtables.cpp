// Tables registered as versioned in an enterprise geodatabase, through the
// engine's table objects: each version reads its own rows (where clauses,
// spatial filters, rows by object ID, counts, extents), an edit session of
// a version writes one new state, reconcile and post move the edits to the
// parent, differences give the table's rows, and historical versions read
// the rows as they were.
#include "postgrestesting.h"

#include "arcobjects/engine/enterpriseworkspace.h"
#include "arcobjects/fdoerrors.h"
#include "arcobjects/version.h"
#include "enginetesting.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <set>

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>

using namespace enginetest;

namespace {

// The rows of a table: object ID -> (tag, x).
using Rows = std::map<LONG, std::pair<LONG, double>>;

// Each test logs in as a role of its own to a fresh geodatabase. The helpers below return plain
// maps of rows, so that versions, connections and moments can be compared as whole tables.
class VersionedTablesTest : public ::testing::Test {
protected:
    // The order matters: the login brings the database, the geodatabase is made in it, and the
    // factory can then connect.
    void SetUp() override
    {
        PGTEST_REQUIRE_SERVER();
        login_ = std::make_unique<pgtest::ScratchLogin>();
        role_ = login_->role();
        pgtest::makeGeodatabase(login_->database().name());
        factory_ = create<IWorkspaceFactory>(CLSID_SdeWorkspaceFactory);
        ASSERT_TRUE(factory_);
        base = connect();
        ASSERT_TRUE(base);
    }
    // Released in the reverse order: workspace and factory first, then the login with its
    // database.
    void TearDown() override
    {
        base = nullptr;
        factory_ = nullptr;
        login_.reset();
    }

    // A connection of its own to the version (or historical marker) given.
    com::Ptr<IWorkspace> connect(const char16_t* readPoint = u"VERSION", const std::string& name = "DEFAULT")
    {
        // readPoint is the name of the connection property and name its value. VERSION with
        // "DEFAULT" gives the live rows, HISTORICAL_NAME with a marker's name the rows of that
        // moment.
        pgtest::ServerAddress address = pgtest::serverAddress();
        com::Ptr<IPropertySet> set = create<IPropertySet>(CLSID_PropertySet);
        auto put = [&](const char16_t* key, const std::string& value) {
            set->SetProperty(com::Bstr(key).get(), com::Variant(std::u16string_view(u16(value))));
        };
        put(u"SERVER", address.host);
        put(u"INSTANCE", address.port.empty() ? "5432" : address.port);
        put(u"DATABASE", login_->database().name());
        put(u"USER", role_);
        put(u"PASSWORD", pgtest::ScratchLogin::kPassword);
        put(readPoint, name);
        com::Ptr<IWorkspace> workspace;
        EXPECT_EQ(factory_->Open(set, 0, &workspace), S_OK) << narrow(errorText());
        return workspace;
    }

    // A point class "wells" with a tag per well, at x = tag, y = 0,
    // registered as versioned with its rows 1..count.
    static com::Ptr<IFeatureClass> versionedWells(IWorkspace* workspace, int count)
    {
        com::Ptr<IFeatureClass> wells = createFeatureClass(
            workspace, u"wells",
            fields({field(u"OBJECTID", esriFieldTypeOID), field(u"Tag", esriFieldTypeInteger),
                    geometryField(u"Shape", esriGeometryPoint, false, false, 10.0)}));
        EXPECT_TRUE(wells);
        if (!wells)
            return nullptr;
        // The wells go in before the registration, because afterwards a row could be created in an
        // edit session alone. The check also fixes that object ID and tag are equal, which the
        // expected rows in the tests build on.
        for (int tag = 1; tag <= count; ++tag)
            EXPECT_EQ(insertWell(wells, tag), tag);
        com::Ptr<IVersionedObject> versioned(wells);
        EXPECT_TRUE(versioned);
        EXPECT_EQ(versioned->RegisterAsVersioned(VARIANT_TRUE), S_OK) << narrow(errorText());
        return wells;
    }

    // A negative x, the default, means that the tag is used as x, so a well cannot be placed at a
    // negative x through here. Returns the new object ID, or -1 when no feature could be created.
    static LONG insertWell(IFeatureClass* wells, int tag, double x = -1)
    {
        com::Ptr<IFeature> feature;
        EXPECT_EQ(wells->CreateFeature(&feature), S_OK) << narrow(errorText());
        if (!feature)
            return -1;
        feature->putref_Shape(com::Ptr<IGeometry>(point(x < 0 ? tag : x, 0)));
        feature->put_Value(1, com::Variant(static_cast<int32_t>(tag)));
        EXPECT_EQ(feature->Store(), S_OK) << narrow(errorText());
        LONG oid = -1;
        feature->get_OID(&oid);
        return oid;
    }

    // Opens the class anew through the workspace given, so what is read depends on that
    // workspace's version and not on an older table object.
    static com::Ptr<IFeatureClass> wellsOf(IWorkspace* workspace)
    {
        com::Ptr<IFeatureClass> wells;
        EXPECT_EQ(com::Ptr<IFeatureWorkspace>(workspace)->OpenFeatureClass(com::Bstr(u"wells").get(), &wells),
                  S_OK)
            << narrow(errorText());
        return wells;
    }

    // Reads the rows into a map, so the order in which the cursor gives them does not matter to a
    // comparison. With no filter it reads the whole class.
    static Rows rowsOf(IFeatureClass* wells, IQueryFilter* filter = nullptr)
    {
        Rows rows;
        com::Ptr<IFeatureCursor> cursor;
        EXPECT_EQ(wells->Search(filter, VARIANT_FALSE, &cursor), S_OK) << narrow(errorText());
        com::Ptr<IFeature> feature;
        // The cursor is tested because a failed search is reported without leaving the function;
        // the result is then an empty map.
        while (cursor && cursor->NextFeature(&feature) == S_OK) {
            LONG oid = 0;
            feature->get_OID(&oid);
            com::Variant tag;
            feature->get_Value(1, &tag);
            com::Ptr<IGeometry> shape;
            feature->get_Shape(&shape);
            double x = 0, y = 0;
            com::Ptr<IPoint>(shape)->QueryCoords(&x, &y);
            rows[oid] = {tag.lVal, x};
        }
        return rows;
    }

    // Hands back the first failure, so a test can expect the code for a row its version does not
    // have. Tag changes and the shape stays, which is why the expected rows keep their old x.
    static HRESULT setTag(IFeatureClass* wells, LONG oid, int tag)
    {
        com::Ptr<IFeature> feature;
        if (HRESULT hr = wells->GetFeature(oid, &feature); FAILED(hr))
            return hr;
        feature->put_Value(1, com::Variant(static_cast<int32_t>(tag)));
        return feature->Store();
    }

    // As with setTag, a row that cannot be found gives the code of GetFeature and nothing is
    // deleted.
    static HRESULT deleteWell(IFeatureClass* wells, LONG oid)
    {
        com::Ptr<IFeature> feature;
        if (HRESULT hr = wells->GetFeature(oid, &feature); FAILED(hr))
            return hr;
        return feature->Delete();
    }

    // The version object that CreateVersion returns is itself a workspace, so the result can be
    // opened, edited and reconciled like one made by connect().
    static com::Ptr<IWorkspace> childOf(IWorkspace* parent, const char16_t* name)
    {
        com::Ptr<IVersion> child;
        EXPECT_EQ(com::Ptr<IVersion>(parent)->CreateVersion(com::Bstr(name).get(), &child), S_OK)
            << narrow(errorText());
        return com::Ptr<IWorkspace>(child);
    }

    // DEFAULT, on a connection of its own.
    com::Ptr<IWorkspace> base;
    std::unique_ptr<pgtest::ScratchLogin> login_;
    // Versions are owned by the role that makes them, so other connections find a child as role_ +
    // ".edits" and the like.
    std::string role_;
    com::Ptr<IWorkspaceFactory> factory_;
};

TEST_F(VersionedTablesTest, ARegisteredTableReadsTheRowsOfEachVersion)
{
    com::Ptr<ITable> plain = createTable(
        base, u"plain", fields({field(u"OBJECTID", esriFieldTypeOID), field(u"N", esriFieldTypeInteger)}));
    // Starts with the opposite of the expected answer, so a call that wrote nothing would be
    // noticed. The other flags of this kind do the same.
    VARIANT_BOOL registered = VARIANT_TRUE;
    ASSERT_EQ(com::Ptr<IVersionedObject>(plain)->get_IsRegisteredAsVersioned(&registered), S_OK);
    EXPECT_EQ(registered, VARIANT_FALSE);
    // The question is put by asking the object for the interface: a table that is not registered
    // gives a null pointer here, and the same test on wells below succeeds.
    EXPECT_FALSE(com::Ptr<IVersionedTable>(plain)) << "only registered tables have differences";

    com::Ptr<IFeatureClass> wells = versionedWells(base, 4);
    ASSERT_TRUE(wells);
    ASSERT_EQ(com::Ptr<IVersionedObject>(wells)->get_IsRegisteredAsVersioned(&registered), S_OK);
    EXPECT_EQ(registered, VARIANT_TRUE);
    // Nothing in the helper asks for archiving, so registering alone must have switched it on.
    VARIANT_BOOL archiving = VARIANT_FALSE;
    ASSERT_EQ(com::Ptr<IArchivableClass>(wells)->get_IsArchiving(&archiving), S_OK);
    EXPECT_EQ(archiving, VARIANT_TRUE);
    EXPECT_TRUE(com::Ptr<IVersionedTable>(wells));
    const Rows original = rowsOf(wells);
    ASSERT_EQ(original.size(), 4u);

    com::Ptr<IWorkspace> child = childOf(base, u"edits");
    ASSERT_TRUE(child);
    com::Ptr<IFeatureClass> edited = wellsOf(child);
    ASSERT_TRUE(edited);
    // The refusal comes when the feature is created, before any value could be set.
    com::Ptr<IFeature> refused;
    EXPECT_EQ(edited->CreateFeature(&refused), fdo::E_VERSIONED_EDIT_REQUIRED)
        << "a versioned table is edited in an edit session only";
    com::Ptr<IWorkspaceEdit> session(child);
    ASSERT_EQ(session->StartEditing(VARIANT_FALSE), S_OK);
    const LONG added = insertWell(edited, 9, 30);
    EXPECT_GT(added, 4) << "keys go on after the registered rows";
    EXPECT_EQ(setTag(edited, 1, 100), S_OK) << narrow(errorText());
    EXPECT_EQ(deleteWell(edited, 2), S_OK) << narrow(errorText());
    VARIANT_BOOL hasEdits = VARIANT_FALSE;
    session->HasEdits(&hasEdits);
    EXPECT_EQ(hasEdits, VARIANT_TRUE);
    // One well deleted and one added leave four, so the count agrees with the start although the
    // rows differ.
    EXPECT_EQ(rowsOf(edited).size(), 4u) << "the session reads its own edits";
    ASSERT_EQ(session->StopEditing(VARIANT_TRUE), S_OK) << narrow(errorText());

    // The child's rows, by every kind of read.
    const Rows mine{{1, {100, 1}}, {3, {3, 3}}, {4, {4, 4}}, {added, {9, 30}}};
    EXPECT_EQ(rowsOf(edited), mine);
    // The filter must see the edited values: well 1 is found by its new tag 100, where its
    // registered tag of 1 would leave it out.
    EXPECT_EQ(rowsOf(edited, whereFilter(u"Tag > 3")), (Rows{{1, {100, 1}}, {4, {4, 4}}, {added, {9, 30}}}));
    com::Ptr<ISpatialFilter> near = create<ISpatialFilter>(CLSID_SpatialFilter);
    // The box ends at x = 3.5. It takes in wells 1 to 3 and not well 4, and in the child well 2 is
    // deleted, leaving 1 and 3.
    near->putref_Geometry(com::Ptr<IGeometry>(envelope(0, -1, 3.5, 1)));
    near->put_SpatialRel(esriSpatialRelIntersects);
    EXPECT_EQ(rowsOf(edited, near), (Rows{{1, {100, 1}}, {3, {3, 3}}}));
    LONG count = 0;
    // Tags 3, 4 and 9 are below 50. If the old row of well 1 were counted beside its new one, the
    // answer would be 4.
    ASSERT_EQ(edited->FeatureCount(whereFilter(u"Tag < 50"), &count), S_OK);
    EXPECT_EQ(count, 3);
    com::Ptr<IFeature> gone;
    EXPECT_EQ(edited->GetFeature(2, &gone), fdo::E_ROW_NOT_FOUND);
    com::Ptr<IEnvelope> extent;
    // The greatest x comes from the added well at 30; the registered rows alone would end at 4.
    ASSERT_EQ(com::Ptr<IGeoDataset>(edited)->get_Extent(&extent), S_OK);
    double xmin, ymin, xmax, ymax;
    extent->QueryCoords(&xmin, &ymin, &xmax, &ymax);
    EXPECT_EQ(xmin, 1);
    EXPECT_EQ(xmax, 30);

    // The parent, through its own objects and through another connection,
    // still reads the rows registered.
    EXPECT_EQ(rowsOf(wells), original);
    // The same filter on the parent still finds well 2 and the old tag of well 1.
    EXPECT_EQ(rowsOf(wells, near), (Rows{{1, {1, 1}}, {2, {2, 2}}, {3, {3, 3}}}));
    com::Ptr<IWorkspace> other = connect();
    EXPECT_EQ(rowsOf(wellsOf(other)), original);
    EXPECT_EQ(rowsOf(wellsOf(connect(u"VERSION", role_ + ".edits"))), mine);
}

// Two writers change the same well, each in a child version of its own:
// the first one's differences replayed onto the parent give the child, it
// reconciles and posts, the second finds its conflict, DEFAULT holds exactly
// the first one's rows, and a marker set before still reads the old ones.
TEST_F(VersionedTablesTest, TwoChildWritersReconcileAndPostThroughTheirTables)
{
    com::Ptr<IFeatureClass> wells = versionedWells(base, 3);
    ASSERT_TRUE(wells);
    const Rows original = rowsOf(wells);
    // Each child is made over a connection of its own, so the two writers share no workspace
    // object.
    com::Ptr<IWorkspace> first = childOf(connect(), u"first");
    com::Ptr<IWorkspace> second = childOf(connect(), u"second");
    ASSERT_TRUE(first && second);
    // Runs the edits in one saved session. The class is opened after the session has started, from
    // the version being edited.
    auto inSession = [](IWorkspace* version, const std::function<void(IFeatureClass*)>& edits) {
        com::Ptr<IWorkspaceEdit> session(version);
        ASSERT_EQ(session->StartEditing(VARIANT_FALSE), S_OK);
        edits(wellsOf(version));
        ASSERT_EQ(session->StopEditing(VARIANT_TRUE), S_OK) << narrow(errorText());
    };
    LONG added = 0;
    inSession(first, [&](IFeatureClass* mine) {
        EXPECT_EQ(setTag(mine, 1, 10), S_OK);
        EXPECT_EQ(deleteWell(mine, 3), S_OK);
        added = insertWell(mine, 7);
    });
    // The second writer changes the row the first has already changed. Its version branched off
    // before that, so it still finds the registered well here.
    inSession(second, [&](IFeatureClass* mine) { EXPECT_EQ(setTag(mine, 1, 20), S_OK); });
    const Rows firstRows = rowsOf(wellsOf(first));
    ASSERT_EQ(firstRows, (Rows{{1, {10, 1}}, {2, {2, 2}}, {added, {7, 7}}}));

    // The differences, replayed onto a copy of the parent, give the child.
    com::Ptr<IVersionedTable> versioned(wellsOf(first));
    ASSERT_TRUE(versioned);
    // Starts from the parent's rows and applies inserts, updates and deletes in turn. If a
    // difference were missing, or given under the wrong type, the result would not equal the
    // child's rows.
    Rows replayed = original;
    for (esriDifferenceType type :
         {esriDifferenceTypeInsert, esriDifferenceTypeUpdateNoChange, esriDifferenceTypeDeleteNoChange}) {
        com::Ptr<IDifferenceCursor> differences;
        ASSERT_EQ(versioned->Differences(com::Ptr<ITable>(wells), type, nullptr, &differences), S_OK)
            << narrow(errorText());
        LONG oid = 0;
        com::Ptr<IRow> row;
        while (differences->Next(&oid, &row) == S_OK) {
            if (type == esriDifferenceTypeDeleteNoChange) {
                // A deleted row has no content in the child any more, so the cursor gives its
                // object ID and a null row.
                EXPECT_FALSE(row);
                replayed.erase(oid);
                continue;
            }
            ASSERT_TRUE(row);
            com::Variant tag;
            row->get_Value(1, &tag);
            com::Ptr<IGeometry> shape;
            com::Ptr<IFeature>(row)->get_Shape(&shape);
            double x = 0, y = 0;
            com::Ptr<IPoint>(shape)->QueryCoords(&x, &y);
            replayed[oid] = {tag.lVal, x};
        }
    }
    EXPECT_EQ(replayed, firstRows);
    com::Ptr<IDifferenceCursor> none;
    // A filter is not accepted for differences; the call must say so and not quietly return
    // unfiltered rows.
    EXPECT_EQ(versioned->Differences(com::Ptr<ITable>(wellsOf(base)), esriDifferenceTypeInsert,
                                     whereFilter(u"Tag > 1"), &none),
              E_INVALIDARG);

    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // the marker falls after the rows
    com::Ptr<IHistoricalMarker> marker;
    // Set before the post below, so the marker keeps DEFAULT as it was with its three registered
    // wells.
    ASSERT_EQ(com::Ptr<IHistoricalWorkspace>(base)->AddHistoricalMarker(com::Bstr(u"before").get(),
                                                                        com::Variant(), &marker),
              S_OK);
    VARIANT_BOOL conflicts = VARIANT_TRUE;
    // The flags are, in order: take the lock, do not abort on conflicts, do not let the child win,
    // and do not compare column by column. DEFAULT has not changed since the child was made, so no
    // conflict can arise yet.
    ASSERT_EQ(com::Ptr<IVersionEdit4>(first)->Reconcile4(com::Bstr(u"sde.DEFAULT").get(), VARIANT_TRUE,
                                                         VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE,
                                                         &conflicts),
              S_OK);
    EXPECT_EQ(conflicts, VARIANT_FALSE);
    ASSERT_EQ(com::Ptr<IVersionEdit4>(first)->Post(com::Bstr(u"sde.DEFAULT").get()), S_OK)
        << narrow(errorText());
    // DEFAULT now holds the first writer's well 1 with tag 10, while this child has 20 in the same
    // row, which makes the conflict.
    ASSERT_EQ(com::Ptr<IVersionEdit4>(second)->Reconcile4(com::Bstr(u"sde.DEFAULT").get(), VARIANT_TRUE,
                                                          VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE,
                                                          &conflicts),
              S_OK);
    EXPECT_EQ(conflicts, VARIANT_TRUE);
    // The conflict leaves the version unreconciled, so the post is refused; otherwise it would
    // overwrite what the first writer posted.
    EXPECT_EQ(com::Ptr<IVersionEdit4>(second)->Post(com::Bstr(u"sde.DEFAULT").get()),
              fdo::E_VERSION_NOT_RECONCILED);

    EXPECT_EQ(rowsOf(wells), firstRows) << "DEFAULT holds exactly the first writer's rows";
    EXPECT_EQ(rowsOf(wellsOf(connect())), firstRows);
    // Well 3 is still here too, though it has gone from DEFAULT: the reconcile with a conflict
    // brought none of the parent's changes into the child.
    EXPECT_EQ(rowsOf(wellsOf(second)), (Rows{{1, {20, 1}}, {2, {2, 2}}, {3, {3, 3}}}))
        << "the second keeps its own edit";
    com::Ptr<IWorkspace> past = connect(u"HISTORICAL_NAME", "before");
    ASSERT_TRUE(past);
    com::Ptr<IFeatureClass> then = wellsOf(past);
    EXPECT_EQ(rowsOf(then), original);
    com::Ptr<IFeature> refused;
    EXPECT_EQ(then->CreateFeature(&refused), E_ACCESSDENIED) << "a historical version is read only";
}

// What a session does not save is not kept: an aborted operation, a
// session stopped without saving; and what a versioned table refuses.
TEST_F(VersionedTablesTest, UnsavedEditsAreDroppedAndTheFieldsStayAsRegistered)
{
    com::Ptr<IFeatureClass> wells = versionedWells(base, 2);
    ASSERT_TRUE(wells);
    const Rows original = rowsOf(wells);
    com::Ptr<IWorkspaceEdit> session(base);
    ASSERT_EQ(session->StartEditing(VARIANT_FALSE), S_OK);
    ASSERT_EQ(session->StartEditOperation(), S_OK);
    // Two operations in one session: the tag change is stopped and kept, the delete after it is
    // aborted. Well 2 must come back without well 1 losing its new tag.
    EXPECT_EQ(setTag(wells, 1, 50), S_OK);
    ASSERT_EQ(session->StopEditOperation(), S_OK);
    ASSERT_EQ(session->StartEditOperation(), S_OK);
    EXPECT_EQ(deleteWell(wells, 2), S_OK);
    ASSERT_EQ(session->AbortEditOperation(), S_OK);
    EXPECT_EQ(rowsOf(wells), (Rows{{1, {50, 1}}, {2, {2, 2}}})) << "only the aborted operation is undone";
    EXPECT_EQ(rowsOf(wellsOf(connect())), original) << "others see nothing before the session is saved";
    ASSERT_EQ(session->StopEditing(VARIANT_FALSE), S_OK);
    // Ending without saving also drops the operation that had been stopped in good order.
    EXPECT_EQ(rowsOf(wells), original);
    VARIANT_BOOL hasEdits = VARIANT_TRUE;
    session->HasEdits(&hasEdits);
    EXPECT_EQ(hasEdits, VARIANT_FALSE);

    ASSERT_EQ(session->StartEditing(VARIANT_FALSE), S_OK);
    // Only wells 1 and 2 exist, so the helper returns the code of the failed lookup and the
    // session goes on.
    EXPECT_EQ(setTag(wells, 5, 1), fdo::E_ROW_NOT_FOUND);
    EXPECT_EQ(deleteWell(wells, 1), S_OK);
    com::Ptr<IFeature> feature;
    EXPECT_EQ(wells->GetFeature(1, &feature), fdo::E_ROW_NOT_FOUND) << "the session reads its own delete";
    ASSERT_EQ(session->StopEditing(VARIANT_TRUE), S_OK);
    EXPECT_EQ(rowsOf(wellsOf(connect())), (Rows{{2, {2, 2}}}));

    // A session left open goes with its workspace, and frees the version.
    {
        com::Ptr<IWorkspace> leaving = connect();
        // The class object is declared inside the block but is still held when its workspace
        // pointer is let go, so the session has to end even though a table of it lives on.
        com::Ptr<IFeatureClass> kept = wellsOf(leaving);
        ASSERT_EQ(com::Ptr<IWorkspaceEdit>(leaving)->StartEditing(VARIANT_FALSE), S_OK);
        EXPECT_EQ(deleteWell(kept, 2), S_OK);
        leaving = nullptr;
        ASSERT_EQ(session->StartEditing(VARIANT_FALSE), S_OK);
        EXPECT_EQ(setTag(wells, 2, 8), S_OK) << "the version is not held by the gone session";
        ASSERT_EQ(session->StopEditing(VARIANT_TRUE), S_OK);
        // The class left over from the gone session shows well 2 again with the tag saved since:
        // its own unsaved delete is forgotten, and it reads the version's present state.
        EXPECT_EQ(rowsOf(kept), (Rows{{2, {8, 2}}}));
    }

    com::Ptr<ITransactions> transaction(base);
    // The table is created before the transaction starts, so the refusal that follows is about
    // registering and not about creating.
    com::Ptr<ITable> later = createTable(
        base, u"later", fields({field(u"OBJECTID", esriFieldTypeOID), field(u"N", esriFieldTypeInteger)}));
    ASSERT_EQ(transaction->StartTransaction(), S_OK);
    EXPECT_EQ(com::Ptr<IVersionedObject>(later)->RegisterAsVersioned(VARIANT_TRUE), fdo::E_TRANSACTION_OPEN);
    ASSERT_EQ(transaction->AbortTransaction(), S_OK);
    // The fields of a registered table are fixed, so a new one is refused while the class stays
    // usable.
    EXPECT_EQ(com::Ptr<IClass>(wells)->AddField(field(u"Extra", esriFieldTypeInteger)), fdo::E_INVALID_FIELD);
    EXPECT_EQ(com::Ptr<IVersionedObject>(wells)->RegisterAsVersioned(VARIANT_TRUE), S_OK)
        << "registered already";
    // Passing false would undo the registration, which the engine does not offer.
    EXPECT_EQ(com::Ptr<IVersionedObject>(wells)->RegisterAsVersioned(VARIANT_FALSE), E_NOTIMPL);
    com::Ptr<IVersion> version;
    ASSERT_EQ(com::Ptr<IVersionedObject>(wells)->get_Version(&version), S_OK);
    com::Bstr name;
    ASSERT_EQ(version->get_VersionName(name.out()), S_OK);
    EXPECT_EQ(name.str(), u"sde.DEFAULT");
}

// Eight readers and two writers, each a process with its own connection,
// one writer in DEFAULT and one in a child it posts after each save:
// readers see whole sessions only, no saved row is lost, no lock is left.
TEST_F(VersionedTablesTest, ReadersAndWritersInProcessesOfTheirOwnLoseNothing)
{
    constexpr int kReaders = 8;
    constexpr int kSessions = 10;
    constexpr int kRowsPerSession = 4;
    ASSERT_TRUE(versionedWells(base, 3));
    ASSERT_TRUE(childOf(base, u"batch"));
    // The count of active writers lies in a shared mapping, because after a fork each process has
    // its own copy of ordinary memory and the readers would never see it fall.
    auto* writing = static_cast<std::atomic<int>*>(
        mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(writing, MAP_FAILED);
    // Built in place with the number of writers started below; a reader stops once it reaches
    // zero.
    new (writing) std::atomic<int>(2);

    auto writer = [&](int which) {
        const std::string version = which == 0 ? "DEFAULT" : role_ + ".batch";
        // The connection is opened inside the new process. One inherited through fork would have
        // several processes talking over the same socket.
        com::Ptr<IWorkspace> workspace = connect(u"VERSION", version);
        com::Ptr<IFeatureClass> wells = workspace ? wellsOf(workspace) : nullptr;
        int failures = wells ? 0 : 1;
        for (int session = 0; wells && session < kSessions; ++session) {
            com::Ptr<IWorkspaceEdit> edit(workspace);
            failures += edit->StartEditing(VARIANT_FALSE) != S_OK;
            // The tags tell who wrote a row and when. The writer in DEFAULT uses 1000 to 1039 and
            // the one in the child 2000 to 2039; session 2, row 3 of the first is 1000 + 2 * 4 + 3
            // = 1011.
            for (int row = 0; row < kRowsPerSession; ++row)
                failures += insertWell(wells, 1000 * (which + 1) + session * kRowsPerSession + row) < 0;
            failures += edit->StopEditing(VARIANT_TRUE) != S_OK;
            bool posted = which == 0;
            // The other writer may save to DEFAULT between this reconcile and the post, which
            // makes the post fail. The pair is therefore tried again from the reconcile, up to 100
            // times, and the post is attempted only after a reconcile without conflicts.
            for (int attempt = 0; attempt < 100 && !posted; ++attempt) {
                VARIANT_BOOL conflicts = VARIANT_TRUE;
                com::Ptr<IVersionEdit4> child(workspace);
                posted = child->Reconcile4(com::Bstr(u"sde.DEFAULT").get(), VARIANT_TRUE, VARIANT_FALSE,
                                           VARIANT_FALSE, VARIANT_FALSE, &conflicts) == S_OK &&
                         conflicts == VARIANT_FALSE && child->Post(com::Bstr(u"sde.DEFAULT").get()) == S_OK;
            }
            failures += !posted;
        }
        // Reached on failures too, including a workspace that did not open; without it the readers
        // would wait for ever.
        --*writing;
        return failures;
    };
    auto reader = [&]() {
        com::Ptr<IWorkspace> workspace = connect();
        com::Ptr<IFeatureClass> wells = workspace ? wellsOf(workspace) : nullptr;
        if (!wells)
            return 1;
        size_t seen = 0;
        int failures = 0;
        while (*writing > 0) {
            // The table starts with 3 wells and grows by 4 per saved session, so 3, 7 and 11 are
            // whole states. A count of 5 gives (5 - 3) % 4 = 2 and is half a session. A count
            // below the last one seen means that saved rows went missing.
            const size_t rows = rowsOf(wells).size();
            // Only inserts happen, a session at a time.
            failures += rows < seen || (rows - 3) % kRowsPerSession != 0;
            seen = rows;
        }
        return failures;
    };
    std::vector<pid_t> children;
    auto spawn = [&](const std::function<int()>& body) {
        // Output still in the buffers would be copied into the child and could be printed twice.
        fflush(nullptr);
        pid_t pid = fork();
        // The child leaves through _exit, so it runs no destructors: its copies of the fixture
        // must not close the parent's connection or take away the database. The number of failures
        // becomes the exit status.
        if (pid == 0)
            _exit(body());
        children.push_back(pid);
    };
    for (int i = 0; i < kReaders; ++i)
        spawn(reader);
    spawn([&] { return writer(0); });
    spawn([&] { return writer(1); });
    // All the children are waited for before the results are read. A process killed by a signal
    // counts as failed, just like one that returns failures.
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "process " << pid << " failed";
    }
    munmap(writing, sizeof(std::atomic<int>));

    // Tags are compared and not object IDs, since the keys depend on how the two writers happened
    // to take turns.
    std::set<LONG> tags;
    for (const auto& [oid, well] : rowsOf(wellsOf(connect())))
        tags.insert(well.first);
    // The three registered wells and 40 from each writer make 83 tags. The child's are expected as
    // well, because it posted to DEFAULT after each session.
    std::set<LONG> expected{1, 2, 3};
    for (int which = 1; which <= 2; ++which)
        for (int n = 0; n < kSessions * kRowsPerSession; ++n)
            expected.insert(1000 * which + n);
    EXPECT_EQ(tags, expected);
    // Asked over the admin connection after the processes have ended: a lock that outlived its
    // owner would block later sessions.
    EXPECT_EQ(pgtest::foreignLocks(login_->database().admin(), login_->database().name()), 0);
}

// A writer killed in the middle of its session leaves DEFAULT as it was,
// readable meanwhile and writable once the server has let go of its lock.
TEST_F(VersionedTablesTest, AWriterKilledInItsSessionLeavesTheVersionReadable)
{
    com::Ptr<IFeatureClass> wells = versionedWells(base, 2);
    ASSERT_TRUE(wells);
    const Rows before = rowsOf(wells);
    // The writer connects for itself and stops between its edits and StopEditing. The chain is
    // true only if the session started and both the delete and the insert succeeded, so the kill
    // falls on a session with real work in it.
    pgtest::HalfwayWriter writer([&] {
        com::Ptr<IWorkspace> workspace = connect();
        com::Ptr<IFeatureClass> mine = workspace ? wellsOf(workspace) : nullptr;
        return mine && com::Ptr<IWorkspaceEdit>(workspace)->StartEditing(VARIANT_FALSE) == S_OK &&
               deleteWell(mine, 1) == S_OK && insertWell(mine, 9) > 0;
    });
    EXPECT_TRUE(writer.halfway()) << "the writer did not get into its session";
    EXPECT_EQ(rowsOf(wells), before) << "readable while the writer holds its session";
    // The kill must have succeeded before the session below starts, since the dead writer's lock
    // on DEFAULT would stand in its way.
    ASSERT_TRUE(writer.kill());

    // Neither the delete of well 1 nor the insert of tag 9 may have come through.
    EXPECT_EQ(rowsOf(wells), before);
    com::Ptr<IWorkspaceEdit> session(base);
    ASSERT_EQ(session->StartEditing(VARIANT_FALSE), S_OK);
    EXPECT_EQ(deleteWell(wells, 1), S_OK) << narrow(errorText());
    ASSERT_EQ(session->StopEditing(VARIANT_TRUE), S_OK);
    // Well 2 is all that is left, so the saved state holds this session's delete and nothing of
    // the killed writer's.
    EXPECT_EQ(rowsOf(wellsOf(connect())), (Rows{{2, {2, 2}}}));
}

// Update and insert cursors, buffered inserts too, and searched updates and
// deletes write a version's rows as its session's state.
TEST_F(VersionedTablesTest, CursorsEditTheRowsOfTheVersion)
{
    com::Ptr<IFeatureClass> wells = versionedWells(base, 4);
    ASSERT_TRUE(wells);
    com::Ptr<IWorkspace> child = childOf(base, u"cursors");
    com::Ptr<IFeatureClass> mine = wellsOf(child);
    com::Ptr<IWorkspaceEdit> session(child);
    ASSERT_EQ(session->StartEditing(VARIANT_FALSE), S_OK);
    com::Ptr<IFeatureCursor> update;
    // The filter gives the tags 2, 3 and 4: 3 is deleted, 2 becomes 20 and 4 becomes 40. The new
    // values still meet the filter, so a cursor that came upon its own updates would multiply them
    // again.
    ASSERT_EQ(mine->Update(whereFilter(u"Tag >= 2"), VARIANT_FALSE, &update), S_OK) << narrow(errorText());
    com::Ptr<IFeature> feature;
    while (update->NextFeature(&feature) == S_OK) {
        com::Variant tag;
        feature->get_Value(1, &tag);
        if (tag.lVal == 3) {
            ASSERT_EQ(update->DeleteFeature(), S_OK) << narrow(errorText());
            continue;
        }
        feature->put_Value(1, com::Variant(static_cast<int32_t>(tag.lVal * 10)));
        ASSERT_EQ(update->UpdateFeature(feature), S_OK) << narrow(errorText());
    }
    // The update cursor is released before the inserts begin, so the two kinds of editing do not
    // overlap.
    update = nullptr;
    // One well goes in unbuffered with tag 5 and one buffered with tag 6. Flush is called for
    // both, so the buffered one is written before its cursor goes.
    for (VARIANT_BOOL buffered : {VARIANT_FALSE, VARIANT_TRUE}) {
        com::Ptr<IFeatureCursor> insert;
        ASSERT_EQ(mine->Insert(buffered, &insert), S_OK) << narrow(errorText());
        com::Ptr<IFeatureBuffer> buffer;
        ASSERT_EQ(mine->CreateFeatureBuffer(&buffer), S_OK);
        buffer->putref_Shape(com::Ptr<IGeometry>(point(50, 0)));
        buffer->put_Value(1, com::Variant(static_cast<int32_t>(buffered ? 6 : 5)));
        com::Variant oid;
        ASSERT_EQ(insert->InsertFeature(buffer, &oid), S_OK) << narrow(errorText());
        ASSERT_EQ(insert->Flush(), S_OK) << narrow(errorText());
    }
    ASSERT_EQ(session->StopEditing(VARIANT_TRUE), S_OK) << narrow(errorText());
    // A session whose first edits are searched ones.
    ASSERT_EQ(session->StartEditing(VARIANT_FALSE), S_OK);
    // The same class as a plain table, for the calls that edit by filter and need no cursor.
    com::Ptr<ITable> rows(mine);
    ASSERT_EQ(rows->DeleteSearchedRows(whereFilter(u"Tag = 40")), S_OK) << narrow(errorText());
    // Only Tag is set in this buffer. The filter matches the well that the cursor changed to 20
    // and gives it its first tag, 2, again.
    com::Ptr<IRowBuffer> changes;
    ASSERT_EQ(rows->CreateRowBuffer(&changes), S_OK);
    changes->put_Value(1, com::Variant(static_cast<int32_t>(2)));
    ASSERT_EQ(rows->UpdateSearchedRows(whereFilter(u"Tag = 20"), changes), S_OK) << narrow(errorText());
    ASSERT_EQ(session->StopEditing(VARIANT_TRUE), S_OK) << narrow(errorText());

    // A multiset keeps duplicates, so a row present both in its old and its new state would show.
    // From 1, 20, 40, 5 and 6 the searched edits leave 1, 2, 5 and 6.
    std::multiset<LONG> tags;
    for (const auto& [oid, well] : rowsOf(wellsOf(connect(u"VERSION", role_ + ".cursors"))))
        tags.insert(well.first);
    EXPECT_EQ(tags, (std::multiset<LONG>{1, 2, 5, 6}));
    // The child was saved twice but never posted, so DEFAULT keeps its four registered wells.
    EXPECT_EQ(rowsOf(wells).size(), 4u) << "DEFAULT is untouched";
}

}  // namespace
