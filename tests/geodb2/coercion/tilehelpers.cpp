// Type fills, the unsigned cell read and the list of accepted interpretations.

#include "coercion/tilehelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "core/orxtvalhashdictionary.h"
#include "orx/host/raster.h"
#include "orx/host/rastertile.h"
#include "orx/host/rastertools.h"

namespace {

using coercion::fillTileWithTypeMaximum;
using coercion::fillTileWithTypeMinimum;
using coercion::readUnsignedTileCell;
using I = ORX_Interpretation;
using orxhost::MemoryTile;

// Tiles are released through their own destroy(), so the default delete of unique_ptr must not be
// used.
struct TileDeleter {
    void operator()(MemoryTile* tile) const { tile->destroy(); }
};
using TilePtr = std::unique_ptr<MemoryTile, TileDeleter>;

// Wraps the new tile at once, so it is released even when an ASSERT leaves the test early.
TilePtr makeTile(I interpretation, uint32_t rows, uint32_t columns)
{
    return TilePtr(MemoryTile::create(interpretation, rows, columns));
}

// Copies the bytes out instead of casting the pointer, which avoids alignment and aliasing
// trouble. T must divide the tile's byte count exactly, because the copy takes all of it.
template <class T>
std::vector<T> cellsOf(const MemoryTile& tile)
{
    std::vector<T> values(tile.bytes().size() / sizeof(T));
    std::memcpy(values.data(), tile.bytes().data(), tile.bytes().size());
    return values;
}

// Each fill is checked across the whole tile, for an unsigned, a real, a signed 64-bit and a
// single-channel type.
TEST(TileHelpers, FillsWriteTheTypeLimitIntoEveryCell)
{
    auto uint16 = makeTile(I::UINT16, 2, 3);
    // The pattern makes sure that the zeros found afterwards come from the fill and not from fresh
    // memory.
    std::memset(uint16->bytes().data(), 0x5a, uint16->bytes().size());
    EXPECT_EQ(fillTileWithTypeMinimum(*uint16), 0u);
    EXPECT_EQ(cellsOf<uint16_t>(*uint16), std::vector<uint16_t>(6, 0));
    EXPECT_EQ(fillTileWithTypeMaximum(*uint16), 0u);
    EXPECT_EQ(cellsOf<uint16_t>(*uint16), std::vector<uint16_t>(6, 65535));

    auto real32 = makeTile(I::REAL32, 1, 2);
    EXPECT_EQ(fillTileWithTypeMaximum(*real32), 0u);
    EXPECT_EQ(cellsOf<float>(*real32), std::vector<float>(2, 3.4028234663852886e38f));
    EXPECT_EQ(fillTileWithTypeMinimum(*real32), 0u);
    // The minimum of a real type is its most negative finite value, not its smallest positive one.
    EXPECT_EQ(cellsOf<float>(*real32), std::vector<float>(2, -3.4028234663852886e38f));

    auto int64 = makeTile(I::INT64, 1, 1);
    EXPECT_EQ(fillTileWithTypeMinimum(*int64), 0u);
    EXPECT_EQ(cellsOf<int64_t>(*int64), std::vector<int64_t>{INT64_MIN});

    // A single channel fills through its channel type.
    auto gray = makeTile(I::GRAY8, 1, 4);
    EXPECT_EQ(fillTileWithTypeMaximum(*gray), 0u);
    EXPECT_EQ(cellsOf<uint8_t>(*gray), std::vector<uint8_t>(4, 255));
}

// A refusal returns 1 and must come before any write, which the untouched 0x5a bytes prove.
TEST(TileHelpers, FillsRefuseColourAndTextTilesUnchanged)
{
    for (I interpretation : {I::RGB24, I::RGBA64}) {
        auto tile = makeTile(interpretation, 1, 2);
        std::memset(tile->bytes().data(), 0x5a, tile->bytes().size());
        EXPECT_EQ(fillTileWithTypeMinimum(*tile), 1u);
        EXPECT_EQ(fillTileWithTypeMaximum(*tile), 1u);
        EXPECT_EQ(cellsOf<uint8_t>(*tile), std::vector<uint8_t>(tile->bytes().size(), 0x5a));
    }
    // A STRING tile also needs a cell width, here 4 bytes.
    TilePtr text(MemoryTile::create(I::STRING, 1, 2, 4));
    EXPECT_EQ(fillTileWithTypeMaximum(*text), 1u);
}

// Reads a cell of an unsigned type into 32 bits. A refusal returns 1 and leaves the output alone,
// which the marker 77 makes visible.
TEST(TileHelpers, UnsignedCellReadChecksIndexAndInterpretation)
{
    auto tile = makeTile(I::UINT16, 2, 2);
    const uint16_t values[4] = {1, 2, 65535, 4};
    ASSERT_EQ(tile->copyCellsFrom(values, sizeof values), 0u);
    uint32_t value = 77;
    EXPECT_EQ(readUnsignedTileCell(*tile, 2, value), 0u);
    EXPECT_EQ(value, 65535u);
    value = 77;
    // A 2 x 2 tile has the indices 0 to 3, so 4 is the first one past the end.
    EXPECT_EQ(readUnsignedTileCell(*tile, 4, value), 1u);  // index equal to rows x columns
    EXPECT_EQ(value, 77u);
    auto int16 = makeTile(I::INT16, 1, 1);
    // Index 0 exists, so this refusal is due to the signed type.
    EXPECT_EQ(readUnsignedTileCell(*int16, 0, value), 1u);
    EXPECT_EQ(value, 77u);
    auto uint32 = makeTile(I::UINT32, 1, 1);
    // Above the signed 32-bit maximum, so a detour through a signed integer would show.
    const uint32_t big = 4000000000u;
    ASSERT_EQ(uint32->copyCellsFrom(&big, 4), 0u);
    EXPECT_EQ(readUnsignedTileCell(*uint32, 0, value), 0u);
    EXPECT_EQ(value, big);
    auto uint8 = makeTile(I::UINT8, 1, 1);
    uint8->bytes()[0] = 200;
    EXPECT_EQ(readUnsignedTileCell(*uint8, 0, value), 0u);
    EXPECT_EQ(value, 200u);
}

// The walk is over slots in order: any dictionary offering forEach.
struct SlotList {
    // Key and value pairs, handed out by forEach in exactly this order.
    std::vector<std::pair<I, I>> slots;
    template <class F>
    void forEach(F&& f) const
    {
        for (const auto& [key, value] : slots)
            f(key, value);
    }
};

// An entry is listed when key and value are equal. GRAY8 onto RGB24 is therefore left out, and an
// empty list gives an empty text rather than a lone separator.
TEST(TileHelpers, ListTextNamesTheInterpretationsMappedOntoThemselves)
{
    EXPECT_EQ(coercion::interpretationListText(SlotList{}), "");
    EXPECT_EQ(coercion::interpretationListText(SlotList{{{I::UINT16, I::UINT16}, {I::UINT8, I::UINT8}}}),
              "UINT16, UINT8");
    EXPECT_EQ(coercion::interpretationListText(SlotList{{{I::GRAY8, I::RGB24}, {I::RGB24, I::RGB24}}}),
              "RGB24");
}

TEST(TileHelpers, ListTextWalksTheHashDictionarysSlots)
{
    // Keyed by the interpretation's value, in the 17 slots of a dictionary of
    // requested size 16: UINT16 and UINT8 map onto themselves, GRAY8 onto RGB24.
    using Dictionary = ORXTValHashDictionary<I, I>;
    // Going through uint32_t first keeps a negative value from being sign-extended into a huge
    // 64-bit hash.
    const auto hash = [](const I& key) { return static_cast<uint64_t>(static_cast<uint32_t>(key)); };
    const auto equal = [](const I& a, const I& b) { return a == b; };
    Dictionary keys(hash, 16, equal);
    // Inserted in the reverse of the expected order, so a walk by insertion would fail the check
    // below.
    keys.set(I::UINT8, I::UINT8);
    keys.set(I::UINT16, I::UINT16);
    // Slot order, not insertion order.
    EXPECT_EQ(coercion::interpretationListText(keys), "UINT16, UINT8");
    Dictionary colours(hash, 16, equal);
    colours.set(I::GRAY8, I::RGB24);
    colours.set(I::RGB24, I::RGB24);
    EXPECT_EQ(coercion::interpretationListText(colours), "RGB24");
}

// With cells 2 wide and 3 high and the raster's upper left corner at (100, 200), x = 100 + (column
// + fx) * 2 and y = 200 - (row + 1 - fy) * 3, where fy counts upwards from the bottom of the cell.
TEST(TileHelpers, CellToWorldMeasuresFractionsFromTheLowerLeftCorner)
{
    orxhost::MemoryRasterTools tools;
    // The deleter is a plain function pointer; the lambda captures nothing and so converts to one.
    std::unique_ptr<IORXRaster, void (*)(IORXRaster*)> raster(
        tools.createRaster(tools.createRasterProperties(10, 10, 2.0, 3.0, 0.5, 0.5, 100.0, 200.0, 0, 0)),
        [](IORXRaster* r) { r->destroy(); });
    double x = 0, y = 0;
    // Row 1, column 4, fractions 0 and 1 mean the upper left corner of that cell: 100 + 4 * 2 =
    // 108 and 200 - 1 * 3 = 197.
    coercion::rasterCellToWorld(*raster, 1, 4, x, y, 0.0, 1.0);
    EXPECT_EQ(x, 108.0);
    EXPECT_EQ(y, 197.0);
    // The centre of the first cell lies half a cell in from the corner: 100 + 1 and 200 - 1.5.
    coercion::rasterCellToWorld(*raster, 0, 0, x, y, 0.5, 0.5);
    EXPECT_EQ(x, 101.0);
    EXPECT_EQ(y, 198.5);
}

}  // namespace
