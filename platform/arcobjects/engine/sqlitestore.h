// The store of a local (file or mobile) geodatabase: one SQLite database,
// with a lock file beside it for the right to write.
#pragma once

#include "arcobjects/engine/store.h"

#include <string>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace aoengine {

class SqliteStore final : public Store {
public:
    [[nodiscard]] static HRESULT open(const std::string& location, StoreKind kind, bool create,
                                      std::shared_ptr<Store>& out);
    static std::string databaseFile(const std::string& location, StoreKind kind);
    static bool holdsGeodatabase(const std::string& location, StoreKind kind);

    ~SqliteStore() override;

    HRESULT prepare(std::string_view sql, Statement& out) override;
    HRESULT cached(const std::string& sql, Statement& out) override;
    HRESULT exec(const std::string& sql) override;
    HRESULT insertPairs(const std::string& into, std::span<const std::pair<int64_t, int64_t>> pairs,
                        std::string_view what) override;
    HRESULT nextCountedKey(const std::string& table, const std::string& keyColumn,
                           std::optional<int64_t>& key) override;
    HRESULT prepareGuarded(std::string_view sql, StatementGuard& guard, Statement& out) override;
    int64_t lastInsertId() override;
    int64_t highestIssuedKey(const std::string& table) override;
    // One writer holds the geodatabase: the engine counts keys itself.
    HRESULT issueKey(const std::string&, int64_t, std::optional<int64_t>& key) override
    {
        key.reset();
        return S_OK;
    }
    int64_t totalChanges() override;
    HRESULT hasTable(const std::string& name, bool& exists) override;

    HRESULT acquireWriteLock() override;
    bool holdsWriteLock() const noexcept override { return lockFd_ >= 0; }
    bool readOnly() const noexcept override { return readOnly_; }

    // Sets the thread's error text from the connection and returns the
    // engine's HRESULT for the SQLite result code.
    HRESULT failure(int rc, std::string_view what) const;

protected:
    HRESULT beginWrite(std::string_view what) override;
    HRESULT commitWrite(std::string_view what) override;
    HRESULT rollbackWrite() override;
    HRESULT savepoint(const char* name, std::string_view what) override;
    HRESULT releaseSavepoint(const char* name, std::string_view what) override;
    HRESULT rollbackToSavepoint(const char* name) override;
    bool inTransaction() const noexcept override;

private:
    SqliteStore(std::string location, StoreKind kind);
    HRESULT run(const std::string& sql, std::string_view what);
    // The integer a pragma answers, or -1.
    int pragmaValue(const char* name) const;
    HRESULT openDatabase(bool create);
    HRESULT openConnection(const std::string& file, bool create);
    HRESULT firstRead(bool create);
    HRESULT refuseLinks(const std::string& file) const;
    static int progress(void* store) noexcept;
    HRESULT checkFormat(const std::string& file);
    HRESULT beingMade() const;
    void releaseWriteLock() noexcept;

    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, std::unique_ptr<StatementBackend>> cache_;
    int lockFd_ = -1;
    bool readOnly_ = false;
    // Whether the connection has the table-valued function pairs are
    // entered through.
    bool pairsFunction_ = false;
    std::string lockPath_;
};

}  // namespace aoengine
