// The clamp and rescale loops over runs of cells.

#include "coercion/loops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using namespace coercion;

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Clamps `in` as a single row of cells. A source cell is one value, while a destination cell has
// as many values as D has channels, so the result can be three or four times as long as the input.
template <ORX_Interpretation S, ORX_Interpretation D, class Out = ValueOf<CellTraits<D>::value>>
std::vector<Out> clamp(std::vector<ValueOf<S>> in, const ValueOf<S>* sourceNodata = nullptr,
                       const void* destinationNodata = nullptr)
{
    std::vector<Out> out(in.size() * CellTraits<D>::channels, Out{});
    clampTileCells<S, D>(1, in.size(), in.data(), out.data(), sourceNodata, destinationNodata);
    return out;
}

TEST(ClampLoops, NumericBoundsAreExactAndNegativesGiveZeroInUnsigned)
{
    EXPECT_EQ((clamp<INT8, UINT64>({-5, 5, 127})), (std::vector<uint64_t>{0, 5, 127}));
    EXPECT_EQ((clamp<INT16, UINT64>({-5})), (std::vector<uint64_t>{0}));
    // INT64_MAX must come through exactly. A detour through double would round it to 2^63 and end
    // in 808 instead of 807.
    EXPECT_EQ((clamp<INT64, UINT64>({-5, INT64_MAX})), (std::vector<uint64_t>{0, 9223372036854775807ULL}));
    // UINT64_MAX has to be compared without sign; read as signed it would be -1 and stay below the
    // bound 32767.
    EXPECT_EQ((clamp<UINT64, INT16>({40000, UINT64_MAX, 7})), (std::vector<int16_t>{32767, 32767, 7}));
    EXPECT_EQ((clamp<UINT64, UINT16>({70000, UINT64_MAX})), (std::vector<uint16_t>{65535, 65535}));
    EXPECT_EQ((clamp<UINT64, GRAY16>({70000})), (std::vector<uint16_t>{65535}));
    EXPECT_EQ((clamp<UINT64, RGB48>({70000})), (std::vector<uint16_t>{65535, 65535, 65535}));
    // The value is clamped once and repeated in the colour channels, while alpha is set to the
    // channel maximum whatever the value is.
    EXPECT_EQ((clamp<UINT64, RGBA64>({300})), (std::vector<uint16_t>{300, 300, 300, 65535}));
    // 18446744073709551615 into REAL32: 2^64 as a single, rounded once from the integer.
    EXPECT_EQ((clamp<UINT64, REAL32>({UINT64_MAX})), (std::vector<float>{18446744073709551616.0f}));
}

TEST(ClampLoops, RealBoundsAndNonFiniteValues)
{
    // 1e39 lies beyond the largest single, about 3.4e38, and is pulled back to it, as are the
    // infinities. NaN compares false with both bounds and passes through.
    const auto toReal32 = clamp<REAL64, REAL32>({1e39, -kInf, kNaN, 1.0, double(FLT_MAX), kInf});
    EXPECT_EQ(toReal32[0], FLT_MAX);
    EXPECT_EQ(toReal32[1], -FLT_MAX);
    EXPECT_TRUE(std::isnan(toReal32[2]));
    EXPECT_EQ(toReal32[3], 1.0f);
    EXPECT_EQ(toReal32[4], FLT_MAX);
    EXPECT_EQ(toReal32[5], FLT_MAX);
    // A double could hold these infinities, yet they are still clamped to the finite limits, so
    // widening follows the same rule as narrowing.
    const auto toReal64 = clamp<REAL32, REAL64>({std::numeric_limits<float>::infinity(),
                                                 -std::numeric_limits<float>::infinity(),
                                                 std::numeric_limits<float>::quiet_NaN(), 1.5f});
    EXPECT_EQ(toReal64[0], DBL_MAX);
    EXPECT_EQ(toReal64[1], -DBL_MAX);
    EXPECT_TRUE(std::isnan(toReal64[2]));
    EXPECT_EQ(toReal64[3], 1.5);
}

