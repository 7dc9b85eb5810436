// The enterprise version state model on a real server: versions and their
// tree, edits by state, reconcile and post with conflicts, differences,
// historical reads, and many connections at once.
#include "postgrestesting.h"

#include "arcobjects/engine/versionstore.h"
#include "arcobjects/fdoerrors.h"
#include "enginetesting.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <thread>

using namespace aoengine;

namespace {

// The order here is the order of the values in every parcel row: name, area, shape. An insert or
// update passes one value for each column; a list of another length is refused with
// E_INVALID_VALUE.
const std::vector<VersionedColumn> kParcelColumns = {{"name", VersionedColumnType::Text},
                                                     {"area", VersionedColumnType::Real},
                                                     {"shape", VersionedColumnType::Bytes}};

// Values travel as text whatever the column type, which is why a test can hand "not a number" to
// the Real column and see it refused. The tests compare rows for equality, so an area written as
// "10" must also read back as "10".
FieldValues parcel(const std::string& name, const std::string& area)
{
    // The explicit length keeps the zero byte and what follows it. Built from the bare literal,
    // the string would end after its first byte and the Bytes column would not be tested with an
    // embedded zero.
    return {name, area, std::string("\x01\x00\xff", 3)};
}

using Rows = std::map<int64_t, FieldValues>;

// Keying by object id makes comparisons independent of the order in which the store returns rows.
// Two rows with one id would collapse into the later one, so the size of this map counts distinct
// ids, not rows read.
Rows asMap(const std::vector<VersionedRow>& rows)
{
    Rows result;
    for (const VersionedRow& row : rows)
        result[row.objectId] = row.values;
    return result;
}

// Each test works on a scratch database of its own, so object ids, version lists and markers start
// afresh and tests can assert exact counts and ids.
class VersionStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PGTEST_REQUIRE_SERVER();
        database_ = std::make_unique<pgtest::ScratchDatabase>();
        pgtest::makeGeodatabase(database_->name());
        admin_ = open();
        ASSERT_TRUE(admin_);
    }
    void TearDown() override
    {
        // The connection closes before the database object goes, since PostgreSQL will not
        // normally drop a database with sessions in it. Roles belong to the whole server and
        // cannot be dropped while they own objects, so they come last. GoogleTest also runs this
        // after a SetUp that stopped early, when both pointers may still be null; reset accepts
        // that.
        admin_.reset();
        database_.reset();
        for (const std::string& role : roles_)
            (void)pgtest::connect()->exec("DROP ROLE IF EXISTS " + *pgIdentifier(role));
    }

    // A store on the test's database, as the server's superuser or as a
    // role of the test's own.
    std::unique_ptr<VersionStore> open(const std::string& role = {})
    {
        // Gives null when the connection cannot be made, so callers check the result before using
        // it. A failure to open the store on a good connection is also recorded as a test failure
        // here.
        PgConnectionSettings settings = pgtest::settingsFor(database_->name());
        if (!role.empty()) {
            settings.user = role;
            // Must match the password that makeRole sets, which is "pw-" followed by the full role
            // name, database suffix included.
            settings.password = "pw-" + role;
        }
        std::unique_ptr<PgConnection> connection;
        if (PgConnection::open(settings, connection) != S_OK)
            return nullptr;
        std::unique_ptr<VersionStore> store;
        EXPECT_EQ(VersionStore::open(std::move(connection), store), S_OK);
        return store;
    }

    std::string makeRole(const std::string& stem)
    {
        // Roles are shared by all databases of a server, so the scratch database's name is added
        // to keep tests from colliding on a stem such as "gis".
        std::string role = stem + "_" + database_->name();
        // Noted before the role is created, so TearDown tries to drop it even if the statement
        // below reports an error; IF EXISTS covers a role that was not made.
        roles_.push_back(role);
        // PostgreSQL skips its own permission checks for superusers, so the E_ACCESSDENIED results
        // expected in these tests have to come from the version store's rules and not from missing
        // table grants.
        EXPECT_EQ(database_->admin().exec("CREATE ROLE " + *pgIdentifier(role) +
                                          " LOGIN SUPERUSER PASSWORD " + "'pw-" + role + "'"),
                  S_OK);
        return role;
    }

    // DEFAULT holding three parcels: ids 1, 2, 3.
    void seedParcels()
    {
        // The table must be registered before an editor can insert into it. Ids follow insertion
        // order, and later tests rely on "one" being 1, "two" 2 and "three" 3, each with area
        // "10".
        ASSERT_EQ(admin_->registerTable("parcels", kParcelColumns), S_OK);
        std::unique_ptr<VersionEditor> editor;
        ASSERT_EQ(admin_->beginEdit("DEFAULT", editor), S_OK);
        int64_t id = 0;
        for (const char* name : {"one", "two", "three"})
            ASSERT_EQ(editor->insert("parcels", parcel(name, "10"), id), S_OK);
        ASSERT_EQ(editor->commit(), S_OK);
    }

    // Reads in two steps: the version name gives its current state, and the state gives the rows.
    // The state is looked up on every call because commits, reconciles and posts move a version to
    // another one. A bare name is resolved for the user of the store passed in.
    Rows rowsOf(VersionStore& store, const std::string& version)
    {
        int64_t state = 0;
        EXPECT_EQ(store.stateOfVersion(version, state), S_OK);
        std::vector<VersionedRow> rows;
        EXPECT_EQ(store.readRows(state, "parcels", rows), S_OK);
        return asMap(rows);
    }

    // Declared before admin_, so that even without TearDown the store would be destroyed first and
    // the database after it.
    std::unique_ptr<pgtest::ScratchDatabase> database_;
    std::unique_ptr<VersionStore> admin_;
    std::vector<std::string> roles_;
};

