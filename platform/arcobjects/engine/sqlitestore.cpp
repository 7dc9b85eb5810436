#include "arcobjects/engine/sqlitestore.h"

#include "arcobjects/engine/catalog.h"
#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/sqldialect.h"
#include "arcobjects/engine/sqlitelogfile.h"
#include "arcobjects/fdoerrors.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace aoengine {

namespace {

// Texts up to this many code units are looked at for being ASCII when bound.
constexpr size_t kNarrowedTextLimit = 256;
// The bytes a statement keeps for the ASCII texts bound to it until it is
// reset; a text that no longer fits is copied by SQLite instead.
constexpr size_t kHeldTextBytes = 16 * 1024;

// Narrows the code units into as many bytes, whether or not they are all
// ASCII; whether they were.  No early exit: the texts bound are short, and
// a loop that stops at the first wide unit is not widened by the compiler.
// Eight units at a time, the last eight overlapping those before.
bool narrowAscii(std::u16string_view text, char* bytes) noexcept
{
    const size_t n = text.size();
#if defined(__SSE2__)
    if (n >= 8) {
        __m128i seen = _mm_setzero_si128();
        auto narrowEight = [&](size_t at) {
            const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
            seen = _mm_or_si128(seen, eight);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes + at), _mm_packus_epi16(eight, eight));
        };
        for (size_t i = 0; i + 8 <= n; i += 8)
            narrowEight(i);
        if (n % 8 != 0)
            narrowEight(n - 8);
        const __m128i wide = _mm_and_si128(seen, _mm_set1_epi16(static_cast<short>(0xFF80)));
        return _mm_movemask_epi8(_mm_cmpeq_epi16(wide, _mm_setzero_si128())) == 0xFFFF;
    }
#endif
    char16_t seen = 0;
    for (size_t i = 0; i < n; ++i) {
        seen |= text[i];
        bytes[i] = static_cast<char>(text[i]);
    }
    return seen < 0x80;
}

// The step being timed on this thread: a new serial starts the clock.
struct StepClock {
    uint64_t serial = 0;
    uint64_t timed = ~uint64_t{0};
    std::chrono::steady_clock::time_point start;
};
thread_local StepClock stepClock;

// Marks the start of one step of a statement on this thread, from which the
// progress handler measures how long the step has worked.
void noteStepStart() noexcept
{
    ++stepClock.serial;
}

