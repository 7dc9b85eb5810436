// Rescaling of one value and one pixel.

#include "coercion/rescale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace coercion;

// Wraps the pointer-based kernel for single values: v is measured against the ends a and b, all
// three of the source type, and the result comes back in the destination type. Unless a test
// passes a rule, rounding rule 1 applies.
template <ORX_Interpretation S, ORX_Interpretation D>
auto rescaled(ValueOf<S> v, ValueOf<S> a, ValueOf<S> b, uint32_t rule = 1)
{
    typename NumericTraits<D>::Value out{};
    rescaleCellValue<S, D>(&v, &out, &a, &b, rule);
    return out;
}

// Each call sits in its own parentheses because the preprocessor would otherwise split the
// template arguments at their comma.
TEST(Rescale, ExamplesOfSingleValues)
{
    EXPECT_EQ((rescaled<UINT8, UINT16>(128, 0, 255)), 32896);
    EXPECT_EQ((rescaled<UINT8, UINT16>(255, 0, 255)), 65535);
    EXPECT_EQ((rescaled<UINT8, UINT16>(0, 0, 255)), 0);
    EXPECT_EQ((rescaled<INT8, UINT8>(-128, -128, 127)), 0);
    EXPECT_EQ((rescaled<INT8, UINT8>(127, -128, 127)), 255);
    EXPECT_EQ((rescaled<INT8, UINT8>(0, -128, 127)), 128);
    EXPECT_EQ((rescaled<UINT8, INT8>(1, 0, 2)), -1);  // x = -0.5, halves away from zero
    // Values outside the range land on the destination's end under each of these rules: 50 lies
    // below 100 and gives 0, 250 lies above 200 and gives 255.
    for (uint32_t rule : {0u, 1u, 2u, 3u, 7u}) {
        EXPECT_EQ((rescaled<UINT8, UINT8>(50, 100, 200, rule)), 0);
        EXPECT_EQ((rescaled<UINT8, UINT8>(250, 100, 200, rule)), 255);
    }
    // Swapped ends.
    EXPECT_EQ((rescaled<UINT8, UINT8>(150, 200, 100)), (rescaled<UINT8, UINT8>(150, 100, 200)));
    // With the ends put in order, 15 is halfway through 10..20, so x = 127.5 and rule 1 gives 128.
    EXPECT_EQ((rescaled<INT16, UINT8>(15, 20, 10)), 128);
}

// A flat range has no width to divide by. The value v is then ignored, and the shared end is
// rescaled as if the range were the whole source type.
TEST(Rescale, FlatRangesTakeThePlaceOfTheirValueInTheSourceType)
{
    for (uint8_t v : {0, 10, 200})
        EXPECT_EQ((rescaled<UINT8, UINT8>(v, 10, 10)), 10);
    // Over -128..127 the INT16 result is 257 * v + 128, so the end 3 gives 771 + 128 = 899 and
    // -100 plays no part.
    EXPECT_EQ((rescaled<INT8, INT16>(-100, 3, 3)), 899);
    EXPECT_EQ((rescaled<INT16, UINT8>(5, 0, 0)), 128);
    EXPECT_EQ((rescaled<INT8, UINT8>(5, 0, 0)), 128);
    // 1000 / 257 is about 3.89, which rounds to 4.
    EXPECT_EQ((rescaled<UINT16, UINT8>(5, 1000, 1000)), 4);
    EXPECT_EQ((rescaled<UINT8, UINT16>(5, 51, 51)), 13107);
    EXPECT_EQ((rescaled<INT16, UINT16>(5, 7, 7)), 32775);
    // Against the REAL64 limits 7.0 is indistinguishable from the middle, so x = 127.5 and the
    // rule decides: 128 under rule 1, 127 under rule 0.
    EXPECT_EQ((rescaled<REAL64, UINT8>(1.0, 7.0, 7.0, 1)), 128);
    EXPECT_EQ((rescaled<REAL64, UINT8>(1.0, 7.0, 7.0, 0)), 127);
    EXPECT_EQ((rescaled<UINT32, UINT8>(5, 4294967295u, 4294967295u)), 255);
    // Two different 64-bit ends that share one double form a flat range too.
    EXPECT_EQ((rescaled<INT64, UINT8>(0, INT64_MAX, INT64_MAX - 1)), 255);
}

