// Kernels of REAL32 and REAL64 sources: both rounding tables, the stores of
// values that do not fit, the non-finite values and the rescale modes.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "kernelrun.h"

namespace {

using namespace kerneltest;

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr float kInfF = std::numeric_limits<float>::infinity();
const float kNaNF = std::numeric_limits<float>::quiet_NaN();
// The double next to INT64_MAX, which has no exact double of its own: 2^63 is the first value too
// large for a signed 64-bit cell.
constexpr double kTwo63 = 9223372036854775808.0;
// One more than UINT64_MAX, which likewise has no exact double.
constexpr double kTwo64 = 18446744073709551616.0;

// Plain and clamp round by the direct table, the rescale modes by the
// rescale table; one row per value, rule and destination.
struct RoundCase {
    double v;
    uint32_t rule;
    // The expected cells are held as int64_t, so signed and unsigned destinations compare by
    // value.
    int64_t uint8;  // plain into UINT8
    int64_t int8;   // plain into INT8
};

TEST(RealKernels, DirectRoundingTableIntoUnsignedAndSignedCells)
{
    // Rule 1 differs by signedness. Unsigned cells add 0.5 and cut towards zero, so -0.6 becomes
    // -0.1 and then 0, and -1.6 becomes -1, stored as 255. Signed cells round halves away from
    // zero, so -0.5 is -1. Rule 2 is the ceiling, and rules 0, 3 and 7 floor: -0.2 gives -1, which
    // is 255 unsigned.
    const std::vector<RoundCase> cases = {
        {2.5, 1, 3, 3},        {2.4, 1, 2, 2},     {-0.6, 1, 0, -1},   {-1.6, 1, 255, -2},
        {-0.5, 1, 0, -1},      {-1.5, 1, 255, -2}, {0.4, 1, 0, 0},     {254.6, 1, 255, -1},
        {255.5, 1, 0, 0},      {-0.4, 1, 0, 0},    {2.5, 0, 2, 2},     {-0.5, 0, 255, -1},
        {2.5, 3, 2, 2},        {-0.5, 3, 255, -1}, {2.1, 2, 3, 3},     {0.2, 2, 1, 1},
        {-0.2, 2, 0, 0},       {0.8, 0, 0, 0},     {-0.2, 0, 255, -1}, {-2.5, 7, 253, -3},
        {127.5, 1, 128, -128}, {300.0, 0, 44, 44}, {-2.5, 2, 254, -2},
    };
    for (const RoundCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v << " rule " << c.rule);
        EXPECT_EQ((one<I::REAL64, I::UINT8>(c.v, 0, c.rule)), c.uint8);
        EXPECT_EQ((one<I::REAL64, I::INT8>(c.v, 0, c.rule)), c.int8);
        // The halves in the table are exact in single precision, and the other values stay on
        // their side of the rounding step, so one expected value serves both sources.
        EXPECT_EQ((one<I::REAL32, I::UINT8>(static_cast<float>(c.v), 0, c.rule)), c.uint8);
        EXPECT_EQ((one<I::REAL32, I::INT8>(static_cast<float>(c.v), 0, c.rule)), c.int8);
        // The channel and colour destinations of the 8-bit width agree.
        EXPECT_EQ((one<I::REAL64, I::ALPHA8>(c.v, 0, c.rule)), c.uint8);
        // The rounded number goes into all three colours, and the alpha that a number lacks is
        // opaque.
        EXPECT_EQ(wide(convert<I::REAL32, I::RGBA32>({static_cast<float>(c.v)}, modes(0, c.rule))),
                  (std::vector<int64_t>{c.uint8, c.uint8, c.uint8, 255}));
    }
    // Signed 64 bits: halves away from zero under rule 1, floor and ceiling otherwise.
    EXPECT_EQ((one<I::REAL32, I::INT64>(2.5f, 0, 1)), 3);
    EXPECT_EQ((one<I::REAL32, I::INT64>(-2.5f, 0, 1)), -3);
    EXPECT_EQ((one<I::REAL32, I::INT64>(0.4f, 0, 1)), 0);
    // Away from zero means -0.3 - 0.5 = -0.8, which is then cut to 0.
    EXPECT_EQ((one<I::REAL32, I::INT64>(-0.3f, 0, 1)), 0);
    EXPECT_EQ((one<I::REAL32, I::INT64>(-2.5f, 0, 0)), -3);
    EXPECT_EQ((one<I::REAL32, I::INT64>(-2.5f, 0, 3)), -3);
    EXPECT_EQ((one<I::REAL32, I::INT64>(-2.5f, 0, 2)), -2);
    // A REAL32 rounds in double: 0.49999997 + 0.5 stays below 1.
    EXPECT_EQ((one<I::REAL32, I::UINT8>(0.49999997f, 0, 1)), 0);
}

