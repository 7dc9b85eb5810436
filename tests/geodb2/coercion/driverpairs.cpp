// Each driver on tiles of every source interpretation into a set of
// destinations, with and without nodata and data ranges, against the
// kernel of the pair run directly on what the driver should have handed it.

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "coercion/coercedrivers.h"
#include "coercion/kernels.h"
#include "coercion/routing.h"
#include "orx/host/rasterband.h"
#include "orx/host/rasterpalette.h"
#include "orx/host/rastertools.h"
#include "tiletest.h"

namespace {

using namespace tiletest;
using coercion::InterpretationCoercionOptions;

// The source values in sourceTile and the colour map keys 0 .. 5 are written out for six cells, so
// they have to change together with this number.
constexpr uint32_t kCells = 6;
// Bytes per text cell. Text destinations are created with the same width that cellSize reports for
// STRING; if the two drifted apart, the driver's tile and the expected buffer would differ in
// length before any content was compared.
constexpr uint32_t kTextWidth = 8;
constexpr uint32_t kNodataIndex = 4;  // the cell whose value is the nodata value

// Text has no fixed cell size of its own, so the width used throughout these tests stands in for
// it. Both the strides in referenceRange and the buffer sizes in expectedCells rest on this
// result.
uint32_t cellSize(I interpretation)
{
    return interpretation == I::STRING ? kTextWidth : coercion::bytesPerCell(interpretation);
}

// Cells with ordinary values: channel and integer values from a small
// pattern, reals of either sign, integer texts.
TilePtr sourceTile(I s)
{
    if (s == I::STRING)
        return textTile({"12", "7", "300", "5", "9", "12"}, kTextWidth);
    TilePtr t = tile(s, 1, kCells);
    const uint32_t size = cellSize(s);
    auto* bytes = static_cast<unsigned char*>(t->getWritableCellData());
    // The value 7 appears twice, so ties occur, while 64 at kNodataIndex is unique: excluding
    // nodata drops exactly one cell and leaves five to measure.
    const int values[kCells] = {30, 7, 250, 120, 64, 7};
    for (uint32_t i = 0; i < kCells; ++i) {
        unsigned char* cell = bytes + i * size;
        if (s == I::REAL64) {
            // Shifting by 100 gives both signs from the same pattern: 7 becomes -116.25, the
            // nodata cell 64 becomes -45 and 250 becomes 187.5. All of these are exact in float as
            // well as in double.
            const double v = (values[i] - 100) * 1.25;
            std::memcpy(cell, &v, 8);
        } else if (s == I::REAL32) {
            const float v = (values[i] - 100) * 1.25f;
            std::memcpy(cell, &v, 4);
        } else {
            // Integers and channels: every byte of the cell from the value, so
            // that pixels differ by channel.
            for (uint32_t b = 0; b < size; ++b)
                cell[b] = static_cast<unsigned char>(values[i] + b * 13);
        }
    }
    return t;
}

// Cuts one cell out as a 1 x 1 tile of the same interpretation, which the caller owns. Text needs
// its width passed on explicitly; the other interpretations pass 0. The index is not checked and
// must lie inside the tile.
TilePtr cellOf(const IORXTile& t, uint32_t index)
{
    const uint32_t size = t.getBitsPerCell() / 8;
    TilePtr one = tile(t.getInterpretation(), 1, 1, t.getInterpretation() == I::STRING ? size : 0);
    std::memcpy(one->getWritableCellData(), static_cast<const unsigned char*>(t.getCellData()) + index * size,
                size);
    return one;
}

// The data range as the drivers measure it, written out plainly.
struct Range {
    std::vector<unsigned char> min, max;
};

// Gives single-channel cells a common type in which they can be ordered. Cells are copied out with
// memcpy because their bytes need not be aligned for the value type. Large 64-bit integers round
// when converted to double, but on a little-endian machine the test patterns already differ in
// their top byte, so rounding cannot reorder them.
double numericValue(I s, const unsigned char* cell)
{
    switch (coercion::valueType(s)) {
    case I::REAL64: {
        double v;
        std::memcpy(&v, cell, 8);
        return v;
    }
    case I::REAL32: {
        float v;
        std::memcpy(&v, cell, 4);
        return v;
    }
    case I::UINT64: {
        uint64_t v;
        std::memcpy(&v, cell, 8);
        return double(v);
    }
    case I::INT64: {
        int64_t v;
        std::memcpy(&v, cell, 8);
        return double(v);
    }
    case I::UINT32: {
        uint32_t v;
        std::memcpy(&v, cell, 4);
        return v;
    }
    case I::INT32: {
        int32_t v;
        std::memcpy(&v, cell, 4);
        return v;
    }
    case I::UINT16: {
        uint16_t v;
        std::memcpy(&v, cell, 2);
        return v;
    }
    case I::INT16: {
        int16_t v;
        std::memcpy(&v, cell, 2);
        return v;
    }
    case I::UINT8: return *cell;
    // Whatever is left is read as one signed byte, which matters for the order: the pattern value
    // 250 becomes -6 here and is then the smallest cell, not the largest.
    default: return static_cast<int8_t>(*cell);
    }
}

uint32_t channelValue(I s, const unsigned char* pixel, uint32_t k)
{
    if (coercion::channelCellType(s) == I::UINT8)
        return pixel[k];
    uint16_t v;
    std::memcpy(&v, pixel + 2 * k, 2);
    return v;
}

// Measures the range over the cells that are not bytewise equal to the nodata cell. At least one
// cell must remain, since the search starts from kept.front(). Single-channel cells are compared
// by value; pixels either channel by channel or as whole pixels by channel sum, depending on
// perChannel. The result is in source cell bytes, ready to be passed to a kernel.
Range referenceRange(I s, const IORXTile& source, const unsigned char* nodata, bool perChannel)
{
    const uint32_t size = cellSize(s);
    const auto* cells = static_cast<const unsigned char*>(source.getCellData());
    std::vector<const unsigned char*> kept;
    for (uint32_t i = 0; i < kCells; ++i)
        if (!nodata || std::memcmp(cells + i * size, nodata, size) != 0)
            kept.push_back(cells + i * size);
    Range range;
    if (!coercion::isMultiChannel(s)) {
        const unsigned char* lo = kept.front();
        const unsigned char* hi = kept.front();
        for (const unsigned char* c : kept) {
            // Strict comparisons keep the first of equal cells, here and in the searches below.
            if (numericValue(s, c) < numericValue(s, lo))
                lo = c;
            if (numericValue(s, c) > numericValue(s, hi))
                hi = c;
        }
        range.min.assign(lo, lo + size);
        range.max.assign(hi, hi + size);
        return range;
    }
    const uint32_t channels = coercion::interpretationInfo(s).channels;
    if (perChannel) {
        // Per channel, the result may be a pixel that occurs nowhere in the tile. For RGB24
        // without cell 4, the first three pixels are (30,43,56), (7,20,33) and (250,7,20), and
        // cell 3 is (120,133,146). The minimum becomes (7,7,20) and the maximum (250,133,146),
        // each put together from different cells.
        range.min.assign(kept.front(), kept.front() + size);
        range.max.assign(kept.front(), kept.front() + size);
        for (const unsigned char* c : kept)
            for (uint32_t k = 0; k < channels; ++k) {
                const uint32_t byteWidth = size / channels;
                if (channelValue(s, c, k) < channelValue(s, range.min.data(), k))
                    std::memcpy(range.min.data() + k * byteWidth, c + k * byteWidth, byteWidth);
                if (channelValue(s, c, k) > channelValue(s, range.max.data(), k))
                    std::memcpy(range.max.data() + k * byteWidth, c + k * byteWidth, byteWidth);
            }
        return range;
    }
    // By sum, both ends are real pixels of the tile. For RGB24 without cell 4 the sums are 129,
    // 60, 277, 399 and 60, so the minimum is cell 1, (7,20,33), and the maximum is cell 3,
    // (120,133,146), although cell 2 has the larger first channel.
    auto sum = [&](const unsigned char* c) {
        uint32_t total = 0;
        for (uint32_t k = 0; k < channels; ++k)
            total += channelValue(s, c, k);
        return total;
    };
    const unsigned char* lo = kept.front();
    const unsigned char* hi = kept.front();
    for (const unsigned char* c : kept) {
        if (sum(c) < sum(lo))
            lo = c;
        if (sum(c) > sum(hi))
            hi = c;
    }
    range.min.assign(lo, lo + size);
    range.max.assign(hi, hi + size);
    return range;
}

// Sets the mode for all four directions at once, so a test case applies the same mode whichever
// field a given pair of interpretations consults.
InterpretationCoercionOptions allModes(uint32_t mode)
{
    InterpretationCoercionOptions options;
    options.colorToColorMode = options.colorToNumericMode = options.numericToColorMode =
        options.numericToNumericMode = mode;
    return options;
}

// The kernel of the pair over the source, as the visit would run it.
std::vector<unsigned char> expectedCells(I s, I d, const IORXTile& source, const unsigned char* nodata,
                                         const unsigned char* destinationNodata, const Range* range,
                                         const InterpretationCoercionOptions& options, uint32_t& status)
{
    std::vector<unsigned char> out(kCells * cellSize(d), 0);
    const auto route = coercion::routeOf(s, d);
    // Stays 1 for a refusing route, where no kernel is run and the output remains zero. Callers
    // therefore compare the status first and look at the cells only when it is 0.
    status = 1;
    if (route.visit == coercion::VisitKind::ColourToText) {
        // This kernel takes neither nodata, range nor options, so for these pairs the expected
        // text is the same in all cases.
        coercion::colourTextKernel(s)(1, kCells, source.getCellData(), out.data(), kTextWidth);
        status = 0;
    } else if (route.visit != coercion::VisitKind::Refusing) {
        // The kernel gets a full-sized nodata cell. For text only the first byte is copied and the
        // rest stays zero, which still gives the complete text because the nodata text \"9\" has a
        // single character. Moving kNodataIndex to \"12\" would make the expected nodata text
        // \"1\".
        std::vector<unsigned char> nodataCell(cellSize(s), 0);
        if (nodata)
            std::memcpy(nodataCell.data(), nodata, s == I::STRING ? 1 : cellSize(s));
        status = static_cast<uint32_t>(coercion::cellKernel(s, d)(
            kCells, source.getCellData(), nodata ? nodataCell.data() : nullptr, cellSize(s), out.data(),
            destinationNodata, cellSize(d), range ? range->min.data() : nullptr,
            range ? range->max.data() : nullptr, options));
    }
    return out;
}

// Every entry must also be an interpretation sourceTile can fill, because the destination nodata
// value is taken from cell 0 of such a tile: \"12\" for STRING, 30 for UINT8.
const std::vector<I> kDestinations = {I::UINT32, I::INT16, I::UINT8, I::REAL64,  I::REAL32, I::RGB24,
                                      I::RGBA32, I::RGB48, I::GRAY8, I::ALPHA16, I::STRING};

struct Case {
    const char* name;
    InterpretationCoercionOptions options;
    // Switches source and destination nodata on together; no case in the table sets just one of
    // them.
    bool nodata;
};

const std::vector<Case> kCases = {
    {"defaults", {}, false},
    {"defaults, nodata", {}, true},
    {"plain, nodata", allModes(0), true},
    {"clamp", allModes(1), false},
    {"data range", allModes(2), false},
    {"data range, nodata", allModes(2), true},
    {"type limits, nodata", allModes(3), true},
};

class DriverPairs : public ::testing::Test {
protected:
    orxhost::MemoryRasterTools tools;
};

TEST_F(DriverPairs, CoerceTileInterpretationOverEverySource)
{
    for (I s : coercion::kVisitOrder) {
        const TilePtr source = sourceTile(s);
        // Nodata is passed to this driver as a source cell, in contrast to the colour map driver
        // below, which gets a key.
        const TilePtr nodata = cellOf(*source, kNodataIndex);
        // The colour map's keys are the source cells themselves, so the nodata
        // value has an entry; its range tiles are the keys' smallest and largest.
        std::unique_ptr<IORXPalette, void (*)(IORXPalette*)> palette(
            tools.createPalette("keys", orxhost::copyTile(*source), tile(I::RGB24, 1, kCells).release()),
            [](IORXPalette* p) { p->destroy(); });
        ASSERT_TRUE(palette);
        for (I d : kDestinations) {
            const TilePtr destinationNodata = cellOf(*sourceTile(d), 0);
            for (const Case& c : kCases) {
                SCOPED_TRACE(std::string(c.name) + ": " + std::string(coercion::interpretationName(s)) +
                             " -> " + std::string(coercion::interpretationName(d)));
                // A fresh destination for each case, so that nothing written by an earlier case
                // can make a later comparison succeed.
                TilePtr destination = tile(d, 1, kCells, kTextWidth);
                const uint32_t status = coercion::coerceTileInterpretation(
                    *destination, *source, c.nodata ? destinationNodata.get() : nullptr,
                    c.nodata ? nodata.get() : nullptr, *palette, tools, c.options);
                const bool needsRange = coercion::coercionNeedsMinMax(s, d, c.options);
                Range range;
                if (needsRange) {
                    // The expected range has two origins. With nodata it is measured again over
                    // the remaining cells, pixels being ordered by channel sum; without nodata it
                    // is the range the palette reports for its keys.
                    if (c.nodata) {
                        range = referenceRange(
                            s, *source, static_cast<const unsigned char*>(nodata->getCellData()), false);
                    } else {
                        const IORXTile* lo = nullptr;
                        const IORXTile* hi = nullptr;
                        palette->getKeyRangeTiles(lo, hi);
                        range.min = bytesOf(*lo);
                        range.max = bytesOf(*hi);
                    }
                }
                uint32_t expectedStatus = 0;
                const auto expected = expectedCells(
                    s, d, *source,
                    c.nodata ? static_cast<const unsigned char*>(nodata->getCellData()) : nullptr,
                    c.nodata ? static_cast<const unsigned char*>(destinationNodata->getCellData()) : nullptr,
                    needsRange ? &range : nullptr, c.options, expectedStatus);
                // Fatal assertions end the whole test at the first mismatch; the scoped trace then
                // names the case and the pair.
                ASSERT_EQ(status, expectedStatus);
                if (status == 0) {
                    ASSERT_EQ(bytesOf(*destination), expected);
                }
            }
        }
    }
}

TEST_F(DriverPairs, ColourMapDriverOverEverySource)
{
    for (I s : coercion::kVisitOrder) {
        if (s == I::STRING)
            continue;  // the factory makes no text tiles for nodata colours
        const TilePtr source = sourceTile(s);
        // Keys 0 .. 5; the colours are the source cells, so the key 4 names the
        // colour of cell 4.
        std::unique_ptr<IORXPalette, void (*)(IORXPalette*)> palette(
            tools.createPalette("colours", tileOf<uint8_t>(I::UINT8, {0, 1, 2, 3, 4, 5}).release(),
                                orxhost::copyTile(*source)),
            [](IORXPalette* p) { p->destroy(); });
        // The driver is given the key 4, while the kernel run for comparison is given the colour
        // that key stands for. Agreement shows that the driver looked the key up in the palette
        // before comparing cells.
        const TilePtr key = tileOf<uint8_t>(I::UINT8, {kNodataIndex});
        const TilePtr nodataColour = cellOf(*source, kNodataIndex);
        for (I d : kDestinations) {
            const TilePtr destinationNodata = cellOf(*sourceTile(d), 0);
            for (const Case& c : kCases) {
                SCOPED_TRACE(std::string(c.name) + ": " + std::string(coercion::interpretationName(s)) +
                             " -> " + std::string(coercion::interpretationName(d)));
                TilePtr destination = tile(d, 1, kCells, kTextWidth);
                const uint32_t status = coercion::coerceColormapTileInterpretation(
                    *destination, *source, c.nodata ? destinationNodata.get() : nullptr,
                    c.nodata ? key.get() : nullptr, *palette, tools, c.options);
                const bool needsRange = coercion::coercionNeedsMinMax(s, d, c.options);
                const unsigned char* nodata =
                    c.nodata ? static_cast<const unsigned char*>(nodataColour->getCellData()) : nullptr;
                Range range;
                if (needsRange) {
                    if (c.nodata) {
                        // Unlike the plain tile driver, this one is expected to measure pixels
                        // channel by channel, hence the true. Without nodata, the palette's colour
                        // range is used instead of its key range.
                        range = referenceRange(s, *source, nodata, true);
                    } else {
                        const IORXTile* lo = nullptr;
                        const IORXTile* hi = nullptr;
                        palette->getColourRangeTiles(lo, hi);
                        range.min = bytesOf(*lo);
                        range.max = bytesOf(*hi);
                    }
                }
                uint32_t expectedStatus = 0;
                const auto expected = expectedCells(
                    s, d, *source, nodata,
                    c.nodata ? static_cast<const unsigned char*>(destinationNodata->getCellData()) : nullptr,
                    needsRange ? &range : nullptr, c.options, expectedStatus);
                ASSERT_EQ(status, expectedStatus);
                if (status == 0) {
                    ASSERT_EQ(bytesOf(*destination), expected);
                }
            }
        }
    }
}

TEST_F(DriverPairs, DefaultDriversAndTheRangeDriverAgreeWithTheGeneralOnes)
{
    for (I s : coercion::kVisitOrder) {
        if (s == I::STRING)
            continue;
        // The source tile serves as both keys and colours of the palette below. Looking up the
        // nodata cell as a key yields the same cell as a colour, so one palette suits both kinds
        // of driver.
        const TilePtr source = sourceTile(s);
        const TilePtr nodata = cellOf(*source, kNodataIndex);
        std::unique_ptr<IORXPalette, void (*)(IORXPalette*)> palette(
            tools.createPalette("keys", orxhost::copyTile(*source), orxhost::copyTile(*source)),
            [](IORXPalette* p) { p->destroy(); });
        std::unique_ptr<IORXRasterBand, void (*)(IORXRasterBand*)> band(
            tools.createBand(nullptr, tools.createRasterProperties(1, kCells, 1, 1, 0.5, 0.5, 0, 0, 0, 0),
                             tools.createBandProperties("b", s, 1, 1, kCells), orxhost::copyTile(*nodata)),
            [](IORXRasterBand* b) { b->destroy(); });
        // The variants with defaults receive no options and take nodata from the band, which was
        // created with a copy of the same cell. The general drivers must give the same status and
        // cells when handed these options and that cell directly.
        const InterpretationCoercionOptions defaults;
        for (I d : kDestinations) {
            SCOPED_TRACE(std::string(coercion::interpretationName(s)) + " -> " +
                         std::string(coercion::interpretationName(d)));
            TilePtr viaDefaults = tile(d, 1, kCells, kTextWidth);
            TilePtr viaGeneral = tile(d, 1, kCells, kTextWidth);
            EXPECT_EQ(coercion::coerceTileInterpretationWithDefaults(*viaDefaults, *source, nullptr, *band,
                                                                     *palette, tools),
                      coercion::coerceTileInterpretation(*viaGeneral, *source, nullptr, nodata.get(),
                                                         *palette, tools, defaults));
            EXPECT_EQ(bytesOf(*viaDefaults), bytesOf(*viaGeneral));
            // The two destination tiles are reused from the comparison above, which expects them
            // to be equal, so both drivers start from the same contents.
            EXPECT_EQ(coercion::coerceColormapTileInterpretationWithDefaults(*viaDefaults, *source, nullptr,
                                                                             *band, *palette, tools),
                      coercion::coerceColormapTileInterpretation(*viaGeneral, *source, nullptr, nodata.get(),
                                                                 *palette, tools, defaults));
            EXPECT_EQ(bytesOf(*viaDefaults), bytesOf(*viaGeneral));
            // The range driver with the range tiles given.
            TilePtr ranged = tile(d, 1, kCells, kTextWidth);
            // The ends are simply cells 1 and 2, not measured extremes. For RGB24 they are
            // (7,20,33) and (250,7,20), so the second and third channels even run downwards. The
            // kernel gets the same bytes, which shows that the driver passes the given range on
            // without measuring its own.
            const TilePtr lo = cellOf(*source, 1);
            const TilePtr hi = cellOf(*source, 2);
            const Range range{bytesOf(*lo), bytesOf(*hi)};
            const InterpretationCoercionOptions mode2 = allModes(2);
            const uint32_t status = coercion::coerceTileInterpretationWithRange(
                *ranged, *source, nullptr, nodata.get(), lo.get(), hi.get(), mode2);
            uint32_t expectedStatus = 0;
            const auto expected =
                expectedCells(s, d, *source, static_cast<const unsigned char*>(nodata->getCellData()),
                              nullptr, &range, mode2, expectedStatus);
            EXPECT_EQ(status, expectedStatus);
            if (status == 0) {
                EXPECT_EQ(bytesOf(*ranged), expected);
            }
        }
    }
}

}  // namespace
