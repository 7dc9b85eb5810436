/*
 * Steps through three difference cursors in turn and makes each entry a feature tagged with its
 * operation. setTableAndCursor has to come first; readNextRecord then takes entries from current_,
 * changes to the next cursor when one runs out, and hands entries that have a row to convertRow.
 * kind_ and current_ must move together, because the tag is derived from kind_ and not from the
 * cursor. A deleted entry may have no row, so its feature is first made from the object ID alone.
 */
#include "dataset/geodbdifferencecursor.h"

#include "dataset/geodbsearchcursor.h"
#include "dataset/igeodbfeature.h"

#include "core/comresult.h"
#include "core/geodbmessages.h"
#include "core/geodbutilitycenter.h"
#include "core/numberconversion.h"
#include "core/numberedmessages.h"
#include "core/readersettings.h"

#include "arcobjects/fdoerrors.h"
#include "arcobjects/row.h"
#include "arcobjects/table.h"
#include "com/comerror.h"
#include "orx/iorxfeature.h"
#include "orx/iorxfeaturevector.h"
#include "orx/iorxlogfile.h"
#include "orx/iorxsession.h"

#include <memory>

namespace {

constexpr const char* kOperationAttribute = "orx_db_operation";

}  // namespace

GeodbDifferenceCursor::GeodbDifferenceCursor(IORXLogFile* log, int32_t datasetKind,
                                             const IORXString& coordSysName, GeodbReaderSettings* settings,
                                             const IORXString& oidFieldName)
    : settings_(settings), log_(log), coordSysName_(coordSysName), datasetKind_(datasetKind),
      oidFieldName_(oidFieldName)
{
    // Without settings the feature type name stays empty.
    if (settings)
        featureTypeName_ = settings->currentTableName;
}

GeodbDifferenceCursor::~GeodbDifferenceCursor() = default;

uint32_t GeodbDifferenceCursor::setTableAndCursor(com::Ptr<ITable> table, com::Ptr<IDifferenceCursor> inserts,
                                                  com::Ptr<IDifferenceCursor> updates,
                                                  com::Ptr<IDifferenceCursor> deletes)
{
    table_ = table;
    inserts_ = inserts;
    updates_ = updates;
    deletes_ = deletes;
    // If this fails, current_ is not moved to the new inserts, although the three cursors are
    // already stored.
    if (pending_.begin(log_))
        return 1;
    current_ = inserts_;
    kind_ = Kind::Insert;
    return 0;
}

uint32_t GeodbDifferenceCursor::readNextFeatureAndRow(com::Ptr<IRow>& row, IORXFeature& feature,
                                                      bool& gotFeature, bool& endOfData)
{
    const uint32_t status = readNextFeature(feature, gotFeature, endOfData);
    row = currentRowFeature_;
    return status;
}

uint32_t GeodbDifferenceCursor::readNextRecord(IORXFeature& feature, bool& gotFeature, bool& endOfData)
{
    // Catches a read before setTableAndCursor, or a null inserts cursor. A null updates or deletes
    // cursor is noticed only when the loop below reaches it.
    if (!current_)
        throw com::ComError(E_POINTER);
    LONG objectId = 0;
    com::Ptr<IRow> row;
    HRESULT hr = current_->Next(&objectId, &row);
    // S_FALSE means the cursor has run out. Empty cursors are passed over within one call: with no
    // inserts and no updates, two rounds lead straight to the first delete.
    while (hr == S_FALSE) {
        // Inserts, then updates, then deletes; never back.
        if (kind_ == Kind::Delete) {
            endOfData = true;
            return 0;
        }
        kind_ = kind_ == Kind::Insert ? Kind::Update : Kind::Delete;
        current_ = kind_ == Kind::Update ? updates_ : deletes_;
        if (!current_)
            throw com::ComError(E_POINTER);
        // Cleared so that nothing left from the finished cursor can pass for a row of the next
        // one.
        row = nullptr;
        hr = current_->Next(&objectId, &row);
    }
    if (FAILED(hr)) {
        // These two errors end the whole read with a warning, not just the current kind: if they
        // occur among the inserts, updates and deletes are not read.
        const bool exhausted = hr == fdo::E_CURSOR_INVALID || hr == fdo::E_CURSOR_WRONG_TYPE;
        if (exhausted) {
            warnFetchFailure(settings_, log_, featureTypeName_.str(), kCursorExhausted, hr, "");
            endOfData = true;
            return 0;
        }
        const std::string errorText = getComErrorText(current_, IDifferenceCursor::iid);
        return reportFailedFetch(settings_, log_, featureTypeName_.str(), hr, ++consecutiveFailures_,
                                 errorText);
    }
    // Only failures in a row add up: a failure, a success and another failure report the count as
    // 1 both times.
    consecutiveFailures_ = 0;
    if (kind_ == Kind::Delete) {
        // What a writer needs to delete the row: its table and object ID.
        feature.setFeatureType(featureTypeName_.data());
        feature.setAttributeInt(oidFieldName_.data(), objectId);
        feature.setAttributeInt("geodb_oid", objectId);
        feature.setCoordSys(coordSysName_.data());
        gotFeature = true;
    }
    // Set before the row is looked at, since a delete without a row never reaches applyCoordSys,
    // which sets the tag for converted rows.
    feature.setAttribute(kOperationAttribute, operationText());
    // An inserted or updated entry without a row leaves gotFeature as the caller passed it.
    if (!row)
        return 0;
    return convertRow(row, feature, gotFeature);
}

uint32_t GeodbDifferenceCursor::convertRow(com::Ptr<IRow> row, IORXFeature& feature, bool& gotFeature)
{
    IGeodbFeature* made = nullptr;
    if (createGeodbFeature(made, log_, datasetKind_, settings_, 0))
        return 1;
    // No feature object and no error means the row is passed over, with gotFeature unchanged.
    if (!made)
        return 0;
    std::unique_ptr<IGeodbFeature> rowFeature(made);
    // Dropped before the conversion, so that a failure below does not leave the previous row as
    // the current one.
    currentRowFeature_ = nullptr;
    // A table not supplied to setTableAndCursor is taken from the first converted row and kept for
    // later ones.
    if (!table_)
        noteComResult(row->get_Table(&table_), log_);
    gotFeature = true;
    if (rowFeature->setRowAndTable(row, table_) || rowFeature->fetchFeature(feature))
        return 1;
    // Null when the row has no IFeature interface, as with a plain table row. It must be set
    // before applyCoordSys, which tests it.
    currentRowFeature_ = com::Ptr<IFeature>(row);
    applyCoordSys(*rowFeature, feature);
    return pending_.collect(*rowFeature, feature,
                            [&](IORXFeature& part) { applyCoordSys(*rowFeature, part); });
}

const char* GeodbDifferenceCursor::operationText() const
{
    switch (kind_) {
    case Kind::Update: return "UPDATE";
    case Kind::Delete: return "DELETE";
    case Kind::Insert: break;
    }
    return "INSERT";
}

// Every part of a row carries the operation, so that each replays alone.
void GeodbDifferenceCursor::applyCoordSys(IGeodbFeature& rowFeature, IORXFeature& feature)
{
    // Raster features and rows without IFeature keep the coordinate system that fetching gave
    // them, if any.
    if (currentRowFeature_ && !rowFeature.isRasterFlag())
        feature.setCoordSys(coordSysName_.data());
    feature.setAttribute(kOperationAttribute, operationText());
}