int runNoted(sqlite3* db, const char* sql)
{
    noteStepStart();
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

class SqliteStatement final : public StatementBackend {
public:
    SqliteStatement(const SqliteStore& store, sqlite3_stmt* stmt) noexcept : store_(store), stmt_(stmt) {}
    ~SqliteStatement() override { sqlite3_finalize(stmt_); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    void reset() noexcept override
    {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        heldTextUsed_ = 0;  // no binding points into it any more
    }
    void rewind() noexcept override
    {
        sqlite3_reset(stmt_);
        heldTextUsed_ = 0;  // every parameter is bound again
    }
    void bindNull(int index) override { sqlite3_bind_null(stmt_, index); }
    void bindInt(int index, int64_t value) override { sqlite3_bind_int64(stmt_, index, value); }
    void bindDouble(int index, double value) override { sqlite3_bind_double(stmt_, index, value); }
    void bindText(int index, std::string_view text) override
    {
        sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void bindText(int index, std::u16string_view text) override
    {
        // ASCII, as most texts are, is bound as the UTF-8 it also is: SQLite
        // would otherwise convert it on every step.  It is narrowed into the
        // bytes the statement keeps until its reset, where SQLite takes it
        // without a copy of its own.
        if (text.size() <= kNarrowedTextLimit) {
            char local[kNarrowedTextLimit];
            char* held = heldText(text.size());
            char* narrow = held ? held : local;
            const size_t length = text.size();
            if (narrowAscii(text, narrow)) {
                if (held)
                    heldTextUsed_ += length;
                sqlite3_bind_text(stmt_, index, length ? narrow : "", static_cast<int>(length),
                                  held ? SQLITE_STATIC : SQLITE_TRANSIENT);
                return;
            }
        }
        sqlite3_bind_text16(stmt_, index, text.data(), static_cast<int>(text.size() * 2), SQLITE_TRANSIENT);
    }
    void bindBlob(int index, const void* data, size_t size) override
    {
        static const char empty = 0;
        sqlite3_bind_blob64(stmt_, index, size ? data : &empty, size, SQLITE_TRANSIENT);
    }
    void bindHeldBlob(int index, const void* data, size_t size) override
    {
        static const char empty = 0;
        sqlite3_bind_blob64(stmt_, index, size ? data : &empty, size, SQLITE_STATIC);
    }

    StepResult step() noexcept override
    {
        noteStepStart();
        lastRc_ = sqlite3_step(stmt_);
        return lastRc_ == SQLITE_ROW    ? StepResult::Row
               : lastRc_ == SQLITE_DONE ? StepResult::Done
                                        : StepResult::Failed;
    }
    int columnCount() const override { return sqlite3_column_count(stmt_); }
    bool isNull(int column) const override { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    int64_t columnInt(int column) const override { return sqlite3_column_int64(stmt_, column); }
    double columnDouble(int column) const override { return sqlite3_column_double(stmt_, column); }
    std::string_view columnText(int column) const override
    {
        const unsigned char* text = sqlite3_column_text(stmt_, column);
        int bytes = sqlite3_column_bytes(stmt_, column);
        return text ? std::string_view(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes))
                    : std::string_view();
    }
    std::u16string_view columnText16(int column) const override
    {
        const void* text = sqlite3_column_text16(stmt_, column);
        int bytes = sqlite3_column_bytes16(stmt_, column);
        return text ? std::u16string_view(static_cast<const char16_t*>(text), static_cast<size_t>(bytes / 2))
                    : std::u16string_view();
    }
    std::span<const uint8_t> columnBlob(int column) const override
    {
        const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(stmt_, column));
        int size = sqlite3_column_bytes(stmt_, column);
        return data ? std::span<const uint8_t>(data, static_cast<size_t>(size)) : std::span<const uint8_t>();
    }
    std::string columnName(int column) const override
    {
        const char* name = sqlite3_column_name(stmt_, column);
        return name ? name : "";
    }
    bool columnOrigin(int column, std::string& table, std::string& name) const override
    {
        const char* tableName = sqlite3_column_table_name(stmt_, column);
        const char* origin = sqlite3_column_origin_name(stmt_, column);
        if (!tableName || !origin)
            return false;
        table = tableName;
        name = origin;
        return true;
    }
    std::string columnDeclaredType(int column) const override
    {
        const char* declared = sqlite3_column_decltype(stmt_, column);
        return declared ? declared : "";
    }
    bool readOnly() const override { return sqlite3_stmt_readonly(stmt_) != 0; }
    int64_t changes() const override { return sqlite3_changes64(sqlite3_db_handle(stmt_)); }
    HRESULT failure(std::string_view what) const override { return store_.failure(lastRc_, what); }

private:
    // Room for a text of size bytes among the kept ones, or null when it no
    // longer fits; the room is never moved, so that bindings stay valid.
    char* heldText(size_t size)
    {
        if (!heldTexts_)
            heldTexts_ = std::make_unique<char[]>(kHeldTextBytes);
        return kHeldTextBytes - heldTextUsed_ >= size ? heldTexts_.get() + heldTextUsed_ : nullptr;
    }

    const SqliteStore& store_;
    sqlite3_stmt* stmt_;
    int lastRc_ = SQLITE_OK;
    std::unique_ptr<char[]> heldTexts_;
    size_t heldTextUsed_ = 0;
};

// Pairs of integers handed to one statement as a pointer parameter of the
// table-valued function kPairsFunction, which gives them as rows: SQLite
// reads them where they are instead of from two parameters bound for each.
// Without the pointer the function gives no rows.
struct PairSource {
    const std::pair<int64_t, int64_t>* pairs = nullptr;
    size_t count = 0;
};
constexpr const char* kPairsFunction = "aoengine_pairs";
constexpr const char* kPairsPointer = "aoengine-pairs";
// Pairs entered by one step, so that a step stays short.
constexpr size_t kPairsPerStep = 4096;
constexpr int kPairsSourceColumn = 2;

struct PairsCursor {
    sqlite3_vtab_cursor base;
    const PairSource* source;
    size_t next;
};

PairsCursor& cursorOf(sqlite3_vtab_cursor* base)
{
    return *reinterpret_cast<PairsCursor*>(base);
}

// SQLite owns the table and cursor records it is handed; they start zeroed.
template <typename T>
T* allocateZeroed()
{
    auto* made = static_cast<T*>(sqlite3_malloc(sizeof(T)));
    if (made)
        std::memset(made, 0, sizeof(T));
    return made;
}

int pairsConnect(sqlite3* db, void*, int, const char* const*, sqlite3_vtab** out, char**)
{
    if (int rc = sqlite3_declare_vtab(db, "CREATE TABLE x(first INTEGER, second INTEGER, source HIDDEN)");
        rc != SQLITE_OK)
        return rc;
    auto* table = allocateZeroed<sqlite3_vtab>();
    if (!table)
        return SQLITE_NOMEM;
    *out = table;
    return SQLITE_OK;
}

int pairsDisconnect(sqlite3_vtab* table)
{
    sqlite3_free(table);
    return SQLITE_OK;
}

// Only a scan of the pairs given as the source can be planned.
int pairsBestIndex(sqlite3_vtab*, sqlite3_index_info* info)
{
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& constraint = info->aConstraint[i];
        if (constraint.usable && constraint.iColumn == kPairsSourceColumn &&
            constraint.op == SQLITE_INDEX_CONSTRAINT_EQ) {
            info->aConstraintUsage[i].argvIndex = 1;
            info->aConstraintUsage[i].omit = 1;
            info->estimatedCost = 1;
            return SQLITE_OK;
        }
    }
    return SQLITE_CONSTRAINT;
}

int pairsOpen(sqlite3_vtab*, sqlite3_vtab_cursor** out)
{
    auto* cursor = allocateZeroed<PairsCursor>();
    if (!cursor)
        return SQLITE_NOMEM;
    *out = &cursor->base;
    return SQLITE_OK;
}

int pairsClose(sqlite3_vtab_cursor* cursor)
{
    sqlite3_free(cursor);
    return SQLITE_OK;
}

int pairsFilter(sqlite3_vtab_cursor* base, int, const char*, int argc, sqlite3_value** argv)
{
    PairsCursor& cursor = cursorOf(base);
    cursor.source =
        argc == 1 ? static_cast<const PairSource*>(sqlite3_value_pointer(argv[0], kPairsPointer)) : nullptr;
    cursor.next = 0;
    return SQLITE_OK;
}

int pairsNext(sqlite3_vtab_cursor* base)
{
    ++cursorOf(base).next;
    return SQLITE_OK;
}

int pairsEof(sqlite3_vtab_cursor* base)
{
    const PairsCursor& cursor = cursorOf(base);
    return !cursor.source || cursor.next >= cursor.source->count;
}

int pairsColumn(sqlite3_vtab_cursor* base, sqlite3_context* context, int column)
{
    const PairsCursor& cursor = cursorOf(base);
    const std::pair<int64_t, int64_t>& pair = cursor.source->pairs[cursor.next];
    if (column == 0)
        sqlite3_result_int64(context, pair.first);
    else if (column == 1)
        sqlite3_result_int64(context, pair.second);
    else
        sqlite3_result_null(context);
    return SQLITE_OK;
}

int pairsRowid(sqlite3_vtab_cursor* base, sqlite3_int64* rowid)
{
    *rowid = static_cast<sqlite3_int64>(cursorOf(base).next);
    return SQLITE_OK;
}

// Eponymous only (no xCreate): no table of it is ever made in a database.
const sqlite3_module& pairsModule()
{
    static const sqlite3_module module = [] {
        sqlite3_module made{};
        made.xConnect = pairsConnect;
        made.xBestIndex = pairsBestIndex;
        made.xDisconnect = pairsDisconnect;
        made.xOpen = pairsOpen;
        made.xClose = pairsClose;
        made.xFilter = pairsFilter;
        made.xNext = pairsNext;
        made.xEof = pairsEof;
        made.xColumn = pairsColumn;
        made.xRowid = pairsRowid;
        return made;
    }();
    return module;
}

// What a statement from outside the engine may do: read anything and, when
// allowed, change the rows of datasets, but not the catalog, the schema or
// the transaction state, which the engine keeps itself.
int guardStatement(void* context, int action, const char* first, const char*, const char*, const char*)
{
    auto* guard = static_cast<StatementGuard*>(context);
    const bool changesAllowed = guard->allow == StatementGuard::Allow::ReadAndChangeRows;
    auto isEngineTable = [](const char* table) {
        std::string name = table ? table : "";
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return name.rfind("gdb_", 0) == 0 || name.rfind("sqlite_", 0) == 0;
    };
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE: return SQLITE_OK;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        if (!changesAllowed)
            return SQLITE_DENY;
        if (isEngineTable(first)) {
            guard->refused =
                std::string("the geodatabase's own table ") + (first ? first : "") + " cannot be changed";
            return SQLITE_DENY;
        }
        guard->written.insert(first ? first : "");
        return SQLITE_OK;
    default:
        if (changesAllowed)
            guard->refused =
                "only statements that read or change rows are run; schema and transactions go through "
                "the workspace";
        return SQLITE_DENY;
    }
}

}  // namespace