TEST_F(VersionStoreTest, VersionsAreOwnerQualifiedAndFormATree)
{
    VersionInfo root;
    ASSERT_EQ(admin_->findVersion("DEFAULT", root), S_OK);
    EXPECT_EQ(root.qualifiedName(), "sde.DEFAULT");
    EXPECT_TRUE(root.parentName.empty());
    VersionInfo same;
    EXPECT_EQ(admin_->findVersion("SDE.DEFAULT", same), S_OK) << "owners compare without case";
    // The owner is part of the identity: the same version name under another owner is a different
    // version, and this one does not exist.
    EXPECT_EQ(admin_->findVersion("dbo.DEFAULT", same), fdo::E_VERSION_NOT_FOUND);

    std::string gis = makeRole("gis");
    auto store = open(gis);
    ASSERT_TRUE(store);
    VersionInfo work;
    ASSERT_EQ(store->createVersion("sde.DEFAULT", "work", VersionAccess::Public, "Made by a test", work),
              S_OK);
    EXPECT_EQ(work.qualifiedName(), gis + ".work");
    EXPECT_EQ(work.parentName, "sde.DEFAULT");
    EXPECT_EQ(work.description, "Made by a test");
    EXPECT_EQ(store->findVersion("work", same), S_OK) << "a bare name is the user's own";
    EXPECT_EQ(admin_->findVersion("work", same), fdo::E_VERSION_NOT_FOUND);
    // Names are unique per owner, so the parent does not matter: this second "work" is refused
    // because the role already owns one.
    EXPECT_EQ(store->createVersion("DEFAULT", "work", VersionAccess::Public, "", same),
              fdo::E_VERSION_ALREADY_EXISTS);
    // A dot separates owner from name in a qualified name, so it cannot be part of the name
    // itself.
    EXPECT_EQ(store->createVersion("DEFAULT", "a.b", VersionAccess::Public, "", same), E_INVALIDARG);
    EXPECT_EQ(store->createVersion("nobody.none", "c", VersionAccess::Public, "", same),
              fdo::E_VERSION_NOT_FOUND);

    // Private versions are their owner's only; protected ones others read.
    VersionInfo mine;
    ASSERT_EQ(store->createVersion("work", "mine", VersionAccess::Private, "", mine), S_OK);
    // To other users a private version looks absent, even to the server's superuser: the answer is
    // not found, not access denied.
    EXPECT_EQ(admin_->findVersion(gis + ".mine", same), fdo::E_VERSION_NOT_FOUND);
    ASSERT_EQ(store->alterVersion("mine", VersionAccess::Protected, "now seen"), S_OK);
    ASSERT_EQ(admin_->findVersion(gis + ".mine", same), S_OK);
    EXPECT_EQ(same.description, "now seen");
    std::unique_ptr<VersionEditor> editor;
    EXPECT_EQ(admin_->beginEdit(gis + ".mine", editor), E_ACCESSDENIED) << "protected: only the owner writes";

    std::vector<VersionInfo> all;
    ASSERT_EQ(admin_->versions(all), S_OK);
    // DEFAULT, work and mine. The last is listed for admin_ because it has just become protected;
    // while private it was hidden from that user. The next check relies on it coming last, after
    // its parent.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2].parentName, gis + ".work");

    // Deletion has to go from the leaves upwards: work is refused while mine hangs below it, and
    // the same call succeeds once mine is gone. DEFAULT is refused as well, with the same code.
    EXPECT_EQ(store->deleteVersion("work"), E_ACCESSDENIED) << "it has a child";
    EXPECT_EQ(store->deleteVersion("DEFAULT"), E_ACCESSDENIED);
    EXPECT_EQ(store->deleteVersion("mine"), S_OK);
    EXPECT_EQ(store->deleteVersion("work"), S_OK);
    EXPECT_EQ(store->findVersion("work", same), fdo::E_VERSION_NOT_FOUND);
}