TEST(RealKernels, PlainStoresWrapWithinTheIntermediateAndAreDefinedBeyondIt)
{
    struct Case {
        double v;
        uint32_t rule;
        int64_t uint8, uint16, uint32, int16, int32, int64;
        // Kept apart from the signed columns because 2^63 and UINT64_MAX do not fit an int64_t.
        uint64_t uint64;
    };
    // C++ leaves a cast undefined when the value does not fit, so each store needs a fixed result.
    // Beyond a signed 32-bit intermediate the result is INT32_MIN, whose low 16 bits are 0: 3e9
    // gives 0 in UINT16 although its own low bits are not. UINT32 goes through 64 bits, so 5e9
    // wraps to 5000000000 - 4294967296 = 705032704, and values beyond 64 bits give 0 there.
    const std::vector<Case> cases = {
        {70000.0, 0, 112, 4464, 70000, 4464, 70000, 70000, 70000},
        {-1.0, 0, 255, 65535, 4294967295, -1, -1, -1, UINT64_MAX},
        {-1.0, 1, 0, 0, 0, -1, -1, -1, 0},  // unsigned: -1 + 0.5 truncates to 0; signed: -1.5 to -1
        {40000.25, 0, 64, 40000, 40000, -25536, 40000, 40000, 40000},
        {3e9, 0, 0, 0, 3000000000, 0, INT32_MIN, 3000000000, 3000000000},
        {5e9, 0, 0, 0, 705032704, 0, INT32_MIN, 5000000000, 5000000000},
        // Rule 1 takes 64 bits into the 8-bit unsigned width.
        {3000000001.0, 1, 3000000001LL & 0xff, 0, 3000000001LL, 0, INT32_MIN, 3000000001LL, 3000000001ULL},
        {1e30, 0, 0, 0, 0, 0, INT32_MIN, INT64_MIN, uint64_t{1} << 63},
        {kTwo63, 0, 0, 0, 0, 0, INT32_MIN, INT64_MIN, uint64_t{1} << 63},
        {kTwo64, 0, 0, 0, 0, 0, INT32_MIN, INT64_MIN, uint64_t{1} << 63},
        {-kTwo63, 0, 0, 0, 0, 0, INT32_MIN, INT64_MIN, uint64_t{1} << 63},
        {kInf, 1, 0, 0, 0, 0, INT32_MIN, INT64_MIN, uint64_t{1} << 63},
        {-kInf, 0, 0, 0, 0, 0, INT32_MIN, INT64_MIN, uint64_t{1} << 63},
        {kNaN, 1, 0, 0, 0, 0, INT32_MIN, INT64_MIN, uint64_t{1} << 63},
        {4294967295.0, 1, 255, 0, 4294967295, 0, INT32_MIN, 4294967295, 4294967295},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v << " rule " << c.rule);
        EXPECT_EQ((one<I::REAL64, I::UINT8>(c.v, 0, c.rule)), c.uint8);
        EXPECT_EQ((one<I::REAL64, I::UINT16>(c.v, 0, c.rule)), c.uint16);
        EXPECT_EQ((one<I::REAL64, I::UINT32>(c.v, 0, c.rule)), c.uint32);
        EXPECT_EQ((one<I::REAL64, I::INT16>(c.v, 0, c.rule)), c.int16);
        EXPECT_EQ((one<I::REAL64, I::INT32>(c.v, 0, c.rule)), c.int32);
        EXPECT_EQ((one<I::REAL64, I::INT64>(c.v, 0, c.rule)), c.int64);
        EXPECT_EQ((one<I::REAL64, I::UINT64>(c.v, 0, c.rule)), c.uint64);
        // REAL32 sources store the same (where the value is a single).
        const float f = static_cast<float>(c.v);
        // Values such as 3000000001 have no exact single and would test another number. NaN
        // differs even from itself, so it has to be let in by name.
        if (static_cast<double>(f) == c.v || std::isnan(c.v)) {
            EXPECT_EQ((one<I::REAL32, I::UINT8>(f, 0, c.rule)), c.uint8);
            EXPECT_EQ((one<I::REAL32, I::INT64>(f, 0, c.rule)), c.int64);
            EXPECT_EQ((one<I::REAL32, I::UINT64>(f, 0, c.rule)), c.uint64);
        }
    }
    // Into UINT64 the whole unsigned range converts exactly.
    const float big = 1.5e19f;
    // 1.5e19 lies between 2^63 and 2^64, out of reach of a signed 64-bit cast. The expected value
    // goes through the single because 1.5e19 itself is not exact in one.
    EXPECT_EQ((one<I::REAL32, I::UINT64>(big, 0, 0)), static_cast<uint64_t>(static_cast<double>(big)));
    EXPECT_EQ((one<I::REAL64, I::UINT64>(2.5, 0, 1)), 3u);
    EXPECT_EQ((one<I::REAL64, I::UINT64>(2.5, 0, 2)), 3u);
    EXPECT_EQ((one<I::REAL64, I::UINT64>(2.5, 0, 0)), 2u);
    // The floor is -1, which wraps to all ones instead of falling into the out-of-range result.
    EXPECT_EQ((one<I::REAL64, I::UINT64>(-1.0, 0, 3)), UINT64_MAX);
}

