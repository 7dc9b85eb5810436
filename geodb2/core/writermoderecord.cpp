/*
 * Gives the words for a writer mode's numeric values by indexing tables laid out in enumeration
 * order, behind a bounds check that keeps an unlisted number from reading past the end.
 */
#include "core/writermoderecord.h"

#include <array>

namespace {

template <std::size_t N>
const char* nameAt(const std::array<const char*, N>& names, uint32_t value)
{
    return value < N ? names[value] : "Unknown";
}

// The position is the value: kOperationMultiple is 3 and finds "Multiple", so a new enumerator
// needs its word at the same index.
constexpr std::array<const char*, 5> kOperationNames = {"Insert", "Update", "Delete", "Multiple", "Put"};
constexpr std::array<const char*, 4> kTableHandlingNames = {"CREATE_IF_MISSING", "DROP_CREATE",
                                                            "TRUNCATE_EXISTING", "USE_EXISTING"};
constexpr std::array<const char*, 3> kSelectionNames = {"MATCH_COLUMNS", "BUILDER", "MATCH_ID"};

}  // namespace

const char* featureOperationName(uint32_t operation)
{
    return nameAt(kOperationNames, operation);
}

const char* tableHandlingName(uint32_t handling)
{
    return nameAt(kTableHandlingNames, handling);
}

const char* selectionMethodName(uint32_t method)
{
    return nameAt(kSelectionNames, method);
}
