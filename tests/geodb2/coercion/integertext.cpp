// Decimal integer parsers and formatters, splitting and colour tuples.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "coercion/textcells.h"

namespace {

using namespace coercion;

// Result of one parser on one text: parsed or not, and the value (the
// sentinel when the parse must leave the out value alone).
template <class T>
struct Parsed {
    bool ok;
    T value;
    // Compares the flag and the value together, so a parser that fails but still writes its out
    // value does not match a row holding the sentinel.
    bool operator==(const Parsed&) const = default;
};

template <class T>
std::ostream& operator<<(std::ostream& os, const Parsed<T>& p)
{
    // The unary plus promotes 8-bit values to int; without it a failure message would print 65 as
    // the character A.
    return os << (p.ok ? "ok " : "failed ") << +p.value;
}

// T is deduced from the sentinel, which is why callers spell out its type. The value starts as the
// sentinel, so the returned pair shows whether a failing parser touched it.
template <class T, class F>
Parsed<T> run(F parser, const std::string& text, T sentinel)
{
    T value = sentinel;
    const bool ok = parser(text, value);
    return {ok, value};
}

TEST(IntegerText, SmallParsersReadDecimalsAndCheckTheirRanges)
{
    // One text is tried at six widths, and each type applies its own limits: \"128\" fails for
    // int8_t but passes for uint8_t. The unsigned parsers refuse a minus sign even in \"-0\".
    // Reading stops at the first character that does not fit, so \"12.9\" gives 12 and \"0x10\"
    // gives 0, while a text without leading digits fails.
    struct Case {
        const char* text;
        Parsed<int8_t> i8;
        Parsed<int16_t> i16;
        Parsed<int32_t> i32;
        Parsed<uint8_t> u8;
        Parsed<uint16_t> u16;
        Parsed<uint32_t> u32;
    };
    // Failures leave the sentinel 99 in place.
    const std::vector<Case> cases = {
        {"", {false, 99}, {false, 99}, {false, 99}, {false, 99}, {false, 99}, {false, 99}},
        {"12abc", {true, 12}, {true, 12}, {true, 12}, {true, 12}, {true, 12}, {true, 12}},
        {" +7", {true, 7}, {true, 7}, {true, 7}, {true, 7}, {true, 7}, {true, 7}},
        {"\t-5", {true, -5}, {true, -5}, {true, -5}, {false, 99}, {false, 99}, {false, 99}},
        {"-0", {true, 0}, {true, 0}, {true, 0}, {false, 99}, {false, 99}, {false, 99}},
        {" -1", {true, -1}, {true, -1}, {true, -1}, {false, 99}, {false, 99}, {false, 99}},
        {"12.9", {true, 12}, {true, 12}, {true, 12}, {true, 12}, {true, 12}, {true, 12}},
        {"127", {true, 127}, {true, 127}, {true, 127}, {true, 127}, {true, 127}, {true, 127}},
        {"128", {false, 99}, {true, 128}, {true, 128}, {true, 128}, {true, 128}, {true, 128}},
        {"-129", {false, 99}, {true, -129}, {true, -129}, {false, 99}, {false, 99}, {false, 99}},
        {"255", {false, 99}, {true, 255}, {true, 255}, {true, 255}, {true, 255}, {true, 255}},
        {"256", {false, 99}, {true, 256}, {true, 256}, {false, 99}, {true, 256}, {true, 256}},
        {"-32768", {false, 99}, {true, -32768}, {true, -32768}, {false, 99}, {false, 99}, {false, 99}},
        {"32768", {false, 99}, {false, 99}, {true, 32768}, {false, 99}, {true, 32768}, {true, 32768}},
        {"65536", {false, 99}, {false, 99}, {true, 65536}, {false, 99}, {false, 99}, {true, 65536}},
        {"2147483647",
         {false, 99},
         {false, 99},
         {true, INT32_MAX},
         {false, 99},
         {false, 99},
         {true, 2147483647u}},
        {"-2147483648", {false, 99}, {false, 99}, {true, INT32_MIN}, {false, 99}, {false, 99}, {false, 99}},
        {"2147483648", {false, 99}, {false, 99}, {false, 99}, {false, 99}, {false, 99}, {true, 2147483648u}},
        {"4294967295", {false, 99}, {false, 99}, {false, 99}, {false, 99}, {false, 99}, {true, UINT32_MAX}},
        // Beyond 32 bits: long is 64 bits here, the range is checked explicitly.
        {"4294967296", {false, 99}, {false, 99}, {false, 99}, {false, 99}, {false, 99}, {false, 99}},
        {"3000000000", {false, 99}, {false, 99}, {false, 99}, {false, 99}, {false, 99}, {true, 3000000000u}},
        {"99999999999999999999999",
         {false, 99},
         {false, 99},
         {false, 99},
         {false, 99},
         {false, 99},
         {false, 99}},
        {"x7", {false, 99}, {false, 99}, {false, 99}, {false, 99}, {false, 99}, {false, 99}},
        {"+", {false, 99}, {false, 99}, {false, 99}, {false, 99}, {false, 99}, {false, 99}},
        {"0x10", {true, 0}, {true, 0}, {true, 0}, {true, 0}, {true, 0}, {true, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(run(parseNarrowInteger<int8_t>, c.text, int8_t{99}), c.i8);
        EXPECT_EQ(run(parseNarrowInteger<int16_t>, c.text, int16_t{99}), c.i16);
        EXPECT_EQ(run(parseNarrowInteger<int32_t>, c.text, int32_t{99}), c.i32);
        EXPECT_EQ(run(parseNarrowInteger<uint8_t>, c.text, uint8_t{99}), c.u8);
        EXPECT_EQ(run(parseNarrowInteger<uint16_t>, c.text, uint16_t{99}), c.u16);
        EXPECT_EQ(run(parseNarrowInteger<uint32_t>, c.text, uint32_t{99}), c.u32);
    }
}

TEST(IntegerText, EveryEightAndSixteenBitValueFormatsAndParsesBack)
{
    // The counter is wider than the values tested: a uint16_t would wrap from 65535 to 0 and the
    // loop would never end.
    for (uint32_t v = 0; v <= 65535; ++v) {
        const std::string text = formatUInt16(static_cast<uint16_t>(v));
        ASSERT_EQ(text, std::to_string(v));
        uint16_t u16 = 0;
        ASSERT_TRUE(parseNarrowInteger(text, u16));
        ASSERT_EQ(u16, v);
        uint8_t u8 = 7;
        // The call is expected to succeed exactly up to 255; above that, 256 for example must be
        // refused and not reduced to 0.
        ASSERT_EQ(parseNarrowInteger(text, u8), v <= 255) << v;
        if (v <= 255) {
            ASSERT_EQ(formatUInt8(static_cast<uint8_t>(v)), text);
            ASSERT_EQ(u8, v);
        }
        int16_t i16 = 0;
        // The negative side reaches one further than the positive: \"-32768\" must parse and
        // \"-32769\" must not. At v = 0 the text is \"-0\", which a signed parser accepts as 0.
        ASSERT_EQ(parseNarrowInteger("-" + text, i16), v <= 32768) << v;
        if (v <= 32768) {
            // The cast comes before the minus because v is unsigned; negating 1 directly would
            // give 4294967295.
            ASSERT_EQ(i16, -static_cast<int32_t>(v));
        }
    }
}

TEST(IntegerText, SixtyFourBitParsersReadRealsAndRefuseWhatDoesNotFit)
{
    struct Case {
        const char* text;
        Parsed<int64_t> i64;
        Parsed<uint64_t> u64;
    };
    // Whole decimal numbers have to be read exactly: 9007199254740993 is 2^53 + 1, which no double
    // holds, and -9223372036854775809 must fail although it would round to the valid -2^63. Texts
    // with a fraction or exponent go through a double and are cut towards zero, so \"-2.7\" gives
    // -2. There \"9.223372036854775807e18\" rounds up to 2^63, which is too large for int64_t but
    // fits uint64_t.
    const std::vector<Case> cases = {
        {"1e3", {true, 1000}, {true, 1000}},
        {"-2.7", {true, -2}, {false, 99}},
        {"12.9", {true, 12}, {true, 12}},
        {"12abc", {true, 12}, {true, 12}},
        {" +0x10", {true, 16}, {true, 16}},  // read as a real number
        {"-0", {true, 0}, {false, 99}},
        {"", {false, 99}, {false, 99}},
        {"abc", {false, 99}, {false, 99}},
        {"1e400", {false, 99}, {false, 99}},   // too large for a double
        {"1e-400", {false, 99}, {false, 99}},  // not zero but too small
        {"0e-400", {true, 0}, {true, 0}},
        {"inf", {false, 99}, {false, 99}},
        {"-infinity", {false, 99}, {false, 99}},
        {"nan", {false, 99}, {false, 99}},
        {"9223372036854775807", {true, INT64_MAX}, {true, 9223372036854775807ULL}},
        {"-9223372036854775808", {true, INT64_MIN}, {false, 99}},
        {"9223372036854775808", {false, 99}, {true, 9223372036854775808ULL}},
        {"-9223372036854775809", {false, 99}, {false, 99}},
        {"18446744073709551615", {false, 99}, {true, UINT64_MAX}},
        {"18446744073709551616", {false, 99}, {false, 99}},
        {"9.3e18", {false, 99}, {true, 9300000000000000000ULL}},
        {"1.8446744073709552e19", {false, 99}, {false, 99}},                       // 2^64 as a real
        {"9.223372036854775807e18", {false, 99}, {true, 9223372036854775808ULL}},  // 2^63 as a real
        {"-9.223372036854775808e18", {true, INT64_MIN}, {false, 99}},
        {"9007199254740993", {true, 9007199254740993LL}, {true, 9007199254740993ULL}},  // exact, beyond 2^53
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(run(parseInt64, c.text, int64_t{99}), c.i64);
        EXPECT_EQ(run(parseUInt64, c.text, uint64_t{99}), c.u64);
    }
}

TEST(IntegerText, SplitDropsEmptyPiecesAndStopsAtNul)
{
    // The old entry shows that the output is replaced, not appended to, even when the text yields
    // no pieces at all.
    std::vector<std::string> pieces = {"stale"};
    splitOnChar(",,,", pieces, ',');
    EXPECT_TRUE(pieces.empty());
    splitOnChar("a", pieces, ',');
    EXPECT_EQ(pieces, (std::vector<std::string>{"a"}));
    splitOnChar(",1,,2,3,", pieces, ',');
    EXPECT_EQ(pieces, (std::vector<std::string>{"1", "2", "3"}));
    // The explicit length of 6 brings the NUL and the \",3\" behind it into the view. Built from
    // the literal alone, the view would already end before the NUL and the stop inside splitOnChar
    // would go untested.
    splitOnChar(std::string_view("1,2\0,3", 6), pieces, ',');
    EXPECT_EQ(pieces, (std::vector<std::string>{"1", "2"}));
    splitOnChar("", pieces, ',');
    EXPECT_TRUE(pieces.empty());
}

TEST(IntegerText, ColourTuples)
{
    uint8_t r = 1, g = 2, b = 3, a = 4;
    // The tuple parsers return 0 on success and 1 on failure, the reverse of the bool returned by
    // the number parsers.
    EXPECT_EQ(parseRgb24("10,20,30", r, g, b), 0u);
    EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({10, 20, 30}));
    EXPECT_EQ(parseRgb24("10,20", r, g, b), 1u);
    EXPECT_EQ(parseRgb24("10,20,30,40", r, g, b), 1u);
    // Clearing the channels makes the stores of the next call visible: they happen one at a time,
    // so a failure at the second channel leaves the first one changed and the others at 0.
    r = g = b = 0;
    EXPECT_EQ(parseRgb24("10,256,30", r, g, b), 1u);
    EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({10, 0, 0}));  // R already stored
    // The empty piece is dropped before the pieces are counted, so this is a valid triple, whereas
    // four real values for RGB are refused above.
    EXPECT_EQ(parseRgb24("10,,20,30", r, g, b), 0u);
    EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({10, 20, 30}));
    // Blanks around the numbers do no harm: leading ones are skipped, and the one after the second
    // 12 counts as ignored trailing text.
    EXPECT_EQ(parseRgb24(" 12,12 , 7", r, g, b), 0u);
    EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({12, 12, 7}));
    EXPECT_EQ(parseRgba32("1,2,3,-4", r, g, b, a), 1u);

    uint16_t r16 = 0, g16 = 0, b16 = 0, a16 = 0;
    EXPECT_EQ(parseRgba64("0,0,0,65535", r16, g16, b16, a16), 0u);
    EXPECT_EQ(a16, 65535);
    // Each channel is held to the range of its own type, so 65536 is one too many here, just as
    // 256 was for the 8-bit tuple.
    EXPECT_EQ(parseRgba64("0,0,0,65536", r16, g16, b16, a16), 1u);
    EXPECT_EQ(parseRgb48("65535,300,0", r16, g16, b16), 0u);
    EXPECT_EQ(std::vector<int>({r16, g16, b16}), std::vector<int>({65535, 300, 0}));
}

}  // namespace
