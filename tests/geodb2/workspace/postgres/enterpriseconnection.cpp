// Enterprise connections through the workspace factory against a real
// server: keywords with the default version's fall-back, one cached
// connection per login, refused logins, connection files and pinning;
// version and marker lists, comparisons, and writers in child versions
// reconciled and posted at close.
#include "postgrestesting.h"

#include "workspace/geodbsdeworkspace.h"
#include "workspace/geodbversion.h"
#include "workspace/geodbworkspacefactory.h"

#include "workspacetesting.h"
#include "enginetesting.h"

#include "arcobjects/engine/enterpriseworkspace.h"
#include "arcobjects/version.h"
#include "arcobjects/workspace.h"
#include "com/fault.h"
#include "orx/host/hostfeature.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>

namespace {

using namespace wstest;
using orxhost::test::logged;

// The workspace type every open in these tests asks for. The helpers that cast to the enterprise
// classes rely on it.
constexpr const char* kSde = "GEODATABASE_SDE";
// Taken from the scratch login itself, so the password that is mapped, the one the server knows
// and the one searched for in the log cannot drift apart.
constexpr const char* kPassword = pgtest::ScratchLogin::kPassword;

// Gives a test a login and a geodatabase of its own on the server, with helpers that work on two
// levels: workspaces are opened through the factory by mapping directives, while rows and versions
// are prepared and checked directly in the engine's version store, past the code under test.
class EnterpriseServer : public FactoryTest {
protected:
    // The order matters: the login is made first because the database and the role are read from
    // it, and the geodatabase is set up in that database before a test can open it.
    void SetUp() override
    {
        PGTEST_REQUIRE_SERVER();
        login_ = std::make_unique<pgtest::ScratchLogin>();
        database_ = &login_->database();
        role_ = login_->role();
        pgtest::makeGeodatabase(database_->name());
        address_ = pgtest::serverAddress();
        // An empty port would leave GEODB_INSTANCE without a value, and the tests also expect the
        // port in messages and write it to a connection file. 5432 is PostgreSQL's standard port.
        if (address_.port.empty())
            address_.port = "5432";
    }
    // The base class is torn down first, while the login and its database still exist. The
    // borrowed pointer is then cleared before its owner goes, so that it never points to a
    // destroyed database.
    void TearDown() override
    {
        FactoryTest::TearDown();
        database_ = nullptr;
        login_.reset();
    }
    // Maps one login as five directives, keyword and value parted by a space. Anything more, such
    // as a child version or a transaction type, is added by the caller afterwards with
    // mapping.addDirective.
    void mapLogin(const std::string& password, const std::string& version)
    {
        const std::string server = "GEODB_SERVER " + address_.host,
                          instance = "GEODB_INSTANCE " + address_.port, user = "GEODB_USERID " + role_,
                          secret = "GEODB_PASSWORD " + password, chosen = "GEODB_VERSION " + version;
        useMapping({server, instance, user, secret, chosen});
    }
    // Looks for the password as a part of the text and of the parameters, not as a whole value, so
    // that a password inside a longer string, such as a connection string, is found too.
    bool passwordLogged(const std::string& password) const
    {
        for (const auto& record : log.records()) {
            if (record.text.find(password) != std::string::npos)
                return true;
            for (const std::string& param : record.params)
                if (param.find(password) != std::string::npos)
                    return true;
        }
        return false;
    }

    // The engine's side of a workspace's connection.
    static aoengine::EnterpriseWorkspace& engine(GeodbWorkspace* workspace)
    {
        // The cast down from IWorkspace is not checked at run time, so this may only be given a
        // workspace that was opened with kSde.
        return *static_cast<aoengine::EnterpriseWorkspace*>(
            static_cast<IWorkspace*>(workspace->esriWorkspace()));
    }
    // The rows of "wells" the version sees, by name.
    static std::vector<std::string> wells(aoengine::VersionStore& store, const std::string& version)
    {
        // Reading takes two steps: the version's name gives its current state, and the state gives
        // the rows. The name is column 0, the only column addFirstWell registers, and a null name
        // reads as an empty string. The checks are EXPECT because ASSERT cannot be used in a
        // function that returns a value.
        int64_t state = 0;
        std::vector<aoengine::VersionedRow> rows;
        EXPECT_EQ(store.stateOfVersion(version, state), S_OK);
        EXPECT_EQ(store.readRows(state, "wells", rows), S_OK);
        std::vector<std::string> names;
        for (const auto& row : rows)
            names.push_back(row.values[0].value_or(""));
        return names;
    }
    // DEFAULT with one well, through a reader's connection.
    int64_t addFirstWell()
    {
        // The well is written straight into the version store, so the tests begin from a known
        // DEFAULT without using a writer. The table has one text column and one row, "first", and
        // the row's id is returned because edit needs it to change that same row in the child
        // versions.
        mapLogin(kPassword, "SDE.DEFAULT");
        GeodbWorkspace* reader = nullptr;
        EXPECT_EQ(openReader(kSde, database_->name(), &reader), 0u) << orxhost::test::describe(log);
        aoengine::VersionStore& store = engine(reader).store();
        EXPECT_EQ(store.registerTable("wells", {{"name", aoengine::VersionedColumnType::Text}}), S_OK);
        std::unique_ptr<aoengine::VersionEditor> editor;
        int64_t id = 0;
        EXPECT_EQ(store.beginEdit("DEFAULT", editor), S_OK);
        EXPECT_EQ(editor->insert("wells", {std::string("first")}, id), S_OK);
        // Only a committed edit moves DEFAULT on. Child versions made later start from this state
        // and so contain the well.
        EXPECT_EQ(editor->commit(), S_OK);
        return id;
    }
    // A writer in the child version that reconciles and posts at close.
    GeodbSDEWorkspace* childWriter(const std::string& child, GeodbWriterSettings& settings,
                                   std::initializer_list<std::pair<const char*, const char*>> extra = {})
    {
        // The login is mapped before the other directives are added, and all of them are in place
        // before the open, since the child version is created while the workspace opens. The
        // settings belong to the caller, which passes the same object to beginWriting later.
        mapLogin(kPassword, "SDE.DEFAULT");
        mapping.addDirective("GEODB_CHILD_VERSION_NAME", child.c_str());
        mapping.addDirective("GEODB_RECONCILE_AND_POST", "yes");
        mapping.addDirective("GEODB_TRANSACTION_TYPE", "VERSIONING");
        for (const auto& [name, value] : extra)
            mapping.addDirective(name, value);
        GeodbWorkspace* workspace = nullptr;
        EXPECT_EQ(open(settings, kSde, database_->name(), true, &workspace), 0u)
            << orxhost::test::describe(log);
        // The result is null when the open failed or gave another kind of workspace. Callers check
        // it with ASSERT_NE before they use it.
        return dynamic_cast<GeodbSDEWorkspace*>(workspace);
    }
    // Changes one well in the given version through the store and commits at once. A failed ASSERT
    // leaves only this helper, not the test, so callers wrap the call in ASSERT_NO_FATAL_FAILURE.
    static void edit(GeodbWorkspace* workspace, const std::string& version, int64_t id,
                     const std::string& name)
    {
        std::unique_ptr<aoengine::VersionEditor> editor;
        aoengine::VersionStore& store = engine(workspace).store();
        ASSERT_EQ(store.beginEdit(version, editor), S_OK);
        ASSERT_EQ(editor->update("wells", id, {name}), S_OK);
        ASSERT_EQ(editor->commit(), S_OK);
    }
    // A child version's name has its owner in capitals while the workspace opens: for a role "ab"
    // and a child "a" the tests expect "AB.a". Messages at close are expected with the role as it
    // is spelled. The cast to unsigned char is needed because std::toupper is undefined for
    // negative values.
    std::string upperRole() const
    {
        std::string upper = role_;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return upper;
    }

