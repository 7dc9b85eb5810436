// The engine's file layer writes each log frame in one piece: a log left by
// a process that stopped after any commit holds every frame whole, and a
// write that fails fails its commit.
#include "enginetesting.h"

#include "arcobjects/engine/sqlitelogfile.h"

#include <sqlite3.h>
#include <sys/resource.h>

#include <csignal>

using namespace enginetest;
using aoengine::logFileLayerName;
namespace fs = std::filesystem;

namespace {

constexpr int kWalHeaderBytes = 32;
constexpr int kFrameHeaderBytes = 24;
constexpr int kRowsPerCommit = 40;

sqlite3* openThroughLayer(const std::string& file)
{
    sqlite3* db = nullptr;
    EXPECT_EQ(
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, logFileLayerName()),
        SQLITE_OK);
    return db;
}

void run(sqlite3* db, const std::string& sql, int expected = SQLITE_OK)
{
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), expected)
        << sql << ": " << sqlite3_errmsg(db);
}

// Rows and the sum of their lengths, read by SQLite's own file layer.
std::pair<int64_t, int64_t> contents(const std::string& file)
{
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT count(*), total(length(b)) FROM t", -1, &stmt, nullptr),
              SQLITE_OK);
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    std::pair<int64_t, int64_t> answer{sqlite3_column_int64(stmt, 0), sqlite3_column_int64(stmt, 1)};
    sqlite3_finalize(stmt);
    sqlite3_close_v2(db);
    return answer;
}

void commitRows(sqlite3* db, int first)
{
    run(db, "BEGIN");
    for (int i = first; i < first + kRowsPerCommit; ++i)
        run(db, "INSERT INTO t VALUES(" + std::to_string(i) + ", randomblob(" +
                    std::to_string(100 + i * 37 % 3000) + "))");
    run(db, "COMMIT");
}

}  // namespace

TEST(LogFileLayer, ALogLeftAfterEachCommitHoldsWholeFramesOfEveryPageSize)
{
    ASSERT_NE(logFileLayerName(), nullptr);
    for (int pageSize : {512, 4096, 65536}) {
        SCOPED_TRACE(pageSize);
        TempDir dir;
        const std::string file = dir.file("a.sqlite");
        sqlite3* db = openThroughLayer(file);
        run(db, "PRAGMA page_size=" + std::to_string(pageSize));
        run(db, "PRAGMA journal_mode=WAL");
        run(db, "PRAGMA wal_autocheckpoint=0");
        run(db, "CREATE TABLE t(k INTEGER PRIMARY KEY, b BLOB)");
        for (int commit = 0; commit < 3; ++commit) {
            commitRows(db, commit * kRowsPerCommit);
            // What a process that stopped here leaves: the file and its log.
            const std::string copy = dir.file("copy" + std::to_string(commit) + ".sqlite");
            fs::copy_file(file, copy);
            fs::copy_file(file + "-wal", copy + "-wal");
            const auto logBytes = static_cast<int64_t>(fs::file_size(copy + "-wal"));
            EXPECT_EQ((logBytes - kWalHeaderBytes) % (kFrameHeaderBytes + pageSize), 0);
            const auto [rows, bytes] = contents(copy);
            EXPECT_EQ(rows, (commit + 1) * kRowsPerCommit);
            int64_t expectedBytes = 0;
            for (int i = 0; i < rows; ++i)
                expectedBytes += 100 + i * 37 % 3000;
            EXPECT_EQ(bytes, expectedBytes);
        }
        EXPECT_EQ(sqlite3_close_v2(db), SQLITE_OK);
        EXPECT_EQ(contents(file).first, 3 * kRowsPerCommit);
    }
}

TEST(LogFileLayer, AFrameThatCannotBeWrittenFailsItsCommitAndKeepsTheOnesBefore)
{
    TempDir dir;
    const std::string file = dir.file("a.sqlite");
    sqlite3* db = openThroughLayer(file);
    run(db, "PRAGMA journal_mode=WAL");
    run(db, "PRAGMA wal_autocheckpoint=0");
    run(db, "CREATE TABLE t(k INTEGER PRIMARY KEY, b BLOB)");
    commitRows(db, 0);
    // A file-size limit just past the log: the next frames meet it.
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = before;
    limit.rlim_cur = static_cast<rlim_t>(fs::file_size(file + "-wal") + kFrameHeaderBytes + 100);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    run(db, "BEGIN");
    run(db, "INSERT INTO t VALUES(1000, randomblob(20000))");
    EXPECT_NE(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &before), 0);
    std::signal(SIGXFSZ, previous);
    (void)sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);  // whether one is open or not
    EXPECT_EQ(sqlite3_close_v2(db), SQLITE_OK);
    EXPECT_EQ(contents(file).first, kRowsPerCommit);
}