TEST(Rescale, RealSourcesRoundByTheRescaleTable)
{
    // One rounding rule with the result expected from each of the two probes, one positive and one
    // negative, which together tell truncation from rounding down.
    struct Case {
        uint32_t rule;
        uint8_t uint8;
        int8_t int8;
    };
    // 0.5 over 0..1 gives x = 127.5; -0.5 over -1..1 gives x = -64.25.
    const std::vector<Case> cases = {
        {1, 128, -64}, {0, 127, -64}, {2, 128, -64}, {3, 127, -65}, {7, 128, -64}};
    for (const Case& c : cases) {
        // The assertions don't mention the rule, so the trace puts it in the failure message.
        SCOPED_TRACE(c.rule);
        EXPECT_EQ((rescaled<REAL32, UINT8>(0.5f, 0.0f, 1.0f, c.rule)), c.uint8);
        EXPECT_EQ((rescaled<REAL64, INT8>(-0.5, -1.0, 1.0, c.rule)), c.int8);
    }
    // REAL64 15 in [10, 20] into UINT16: exactly halfway between 32767 and 32768.
    EXPECT_EQ((rescaled<REAL64, UINT16>(15.0, 10.0, 20.0, 1)), 32768);
    // Swapping the ends leaves t at 0.5, so x is still 32767.5 and rule 2 rounds it up.
    EXPECT_EQ((rescaled<REAL64, UINT16>(15.0, 20.0, 10.0, 2)), 32768);
    EXPECT_EQ((rescaled<REAL64, UINT16>(15.0, 10.0, 20.0, 0)), 32767);
    EXPECT_EQ((rescaled<REAL64, UINT16>(15.0, 10.0, 20.0, 3)), 32767);
}

TEST(Rescale, RealAndSixtyFourBitDestinations)
{
    EXPECT_EQ((rescaled<INT8, REAL32>(127, -128, 127)), FLT_MAX);
    EXPECT_EQ((rescaled<INT8, REAL32>(-128, -128, 127)), -FLT_MAX);
    EXPECT_EQ((rescaled<INT16, UINT64>(32767, -32768, 32767)), UINT64_MAX);
    EXPECT_EQ((rescaled<INT16, UINT64>(-32768, -32768, 32767)), 0u);
    // 0 is at t = 32768 / 65535: t x 2^64 + 0.5, through the 2^63 split.
    const double t = 32768.0 / 65535.0;
    // UINT64_MAX becomes 2^64 as a double, hence the factor. Doubles of this size are 2048 apart,
    // so the added 0.5 is lost, but it keeps the expression the same as the one described above.
    const double x = t * 18446744073709551616.0 + 0.5;
    // x exceeds 2^63, too large for a signed 64-bit cast. Taking 2^63 off first makes it fit, and
    // setting the top bit puts it back.
    const uint64_t expected =
        static_cast<uint64_t>(static_cast<int64_t>(x - 9223372036854775808.0)) | (uint64_t{1} << 63);
    EXPECT_EQ((rescaled<INT16, UINT64>(0, -32768, 32767)), expected);
    EXPECT_GT(expected, uint64_t{1} << 63);
    // Over the REAL32 limits 1.5 and 1e22 collapse to 0, 1e30 survives.
    EXPECT_EQ((rescaled<REAL32, REAL32>(1.5f, -FLT_MAX, FLT_MAX)), 0.0f);
    // Doubles near FLT_MAX are 2^75 apart, about 3.8e22. Measured from -FLT_MAX, 1e22 is less than
    // half a step and vanishes, while 1e30 spans many steps.
    EXPECT_EQ((rescaled<REAL32, REAL32>(1e22f, -FLT_MAX, FLT_MAX)), 0.0f);
    EXPECT_EQ((rescaled<REAL32, REAL32>(1e30f, -FLT_MAX, FLT_MAX)), 1e30f);
    EXPECT_EQ((rescaled<UINT64, INT64>(uint64_t{1} << 63, 0, UINT64_MAX)), 0);
    EXPECT_EQ((rescaled<UINT64, INT64>(0, 0, UINT64_MAX)), INT64_MIN);
    // 2^62 is three quarters of the way from INT64_MIN to INT64_MAX, so x = 0.75 * 255 = 191.25.
    EXPECT_EQ((rescaled<INT64, UINT8>(4611686018427387904LL, INT64_MIN, INT64_MAX)), 191);
    // t = 0.5 gives x = -128 + 127.5 = -0.5, and rule 1 takes the half away from zero.
    EXPECT_EQ((rescaled<INT64, INT8>(0, INT64_MIN, INT64_MAX)), -1);
}

