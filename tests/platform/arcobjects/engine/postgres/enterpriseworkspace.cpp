// Connecting to an enterprise geodatabase through the workspace factory: by
// connection properties or a connection file, to a version, a historical
// marker or a moment; refused logins and missing versions.
#include "postgrestesting.h"

#include "arcobjects/engine/enterpriseworkspace.h"
#include "arcobjects/engine/versionobjects.h"
#include "arcobjects/row.h"
#include "com/safearray.h"
#include "arcobjects/fdoerrors.h"
#include "enginetesting.h"

#include <chrono>
#include <fstream>
#include <thread>

using namespace aoengine;
using enginetest::create;
using enginetest::errorText;
using enginetest::u16;

namespace {

class EnterpriseWorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PGTEST_REQUIRE_SERVER();
        login_ = std::make_unique<pgtest::ScratchLogin>();
        database_ = &login_->database();
        role_ = login_->role();
        pgtest::makeGeodatabase(database_->name());
        factory_ = create<IWorkspaceFactory>(CLSID_SdeWorkspaceFactory);
        ASSERT_TRUE(factory_);
    }
    void TearDown() override
    {
        factory_ = nullptr;
        login_.reset();
    }

    com::Ptr<IPropertySet> keywords(std::initializer_list<std::pair<const char16_t*, std::string>> extra = {},
                                    const std::string& password = "Pass-Word")
    {
        pgtest::ServerAddress address = pgtest::serverAddress();
        com::Ptr<IPropertySet> set = create<IPropertySet>(CLSID_PropertySet);
        auto put = [&](const char16_t* name, const std::string& value) {
            set->SetProperty(com::Bstr(name).get(), com::Variant(std::u16string_view(u16(value))));
        };
        put(u"SERVER", address.host);
        put(u"INSTANCE", address.port.empty() ? "5432" : address.port);
        put(u"DATABASE", database_->name());
        put(u"USER", role_);
        put(u"PASSWORD", password);
        for (const auto& [name, value] : extra)
            put(name, value);
        return set;
    }

    com::Ptr<IWorkspace> connect(com::Ptr<IPropertySet> set)
    {
        com::Ptr<IWorkspace> workspace;
        EXPECT_EQ(factory_->Open(set, 0, &workspace), S_OK) << enginetest::narrow(errorText());
        return workspace;
    }

    static EnterpriseWorkspace& engineSide(IWorkspace* workspace)
    {
        return *static_cast<EnterpriseWorkspace*>(workspace);
    }

    // A versioned table "wells" whose one row DEFAULT holds.
    static void addFirstWell(VersionStore& store, int64_t& id)
    {
        ASSERT_EQ(store.registerTable("wells", {{"name", VersionedColumnType::Text}}), S_OK);
        std::unique_ptr<VersionEditor> editor;
        ASSERT_EQ(store.beginEdit("DEFAULT", editor), S_OK);
        ASSERT_EQ(editor->insert("wells", {std::string("first")}, id), S_OK);
        ASSERT_EQ(editor->commit(), S_OK);
    }

    static std::string versionName(IWorkspace* workspace)
    {
        com::Ptr<IVersion> version(workspace);
        com::Bstr name;
        EXPECT_EQ(version->get_VersionName(name.out()), S_OK);
        return enginetest::narrow(name.str());
    }

    std::unique_ptr<pgtest::ScratchLogin> login_;
    pgtest::ScratchDatabase* database_ = nullptr;
    std::string role_;
    com::Ptr<IWorkspaceFactory> factory_;
};

