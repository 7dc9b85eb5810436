/*
 * Runs the engine's SQLite-flavoured statements on one PostgreSQL connection through libpq. The
 * text goes through translateForPostgres, is prepared and described on the server, and comes back
 * as a PgStatement, which sends its bound values at the first step and then walks the fetched
 * rows. Statements from outside take prepareGuarded, which adds refusals, SQLite-like column names
 * and a read-only bracket around reads. Prepared statements borrow the store's connection, so they
 * must be destroyed before the store. Transactions and savepoints are plain SQL on that
 * connection, and libpq's status tells whether one is open. Table shapes and key sequences are
 * remembered until exec runs a schema change.
 */
#include "arcobjects/engine/pgstore.h"

#include "arcobjects/engine/catalog.h"
#include "arcobjects/engine/engineerror.h"
#include "arcobjects/fdoerrors.h"

#include <charconv>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <optional>

namespace aoengine {

namespace {

// Compared whole with the 'format' value in gdb_info. A database carrying another value counts as
// holding no geodatabase, so changing this string shuts out databases that carry the present one.
constexpr const char* kFormat = "aoengine-1";
// Server type ids of the result columns the engine tells apart.
constexpr Oid kByteaOid = 17;
constexpr Oid kInt8Oid = 20;
constexpr Oid kInt2Oid = 21;
constexpr Oid kInt4Oid = 23;
constexpr Oid kFloat4Oid = 700;
constexpr Oid kFloat8Oid = 701;
constexpr Oid kNumericOid = 1700;
// SQLSTATEs of row data the store tells apart, beside the connection's.
using namespace pgstate;
constexpr std::string_view kNotNullViolation = "23502";
constexpr std::string_view kIntegrityClass = "23";
constexpr std::string_view kQueryCanceled = "57014";
constexpr std::string_view kReadOnlyTransaction = "25006";
constexpr std::string_view kOutOfMemory = "53200";
// The savepoint a guarded read runs under inside a transaction.
constexpr const char* kGuardSavepoint = "gdb_guard";

std::string trimmed(const char* text)
{
    // A null text becomes an empty string, so libpq's error fields can be passed in unchecked.
    // Trailing newlines go because the text is joined into a longer message.
    std::string result = text ? text : "";
    while (!result.empty() && (result.back() == '\n' || result.back() == ' '))
        result.pop_back();
    return result;
}

// Turns an SQLSTATE into the engine's error code. The order matters: 23502 also begins with "23",
// so it must be tested before the class, or a missing value would be reported as an invalid one.
// 23505 falls through to the class and gives E_INVALID_VALUE. An empty state, as when the
// connection is lost and the server sent none, ends at E_STORE_IO.
HRESULT codeFor(std::string_view state)
{
    if (state == kNotNullViolation)
        return fdo::E_NOT_NULLABLE;
    if (state.substr(0, 2) == kIntegrityClass)
        return fdo::E_INVALID_VALUE;
    if (state == kSerializationFailure || state == kDeadlock || state == kLockNotAvailable)
        return fdo::E_LOCK_CONFLICT;
    if (state == kQueryCanceled)
        return fdo::E_SQL_TIME_LIMIT;
    if (state == kReadOnlyTransaction)
        return fdo::E_SQL_REFUSED;
    if (state.substr(0, 2) == kSyntaxErrorClass)
        return fdo::E_SQL_SYNTAX;
    if (state == kOutOfMemory)
        return E_OUTOFMEMORY;
    return fdo::E_STORE_IO;
}

// A name as the server keeps it when written without quotes.
std::string foldedName(std::string_view name)
{
    std::string folded(name);
    // The cast to unsigned char is needed: tolower is undefined for the negative values a plain
    // char can hold in UTF-8 text.
    for (char& c : folded)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}

bool isEngineTable(const std::string& name)
{
    // Matched by prefix after folding, so GDB_Items and pg_class count as the engine's or server's
    // own, while gdbitems does not. A dataset table must therefore not be named with one of these
    // prefixes if outside statements are to change it.
    std::string lower = foldedName(name);
    return lower.rfind("gdb_", 0) == 0 || lower.rfind("pg_", 0) == 0 ||
           lower.rfind("information_schema", 0) == 0;
}

// One statement prepared on the server.  The whole result is fetched at the
// first step, so that other statements may run on the connection while this
// one's rows are read.
class PgStatement final : public StatementBackend {
public:
    // Takes one value slot for each parameter the server reported. A slot starts empty, and
    // execute sends an empty slot as NULL, so a parameter that was never bound is null and not an
    // error.
    PgStatement(PgStore& store, std::string name, int parameters, std::vector<Oid> types,
                std::vector<std::string> names, std::vector<std::pair<Oid, int>> origins, bool readsOnly,
                bool guardedRead)
        : store_(store), name_(std::move(name)), values_(static_cast<size_t>(parameters)),
          binary_(static_cast<size_t>(parameters), 0), types_(std::move(types)), names_(std::move(names)),
          origins_(std::move(origins)), readsOnly_(readsOnly), guardedRead_(guardedRead)
    {
    }
    ~PgStatement() override
    {
        // Statements are the session's; a failed deallocation (an aborted
        // transaction) only leaves one behind until the connection closes.
        PGresult* result = PQexec(store_.connection().native(), ("DEALLOCATE " + name_).c_str());
        PQclear(result);
    }
    PgStatement(const PgStatement&) = delete;
    PgStatement& operator=(const PgStatement&) = delete;

