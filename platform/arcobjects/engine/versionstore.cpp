/*
 * Stores versioned tables in PostgreSQL as rows added at numbered states and marks that take such
 * rows away again, so one state can be read while another is written. A version is a name that
 * points at a state. An edit opens a transaction, locks the version, writes its changes under a
 * fresh child state and, on commit, moves the version there. Reconcile builds a new state on top
 * of the parent's and replays the child's changes on it; post then moves the parent to the child's
 * state. One connection carries the whole store, so it can hold one edit, reconcile or post at a
 * time.
 */
#include "arcobjects/engine/versionstore.h"

#include "arcobjects/engine/engineerror.h"
#include "arcobjects/fdoerrors.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <set>
#include <unordered_map>

namespace aoengine {

namespace {

// The server's limit on one name, less the owner's dot.
constexpr size_t kMaxVersionNameBytes = 62;

// Made once per database, under an advisory lock so that connections that
// open a new geodatabase at the same time make it once.
constexpr const char* kSchema[] = {
    "SELECT pg_advisory_xact_lock(hashtext('geodb version store'))",
    "CREATE TABLE IF NOT EXISTS gdb_states (state_id bigint PRIMARY KEY, parent_id bigint, "
    "created timestamptz NOT NULL DEFAULT clock_timestamp())",
    "CREATE SEQUENCE IF NOT EXISTS gdb_state_ids START 1",
    "CREATE TABLE IF NOT EXISTS gdb_state_lineage (state_id bigint NOT NULL, ancestor_id bigint NOT NULL, "
    "PRIMARY KEY (state_id, ancestor_id))",
    "CREATE TABLE IF NOT EXISTS gdb_versions (version_id bigserial PRIMARY KEY, owner text NOT NULL, "
    "name text NOT NULL, parent_id bigint REFERENCES gdb_versions (version_id), access integer NOT NULL, "
    "description text NOT NULL DEFAULT '', created timestamptz NOT NULL DEFAULT clock_timestamp(), "
    "state_id bigint NOT NULL, base_state_id bigint NOT NULL)",
    "CREATE UNIQUE INDEX IF NOT EXISTS gdb_versions_name ON gdb_versions (lower(owner), name)",
    "CREATE TABLE IF NOT EXISTS gdb_registered_tables (table_id bigserial PRIMARY KEY, name text NOT NULL)",
    "CREATE UNIQUE INDEX IF NOT EXISTS gdb_registered_tables_name ON gdb_registered_tables (lower(name))",
    "CREATE TABLE IF NOT EXISTS gdb_registered_columns (table_id bigint NOT NULL, position integer NOT NULL, "
    "name text NOT NULL, type integer NOT NULL, PRIMARY KEY (table_id, position))",
    "CREATE TABLE IF NOT EXISTS gdb_default_history (state_id bigint NOT NULL, since timestamptz NOT NULL)",
    "CREATE TABLE IF NOT EXISTS gdb_historical_markers (name text PRIMARY KEY, moment timestamptz NOT NULL)",
    "INSERT INTO gdb_states (state_id, parent_id) VALUES (0, NULL) ON CONFLICT DO NOTHING",
    "INSERT INTO gdb_state_lineage VALUES (0, 0) ON CONFLICT DO NOTHING",  // becomes lineage 0 below
    "INSERT INTO gdb_versions (owner, name, access, description, state_id, base_state_id) "
    "SELECT 'sde', 'DEFAULT', 1, 'Instance default version.', 0, 0 "
    "WHERE NOT EXISTS (SELECT 1 FROM gdb_versions WHERE parent_id IS NULL)",
    "INSERT INTO gdb_default_history SELECT 0, clock_timestamp() "
    "WHERE NOT EXISTS (SELECT 1 FROM gdb_default_history)",
};

// Made once per database, when its states have no lineages yet (new
// databases, and those made with one row per ancestor).
constexpr const char* kLineageSchema[] = {
    // A state's lineage by lineages: a lineage is a chain of states, each
    // the child of the one before, so a state sees, of each lineage its
    // ancestry crosses, the states up to a last one.  A state that
    // continues its parent's chain adds no lineage, so commits of a version
    // keep the rows per state constant.  Databases made with one row per
    // ancestor (gdb_state_lineage) get one lineage per state they had.
    "ALTER TABLE gdb_states ADD COLUMN IF NOT EXISTS lineage_id bigint",
    "CREATE INDEX IF NOT EXISTS gdb_states_lineage ON gdb_states (lineage_id, state_id)",
    "CREATE TABLE IF NOT EXISTS gdb_lineages (lineage_id bigint PRIMARY KEY, tip bigint NOT NULL)",
    "CREATE TABLE IF NOT EXISTS gdb_state_lineages (state_id bigint NOT NULL, lineage_id bigint NOT NULL, "
    "last_state_id bigint NOT NULL, PRIMARY KEY (state_id, lineage_id))",
    "INSERT INTO gdb_state_lineages SELECT l.state_id, l.ancestor_id, l.ancestor_id FROM gdb_state_lineage l "
    "JOIN gdb_states s ON s.state_id = l.state_id WHERE s.lineage_id IS NULL ON CONFLICT DO NOTHING",
    "INSERT INTO gdb_lineages SELECT state_id, state_id FROM gdb_states WHERE lineage_id IS NULL "
    "ON CONFLICT DO NOTHING",
    "UPDATE gdb_states SET lineage_id = state_id WHERE lineage_id IS NULL",
};

// Made once per database whose states are not marked merged yet.  A merged
// state (made by a reconcile) adds the child's changed rows again on top of
// the parent's state, whether or not they changed since the child's base.
constexpr const char* kMergedSchema[] = {
    "ALTER TABLE gdb_states ADD COLUMN IF NOT EXISTS merged boolean NOT NULL DEFAULT false",
};

// The select list and the FROM clause shared by the version queries; callers add their own WHERE
// or ORDER BY. versionFrom reads the columns by position, so the two must change together. The
// left join keeps the root version, whose missing parent becomes an empty name.
constexpr const char* kVersionColumns =
    "v.version_id, v.owner, v.name, coalesce(p.owner || '.' || p.name, ''), v.access, v.description, "
    "to_char(v.created AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.US\"Z\"'), v.state_id, v.base_state_id "
    "FROM gdb_versions v LEFT JOIN gdb_versions p ON p.version_id = v.parent_id";

// The column types of the adds tables. An unlisted type is stored as text.
const char* columnSqlType(VersionedColumnType type)
{
    switch (type) {
    case VersionedColumnType::Integer: return "bigint";
    case VersionedColumnType::Real: return "double precision";
    case VersionedColumnType::Bytes: return "bytea";
    case VersionedColumnType::Text: break;
    }
    return "text";
}

// User columns are stored as c0, c1, ... so that no name of the user's is
// ever part of a statement.
std::string columnList(size_t count, std::string_view prefix)
{
    // Each name brings its own leading comma, so the list can follow other columns directly: two
    // columns with the prefix "a." give ", a.c0, a.c1", and none give an empty string, which
    // leaves the statement valid.
    std::string list;
    for (size_t i = 0; i < count; ++i)
        list += ", " + std::string(prefix) + "c" + std::to_string(i);
    return list;
}

// The states the state given by the parameter sees, by its lineages.
std::string ancestorsSql(std::string_view param)
{
    // Along a lineage the state numbers rise, which is why one upper bound per lineage is enough.
    // If state 6 has the entries (lineage 1, last 4) and (lineage 6, last 6), it sees the states
    // of lineage 1 up to 4 and itself, but not state 5, which continued lineage 1 after the
    // branch.
    return "SELECT s.state_id FROM gdb_state_lineages l JOIN gdb_states s ON s.lineage_id = l.lineage_id "
           "AND s.state_id <= l.last_state_id WHERE l.state_id = " +
           std::string(param);
}

// The rows of a table seen at the state given by the parameter: its
// lineage's adds that no delete of its lineage took away.
std::string visibleSql(const std::string& adds, const std::string& deletes, size_t columns,
                       std::string_view param)
{
    // The lineage is used twice with the same parameter: once for the adds and once for the
    // deletes. Row 7 added at state 3 and updated at its descendant 9 has adds at 3 and 9 and a
    // delete at 9 of the add at 3. State 9 sees the new row; a state between them still sees the
    // old one, as the delete is not in its lineage.
    const std::string lineage = "(" + ancestorsSql(param) + ")";
    // The object ID and the adding state come first, so user values start at column 2. The text
    // ends inside the WHERE clause, and callers rely on that to append an AND condition or an
    // ORDER BY.
    return "SELECT a.object_id, a.state_id" + columnList(columns, "a.") + " FROM " + adds +
           " a WHERE a.state_id IN " + lineage + " AND NOT EXISTS (SELECT 1 FROM " + deletes +
           " d WHERE d.object_id = a.object_id AND d.add_state_id = a.state_id AND d.state_id IN " + lineage +
           ")";
}

}  // namespace

// The cast keeps bytes above 127 from reaching tolower as negative numbers, for which its behavior
// is undefined. It works byte by byte, so names are not folded by the rules of a multibyte
// alphabet.
std::string lowerCaseName(std::string_view name)
{
    std::string result(name);
    for (char& c : result)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

// Gives the same visibility rule to callers that build their own statements. stateParam is placed
// in the SQL as it stands, so it has to be a parameter marker such as "$1" and not a value.
std::string visibleRowsSql(int64_t tableId, size_t columns, std::string_view stateParam)
{
    const std::string id = std::to_string(tableId);
    return visibleSql("gdb_adds_" + id, "gdb_deletes_" + id, columns, stateParam);
}

namespace {

// The numbers are the positions in kVersionColumns.
VersionInfo versionFrom(const PgResult& result, int row)
{
    VersionInfo info;
    info.id = result.integer(row, 0);
    info.owner = std::string(result.text(row, 1));
    info.name = std::string(result.text(row, 2));
    info.parentName = std::string(result.text(row, 3));
    info.access = static_cast<VersionAccess>(result.integer(row, 4));
    info.description = std::string(result.text(row, 5));
    info.created = std::string(result.text(row, 6));
    info.state = result.integer(row, 7);
    info.baseState = result.integer(row, 8);
    return info;
}

}  // namespace

// ---------------------------------------------------------------------------
// VersionEditor

VersionEditor::~VersionEditor()
{
    // An editor that goes away without a commit rolls its transaction back, which also frees the
    // version's lock. After a commit this does nothing.
    abort();
}

// Draws the object ID from the table's sequence and adds the row at the edit's state. A sequence
// is not rolled back with its transaction, so a discarded edit leaves gaps in the IDs but no ID is
// given out twice.
HRESULT VersionEditor::insert(std::string_view table, const FieldValues& values, int64_t& objectId)
{
    VersionStore::Table info;
    if (HRESULT hr = store_.table(table, info); FAILED(hr))
        return hr;
    // addRow pairs values with columns by position, so the counts have to agree before it is
    // called.
    if (values.size() != info.columns.size())
        return fail(fdo::E_INVALID_VALUE, "the row has not one value per column of " + info.name);
    PgResult next;
    if (HRESULT hr =
            store_.connection().exec("SELECT nextval('gdb_oids_" + std::to_string(info.id) + "')", {}, next);
        FAILED(hr))
        return hr;
    objectId = next.integer(0, 0);
    return store_.addRow(info, state_, objectId, values);
}

// Replaces the row as a whole: takes the visible one away, then adds the new values under the same
// object ID. With row 7 added at state 3 and the edit at state 9, it writes a delete (9, 7, 3) and
// an add (9, 7).
HRESULT VersionEditor::update(std::string_view table, int64_t objectId, const FieldValues& values)
{
    VersionStore::Table info;
    if (HRESULT hr = store_.table(table, info); FAILED(hr))
        return hr;
    if (values.size() != info.columns.size())
        return fail(fdo::E_INVALID_VALUE, "the row has not one value per column of " + info.name);
    // Has to come before the add. When this edit has written the row already, its add holds the
    // key (state, object), and a second one would be refused as a duplicate. This step also
    // reports an object that the state does not see.
    if (HRESULT hr = store_.removeVisibleRow(info, state_, objectId); FAILED(hr))
        return hr;
    return store_.addRow(info, state_, objectId, values);
}

// A row that this edit added is removed physically, while one from an earlier state gets a delete
// mark. If the edit had updated the row before, the mark made then stays in place, so the older
// row does not come back.
HRESULT VersionEditor::erase(std::string_view table, int64_t objectId)
{
    VersionStore::Table info;
    if (HRESULT hr = store_.table(table, info); FAILED(hr))
        return hr;
    return store_.removeVisibleRow(info, state_, objectId);
}

// Makes the visible row one that the edit's own state added, without changing its values. Such a
// row can then be altered without touching what other states see. A row that is not visible is no
// error: found stays false and the result is S_OK.
HRESULT VersionEditor::own(std::string_view table, int64_t objectId, bool& found)
{
    found = false;
    VersionStore::Table info;
    if (HRESULT hr = store_.table(table, info); FAILED(hr))
        return hr;
    PgResult seen;
    if (HRESULT hr =
            store_.connection().exec(visibleSql(info.adds, info.deletes, 0, "$1") + " AND a.object_id = $2",
                                     {PgParam::integer(state_), PgParam::integer(objectId)}, seen);
        FAILED(hr))
        return hr;
    if (seen.rows() == 0)
        return S_OK;
    found = true;
    // Column 1 of the visible rows is the state that added the row. When that is the edit's own
    // state there is nothing to copy, so repeated calls are harmless.
    const int64_t addState = seen.integer(0, 1);
    if (addState == state_)
        return S_OK;
    // The older add must be marked as deleted for this state, or the state would see two rows of
    // one object once the copy is there.
    if (HRESULT hr = store_.deleteRow(info, state_, objectId, addState); FAILED(hr))
        return hr;
    // The copy is made inside the server, so no value travels to the client and back. It reads the
    // adds table by state and object, where the older row is still stored despite its delete mark.
    const std::string columns = columnList(info.columns.size(), "");
    return store_.connection().exec(
        "INSERT INTO " + info.adds + " (state_id, object_id" + columns + ") SELECT $1, object_id" + columns +
            " FROM " + info.adds + " WHERE state_id = $2 AND object_id = $3",
        {PgParam::integer(state_), PgParam::integer(addState), PgParam::integer(objectId)});
}

// Reads at the edit's own state, so changes not committed yet are included.
HRESULT VersionEditor::read(std::string_view table, std::vector<VersionedRow>& rows)
{
    return store_.readRows(state_, table, rows);
}

// Moves the version to the edit's state and ends the transaction. Until then other connections see
// neither the new state nor its rows. A failure of any step discards the whole edit, and the
// editor cannot be used for another commit in either case.
HRESULT VersionEditor::commit()
{
    if (!open_)
        return fail(fdo::E_NO_TRANSACTION, "the edit was committed or discarded already");
    PgConnection& connection = store_.connection();
    // The version's row has been locked since beginEdit, so no other editor can have moved it in
    // between and its state can be overwritten without comparing.
    HRESULT hr = connection.exec("UPDATE gdb_versions SET state_id = $1 WHERE version_id = $2",
                                 {PgParam::integer(state_), PgParam::integer(version_.id)});
    if (SUCCEEDED(hr))
        hr = store_.noteDefaultState(version_, state_);
    if (SUCCEEDED(hr))
        hr = connection.commit();
    if (FAILED(hr)) {
        abort();
        return hr;
    }
    open_ = false;
    return S_OK;
}

// May be called again at no cost: the flag is cleared before the rollback. The transaction is
// tested because a failed commit may have ended it already.
void VersionEditor::abort() noexcept
{
    if (!open_)
        return;
    open_ = false;
    if (store_.connection().inTransaction())
        (void)store_.connection().rollback();  // a lost connection has discarded the work already
}

// ---------------------------------------------------------------------------
// VersionStore

HRESULT VersionStore::open(std::unique_ptr<PgConnection> connection, std::unique_ptr<VersionStore>& out)
{
    out.reset();
    if (!connection)
        return fail(E_POINTER, "no connection");
    PgResult found;
    // to_regclass gives null for an unknown name instead of raising an error, so a database
    // without the tables is told apart from a query that failed.
    if (HRESULT hr = connection->exec("SELECT to_regclass('gdb_versions') IS NOT NULL", {}, found);
        FAILED(hr))
        return hr;
    if (found.rows() != 1 || found.text(0, 0) != "t")
        return fail(fdo::E_BAD_STORE,
                    "The database " + std::string(PQdb(connection->native())) + " holds no geodatabase.");
    std::unique_ptr<VersionStore> store(new VersionStore(std::move(connection)));
    // Comes before the migration so that its wait for locks is bounded too.
    if (HRESULT hr = store->applySessionSettings(); FAILED(hr))
        return hr;
    if (HRESULT hr = store->migrateSchema(); FAILED(hr))
        return hr;
    // The store is handed out once each step has succeeded. On an early return it is destroyed
    // with the connection it took over, and out stays empty.
    out = std::move(store);
    return S_OK;
}

// Builds the tables where they are missing. The statements tolerate what exists already, so
// creating over an existing geodatabase keeps its contents.
HRESULT VersionStore::create(std::unique_ptr<PgConnection> connection, std::unique_ptr<VersionStore>& out)
{
    out.reset();
    if (!connection)
        return fail(E_POINTER, "no connection");
    std::unique_ptr<VersionStore> store(new VersionStore(std::move(connection)));
    if (HRESULT hr = store->createSchema(); FAILED(hr))
        return hr;
    out = std::move(store);
    return S_OK;
}

// Works on a connection that belongs to someone else and takes owner along with it. It neither
// looks for the geodatabase's tables nor migrates them, unlike open, so that has to be done
// beforehand. The session settings affect the shared connection, and with it the statements of its
// other users.
HRESULT VersionStore::attach(PgConnection& connection, std::shared_ptr<void> owner,
                             std::unique_ptr<VersionStore>& out)
{
    out.reset();
    std::unique_ptr<VersionStore> store(new VersionStore(connection, std::move(owner)));
    if (HRESULT hr = store->applySessionSettings(); FAILED(hr))
        return hr;
    out = std::move(store);
    return S_OK;
}

// These are settings of the session, not of a transaction, so one call per connection is enough
// while the session lasts. stateOfMarker depends on them, as it passes a moment back to the server
// in the form the server printed it.
HRESULT VersionStore::applySessionSettings()
{
    // Times are read and written in UTC; every wait for a lock is bounded.
    for (const char* setting :
         {"SET TimeZone TO 'UTC'", "SET DateStyle TO 'ISO'", "SET lock_timeout TO '20s'"})
        if (HRESULT hr = connection_->exec(setting); FAILED(hr))
            return hr;
    return S_OK;
}

HRESULT VersionStore::createSchema()
{
    if (HRESULT hr = applySessionSettings(); FAILED(hr))
        return hr;
    // One transaction holds the whole schema, so a failure leaves nothing half made. It also sets
    // how long the advisory lock of the first statement is held, as that lock ends with the
    // transaction.
    if (HRESULT hr = connection_->begin(); FAILED(hr))
        return hr;
    HRESULT hr = S_OK;
    for (const char* statement : kSchema)
        if (hr = connection_->exec(statement); FAILED(hr))
            break;
    if (FAILED(hr)) {
        (void)connection_->rollback();
        return hr;
    }
    if (hr = connection_->commit(); FAILED(hr))
        return hr;
    // Runs after the commit, in a transaction of its own. The first schema has no lineage and no
    // merged column, so a new geodatabase gets both here, along the same path as an older one.
    return migrateSchema();
}

HRESULT VersionStore::migrateSchema()
{
    // Altering the states takes a lock that readers and writers would wait
    // for: each alteration is done once, when its column is missing, so a
    // geodatabase made by an earlier engine is read with the states it has.
    auto missing = [this](const char* column, bool& absent) {
        PgResult found;
        if (HRESULT hr = connection_->exec(
                "SELECT 1 FROM information_schema.columns WHERE table_schema = current_schema() "
                "AND table_name = 'gdb_states' AND column_name = $1",
                {PgParam::text(column)}, found);
            FAILED(hr))
            return hr;
        // No row in the catalog means that the column is missing and its alteration still has to
        // be done.
        absent = found.rows() == 0;
        return S_OK;
    };
    bool lineages = false, merged = false;
    if (HRESULT hr = missing("lineage_id", lineages); FAILED(hr))
        return hr;
    if (HRESULT hr = missing("merged", merged); FAILED(hr))
        return hr;
    // The usual case ends here, with two catalog queries and neither a lock nor a transaction.
    if (!lineages && !merged)
        return S_OK;
    if (HRESULT hr = connection_->begin(); FAILED(hr))
        return hr;
    auto run = [this](const auto& statements) {
        for (const char* statement : statements)
            if (HRESULT hr = connection_->exec(statement); FAILED(hr))
                return hr;
        return S_OK;
    };
    // Another connection may have migrated between the check above and the moment this lock is
    // granted. The statements allow for that: they add what does not exist and fill in rows whose
    // lineage is still null, so a second run changes nothing.
    HRESULT hr = connection_->exec(kSchema[0]);  // the store's lock, as when it was made
    if (SUCCEEDED(hr) && lineages)
        hr = run(kLineageSchema);
    if (SUCCEEDED(hr) && merged)
        hr = run(kMergedSchema);
    if (FAILED(hr)) {
        (void)connection_->rollback();
        return hr;
    }
    return connection_->commit();
}

// Compares the owner without regard to case, in line with the unique index on lower(owner).
bool VersionStore::mayRead(const VersionInfo& version) const
{
    return version.access != VersionAccess::Private || lowerCaseName(version.owner) == lowerCaseName(user());
}

// Stricter than reading: a version that is neither public nor private can be read by others but is
// written by its owner alone.
bool VersionStore::mayWrite(const VersionInfo& version) const
{
    return version.access == VersionAccess::Public || lowerCaseName(version.owner) == lowerCaseName(user());
}

HRESULT VersionStore::registerTable(std::string_view name, const std::vector<VersionedColumn>& columns)
{
    return registerTable(name, columns, nullptr);
}

// Makes the table's entry, its columns, its two storage tables and its object ID sequence in one
// transaction, then lets fill put in existing rows. A failure anywhere, fill included, leaves no
// trace of the table.
HRESULT VersionStore::registerTable(std::string_view name, const std::vector<VersionedColumn>& columns,
                                    const RegistrationFill& fill)
{
    if (name.empty() || columns.empty())
        return fail(fdo::E_INVALID_TABLE_NAME, "a versioned table needs a name and columns");
    // The lookup ignores case, so "Roads" is refused where "roads" exists. Should two connections
    // pass this test together, the unique index on the lower-case name stops the second insert.
    Table existing;
    if (SUCCEEDED(table(name, existing)))
        return fail(fdo::E_TABLE_ALREADY_EXISTS, "the table " + std::string(name) + " exists already");
    if (HRESULT hr = connection_->begin(); FAILED(hr))
        return hr;
    auto run = [&]() -> HRESULT {
        PgResult inserted;
        if (HRESULT hr =
                connection_->exec("INSERT INTO gdb_registered_tables (name) VALUES ($1) RETURNING table_id",
                                  {PgParam::text(name)}, inserted);
            FAILED(hr))
            return hr;
        // The server's number becomes part of the names of the table's storage, which keeps the
        // user's name out of the statements below.
        std::string id = std::to_string(inserted.integer(0, 0));
        std::string definition;
        for (size_t i = 0; i < columns.size(); ++i) {
            if (HRESULT hr = connection_->exec("INSERT INTO gdb_registered_columns (table_id, position, "
                                               "name, type) VALUES ($1, $2, $3, $4)",
                                               {PgParam::text(id), PgParam::integer(static_cast<int64_t>(i)),
                                                PgParam::text(columns[i].name),
                                                PgParam::integer(static_cast<int64_t>(columns[i].type))});
                FAILED(hr))
                return hr;
            // An integer and a text column give ", c0 bigint, c1 text", which continues the fixed
            // columns of the CREATE TABLE below. The position in this list is the position stored
            // with the column, and the order in which later reads pair values with columns.
            definition += ", c" + std::to_string(i) + " " + columnSqlType(columns[i].type);
        }
        // The primary key of the adds allows one row per object and state, a rule the editor's
        // update depends on. The delete key also names the adding state, since one state can take
        // away a particular add of an object and not the object as such. The indexes by object
        // serve lookups of single rows.
        for (std::string statement :
             {"CREATE TABLE gdb_adds_" + id + " (state_id bigint NOT NULL, object_id bigint NOT NULL" +
                  definition + ", PRIMARY KEY (state_id, object_id))",
              "CREATE INDEX gdb_adds_" + id + "_object ON gdb_adds_" + id + " (object_id)",
              "CREATE TABLE gdb_deletes_" + id +
                  " (state_id bigint NOT NULL, object_id bigint NOT NULL, add_state_id bigint NOT NULL, "
                  "PRIMARY KEY (state_id, object_id, add_state_id))",
              "CREATE INDEX gdb_deletes_" + id + "_object ON gdb_deletes_" + id +
                  " (object_id, add_state_id)",
              "CREATE SEQUENCE gdb_oids_" + id + " START 1"}) {
            if (HRESULT hr = connection_->exec(statement); FAILED(hr))
                return hr;
        }
        if (!fill)
            return S_OK;
        // The layout is put together from what was just inserted. fill runs inside this
        // transaction, so it has to write on this connection: the new tables are not visible on
        // another one yet.
        VersionedTableLayout layout{inserted.integer(0, 0), std::string(name), columns};
        int64_t highest = 0;
        if (HRESULT hr = fill(layout, highest); FAILED(hr))
            return hr;
        // With false as the last argument the next number drawn is the given one itself. If the
        // highest object ID filled in was 41, the next is 42; if fill left it at 0, numbering
        // begins at 1.
        return connection_->exec("SELECT setval($1::regclass, $2, false)",
                                 {PgParam::text("gdb_oids_" + id), PgParam::integer(highest + 1)});
    };
    if (HRESULT hr = run(); FAILED(hr)) {
        (void)connection_->rollback();
        return hr;
    }
    return connection_->commit();
}

// Reads a table's number, its name as registered and its columns in one query. The number and the
// name repeat in each row, so the first row supplies them. An unknown name is an error here, while
// findTable treats it as an ordinary answer.
HRESULT VersionStore::table(std::string_view name, Table& out)
{
    PgResult found;
    if (HRESULT hr =
            connection_->exec("SELECT t.table_id, t.name, c.name, c.type FROM gdb_registered_tables t "
                              "JOIN gdb_registered_columns c ON c.table_id = t.table_id "
                              "WHERE lower(t.name) = lower($1) ORDER BY c.position",
                              {PgParam::text(name)}, found);
        FAILED(hr))
        return hr;
    if (found.rows() == 0)
        return fail(fdo::E_TABLE_NOT_FOUND, "no versioned table " + std::string(name));
    // Starts from an empty record, so columns of an earlier use of out are not added to.
    out = Table{};
    out.id = found.integer(0, 0);
    out.name = std::string(found.text(0, 1));
    for (int row = 0; row < found.rows(); ++row)
        out.columns.push_back(
            {std::string(found.text(row, 2)), static_cast<VersionedColumnType>(found.integer(row, 3))});
    out.adds = "gdb_adds_" + std::to_string(out.id);
    out.deletes = "gdb_deletes_" + std::to_string(out.id);
    return S_OK;
}

// Answers whether the name is registered: S_OK with an empty out means that it is not, and a
// failure means that the question could not be answered. It asks for the number first because
// table raises an error for an unknown name.
HRESULT VersionStore::findTable(std::string_view name, std::optional<VersionedTableLayout>& out)
{
    out.reset();
    PgResult found;
    if (HRESULT hr =
            connection_->exec("SELECT table_id FROM gdb_registered_tables WHERE lower(name) = lower($1)",
                              {PgParam::text(name)}, found);
        FAILED(hr))
        return hr;
    if (found.rows() == 0)
        return S_OK;
    Table info;
    if (HRESULT hr = table(name, info); FAILED(hr))
        return hr;
    out = VersionedTableLayout{info.id, info.name, std::move(info.columns)};
    return S_OK;
}

// Draws from the sequence by the table's number alone, without looking the table up. The number is
// used up even when the caller never stores a row under it.
HRESULT VersionStore::nextObjectId(int64_t tableId, int64_t& objectId)
{
    PgResult next;
    if (HRESULT hr = connection_->exec("SELECT nextval($1::regclass)",
                                       {PgParam::text("gdb_oids_" + std::to_string(tableId))}, next);
        FAILED(hr))
        return hr;
    objectId = next.integer(0, 0);
    return S_OK;
}

HRESULT VersionStore::tableColumns(std::string_view name, std::vector<VersionedColumn>& columns)
{
    Table info;
    if (HRESULT hr = table(name, info); FAILED(hr))
        return hr;
    columns = info.columns;
    return S_OK;
}

HRESULT VersionStore::tableNames(std::vector<std::string>& names)
{
    names.clear();
    PgResult found;
    // Ordered by number, so tables come in the order in which they were registered.
    if (HRESULT hr = connection_->exec("SELECT name FROM gdb_registered_tables ORDER BY table_id", {}, found);
        FAILED(hr))
        return hr;
    for (int row = 0; row < found.rows(); ++row)
        names.emplace_back(found.text(row, 0));
    return S_OK;
}

// Costs one query for the names and one more for each table.
HRESULT VersionStore::allTables(std::vector<Table>& out)
{
    std::vector<std::string> names;
    if (HRESULT hr = tableNames(names); FAILED(hr))
        return hr;
    out.clear();
    for (const std::string& name : names) {
        Table info;
        if (HRESULT hr = table(name, info); FAILED(hr))
            return hr;
        out.push_back(std::move(info));
    }
    return S_OK;
}

// Finds a version by "owner.name" or by a bare name, which stands for a version of the connected
// user. The owner is matched without regard to case, the name exactly. The first dot divides the
// two, which is unambiguous for names that createVersion accepts but not for owners that contain a
// dot.
HRESULT VersionStore::findVersion(std::string_view name, VersionInfo& out)
{
    std::string owner;
    std::string bare;
    size_t dot = name.find('.');
    if (dot != std::string_view::npos) {
        owner = std::string(name.substr(0, dot));
        bare = std::string(name.substr(dot + 1));
    } else {
        bare = std::string(name);
    }
    PgResult found;
    HRESULT hr = S_OK;
    // The bare default name means the root version, whoever owns it. Without this case it would be
    // searched for among the user's own versions.
    if (dot == std::string_view::npos && bare == kDefaultName)
        hr = connection_->exec(std::string("SELECT ") + kVersionColumns + " WHERE v.parent_id IS NULL", {},
                               found);
    else
        hr = connection_->exec(
            std::string("SELECT ") + kVersionColumns + " WHERE lower(v.owner) = lower($1) AND v.name = $2",
            {PgParam::text(dot == std::string_view::npos ? user() : owner), PgParam::text(bare)}, found);
    if (FAILED(hr))
        return hr;
    if (found.rows() == 0)
        return fail(fdo::E_VERSION_NOT_FOUND, "no version " + std::string(name));
    out = versionFrom(found, 0);
    // A private version gives other users the same error code as a missing one, and out has been
    // filled by then, so callers must go by the result.
    if (!mayRead(out))
        return fail(fdo::E_VERSION_NOT_FOUND,
                    "the version " + out.qualifiedName() + " is private to its owner");
    return S_OK;
}

HRESULT VersionStore::versions(std::vector<VersionInfo>& out)
{
    out.clear();
    PgResult found;
    if (HRESULT hr =
            connection_->exec(std::string("SELECT ") + kVersionColumns + " ORDER BY v.version_id", {}, found);
        FAILED(hr))
        return hr;
    for (int row = 0; row < found.rows(); ++row) {
        // Versions that the user may not read are left out without an error.
        VersionInfo info = versionFrom(found, row);
        if (mayRead(info))
            out.push_back(std::move(info));
    }
    return S_OK;
}

// Adds a version that starts at its parent's current state. No rows are copied: it sees the
// parent's data through the shared state until its first edit is committed.
HRESULT VersionStore::createVersion(std::string_view parent, std::string_view name, VersionAccess access,
                                    std::string_view description, VersionInfo& out)
{
    // The dot is refused because findVersion divides a qualified name at it. The length is counted
    // in bytes, so a name with multibyte letters can have fewer characters than the limit.
    if (name.empty() || name.size() > kMaxVersionNameBytes || name.find('.') != std::string_view::npos)
        return fail(E_INVALIDARG, "a version name is a name without a dot, of at most 62 bytes");
    VersionInfo parentInfo;
    if (HRESULT hr = findVersion(parent, parentInfo); FAILED(hr))
        return hr;
    VersionInfo existing;
    // Looks among the user's own versions, so the same name under another owner is no obstacle.
    // The unique index on owner and name settles the case of two connections that create it at
    // once.
    if (SUCCEEDED(findVersion(std::string(user()) + "." + std::string(name), existing)))
        return fail(fdo::E_VERSION_ALREADY_EXISTS,
                    "the version " + existing.qualifiedName() + " exists already");
    PgResult created;
    // The last parameter is used for both the state and the base: a new version has no changes of
    // its own and counts as reconciled with its parent.
    if (HRESULT hr = connection_->exec(
            "INSERT INTO gdb_versions (owner, name, parent_id, access, description, state_id, base_state_id) "
            "VALUES ($1, $2, $3, $4, $5, $6, $6) RETURNING version_id",
            {PgParam::text(user()), PgParam::text(name), PgParam::integer(parentInfo.id),
             PgParam::integer(static_cast<int64_t>(access)), PgParam::text(description),
             PgParam::integer(parentInfo.state)},
            created);
        FAILED(hr))
        return hr;
    // Read back instead of built here, because the server assigned the number and the creation
    // time.
    return findVersion(std::string(user()) + "." + std::string(name), out);
}

HRESULT VersionStore::alterVersion(std::string_view name, VersionAccess access, std::string_view description)
{
    VersionInfo info;
    if (HRESULT hr = findVersion(name, info); FAILED(hr))
        return hr;
    // Being public is not enough: others may edit the rows of a public version but not its access
    // or its description.
    if (lowerCaseName(info.owner) != lowerCaseName(user()))
        return fail(E_ACCESSDENIED, "only its owner changes the version " + info.qualifiedName());
    return connection_->exec("UPDATE gdb_versions SET access = $1, description = $2 WHERE version_id = $3",
                             {PgParam::integer(static_cast<int64_t>(access)), PgParam::text(description),
                              PgParam::integer(info.id)});
}

HRESULT VersionStore::deleteVersion(std::string_view name)
{
    VersionInfo info;
    if (HRESULT hr = findVersion(name, info); FAILED(hr))
        return hr;
    // The root has no parent to go by and is what each version descends from, so it is refused
    // before the owner is looked at.
    if (info.parentName.empty())
        return fail(E_ACCESSDENIED, "the DEFAULT version is never deleted");
    if (lowerCaseName(info.owner) != lowerCaseName(user()))
        return fail(E_ACCESSDENIED, "only its owner deletes the version " + info.qualifiedName());
    // Children hold a reference to this row, so the server would refuse the deletion as well;
    // asking first gives a message that names the reason.
    PgResult children;
    if (HRESULT hr = connection_->exec("SELECT count(*) FROM gdb_versions WHERE parent_id = $1",
                                       {PgParam::integer(info.id)}, children);
        FAILED(hr))
        return hr;
    if (children.integer(0, 0) > 0)
        return fail(E_ACCESSDENIED, "the version " + info.qualifiedName() + " has child versions");
    // Removes the name alone. The states and the rows stored for them stay, and states that other
    // versions share go on working.
    return connection_->exec("DELETE FROM gdb_versions WHERE version_id = $1", {PgParam::integer(info.id)});
}

// Takes the version's row lock, which lasts until the transaction ends. It must therefore be
// called after begin: outside a transaction the lock would be gone as soon as the statement was
// done. The wait is bounded by the session's lock timeout.
HRESULT VersionStore::lockVersion(int64_t id)
{
    HRESULT hr = connection_->exec("SELECT 1 FROM gdb_versions WHERE version_id = $1 FOR UPDATE",
                                   {PgParam::integer(id)});
    return hr == fdo::E_LOCK_CONFLICT ? fail(fdo::E_VERSION_IN_USE, "another editor holds the version") : hr;
}

// Makes a child state and works out what it sees. It runs several statements that belong together,
// so the caller needs an open transaction. The number comes from a sequence and is higher than the
// parent's, an order that the upper bounds of the lineages depend on.
HRESULT VersionStore::newState(int64_t parent, int64_t& state)
{
    PgResult created;
    if (HRESULT hr = connection_->exec("INSERT INTO gdb_states (state_id, parent_id) "
                                       "VALUES (nextval('gdb_state_ids'), $1) RETURNING state_id",
                                       {PgParam::integer(parent)}, created);
        FAILED(hr))
        return hr;
    state = created.integer(0, 0);
    // The new state continues its parent's lineage when the parent is the
    // lineage's last state and no other open edit is continuing it (that
    // one's row is locked: this one starts a lineage instead of waiting).
    PgResult continued;
    // If parent 4 is the tip of lineage 1, the new state 5 joins it and the tip becomes 5. If a
    // state 6 is then made from 4 as well, the tip is no longer 4, the update finds nothing, and 6
    // has to start a lineage.
    if (HRESULT hr = connection_->exec(
            "UPDATE gdb_lineages SET tip = $1 WHERE lineage_id = (SELECT g.lineage_id FROM gdb_lineages g "
            "JOIN gdb_states p ON p.lineage_id = g.lineage_id WHERE p.state_id = $2 AND g.tip = $2 "
            "FOR UPDATE OF g SKIP LOCKED) RETURNING lineage_id",
            {PgParam::integer(state), PgParam::integer(parent)}, continued);
        FAILED(hr))
        return hr;
    // One updated row means that the parent's lineage goes on. With none the state's own number
    // names the new lineage, which cannot clash because states are numbered once.
    const int64_t lineage = continued.rows() == 1 ? continued.integer(0, 0) : state;
    if (continued.rows() != 1)
        if (HRESULT hr =
                connection_->exec("INSERT INTO gdb_lineages VALUES ($1, $1)", {PgParam::integer(state)});
            FAILED(hr))
            return hr;
    if (HRESULT hr = connection_->exec("UPDATE gdb_states SET lineage_id = $1 WHERE state_id = $2",
                                       {PgParam::integer(lineage), PgParam::integer(state)});
        FAILED(hr))
        return hr;
    // Copies the parent's entries and moves the bound of a continued lineage up to the new state.
    // The last SELECT adds the entry of a lineage begun here. When continuing, it equals the moved
    // entry and UNION drops the duplicate. From parent 4 with (1, 4), state 5 gets (1, 5), while a
    // branching state 6 gets (1, 4) and (6, 6).
    return connection_->exec(
        "INSERT INTO gdb_state_lineages SELECT $1::bigint, lineage_id, CASE WHEN lineage_id = $3 THEN $1 "
        "ELSE last_state_id END FROM gdb_state_lineages WHERE state_id = $2 "
        "UNION SELECT $1::bigint, $3::bigint, $1::bigint",
        {PgParam::integer(state), PgParam::integer(parent), PgParam::integer(lineage)});
}

// Records when the root version reached a state, which is what stateAtMoment searches. Versions
// with a parent keep no history. It belongs in the transaction that moves the version, so that
// history and version agree.
HRESULT VersionStore::noteDefaultState(const VersionInfo& version, int64_t state)
{
    if (!version.parentName.empty())
        return S_OK;
    return connection_->exec(
        "INSERT INTO gdb_default_history (state_id, since) VALUES ($1, clock_timestamp())",
        {PgParam::integer(state)});
}

// Opens the transaction that is the edit. The order matters: lock the version, read it again, and
// only then branch a state from it, so that two editors do not both build on the same state and
// lose one another's rows.
HRESULT VersionStore::beginEdit(std::string_view version, std::unique_ptr<VersionEditor>& out)
{
    out.reset();
    // A connection has one transaction, and the edit will be that transaction. A second edit here
    // would be committed or rolled back together with the first.
    if (connection_->inTransaction())
        return fail(fdo::E_TRANSACTION_OPEN, "an edit of this connection is open");
    VersionInfo info;
    if (HRESULT hr = findVersion(version, info); FAILED(hr))
        return hr;
    // Tested before the transaction, so a refusal leaves nothing to undo.
    if (!mayWrite(info))
        return fail(E_ACCESSDENIED, "the version " + info.qualifiedName() + " is not writable by " + user());
    if (HRESULT hr = connection_->begin(); FAILED(hr))
        return hr;
    int64_t state = 0;
    HRESULT hr = lockVersion(info.id);
    // The state may have moved on while this editor waited for the lock.
    if (SUCCEEDED(hr))
        hr = findVersion(info.qualifiedName(), info);
    if (SUCCEEDED(hr))
        hr = newState(info.state, state);
    if (FAILED(hr)) {
        (void)connection_->rollback();
        return hr;
    }
    // The editor now answers for the transaction: its commit or its destruction ends it. It keeps
    // a reference to this store, which must therefore outlive it.
    out.reset(new VersionEditor(*this, std::move(info), state));
    return S_OK;
}

// Gives the state as committed at this moment. It takes no lock, so the version may move on right
// after, but reads at the returned state stay the same.
HRESULT VersionStore::stateOfVersion(std::string_view version, int64_t& state)
{
    VersionInfo info;
    if (HRESULT hr = findVersion(version, info); FAILED(hr))
        return hr;
    state = info.state;
    return S_OK;
}

// Takes the last state that the root version had reached by the moment. If it reached 5 at 10:00
// and 8 at 11:00, then 10:30 gives 5 and 11:00 itself gives 8. Entries with the same time are
// settled in favor of the higher state.
HRESULT VersionStore::stateAtMoment(std::string_view moment, int64_t& state)
{
    PgResult found;
    HRESULT hr = connection_->exec("SELECT state_id FROM gdb_default_history WHERE since <= $1::timestamptz "
                                   "ORDER BY since DESC, state_id DESC LIMIT 1",
                                   {PgParam::text(moment)}, found);
    if (FAILED(hr))
        return fail(E_INVALIDARG, "the moment " + std::string(moment) + " cannot be read");
    // Before the geodatabase existed it held nothing: the empty first state.
    state = found.rows() == 0 ? 0 : found.integer(0, 0);
    return S_OK;
}

// A marker is stored as a moment and not as a state, so it is resolved through the root version's
// history each time.
HRESULT VersionStore::stateOfMarker(std::string_view marker, int64_t& state)
{
    PgResult found;
    if (HRESULT hr = connection_->exec("SELECT moment FROM gdb_historical_markers WHERE name = $1",
                                       {PgParam::text(marker)}, found);
        FAILED(hr))
        return hr;
    if (found.rows() == 0)
        return fail(fdo::E_HISTORICAL_MARKER_NOT_FOUND, "no historical marker " + std::string(marker));
    return stateAtMoment(found.text(0, 0), state);
}

HRESULT VersionStore::createHistoricalMarker(std::string_view name, std::string_view moment)
{
    if (name.empty())
        return fail(E_INVALIDARG, "a historical marker needs a name");
    // An empty moment stands for now, taken from the server's clock like the entries of the
    // history, so the two can be compared. A name that is in use already is refused by the primary
    // key.
    if (moment.empty())
        return connection_->exec("INSERT INTO gdb_historical_markers VALUES ($1, clock_timestamp())",
                                 {PgParam::text(name)});
    return connection_->exec("INSERT INTO gdb_historical_markers VALUES ($1, $2::timestamptz)",
                             {PgParam::text(name), PgParam::text(moment)});
}

HRESULT VersionStore::historicalMarkers(std::vector<HistoricalMarker>& out)
{
    out.clear();
    PgResult found;
    // The same text form as a version's creation time, which momentOut can read.
    if (HRESULT hr = connection_->exec(
            "SELECT name, to_char(moment AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.US\"Z\"') "
            "FROM gdb_historical_markers ORDER BY moment, name",
            {}, found);
        FAILED(hr))
        return hr;
    for (int row = 0; row < found.rows(); ++row)
        out.push_back({std::string(found.text(row, 0)), std::string(found.text(row, 1))});
    return S_OK;
}

namespace {

// Takes one row's user columns, starting at column first, in the order of the table's columns. A
// null becomes an empty optional, which keeps it apart from an empty text. Bytes are decoded,
// while numbers stay in the text form the server gave them.
FieldValues valuesFrom(const PgResult& result, int row, int first,
                       const std::vector<VersionedColumn>& columns)
{
    FieldValues values;
    values.reserve(columns.size());
    for (size_t i = 0; i < columns.size(); ++i) {
        int column = first + static_cast<int>(i);
        if (result.isNull(row, column))
            values.emplace_back(std::nullopt);
        else if (columns[i].type == VersionedColumnType::Bytes)
            values.emplace_back(result.bytes(row, column));
        else
            values.emplace_back(std::string(result.text(row, column)));
    }
    return values;
}

}  // namespace

// Reads a whole table as one state sees it, ordered by object ID. The values start at column 2,
// behind the object ID and the adding state.
HRESULT VersionStore::readRows(int64_t state, std::string_view tableName, std::vector<VersionedRow>& rows)
{
    rows.clear();
    Table info;
    if (HRESULT hr = table(tableName, info); FAILED(hr))
        return hr;
    PgResult found;
    if (HRESULT hr = connection_->exec(visibleSql(info.adds, info.deletes, info.columns.size(), "$1") +
                                           " ORDER BY a.object_id",
                                       {PgParam::integer(state)}, found);
        FAILED(hr))
        return hr;
    rows.reserve(static_cast<size_t>(found.rows()));
    for (int row = 0; row < found.rows(); ++row)
        rows.push_back({found.integer(row, 0), valuesFrom(found, row, 2, info.columns)});
    return S_OK;
}

// Fetches one object's row together with the state that added it. An empty addState with S_OK
// means that the state does not see the object. One row is enough, because writers take the
// visible row away before they add another.
HRESULT VersionStore::visibleRow(const Table& info, int64_t state, int64_t objectId,
                                 std::optional<int64_t>& addState, FieldValues& values)
{
    addState.reset();
    values.clear();
    PgResult found;
    if (HRESULT hr = connection_->exec(visibleSql(info.adds, info.deletes, info.columns.size(), "$1") +
                                           " AND a.object_id = $2",
                                       {PgParam::integer(state), PgParam::integer(objectId)}, found);
        FAILED(hr))
        return hr;
    if (found.rows() > 0) {
        addState = found.integer(0, 1);
        values = valuesFrom(found, 0, 2, info.columns);
    }
    return S_OK;
}

// Writes a row at a state, trusting the caller that the state sees no other row of the object. The
// values are bound as parameters and go in by position.
HRESULT VersionStore::addRow(const Table& info, int64_t state, int64_t objectId, const FieldValues& values)
{
    std::string placeholders;
    std::vector<PgParam> params{PgParam::integer(state), PgParam::integer(objectId)};
    for (size_t i = 0; i < values.size(); ++i) {
        // The state and the object ID take $1 and $2, so the first user value is $3 and goes to
        // column c0.
        placeholders += ", $" + std::to_string(i + 3);
        if (!values[i])
            params.push_back(PgParam::null());
        else if (info.columns[i].type == VersionedColumnType::Bytes)
            params.push_back(PgParam::bytes(*values[i]));
        else
            params.push_back(PgParam::text(*values[i]));
    }
    HRESULT hr =
        connection_->exec("INSERT INTO " + info.adds + " (state_id, object_id" +
                              columnList(values.size(), "") + ") VALUES ($1, $2" + placeholders + ")",
                          params);
    // A statement that the server refused is reported as a bad value, for example text that is no
    // number in an integer column. Other failures keep their own code.
    return hr == fdo::E_SQL_REFUSED
               ? fail(fdo::E_INVALID_VALUE, "a value does not fit its column of " + info.name)
               : hr;
}

// Marks one particular add as gone for this state and its descendants. The row itself stays
// stored, because earlier states and other branches still see it.
HRESULT VersionStore::deleteRow(const Table& info, int64_t state, int64_t objectId, int64_t addState)
{
    return connection_->exec(
        "INSERT INTO " + info.deletes + " (state_id, object_id, add_state_id) VALUES ($1, $2, $3)",
        {PgParam::integer(state), PgParam::integer(objectId), PgParam::integer(addState)});
}

// Chooses between two ways of taking a row away, by the state that added it.
HRESULT VersionStore::removeVisibleRow(const Table& info, int64_t state, int64_t objectId)
{
    std::optional<int64_t> addState;
    FieldValues old;
    if (HRESULT hr = visibleRow(info, state, objectId, addState, old); FAILED(hr))
        return hr;
    if (!addState)
        return fail(fdo::E_ROW_NOT_FOUND, "no row " + std::to_string(objectId) + " in " + info.name);
    // The row belongs to this very state, so no other state depends on it and it can really be
    // deleted. This also frees its key for a new add at the same state, as an update needs.
    if (*addState == state)
        return connection_->exec("DELETE FROM " + info.adds + " WHERE state_id = $1 AND object_id = $2",
                                 {PgParam::integer(state), PgParam::integer(objectId)});
    return deleteRow(info, state, objectId, *addState);
}

// Collects the objects that have an add or a delete in the states that state sees and base does
// not. If the lineage of 15 is 0 to 15 and the base is 12, the states 13 to 15 count. An object
// that was added and removed again within them may still be listed.
HRESULT VersionStore::changedObjects(const Table& info, int64_t state, int64_t base,
                                     std::vector<int64_t>& ids)
{
    ids.clear();
    // The states of the first lineage since the second, then their rows.
    const std::string since = "WITH since AS (" + ancestorsSql("$1") + " EXCEPT " + ancestorsSql("$2") + ") ";
    PgResult found;
    // UNION leaves each ID once and the order is ascending. reconcileTable depends on both, as it
    // intersects these lists and searches them by halving.
    if (HRESULT hr = connection_->exec(
            since + "SELECT c.object_id FROM " + info.adds +
                " c JOIN since ON since.state_id = c.state_id UNION SELECT c.object_id FROM " + info.deletes +
                " c JOIN since ON since.state_id = c.state_id ORDER BY 1",
            {PgParam::integer(state), PgParam::integer(base)}, found);
        FAILED(hr))
        return hr;
    for (int row = 0; row < found.rows(); ++row)
        ids.push_back(found.integer(row, 0));
    return S_OK;
}

// Compares which state added each visible row, not the values. A row that was written again with
// the same values therefore counts as an update, and rows that both states share are passed over
// without looking at their columns.
HRESULT VersionStore::differences(int64_t state, int64_t otherState, std::string_view tableName,
                                  std::vector<VersionDifference>& out)
{
    out.clear();
    Table info;
    if (HRESULT hr = table(tableName, info); FAILED(hr))
        return hr;
    size_t count = info.columns.size();
    // The full join keeps rows that one side lacks: missing in theirs is an insert, missing in
    // mine a delete, and both present an update. The numbers 0, 1 and 2 are cast to DifferenceKind
    // below, so they must match its values. The other side is read without user columns, as its
    // values are not reported.
    std::string sql =
        "WITH mine AS (" + visibleSql(info.adds, info.deletes, count, "$1") + "), theirs AS (" +
        visibleSql(info.adds, info.deletes, 0, "$2") +
        ") SELECT coalesce(mine.object_id, theirs.object_id), CASE WHEN theirs.object_id IS NULL THEN 0 "
        "WHEN mine.object_id IS NULL THEN 2 ELSE 1 END AS kind" +
        columnList(count, "mine.") +
        " FROM mine FULL JOIN theirs ON mine.object_id = theirs.object_id "
        "WHERE mine.state_id IS DISTINCT FROM theirs.state_id ORDER BY kind, 1";
    PgResult found;
    if (HRESULT hr = connection_->exec(sql, {PgParam::integer(state), PgParam::integer(otherState)}, found);
        FAILED(hr))
        return hr;
    for (int row = 0; row < found.rows(); ++row) {
        VersionDifference difference;
        difference.objectId = found.integer(row, 0);
        difference.kind = static_cast<DifferenceKind>(found.integer(row, 1));
        // A deleted row has no values at the first state. Its columns come back null from the join
        // and are left out, so that they are not taken for real nulls.
        if (difference.kind != DifferenceKind::Delete)
            difference.values = valuesFrom(found, row, 2, info.columns);
        out.push_back(std::move(difference));
    }
    return S_OK;
}

namespace {

// A row a state sees, and the state that added it.
struct SeenRow {
    // Tells whether two states see the same stored row, without comparing values.
    int64_t addState = 0;
    FieldValues values;
};

// Numbers as the text of a server array, bound as one bigint[] parameter.
PgParam bigintArray(const std::vector<int64_t>& numbers)
{
    // The objects 7 and 9 give "{7,9}", and an empty list gives "{}". The numbers travel as a
    // single parameter, so the statement stays the same however many there are.
    std::string list = "{";
    for (int64_t number : numbers)
        list += (list.size() > 1 ? "," : "") + std::to_string(number);
    return PgParam::text(list + "}");
}

// The rows of the objects ids that a state sees, by object ID, in one
// statement: the state's lineage is worked out once, not once per object.
HRESULT rowsSeen(PgConnection& connection, const std::string& adds, const std::string& deletes,
                 const std::vector<VersionedColumn>& columns, int64_t state, const std::vector<int64_t>& ids,
                 std::unordered_map<int64_t, SeenRow>& out)
{
    out.clear();
    // Nothing was asked for, so the query is saved.
    if (ids.empty())
        return S_OK;
    PgResult found;
    if (HRESULT hr = connection.exec(visibleSql(adds, deletes, columns.size(), "$1") +
                                         " AND a.object_id = ANY($2::bigint[])",
                                     {PgParam::integer(state), bigintArray(ids)}, found);
        FAILED(hr))
        return hr;
    // Objects that the state does not see are missing from the map, and callers read that absence
    // as deleted or not yet added.
    for (int row = 0; row < found.rows(); ++row)
        out[found.integer(row, 0)] = {found.integer(row, 1), valuesFrom(found, row, 2, columns)};
    return S_OK;
}

// The merged states among the states that added rows.
HRESULT mergedStates(PgConnection& connection, const std::unordered_map<int64_t, SeenRow>& rows,
                     std::set<int64_t>& out)
{
    out.clear();
    std::vector<int64_t> states;
    // One state can have added many of the rows; the repeats do no harm in the ANY list, and the
    // set holds it once.
    for (const auto& [id, row] : rows)
        states.push_back(row.addState);
    if (states.empty())
        return S_OK;
    PgResult found;
    if (HRESULT hr =
            connection.exec("SELECT state_id FROM gdb_states WHERE merged AND state_id = ANY($1::bigint[])",
                            {bigintArray(states)}, found);
        FAILED(hr))
        return hr;
    for (int row = 0; row < found.rows(); ++row)
        out.insert(found.integer(row, 0));
    return S_OK;
}

// Whether object id was changed between an earlier state's rows and a later
// one's: added, deleted or edited there.  A row a merged state added again
// counts as edited only when its values differ.
bool changedSince(const std::unordered_map<int64_t, SeenRow>& rows,
                  const std::unordered_map<int64_t, SeenRow>& earlier, const std::set<int64_t>& merged,
                  int64_t id)
{
    const auto now = rows.find(id);
    const auto then = earlier.find(id);
    // A row that one side alone has was added or deleted in between. An object that neither side
    // has did not change.
    if (now == rows.end() || then == earlier.end())
        return (now == rows.end()) != (then == earlier.end());
    // The same adding state means the same stored row, so the values need not be compared.
    if (now->second.addState == then->second.addState)
        return false;
    // Say row 7 was added at 3 and again at the merged state 9. With equal values it is unchanged;
    // with other values it is an edit. If 9 is an ordinary state, the row counts as edited either
    // way, as an editor wrote it there.
    return !merged.count(now->second.addState) || now->second.values != then->second.values;
}

}  // namespace

// Brings the child's changes to one table onto the merged state, which already sees the target's
// rows as its parent's. Rows changed in the target alone thus need no work, and the loop goes
// through the child's changed objects. Conflicts are collected rather than reported as a failure,
// so the caller gets the complete list.
HRESULT VersionStore::reconcileTable(const Table& info, const VersionInfo& child, int64_t target,
                                     int64_t merged, ConflictDetection detection,
                                     std::vector<VersionConflict>& conflicts)
{
    std::vector<int64_t> mine;
    std::vector<int64_t> theirs;
    if (HRESULT hr = changedObjects(info, child.state, child.baseState, mine); FAILED(hr))
        return hr;
    if (HRESULT hr = changedObjects(info, target, child.baseState, theirs); FAILED(hr))
        return hr;
    // Candidates for a conflict: objects touched on both sides since the base. Both lists are
    // sorted, as the intersection requires, and so is its result.
    std::vector<int64_t> both;
    std::set_intersection(mine.begin(), mine.end(), theirs.begin(), theirs.end(), std::back_inserter(both));
    std::unordered_map<int64_t, SeenRow> childRows;
    std::unordered_map<int64_t, SeenRow> targetRows;
    std::unordered_map<int64_t, SeenRow> baseRows;
    if (HRESULT hr =
            rowsSeen(*connection_, info.adds, info.deletes, info.columns, child.state, mine, childRows);
        FAILED(hr))
        return hr;
    if (HRESULT hr = rowsSeen(*connection_, info.adds, info.deletes, info.columns, target, mine, targetRows);
        FAILED(hr))
        return hr;
    // The base rows are read for the candidates alone, since the values before both changes matter
    // only where both sides changed the object.
    if (HRESULT hr =
            rowsSeen(*connection_, info.adds, info.deletes, info.columns, child.baseState, both, baseRows);
        FAILED(hr))
        return hr;
    // The target's states since the child's base can add rows again that
    // it did not change since then: a target reconciled with its own parent
    // repeats its earlier edits at the merged state.
    std::set<int64_t> targetMerges;
    if (HRESULT hr = mergedStates(*connection_, targetRows, targetMerges); FAILED(hr))
        return hr;
    // Drops the objects that the target merely repeated, so that its own reconcile with its parent
    // does not raise conflicts nobody caused. Erasing keeps the order, which the binary search
    // below needs.
    std::erase_if(both, [&](int64_t id) { return !changedSince(targetRows, baseRows, targetMerges, id); });
    // Stands in for the values of a missing row. It is static so that the references taken in the
    // loop can bind to it and no row has to be copied.
    static const FieldValues kNone;
    for (int64_t id : mine) {
        const auto childIt = childRows.find(id);
        const auto targetIt = targetRows.find(id);
        const bool childHas = childIt != childRows.end();
        const bool targetHas = targetIt != targetRows.end();
        const FieldValues& childRow = childHas ? childIt->second.values : kNone;
        const FieldValues& targetRow = targetHas ? targetIt->second.values : kNone;
        FieldValues result = childRow;
        if (std::binary_search(both.begin(), both.end(), id)) {
            if (!childHas && !targetHas)
                continue;  // deleted on both sides
            // By object, a change on both sides is enough. A deletion against an edit is a
            // conflict under either setting, because there are no attributes to merge.
            bool conflict = detection == ConflictDetection::ByObject || !childHas || !targetHas;
            if (!conflict) {
                // By attribute: a conflict only where both changed one
                // attribute to different values; else both changes are kept.
                const auto baseIt = baseRows.find(id);
                // Without a base row there is nothing to tell which side changed an attribute, so
                // the object counts as in conflict.
                conflict = baseIt == baseRows.end();
                for (size_t i = 0; !conflict && i < result.size(); ++i) {
                    const auto& base = baseIt->second.values[i];
                    // For the base (1, 2), the child's (5, 2) and the target's (1, 9), the first
                    // attribute keeps the child's 5 and the second takes the target's 9, giving
                    // (5, 9). If both sides had set the first to 5, that would be no conflict; 5
                    // against 6 would be.
                    bool childChanged = childRow[i] != base;
                    bool targetChanged = targetRow[i] != base;
                    if (childChanged && targetChanged && childRow[i] != targetRow[i])
                        conflict = true;
                    else if (!childChanged)
                        result[i] = targetRow[i];
                }
            }
            if (conflict) {
                // Goes on to the next object without writing this one. The merged state is
                // incomplete from here on, which is acceptable because reconcile rolls it back
                // when there are conflicts.
                conflicts.push_back({info.name, id});
                continue;
            }
        }
        // The merged state sees the target's row through its parent, so that row has to be marked
        // as deleted, whether the child's row replaces it or the child deleted the object. Without
        // the mark the state would see two rows of one object.
        if (targetHas)
            if (HRESULT hr = deleteRow(info, merged, id, targetIt->second.addState); FAILED(hr))
                return hr;
        // Does not run when the child deleted the object: the mark above is then the whole change.
        if (childHas)
            if (HRESULT hr = addRow(info, merged, id, result); FAILED(hr))
                return hr;
    }
    return S_OK;
}

// The checks that reconcile and post have in common, made before their transaction begins. What is
// read here can be outdated once the locks are held, so both read the versions again.
HRESULT VersionStore::findChildAndParent(std::string_view childName, std::string_view targetName,
                                         VersionInfo& child, VersionInfo& target)
{
    if (connection_->inTransaction())
        return fail(fdo::E_TRANSACTION_OPEN, "an edit of this connection is open");
    if (HRESULT hr = findVersion(childName, child); FAILED(hr))
        return hr;
    if (HRESULT hr = findVersion(targetName, target); FAILED(hr))
        return hr;
    // Both names come from the server, so the caller's way of writing the owner does not matter.
    // The root has an empty parent name and fails this test for each target.
    if (child.parentName != target.qualifiedName())
        return fail(E_INVALIDARG, "the version " + child.qualifiedName() +
                                      " is reconciled with and posted to " + "its parent only");
    return S_OK;
}

// Called while the locks are held. It uses the qualified names, so it finds the same versions
// however the caller named them.
HRESULT VersionStore::rereadVersions(VersionInfo& child, VersionInfo& target)
{
    if (HRESULT hr = findVersion(child.qualifiedName(), child); FAILED(hr))
        return hr;
    return findVersion(target.qualifiedName(), target);
}

// Rebuilds the child on top of its parent's current state in one transaction: the merged state
// starts from the parent's, and the child's changes are written over it. With conflicts the result
// is S_OK as well, but the child stays as it was, so callers must look at the list before they go
// on to post.
HRESULT VersionStore::reconcile(std::string_view childName, std::string_view targetName,
                                ConflictDetection detection, std::vector<VersionConflict>& conflicts)
{
    conflicts.clear();
    VersionInfo child;
    VersionInfo target;
    if (HRESULT hr = findChildAndParent(childName, targetName, child, target); FAILED(hr))
        return hr;
    if (!mayWrite(child))
        return fail(E_ACCESSDENIED, "the version " + child.qualifiedName() + " is not writable by " + user());
    if (HRESULT hr = connection_->begin(); FAILED(hr))
        return hr;
    auto run = [&]() -> HRESULT {
        // The child alone is locked, since the target is only read. Should the target move on
        // meanwhile, the base recorded below no longer matches its state, and post asks for
        // another reconcile.
        if (HRESULT hr = lockVersion(child.id); FAILED(hr))
            return hr;
        if (HRESULT hr = rereadVersions(child, target); FAILED(hr))
            return hr;
        // The child already builds on the target's present state, so no merged state is made and
        // an empty transaction is committed.
        if (target.state == child.baseState)
            return S_OK;  // nothing new in the target
        int64_t merged = 0;
        // A child of the target's state and not of the child version's, so the target's rows are
        // inherited and the child's are written again.
        if (HRESULT hr = newState(target.state, merged); FAILED(hr))
            return hr;
        // Lets a later reconcile tell rows that were merely repeated here from real edits;
        // changedSince asks for it.
        if (HRESULT hr = connection_->exec("UPDATE gdb_states SET merged = true WHERE state_id = $1",
                                           {PgParam::integer(merged)});
            FAILED(hr))
            return hr;
        std::vector<Table> tables;
        if (HRESULT hr = allTables(tables); FAILED(hr))
            return hr;
        for (const Table& info : tables)
            if (HRESULT hr = reconcileTable(info, child, target.state, merged, detection, conflicts);
                FAILED(hr))
                return hr;
        // A success code of its own kind: it makes the caller below roll back without reporting an
        // error.
        if (!conflicts.empty())
            return S_FALSE;
        // State and base move together. The base now says that the child contains the target up to
        // this state, which is the condition post tests.
        return connection_->exec(
            "UPDATE gdb_versions SET state_id = $1, base_state_id = $2 WHERE version_id = $3",
            {PgParam::integer(merged), PgParam::integer(target.state), PgParam::integer(child.id)});
    };
    HRESULT hr = run();
    // Catches both failures and the S_FALSE of conflicts. In both cases the merged state and its
    // rows vanish with the rollback.
    if (hr != S_OK) {
        (void)connection_->rollback();
        return FAILED(hr) ? hr : S_OK;
    }
    return connection_->commit();
}

// Applies post's conditions without a lock, so the answer can be outdated by the time post runs,
// and post tests again. A target that is not the parent gives false here and not an error.
HRESULT VersionStore::canPost(std::string_view childName, std::string_view targetName, bool& can)
{
    can = false;
    VersionInfo child;
    VersionInfo target;
    if (HRESULT hr = findVersion(childName, child); FAILED(hr))
        return hr;
    if (HRESULT hr = findVersion(targetName, target); FAILED(hr))
        return hr;
    can = child.parentName == target.qualifiedName() && target.state == child.baseState && mayWrite(target);
    return S_OK;
}

// Hands the child's state to the parent. No rows are written: as the child's base is the parent's
// state, the child's state already contains what the parent has. With the parent at 12 and the
// child at 15 on base 12, both stand at 15 afterwards and the child's base is 15.
HRESULT VersionStore::post(std::string_view childName, std::string_view targetName)
{
    VersionInfo child;
    VersionInfo target;
    if (HRESULT hr = findChildAndParent(childName, targetName, child, target); FAILED(hr))
        return hr;
    if (!mayWrite(target))
        return fail(E_ACCESSDENIED,
                    "the version " + target.qualifiedName() + " is not writable by " + user());
    if (HRESULT hr = connection_->begin(); FAILED(hr))
        return hr;
    auto run = [&]() -> HRESULT {
        // Parent first, as every writer of the parent locks it.
        if (HRESULT hr = lockVersion(target.id); FAILED(hr))
            return hr;
        if (HRESULT hr = lockVersion(child.id); FAILED(hr))
            return hr;
        if (HRESULT hr = rereadVersions(child, target); FAILED(hr))
            return hr;
        // Tested with both locks held, so the parent cannot move between this test and the update.
        // Going on with another state would drop the parent's newer rows from its view.
        if (target.state != child.baseState)
            return fail(fdo::E_VERSION_NOT_RECONCILED, "the version " + target.qualifiedName() +
                                                           " changed since the reconcile: reconcile again");
        HRESULT hr = connection_->exec("UPDATE gdb_versions SET state_id = $1 WHERE version_id = $2",
                                       {PgParam::integer(child.state), PgParam::integer(target.id)});
        // With its base at the posted state, the child counts as reconciled and has no changes
        // left to post. Otherwise the next reconcile would treat the posted rows as changes of
        // both sides.
        if (SUCCEEDED(hr))
            hr = connection_->exec("UPDATE gdb_versions SET base_state_id = $1 WHERE version_id = $2",
                                   {PgParam::integer(child.state), PgParam::integer(child.id)});
        // A post that moves nothing leaves no entry, so the history holds real changes of the root
        // version.
        if (SUCCEEDED(hr) && target.state != child.state)
            hr = noteDefaultState(target, child.state);
        return hr;
    };
    if (HRESULT hr = run(); FAILED(hr)) {
        (void)connection_->rollback();
        return hr;
    }
    return connection_->commit();
}

// Names the tables whose visible rows differ between the two versions. The comparison has no base,
// so a table changed in the target alone is listed too. Each table's differences are read in full,
// values included, which can take long on large changes.
HRESULT VersionStore::modifiedTables(std::string_view childName, std::string_view targetName,
                                     std::vector<std::string>& names)
{
    names.clear();
    int64_t childState = 0;
    int64_t targetState = 0;
    if (HRESULT hr = stateOfVersion(childName, childState); FAILED(hr))
        return hr;
    if (HRESULT hr = stateOfVersion(targetName, targetState); FAILED(hr))
        return hr;
    std::vector<Table> tables;
    if (HRESULT hr = allTables(tables); FAILED(hr))
        return hr;
    for (const Table& info : tables) {
        std::vector<VersionDifference> changes;
        if (HRESULT hr = differences(childState, targetState, info.name, changes); FAILED(hr))
            return hr;
        if (!changes.empty())
            names.push_back(info.name);
    }
    return S_OK;
}

}  // namespace aoengine
