// Kernels of multi-channel colour sources: the channel mean, the channel
// copy, channel widths, alpha dropped with and without premultiplying, and
// the RGB step of four-channel pixels.

#include <gtest/gtest.h>

#include <vector>

#include "kernelrun.h"

namespace {

using namespace kerneltest;

using V = std::vector<int64_t>;

// The mode of colour into numeric comes first, the mode of colour into colour second. Mode 9 is
// refused, so tests put it into the field that a kernel must not read: a kernel that looked there
// would return status 1 instead of converting.
InterpretationCoercionOptions colour(uint32_t colorToNumeric, uint32_t colorToColor, uint32_t rule = 1,
                                     uint32_t premultiply = 0, uint8_t copy = 0)
{
    InterpretationCoercionOptions options;
    options.colorToNumericMode = colorToNumeric;
    options.colorToColorMode = colorToColor;
    options.numericToColorMode = options.numericToNumericMode = 9;  // never read by these kernels
    options.roundingRule = rule;
    options.premultiplyAlpha = premultiply;
    options.copyChannel = copy;
    return options;
}

TEST(PixelKernels, MeanIntoIntegersRoundsByTheDirectTable)
{
    // (10 + 20 + 31) / 3 = 20.33...
    EXPECT_EQ((one<I::RGB24, I::UINT8>({10, 20, 31}, colour(0, 9, 1))), 20);
    // Rule 2 is the ceiling and takes 20.33 to 21. Rule 1 adds a half and cuts, and rules 0 and 3
    // are the floor, so all three stay at 20.
    EXPECT_EQ((one<I::RGB24, I::UINT8>({10, 20, 31}, colour(0, 9, 2))), 21);
    EXPECT_EQ((one<I::RGB24, I::UINT8>({10, 20, 31}, colour(0, 9, 0))), 20);
    EXPECT_EQ((one<I::RGB24, I::UINT8>({10, 20, 31}, colour(0, 9, 3))), 20);
    // Remainders of 0, 1/3 and 2/3 under each rule.
    struct Case {
        uint8_t r, g, b;
        uint32_t rule;
        int expected;
    };
    // The columns are r, g, b, rule and expected value. The sum 5 of (1, 2, 2) gives 1.67, which
    // is 2 under rules 1 and 2 but 1 under rules 3 and 7: a rule number outside the table floors.
    const std::vector<Case> cases = {
        {1, 1, 1, 1, 1}, {1, 1, 2, 1, 1}, {1, 2, 2, 1, 2}, {1, 1, 2, 2, 2},
        {1, 2, 2, 2, 2}, {1, 1, 2, 0, 1}, {1, 2, 2, 3, 1}, {1, 2, 2, 7, 1},
    };
    // The unary plus prints a uint8_t as a number rather than as a character.
    for (const Case& c : cases)
        EXPECT_EQ((one<I::RGB24, I::UINT32>({c.r, c.g, c.b}, colour(0, 9, c.rule))), uint32_t(c.expected))
            << +c.r << "," << +c.g << "," << +c.b << " rule " << c.rule;
    // The sum 764 gives 254.67, which rounds to 255. Plain mode keeps the bits, and 0xff read as a
    // signed byte is -1; clamp stops at 127 instead.
    EXPECT_EQ((one<I::RGB24, I::INT8>({255, 255, 254}, colour(0, 9, 1))), -1);  // 255 keeps its low byte
    EXPECT_EQ((one<I::RGB24, I::INT8>({255, 255, 254}, colour(1, 9, 1))), 127);
    // Plain mode keeps the low byte, 300 - 256 = 44, where clamp saturates.
    EXPECT_EQ((one<I::RGB48, I::UINT8>({300, 300, 300}, colour(0, 9))), 44);
    EXPECT_EQ((one<I::RGB48, I::UINT8>({300, 300, 300}, colour(1, 9))), 255);
    // 40000 - 65536 = -25536, the same 16 bits read as signed.
    EXPECT_EQ((one<I::RGB48, I::INT16>({40000, 40000, 40000}, colour(0, 9))), -25536);
    EXPECT_EQ((one<I::RGB48, I::INT16>({40000, 40000, 40000}, colour(1, 9))), 32767);
    EXPECT_EQ((one<I::RGB48, I::UINT64>({65535, 65535, 65535}, colour(0, 9))), 65535u);
}

TEST(PixelKernels, MeanRescalesAsARealValue)
{
    // A flat range of means puts every pixel in the middle of D.
    KernelRun<I::RGB24, I::UINT8> flat{
        {0, 0, 0, 200, 100, 50}, colour(2, 9, 1), {}, {}, {10, 10, 10}, {10, 10, 10}};
    // With equal ends there is no width to divide by, so the result is the middle of D whatever
    // the pixel holds. For UINT8 that is 127.5, which rules 1 and 2 take to 128 and rules 0 and 3
    // to 127.
    EXPECT_EQ(wide(flat().out), (V{128, 128}));
    flat.options.roundingRule = 2;
    EXPECT_EQ(wide(flat().out), (V{128, 128}));
    flat.options.roundingRule = 0;
    EXPECT_EQ(wide(flat().out), (V{127, 127}));
    flat.options.roundingRule = 3;
    EXPECT_EQ(wide(flat().out), (V{127, 127}));
    KernelRun<I::RGB24, I::UINT64> flat64{{1, 2, 3}, colour(2, 9, 1), {}, {}, {10, 10, 10}, {10, 10, 10}};
    EXPECT_EQ(flat64().out.front(), uint64_t{1} << 63);
    // The range is [0, 60] from the means of (0, 0, 0) and (30, 60, 90), in either order.
    KernelRun<I::RGB24, I::UINT8> range{
        {30, 30, 30, 75, 75, 75}, colour(2, 9, 1), {}, {}, {0, 0, 0}, {30, 60, 90}};
    // The mean 30 is half of [0, 60] and gives 127.5, rounded to 128. The mean 75 lies above the
    // range and saturates at 255.
    EXPECT_EQ(wide(range().out), (V{128, 255}));
    std::swap(range.minCell, range.maxCell);
    EXPECT_EQ(wide(range().out), (V{128, 255}));
    range.options.roundingRule = 0;
    EXPECT_EQ(wide(range().out), (V{127, 255}));
    // Mode 3 takes the channel limits as the range, so [0, 255] maps onto [-128, 127] end to end.
    EXPECT_EQ((one<I::RGB24, I::INT8>({0, 0, 0}, colour(3, 9))), -128);
    EXPECT_EQ((one<I::RGB24, I::INT8>({255, 255, 255}, colour(3, 9))), 127);
    // Only one range pixel: the channel limits, as mode 3.
    KernelRun<I::RGB24, I::UINT8> onlyMax{{30, 30, 30}, colour(2, 9, 1), {}, {}, {}, {90, 90, 90}};
    // Mode 2 needs both range pixels. With one of them empty it must not measure against the other
    // alone.
    EXPECT_EQ(onlyMax().out.front(), (one<I::RGB24, I::UINT8>({30, 30, 30}, colour(3, 9, 1))));
}

TEST(PixelKernels, MeanIntoReals)
{
    EXPECT_EQ((one<I::RGB24, I::REAL64>({1, 2, 4}, colour(0, 9))), 2.3333333333333335);
    EXPECT_EQ((one<I::RGB24, I::REAL64>({1, 2, 4}, colour(1, 9))), 2.3333333333333335);
    // The mean is taken in double and narrowed once, so the expected value is built the same way.
    EXPECT_EQ((one<I::RGB24, I::REAL32>({1, 2, 4}, colour(0, 9))), static_cast<float>(7.0 / 3.0));
    EXPECT_EQ((one<I::RGB24, I::REAL64>({0, 0, 0}, colour(3, 9))), -DBL_MAX);
    EXPECT_EQ((one<I::RGB24, I::REAL64>({255, 255, 255}, colour(3, 9))), DBL_MAX);
    KernelRun<I::RGB48, I::REAL32> top{{100, 200, 300}, colour(2, 9), {}, {}, {0, 0, 0}, {200, 200, 200}};
    // The mean 200 is the top of [0, 200] and must give FLT_MAX itself, not an infinity from a
    // rounding step too far.
    EXPECT_EQ(top().out.front(), FLT_MAX);
    // Nodata is not read: a pixel equal to the nodata pixel converts.
    KernelRun<I::RGB24, I::REAL64> nodata{{3, 3, 3}, colour(0, 9), {3, 3, 3}, {-1.0}};
    EXPECT_EQ(nodata().out.front(), 3.0);
}

TEST(PixelKernels, SingleChannelCopyOrMean)
{
    // With the copy on, the channel of the destination picks the source channel. Both mode fields
    // hold 9 here, so a kernel that read either would refuse.
    EXPECT_EQ((one<I::RGB24, I::GREEN16>({10, 20, 30}, colour(9, 9, 1, 0, 1))), 20);
    // 4660 is 0x1234, and a copy into 8 bits keeps the low byte, 0x34 = 52.
    EXPECT_EQ((one<I::RGB48, I::GREEN8>({1, 4660, 3}, colour(9, 9, 1, 0, 1))), 52);
    EXPECT_EQ((one<I::RGB48, I::RED16>({4660, 0, 0}, colour(9, 9, 1, 0, 1))), 4660);
    // A three-channel pixel has no alpha: opaque; GRAY takes the mean.
    EXPECT_EQ((one<I::RGB24, I::ALPHA8>({10, 20, 30}, colour(9, 9, 1, 0, 1))), 255);
    EXPECT_EQ((one<I::RGB24, I::ALPHA16>({10, 20, 30}, colour(9, 9, 1, 0, 1))), 65535);
    // GRAY names no channel to copy. The mean 20.33 still follows the rounding rule, here the
    // ceiling, and the next case stores 300 as plain mode would.
    EXPECT_EQ((one<I::RGB24, I::GRAY8>({10, 20, 31}, colour(9, 9, 2, 0, 1))), 21);
    EXPECT_EQ((one<I::RGB48, I::GRAY8>({300, 300, 300}, colour(9, 9, 1, 0, 1))), 44);
    // Copy path: no mode field is read, and nodata compares the whole pixel.
    KernelRun<I::RGB24, I::BLUE8> copy{{1, 2, 3, 1, 2, 4}, colour(9, 9, 1, 0, 1), {1, 2, 3}, {99}};
    const auto copied = copy();
    EXPECT_EQ(copied.status, 0);
    // The two pixels differ in blue only. The first equals the nodata pixel in all three channels
    // and becomes 99; the second keeps its blue, 4.
    EXPECT_EQ(wide(copied.out), (V{99, 4}));
    // Mean path: colorToColorMode decides, nodata is not read.
    KernelRun<I::RGB24, I::BLUE8> mean{{1, 2, 3}, colour(9, 0, 1, 0, 0), {1, 2, 3}, {99}};
    EXPECT_EQ(mean().out.front(), 2);
    mean.options.colorToColorMode = 9;
    EXPECT_EQ(mean().status, 1);
    // A refused kernel leaves the destination as it was, so the fill pattern is still there.
    EXPECT_EQ(mean().out.front(), pattern<uint8_t>());
    // RGB24 into RED8 with the mean equals RGB24 into UINT8 under the same mode.
    for (uint32_t mode : {0u, 1u, 3u})
        EXPECT_EQ((one<I::RGB24, I::RED8>({7, 100, 200}, colour(9, mode))),
                  (one<I::RGB24, I::UINT8>({7, 100, 200}, colour(mode, 9))));
}

TEST(PixelKernels, ChannelWidths)
{
    EXPECT_EQ(wide(convert<I::RGB24, I::RGB48>({1, 2, 3}, colour(9, 0))), (V{1, 2, 3}));
    // 65535 / 255 is exactly 257, so widening leaves no fraction and the rounding rule cannot
    // matter.
    for (uint32_t rule : {0u, 1u, 2u, 3u})
        EXPECT_EQ(wide(convert<I::RGB24, I::RGB48>({1, 2, 3}, colour(9, 3, rule))), (V{257, 514, 771}));
    EXPECT_EQ(wide(convert<I::RGB48, I::RGB24>({4660, 4660, 4660}, colour(9, 0))), (V{52, 52, 52}));
    EXPECT_EQ(wide(convert<I::RGB48, I::RGB24>({4660, 4660, 4660}, colour(9, 1))), (V{255, 255, 255}));
    // 32767 / 257 is about 127.498, just below the half: rule 1 goes down to 127 and the ceiling
    // up to 128.
    EXPECT_EQ(wide(convert<I::RGB48, I::RGB24>({32767, 0, 0}, colour(9, 3, 1))), (V{127, 0, 0}));
    EXPECT_EQ(wide(convert<I::RGB48, I::RGB24>({32767, 0, 0}, colour(9, 3, 2))), (V{128, 0, 0}));
    // An alpha that the source lacks is set to the maximum of the destination width. It is not
    // converted from 255, or plain mode would leave 255 in a 16-bit pixel.
    for (uint32_t mode : {0u, 1u, 3u}) {
        EXPECT_EQ((convert<I::RGB48, I::RGBA32>({1, 2, 3}, colour(9, mode))[3]), 255) << mode;
        EXPECT_EQ((convert<I::RGB24, I::RGBA64>({1, 2, 3}, colour(9, mode))[3]), 65535) << mode;
    }
}

TEST(PixelKernels, AlphaDroppedWithTheQuotientFirst)
{
    // The quotient 128 / 255 is about 0.502, which gives 100.4, 50.2 and 25.1 before rounding.
    EXPECT_EQ(wide(convert<I::RGBA32, I::RGB24>({200, 100, 50, 128}, colour(9, 0, 1, 1))), (V{100, 50, 25}));
    EXPECT_EQ(wide(convert<I::RGBA32, I::RGB24>({200, 100, 50, 128}, colour(9, 0, 1, 0))), (V{200, 100, 50}));
    // Only the value 1 turns premultiplying on; 2 behaves as 0 does.
    EXPECT_EQ(wide(convert<I::RGBA32, I::RGB24>({200, 100, 50, 128}, colour(9, 0, 1, 2))), (V{200, 100, 50}));
    // 85 x (147 / 255) is 48.99999999999999.
    EXPECT_EQ(wide(convert<I::RGBA32, I::RGB24>({85, 170, 0, 147}, colour(9, 0, 0, 1))), (V{48, 97, 0}));
    EXPECT_EQ(wide(convert<I::RGBA32, I::RGB24>({85, 170, 0, 147}, colour(9, 0, 1, 1))), (V{49, 98, 0}));
    // Full alpha gives a quotient of 1, so only the narrowing acts: 256 keeps a low byte of 0 here
    // and saturates at 255 under clamp below.
    EXPECT_EQ(wide(convert<I::RGBA64, I::RGB24>({256, 65535, 0, 65535}, colour(9, 0, 1, 1))), (V{0, 255, 0}));
    EXPECT_EQ(wide(convert<I::RGBA64, I::RGB24>({256, 65535, 0, 65535}, colour(9, 1, 1, 1))),
              (V{255, 255, 0}));
    EXPECT_EQ(wide(convert<I::RGBA32, I::RGB48>({200, 100, 50, 7}, colour(9, 0))), (V{200, 100, 50}));
    // RGBA64 into RGBA32 narrows alpha with the colours.
    EXPECT_EQ(wide(convert<I::RGBA64, I::RGBA32>({1, 2, 3, 300}, colour(9, 1))), (V{1, 2, 3, 255}));
    EXPECT_EQ(wide(convert<I::RGBA64, I::RGBA32>({1, 2, 3, 300}, colour(9, 0))), (V{1, 2, 3, 44}));
    // RGBA32 into RGBA64 keeps the 8-bit values, and rescales them in mode 3.
    EXPECT_EQ(wide(convert<I::RGBA32, I::RGBA64>({10, 20, 30, 255}, colour(9, 0))), (V{10, 20, 30, 255}));
    // Alpha is rescaled like a colour here, 255 x 257 = 65535, so an opaque pixel stays opaque. In
    // plain mode above it stays 255.
    EXPECT_EQ((convert<I::RGBA32, I::RGBA64>({10, 20, 30, 255}, colour(9, 3))[3]), 65535);
    EXPECT_EQ(wide(convert<I::RGB24, I::RGBA32>({10, 20, 30}, colour(9, 0))), (V{10, 20, 30, 255}));
    EXPECT_EQ(wide(convert<I::RGB24, I::RGBA32>({10, 20, 30}, colour(9, 1))), (V{10, 20, 30, 255}));
    // A colour-to-colour pixel equal to the nodata value converts like any other.
    KernelRun<I::RGB24, I::RGB24> nodata{{5, 5, 5}, colour(9, 0), {5, 5, 5}, {0, 0, 0}};
    EXPECT_EQ(wide(nodata().out), (V{5, 5, 5}));
}

TEST(PixelKernels, RgbStepForcesPlainAlphaDroppingThenReadsItsOwnField)
{
    // (30, 60, 90, 0): the mean 60, or 0 once premultiplied.
    EXPECT_EQ((one<I::RGBA32, I::UINT8>({30, 60, 90, 0}, colour(0, 9, 1, 0))), 60);
    // Alpha 0 makes each channel 0 before the mean is taken.
    EXPECT_EQ((one<I::RGBA32, I::UINT8>({30, 60, 90, 0}, colour(0, 9, 1, 1))), 0);
    EXPECT_EQ((one<I::RGBA32, I::REAL64>({30, 60, 90, 0}, colour(0, 9, 1, 0))), 60.0);
    EXPECT_EQ((one<I::RGBA32, I::REAL64>({30, 60, 90, 0}, colour(0, 9, 1, 1))), 0.0);
    EXPECT_EQ((one<I::RGBA32, I::UINT8>({30, 60, 91, 255}, colour(0, 9, 1, 0))), 60);
    EXPECT_EQ((one<I::RGBA32, I::UINT8>({30, 60, 91, 255}, colour(0, 9, 2, 0))), 61);
    // colorToColorMode 9 does not refuse (the step forces plain); colorToNumericMode does.
    EXPECT_EQ((one<I::RGBA32, I::UINT16>({1, 2, 3, 4}, colour(1, 9))), 2);
    KernelRun<I::RGBA32, I::UINT8> refused{{1, 2, 3, 4}, colour(4, 0)};
    EXPECT_EQ(refused().status, 1);
    EXPECT_EQ(refused().out.front(), pattern<uint8_t>());
    KernelRun<I::RGBA64, I::INT32> empty{{}, colour(4, 0)};
    // The mode is checked even when there are no cells, so an empty tile reports a bad mode as a
    // full one does.
    EXPECT_EQ(empty().status, 1);
    empty.options.colorToNumericMode = 3;
    EXPECT_EQ(empty().status, 0);
    // The range pixels are RGBA; their first three channels are read as RGB,
    // not premultiplied.
    KernelRun<I::RGBA32, I::UINT8> range{{30, 30, 30, 0}, colour(2, 9, 1, 1), {}, {},
                                         {0, 0, 0, 0},    {60, 60, 60, 0}};
    // Premultiplying the range pixels too would turn both into 0. The range would then be flat and
    // the answer 128, so the 0 proves that they are read as they stand.
    EXPECT_EQ(range().out.front(), 0);  // premultiplied to 0, the bottom of [0, 60]
    range.options.premultiplyAlpha = 0;
    // Without premultiplying, the mean 30 is half of [0, 60], 127.5, and rounds up.
    EXPECT_EQ(range().out.front(), 128);
    // An RGBA pixel with alpha at the maximum converts like its RGB pixel.
    for (uint32_t premultiply : {0u, 1u})
        EXPECT_EQ((one<I::RGBA64, I::INT16>({100, 2000, 30000, 65535}, colour(0, 9, 1, premultiply))),
                  (one<I::RGB48, I::INT16>({100, 2000, 30000}, colour(0, 9, 1))));
    // Nodata reaches neither step.
    KernelRun<I::RGBA32, I::INT32> nodata{{1, 2, 3, 4}, colour(0, 9), {1, 2, 3, 4}, {-7}};
    EXPECT_EQ(nodata().out.front(), 2);
}

TEST(PixelKernels, RgbStepOverManySlicesMatchesThePixelByPixelResult)
{
    // Longer than one slice of the bounded buffer.
    std::vector<uint16_t> pixels;
    for (int i = 0; i < 10000; ++i) {
        // The casts wrap modulo 65536, for example i * 7 from i = 9363 on, so the channels cover
        // the whole 16-bit range. Alpha stays below 30000, and each pixel is really scaled.
        pixels.insert(pixels.end(),
                      {uint16_t(i * 7), uint16_t(i * 13), uint16_t(65535 - i), uint16_t(i * 3)});
    }
    KernelRun<I::RGBA64, I::UINT8> run{pixels, colour(0, 9, 1, 1)};
    const auto [status, out] = run();
    // These two checks are fatal because the loop below indexes the output by pixel.
    ASSERT_EQ(status, 0);
    ASSERT_EQ(out.size(), 10000u);
    for (int i = 0; i < 10000; i += 997) {
        // This local hides the helper of the same name, so the next statement has to call it as
        // kerneltest::one.
        const std::vector<uint16_t> one(pixels.begin() + 4 * i, pixels.begin() + 4 * i + 4);
        EXPECT_EQ(out[i], (kerneltest::one<I::RGBA64, I::UINT8>(one, colour(0, 9, 1, 1)))) << i;
    }
}

TEST(PixelKernels, RgbaIntoSingleChannels)
{
    EXPECT_EQ((one<I::RGBA32, I::ALPHA8>({1, 2, 3, 128}, colour(9, 9, 1, 0, 1))), 128);
    KernelRun<I::RGBA32, I::ALPHA8> nodata{
        {1, 2, 3, 4, 1, 2, 3, 5}, colour(9, 9, 1, 0, 1), {1, 2, 3, 4}, {9}};
    // The pixels differ in alpha only, and the comparison takes in all four channels, so just the
    // first is nodata.
    EXPECT_EQ(wide(nodata().out), (V{9, 5}));
    // Any nonzero copyChannel, here 7, turns the copy on.
    EXPECT_EQ((one<I::RGBA64, I::RED8>({4660, 0, 0, 0}, colour(9, 9, 1, 0, 7))), 52);
    EXPECT_EQ((one<I::RGBA64, I::RED16>({4660, 0, 0, 0}, colour(9, 9, 1, 0, 7))), 4660);
    // The copy does not rescale: an 8-bit alpha of 200 stays 200 in 16 bits, where mode 3 would
    // multiply it by 257.
    EXPECT_EQ((one<I::RGBA32, I::ALPHA16>({0, 0, 0, 200}, colour(9, 9, 1, 0, 1))), 200);
    EXPECT_EQ((one<I::RGBA32, I::GRAY16>({10, 20, 30, 0}, colour(9, 9, 1, 0, 1))), 20);
    // copyChannel 0: the mean through RGB under colorToColorMode, whatever the channel.
    EXPECT_EQ((one<I::RGBA32, I::RED8>({30, 60, 90, 255}, colour(9, 0, 1, 0, 0))), 60);
    KernelRun<I::RGBA32, I::RED8> refused{{30, 60, 90, 255}, colour(0, 9, 1, 0, 0)};
    // The two modes are swapped against the case above. The 9 now sits in colorToColorMode and
    // refuses, although the other field holds a valid mode.
    EXPECT_EQ(refused().status, 1);
    KernelRun<I::RGBA32, I::RED8> nodataIgnored{
        {30, 60, 90, 255}, colour(9, 0, 1, 0, 0), {30, 60, 90, 255}, {9}};
    EXPECT_EQ(nodataIgnored().out.front(), 60);
}

TEST(PixelKernels, PixelsIntoText)
{
    // The string is built with an explicit length, so it holds the NULs of the cell as well and
    // the padding is compared too.
    auto text = [](const std::vector<unsigned char>& cells, size_t width, size_t index) {
        return std::string(reinterpret_cast<const char*>(cells.data()) + index * width, width);
    };
    const uint8_t rgb[3] = {0, 128, 255};
    // One byte more than the cell is wide. It must keep its fill value, which shows that the
    // kernel stays within the width.
    std::vector<unsigned char> out(16 + 1, 0xa5);
    convertTileCells<I::RGB24, I::STRING>(1, 1, rgb, out.data(), 16);
    EXPECT_EQ(text(out, 16, 0), std::string("0,128,255") + std::string(7, '\0'));
    EXPECT_EQ(out[16], 0xa5);
    const uint8_t white[4] = {255, 255, 255, 255};
    convertTileCells<I::RGBA32, I::STRING>(1, 1, white, out.data(), 16);
    // Fifteen characters and the closing NUL fill the 16 bytes exactly.
    EXPECT_EQ(text(out, 16, 0), std::string("255,255,255,255") + '\0');
    convertTileCells<I::RGBA32, I::STRING>(1, 1, white, out.data(), 8);
    // A width of 8 leaves room for seven characters, since the last byte stays a NUL. The cut goes
    // by bytes, not by whole channels.
    EXPECT_EQ(text(out, 8, 0), std::string("255,255") + '\0');
    const uint16_t deep[3] = {65535, 0, 1};
    convertTileCells<I::RGB48, I::STRING>(1, 1, deep, out.data(), 10);
    EXPECT_EQ(text(out, 10, 0), std::string("65535,0,1") + '\0');
    // Two rows of two pixels; a width of 1 writes one NUL per cell; 0 writes nothing.
    const uint16_t four[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    std::vector<unsigned char> cells(4 * 24, 0xa5);
    convertTileCells<I::RGBA64, I::STRING>(2, 2, four, cells.data(), 24);
    // Index 3 is the last pixel of the second row. Its text has 11 characters, and 13 NULs fill
    // the cell.
    EXPECT_EQ(text(cells, 24, 3), std::string("13,14,15,16") + std::string(13, '\0'));
    std::fill(cells.begin(), cells.end(), 0xa5);
    convertTileCells<I::RGBA64, I::STRING>(2, 2, four, cells.data(), 1);
    // Four cells of one byte each become NUL, and the fifth byte keeps the fill value.
    EXPECT_EQ(std::vector<int>(cells.begin(), cells.begin() + 5), (std::vector<int>{0, 0, 0, 0, 0xa5}));
    std::fill(cells.begin(), cells.end(), 0xa5);
    convertTileCells<I::RGBA64, I::STRING>(2, 2, four, cells.data(), 0);
    convertTileCells<I::RGBA64, I::STRING>(0, 2, four, cells.data(), 24);
    // Neither a width of 0 nor a tile of no rows may touch the buffer.
    EXPECT_EQ(cells[0], 0xa5);
}

}  // namespace