namespace {

// A file-size limit for the test's span, met as an error rather than a signal.
class FileSizeLimit {
public:
    explicit FileSizeLimit(uint64_t bytes) : previous_(std::signal(SIGXFSZ, SIG_IGN))
    {
        EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &before_), 0);
        struct rlimit limit = before_;
        limit.rlim_cur = static_cast<rlim_t>(bytes);
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    ~FileSizeLimit()
    {
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &before_), 0);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit before_ {};
    void (*previous_)(int);
};

int checkpoint(sqlite3* db)
{
    return sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_FULL, nullptr, nullptr);
}

}  // namespace

// The count and lengths of the rows and the first bytes of the last few.
std::string fingerprint(sqlite3* db)
{
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT count(*) || ' ' || total(length(b)) || ' ' || "
                                 "(SELECT group_concat(hex(substr(b, 1, 4)), ' ') FROM "
                                 "(SELECT b FROM t ORDER BY k DESC LIMIT 5)) FROM t",
                                 -1, &stmt, nullptr),
              SQLITE_OK);
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    const unsigned char* text = sqlite3_column_text(stmt, 0);
    std::string answer = text ? reinterpret_cast<const char*>(text) : "";
    sqlite3_finalize(stmt);
    return answer;
}

// The same, read by SQLite's own layer.
std::string fingerprint(const std::string& file)
{
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    std::string answer = fingerprint(db);
    sqlite3_close_v2(db);
    return answer;
}

TEST(LogFileLayer, ACheckpointCopiesPagesInRunsAndFailsWhenAnyRunCannotBeWritten)
{
    // Pages new to the database, a few (one run, held until the checkpoint
    // ends) or many (several runs, the first written when a page no longer
    // fits), fail at the first page past a file-size limit.  Pages written
    // again in place past the limit fail only when the checkpoint ends, with
    // nothing left for SQLite to look at but a size it already has.
    struct Case {
        const char* name;
        int commits;
        bool rewrite;
    };
    constexpr int kPage = 4096;
    for (const Case& c : {Case{"new pages, one run", 1, false}, Case{"new pages, many runs", 12, false},
                          Case{"pages written again", 12, true}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string file = dir.file("a.sqlite");
        sqlite3* db = openThroughLayer(file);
        run(db, "PRAGMA page_size=" + std::to_string(kPage));
        run(db, "PRAGMA journal_mode=WAL");
        run(db, "PRAGMA wal_autocheckpoint=0");
        run(db, "CREATE TABLE t(k INTEGER PRIMARY KEY, b BLOB)");
        EXPECT_EQ(checkpoint(db), SQLITE_OK);
        for (int commit = 0; commit < c.commits; ++commit)
            commitRows(db, commit * kRowsPerCommit);
        const int rows = c.commits * kRowsPerCommit;
        uint64_t limit = fs::file_size(file) + kPage;
        if (c.rewrite) {
            EXPECT_EQ(checkpoint(db), SQLITE_OK);
            limit = fs::file_size(file) - 4 * kPage;
            run(db, "UPDATE t SET b = randomblob(length(b)) WHERE k >= " + std::to_string(rows - 3));
        }
        const std::string committed = fingerprint(file);
        {
            FileSizeLimit held(limit);
            EXPECT_NE(checkpoint(db), SQLITE_OK);
        }
        // What was committed is all there, from the database and its log,
        // whatever this connection's last checkpoint at its close does.
        (void)sqlite3_close_v2(db);  // it may fail with the file
        EXPECT_EQ(fingerprint(file), committed);
        // Without a limit, every page comes through.
        db = openThroughLayer(file);
        EXPECT_EQ(checkpoint(db), SQLITE_OK);
        EXPECT_EQ(sqlite3_close_v2(db), SQLITE_OK);
        EXPECT_FALSE(fs::exists(file + "-wal"));
        EXPECT_EQ(fingerprint(file), committed);
        EXPECT_EQ(contents(file).first, rows);
    }
}

TEST(LogFileLayer, ConnectionsWritingInTurnKeepEveryCommitWhateverOneTakesBack)
{
    // Two connections through the layer and one of SQLite's own write the
    // same database in turn.  A transaction too large for its connection's
    // cache writes frames to the log before it ends; taken back, it must
    // leave nothing of its own for later to overwrite what the next writer
    // commits in the same place.  Checkpoints by each start the log again
    // and change the database under what the others read before.
    TempDir dir;
    const std::string file = dir.file("a.sqlite");
    sqlite3* first = openThroughLayer(file);
    run(first, "PRAGMA journal_mode=WAL");
    run(first, "PRAGMA wal_autocheckpoint=0");
    run(first, "CREATE TABLE t(k INTEGER PRIMARY KEY, b BLOB)");
    sqlite3* second = openThroughLayer(file);
    sqlite3* own = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &own, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    for (sqlite3* db : {first, second, own}) {
        run(db, "PRAGMA cache_size=8");
        run(db, "PRAGMA wal_autocheckpoint=0");
    }
    int rows = 0;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        sqlite3* takesBack = round % 2 == 0 ? first : second;
        sqlite3* commits = round % 2 == 0 ? second : first;
        run(takesBack, "BEGIN");
        run(takesBack, "WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s WHERE v < 60) "
                       "INSERT INTO t SELECT 100000 + v, randomblob(3000) FROM s");
        run(takesBack, "ROLLBACK");
        commitRows(commits, rows);
        rows += kRowsPerCommit;
        commitRows(own, rows);
        rows += kRowsPerCommit;
        const std::string committed = fingerprint(file);
        for (sqlite3* db : {first, second})
            EXPECT_EQ(fingerprint(db), committed);
        EXPECT_EQ(checkpoint(round % 2 == 0 ? first : own), SQLITE_OK);
        EXPECT_EQ(contents(file).first, rows);
        for (sqlite3* db : {first, second})
            EXPECT_EQ(fingerprint(db), committed);
    }
    // Small checkpoints one after another read the same places of the log
    // again, with other frames in them each time.
    for (int update = 0; update < 3; ++update) {
        SCOPED_TRACE(update);
        run(first, "UPDATE t SET b = randomblob(length(b)) WHERE k >= " + std::to_string(rows - 3));
        const std::string committed = fingerprint(file);
        EXPECT_EQ(fingerprint(second), committed);
        EXPECT_EQ(checkpoint(first), SQLITE_OK);
        EXPECT_EQ(fingerprint(file), committed);
        EXPECT_EQ(fingerprint(second), committed);
    }
    for (sqlite3* db : {first, second, own})
        EXPECT_EQ(sqlite3_close_v2(db), SQLITE_OK);
    EXPECT_FALSE(fs::exists(file + "-wal"));
    EXPECT_EQ(contents(file).first, rows);
}

