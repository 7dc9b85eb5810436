// Text to number and number to text.

#include "core/numberconversion.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <vector>

namespace {

// Checks the conversions between text and numbers, and the rounding to significant digits, mostly
// against tables of cases. The parsers return a flag and fill an argument; parsed and dbl fold the
// two into an optional, so that a refused text can stand in a table as nullopt. The last part
// compares the rounding bit for bit with a plain log10 form kept here, over values around each
// power of ten and a long random series.
template <class T, class F>
std::optional<T> parsed(F parse, const char* text)
{
    T value{};
    if (!parse(text, value))
        return std::nullopt;
    return value;
}

// Goes through the std::string form and is relaxed unless told otherwise, so tests that give no
// second argument also accept exponents written without a letter.
std::optional<double> dbl(const char* text, bool relaxed = true)
{
    double value = 0;
    if (!textToDouble(std::string(text), value, relaxed))
        return std::nullopt;
    return value;
}

TEST(TextToInt, AcceptedAndRejectedTexts)
{
    struct Case {
        const char* text;
        std::optional<int32_t> value;
    };
    // A fraction is accepted only if it is all zeros: "12.0" is 12, but "12.5" is refused rather
    // than cut. A leading zero does not mean octal, so "010" is 10. Hexadecimal takes no sign, and
    // "0x80000000" is refused instead of wrapping to the smallest int32_t.
    const Case cases[] = {
        {"12", 12},
        {" 12", 12},
        {"12 ", 12},
        {"12.", 12},
        {"12.0", 12},
        {"12.000 ", 12},
        {"0x1F", 31},
        {"0X10", 16},
        {"010", 10},
        {"-7", -7},
        {"+7", 7},
        {".", 0},
        {".000", 0},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"0x7FFFFFFF", INT32_MAX},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"12.5", std::nullopt},
        {"12abc", std::nullopt},
        {"1e3", std::nullopt},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"0x80000000", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"-", std::nullopt},
        {"12 3", std::nullopt},
        {"12.0x", std::nullopt},
        {"0x", std::nullopt},
        {"-0x1", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parsed<int32_t>(textToInt, c.text), c.value) << '"' << c.text << '"';
    int32_t v = 0;
    EXPECT_FALSE(textToInt(nullptr, v));
}

