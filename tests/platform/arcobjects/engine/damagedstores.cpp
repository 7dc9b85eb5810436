// Reading leaves a geodatabase as it was, and damaged, locked, linked or
// hostile stores give a clear failure: never a crash, a hang, a changed
// file or rows without end.
#include "enginetesting.h"

#include "arcobjects/engine/sqlitestore.h"
#include "arcobjects/fdoerrors.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

using namespace enginetest;
namespace fs = std::filesystem;

namespace {

// At 1000 characters a row, 300 rows carry 300,000 characters of text, over 70 pages of 4096
// bytes, so one page can be damaged while others still hold readable rows.
constexpr int kRows = 300;

// A geodatabase with one table of kRows rows of long texts (many pages),
// closed again.  Answers the folder.
std::string filledGeodatabase(const TempDir& dir)
{
    com::Ptr<IWorkspace> workspace = createWorkspace(dir);
    com::Ptr<ITable> table = createTable(
        workspace, u"Notes",
        fields({field(u"OBJECTID", esriFieldTypeOID), field(u"Body", esriFieldTypeString, 2000)}));
    LONG body = -1;
    table->FindField(com::Bstr(u"Body").get(), &body);
    for (int i = 0; i < kRows; ++i) {
        com::Ptr<IRow> row;
        EXPECT_EQ(table->CreateRow(&row), S_OK);
        // The letter follows the row number and starts again after 26: row 0 is all a, row 25 all
        // z, row 26 all a. 1000 characters fit the field's length of 2000.
        row->put_Value(body, text(std::u16string(1000, static_cast<char16_t>(u'a' + i % 26))));
        EXPECT_EQ(row->Store(), S_OK) << narrow(errorText());
    }
    // The workspace, table and rows are locals and are released on return, so callers can open,
    // change or compare the files directly.
    return dir.file("test.gdb");
}

std::string databaseOf(const std::string& gdb)
{
    return gdb + "/geodatabase.sqlite";
}

std::string bytesOf(const std::string& file)
{
    // Binary mode keeps line ends untranslated, so two results compare byte for byte. A file that
    // cannot be opened gives no bytes.
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs SQL on the database directly, as another program would.
void rawSql(const std::string& gdb, const std::string& sql)
{
    sqlite3* db = nullptr;
    // ASSERT_EQ leaves this function only; the calling test goes on after a failed open.
    ASSERT_EQ(sqlite3_open(databaseOf(gdb).c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    // One call runs several statements parted by semicolons and stops at the first that fails.
    // SQLite allocates the error text, so it is freed with sqlite3_free, which takes null as well.
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

int pageSize(const std::string& gdb)
{
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    int size = -1;
    // Opened read-only, a missing database is an error and is not created. The first step to fail
    // skips the rest and leaves the size at -1.
    if (sqlite3_open_v2(databaseOf(gdb).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        size = sqlite3_column_int(stmt, 0);
    // The statement goes before the connection, because sqlite3_close refuses to close while a
    // statement is open. Both calls accept null, so the failure paths need no checks.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return size;
}

std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory iterator promises no order; sorting lets two listings be compared directly.
    std::sort(names.begin(), names.end());
    return names;
}

// Answers -1 when the table does not open, with the reason in result if one is given. Otherwise it
// counts the object ids of an unfiltered search, and the search reports through the same result.
int countRows(IWorkspace* workspace, const std::u16string& name, HRESULT* result = nullptr)
{
    com::Ptr<ITable> table;
    HRESULT hr = com::Ptr<IFeatureWorkspace>(workspace)->OpenTable(com::Bstr(name).get(), &table);
    if (FAILED(hr)) {
        if (result)
            *result = hr;
        return -1;
    }
    return static_cast<int>(searchOids(table, nullptr, result).size());
}

// Opens the geodatabase and its table of notes.
com::Ptr<ITable> notesTable(const std::string& gdb, com::Ptr<IWorkspace>& workspace)
{
    // Stays null when either the workspace or the table fails to open. The workspace goes back
    // through the reference, so the caller decides how long it is held.
    com::Ptr<ITable> table;
    if (openWorkspace(gdb, workspace) == S_OK)
        com::Ptr<IFeatureWorkspace>(workspace)->OpenTable(com::Bstr(u"Notes").get(), &table);
    return table;
}

// Runs as an ordinary user where the tests run as root, so that file
// permissions hold.
class OtherUser {
public:
    OtherUser()
    {
        // Only root may switch to another user. An ordinary user stays as it is, changed_ stays
        // false and the destructor does nothing. Just the effective user changes, which leaves the
        // way back open.
        if (::geteuid() == 0)
            changed_ = ::seteuid(kNobody) == 0;
    }
    ~OtherUser()
    {
        // Going on as the wrong user would make later tests fail for reasons of their own, and a
        // destructor has no result to return, so the process ends here.
        if (changed_ && ::seteuid(0) != 0)
            std::abort();
    }

private:
    static constexpr uid_t kNobody = 65534;
    bool changed_ = false;
};

}  // namespace

TEST(DamagedStores, ReadingLeavesAnotherJournalModeByteForByte)
{
    TempDir dir;
    std::string gdb = filledGeodatabase(dir);
    // SQLite keeps WAL mode in the file header. An open that switched this database to WAL would
    // therefore change its bytes.
    rawSql(gdb, "PRAGMA journal_mode=DELETE");
    // Both snapshots come after the change of journal mode, so only the open and the read below
    // can cause a difference.
    std::string before = bytesOf(databaseOf(gdb));
    std::vector<std::string> entries = folderEntries(gdb);
    {
        com::Ptr<IWorkspace> workspace;
        ASSERT_EQ(openWorkspace(gdb, workspace), S_OK) << narrow(errorText());
        EXPECT_EQ(countRows(workspace, u"Notes"), kRows);
    }
    // Comparing to a bool keeps a failure from printing two whole databases.
    EXPECT_EQ(bytesOf(databaseOf(gdb)) == before, true) << "the header keeps its journal mode";
    EXPECT_EQ(folderEntries(gdb), entries) << "nothing is left beside the database";
}

// Geodatabases made with smaller pages than new ones get are read and
// written as they were made: the page size is the file's own.
TEST(DamagedStores, AnotherPageSizeIsReadAndWrittenAsItStands)
{
    TempDir dir;
    std::string gdb = filledGeodatabase(dir);
    EXPECT_EQ(pageSize(gdb), 4096);
    // VACUUM applies a new page size only outside WAL mode, so the journal mode goes to DELETE
    // first and back to WAL last.
    rawSql(gdb, "PRAGMA journal_mode=DELETE; PRAGMA page_size=8192; VACUUM; PRAGMA journal_mode=WAL");
    ASSERT_EQ(pageSize(gdb), 8192);
    {
        com::Ptr<IWorkspace> workspace;
        com::Ptr<ITable> table = notesTable(gdb, workspace);
        ASSERT_TRUE(table) << narrow(errorText());
        LONG body = -1;
        table->FindField(com::Bstr(u"Body").get(), &body);
        for (int i = 0; i < kRows; ++i) {
            com::Ptr<IRow> row;
            ASSERT_EQ(table->CreateRow(&row), S_OK) << narrow(errorText());
            row->put_Value(body, text(std::u16string(1500, u'z')));
            ASSERT_EQ(row->Store(), S_OK) << narrow(errorText());
        }
    }
    com::Ptr<IWorkspace> workspace;
    ASSERT_EQ(openWorkspace(gdb, workspace), S_OK) << narrow(errorText());
    // 300 rows from the first filling and 300 added under pages of 8192 bytes make 600, counted
    // through a new workspace once the writing one is released.
    EXPECT_EQ(countRows(workspace, u"Notes"), 2 * kRows);
    EXPECT_EQ(pageSize(gdb), 8192);
}

TEST(DamagedStores, ReadOnlyGeodatabaseReadsAndCreatesNothing)
{
    TempDir dir;
    std::string gdb = filledGeodatabase(dir);
    std::vector<std::string> entries = folderEntries(gdb);
    // The other user must be able to pass through the parent folder to reach the geodatabase.
    fs::permissions(dir.path(), fs::perms(0755));
    fs::permissions(databaseOf(gdb), fs::perms(0444));
    // Without write permission on the folder no file can be created beside the database, which is
    // itself read-only.
    fs::permissions(gdb, fs::perms(0555));
    {
        OtherUser user;
        com::Ptr<IWorkspace> workspace;
        ASSERT_EQ(openWorkspace(gdb, workspace), S_OK) << narrow(errorText());
        EXPECT_EQ(countRows(workspace, u"Notes"), kRows);
        com::Ptr<ITable> more = nullptr;
        EXPECT_TRUE(FAILED(com::Ptr<IFeatureWorkspace>(workspace)->CreateTable(
            com::Bstr(u"More").get(), fields({field(u"OBJECTID", esriFieldTypeOID)}), nullptr, nullptr,
            nullptr, &more)));
    }
    // Entries of a folder without write permission cannot be deleted by an ordinary user, so the
    // permission comes back once the other user is gone.
    fs::permissions(gdb, fs::perms(0755));
    EXPECT_EQ(folderEntries(gdb), entries);
}

TEST(DamagedStores, ReaderOfAFileItCannotWriteLeavesNoFilesBehind)
{
    TempDir dir;
    std::string gdb = filledGeodatabase(dir);
    std::vector<std::string> entries = folderEntries(gdb);
    fs::permissions(dir.path(), fs::perms(0755));
    // Here files can be created in the folder, so a reader could leave -wal and -shm files that
    // belong to it and not to the owner of the database.
    fs::permissions(gdb, fs::perms(0777));  // a shared folder
    {
        OtherUser user;
        com::Ptr<IWorkspace> workspace;
        ASSERT_EQ(openWorkspace(gdb, workspace), S_OK) << narrow(errorText());
        EXPECT_EQ(countRows(workspace, u"Notes"), kRows);
    }
    EXPECT_EQ(folderEntries(gdb), entries) << "no -wal or -shm of the reader stops the owner";
}

TEST(DamagedStores, AFailingRowFetchEndsTheCursor)
{
    TempDir dir;
    std::string gdb = filledGeodatabase(dir);
    std::string file = databaseOf(gdb);
    // Damage a page near the end of the file: a leaf of the table.
    auto size = fs::file_size(file);
    {
        // Opening for reading and writing keeps the content; opening for writing alone would empty
        // the file.
        std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
        // The fourth page from the end is overwritten whole. In a file of 100 pages the write
        // starts at 96 * 4096, the first byte of page 97.
        out.seekp(static_cast<std::streamoff>(size - 4096 * 4));
        std::string garbage(4096, '\xA5');
        out.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }
    com::Ptr<IWorkspace> workspace;
    com::Ptr<ITable> table = notesTable(gdb, workspace);
    ASSERT_NE(table, nullptr) << narrow(errorText());
    com::Ptr<ICursor> cursor;
    ASSERT_EQ(table->Search(nullptr, VARIANT_FALSE, &cursor), S_OK);
    int rows = 0, failures = 0;
    HRESULT last = S_OK;
    // The bound of 900 calls ends the test even if the cursor neither finishes nor fails.
    // Otherwise the loop stops at the end of the rows or at the third failure.
    for (int call = 0; call < 3 * kRows && last != S_FALSE; ++call) {
        com::Ptr<IRow> row;
        last = cursor->NextRow(&row);
        if (last == S_OK)
            ++rows;
        else if (FAILED(last))
            ++failures;
        if (failures == 3)
            break;
    }
    EXPECT_LT(rows, kRows) << "the damaged page is never skipped over silently";
    // A cursor that answered S_FALSE after its first failure would leave the loop with a count of
    // 1.
    EXPECT_EQ(failures, 3) << "once failed, the cursor keeps failing";
    EXPECT_NE(errorText().find(u"cannot be read"), std::u16string::npos);
}

TEST(DamagedStores, DamagedCatalogRecordsAreLeftOut)
{
    TempDir dir;
    std::string gdb;
    {
        com::Ptr<IWorkspace> workspace = createWorkspace(dir);
        for (const char16_t* name : {u"Good", u"BadType", u"NoOid", u"OwnParent", u"Orphan"})
            createTable(
                workspace, name,
                fields({field(u"OBJECTID", esriFieldTypeOID), field(u"Value", esriFieldTypeInteger)}));
        gdb = dir.file("test.gdb");
    }
    // Each table gets one kind of damage: a changed dataset type, a missing object id field,
    // itself as parent, a parent that does not exist, and a changed field type. Good is damaged
    // too, despite its name.
    rawSql(gdb, "UPDATE gdb_datasets SET type = 99 WHERE name = 'BadType';"
                "DELETE FROM gdb_fields WHERE name = 'OBJECTID' AND dataset = (SELECT id FROM gdb_datasets "
                "WHERE name = 'NoOid');"
                "UPDATE gdb_datasets SET parent = id WHERE name = 'OwnParent';"
                "UPDATE gdb_datasets SET parent = 4242 WHERE name = 'Orphan';"
                "UPDATE gdb_fields SET type = 77 WHERE name = 'Value' AND dataset = (SELECT id FROM "
                "gdb_datasets WHERE name = 'Good');");
    com::Ptr<IWorkspace> workspace;
    // Damaged records must not keep the geodatabase itself from opening; they show only when their
    // tables are asked for.
    ASSERT_EQ(openWorkspace(gdb, workspace), S_OK) << narrow(errorText());
    for (const char16_t* name : {u"Good", u"BadType", u"NoOid", u"OwnParent", u"Orphan"}) {
        HRESULT hr = S_OK;
        EXPECT_EQ(countRows(workspace, name, &hr), -1) << narrow(name);
        EXPECT_EQ(hr, fdo::E_TABLE_NOT_FOUND) << narrow(name);
    }
}

TEST(DamagedStores, DoubleQuotedNamesAreNeverTexts)
{
    TempDir dir;
    std::string gdb = filledGeodatabase(dir);
    com::Ptr<IWorkspace> workspace;
    com::Ptr<ITable> table = notesTable(gdb, workspace);
    ASSERT_NE(table, nullptr);
    HRESULT hr = S_OK;
    // SQLite can take a double-quoted name that matches no column as a text. The filter would then
    // compare NoSuchField with itself and match all 300 rows instead of failing.
    EXPECT_TRUE(searchOids(table, whereFilter(u"\"NoSuchField\" = 'NoSuchField'"), &hr).empty());
    EXPECT_TRUE(FAILED(hr));
    // A real column in double quotes still works: no body is the single letter x, so all 300 rows
    // match.
    EXPECT_EQ(searchOids(table, whereFilter(u"\"Body\" <> 'x'"), &hr).size(), static_cast<size_t>(kRows));
}

TEST(DamagedStores, AStatementThatRunsTooLongIsStopped)
{
    TempDir dir;
    std::string gdb = filledGeodatabase(dir);
    com::Ptr<IWorkspace> workspace;
    com::Ptr<ITable> table = notesTable(gdb, workspace);
    ASSERT_NE(table, nullptr);
    // The limit belongs to the class, not to one store, so it stays in force until it is put back
    // below.
    aoengine::Store::setStepTimeLimit(std::chrono::milliseconds(200));
    HRESULT hr = S_OK;
    // The recursion counts 1, 2, 3 and so on without end, and max needs its last row. No row ever
    // comes out, so the limit has to act inside a single step.
    searchOids(table,
               whereFilter(u"OBJECTID < (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
                           u"SELECT max(x) FROM c)"),
               &hr);
    EXPECT_EQ(hr, fdo::E_SQL_TIME_LIMIT) << narrow(errorText());
    hr = workspace->ExecuteSQL(
        com::Bstr(u"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT max(x) FROM c")
            .get());
    EXPECT_EQ(hr, fdo::E_SQL_TIME_LIMIT) << narrow(errorText());
    EXPECT_NE(errorText().find(u"was stopped"), std::u16string::npos);
    aoengine::Store::setStepTimeLimit(aoengine::Store::kDefaultStepTimeLimit);
    // Ordinary statements are not stopped.
    EXPECT_EQ(countRows(workspace, u"Notes"), kRows);
}

TEST(DamagedStores, AGeodatabaseLockedByAnotherProgramIsBusy)
{
    TempDir dir;
    std::string gdb = filledGeodatabase(dir);
    // In WAL mode an exclusive transaction still lets others read. With a rollback journal it
    // shuts readers out as well, which this test needs.
    rawSql(gdb, "PRAGMA journal_mode=DELETE");
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(databaseOf(gdb).c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    com::Ptr<IWorkspace> workspace;
    EXPECT_EQ(openWorkspace(gdb, workspace), fdo::E_LOCK_CONFLICT);
    EXPECT_NE(errorText().find(u"locked by another process"), std::u16string::npos);
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
}

TEST(DamagedStores, LinksBesideTheDatabaseAreNeverFollowed)
{
    struct Case {
        const char* entry;
        bool opens;  // the link is found only when writing
    };
    // Opening does not touch writer.lock, so that link is met only by CreateTable. The other two
    // names are files SQLite itself would use with the database, so the open is refused.
    for (Case c : {Case{"writer.lock", true}, Case{"geodatabase.sqlite-wal", false},
                   Case{"geodatabase.sqlite-journal", false}}) {
        SCOPED_TRACE(c.entry);
        TempDir dir;
        std::string gdb = filledGeodatabase(dir);
        std::string outside = dir.file("precious.txt");
        std::ofstream(outside) << "keep me";
        // create_symlink throws if the name is taken, so the link is made after the geodatabase is
        // closed, in a new folder for each case.
        fs::create_symlink(outside, gdb + "/" + c.entry);
        com::Ptr<IWorkspace> workspace;
        HRESULT hr = openWorkspace(gdb, workspace);
        if (c.opens) {
            ASSERT_EQ(hr, S_OK) << narrow(errorText());
            com::Ptr<ITable> more;
            EXPECT_TRUE(FAILED(com::Ptr<IFeatureWorkspace>(workspace)->CreateTable(
                com::Bstr(u"More").get(), fields({field(u"OBJECTID", esriFieldTypeOID)}), nullptr, nullptr,
                nullptr, &more)));
        } else {
            EXPECT_EQ(hr, E_ACCESSDENIED);
            EXPECT_NE(errorText().find(u"link"), std::u16string::npos);
        }
        // The workspace is released first, so that anything written on closing would show in the
        // linked file too.
        workspace = nullptr;
        EXPECT_EQ(bytesOf(outside), "keep me");
    }
}