    // Goes further than SQLite's reset: the bound values are dropped too, so a shared statement
    // does not carry one caller's parameters over to the next. Bind again after each reset. Views
    // from columnText die here with the result.
    void reset() noexcept override
    {
        result_ = PgResult();
        row_ = -1;
        executed_ = false;
        for (auto& value : values_)
            value.reset();
    }
    void bindNull(int index) override { set(index, std::nullopt, false); }
    void bindInt(int index, int64_t value) override { set(index, std::to_string(value), false); }
    void bindDouble(int index, double value) override
    {
        // Written as the names columnDouble recognises when it reads them back.
        if (std::isnan(value))
            return set(index, std::string("NaN"), false);
        if (std::isinf(value))
            return set(index, std::string(value > 0 ? "Infinity" : "-Infinity"), false);
        // Seventeen significant digits bring a double back unchanged: 0.1 is sent as
        // 0.10000000000000001. The longest such text, like -1.7976931348623157e+308, has 24
        // characters and fits with its terminator.
        char text[32];
        std::snprintf(text, sizeof text, "%.17g", value);
        set(index, std::string(text), false);
    }
    void bindText(int index, std::string_view text) override { set(index, std::string(text), false); }
    void bindText(int index, std::u16string_view text) override { set(index, utf8(text), false); }
    // Sent in binary format, so zero bytes and backslashes arrive as they are, without bytea
    // escaping.
    void bindBlob(int index, const void* data, size_t size) override
    {
        set(index, std::string(static_cast<const char*>(data), size), true);
    }

    StepResult step() noexcept override;
    int columnCount() const override { return static_cast<int>(types_.size()); }
    bool isNull(int column) const override { return PQgetisnull(result_.get(), row_, column) != 0; }
    // Results come as text, so the number is parsed at each call. Null reads as an empty text and
    // gives 0. Parsing stops at the first character that is not a digit, so "12.7" gives 12; a
    // text that fails as an integer, such as one too large for 64 bits, goes through columnDouble.
    int64_t columnInt(int column) const override
    {
        std::string_view text = raw(column);
        int64_t value = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc() && !text.empty())
            return static_cast<int64_t>(columnDouble(column));
        return value;
    }
    double columnDouble(int column) const override
    {
        std::string_view text = raw(column);
        double value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        if (text == "NaN")
            return NAN;
        if (text == "Infinity" || text == "-Infinity")
            return text[0] == '-' ? -INFINITY : INFINITY;
        return value;
    }
    std::string_view columnText(int column) const override { return raw(column); }
    // The view points into a buffer shared by the statement's columns, so the next call, even for
    // another column, invalidates it.
    std::u16string_view columnText16(int column) const override
    {
        text16_ = utf16(raw(column));
        return text16_;
    }
    std::span<const uint8_t> columnBlob(int column) const override;
    std::string columnName(int column) const override { return names_[static_cast<size_t>(column)]; }
    bool columnOrigin(int column, std::string& table, std::string& name) const override
    {
        // The server reports table id 0 for a column that is not a plain table column, such as an
        // expression; that has no origin to look up.
        auto [tableId, columnNumber] = origins_[static_cast<size_t>(column)];
        return tableId != 0 && store_.columnOrigin(tableId, columnNumber, table, name);
    }
    std::string columnDeclaredType(int column) const override;
    bool readOnly() const override { return readsOnly_; }
    int64_t changes() const override { return changes_; }
    // Works for a failed step and also for a step that gave no row where the caller needed one: no
    // message was kept then, and the text says "no more rows".
    HRESULT failure(std::string_view what) const override
    {
        return fail(failed_, std::string(what) + ": " + (message_.empty() ? "no more rows" : message_));
    }

private:
    void set(int index, std::optional<std::string> value, bool binary)
    {
        // Parameters are numbered from 1, as in SQLite, while the vectors start at 0.
        if (index < 1 || index > static_cast<int>(values_.size()))
            return;  // as SQLite: a parameter the statement does not have is ignored
        values_[static_cast<size_t>(index - 1)] = std::move(value);
        binary_[static_cast<size_t>(index - 1)] = binary ? 1 : 0;
    }
    std::string_view raw(int column) const
    {
        return {PQgetvalue(result_.get(), row_, column),
                static_cast<size_t>(PQgetlength(result_.get(), row_, column))};
    }
    bool execute();
    bool guarded(const char* sql);

