// The base of the cursors that only read: a row may yield several host
// features, the last handed out at once and the earlier ones waiting in
// `pending_` for the following calls; writing through them is refused.
#pragma once

#include "dataset/geodbpendingparts.h"
#include "dataset/igeodbcursor.h"

#include <cstdint>

class GeodbReadingCursor : public IGeodbCursor {
public:
    [[nodiscard]] uint32_t readNextFeature(IORXFeature& feature, bool& gotFeature, bool& endOfData) final
    {
        gotFeature = false;
        endOfData = false;
        if (pending_.takeNext(feature)) {
            gotFeature = true;
            return 0;
        }
        return readNextRecord(feature, gotFeature, endOfData);
    }
    [[nodiscard]] uint32_t writeFeature(IORXFeature&) final { return 1; }
    [[nodiscard]] uint32_t flush() final { return 1; }
    [[nodiscard]] uint32_t finish() final { return 1; }
    [[nodiscard]] uint32_t applyPendingChanges() final { return 0; }

protected:
    // Reads the cursor's next record into the feature, keeping its further
    // parts in `pending_`.
    [[nodiscard]] virtual uint32_t readNextRecord(IORXFeature& feature, bool& gotFeature,
                                                  bool& endOfData) = 0;

    GeodbPendingParts pending_;
};
