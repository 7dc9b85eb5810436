/*
 * Brings integers, doubles, DECIMALs and texts into one form, a digit string with a sign and a
 * power of ten, and converts that form back. What builds a number ends in normalise(), so equal
 * values have equal digits and exponents and zero is the empty string. Conversions that lose
 * digits work on a copy and share roundDigits(), which halves to even. formatReal() stands apart
 * and prints a double directly.
 */
#include "com/decimalnumber.h"

#include "com/variant.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace com::detail {

namespace {

constexpr uint128 kMax96 = (uint128(1) << 96) - 1;

// Zero gives an empty string, which is already the form of zero that isZero() tests for.
std::string digitsOf(uint128 value)
{
    std::string text;
    while (value != 0) {
        text.insert(text.begin(), char('0' + int(value % 10)));
        value /= 10;
    }
    return text;
}

// Drops leading zeros; moves trailing zeros into the exponent.
void normalise(DecimalNumber& n)
{
    std::size_t first = n.digits.find_first_not_of('0');
    // Digits that are all zeros, or none, collapse to a single zero without sign or exponent, so
    // there is no negative zero.
    if (first == std::string::npos) {
        n.digits.clear();
        n.exponent = 0;
        n.negative = false;
        return;
    }
    n.digits.erase(0, first);
    std::size_t last = n.digits.find_last_not_of('0');
    // Has to come before the erase, as it counts the zeros about to go: "00120" with exponent 0
    // becomes "12" with exponent 1.
    n.exponent += static_cast<int32_t>(n.digits.size() - last - 1);
    n.digits.erase(last + 1);
}

// Rounds to keep `keep` leading digits (halves to even); may carry into a
// new digit.
void roundDigits(DecimalNumber& n, std::size_t keep)
{
    if (n.digits.size() <= keep)
        return;
    std::size_t dropped = n.digits.size() - keep;
    char first = n.digits[keep];
    bool restNonZero = n.digits.find_first_not_of('0', keep + 1) != std::string::npos;
    std::string kept = n.digits.substr(0, keep);
    // An exact half goes up only when the last kept digit is odd: keeping four digits, "12345"
    // gives 1234 and "12355" gives 1236. With nothing kept the digit counts as even, so 0.5 rounds
    // to 0 but 0.51 to 1.
    bool lastOdd = !kept.empty() && (kept.back() - '0') % 2 == 1;
    bool up = first > '5' || (first == '5' && (restNonZero || lastOdd));
    n.digits = kept;
    n.exponent += static_cast<int32_t>(dropped);
    if (up) {
        int i = static_cast<int>(n.digits.size()) - 1;
        // Nines turn to zeros while the carry moves left. If it runs off the front a 1 is put
        // there: "9996" kept to three digits becomes "1000" with exponent 1, which normalise()
        // shortens to "1" with exponent 4.
        while (i >= 0 && n.digits[i] == '9')
            n.digits[i--] = '0';
        if (i < 0)
            n.digits.insert(n.digits.begin(), '1');
        else
            ++n.digits[i];
    }
    bool wasNegative = n.negative;
    normalise(n);
    if (!n.isZero())
        n.negative = wasNegative;
}

bool digitsToInteger(const std::string& digits, uint128& out)
{
    // 38 digits always fit 127 bits.
    if (digits.size() > 38)
        return false;
    out = 0;
    for (char c : digits)
        out = out * 10 + uint128(c - '0');
    return true;
}

}  // namespace

DecimalNumber DecimalNumber::fromSigned(int64_t value)
{
    // Negating in unsigned arithmetic also covers the lowest int64_t, whose magnitude has no
    // signed counterpart.
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    return fromScaled(value < 0, magnitude, 0);
}

DecimalNumber DecimalNumber::fromUnsigned(uint64_t value)
{
    return fromScaled(false, value, 0);
}

DecimalNumber DecimalNumber::fromScaled(bool negative, uint128 magnitude, int32_t scale)
{
    DecimalNumber n;
    n.negative = negative;
    n.digits = digitsOf(magnitude);
    // The scale counts decimals: magnitude 12500 with scale 4 starts at exponent -4 and normalises
    // to "125" with exponent -2, that is 1.25.
    n.exponent = -scale;
    normalise(n);
    return n;
}

