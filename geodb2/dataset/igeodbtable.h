// The datasets that hold rows: IGeodbDataset plus the cursor factories and
// the row-level queries, continuing the same slot order.
#pragma once

#include "dataset/igeodbdataset.h"

#include "com/types.h"

struct ITable;
class GeodbQuery;
class IGeodbCursor;

class IGeodbTable : public IGeodbDataset {
public:
    // True for feature classes (and their annotation and dimension classes).
    virtual bool isFeatureClass() = 0;  // 16
    // True when the table carries a where clause of its own, which then
    // replaces the reader's where clause for its feature type.
    virtual bool getTableFlag() = 0;                 // 17
    virtual bool hasSubFieldList() = 0;              // 18
    virtual const IORXString& getWhereClause() = 0;  // 19
    // The host coordinate-system name of the dataset's features; empty for
    // a table (called getCoordinateSystem where the table is described).
    virtual const IORXString& getCoordSysName() = 0;  // 20
    // A failed search is a warning: status 0 and a null cursor.  The caller
    // owns the cursor.
    [[nodiscard]] virtual uint32_t createSearchCursor(GeodbQuery& query, VARIANT_BOOL recycling,
                                                      IGeodbCursor*& cursor) = 0;  // 21
    // The name of the feature dataset holding a feature class.
    virtual const IORXString& getAuxiliaryText() = 0;  // 22
    // Makes the insert cursor write through a buffered ArcObjects cursor.
    virtual void setTableFlag() = 0;                                               // 23
    [[nodiscard]] virtual uint32_t createInsertCursor(IGeodbCursor*& cursor) = 0;  // 24
    [[nodiscard]] virtual uint32_t createUpdateCursor(IGeodbCursor*& cursor) = 0;  // 25
    // otherVersion: the same table in the version to compare with.
    [[nodiscard]] virtual uint32_t createDifferenceCursor(IGeodbCursor*& cursor,
                                                          com::Ptr<ITable> otherVersion) = 0;  // 26
};