TEST(RealKernels, ClampTestsTheUnroundedValueExactly)
{
    EXPECT_EQ((one<I::REAL64, I::UINT8>(-5.0, 1)), 0);
    EXPECT_EQ((one<I::REAL64, I::UINT8>(300.0, 1)), 255);
    // The limits are tested before rounding: 254.6 is not above 255, passes, and then rounds up to
    // 255, which still fits.
    EXPECT_EQ((one<I::REAL64, I::UINT8>(254.6, 1, 1)), 255);
    EXPECT_EQ((one<I::REAL64, I::UINT8>(kInf, 1)), 255);
    EXPECT_EQ((one<I::REAL64, I::UINT8>(-kInf, 1)), 0);
    EXPECT_EQ((one<I::REAL64, I::UINT8>(kNaN, 1)), 0);  // NaN fails both tests and stores as plain
    EXPECT_EQ((one<I::REAL32, I::UINT8>(254.7f, 1, 1)), 255);
    // 127.5 is already above 127 and saturates. Plain mode rounds it to 128 and stores -128.
    EXPECT_EQ((one<I::REAL32, I::INT8>(127.5f, 1, 1)), 127);
    // INT64_MAX turned into a double becomes 2^63, so a simple greater-than test against it would
    // let 2^63 pass and store INT64_MIN, as plain mode does in the next case.
    EXPECT_EQ((one<I::REAL64, I::INT64>(kTwo63, 1)), INT64_MAX);
    EXPECT_EQ((one<I::REAL64, I::INT64>(kTwo63, 0)), INT64_MIN);
    // -2^63 is the lowest cell value exactly, so it is in range and stored as it is.
    EXPECT_EQ((one<I::REAL32, I::INT64>(-9223372036854775808.0f, 1)), INT64_MIN);
    EXPECT_EQ((one<I::REAL32, I::UINT64>(18446744073709551616.0f, 1)), UINT64_MAX);
    EXPECT_EQ((one<I::REAL64, I::UINT64>(-0.3, 1)), 0u);
    EXPECT_EQ((one<I::REAL64, I::UINT64>(1e30, 1)), UINT64_MAX);
    // The same edge for unsigned cells: UINT64_MAX as a double is 2^64, and the value must still
    // count as too large.
    EXPECT_EQ((one<I::REAL64, I::UINT64>(kTwo64, 1)), UINT64_MAX);
    EXPECT_EQ((one<I::REAL64, I::UINT64>(3.7, 1, 0)), 3u);
    EXPECT_EQ((one<I::REAL64, I::INT16>(1e10, 1)), 32767);
    EXPECT_EQ((one<I::REAL64, I::INT32>(-1e10, 1)), INT32_MIN);
}