DecimalNumber DecimalNumber::fromDouble(double value, int precision)
{
    char buf[64];
    // The first digit stands before the point, so precision - 1 decimals give precision
    // significant digits. The value must be finite, because the text is split at its 'e'.
    auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, precision - 1);
    std::string text(buf, result.ptr);
    DecimalNumber n;
    std::size_t pos = 0;
    if (text[pos] == '-') {
        n.negative = true;
        ++pos;
    }
    std::size_t e = text.find('e');
    std::string mantissa = text.substr(pos, e - pos);
    int32_t exponent = std::atoi(text.c_str() + e + 1);
    std::size_t dot = mantissa.find('.');
    if (dot != std::string::npos) {
        // Dropping the point makes the mantissa an integer, so the exponent falls by the number of
        // decimals: "1.25e+03" becomes "125" with exponent 1.
        exponent -= static_cast<int32_t>(mantissa.size() - dot - 1);
        mantissa.erase(dot, 1);
    }
    n.digits = mantissa;
    n.exponent = exponent;
    bool negative = n.negative;
    normalise(n);
    if (!n.isZero())
        n.negative = negative;
    return n;
}

// Writes out only on success. Group sizes are not checked, so "1,2,34" reads as 1234.
bool parseDecimal(std::u16string_view text, DecimalNumber& out)
{
    std::size_t i = 0, end = text.size();
    auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    auto digit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    while (i < end && blank(text[i]))
        ++i;
    while (end > i && blank(text[end - 1]))
        --end;
    DecimalNumber n;
    if (i < end && (text[i] == u'+' || text[i] == u'-')) {
        n.negative = text[i] == u'-';
        ++i;
    }
    bool any = false;
    while (i < end && (digit(text[i]) || text[i] == u',')) {
        if (text[i] == u',') {
            // A separator sits between digits.
            if (!any || i + 1 >= end || !digit(text[i + 1]))
                return false;
        } else {
            n.digits.push_back(char(text[i]));
            any = true;
        }
        ++i;
    }
    // Digits on one side of the point are enough: "1." and ".5" pass, "." alone does not. Each
    // decimal lowers the exponent by one.
    if (i < end && text[i] == u'.') {
        ++i;
        while (i < end && digit(text[i])) {
            n.digits.push_back(char(text[i]));
            --n.exponent;
            any = true;
            ++i;
        }
    }
    if (!any)
        return false;
    if (i < end && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < end && (text[i] == u'+' || text[i] == u'-')) {
            negativeExponent = text[i] == u'-';
            ++i;
        }
        if (i >= end || !digit(text[i]))
            return false;
        int64_t e = 0;
        while (i < end && digit(text[i])) {
            // Past this any value overflows or underflows anyway.
            if (e < 100000)
                e = e * 10 + (text[i] - u'0');
            ++i;
        }
        n.exponent += static_cast<int32_t>(negativeExponent ? -e : e);
    }
    if (i != end)
        return false;
    bool negative = n.negative;
    normalise(n);
    if (!n.isZero())
        n.negative = negative;
    out = n;
    return true;
}

bool roundToInteger(const DecimalNumber& number, bool& negative, uint128& magnitude)
{
    negative = number.negative;
    magnitude = 0;
    if (number.isZero())
        return true;
    DecimalNumber n = number;
    if (n.exponent < 0) {
        // Counts the digits left of the decimal point. For 12.5 it is 2, so "125" is rounded to
        // "12"; for 0.05 it is -1; for 0.5 it is 0, which leaves the decision to roundDigits().
        int64_t integerDigits = int64_t(n.digits.size()) + n.exponent;
        if (integerDigits < 0) {
            // Below one half: zero.
            negative = false;
            return true;
        }
        roundDigits(n, static_cast<std::size_t>(integerDigits));
        if (n.isZero()) {
            negative = false;
            return true;
        }
    }
    // Checked before the zeros are written out, so a number such as 1E900000 is refused without
    // building a huge string. The exponent is no longer negative here, because the rounding above
    // dropped all decimals.
    if (int64_t(n.digits.size()) + n.exponent > 38)
        return false;
    std::string all = n.digits + std::string(static_cast<std::size_t>(n.exponent), '0');
    return digitsToInteger(all, magnitude) && (magnitude >> 127) == 0;
}