    // Owns the role and the database for one test. database_ points into it and must not be used
    // after it is reset.
    std::unique_ptr<pgtest::ScratchLogin> login_;
    pgtest::ScratchDatabase* database_ = nullptr;
    std::string role_;
    pgtest::ServerAddress address_;
};

std::string attribute(const orxhost::HostFeature& feature, const char* name)
{
    ORXObsoleteStringImp value;
    return feature.getAttribute(name, value) ? value.str() : "<none>";
}

// A writer's transactions are its own: two writers with one login each
// have a connection of their own, and the one that rolls back leaves the
// other's rows; readers with one login share one connection.
TEST_F(EnterpriseServer, EachWriterHasAConnectionOfItsOwnAndReadersShareOne)
{
    mapLogin(kPassword, "SDE.DEFAULT");
    GeodbWorkspace* first = nullptr;
    GeodbWorkspace* second = nullptr;
    ASSERT_EQ(openWriter(kSde, database_->name(), &first), 0u) << orxhost::test::describe(log);
    ASSERT_EQ(openWriter(kSde, database_->name(), &second), 0u) << orxhost::test::describe(log);
    // The interface pointers are compared, so this shows that the two writers have different
    // workspace objects and not merely different wrappers around one.
    EXPECT_NE(static_cast<IWorkspace*>(first->esriWorkspace()),
              static_cast<IWorkspace*>(second->esriWorkspace()));
    auto& factory = *GeodbWorkspaceFactory::existingInstance();
    // Writers' connections stay out of the cache, which is why the count is zero with two of them
    // open. The factory's reference count still rises by one for each open workspace.
    EXPECT_EQ(factory.cachedConnections(), 0u);
    EXPECT_EQ(factory.referenceCount(), 2);
    auto& workspace = dynamic_cast<GeodbSDEWorkspace&>(*first);
    EXPECT_EQ(workspace.userName(), role_);
    EXPECT_FALSE(workspace.historicalConnection());
    // This is the second writer's message, being the last one. Both writers use the same login, so
    // the expected parameters would be the same for either.
    const auto* connected = log.lastMessage(kEnterpriseConnected);
    ASSERT_NE(connected, nullptr);
    EXPECT_EQ(connected->params[0], address_.host);
    EXPECT_EQ(connected->params[1], database_->name());
    EXPECT_EQ(connected->params[2], "transactional version");
    EXPECT_EQ(connected->params[3], "SDE.DEFAULT");
    EXPECT_EQ(connected->params[5], role_);
    EXPECT_TRUE(logged(log, kEnterpriseRelease, kORXInform, {writerSettings.releaseText, "PostgreSQL"}));
    EXPECT_FALSE(passwordLogged(kPassword));

    // Both write at once; the first rolls back, the second commits.
    enginetest::createTable(first->esriWorkspace(), u"Wells",
                            enginetest::fields({enginetest::field(u"OBJECTID", esriFieldTypeOID),
                                                enginetest::field(u"Name", esriFieldTypeString, 20)}));
    // Adds one row through the writer's own connection. Value index 1 is Name, as OBJECTID is
    // field 0. A failed ASSERT here ends only the lambda, and the check of the names at the end
    // then shows the missing row.
    const auto addWell = [](GeodbWorkspace* writer, const char16_t* name) {
        com::Ptr<ITable> table;
        ASSERT_EQ(com::Ptr<IFeatureWorkspace>(writer->esriWorkspace())
                      ->OpenTable(com::Bstr(u"Wells").get(), &table),
                  S_OK);
        com::Ptr<IRow> row;
        ASSERT_EQ(table->CreateRow(&row), S_OK);
        ASSERT_EQ(row->put_Value(1, com::Variant(std::u16string_view(name))), S_OK);
        ASSERT_EQ(row->Store(), S_OK) << enginetest::narrow(enginetest::errorText());
    };
    com::Ptr<ITransactions> rolledBack(first->esriWorkspace()), committed(second->esriWorkspace());
    // The table was created before either transaction starts, so rolling one back cannot take the
    // table with it.
    ASSERT_EQ(rolledBack->StartTransaction(), S_OK);
    ASSERT_EQ(committed->StartTransaction(), S_OK) << enginetest::narrow(enginetest::errorText());
    addWell(first, u"dropped");
    addWell(second, u"kept");
    // The rollback comes while the second transaction is still open and has already stored its
    // row. If the writers shared a connection, it would discard "kept" as well, and the reader
    // below would find no rows.
    ASSERT_EQ(rolledBack->AbortTransaction(), S_OK);
    ASSERT_EQ(committed->CommitTransaction(), S_OK) << enginetest::narrow(enginetest::errorText());

    GeodbWorkspace* reader = nullptr;
    GeodbWorkspace* another = nullptr;
    ASSERT_EQ(openReader(kSde, database_->name(), &reader), 0u) << orxhost::test::describe(log);
    ASSERT_EQ(openReader(kSde, database_->name(), &another), 0u) << orxhost::test::describe(log);
    EXPECT_EQ(static_cast<IWorkspace*>(reader->esriWorkspace()),
              static_cast<IWorkspace*>(another->esriWorkspace()));
    // Two readers with one login add a single cache entry, and the two writers still add none.
    EXPECT_EQ(factory.cachedConnections(), 1u);
    com::Ptr<ITable> wells;
    ASSERT_EQ(
        com::Ptr<IFeatureWorkspace>(reader->esriWorkspace())->OpenTable(com::Bstr(u"Wells").get(), &wells),
        S_OK);
    com::Ptr<ICursor> cursor;
    // No filter means all rows, and VARIANT_FALSE asks for a cursor that does not recycle its row
    // object.
    ASSERT_EQ(wells->Search(nullptr, VARIANT_FALSE, &cursor), S_OK);
    std::vector<std::u16string> names;
    // Any result but S_OK ends the loop, the end of the rows as well as an error. A read that
    // broke off early would show up as a shorter list in the comparison below.
    for (com::Ptr<IRow> row; cursor->NextRow(&row) == S_OK;) {
        com::Variant value;
        row->get_Value(1, value.out());
        names.emplace_back(com::bstrView(value.bstrVal));
    }
    EXPECT_EQ(names, std::vector<std::u16string>{u"kept"});

    // Another version is another connection.
    mapLogin(kPassword, "DEFAULT");
    // The login is the same and only the version is written differently, "DEFAULT" for
    // "SDE.DEFAULT", yet the cache grows from one entry to two.
    ASSERT_EQ(openReader(kSde, database_->name()), 0u) << orxhost::test::describe(log);
    EXPECT_EQ(factory.cachedConnections(), 2u);
}

// A connection without a user or password logs in as the account the
// process runs under, and says so: the connection message names no user.
TEST_F(EnterpriseServer, AnOperatingSystemLoginIsSaidToBeOne)
{
    // The account the server knows this process as: the server's own
    // administrator, which logs in over the private socket without a password.
    const char* before = std::getenv("PGUSER");
    // The value is copied because setenv may invalidate the pointer that getenv returned. From
    // here on the pointer only tells whether the variable was set at all.
    const std::string kept = before ? before : "";
    // PostgreSQL's client library takes the user name from PGUSER when the connection gives none.
    ASSERT_EQ(setenv("PGUSER", address_.user.c_str(), 1), 0);
    // Leaving out GEODB_USERID and GEODB_PASSWORD is what asks for the operating system login, so
    // mapLogin cannot be used here.
    useMapping(
        {"GEODB_SERVER " + address_.host, "GEODB_INSTANCE " + address_.port, "GEODB_VERSION SDE.DEFAULT"});
    GeodbWorkspace* workspace = nullptr;
    // The status is kept and checked only after PGUSER is put back. An ASSERT at this point would
    // leave the test with the changed variable still set for the tests that follow.
    const uint32_t status = openWriter(kSde, database_->name(), &workspace);
    // A variable that was not set is removed again and not set to an empty string, which the
    // client library could treat differently.
    if (before)
        setenv("PGUSER", kept.c_str(), 1);
    else
        unsetenv("PGUSER");
    ASSERT_EQ(status, 0u) << orxhost::test::describe(log);
    EXPECT_TRUE(orxhost::test::loggedNumber(log, kOsaConnection, kORXInform));
    EXPECT_TRUE(
        logged(log, kEnterpriseConnectedOsa, kORXInform,
               {address_.host, database_->name(), "transactional version", "SDE.DEFAULT", address_.port, ""}))
        << orxhost::test::describe(log);
    // The two connection messages exclude each other: an operating system login must not also be
    // reported as an ordinary one.
    EXPECT_EQ(log.count(kEnterpriseConnected), 0u);
    EXPECT_TRUE(logged(log, kEnterpriseRelease, kORXInform, {writerSettings.releaseText, "PostgreSQL"}));
    EXPECT_NE(workspace, nullptr);
}

TEST_F(EnterpriseServer, ARefusedLoginIsReportedWithoutItsPassword)
{
    // The login's role is real and only the password is wrong, so the refusal comes from the
    // server's check of the password. The same word is then searched for in the log, where error
    // texts and their parameters must not carry it.
    mapLogin("Wrong-Word", "DEFAULT");
    EXPECT_EQ(openWriter(kSde, database_->name()), 1u);
    EXPECT_TRUE(orxhost::test::loggedNumber(log, kEnterpriseLoginRefused, kORXError));
    EXPECT_TRUE(logged(log, kEnterpriseLoginRefused, kORXError, {"-2147220973"}, false));
    EXPECT_FALSE(passwordLogged("Wrong-Word"));
}

// The connection's parts come from two places: the file gives the server, database, user and
// version, and the open parameters add the password. Neither is enough alone.
TEST_F(EnterpriseServer, AReaderConnectsThroughAConnectionFileAndPinsAPersistentFactory)
{
    const std::string path = dir.file("gis.sde");
    // The stream is a temporary, destroyed at the end of this statement. That flushes and closes
    // the file, so it is complete before the factory reads it.
    std::ofstream(path) << "[geodatabase connection]\nSERVER=" << address_.host
                        << "\nINSTANCE=" << address_.port << "\nDATABASE=" << database_->name()
                        << "\nUSER=" << role_ << "\nVERSION=DEFAULT\n";
    // The file holds no password: the open parameters give it.
    orxhost::HostStringArray parameters;
    // The array begins with a single entry, "GEODB", and goes on in pairs of a name and its value.
    // An entry added or left out in the middle would shift the pairs.
    for (const std::string& entry : {std::string("GEODB"), std::string("CONNECTION_FILE"), path,
                                     std::string("PASSWORD"), std::string(kPassword)})
        parameters.append(entry.c_str());
    // This setting is what pins the factory. It has to be set before the open, where the settings
    // are handed over.
    readerSettings.persistentConnection = 1;
    GeodbWorkspace* workspace = nullptr;
    // The name given here must have no effect: the check of the connection message below expects
    // the database named in the file.
    orxhost::HostString type(kSde), key(keyword), name("ignored");
    ASSERT_EQ(GeodbWorkspaceFactory::openWorkspace(GeodbWorkspaceFactory::instance(&log), &mapping, nullptr,
                                                   type, key, name, &parameters, readerSettings, workspace),
              0u)
        << orxhost::test::describe(log);
    // This workspace was opened directly through the factory, not by a helper, so it has to be
    // added to the fixture's list by hand.
    opened.push_back(workspace);
    EXPECT_TRUE(GeodbWorkspaceFactory::existingInstance()->isPinned());
    const auto* connected = log.lastMessage(kEnterpriseConnected);
    ASSERT_NE(connected, nullptr);
    EXPECT_EQ(connected->params[1], database_->name());
    // The file's version stays, qualified by the connected user.
    const std::string version = dynamic_cast<GeodbSDEWorkspace&>(*workspace).versionName();
    // Only the end is compared, because what matters is that "DEFAULT" from the file was kept and
    // now has an owner before it.
    EXPECT_TRUE(version.ends_with(".DEFAULT")) << version;
    EXPECT_FALSE(passwordLogged(kPassword));
}

TEST_F(EnterpriseServer, AReaderListsTheVersionsAndTheHistoricalMarkers)
{
    mapLogin(kPassword, "SDE.DEFAULT");
    GeodbWorkspace* workspace = nullptr;
    ASSERT_EQ(openReader(kSde, database_->name(), &workspace), 0u) << orxhost::test::describe(log);
    com::Ptr<IVersionedWorkspace> versioned(workspace->esriWorkspace());
    com::Ptr<IVersion> defaultVersion, work;
    ASSERT_EQ(versioned->get_DefaultVersion(&defaultVersion), S_OK);
    // The version is created under the plain name "work". The list below shows it with its owner,
    // the connected role, and with the default version as its parent.
    ASSERT_EQ(defaultVersion->CreateVersion(com::Bstr(u"work").get(), &work), S_OK);
    ASSERT_EQ(work->put_Description(com::Bstr(u"survey").get()), S_OK);
    com::Ptr<IHistoricalWorkspace> history(workspace->esriWorkspace());
    // The markers are added with an empty variant for the time, and the list must still give a
    // timestamp for both.
    for (const char16_t* name : {u"spring", u"summer"}) {
        com::Ptr<IHistoricalMarker> marker;
        ASSERT_EQ(history->AddHistoricalMarker(com::Bstr(name).get(), com::Variant(), &marker), S_OK);
    }

    // The second pass shows that resetReading takes the list back to its start. Without that, the
    // second pass would begin at the end and find no versions instead of two.
    for (int pass = 0; pass < 2; ++pass) {
        workspace->resetReading();
        std::vector<std::map<std::string, std::string>> versions;
        // The end is reported by a call of its own that brings no version, so the flag is looked
        // at before the feature is. Two versions therefore take three calls.
        for (bool end = false;;) {
            orxhost::HostFeature feature;
            ASSERT_EQ(workspace->readVersionList(feature, end), 0u) << orxhost::test::describe(log);
            if (end)
                break;
            EXPECT_STREQ(feature.getFeatureType(), "VersionInfo");
            std::map<std::string, std::string> row;
            for (const char* name : {"orx_version_name", "orx_version_parent_name", "orx_version_access",
                                     "orx_version_description", "orx_version_creation_time"})
                row[name] = attribute(feature, name);
            versions.push_back(row);
        }
        ASSERT_EQ(versions.size(), 2u) << "pass " << pass;
        EXPECT_EQ(versions[0]["orx_version_name"], "sde.DEFAULT");
        EXPECT_EQ(versions[0]["orx_version_parent_name"], "");
        EXPECT_EQ(versions[0]["orx_version_access"], "public");
        EXPECT_EQ(versions[1]["orx_version_name"], role_ + ".work");
        EXPECT_EQ(versions[1]["orx_version_parent_name"], "sde.DEFAULT");
        EXPECT_EQ(versions[1]["orx_version_access"], "private");
        EXPECT_EQ(versions[1]["orx_version_description"], "survey");
        EXPECT_NE(versions[1]["orx_version_creation_time"], "");
    }
    std::vector<std::string> markers;
    // The markers are read right after the second pass, with no resetReading between, so having
    // read the version list to its end must not end this list too.
    for (bool end = false;;) {
        orxhost::HostFeature feature;
        ASSERT_EQ(workspace->readHistoricalVersionList(feature, end), 0u) << orxhost::test::describe(log);
        if (end)
            break;
        markers.push_back(attribute(feature, "orx_version_name"));
        EXPECT_NE(attribute(feature, "orx_historical_version_timestamp"), "");
    }
    EXPECT_EQ(markers, (std::vector<std::string>{"spring", "summer"}));
}

// Two writers change the same well, each in a child version of its own:
// the first reconciles and posts, the second reports its conflict, and
// DEFAULT holds exactly the first's edit.
TEST_F(EnterpriseServer, TwoWritersInChildVersionsReconcileAndPostAtClose)
{
    // Both children start from a DEFAULT where the well is called "first". One renames it "a's"
    // and the other "b's", so whichever is reconciled second meets a change to the same row.
    const int64_t id = addFirstWell();
    // The writers need separate settings objects, since each one is opened with its own and begins
    // writing with it.
    GeodbWriterSettings secondSettings{&log};
    GeodbSDEWorkspace* first = childWriter("a", writerSettings);
    ASSERT_NE(first, nullptr);
    // This child is named with its owner and the first one without. Both forms are accepted, and
    // the messages at close name both children in the same way.
    GeodbSDEWorkspace* second = childWriter(role_ + ".b", secondSettings);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->versionName(), upperRole() + ".a");
    // The child exists as soon as the workspace is open, before beginWriting is called. Both
    // children are therefore made before anything is posted, and the conflict depends on that.
    EXPECT_TRUE(logged(log, kChildVersionCreated, kORXInform, {upperRole() + ".a", "sde.DEFAULT"}));
    ASSERT_EQ(first->beginWriting(&writerSettings), 0u) << orxhost::test::describe(log);
    ASSERT_EQ(second->beginWriting(&secondSettings), 0u) << orxhost::test::describe(log);
    EXPECT_TRUE(logged(log, kReconcileAndPostPlanned, kORXInform, {upperRole() + ".a"}));
    // Both edits are committed before either writer closes. If the second child were edited only
    // after the first had posted, the test would still have to make sure that it had branched off
    // earlier.
    ASSERT_NO_FATAL_FAILURE(edit(first, first->versionName(), id, "a's"));
    ASSERT_NO_FATAL_FAILURE(edit(second, second->versionName(), id, "b's"));