TEST(RealKernels, RealDestinations)
{
    // REAL64 into REAL64: plain and clamp copy bit for bit.
    EXPECT_EQ((one<I::REAL64, I::REAL64>(kInf, 1)), kInf);
    EXPECT_TRUE(std::isnan((one<I::REAL64, I::REAL64>(kNaN, 1))));
    // Against a range of -DBL_MAX to DBL_MAX, 1000 is lost in rounding, so the cell lands exactly
    // on the middle, 0.0.
    EXPECT_EQ((one<I::REAL64, I::REAL64>(1000.0, 3)), 0.0);
    // The width of the range, twice DBL_MAX, is no finite double, yet both ends must come back
    // exactly.
    EXPECT_EQ((one<I::REAL64, I::REAL64>(DBL_MAX, 3)), DBL_MAX);
    EXPECT_EQ((one<I::REAL64, I::REAL64>(-DBL_MAX, 3)), -DBL_MAX);
    // REAL64 into REAL32: plain overflows to infinity, clamp saturates.
    EXPECT_EQ((one<I::REAL64, I::REAL32>(1e39, 0)), kInfF);
    EXPECT_EQ((one<I::REAL64, I::REAL32>(1e39, 1)), FLT_MAX);
    EXPECT_EQ((one<I::REAL64, I::REAL32>(-kInf, 1)), -FLT_MAX);
    EXPECT_TRUE(std::isnan((one<I::REAL64, I::REAL32>(kNaN, 0))));
    // NaN is neither above nor below a limit, so clamp passes it on.
    EXPECT_TRUE(std::isnan((one<I::REAL64, I::REAL32>(kNaN, 1))));
    EXPECT_EQ((one<I::REAL64, I::REAL32>(1e291, 3)), 0.0f);
    EXPECT_GT((one<I::REAL64, I::REAL32>(1e300, 3)), 1e30f);  // beyond 2^970 the value shows
    // REAL32 into REAL32 keeps an infinity in clamp mode; into REAL64 it becomes DBL_MAX.
    EXPECT_EQ((one<I::REAL32, I::REAL32>(kInfF, 1)), kInfF);
    EXPECT_EQ((one<I::REAL32, I::REAL64>(kInfF, 1)), DBL_MAX);
    EXPECT_EQ((one<I::REAL32, I::REAL64>(-kInfF, 1)), -DBL_MAX);
    EXPECT_EQ((one<I::REAL32, I::REAL64>(kInfF, 0)), kInf);
    EXPECT_EQ((one<I::REAL32, I::REAL32>(1.5f, 3)), 0.0f);
    EXPECT_EQ((one<I::REAL32, I::REAL32>(1e22f, 3)), 0.0f);
    // The step between doubles near FLT_MAX is 2^75, about 3.8e22, so 1e22 vanishes above while
    // 1e30 survives. In single precision the step would be 2^104 and 1e30 would vanish too.
    EXPECT_EQ((one<I::REAL32, I::REAL32>(1e30f, 3)), 1e30f);
}

TEST(RealKernels, TypeLimitRescaleCollapsesEverydayValuesToTheMiddle)
{
    struct Case {
        uint32_t rule;
        int64_t eight, sixteen, thirtyTwo;
    };
    // The middles are 127.5, 32767.5 and 2147483647.5, so the rule alone decides the last unit.
    // Rule 4 goes up here with rules 1 and 2, unlike the direct table, where rule 7 floors.
    const std::vector<Case> cases = {
        {1, 128, 32768, 2147483648LL}, {2, 128, 32768, 2147483648LL}, {4, 128, 32768, 2147483648LL},
        {0, 127, 32767, 2147483647LL}, {3, 127, 32767, 2147483647LL},
    };
    for (const Case& c : cases) {
        // 9.97e291 lies just below 2^970, half the step between doubles at DBL_MAX. Up to there,
        // adding the value to that limit changes nothing.
        for (double v : {0.0, -1.0, 12345.5, 9.97e291, -9.97e291}) {
            SCOPED_TRACE(testing::Message() << v << " rule " << c.rule);
            EXPECT_EQ((one<I::REAL64, I::UINT8>(v, 3, c.rule)), c.eight);
            EXPECT_EQ((one<I::REAL64, I::GRAY8>(v, 3, c.rule)), c.eight);
            EXPECT_EQ(wide(convert<I::REAL64, I::RGBA32>({v}, modes(3, c.rule))),
                      (std::vector<int64_t>{c.eight, c.eight, c.eight, 255}));
            EXPECT_EQ((one<I::REAL64, I::UINT16>(v, 3, c.rule)), c.sixteen);
            EXPECT_EQ(wide(convert<I::REAL64, I::RGB48>({v}, modes(3, c.rule))),
                      (std::vector<int64_t>{c.sixteen, c.sixteen, c.sixteen}));
            EXPECT_EQ((one<I::REAL64, I::UINT32>(v, 3, c.rule)), c.thirtyTwo);
            EXPECT_EQ((one<I::REAL64, I::REAL32>(v, 3, c.rule)), 0.0f);
            EXPECT_EQ((one<I::REAL64, I::REAL64>(v, 3, c.rule)), 0.0);
        }
    }
    // The ends of the range still reach the ends of the cell.
    EXPECT_EQ((one<I::REAL64, I::UINT8>(DBL_MAX, 3)), 255);
    EXPECT_EQ((one<I::REAL64, I::UINT8>(-DBL_MAX, 3)), 0);
    EXPECT_EQ((one<I::REAL32, I::UINT8>(0.0f, 3, 1)), 128);
    EXPECT_EQ((one<I::REAL32, I::UINT8>(0.0f, 3, 0)), 127);
    EXPECT_EQ((one<I::REAL32, I::UINT8>(-FLT_MAX, 3)), 0);
    EXPECT_EQ((one<I::REAL32, I::UINT8>(FLT_MAX, 3)), 255);
    // The exact middle, 2^63 - 0.5, has no double and rounds to 2^63.
    EXPECT_EQ((one<I::REAL64, I::UINT64>(0.0, 3)), uint64_t{1} << 63);
    EXPECT_EQ((one<I::REAL64, I::UINT64>(1.0, 3)), uint64_t{1} << 63);
    // Infinities with a range that is not flat saturate; NaN stays NaN in reals.
    EXPECT_EQ((one<I::REAL64, I::UINT8>(kInf, 3)), 255);
    EXPECT_EQ((one<I::REAL64, I::UINT8>(-kInf, 3)), 0);
    EXPECT_TRUE(std::isnan((one<I::REAL64, I::REAL32>(kNaN, 3))));
}

