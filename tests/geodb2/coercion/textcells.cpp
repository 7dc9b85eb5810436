// Fixed-width text cells: classification by the first cell and the run
// parsers.

#include "coercion/textcells.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace coercion;

// A run of text cells of `width` bytes, each text padded with NUL bytes (or
// filling its cell when it is exactly as wide).
std::string cells(const std::vector<std::string>& texts, size_t width)
{
    std::string run;
    for (const std::string& text : texts) {
        std::string cell = text.substr(0, width);
        cell.resize(width, '\0');
        run += cell;
    }
    return run;
}

// Starts from Integer so that a None result must have been written by the call. The run is kept in
// a named string because the classifier gets a bare pointer into it.
TextCellKind classify(const std::string& text, size_t width, uint32_t expectedResult)
{
    TextCellKind kind = TextCellKind::Integer;
    const std::string run = cells({text}, width);
    EXPECT_EQ(classifyTextCell(run.data(), width, kind), expectedResult) << text;
    return kind;
}

// The result is 0 when a kind is found and 1 for None. Text that fails the integer reading falls
// back to Real without having to be a number, as "seven" shows.
TEST(TextCells, ClassificationByTheFirstCell)
{
    // Pairs a text with the kind expected when it is the first cell of its run.
    struct Case {
        const char* text;
        TextCellKind kind;
    };
    const std::vector<Case> kinds = {
        {"7", TextCellKind::Integer},
        {" 7 ", TextCellKind::Integer},
        {"7.0", TextCellKind::Real},  // holds a point
        {"12.5", TextCellKind::Real},
        {"seven", TextCellKind::Real},
        {"1e5", TextCellKind::Real},
        {"-5", TextCellKind::Integer},  // the unsigned reading accepts a sign
        {"0x10", TextCellKind::Integer},
        {"18446744073709551615", TextCellKind::Integer},
        {"18446744073709551616", TextCellKind::Real},
        {"10,20,30", TextCellKind::ColourTriple},
        {"1,,2,3", TextCellKind::ColourTriple},
        {"a,b,c", TextCellKind::ColourTriple},
        {"10,20,30,40", TextCellKind::ColourQuadruple},
    };
    for (const Case& c : kinds)
        EXPECT_EQ(classify(c.text, 24, 0), c.kind) << c.text;
    // The commas decide by the number of non-empty parts: "1,,2,3" has three and passes as a
    // triple, while none, two or five parts match no kind.
    for (const char* none : {"", ",,,", "10,20", "1,2,3,4,5"})
        EXPECT_EQ(classify(none, 24, 1), TextCellKind::None);
    // A cell filled without a NUL reads whole; a width of 0 gives an empty text.
    EXPECT_EQ(classify("1234", 4, 0), TextCellKind::Integer);
    TextCellKind kind = TextCellKind::Integer;
    EXPECT_EQ(classifyTextCell("", 0, kind), 1u);
    EXPECT_EQ(kind, TextCellKind::None);
}

TEST(TextCells, TextStopsAtTheFirstNul)
{
    // The explicit lengths keep the NUL and the bytes behind it, which a plain literal conversion
    // would cut off.
    const std::string run = std::string("12\0xy", 5) + std::string("34567", 5);
    EXPECT_EQ(textCell(run.data(), 0, 5), "12");
    // The second text fills its five bytes with no NUL, so the width alone ends it.
    EXPECT_EQ(textCell(run.data(), 1, 5), "34567");
    uint8_t out[2] = {};
    parseIntegerTextCells<UINT8>(2, run.data(), 5, out);
    EXPECT_EQ(out[0], 12);
    EXPECT_EQ(out[1], 0);  // 34567 does not fit
}

TEST(TextCells, IntegerAndRealRuns)
{
    const std::string integers = cells({"5", "256", "x", "-1"}, 8);
    // Prefilled with 9 so the zeros expected for "256", "x" and "-1" prove that a failed cell is
    // written as 0 and not skipped.
    uint8_t u8[4] = {9, 9, 9, 9};
    parseIntegerTextCells<UINT8>(4, integers.data(), 8, u8);
    EXPECT_EQ(std::vector<int>(u8, u8 + 4), std::vector<int>({5, 0, 0, 0}));

    struct Case {
        uint32_t rule;
        int value;
    };
    const std::string half = cells({"2.5"}, 8);
    // 2.5 separates the rules: 1 and 2 give 3, while 0 and 3 give 2.
    for (Case c : std::vector<Case>{{1, 3}, {2, 3}, {0, 2}, {3, 2}}) {
        parseRealTextCells<UINT8>(1, half.data(), 8, u8, c.rule);
        EXPECT_EQ(u8[0], c.value) << c.rule;
    }
    // No range check: the low bits of the truncated value.
    const std::string wraps = cells({"300.0", "-3.7", "abc", "1,5"}, 8);
    parseRealTextCells<UINT8>(4, wraps.data(), 8, u8, 1);
    // 300 modulo 256 is 44. -3.7 plus the half of rule 1 is -3.2, truncated to -3 with low byte
    // 253. "abc" fails and gives 0, and "1,5" is read as 1.5 and gives 2.
    EXPECT_EQ(std::vector<int>(u8, u8 + 4), std::vector<int>({44, 253, 0, 2}));
    uint16_t u16 = 9;
    const std::string small = cells({"-0.7"}, 8);
    parseRealTextCells<UINT16>(1, small.data(), 8, &u16, 1);
    // -0.7 + 0.5 = -0.2 truncates to 0. Rounding to the nearest integer would give -1 and wrap to
    // 65535.
    EXPECT_EQ(u16, 0);
    // Far beyond 64 bits, and NaN, through the defined store.
    const std::string huge = cells({"1e30", "nan"}, 8);
    parseRealTextCells<UINT8>(2, huge.data(), 8, u8, 1);
    // A store that saturated at the largest signed 64-bit value would leave 255 here, since its
    // low byte is all ones.
    EXPECT_EQ(u8[0], 0);
    EXPECT_EQ(u8[1], 0);
}