TEST_F(VersionStoreTest, EditsOfAChildStayInTheChildUntilPosted)
{
    seedParcels();
    VersionInfo child;
    ASSERT_EQ(admin_->createVersion("DEFAULT", "edit", VersionAccess::Public, "", child), S_OK);
    std::unique_ptr<VersionEditor> editor;
    ASSERT_EQ(admin_->beginEdit("edit", editor), S_OK);
    // Updating one row twice within one edit must replace the first change rather than collide
    // with it. The area ends at "12", the value expected once the edit is committed.
    ASSERT_EQ(editor->update("parcels", 1, parcel("uno", "11")), S_OK);
    ASSERT_EQ(editor->update("parcels", 1, parcel("uno", "12")), S_OK) << "twice in one unit of work";
    ASSERT_EQ(editor->erase("parcels", 2), S_OK);
    // The editor sees its own uncommitted changes, so a row it has erased is already missing for
    // it, just like id 99, which never existed.
    EXPECT_EQ(editor->erase("parcels", 2), fdo::E_ROW_NOT_FOUND);
    EXPECT_EQ(editor->update("parcels", 99, parcel("x", "1")), fdo::E_ROW_NOT_FOUND);
    // One value for three columns, then text that does not parse as a number: both count as
    // invalid values, not as missing rows.
    EXPECT_EQ(editor->update("parcels", 1, {std::string("short")}), fdo::E_INVALID_VALUE);
    EXPECT_EQ(editor->update("parcels", 1, parcel("bad", "not a number")), fdo::E_INVALID_VALUE);
    std::vector<VersionedRow> inside;
    // A failed statement ends the server's transaction; start again.
    editor.reset();
    // The first edit was thrown away uncommitted, so the valid changes are made again from the
    // start.
    ASSERT_EQ(admin_->beginEdit("edit", editor), S_OK);
    ASSERT_EQ(editor->update("parcels", 1, parcel("uno", "12")), S_OK);
    ASSERT_EQ(editor->erase("parcels", 2), S_OK);
    // Reading through the editor includes its pending work: three seeded rows less the erased one
    // leaves two, before anything is committed.
    ASSERT_EQ(editor->read("parcels", inside), S_OK);
    EXPECT_EQ(inside.size(), 2u);
    ASSERT_EQ(editor->commit(), S_OK);

    Rows parent = rowsOf(*admin_, "DEFAULT");
    Rows edited = rowsOf(*admin_, "edit");
    ASSERT_EQ(parent.size(), 3u);
    EXPECT_EQ(parent[1], parcel("one", "10"));
    ASSERT_EQ(edited.size(), 2u);
    EXPECT_EQ(edited[1], parcel("uno", "12"));
    EXPECT_EQ(edited.count(2), 0u);

    // An abandoned edit leaves nothing.
    ASSERT_EQ(admin_->beginEdit("edit", editor), S_OK);
    // This edit is dropped without a commit, so the version must read exactly as it did before,
    // the inserted row included in what disappears.
    int64_t id = 0;
    ASSERT_EQ(editor->insert("parcels", parcel("gone", "1"), id), S_OK);
    editor.reset();
    EXPECT_EQ(rowsOf(*admin_, "edit"), edited);
}

// One pairing of a detection mode with the kind of change the second writer makes to row 1, along
// with the expected outcome.
struct ConflictCase {
    ConflictDetection detection;
    // When true the second writer changes the area of row 1 while the first changed its name; when
    // false both change the name.
    bool secondEditsOtherAttribute;
    bool secondConflicts;
};

class ReconcileTest : public VersionStoreTest, public ::testing::WithParamInterface<ConflictCase> {};