TEST(RealKernels, DataRangeRescale)
{
    EXPECT_EQ((ranged<I::REAL64, I::UINT8>(15.0, 10.0, 20.0, 1)), 128);
    // The range cells come in reverse order here. The position is still one half, and the floor of
    // 127.5 is 127.
    EXPECT_EQ((ranged<I::REAL64, I::UINT8>(15.0, 20.0, 10.0, 0)), 127);
    // Values outside the range saturate at the nearer end and are not extrapolated.
    EXPECT_EQ((ranged<I::REAL64, I::UINT8>(5.0, 10.0, 20.0)), 0);
    EXPECT_EQ((ranged<I::REAL64, I::UINT8>(25.0, 10.0, 20.0)), 255);
    EXPECT_EQ((ranged<I::REAL64, I::UINT16>(15.0, 10.0, 20.0, 1)), 32768);
    EXPECT_EQ((ranged<I::REAL64, I::UINT16>(15.0, 10.0, 20.0, 3)), 32767);
    KernelRun<I::REAL64, I::RGB24> rgb{{15.0}, modes(2), {}, {}, {10.0}, {20.0}};
    EXPECT_EQ(wide(rgb().out), (std::vector<int64_t>{128, 128, 128}));
    // A flat range has no width to divide by, so each value goes to the middle, whether it lies
    // below, at or above the range.
    for (double v : {-1e9, 7.0, 1e9})
        EXPECT_EQ((ranged<I::REAL64, I::UINT8>(v, 7.0, 7.0)), 128);
    EXPECT_EQ((ranged<I::REAL32, I::UINT8>(1.0f, 5.0f, 5.0f)), 128);
    EXPECT_EQ((ranged<I::REAL64, I::UINT64>(5.0, 0.0, 10.0)), uint64_t{1} << 63);
    // A quarter of the way along [0, 10], given in reverse, is a quarter of 2^64.
    EXPECT_EQ((ranged<I::REAL64, I::UINT64>(2.5, 10.0, 0.0)), uint64_t{1} << 62);
    EXPECT_EQ((ranged<I::REAL64, I::UINT64>(9.0, 5.0, 5.0)), uint64_t{1} << 63);
    // -0.5 is a quarter of the way along [-1, 1]: -128 + 0.25 x 255 = -64.25. The floor is -65,
    // where cutting towards zero would give -64.
    EXPECT_EQ((ranged<I::REAL64, I::INT8>(-0.5, -1.0, 1.0, 3)), -65);
    // Mode 2 without both range cells is mode 3.
    KernelRun<I::REAL64, I::UINT8> onlyMax{{15.0}, modes(2), {}, {}, {}, {20.0}};
    EXPECT_EQ(onlyMax().out.front(), 128);
}