    // Closing does the whole sequence: reconcile with the parent, report the classes that were
    // changed, post, and delete the child. The messages checked below follow these steps.
    ASSERT_EQ(first->close(0), 0u) << orxhost::test::describe(log);
    const std::string a = role_ + ".a", b = role_ + ".b";
    EXPECT_TRUE(logged(log, kReconciled, kORXInform, {a, "sde.DEFAULT"}));
    EXPECT_TRUE(logged(log, kModifiedClasses, kORXInform, {a, "sde.DEFAULT", "wells"}));
    EXPECT_TRUE(logged(log, kPosted, kORXInform, {a, "sde.DEFAULT"}));
    EXPECT_TRUE(logged(log, kChildVersionDeleted, kORXInform, {a}));

    EXPECT_EQ(second->close(0), 1u);
    EXPECT_TRUE(logged(log, kReconcileFoundConflicts, kORXError, {b, "sde.DEFAULT", "wells"}));
    EXPECT_EQ(second->close(0), 1u) << "a repeated close answers the same";
    // The second call to close returns the first one's status again but adds no message, so the
    // conflict is reported once.
    EXPECT_EQ(log.count(kReconcileFoundConflicts), 1u);
    // The store is reached through the second writer, whose workspace still answers after its
    // close.
    aoengine::VersionStore& store = engine(second).store();
    EXPECT_EQ(wells(store, "DEFAULT"), std::vector<std::string>{"a's"});
    EXPECT_EQ(wells(store, b), std::vector<std::string>{"b's"}) << "the second child keeps its edit";
    aoengine::VersionInfo gone;
    // The posted child has been deleted, whereas the one in conflict is still found above with its
    // edit.
    EXPECT_EQ(store.findVersion(a, gone), fdo::E_VERSION_NOT_FOUND);
}

