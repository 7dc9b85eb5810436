// GeodbUpdateCursor: the writing cursor of features that change or remove
// existing rows.  Each feature names its rows through a where clause (the
// where-builder clause, its orx_where attribute, the table's update key
// columns or the object ID); every row the clause selects is updated from
// the feature or deleted.  Deletes may be collected into one clause and run
// in batches.
#pragma once

#include "core/geodbmessages.h"

#include "dataset/geodbwritingcursor.h"

#include "wyn/ustring.h"

struct ICursor;

// The batched delete clause stays below this many characters.
inline constexpr size_t kPendingDeleteLimit = 32000;

class GeodbUpdateCursor final : public GeodbWritingCursor {
public:
    GeodbUpdateCursor(IORXLogFile* log, int32_t datasetKind, const TableDescription& description,
                      GeodbWriterSettings* settings, std::string oidFieldName);
    ~GeodbUpdateCursor() override;

    uint32_t writeFeature(IORXFeature& feature) override;
    uint32_t flush() override { return 0; }
    uint32_t finish() override;
    uint32_t applyPendingChanges() override;

    // The where clause the last feature selected its rows with.
    const wyn::ex::UString& whereClause() const { return whereClause_; }
    const wyn::ex::UString& pendingDeletes() const { return pendingDeletes_; }

    [[nodiscard]] uint32_t buildKeyColumnClause(IORXFeature& feature, std::string& clause);

private:
    [[nodiscard]] uint32_t selectRows(IORXFeature& feature, bool recycling, com::Ptr<ICursor>& cursor,
                                      bool& skipped);
    [[nodiscard]] uint32_t selectByObjectId(IORXFeature& feature, std::string& clause);
    [[nodiscard]] uint32_t openUpdateCursor(const wyn::ex::UString& clause, bool recycling,
                                            com::Ptr<ICursor>& cursor);
    [[nodiscard]] uint32_t applyToSelectedRows(bool remove, com::Ptr<ICursor> cursor, IORXFeature& feature,
                                               const wyn::ex::UString& clause);
    [[nodiscard]] uint32_t updateRow(IORXFeature& feature, com::Ptr<IRow> row, com::Ptr<ICursor> cursor);
    bool fastDeletes(IORXFeature& feature) const;

    std::string oidFieldName_;
    wyn::ex::UString whereClause_;
    wyn::ex::UString pendingDeletes_;
    uint8_t pending_ = 0;
};