TEST_F(EnterpriseWorkspaceTest, ConnectsByKeywordsAndNeverHandsThePasswordOn)
{
    com::Ptr<IWorkspace> workspace = connect(keywords());
    ASSERT_TRUE(workspace);
    EXPECT_EQ(versionName(workspace), "sde.DEFAULT");
    esriWorkspaceType type = esriFileSystemWorkspace;
    EXPECT_EQ(workspace->get_Type(&type), S_OK);
    EXPECT_EQ(type, esriRemoteDatabaseWorkspace);
    com::Ptr<IPropertySet> told;
    ASSERT_EQ(workspace->get_ConnectionProperties(&told), S_OK);
    com::Variant value;
    ASSERT_EQ(told->GetProperty(com::Bstr(u"PASSWORD").get(), value.out()), S_OK);
    EXPECT_EQ(value.vt, VT_EMPTY);
    ASSERT_EQ(told->GetProperty(com::Bstr(u"USER").get(), value.out()), S_OK);
    EXPECT_EQ(enginetest::narrow(com::bstrView(value.bstrVal)), role_);

    // The user's own statement runs on the server as given.
    EXPECT_EQ(workspace->ExecuteSQL(com::Bstr(u"CREATE TABLE notes (line text)").get()), S_OK);
    EXPECT_EQ(workspace->ExecuteSQL(com::Bstr(u"SELEC nothing").get()), fdo::E_SQL_SYNTAX);

    com::Ptr<IWorkspace> same = connect(keywords({{u"VERSION", "SDE.DEFAULT"}}));
    ASSERT_TRUE(same);
    EXPECT_EQ(versionName(same), "sde.DEFAULT");
}

// A connection makes nothing: a database without a geodatabase is refused
// as it is, and Create makes it one (again and again, changing nothing
// after the first time).
TEST_F(EnterpriseWorkspaceTest, OnlyCreateMakesADatabaseAGeodatabase)
{
    pgtest::ScratchDatabase plain;
    auto admin = pgtest::connect(plain.name());
    ASSERT_TRUE(admin);
    ASSERT_EQ(admin->exec("CREATE TABLE customers (id integer)"), S_OK);
    auto objects = [&]() {
        PgResult result;
        EXPECT_EQ(admin->exec("SELECT string_agg(relname, ' ' ORDER BY relname) FROM pg_class "
                              "WHERE relnamespace = 'public'::regnamespace",
                              {}, result),
                  S_OK);
        return std::string(result.text(0, 0));
    };
    const com::Ptr<IPropertySet> properties = keywords({{u"DATABASE", plain.name()}});
    com::Ptr<IWorkspace> workspace;
    EXPECT_EQ(factory_->Open(properties, 0, &workspace), fdo::E_BAD_STORE);
    EXPECT_FALSE(workspace);
    EXPECT_NE(errorText().find(u"holds no geodatabase"), std::u16string::npos)
        << enginetest::narrow(errorText());
    EXPECT_EQ(objects(), "customers");

    com::Ptr<IWorkspaceName> name;
    ASSERT_EQ(factory_->Create(com::Bstr(u"").get(), com::Bstr(u"").get(), properties, 0, &name), S_OK)
        << enginetest::narrow(errorText());
    const std::string made = objects();
    EXPECT_NE(made.find("gdb_info"), std::string::npos) << made;
    EXPECT_NE(made.find("gdb_versions"), std::string::npos) << made;
    com::Ptr<IUnknown> opened;
    ASSERT_EQ(com::Ptr<IName>(name)->Open(&opened), S_OK) << enginetest::narrow(errorText());
    EXPECT_EQ(versionName(com::Ptr<IWorkspace>(opened)), "sde.DEFAULT");
    com::Ptr<IPropertySet> told;
    ASSERT_EQ(name->get_ConnectionProperties(&told), S_OK);
    com::Variant password;
    ASSERT_EQ(told->GetProperty(com::Bstr(u"PASSWORD").get(), password.out()), S_OK);
    EXPECT_EQ(password.vt, VT_EMPTY) << "a name hands no password on";

    com::Ptr<IWorkspaceName> again;
    EXPECT_EQ(factory_->Create(com::Bstr(u"").get(), com::Bstr(u"").get(), properties, 0, &again), S_OK);
    EXPECT_EQ(objects(), made);
    opened = nullptr;
    EXPECT_EQ(factory_->Create(com::Bstr(u"").get(), com::Bstr(u"").get(),
                               keywords({{u"DATABASE", "no_such_database"}}), 0, &again),
              fdo::E_BAD_STORE);
}

TEST_F(EnterpriseWorkspaceTest, ARefusedLoginAndAMissingVersionAreTheirOwnFailures)
{
    com::Ptr<IWorkspace> workspace;
    EXPECT_EQ(factory_->Open(keywords({}, "Wrong-Word"), 0, &workspace), fdo::E_LOGIN_FAILED);
    EXPECT_FALSE(workspace);
    std::u16string text = errorText();
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find(u"Word"), std::u16string::npos) << "no password in the text";

    EXPECT_EQ(factory_->Open(keywords({{u"VERSION", "nobody.work"}}), 0, &workspace),
              fdo::E_VERSION_NOT_FOUND);
    EXPECT_EQ(factory_->Open(keywords({{u"HISTORICAL_NAME", "no marker"}}), 0, &workspace),
              fdo::E_HISTORICAL_MARKER_NOT_FOUND);
    EXPECT_FALSE(workspace);
}