// SqliteStore

namespace {
constexpr const char* kFileDatabaseName = "geodatabase.sqlite";
constexpr const char* kWriterLockName = "writer.lock";
constexpr const char* kFormat = "aoengine-1";
// Virtual machine instructions between two looks at the clock.
constexpr int kProgressInterval = 10000;
constexpr int kBusyTimeoutMs = 5000;
// Bytes of write-ahead log between two checkpoints.  Each checkpoint syncs
// the log and the database, and the writer waits for the disk at each: with
// SQLite's default of four megabytes a copy of a million points synced 105
// times, with this 28 times.  A longer log costs more system time than it
// saves: its pages are new to the file, where this one's are written again
// in place after each checkpoint.  With normal syncing a commit is not
// synced itself: a power loss leaves the database whole and may undo the
// commits since the last checkpoint, more of them with a longer log.
constexpr int64_t kCheckpointLogBytes = int64_t{16} << 20;
// Files SQLite keeps beside a database.
constexpr const char* kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};

bool isLink(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Whether a live process holds the write lock at the path (a lock left by a
// process that died is held by no one).
bool lockHeld(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

bool exists(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// Whether this process may change the database file and create the files
// SQLite keeps beside it.
bool writable(const std::string& file)
{
    std::string folder = std::filesystem::path(file).parent_path().string();
    auto mayWrite = [](const std::string& path) {
        return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
    };
    return mayWrite(file) && mayWrite(folder.empty() ? "." : folder);
}

// A URI that opens the file without locking and without any file beside
// it: for a database this process cannot write and no one has pending
// changes of (no write-ahead log).
std::string immutableUri(const std::string& file)
{
    std::string uri = "file:";
    for (unsigned char c : std::filesystem::absolute(file).string()) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            static const char hex[] = "0123456789ABCDEF";
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 0xF];
        }
    }
    return uri + "?immutable=1";
}
// Bytes of a statement's journal (and of a temporary file's) kept in memory
// before it goes to a file: a batch insert journals the pages it changes
// that the transaction held already, a few of them, and would otherwise
// write them to a file that is read only if the statement fails.  Below
// 128 KiB: a journal that outgrows it is written to its file in pieces of
// this size, and SQLite's file layer writes less than 128 KiB at a time.
constexpr size_t kStatementJournalInMemory = 120 * 1024;

// Once, before SQLite's first use in the process: no counting of the memory
// SQLite holds, which would take a lock at every allocation and nothing here
// reads, and statement journals in memory up to the size above.  Should
// SQLite be in use already, it stays as it was.  A file-size
// limit is met as an error, not a signal.
void configureSqlite()
{
    static const bool configured = [] {
        (void)sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        (void)sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, static_cast<int>(kStatementJournalInMemory));
        // A write past the file-size limit then fails as a full disk does,
        // instead of the signal killing the process in the middle of it.
        struct sigaction current {};
        if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            (void)::signal(SIGXFSZ, SIG_IGN);  // a failure keeps the default, as before
        return true;
    }();
    (void)configured;
}
}  // namespace