TEST(Rescale, NotANumber)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::isnan((rescaled<REAL64, REAL32>(nan, 0.0, 1.0))));
    // A NaN end spoils the result just as a NaN value does.
    EXPECT_TRUE(std::isnan((rescaled<REAL64, REAL64>(1.0, nan, 1.0))));
    // An integer destination receives the store of NaN through 64 bits.
    EXPECT_EQ((rescaled<REAL64, UINT8>(nan, 0.0, 1.0)), 0);
    // NaN is stored as the bit pattern of INT64_MIN. Read as UINT64 that is 2^63, and its low byte
    // is the 0 expected for UINT8 above.
    EXPECT_EQ((rescaled<REAL64, INT64>(nan, 0.0, 1.0)), INT64_MIN);
    EXPECT_EQ((rescaled<REAL64, UINT64>(nan, 0.0, 1.0)), uint64_t{1} << 63);
    // Infinities with finite ends saturate.
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ((rescaled<REAL64, UINT8>(inf, 0.0, 1.0)), 255);
    EXPECT_EQ((rescaled<REAL64, UINT8>(-inf, 0.0, 1.0)), 0);
}

// Closed forms that hold for every value of the 8- and 16-bit types when
// the range is the whole source type.
TEST(Rescale, ClosedFormsOverEveryEightAndSixteenBitValue)
{
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    // ASSERT stops at the first wrong value instead of reporting thousands.
    for (int v = 0; v <= 255; ++v) {
        ASSERT_EQ((rescaled<UINT8, UINT16>(uint8_t(v), 0, 255)), v * 257) << v;
        ASSERT_EQ((rescaled<UINT8, INT8>(uint8_t(v), 0, 255)), v - 128) << v;
        ASSERT_EQ((rescaled<UINT8, UINT8>(uint8_t(v), 0, 255)), v) << v;
    }
    for (int v = -128; v <= 127; ++v) {
        ASSERT_EQ((rescaled<INT8, UINT8>(int8_t(v), -128, 127)), v + 128) << v;
        ASSERT_EQ((rescaled<INT8, UINT16>(int8_t(v), -128, 127)), (v + 128) * 257) << v;
        // The factor 257 is 65535 / 255, and the 128 aligns the ends: -128 gives -32896 + 128 =
        // -32768, and 127 gives 32639 + 128 = 32767.
        ASSERT_EQ((rescaled<INT8, INT16>(int8_t(v), -128, 127)), 257 * v + 128) << v;
        ASSERT_EQ((rescaled<INT8, INT8>(int8_t(v), -128, 127)), v) << v;
    }
    for (int v = 0; v <= 65535; ++v) {
        const uint16_t u = uint16_t(v);
        // The quotient equals v / 257. As 257 is odd it never falls exactly on a half, so the tie
        // rule of lround has no effect.
        ASSERT_EQ((rescaled<UINT16, UINT8>(u, 0, 65535)), std::lround(v * 255.0 / 65535.0)) << v;
        ASSERT_EQ((rescaled<UINT16, INT16>(u, 0, 65535)), v - 32768) << v;
        ASSERT_EQ((rescaled<UINT16, UINT16>(u, 0, 65535)), v) << v;
    }
    for (int v = -32768; v <= 32767; ++v) {
        ASSERT_EQ((rescaled<INT16, UINT16>(int16_t(v), -32768, 32767)), v + 32768) << v;
        ASSERT_EQ((rescaled<INT16, INT16>(int16_t(v), -32768, 32767)), v) << v;
    }
}