TEST_F(EnterpriseServer, AChildThatIsNotPostedIsKeptAndTheParentUnchanged)
{
    const int64_t id = addFirstWell();
    // The cases depend on their order. The first posts "kept" to DEFAULT, and the second, whose
    // post fails, must find that same value there afterwards. extra holds directives for one case,
    // and failPost makes the engine refuse the post.
    struct Case {
        const char* child;
        std::vector<std::pair<const char*, const char*>> extra;
        bool failPost;
        uint32_t status;
    } cases[] = {
        {"kept", {{"GEODB_DELETE_CHILD_AFTER_RECONCILE_AND_POST", "no"}}, false, 0},
        {"refused", {}, true, 1},
    };
    for (const Case& c : cases) {
        GeodbWriterSettings settings{&log};
        GeodbSDEWorkspace* writer = childWriter(c.child, settings);
        ASSERT_NE(writer, nullptr) << c.child;
        // These directives are added when the workspace is already open. They take effect because
        // the choice to delete the child is read no earlier than beginWriting.
        for (const auto& [name, value] : c.extra)
            mapping.addDirective(name, value);
        ASSERT_EQ(writer->beginWriting(&settings), 0u) << orxhost::test::describe(log);
        // The child's own name is written as the well's name, so the value read back tells which
        // case put it there.
        ASSERT_NO_FATAL_FAILURE(edit(writer, writer->versionName(), id, c.child));
        // The fault is armed only now, after the edit, so that it hits the post made by close. The
        // reconcile before it still goes through.
        if (c.failPost)
            com::faults().arm("IVersionEdit4::Post", static_cast<HRESULT>(0x8004110Bu));
        EXPECT_EQ(writer->close(0), c.status) << c.child << orxhost::test::describe(log);
        // Disarmed whether or not it was armed, so that a fault cannot carry over into what
        // follows.
        com::faults().disarm("IVersionEdit4::Post");
        if (c.failPost) {
            EXPECT_TRUE(orxhost::test::loggedNumber(log, kPostNotReconciled, kORXError));
        }
        aoengine::VersionStore& store = engine(writer).store();
        EXPECT_EQ(wells(store, writer->versionName()), std::vector<std::string>{c.child});
        // In the first case DEFAULT has the child's edit, "kept". In the second the post failed,
        // so DEFAULT still says "kept" while the child says "refused".
        EXPECT_EQ(wells(store, "DEFAULT"), std::vector<std::string>{c.failPost ? "kept" : c.child});
    }
    // The log was not cleared between the cases, so this covers both: neither child may have been
    // deleted.
    EXPECT_FALSE(orxhost::test::loggedNumber(log, kChildVersionDeleted, kORXInform));
}