TEST_F(EnterpriseWorkspaceTest, AConnectionFileReachesAHistoricalMarker)
{
    com::Ptr<IWorkspace> workspace = connect(keywords());
    ASSERT_TRUE(workspace);
    VersionStore& store = engineSide(workspace).store();
    std::unique_ptr<VersionEditor> editor;
    int64_t id = 0;
    ASSERT_NO_FATAL_FAILURE(addFirstWell(store, id));
    ASSERT_EQ(store.createHistoricalMarker("one well", ""), S_OK);
    ASSERT_EQ(store.beginEdit("DEFAULT", editor), S_OK);
    ASSERT_EQ(editor->insert("wells", {std::string("second")}, id), S_OK);
    ASSERT_EQ(editor->commit(), S_OK);

    // The password comes with the keywords; the file holds none.
    pgtest::ServerAddress address = pgtest::serverAddress();
    enginetest::TempDir dir;
    std::string path = dir.file("gis.sde");
    std::ofstream(path) << "[geodatabase connection]\nSERVER=" << address.host
                        << "\nINSTANCE=" << (address.port.empty() ? "5432" : address.port)
                        << "\nDATABASE=" << database_->name() << "\nUSER=" << role_
                        << "\nHISTORICAL_NAME=one well\n";
    com::Ptr<IWorkspace> fromFile;
    EXPECT_EQ(factory_->OpenFromFile(com::Bstr(u16(path)).get(), 0, &fromFile), fdo::E_LOGIN_FAILED);
    com::Ptr<IPropertySet> read;
    ASSERT_EQ(factory_->ReadConnectionPropertiesFromFile(com::Bstr(u16(path)).get(), &read), S_OK);
    read->SetProperty(com::Bstr(u"PASSWORD").get(), com::Variant(std::u16string_view(u"Pass-Word")));
    com::Ptr<IWorkspace> historical = connect(read);
    ASSERT_TRUE(historical);
    EXPECT_TRUE(engineSide(historical).historical());
    int64_t state = 0;
    ASSERT_EQ(engineSide(historical).readState(state), S_OK);
    std::vector<VersionedRow> rows;
    ASSERT_EQ(store.readRows(state, "wells", rows), S_OK);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].values[0], "first");
    VARIANT_BOOL conflicts = VARIANT_FALSE;
    com::Ptr<IVersionEdit4> edit(historical);
    EXPECT_EQ(edit->Reconcile4(com::Bstr(u"DEFAULT").get(), VARIANT_TRUE, VARIANT_FALSE, VARIANT_FALSE,
                               VARIANT_FALSE, &conflicts),
              E_ACCESSDENIED);
}

TEST_F(EnterpriseWorkspaceTest, AChildVersionWorkspaceReconcilesThroughItsEditInterface)
{
    com::Ptr<IWorkspace> parent = connect(keywords());
    ASSERT_TRUE(parent);
    VersionStore& store = engineSide(parent).store();
    std::unique_ptr<VersionEditor> editor;
    int64_t id = 0;
    ASSERT_NO_FATAL_FAILURE(addFirstWell(store, id));
    VersionInfo child;
    ASSERT_EQ(store.createVersion("DEFAULT", "work", VersionAccess::Public, "", child), S_OK);

    com::Ptr<IWorkspace> work = connect(keywords({{u"VERSION", "work"}}));
    ASSERT_TRUE(work);
    EXPECT_EQ(versionName(work), role_ + ".work");
    VersionStore& childStore = engineSide(work).store();
    ASSERT_EQ(childStore.beginEdit("work", editor), S_OK);
    ASSERT_EQ(editor->update("wells", id, {std::string("child's")}), S_OK);
    ASSERT_EQ(editor->commit(), S_OK);
    ASSERT_EQ(store.beginEdit("DEFAULT", editor), S_OK);
    ASSERT_EQ(editor->update("wells", id, {std::string("parent's")}), S_OK);
    ASSERT_EQ(editor->commit(), S_OK);

    com::Ptr<IVersionEdit4> edit(work);
    VARIANT_BOOL conflicts = VARIANT_FALSE;
    ASSERT_EQ(edit->Reconcile4(com::Bstr(u"sde.DEFAULT").get(), VARIANT_TRUE, VARIANT_FALSE, VARIANT_FALSE,
                               VARIANT_TRUE, &conflicts),
              S_OK);
    EXPECT_EQ(conflicts, VARIANT_TRUE);
}

