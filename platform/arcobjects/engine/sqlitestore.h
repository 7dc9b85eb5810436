// One geodatabase's SQLite database: the connection, prepared statements,
// the write lock and the transaction state of edit sessions, edit
// operations and transactions.
#pragma once

#include "com/types.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace aoengine {

class Catalog;

// Marks the start of one step of a statement on this thread, from which the
// store's progress handler measures how long the step has worked.
void noteStepStart() noexcept;

// A prepared statement; finalized with the object unless it is one of the
// store's cached statements, which the statement only uses.
class Statement {
public:
    Statement() = default;
    explicit Statement(sqlite3_stmt* stmt) noexcept : stmt_(stmt) {}
    static Statement borrowed(sqlite3_stmt* stmt) noexcept
    {
        Statement statement(stmt);
        statement.owned_ = false;
        return statement;
    }
    Statement(Statement&& other) noexcept : stmt_(other.stmt_), owned_(other.owned_) { other.stmt_ = nullptr; }
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    sqlite3_stmt* get() const noexcept { return stmt_; }
    explicit operator bool() const noexcept { return stmt_ != nullptr; }
    void reset() noexcept;

    void bindNull(int index) { sqlite3_bind_null(stmt_, index); }
    void bindInt(int index, int64_t value) { sqlite3_bind_int64(stmt_, index, value); }
    void bindDouble(int index, double value) { sqlite3_bind_double(stmt_, index, value); }
    void bindText(int index, std::string_view text);
    void bindText(int index, std::u16string_view text);
    void bindBlob(int index, const void* data, size_t size);

    int step() noexcept
    {
        noteStepStart();
        return sqlite3_step(stmt_);
    }
    bool isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    int64_t columnInt(int column) const { return sqlite3_column_int64(stmt_, column); }
    double columnDouble(int column) const { return sqlite3_column_double(stmt_, column); }
    std::string columnText(int column) const;
    std::u16string columnText16(int column) const;

private:
    sqlite3_stmt* stmt_ = nullptr;
    bool owned_ = true;
};

enum class StoreKind { File, Mobile };

// Told before a rollback discards work, so that buffered rows of the
// discarded work are dropped too.
class RollbackListener {
public:
    virtual void workDiscarded() = 0;

protected:
    ~RollbackListener() = default;
};

class Store {
public:
    // Opens (create = false) or creates the store of a geodatabase.  location
    // is the folder of a file geodatabase or the file of a mobile one.
    static HRESULT open(const std::string& location, StoreKind kind, bool create, std::shared_ptr<Store>& out);
    // The file that holds the database of a geodatabase at location.
    static std::string databaseFile(const std::string& location, StoreKind kind);
    // Whether the database at location is one of this engine's (a SQLite
    // file holding the engine's catalog); looked at read-only, changing
    // nothing.
    static bool holdsGeodatabase(const std::string& location, StoreKind kind);
    // How long one step of a statement may work before it is stopped; for
    // tests, which set it short, and capped at kMaxStepTimeLimit.
    static void setStepTimeLimit(std::chrono::milliseconds limit) noexcept;
    static constexpr std::chrono::milliseconds kDefaultStepTimeLimit{std::chrono::minutes(5)};
    static constexpr std::chrono::milliseconds kMaxStepTimeLimit{std::chrono::hours(1)};

    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    sqlite3* db() const noexcept { return db_; }
    StoreKind kind() const noexcept { return kind_; }
    const std::string& location() const noexcept { return location_; }
    Catalog& catalog() noexcept { return *catalog_; }

    HRESULT prepare(std::string_view sql, Statement& out);
    // A statement kept for reuse; reset after each use by the caller.
    HRESULT cached(const std::string& sql, sqlite3_stmt*& out);
    HRESULT exec(const std::string& sql);
    // Sets the thread's error text from the connection and returns the
    // engine's HRESULT for the SQLite result code.
    HRESULT sqliteFailure(int rc, std::string_view what);

    // The process-wide exclusive right to write this geodatabase, held from
    // the first write until the store closes.
    HRESULT acquireWriteLock();
    bool holdsWriteLock() const noexcept { return lockFd_ >= 0; }
    // Opened without the right to write: a read-only file or folder.
    bool readOnly() const noexcept { return readOnly_; }

    bool inExplicitTransaction() const noexcept { return explicitTransaction_; }
    bool isEditing() const noexcept { return editing_; }
    bool inEditOperation() const noexcept { return editOperation_; }
    bool hasEdits() const noexcept { return editsInSession_; }

    HRESULT startTransaction();
    HRESULT commitTransaction();
    HRESULT abortTransaction();

    HRESULT startEditing();
    HRESULT stopEditing(bool save);
    HRESULT startEditOperation();
    HRESULT stopEditOperation();
    HRESULT abortEditOperation();

    // Brackets one engine operation that writes: its own transaction when
    // none is open, else a savepoint inside the open one, so that a failed
    // operation leaves nothing half done.
    class WriteScope {
    public:
        explicit WriteScope(Store& store) noexcept : store_(store) {}
        ~WriteScope();
        WriteScope(const WriteScope&) = delete;
        WriteScope& operator=(const WriteScope&) = delete;
        HRESULT begin();
        HRESULT commit();

    private:
        Store& store_;
        bool open_ = false;
        bool outermost_ = false;
    };

    void addRollbackListener(RollbackListener* listener);
    void removeRollbackListener(RollbackListener* listener);

    // Called after every change of data, so that spatial searches and object
    // IDs are worked out again where needed.
    void noteWrite() noexcept { editsInSession_ = editing_ || editsInSession_; }

private:
    Store(std::string location, StoreKind kind);
    HRESULT openDatabase(bool create);
    HRESULT openConnection(const std::string& file, bool create);
    HRESULT firstRead(bool create);
    HRESULT refuseLinks(const std::string& file) const;
    static int progress(void* store) noexcept;
    HRESULT checkFormat(const std::string& file);
    HRESULT rollbackTo(const char* sql);
    void discardBufferedWork();
    void releaseWriteLock() noexcept;

    std::string location_;
    StoreKind kind_;
    sqlite3* db_ = nullptr;
    std::unique_ptr<Catalog> catalog_;
    std::unordered_map<std::string, sqlite3_stmt*> cache_;
    std::vector<RollbackListener*> listeners_;
    int lockFd_ = -1;
    bool readOnly_ = false;
    std::string lockPath_;
    bool explicitTransaction_ = false;
    bool editing_ = false;
    bool editOperation_ = false;
    bool editsInSession_ = false;
    int scopeDepth_ = 0;
};

} // namespace aoengine