TEST_F(EnterpriseServer, ChildVersionsAndReconcileAreRefusedWhereTheyCannotWork)
{
    // A refusal can come at two points. A name with too many dots fails at the open, while a
    // transaction type or a version that does not allow a reconcile passes the open and fails in
    // beginWriting. openStatus counts only as zero or not, but beginStatus is compared exactly.
    struct Case {
        const char* child;  // empty: none
        const char* transactionType;
        const char* version;
        uint32_t openStatus, beginStatus;
    } cases[] = {
        {"a.b.c", "VERSIONING", "SDE.DEFAULT", 1, 0},
        {"nodot", "TRANSACTIONS", "SDE.DEFAULT", 0, kReconcileNeedsVersioning},
        // Another owner's DEFAULT is DEFAULT too: refused before anything
        // is written.
        {"", "VERSIONING", "sde.DEFAULT", 0, kReconcileOfDefaultVersion},
        {"", "VERSIONING", "DEFAULT", 0, kReconcileOfDefaultVersion},
    };
    for (const Case& c : cases) {
        mapLogin(kPassword, c.version);
        if (*c.child)
            mapping.addDirective("GEODB_CHILD_VERSION_NAME", c.child);
        mapping.addDirective("GEODB_RECONCILE_AND_POST", "yes");
        mapping.addDirective("GEODB_TRANSACTION_TYPE", c.transactionType);
        GeodbWriterSettings settings{&log};
        GeodbWorkspace* workspace = nullptr;
        ASSERT_EQ(open(settings, kSde, database_->name(), true, &workspace) != 0, c.openStatus != 0)
            << c.child << orxhost::test::describe(log);
        // After a refused open there is no workspace, and beginWriting is not tried.
        if (workspace) {
            EXPECT_EQ(workspace->beginWriting(&settings), c.beginStatus)
                << c.child << orxhost::test::describe(log);
        }
    }
    EXPECT_TRUE(logged(log, kChildVersionNameDots, kORXError, {"CHILD_VERSION_NAME", "a.b.c"}));
    // The same child again.
    mapLogin(kPassword, "SDE.DEFAULT");
    // The second case above created "nodot" while opening, and the later refusal in beginWriting
    // did not remove it. Asking for it again must fail because it exists.
    mapping.addDirective("GEODB_CHILD_VERSION_NAME", "nodot");
    EXPECT_EQ(openWriter(kSde, database_->name()), 1u);
    EXPECT_TRUE(logged(log, kChildVersionExists, kORXError, {upperRole() + ".nodot", "CHILD_VERSION_NAME"}));
}

