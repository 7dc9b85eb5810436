/*
 * Runs an attribute query over one or more tables and hands out its rows one at a time, read-only.
 * The open function checks the table names against the catalog, translates the field list and
 * where clause, prepares the SELECT under a guard, and describes the result columns in a
 * DatasetRecord made for this query. The cursor then owns the statement, and NextRow steps it and
 * reads each value by the type in that record. Once a step has ended or failed, the cursor
 * remembers it and does not step again.
 */
#include "arcobjects/engine/querycursor.h"
#include "arcobjects/queryfilter.h"

#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/fieldobjects.h"
#include "arcobjects/engine/fieldvalue.h"
#include "arcobjects/engine/sqldialect.h"
#include "arcobjects/engine/workspace.h"
#include "arcobjects/fdoerrors.h"
#include "com/fault.h"

#include <cstring>

namespace aoengine {

namespace {

// The type of a result column: the field it comes from when it is a plain
// column of a dataset, else what its declared type says.
FieldDef columnField(Store& store, const Statement& statement, int column)
{
    FieldDef field;
    // The result's own column name is kept even when the type comes from a dataset, so a field POP
    // selected as P appears as P with the type of POP.
    field.name = utf16(statement.columnName(column));
    std::string table, origin;
    // Fails over to the declared type when the column has no origin, its table is not in the
    // catalog, or the record has no such field.
    if (statement.columnOrigin(column, table, origin)) {
        if (auto record = store.catalog().find(utf16(table))) {
            int index = record->findField(utf16(origin));
            if (index >= 0) {
                // A copy, so the new name and the cleared domain do not reach the catalog's
                // record.
                FieldDef found = record->fields[static_cast<size_t>(index)];
                found.name = field.name;
                found.domain.clear();
                return found;
            }
        }
    }
    // The match is exact; any other declared type, including none, gives a string field.
    std::string type = statement.columnDeclaredType(column);
    if (type == "INTEGER")
        field.type = esriFieldTypeInteger;
    else if (type == "REAL")
        field.type = esriFieldTypeDouble;
    else if (type == "BLOB")
        field.type = esriFieldTypeBlob;
    else
        field.type = esriFieldTypeString;
    return field;
}

}  // namespace

HRESULT QueryCursor::open(Workspace& workspace, const std::u16string& subFields, const std::u16string& tables,
                          const std::u16string& whereClause, ICursor** out)
{
    Store& store = workspace.store();
    std::u16string names = trim(tables);
    if (names.empty())
        return fail(E_INVALIDARG, "A query names at least one table.", IID_IQueryDef);
    // The tables are names of datasets, separated by commas.
    std::string from;
    size_t start = 0;
    // The test is "<=" so that the text after the last comma is handled too. For "A,B" the size is
    // 3: the first pass takes A and sets start to 2, the second takes B and sets it to 4, which
    // ends the loop. For "A," a second pass looks up an empty name instead of skipping it.
    while (start <= names.size()) {
        size_t comma = names.find(u',', start);
        if (comma == std::u16string::npos)
            comma = names.size();
        std::u16string name = trim(std::u16string_view(names).substr(start, comma - start));
        start = comma + 1;
        auto record = store.catalog().find(name);
        // A dataset that exists but is not table-like is reported just like a missing one.
        if (!record || !record->isTableLike())
            return fail(fdo::E_TABLE_NOT_FOUND, u"There is no table " + name + u".", IID_IQueryDef);
        // The FROM list is built from the catalog's table names, quoted, and not from the caller's
        // text.
        from += (from.empty() ? "" : ", ") + quoteIdentifier(record->sqlTable());
    }
    std::string fields, where, error;
    std::u16string wanted = trim(subFields);
    if (wanted.empty())
        wanted = u"*";
    // The field list passes through the same translator as the where clause, so both follow one
    // set of syntax rules.
    if (!translateWhereClause(wanted, fields, error))
        return fail(fdo::E_SQL_SYNTAX, u"The field list is not valid: " + utf16(error) + u".", IID_IQueryDef);
    // A blank clause adds no WHERE at all. Otherwise the condition is put in parentheses, with a
    // line break before the closing one, since a line break ends an SQL "--" comment and the
    // parenthesis then still counts.
    if (!trim(whereClause).empty()) {
        std::string translated;
        if (!translateWhereClause(whereClause, translated, error))
            return fail(fdo::E_SQL_SYNTAX, u"The where clause is not valid: " + utf16(error) + u".",
                        IID_IQueryDef);
        where = " WHERE (" + translated + "\n)";
    }
    std::string sql = "SELECT " + fields + " FROM " + from + where;
    StatementGuard guard;
    Statement statement;
    // A success code with an empty statement is refused as well, because the column calls below
    // need a prepared one.
    if (FAILED(store.prepareGuarded(sql, guard, statement)) || !statement)
        return fail(fdo::E_SQL_SYNTAX, "The query is not valid: " + guard.error, IID_IQueryDef);
    // This record exists only for the query and is not entered in the catalog; its name is the
    // whole trimmed table list.
    auto schema = std::make_shared<DatasetRecord>();
    schema->type = esriDTTable;
    schema->name = names;
    int count = statement.columnCount();
    // Two tables that each bring an object ID give 2 here, and both fields then become plain
    // integers, since neither number alone identifies a joined row.
    int oids = 0;
    for (int i = 0; i < count; ++i) {
        schema->fields.push_back(columnField(store, statement, i));
        oids += schema->fields.back().type == esriFieldTypeOID ? 1 : 0;
    }
    // An object ID shows only when the query has exactly one.
    if (oids > 1)
        for (FieldDef& field : schema->fields)
            if (field.type == esriFieldTypeOID)
                field.type = esriFieldTypeInteger;
    // The statement is moved into the cursor, so its columns have to be read before this point.
    auto cursor = com::make<QueryCursor>(workspace, std::move(statement), schema);
    *out = static_cast<ICursor*>(cursor.Detach());
    return S_OK;
}

QueryCursor::QueryCursor(Workspace& workspace, Statement statement, std::shared_ptr<DatasetRecord> schema)
    : workspaceRef_(static_cast<IWorkspace*>(&workspace)), statement_(std::move(statement)),
      schema_(std::move(schema))
{
    // The parameters have been moved from by now, so the body must use the members.
    fields_ = makeFields(*schema_, nullptr, nullptr);
    oidColumn_ = schema_->oidIndex();
}

HRESULT QueryCursor::get_Fields(IFields** fields)
{
    COM_FAULT_POINT("ICursor::get_Fields");
    AOE_CHECK_OUT(fields);
    *fields = fields_.GetInterfacePtr();
    (*fields)->AddRef();
    return S_OK;
}

// Searches the names of the result columns. The call returns S_OK even without a match, so the
// caller has to look at the index, which is negative then.
HRESULT QueryCursor::FindField(BSTR name, LONG* index)
{
    COM_FAULT_POINT("ICursor::FindField");
    AOE_CHECK_OUT(index);
    *index = schema_->findField(view(name));
    return S_OK;
}

HRESULT QueryCursor::NextRow(IRow** row)
{
    COM_FAULT_POINT("ICursor::NextRow");
    AOE_CHECK_OUT(row);
    *row = nullptr;
    // Tested before done_, because a failed step sets both; in the other order a repeated call
    // would return S_FALSE and look like a normal end of the rows.
    if (FAILED(failure_))
        return fail(failure_, failureText_, IID_ICursor);
    if (done_)
        return S_FALSE;
    StepResult rc = statement_.step();
    if (rc == StepResult::Done) {
        done_ = true;
        return S_FALSE;
    }
    if (rc != StepResult::Row) {
        done_ = true;
        // The store's text says what went wrong; a query that ran too long
        // keeps its own code, any other failure is the query's fault.
        HRESULT stepped = statement_.failure("The query failed");
        // Taken straight after failure() has put the store's text on the thread, before another
        // error can replace it; later calls repeat this text.
        failureText_ = errorText();
        failure_ = stepped == fdo::E_SQL_TIME_LIMIT ? fdo::E_SQL_TIME_LIMIT : fdo::E_SQL_SYNTAX;
        return fail(failure_, failureText_, IID_ICursor);
    }
    RowValues values;
    size_t count = schema_->fields.size();
    values.values.assign(count, com::Variant());
    // Every column was selected, so all values count as known, nulls included.
    values.known.assign(count, true);
    for (size_t i = 0; i < count; ++i) {
        // The type is changed on a copy, so the schema and the Fields object still report a
        // geometry field.
        FieldDef field = schema_->fields[i];
        if (field.type == esriFieldTypeGeometry)
            field.type = esriFieldTypeBlob;  // a query shows shapes as their bytes
        // A value that cannot be read fails this call without setting failure_ or done_, so the
        // next call goes on to the following row.
        if (HRESULT hr = readValue(statement_, static_cast<int>(i), field, values.values[i]); FAILED(hr))
            return hr;
    }
    // The row gets an object ID only when the query has exactly one such column and its value was
    // read as a 32-bit integer.
    if (oidColumn_ >= 0 && values.values[static_cast<size_t>(oidColumn_)].vt == VT_I4)
        values.oid = values.values[static_cast<size_t>(oidColumn_)].lVal;
    auto made = com::make<Row>(nullptr, nullptr, schema_, std::move(values), false);
    *row = static_cast<IRow*>(static_cast<IFeature*>(made.Detach()));
    return S_OK;
}

HRESULT QueryCursor::UpdateRow(IRow*)
{
    COM_FAULT_POINT("ICursor::UpdateRow");
    return fail(fdo::E_CURSOR_WRONG_TYPE, "The rows of a query cannot be changed.", IID_ICursor);
}

HRESULT QueryCursor::DeleteRow()
{
    COM_FAULT_POINT("ICursor::DeleteRow");
    return fail(fdo::E_CURSOR_WRONG_TYPE, "The rows of a query cannot be deleted.", IID_ICursor);
}

HRESULT QueryCursor::InsertRow(IRowBuffer*, VARIANT*)
{
    COM_FAULT_POINT("ICursor::InsertRow");
    return fail(fdo::E_CURSOR_WRONG_TYPE, "A query cursor inserts no rows.", IID_ICursor);
}

HRESULT QueryCursor::Flush()
{
    COM_FAULT_POINT("ICursor::Flush");
    // The cursor refuses all changes, so there is nothing pending to write and success is the
    // right answer.
    return S_OK;
}

}  // namespace aoengine
