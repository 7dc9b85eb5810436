/*
 * Connects datasets to the store that keeps their rows by version state, and runs the edit session
 * of one version. Registration copies a table's present rows into state 0, and later lookups go
 * through a cache keyed by lower-case name. Edits start lazily: startEditing only sets a flag, and
 * the first writeTarget creates the editor. An edit operation is a savepoint on the store's
 * connection, set when the operation starts or, if no editor exists yet, when the editor does.
 * Stopping the session commits or aborts the editor and clears the operation's state.
 */
#include "arcobjects/engine/versionedtables.h"

#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/fieldvalue.h"
#include "arcobjects/engine/sqldialect.h"
#include "arcobjects/fdoerrors.h"
#include "arcobjects/table.h"

#include <string_view>

namespace aoengine {

namespace {

constexpr const char* kEditOperationSavepoint = "gdb_version_operation";

// The store's column types: the registered columns keep the values as the
// dataset's own table does.
VersionedColumnType columnTypeOf(esriFieldType type)
{
    // Going through the SQL type keeps this mapping in step with sqlTypeOf; whatever is not
    // integer, real or blob is stored as text.
    const std::string_view sqlType = sqlTypeOf(type);
    if (sqlType == "INTEGER")
        return VersionedColumnType::Integer;
    if (sqlType == "REAL")
        return VersionedColumnType::Real;
    if (sqlType == "BLOB")
        return VersionedColumnType::Bytes;
    return VersionedColumnType::Text;
}

// The object id is left out because the store holds it in a column of its own. The order of the
// result matters: registerDataset numbers its columns c0, c1 and so on in the same field order.
std::vector<VersionedColumn> columnsOf(const DatasetRecord& record)
{
    std::vector<VersionedColumn> columns;
    for (const FieldDef& field : record.fields)
        if (field.type != esriFieldTypeOID)
            columns.push_back({utf8(field.name), columnTypeOf(field.type)});
    return columns;
}

// Order and type must agree, while names are compared without regard to case.
bool sameColumns(const std::vector<VersionedColumn>& registered, const std::vector<VersionedColumn>& dataset)
{
    if (registered.size() != dataset.size())
        return false;
    for (size_t i = 0; i < registered.size(); ++i)
        if (lowerCaseName(registered[i].name) != lowerCaseName(dataset[i].name) ||
            registered[i].type != dataset[i].type)
            return false;
    return true;
}

}  // namespace

// Success with an empty result means the dataset is not versioned, which includes datasets without
// an object id field.
HRESULT VersionedTables::registration(const DatasetRecord& record, std::optional<VersionedTableLayout>& out)
{
    out.reset();
    if (!record.isTableLike() || record.oidIndex() < 0)
        return S_OK;
    const std::string name = utf8(record.name);
    const std::string key = lowerCaseName(name);
    auto it = registrations_->find(key);
    if (it == registrations_->end()) {
        std::optional<VersionedTableLayout> found;
        if (HRESULT hr = store_->findTable(name, found); FAILED(hr))
            return hr;
        // A table that was not found is cached too, as an empty entry, so repeated lookups do not
        // return to the store.
        it = registrations_->emplace(key, std::move(found)).first;
    }
    // Compared on every call, not just when the entry is cached, because the record's fields may
    // differ from the registered ones; a mismatch counts as not registered.
    if (it->second && sameColumns(it->second->columns, columnsOf(record)))
        out = it->second;
    return S_OK;
}

HRESULT VersionedTables::registerDataset(Store& datasets, const DatasetRecord& record)
{
    if (historical())
        return fail(E_ACCESSDENIED, "a historical version is read only", IVersionedObject::iid);
    // Registering commits a transaction of its own on the connection.
    if (editor_ || store_->connection().inTransaction())
        return fail(fdo::E_TRANSACTION_OPEN,
                    "a table is registered as versioned outside edits and transactions",
                    IVersionedObject::iid);
    if (!record.isTableLike() || record.oidIndex() < 0)
        return fail(E_INVALIDARG, u"The dataset " + record.name + u" has no rows of its own to version.",
                    IVersionedObject::iid);
    const std::string base = quoteIdentifier(record.sqlTable());
    const std::string oid = quoteIdentifier(record.fields[static_cast<size_t>(record.oidIndex())].name);
    // The table's rows as they are become rows of the first state, which
    // every version and every later moment sees.
    auto fill = [&](const VersionedTableLayout& layout, int64_t& highest) -> HRESULT {
        // The target and source lists grow together, so each field lands in its numbered column.
        // With an id field and the fields NAME and AREA, NAME goes to c0 and AREA to c1.
        std::string target = "INSERT INTO gdb_adds_" + std::to_string(layout.id) + "(state_id, object_id";
        std::string source = "SELECT 0, " + oid;
        size_t column = 0;
        for (const FieldDef& field : record.fields) {
            if (field.type == esriFieldTypeOID)
                continue;
            target += ", c" + std::to_string(column++);
            source += ", " + quoteIdentifier(field.name);
        }
        if (HRESULT hr = datasets.exec(target + ") " + source + " FROM " + base); FAILED(hr))
            return hr;
        Statement top;
        if (HRESULT hr = datasets.prepare("SELECT max(" + oid + ") FROM " + base, top); FAILED(hr))
            return hr;
        // Over an empty table max() still returns one row, holding null, and the highest id is
        // then 0.
        highest = top.step() == StepResult::Row && !top.isNull(0) ? top.columnInt(0) : 0;
        // The issued key can exceed the largest id present: with rows up to 7 but keys issued up
        // to 9, the result is 9.
        highest = std::max(highest, datasets.highestIssuedKey(record.sqlTable()));
        return S_OK;
    };
    if (HRESULT hr = store_->registerTable(utf8(record.name), columnsOf(record), fill); FAILED(hr))
        return hr;
    // Drops the cached answer, which may say the table is not registered, so that the next lookup
    // asks the store again.
    registrations_->erase(lowerCaseName(utf8(record.name)));
    return S_OK;
}

HRESULT VersionedTables::readState(int64_t& state)
{
    // An open editor comes first, so that reads within the session see its own edits. Without one,
    // the state is fixed for a historical version and looked up afresh for any other.
    if (editor_) {
        state = editor_->state();
        return S_OK;
    }
    if (historical()) {
        state = historicalState_;
        return S_OK;
    }
    return store_->stateOfVersion(version_, state);
}

HRESULT VersionedTables::beginEdit()
{
    if (editor_)
        return S_OK;
    if (HRESULT hr = store_->beginEdit(version_, editor_); FAILED(hr))
        return hr;
    // An operation that started before the editor existed has no savepoint yet, so it is set here,
    // ahead of the first write.
    return inOperation_ ? operationSavepoint() : S_OK;
}

// An operation is undone to where it began, or, when the session's edit
// began inside it, to where the edit began.
HRESULT VersionedTables::operationSavepoint()
{
    if (HRESULT hr = store_->connection().exec(std::string("SAVEPOINT ") + kEditOperationSavepoint);
        FAILED(hr))
        return hr;
    savepointSet_ = true;
    return S_OK;
}

// The editor handed out is borrowed: it belongs to this object and must not be used after
// stopEditing.
HRESULT VersionedTables::writeTarget(const DatasetRecord& record, VersionEditor*& editor)
{
    editor = nullptr;
    if (historical())
        return fail(E_ACCESSDENIED, "a historical version is read only", IID_ITable);
    if (!editing_)
        return fail(fdo::E_VERSIONED_EDIT_REQUIRED,
                    u"The table " + record.name +
                        u" is registered as versioned: it is edited in an edit session.",
                    IID_ITable);
    if (HRESULT hr = beginEdit(); FAILED(hr))
        return hr;
    editor = editor_.get();
    return S_OK;
}

void VersionedTables::startEditing() noexcept
{
    editing_ = true;
}

HRESULT VersionedTables::stopEditing(bool save)
{
    editing_ = false;
    inOperation_ = false;
    savepointSet_ = false;
    if (!editor_)
        return S_OK;
    // Ownership leaves the member before the commit or abort, so the session is over whatever the
    // result.
    std::unique_ptr<VersionEditor> editor = std::move(editor_);
    if (!save) {
        editor->abort();
        return S_OK;
    }
    return editor->commit();  // a failed commit has discarded the edit
}

HRESULT VersionedTables::startEditOperation()
{
    inOperation_ = true;
    // Cleared first, so that if the savepoint cannot be set, or is not due yet, stopEditOperation
    // sends no SQL for it.
    savepointSet_ = false;
    return editor_ ? operationSavepoint() : S_OK;
}

HRESULT VersionedTables::stopEditOperation(bool keep)
{
    // Despite its name, this flag says that a savepoint exists to be closed, whether by keeping or
    // undoing the work. An operation without any write has none and ends without touching the
    // connection.
    const bool undo = inOperation_ && savepointSet_ && editor_;
    inOperation_ = false;
    savepointSet_ = false;
    if (!undo)
        return S_OK;
    // Neither statement commits the edit: kept changes still wait for stopEditing, and a rollback
    // leaves the editor open for further operations.
    return store_->connection().exec(std::string(keep ? "RELEASE SAVEPOINT " : "ROLLBACK TO SAVEPOINT ") +
                                     kEditOperationSavepoint);
}

}  // namespace aoengine