TEST_F(EnterpriseServer, VersionDifferencesNeedExactlyOneVersionToCompareWith)
{
    mapLogin(kPassword, "SDE.DEFAULT");
    GeodbWorkspace* opened = nullptr;
    ASSERT_EQ(openReader(kSde, database_->name(), &opened), 0u) << orxhost::test::describe(log);
    auto* workspace = dynamic_cast<GeodbSDEWorkspace*>(opened);
    com::Ptr<IVersion> defaultVersion, other;
    ASSERT_EQ(com::Ptr<IVersionedWorkspace>(workspace->esriWorkspace())->get_DefaultVersion(&defaultVersion),
              S_OK);
    ASSERT_EQ(defaultVersion->CreateVersion(com::Bstr(u"other").get(), &other), S_OK);
    // One row is one way of naming the version to compare with: by marker, by moment or by
    // transactional version. None at all and two together are refused, as is a marker over a
    // connection to a transactional version. Only the last row is valid and gives a comparison
    // workspace.
    struct Case {
        const char *marker, *moment, *version;
        uint32_t status;
        uint32_t message;
    } cases[] = {
        {"", "", "", 1, kComparisonVersionMissing},
        {"m", "", "other", 1, kComparisonVersionsTogether},
        {"m", "2020-01-01 00:00:00", "", 1, kComparisonVersionsTogether},
        {"m", "", "", 1, kHistoricalComparisonOfVersion},
        {"", "", "nosuch", 1, kVersionNotFound},
        {"", "", "other", 0, 0},
    };
    orxhost::HostStringArray none;
    for (const Case& c : cases) {
        // New settings for every row, so that a name set for one case cannot count as a second
        // version in the next.
        GeodbReaderSettings settings{&log};
        settings.readVersionDifferences = 1;
        settings.setCompareHistoricalVersionName(c.marker);
        settings.setCompareHistoricalVersionTimestamp(c.moment);
        settings.setCompareTransactionalVersion(c.version);
        // Without this, a message left by an earlier row could satisfy the check, since two rows
        // expect the same number.
        log.clear();
        EXPECT_EQ(workspace->beginReading(none, &settings, 0, 0) != 0, c.status != 0)
            << c.version << c.marker;
        if (c.message)
            EXPECT_TRUE(orxhost::test::loggedNumber(log, c.message, kORXError))
                << orxhost::test::describe(log);
        else
            EXPECT_TRUE(workspace->comparisonWorkspace());
    }

    // Over a historical connection a transactional comparison is refused,
    // and a marker that is not there fails the read.
    useMapping({"GEODB_SERVER " + address_.host, "GEODB_INSTANCE " + address_.port, "GEODB_USERID " + role_,
                std::string("GEODB_PASSWORD ") + kPassword,
                "GEODB_HISTORICAL_VERSION_TIMESTAMP 2030-01-01 00:00:00"});
    ASSERT_EQ(openReader(kSde, database_->name(), &opened), 0u) << orxhost::test::describe(log);
    workspace = dynamic_cast<GeodbSDEWorkspace*>(opened);
    // This connection was mapped with a timestamp in place of GEODB_VERSION. Unless it really is
    // historical, the refusals below would be tested over the wrong kind of connection.
    ASSERT_TRUE(workspace->historicalConnection());
    // The first entry names a transactional version, the second a marker that does not exist. The
    // log is not cleared between them, which works because neither message is expected anywhere
    // earlier in this test.
    for (const auto& [marker, version, message] : {std::tuple{"", "other", kTransactionalComparisonOfMarker},
                                                   {"nosuch", "", kHistoricalVersionNotFound}}) {
        GeodbReaderSettings settings{&log};
        settings.readVersionDifferences = 1;
        settings.setCompareHistoricalVersionName(marker);
        settings.setCompareTransactionalVersion(version);
        EXPECT_NE(workspace->beginReading(none, &settings, 0, 0), 0u);
        EXPECT_TRUE(orxhost::test::loggedNumber(log, message, kORXError)) << orxhost::test::describe(log);
    }
}

// The enterprise kind's own steps over a real connection: table names lose
// the database and, when asked, the user's qualifier; the datasets named for
// a child version must be versioned and fully writable; multi-user editing
// is versioned only.
TEST_F(EnterpriseServer, TableQualifiersAreRemovedByTheDatabaseSystemAndTheUser)
{
    mapLogin(kPassword, "SDE.DEFAULT");
    // A full name has three parts: database, owner and table. The database part goes whenever the
    // database system is known, the owner part only when asked and only if it is the connected
    // user, compared as a whole part and without regard to case.
    struct Case {
        const char* what;
        const char* dbmsFault;  // the connection cannot tell its database system
        bool removeQualifier;
        std::string name, expected;
    } cases[] = {
        {"database and owner", nullptr, false, "gis." + role_ + ".roads", role_ + ".roads"},
        {"a bare name", nullptr, true, "roads", "roads"},
        {"the user's own, in any case", nullptr, true, "gis." + upperRole() + ".roads", "roads"},
        {"another owner's", nullptr, true, "gis.other.roads", "other.roads"},
        {"a user name that only begins the owner", nullptr, true, "gis." + role_ + "x.roads",
         role_ + "x.roads"},
        {"no database system: nothing is the database", "IDatabaseConnectionInfo::get_ConnectionDBMS", false,
         "gis." + role_ + ".roads", "gis." + role_ + ".roads"},
        {"no database system: the user's qualifier goes", "IDatabaseConnectionInfo::get_ConnectionDBMS", true,
         role_ + ".roads", "roads"},
    };
    orxhost::HostStringArray none;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        // Armed before the open, because the database system is asked for while the workspace
        // opens. The open still succeeds: an unknown system is a warning, dbmsKind is 0, and no
        // part of a name is then taken for the database.
        if (c.dbmsFault)
            com::faults().arm(c.dbmsFault, E_FAIL, u"not connected");
        GeodbWorkspace* opened = nullptr;
        ASSERT_EQ(openReader(kSde, database_->name(), &opened), 0u) << orxhost::test::describe(log);
        com::faults().reset();
        auto& workspace = dynamic_cast<GeodbSDEWorkspace&>(*opened);
        EXPECT_EQ(workspace.dbmsKind(), c.dbmsFault ? 0u : uint32_t{kDbmsPostgreSql});
        if (c.dbmsFault)
            EXPECT_TRUE(logged(log, kDbmsNotKnown, kORXWarning, {std::to_string(E_FAIL), "not connected"}));
        // The choice to remove the user's qualifier reaches the workspace through beginReading, so
        // that call must come before removeTableQualifier.
        GeodbReaderSettings settings{&log};
        settings.removeTableQualifier = c.removeQualifier ? 1 : 0;
        ASSERT_EQ(workspace.beginReading(none, &settings, 0, 0), 0u) << orxhost::test::describe(log);
        // removeTableQualifier changes its argument in place, so it is given a copy. With the flag
        // set, "gis.other.roads" becomes "other.roads", as the owner is not the connected user.
        std::string name = c.name;
        workspace.removeTableQualifier(name);
        EXPECT_EQ(name, c.expected);
    }
}

