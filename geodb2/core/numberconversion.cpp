#include "core/numberconversion.h"

#include "wyn/doubletostring.h"
#include "wyn/uregex.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <type_traits>
#include <utility>

namespace {

// Created at load, freed at unload; a use outside that window (another
// library's static constructor or destructor) makes a new one.
locale_t gNumericCLocale = nullptr;

struct NumericCLocaleLifetime {
    NumericCLocaleLifetime() { numericCLocale(); }
    ~NumericCLocaleLifetime()
    {
        if (gNumericCLocale)
            freelocale(gNumericCLocale);
        gNumericCLocale = nullptr;
    }
};
const NumericCLocaleLifetime numericCLocaleLifetime;

const char* skipBlanks(const char* p)
{
    while (*p == ' ')
        ++p;
    return p;
}

// Steps 6 to 8 of the integer rule: after the number only a '.' with zeros
// and blanks may follow.
bool onlyZeroFractionFollows(const char* end)
{
    if (*end == '\0')
        return true;
    if (*end == '.') {
        ++end;
        while (*end == '0')
            ++end;
    }
    return *skipBlanks(end) == '\0';
}

// The first digits of the text: base 0 only for an "0x" prefix, so that a
// leading zero never means octal.
int integerBase(const char* p)
{
    return p[0] != '\0' && (p[1] == 'x' || p[1] == 'X') ? 0 : 10;
}

// The integer rule for one C reader: blanks, then digits in base 10 (or
// "0x"), then at most a zero fraction.  An unsigned reader refuses a minus
// sign, which the C readers would wrap.  `out` takes the number once it is
// in range, even when what follows it then makes the text invalid.
template <class Wide, class Out>
bool readInteger(const char* text, Out& out, Wide (*read)(const char*, char**, int))
{
    if (!text)
        return false;
    const char* p = skipBlanks(text);
    if (*p == '\0' || (std::is_unsigned_v<Out> && *p == '-'))
        return false;
    char* end = nullptr;
    errno = 0;
    const Wide value = read(p, &end, integerBase(p));
    if (errno == ERANGE || !std::in_range<Out>(value)) {
        errno = 0;
        return false;
    }
    out = static_cast<Out>(value);
    return onlyZeroFractionFollows(end);
}

// A 16-bit number through the 32-bit reading; `out` changes only on success.
template <class Wide, class Out>
bool readNarrowInteger(const char* text, Out& out, bool (*read)(const char*, Wide&))
{
    Wide value = 0;
    if (!read(text, value) || !std::in_range<Out>(value))
        return false;
    out = static_cast<Out>(value);
    return true;
}

double readReal(const char* p, char** end, double)
{
    return strtod_l(p, end, numericCLocale());
}

float readReal(const char* p, char** end, float)
{
    return strtof_l(p, end, numericCLocale());
}

bool allowedFirstCharacter(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return isdigit_l(u, numericCLocale()) || isspace_l(u, numericCLocale()) ||
           (c != '\0' && std::strchr("+-.,nN", c) != nullptr);
}

// One more reading of a rewritten text; true in `whole` when it consumed
// all of it.  False on any range error.
template <class T>
bool rereadWhole(const std::string& text, T& out, bool& whole)
{
    char* end = nullptr;
    errno = 0;
    const T v = readReal(text.c_str(), &end, T());
    if (errno == ERANGE) {
        errno = 0;
        return false;
    }
    out = v;
    whole = end == text.c_str() + text.size();
    return true;
}

template <class T>
bool parseReal(const char* text, int32_t length, T& out, bool relaxedExponent)
{
    static const wyn::ex::ObsoleteRegexp relaxedExponentPattern("[0-9][-+][0-9]+$");
    if (!text)
        return false;
    // A bounded copy, so that reading never runs past the given length.
    const std::string buffer =
        length < 0 ? std::string(text) : std::string(text, static_cast<size_t>(length));
    int64_t remaining = length;
    size_t start = 0;
    while (buffer.c_str()[start] == ' ') {
        ++start;
        --remaining;
    }
    const char* first = buffer.c_str() + start;
    if (remaining == 0 || *first == '\0')
        return false;

    char* end = nullptr;
    errno = 0;
    const T value = readReal(first, &end, T());
    if (errno == ERANGE && (std::isinf(value) || value == 0)) {
        errno = 0;
        return false;
    }
    out = value;
    if (*end == '\0')
        return true;
    if (!allowedFirstCharacter(*first))
        return false;

    const auto readLength = static_cast<size_t>(end - first);
    std::string kept;
    if (remaining < 1) {
        if (*skipBlanks(end) == '\0')
            return true;
        size_t n = std::strlen(first);
        while (n > 0 && first[n - 1] == ' ')
            --n;
        kept.assign(first, n);
    } else {
        auto n = static_cast<size_t>(remaining);
        while (n > readLength && first[n - 1] == ' ')
            --n;
        if (n == readLength)
            return true;
        kept.assign(first, n);
    }

    wyn::ex::RegexMatch match;
    if (relaxedExponent && kept.find('.') != std::string::npos && relaxedExponentPattern.find(kept, &match)) {
        std::string withExponent = kept;
        withExponent.insert(match.begin() + 1, 1, 'e');
        bool whole = false;
        if (!rereadWhole(withExponent, out, whole))
            return false;
        if (whole)
            return true;
    }
    const size_t comma = kept.rfind(',');
    if (comma != std::string::npos) {
        std::string withPoint = kept;
        withPoint[comma] = '.';
        bool whole = false;
        if (!rereadWhole(withPoint, out, whole))
            return false;
        if (whole)
            return true;
    }
    if (isNaNSpelling(kept)) {
        out = std::numeric_limits<T>::quiet_NaN();
        return true;
    }
    return false;
}

bool equalsNoCase(const std::string& a, const char* b)
{
    const size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The texts "0" to "499", built once.
class SmallNumberTexts {
public:
    static constexpr int kCount = 500;

    SmallNumberTexts()
    {
        char* p = buffer_;
        for (int i = 0; i < kCount; ++i) {
            texts_[i] = p;
            p += std::snprintf(p, static_cast<size_t>(buffer_ + sizeof buffer_ - p), "%d", i) + 1;
        }
    }
    const char* operator[](int i) const { return texts_[i]; }

private:
    char buffer_[10 + 90 * 2 + 400 * 3 + kCount];
    const char* texts_[kCount];
};

const SmallNumberTexts& smallNumberTexts()
{
    static const SmallNumberTexts texts;
    return texts;
}

}  // namespace

locale_t numericCLocale()
{
    if (!gNumericCLocale)
        gNumericCLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return gNumericCLocale;
}

bool textToInt(const char* text, int32_t& out)
{
    return readInteger<long>(text, out, std::strtol);
}

bool textToUInt(const char* text, uint32_t& out)
{
    return readInteger<unsigned long>(text, out, std::strtoul);
}

bool textToInt64(const char* text, int64_t& out)
{
    return readInteger<long long>(text, out, std::strtoll);
}

bool textToShort(const char* text, int16_t& out)
{
    return readNarrowInteger<int32_t>(text, out, textToInt);
}

bool textToUShort(const char* text, uint16_t& out)
{
    return readNarrowInteger<uint32_t>(text, out, textToUInt);
}

bool parseDouble(const char* text, int32_t length, double& out, bool relaxedExponent)
{
    return parseReal(text, length, out, relaxedExponent);
}

bool parseFloat(const char* text, int32_t length, float& out, bool relaxedExponent)
{
    return parseReal(text, length, out, relaxedExponent);
}

bool textToDouble(const std::string& text, double& out)
{
    return textToDouble(text, out, true);
}

bool textToDouble(const std::string& text, double& out, bool relaxedExponent)
{
    if (text.empty() || text.size() > static_cast<size_t>(INT32_MAX))
        return false;
    return parseDouble(text.data(), static_cast<int32_t>(text.size()), out, relaxedExponent);
}

bool textToFloat(const std::string& text, float& out)
{
    if (text.empty() || text.size() > static_cast<size_t>(INT32_MAX))
        return false;
    return parseFloat(text.data(), static_cast<int32_t>(text.size()), out, true);
}

bool textToBool(const char* text, bool& out)
{
    if (!text)
        return false;
    switch (text[0]) {
    case 'T':
    case 't':
    case 'Y':
    case 'y': out = true; return true;
    case 'F':
    case 'f':
    case 'N':
    case 'n': out = false; return true;
    default: break;
    }
    double value = 0;
    if (!parseDouble(text, -1, value, true))
        return false;
    out = std::isnan(value) || value != 0;
    return true;
}

bool textToBool(const std::string& text, bool& out)
{
    return textToBool(text.c_str(), out);
}

bool isNaNSpelling(const std::string& text)
{
    for (const char* exact : {"1.#QNAN", "-1.#QNAN", "1.#IND", "-1.#IND"})
        if (text == exact)
            return true;
    for (const char* anyCase : {"NAN", "-NAN", "NAN(IND)", "-NAN(IND)"})
        if (equalsNoCase(text, anyCase))
            return true;
    return false;
}

std::string int64ToString(int64_t value)
{
    if (value >= 0 && value < SmallNumberTexts::kCount)
        return smallNumberTexts()[static_cast<int>(value)];
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(value));
    return buffer;
}

