// One pass over a dataset: the search and difference cursors read, the
// insert and update cursors write.  Operations a kind does not do answer 1
// (applyPendingChanges answers 0).  Each implementation adds its own
// setTableAndCursor after these slots, and the writing cursors createFeature
// after that.
#pragma once

#include "core/geodbinterface.h"

#include "com/ptr.h"

#include <cstdint>

struct IRow;
class IORXFeature;

class IGeodbCursor : public GeodbInterface {
public:
    // Clears both flags, then sets gotFeature when a feature was delivered
    // and endOfData at the end.  Both may stay false (a row was skipped):
    // the caller then asks again.
    [[nodiscard]] virtual uint32_t readNextFeature(IORXFeature& feature, bool& gotFeature,
                                                   bool& endOfData) = 0;  // 1
    // readNextFeature, then the ArcObjects row just read (null when the
    // cursor keeps none).
    [[nodiscard]] virtual uint32_t readNextFeatureAndRow(com::Ptr<IRow>& row, IORXFeature& feature,
                                                         bool& gotFeature,
                                                         bool& endOfData) = 0;  //  2
    [[nodiscard]] virtual uint32_t writeFeature(IORXFeature& feature) = 0;      //  3
    // Stores the rows the cursor has buffered.
    [[nodiscard]] virtual uint32_t flush() = 0;  //  4
    // Ends writing with this cursor.
    [[nodiscard]] virtual uint32_t finish() = 0;  //  5
    // Applies batched updates and deletes.
    [[nodiscard]] virtual uint32_t applyPendingChanges() = 0;  //  6
};