TEST_F(EnterpriseServer, DatasetsOfAChildVersionMustBeVersionedAndWritable)
{
    mapLogin(kPassword, "SDE.DEFAULT");
    GeodbWorkspace* opened = nullptr;
    ASSERT_EQ(openReader(kSde, database_->name(), &opened), 0u) << orxhost::test::describe(log);
    auto& workspace = dynamic_cast<GeodbSDEWorkspace&>(*opened);
    const auto fields = [] {
        return enginetest::fields({enginetest::field(u"OBJECTID", esriFieldTypeOID),
                                   enginetest::field(u"Name", esriFieldTypeString, 20)});
    };
    // Only Wells is registered as versioned. Plain stays as created, to be the table that a child
    // version must refuse.
    com::Ptr<ITable> wells = enginetest::createTable(workspace.esriWorkspace(), u"Wells", fields());
    enginetest::createTable(workspace.esriWorkspace(), u"Plain", fields());
    ASSERT_EQ(com::Ptr<IVersionedObject>(wells)->RegisterAsVersioned(VARIANT_TRUE), S_OK)
        << enginetest::narrow(enginetest::errorText());
    // The first case shows that a good table ahead of a bad one does not hide it: Plain is
    // reported, not Wells. In the second, a name that does not exist is passed over without an
    // error. In the third, rights that cannot be read count as missing rights.
    struct Case {
        std::vector<const char*> names;
        bool childVersion;
        const char* fault;
        uint32_t status;
        std::vector<std::string> params;
    } cases[] = {
        {{"Wells", "Plain"}, true, nullptr, kChildDatasetNotVersioned, {"Plain"}},
        {{"Missing", "Wells"}, true, nullptr, 0, {}},
        {{"Wells"}, true, "ISQLPrivilege::get_SQLPrivileges", kChildDatasetPrivileges, {role_, "Wells"}},
        // Without a child version nothing is looked at.
        {{"Plain"}, false, nullptr, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.back());
        log.clear();
        // The mapping is shared by all cases, so the directive is written every time, with an
        // empty value for no child version. The directive is read when the datasets are checked,
        // which is why it can change after the open.
        mapping.addDirective("GEODB_CHILD_VERSION_NAME", c.childVersion ? "survey" : "");
        // Reading is reset before a new list is processed, so that the names of one case do not
        // stay for the next.
        workspace.resetReading();
        orxhost::HostStringArray names;
        for (const char* name : c.names)
            names.append(name);
        ASSERT_EQ(workspace.processFeatureList(names), 0u);
        if (c.fault)
            com::faults().arm(c.fault, E_ACCESSDENIED, u"no grant", com::kAlways);
        EXPECT_EQ(workspace.checkChildVersionDatasets(), c.status) << orxhost::test::describe(log);
        com::faults().reset();
        if (c.status)
            EXPECT_TRUE(logged(log, c.status, kORXError, c.params));
        else
            EXPECT_LT(log.worstSeverity(), kORXError) << orxhost::test::describe(log);
    }

    // The rights are the server's: a user who may not delete its rows
    // cannot write the table in a child version.
    std::unique_ptr<aoengine::PgConnection> admin = pgtest::connect(database_->name());
    // The change of rights is made over a separate administrator's connection, while the workspace
    // stays connected as the test's role.
    ASSERT_TRUE(admin);
    const std::string role = *aoengine::pgIdentifier(role_);
    // PostgreSQL does not check a superuser's rights on tables, so the role must lose that status
    // first, or the REVOKE that follows would have no effect.
    ASSERT_EQ(admin->exec("ALTER ROLE " + role + " NOSUPERUSER"), S_OK);
    ASSERT_EQ(admin->exec("REVOKE DELETE ON TABLE wells FROM " + role), S_OK);
    // The last case above left the directive empty, which would switch the check off.
    mapping.addDirective("GEODB_CHILD_VERSION_NAME", "survey");
    workspace.resetReading();
    orxhost::HostStringArray wellsOnly;
    wellsOnly.append("Wells");
    ASSERT_EQ(workspace.processFeatureList(wellsOnly), 0u);
    log.clear();
    // The same workspace passed this check for Wells before the right was taken away, so the
    // rights must be read from the server anew and not remembered.
    EXPECT_EQ(workspace.checkChildVersionDatasets(), kChildDatasetPrivileges) << orxhost::test::describe(log);
    EXPECT_TRUE(logged(log, kChildDatasetPrivileges, kORXError, {role_, "Wells"}));
}

TEST_F(EnterpriseServer, MultiuserEditingIsVersionedOnly)
{
    struct Case {
        const char* transactionType;
        const char* fault;
        uint32_t message;
    } cases[] = {
        {"EDIT_SESSION", nullptr, kNonVersionedEditingUnsupported},
        {"VERSIONING", "IMultiuserWorkspaceEdit::StartMultiuserEditing", kEditingNotStarted},
        {"VERSIONING", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transactionType);
        mapLogin(kPassword, "SDE.DEFAULT");
        mapping.addDirective("GEODB_TRANSACTION_TYPE", c.transactionType);
        GeodbWriterSettings settings{&log};
        GeodbWorkspace* workspace = nullptr;
        // Even EDIT_SESSION opens without an error, because the transaction type is not refused
        // until writing begins.
        ASSERT_EQ(open(settings, kSde, database_->name(), true, &workspace), 0u)
            << orxhost::test::describe(log);
        log.clear();
        // The edit-session context starts editing as writing begins.
        if (c.fault)
            com::faults().arm(c.fault, E_FAIL, u"server gone");
        EXPECT_EQ(workspace->beginWriting(&settings) != 0, c.message != 0) << orxhost::test::describe(log);
        com::faults().reset();
        // The refusal of non-versioned editing has no parameters. A failed start carries the
        // engine's error, the code as a decimal number and then its text. With neither, the
        // workspace must be in an edit session.
        if (c.message == kNonVersionedEditingUnsupported)
            EXPECT_TRUE(logged(log, c.message, kORXError, {}));
        else if (c.message)
            EXPECT_TRUE(logged(log, c.message, kORXError, {std::to_string(E_FAIL), "server gone"}));
        else
            EXPECT_TRUE(workspace->isBeingEdited());
        // Closing succeeds in every case, including those where beginWriting failed, so a failed
        // start leaves nothing that blocks the close.
        EXPECT_EQ(workspace->close(1), 0u) << orxhost::test::describe(log);
    }
}