std::string uint64ToString(uint64_t value)
{
    if (value < SmallNumberTexts::kCount)
        return smallNumberTexts()[static_cast<int>(value)];
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%llu", static_cast<unsigned long long>(value));
    return buffer;
}

std::string doubleToString(double value)
{
    std::string text;
    appendDoubleText(value, text);
    return text;
}

void appendDoubleText(double value, std::string& text)
{
    char buffer[wyn::ex::kDoubleTextCapacity];
    text.append(buffer, wyn::ex::double_to_string(value, buffer, sizeof buffer));
}

namespace {

// 10^n, exact from a table where a double holds it exactly (as pow gives
// it too), so that rounding many numbers calls pow only for large ones.
double powerOfTen(int32_t n)
{
    static constexpr double kExact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (n >= 0 && n < static_cast<int32_t>(std::size(kExact)))
        return kExact[n];
    return std::pow(10.0, n);
}

// The powers of ten from 10^kLowestPower to 10^kHighestPower, each with the
// band of magnitudes just above and just below it that log10 may round onto
// the power's exponent (its error is a few units in the last place, far
// less than the band).
constexpr int32_t kLowestPower = -300;
constexpr int32_t kHighestPower = 300;
constexpr double kBorderBand = 1e-9;

struct PowerBorders {
    // For exponent k: magnitudes in (above[k], below[k]] have ceil(log10) = k
    // beyond doubt; both are inside the powers 10^(k-1) and 10^k.
    double above[kHighestPower - kLowestPower + 1];
    double below[kHighestPower - kLowestPower + 1];
};

const PowerBorders& powerBorders()
{
    static const PowerBorders borders = [] {
        PowerBorders made{};
        for (int32_t k = kLowestPower + 1; k <= kHighestPower; ++k) {
            const auto at = static_cast<size_t>(k - kLowestPower);
            made.above[at] = std::pow(10.0, k - 1) * (1 + kBorderBand);
            made.below[at] = std::pow(10.0, k) * (1 - kBorderBand);
        }
        return made;
    }();
    return borders;
}

}  // namespace