int SqliteStore::progress(void*) noexcept
{
    auto now = std::chrono::steady_clock::now();
    if (stepClock.timed != stepClock.serial) {
        stepClock.timed = stepClock.serial;
        stepClock.start = now;
        return 0;
    }
    return now - stepClock.start > stepTimeLimit() ? 1 : 0;
}

std::string SqliteStore::databaseFile(const std::string& location, StoreKind kind)
{
    if (kind == StoreKind::Mobile)
        return location;
    return (std::filesystem::path(location) / kFileDatabaseName).string();
}

bool SqliteStore::holdsGeodatabase(const std::string& location, StoreKind kind)
{
    // Through SQLite, never a plain open and close of the file: closing
    // another descriptor of a database would drop the locks this process's
    // connections hold on it.
    sqlite3* db = nullptr;
    const std::string file = databaseFile(location, kind);
    bool holds = false;
    if (isLink(file))
        return false;
    int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
    std::string name = file;
    if (!writable(file) && !exists(file + "-wal")) {
        flags |= SQLITE_OPEN_URI;
        name = immutableUri(file);
    }
    configureSqlite();
    if (sqlite3_open_v2(name.c_str(), &db, flags, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 1000);
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM gdb_info WHERE key = 'format'", -1, &stmt, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(stmt, 0);
            holds = text && std::strcmp(reinterpret_cast<const char*>(text), kFormat) == 0;
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close_v2(db);
    return holds;
}

// The local geodatabases' side of the store's static operations.
HRESULT Store::open(const std::string& location, StoreKind kind, bool create, std::shared_ptr<Store>& out)
{
    return SqliteStore::open(location, kind, create, out);
}

std::string Store::databaseFile(const std::string& location, StoreKind kind)
{
    return SqliteStore::databaseFile(location, kind);
}

bool Store::holdsGeodatabase(const std::string& location, StoreKind kind)
{
    return SqliteStore::holdsGeodatabase(location, kind);
}

SqliteStore::SqliteStore(std::string location, StoreKind kind) : Store(std::move(location), kind)
{
    if (kind == StoreKind::Mobile)
        lockPath_ = this->location() + "." + kWriterLockName;
    else
        lockPath_ = (std::filesystem::path(this->location()) / kWriterLockName).string();
}

SqliteStore::~SqliteStore()
{
    if (db_ && (inExplicitTransaction() || isEditing()))
        runNoted(db_, "ROLLBACK");
    cache_.clear();
    if (db_)
        sqlite3_close_v2(db_);
    releaseWriteLock();
}

HRESULT SqliteStore::open(const std::string& location, StoreKind kind, bool create,
                          std::shared_ptr<Store>& out)
{
    std::shared_ptr<SqliteStore> store(new SqliteStore(location, kind));
    if (HRESULT hr = store->openDatabase(create); FAILED(hr))
        return hr;
    out = std::move(store);
    return S_OK;
}

HRESULT SqliteStore::openDatabase(bool create)
{
    std::string file = databaseFile(location(), kind());
    std::error_code ec;
    if (!create && !std::filesystem::exists(file, ec)) {
        if (kind() == StoreKind::File && std::filesystem::is_directory(location(), ec))
            return lockHeld(lockPath_) ? beingMade()
                                       : fail(fdo::E_NOT_A_GEODATABASE,
                                              "The folder " + location() + " is not a file geodatabase.");
        return fail(HRESULT_FROM_WIN32(2), "The geodatabase " + location() + " does not exist.");
    }
    if (HRESULT hr = refuseLinks(file); FAILED(hr))
        return hr;
    if (HRESULT hr = openConnection(file, create); FAILED(hr))
        return hr;
    if (HRESULT hr = firstRead(create); FAILED(hr))
        return hr;
    if (!create)
        if (HRESULT hr = checkFormat(file); FAILED(hr))
            return hr;
    // Only a new database is put in write-ahead mode: opening one never
    // changes its header, whatever journal mode it was left in.  A new one
    // keeps SQLite's default page size, so that what is written is the same
    // file from one version of the engine to the next.
    if (create)
        if (HRESULT hr = exec("PRAGMA journal_mode=WAL"); FAILED(hr))
            return fail(fdo::E_BAD_STORE,
                        "The geodatabase " + location() + " cannot be created: " + sqlite3_errmsg(db_));
    (void)exec("PRAGMA synchronous=NORMAL");  // a tuning only
    // The log is checkpointed, and synced, after as many bytes of it as
    // above, whatever the file's page size.
    if (const int pageSize = pragmaValue("page_size"); pageSize > 0)
        (void)exec("PRAGMA wal_autocheckpoint=" +
                   std::to_string(std::max<int64_t>(1, kCheckpointLogBytes / pageSize)));  // a tuning only
    // A tuning only.  Eight megabytes a connection: a copy holds two, and
    // its reads and appends go through the file in order, where a larger
    // cache holds pages that are not asked for again.
    (void)exec("PRAGMA cache_size=-8192");
    if (create) {
        if (HRESULT hr = acquireWriteLock(); FAILED(hr))
            return hr;
        WriteScope scope(*this);
        if (HRESULT hr = scope.begin(); FAILED(hr))
            return hr;
        if (HRESULT hr = catalog().createTables(); FAILED(hr))
            return hr;
        if (HRESULT hr = scope.commit(); FAILED(hr))
            return hr;
    }
    if (HRESULT hr = checkFormat(file); FAILED(hr))
        return hr;
    return catalog().load();
}

// The database and the files SQLite keeps beside it are never reached
// through a link, so that no file outside the geodatabase is written.
HRESULT SqliteStore::refuseLinks(const std::string& file) const
{
    if (isLink(file))
        return fail(E_ACCESSDENIED, "The geodatabase file " + file + " is a link, which is not followed.");
    for (const char* suffix : kCompanionSuffixes)
        if (isLink(file + suffix))
            return fail(E_ACCESSDENIED, "The file " + file + suffix + " is a link, which is not followed.");
    return S_OK;
}

HRESULT SqliteStore::openConnection(const std::string& file, bool create)
{
    readOnly_ = !create && !writable(file);
    int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
    std::string name = file;
    if (!readOnly_) {
        flags |= SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    } else {
        flags |= SQLITE_OPEN_READONLY;
        // Without pending changes, read the file as it stands and create
        // nothing beside it that its owner could not remove or write.
        if (!exists(file + "-wal")) {
            flags |= SQLITE_OPEN_URI;
            name = immutableUri(file);
        }
    }
    configureSqlite();
    int rc = sqlite3_open_v2(name.c_str(), &db_, flags, logFileLayerName());
    if (rc != SQLITE_OK) {
        std::string text = db_ ? sqlite3_errmsg(db_) : "cannot open";
        if (db_)
            sqlite3_close_v2(db_);
        db_ = nullptr;
        return fail(fdo::E_BAD_STORE, "The geodatabase " + location() + " cannot be opened: " + text);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // A double-quoted name that is no column is an error, never a text.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_progress_handler(db_, kProgressInterval, &SqliteStore::progress, this);
    // Without it, pairs are entered through parameters.
    pairsFunction_ =
        sqlite3_create_module_v2(db_, kPairsFunction, &pairsModule(), nullptr, nullptr) == SQLITE_OK;
    return S_OK;
}

// A damaged or foreign file fails here, at its first read, before anything
// could change it; a database another process keeps locked is busy, which
// says nothing about what it holds.
HRESULT SqliteStore::firstRead(bool create)
{
    int rc = runNoted(db_, "SELECT count(*) FROM sqlite_master");
    if (rc == SQLITE_OK)
        return S_OK;
    if ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED)
        return fail(fdo::E_LOCK_CONFLICT, "The geodatabase " + location() + " is locked by another process.");
    return fail(fdo::E_BAD_STORE, "The geodatabase " + location() +
                                      (create ? " cannot be created: " : " cannot be read: ") +
                                      sqlite3_errmsg(db_));
}

HRESULT SqliteStore::checkFormat(const std::string& file)
{
    std::string format;
    if (FAILED(catalog().getInfo("format", format)) || format != kFormat)
        return lockHeld(lockPath_) ? beingMade()
                                   : fail(fdo::E_NOT_A_GEODATABASE,
                                          "The file " + file + " is not a geodatabase of this engine.");
    return S_OK;
}

// A geodatabase another process is making holds no catalog yet: it is in
// use, not foreign.
HRESULT SqliteStore::beingMade() const
{
    return fail(fdo::E_LOCK_CONFLICT, "The geodatabase " + location() + " is being made by another process.");
}

namespace {

// Room a write may need past a file's end: SQLite's largest page.
constexpr uint64_t kLargestPage = 65536;

// SQLite tells a full disk from other write failures, but to it a write
// past the process's file-size limit (EFBIG) is a failure of the disk, and
// the error number it keeps may be a later call's: whether the database's
// files met the limit, or its folder has no room left, is asked here.
bool diskWithoutRoom(sqlite3* db, int rc)
{
    if ((rc & 0xFF) == SQLITE_FULL)
        return true;
    if ((rc & 0xFF) != SQLITE_IOERR || !db)
        return false;
    const char* name = sqlite3_db_filename(db, "main");
    if (!name || !*name)
        return false;
    const std::string file = name;
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        for (const std::string& path : {file, file + "-journal", file + "-wal"}) {
            struct stat status {};
            if (::stat(path.c_str(), &status) == 0 &&
                static_cast<uint64_t>(status.st_size) + kLargestPage > static_cast<uint64_t>(limit.rlim_cur))
                return true;
        }
    struct statvfs disk {};
    const std::string folder = std::filesystem::path(file).parent_path().string();
    return ::statvfs(folder.empty() ? "." : folder.c_str(), &disk) == 0 &&
           static_cast<uint64_t>(disk.f_bavail) * disk.f_frsize < kLargestPage;
}

}  // namespace

HRESULT SqliteStore::failure(int rc, std::string_view what) const
{
    if (diskWithoutRoom(db_, rc))
        return fail(fdo::E_STORE_FULL, std::string(what) +
                                           ": the disk is full (or the file is as large as this process may "
                                           "write files)");
    std::string text = std::string(what) + ": " + (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
    HRESULT hr = fdo::E_STORE_IO;
    switch (rc & 0xFF) {
    case SQLITE_CONSTRAINT:
        hr = (rc == SQLITE_CONSTRAINT_NOTNULL) ? fdo::E_NOT_NULLABLE : fdo::E_INVALID_VALUE;
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: hr = fdo::E_LOCK_CONFLICT; break;
    case SQLITE_NOMEM: hr = E_OUTOFMEMORY; break;
    case SQLITE_AUTH: hr = fdo::E_SQL_REFUSED; break;
    case SQLITE_ERROR: hr = fdo::E_SQL_SYNTAX; break;
    case SQLITE_INTERRUPT:
        hr = fdo::E_SQL_TIME_LIMIT;
        text = std::string(what) + ": the statement worked longer than " +
               std::to_string(static_cast<double>(stepTimeLimit().count()) / 1000.0) +
               " seconds for one row and was stopped";
        break;
    default: break;
    }
    return fail(hr, text);
}

HRESULT SqliteStore::prepare(std::string_view sql, Statement& out)
{
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK)
        return failure(rc, "The statement cannot be prepared");
    out = Statement(std::make_unique<SqliteStatement>(*this, stmt));
    return S_OK;
}

HRESULT SqliteStore::cached(const std::string& sql, Statement& out)
{
    auto it = cache_.find(sql);
    if (it != cache_.end()) {
        out = Statement::borrowed(it->second.get());
        return S_OK;
    }
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                &stmt, nullptr);
    if (rc != SQLITE_OK)
        return failure(rc, "The statement cannot be prepared");
    auto& kept = cache_[sql];
    kept = std::make_unique<SqliteStatement>(*this, stmt);
    out = Statement::borrowed(kept.get());
    return S_OK;
}

