// Search, update, insert and row-list cursors over one table.
#pragma once

#include "arcobjects/engine/gridindex.h"
#include "arcobjects/engine/rowobject.h"
#include "arcobjects/engine/tableobject.h"
#include "arcobjects/queryfilter.h"
#include "arcobjects/row.h"
#include "com/errorinfo.h"
#include "com/object.h"

#include <optional>
#include <vector>

namespace aoengine {

// What a filter asks for, read through its interfaces.
struct SearchSpec {
    std::u16string whereClause;
    std::vector<int> fields;  // the fields fetched, ascending; all when empty
    bool spatial = false;
    com::Ptr<IGeometry> geometry;
    esriSpatialRelEnum relation = esriSpatialRelIntersects;
    std::u16string relationDescription;
    Envelope envelope;
    std::vector<uint8_t> encodedGeometry;
};

HRESULT readFilter(Table& table, IQueryFilter* filter, SearchSpec& spec);

class Cursor : public com::Object<Cursor, ICursor, IFeatureCursor, ISupportErrorInfo>,
               private RollbackListener {
public:
    enum class Kind { Search, Update, Insert };

    Cursor(Table& table, Kind kind, bool recycling);
    ~Cursor() override;

    HRESULT QueryInterface(REFIID riid, void** out) override;

    // Search and update cursors: the rows the filter selects, in object-ID
    // order.  oids: instead of a filter, these rows in this order.
    HRESULT openSearch(IQueryFilter* filter);
    HRESULT openRows(std::vector<int64_t> oids);
    void setBuffered(bool buffered) { buffered_ = buffered; }

    HRESULT get_Fields(IFields** fields) override;
    HRESULT FindField(BSTR name, LONG* index) override;
    HRESULT NextRow(IRow** row) override;
    HRESULT UpdateRow(IRow* row) override;
    HRESULT DeleteRow() override;
    HRESULT InsertRow(IRowBuffer* buffer, VARIANT* oid) override;
    HRESULT Flush() override;

    HRESULT NextFeature(IFeature** feature) override;
    HRESULT UpdateFeature(IFeature* feature) override;
    HRESULT DeleteFeature() override;
    HRESULT InsertFeature(IFeatureBuffer* buffer, VARIANT* oid) override;

private:
    HRESULT prepareSelect();
    HRESULT fetch(bool& got);
    // The current row read into values; matches: whether it meets the
    // search's shape.
    HRESULT readInto(RowValues& values, bool& matches);
    HRESULT readCurrent(RowValues& values);
    HRESULT matchesSpatially(const RowValues& values, bool& matches);
    HRESULT next(IRow** row);
    HRESULT insert(IRowBuffer* buffer, VARIANT* oid);
    // The buffer as a row of this table, or null for any other buffer.
    Row* ownBuffer(IRowBuffer* buffer);
    HRESULT readForeignBuffer(IRowBuffer* buffer, RowValues& values);
    HRESULT encodeBufferShape(RowValues& values, int shape, const VARIANT& value);
    HRESULT update(IRow* row);
    HRESULT remove();
    HRESULT flushBuffer();
    void workDiscarded() override;

    com::Ptr<ITable> tableRef_;
    Table& table_;
    Kind kind_;
    bool recycling_;
    bool buffered_ = false;
    bool registered_ = false;
    SearchSpec spec_;
    Statement statement_;
    std::vector<int> columns_;  // the field of each selected column after the object ID
    int oidField_ = -1;         // the object ID and shape fields of the selected table
    int shapeField_ = -1;
    std::vector<uint8_t> selected_;  // 1 or 0: the fields the statement reads, for every row
    bool byList_ = false;
    std::vector<int64_t> list_;
    // The state a versioned table's rows are read at.
    std::optional<int64_t> readState_;
    size_t listPosition_ = 0;
    bool done_ = false;
    bool started_ = false;
    // A failed step is final: stepping again would start the statement over.
    HRESULT failure_ = S_OK;
    std::string failureText_;
    com::Ptr<Row> current_;
    // Buffered rows: the first pendingCount_ are waiting; the others keep
    // their storage for the rows to come.
    std::vector<RowValues> pending_;
    size_t pendingCount_ = 0;
    com::Ptr<IRowBuffer> lastBuffer_;
    Row* lastOwnRow_ = nullptr;
};

}  // namespace aoengine
