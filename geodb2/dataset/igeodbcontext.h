// A write context: the policy that decides when a writer's work becomes
// permanent.  The workspace creates one when writing begins, consults it
// before every feature and on every explicit transaction request, and
// finishes it when it closes.  Statuses: 0 success, otherwise non-zero.
#pragma once

#include "core/geodbinterface.h"

#include <cstdint>

class IGeodbContext : public GeodbInterface {
public:
    [[nodiscard]] virtual uint32_t announce() = 0;
    // writeIt: true when the feature is to be stored, false when it is skipped.
    [[nodiscard]] virtual uint32_t beforeFeature(bool& writeIt) = 0;
    [[nodiscard]] virtual uint32_t endTransactionAtBoundary() = 0;
    [[nodiscard]] virtual uint32_t finish(bool commit) = 0;
    [[nodiscard]] virtual uint32_t startTransaction() = 0;
    [[nodiscard]] virtual uint32_t commitTransaction() = 0;
    [[nodiscard]] virtual uint32_t rollbackTransaction() = 0;
    [[nodiscard]] virtual uint32_t isEditSession() = 0;
};
