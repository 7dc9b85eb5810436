/*
 * Pulls rows from a feature cursor or a plain table cursor and has a feature object of the dataset
 * kind turn each into host features. readNextRecord is the core: it fetches a row, obtains the
 * feature object, gives it a read plan if it is a row reader, and collects any further features in
 * pending_. Whether featureCursor_ is null decides how rows are fetched, which failures count as
 * the end and whether a coordinate system is set. setTableAndCursor must come before the first
 * read.
 */
#include "dataset/geodbsearchcursor.h"

#include "core/comresult.h"
#include "core/geodbmessages.h"

#include "dataset/geodbkindmakers.h"
#include "dataset/geodbnonspatialfeature.h"
#include "dataset/geodbreadplan.h"
#include "dataset/igeodbfeature.h"

#include "core/geodbformattypes.h"
#include "core/geodbutilitycenter.h"
#include "core/numberconversion.h"
#include "core/numberedmessages.h"
#include "core/readersettings.h"

#include "arcobjects/fdoerrors.h"
#include "arcobjects/row.h"
#include "arcobjects/table.h"
#include "orx/iorxfeature.h"
#include "orx/iorxfeaturevector.h"
#include "orx/iorxlogfile.h"
#include "orx/iorxsession.h"

namespace {

// Fetch failures that mean the cursor has nothing more to give.
constexpr HRESULT kTableCursorExhausted[] = {fdo::E_CURSOR_INVALID, fdo::E_CURSOR_WRONG_TYPE};
constexpr HRESULT kFeatureCursorExhausted[] = {fdo::E_CURSOR_INVALID, static_cast<HRESULT>(0x8004151C),
                                               static_cast<HRESULT>(0x80050199),
                                               static_cast<HRESULT>(0x80041576)};

}  // namespace

uint32_t createGeodbFeature(IGeodbFeature*& feature, IORXLogFile* log, int32_t datasetKind,
                            GeodbReaderSettings* settings, uint32_t fallback)
{
    // Whatever the pointer holds is deleted first, so it must be null or own its object;
    // beginRowFeature nulls it before calling.
    delete feature;
    feature = nullptr;
    if (const auto make = kindMakers(datasetKind).readingFeature) {
        feature = make(log, settings);
        return 0;
    }
    if (fallback) {
        feature = new GeodbNonSpatialFeature(log, settings);
        return 0;
    }
    if (log)
        log->logMessageNum(kUnexpectedObject, kORXError);
    return 1;
}

GeodbSearchCursor::GeodbSearchCursor(IORXLogFile* log, int32_t datasetKind, const IORXString& coordSysName,
                                     GeodbReaderSettings* settings)
    : settings_(settings), log_(log), coordSysName_(coordSysName), datasetKind_(datasetKind)
{
    if (settings)
        tableName_ = settings->currentTableName;
}

GeodbSearchCursor::~GeodbSearchCursor() = default;

uint32_t GeodbSearchCursor::setTableAndCursor(com::Ptr<IUnknown> cursor)
{
    cursor_ = cursor;
    // Stays null when the cursor does not offer IFeatureCursor, which later selects the ICursor
    // path in fetchRow.
    featureCursor_ = cursor;
    return pending_.begin(log_);
}

uint32_t GeodbSearchCursor::readNextFeatureAndRow(com::Ptr<IRow>& row, IORXFeature& feature, bool& gotFeature,
                                                  bool& endOfData)
{
    const uint32_t status = readNextFeature(feature, gotFeature, endOfData);
    // currentRow_ is set from feature cursors only and stays until the next fetch, so further
    // features of one row come with that same row.
    if (!status)
        row = currentRow_;
    return status;
}

void warnFetchFailure(GeodbReaderSettings* settings, IORXLogFile* log, const std::string& tableName,
                      uint32_t number, HRESULT hr, const std::string& reason)
{
    if (!settings) {
        logNumberedMessage(log, kORXWarning, number, tableName, int64ToString(hr), reason);
        return;
    }
    // The key leaves out the HRESULT, so a later failure of the same table under the same message
    // number is not logged, even with another code.
    logNumberedMessageOnce(settings->reportedWarnings, onceKey(tableName, number), log, kORXWarning, number,
                           tableName, int64ToString(hr), reason);
}

uint32_t reportFailedFetch(GeodbReaderSettings* settings, IORXLogFile* log, const std::string& tableName,
                           HRESULT hr, uint32_t consecutiveFailures, const std::string& errorText)
{
    // A time limit ends the read at its first occurrence; other failures are skipped with a
    // warning from the 1st to the 99th in a row, and the 100th ends it.
    if (hr == fdo::E_SQL_TIME_LIMIT || consecutiveFailures >= kMaxConsecutiveFailures)
        return logNumberedMessage(log, kORXError, kRowsNotRead, tableName, int64ToString(hr), errorText);
    warnFetchFailure(settings, log, tableName, kRowFetchFailed, hr, errorText);
    return 0;
}