bool toDouble(const DecimalNumber& number, double& out)
{
    if (number.isZero()) {
        out = 0.0;
        return true;
    }
    // No decimal point in this text, so the C library's locale cannot matter.
    std::string text = (number.negative ? "-" : "") + number.digits + "e" + std::to_string(number.exponent);
    errno = 0;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    // strtod may report ERANGE for tiny results too. Only an infinite one is refused; an underflow
    // passes as the small value or zero it returned.
    if (errno == ERANGE && std::isinf(value))
        return false;
    out = value;
    return true;
}

bool toDecimal(const DecimalNumber& number, DECIMAL& out)
{
    DECIMAL result{};
    DecimalNumber n = number;
    if (!n.isZero()) {
        if (n.exponent < -28) {
            // The number of digits that reach no further than the 28th decimal. For "15" with
            // exponent -29 it is 1, and rounding gives "2" with exponent -28. Below zero the value
            // is under half of the last decimal and becomes zero, which counts as success.
            int64_t keep = int64_t(n.digits.size()) + n.exponent + 28;
            if (keep < 0) {
                out = result;
                return true;
            }
            roundDigits(n, static_cast<std::size_t>(keep));
        }
        if (n.exponent > 0) {
            // The largest 96-bit value has 29 digits, so a longer integer cannot fit and need not
            // be padded.
            if (n.digits.size() + static_cast<std::size_t>(n.exponent) > 29)
                return false;
            n.digits.append(static_cast<std::size_t>(n.exponent), '0');
            n.exponent = 0;
        }
        uint128 mantissa = 0;
        // Gives up one decimal per pass until the mantissa fits, and fails once none is left.
        // 79228162514264337593543950335.5 rounds up to an integer ending in 336, one past the
        // limit, and is refused.
        while (!digitsToInteger(n.digits, mantissa) || mantissa > kMax96) {
            if (n.exponent >= 0 || n.digits.empty())
                return false;
            roundDigits(n, n.digits.size() - 1);
            // Rounding can leave trailing zeros that normalise() moves into a positive exponent. A
            // DECIMAL scale cannot express that, so they are written back as digits.
            if (n.exponent > 0) {
                n.digits.append(static_cast<std::size_t>(n.exponent), '0');
                n.exponent = 0;
            }
        }
        if (n.isZero()) {
            out = result;
            return true;
        }
        // The exponent lies between -28 and 0 by now, so the scale is 0 to 28.
        result.scale = static_cast<BYTE>(-n.exponent);
        result.sign = n.negative ? DECIMAL_NEG : 0;
        result.Hi32 = static_cast<ULONG>(mantissa >> 64);
        result.Lo64 = static_cast<ULONGLONG>(mantissa);
    }
    out = result;
    return true;
}

DecimalNumber fromDecimal(const DECIMAL& value)
{
    uint128 mantissa = (uint128(value.Hi32) << 64) | value.Lo64;
    // The original scale is not kept: mantissa 150 with scale 2 comes back as "15" with exponent
    // -1.
    return DecimalNumber::fromScaled((value.sign & DECIMAL_NEG) != 0, mantissa, value.scale);
}

std::string formatPlain(const DecimalNumber& n)
{
    if (n.isZero())
        return "0";
    std::string text;
    if (n.exponent >= 0) {
        text = n.digits + std::string(static_cast<std::size_t>(n.exponent), '0');
    } else {
        std::size_t fraction = static_cast<std::size_t>(-n.exponent);
        std::string digits = n.digits;
        // Pads so that one digit is left before the point: "5" with exponent -3 becomes "0005" and
        // then "0.005".
        if (digits.size() <= fraction)
            digits.insert(0, fraction - digits.size() + 1, '0');
        text = digits.substr(0, digits.size() - fraction) + "." + digits.substr(digits.size() - fraction);
    }
    return (n.negative ? "-" : "") + text;
}

std::string formatReal(double value, int precision)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-Infinity" : "Infinity";
    // Also catches negative zero, which would otherwise print with a sign.
    if (value == 0)
        return "0";
    char buf[64];
    auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, precision);
    std::string text(buf, result.ptr);
    for (char& c : text)
        if (c == 'e')
            c = 'E';
    return text;
}

}  // namespace com::detail
