// The version state model of an enterprise geodatabase, kept in its
// PostgreSQL database.  Every committed edit of a version is a state: rows
// added and rows deleted at that state, per versioned table.  A state sees
// the adds and deletes of its lineage (itself and its ancestors), so states
// never change once committed and readers need no locks.  A version points
// at its current state and at the state of its parent it was last
// reconciled with; the DEFAULT version's past states, with the moment each
// became current, are its archive history, read at historical markers and
// moments.
#pragma once

#include "arcobjects/engine/pgconnection.h"

#include "com/types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace aoengine {

enum class VersionAccess { Private = 0, Public = 1, Protected = 2 };
enum class ConflictDetection { ByObject, ByAttribute };
enum class DifferenceKind { Insert, Update, Delete };
enum class VersionedColumnType { Integer = 0, Real = 1, Text = 2, Bytes = 3 };

struct VersionedColumn {
    std::string name;
    VersionedColumnType type = VersionedColumnType::Text;
};

// One value per column, in the table's column order; null is nullopt.
// Numbers are in the server's text form, bytes as they are.
using FieldValues = std::vector<std::optional<std::string>>;

struct VersionedRow {
    int64_t objectId = 0;
    FieldValues values;
};

struct VersionInfo {
    int64_t id = 0;
    std::string owner;
    std::string name;        // without the owner
    std::string parentName;  // owner-qualified; empty for DEFAULT
    VersionAccess access = VersionAccess::Public;
    std::string description;
    std::string created;  // ISO 8601 text of the server
    int64_t state = 0;
    int64_t baseState = 0;  // the parent's state last reconciled with

    std::string qualifiedName() const { return owner + "." + name; }
};

struct VersionConflict {
    std::string table;
    int64_t objectId = 0;
};

struct VersionDifference {
    DifferenceKind kind = DifferenceKind::Insert;
    int64_t objectId = 0;
    FieldValues values;  // the row of the version read; empty for deletes
};

// Where a registered table keeps its rows: gdb_adds_<id> and
// gdb_deletes_<id>, whose columns c0..cn are the registered columns.
struct VersionedTableLayout {
    int64_t id = 0;
    std::string name;
    std::vector<VersionedColumn> columns;
};

// A name as the store compares names and owners: ASCII letters in lower case.
std::string lowerCaseName(std::string_view name);

// The statement text of the rows of table id that the state given by the
// parameter text stateParam sees: object_id, state_id, then c0..cn (of
// columns columns).
std::string visibleRowsSql(int64_t tableId, size_t columns, std::string_view stateParam);

struct HistoricalMarker {
    std::string name;
    std::string moment;  // ISO 8601 text of the server
};

class VersionStore;

// One unit of work in one version: a new state whose adds and deletes the
// version sees once committed.  The version's row stays locked meanwhile,
// so a second writer of the same version waits (bounded) for this one.
class VersionEditor {
public:
    ~VersionEditor();
    VersionEditor(const VersionEditor&) = delete;
    VersionEditor& operator=(const VersionEditor&) = delete;

    HRESULT insert(std::string_view table, const FieldValues& values, int64_t& objectId);
    HRESULT update(std::string_view table, int64_t objectId, const FieldValues& values);
    HRESULT erase(std::string_view table, int64_t objectId);
    HRESULT read(std::string_view table, std::vector<VersionedRow>& rows);
    // Makes the row the version sees a row added at this edit's state (a
    // copy when an earlier state added it), so that it can be changed in
    // place; found is false when the version has no such row.
    HRESULT own(std::string_view table, int64_t objectId, bool& found);
    // The state this edit adds and deletes rows at.
    int64_t state() const noexcept { return state_; }
    [[nodiscard]] HRESULT commit();
    void abort() noexcept;

private:
    friend class VersionStore;
    VersionEditor(VersionStore& store, VersionInfo version, int64_t state) noexcept
        : store_(store), version_(std::move(version)), state_(state)
    {
    }

    VersionStore& store_;
    VersionInfo version_;
    int64_t state_;
    bool open_ = true;
};

class VersionStore {
public:
    // The name of the version every geodatabase has.
    static constexpr std::string_view kDefaultName = "DEFAULT";
    static constexpr std::string_view kDefaultOwner = "sde";

    // Takes the connection of a database that holds the version state model
    // already; makes nothing (a database without one is refused).
    [[nodiscard]] static HRESULT open(std::unique_ptr<PgConnection> connection,
                                      std::unique_ptr<VersionStore>& out);
    // Takes the connection and makes the system tables and the DEFAULT
    // version when the database has none yet: the creation of a geodatabase.
    [[nodiscard]] static HRESULT create(std::unique_ptr<PgConnection> connection,
                                        std::unique_ptr<VersionStore>& out);
    // The version state model over a connection someone else owns (owner
    // keeps it alive), whose database has it already.
    static HRESULT attach(PgConnection& connection, std::shared_ptr<void> owner,
                          std::unique_ptr<VersionStore>& out);

    PgConnection& connection() noexcept { return *connection_; }
    const std::string& user() const noexcept { return connection_->user(); }