    // A plain reference: the destructor still uses the connection through it, so the store must
    // outlive the statement.
    PgStore& store_;
    std::string name_;
    // Owns the bytes of the bound values; execute hands libpq pointers into these strings, so they
    // must stay unchanged until the call returns.
    std::vector<std::optional<std::string>> values_;
    std::vector<int> binary_;
    std::vector<Oid> types_;
    std::vector<std::string> names_;
    std::vector<std::pair<Oid, int>> origins_;
    bool readsOnly_;
    bool guardedRead_;
    PgResult result_;
    int row_ = -1;
    bool executed_ = false;
    int64_t changes_ = 0;
    HRESULT failed_ = fdo::E_STORE_IO;
    std::string message_;
    mutable std::u16string text16_;
    mutable std::vector<uint8_t> blob_;
};

// Runs one of the statements that bracket a guarded read; a failure is the
// read's.
bool PgStatement::guarded(const char* sql)
{
    PgResult result(PQexec(store_.connection().native(), sql));
    if (PQresultStatus(result.get()) == PGRES_COMMAND_OK)
        return true;
    const char* state = PQresultErrorField(result.get(), PG_DIAG_SQLSTATE);
    // A failure without a server state, as when the connection breaks, is passed on as an empty
    // one and becomes E_STORE_IO.
    failed_ = codeFor(state ? state : "");
    message_ = trimmed(PQresultErrorMessage(result.get()));
    return false;
}

// Sends the statement once with the present values. A guarded read is bracketed: outside a
// transaction by one of its own, inside by a savepoint. The bracket is closed whether or not the
// read worked, so the connection returns to the state it had before.
bool PgStatement::execute()
{
    std::vector<const char*> values(values_.size());
    std::vector<int> lengths(values_.size());
    for (size_t i = 0; i < values_.size(); ++i) {
        values[i] = values_[i] ? values_[i]->data() : nullptr;
        // libpq uses the lengths for binary values and ignores them for text, which it reads up to
        // the terminating zero. A null pointer means NULL whatever the length.
        lengths[i] = values_[i] ? static_cast<int>(values_[i]->size()) : 0;
    }
    // A statement from outside the engine reads in a read-only (sub)transaction,
    // so that no function it calls can change anything.
    const bool outside = guardedRead_ && PQtransactionStatus(store_.connection().native()) == PQTRANS_IDLE;
    // An aborted transaction is not idle either, so it counts as inside; the SAVEPOINT then fails
    // and the read is reported as failed without being sent.
    const bool inside = guardedRead_ && !outside;
    if (outside && !guarded("BEGIN READ ONLY"))
        return false;
    // SET LOCAL would otherwise last until the caller's transaction ends and block its later
    // writes. Rolling back to the savepoint below restores the former setting.
    if (inside &&
        !guarded(
            (std::string("SAVEPOINT ") + kGuardSavepoint + "; SET LOCAL transaction_read_only = on").c_str()))
        return false;
    // The final 0 asks for results in text format, on which the column readers and the bytea
    // unescaping in columnBlob depend.
    result_ =
        PgResult(PQexecPrepared(store_.connection().native(), name_.c_str(), static_cast<int>(values.size()),
                                values.data(), lengths.data(), binary_.data(), 0));
    ExecStatusType status = PQresultStatus(result_.get());
    bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!ok) {
        const char* state = PQresultErrorField(result_.get(), PG_DIAG_SQLSTATE);
        failed_ = codeFor(state ? state : "");
        // With no result object at all, as when libpq runs out of memory or cannot send, the
        // reason is found on the connection instead.
        message_ = trimmed(result_.get() ? PQresultErrorMessage(result_.get())
                                         : PQerrorMessage(store_.connection().native()));
    }
    // The closing statement stands left of && so that it runs even after a failed read; the other
    // way round, a failure would leave the transaction open.
    if (outside)
        ok = guarded(ok ? "COMMIT" : "ROLLBACK") && ok;
    // Rolled back even on success: the rows are already in client memory and a read has nothing to
    // keep. After an error this also lifts the aborted state, so the caller's transaction can go
    // on.
    if (inside)
        ok = guarded((std::string("ROLLBACK TO SAVEPOINT ") + kGuardSavepoint + "; RELEASE SAVEPOINT " +
                      kGuardSavepoint)
                         .c_str()) &&
             ok;
    return ok;
}

StepResult PgStatement::step() noexcept
{
    // The first call runs the statement and falls through to its first row; later calls only move
    // the row on. With two rows, three calls give Row, Row and Done. Running it again with new
    // values needs a reset first.
    if (!executed_) {
        executed_ = true;
        row_ = -1;
        message_.clear();
        if (!execute())
            return StepResult::Failed;
        const char* changed = PQcmdTuples(result_.get());
        // Commands without a row count give an empty text, which is taken as 0.
        changes_ = changed && *changed ? std::strtoll(changed, nullptr, 10) : 0;
        store_.noteChanges(changes_);
    }
    ++row_;
    return row_ < PQntuples(result_.get()) ? StepResult::Row : StepResult::Done;
}

