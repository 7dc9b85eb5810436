#include "arcobjects/engine/sqlitestore.h"

#include "arcobjects/engine/catalog.h"
#include "arcobjects/engine/engineerror.h"
#include "arcobjects/fdoerrors.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>

namespace aoengine {

// Statement

Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        if (owned_)
            sqlite3_finalize(stmt_);
        stmt_ = other.stmt_;
        owned_ = other.owned_;
        other.stmt_ = nullptr;
    }
    return *this;
}

Statement::~Statement()
{
    if (owned_)
        sqlite3_finalize(stmt_);
}

void Statement::reset() noexcept
{
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

void Statement::bindText(int index, std::string_view text)
{
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void Statement::bindText(int index, std::u16string_view text)
{
    sqlite3_bind_text16(stmt_, index, text.data(), static_cast<int>(text.size() * 2), SQLITE_TRANSIENT);
}

void Statement::bindBlob(int index, const void* data, size_t size)
{
    static const char empty = 0;
    sqlite3_bind_blob64(stmt_, index, size ? data : &empty, size, SQLITE_TRANSIENT);
}

std::string Statement::columnText(int column) const
{
    const unsigned char* text = sqlite3_column_text(stmt_, column);
    int bytes = sqlite3_column_bytes(stmt_, column);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes)) : std::string();
}

std::u16string Statement::columnText16(int column) const
{
    const void* text = sqlite3_column_text16(stmt_, column);
    int bytes = sqlite3_column_bytes16(stmt_, column);
    return text ? std::u16string(static_cast<const char16_t*>(text), static_cast<size_t>(bytes / 2))
                : std::u16string();
}

// Store

namespace {
constexpr const char* kFileDatabaseName = "geodatabase.sqlite";
constexpr const char* kWriterLockName = "writer.lock";
constexpr const char* kFormat = "aoengine-1";
// Virtual machine instructions between two looks at the clock.
constexpr int kProgressInterval = 10000;
constexpr int kBusyTimeoutMs = 5000;
// Files SQLite keeps beside a database.
constexpr const char* kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};

std::atomic<int64_t> stepTimeLimitMs{Store::kDefaultStepTimeLimit.count()};

// The step being timed on this thread: a new serial starts the clock.
struct StepClock {
    uint64_t serial = 0;
    uint64_t timed = ~uint64_t{0};
    std::chrono::steady_clock::time_point start;
};
thread_local StepClock stepClock;

