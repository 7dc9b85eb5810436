// One geodatabase row crossing the boundary: when reading it becomes one or
// more host features, when writing it is filled from one host feature and
// stored.  A feature object holds one row at a time (search cursors keep
// theirs for row after row); deleting it releases every ArcObjects
// reference it holds.  The slot order is shared by every feature
// class; the spatial feature continues it.
#pragma once

#include "core/geodbinterface.h"

#include "com/ptr.h"

#include <cstdint>

struct ICursor;
struct IRow;
struct IRowBuffer;
struct ITable;
class IORXFeature;

class IGeodbFeature : public GeodbInterface {
public:
    // Reads the next host feature of this row.
    [[nodiscard]] virtual uint32_t fetchFeature(IORXFeature& feature) = 0;  //  1
    // 1 when the row has produced its last host feature.
    [[nodiscard]] virtual uint32_t isDone() = 0;  //  2
    // Converts the host feature into the attached row or row buffer and
    // stores it.
    [[nodiscard]] virtual uint32_t writeFeature(IORXFeature& feature) = 0;  //  3
    // 1 and the object ID when it is known, else 0.
    [[nodiscard]] virtual uint32_t getOID(int32_t& oid) = 0;                                        //  4
    [[nodiscard]] virtual uint32_t setRowAndTable(com::Ptr<IRow> row, com::Ptr<ITable> table) = 0;  //  5
    // True only for raster features.
    virtual bool isRasterFlag() = 0;                                //  6
    [[nodiscard]] virtual uint32_t setRow(com::Ptr<IRow> row) = 0;  //  7
    [[nodiscard]] virtual uint32_t setRowBuffer(com::Ptr<IRowBuffer> buffer, com::Ptr<ICursor> cursor,
                                                com::Ptr<ITable> table) = 0;  //  8
    [[nodiscard]] virtual uint32_t setRowWithCursor(com::Ptr<IRow> row, com::Ptr<ICursor> cursor,
                                                    com::Ptr<ITable> table) = 0;  //  9
    // Fills the host feature from the row (one part).
    [[nodiscard]] virtual uint32_t readFeature(IORXFeature& feature) = 0;  // 10
    // Decides whether the row is done after a part was read.
    [[nodiscard]] virtual uint32_t finishRead() = 0;  // 11
    [[nodiscard]] virtual uint32_t storeRow() = 0;    // 12
};