TEST(ClampLoops, NodataNeedsBothCellsAndIsCopiedVerbatim)
{
    // A NaN nodata matches nothing; 0.0 matches -0.0.
    const double nanNodata = kNaN, zeroNodata = 0.0;
    // An infinity is used because clamping would turn it into FLT_MAX, which makes a clamped
    // nodata value visible.
    const float destinationNodata = std::numeric_limits<float>::infinity();
    auto out = clamp<REAL64, REAL32>({kNaN, 2.0}, &nanNodata, &destinationNodata);
    EXPECT_TRUE(std::isnan(out[0]));
    out = clamp<REAL64, REAL32>({-0.0, 2.0}, &zeroNodata, &destinationNodata);
    EXPECT_EQ(out[0], std::numeric_limits<float>::infinity());  // copied, not clamped
    EXPECT_EQ(out[1], 2.0f);
    // Only the source nodata: converted like any other cell.
    out = clamp<REAL64, REAL32>({0.0}, &zeroNodata, nullptr);
    EXPECT_EQ(out[0], 0.0f);
    // A pixel destination gets the whole nodata pixel, alpha included.
    const uint64_t sourceNodata = 9;
    const uint16_t pixel[4] = {1, 2, 3, 4};
    EXPECT_EQ((clamp<UINT64, RGBA64>({9, 10}, &sourceNodata, pixel)),
              (std::vector<uint16_t>{1, 2, 3, 4, 10, 10, 10, 65535}));
}

// Runs the colour-to-colour clamp, which takes its settings from the options and has no nodata.
// `in` must hold whole pixels, since the pixel count comes from an integer division by the channel
// count.
template <ORX_Interpretation S, ORX_Interpretation D>
std::vector<ValueOf<CellTraits<D>::value>> colourClamp(std::vector<ValueOf<CellTraits<S>::value>> in,
                                                       uint32_t premultiply, uint32_t rule)
{
    InterpretationCoercionOptions options;
    options.premultiplyAlpha = premultiply;
    options.roundingRule = rule;
    const uint64_t pixels = in.size() / CellTraits<S>::channels;
    std::vector<ValueOf<CellTraits<D>::value>> out(pixels * CellTraits<D>::channels);
    clampTileCells<S, D>(pixels, in.data(), out.data(), options);
    return out;
}

TEST(ClampLoops, ColourPremultipliesWithTheQuotientFirst)
{
    using V8 = std::vector<uint8_t>;
    // The quotient 128 / 255 is about 0.50196, so the products are about 100.39, 50.2 and 25.1.
    // Rule 2 takes them up to 101, 51 and 26; the other rules give 100, 50 and 25.
    EXPECT_EQ((colourClamp<RGBA32, RGB24>({200, 100, 50, 128}, 1, 1)), (V8{100, 50, 25}));
    EXPECT_EQ((colourClamp<RGBA32, RGB24>({200, 100, 50, 128}, 1, 2)), (V8{101, 51, 26}));
    EXPECT_EQ((colourClamp<RGBA32, RGB24>({200, 100, 50, 128}, 1, 0)), (V8{100, 50, 25}));
    EXPECT_EQ((colourClamp<RGBA32, RGB24>({200, 100, 50, 128}, 1, 3)), (V8{100, 50, 25}));
    // 85 x (33 / 255) lands just above 11.
    EXPECT_EQ((colourClamp<RGBA32, RGB24>({85, 85, 85, 33}, 1, 2)), (V8{12, 12, 12}));
    EXPECT_EQ((colourClamp<RGBA32, RGB24>({85, 85, 85, 33}, 1, 1)), (V8{11, 11, 11}));
    EXPECT_EQ((colourClamp<RGBA32, RGB24>({85, 85, 85, 33}, 1, 0)), (V8{11, 11, 11}));
    for (uint32_t rule : {0u, 1u, 2u, 3u}) {
        // Alpha 0 gives a quotient of 0 and alpha 255 a quotient of exactly 1, so neither leaves a
        // fraction for the rounding rule to act on.
        EXPECT_EQ((colourClamp<RGBA32, RGB24>({9, 8, 7, 0}, 1, rule)), (V8{0, 0, 0}));
        EXPECT_EQ((colourClamp<RGBA32, RGB24>({9, 8, 7, 255}, 1, rule)), (V8{9, 8, 7}));
    }
    // Only the value 1 premultiplies in this loop; 2 leaves the colours as they are.
    EXPECT_EQ((colourClamp<RGBA32, RGB24>({200, 100, 50, 128}, 2, 1)), (V8{200, 100, 50}));
    // Narrowing clamps and does not scale: 1000 becomes 255 but 200 stays 200.
    EXPECT_EQ((colourClamp<RGBA64, RGB24>({1000, 200, 65535, 7}, 0, 1)), (V8{255, 200, 255}));
    // Premultiplying comes before the clamp: 1000 is halved to about 500 and then cut to 255.
    // Clamping first would halve 255 and give about 128.
    EXPECT_EQ((colourClamp<RGBA64, RGB24>({1000, 200, 65535, 32768}, 1, 1)), (V8{255, 100, 255}));
    using V16 = std::vector<uint16_t>;
    EXPECT_EQ((colourClamp<RGBA32, RGB48>({200, 100, 50, 9}, 0, 1)), (V16{200, 100, 50}));
    // The destination keeps its alpha, so premultiplyAlpha 1 has no effect and the four numbers
    // are carried over unscaled.
    EXPECT_EQ((colourClamp<RGBA32, RGBA64>({200, 100, 50, 128}, 1, 1)), (V16{200, 100, 50, 128}));
    // A count of zero writes nothing.
    uint8_t untouched[3] = {7, 7, 7};
    clampTileCells<RGBA32, RGB24>(0, nullptr, untouched, InterpretationCoercionOptions{});
    EXPECT_EQ(untouched[0], 7);
}