TEST(LogFileLayer, AStatementTakenBackInItsTransactionRestoresThePagesItsJournalHeld)
{
    // The statement changes every page the transaction changed before: its
    // journal outgrows memory and goes to a temporary file, which it reads
    // back when its last row fails.
    TempDir dir;
    const std::string file = dir.file("a.sqlite");
    sqlite3* db = openThroughLayer(file);
    run(db, "PRAGMA journal_mode=WAL");
    run(db, "CREATE TABLE t(k INTEGER PRIMARY KEY, u INTEGER UNIQUE, b BLOB)");
    run(db, "WITH RECURSIVE s(v) AS (SELECT 0 UNION ALL SELECT v + 1 FROM s WHERE v < 199) "
            "INSERT INTO t SELECT v, v, randomblob(3000) FROM s");
    run(db, "BEGIN");
    run(db, "UPDATE t SET b = randomblob(length(b))");
    const std::string before = fingerprint(db);
    run(db, "UPDATE t SET b = randomblob(length(b)), u = CASE WHEN k = 199 THEN 0 ELSE u END",
        SQLITE_CONSTRAINT);
    EXPECT_EQ(fingerprint(db), before);
    run(db, "COMMIT");
    EXPECT_EQ(sqlite3_close_v2(db), SQLITE_OK);
    EXPECT_EQ(fingerprint(file), before);
}

TEST(LogFileLayer, AReaderSeesWhatAnotherConnectionCheckpointedWhateverItReadBefore)
{
    // The reader read the pages another connection then changes and copies
    // into the database; the reader's next look takes the database's first
    // page from the log, where that change put it, and the changed pages
    // from the database.
    TempDir dir;
    const std::string file = dir.file("a.sqlite");
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &writer, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              SQLITE_OK);
    run(writer, "PRAGMA journal_mode=WAL");
    run(writer, "PRAGMA wal_autocheckpoint=0");
    run(writer, "CREATE TABLE t(k INTEGER PRIMARY KEY, b BLOB)");
    commitRows(writer, 0);
    EXPECT_EQ(checkpoint(writer), SQLITE_OK);
    sqlite3* reader = openThroughLayer(file);
    for (int change = 0; change < 3; ++change) {
        SCOPED_TRACE(change);
        EXPECT_EQ(fingerprint(reader), fingerprint(file));
        run(reader, "SELECT total(length(b)) FROM t");  // every page, in order
        run(writer,
            "UPDATE t SET b = randomblob(length(b)) WHERE k >= " + std::to_string(kRowsPerCommit - 3));
        EXPECT_EQ(checkpoint(writer), SQLITE_OK);
        run(writer, "CREATE TABLE u" + std::to_string(change) + "(x)");
        EXPECT_EQ(fingerprint(reader), fingerprint(file));
    }
    EXPECT_EQ(sqlite3_close_v2(reader), SQLITE_OK);
    EXPECT_EQ(sqlite3_close_v2(writer), SQLITE_OK);
}