TEST_P(ReconcileTest, TwoWritersInTwoChildVersions)
{
    const ConflictCase& test = GetParam();
    seedParcels();
    auto first = open(makeRole("first"));
    auto second = open(makeRole("second"));
    ASSERT_TRUE(first && second);
    // Both versions must branch from DEFAULT before either writer posts. Otherwise the second
    // would start from the first's changes and there would be nothing to reconcile.
    VersionInfo a;
    VersionInfo b;
    ASSERT_EQ(first->createVersion("DEFAULT", "a", VersionAccess::Public, "", a), S_OK);
    ASSERT_EQ(second->createVersion("DEFAULT", "b", VersionAccess::Public, "", b), S_OK);

    std::unique_ptr<VersionEditor> editor;
    ASSERT_EQ(first->beginEdit("a", editor), S_OK);
    ASSERT_EQ(editor->update("parcels", 1, parcel("first's", "10")), S_OK);
    ASSERT_EQ(editor->erase("parcels", 3), S_OK);
    int64_t added = 0;
    ASSERT_EQ(editor->insert("parcels", parcel("four", "40"), added), S_OK);
    ASSERT_EQ(editor->commit(), S_OK);
    Rows firstsRows = rowsOf(*first, "a");

    ASSERT_EQ(second->beginEdit("b", editor), S_OK);
    // Row 1 starts as ("one", "10"). The other-attribute case writes ("one", "99"), leaving the
    // name as it was; the same-attribute case writes ("second's", "10"), leaving the area. The
    // shape is equal in both, so it must not count as a change.
    ASSERT_EQ(editor->update("parcels", 1,
                             test.secondEditsOtherAttribute ? parcel("one", "99") : parcel("second's", "10")),
              S_OK);
    // Row 2 is touched by this writer alone, so it must not appear among the conflicts in any
    // mode.
    ASSERT_EQ(editor->update("parcels", 2, parcel("two", "22")), S_OK);
    ASSERT_EQ(editor->commit(), S_OK);
    Rows secondsRows = rowsOf(*second, "b");

    std::vector<VersionConflict> conflicts;
    // DEFAULT has not changed since "a" was made, so there is nothing to conflict with, whichever
    // detection mode is used.
    ASSERT_EQ(first->reconcile("a", "DEFAULT", test.detection, conflicts), S_OK);
    EXPECT_TRUE(conflicts.empty());
    bool can = false;
    ASSERT_EQ(first->canPost("a", "DEFAULT", can), S_OK);
    EXPECT_TRUE(can);
    ASSERT_EQ(first->post("a", "DEFAULT"), S_OK);
    EXPECT_EQ(rowsOf(*admin_, "DEFAULT"), firstsRows) << "DEFAULT holds exactly the first's edits";
    std::vector<std::string> modified;
    ASSERT_EQ(first->modifiedTables("a", "DEFAULT", modified), S_OK);
    EXPECT_TRUE(modified.empty()) << "posted: nothing differs";

    ASSERT_EQ(second->canPost("b", "DEFAULT", can), S_OK);
    EXPECT_FALSE(can) << "DEFAULT moved on";
    // Posting is refused until the version has taken in the parent's newer state; this keeps the
    // second writer from overwriting what the first one posted.
    EXPECT_EQ(second->post("b", "DEFAULT"), fdo::E_VERSION_NOT_RECONCILED);
    ASSERT_EQ(second->reconcile("b", "DEFAULT", test.detection, conflicts), S_OK);
    // Only row 1 was changed on both sides. Row 2 was changed by the second alone, and row 3 and
    // the added row by the first alone.
    if (test.secondConflicts) {
        ASSERT_EQ(conflicts.size(), 1u);
        EXPECT_EQ(conflicts[0].table, "parcels");
        EXPECT_EQ(conflicts[0].objectId, 1);
        EXPECT_EQ(rowsOf(*second, "b"), secondsRows) << "a reconcile with conflicts changes nothing";
        EXPECT_EQ(rowsOf(*admin_, "DEFAULT"), firstsRows);
        return;
    }
    // Different attributes of one row: both changes are kept.
    ASSERT_TRUE(conflicts.empty());
    // The merge is by attribute against the common ancestor ("one", "10"): the name comes from the
    // first writer and the area from the second, giving ("first's", "99"). The first's erase of
    // row 3 and its inserted row arrive as well.
    Rows merged = rowsOf(*second, "b");
    EXPECT_EQ(merged[1], parcel("first's", "99"));
    EXPECT_EQ(merged[2], parcel("two", "22"));
    EXPECT_EQ(merged.count(3), 0u);
    EXPECT_EQ(merged.count(added), 1u);
    ASSERT_EQ(second->post("b", "DEFAULT"), S_OK);
    EXPECT_EQ(rowsOf(*admin_, "DEFAULT"), merged);
}

// By object, any two changes to the same row conflict, so both of those cases do. By attribute, a
// conflict needs the same column changed on both sides, so the last case is the one that merges
// and posts.
INSTANTIATE_TEST_SUITE_P(Detection, ReconcileTest,
                         ::testing::Values(ConflictCase{ConflictDetection::ByObject, false, true},
                                           ConflictCase{ConflictDetection::ByObject, true, true},
                                           ConflictCase{ConflictDetection::ByAttribute, false, true},
                                           ConflictCase{ConflictDetection::ByAttribute, true, false}),
                         [](const ::testing::TestParamInfo<ConflictCase>& info) {
                             // The suffix must be unique within the suite and made of letters,
                             // digits or underscores, for example ByObjectOtherAttribute.
                             std::string name = info.param.detection == ConflictDetection::ByObject
                                                    ? "ByObject"
                                                    : "ByAttribute";
                             return name + (info.param.secondEditsOtherAttribute ? "OtherAttribute"
                                                                                 : "SameAttribute");
                         });

// There is no field for an expected outcome: all four combinations must give the same conflicts
// and the same rows.
struct GrandchildCase {
    ConflictDetection detection;
    bool parentPosts;  // after its reconcile with DEFAULT
};

