// The reading cursor over the differences of one table between two
// versions: the rows inserted, then updated, then deleted, each a host
// feature tagged with orx_db_operation INSERT, UPDATE or DELETE, so that a
// writer can replay them onto the other version.
#pragma once

#include "dataset/geodbreadingcursor.h"

#include "core/orxobsoletestringimp.h"

#include "arcobjects/version.h"
#include "com/ptr.h"

#include <cstdint>

struct ITable;
class GeodbReaderSettings;
class IGeodbFeature;
class IORXLogFile;

class GeodbDifferenceCursor final : public GeodbReadingCursor {
public:
    GeodbDifferenceCursor(IORXLogFile* log, int32_t datasetKind, const IORXString& coordSysName,
                          GeodbReaderSettings* settings, const IORXString& oidFieldName);
    ~GeodbDifferenceCursor() override;

    [[nodiscard]] uint32_t readNextFeatureAndRow(com::Ptr<IRow>& row, IORXFeature& feature, bool& gotFeature,
                                                 bool& endOfData) override;
    [[nodiscard]] uint32_t setTableAndCursor(com::Ptr<ITable> table, com::Ptr<IDifferenceCursor> inserts,
                                             com::Ptr<IDifferenceCursor> updates,
                                             com::Ptr<IDifferenceCursor> deletes);

private:
    enum class Kind : uint8_t { Insert, Update, Delete };

    [[nodiscard]] uint32_t readNextRecord(IORXFeature& feature, bool& gotFeature, bool& endOfData) override;
    [[nodiscard]] uint32_t convertRow(com::Ptr<IRow> row, IORXFeature& feature, bool& gotFeature);
    void applyCoordSys(IGeodbFeature& rowFeature, IORXFeature& feature);
    const char* operationText() const;

    GeodbReaderSettings* settings_;
    IORXLogFile* log_;
    ORXObsoleteStringImp coordSysName_;
    int32_t datasetKind_;
    ORXObsoleteStringImp oidFieldName_;
    ORXObsoleteStringImp featureTypeName_;
    Kind kind_ = Kind::Insert;
    com::Ptr<IDifferenceCursor> current_;
    com::Ptr<IDifferenceCursor> inserts_, updates_, deletes_;
    com::Ptr<ITable> table_;
    com::Ptr<IUnknown> currentRowFeature_;
    // Failures of Next in a row; so many end the table rather than being
    // asked again for ever.
    uint32_t consecutiveFailures_ = 0;
};