// For bytea the span points into blob_ and lasts until the next bytea read; for other types it
// points into the result and lasts until reset. Null gives an empty span.
std::span<const uint8_t> PgStatement::columnBlob(int column) const
{
    if (PQgetisnull(result_.get(), row_, column))
        return {};
    std::string_view text = raw(column);
    if (types_[static_cast<size_t>(column)] != kByteaOid)
        return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
    size_t size = 0;
    // The server sends bytea as escaped text, so the bytes must be decoded. libpq allocates them,
    // hence the copy and PQfreemem; if decoding fails the pointer is null and the blob comes out
    // empty.
    unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text.data()), &size);
    blob_.assign(bytes, bytes + (bytes ? size : 0));
    PQfreemem(bytes);
    return {blob_.data(), blob_.size()};
}

// Answers in SQLite's type names, so callers need not tell the stores apart. The integer widths
// merge into one, numeric counts as REAL, and types not listed, such as boolean, count as TEXT.
std::string PgStatement::columnDeclaredType(int column) const
{
    switch (types_[static_cast<size_t>(column)]) {
    case kInt2Oid:
    case kInt4Oid:
    case kInt8Oid: return "INTEGER";
    case kFloat4Oid:
    case kFloat8Oid:
    case kNumericOid: return "REAL";
    case kByteaOid: return "BLOB";
    default: return "TEXT";
    }
}

}  // namespace

PgStore::PgStore(std::unique_ptr<PgConnection> connection, std::string location)
    : Store(std::move(location), StoreKind::Enterprise), connection_(std::move(connection))
{
}

PgStore::~PgStore()
{
    // Done before the cache is cleared, because an aborted transaction would refuse the DEALLOCATE
    // each cached statement sends.
    if (inTransaction())
        (void)run("ROLLBACK", "The work cannot be rolled back");
    // The statements' destructors use the connection, so they must go while it is still there.
    cache_.clear();
}

HRESULT PgStore::holdsGeodatabase(PgConnection& connection, bool& holds)
{
    holds = false;
    PgResult result;
    if (HRESULT hr = connection.exec("SELECT to_regclass('gdb_info') IS NOT NULL", {}, result); FAILED(hr))
        return hr;
    // to_regclass gives null for a missing table instead of an error. Selecting from gdb_info
    // straight away would fail on an empty database, and would abort the transaction when
    // createCatalog asks.
    if (result.rows() != 1 || result.text(0, 0) != "t")
        return S_OK;
    if (HRESULT hr = connection.exec("SELECT value FROM gdb_info WHERE key = 'format'", {}, result);
        FAILED(hr))
        return hr;
    holds = result.rows() == 1 && result.text(0, 0) == kFormat;
    return S_OK;
}

// Sets out only when the whole opening succeeds. The time limit is set before the catalog is
// created, so a wait for another creator's lock is bounded as well. Once the store exists it owns
// the connection, and an early return releases both.
HRESULT PgStore::open(std::unique_ptr<PgConnection> connection, std::string location, bool create,
                      std::shared_ptr<Store>& out)
{
    bool holds = false;
    if (HRESULT hr = holdsGeodatabase(*connection, holds); FAILED(hr))
        return hr;
    if (!holds && !create)
        return fail(fdo::E_NOT_A_GEODATABASE,
                    "The database " + location + " holds no geodatabase of this engine.");
    // One step of a statement is bounded on the server as SQLite's are here.
    if (HRESULT hr = connection->exec("SELECT set_config('statement_timeout', $1, false)",
                                      {PgParam::integer(stepTimeLimit().count())});
        FAILED(hr))
        return hr;
    std::shared_ptr<PgStore> store(new PgStore(std::move(connection), std::move(location)));
    if (!holds)
        if (HRESULT hr = store->createCatalog(); FAILED(hr))
            return hr;
    if (HRESULT hr = store->catalog().load(); FAILED(hr))
        return hr;
    out = std::move(store);
    return S_OK;
}

HRESULT PgStore::createCatalog()
{
    WriteScope scope(*this);
    if (HRESULT hr = scope.begin(); FAILED(hr))
        return hr;
    // Two creations at once: the second waits for the first and finds its
    // catalog.
    if (HRESULT hr = run("SELECT pg_advisory_xact_lock(hashtext('geodb catalog'))",
                         "The geodatabase cannot be created");
        FAILED(hr))
        return hr;
    // Asked again under the lock, since the answer open got may be out of date by now. If another
    // connection has finished the catalog, the scope is committed with nothing written, which also
    // releases the lock.
    bool holds = false;
    if (HRESULT hr = holdsGeodatabase(*connection_, holds); FAILED(hr) || holds)
        return FAILED(hr) ? hr : scope.commit();
    // Names are compared blind to case, as in local geodatabases.
    if (HRESULT hr = run(std::string("CREATE COLLATION IF NOT EXISTS ") + kPgNoCaseCollation +
                             " (provider = icu, locale = 'und-u-ks-level2', deterministic = false)",
                         "The geodatabase cannot be created");
        FAILED(hr))
        return hr;
    // The collation has to exist by now, as table definitions can refer to it only once it does.
    if (HRESULT hr = catalog().createTables(); FAILED(hr))
        return hr;
    return scope.commit();
}