// A cell that cannot be read gives 0, so the 12 in both places shows that the blank was accepted.
// Rule 0 then drops the .5.
TEST(TextCells, RealTextWithATrailingBlankReadsWhetherOrNotNulsFollow)
{
    uint8_t out[2] = {};
    const std::string padded = cells({"12.5 "}, 8);  // blank, then NUL bytes
    const std::string filled = cells({"12.5 "}, 5);  // the blank is the last byte
    parseRealTextCells<UINT8>(1, padded.data(), 8, &out[0], 0);
    parseRealTextCells<UINT8>(1, filled.data(), 5, &out[1], 0);
    EXPECT_EQ(out[0], 12);
    EXPECT_EQ(out[1], 12);
}

// A bad component spoils its whole pixel: "300,0,0" exceeds UINT8 and comes out like "bad", black
// but with the opaque alpha that triples receive.
TEST(TextCells, ColourRuns)
{
    const std::string triples = cells({"10,20,30", "300,0,0", "bad"}, 12);
    uint8_t rgba[12] = {};
    parseRgbTextCells<RGBA32>(3, triples.data(), 12, rgba);
    EXPECT_EQ(std::vector<int>(rgba, rgba + 12),
              std::vector<int>({10, 20, 30, 255, 0, 0, 0, 255, 0, 0, 0, 255}));
    uint16_t rgb48[3] = {};
    parseRgbTextCells<RGB48>(1, triples.data(), 12, rgb48);
    EXPECT_EQ(std::vector<int>(rgb48, rgb48 + 3), std::vector<int>({10, 20, 30}));

    const std::string quadruples = cells({"200,100,50,128", "1,2,3"}, 16);
    parseRgbaTextCells<RGBA32>(2, quadruples.data(), 16, rgba);
    // "1,2,3" has no fourth part, so the quadruple parser zeroes all four channels, alpha
    // included. This differs from a failed triple.
    EXPECT_EQ(std::vector<int>(rgba, rgba + 8), std::vector<int>({200, 100, 50, 128, 0, 0, 0, 0}));
    uint8_t rgb[6] = {};
    // The last argument controls the use of alpha: with 0 it is dropped and the colours pass
    // unchanged.
    parseRgbaTextCells<RGB24>(2, quadruples.data(), 16, rgb, 0);
    EXPECT_EQ(std::vector<int>(rgb, rgb + 6), std::vector<int>({200, 100, 50, 0, 0, 0}));
    // Here each colour is scaled by alpha / 255: 200 * 128 / 255 = 100.4, 100 gives 50.2 and 50
    // gives 25.1.
    parseRgbaTextCells<RGB24>(2, quadruples.data(), 16, rgb, 1);
    EXPECT_EQ(std::vector<int>(rgb, rgb + 6), std::vector<int>({100, 50, 25, 0, 0, 0}));
    // Premultiplied as reals, the product first; components may exceed the channel.
    const std::string deep = cells({"65535,0,0,32768", "300.5,0,0,255"}, 20);
    uint16_t rgb16[6] = {};
    parseRgbaTextCells<RGB48>(2, deep.data(), 20, rgb16, 2);
    // With 2 the divisor is 65535: 65535 * 32768 / 65535 is exactly 32768, and 300.5 * 255 / 65535
    // = 1.17 gives 1.
    EXPECT_EQ(std::vector<int>(rgb16, rgb16 + 6), std::vector<int>({32768, 0, 0, 1, 0, 0}));
}

// Returns 0 on success and 1 for a missing or unreadable component, even when the others are good.
TEST(TextCells, RealTupleNeedsExactlyFourNumbers)
{
    double r = 0, g = 0, b = 0, a = 0;
    EXPECT_EQ(parseRgbaRealTuple("1.5,2,3,4", r, g, b, a), 0u);
    EXPECT_EQ(r, 1.5);
    EXPECT_EQ(a, 4.0);
    EXPECT_EQ(parseRgbaRealTuple("1,2,3", r, g, b, a), 1u);
    EXPECT_EQ(parseRgbaRealTuple("1,2,x,4", r, g, b, a), 1u);
}

// The last byte of the cell is kept for the NUL, so a width of 5 holds four characters and a width
// of 1 holds none.
TEST(TextCells, WritingCutsToTheWidthAndEndsWithNul)
{
    char cell[5] = {'x', 'x', 'x', 'x', 'x'};
    writeTextCell(cell, 5, "255,255");
    EXPECT_EQ(std::string(cell, 5), std::string("255,", 4) + '\0');
    writeTextCell(cell, 5, "7");
    // The rest of the cell is cleared, so nothing of the longer text before it remains.
    EXPECT_EQ(std::string(cell, 5), std::string("7\0\0\0\0", 5));
    writeTextCell(cell, 1, "7");
    EXPECT_EQ(cell[0], '\0');
    EXPECT_EQ(cell[1], '\0');
    cell[0] = 'x';
    // A width of 0 leaves no room even for the NUL, so nothing may be written.
    writeTextCell(cell, 0, "7");
    EXPECT_EQ(cell[0], 'x');
}

}  // namespace
