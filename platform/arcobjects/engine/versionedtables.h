// The tables of an enterprise geodatabase as one read point sees them: a
// table registered as versioned reads the rows of the version (or of the
// historical moment) the workspace is bound to, and an edit session of a
// version writes its rows as one new state, committed when the session is
// saved.  Unregistered tables are the engine's plain tables.
#pragma once

#include "arcobjects/engine/catalog.h"
#include "arcobjects/engine/enterpriseconnection.h"
#include "arcobjects/engine/store.h"
#include "arcobjects/engine/versionstore.h"
#include "arcobjects/version.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace aoengine {

// Where a registered table's rows are read from or written to.
struct VersionedSource {
    int64_t tableId = 0;
    int64_t state = 0;
};

// What the tables of one connection are registered as, by lower-case name,
// shared by its read points: a registration made through one is seen by
// all; one made through another connection once the workspace is opened
// again.
using Registrations = std::map<std::string, std::optional<VersionedTableLayout>>;

class VersionedTables {
public:
    // store works on the connection of the datasets' store.
    VersionedTables(std::shared_ptr<VersionStore> store, std::shared_ptr<Registrations> registrations,
                    ReadPointKind kind, std::string version, int64_t historicalState)
        : store_(std::move(store)), registrations_(std::move(registrations)), kind_(kind),
          version_(std::move(version)), historicalState_(historicalState)
    {
    }
    VersionedTables(const VersionedTables&) = delete;
    VersionedTables& operator=(const VersionedTables&) = delete;

    VersionStore& store() noexcept { return *store_; }
    bool historical() const noexcept { return kind_ != ReadPointKind::Version; }

    // The registered table of a dataset: one of that name whose columns are
    // the dataset's fields but its object ID, in order.
    HRESULT registration(const DatasetRecord& record, std::optional<VersionedTableLayout>& out);
    // Makes the dataset a versioned table whose rows every version sees.
    HRESULT registerDataset(Store& datasets, const DatasetRecord& record);
    // The state reads see: the open edit's, else the version's current one,
    // else the historical one.
    HRESULT readState(int64_t& state);
    // Where a row change of the dataset goes: the edit of the session, begun
    // at its first change (before the caller opens a write scope).  Refused
    // outside an edit session and at historical read points.
    HRESULT writeTarget(const DatasetRecord& record, VersionEditor*& editor);
    // Begins the session's edit unless one is open: the version stays
    // locked for other writers from then until the session stops.
    HRESULT beginEdit();

    // The edit session of the version (the workspace checks the calls'
    // order): the edit is saved or discarded when the session stops; an
    // operation is kept or undone when it stops.
    void startEditing() noexcept;
    HRESULT stopEditing(bool save);
    bool editing() const noexcept { return editing_; }
    bool hasEdits() const noexcept { return editor_ != nullptr; }
    HRESULT startEditOperation();
    HRESULT stopEditOperation(bool keep);

    // The version the tables were opened in, while its workspace lives (not
    // owned: the workspace clears it when it goes).
    void setVersion(IVersion* version) noexcept { versionObject_ = version; }
    IVersion* version() const noexcept { return versionObject_; }

private:
    HRESULT operationSavepoint();

    std::shared_ptr<VersionStore> store_;
    std::shared_ptr<Registrations> registrations_;
    ReadPointKind kind_;
    std::string version_;
    int64_t historicalState_;
    IVersion* versionObject_ = nullptr;
    bool editing_ = false;
    bool inOperation_ = false;
    bool savepointSet_ = false;
    // The session's edit; one never saved is discarded when it goes.
    std::unique_ptr<VersionEditor> editor_;
};

}  // namespace aoengine