int SqliteStore::pragmaValue(const char* name) const
{
    sqlite3_stmt* stmt = nullptr;
    int value = -1;
    const std::string sql = std::string("PRAGMA ") + name;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
        (noteStepStart(), sqlite3_step(stmt)) == SQLITE_ROW)
        value = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    return value;
}

HRESULT SqliteStore::run(const std::string& sql, std::string_view what)
{
    int rc = runNoted(db_, sql.c_str());
    if (rc != SQLITE_OK)
        return failure(rc, what);
    return S_OK;
}

HRESULT SqliteStore::exec(const std::string& sql)
{
    return run(sql, "The statement failed");
}

HRESULT SqliteStore::insertPairs(const std::string& into, std::span<const std::pair<int64_t, int64_t>> pairs,
                                 std::string_view what)
{
    if (!pairsFunction_)
        return Store::insertPairs(into, pairs, what);
    const std::string sql = "INSERT INTO " + into + " SELECT first, second FROM " + kPairsFunction + "(?)";
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK)
        return failure(rc, "The statement cannot be prepared");
    HRESULT hr = S_OK;
    for (size_t first = 0; first < pairs.size(); first += kPairsPerStep) {
        const PairSource source{pairs.data() + first, std::min(kPairsPerStep, pairs.size() - first)};
        sqlite3_bind_pointer(stmt, 1, const_cast<PairSource*>(&source), kPairsPointer, nullptr);
        noteStepStart();
        rc = sqlite3_step(stmt);
        if (rc != SQLITE_DONE) {
            hr = failure(rc, what);
            break;
        }
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    return hr;
}