HRESULT PgStore::failure(const PGresult* result, std::string_view what)
{
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    std::string message = trimmed(result ? PQresultErrorMessage(result) : nullptr);
    // A null result, or one without a message, leaves the reason on the connection.
    if (message.empty())
        message = trimmed(PQerrorMessage(connection_->native()));
    return fail(codeFor(state ? state : ""), std::string(what) + ": " + message);
}

// Sends text as it stands, untranslated, so it must already be PostgreSQL's. Several statements
// separated by ";" may be given; libpq returns the last one's result, or that of the first to
// fail, and the change count comes from it.
HRESULT PgStore::run(const std::string& sql, std::string_view what)
{
    PgResult result(PQexec(connection_->native(), sql.c_str()));
    ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        return failure(result.get(), what);
    const char* changed = PQcmdTuples(result.get());
    noteChanges(changed && *changed ? std::strtoll(changed, nullptr, 10) : 0);
    return S_OK;
}

bool PgStore::tableShape(const std::string& table, PgTableShape& shape)
{
    if (auto it = shapes_.find(table); it != shapes_.end()) {
        shape = it->second;
        return true;
    }
    PgResult result;
    // quote_ident makes the name a single identifier, so a dot or space in it is not parsed and a
    // schema-qualified name is not resolved. The join takes the primary index alone, and coalesce
    // turns the null of a table without one into false. Key columns come out in table order, not
    // index order.
    if (FAILED(connection_->exec(
            "SELECT a.attname, coalesce(a.attnum = ANY(i.indkey), false) FROM pg_attribute a"
            " LEFT JOIN pg_index i ON i.indrelid = a.attrelid AND i.indisprimary"
            " WHERE a.attrelid = to_regclass(quote_ident($1)) AND a.attnum > 0"
            " AND NOT a.attisdropped ORDER BY a.attnum",
            {PgParam::text(table)}, result)))
        return false;
    for (int row = 0; row < result.rows(); ++row) {
        shape.columns.emplace_back(result.text(row, 0));
        if (result.text(row, 1) == "t")
            shape.key.emplace_back(result.text(row, 0));
    }
    shapes_[table] = shape;
    return !shape.columns.empty();
}

HRESULT PgStore::translate(std::string_view sql, PgTranslation& out)
{
    std::string error;
    auto shapes = [this](const std::string& table, PgTableShape& shape) { return tableShape(table, shape); };
    if (!translateForPostgres(sql, shapes, out, error))
        return fail(fdo::E_SQL_SYNTAX, "The statement cannot be prepared: " + error);
    return S_OK;
}

// Shared end of the engine and outside paths. Describing the prepared statement yields its
// parameter count and column types without running it. guardedRead decides both how columns are
// named and whether execute brackets the read.
HRESULT PgStore::prepareTranslated(const PgTranslation& translation, bool guardedRead,
                                   std::unique_ptr<StatementBackend>& out)
{
    PGconn* conn = connection_->native();
    std::string name = nextStatementName();
    PgResult prepared(PQprepare(conn, name.c_str(), translation.sql.c_str(), 0, nullptr));
    if (PQresultStatus(prepared.get()) != PGRES_COMMAND_OK)
        return failure(prepared.get(), "The statement cannot be prepared");
    PgResult described(PQdescribePrepared(conn, name.c_str()));
    if (PQresultStatus(described.get()) != PGRES_COMMAND_OK) {
        // The prepare itself worked, so the server would keep the name until the session ends; no
        // PgStatement exists yet to release it.
        PQclear(PQexec(conn, ("DEALLOCATE " + name).c_str()));
        return failure(described.get(), "The statement cannot be prepared");
    }
    std::vector<Oid> types;
    std::vector<std::string> names;
    std::vector<std::pair<Oid, int>> origins;
    for (int column = 0; column < PQnfields(described.get()); ++column) {
        types.push_back(PQftype(described.get(), column));
        if (!guardedRead)
            names.emplace_back(PQfname(described.get(), column));
        origins.emplace_back(PQftable(described.get(), column), PQftablecol(described.get(), column));
    }
    // Left until the description is complete, because naming may send queries of its own over the
    // same connection.
    if (guardedRead)
        names = resultNames(translation, described.get());
    out = std::make_unique<PgStatement>(*this, std::move(name), PQnparams(described.get()), std::move(types),
                                        std::move(names), std::move(origins), translation.readsOnly,
                                        guardedRead);
    return S_OK;
}

