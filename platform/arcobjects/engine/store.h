// The database behind one geodatabase, whatever keeps it: prepared
// statements, the write lock and the transaction state of edit sessions,
// edit operations and transactions.  The engine speaks to its data only
// through these types; each kind of database implements them.
#pragma once

#include "com/types.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace aoengine {

class Catalog;
struct DatasetRecord;

// What one step of a statement gave.
enum class StepResult { Row, Done, Failed };

// One prepared statement of a database.  Parameters are numbered from 1,
// result columns from 0.  Views handed out stay valid until the next call
// on the statement.
class StatementBackend {
public:
    virtual ~StatementBackend() = default;

    virtual void reset() noexcept = 0;
    // Resets the statement for a run that binds every parameter again.
    virtual void rewind() noexcept { reset(); }
    virtual void bindNull(int index) = 0;
    virtual void bindInt(int index, int64_t value) = 0;
    virtual void bindDouble(int index, double value) = 0;
    virtual void bindText(int index, std::string_view text) = 0;
    virtual void bindText(int index, std::u16string_view text) = 0;
    virtual void bindBlob(int index, const void* data, size_t size) = 0;
    // Binds bytes the caller keeps, unchanged, until the statement is reset:
    // a backend may then use them where they are instead of copying them.
    virtual void bindHeldBlob(int index, const void* data, size_t size) { bindBlob(index, data, size); }

    virtual StepResult step() noexcept = 0;
    virtual int columnCount() const = 0;
    virtual bool isNull(int column) const = 0;
    virtual int64_t columnInt(int column) const = 0;
    virtual double columnDouble(int column) const = 0;
    virtual std::string_view columnText(int column) const = 0;
    virtual std::u16string_view columnText16(int column) const = 0;
    virtual std::span<const uint8_t> columnBlob(int column) const = 0;

    // The name of a result column, and where it comes from when it is a
    // plain column of a table; its declared type ("INTEGER", "REAL",
    // "BLOB", else a text) when it is not.
    virtual std::string columnName(int column) const = 0;
    [[nodiscard]] virtual bool columnOrigin(int column, std::string& table, std::string& name) const = 0;
    virtual std::string columnDeclaredType(int column) const = 0;

    // Whether the statement changes nothing.
    virtual bool readOnly() const = 0;
    // The rows the last step changed.
    virtual int64_t changes() const = 0;
    // Sets the thread's error text from the last failed step and returns the
    // engine's HRESULT for it.
    [[nodiscard]] virtual HRESULT failure(std::string_view what) const = 0;
};

// A prepared statement; its backend goes with the object unless it is one of
// the store's cached statements, which the statement only uses.
class Statement {
public:
    Statement() = default;
    explicit Statement(std::unique_ptr<StatementBackend> backend) noexcept : backend_(backend.release()) {}
    static Statement borrowed(StatementBackend* backend) noexcept
    {
        Statement statement;
        statement.backend_ = backend;
        statement.owned_ = false;
        return statement;
    }
    Statement(Statement&& other) noexcept : backend_(other.backend_), owned_(other.owned_)
    {
        other.backend_ = nullptr;
    }
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    explicit operator bool() const noexcept { return backend_ != nullptr; }
    void reset() noexcept { backend_->reset(); }
    void rewind() noexcept { backend_->rewind(); }

    void bindNull(int index) { backend_->bindNull(index); }
    void bindInt(int index, int64_t value) { backend_->bindInt(index, value); }
    void bindDouble(int index, double value) { backend_->bindDouble(index, value); }
    void bindText(int index, std::string_view text) { backend_->bindText(index, text); }
    void bindText(int index, std::u16string_view text) { backend_->bindText(index, text); }
    void bindBlob(int index, const void* data, size_t size) { backend_->bindBlob(index, data, size); }
    void bindHeldBlob(int index, const void* data, size_t size) { backend_->bindHeldBlob(index, data, size); }