HRESULT SqliteStore::prepareGuarded(std::string_view sql, StatementGuard& guard, Statement& out)
{
    sqlite3_set_authorizer(db_, guardStatement, &guard);
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &raw, &tail);
    sqlite3_set_authorizer(db_, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(raw);
        guard.error = sqlite3_errmsg(db_);
        return guard.refused.empty() ? fdo::E_SQL_SYNTAX : fdo::E_SQL_REFUSED;
    }
    const char* end = sql.data() + sql.size();
    for (const char* p = tail; p && p < end; ++p)
        if (!std::isspace(static_cast<unsigned char>(*p)))
            guard.trailingText = true;
    out = raw ? Statement(std::make_unique<SqliteStatement>(*this, raw)) : Statement();
    return S_OK;
}

int64_t SqliteStore::lastInsertId()
{
    return sqlite3_last_insert_rowid(db_);
}

int64_t SqliteStore::totalChanges()
{
    return sqlite3_total_changes64(db_);
}

// An AUTOINCREMENT key column (the table's row ID) gives a row stored
// without a key one more than the highest key in the table or the highest
// it ever gave, which the table's row of sqlite_sequence holds (none before
// its first row): the key the one row before it got, plus one, for each row
// of one statement after the first.
HRESULT SqliteStore::nextCountedKey(const std::string& table, const std::string& keyColumn,
                                    std::optional<int64_t>& key)
{
    key.reset();
    int counted = 0;
    if (sqlite3_table_column_metadata(db_, "main", table.c_str(), keyColumn.c_str(), nullptr, nullptr,
                                      nullptr, nullptr, &counted) != SQLITE_OK ||
        !counted)
        return S_OK;
    Statement highest;
    if (HRESULT hr = cached("SELECT max(ifnull((SELECT seq FROM sqlite_sequence WHERE name = ?), 0), "
                            "ifnull((SELECT max(rowid) FROM " +
                                quoteIdentifier(table) + "), 0))",
                            highest);
        FAILED(hr))
        return hr;
    highest.bindText(1, std::string_view(table));
    const StepResult result = highest.step();
    if (result == StepResult::Row)
        key = highest.columnInt(0) + 1;
    const HRESULT hr =
        result == StepResult::Row ? S_OK : highest.failure("The keys of the table cannot be read");
    highest.reset();
    return hr;
}

