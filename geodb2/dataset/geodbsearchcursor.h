// The reading cursor: wraps the ArcObjects cursor of a search and turns
// each row into host features through the reading feature factory.  A row
// that yields several host features hands the last one out at once and the
// earlier ones on the following calls, last collected first.
#pragma once

#include "core/geodbmessages.h"
#include "dataset/geodbreadingcursor.h"

#include "core/orxobsoletestringimp.h"

#include "com/ptr.h"

#include <cstdint>
#include <memory>
#include <string>

struct ICursor;
struct IFeatureCursor;
struct ITable;
struct IUnknown;
class GeodbNonSpatialFeature;
class GeodbReadPlan;
class GeodbReaderSettings;
class IGeodbFeature;
class IORXLogFile;

// Fetch failures in a row after which a cursor counts as exhausted.
inline constexpr uint32_t kMaxConsecutiveFailures = 100;

// Warns of a failed fetch from a table: once per table and message, or
// every time without settings.
void warnFetchFailure(GeodbReaderSettings* settings, IORXLogFile* log, const std::string& tableName,
                      uint32_t number, HRESULT hr, const std::string& reason);

// A failed fetch whose row the cursor skips.  It ends the read when the
// cursor gives no more rows, and ending the table quietly would lose them:
// a statement stopped at its time limit, or a cursor that failed
// kMaxConsecutiveFailures times in a row; the error is logged and its
// number answered then.  Otherwise it is warned of as warnFetchFailure
// does, and the answer is 0.
[[nodiscard]] uint32_t reportFailedFetch(GeodbReaderSettings* settings, IORXLogFile* log,
                                         const std::string& tableName, HRESULT hr,
                                         uint32_t consecutiveFailures, const std::string& errorText);

// The reading feature object of the dataset kind; with the fallback flag an
// unknown kind gets a row feature, without it 901966 and status 1.
[[nodiscard]] uint32_t createGeodbFeature(IGeodbFeature*& feature, IORXLogFile* log, int32_t datasetKind,
                                          GeodbReaderSettings* settings, uint32_t fallback);

class GeodbSearchCursor final : public GeodbReadingCursor {
public:
    GeodbSearchCursor(IORXLogFile* log, int32_t datasetKind, const IORXString& coordSysName,
                      GeodbReaderSettings* settings);
    ~GeodbSearchCursor() override;

    [[nodiscard]] uint32_t readNextFeatureAndRow(com::Ptr<IRow>& row, IORXFeature& feature, bool& gotFeature,
                                                 bool& endOfData) override;
    // Takes the cursor of a search (ICursor or IFeatureCursor side).
    [[nodiscard]] virtual uint32_t setTableAndCursor(com::Ptr<IUnknown> cursor);

private:
    [[nodiscard]] uint32_t readNextRecord(IORXFeature& feature, bool& gotFeature, bool& endOfData) override;
    [[nodiscard]] uint32_t fetchRow(com::Ptr<IRow>& row, bool& endOfData);
    [[nodiscard]] uint32_t readParts(IGeodbFeature& rowFeature, IORXFeature& feature);
    void applyCoordSys(IGeodbFeature& rowFeature, IORXFeature& feature);
    GeodbReadPlan* readPlanFor(const com::Ptr<IRow>& row);
    // The feature object that reads the next row: the cursor's own for the
    // kinds whose objects read row after row, else one made for the row.
    [[nodiscard]] uint32_t beginRowFeature(IGeodbFeature*& rowFeature, GeodbNonSpatialFeature*& reader);
    void endRowFeature(IGeodbFeature* rowFeature);

    GeodbReaderSettings* settings_;
    IORXLogFile* log_;
    ORXObsoleteStringImp coordSysName_;
    int32_t datasetKind_;
    ORXObsoleteStringImp tableName_;
    com::Ptr<IUnknown> cursor_;
    com::Ptr<IFeatureCursor> featureCursor_;
    com::Ptr<ITable> table_;
    com::Ptr<IRow> currentRow_;
    uint32_t consecutiveFailures_ = 0;
    std::unique_ptr<GeodbReadPlan> readPlan_;
    std::unique_ptr<IGeodbFeature> keptFeature_;
    GeodbNonSpatialFeature* keptReader_ = nullptr;  // keptFeature_ as a row reader
};