// The names of the result columns of a statement from outside, as SQLite
// gives them: its select list's items before a "*" name the first columns,
// those after it the last ones.
std::vector<std::string> PgStore::resultNames(const PgTranslation& translation, const PGresult* described)
{
    const auto& written = translation.resultColumns;
    const size_t count = static_cast<size_t>(PQnfields(described));
    // A null entry means the text does not tell which item gave the column. Take "SELECT a, *, b*2
    // AS c" with six columns: a fills position 0, c fills position 5, and positions 1 to 4 stay
    // null for the "*".
    std::vector<const PgResultColumn*> items(count, nullptr);
    auto isAll = [](const PgResultColumn& item) { return item.kind == PgResultColumn::Kind::All; };
    size_t front = 0;
    while (front < written.size() && front < count && !isAll(written[front])) {
        items[front] = &written[front];
        ++front;
    }
    // Skipped when the list has no "*", since the front pass then covered it. Counting from the
    // end stops at the last "*", so columns between two stars stay null. The bounds keep it from
    // overwriting what the front pass set.
    if (front < written.size())
        for (size_t back = 0; back < written.size() - front && back < count - front; ++back) {
            const PgResultColumn& item = written[written.size() - 1 - back];
            if (isAll(item))
                break;
            items[count - 1 - back] = &item;
        }
    std::vector<std::string> names;
    for (size_t column = 0; column < count; ++column)
        names.push_back(resultName(items[column], described, static_cast<int>(column)));
    return names;
}

// An alias or expression is named as written; a plain column by the
// catalog's definition of its dataset, so in its case.
std::string PgStore::resultName(const PgResultColumn* written, const PGresult* described, int column)
{
    if (written && written->kind == PgResultColumn::Kind::Named)
        return written->name;
    std::string table, name;
    Oid tableId = PQftable(described, column);
    // The server knows the column only in lower case; the catalog keeps the case it was defined
    // in. A table the catalog does not know, or a field it does not list, keeps the server's name.
    if (tableId != InvalidOid && columnOrigin(tableId, PQftablecol(described, column), table, name)) {
        if (auto record = catalog().find(utf16(table))) {
            int index = record->findField(utf16(name));
            if (index >= 0)
                return utf8(record->fields[static_cast<size_t>(index)].name);
        }
        return name;
    }
    if (written)
        return written->name;
    return PQfname(described, column);
}

HRESULT PgStore::prepareEngineStatement(std::string_view sql, std::unique_ptr<StatementBackend>& out)
{
    PgTranslation translation;
    if (HRESULT hr = translate(sql, translation); FAILED(hr))
        return hr;
    return prepareTranslated(translation, false, out);
}

HRESULT PgStore::prepare(std::string_view sql, Statement& out)
{
    std::unique_ptr<StatementBackend> backend;
    if (HRESULT hr = prepareEngineStatement(sql, backend); FAILED(hr))
        return hr;
    out = Statement(std::move(backend));
    return S_OK;
}

// The key is the engine's own SQL, so translation and preparing happen once per text. The borrowed
// statement is shared: a caller must reset it when done, and must not ask for the same text again
// while still reading rows.
HRESULT PgStore::cached(const std::string& sql, Statement& out)
{
    auto it = cache_.find(sql);
    if (it == cache_.end()) {
        std::unique_ptr<StatementBackend> backend;
        if (HRESULT hr = prepareEngineStatement(sql, backend); FAILED(hr))
            return hr;
        it = cache_.emplace(sql, std::move(backend)).first;
    }
    out = Statement::borrowed(it->second.get());
    return S_OK;
}

HRESULT PgStore::exec(const std::string& sql)
{
    PgTranslation translation;
    if (HRESULT hr = translate(sql, translation); FAILED(hr))
        return hr;
    // A change of a table's columns makes its remembered shape stale.
    if (translation.verb != "INSERT" && translation.verb != "UPDATE" && translation.verb != "DELETE") {
        // Judged by the first word, so a harmless SELECT clears them too and costs only a new
        // lookup. Pointers obtained from keySequence dangle after this, so none may be held across
        // exec.
        shapes_.clear();
        sequences_.clear();
    }
    return run(translation.sql, "The statement failed");
}

