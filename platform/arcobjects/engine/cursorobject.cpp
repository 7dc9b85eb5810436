/*
 * Reads, updates, deletes and inserts a table's rows through one cursor class. readFilter turns a
 * query filter into a SearchSpec, prepareSelect makes an SQL statement of it, and fetch steps that
 * statement, or runs it once for each object ID in list_, until a row passes the spatial test.
 * columns_ ties the statement's columns to the table's fields, and current_ is the row a deletion
 * acts on. An insert fills a slot of pending_, which is written at once or left for flushBuffer. A
 * search must be opened before rows are fetched.
 */
#include "arcobjects/engine/cursorobject.h"

#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/fieldobjects.h"
#include "arcobjects/engine/fieldvalue.h"
#include "arcobjects/engine/shapeseam.h"
#include "arcobjects/engine/sqldialect.h"
#include "arcobjects/fdoerrors.h"
#include "com/fault.h"

#include <algorithm>
#include <span>
#include <utility>

namespace aoengine {

namespace {

using Base = com::Object<Cursor, ICursor, IFeatureCursor, ISupportErrorInfo>;

// Rows buffered by an insert cursor are written in batches of this size.
constexpr size_t kBufferedRows = 8192;

// Whether only shapes that share a point with the search geometry can meet
// the relation, so that the envelope may narrow the search first.
bool needsIntersection(const SearchSpec& spec)
{
    if (spec.relation != esriSpatialRelRelation)
        return true;
    const std::u16string& pattern = spec.relationDescription;
    // These four places say how the interiors and boundaries of the two shapes meet. "T*F**F***"
    // has a T at place 0 and demands contact; "FF*FF****" demands none at 0, 1, 3 or 4, so shapes
    // that lie apart can pass and the envelope must not rule them out.
    for (size_t position : {0u, 1u, 3u, 4u}) {
        if (position >= pattern.size())
            continue;
        char16_t c = pattern[position];
        if (c == u'T' || c == u't' || c == u'0' || c == u'1' || c == u'2')
            return true;
    }
    return false;
}

}  // namespace

// Fills spec from the filter. An empty spec.fields means every field; otherwise it holds field
// indexes in rising order, which the binary searches here and in prepareSelect rely on. A null
// filter selects all rows.
HRESULT readFilter(Table& table, IQueryFilter* filter, SearchSpec& spec)
{
    const DatasetRecord& record = table.record();
    spec = SearchSpec();
    if (!filter)
        return S_OK;
    com::Bstr where, subFields;
    if (HRESULT hr = filter->get_WhereClause(where.out()); FAILED(hr))
        return hr;
    if (HRESULT hr = filter->get_SubFields(subFields.out()); FAILED(hr))
        return hr;
    spec.whereClause = trim(where.view());
    std::u16string fields = trim(subFields.view());
    if (!fields.empty() && fields != u"*") {
        std::vector<bool> wanted(record.fields.size(), false);
        size_t start = 0;
        // The bound is inclusive so that the text after a last comma is looked at too. "A," gives
        // "A", then an empty name at start 2, which is skipped, and start 3 ends the loop. An
        // asterisk among the names selects every field.
        while (start <= fields.size()) {
            size_t comma = fields.find(u',', start);
            if (comma == std::u16string::npos)
                comma = fields.size();
            std::u16string name = trim(std::u16string_view(fields).substr(start, comma - start));
            start = comma + 1;
            if (name.empty())
                continue;
            if (name == u"*") {
                wanted.assign(wanted.size(), true);
                continue;
            }
            int index = record.findField(name);
            if (index < 0)
                return fail(fdo::E_FIELD_NOT_FOUND,
                            u"There is no field " + name + u" in " + record.name + u".", IID_IQueryFilter);
            wanted[static_cast<size_t>(index)] = true;
        }
        // The object ID is always among the chosen fields, since the statement selects it whether
        // it was asked for or not. The flags are then read in index order, so "C,A" and "A,C,A"
        // give the same sorted list without duplicates.
        int oid = record.oidIndex();
        if (oid >= 0)
            wanted[static_cast<size_t>(oid)] = true;
        for (size_t i = 0; i < wanted.size(); ++i)
            if (wanted[i])
                spec.fields.push_back(static_cast<int>(i));
    }
    com::Ptr<ISpatialFilter> spatial;
    // A filter that is not spatial, or is spatial but has no geometry, is a search by attributes
    // alone and leaves spec.spatial false.
    if (FAILED(filter->QueryInterface(IID_ISpatialFilter, reinterpret_cast<void**>(&spatial))) || !spatial)
        return S_OK;
    IGeometry* geometry = nullptr;
    if (HRESULT hr = spatial->get_Geometry(&geometry); FAILED(hr))
        return hr;
    if (!geometry)
        return S_OK;
    // Attach takes over the reference get_Geometry gave, so it is released with spec even when a
    // later check fails.
    spec.geometry.Attach(geometry);
    if (record.type != esriDTFeatureClass)
        return fail(E_INVALIDARG, u"The table " + record.name + u" has no shapes to search.",
                    IID_ISpatialFilter);
    com::Bstr field, description;
    if (HRESULT hr = spatial->get_SpatialRel(&spec.relation); FAILED(hr))
        return hr;
    if (HRESULT hr = spatial->get_SpatialRelDescription(description.out()); FAILED(hr))
        return hr;
    if (HRESULT hr = spatial->get_GeometryField(field.out()); FAILED(hr))
        return hr;
    if (!field.empty() && !equalsNoCase(field.view(), record.shapeField))
        return fail(fdo::E_FIELD_NOT_FOUND, u"The class has no geometry field " + field.str() + u".",
                    IID_ISpatialFilter);
    if (spec.relation == esriSpatialRelUndefined)
        spec.relation = esriSpatialRelIntersects;
    spec.relationDescription = description.str();
    // The length is checked here because the pattern has one character for each cell of the three
    // by three intersection matrix.
    if (spec.relation == esriSpatialRelRelation && spec.relationDescription.size() != 9)
        return fail(E_INVALIDARG, "A relation description has nine characters.", IID_ISpatialFilter);
    if (HRESULT hr = encodeShape(geometry, spec.encodedGeometry); FAILED(hr))
        return hr;
    // The envelope narrows the search and is compared with each row's, so a geometry that yields
    // none is refused before any SQL is made.
    if (!envelopeOfShape(spec.encodedGeometry.data(), spec.encodedGeometry.size(), spec.envelope))
        return fail(E_INVALIDARG, "The search geometry is empty.", IID_ISpatialFilter);
    spec.spatial = true;
    // matchesSpatially tests the shape bytes of the row that was read. Were the shape left out of
    // a field list, each row would come without bytes and be rejected, so it is added, and the
    // list is sorted again for the binary searches.
    if (!spec.fields.empty()) {
        int shape = record.shapeIndex();
        if (!std::binary_search(spec.fields.begin(), spec.fields.end(), shape)) {
            spec.fields.push_back(shape);
            std::sort(spec.fields.begin(), spec.fields.end());
        }
    }
    return S_OK;
}

Cursor::Cursor(Table& table, Kind kind, bool recycling)
    : tableRef_(static_cast<ITable*>(&table)), table_(table), kind_(kind), recycling_(recycling)
{
    // Only an insert cursor buffers rows that a rollback has to discard, so only it listens.
    // registered_ makes the destructor take back just what was added here.
    if (kind_ == Kind::Insert) {
        table_.store().addRollbackListener(this);
        registered_ = true;
    }
}

Cursor::~Cursor()
{
    if (pendingCount_ > 0) {
        // Rows still buffered are written when the cursor goes.
        com::Ptr<IErrorInfo> keep;
        // GetErrorInfo takes the thread's error object away and SetErrorInfo puts it back, so a
        // flush during release does not replace the error the caller is about to read. The flush's
        // own result is dropped here; a caller who needs it calls Flush before releasing the
        // cursor.
        GetErrorInfo(0, &keep);
        flushBuffer();
        SetErrorInfo(0, keep);
    }
    if (registered_)
        table_.store().removeRollbackListener(this);
}

HRESULT Cursor::QueryInterface(REFIID riid, void** out)
{
    // A cursor on a plain table denies the feature interface although the class implements it, so
    // callers can tell by QueryInterface whether the rows have shapes.
    if (riid == IID_IFeatureCursor && !table_.isFeatureClass()) {
        if (out)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    return Base::QueryInterface(riid, out);
}

void Cursor::workDiscarded()
{
    // The slots stay in pending_ for reuse; a count of zero alone is enough for flushBuffer and
    // the destructor to write nothing.
    pendingCount_ = 0;
}

HRESULT Cursor::openSearch(IQueryFilter* filter)
{
    if (HRESULT hr = readFilter(table_, filter, spec_); FAILED(hr))
        return hr;
    return prepareSelect();
}

HRESULT Cursor::openRows(std::vector<int64_t> oids)
{
    // An empty spec selects every field with no where clause or spatial test. Rows come in the
    // order of the list, an ID listed twice gives its row twice, and an ID without a row is passed
    // over by fetch.
    spec_ = SearchSpec();
    list_ = std::move(oids);
    byList_ = true;
    return prepareSelect();
}

HRESULT Cursor::prepareSelect()
{
    // Builds the statement and, where rows are fetched by ID, the list for it. It runs once for a
    // cursor: list_ is added to, and neither the list position nor the end mark is set back.
    DatasetRecord& record = table_.record();
    int oid = record.oidIndex();
    oidField_ = oid;
    shapeField_ = record.shapeIndex();
    selected_.clear();
    std::string oidName = quoteIdentifier(record.fields[static_cast<size_t>(oid)].name);
    std::string select = "SELECT " + oidName;
    columns_.clear();
    // The object ID is result column 0 and columns_[n] is result column n + 1. With the ID as
    // field 0 and fields 1 and 3 wanted, columns_ is {1, 3}, so result column 2 holds field 3.
    for (size_t i = 0; i < record.fields.size(); ++i) {
        bool wanted = spec_.fields.empty() ||
                      std::binary_search(spec_.fields.begin(), spec_.fields.end(), static_cast<int>(i));
        if (!wanted || static_cast<int>(i) == oid)
            continue;
        select += ", " + quoteIdentifier(record.fields[i].name);
        columns_.push_back(static_cast<int>(i));
    }
    // A versioned table's rows are those its read state sees, bound after
    // the object ID a list statement takes.
    std::optional<VersionedSource> source;
    if (HRESULT hr = table_.versionedSource(source); FAILED(hr))
        return hr;
    readState_ = source ? std::optional<int64_t>(source->state) : std::nullopt;
    auto from = [&](const char* stateParam) { return " FROM " + table_.rowSource(source, stateParam); };
    std::string where;
    // The brackets keep an OR inside the clause when the ID condition is put before it: ID = ?1
    // AND (A = 1 OR B = 2). The line break keeps the closing bracket out of a line comment that
    // might end the clause.
    if (!spec_.whereClause.empty()) {
        std::string translated, error;
        if (!translateWhereClause(spec_.whereClause, translated, error))
            return fail(fdo::E_SQL_SYNTAX, u"The where clause is not valid: " + utf16(error) + u".",
                        IID_IQueryFilter);
        where = "(" + translated + "\n)";
    }

    GridIndex grid(table_.store(), record);
    // The grid indexes a table's own rows, not a version's.
    if (spec_.spatial && !byList_ && !source && needsIntersection(spec_)) {
        // A stale index is rebuilt only when the store already holds the write lock and the table
        // is not in load-only mode, so a search does not take the lock for this. usable() is asked
        // again below, because the rebuild may have failed.
        if (!grid.usable() && record.gridState == DatasetRecord::GridState::Stale &&
            table_.store().holdsWriteLock() && !record.loadOnly) {
            Store::WriteScope scope(table_.store());
            if (SUCCEEDED(scope.begin()) && SUCCEEDED(grid.rebuild()))
                (void)scope.commit();  // a rebuild that fails leaves the index stale
        }
        // Candidates are chosen by envelope only, so the where clause in the statement and
        // matchesSpatially in fetch still decide on each one. Without a usable grid the whole
        // table is walked and the same tests apply.
        if (grid.usable()) {
            if (HRESULT hr = grid.candidates(spec_.envelope, list_); FAILED(hr))
                return hr;
            byList_ = true;
        }
    }
    if (kind_ == Kind::Update && !byList_) {
        // Rows changed while the cursor walks the table must not be met twice:
        // the selected object IDs are taken first.
        Statement ids;
        std::string sql = "SELECT " + oidName + from("?1") + (where.empty() ? "" : " WHERE " + where) +
                          " ORDER BY " + oidName;
        StatementGuard guard;
        if (FAILED(table_.store().prepareGuarded(sql, guard, ids)) || !ids)
            return fail(fdo::E_SQL_SYNTAX, "The where clause is not valid: " + guard.error, IID_IQueryFilter);
        // This statement takes no object ID, so the state is parameter 1 here, while in the
        // statement run by ID it is parameter 2.
        if (readState_)
            ids.bindInt(1, *readState_);
        StepResult rc;
        while ((rc = ids.step()) == StepResult::Row)
            list_.push_back(ids.columnInt(0));
        if (rc != StepResult::Done)
            return ids.failure("The rows cannot be selected");
        byList_ = true;
    }
    // Run by ID, the statement keeps the where clause, so a row that stopped passing it after the
    // IDs were listed is left out. The ID is then ?1 and the state ?2; a walk through the table
    // has only the state, as ?1.
    std::string sql = select + from(byList_ ? "?2" : "?1");
    if (byList_)
        sql += " WHERE " + oidName + " = ?1" + (where.empty() ? "" : " AND " + where);
    else
        sql += (where.empty() ? "" : " WHERE " + where) + " ORDER BY " + oidName;
    StatementGuard guard;
    if (FAILED(table_.store().prepareGuarded(sql, guard, statement_)) || !statement_)
        return fail(fdo::E_SQL_SYNTAX, "The where clause is not valid: " + guard.error, IID_IQueryFilter);
    // For a list, fetch binds both the ID and the state before each run, so nothing is bound here.
    if (readState_ && !byList_)
        statement_.bindInt(1, *readState_);
    return S_OK;
}

HRESULT Cursor::readCurrent(RowValues& values)
{
    DatasetRecord& record = table_.record();
    size_t count = record.fields.size();
    // Refilled in place: a reused row keeps its vectors' storage.
    values.values.resize(count);
    const auto oid = static_cast<size_t>(oidField_);
    const int shape = shapeField_;
    // A column's value is cleared as it is read; only the fields no column
    // reads, and the shape's, are made null here.
    const auto makeNull = [](com::Variant& value) {
        value.clear();
        value.vt = VT_NULL;
    };
    // columns_ leaves out the object ID, so one more than its size equals the field count exactly
    // when every field is read. Then the loop below overwrites all but the ID and the shape; with
    // fewer columns, a reused row could otherwise show values of the row before.
    if (columns_.size() + 1 == count) {
        makeNull(values.values[oid]);
        if (shape >= 0)
            makeNull(values.values[static_cast<size_t>(shape)]);
    } else {
        for (com::Variant& value : values.values)
            makeNull(value);
    }
    // The flags are the same for every row of one select, so they are worked out at the first row
    // and kept until prepareSelect clears them.
    if (selected_.size() != count) {
        selected_.assign(count, false);
        selected_[oid] = true;
        for (int field : columns_)
            if (static_cast<size_t>(field) < count)
                selected_[static_cast<size_t>(field)] = true;
    }
    // Searches without a field list, the most, read every field.
    if (columns_.size() + 1 == count) {
        if (values.known.size() == count)
            std::fill(values.known.begin(), values.known.end(), true);
        else
            values.known.assign(count, true);
    } else {
        // known tells a field that was not selected from one that was read and is null; both hold
        // a null value.
        values.known = selected_;
    }
    values.shapeEncoded = false;
    values.shapeBlob.clear();
    values.oid = statement_.columnInt(0);
    values.values[oid].vt = VT_I4;
    values.values[oid].lVal = static_cast<LONG>(values.oid);
    for (size_t column = 0; column < columns_.size(); ++column) {
        int field = columns_[column];
        int sqlColumn = static_cast<int>(column) + 1;
        // The shape is kept as its stored bytes and its value stays null, so no geometry object is
        // built for a row that the spatial test may reject.
        if (field == shape) {
            values.shapeEncoded = true;
            // A null shape comes as no bytes, as an empty one does.
            std::span<const uint8_t> shape = statement_.columnBlob(sqlColumn);
            values.shapeBlob.assign(shape.begin(), shape.end());
            continue;
        }
        if (HRESULT hr = readValue(statement_, sqlColumn, record.fields[static_cast<size_t>(field)],
                                   values.values[static_cast<size_t>(field)]);
            FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT Cursor::matchesSpatially(const RowValues& values, bool& matches)
{
    matches = true;
    if (!spec_.spatial)
        return S_OK;
    // A row without a shape matches no spatial search, not even a pattern that asks for shapes to
    // lie apart.
    if (values.shapeBlob.empty()) {
        matches = false;
        return S_OK;
    }
    Envelope envelope;
    bool intersecting = envelopeOfShape(values.shapeBlob.data(), values.shapeBlob.size(), envelope) &&
                        envelope.intersects(spec_.envelope);
    // With a search envelope from 0 to 10 in x and a row from 12 to 15, the row is dropped here
    // without the costly exact test. A pattern that allows shapes to lie apart goes on to
    // relateShapes instead.
    if (needsIntersection(spec_) && !intersecting) {
        matches = false;
        return S_OK;
    }
    // For these two relations the envelope test just passed is the whole answer.
    if (spec_.relation == esriSpatialRelEnvelopeIntersects || spec_.relation == esriSpatialRelIndexIntersects)
        return S_OK;
    bool related = false;
    const char16_t* description =
        spec_.relation == esriSpatialRelRelation ? spec_.relationDescription.c_str() : nullptr;
    if (HRESULT hr = relateShapes(spec_.geometry, values.shapeBlob.data(), values.shapeBlob.size(),
                                  spec_.relation, description, related);
        FAILED(hr))
        return hr;
    matches = related;
    return S_OK;
}

HRESULT Cursor::readInto(RowValues& values, bool& matches)
{
    if (HRESULT hr = readCurrent(values); FAILED(hr))
        return hr;
    return matchesSpatially(values, matches);
}

HRESULT Cursor::fetch(bool& got)
{
    got = false;
    // A failed step is remembered and reported again by each later call, with its text, so a
    // caller who goes on cannot mistake the failure for the end of the rows.
    if (FAILED(failure_))
        return fail(failure_, failureText_, IID_ICursor);
    while (!done_) {
        StepResult rc;
        if (byList_) {
            if (listPosition_ >= list_.size()) {
                done_ = true;
                break;
            }
            // One statement serves the whole list, so it is reset before the next ID is bound. The
            // position moves on before the step, so a row that is gone or filtered out cannot be
            // tried again.
            statement_.reset();
            statement_.bindInt(1, list_[listPosition_++]);
            if (readState_)
                statement_.bindInt(2, *readState_);
            rc = statement_.step();
            if (rc == StepResult::Done)
                continue;  // the row is gone or does not pass the where clause
        } else {
            rc = statement_.step();
            if (rc == StepResult::Done) {
                done_ = true;
                break;
            }
        }
        if (rc != StepResult::Row) {
            done_ = true;
            current_ = nullptr;
            failure_ = statement_.failure("The next row cannot be read");
            failureText_ = errorText();
            return failure_;
        }
        // The row of the last fetch is refilled when no one else can see it
        // change: only this cursor holds it, or, recycling, the caller too.
        Row* reused =
            current_ && current_->refCount() <= (recycling_ ? 2u : 1u) ? current_.GetInterfacePtr() : nullptr;
        bool matches = true;
        // Without recycling, a row the caller still holds counts 2, over the limit of 1, so a new
        // row is made and the caller's keeps its values. With recycling that same row is refilled,
        // unless a third reference is held.
        if (reused) {
            if (HRESULT hr = readInto(reused->values(), matches); FAILED(hr))
                return hr;
        } else {
            RowValues fresh;
            if (HRESULT hr = readInto(fresh, matches); FAILED(hr))
                return hr;
            // A row object is made only for values that pass. A reused row that fails the test is
            // simply refilled on the next round.
            if (matches)
                current_ = table_.makeRow(std::move(fresh), false);
        }
        if (!matches)
            continue;
        got = true;
        return S_OK;
    }
    // At the end the cursor stands on no row, so a deletion after the last fetch is refused.
    current_ = nullptr;
    return S_OK;
}

HRESULT Cursor::next(IRow** row)
{
    AOE_CHECK_OUT(row);
    *row = nullptr;
    if (kind_ == Kind::Insert)
        return fail(fdo::E_CURSOR_WRONG_TYPE, "An insert cursor gives no rows.", IID_ICursor);
    if (HRESULT hr = table_.checkAlive(IID_ICursor); FAILED(hr))
        return hr;
    bool got = false;
    if (HRESULT hr = fetch(got); FAILED(hr))
        return hr;
    // The end of the rows is S_FALSE with a null row, which is a success code: callers must
    // compare with S_OK rather than use SUCCEEDED. Otherwise the caller gets a reference of its
    // own beside the cursor's.
    if (!got)
        return S_FALSE;
    *row = static_cast<IRow*>(static_cast<IFeature*>(current_.GetInterfacePtr()));
    (*row)->AddRef();
    return S_OK;
}

HRESULT Cursor::update(IRow* row)
{
    if (kind_ != Kind::Update)
        return fail(fdo::E_CURSOR_WRONG_TYPE, "Only an update cursor updates rows.", IID_ICursor);
    // A null row fails the cast and is refused like a foreign one. Any row of this table is
    // accepted, not only the one the cursor stands on.
    auto* own = dynamic_cast<Row*>(row);
    if (!own || own->owner() != &table_)
        return fail(E_INVALIDARG, "The row is not of this cursor's table.", IID_ICursor);
    return table_.updateRow(own->values());
}

HRESULT Cursor::remove()
{
    if (kind_ != Kind::Update)
        return fail(fdo::E_CURSOR_WRONG_TYPE, "Only an update cursor deletes rows.", IID_ICursor);
    if (!current_)
        return fail(fdo::E_CURSOR_INVALID, "The cursor stands on no row.", IID_ICursor);
    return table_.deleteRow(current_->values().oid);
}

namespace {

// Copies a buffer's values into a kept row of the same fields, but for the
// shape field's (shape < 0: none), which is encoded instead.
HRESULT copyValues(const std::vector<com::Variant>& from, std::vector<com::Variant>& to, int shape)
{
    if (to.size() != from.size())
        to.resize(from.size());
    // Walked by pointer: the calls below change neither list, and the
    // sizes are not read again for every value.
    const com::Variant* source = from.data();
    com::Variant* target = to.data();
    const size_t count = from.size();
    for (size_t i = 0; i < count; ++i) {
        // With shape -1 no index is equal, so every value is copied.
        if (static_cast<int>(i) == shape)
            continue;
        // Numbers and dates over values that own nothing, most of a row,
        // are copied here: a call would cost more than the copy.
        if (com::ownsNothing(source[i].vt) && com::ownsNothing(target[i].vt)) {
            static_cast<VARIANT&>(target[i]) = source[i];
            continue;
        }
        // Strings, objects and other values that own something, on either side, go through
        // assignValue; a plain copy would share or lose what they own.
        if (HRESULT hr = assignValue(target[i], source[i]); FAILED(hr))
            return hr;
    }
    return S_OK;
}

}  // namespace

Row* Cursor::ownBuffer(IRowBuffer* buffer)
{
    // Callers insert one buffer row after row: it is looked at once.
    if (buffer != lastBuffer_.GetInterfacePtr()) {
        // The reference held here keeps the buffer alive, so its address cannot come to mean
        // another object while lastOwnRow_ is remembered for it. A null result is remembered as
        // well.
        lastBuffer_ = buffer;
        auto* row = dynamic_cast<Row*>(buffer);
        lastOwnRow_ = row && row->owner() == &table_ ? row : nullptr;
    }
    return lastOwnRow_;
}

HRESULT Cursor::readForeignBuffer(IRowBuffer* buffer, RowValues& values)
{
    // A buffer of another table or implementation: its values by name.
    DatasetRecord& record = table_.record();
    // Defaults come first, so fields the buffer does not have, or that are skipped below, still
    // hold a value to store.
    if (HRESULT hr = table_.initDefaults(values, true); FAILED(hr))
        return hr;
    com::Ptr<IFields> fields;
    if (HRESULT hr = buffer->get_Fields(&fields); FAILED(hr))
        return hr;
    LONG count = 0;
    if (HRESULT hr = fields->get_FieldCount(&count); FAILED(hr))
        return hr;
    for (LONG i = 0; i < count; ++i) {
        com::Ptr<IField> field;
        com::Bstr name;
        if (FAILED(fields->get_Field(i, &field)) || FAILED(field->get_Name(name.out())))
            continue;
        int index = record.findField(name.view());
        // Names this table lacks are passed over without error, and object IDs are skipped because
        // insert assigns a new one. A value that cannot be converted to its field, however, fails
        // the insert.
        if (index < 0 || record.fields[static_cast<size_t>(index)].type == esriFieldTypeOID)
            continue;
        com::Variant value;
        if (HRESULT hr = buffer->get_Value(i, &value); FAILED(hr))
            return hr;
        const FieldDef& target = record.fields[static_cast<size_t>(index)];
        if (target.type == esriFieldTypeGlobalID && !target.editable)
            continue;
        if (HRESULT hr = coerceValue(target, value, values.values[static_cast<size_t>(index)]); FAILED(hr))
            return hr;
        values.known[static_cast<size_t>(index)] = true;
    }
    return S_OK;
}

HRESULT Cursor::encodeBufferShape(RowValues& values, int shape, const VARIANT& value)
{
    // A buffer whose shape is already bytes needs no work, as insert has copied them. Otherwise a
    // geometry is encoded, and any other value, null included, is stored as no bytes.
    if (values.shapeEncoded)
        return S_OK;
    // The shape is taken as it is now; the caller may change its object for
    // the next row.
    if (value.vt == VT_UNKNOWN && value.punkVal) {
        com::Ptr<IGeometry> geometry;
        if (FAILED(queryOut(value.punkVal, IID_IGeometry, &geometry)) || !geometry)
            return fail(fdo::E_SHAPE_TYPE_MISMATCH, "The shape is no geometry.", IID_ICursor);
        if (HRESULT hr = encodeShape(geometry, values.shapeBlob); FAILED(hr))
            return hr;
    } else {
        values.shapeBlob.clear();
    }
    values.shapeEncoded = true;
    // The kept row's shape value is mostly the null of the row before.
    com::Variant& held = values.values[static_cast<size_t>(shape)];
    if (held.vt != VT_NULL)
        held = com::Variant::null();
    return S_OK;
}

HRESULT Cursor::insert(IRowBuffer* buffer, VARIANT* oid)
{
    if (kind_ != Kind::Insert)
        return fail(fdo::E_CURSOR_WRONG_TYPE, "Only an insert cursor inserts rows.", IID_ICursor);
    if (HRESULT hr = table_.checkAlive(IID_ICursor); FAILED(hr))
        return hr;
    if (!buffer)
        return fail(E_POINTER, "There is no row buffer.", IID_ICursor);
    // The row is filled in the buffer's next kept slot, whose storage the
    // rows before it left behind.
    if (pendingCount_ == pending_.size())
        pending_.emplace_back();
    // The slot counts only once pendingCount_ is raised, so an insert that fails before that
    // leaves it to be overwritten by the next. An unbuffered cursor never raises the count and
    // uses slot 0 for each row.
    RowValues& values = pending_[pendingCount_];
    Row* own = ownBuffer(buffer);
    const int shape = table_.record().shapeIndex();
    if (own) {
        const RowValues& from = own->values();
        if (HRESULT hr = copyValues(from.values, values.values, shape); FAILED(hr))
            return fail(hr, "The buffer's values cannot be copied.", IID_ICursor);
        // Which values the buffer was given is not copied: an inserted row
        // stores every field.
        values.shapeBlob = from.shapeBlob;
        values.shapeEncoded = from.shapeEncoded;
        if (shape >= 0)
            if (HRESULT hr = encodeBufferShape(values, shape, from.values[static_cast<size_t>(shape)]);
                FAILED(hr))
                return hr;
    } else {
        values.shapeBlob.clear();
        values.shapeEncoded = false;
        if (HRESULT hr = readForeignBuffer(buffer, values); FAILED(hr))
            return hr;
        if (shape >= 0)
            if (HRESULT hr = encodeBufferShape(values, shape, values.values[static_cast<size_t>(shape)]);
                FAILED(hr))
                return hr;
    }
    // The ID is assigned before the row is written, so the caller can be told it while the row
    // still waits in the buffer.
    if (HRESULT hr = table_.assignOid(values.oid); FAILED(hr))
        return hr;
    int64_t assigned = values.oid;
    // The buffer knows the feature it was stored as, so that a network
    // feature can be connected after its insertion.
    if (own)
        own->values().oid = assigned;
    if (!buffered_) {
        if (HRESULT hr = table_.insertRow(values); FAILED(hr))
            return hr;
    } else if (++pendingCount_ >= kBufferedRows) {
        // The insert that brings the count from 8191 to 8192 writes the whole batch. An error it
        // returns may therefore concern a row inserted earlier, and the caller then gets no ID.
        if (HRESULT hr = flushBuffer(); FAILED(hr))
            return hr;
    }
    if (oid) {
        // VariantInit frees nothing, so the caller's variant must not own a value when it is
        // passed in. A null oid is allowed.
        VariantInit(oid);
        oid->vt = VT_I4;
        oid->lVal = static_cast<LONG>(assigned);
    }
    return S_OK;
}

HRESULT Cursor::flushBuffer()
{
    // The rows' storage stays for the rows buffered next.
    const size_t count = std::exchange(pendingCount_, 0);
    if (count == 0)
        return S_OK;
    // pending_ can be longer than the batch: after a full batch it keeps 8192 slots, and if ten
    // rows follow, only the first ten may be written.
    std::span<RowValues> rows(pending_.data(), count);
    Store::WriteScope scope(table_.store());
    if (HRESULT hr = scope.begin(); FAILED(hr))
        return hr;
    InsertRefusals refused;
    if (HRESULT hr = table_.insertMany(rows, refused); FAILED(hr))
        return hr;
    // Refused rows do not fail insertMany, so the commit comes before they are reported and the
    // accepted rows are stored. With 3 rows refused out of 8192, the call fails with a text
    // beginning "3 of 8192" although the transaction was committed.
    if (HRESULT hr = scope.commit(); FAILED(hr))
        return hr;
    if (refused.count)
        return fail(refused.first,
                    utf16(std::to_string(refused.count)) + u" of " + utf16(std::to_string(count)) +
                        u" buffered rows could not be written; the first: " + refused.firstText,
                    IID_ICursor);
    return S_OK;
}

HRESULT Cursor::get_Fields(IFields** fields)
{
    COM_FAULT_POINT("ICursor::get_Fields");
    AOE_CHECK_OUT(fields);
    *fields = table_.fieldsObject().Detach();
    return S_OK;
}

HRESULT Cursor::FindField(BSTR name, LONG* index)
{
    COM_FAULT_POINT("ICursor::FindField");
    // An unknown name is no error here: the call succeeds and the index is negative.
    AOE_CHECK_OUT(index);
    *index = table_.record().findField(view(name));
    return S_OK;
}

HRESULT Cursor::NextRow(IRow** row)
{
    COM_FAULT_POINT("ICursor::NextRow");
    return next(row);
}

HRESULT Cursor::UpdateRow(IRow* row)
{
    COM_FAULT_POINT("ICursor::UpdateRow");
    return update(row);
}

HRESULT Cursor::DeleteRow()
{
    COM_FAULT_POINT("ICursor::DeleteRow");
    return remove();
}

HRESULT Cursor::InsertRow(IRowBuffer* buffer, VARIANT* oid)
{
    COM_FAULT_POINT("ICursor::InsertRow");
    return insert(buffer, oid);
}

HRESULT Cursor::Flush()
{
    COM_FAULT_POINT("ICursor::Flush");
    // Search and update cursors buffer nothing, so for them this succeeds without doing anything.
    if (kind_ != Kind::Insert)
        return S_OK;
    return flushBuffer();
}

HRESULT Cursor::NextFeature(IFeature** feature)
{
    COM_FAULT_POINT("IFeatureCursor::NextFeature");
    AOE_CHECK_OUT(feature);
    *feature = nullptr;
    // The reference next adds through row is the one the caller receives as the feature, so row is
    // not released here. S_FALSE at the end is passed on with the feature left null.
    IRow* row = nullptr;
    HRESULT hr = next(&row);
    if (hr != S_OK)
        return hr;
    // The row handed out is the cursor's current one.
    *feature = static_cast<IFeature*>(current_.GetInterfacePtr());
    return S_OK;
}

HRESULT Cursor::UpdateFeature(IFeature* feature)
{
    COM_FAULT_POINT("IFeatureCursor::UpdateFeature");
    return update(feature);
}

HRESULT Cursor::DeleteFeature()
{
    COM_FAULT_POINT("IFeatureCursor::DeleteFeature");
    return remove();
}

HRESULT Cursor::InsertFeature(IFeatureBuffer* buffer, VARIANT* oid)
{
    COM_FAULT_POINT("IFeatureCursor::InsertFeature");
    return insert(buffer, oid);
}

}  // namespace aoengine