bool isLink(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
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
// Once, before SQLite's first use in the process: no counting of the memory
// SQLite holds, which would take a lock at every allocation and nothing here
// reads.  Should SQLite be in use already, it stays as it was.
void configureSqlite()
{
    static const bool configured = [] {
        (void)sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    (void)configured;
}
} // namespace

void noteStepStart() noexcept { ++stepClock.serial; }

namespace {
int runNoted(sqlite3* db, const char* sql)
{
    noteStepStart();
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}
} // namespace

void Store::setStepTimeLimit(std::chrono::milliseconds limit) noexcept
{
    stepTimeLimitMs = std::clamp(limit, std::chrono::milliseconds(1), kMaxStepTimeLimit).count();
}

int Store::progress(void*) noexcept
{
    auto now = std::chrono::steady_clock::now();
    if (stepClock.timed != stepClock.serial) {
        stepClock.timed = stepClock.serial;
        stepClock.start = now;
        return 0;
    }
    return now - stepClock.start > std::chrono::milliseconds(stepTimeLimitMs.load()) ? 1 : 0;
}

std::string Store::databaseFile(const std::string& location, StoreKind kind)
{
    if (kind == StoreKind::Mobile)
        return location;
    return (std::filesystem::path(location) / kFileDatabaseName).string();
}

bool Store::holdsGeodatabase(const std::string& location, StoreKind kind)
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

Store::Store(std::string location, StoreKind kind) : location_(std::move(location)), kind_(kind)
{
    catalog_ = std::make_unique<Catalog>(*this);
    if (kind_ == StoreKind::Mobile)
        lockPath_ = location_ + "." + kWriterLockName;
    else
        lockPath_ = (std::filesystem::path(location_) / kWriterLockName).string();
}

Store::~Store()
{
    if (db_ && (explicitTransaction_ || editing_))
        runNoted(db_, "ROLLBACK");
    for (auto& [sql, stmt] : cache_)
        sqlite3_finalize(stmt);
    cache_.clear();
    catalog_.reset();
    if (db_)
        sqlite3_close_v2(db_);
    releaseWriteLock();
}

HRESULT Store::open(const std::string& location, StoreKind kind, bool create, std::shared_ptr<Store>& out)
{
    std::shared_ptr<Store> store(new Store(location, kind));
    if (HRESULT hr = store->openDatabase(create); FAILED(hr))
        return hr;
    out = std::move(store);
    return S_OK;
}

HRESULT Store::openDatabase(bool create)
{
    std::string file = databaseFile(location_, kind_);
    std::error_code ec;
    if (!create && !std::filesystem::exists(file, ec)) {
        if (kind_ == StoreKind::File && std::filesystem::is_directory(location_, ec))
            return fail(fdo::E_NOT_A_GEODATABASE, "The folder " + location_ + " is not a file geodatabase.");
        return fail(HRESULT_FROM_WIN32(2), "The geodatabase " + location_ + " does not exist.");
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
    // changes its header, whatever journal mode it was left in.
    if (create)
        if (HRESULT hr = exec("PRAGMA journal_mode=WAL"); FAILED(hr))
            return fail(fdo::E_BAD_STORE,
                        "The geodatabase " + location_ + " cannot be created: " + sqlite3_errmsg(db_));
    (void)exec("PRAGMA synchronous=NORMAL");  // a tuning only
    (void)exec("PRAGMA cache_size=-32768");   // a tuning only
    if (create) {
        if (HRESULT hr = acquireWriteLock(); FAILED(hr))
            return hr;
        WriteScope scope(*this);
        if (HRESULT hr = scope.begin(); FAILED(hr))
            return hr;
        if (HRESULT hr = catalog_->createTables(); FAILED(hr))
            return hr;
        if (HRESULT hr = scope.commit(); FAILED(hr))
            return hr;
    }
    if (HRESULT hr = checkFormat(file); FAILED(hr))
        return hr;
    return catalog_->load();
}

// The database and the files SQLite keeps beside it are never reached
// through a link, so that no file outside the geodatabase is written.
HRESULT Store::refuseLinks(const std::string& file) const
{
    if (isLink(file))
        return fail(E_ACCESSDENIED, "The geodatabase file " + file + " is a link, which is not followed.");
    for (const char* suffix : kCompanionSuffixes)
        if (isLink(file + suffix))
            return fail(E_ACCESSDENIED, "The file " + file + suffix + " is a link, which is not followed.");
    return S_OK;
}

HRESULT Store::openConnection(const std::string& file, bool create)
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
    int rc = sqlite3_open_v2(name.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string text = db_ ? sqlite3_errmsg(db_) : "cannot open";
        if (db_)
            sqlite3_close_v2(db_);
        db_ = nullptr;
        return fail(fdo::E_BAD_STORE, "The geodatabase " + location_ + " cannot be opened: " + text);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // A double-quoted name that is no column is an error, never a text.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_progress_handler(db_, kProgressInterval, &Store::progress, this);
    return S_OK;
}

// A damaged or foreign file fails here, at its first read, before anything
// could change it; a database another process keeps locked is busy, which
// says nothing about what it holds.
HRESULT Store::firstRead(bool create)
{
    int rc = runNoted(db_, "SELECT count(*) FROM sqlite_master");
    if (rc == SQLITE_OK)
        return S_OK;
    if ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED)
        return fail(fdo::E_LOCK_CONFLICT, "The geodatabase " + location_ + " is locked by another process.");
    return fail(fdo::E_BAD_STORE, "The geodatabase " + location_ +
                                      (create ? " cannot be created: " : " cannot be read: ") +
                                      sqlite3_errmsg(db_));
}

HRESULT Store::checkFormat(const std::string& file)
{
    std::string format;
    if (FAILED(catalog_->getInfo("format", format)) || format != kFormat)
        return fail(fdo::E_NOT_A_GEODATABASE, "The file " + file + " is not a geodatabase of this engine.");
    return S_OK;
}

HRESULT Store::sqliteFailure(int rc, std::string_view what)
{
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
               std::to_string(stepTimeLimitMs.load() / 1000.0) + " seconds for one row and was stopped";
        break;
    default: break;
    }
    return fail(hr, text);
}

