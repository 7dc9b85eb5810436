// An exact decimal number, the common ground of VariantChangeType's
// conversions between texts, integers, currency and decimals.
#pragma once

#include "com/types.h"

#include <cstdint>
#include <string>
#include <string_view>

struct DECIMAL;

namespace com::detail {

using uint128 = unsigned __int128;

// Value = (negative ? -1 : 1) * digits * 10^exponent; digits has no
// leading zeros and is empty for zero.
struct COM_API DecimalNumber {
    bool negative = false;
    std::string digits;
    int32_t exponent = 0;

    bool isZero() const { return digits.empty(); }

    static DecimalNumber fromSigned(int64_t value);
    static DecimalNumber fromUnsigned(uint64_t value);
    static DecimalNumber fromScaled(bool negative, uint128 magnitude, int32_t scale);
    // The shortest text of at most `precision` significant digits.
    static DecimalNumber fromDouble(double value, int precision);
};

// Reads a number as the United States English locale writes it: blanks
// around, a sign, digits with optional "," group separators, a "." and a
// fraction, an exponent "E[+-]n".  False for anything else.
bool parseDecimal(std::u16string_view text, DecimalNumber& out);

// The integer nearest the number, halves to even.  False when the
// magnitude does not fit 127 bits.
bool roundToInteger(const DecimalNumber& number, bool& negative, uint128& magnitude);

// The nearest double; false when it overflows.
bool toDouble(const DecimalNumber& number, double& out);

// The number as a DECIMAL: rounded (halves to even) to at most 28
// decimals and to what 96 bits hold; false when the integer part does not fit.
bool toDecimal(const DecimalNumber& number, DECIMAL& out);
DecimalNumber fromDecimal(const DECIMAL& value);

// Plain decimal text without exponent, trailing fraction zeros dropped:
// "-12.5", "0", "1000".
std::string formatPlain(const DecimalNumber& number);

// The text VariantChangeType gives a double: "%G"-style with this many
// significant digits ("0.1", "1E+20", "1E-05").
std::string formatReal(double value, int precision);

}  // namespace com::detail