std::vector<std::string> versionNames(IVersionedWorkspace* workspace)
{
    com::Ptr<IEnumVersionInfo> versions;
    EXPECT_EQ(workspace->get_Versions(&versions), S_OK);
    std::vector<std::string> names;
    com::Ptr<IVersionInfo> info;
    while (versions && versions->Next(&info) == S_OK) {
        com::Bstr name;
        EXPECT_EQ(info->get_VersionName(name.out()), S_OK);
        names.push_back(enginetest::narrow(name.str()));
        info = nullptr;
    }
    return names;
}

std::vector<std::string> texts(IEnumBSTR* list)
{
    std::vector<std::string> result;
    BSTR text = nullptr;
    while (list->Next(&text) == S_OK) {
        result.push_back(enginetest::narrow(com::bstrView(text)));
        SysFreeString(text);
    }
    return result;
}

TEST_F(EnterpriseWorkspaceTest, VersionsAreFoundCreatedDescribedAndDeletedThroughTheWorkspace)
{
    com::Ptr<IWorkspace> workspace = connect(keywords());
    ASSERT_TRUE(workspace);
    com::Ptr<IVersionedWorkspace> versioned(workspace);
    ASSERT_TRUE(versioned);
    com::Ptr<IVersion> defaultVersion;
    ASSERT_EQ(versioned->get_DefaultVersion(&defaultVersion), S_OK);
    com::Ptr<IVersion> child;
    ASSERT_EQ(defaultVersion->CreateVersion(com::Bstr(u"work").get(), &child), S_OK)
        << enginetest::narrow(errorText());
    EXPECT_EQ(versionName(com::Ptr<IWorkspace>(child)), role_ + ".work");
    com::Ptr<IVersion> again;
    EXPECT_EQ(defaultVersion->CreateVersion(com::Bstr(u"work").get(), &again), fdo::E_VERSION_ALREADY_EXISTS);
    EXPECT_EQ(defaultVersion->CreateVersion(com::Bstr(u"a.b").get(), &again), E_INVALIDARG);

    ASSERT_EQ(child->put_Access(esriVersionAccessPublic), S_OK);
    ASSERT_EQ(child->put_Description(com::Bstr(u"for the survey").get()), S_OK);
    com::Ptr<IVersion> found;
    ASSERT_EQ(versioned->FindVersion(com::Bstr(u16(role_ + ".work")).get(), &found), S_OK);
    com::Ptr<IVersionInfo> info;
    ASSERT_EQ(found->get_VersionInfo(&info), S_OK);
    esriVersionAccess access = esriVersionAccessPrivate;
    com::Bstr description;
    com::Variant created;
    ASSERT_EQ(info->get_Access(&access), S_OK);
    ASSERT_EQ(info->get_Description(description.out()), S_OK);
    ASSERT_EQ(info->get_Created(created.out()), S_OK);
    EXPECT_EQ(access, esriVersionAccessPublic);
    EXPECT_EQ(description.str(), u"for the survey");
    EXPECT_EQ(created.vt, VT_DATE);
    EXPECT_GT(created.date, 46000.0) << "a creation date of this decade";
    com::Ptr<IVersionInfo> parent, grandparent;
    ASSERT_EQ(info->get_Parent(&parent), S_OK);
    ASSERT_TRUE(parent);
    com::Bstr parentName;
    ASSERT_EQ(parent->get_VersionName(parentName.out()), S_OK);
    EXPECT_EQ(parentName.str(), u"sde.DEFAULT");
    ASSERT_EQ(parent->get_Parent(&grandparent), S_OK);
    EXPECT_FALSE(grandparent);
    VARIANT_BOOL hasParent = VARIANT_FALSE;
    ASSERT_EQ(found->HasParent(&hasParent), S_OK);
    EXPECT_EQ(hasParent, VARIANT_TRUE);
    ASSERT_EQ(defaultVersion->HasParent(&hasParent), S_OK);
    EXPECT_EQ(hasParent, VARIANT_FALSE);

    EXPECT_EQ(versionNames(versioned), (std::vector<std::string>{"sde.DEFAULT", role_ + ".work"}));
    EXPECT_EQ(defaultVersion->Delete(), E_ACCESSDENIED);
    ASSERT_EQ(found->Delete(), S_OK);
    EXPECT_EQ(versionNames(versioned), std::vector<std::string>{"sde.DEFAULT"});
    found = nullptr;
    EXPECT_EQ(versioned->FindVersion(com::Bstr(u"work").get(), &found), fdo::E_VERSION_NOT_FOUND);

    com::Ptr<IDatabaseConnectionInfo> connection(workspace);
    ASSERT_TRUE(connection);
    com::Bstr database, user;
    esriConnectionDBMS dbms = esriDBMS_Unknown;
    ASSERT_EQ(connection->get_ConnectedDatabase(database.out()), S_OK);
    ASSERT_EQ(connection->get_ConnectedUser(user.out()), S_OK);
    ASSERT_EQ(connection->get_ConnectionDBMS(&dbms), S_OK);
    EXPECT_EQ(enginetest::narrow(database.str()), database_->name());
    EXPECT_EQ(enginetest::narrow(user.str()), role_);
    EXPECT_EQ(dbms, esriDBMS_PostgreSQL);
    com::Ptr<IGeodatabaseRelease> release(workspace);
    ASSERT_TRUE(release);
}