class GrandchildReconcileTest : public VersionStoreTest,
                                public ::testing::WithParamInterface<GrandchildCase> {
protected:
    // Makes one committed edit, so each call gives the version a separate step in its history. The
    // callback changes rows but does not commit; that happens here.
    void edit(const std::string& version, const std::function<void(VersionEditor&)>& change)
    {
        std::unique_ptr<VersionEditor> editor;
        ASSERT_EQ(admin_->beginEdit(version, editor), S_OK);
        change(*editor);
        ASSERT_EQ(editor->commit(), S_OK);
    }
};

// A parent reconciled with its own parent brings its earlier edits back in
// at a new state; a grandchild reconciled after that conflicts only on rows
// both it and its parent's side changed since the grandchild was made.
TEST_P(GrandchildReconcileTest, ConflictsAreTheRowsBothSidesChangedSinceTheirCommonAncestor)
{
    const GrandchildCase& test = GetParam();
    seedParcels();
    int64_t four = 0;
    int64_t five = 0;
    edit("DEFAULT",
         [&](VersionEditor& e) { ASSERT_EQ(e.insert("parcels", parcel("four", "40"), four), S_OK); });
    VersionInfo info;
    ASSERT_EQ(admin_->createVersion("DEFAULT", "parent", VersionAccess::Public, "", info), S_OK);
    // These changes to row 1 and row five precede the grandchildren, so they belong to the common
    // ancestor and must not be held against them later.
    edit("parent", [&](VersionEditor& e) {
        ASSERT_EQ(e.update("parcels", 1, parcel("parent's", "10")), S_OK);
        ASSERT_EQ(e.insert("parcels", parcel("five", "50"), five), S_OK);
    });
    ASSERT_EQ(admin_->createVersion("parent", "clean", VersionAccess::Public, "", info), S_OK);
    ASSERT_EQ(admin_->createVersion("parent", "clash", VersionAccess::Public, "", info), S_OK);
    // Rows the parent made or changed before the grandchildren were made.
    edit("clean", [&](VersionEditor& e) {
        // Compared with the parent's row, only the area differs, "11" for "10". Rows 1, 2 and five
        // are left alone by everyone else from here on until "clash" changes its own copy of row
        // 1.
        ASSERT_EQ(e.update("parcels", 1, parcel("parent's", "11")), S_OK);
        ASSERT_EQ(e.update("parcels", 2, parcel("two", "22")), S_OK);
        ASSERT_EQ(e.erase("parcels", five), S_OK);
    });
    // Rows changed later, by the parent and by DEFAULT.
    edit("clash", [&](VersionEditor& e) {
        // Row 1 is the trap: the parent changed it too, but before this version was made, so it
        // must not be reported. Rows 3 and four do clash, since DEFAULT and the parent change them
        // below.
        ASSERT_EQ(e.update("parcels", 1, parcel("clash", "10")), S_OK);
        ASSERT_EQ(e.update("parcels", 3, parcel("three", "34")), S_OK);
        ASSERT_EQ(e.erase("parcels", four), S_OK);
    });
    edit("parent",
         [&](VersionEditor& e) { ASSERT_EQ(e.update("parcels", four, parcel("four", "44")), S_OK); });
    edit("DEFAULT",
         [&](VersionEditor& e) { ASSERT_EQ(e.update("parcels", 3, parcel("three", "33")), S_OK); });

    std::vector<VersionConflict> conflicts;
    // The parent changed rows 1, four and five, DEFAULT changed row 3. The sets do not overlap, so
    // this succeeds and the parent then holds both.
    ASSERT_EQ(admin_->reconcile("parent", "DEFAULT", test.detection, conflicts), S_OK);
    ASSERT_TRUE(conflicts.empty());
    if (test.parentPosts)
        ASSERT_EQ(admin_->post("parent", "DEFAULT"), S_OK);
    const Rows parentRows = rowsOf(*admin_, "parent");

    const std::string parentName = admin_->user() + ".parent";
    const Rows clashRows = rowsOf(*admin_, "clash");
    // This goes before "clean" because a conflicting reconcile changes nothing. In the other
    // order, the post of "clean" would bring a newer change of row 1 into the parent, and by
    // object "clash" would then conflict on that row too.
    ASSERT_EQ(admin_->reconcile("clash", parentName, test.detection, conflicts), S_OK);
    std::vector<int64_t> conflicting;
    for (const VersionConflict& conflict : conflicts)
        conflicting.push_back(conflict.objectId);
    // Row 3 has area "34" here and "33" from DEFAULT, the same attribute, so it conflicts in both
    // modes. Row four was erased here and updated by the parent, which also conflicts in both.
    EXPECT_EQ(conflicting, (std::vector<int64_t>{3, four}));
    EXPECT_EQ(rowsOf(*admin_, "clash"), clashRows) << "a reconcile with conflicts changes nothing";

    // The vector still holds the two conflicts from the previous call, so the check below also
    // needs reconcile to clear its output.
    ASSERT_EQ(admin_->reconcile("clean", parentName, test.detection, conflicts), S_OK);
    EXPECT_TRUE(conflicts.empty());
    // The parent's rows as they stood after its reconcile, with DEFAULT's "33" for row 3 and its
    // own "44" for row four, overlaid with the three changes made in "clean".
    Rows expected = parentRows;
    expected[1] = parcel("parent's", "11");
    expected[2] = parcel("two", "22");
    expected.erase(five);
    EXPECT_EQ(rowsOf(*admin_, "clean"), expected);
    ASSERT_EQ(admin_->post("clean", parentName), S_OK);
    EXPECT_EQ(rowsOf(*admin_, "parent"), expected);
}

