// Connecting to an enterprise geodatabase through the workspace factory: by
// connection properties or a connection file, to a version, a historical
// marker or a moment; refused logins and missing versions.
#include "postgrestesting.h"

#include "arcobjects/engine/enterpriseworkspace.h"
#include "arcobjects/fdoerrors.h"
#include "enginetesting.h"

#include <fstream>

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
        database_ = std::make_unique<pgtest::ScratchDatabase>();
        role_ = "gis_" + database_->name();
        ASSERT_EQ(database_->admin().exec("CREATE ROLE " + *pgIdentifier(role_) +
                                          " LOGIN SUPERUSER PASSWORD 'Pass-Word'"),
                  S_OK);
        factory_ = create<IWorkspaceFactory>(CLSID_SdeWorkspaceFactory);
        ASSERT_TRUE(factory_);
    }
    void TearDown() override
    {
        factory_ = nullptr;
        if (database_) {
            database_.reset();
            (void)pgtest::connect()->exec("DROP ROLE IF EXISTS " + *pgIdentifier(role_));
        }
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

    std::unique_ptr<pgtest::ScratchDatabase> database_;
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

}  // namespace