// Outside statements: a read runs read-only (see PgStatement::execute); a
// change may only insert, update or delete rows of a dataset's table.  A
// failed prepare inside a transaction would abort it, so it runs under a
// savepoint there.
HRESULT PgStore::prepareGuarded(std::string_view sql, StatementGuard& guard, Statement& out)
{
    PgTranslation translation;
    std::string error;
    auto shapes = [this](const std::string& table, PgTableShape& shape) { return tableShape(table, shape); };
    // Blank text succeeds with an empty statement and never reaches the translator.
    bool empty = sql.find_first_not_of(" \t\r\n") == std::string_view::npos;
    if (empty) {
        out = Statement();
        return S_OK;
    }
    if (!translateForPostgres(sql, shapes, translation, error)) {
        guard.error = error;
        return fdo::E_SQL_SYNTAX;
    }
    const bool changes = guard.allow == StatementGuard::Allow::ReadAndChangeRows;
    if (!translation.readsOnly) {
        const bool rowChange =
            translation.verb == "INSERT" || translation.verb == "UPDATE" || translation.verb == "DELETE";
        // Text the caller may simply not run goes to guard.error with a syntax code; the refusals
        // below go to guard.refused with their own code, so the two fields tell the cases apart.
        if (!changes) {
            guard.error = "not authorized";
            return fdo::E_SQL_SYNTAX;
        }
        if (!rowChange) {
            guard.refused = "only statements that read or change rows are run; schema and transactions go "
                            "through the workspace";
            return fdo::E_SQL_REFUSED;
        }
        if (translation.target.empty() || isEngineTable(translation.target)) {
            guard.refused = "the geodatabase's own table " + translation.target + " cannot be changed";
            return fdo::E_SQL_REFUSED;
        }
        // Noted before the prepare, so the set can name a table whose statement then fails to
        // prepare.
        guard.written.insert(translation.target);
    }
    const bool inside = inTransaction();
    if (inside &&
        FAILED(run(std::string("SAVEPOINT ") + kGuardSavepoint, "The statement cannot be prepared")))
        return fdo::E_SQL_SYNTAX;
    std::unique_ptr<StatementBackend> backend;
    HRESULT hr = prepareTranslated(translation, translation.readsOnly, backend);
    // Taken before the savepoint is closed, since that runs a statement which may fail with a
    // message of its own.
    if (FAILED(hr))
        guard.error = errorText();
    // Success releases the savepoint. Failure rolls back to it first, which lifts the aborted
    // state, and then releases it, as ROLLBACK TO leaves it in place.
    if (inside)
        (void)run(std::string(FAILED(hr) ? "ROLLBACK TO SAVEPOINT " : "RELEASE SAVEPOINT ") +
                      kGuardSavepoint +
                      (FAILED(hr) ? std::string("; RELEASE SAVEPOINT ") + kGuardSavepoint : std::string()),
                  "The statement cannot be prepared");
    if (FAILED(hr))
        return fdo::E_SQL_SYNTAX;
    out = Statement(std::move(backend));
    return S_OK;
}

int64_t PgStore::lastInsertId()
{
    // lastval is the latest value the session drew from a sequence of whatever table, so ask right
    // after the insert, before another key is drawn. The answer is 0 if the session has drawn
    // none.
    PgResult result(PQexec(connection_->native(), "SELECT lastval()"));
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK || result.rows() != 1)
        return 0;
    return result.integer(0, 0);
}

// The pointer goes into the map and is good until exec clears it. A table without an identity
// column is remembered too, with an empty name, so the server is not asked again for each row.
HRESULT PgStore::keySequence(const std::string& table, KeySequence*& out)
{
    std::string folded = foldedName(table);
    auto it = sequences_.find(folded);
    if (it == sequences_.end()) {
        PgResult result;
        if (HRESULT hr = connection_->exec(
                "SELECT pg_get_serial_sequence(quote_ident($1), a.attname) FROM pg_attribute a"
                " WHERE a.attrelid = to_regclass(quote_ident($1)) AND a.attidentity <> ''"
                " AND NOT a.attisdropped",
                {PgParam::text(folded)}, result);
            FAILED(hr))
            return hr;
        KeySequence sequence;
        if (result.rows() == 1 && !result.isNull(0, 0))
            sequence.name = result.text(0, 0);
        it = sequences_.emplace(folded, std::move(sequence)).first;
    }
    out = &it->second;
    return S_OK;
}

int64_t PgStore::highestIssuedKey(const std::string& table)
{
    KeySequence* sequence = nullptr;
    PgResult result;
    // A sequence that has never been drawn from has no last value; the null becomes 0, as does a
    // table without a sequence.
    if (FAILED(keySequence(table, sequence)) || sequence->name.empty() ||
        FAILED(connection_->exec("SELECT pg_sequence_last_value($1::regclass)",
                                 {PgParam::text(sequence->name)}, result)) ||
        result.rows() != 1 || result.isNull(0, 0))
        return 0;
    return result.integer(0, 0);
}

// Keys come from the table's identity sequence, which never hands one out
// twice, to this connection or another, whether or not its transaction
// commits.
HRESULT PgStore::issueKey(const std::string& table, int64_t highestStored, std::optional<int64_t>& key)
{
    key.reset();
    KeySequence* sequence = nullptr;
    if (HRESULT hr = keySequence(table, sequence); FAILED(hr))
        return hr;
    // Success with no key: the table has no identity sequence, and the caller must find a number
    // another way.
    if (sequence->name.empty())
        return S_OK;
    if (highestStored > sequence->passed) {
        // Lifts the sequence past keys that were stored without it, and greatest keeps it from
        // moving back. With 50 stored and 80 last issued it stays at 80 and the next key is 81;
        // with 120 stored it moves to 120 and the next is 121, for a sequence that steps by one.
        if (HRESULT hr = connection_->exec("SELECT setval($1::regclass, greatest($2, "
                                           "coalesce(pg_sequence_last_value($1::regclass), 0)))",
                                           {PgParam::text(sequence->name), PgParam::integer(highestStored)});
            FAILED(hr))
            return hr;
        // Spares the server call while stored keys stay at or below this mark. It survives a
        // rollback correctly, because sequence changes are not undone with the transaction.
        sequence->passed = highestStored;
    }
    Statement statement;
    if (HRESULT hr = cached("SELECT nextval(?::regclass)", statement); FAILED(hr))
        return hr;
    statement.bindText(1, std::string_view(sequence->name));
    if (statement.step() != StepResult::Row) {
        HRESULT hr = statement.failure("No key can be given to a new row of " + table);
        statement.reset();
        return hr;
    }
    key = statement.columnInt(0);
    // After the key is read, as this frees the row. Without it the next borrower's step would move
    // past the old row and give Done instead of drawing a key.
    statement.reset();
    return S_OK;
}