INSTANTIATE_TEST_SUITE_P(Orderings, GrandchildReconcileTest,
                         ::testing::Values(GrandchildCase{ConflictDetection::ByObject, false},
                                           GrandchildCase{ConflictDetection::ByObject, true},
                                           GrandchildCase{ConflictDetection::ByAttribute, false},
                                           GrandchildCase{ConflictDetection::ByAttribute, true}),
                         [](const ::testing::TestParamInfo<GrandchildCase>& info) {
                             std::string name = info.param.detection == ConflictDetection::ByObject
                                                    ? "ByObject"
                                                    : "ByAttribute";
                             return name + (info.param.parentPosts ? "ParentPosted" : "ParentReconciled");
                         });
TEST_F(VersionStoreTest, DifferencesReplayedOntoACopyOfTheParentGiveTheChild)
{
    seedParcels();
    VersionInfo child;
    ASSERT_EQ(admin_->createVersion("DEFAULT", "child", VersionAccess::Public, "", child), S_OK);
    std::unique_ptr<VersionEditor> editor;
    ASSERT_EQ(admin_->beginEdit("child", editor), S_OK);
    int64_t id = 0;
    ASSERT_EQ(editor->insert("parcels", parcel("five", "50"), id), S_OK);
    // A row with nulls makes sure that a difference carries an absent value as absent, not as an
    // empty string.
    ASSERT_EQ(editor->insert("parcels", {std::string("six"), std::nullopt, std::nullopt}, id), S_OK);
    ASSERT_EQ(editor->update("parcels", 2, parcel("two", "20")), S_OK);
    ASSERT_EQ(editor->erase("parcels", 3), S_OK);
    ASSERT_EQ(editor->commit(), S_OK);

    int64_t childState = 0;
    int64_t parentState = 0;
    ASSERT_EQ(admin_->stateOfVersion("child", childState), S_OK);
    ASSERT_EQ(admin_->stateOfVersion("DEFAULT", parentState), S_OK);
    std::vector<VersionDifference> changes;
    // The first state is the one to arrive at and the second the one to start from: the changes
    // turn the parent into the child. Swapped, the two inserts would come out as deletes.
    ASSERT_EQ(admin_->differences(childState, parentState, "parcels", changes), S_OK);
    // Two inserts, one update and one delete, grouped in that order. The checks below depend on
    // the grouping.
    ASSERT_EQ(changes.size(), 4u);
    EXPECT_EQ(changes[0].kind, DifferenceKind::Insert);
    EXPECT_EQ(changes[1].kind, DifferenceKind::Insert);
    EXPECT_EQ(changes[2].kind, DifferenceKind::Update);
    EXPECT_EQ(changes[3].kind, DifferenceKind::Delete);
    EXPECT_EQ(changes[3].objectId, 3);
    EXPECT_TRUE(changes[3].values.empty());

    // Inserts and updates both carry the complete row, so a plain assignment serves for either. A
    // delete has just the object id and no values.
    Rows copy = rowsOf(*admin_, "DEFAULT");
    for (const VersionDifference& change : changes) {
        if (change.kind == DifferenceKind::Delete)
            copy.erase(change.objectId);
        else
            copy[change.objectId] = change.values;
    }
    EXPECT_EQ(copy, rowsOf(*admin_, "child"));

    ASSERT_EQ(admin_->differences(parentState, parentState, "parcels", changes), S_OK);
    EXPECT_TRUE(changes.empty());
}