// The second of two children that changed the same row cannot post: its
// reconcile names the table and the row, and DEFAULT keeps the first's.
TEST_F(EnterpriseWorkspaceTest, TheSecondOfTwoChildrenReportsItsConflictAndCannotPost)
{
    com::Ptr<IWorkspace> workspace = connect(keywords());
    ASSERT_TRUE(workspace);
    VersionStore& store = engineSide(workspace).store();
    int64_t id = 0;
    ASSERT_NO_FATAL_FAILURE(addFirstWell(store, id));
    com::Ptr<IVersionedWorkspace> versioned(workspace);
    com::Ptr<IVersion> parent, first, second;
    ASSERT_EQ(versioned->get_DefaultVersion(&parent), S_OK);
    ASSERT_EQ(parent->CreateVersion(com::Bstr(u"first").get(), &first), S_OK);
    ASSERT_EQ(parent->CreateVersion(com::Bstr(u"second").get(), &second), S_OK);
    for (const char* version : {"first", "second"}) {
        std::unique_ptr<VersionEditor> editor;
        ASSERT_EQ(store.beginEdit(version, editor), S_OK);
        ASSERT_EQ(editor->update("wells", id, {std::string(version)}), S_OK);
        ASSERT_EQ(editor->commit(), S_OK);
    }

    com::Ptr<IVersionEdit4> firstEdit(first), secondEdit(second);
    VARIANT_BOOL conflicts = VARIANT_TRUE, canPost = VARIANT_FALSE;
    ASSERT_EQ(firstEdit->Reconcile4(com::Bstr(u"sde.DEFAULT").get(), VARIANT_TRUE, VARIANT_FALSE,
                                    VARIANT_FALSE, VARIANT_FALSE, &conflicts),
              S_OK);
    EXPECT_EQ(conflicts, VARIANT_FALSE);
    ASSERT_EQ(firstEdit->CanPost(&canPost), S_OK);
    EXPECT_EQ(canPost, VARIANT_TRUE);
    com::Ptr<IEnumBSTR> modified;
    ASSERT_EQ(firstEdit->get_ModifiedClasses(&modified), S_OK);
    EXPECT_EQ(texts(modified), std::vector<std::string>{"wells"});
    ASSERT_EQ(firstEdit->Post(com::Bstr(u"sde.DEFAULT").get()), S_OK);

    ASSERT_EQ(secondEdit->Reconcile4(com::Bstr(u"sde.DEFAULT").get(), VARIANT_TRUE, VARIANT_FALSE,
                                     VARIANT_FALSE, VARIANT_FALSE, &conflicts),
              S_OK);
    EXPECT_EQ(conflicts, VARIANT_TRUE);
    ASSERT_EQ(secondEdit->CanPost(&canPost), S_OK);
    EXPECT_EQ(canPost, VARIANT_FALSE);
    com::Ptr<IEnumConflictClass> classes;
    ASSERT_EQ(secondEdit->get_ConflictClasses(&classes), S_OK);
    com::Ptr<IConflictClass> conflict;
    ASSERT_EQ(classes->Next(&conflict), S_OK);
    com::Bstr table;
    ASSERT_EQ(com::Ptr<IDataset>(conflict)->get_Name(table.out()), S_OK);
    EXPECT_EQ(table.str(), u"wells");
    com::Variant ids;
    ASSERT_EQ(conflict->get_ObjectIDs(ids.out()), S_OK);
    LONG index = 0, conflicting = 0;
    ASSERT_EQ(SafeArrayGetElement(ids.parray, &index, &conflicting), S_OK);
    EXPECT_EQ(conflicting, id);
    conflict = nullptr;
    EXPECT_EQ(classes->Next(&conflict), S_FALSE);
    EXPECT_EQ(secondEdit->Post(com::Bstr(u"sde.DEFAULT").get()), fdo::E_VERSION_NOT_RECONCILED);

    std::vector<VersionedRow> rows;
    int64_t state = 0;
    ASSERT_EQ(store.stateOfVersion("DEFAULT", state), S_OK);
    ASSERT_EQ(store.readRows(state, "wells", rows), S_OK);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].values[0], "first");
}