int32_t decimalExponentCeiling(double magnitude)
{
    const PowerBorders& borders = powerBorders();
    constexpr auto first = static_cast<size_t>(1);
    constexpr auto last = static_cast<size_t>(kHighestPower - kLowestPower);
    // A magnitude of binary exponent e lies in [10^j, 10^(j+2)) for j =
    // floor(e * log10 2), which 78913 / 2^18 gives exactly for every exponent
    // of a double; the borders settle between j + 1 and j + 2.
    uint64_t bits = 0;
    std::memcpy(&bits, &magnitude, sizeof bits);
    const auto binaryExponent = static_cast<int32_t>((bits >> 52) & 0x7FF) - 1023;
    const int32_t estimate = ((binaryExponent * 78913) >> 18) + 1 - kLowestPower;
    if (estimate >= static_cast<int32_t>(first) && estimate <= static_cast<int32_t>(last)) {
        auto at = static_cast<size_t>(estimate);
        if (magnitude > borders.below[at] && at < last)
            ++at;
        if (magnitude > borders.above[at] && magnitude <= borders.below[at])
            return static_cast<int32_t>(at) + kLowestPower;
    }
    // Near a power of ten, and beyond the table, log10 itself decides.
    return static_cast<int32_t>(std::ceil(std::log10(magnitude)));
}

void roundToSignificantDigits(double& value, int32_t digits)
{
    if (value == 0 || !std::isfinite(value) || digits < 1 || digits > 18)
        return;
    const int32_t scale = digits - decimalExponentCeiling(std::fabs(value));
    if (scale <= 308) {
        const double p = powerOfTen(scale);
        const double r = std::round(value * p);
        // The rounded mantissa has at most `digits` digits; the guard keeps
        // the integer conversion defined whatever log10 answered.
        if (!(std::fabs(r) < 9.2e18))
            return;
        const double candidate = static_cast<double>(static_cast<int64_t>(r)) / p;
        if (!std::isinf(candidate))
            value = candidate;
        return;
    }
    char text[64];
    const int n = std::snprintf(text, sizeof text, "%+0*.*E", digits, digits - 1, value);
    if (n > 0)
        parseDouble(text, -1, value, true);
}

bool numericLiteral(const std::string& text, std::string& literal)
{
    int64_t whole = 0;
    if (textToInt64(text.c_str(), whole)) {
        literal = int64ToString(whole);
        return true;
    }
    double number = 0.0;
    if (!textToDouble(text, number) || !std::isfinite(number))
        return false;
    literal = doubleToString(number);
    return true;
}