HRESULT PgStore::hasTable(const std::string& name, bool& exists)
{
    std::string folded = foldedName(name);
    PgResult result;
    if (HRESULT hr = connection_->exec("SELECT to_regclass(quote_ident($1)) IS NOT NULL",
                                       {PgParam::text(folded)}, result);
        FAILED(hr))
        return hr;
    exists = result.rows() == 1 && result.text(0, 0) == "t";
    return S_OK;
}

HRESULT PgStore::tablePrivileges(const std::string& name, LONG& privileges)
{
    privileges = 0;
    PgResult result;
    if (HRESULT hr =
            connection_->exec("SELECT has_table_privilege(t, 'SELECT'), has_table_privilege(t, 'UPDATE'),"
                              " has_table_privilege(t, 'INSERT'), has_table_privilege(t, 'DELETE')"
                              " FROM to_regclass(quote_ident($1)) AS t WHERE t IS NOT NULL",
                              {PgParam::text(foldedName(name))}, result);
        FAILED(hr))
        return hr;
    if (result.rows() != 1)
        return Store::tablePrivileges(name, privileges);  // no table of its own: the catalog's
    // In the order of the select list above; the two must be changed together.
    const LONG kinds[] = {esriSelectPrivilege, esriUpdatePrivilege, esriInsertPrivilege, esriDeletePrivilege};
    for (int i = 0; i < 4; ++i)
        if (result.text(0, i) == "t")
            privileges |= kinds[i];
    return S_OK;
}

// Remembers what it finds under the table's id and the column's number, sparing a query for each
// later statement on the same columns. A failed lookup is not remembered and is asked again.
bool PgStore::columnOrigin(unsigned table, int column, std::string& tableName, std::string& columnName)
{
    auto key = std::make_pair(table, column);
    auto it = origins_.find(key);
    if (it == origins_.end()) {
        PgResult result;
        if (FAILED(connection_->exec("SELECT c.relname, a.attname FROM pg_class c JOIN pg_attribute a ON"
                                     " a.attrelid = c.oid WHERE c.oid = $1 AND a.attnum = $2",
                                     {PgParam::integer(table), PgParam::integer(column)}, result)) ||
            result.rows() != 1)
            return false;
        it = origins_
                 .emplace(key, std::make_pair(std::string(result.text(0, 0)), std::string(result.text(0, 1))))
                 .first;
    }
    tableName = it->second.first;
    columnName = it->second.second;
    return true;
}

// Transactions

HRESULT PgStore::beginWrite(std::string_view what)
{
    return run("BEGIN", what);
}

HRESULT PgStore::commitWrite(std::string_view what)
{
    // The server answers COMMIT of a failed transaction by rolling it back
    // without an error.
    if (PQtransactionStatus(connection_->native()) == PQTRANS_INERROR) {
        (void)run("ROLLBACK", what);
        // Reports failure although the rollback may have worked: the caller asked for a commit,
        // and its changes are gone. The transaction is over, so no further rollback is due.
        return fail(fdo::E_STORE_IO, std::string(what) + ": a statement of the transaction failed");
    }
    return run("COMMIT", what);
}

HRESULT PgStore::rollbackWrite()
{
    return run("ROLLBACK", "The work cannot be rolled back");
}

HRESULT PgStore::savepoint(const char* name, std::string_view what)
{
    return run(std::string("SAVEPOINT ") + name, what);
}

HRESULT PgStore::releaseSavepoint(const char* name, std::string_view what)
{
    return run(std::string("RELEASE SAVEPOINT ") + name, what);
}

HRESULT PgStore::rollbackToSavepoint(const char* name)
{
    // ROLLBACK TO undoes the work but keeps the savepoint open, so it is released as well; after
    // this call the name is gone, just as after releaseSavepoint.
    return run(std::string("ROLLBACK TO SAVEPOINT ") + name + "; RELEASE SAVEPOINT " + name,
               "The work cannot be rolled back");
}

bool PgStore::inTransaction() const noexcept
{
    // An aborted transaction counts as open, since it still needs its ROLLBACK. So does the
    // unknown status libpq gives for a broken connection.
    return PQtransactionStatus(connection_->native()) != PQTRANS_IDLE;
}

}  // namespace aoengine