TEST_F(EnterpriseWorkspaceTest, HistoricalVersionsAreFoundByMarkerAndMomentAndAreReadOnly)
{
    com::Ptr<IWorkspace> workspace = connect(keywords());
    ASSERT_TRUE(workspace);
    VersionStore& store = engineSide(workspace).store();
    int64_t id = 0;
    ASSERT_NO_FATAL_FAILURE(addFirstWell(store, id));
    com::Ptr<IHistoricalWorkspace> history(workspace);
    ASSERT_TRUE(history);
    // A date holds milliseconds: the marker must fall in a later one than
    // the row, or the moment read back from it precedes the row.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    com::Ptr<IHistoricalMarker> marker;
    ASSERT_EQ(history->AddHistoricalMarker(com::Bstr(u"one well").get(), com::Variant(), &marker), S_OK)
        << enginetest::narrow(errorText());
    std::unique_ptr<VersionEditor> editor;
    ASSERT_EQ(store.beginEdit("DEFAULT", editor), S_OK);
    ASSERT_EQ(editor->insert("wells", {std::string("second")}, id), S_OK);
    ASSERT_EQ(editor->commit(), S_OK);

    com::Ptr<IEnumHistoricalMarker> markers;
    ASSERT_EQ(history->get_HistoricalMarkers(&markers), S_OK);
    com::Ptr<IHistoricalMarker> listed;
    ASSERT_EQ(markers->Next(&listed), S_OK);
    com::Bstr name;
    com::Variant moment;
    ASSERT_EQ(listed->get_Name(name.out()), S_OK);
    ASSERT_EQ(listed->get_TimeStamp(moment.out()), S_OK);
    EXPECT_EQ(name.str(), u"one well");
    ASSERT_EQ(moment.vt, VT_DATE);

    com::Ptr<IHistoricalVersion> byName, byMoment, missing;
    ASSERT_EQ(history->FindHistoricalVersionByName(com::Bstr(u"one well").get(), &byName), S_OK);
    ASSERT_EQ(history->FindHistoricalVersionByTimeStamp(moment, &byMoment), S_OK);
    EXPECT_EQ(history->FindHistoricalVersionByName(com::Bstr(u"none").get(), &missing),
              fdo::E_HISTORICAL_MARKER_NOT_FOUND);
    for (IHistoricalVersion* version : {byName.GetInterfacePtr(), byMoment.GetInterfacePtr()}) {
        com::Variant stamp;
        ASSERT_EQ(version->get_TimeStamp(stamp.out()), S_OK);
        EXPECT_NEAR(stamp.date, moment.date, 1.0 / 86400000.0 * 2);
        EnterpriseWorkspace& side = engineSide(com::Ptr<IWorkspace>(version));
        int64_t state = 0;
        ASSERT_EQ(side.readState(state), S_OK);
        std::vector<VersionedRow> rows;
        ASSERT_EQ(store.readRows(state, "wells", rows), S_OK);
        EXPECT_EQ(rows.size(), 1u) << "the row added after the marker is not seen";
        com::Ptr<IVersion> asVersion(version);
        com::Ptr<IVersion> child;
        EXPECT_EQ(asVersion->CreateVersion(com::Bstr(u"late").get(), &child), E_ACCESSDENIED);
        EXPECT_EQ(com::Ptr<IWorkspaceEdit>(version)->StartEditing(VARIANT_FALSE), E_ACCESSDENIED);
        EXPECT_EQ(com::Ptr<ITransactions>(version)->StartTransaction(), E_ACCESSDENIED);
    }
}

