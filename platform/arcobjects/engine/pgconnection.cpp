/*
 * Runs statements on one libpq connection and turns what comes back into HRESULTs and owned
 * results. Opening builds the connection object and sets its session up through the same exec that
 * later statements use; begin, commit and rollback are plain statements through it too. Each
 * refused statement passes through one error path, which picks the code from the SQLSTATE and adds
 * the server's text.
 */
#include "arcobjects/engine/pgconnection.h"

#include "arcobjects/engine/engineerror.h"
#include "arcobjects/fdoerrors.h"

#include <charconv>
#include <cstdio>

namespace aoengine {

namespace {

// Longest identifier the server keeps without cutting it.
constexpr size_t kMaxIdentifierBytes = 63;
using namespace pgstate;

std::string trimmed(const char* text)
{
    std::string result = text ? text : "";
    while (!result.empty() && (result.back() == '\n' || result.back() == ' '))
        result.pop_back();
    return result;
}

}  // namespace

PgParam PgParam::real(double value)
{
    char buffer[32];
    // Seventeen significant digits bring a finite double back unchanged: 0.1 is sent as
    // 0.10000000000000001.
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return {std::string(buffer), false};
}

PgResult& PgResult::operator=(PgResult&& other) noexcept
{
    if (this != &other) {
        if (result_)
            PQclear(result_);
        result_ = other.result_;
        // Left set, the same result would be cleared twice, once by each owner.
        other.result_ = nullptr;
    }
    return *this;
}

PgResult::~PgResult()
{
    if (result_)
        PQclear(result_);
}

std::string_view PgResult::text(int row, int column) const noexcept
{
    // The view points into the result's own memory, so it must not outlive this object or an
    // assignment to it. A null column reads as empty text here.
    return {PQgetvalue(result_, row, column), static_cast<size_t>(PQgetlength(result_, row, column))};
}

std::optional<std::string> PgResult::value(int row, int column) const
{
    // Only this accessor keeps a null apart from an empty text.
    if (isNull(row, column))
        return std::nullopt;
    return std::string(text(row, column));
}

int64_t PgResult::integer(int row, int column) const
{
    std::string_view digits = text(row, column);
    int64_t value = 0;
    // Without leading digits, as for a null column, value keeps its 0.
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
}

std::string PgResult::bytes(int row, int column) const
{
    size_t size = 0;
    unsigned char* raw =
        PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(result_, row, column)), &size);
    if (!raw)
        return {};
    std::string result(reinterpret_cast<const char*>(raw), size);
    // The buffer was allocated by libpq and has to go back through libpq's own release function.
    PQfreemem(raw);
    return result;
}

HRESULT PgConnection::open(const PgConnectionSettings& settings, std::unique_ptr<PgConnection>& out)
{
    out.reset();
    // Keyword arrays, not a connection string: no value can add a keyword.
    std::vector<const char*> keys;
    std::vector<const char*> values;
    auto add = [&](const char* key, const std::string& value) {
        // The arrays borrow the pointers of the settings' strings, which have to stay unchanged
        // until the connect call returns.
        if (!value.empty()) {
            keys.push_back(key);
            values.push_back(value.c_str());
        }
    };
    add("host", settings.host);
    add("port", settings.port);
    add("dbname", settings.database);
    add("user", settings.user);
    add("password", settings.password);
    add("application_name", settings.applicationName);
    keys.push_back("client_encoding");
    values.push_back("UTF8");
    // libpq finds the end of the keywords by a null entry, as no count is passed.
    keys.push_back(nullptr);
    values.push_back(nullptr);

    PGconn* conn = PQconnectdbParams(keys.data(), values.data(), 0);
    if (!conn)
        return fail(E_OUTOFMEMORY, "out of memory");
    if (PQstatus(conn) != CONNECTION_OK) {
        // The text belongs to conn, so it is copied before PQfinish frees it. A failed connect
        // still returns an object that has to be finished.
        std::string message = trimmed(PQerrorMessage(conn));
        // libpq reports a refused password in its text only; the server's
        // SQLSTATE is not handed to a failed connection.
        bool refused = PQconnectionNeedsPassword(conn) ||
                       message.find("authentication failed") != std::string::npos ||
                       message.find("no password supplied") != std::string::npos ||
                       (message.find("role \"") != std::string::npos &&
                        message.find("does not exist") != std::string::npos);
        PQfinish(conn);
        return fail(refused ? fdo::E_LOGIN_FAILED : fdo::E_BAD_STORE,
                    "cannot connect to the server: " + message);
    }
    std::string user = PQuser(conn) ? PQuser(conn) : "";
    // From here the object owns conn and closes it in its destructor.
    out.reset(new PgConnection(conn, std::move(user)));
    // The engine's tables live in the public schema; the server's notices ("already exists, skipping") are
    // not failures and are not printed.
    if (HRESULT hr = out->exec("SET search_path TO public"); FAILED(hr))
        return hr;
    return out->exec("SET client_min_messages TO warning");
}