TEST(TextToInt, OtherWidthsCheckTheirRanges)
{
    EXPECT_EQ(parsed<uint32_t>(textToUInt, "4294967295"), UINT32_MAX);
    EXPECT_EQ(parsed<uint32_t>(textToUInt, "0xFFFFFFFF"), UINT32_MAX);
    EXPECT_EQ(parsed<uint32_t>(textToUInt, "4294967296"), std::nullopt);
    // The sign itself is refused for unsigned types, as the next line shows with a zero that would
    // fit.
    EXPECT_EQ(parsed<uint32_t>(textToUInt, "-1"), std::nullopt);
    EXPECT_EQ(parsed<uint32_t>(textToUInt, "  -0"), std::nullopt);
    EXPECT_EQ(parsed<uint32_t>(textToUInt, "\t-1"), std::nullopt);  // the run time's wrap-around is caught
    EXPECT_EQ(parsed<int64_t>(textToInt64, "9223372036854775807"), INT64_MAX);
    EXPECT_EQ(parsed<int64_t>(textToInt64, "-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(parsed<int64_t>(textToInt64, "9223372036854775808"), std::nullopt);
    EXPECT_EQ(parsed<int64_t>(textToInt64, "5.00 "), 5);
    EXPECT_EQ(parsed<int16_t>(textToShort, "-32768"), INT16_MIN);
    EXPECT_EQ(parsed<int16_t>(textToShort, "32767"), INT16_MAX);
    EXPECT_EQ(parsed<int16_t>(textToShort, "-32769"), std::nullopt);
    EXPECT_EQ(parsed<int16_t>(textToShort, "32768"), std::nullopt);
    EXPECT_EQ(parsed<uint16_t>(textToUShort, "65535"), UINT16_MAX);
    // Cut to 16 bits this would become 4464, so the range has to be checked before narrowing.
    EXPECT_EQ(parsed<uint16_t>(textToUShort, "70000"), std::nullopt);
    EXPECT_EQ(parsed<uint16_t>(textToUShort, "-1"), std::nullopt);
    EXPECT_EQ(errno, 0);  // range errors are cleared
}

TEST(TextToDouble, AcceptedAndRejectedTexts)
{
    struct Case {
        const char* text;
        // The two modes differ only for an exponent without its letter: relaxed reads "1.5-3" as
        // 1.5e-3, which is 0.0015, and strict refuses it. Even relaxed needs a decimal point or
        // comma before such an exponent, so "15-3" is refused by both.
        std::optional<double> relaxed;
        std::optional<double> strict;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // One decimal comma may stand for the point, but "1.234,5" with both is refused. Numbers too
    // large or too small for a double are refused, not turned into infinity or zero; an infinity
    // must be spelled out. 1e-310 is below the normal range but can still be held, so it is kept.
    const Case cases[] = {
        {"1.5", 1.5, 1.5},
        {" 1.5 ", 1.5, 1.5},
        {"-2", -2, -2},
        {"1,5", 1.5, 1.5},
        {",5", 0.5, 0.5},
        {"1.5-3", 0.0015, std::nullopt},
        {"2.25+04", 22500, std::nullopt},
        {"15-3", std::nullopt, std::nullopt},
        {"1.234,5", std::nullopt, std::nullopt},
        {"1e400", std::nullopt, std::nullopt},
        {"1e-400", std::nullopt, std::nullopt},
        {"-1e400", std::nullopt, std::nullopt},
        {"inf", inf, inf},
        {"-Infinity", -inf, -inf},
        {"0x1p3", 8, 8},
        {"1e-310", 1e-310, 1e-310},
        {"abc", std::nullopt, std::nullopt},
        {"12abc", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"   ", std::nullopt, std::nullopt},
        {"1.5-3x", std::nullopt, std::nullopt},
        {"1.5-400", std::nullopt, std::nullopt},
        {"1,5e999", std::nullopt, std::nullopt},
        {"1 5", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dbl(c.text, true), c.relaxed) << '"' << c.text << '"';
        EXPECT_EQ(dbl(c.text, false), c.strict) << '"' << c.text << '"';
    }
}

TEST(TextToDouble, NaNSpellings)
{
    // NaN is unequal to itself, so these texts cannot go into the table above. The spellings that
    // begin with nan are accepted in any case, while those with # must be in capitals.
    for (const char* text :
         {"nan", "NaN", "-1.#IND", "1.#QNAN", "-1.#QNAN", "1.#IND", "nan(ind)", "-NaN(IND)", " NAN "}) {
        const auto v = dbl(text);
        ASSERT_TRUE(v.has_value()) << text;
        EXPECT_TRUE(std::isnan(*v)) << text;
    }
    for (const char* text : {"1.#QNAN0", "1.#qnan", "nanx", "-1.#INDx"})
        EXPECT_EQ(dbl(text), std::nullopt) << text;
    EXPECT_TRUE(isNaNSpelling("-nan(IND)"));
    EXPECT_FALSE(isNaNSpelling("1.#ind"));
    EXPECT_FALSE(isNaNSpelling(""));
}

TEST(ParseDouble, LengthBoundsTheReading)
{
    double v = 0;
    // Only the given bytes are read.
    ASSERT_TRUE(parseDouble("12345", 2, v, true));
    EXPECT_EQ(v, 12);
    // A fixed-width cell: the number may end at a NUL, but blanks before
    // the NUL padding do not count as trailing blanks.
    ASSERT_TRUE(parseDouble("1.5\0\0\0", 6, v, true));
    EXPECT_EQ(v, 1.5);
    EXPECT_FALSE(parseDouble("1.5  \0\0", 7, v, true));
    ASSERT_TRUE(parseDouble("1.5  ", 5, v, true));
    EXPECT_EQ(v, 1.5);
    ASSERT_TRUE(parseDouble("  2,5  ", 7, v, true));
    EXPECT_EQ(v, 2.5);
    EXPECT_FALSE(parseDouble("   ", 3, v, true));
    // The text holds a digit, but a length of 0 allows none to be read, and that is a refusal
    // rather than a zero.
    EXPECT_FALSE(parseDouble("5", 0, v, true));
    EXPECT_FALSE(parseDouble(nullptr, -1, v, true));
    // The -1 form reads to the NUL.
    ASSERT_TRUE(parseDouble(" 1.5-3 ", -1, v, true));
    EXPECT_DOUBLE_EQ(v, 0.0015);
}

TEST(ParseFloat, SinglePrecisionRanges)
{
    float f = 0;
    ASSERT_TRUE(textToFloat("3.5", f));
    EXPECT_EQ(f, 3.5f);
    // Both this text and the next fit a double, so the limits applied must be those of float:
    // about 3.4e38 at the top and 1.4e-45 for the smallest value above zero.
    EXPECT_FALSE(textToFloat("1e39", f));
    EXPECT_FALSE(textToFloat("1e-50", f));
    ASSERT_TRUE(textToFloat("1,25", f));
    EXPECT_EQ(f, 1.25f);
    // The exponent without a letter works for floats too: 2.5e-1 is 0.25.
    ASSERT_TRUE(textToFloat("2.5-1", f));
    EXPECT_FLOAT_EQ(f, 0.25f);
    EXPECT_FALSE(textToFloat("", f));
    ASSERT_TRUE(parseFloat("-1.#IND", -1, f, false));
    EXPECT_TRUE(std::isnan(f));
}

TEST(TextToDouble, IgnoresTheProcessLocale)
{
    // Copied into a string at once, because the next setlocale call may overwrite the text behind
    // the returned pointer.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    // A setlocale call that fails changes nothing, so the skip leaves the process as it was.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma installed";
    EXPECT_EQ(dbl("1.25"), 1.25);
    EXPECT_EQ(dbl("1,25"), 1.25);
    // The locale belongs to the whole process, so later tests would run under it if it were not
    // put back.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(TextToBool, Values)
{
    struct Case {
        const char* text;
        std::optional<bool> value;
    };
    // Words are accepted in the listed forms, and a number is true when it is not zero, so "-0.5"
    // is true. The word NaN counts as false, but the spelling "1.#IND" as true. Text that is
    // neither is refused, which is different from false.
    const Case cases[] = {
        {"Yes", true},      {"t", true},         {"TRUE", true},       {"y", true},
        {"No", false},      {"NaN", false},      {"false", false},     {"none", false},
        {"2", true},        {"-0.5", true},      {"0", false},         {"0.0", false},
        {" 1 ", true},      {"nan", false},      {"1.#IND", true},     {"maybe", std::nullopt},
        {"", std::nullopt}, {" ", std::nullopt}, {"0x", std::nullopt},
    };
    for (const auto& c : cases) {
        // The cast picks the const char* overload, which the template could not choose by itself.
        // The string overload is then checked only for whether it accepts the text.
        EXPECT_EQ(parsed<bool>(static_cast<bool (*)(const char*, bool&)>(textToBool), c.text), c.value)
            << c.text;
        bool b = false;
        EXPECT_EQ(textToBool(std::string(c.text), b), c.value.has_value()) << c.text;
    }
}

TEST(NumberToText, IntegersByBothPaths)
{
    EXPECT_EQ(int64ToString(-5), "-5");
    EXPECT_EQ(int64ToString(0), "0");
    EXPECT_EQ(int64ToString(499), "499");
    EXPECT_EQ(int64ToString(500), "500");
    // The positive counterpart of this value does not fit int64_t, so the conversion cannot simply
    // negate and write the digits.
    EXPECT_EQ(int64ToString(INT64_MIN), "-9223372036854775808");
    EXPECT_EQ(int64ToString(-2147467259), "-2147467259");
    EXPECT_EQ(uint64ToString(UINT64_MAX), "18446744073709551615");
    EXPECT_EQ(uint64ToString(499), "499");
    EXPECT_EQ(uint64ToString(500), "500");
    // Covers everything below 500 one by one, where the single checks above only touch the border
    // at 499 and 500.
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(int64ToString(i), std::to_string(i));
}

TEST(NumberToText, DoublesReadBack)
{
    EXPECT_EQ(doubleToString(1.0), "1");
    EXPECT_EQ(doubleToString(0.0), "0");
    EXPECT_EQ(doubleToString(0.1), "0.1");
    // The comparison is exact, so the text must carry enough digits to lead back to the same
    // double. Yet 0.1 above must stay "0.1" and not become 0.10000000000000001.
    for (double v : {1.0 / 3.0, -1e-300, 2147483645.0, DBL_MAX}) {
        double back = 0;
        ASSERT_TRUE(textToDouble(doubleToString(v), back));
        EXPECT_EQ(back, v);
    }
}

TEST(RoundToSignificantDigits, Values)
{
    // The sum is slightly above 0.3 in binary, and rounding to 15 digits must give exactly the
    // double nearest to 0.3.
    double v = 0.1 + 0.2;
    roundToSignificantDigits(v, 15);
    EXPECT_EQ(v, 0.3);

    // Six digits stand before the point, so the value is scaled by 10 to the power -2: 1234.56789
    // rounds to 1235, which scales back to 123500.
    v = 123456.789;
    roundToSignificantDigits(v, 4);
    EXPECT_EQ(v, 123500);

    v = -2.5;
    roundToSignificantDigits(v, 1);
    EXPECT_EQ(v, -3);  // halves away from zero

    // Keeping 15 digits here would need a scale beyond 10 to the power 308, which a double cannot
    // hold, so the expected value is read from a text with 15 digits instead.
    v = 1e-310;
    roundToSignificantDigits(v, 15);
    EXPECT_EQ(v, std::strtod("1.00000000000000E-310", nullptr));

    v = DBL_MAX;
    roundToSignificantDigits(v, 1);  // rounds up to infinity: left alone
    EXPECT_EQ(v, DBL_MAX);

    for (double special :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 0.0}) {
        double s = special;
        roundToSignificantDigits(s, 15);
        EXPECT_TRUE(std::isnan(special) ? std::isnan(s) : s == special);
    }
    // Digit counts outside 1 to 18 leave the value untouched instead of failing.
    for (int32_t digits : {0, -1, 19, INT32_MAX}) {
        v = 1.23456;
        roundToSignificantDigits(v, digits);
        EXPECT_EQ(v, 1.23456) << digits;
    }
    v = 987654321987654321.0;
    roundToSignificantDigits(v, 18);
    EXPECT_EQ(v, 987654321987654321.0);
}

// The rounding as it was made with log10 for every value, for values
// rounded by arithmetic (not through their text): the faster form must
// give the same bits.
std::optional<double> roundedWithLog10(double value, int32_t digits)
{
    // For 0.0123456 and 3 digits, log10 is about -1.9, its ceiling -1 and the scale 4. The value
    // becomes 123.456, is rounded to 123 and divided back to 0.0123.
    const auto scale = static_cast<int32_t>(digits - std::ceil(std::log10(std::fabs(value))));
    // The power of ten would overflow to infinity, so there is no arithmetic result to compare and
    // the caller skips the value.
    if (scale > 308)
        return std::nullopt;
    const double p = std::pow(10.0, scale);
    const double r = std::round(value * p);
    // The limit lies just below 2 to the power 63, so the cast that follows cannot overflow.
    // Written as a negation, the test also catches NaN, for which a plain comparison would be
    // false.
    if (!(std::fabs(r) < 9.2e18))
        return value;
    const double candidate = static_cast<double>(static_cast<int64_t>(r)) / p;
    // Dividing by a very small power can overflow: DBL_MAX to one digit gives 2 divided by 1e-308.
    // The value is then returned as it was.
    return std::isinf(candidate) ? value : candidate;
}

// Comparing the bits is stricter than ==, which takes 0 and -0 as equal. The copy by memcpy is the
// defined way to read them.
uint64_t bitsOf(double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Where the decimal exponent is decided: each power of ten the doubles
// reach, the doubles a few steps either side of it, and the edges of the
// band around it in which log10 is asked.
std::vector<double> borderValues()
{
    std::vector<double> values;
    // The power at -324 is too small for a double and comes out as 0. Stepping up from it still
    // yields the smallest doubles, and the zeros are skipped by the test.
    for (int k = -324; k <= 308; ++k) {
        const double power = std::pow(10.0, k);
        for (double centre : {power, power * (1 + 1e-9), power * (1 - 1e-9)}) {
            double up = centre, down = centre;
            // Each centre goes in twice, then come its neighbours one representable double at a
            // time, 39 on either side.
            for (int step = 0; step < 40; ++step) {
                values.push_back(up);
                values.push_back(down);
                up = std::nextafter(up, HUGE_VAL);
                down = std::nextafter(down, 0.0);
            }
        }
    }
    for (double v : {DBL_MIN, DBL_TRUE_MIN, DBL_MAX, 1.0, 2.0, 0.5})
        values.push_back(v);
    return values;
}

TEST(RoundToSignificantDigits, DecimalExponentAsLog10GivesIt)
{
    // The fixed seed repeats the same values in each run, so a difference that is found can be
    // found again.
    std::mt19937_64 random(20261228);
    std::vector<double> values = borderValues();
    // Doubles of every exponent, and numbers of the sizes rows mostly hold.
    std::uniform_real_distribution<double> coordinate(-1e7, 1e7);
    for (int i = 0; i < 2'000'000; ++i) {
        double v = 0;
        // Random bits with the sign cleared spread the values evenly over the exponents, which a
        // uniform range of numbers would not. Patterns that mean infinity or NaN are filtered out
        // below; negative values come from the coordinates.
        const uint64_t bits = random() & ~(uint64_t(1) << 63);
        std::memcpy(&v, &bits, sizeof v);
        if (std::isfinite(v) && v != 0)
            values.push_back(v);
        values.push_back(coordinate(random));
    }
    std::uniform_int_distribution<int32_t> digitCount(1, 18);
    size_t differing = 0;
    for (double v : values) {
        const double magnitude = std::fabs(v);
        // The logarithm of zero is minus infinity, and casting that to an integer is undefined.
        if (magnitude == 0)
            continue;
        // This is the smallest power of ten not below the value: 1000 gives 3, and 1000.5 gives 4.
        const auto expected = static_cast<int32_t>(std::ceil(std::log10(magnitude)));
        // The counter is raised only when the first condition holds. It counts each difference but
        // reports just the first ten, so a broad failure does not flood the output.
        if (decimalExponentCeiling(magnitude) != expected && differing++ < 10)
            ADD_FAILURE() << "exponent of " << v << ": " << decimalExponentCeiling(magnitude)
                          << " instead of " << expected;
        // Each value is rounded to 15 digits and to one drawn count, so the whole range from 1 to
        // 18 is covered across the series.
        for (int32_t digits : {15, digitCount(random)}) {
            const std::optional<double> before = roundedWithLog10(v, digits);
            if (!before)
                continue;
            // The rounding works in place, so it gets a copy and v stays as it was for the next
            // digit count and the message.
            double rounded = v;
            roundToSignificantDigits(rounded, digits);
            if (bitsOf(rounded) != bitsOf(*before) && differing++ < 10)
                ADD_FAILURE() << v << " to " << digits << " digits: " << rounded << " instead of " << *before;
        }
    }
    EXPECT_EQ(differing, 0u);
}

}  // namespace