// The next row, or none: at the end (endOfData set) and after a failure,
// which is warned once per table; a failure that leaves no more rows to
// read fails the read.
uint32_t GeodbSearchCursor::fetchRow(com::Ptr<IRow>& row, bool& endOfData)
{
    HRESULT hr = S_OK;
    if (featureCursor_) {
        // Cleared before the fetch, so that after a failure or at the end the previous row is not
        // taken for the current one.
        currentRow_ = nullptr;
        com::Ptr<IFeature> next;
        hr = featureCursor_->NextFeature(&next);
        if (hr == S_OK) {
            currentRow_ = next;
            row = currentRow_;
        }
    } else {
        com::Ptr<ICursor> cursor(cursor_);
        hr = cursor->NextRow(&row);
    }
    // S_FALSE is a success code, so FAILED would not catch it and the end needs its own test.
    if (hr == S_FALSE) {
        row = nullptr;
        endOfData = true;
        return 0;
    }
    if (FAILED(hr)) {
        row = nullptr;
        const bool exhausted =
            featureCursor_ ? isOneOf(hr, kFeatureCursorExhausted) : isOneOf(hr, kTableCursorExhausted);
        // These codes end the table with a warning and status 0, and do not touch the failure
        // count.
        if (exhausted) {
            warnFetchFailure(settings_, log_, tableName_.str(), kCursorExhausted, hr, "");
            endOfData = true;
            return 0;
        }
        // The row is skipped and the caller asks again, but not for ever.
        const std::string errorText = featureCursor_ ? getComErrorText(featureCursor_, IFeatureCursor::iid)
                                                     : getComErrorText(cursor_, ICursor::iid);
        return reportFailedFetch(settings_, log_, tableName_.str(), hr, ++consecutiveFailures_, errorText);
    }
    // Only an unbroken run counts: 60 failures, one good row and 60 more failures do not reach the
    // limit of 100.
    consecutiveFailures_ = 0;
    return 0;
}

void GeodbSearchCursor::applyCoordSys(IGeodbFeature& rowFeature, IORXFeature& feature)
{
    if (featureCursor_ && !rowFeature.isRasterFlag())
        feature.setCoordSys(coordSysName_.data());
}

uint32_t GeodbSearchCursor::readParts(IGeodbFeature& rowFeature, IORXFeature& feature)
{
    // The row's own feature gets its coordinate system here and its further parts get theirs
    // through the callback, under the same conditions.
    applyCoordSys(rowFeature, feature);
    return pending_.collect(rowFeature, feature, [&](IORXFeature& part) { applyCoordSys(rowFeature, part); });
}

// The plan is made at the first row and made again should a row come with
// another field list.
GeodbReadPlan* GeodbSearchCursor::readPlanFor(const com::Ptr<IRow>& row)
{
    // Without settings or a table there is no plan, and the reader is handed null.
    if (!settings_ || !table_)
        return nullptr;
    if (!readPlan_ || !readPlan_->fits(*row))
        readPlan_ = std::make_unique<GeodbReadPlan>(log_, settings_, row, table_, tableName_.str());
    return readPlan_.get();
}

uint32_t GeodbSearchCursor::beginRowFeature(IGeodbFeature*& rowFeature, GeodbNonSpatialFeature*& reader)
{
    // The kept object is used again without a call to the factory; beginReadingRow pairs with
    // endReadingRow in endRowFeature.
    if (keptFeature_) {
        keptReader_->beginReadingRow();
        rowFeature = keptFeature_.get();
        reader = keptReader_;
        return 0;
    }
    rowFeature = nullptr;
    if (createGeodbFeature(rowFeature, log_, datasetKind_, settings_, 0))
        return 1;
    // Null for a feature object that is no row reader; such an object gets no read plan and is
    // made anew for each row.
    reader = dynamic_cast<GeodbNonSpatialFeature*>(rowFeature);
    // A simple kind's feature object holds nothing of a row once it is
    // read, so one serves every row.
    if (reader && isSimpleKind(datasetKind_)) {
        // keptFeature_ owns the object from here on, and keptReader_ is a second, non-owning
        // pointer to it.
        keptFeature_.reset(rowFeature);
        keptReader_ = reader;
    }
    return 0;
}

void GeodbSearchCursor::endRowFeature(IGeodbFeature* rowFeature)
{
    // The argument must not be null: it would equal an empty keptFeature_ and lead to a call
    // through a null keptReader_. readNextRecord returns before that can happen.
    if (rowFeature == keptFeature_.get())
        keptReader_->endReadingRow();
    else
        delete rowFeature;
}

uint32_t GeodbSearchCursor::readNextRecord(IORXFeature& feature, bool& gotFeature, bool& endOfData)
{
    com::Ptr<IRow> row;
    if (const uint32_t status = fetchRow(row, endOfData))
        return status;
    // Either the end or a skipped row: gotFeature is left as it was, and endOfData tells the two
    // apart.
    if (!row)
        return 0;
    IGeodbFeature* rowFeature = nullptr;
    GeodbNonSpatialFeature* reader = nullptr;
    if (beginRowFeature(rowFeature, reader))
        return 1;
    // Asked of the first row and kept for the rest; it must precede readPlanFor, which makes no
    // plan without a table. If the call gives none, the next row is asked again.
    if (!table_)
        noteComResult(row->get_Table(&table_), log_);
    if (!rowFeature)
        return 0;
    if (reader)
        reader->setReadPlan(readPlanFor(row));
    gotFeature = true;
    uint32_t status = 0;
    // The order matters: the row is bound, then read, then its parts are collected, and the first
    // failing step stops the rest. endRowFeature still runs, so the object is released or readied
    // for the next row either way.
    if (rowFeature->setRowAndTable(row, table_) || rowFeature->fetchFeature(feature) ||
        readParts(*rowFeature, feature))
        status = 1;
    endRowFeature(rowFeature);
    return status;
}