TEST(RescaleLoops, NumericRunsWithNodataAndDefaultRanges)
{
    const float nodata = 0.0f;
    const int64_t destinationNodata = 7;
    const float in[3] = {0.0f, -0.0f, 1.0f};
    int64_t out[3] = {};
    const float lo = 0.0f, hi = 2.0f;
    // Both zeros equal the nodata value, as 0.0 and -0.0 compare equal, and take the destination
    // nodata 7. The 1.0 is halfway between 0 and 2.
    rescaleTileCells<REAL32, INT64>(1, 3, in, &lo, &hi, out, &nodata, &destinationNodata, 1);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[1], 7);
    EXPECT_EQ(out[2], 0);  // the middle of INT64 is exactly 0
    const float nanNodata = std::numeric_limits<float>::quiet_NaN();
    // A NaN nodata matches no cell, so 0.0 is now rescaled: it is the low end of the range and
    // lands on INT64_MIN.
    rescaleTileCells<REAL32, INT64>(1, 3, in, &lo, &hi, out, &nanNodata, &destinationNodata, 1);
    EXPECT_EQ(out[0], INT64_MIN);

    const int64_t limits[2] = {INT64_MIN, INT64_MAX};
    double reals[2] = {};
    // With null range pointers the source type's own limits are the range, so INT64_MIN and
    // INT64_MAX map onto the ends of REAL64.
    rescaleTileCells<INT64, REAL64>(1, 2, limits, nullptr, nullptr, reals, nullptr, nullptr);
    EXPECT_EQ(reals[0], -DBL_MAX);
    EXPECT_EQ(reals[1], DBL_MAX);

    const double real[2] = {0.5, 3.0};
    const double rlo = 0.0, rhi = 1.0, realNodata = 3.0;
    const uint8_t nodataPixel[4] = {1, 2, 3, 4};
    uint8_t pixels[8] = {};
    // 0.5 lies at 127.5 of 255, which rule 1 rounds to 128, with alpha set opaque. 3.0 is outside
    // the range, but it matches the nodata value and so gets the nodata pixel unchanged.
    rescaleTileCells<REAL64, RGBA32>(1, 2, real, &rlo, &rhi, pixels, &realNodata, nodataPixel, 1);
    EXPECT_EQ(std::vector<int>(pixels, pixels + 8), std::vector<int>({128, 128, 128, 255, 1, 2, 3, 4}));

    // Zero rows or columns write nothing.
    uint8_t keep = 9;
    rescaleTileCells<UINT8, UINT8>(0, 5, nullptr, nullptr, nullptr, &keep, nullptr, nullptr);
    rescaleTileCells<UINT8, UINT8>(5, 0, nullptr, nullptr, nullptr, &keep, nullptr, nullptr);
    EXPECT_EQ(keep, 9);
}