    StepResult step() noexcept { return backend_->step(); }
    int columnCount() const { return backend_->columnCount(); }
    bool isNull(int column) const { return backend_->isNull(column); }
    int64_t columnInt(int column) const { return backend_->columnInt(column); }
    double columnDouble(int column) const { return backend_->columnDouble(column); }
    std::string columnText(int column) const { return std::string(backend_->columnText(column)); }
    std::u16string columnText16(int column) const { return std::u16string(backend_->columnText16(column)); }
    std::string_view columnTextView(int column) const { return backend_->columnText(column); }
    std::u16string_view columnText16View(int column) const { return backend_->columnText16(column); }
    std::span<const uint8_t> columnBlob(int column) const { return backend_->columnBlob(column); }
    std::string columnName(int column) const { return backend_->columnName(column); }
    [[nodiscard]] bool columnOrigin(int column, std::string& table, std::string& name) const
    {
        return backend_->columnOrigin(column, table, name);
    }
    std::string columnDeclaredType(int column) const { return backend_->columnDeclaredType(column); }
    bool readOnly() const { return backend_->readOnly(); }
    int64_t changes() const { return backend_->changes(); }
    [[nodiscard]] HRESULT failure(std::string_view what) const { return backend_->failure(what); }

    // Steps to the end; fails with what when a step fails.
    [[nodiscard]] HRESULT run(std::string_view what);

private:
    StatementBackend* backend_ = nullptr;
    bool owned_ = true;
};

// What a statement from outside the engine (a where clause, a query, a
// statement the workspace runs) may do, and what it did.
struct StatementGuard {
    enum class Allow { Read, ReadAndChangeRows };
    Allow allow = Allow::Read;
    // Why the statement was refused; empty when it was not.
    std::string refused;
    // The tables the statement changes rows of.
    std::set<std::string> written;
    // Set when preparing fails: the database's own text.
    std::string error;
    // Whether text beyond blanks follows the one statement.
    bool trailingText = false;
};