TEST_F(VersionStoreTest, AReadAtAHistoricalMarkerGivesTheRowsAsTheyWere)
{
    seedParcels();
    Rows before = rowsOf(*admin_, "DEFAULT");
    ASSERT_EQ(admin_->createHistoricalMarker("before the edit", ""), S_OK);
    // The moment is taken from the server's clock, so a difference from the test machine's clock
    // cannot matter. It has to fall after the seeding and before the next commit, or the read at
    // this moment would give other rows.
    PgResult now;
    ASSERT_EQ(admin_->connection().exec("SELECT clock_timestamp()::text", {}, now), S_OK);
    std::string moment(now.text(0, 0));

    std::unique_ptr<VersionEditor> editor;
    ASSERT_EQ(admin_->beginEdit("DEFAULT", editor), S_OK);
    ASSERT_EQ(editor->erase("parcels", 1), S_OK);
    ASSERT_EQ(editor->update("parcels", 2, parcel("changed", "2")), S_OK);
    ASSERT_EQ(editor->commit(), S_OK);
    // A child posted later is part of the history too.
    VersionInfo child;
    ASSERT_EQ(admin_->createVersion("DEFAULT", "late", VersionAccess::Public, "", child), S_OK);
    ASSERT_EQ(admin_->beginEdit("late", editor), S_OK);
    int64_t id = 0;
    ASSERT_EQ(editor->insert("parcels", parcel("late", "1"), id), S_OK);
    ASSERT_EQ(editor->commit(), S_OK);
    // No reconcile is needed first: DEFAULT has not moved since "late" was created from it.
    ASSERT_EQ(admin_->post("late", "DEFAULT"), S_OK);
    ASSERT_EQ(admin_->createHistoricalMarker("after", ""), S_OK);

    int64_t state = 0;
    std::vector<VersionedRow> rows;
    ASSERT_EQ(admin_->stateOfMarker("before the edit", state), S_OK);
    ASSERT_EQ(admin_->readRows(state, "parcels", rows), S_OK);
    EXPECT_EQ(asMap(rows), before);
    ASSERT_EQ(admin_->stateAtMoment(moment, state), S_OK);
    ASSERT_EQ(admin_->readRows(state, "parcels", rows), S_OK);
    EXPECT_EQ(asMap(rows), before);
    ASSERT_EQ(admin_->stateOfMarker("after", state), S_OK);
    ASSERT_EQ(admin_->readRows(state, "parcels", rows), S_OK);
    EXPECT_EQ(asMap(rows), rowsOf(*admin_, "DEFAULT"));
    // A moment before any history is not an error: the call succeeds with a state that holds no
    // rows. Text that is not a time is refused with E_INVALIDARG.
    ASSERT_EQ(admin_->stateAtMoment("1990-01-01 00:00:00+00", state), S_OK);
    ASSERT_EQ(admin_->readRows(state, "parcels", rows), S_OK);
    EXPECT_TRUE(rows.empty()) << "before the geodatabase existed";

    EXPECT_EQ(admin_->stateOfMarker("no such marker", state), fdo::E_HISTORICAL_MARKER_NOT_FOUND);
    EXPECT_EQ(admin_->stateAtMoment("not a time", state), E_INVALIDARG);
    std::vector<HistoricalMarker> markers;
    ASSERT_EQ(admin_->historicalMarkers(markers), S_OK);
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers[0].name, "before the edit");
}

