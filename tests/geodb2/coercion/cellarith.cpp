// The explicit conversions: every double, the 64-bit boundaries, NaN and
// infinities included, gives the cell rules' result without a cast that C++
// leaves undefined (the sanitizer build checks the latter).

#include "coercion/cellarith.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace coercion;

// Feeds edge values to the conversion helpers and compares the results with figures worked out by
// hand. The order runs from truncating a double to an integer, through storing the low bits of
// that integer in a smaller cell, to narrowing to float, rounding by rule and testing against a
// type's bounds. Longer sets of inputs sit in local Case tables, whose loops name the failing
// input through SCOPED_TRACE. The tests share only constants, so they can run in any order.
constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(CellArith, TruncationIntoSignedIntegersGivesTheSignBitOutsideTheRange)
{
    struct Case {
        double r;
        int32_t int32;
        int64_t int64;
    };
    // The fraction goes before the range is judged, so 2147483647.9 still fits 32 bits and
    // -2147483648.9 becomes INT32_MIN. That minimum is thus both a valid result and the answer for
    // what does not fit, and a caller cannot tell the two apart from the result.
    const std::vector<Case> cases = {
        {0.0, 0, 0},
        {-0.9, 0, 0},
        {2147483647.9, INT32_MAX, 2147483647},
        {2147483648.0, INT32_MIN, 2147483648LL},
        {-2147483648.9, INT32_MIN, -2147483648LL},
        {-2147483649.0, INT32_MIN, -2147483649LL},
        {3e9, INT32_MIN, 3000000000LL},
        {kTwo63, INT32_MIN, INT64_MIN},
        {-kTwo63, INT32_MIN, INT64_MIN},
        {9223372036854774784.0, INT32_MIN, 9223372036854774784LL},  // largest double below 2^63
        {kTwo64, INT32_MIN, INT64_MIN},
        {kInf, INT32_MIN, INT64_MIN},
        {-kInf, INT32_MIN, INT64_MIN},
        {kNaN, INT32_MIN, INT64_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r);
        EXPECT_EQ(truncateToInt32(c.r), c.int32);
        EXPECT_EQ(truncateToInt64(c.r), c.int64);
    }
}

TEST(CellArith, UnsignedSixtyFourBitsConvertOverTheWholeRangeThroughTheSplit)
{
    struct Case {
        double r;
        uint64_t expected;
    };
    // Negative values down to -2^63 wrap modulo 2^64; below that, from 2^64 up, and for NaN the
    // result is 2^63. The row at -2^63 - 4096 needs a step that large because doubles there are
    // 2048 apart: subtracting 1 would round back to -2^63.
    const std::vector<Case> cases = {
        {0.0, 0},
        {-0.5, 0},                     // truncates to 0
        {-1.0, UINT64_MAX},            // wraps to 2^64 - 1
        {-kTwo63, uint64_t{1} << 63},  // 2^64 - 2^63
        {kTwo63, uint64_t{1} << 63},
        {18446744073709549568.0, 18446744073709549568ULL},  // largest double below 2^64
        {1.5e19, 15000000000000000000ULL},
        {kTwo64, uint64_t{1} << 63},
        {-kTwo63 - 4096.0, uint64_t{1} << 63},
        {kInf, uint64_t{1} << 63},
        {-kInf, uint64_t{1} << 63},
        {kNaN, uint64_t{1} << 63},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r);
        EXPECT_EQ(truncateToUInt64(c.r), c.expected);
    }
}

TEST(CellArith, StoresKeepTheLowBitsOfTheIntermediateInteger)
{
    // 300 is 0x12C, and its low byte 0x2C is 44.
    EXPECT_EQ(realToInteger<uint8_t>(300.0, IntegerVia::Int32), 44);
    EXPECT_EQ(realToInteger<uint8_t>(-1.0, IntegerVia::Int32), 255);
    // 3e9 + 1 beyond the 32-bit range: 0 through 32 bits, its low byte through 64.
    EXPECT_EQ(realToInteger<uint8_t>(3000000001.0, IntegerVia::Int32), 0);
    // 3000000001 is 0xB2D05E01, so the low byte is 1. Through 32 bits the value has already become
    // 0x80000000, whose low byte is 0, so the choice of intermediate changes the cell.
    EXPECT_EQ(realToInteger<uint8_t>(3000000001.0, IntegerVia::Int64), 3000000001ULL & 0xff);
    EXPECT_EQ(realToInteger<uint32_t>(5e9, IntegerVia::Int64),
              static_cast<uint32_t>(5000000000ULL - 4294967296ULL));
    // 40000 fits 32 bits, and its low 16 bits read as signed give 40000 - 65536 = -25536. The next
    // value does not fit, and the low half of INT32_MIN is 0.
    EXPECT_EQ(realToInteger<int16_t>(40000.0, IntegerVia::Int32), -25536);
    EXPECT_EQ(realToInteger<int16_t>(3e9, IntegerVia::Int32), 0);
    EXPECT_EQ(realToInteger<int32_t>(3e9, IntegerVia::Int32), INT32_MIN);
    EXPECT_EQ(realToInteger<int64_t>(kNaN, IntegerVia::Int64), INT64_MIN);
    EXPECT_EQ(realToInteger<uint64_t>(-1.0, IntegerVia::UInt64), UINT64_MAX);
}

