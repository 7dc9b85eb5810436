/*
 * Formats a double into a caller's buffer, handling NaN and infinities by hand and leaving finite
 * values to std::to_chars; the string overload runs the same code on a stack buffer.
 */
#include "wyn/doubletostring.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace wyn::ex {

std::size_t double_to_string(double value, char* buffer, std::size_t size)
{
    if (!buffer || size == 0)
        return 0;
    const char* special = nullptr;
    if (std::isnan(value))
        special = "nan";
    else if (std::isinf(value))
        special = value > 0 ? "inf" : "-inf";
    if (special) {
        const std::size_t n = std::strlen(special);
        // The extra one is for the NUL, so "-inf" needs five bytes.
        if (n + 1 > size) {
            buffer[0] = '\0';
            return 0;
        }
        std::memcpy(buffer, special, n + 1);
        return n;
    }
    // One byte is held back because to_chars writes no terminator.
    const auto result = std::to_chars(buffer, buffer + size - 1, value);
    if (result.ec != std::errc()) {
        buffer[0] = '\0';
        return 0;
    }
    *result.ptr = '\0';
    return static_cast<std::size_t>(result.ptr - buffer);
}

std::string double_to_string(double value)
{
    char buffer[kDoubleTextCapacity];
    const std::size_t n = double_to_string(value, buffer, sizeof buffer);
    return std::string(buffer, n);
}

}  // namespace wyn::ex