int64_t SqliteStore::highestIssuedKey(const std::string& table)
{
    // Only tables whose keys are AUTOINCREMENT have a row here, and the
    // table of those rows exists only once there is such a table.
    sqlite3_stmt* stmt = nullptr;
    int64_t highest = 0;
    if (sqlite3_prepare_v2(db_, "SELECT seq FROM sqlite_sequence WHERE name = ?", -1, &stmt, nullptr) ==
        SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, table.data(), static_cast<int>(table.size()), SQLITE_TRANSIENT);
        if ((noteStepStart(), sqlite3_step(stmt)) == SQLITE_ROW)
            highest = sqlite3_column_int64(stmt, 0);
    }
    sqlite3_finalize(stmt);
    return highest;
}

HRESULT SqliteStore::hasTable(const std::string& name, bool& exists)
{
    Statement statement;
    if (HRESULT hr = prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", statement);
        FAILED(hr))
        return hr;
    statement.bindText(1, std::string_view(name));
    StepResult result = statement.step();
    if (result == StepResult::Failed)
        return statement.failure("The tables cannot be read");
    exists = result == StepResult::Row;
    return S_OK;
}

// Transactions: BEGIN IMMEDIATE takes SQLite's write lock at once, so that a
// transaction never fails half way for want of it.

