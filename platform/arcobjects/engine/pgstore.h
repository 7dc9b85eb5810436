// The store of an enterprise geodatabase: the engine's catalog, dataset
// tables and spatial index cells in one PostgreSQL database, reached through
// a libpq connection.  Statements are the engine's own SQL, translated
// (pgdialect.h) and prepared on the server; every value is a bound
// parameter.  The server keeps writers apart, so no lock file is needed.
#pragma once

#include "arcobjects/engine/pgconnection.h"
#include "arcobjects/engine/pgdialect.h"
#include "arcobjects/engine/store.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace aoengine {

class PgStore final : public Store {
public:
    // Opens the geodatabase kept in the connected database; create makes
    // its catalog first when the database holds none.  location names the
    // geodatabase in messages.
    [[nodiscard]] static HRESULT open(std::unique_ptr<PgConnection> connection, std::string location,
                                      bool create, std::shared_ptr<Store>& out);
    // Whether the connected database holds this engine's catalog.
    [[nodiscard]] static HRESULT holdsGeodatabase(PgConnection& connection, bool& holds);

    ~PgStore() override;

    HRESULT prepare(std::string_view sql, Statement& out) override;
    HRESULT cached(const std::string& sql, Statement& out) override;
    HRESULT exec(const std::string& sql) override;
    HRESULT prepareGuarded(std::string_view sql, StatementGuard& guard, Statement& out) override;
    int64_t lastInsertId() override;
    int64_t highestIssuedKey(const std::string& table) override;
    HRESULT issueKey(const std::string& table, int64_t highestStored, std::optional<int64_t>& key) override;
    int64_t totalChanges() override { return totalChanges_; }
    void noteChanges(int64_t rows) noexcept { totalChanges_ += rows; }
    HRESULT hasTable(const std::string& name, bool& exists) override;
    // The server's grants to the connected role.
    HRESULT tablePrivileges(const std::string& name, LONG& privileges) override;

    HRESULT acquireWriteLock() override { return S_OK; }
    bool holdsWriteLock() const noexcept override { return true; }
    bool readOnly() const noexcept override { return false; }

    PgConnection& connection() noexcept { return *connection_; }
    // The engine's HRESULT for a failed result, with the server's text
    // after what on the thread.
    HRESULT failure(const PGresult* result, std::string_view what);
    // Where a result column comes from, by the server's table id and column
    // number.
    [[nodiscard]] bool columnOrigin(unsigned table, int column, std::string& tableName,
                                    std::string& columnName);
    // A name for a new prepared statement on the server.
    std::string nextStatementName() { return "gdb_s" + std::to_string(++statements_); }

protected:
    HRESULT beginWrite(std::string_view what) override;
    HRESULT commitWrite(std::string_view what) override;
    HRESULT rollbackWrite() override;
    HRESULT savepoint(const char* name, std::string_view what) override;
    HRESULT releaseSavepoint(const char* name, std::string_view what) override;
    HRESULT rollbackToSavepoint(const char* name) override;
    bool inTransaction() const noexcept override;

private:
    PgStore(std::unique_ptr<PgConnection> connection, std::string location);
    HRESULT run(const std::string& sql, std::string_view what);
    HRESULT translate(std::string_view sql, PgTranslation& out);
    HRESULT prepareEngineStatement(std::string_view sql, std::unique_ptr<StatementBackend>& out);
    HRESULT prepareTranslated(const PgTranslation& translation, bool guardedRead,
                              std::unique_ptr<StatementBackend>& out);
    bool tableShape(const std::string& table, PgTableShape& shape);
    std::vector<std::string> resultNames(const PgTranslation& translation, const PGresult* described);
    std::string resultName(const PgResultColumn* written, const PGresult* described, int column);
    // The identity sequence that hands out a table's keys (empty name: the
    // table has none), and the highest key in use it was brought past.
    struct KeySequence {
        std::string name;
        int64_t passed = 0;
    };
    HRESULT keySequence(const std::string& table, KeySequence*& out);
    HRESULT createCatalog();

    std::unique_ptr<PgConnection> connection_;
    std::unordered_map<std::string, std::unique_ptr<StatementBackend>> cache_;
    std::map<std::string, PgTableShape> shapes_;
    std::map<std::string, KeySequence> sequences_;
    std::map<std::pair<unsigned, int>, std::pair<std::string, std::string>> origins_;
    uint64_t statements_ = 0;
    int64_t totalChanges_ = 0;
};

}  // namespace aoengine