enum class StoreKind { File, Mobile, Enterprise };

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
    // Opens (create = false) or creates the store of a local geodatabase.
    // location is the folder of a file geodatabase or the file of a mobile
    // one.
    [[nodiscard]] static HRESULT open(const std::string& location, StoreKind kind, bool create,
                                      std::shared_ptr<Store>& out);
    // The file that holds the database of a local geodatabase at location.
    static std::string databaseFile(const std::string& location, StoreKind kind);
    // Whether the database at location is one of this engine's; looked at
    // read-only, changing nothing.
    static bool holdsGeodatabase(const std::string& location, StoreKind kind);
    // How long one step of a statement may work before it is stopped; for
    // tests, which set it short, and capped at kMaxStepTimeLimit.
    static void setStepTimeLimit(std::chrono::milliseconds limit) noexcept;
    static std::chrono::milliseconds stepTimeLimit() noexcept;
    static constexpr std::chrono::milliseconds kDefaultStepTimeLimit{std::chrono::minutes(5)};
    static constexpr std::chrono::milliseconds kMaxStepTimeLimit{std::chrono::hours(1)};

    virtual ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    StoreKind kind() const noexcept { return kind_; }
    const std::string& location() const noexcept { return location_; }
    Catalog& catalog() noexcept { return *catalog_; }
    // Saves one catalog record in a write scope of its own.
    [[nodiscard]] HRESULT saveRecord(const DatasetRecord& record);

    [[nodiscard]] virtual HRESULT prepare(std::string_view sql, Statement& out) = 0;
    // A statement kept for reuse (borrowed); reset after each use by the
    // caller.
    [[nodiscard]] virtual HRESULT cached(const std::string& sql, Statement& out) = 0;
    // Runs one statement (or, where the database allows, several) that
    // returns no rows.
    [[nodiscard]] virtual HRESULT exec(const std::string& sql) = 0;
    // Enters pairs of integers, in the order given, as rows of a table's two
    // columns: into names them, "table(first, second)".  Fails with what
    // when the database refuses them.
    [[nodiscard]] virtual HRESULT insertPairs(const std::string& into,
                                              std::span<const std::pair<int64_t, int64_t>> pairs,
                                              std::string_view what);
    // The key the database gives the next row of table stored without a
    // value of keyColumn, where it counts them: rows stored without keys,
    // in one statement, get that key and the ones after it in order.  None
    // where the database does not count the column's keys.
    [[nodiscard]] virtual HRESULT nextCountedKey(const std::string& table, const std::string& keyColumn,
                                                 std::optional<int64_t>& key);
    // Prepares one statement from outside the engine under guard.  Fails
    // with E_SQL_REFUSED (guard.refused says why) or E_SQL_SYNTAX
    // (guard.error) without setting the thread's error text: the caller
    // words the failure.  An empty text gives an empty statement.
    [[nodiscard]] virtual HRESULT prepareGuarded(std::string_view sql, StatementGuard& guard,
                                                 Statement& out) = 0;
    // The key the last insert gave a row of a table whose key the database
    // assigns.
    virtual int64_t lastInsertId() = 0;
    // The highest key the database ever gave a row of table, or 0: keys of
    // deleted rows are not handed out again.
    virtual int64_t highestIssuedKey(const std::string& table) = 0;
    // A key for a new row of table that no connection was or will be given,
    // where the database hands out keys (an enterprise geodatabase has many
    // writers at once); none where the engine counts them itself.
    // highestStored is the highest key the engine found in use, so that
    // rows inserted with a key of their own are passed over.
    [[nodiscard]] virtual HRESULT issueKey(const std::string& table, int64_t highestStored,
                                           std::optional<int64_t>& key) = 0;
    // How many rows this store's statements changed since it opened: a
    // change of the number says something was written.
    virtual int64_t totalChanges() = 0;
    // Whether the database has a table (or view) of that name.
    [[nodiscard]] virtual HRESULT hasTable(const std::string& name, bool& exists) = 0;
    // What the connected user may do with the rows of a table (a sum of
    // esriSQLPrivilege); the owner of a local geodatabase may do everything.
    [[nodiscard]] virtual HRESULT tablePrivileges(const std::string& name, LONG& privileges);

    // The exclusive right to write this geodatabase, held from the first
    // write until the store closes, where the database needs one.
    [[nodiscard]] virtual HRESULT acquireWriteLock() = 0;
    virtual bool holdsWriteLock() const noexcept = 0;
    // Opened without the right to write.
    virtual bool readOnly() const noexcept = 0;

    bool inExplicitTransaction() const noexcept { return explicitTransaction_; }
    bool isEditing() const noexcept { return editing_; }
    bool inEditOperation() const noexcept { return editOperation_; }
    bool hasEdits() const noexcept { return editsInSession_; }

    [[nodiscard]] HRESULT startTransaction();
    [[nodiscard]] HRESULT commitTransaction();
    [[nodiscard]] HRESULT abortTransaction();

    [[nodiscard]] HRESULT startEditing();
    [[nodiscard]] HRESULT stopEditing(bool save);
    [[nodiscard]] HRESULT startEditOperation();
    [[nodiscard]] HRESULT stopEditOperation();
    [[nodiscard]] HRESULT abortEditOperation();

    // Brackets one engine operation that writes: its own transaction when
    // none is open, else a savepoint inside the open one, so that a failed
    // operation leaves nothing half done.
    class WriteScope {
    public:
        explicit WriteScope(Store& store) noexcept : store_(store) {}
        ~WriteScope();
        WriteScope(const WriteScope&) = delete;
        WriteScope& operator=(const WriteScope&) = delete;
        [[nodiscard]] HRESULT begin();
        [[nodiscard]] HRESULT commit();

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

protected:
    Store(std::string location, StoreKind kind);

    // Transaction primitives of the database.
    [[nodiscard]] virtual HRESULT beginWrite(std::string_view what) = 0;
    [[nodiscard]] virtual HRESULT commitWrite(std::string_view what) = 0;
    [[nodiscard]] virtual HRESULT rollbackWrite() = 0;
    [[nodiscard]] virtual HRESULT savepoint(const char* name, std::string_view what) = 0;
    [[nodiscard]] virtual HRESULT releaseSavepoint(const char* name, std::string_view what) = 0;
    [[nodiscard]] virtual HRESULT rollbackToSavepoint(const char* name) = 0;
    virtual bool inTransaction() const noexcept = 0;

private:
    HRESULT reloadAfter(HRESULT rolledBack);
    void discardBufferedWork();

    std::string location_;
    StoreKind kind_;
    std::unique_ptr<Catalog> catalog_;
    std::vector<RollbackListener*> listeners_;
    bool explicitTransaction_ = false;
    bool editing_ = false;
    bool editOperation_ = false;
    bool editsInSession_ = false;
    int scopeDepth_ = 0;
};

}  // namespace aoengine
