// Kernels of integer and single-channel sources.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "kernelrun.h"

namespace {

using namespace kerneltest;

// --- exhaustive identities over every 8- and 16-bit source value ------------

// Plain conversion keeps the low bits (two's complement), clamp saturates at
// the destination's limits; both for every value of the 8- and 16-bit
// integer and channel sources into every integer destination.
template <I S, I D>
void checkPlainAndClampOverEverySourceValue()
{
    using In = Cell<S>;
    using Out = Cell<D>;
    std::vector<In> all;
    // The loop variable is wider than the source type, so it can step past the maximum and end the
    // loop; a counter of the source type would wrap round and run forever.
    for (int64_t v = std::numeric_limits<In>::min(); v <= std::numeric_limits<In>::max(); ++v)
        all.push_back(static_cast<In>(v));
    for (uint32_t mode : {0u, 1u}) {
        KernelRun<S, D> run{all, modes(mode)};
        const auto [status, out] = run();
        ASSERT_EQ(status, 0);
        for (size_t k = 0; k < all.size(); ++k) {
            const int64_t v = all[k];
            int64_t expected;
            if (mode == 0) {
                expected = static_cast<Out>(v);  // modular since C++20
            } else {
                const int64_t lo = std::numeric_limits<Out>::min();
                // The maximum of UINT64 does not fit int64_t, so the upper bound is cut to
                // INT64_MAX. That loses nothing here, because the sources are at most 16 bits wide
                // and stay far below it.
                const int64_t hi =
                    static_cast<int64_t>(std::min<uint64_t>(std::numeric_limits<Out>::max(), INT64_MAX));
                expected = std::clamp(v, lo, hi);
            }
            // Both sides are compared as int64_t, which also works for UINT64: -1 converted
            // plainly becomes UINT64_MAX, and casting that back gives -1 on both sides.
            ASSERT_EQ(static_cast<int64_t>(out[k]), expected)
                << interpretationName(S) << " -> " << interpretationName(D) << " mode " << mode << " value "
                << v;
        }
    }
}

// The destinations must have one channel each, since the check pairs output k with source value k.
// GRAY8 and ALPHA16 stand beside the integers to show that a channel destination follows the same
// arithmetic as an unsigned integer of its width.
template <I S>
void checkSourceIntoEveryIntegerDestination()
{
    checkPlainAndClampOverEverySourceValue<S, I::UINT64>();
    checkPlainAndClampOverEverySourceValue<S, I::INT64>();
    checkPlainAndClampOverEverySourceValue<S, I::UINT32>();
    checkPlainAndClampOverEverySourceValue<S, I::INT32>();
    checkPlainAndClampOverEverySourceValue<S, I::UINT16>();
    checkPlainAndClampOverEverySourceValue<S, I::INT16>();
    checkPlainAndClampOverEverySourceValue<S, I::UINT8>();
    checkPlainAndClampOverEverySourceValue<S, I::INT8>();
    checkPlainAndClampOverEverySourceValue<S, I::GRAY8>();
    checkPlainAndClampOverEverySourceValue<S, I::ALPHA16>();
}

TEST(IntegerKernels, PlainKeepsLowBitsAndClampSaturatesForEverySmallValue)
{
    checkSourceIntoEveryIntegerDestination<I::UINT16>();
    checkSourceIntoEveryIntegerDestination<I::UINT8>();
    checkSourceIntoEveryIntegerDestination<I::INT16>();
    checkSourceIntoEveryIntegerDestination<I::INT8>();
    checkSourceIntoEveryIntegerDestination<I::GRAY8>();
    checkSourceIntoEveryIntegerDestination<I::BLUE16>();
}

// Runs mode 3, which maps the source type's limits onto the destination type's limits, over every
// source value and compares each result with `closedForm`. That callable gets the source value as
// int64_t, so its own arithmetic cannot overflow in the narrow type.
template <I S, I D, class F>
void checkTypeLimitRescale(F closedForm)
{
    using In = Cell<S>;
    std::vector<In> all;
    for (int64_t v = std::numeric_limits<In>::min(); v <= std::numeric_limits<In>::max(); ++v)
        all.push_back(static_cast<In>(v));
    KernelRun<S, D> run{all, modes(3)};
    const auto [status, out] = run();
    ASSERT_EQ(status, 0);
    for (size_t k = 0; k < all.size(); ++k)
        ASSERT_EQ(static_cast<int64_t>(out[k]), closedForm(static_cast<int64_t>(all[k])))
            << interpretationName(S) << " -> " << interpretationName(D) << " value " << +all[k];
}

TEST(IntegerKernels, TypeLimitRescaleClosedFormsForEverySmallValue)
{
    // The factor is exact because 65535 / 255 = 257, so 0 stays 0, 255 becomes 65535 and no
    // rounding is involved.
    checkTypeLimitRescale<I::UINT8, I::UINT16>([](int64_t v) { return v * 257; });
    checkTypeLimitRescale<I::UINT8, I::GRAY16>([](int64_t v) { return v * 257; });
    // Going down divides by 257. As 257 is odd, no integer lands exactly on a half, so the result
    // does not depend on how ties are rounded: 128 / 257 = 0.498 gives 0 and 129 / 257 = 0.502
    // gives 1.
    checkTypeLimitRescale<I::UINT16, I::UINT8>([](int64_t v) { return std::llround(v * 255.0 / 65535.0); });
    checkTypeLimitRescale<I::UINT16, I::RED8>([](int64_t v) { return std::llround(v * 255.0 / 65535.0); });
    // Between types of equal width the rescale is a pure shift by half the range, so it can be
    // undone without loss; the signed sources below use the opposite shift.
    checkTypeLimitRescale<I::UINT16, I::INT16>([](int64_t v) { return v - 32768; });
    checkTypeLimitRescale<I::UINT8, I::INT8>([](int64_t v) { return v - 128; });
    checkTypeLimitRescale<I::INT16, I::UINT16>([](int64_t v) { return v + 32768; });
    checkTypeLimitRescale<I::INT16, I::GREEN16>([](int64_t v) { return v + 32768; });
    checkTypeLimitRescale<I::INT8, I::UINT8>([](int64_t v) { return v + 128; });
    checkTypeLimitRescale<I::INT8, I::GRAY8>([](int64_t v) { return v + 128; });
    checkTypeLimitRescale<I::INT8, I::UINT16>([](int64_t v) { return (v + 128) * 257; });
    // This is the shift and the widening combined: (v + 128) * 257 - 32768 = 257 * v + 128. Zero
    // therefore becomes 128 and not 0, while -128 and 127 still reach -32768 and 32767.
    checkTypeLimitRescale<I::INT8, I::INT16>([](int64_t v) { return 257 * v + 128; });
    checkTypeLimitRescale<I::INT16, I::INT16>([](int64_t v) { return v; });
    checkTypeLimitRescale<I::INT8, I::INT8>([](int64_t v) { return v; });
    // A channel source rescales like the unsigned integer of its width.
    checkTypeLimitRescale<I::ALPHA8, I::UINT16>([](int64_t v) { return v * 257; });
    checkTypeLimitRescale<I::RED16, I::INT16>([](int64_t v) { return v - 32768; });
}

// --- the Parts' examples ---------------------------------------------------------

TEST(IntegerKernels, UnsignedSixteenAndEightBitExamples)
{
    // One value under three modes: plain wraps to 40000 - 65536 = -25536, clamp stops at 32767,
    // and rescale shifts to 40000 - 32768 = 7232.
    EXPECT_EQ((one<I::UINT16, I::INT16>(40000, 0)), -25536);
    EXPECT_EQ((one<I::UINT16, I::INT16>(40000, 1)), 32767);
    EXPECT_EQ((one<I::UINT16, I::INT16>(40000, 3)), 7232);
    EXPECT_EQ((one<I::UINT16, I::INT16>(32768, 3)), 0);
    EXPECT_EQ((one<I::UINT16, I::INT16>(32767, 3)), -1);
    EXPECT_EQ((one<I::UINT8, I::INT8>(200, 0)), -56);
    EXPECT_EQ((one<I::UINT8, I::INT8>(200, 1)), 127);
    EXPECT_EQ((one<I::UINT8, I::INT8>(200, 3)), 72);
    EXPECT_EQ((one<I::UINT16, I::INT8>(300, 0)), 44);
    // 4660 is 0x1234, so plain keeps the low byte 0x34 = 52, clamp gives 255 and rescale gives
    // 4660 / 257 = 18.13, rounded to 18. The single value is repeated in each colour channel.
    EXPECT_EQ(wide(convert<I::UINT16, I::RGB24>({4660}, modes(0))), (std::vector<int64_t>{52, 52, 52}));
    EXPECT_EQ(wide(convert<I::UINT16, I::RGB24>({4660}, modes(1))), (std::vector<int64_t>{255, 255, 255}));
    EXPECT_EQ(wide(convert<I::UINT16, I::RGB24>({4660}, modes(3))), (std::vector<int64_t>{18, 18, 18}));
    // The alpha channel is not derived from the source value: it is set to the channel's maximum,
    // 255 here and 65535 for RGBA64.
    EXPECT_EQ(wide(convert<I::UINT16, I::RGBA32>({4660}, modes(3))), (std::vector<int64_t>{18, 18, 18, 255}));
    EXPECT_EQ(wide(convert<I::UINT8, I::RGB48>({200}, modes(0))), (std::vector<int64_t>{200, 200, 200}));
    EXPECT_EQ(wide(convert<I::UINT8, I::RGB48>({200}, modes(3))),
              (std::vector<int64_t>{51400, 51400, 51400}));
    EXPECT_EQ(wide(convert<I::UINT8, I::RGBA64>({200}, modes(3))),
              (std::vector<int64_t>{51400, 51400, 51400, 65535}));
    EXPECT_EQ((one<I::UINT16, I::UINT64>(0, 3)), 0u);
    EXPECT_EQ((one<I::UINT16, I::UINT64>(65535, 3)), UINT64_MAX);
    // One source step is (2^64 - 1) / 65535 = 281479271743489. The dividend is written as the
    // double 2^64, and the tiny excess disappears in the rounding.
    EXPECT_EQ((one<I::UINT16, I::UINT64>(1, 3)),
              static_cast<uint64_t>(std::llround(18446744073709551616.0 / 65535.0)));
}

TEST(IntegerKernels, DataRangeAndFlatRanges)
{
    // The two range cells may come in either order: 200 and 100 span the same range as 100 and
    // 200. Values outside are held at the ends, so 50 gives 0, and the midpoint 150 gives 127.5,
    // rounded to 128.
    EXPECT_EQ((ranged<I::UINT16, I::UINT8>(50, 200, 100)), 0);
    EXPECT_EQ((ranged<I::UINT16, I::UINT8>(150, 200, 100)), 128);
    EXPECT_EQ((ranged<I::UINT16, I::UINT8>(250, 100, 200)), 255);
    // When both range cells are equal there is no span to divide by, so the converted value is
    // ignored and the range cell itself is rescaled by the type limits: 1000 / 257 = 3.89 gives 4,
    // whatever the source value 7 is.
    EXPECT_EQ((ranged<I::UINT16, I::UINT8>(7, 1000, 1000)), 4);
    EXPECT_EQ((ranged<I::UINT16, I::UINT8>(7, 0, 0)), 0);
    EXPECT_EQ((ranged<I::UINT16, I::UINT8>(7, 65535, 65535)), 255);
    EXPECT_EQ((ranged<I::UINT8, I::UINT16>(7, 51, 51)), 13107);
    // The flat cell is placed within the signed limits, so 0 lies just above the middle: 32768 /
    // 257 = 127.502 gives 128. For the UINT16 destination further down, 7 + 32768 = 32775.
    EXPECT_EQ((ranged<I::INT16, I::UINT8>(-5000, 0, 0)), 128);
    EXPECT_EQ((ranged<I::INT16, I::UINT8>(9, -32768, -32768)), 0);
    EXPECT_EQ((ranged<I::INT16, I::UINT8>(9, 32767, 32767)), 255);
    EXPECT_EQ((ranged<I::INT16, I::UINT16>(9, 7, 7)), 32775);
    // Under rounding rule 1 a half goes away from zero, on the negative side too: 10 / 20 * 255 -
    // 128 = -0.5 becomes -1, not 0.
    EXPECT_EQ((ranged<I::INT8, I::INT8>(0, -10, 10)), -1);  // r is exactly -0.5
    EXPECT_EQ((ranged<I::INT8, I::INT8>(-20, -10, 10)), -128);
    EXPECT_EQ((ranged<I::INT8, I::INT8>(20, -10, 10)), 127);
    EXPECT_EQ((ranged<I::INT16, I::UINT8>(15, 20, 10)), 128);
    EXPECT_EQ((ranged<I::GRAY8, I::UINT8>(75, 50, 100)), 128);
    EXPECT_EQ((ranged<I::GRAY8, I::UINT8>(40, 100, 50)), 0);
    EXPECT_EQ((ranged<I::GRAY8, I::UINT8>(120, 50, 100)), 255);
    EXPECT_EQ((ranged<I::GRAY8, I::UINT8>(1, 51, 51)), 51);
    EXPECT_EQ((ranged<I::GRAY8, I::UINT16>(1, 51, 51)), 13107);
    EXPECT_EQ((ranged<I::GRAY8, I::INT8>(1, 0, 0)), -128);
    // The whole INT8 tile into INT64 uses INT8's own flat-range constants.
    EXPECT_EQ((ranged<I::INT8, I::INT64>(100, 0, 0)), 36170086419038208LL);
    // Mode 2 with one range cell missing behaves as mode 3.
    for (int v : {0, 77, 255}) {
        // With the maximum left empty, the kernel gets a null pointer for it and the minimum of 10
        // has no influence. For 77 both sides give 77 * 257 - 32768 = -12979.
        KernelRun<I::UINT8, I::INT16> onlyMin{{uint8_t(v)}, modes(2), {}, {}, {10}, {}};
        EXPECT_EQ(onlyMin().out.front(), (one<I::UINT8, I::INT16>(uint8_t(v), 3)));
    }
}

TEST(IntegerKernels, SignedSixteenAndEightBitExamples)
{
    // Widening a negative value extends its sign before the bits are reread as unsigned, so -1
    // sets every bit of the destination, however wide it is.
    EXPECT_EQ((one<I::INT16, I::UINT8>(-1, 0)), 255);
    EXPECT_EQ((one<I::INT16, I::UINT32>(-1, 0)), 4294967295u);
    EXPECT_EQ((one<I::INT16, I::UINT64>(-1, 0)), UINT64_MAX);
    EXPECT_EQ((one<I::INT16, I::INT8>(-1, 0)), -1);
    EXPECT_EQ((one<I::INT16, I::UINT64>(-1, 1)), 0u);
    // -1 lies just below the middle: 32767 / 257 = 127.498 gives 127 unsigned, and 127.498 - 128 =
    // -0.502 gives -1 signed.
    EXPECT_EQ((one<I::INT16, I::UINT8>(-1, 3)), 127);
    EXPECT_EQ((one<I::INT16, I::UINT16>(-1, 3)), 32767);
    EXPECT_EQ((one<I::INT16, I::INT8>(-1, 3)), -1);
    EXPECT_EQ((one<I::INT16, I::INT8>(300, 0)), 44);
    EXPECT_EQ((one<I::INT16, I::INT8>(300, 1)), 127);
    // 300 rescales to 33068 / 257 = 128.67, which is 129 for UINT8; the signed result is 0.67,
    // rounded to 1.
    EXPECT_EQ((one<I::INT16, I::INT8>(300, 3)), 1);
    EXPECT_EQ((one<I::INT16, I::UINT8>(300, 3)), 129);
    EXPECT_EQ((one<I::INT16, I::INT8>(-200, 0)), 56);
    EXPECT_EQ(wide(convert<I::INT16, I::RGBA32>({0}, modes(3))), (std::vector<int64_t>{128, 128, 128, 255}));
    EXPECT_EQ((one<I::INT8, I::UINT16>(0, 3)), 32896);
    EXPECT_EQ((one<I::INT8, I::INT16>(0, 3)), 128);
    EXPECT_EQ((one<I::INT8, I::UINT8>(-100, 3)), 28);
    // -100 is 28 steps above the INT8 minimum, and 28 * 257 = 7196 in each channel.
    EXPECT_EQ(wide(convert<I::INT8, I::RGB48>({-100}, modes(3))), (std::vector<int64_t>{7196, 7196, 7196}));
    // Both ends must land exactly on the 64-bit limits, although a double cannot hold UINT64_MAX
    // or INT64_MAX; a result computed only in floating point would need care at the upper end.
    EXPECT_EQ((one<I::INT8, I::UINT64>(-128, 3)), 0u);
    EXPECT_EQ((one<I::INT8, I::UINT64>(127, 3)), UINT64_MAX);
    EXPECT_EQ((one<I::INT8, I::INT64>(-128, 3)), INT64_MIN);
    EXPECT_EQ((one<I::INT8, I::INT64>(127, 3)), INT64_MAX);
}

TEST(IntegerKernels, ChannelSourcesReadTheColourModeFields)
{
    InterpretationCoercionOptions defaults;
    // The default options differ by pair: a channel into a number clamps, so 200 stays 200, while
    // a channel into a channel rescales, as the next loop shows with 129 / 257 giving 1 and 128 /
    // 257 giving 0.
    EXPECT_EQ((one<I::RED8, I::UINT16>({200}, defaults)), 200);  // clamped (mode 1)
    for (auto [v, expected] :
         std::vector<std::pair<int, int>>{{65535, 255}, {32768, 128}, {129, 1}, {128, 0}})
        EXPECT_EQ((one<I::RED16, I::GRAY8>({uint16_t(v)}, defaults)), expected);  // rescaled (mode 3)
    // An alpha source is treated like any other channel: its value goes into the colours, and the
    // destination's alpha is still 255 rather than 10.
    EXPECT_EQ(wide(convert<I::ALPHA8, I::RGBA32>({10}, modes(0))), (std::vector<int64_t>{10, 10, 10, 255}));
    EXPECT_EQ(wide(convert<I::BLUE8, I::RGBA32>({10}, modes(0))), (std::vector<int64_t>{10, 10, 10, 255}));
    InterpretationCoercionOptions options;
    options.colorToColorMode = 0;
    // The same white cell shows the difference between the modes: plain leaves 255, which is dark
    // in 16 bits, and rescale gives 255 * 257 = 65535.
    EXPECT_EQ(wide(convert<I::GRAY8, I::RGB48>({255}, options)), (std::vector<int64_t>{255, 255, 255}));
    options.colorToColorMode = 3;
    EXPECT_EQ(wide(convert<I::GRAY8, I::RGB48>({255}, options)), (std::vector<int64_t>{65535, 65535, 65535}));
    options.colorToNumericMode = 3;
    EXPECT_EQ((one<I::GRAY8, I::UINT16>({1}, options)), 257);
    EXPECT_EQ((one<I::GRAY8, I::INT8>(200, 0)), -56);
    EXPECT_EQ((one<I::GRAY8, I::INT8>(200, 1)), 127);
    EXPECT_EQ((one<I::GRAY8, I::INT8>(200, 3)), 72);
    EXPECT_EQ((one<I::GRAY16, I::UINT8>(4660, 0)), 52);
    EXPECT_EQ((one<I::GRAY16, I::UINT8>(4660, 1)), 255);
    EXPECT_EQ((one<I::GRAY16, I::INT16>(40000, 3)), 7232);

    // Only the pair's own field decides: 4 elsewhere has no effect, 4 there refuses.
    InterpretationCoercionOptions refusedElsewhere;
    refusedElsewhere.numericToColorMode = refusedElsewhere.numericToNumericMode = 4;
    refusedElsewhere.colorToNumericMode = 4;
    refusedElsewhere.colorToColorMode = 0;
    EXPECT_EQ(wide(convert<I::GREEN8, I::RGB24>({9}, refusedElsewhere)), (std::vector<int64_t>{9, 9, 9}));
    refusedElsewhere.numericToColorMode = 2;  // does not make it rescale
    EXPECT_EQ(wide(convert<I::GREEN8, I::RGB24>({9}, refusedElsewhere)), (std::vector<int64_t>{9, 9, 9}));
    InterpretationCoercionOptions refused;
    refused.colorToColorMode = 4;
    KernelRun<I::GREEN8, I::RGB24> channel{{9}, refused};
    EXPECT_EQ(channel().status, 1);
    KernelRun<I::RED8, I::UINT8> red{{9}, modes(1)};
    // `plain` copies these options after the change, so both runs see the same 4 in
    // colorToNumericMode. Only the RED8 source reads that field; UINT8 into UINT8 reads
    // numericToNumericMode, which is still 1.
    red.options.colorToNumericMode = 4;
    KernelRun<I::UINT8, I::UINT8> plain{{9}, red.options};
    EXPECT_EQ(red().status, 1);
    EXPECT_EQ(plain().status, 0);
}

TEST(IntegerKernels, RefusedModesWriteNothingEvenForEmptyRuns)
{
    for (uint32_t mode : {4u, 9u, 0xffffffffu}) {
        KernelRun<I::INT16, I::UINT8> run{{1, 2, 3}, modes(mode)};
        const auto [status, out] = run();
        EXPECT_EQ(status, 1);
        // The output was filled with the pattern before the call, so finding it untouched proves
        // that the refusal comes before the first write.
        for (uint8_t cell : out)
            EXPECT_EQ(cell, pattern<uint8_t>());
        // The mode is checked even when there are no cells, so a caller cannot take status 0 on an
        // empty run for an unknown mode. An accepted mode with no cells succeeds, as the mode 2
        // run below shows.
        KernelRun<I::INT16, I::UINT8> empty{{}, modes(mode)};
        EXPECT_EQ(empty().status, 1);
    }
    KernelRun<I::INT16, I::UINT8> empty{{}, modes(2)};
    EXPECT_EQ(empty().status, 0);
    // The same value in a field that the kernel does not read changes nothing.
    InterpretationCoercionOptions options = modes(0);
    options.numericToColorMode = 4;
    EXPECT_EQ((one<I::INT16, I::UINT8>({7}, options)), 7);
}

TEST(IntegerKernels, NodataIsSubstitutedFirstAndOnlyWithBothCells)
{
    // INT16 into UINT8, type-limit rescale: -9999 with a destination nodata cell.
    KernelRun<I::INT16, I::UINT8> run{{-9999, 0}, modes(3), {-9999}, {0}};
    // The nodata cell becomes the destination's 0 instead of its rescaled value, while the
    // ordinary 0 becomes 128.
    EXPECT_EQ(wide(run().out), (std::vector<int64_t>{0, 128}));
    // An empty vector reaches the kernel as a null pointer, which turns substitution off: -9999 is
    // then rescaled as (-9999 + 32768) / 257 = 88.6, giving 89.
    run.destinationNodata.clear();
    EXPECT_EQ(wide(run().out), (std::vector<int64_t>{89, 128}));
    // A pixel destination takes the whole nodata pixel, alpha included.
    KernelRun<I::INT16, I::RGBA32> pixel{{-9999, 0}, modes(3), {-9999}, {1, 2, 3, 4}};
    EXPECT_EQ(wide(pixel().out), (std::vector<int64_t>{1, 2, 3, 4, 128, 128, 128, 255}));
    // Every mode.
    for (uint32_t mode : {0u, 1u, 2u, 3u}) {
        // The nodata value 0 is also the lower end of the range 0 to 10, so in mode 2 a kernel
        // that rescaled first would give 0 for the colours instead of the nodata pixel.
        KernelRun<I::GRAY8, I::RGBA32> channel{{0, 5}, modes(mode), {0}, {9, 8, 7, 6}, {0}, {10}};
        const auto out = channel().out;
        EXPECT_EQ(wide(std::vector<uint8_t>(out.begin(), out.begin() + 4)),
                  (std::vector<int64_t>{9, 8, 7, 6}))
            << mode;
        // Source and destination types are equal here, so this also guards against a straight copy
        // that skips the nodata comparison.
        KernelRun<I::UINT16, I::UINT16> same{{3, 4}, modes(mode), {3}, {65535}};
        EXPECT_EQ(same().out.front(), 65535) << mode;
    }
    // Clamping and substitution meet in one run: -5 is held at 0, 5 passes unchanged, and 9 is
    // replaced by 77.
    KernelRun<I::INT8, I::UINT64> clamp{{-5, 5, 9}, modes(1), {9}, {77}};
    EXPECT_EQ(clamp().out, (std::vector<uint64_t>{0, 5, 77}));
    // Only the source nodata cell: converted like any other.
    KernelRun<I::UINT8, I::UINT8> onlySource{{3}, modes(0), {3}, {}};
    EXPECT_EQ(onlySource().out.front(), 3);
}

TEST(IntegerKernels, SixtyFourBitSources)
{
    EXPECT_EQ((one<I::UINT64, I::INT64>(UINT64_MAX, 0)), -1);
    // Doubles are 2048 apart from 2^63 upwards, so 2^63 + 1024 cannot be told from its neighbours
    // after a conversion to double. The clamp must still saturate for it and for the first value
    // that does not fit.
    for (uint64_t v : {uint64_t{1} << 63, (uint64_t{1} << 63) + 1024, UINT64_MAX})
        EXPECT_EQ((one<I::UINT64, I::INT64>(v, 1)), INT64_MAX) << v;
    EXPECT_EQ((one<I::UINT64, I::INT64>(uint64_t{INT64_MAX}, 1)), INT64_MAX);
    EXPECT_EQ((one<I::UINT64, I::UINT8>(300, 0)), 44);
    EXPECT_EQ((one<I::UINT64, I::UINT8>(300, 1)), 255);
    EXPECT_EQ((one<I::UINT64, I::INT8>(200, 0)), -56);
    EXPECT_EQ((one<I::UINT64, I::INT8>(200, 1)), 127);
    EXPECT_EQ((one<I::INT64, I::UINT8>(-1, 0)), 255);
    EXPECT_EQ((one<I::INT64, I::UINT8>(256, 0)), 0);
    EXPECT_EQ((one<I::INT64, I::UINT8>(-1, 1)), 0);
    EXPECT_EQ((one<I::INT64, I::UINT8>(256, 1)), 255);
    EXPECT_EQ((one<I::INT64, I::UINT64>(-1, 0)), UINT64_MAX);
    EXPECT_EQ((one<I::INT64, I::UINT64>(-1, 1)), 0u);
    EXPECT_EQ(wide(convert<I::INT64, I::RGBA32>({258}, modes(0))), (std::vector<int64_t>{2, 2, 2, 255}));
    KernelRun<I::INT64, I::RGBA32> nodata{{258, 5}, modes(0), {5}, {0, 0, 0, 0}};
    EXPECT_EQ(wide(nodata().out), (std::vector<int64_t>{2, 2, 2, 255, 0, 0, 0, 0}));
    // Type-limit rescale.
    EXPECT_EQ((one<I::INT64, I::UINT8>(0, 3)), 128);
    // The exact result lies a hair above -0.5, too little for a double to keep at this width, so
    // the expected value is that of a tie: -1. The 32-bit source in the next test gives 0 for the
    // same input.
    EXPECT_EQ((one<I::INT64, I::INT8>(0, 3)), -1);
    // 2^62 sits three quarters up the signed range: 0.75 * 255 = 191.25 gives 191, and less 128 it
    // gives 63.
    EXPECT_EQ((one<I::INT64, I::UINT8>(4611686018427387904LL, 3)), 191);
    EXPECT_EQ((one<I::INT64, I::INT8>(4611686018427387904LL, 3)), 63);
    EXPECT_EQ((one<I::INT64, I::UINT8>(INT64_MAX, 3)), 255);
    EXPECT_EQ((one<I::INT64, I::INT8>(INT64_MAX, 3)), 127);
    EXPECT_EQ((one<I::INT64, I::UINT8>(INT64_MIN, 3)), 0);
    EXPECT_EQ((one<I::INT64, I::INT8>(INT64_MIN, 3)), -128);
    EXPECT_EQ((one<I::UINT64, I::UINT8>(0, 3)), 0);
    EXPECT_EQ((one<I::UINT64, I::UINT8>(uint64_t{1} << 63, 3)), 128);
    EXPECT_EQ((one<I::UINT64, I::UINT8>(UINT64_MAX, 3)), 255);
    EXPECT_EQ((one<I::UINT64, I::INT64>(uint64_t{1} << 63, 3)), 0);
    EXPECT_EQ((one<I::UINT64, I::INT64>(0, 3)), INT64_MIN);
    EXPECT_EQ((ranged<I::INT64, I::UINT8>(150, 200, 100)), 128);
    EXPECT_EQ((ranged<I::INT64, I::UINT8>(50, 200, 100)), 0);
    EXPECT_EQ((ranged<I::INT64, I::UINT8>(250, 200, 100)), 255);
    // This is a flat range again, so -7 plays no part: 100 is so close to the middle of the INT64
    // limits that it gives 128.
    EXPECT_EQ((ranged<I::INT64, I::UINT8>(-7, 100, 100)), 128);
    // Channel destinations of equal width must agree whichever channel they name, so the two
    // conversions are compared with each other and not with a number.
    EXPECT_EQ((one<I::INT64, I::GRAY16>(123456, 0)), (one<I::INT64, I::ALPHA16>(123456, 0)));
    // Visit bodies of the UINT64 source.
    EXPECT_EQ((one<I::UINT64, I::UINT16>(70000, 0)), 4464);
    EXPECT_EQ((one<I::UINT64, I::UINT16>(70000, 1)), 65535);
    EXPECT_EQ(wide(convert<I::UINT64, I::RGBA64>({70000}, modes(0))),
              (std::vector<int64_t>{4464, 4464, 4464, 65535}));
    EXPECT_EQ((one<I::UINT64, I::REAL32>(UINT64_MAX, 0)), 18446744073709551616.0f);
    EXPECT_EQ((one<I::UINT64, I::GREEN16>(70001, 3)), (one<I::UINT64, I::ALPHA16>(70001, 3)));
}

TEST(IntegerKernels, ThirtyTwoBitSources)
{
    EXPECT_EQ((one<I::UINT32, I::INT32>(4294967295u, 0)), -1);
    EXPECT_EQ((one<I::INT32, I::UINT32>(-2, 0)), 4294967294u);
    EXPECT_EQ((one<I::INT32, I::INT64>(-1, 0)), -1);
    EXPECT_EQ(wide(convert<I::INT32, I::RGBA32>({-1}, modes(0))), (std::vector<int64_t>{255, 255, 255, 255}));
    // 65536 is 2^16, so its low 16 bits are all zero and plain conversion gives black.
    EXPECT_EQ(wide(convert<I::UINT32, I::RGB48>({65536}, modes(0))), (std::vector<int64_t>{0, 0, 0}));
    EXPECT_EQ((one<I::UINT32, I::UINT16>(70000, 0)), 4464);
    EXPECT_EQ((one<I::INT32, I::UINT64>(-1, 0)), UINT64_MAX);
    EXPECT_EQ((one<I::UINT32, I::INT32>(4294967295u, 1)), INT32_MAX);
    EXPECT_EQ((one<I::INT32, I::UINT16>(-5, 1)), 0);
    EXPECT_EQ((one<I::INT32, I::UINT64>(-5, 1)), 0u);
    EXPECT_EQ(wide(convert<I::INT32, I::RGB24>({-5}, modes(1))), (std::vector<int64_t>{0, 0, 0}));
    EXPECT_EQ(wide(convert<I::INT32, I::RGBA64>({-5}, modes(1))), (std::vector<int64_t>{0, 0, 0, 65535}));
    // These neighbours lie on either side of 127.5, by about 0.00000003 each. Single precision
    // would merge them, so the pair shows that the rescale keeps enough digits.
    EXPECT_EQ((one<I::UINT32, I::UINT8>(2147483647u, 3)), 127);
    EXPECT_EQ((one<I::UINT32, I::UINT8>(2147483648u, 3)), 128);
    EXPECT_EQ((one<I::INT32, I::UINT8>(0, 3)), 128);
    EXPECT_EQ((one<I::INT32, I::UINT16>(0, 3)), 32768);
    // The exact value is slightly above -0.5, and a double still sees the difference at 32 bits,
    // so it rounds to 0; -1 falls slightly below -0.5 and gives -1.
    EXPECT_EQ((one<I::INT32, I::INT8>(0, 3)), 0);
    EXPECT_EQ((one<I::INT32, I::INT8>(-1, 3)), -1);
    EXPECT_EQ((one<I::UINT32, I::INT16>(0, 3)), -32768);
    EXPECT_EQ((one<I::UINT32, I::INT16>(4294967295u, 3)), 32767);
    EXPECT_EQ((one<I::UINT32, I::INT32>(2147483648u, 3)), 0);
    EXPECT_EQ((one<I::UINT32, I::INT32>(2147483647u, 3)), -1);
    // The scale factor is a whole number, (2^64 - 1) / (2^32 - 1) = 2^32 + 1. Zero is 2^31 steps
    // above the minimum, which makes 2^63 + 2^31.
    EXPECT_EQ((one<I::INT32, I::UINT64>(0, 3)), (uint64_t{1} << 63) + (uint64_t{1} << 31));
    EXPECT_EQ((ranged<I::UINT32, I::UINT8>(150, 100, 200)), 128);
    EXPECT_EQ((ranged<I::UINT32, I::UINT8>(50, 200, 100)), 0);
    EXPECT_EQ((ranged<I::UINT32, I::UINT8>(250, 100, 200)), 255);
    // 50 is 150 of 200 steps up the range: 0.75 * 255 = 191.25 gives 191. Likewise -50 into INT8
    // is 63.75 - 128 = -64.25, rounded to -64.
    EXPECT_EQ((ranged<I::INT32, I::UINT8>(50, -100, 100)), 191);
    EXPECT_EQ((ranged<I::INT32, I::INT8>(0, -100, 100)), -1);
    EXPECT_EQ((ranged<I::INT32, I::INT8>(-50, -100, 100)), -64);
    EXPECT_EQ((ranged<I::UINT32, I::INT16>(500, 0, 1000)), -1);
    EXPECT_EQ((ranged<I::UINT32, I::UINT8>(9, 0, 0)), 0);
    EXPECT_EQ((ranged<I::INT32, I::UINT8>(9, 0, 0)), 128);
    EXPECT_EQ((ranged<I::UINT32, I::UINT8>(9, 4294967295u, 4294967295u)), 255);
    for (uint32_t mode : {0u, 1u, 2u, 3u}) {
        // No range cells are given, so mode 2 falls back to the type limits here; the nodata pixel
        // must come out the same on that path too.
        KernelRun<I::UINT32, I::RGBA64> run{{7, 8}, modes(mode), {7}, {1, 2, 3, 4}};
        const auto out = run().out;
        EXPECT_EQ(wide(std::vector<uint16_t>(out.begin(), out.begin() + 4)),
                  (std::vector<int64_t>{1, 2, 3, 4}));
    }
    // The same-type bodies give every value back under the type-limit rescale.
    for (uint32_t v : {0u, 1u, 2147483647u, 2147483648u, 4294967294u, 4294967295u})
        EXPECT_EQ((one<I::UINT32, I::UINT32>(v, 3)), v);
    // The values cover both ends and the middle, where a rescale through a rounded factor would
    // first be off by one.
    for (int32_t v : {INT32_MIN, INT32_MIN + 1, -1, 0, 1, INT32_MAX - 1, INT32_MAX})
        EXPECT_EQ((one<I::INT32, I::INT32>(v, 3)), v);
}

TEST(IntegerKernels, IntegersIntoReals)
{
    EXPECT_EQ((one<I::UINT8, I::REAL32>(200, 0)), 200.0f);
    EXPECT_EQ((one<I::INT16, I::REAL64>(-5, 1)), -5.0);
    // INT64_MAX has no exact single, and the nearest one is 2^63, one more than the source value.
    // Plain conversion to a real therefore rounds and does not truncate.
    EXPECT_EQ((one<I::INT64, I::REAL32>(INT64_MAX, 0)), 9223372036854775808.0f);
    // For a real destination the type limits are the largest finite values of either sign, so mode
    // 3 stretches an integer over the whole finite range instead of keeping its value.
    EXPECT_EQ((one<I::INT64, I::REAL64>(INT64_MIN, 3)), -DBL_MAX);
    EXPECT_EQ((one<I::INT64, I::REAL64>(INT64_MAX, 3)), DBL_MAX);
    EXPECT_EQ((one<I::INT8, I::REAL32>(127, 3)), FLT_MAX);
    EXPECT_EQ((one<I::RED8, I::REAL32>(17, 0)), (one<I::UINT8, I::REAL32>(17, 0)));
    // A REAL32 single rounded once from the integer, not through a double.
    EXPECT_EQ((one<I::UINT64, I::REAL32>(16777217, 0)), 16777216.0f);
    EXPECT_EQ((one<I::INT32, I::REAL32>(16777217, 1)), 16777216.0f);
}

}  // namespace