// Differences are read between two versions of a versioned table, and from
// a historical version only where the table keeps its history.
TEST_F(EnterpriseServer, DifferencesNeedTablesThatBothVersionsKeep)
{
    mapLogin(kPassword, "SDE.DEFAULT");
    GeodbWorkspace* opened = nullptr;
    ASSERT_EQ(openReader(kSde, database_->name(), &opened), 0u) << orxhost::test::describe(log);
    // Kept under its own name because opened is used again for the historical connection, and the
    // cases below switch between the two workspaces.
    auto* transactional = dynamic_cast<GeodbSDEWorkspace*>(opened);
    const auto fields = [] {
        return enginetest::fields({enginetest::field(u"OBJECTID", esriFieldTypeOID),
                                   enginetest::field(u"Name", esriFieldTypeString, 20)});
    };
    com::Ptr<ITable> wells = enginetest::createTable(transactional->esriWorkspace(), u"Wells", fields());
    enginetest::createTable(transactional->esriWorkspace(), u"Plain", fields());
    ASSERT_EQ(com::Ptr<IVersionedObject>(wells)->RegisterAsVersioned(VARIANT_TRUE), S_OK)
        << enginetest::narrow(enginetest::errorText());
    com::Ptr<IVersion> defaultVersion, other;
    ASSERT_EQ(
        com::Ptr<IVersionedWorkspace>(transactional->esriWorkspace())->get_DefaultVersion(&defaultVersion),
        S_OK);
    ASSERT_EQ(defaultVersion->CreateVersion(com::Bstr(u"other").get(), &other), S_OK);
    // The marker is added through the transactional connection and is found by the historical one
    // later, where "spring" is the version to compare with.
    com::Ptr<IHistoricalMarker> marker;
    ASSERT_EQ(com::Ptr<IHistoricalWorkspace>(transactional->esriWorkspace())
                  ->AddHistoricalMarker(com::Bstr(u"spring").get(), com::Variant(), &marker),
              S_OK);

    // The login is the same as above, but a timestamp takes the place of GEODB_VERSION, and that
    // makes the connection historical.
    useMapping({"GEODB_SERVER " + address_.host, "GEODB_INSTANCE " + address_.port, "GEODB_USERID " + role_,
                std::string("GEODB_PASSWORD ") + kPassword,
                "GEODB_HISTORICAL_VERSION_TIMESTAMP 2030-01-01 00:00:00"});
    ASSERT_EQ(openReader(kSde, database_->name(), &opened), 0u) << orxhost::test::describe(log);
    auto* historical = dynamic_cast<GeodbSDEWorkspace*>(opened);
    ASSERT_TRUE(historical->historicalConnection());

    // A comparison version that gives no versioned workspace leaves none to
    // compare with.
    const std::string notVersioned = com::queryFaultName(IVersionedWorkspace::iid);
    // The faults belong to two different moments. The one for the versioned workspace is armed
    // around beginReading, where the comparison version is opened, and the one for archiving
    // around nextDataset, where the table is examined.
    struct Case {
        const char* what;
        bool overHistory;
        const char* name;
        std::string fault;
        uint32_t status;
    } cases[] = {
        {"a table that is not versioned", false, "Plain", "", kComparisonDatasetNotVersioned},
        {"a comparison version without datasets", false, "Wells", notVersioned, kComparisonWorkspaceUnusable},
        {"two versions of a versioned table", false, "Wells", "", 0},
        {"history that is not kept", true, "Wells", "IArchivableClass::get_IsArchiving",
         kComparisonDatasetNotArchiving},
        {"history that is kept", true, "Wells", "", 0},
    };
    orxhost::HostStringArray none;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GeodbSDEWorkspace* workspace = c.overHistory ? historical : transactional;
        GeodbReaderSettings settings{&log};
        // Exactly one version to compare with is named, a transactional one for the transactional
        // workspace and a marker for the historical one. The other name is left empty, as both
        // together would be refused.
        settings.readVersionDifferences = 1;
        settings.setCompareTransactionalVersion(c.overHistory ? "" : "other");
        settings.setCompareHistoricalVersionName(c.overHistory ? "spring" : "");
        if (c.fault == notVersioned)
            com::faults().arm(c.fault, E_NOINTERFACE, {}, com::kAlways);
        // This succeeds even when the comparison version gives no usable workspace. The error
        // comes only when the first dataset is asked for.
        ASSERT_EQ(workspace->beginReading(none, &settings, 0, 0), 0u) << orxhost::test::describe(log);
        com::faults().reset();
        EXPECT_EQ(workspace->comparisonWorkspace() == nullptr, c.fault == notVersioned);
        orxhost::HostStringArray names;
        names.append(c.name);
        ASSERT_EQ(workspace->processFeatureList(names), 0u);
        // From here on only messages from nextDataset are in the log.
        log.clear();
        if (!c.fault.empty() && c.fault != notVersioned)
            com::faults().arm(c.fault, E_FAIL, {}, com::kAlways);
        IGeodbDataset* dataset = nullptr;
        com::Ptr<IUnknown> companion;
        // A name accepted by processFeatureList is not examined until now, so a table that cannot
        // be compared fails here.
        EXPECT_EQ(workspace->nextDataset(dataset, companion), c.status) << orxhost::test::describe(log);
        com::faults().reset();
        if (c.status == kComparisonWorkspaceUnusable)
            EXPECT_TRUE(logged(log, c.status, kORXError, {}));
        else if (c.status)
            EXPECT_TRUE(logged(log, c.status, kORXError, {c.name}));
        // A dataset and its companion come together or not at all: both are set on success, and
        // neither is after a refusal.
        EXPECT_EQ(dataset != nullptr, c.status == 0);
        EXPECT_EQ(companion != nullptr, c.status == 0);
    }
}

}  // namespace