TEST(RealKernels, NodataComparesAsFloatingPoint)
{
    // -0.0 matches 0.0; NaN matches nothing, not even NaN.
    KernelRun<I::REAL64, I::UINT8> zero{{0.0, -0.0, 1.0}, modes(0), {-0.0}, {99}};
    EXPECT_EQ(wide(zero().out), (std::vector<int64_t>{99, 99, 1}));
    KernelRun<I::REAL64, I::UINT64> nan{{kNaN, 1.0}, modes(0), {kNaN}, {99}};
    // The NaN cell is converted although nodata is NaN too: it takes the plain out-of-range
    // result, 2^63, and not 99.
    EXPECT_EQ(nan().out, (std::vector<uint64_t>{uint64_t{1} << 63, 1}));
    nan.options = modes(1);
    EXPECT_EQ(nan().out, (std::vector<uint64_t>{uint64_t{1} << 63, 1}));
    KernelRun<I::REAL32, I::REAL32> nanSingle{{kNaNF}, modes(0), {kNaNF}, {1.0f}};
    EXPECT_TRUE(std::isnan(nanSingle().out.front()));
    KernelRun<I::REAL32, I::INT16> negativeZero{{0.0f}, modes(3), {-0.0f}, {-7}};
    // The match comes before the rescale, which would otherwise put 0.0 near the middle of the
    // cell range.
    EXPECT_EQ(negativeZero().out.front(), -7);
    // Only one nodata cell: no cell is nodata.
    KernelRun<I::REAL64, I::UINT8> onlyDestination{{3.0}, modes(0), {}, {99}};
    EXPECT_EQ(onlyDestination().out.front(), 3);
    // Into RGBA32 the whole nodata pixel, in every mode.
    for (uint32_t mode : {0u, 1u, 2u, 3u}) {
        // The range cells are given in each mode, but only mode 2 uses them. The first cell
        // matches nodata, the second does not.
        KernelRun<I::REAL64, I::RGBA32> pixel{{5.0, 6.0}, modes(mode), {5.0}, {1, 2, 3, 4}, {0.0}, {10.0}};
        const auto out = pixel().out;
        EXPECT_EQ(wide(std::vector<uint8_t>(out.begin(), out.begin() + 4)),
                  (std::vector<int64_t>{1, 2, 3, 4}))
            << mode;
        // A converted cell gets opaque alpha, while the nodata pixel above brings its own alpha of
        // 4.
        EXPECT_EQ(out[7], 255) << mode;
    }
}

TEST(RealKernels, RefusedModes)
{
    KernelRun<I::REAL64, I::UINT8> refused{{1.0}, modes(4)};
    EXPECT_EQ(refused().status, 1);
    EXPECT_EQ(refused().out.front(), pattern<uint8_t>());
    KernelRun<I::REAL64, I::UINT8> empty{{}, modes(4)};
    // The mode is refused before any cell is looked at, so an empty run reports it as well.
    EXPECT_EQ(empty().status, 1);
    KernelRun<I::REAL32, I::GRAY16> colour{{1.0f}, modes(0)};
    colour.options.numericToColorMode = 5;
    // GRAY16 counts as a colour destination, so numericToColorMode decides; below, a bad
    // numericToNumericMode alone does no harm.
    EXPECT_EQ(colour().status, 1);
    colour.options.numericToColorMode = 0;
    colour.options.numericToNumericMode = 5;
    EXPECT_EQ(colour().status, 0);
}

TEST(RealKernels, ChannelsOfOneWidthAgree)
{
    // 70000 does not fit 16 bits and wraps to 4464 and -3 wraps to 65533, so the agreement covers
    // wrapped cells too.
    for (float v : {7.9f, -3.0f, 70000.0f}) {
        EXPECT_EQ((one<I::REAL32, I::GRAY16>(v, 0, 0)), (one<I::REAL32, I::RED16>(v, 0, 0)));
        EXPECT_EQ((one<I::REAL32, I::GRAY16>(v, 0, 0)), (one<I::REAL32, I::ALPHA16>(v, 0, 0)));
        EXPECT_EQ((one<I::REAL32, I::GRAY16>(v, 0, 0)), (one<I::REAL32, I::UINT16>(v, 0, 0)));
        // Mode 2 without range cells falls back to the limits of the source type.
        EXPECT_EQ((one<I::REAL32, I::ALPHA8>(v, 2, 1)), (one<I::REAL32, I::GRAY8>(v, 2, 1)));
    }
    EXPECT_EQ(wide(convert<I::REAL32, I::RGBA32>({7.9f}, modes(0, 0))), (std::vector<int64_t>{7, 7, 7, 255}));
}

}  // namespace