HRESULT Store::prepare(std::string_view sql, Statement& out)
{
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK)
        return sqliteFailure(rc, "The statement cannot be prepared");
    out = Statement(stmt);
    return S_OK;
}

HRESULT Store::cached(const std::string& sql, sqlite3_stmt*& out)
{
    auto it = cache_.find(sql);
    if (it != cache_.end()) {
        out = it->second;
        return S_OK;
    }
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                &stmt, nullptr);
    if (rc != SQLITE_OK)
        return sqliteFailure(rc, "The statement cannot be prepared");
    cache_.emplace(sql, stmt);
    out = stmt;
    return S_OK;
}

HRESULT Store::exec(const std::string& sql)
{
    int rc = runNoted(db_, sql.c_str());
    if (rc != SQLITE_OK)
        return sqliteFailure(rc, "The statement failed");
    return S_OK;
}

// Write lock: an exclusive flock on a lock file beside the database.  The
// file is removed when the lock is given up; a lock taken on a file that
// another writer removed meanwhile is taken again on the new file.
HRESULT Store::acquireWriteLock()
{
    if (lockFd_ >= 0)
        return S_OK;
    if (readOnly_)
        return fail(E_ACCESSDENIED,
                    "The geodatabase " + location_ + " is read-only here and cannot be written.");
    for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0)
            return fail(E_ACCESSDENIED,
                        "The write lock " + lockPath_ + " cannot be created: " + std::strerror(errno));
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return fail(fdo::E_LOCK_CONFLICT,
                        "The geodatabase " + location_ + " is being written by another process.");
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

void Store::releaseWriteLock() noexcept
{
    if (lockFd_ < 0)
        return;
    ::unlink(lockPath_.c_str());
    ::close(lockFd_);
    lockFd_ = -1;
}

// Transactions

HRESULT Store::startTransaction()
{
    if (editing_)
        return fail(fdo::E_ALREADY_EDITING,
                    "A transaction cannot start while the geodatabase is being edited.");
    if (explicitTransaction_)
        return fail(fdo::E_TRANSACTION_OPEN, "A transaction is already open.");
    if (HRESULT hr = acquireWriteLock(); FAILED(hr))
        return hr;
    if (HRESULT hr = exec("BEGIN IMMEDIATE"); FAILED(hr))
        return hr;
    explicitTransaction_ = true;
    return S_OK;
}

HRESULT Store::commitTransaction()
{
    if (!explicitTransaction_)
        return S_OK;  // nothing to commit
    int rc = runNoted(db_, "COMMIT");
    if (rc != SQLITE_OK)
        return sqliteFailure(rc, "The transaction cannot be committed");
    explicitTransaction_ = false;
    return S_OK;
}

HRESULT Store::abortTransaction()
{
    if (!explicitTransaction_)
        return S_OK;
    discardBufferedWork();
    HRESULT hr = rollbackTo("ROLLBACK");
    explicitTransaction_ = false;
    return hr;
}

HRESULT Store::startEditing()
{
    if (editing_)
        return fail(fdo::E_ALREADY_EDITING, "The geodatabase is already being edited.");
    if (explicitTransaction_)
        return fail(fdo::E_TRANSACTION_OPEN, "An edit session cannot start inside a transaction.");
    if (HRESULT hr = acquireWriteLock(); FAILED(hr))
        return hr;
    if (HRESULT hr = exec("BEGIN IMMEDIATE"); FAILED(hr))
        return hr;
    editing_ = true;
    editsInSession_ = false;
    return S_OK;
}