// The result is (v + 32768) / 257 rounded to nearest, so the end bins get about half the width of
// the others. The counts cover the source: 2 * 129 + 254 * 257 = 65536.
TEST(Rescale, IntegerToIntegerBinsShareOutTheSourceEvenly)
{
    // INT16 into UINT8: 129 values at each end, 257 for every other result.
    std::vector<int> bins(256, 0);
    for (int v = -32768; v <= 32767; ++v)
        ++bins[rescaled<INT16, UINT8>(int16_t(v), -32768, 32767)];
    EXPECT_EQ(bins[0], 129);
    EXPECT_EQ(bins[255], 129);
    for (int k = 1; k < 255; ++k)
        ASSERT_EQ(bins[k], 257) << k;
    // These are the edges of the bins: 128 / 257 is just under a half and gives 0, 129 / 257 is
    // just over and gives 1, and 65406 / 257 = 254.498 stays at 254.
    EXPECT_EQ((rescaled<INT16, UINT8>(-32640, -32768, 32767)), 0);
    EXPECT_EQ((rescaled<INT16, UINT8>(-32639, -32768, 32767)), 1);
    EXPECT_EQ((rescaled<INT16, UINT8>(32638, -32768, 32767)), 254);
}

TEST(Rescale, PixelsChannelByChannel)
{
    InterpretationCoercionOptions options;
    const uint8_t in[3] = {0, 128, 255};
    uint16_t out[3] = {};
    // Null range pointers stand for the full range of the source channel, so 128 becomes 128 *
    // 257.
    rescalePixel<RGB24, RGB48>(in, nullptr, nullptr, out, options);
    EXPECT_EQ(std::vector<int>(out, out + 3), std::vector<int>({0, 32896, 65535}));
    const uint8_t minPixel[3] = {0, 0, 0}, maxPixel[3] = {10, 10, 10}, pixel[3] = {5, 20, 0};
    // Each channel uses its own pair of ends: 5 is halfway through 0..10, 20 is above the range
    // and saturates, and 0 sits on the lower end.
    rescalePixel<RGB24, RGB48>(pixel, minPixel, maxPixel, out, options);
    EXPECT_EQ(std::vector<int>(out, out + 3), std::vector<int>({32768, 65535, 0}));
    // Alpha is a channel like the others.
    const uint8_t rgba[4] = {5, 5, 5, 150}, minA[4] = {0, 0, 0, 100}, maxA[4] = {10, 10, 10, 200};
    uint8_t outA[4] = {};
    // Alpha has the separate range 100..200, so 150 gives 127.5 and then 128.
    rescalePixel<RGBA32, RGBA32>(rgba, minA, maxA, outA, options);
    EXPECT_EQ(outA[3], 128);
    // The rescale table applies: 16 to 8 bits is v / 257 rounded by the rule.
    const uint16_t deep[3] = {32767, 32767, 32767};
    uint8_t shallow[3] = {};
    // 32767 / 257 is about 127.498, so rule 2, which rounds up, gives 128 where rule 1 gives the
    // nearest value, 127.
    options.roundingRule = 2;
    rescalePixel<RGB48, RGB24>(deep, nullptr, nullptr, shallow, options);
    EXPECT_EQ(shallow[0], 128);
    options.roundingRule = 1;
    rescalePixel<RGB48, RGB24>(deep, nullptr, nullptr, shallow, options);
    EXPECT_EQ(shallow[0], 127);
}

}  // namespace