    // Tables and their columns; registering makes the table versioned.
    HRESULT registerTable(std::string_view name, const std::vector<VersionedColumn>& columns);
    // Registers and, in the same transaction, lets fill give the table its
    // first rows (at the first state, which every version sees) on this
    // connection; object IDs then start above highestId.
    using RegistrationFill = std::function<HRESULT(const VersionedTableLayout& layout, int64_t& highestId)>;
    HRESULT registerTable(std::string_view name, const std::vector<VersionedColumn>& columns,
                          const RegistrationFill& fill);
    // The layout of a registered table; nullopt when none has that name.
    HRESULT findTable(std::string_view name, std::optional<VersionedTableLayout>& out);
    // The next object ID of a registered table, unique across versions.
    HRESULT nextObjectId(int64_t tableId, int64_t& objectId);
    HRESULT tableColumns(std::string_view name, std::vector<VersionedColumn>& columns);
    HRESULT tableNames(std::vector<std::string>& names);

    // Versions by name: "owner.name" (the owner without regard to case), or
    // a bare name of the connecting user's, or "DEFAULT".
    HRESULT findVersion(std::string_view name, VersionInfo& out);
    HRESULT versions(std::vector<VersionInfo>& out);
    HRESULT createVersion(std::string_view parent, std::string_view name, VersionAccess access,
                          std::string_view description, VersionInfo& out);
    HRESULT alterVersion(std::string_view name, VersionAccess access, std::string_view description);
    HRESULT deleteVersion(std::string_view name);

    HRESULT beginEdit(std::string_view version, std::unique_ptr<VersionEditor>& out);

    // Reads at a state: of a version, of a historical marker or of the
    // DEFAULT version at a moment.
    HRESULT stateOfVersion(std::string_view version, int64_t& state);
    HRESULT stateAtMoment(std::string_view moment, int64_t& state);
    HRESULT stateOfMarker(std::string_view marker, int64_t& state);
    HRESULT readRows(int64_t state, std::string_view table, std::vector<VersionedRow>& rows);

    HRESULT createHistoricalMarker(std::string_view name, std::string_view moment);
    HRESULT historicalMarkers(std::vector<HistoricalMarker>& out);

    // The rows of table at state that differ from those at otherState:
    // inserts, then updates, then deletes, each by object ID.
    HRESULT differences(int64_t state, int64_t otherState, std::string_view table,
                        std::vector<VersionDifference>& out);

    // Brings the child's parent changes into the child.  With conflicts
    // the child stays as it was and the conflicts are listed.
    HRESULT reconcile(std::string_view child, std::string_view target, ConflictDetection detection,
                      std::vector<VersionConflict>& conflicts);
    // Whether the child is reconciled with the target's current state.
    HRESULT canPost(std::string_view child, std::string_view target, bool& can);
    HRESULT post(std::string_view child, std::string_view target);
    // The tables whose rows differ between the child and the target.
    HRESULT modifiedTables(std::string_view child, std::string_view target, std::vector<std::string>& names);

private:
    friend class VersionEditor;
    struct Table {
        int64_t id = 0;
        std::string name;
        std::vector<VersionedColumn> columns;
        std::string adds;  // quoted names of its adds and deletes tables
        std::string deletes;
    };

    explicit VersionStore(std::unique_ptr<PgConnection> connection) noexcept
        : owned_(std::move(connection)), connection_(owned_.get())
    {
    }
    VersionStore(PgConnection& connection, std::shared_ptr<void> owner) noexcept
        : owner_(std::move(owner)), connection_(&connection)
    {
    }
    HRESULT applySessionSettings();
    HRESULT createSchema();
    HRESULT migrateSchema();
    HRESULT table(std::string_view name, Table& out);
    HRESULT allTables(std::vector<Table>& out);
    // Both versions, when the first is a child of the second.
    HRESULT findChildAndParent(std::string_view childName, std::string_view targetName, VersionInfo& child,
                               VersionInfo& target);
    HRESULT lockVersion(int64_t id);
    // Both versions as stored now, read again once their locks are held.
    HRESULT rereadVersions(VersionInfo& child, VersionInfo& target);
    HRESULT newState(int64_t parent, int64_t& state);
    HRESULT noteDefaultState(const VersionInfo& version, int64_t state);
    HRESULT visibleRow(const Table& table, int64_t state, int64_t objectId, std::optional<int64_t>& addState,
                       FieldValues& values);
    HRESULT addRow(const Table& table, int64_t state, int64_t objectId, const FieldValues& values);
    HRESULT deleteRow(const Table& table, int64_t state, int64_t objectId, int64_t addState);
    // Takes the row the state sees out of it: a row the state added goes
    // from the adds table, an older one is deleted at the state.
    HRESULT removeVisibleRow(const Table& table, int64_t state, int64_t objectId);
    HRESULT changedObjects(const Table& table, int64_t state, int64_t base, std::vector<int64_t>& ids);
    HRESULT reconcileTable(const Table& table, const VersionInfo& child, int64_t target, int64_t merged,
                           ConflictDetection detection, std::vector<VersionConflict>& conflicts);
    bool mayRead(const VersionInfo& version) const;
    bool mayWrite(const VersionInfo& version) const;

    std::unique_ptr<PgConnection> owned_;
    std::shared_ptr<void> owner_;
    PgConnection* connection_;
};

}  // namespace aoengine