TEST(RescaleLoops, ChannelMeansIntoNumericCells)
{
    const uint8_t pixel[3] = {10, 20, 30};
    uint8_t out = 0;
    // The mean (10 + 20 + 30) / 3 = 20 is whole and the default range 0 to 255 maps it onto
    // itself, so the rounding rule makes no difference.
    for (uint32_t rule : {0u, 1u}) {
        rescaleTileCells<RGB24, UINT8>(1, 1, pixel, nullptr, nullptr, &out, rule);
        EXPECT_EQ(out, 20);
    }
    const uint8_t minPixel[3] = {0, 0, 0}, maxPixel[3] = {30, 30, 30};
    // The mean 20 in the range 0 to 30 gives 20 / 30 x 255 = 170.
    rescaleTileCells<RGB24, UINT8>(1, 1, pixel, minPixel, maxPixel, &out, 1);
    EXPECT_EQ(out, 170);
    const uint8_t flat[3] = {10, 10, 10};
    // A range with equal ends cannot be divided by, so the result is the middle of the
    // destination, 127.5. Rule 1 makes it 128 and rule 0 makes it 127.
    rescaleTileCells<RGB24, UINT8>(1, 1, pixel, flat, flat, &out, 1);
    EXPECT_EQ(out, 128);
    rescaleTileCells<RGB24, UINT8>(1, 1, pixel, flat, flat, &out, 0);
    EXPECT_EQ(out, 127);
    const uint16_t deep[3] = {100, 200, 300}, deepMax[3] = {200, 200, 200}, deepMin[3] = {0, 0, 0};
    float real = 0;
    // The mean of 100, 200 and 300 is 200, the top of the range, and so becomes the largest
    // single.
    rescaleTileCells<RGB48, REAL32>(1, 1, deep, deepMin, deepMax, &real);
    EXPECT_EQ(real, FLT_MAX);
}

// Rescales whole pixels and returns them as int, so that 8-bit and 16-bit results compare with the
// same kind of list. Null range pixels stand for the full channel range.
template <ORX_Interpretation S, ORX_Interpretation D>
std::vector<int> colourRescale(std::vector<ValueOf<CellTraits<S>::value>> in, const void* minPixel,
                               const void* maxPixel, uint32_t premultiply = 0, uint32_t rule = 1)
{
    InterpretationCoercionOptions options;
    options.premultiplyAlpha = premultiply;
    options.roundingRule = rule;
    const uint64_t pixels = in.size() / CellTraits<S>::channels;
    std::vector<ValueOf<CellTraits<D>::value>> out(pixels * CellTraits<D>::channels);
    rescaleTileCells<S, D>(pixels, in.data(), minPixel, maxPixel, out.data(), options);
    return std::vector<int>(out.begin(), out.end());
}

TEST(RescaleLoops, ColourToColourAddsKeepsOrDropsAlpha)
{
    // Going from 8 to 16 bits multiplies by 65535 / 255 = 257, so 128 becomes 32896. The source
    // has no alpha, so an opaque one is added.
    EXPECT_EQ((colourRescale<RGB24, RGBA64>({0, 128, 255}, nullptr, nullptr)),
              (std::vector<int>{0, 32896, 65535, 65535}));
    EXPECT_EQ((colourRescale<RGBA32, RGB24>({200, 100, 50, 128}, nullptr, nullptr, 0)),
              (std::vector<int>{200, 100, 50}));
    EXPECT_EQ((colourRescale<RGBA32, RGB24>({200, 100, 50, 128}, nullptr, nullptr, 1)),
              (std::vector<int>{100, 50, 25}));
    EXPECT_EQ((colourRescale<RGBA32, RGB24>({200, 100, 50, 128}, nullptr, nullptr, 2)),
              (std::vector<int>{200, 100, 50}));
    // An alpha present on both sides is rescaled like a colour channel: 65535 becomes 255.
    EXPECT_EQ((colourRescale<RGBA64, RGBA32>({0, 0, 0, 65535}, nullptr, nullptr)),
              (std::vector<int>{0, 0, 0, 255}));
    // Premultiplied values rescale from the raw channel range of the range
    // pixels; a flat range is the middle of the channel.
    const uint8_t flat[4] = {9, 9, 9, 0};
    EXPECT_EQ((colourRescale<RGBA32, RGB24>({200, 100, 50, 128}, flat, flat, 1)),
              (std::vector<int>{128, 128, 128}));
    // Without premultiplying, a flat range maps to the place of lo (9 / 255).
    EXPECT_EQ((colourRescale<RGBA32, RGB24>({200, 100, 50, 128}, flat, flat, 0)),
              (std::vector<int>{9, 9, 9}));
}

}  // namespace