TEST_F(VersionStoreTest, EightReadersAndTwoWritersLoseNoCommittedRowAndLeaveNoLock)
{
    constexpr int kReaders = 8;
    constexpr int kCommitsPerWriter = 25;
    constexpr int kRowsPerCommit = 4;
    seedParcels();
    VersionInfo child;
    ASSERT_EQ(admin_->createVersion("DEFAULT", "batch", VersionAccess::Public, "", child), S_OK);

    // Shared by all threads, hence atomic. Failures are counted in the threads and checked once at
    // the end.
    std::atomic<bool> writing{true};
    std::atomic<int> failures{0};
    // Each writer appends to its own vector and the main thread reads them after joining, so they
    // need no lock.
    std::vector<int64_t> committed[2];
    // Writer 0 edits DEFAULT; writer 1 edits a child and reconciles and
    // posts it after every commit, retrying when DEFAULT moved in between.
    auto writer = [&](int which) {
        // One store per thread, since a PostgreSQL client connection cannot be used by several
        // threads at once. It connects as the same user as admin_, so the bare name "batch" finds
        // the version made above.
        auto store = open();
        if (!store) {
            ++failures;
            return;
        }
        const std::string version = which == 0 ? "DEFAULT" : "batch";
        for (int commit = 0; commit < kCommitsPerWriter; ++commit) {
            std::unique_ptr<VersionEditor> editor;
            std::vector<int64_t> ids;
            bool ok = store->beginEdit(version, editor) == S_OK;
            for (int row = 0; ok && row < kRowsPerCommit; ++row) {
                int64_t id = 0;
                ok = editor->insert("parcels", parcel("w" + std::to_string(which), "1"), id) == S_OK;
                ids.push_back(id);
            }
            if (!ok || editor->commit() != S_OK) {
                ++failures;
                continue;
            }
            if (which == 1) {
                bool posted = false;
                // Writer 0 can commit to DEFAULT between the reconcile and the post, which makes
                // the post fail. Each attempt therefore repeats both steps; a post alone would
                // keep failing.
                for (int attempt = 0; attempt < 100 && !posted; ++attempt) {
                    std::vector<VersionConflict> conflicts;
                    posted = store->reconcile(version, "DEFAULT", ConflictDetection::ByObject, conflicts) ==
                                 S_OK &&
                             conflicts.empty() && store->post(version, "DEFAULT") == S_OK;
                }
                if (!posted) {
                    ++failures;
                    continue;
                }
            }
            // Reached once the rows are in DEFAULT: after the commit for writer 0, after the post
            // for writer 1. The final check may then demand every id listed.
            committed[which].insert(committed[which].end(), ids.begin(), ids.end());
        }
    };
    auto reader = [&]() {
        auto store = open();
        if (!store) {
            ++failures;
            return;
        }
        size_t seen = 0;
        while (writing) {
            int64_t state = 0;
            std::vector<VersionedRow> rows;
            // The state is fetched anew for each read. With three seeded rows and four per commit
            // the valid sizes are 3, 7, 11 and so on; a size of 9 would mean half a commit was
            // visible.
            if (store->stateOfVersion("DEFAULT", state) != S_OK ||
                store->readRows(state, "parcels", rows) != S_OK) {
                ++failures;
                return;
            }
            // Only inserts happen: a later read never sees fewer rows, and
            // every read sees whole commits.
            if (rows.size() < seen || (rows.size() - 3) % kRowsPerCommit != 0)
                ++failures;
            seen = rows.size();
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < kReaders; ++i)
        threads.emplace_back(reader);
    std::thread w0(writer, 0);
    std::thread w1(writer, 1);
    // The writers are joined before the flag is cleared, so reads overlap the whole of the
    // writing. The readers loop until the flag changes, so joining them earlier would hang.
    w0.join();
    w1.join();
    writing = false;
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(failures.load(), 0);
    // Two writers with 25 commits of four rows make 200 ids; with the three seeded rows DEFAULT
    // must hold 203.
    EXPECT_EQ(committed[0].size() + committed[1].size(), 2u * kCommitsPerWriter * kRowsPerCommit);
    Rows rows = rowsOf(*admin_, "DEFAULT");
    for (const auto& ids : committed)
        for (int64_t id : ids)
            EXPECT_EQ(rows.count(id), 1u) << "committed row " << id << " is in DEFAULT";
    EXPECT_EQ(rows.size(), 3u + committed[0].size() + committed[1].size());
    EXPECT_EQ(pgtest::foreignLocks(admin_->connection(), database_->name()), 0);
    // NOWAIT makes the statement fail at once if another session holds a lock on a version row,
    // instead of waiting for it. Success shows that none was left behind.
    EXPECT_EQ(admin_->connection().exec("SELECT 1 FROM gdb_versions FOR UPDATE NOWAIT"), S_OK);
}

TEST_F(VersionStoreTest, AWriterKilledMidTransactionLeavesTheVersionReadable)
{
    seedParcels();
    Rows before = rowsOf(*admin_, "DEFAULT");
    // The writer is killed halfway through its edit.
    pgtest::HalfwayWriter writer([&] {
        // The writer opens its own connection, so killing it does not disturb admin_. It returns
        // true with one erase and one insert pending and nothing committed.
        auto store = open();
        std::unique_ptr<VersionEditor> editor;
        int64_t id = 0;
        return store && store->beginEdit("DEFAULT", editor) == S_OK && editor->erase("parcels", 1) == S_OK &&
               editor->insert("parcels", parcel("never", "0"), id) == S_OK;
    });
    ASSERT_TRUE(writer.halfway()) << "the writer did not begin its edit";
    EXPECT_EQ(rowsOf(*admin_, "DEFAULT"), before) << "readable while the writer holds its edit";
    ASSERT_TRUE(writer.kill());

    EXPECT_EQ(rowsOf(*admin_, "DEFAULT"), before);
    // The server notices the lost connection and lets go of its lock.
    std::unique_ptr<VersionEditor> editor;
    // Starts as a failure so that the loop runs at least once. A hundred attempts with pauses of
    // 50 milliseconds give the server about five seconds to release the lock.
    HRESULT hr = E_FAIL;
    for (int attempt = 0; attempt < 100 && hr != S_OK; ++attempt) {
        hr = admin_->beginEdit("DEFAULT", editor);
        if (hr != S_OK)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(hr, S_OK);
    // Erasing row 1 again succeeds only if the killed writer's erase was undone. Two rows at the
    // end show that its insert is gone too.
    ASSERT_EQ(editor->erase("parcels", 1), S_OK);
    ASSERT_EQ(editor->commit(), S_OK);
    EXPECT_EQ(rowsOf(*admin_, "DEFAULT").size(), 2u);
}

}  // namespace