TEST(CellArith, NarrowingToSingleOverflowsToInfinityAndKeepsNaN)
{
    EXPECT_EQ(narrowToFloat(1.0), 1.0f);
    EXPECT_EQ(narrowToFloat(1e39), std::numeric_limits<float>::infinity());
    EXPECT_EQ(narrowToFloat(-1e39), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(narrowToFloat(double(FLT_MAX)), FLT_MAX);
    // Above FLT_MAX: below the halfway point to 2^128 it rounds to FLT_MAX,
    // from the halfway point on (ties to even) to infinity.
    const double halfway = 340282356779733661637539395458142568448.0;  // 2^128 - 2^103
    // FLT_MAX is 2^128 - 2^104 and its significand is odd, so the exact tie goes up to 2^128,
    // which a float cannot hold.
    EXPECT_EQ(narrowToFloat(std::nextafter(halfway, 0.0)), FLT_MAX);
    EXPECT_EQ(narrowToFloat(halfway), std::numeric_limits<float>::infinity());
    EXPECT_EQ(narrowToFloat(kInf), std::numeric_limits<float>::infinity());
    // NaN is unequal even to itself, so EXPECT_EQ could not check this.
    EXPECT_TRUE(std::isnan(narrowToFloat(kNaN)));
}

TEST(CellArith, RoundingTables)
{
    struct Case {
        double v;
        uint32_t rule;
        bool signedDestination;
        double direct;
        double rescale;
    };
    // At 2.5 and -2.5 the unlisted rule 7 acts like rule 0 in roundDirect but like rule 1 in
    // roundRescale. With an unsigned destination rule 1 adds 0.5 to negative values too: -1.6
    // becomes -1.1 and ends as -1, not -2.
    const std::vector<Case> cases = {
        {2.5, 1, true, 3.0, 3.0},     {-2.5, 1, true, -3.0, -3.0}, {-2.5, 0, true, -3.0, -2.0},
        {2.5, 0, true, 2.0, 2.0},     {-2.5, 2, true, -2.0, -2.0}, {-2.5, 3, true, -3.0, -3.0},
        {-2.5, 7, true, -3.0, -3.0},  {2.5, 7, true, 2.0, 3.0},    {-0.6, 1, false, -0.1, -0.1},
        {-1.6, 1, false, -1.1, -1.1}, {0.2, 2, false, 1.0, 1.0},   {0.8, 0, false, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v << " rule " << c.rule);
        // Both sides are truncated because only the integer part counts, which also hides tiny
        // differences in sums such as -1.6 + 0.5.
        EXPECT_EQ(std::trunc(roundDirect(c.v, c.rule, c.signedDestination)), std::trunc(c.direct));
        EXPECT_EQ(std::trunc(roundRescale(c.v, c.rule, c.signedDestination)), std::trunc(c.rescale));
    }
    EXPECT_EQ(roundIntegral(2.5), 3.0);
    EXPECT_EQ(roundIntegral(-2.5), -3.0);
    // A negative zero passes here as well, since it compares equal to 0.0.
    EXPECT_EQ(roundIntegral(-0.4), 0.0);
}

TEST(CellArith, BoundTestsAreExactAtTheSixtyFourBitMaxima)
{
    EXPECT_TRUE(aboveHighest<INT64>(kTwo63));  // (double)INT64_MAX is 2^63
    EXPECT_FALSE(aboveHighest<INT64>(9223372036854774784.0));
    EXPECT_TRUE(aboveHighest<UINT64>(kTwo64));
    EXPECT_FALSE(belowLowest<INT64>(-kTwo63));
    EXPECT_TRUE(belowLowest<INT64>(-kInf));
    // The value is compared with its fraction: 255.5 is above the bound although truncation would
    // give 255.
    EXPECT_TRUE(aboveHighest<UINT8>(255.5));
    EXPECT_FALSE(aboveHighest<UINT8>(255.0));
    EXPECT_FALSE(aboveHighest<REAL64>(DBL_MAX));
    EXPECT_TRUE(aboveHighest<REAL64>(kInf));
    // NaN answers false to both tests, so two false answers do not prove that a value is in range.
    EXPECT_FALSE(aboveHighest<UINT8>(kNaN));
    EXPECT_FALSE(belowLowest<UINT8>(kNaN));
    EXPECT_TRUE((integerAboveHighest<INT64>(uint64_t{1} << 63)));
    EXPECT_FALSE((integerAboveHighest<INT64>(uint64_t{INT64_MAX})));
    // A plain comparison with an unsigned 0 would turn -1 into 2^64 - 1 and miss that it is too
    // low.
    EXPECT_TRUE((integerBelowLowest<UINT64>(int64_t{-1})));
}

}  // namespace