HRESULT Store::stopEditing(bool save)
{
    if (!editing_)
        return fail(fdo::E_NOT_EDITING, "The geodatabase is not being edited.");
    if (editOperation_)
        return fail(fdo::E_EDIT_OPERATION_OPEN, "An edit operation is still open.");
    HRESULT hr = S_OK;
    if (save) {
        int rc = runNoted(db_, "COMMIT");
        if (rc != SQLITE_OK)
            return sqliteFailure(rc, "The edits cannot be saved");
    } else {
        discardBufferedWork();
        hr = rollbackTo("ROLLBACK");
    }
    editing_ = false;
    editsInSession_ = false;
    return hr;
}

HRESULT Store::startEditOperation()
{
    if (!editing_)
        return fail(fdo::E_NOT_EDITING, "An edit operation needs an edit session.");
    if (editOperation_)
        return fail(fdo::E_EDIT_OPERATION_OPEN, "An edit operation is already open.");
    if (HRESULT hr = exec("SAVEPOINT edit_operation"); FAILED(hr))
        return hr;
    editOperation_ = true;
    return S_OK;
}

HRESULT Store::stopEditOperation()
{
    if (!editOperation_)
        return fail(fdo::E_NOT_IN_EDIT_OPERATION, "No edit operation is open.");
    if (HRESULT hr = exec("RELEASE edit_operation"); FAILED(hr))
        return hr;
    editOperation_ = false;
    return S_OK;
}

HRESULT Store::abortEditOperation()
{
    if (!editOperation_)
        return fail(fdo::E_NOT_IN_EDIT_OPERATION, "No edit operation is open.");
    discardBufferedWork();
    HRESULT hr = rollbackTo("ROLLBACK TO edit_operation; RELEASE edit_operation");
    editOperation_ = false;
    return hr;
}

HRESULT Store::rollbackTo(const char* sql)
{
    int rc = runNoted(db_, sql);
    // The schema in memory may hold what was just undone.
    HRESULT loaded = catalog_->load();
    if (rc != SQLITE_OK)
        return sqliteFailure(rc, "The work cannot be rolled back");
    return loaded;
}

void Store::discardBufferedWork()
{
    std::vector<RollbackListener*> listeners = listeners_;
    for (RollbackListener* listener : listeners)
        listener->workDiscarded();
}

void Store::addRollbackListener(RollbackListener* listener)
{
    listeners_.push_back(listener);
}

void Store::removeRollbackListener(RollbackListener* listener)
{
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

// WriteScope

HRESULT Store::WriteScope::begin()
{
    if (HRESULT hr = store_.acquireWriteLock(); FAILED(hr))
        return hr;
    outermost_ = sqlite3_get_autocommit(store_.db_) != 0;
    int rc = runNoted(store_.db_, outermost_ ? "BEGIN IMMEDIATE" : "SAVEPOINT engine_write");
    if (rc != SQLITE_OK)
        return store_.sqliteFailure(rc, "The geodatabase cannot be written");
    open_ = true;
    ++store_.scopeDepth_;
    return S_OK;
}

HRESULT Store::WriteScope::commit()
{
    if (!open_)
        return S_OK;
    int rc = runNoted(store_.db_, outermost_ ? "COMMIT" : "RELEASE engine_write");
    if (rc != SQLITE_OK) {
        HRESULT hr = store_.sqliteFailure(rc, "The changes cannot be written");
        return hr;  // the destructor rolls back
    }
    open_ = false;
    --store_.scopeDepth_;
    store_.noteWrite();
    return S_OK;
}

Store::WriteScope::~WriteScope()
{
    if (!open_)
        return;
    --store_.scopeDepth_;
    const char* sql = outermost_ ? "ROLLBACK" : "ROLLBACK TO engine_write; RELEASE engine_write";
    // Keep the failing call's error text: the rollback's own is of no use.
    com::Ptr<IErrorInfo> pending;
    GetErrorInfo(0, &pending);
    runNoted(store_.db_, sql);
    store_.catalog_->load();
    SetErrorInfo(0, pending);
}

} // namespace aoengine