TEST_F(EnterpriseWorkspaceTest, DifferenceCursorsGiveTheRowsOfOneKindByObjectId)
{
    com::Ptr<IWorkspace> workspace = connect(keywords());
    ASSERT_TRUE(workspace);
    VersionStore& store = engineSide(workspace).store();
    int64_t kept = 0, changed = 0, gone = 0, added = 0;
    ASSERT_NO_FATAL_FAILURE(addFirstWell(store, kept));
    std::unique_ptr<VersionEditor> editor;
    ASSERT_EQ(store.beginEdit("DEFAULT", editor), S_OK);
    ASSERT_EQ(editor->insert("wells", {std::string("to change")}, changed), S_OK);
    ASSERT_EQ(editor->insert("wells", {std::string("to delete")}, gone), S_OK);
    ASSERT_EQ(editor->commit(), S_OK);
    VersionInfo child;
    ASSERT_EQ(store.createVersion("DEFAULT", "child", VersionAccess::Public, "", child), S_OK);
    ASSERT_EQ(store.beginEdit("child", editor), S_OK);
    ASSERT_EQ(editor->update("wells", changed, {std::string("changed")}), S_OK);
    ASSERT_EQ(editor->erase("wells", gone), S_OK);
    ASSERT_EQ(editor->insert("wells", {std::string("added")}, added), S_OK);
    ASSERT_EQ(editor->commit(), S_OK);
    int64_t childState = 0, parentState = 0;
    ASSERT_EQ(store.stateOfVersion("child", childState), S_OK);
    ASSERT_EQ(store.stateOfVersion("DEFAULT", parentState), S_OK);

    struct Case {
        esriDifferenceType type;
        std::vector<LONG> ids;
        std::vector<std::string> rows;
    } cases[] = {
        {esriDifferenceTypeInsert, {static_cast<LONG>(added)}, {"added"}},
        {esriDifferenceTypeUpdateNoChange, {static_cast<LONG>(changed)}, {"changed"}},
        {esriDifferenceTypeDeleteNoChange, {static_cast<LONG>(gone)}, {""}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> seen;
        auto remember = [&seen](const VersionDifference& difference, IRow** row) {
            seen.push_back(difference.values.empty() ? "" : *difference.values[0]);
            *row = nullptr;
            return S_OK;
        };
        com::Ptr<IDifferenceCursor> cursor;
        ASSERT_EQ(DifferenceCursorObject::create(store, "wells", childState, parentState, c.type, remember,
                                                 &cursor),
                  S_OK);
        std::vector<LONG> ids;
        LONG objectId = 0;
        com::Ptr<IRow> row;
        while (cursor->Next(&objectId, &row) == S_OK)
            ids.push_back(objectId);
        EXPECT_EQ(ids, c.ids) << c.type;
        EXPECT_EQ(seen, c.rows) << c.type;
    }
    com::Ptr<IDifferenceCursor> none;
    ASSERT_EQ(DifferenceCursorObject::create(store, "wells", parentState, parentState,
                                             esriDifferenceTypeInsert, nullptr, &none),
              S_OK);
    LONG objectId = 0;
    com::Ptr<IRow> row;
    EXPECT_EQ(none->Next(&objectId, &row), S_FALSE);
    EXPECT_EQ(DifferenceCursorObject::create(store, "wells", childState, parentState,
                                             static_cast<esriDifferenceType>(7), nullptr, &none),
              E_INVALIDARG);
}

}  // namespace
