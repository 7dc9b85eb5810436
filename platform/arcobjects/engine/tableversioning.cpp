// The versioning side of a table of an enterprise geodatabase: its
// registration, where its rows are read and written at the workspace's read
// point, and its differences against the same table in another version.
#include "arcobjects/engine/cursorobject.h"
#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/sqldialect.h"
#include "arcobjects/engine/tableobject.h"
#include "arcobjects/engine/versionobjects.h"
#include "arcobjects/fdoerrors.h"
#include "com/fault.h"

namespace aoengine {

// Decides on each call whether a table's rows come straight from its own table or from the version
// the workspace reads. versionedSource pairs the registered id with the read state and rowSource
// turns that pair into SQL; versionedTarget hands out the layout and editor for writing, and
// versionedInsertSql builds the statement to go with them. Reads and inserts agree on the
// registered columns because both name them through versionedColumn. An empty optional returned
// with S_OK means the table is not versioned, which is not a failure. Differences compares the
// read states of two tables that share one registered id.
HRESULT Table::versionedSource(std::optional<VersionedSource>& out)
{
    out.reset();
    VersionedTables* versioning = workspace_.versioning();
    if (!versioning)
        return S_OK;
    std::optional<VersionedTableLayout> layout;
    // An unregistered table leaves here with S_OK and out still empty; a failed lookup leaves with
    // its error.
    if (HRESULT hr = versioning->registration(*record_, layout); FAILED(hr) || !layout)
        return hr;
    VersionedSource source{layout->id, 0};
    if (HRESULT hr = versioning->readState(source.state); FAILED(hr))
        return hr;
    // Assigned only after the state has been read, so a failure above leaves out empty rather than
    // half filled.
    out = source;
    return S_OK;
}

std::string Table::rowSource(const std::optional<VersionedSource>& source, std::string_view stateParam) const
{
    // The quoted name serves twice: as the whole source of a plain table, and as the alias of the
    // versioned subquery, so that names qualified with the table still resolve.
    const std::string table = quoteIdentifier(record_->sqlTable());
    if (!source)
        return table;
    // The version's rows under the table's own column names, so that where
    // clauses read them as they read the table.
    std::string select;
    for (size_t i = 0; i < record_->fields.size(); ++i) {
        const FieldDef& field = record_->fields[i];
        select += std::string(i ? ", v." : "v.") + versionedColumn(i) + " AS " + quoteIdentifier(field.name);
    }
    // The object ID has its own column, so the c columns number one less than the fields: with
    // five fields, four are asked for.
    return "(SELECT " + select + " FROM (" +
           visibleRowsSql(source->tableId, record_->fields.size() - 1, stateParam) + ") v) AS " + table;
}

// There are three outcomes: an error, S_OK with an empty layout for a plain table, and S_OK with
// both layout and editor set for a versioned one. Callers must test the layout before they use the
// editor.
HRESULT Table::versionedTarget(std::optional<VersionedTableLayout>& layout, VersionEditor*& editor)
{
    layout.reset();
    editor = nullptr;
    VersionedTables* versioning = workspace_.versioning();
    if (!versioning)
        return S_OK;
    if (HRESULT hr = versioning->registration(*record_, layout); FAILED(hr) || !layout)
        return hr;
    return versioning->writeTarget(*record_, editor);
}

// Only the result of looking up the write target matters here; the layout and the editor are
// dropped. A plain table succeeds.
HRESULT Table::beginVersionedEdit()
{
    std::optional<VersionedTableLayout> layout;
    VersionEditor* editor = nullptr;
    return versionedTarget(layout, editor);
}

std::string Table::versionedInsertSql(const VersionedTableLayout& layout) const
{
    // The fields in the order the plain insert binds them, then the state.
    std::string columns;
    // With the object ID first and two more fields, the list reads object_id, c0, c1, state_id.
    for (size_t i = 0; i < record_->fields.size(); ++i)
        columns += versionedColumn(i) + ", ";
    std::string sql =
        "INSERT INTO gdb_adds_" + std::to_string(layout.id) + "(" + columns + "state_id) VALUES(";
    // The loop runs one past the last field, to give state_id its placeholder: three fields make
    // four question marks.
    for (size_t i = 0; i <= record_->fields.size(); ++i)
        sql += i ? ",?" : "?";
    return sql + ")";
}

// The registered column of a field: the fields in order, less the object ID.
std::string Table::versionedColumn(size_t field) const
{
    // Fields behind the object ID move down by one so that the numbers have no gap. With the ID at
    // index 1, fields 0, 1 and 2 become c0, object_id and c1.
    const size_t oid = static_cast<size_t>(record_->oidIndex());
    return field == oid ? "object_id" : "c" + std::to_string(field > oid ? field - 1 : field);
}

HRESULT Table::checkFieldsMayChange()
{
    VersionedTables* versioning = workspace_.versioning();
    if (!versioning)
        return S_OK;
    // Refuses a field change on a registered table, because versionedColumn numbers columns by
    // field position and a moved field would read another column.
    std::optional<VersionedTableLayout> layout;
    if (HRESULT hr = versioning->registration(*record_, layout); FAILED(hr))
        return hr;
    if (layout)
        return fail(fdo::E_INVALID_FIELD,
                    u"The table " + record_->name +
                        u" is registered as versioned: its fields stay as they are.",
                    IID_IClass);
    return S_OK;
}

// IVersionedObject

HRESULT Table::get_Version(IVersion** version)
{
    COM_FAULT_POINT("IVersionedObject::get_Version");
    AOE_CHECK_OUT(version);
    *version = nullptr;
    IVersion* opened = workspace_.versioning() ? workspace_.versioning()->version() : nullptr;
    if (!opened)
        return fail(E_UNEXPECTED, "the workspace of the table's version is closed", IVersionedObject::iid);
    // The caller receives a reference of its own and must release it.
    opened->AddRef();
    *version = opened;
    return S_OK;
}

HRESULT Table::get_IsRegisteredAsVersioned(VARIANT_BOOL* registered)
{
    COM_FAULT_POINT("IVersionedObject::get_IsRegisteredAsVersioned");
    AOE_CHECK_OUT(registered);
    *registered = VARIANT_FALSE;
    std::optional<VersionedTableLayout> layout;
    if (HRESULT hr = workspace_.versioning()->registration(*record_, layout); FAILED(hr))
        return hr;
    *registered = layout ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT Table::RegisterAsVersioned(VARIANT_BOOL registered)
{
    COM_FAULT_POINT("IVersionedObject::RegisterAsVersioned");
    if (HRESULT hr = checkAlive(IVersionedObject::iid); FAILED(hr))
        return hr;
    VersionedTables& versioning = *workspace_.versioning();
    std::optional<VersionedTableLayout> layout;
    if (HRESULT hr = versioning.registration(*record_, layout); FAILED(hr))
        return hr;
    // A table already in the requested state needs no work. Past this point an existing layout
    // means the caller asked to unregister, and no layout means it asked to register.
    if (layout.has_value() == (registered != VARIANT_FALSE))
        return S_OK;
    if (layout)
        return fail(E_NOTIMPL, u"The table " + record_->name + u" stays registered as versioned.",
                    IVersionedObject::iid);
    return versioning.registerDataset(store(), *record_);
}

// IArchivableClass: a versioned table keeps every state DEFAULT had, so
// each past moment can be read.

HRESULT Table::get_IsArchiving(VARIANT_BOOL* archiving)
{
    COM_FAULT_POINT("IArchivableClass::get_IsArchiving");
    return get_IsRegisteredAsVersioned(archiving);
}

// IVersionedTable

HRESULT Table::Differences(ITable* otherTable, esriDifferenceType type, IQueryFilter* filter,
                           IDifferenceCursor** cursor)
{
    COM_FAULT_POINT("IVersionedTable::Differences");
    AOE_CHECK_OUT(cursor);
    *cursor = nullptr;
    if (filter)
        return fail(E_INVALIDARG, "differences are read without a filter", IVersionedTable::iid);
    auto* other = dynamic_cast<Table*>(otherTable);
    std::optional<VersionedSource> mine;
    std::optional<VersionedSource> theirs;
    if (HRESULT hr = versionedSource(mine); FAILED(hr))
        return hr;
    if (other)
        if (HRESULT hr = other->versionedSource(theirs); FAILED(hr))
            return hr;
    // A null otherTable, or one that is not a Table, fails the cast above, leaves theirs empty and
    // is refused here together with unversioned tables.
    if (!mine || !theirs || mine->tableId != theirs->tableId)
        return fail(E_INVALIDARG, u"The other table is not " + record_->name + u" in another version.",
                    IVersionedTable::iid);
    // Rows inserted or updated are this table's rows as its version sees
    // them; a deleted row has none.
    DifferenceRowMaker makeRow = [self = com::Ptr<ITable>(static_cast<ITable*>(this)),
                                  table = this](const VersionDifference& difference, IRow** row) -> HRESULT {
        if (difference.kind == DifferenceKind::Delete)
            return S_OK;
        // The row is read when the maker is called, not when the cursor is made. The maker's self
        // reference keeps the table alive until then.
        com::Ptr<Row> found;
        if (HRESULT hr = table->readRow(difference.objectId, found, fdo::E_ROW_NOT_FOUND); FAILED(hr))
            return hr;
        *row = static_cast<IRow*>(static_cast<IFeature*>(found.Detach()));
        return S_OK;
    };
    // mine has a value only if the workspace had a versioning object, so the pointer is used here
    // without a second test.
    return DifferenceCursorObject::create(workspace_.versioning()->store(), utf8(record_->name), mine->state,
                                          theirs->state, type, std::move(makeRow), cursor);
}

}  // namespace aoengine
