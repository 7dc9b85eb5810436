/*
 * Checks stored JSON records in two ways: a scan of the raw bytes bounds the nesting without
 * parsing, and a recursive walk of a parsed value looks for NaN and infinity.
 */
#include "arcobjects/engine/recordvalues.h"

namespace aoengine {

bool withinRecordDepth(const uint8_t* data, size_t size)
{
    size_t depth = 0;
    bool inString = false, escaped = false;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t c = data[i];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With a limit of 64, the 64th open bracket passes and the 65th ends the scan.
            if (++depth > kMaxRecordDepth)
                return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // The depth is unsigned; a stray closing bracket at depth 0 is skipped, as it would
            // wrap the count.
            --depth;
        }
    }
    return true;
}

bool onlyFiniteNumbers(const nlohmann::json& value)
{
    // Integers, strings, booleans and null cannot be NaN or infinite, so they fall through to
    // true.
    if (value.is_number_float())
        return std::isfinite(value.get<double>());
    if (value.is_structured())
        for (const auto& member : value)
            if (!onlyFiniteNumbers(member))
                return false;
    return true;
}

}  // namespace aoengine