PgConnection::~PgConnection()
{
    if (conn_)
        PQfinish(conn_);
}

HRESULT PgConnection::failure(HRESULT hr, std::string_view what, const PGresult* result) const
{
    std::string message = trimmed(result ? PQresultErrorMessage(result) : PQerrorMessage(conn_));
    if (message.empty())
        message = trimmed(PQerrorMessage(conn_));
    return fail(hr, std::string(what) + ": " + message);
}

HRESULT PgConnection::exec(std::string_view sql, const std::vector<PgParam>& params, PgResult& out)
{
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    values.reserve(params.size());
    for (const PgParam& param : params) {
        // A null pointer is sent as SQL NULL. Text values must end in a NUL, which std::string
        // gives, since libpq ignores the length of text parameters and uses it for binary ones
        // only.
        values.push_back(param.value ? param.value->data() : nullptr);
        lengths.push_back(param.value ? static_cast<int>(param.value->size()) : 0);
        formats.push_back(param.binary ? 1 : 0);
    }
    // The view need not end in a NUL, which libpq expects.
    std::string statement(sql);
    // No parameter types are given, so the server infers them; the last 0 asks for results as
    // text, which the readers of PgResult count on.
    out = PgResult(PQexecParams(conn_, statement.c_str(), static_cast<int>(params.size()), nullptr,
                                values.data(), lengths.data(), formats.data(), 0));
    if (!out.get())
        return failure(E_OUTOFMEMORY, "the statement cannot be sent", nullptr);
    ExecStatusType status = PQresultStatus(out.get());
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        return S_OK;
    const char* state = PQresultErrorField(out.get(), PG_DIAG_SQLSTATE);
    std::string_view code = state ? state : "";
    // The default for whatever is not told apart below, such as a broken unique key (23505). Class
    // 42 also covers unknown tables and columns, not just bad syntax. A lost connection may leave
    // no SQLSTATE, hence the look at the connection's status.
    HRESULT hr = fdo::E_SQL_REFUSED;
    if (code == kSerializationFailure || code == kDeadlock || code == kLockNotAvailable)
        hr = fdo::E_LOCK_CONFLICT;
    else if (code.substr(0, 2) == kSyntaxErrorClass)
        hr = fdo::E_SQL_SYNTAX;
    else if (code.substr(0, 2) == kConnectionClass || PQstatus(conn_) != CONNECTION_OK)
        hr = fdo::E_STORE_IO;
    return failure(hr, "the server refused a statement", out.get());
}

HRESULT PgConnection::exec(std::string_view sql, const std::vector<PgParam>& params)
{
    PgResult result;
    return exec(sql, params, result);
}

HRESULT PgConnection::begin()
{
    return exec("BEGIN");
}
HRESULT PgConnection::commit()
{
    return exec("COMMIT");
}
HRESULT PgConnection::rollback()
{
    return exec("ROLLBACK");
}

bool PgConnection::inTransaction() const noexcept
{
    // A transaction that has failed but is not yet rolled back counts as open too.
    return PQtransactionStatus(conn_) != PQTRANS_IDLE;
}

std::optional<std::string> pgIdentifier(std::string_view name)
{
    // The server would silently cut a longer name, so two long names could end up as one.
    if (name.empty() || name.size() > kMaxIdentifierBytes || name.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::string quoted = "\"";
    for (char c : name) {
        // An inner quote is doubled: a"b becomes "a""b".
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

}  // namespace aoengine