HRESULT SqliteStore::beginWrite(std::string_view what)
{
    return run("BEGIN IMMEDIATE", what);
}

HRESULT SqliteStore::commitWrite(std::string_view what)
{
    return run("COMMIT", what);
}

HRESULT SqliteStore::rollbackWrite()
{
    // A commit that failed for want of room has rolled the work back already.
    if (db_ && sqlite3_get_autocommit(db_))
        return S_OK;
    return run("ROLLBACK", "The work cannot be rolled back");
}

HRESULT SqliteStore::savepoint(const char* name, std::string_view what)
{
    return run(std::string("SAVEPOINT ") + name, what);
}

HRESULT SqliteStore::releaseSavepoint(const char* name, std::string_view what)
{
    return run(std::string("RELEASE ") + name, what);
}

HRESULT SqliteStore::rollbackToSavepoint(const char* name)
{
    return run(std::string("ROLLBACK TO ") + name + "; RELEASE " + name, "The work cannot be rolled back");
}

bool SqliteStore::inTransaction() const noexcept
{
    return sqlite3_get_autocommit(db_) == 0;
}

// Write lock: an exclusive flock on a lock file beside the database.  The
// file is removed when the lock is given up; a lock taken on a file that
// another writer removed meanwhile is taken again on the new file.
HRESULT SqliteStore::acquireWriteLock()
{
    if (lockFd_ >= 0)
        return S_OK;
    if (readOnly_)
        return fail(E_ACCESSDENIED,
                    "The geodatabase " + location() + " is read-only here and cannot be written.");
    for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0)
            return fail(E_ACCESSDENIED,
                        "The write lock " + lockPath_ + " cannot be created: " + std::strerror(errno));
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return fail(fdo::E_LOCK_CONFLICT,
                        "The geodatabase " + location() + " is being written by another process.");
        }
        struct stat held {
        }, named{};
        if (::fstat(fd, &held) == 0 && ::stat(lockPath_.c_str(), &named) == 0 &&
            held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
            std::string pid = std::to_string(::getpid()) + "\n";
            if (::ftruncate(fd, 0) == 0 && ::write(fd, pid.data(), pid.size()) < 0) {
                // The pid is only informative.
            }
            lockFd_ = fd;
            return S_OK;
        }
        ::close(fd);
    }
    return fail(fdo::E_LOCK_CONFLICT, "The write lock " + lockPath_ + " keeps changing.");
}

void SqliteStore::releaseWriteLock() noexcept
{
    if (lockFd_ < 0)
        return;
    ::unlink(lockPath_.c_str());
    ::close(lockFd_);
    lockFd_ = -1;
}

}  // namespace aoengine
