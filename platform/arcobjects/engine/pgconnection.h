// One connection to a PostgreSQL server (libpq): statements with bound
// parameters only, results as texts, and the server's failures turned into
// the engine's HRESULTs with a description that never holds the password.
#pragma once

#include "com/types.h"

#include <libpq-fe.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace aoengine {

// Where and as whom to connect.  Empty fields are left to libpq's own
// defaults (its environment variables and password file).
struct PgConnectionSettings {
    std::string host;  // a host name, an address or a socket folder
    std::string port;
    std::string database;
    std::string user;
    std::string password;  // kept in memory only; never logged or stored
    std::string applicationName = "geodb-engine";
};

// One parameter of a statement: a text (or null), or bytes sent as binary.
struct PgParam {
    std::optional<std::string> value;
    bool binary = false;

    static PgParam null() { return {}; }
    static PgParam text(std::string_view text) { return {std::string(text), false}; }
    static PgParam integer(int64_t value) { return {std::to_string(value), false}; }
    static PgParam real(double value);
    static PgParam bytes(std::string_view bytes) { return {std::string(bytes), true}; }
};

class PgResult {
public:
    PgResult() = default;
    explicit PgResult(PGresult* result) noexcept : result_(result) {}
    PgResult(PgResult&& other) noexcept : result_(other.result_) { other.result_ = nullptr; }
    PgResult& operator=(PgResult&& other) noexcept;
    PgResult(const PgResult&) = delete;
    PgResult& operator=(const PgResult&) = delete;
    ~PgResult();

    PGresult* get() const noexcept { return result_; }
    int rows() const noexcept { return result_ ? PQntuples(result_) : 0; }
    int columns() const noexcept { return result_ ? PQnfields(result_) : 0; }
    bool isNull(int row, int column) const noexcept { return PQgetisnull(result_, row, column) != 0; }
    std::string_view text(int row, int column) const noexcept;
    std::optional<std::string> value(int row, int column) const;
    int64_t integer(int row, int column) const;
    // A bytea column read back into its bytes.
    std::string bytes(int row, int column) const;

private:
    PGresult* result_ = nullptr;
};

class PgConnection {
public:
    // Connects; a refused login answers fdo::E_LOGIN_FAILED, an unreachable
    // server or database E_BAD_STORE, each with the server's text.
    static HRESULT open(const PgConnectionSettings& settings, std::unique_ptr<PgConnection>& out);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    HRESULT exec(std::string_view sql, const std::vector<PgParam>& params, PgResult& out);
    HRESULT exec(std::string_view sql, const std::vector<PgParam>& params = {});

    HRESULT begin();
    HRESULT commit();
    HRESULT rollback();
    bool inTransaction() const noexcept;

    // The server's process id of this connection (for looking at its locks).
    int backendPid() const noexcept { return PQbackendPID(conn_); }
    const std::string& user() const noexcept { return user_; }
    // For the store's prepared statements, which libpq keeps per connection.
    PGconn* native() const noexcept { return conn_; }

private:
    PgConnection(PGconn* conn, std::string user) noexcept : conn_(conn), user_(std::move(user)) {}
    HRESULT failure(HRESULT hr, std::string_view what, const PGresult* result) const;

    PGconn* conn_ = nullptr;
    std::string user_;
};

// SQLSTATEs the engine tells apart.
namespace pgstate {
inline constexpr std::string_view kSerializationFailure = "40001";
inline constexpr std::string_view kDeadlock = "40P01";
inline constexpr std::string_view kLockNotAvailable = "55P03";
inline constexpr std::string_view kSyntaxErrorClass = "42";
inline constexpr std::string_view kConnectionClass = "08";
}  // namespace pgstate

// A name quoted as a PostgreSQL identifier; fails (nullopt) on a name the
// server cannot hold (empty, a NUL, longer than 63 bytes).
std::optional<std::string> pgIdentifier(std::string_view name);

}  // namespace aoengine
