// Kernels with a text side: STRING into numeric, channel and colour cells,
// text into text, and single channels into text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernelrun.h"

namespace {

using namespace kerneltest;

using V = std::vector<int64_t>;

// A run of text cells of `width` bytes, each padded with NUL bytes.
std::string textCells(const std::vector<std::string>& texts, size_t width)
{
    std::string run;
    for (const std::string& text : texts) {
        // The substr cuts a text longer than the cell and the resize pads a shorter one, so each
        // cell takes exactly `width` bytes. A text as long as the cell keeps no NUL: "12.5 " in 5
        // bytes ends with its blank.
        std::string cell = text.substr(0, width);
        cell.resize(width, '\0');
        run += cell;
    }
    return run;
}

// Converts text cells into D; the destination starts as the pattern.
template <I D>
struct TextRun {
    std::vector<std::string> texts;
    // Bytes per text cell. Tests with long numbers raise it, because "18446744073709551615" needs
    // 20 bytes and would be cut to another number at 16.
    size_t width = 16;
    InterpretationCoercionOptions options = modes(1);
    // Starts as neither 0 nor 1, so a status check cannot pass before the kernel has run.
    int32_t status = -1;

    // Builds cells and destination afresh on each call, so a test can change `options` and run the
    // same texts again without leftovers from the previous result.
    std::vector<Cell<D>> operator()()
    {
        const std::string cells = textCells(texts, width);
        // One value beyond the run serves as a guard: it must still hold the pattern after the
        // kernel returns. It is removed before returning, so callers compare only the converted
        // values.
        std::vector<Cell<D>> out(texts.size() * CellTraits<D>::channels + 1, pattern<Cell<D>>());
        // Nodata and range cells are given and must change nothing.
        const char nodata[64] = "12";
        // The source nodata reads "12" and this one is all zeros, so a kernel that honoured nodata
        // would turn the "12" cells of the tests below into 0 instead of 12.
        const Cell<D> destinationNodata[4] = {};
        status =
            convertTileCells<I::STRING, D>(texts.size(), cells.data(), nodata, width, out.data(),
                                           destinationNodata, CellTraits<D>::size, nodata, nodata, options);
        EXPECT_EQ(out.back(), pattern<Cell<D>>()) << "written past the run";
        out.pop_back();
        return out;
    }
};

TEST(TextKernels, IntegerTilesParseEveryCellAsAnInteger)
{
    // "12" comes first and makes this an integer tile. Later cells are then read up to the first
    // character that does not fit, so "7.9" gives 7 and "12abc" gives 12, while "abc" gives 0.
    TextRun<I::INT16> int16{{"12", "7.9", "12abc", "abc", "300"}};
    EXPECT_EQ(wide(int16()), (V{12, 7, 12, 0, 300}));
    EXPECT_EQ(int16.status, 0);
    // An integer outside the destination's range becomes 0 and does not wrap: 300 gives 0 here,
    // not 44. Real tiles behave differently, as the 300.2 case in the next test shows.
    TextRun<I::INT8> int8{{"12", "7.9", "12abc", "abc", "300"}};
    EXPECT_EQ(wide(int8()), (V{12, 7, 12, 0, 0}));
    TextRun<I::UINT32> uint32{{"12", "-5", "4294967295", "4294967296"}};
    EXPECT_EQ(wide(uint32()), (V{12, 0, 4294967295, 0}));
    TextRun<I::UINT64> uint64{{"12", "18446744073709551615", "1e3", "-1"}, 24};
    EXPECT_EQ(uint64(), (std::vector<uint64_t>{12, UINT64_MAX, 1000, 0}));
    TextRun<I::INT64> int64{{"-5", "-9223372036854775808", "1e30"}, 24};
    EXPECT_EQ(int64(), (std::vector<int64_t>{-5, INT64_MIN, 0}));
    // Hexadecimal makes an integer tile, but the decimal parsers read the cell as 0.
    TextRun<I::INT32> hex{{"0x10", "16"}};
    EXPECT_EQ(wide(hex()), (V{0, 16}));
    // One integer fills all three colour channels and alpha becomes opaque. A cell that fails,
    // such as 300 in 8 bits, still yields an opaque black pixel.
    TextRun<I::RGBA32> colour{{"12", "300"}};
    EXPECT_EQ(wide(colour()), (V{12, 12, 12, 255, 0, 0, 0, 255}));
    TextRun<I::RGB48> deep{{"4660"}};
    EXPECT_EQ(wide(deep()), (V{4660, 4660, 4660}));
    TextRun<I::GREEN8> channel{{"5", "256", "x", "-1"}};
    EXPECT_EQ(wide(channel()), (V{5, 0, 0, 0}));
    TextRun<I::UINT8> uint8{{"12", "300", "x"}};
    EXPECT_EQ(wide(uint8()), (V{12, 0, 0}));
    TextRun<I::UINT16> uint16{{"12", "65536"}};
    EXPECT_EQ(wide(uint16()), (V{12, 0}));
}

TEST(TextKernels, RealTilesRoundByTheDirectTableAndWrap)
{
    // "2.5" makes this a real tile. Rule 1 takes halves away from zero, giving 3 and -3. "12abc"
    // is 0 here, though an integer tile reads it as 12, because a real cell has to parse to its
    // end.
    TextRun<I::INT32> int32{{"2.5", "-2.5", "0.4", "-2.1", "12abc"}};
    EXPECT_EQ(wide(int32()), (V{3, -3, 0, -2, 0}));
    // Rule 0 rounds down, so -2.1 becomes -3.
    int32.options.roundingRule = 0;
    EXPECT_EQ(wide(int32()), (V{2, -3, 0, -3, 0}));
    // Rule 2 rounds up, so 0.4 becomes 1 and -2.5 becomes -2.
    int32.options.roundingRule = 2;
    EXPECT_EQ(wide(int32()), (V{3, -2, 1, -2, 0}));
    // The result for "-2" is -1 modulo 2^32, not -2: it is the number that -2 + 0.5 = -1.5 gives
    // when cut toward zero and wrapped.
    TextRun<I::UINT32> uint32{{"1.0", "-2", "2.1"}};
    EXPECT_EQ(wide(uint32()), (V{1, 4294967295, 2}));
    // 300.2 rounds to 300 and wraps in 8 bits: 300 - 256 = 44.
    TextRun<I::INT8> int8{{"2.5", "300.2"}};
    EXPECT_EQ(wide(int8()), (V{3, 44}));
    TextRun<I::RGBA32> colour{{"1.5", "12abc"}};
    EXPECT_EQ(wide(colour()), (V{2, 2, 2, 255, 0, 0, 0, 255}));
    // "1,5" gives 2 just as "1.5" does, so a single comma works as a decimal point in a later cell
    // of a real tile. As a first cell, a text like "1,2" settles no kind at all.
    TextRun<I::UINT8> uint8{{"1.5", "-0.7", "1,5"}};
    EXPECT_EQ(wide(uint8()), (V{2, 0, 2}));
    // A real too large for the destination and a NaN both end as 2^63, whereas an integer tile
    // turns "1e30" into 0.
    TextRun<I::UINT64> uint64{{"1.5", "1e30", "nan"}};
    EXPECT_EQ(uint64(), (std::vector<uint64_t>{2, uint64_t{1} << 63, uint64_t{1} << 63}));
    // A trailing blank is accepted whether NUL bytes follow it or not.
    TextRun<I::INT16> padded{{"12.5 "}, 8, modes(1, 0)};
    EXPECT_EQ(wide(padded()), (V{12}));
    // The width equals the text's length, so the cell holds no NUL and parsing has to stop at the
    // cell's width.
    TextRun<I::INT16> filled{{"12.5 "}, 5, modes(1, 0)};
    EXPECT_EQ(wide(filled()), (V{12}));
}

TEST(TextKernels, ColourTriplesAndQuadruples)
{
    // The first cell fixes three components for the whole tile. "10,20" has too few and 300
    // exceeds 8 bits, so both cells become opaque black as a whole.
    TextRun<I::RGBA32> triples{{"10,20,30", "10,20", "300,0,0"}};
    EXPECT_EQ(wide(triples()), (V{10, 20, 30, 255, 0, 0, 0, 255, 0, 0, 0, 255}));
    TextRun<I::INT16> mean{{"10,20,30"}, 16, modes(1)};
    EXPECT_EQ(wide(mean()), (V{20}));
    TextRun<I::UINT8> uint8{{"10,20,30"}, 16, modes(0)};
    EXPECT_EQ(wide(uint8()), (V{20}));
    // With alpha 128 the channels become 255 x 128 / 255 = 128 and 128 x 128 / 255 = 64.25, stored
    // as 64.
    TextRun<I::RGB24> premultiplied{{"255,128,0,128"}};
    premultiplied.options.premultiplyAlpha = 1;
    EXPECT_EQ(wide(premultiplied()), (V{128, 64, 0}));
    premultiplied.options.premultiplyAlpha = 0;
    EXPECT_EQ(wide(premultiplied()), (V{255, 128, 0}));
    // Any value but 0 premultiplies a text read straight into RGB24; the
    // alpha-dropping kernels act on 1 only.
    premultiplied.options.premultiplyAlpha = 2;
    EXPECT_EQ(wide(premultiplied()), (V{128, 64, 0}));
    TextRun<I::UINT8> numeric{{"255,128,0,128"}, 16, modes(0)};
    numeric.options.premultiplyAlpha = 2;
    EXPECT_EQ(wide(numeric()), (V{128}));  // (255 + 128 + 0) / 3 + 0.5, not premultiplied
    numeric.options.premultiplyAlpha = 1;
    EXPECT_EQ(wide(numeric()), (V{64}));  // (128 + 64 + 0) / 3 after premultiplying
    // Into 16-bit destinations the components are 16 bits wide: alpha 128 of
    // 65535 leaves almost nothing.
    TextRun<I::UINT16> deep{{"255,128,0,128"}, 16, modes(0)};
    deep.options.premultiplyAlpha = 1;
    EXPECT_EQ(wide(deep()), (V{0}));
    // With copyChannel 1 a channel destination takes its own channel from the text, here red 255
    // and below alpha 128, instead of a mean.
    TextRun<I::RED8> red{{"255,128,0,128"}};
    red.options.copyChannel = 1;
    EXPECT_EQ(wide(red()), (V{255}));
    TextRun<I::ALPHA8> alpha{{"255,128,0,128"}};
    alpha.options.copyChannel = 1;
    EXPECT_EQ(wide(alpha()), (V{128}));
    // A triple carries no alpha, so the copied alpha is the opaque value of the 16-bit
    // destination.
    TextRun<I::ALPHA16> alphaFromTriple{{"1,2,3"}};
    alphaFromTriple.options.copyChannel = 1;
    EXPECT_EQ(wide(alphaFromTriple()), (V{65535}));
    // A triple in a quadruple tile fails, and the failed pixel is zero in alpha too. In a triple
    // tile a failed pixel stays opaque.
    TextRun<I::RGBA64> quadruples{{"1,2,3,4", "1,2,3"}};
    EXPECT_EQ(wide(quadruples()), (V{1, 2, 3, 4, 0, 0, 0, 0}));
    // Without copyChannel the channel gets the mean of the colours alone: (10 + 20 + 30) / 3 = 20.
    // Counting the alpha 40 would give 25.
    TextRun<I::BLUE16> channelMean{{"10,20,30,40"}, 16, modes(0)};
    EXPECT_EQ(wide(channelMean()), (V{20}));
}

TEST(TextKernels, TheFirstCellDecidesAndWithoutAKindNothingIsWritten)
{
    // None of these settles a kind: no text, two components, five components, and commas alone.
    // The readable "5" behind them is not converted either, so both cells keep the pattern.
    for (const char* first : {"", "1,2", "1,2,3,4,5", ",,,"}) {
        TextRun<I::INT32> run{{first, "5"}};
        const auto out = run();
        EXPECT_EQ(run.status, 1) << first;
        EXPECT_EQ(out[0], pattern<int32_t>());
        EXPECT_EQ(out[1], pattern<int32_t>());
        TextRun<I::UINT8> body{{first}};
        EXPECT_EQ(body()[0], pattern<uint8_t>());
        EXPECT_EQ(body.status, 1);
    }
    // The empty part between the two commas is passed over, leaving 1, 2 and 3 with the mean 2.
    TextRun<I::INT32> colourFirst{{"1,,2,3", "7"}};  // a triple: later cells fail as triples
    EXPECT_EQ(wide(colourFirst()), (V{2, 0}));
    // An empty tile reads no cell and succeeds.
    TextRun<I::INT32> empty{{}};
    empty();
    EXPECT_EQ(empty.status, 0);
}

TEST(TextKernels, OnwardRefusalsArePassedOn)
{
    // colorToNumericMode 7 with a colour tile: the colour kernel refuses and
    // the destination stays as it was.
    TextRun<I::UINT32> triples{{"1,2,3"}, 16, modes(7)};
    const auto out = triples();
    EXPECT_EQ(triples.status, 1);
    EXPECT_EQ(out[0], pattern<uint32_t>());
    TextRun<I::UINT8> body{{"10,20,30"}, 16, modes(7)};
    EXPECT_EQ(body()[0], pattern<uint8_t>());
    EXPECT_EQ(body.status, 1);
    // Integer and real tiles take no mode at all.
    TextRun<I::UINT32> integers{{"5"}, 16, modes(7)};
    EXPECT_EQ(wide(integers()), (V{5}));
    EXPECT_EQ(integers.status, 0);
}

TEST(TextKernels, TextIntoTextCopiesTheSmallerWidth)
{
    // Copies one cell from `ws` to `wd` bytes. The extra last byte guards the end, and the 0x7f
    // filling shows whether padding is really written as NUL.
    auto copy = [](const std::string& source, size_t ws, size_t wd) {
        std::string out(wd + 1, '\x7f');
        const std::string cell = textCells({source}, ws);
        const int32_t status = convertTileCells<I::STRING, I::STRING>(
            1, cell.data(), nullptr, ws, out.data(), nullptr, wd, nullptr, nullptr, modes(9));
        EXPECT_EQ(status, 0);
        EXPECT_EQ(out.back(), '\x7f');
        out.pop_back();
        return out;
    };
    // A full destination gets no closing NUL here, unlike the channel-to-text kernels below.
    EXPECT_EQ(copy("abcdefg", 8, 4), "abcd");
    EXPECT_EQ(copy("abc", 4, 8), std::string("abc") + std::string(5, '\0'));
    EXPECT_EQ(copy("abc", 4, 0), "");
}

TEST(TextKernels, ChannelsIntoText)
{
    auto text = [](std::vector<uint16_t> values, size_t width, const uint16_t* nodata,
                   const char* destinationNodata) {
        std::string out(values.size() * width + 1, '\x7f');
        const int32_t status =
            convertTileCells<I::GREEN16, I::STRING>(values.size(), values.data(), nodata, 2, out.data(),
                                                    destinationNodata, width, nullptr, nullptr, modes(9));
        EXPECT_EQ(status, 0);
        EXPECT_EQ(out.back(), '\x7f');
        out.pop_back();
        return out;
    };
    // Numbers are cut to leave room for a closing NUL, so 65535 in 4 bytes is "655" and a NUL. The
    // literal is split because "\0" directly before the 7 would read as one octal escape, and the
    // explicit length 8 keeps the embedded NULs.
    EXPECT_EQ(text({65535, 7}, 4, nullptr, nullptr), std::string("655\0"
                                                                 "7\0\0\0",
                                                                 8));
    const uint16_t nodata = 7;
    EXPECT_EQ(text({65535, 7}, 4, &nodata, "ND\0\0"), std::string("655\0"
                                                                  "ND\0\0",
                                                                  8));
    // Without a destination nodata cell the source nodata has no effect, and 7 is written as a
    // number.
    EXPECT_EQ(text({65535, 7}, 4, &nodata, nullptr), std::string("655\0"
                                                                 "7\0\0\0",
                                                                 8));
    EXPECT_EQ(text({65535, 7}, 0, nullptr, nullptr), "");
    const uint8_t eight[2] = {0, 255};
    std::string out(6, '\x7f');
    EXPECT_EQ((convertTileCells<I::ALPHA8, I::STRING>(2, eight, nullptr, 1, out.data(), nullptr, 3, nullptr,
                                                      nullptr, modes(0))),
              0);
    EXPECT_EQ(out, std::string("0\0\0"
                               "25\0",
                               6));
}

}  // namespace
