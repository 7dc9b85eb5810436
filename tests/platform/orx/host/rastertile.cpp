// The host's memory tiles, palettes, bands, rasters, registry and factory.

#include "orx/host/rastertile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "com/fault.h"
#include "orx/host/raster.h"
#include "orx/host/rasterband.h"
#include "orx/host/rasterpalette.h"
#include "orx/host/rastertools.h"
#include "orx/iorxtilevisitor.h"

namespace {

using I = ORX_Interpretation;
using orxhost::MemoryTile;

// Deleter for the host's interfaces, whose objects are ended by their own destroy and not by
// delete.
template <class T>
struct Destroy {
    void operator()(T* object) const { object->destroy(); }
};
// Owns an object for a test. Use release() when handing it to a call that takes it over and get()
// when it should stay here; mixing them up ends it twice or not at all.
template <class T>
using Owned = std::unique_ptr<T, Destroy<T>>;

// The width matters only for STRING tiles, where it is the number of bytes per cell. The result is
// empty when no tile can be made for the arguments.
Owned<IORXTile> tile(I interpretation, uint32_t rows, uint32_t columns, uint32_t width = 0)
{
    return Owned<IORXTile>(MemoryTile::create(interpretation, rows, columns, width));
}

// Makes a one-row tile filled with the given values. The columns are the values divided by the
// channels, so nine bytes with 3 channels become three RGB24 cells.
template <class T>
Owned<IORXTile> tileOf(I interpretation, const std::vector<T>& cells, uint32_t channels = 1)
{
    auto t = tile(interpretation, 1, static_cast<uint32_t>(cells.size() / channels));
    // The size is in bytes and has to match the tile exactly, so T must be the tile's channel
    // type.
    EXPECT_EQ(t->copyCellsFrom(cells.data(), cells.size() * sizeof(T)), 0u);
    return t;
}

// Records which slot a tile called.
template <class Base, class Tile>
struct SlotRecorder : Base {
    // -2 means no slot was called, -1 the fallback visitOtherTile; otherwise it is the
    // interpretation whose slot ran.
    int slot = -2;
    uint32_t visitOtherTile(Tile&) override
    {
        slot = -1;
        return 7;
    }
// Overrides the slot of one interpretation. The answer is 100 plus the interpretation's number, so
// a test can see that accept passes back what the visitor returned and not a status of its own.
#define RECORD_SLOT(name)                                                                                    \
    uint32_t visitTile(Tile&, ORXTileKind<I::name>) override                                                 \
    {                                                                                                        \
        slot = static_cast<int>(I::name);                                                                    \
        return 100 + static_cast<uint32_t>(I::name);                                                         \
    }
    // Expands the macro once for each kind in the interface's own list, so the recorder follows
    // that list without a copy of it here.
    ORX_TILE_VISIT_ORDER(RECORD_SLOT)
#undef RECORD_SLOT
};

TEST(HostTiles, AcceptCallsTheSlotOfTheTilesOwnInterpretation)
{
    const std::vector<I> all = {I::RGB24,  I::RGBA32, I::RGB48,   I::RGBA64, I::GRAY8,  I::GRAY16, I::RED8,
                                I::RED16,  I::GREEN8, I::GREEN16, I::BLUE8,  I::BLUE16, I::ALPHA8, I::ALPHA16,
                                I::REAL64, I::REAL32, I::INT64,   I::UINT64, I::INT32,  I::UINT32, I::INT16,
                                I::UINT16, I::INT8,   I::UINT8,   I::STRING};
    for (I interpretation : all) {
        // The width of 4 is there for STRING, which cannot be made with a width of 0, as checked
        // at the end.
        auto t = tile(interpretation, 1, 1, 4);
        ASSERT_TRUE(t);
        SlotRecorder<IORXTileVisitor, IORXTile> changing;
        SlotRecorder<IORXTileVisitorConst, const IORXTile> reading;
        EXPECT_EQ(t->accept(changing), 100 + static_cast<uint32_t>(interpretation));
        EXPECT_EQ(changing.slot, static_cast<int>(interpretation));
        // The cast selects the const overload of accept, which takes the const visitor. Both paths
        // must reach the same slot.
        EXPECT_EQ(static_cast<const IORXTile&>(*t).accept(reading),
                  100 + static_cast<uint32_t>(interpretation));
        EXPECT_EQ(reading.slot, static_cast<int>(interpretation));
    }
    // Interpretations outside the table make no tile.
    EXPECT_EQ(MemoryTile::create(static_cast<I>(16), 1, 1), nullptr);
    EXPECT_EQ(MemoryTile::create(I::NONE, 1, 1), nullptr);
    EXPECT_EQ(MemoryTile::create(I::STRING, 1, 1, 0), nullptr);
}

TEST(HostTiles, CellLayoutAndBothCellDataForms)
{
    // The values expected from one tile of each layout. Single-channel colour kinds report the
    // plain number type as their cell type (GRAY8 gives UINT8), while packed kinds such as RGB24
    // report themselves.
    struct Row {
        I interpretation;
        uint32_t bitsPerCell, channels, bitsPerChannel;
        I cellType;
    };
    const std::vector<Row> rows = {
        {I::REAL64, 64, 1, 64, I::REAL64}, {I::INT8, 8, 1, 8, I::INT8},
        {I::RGB24, 24, 3, 8, I::RGB24},    {I::RGBA32, 32, 4, 8, I::RGBA32},
        {I::RGB48, 48, 3, 16, I::RGB48},   {I::RGBA64, 64, 4, 16, I::RGBA64},
        {I::GRAY8, 8, 1, 8, I::UINT8},     {I::ALPHA16, 16, 1, 16, I::UINT16},
        {I::STRING, 56, 1, 8, I::STRING},
    };
    for (const Row& row : rows) {
        // The width of 7 gives STRING its 56 bits per cell; the other rows show that it does not
        // change their size.
        auto t = tile(row.interpretation, 2, 3, 7);
        SCOPED_TRACE(static_cast<int>(row.interpretation));
        EXPECT_EQ(t->getBitsPerCell(), row.bitsPerCell);
        EXPECT_EQ(t->getChannelsPerCell(), row.channels);
        EXPECT_EQ(t->getBitsPerChannel(), row.bitsPerChannel);
        EXPECT_EQ(t->getCellType(), row.cellType);
        EXPECT_EQ(t->getRows(), 2u);
        EXPECT_EQ(t->getColumns(), 3u);
        // Cell data can be had through an out pointer or as a return value, writable or const. All
        // of them must lead to the same buffer.
        void* writable = nullptr;
        t->getWritableCellData(writable);
        const void* readable = nullptr;
        static_cast<const IORXTile&>(*t).getCellData(readable);
        EXPECT_EQ(writable, t->getWritableCellData());
        EXPECT_EQ(readable, writable);
        const auto& bytes = static_cast<MemoryTile&>(*t).bytes();
        // Six cells without padding: RGB24 takes 6 * 24 / 8 = 18 bytes, STRING 42.
        EXPECT_EQ(bytes.size(), 6u * row.bitsPerCell / 8);
        for (uint8_t b : bytes)
            ASSERT_EQ(b, 0);  // zero-initialised
    }
    auto t = tile(I::UINT16, 1, 2);
    const uint16_t cells[2] = {1, 2};
    // Two 16-bit cells are 4 bytes. A size of 3 is refused, not copied in part.
    EXPECT_EQ(t->copyCellsFrom(cells, 3), 1u);
    EXPECT_EQ(t->copyCellsFrom(cells, 4), 0u);
    EXPECT_EQ(std::memcmp(t->getCellData(), cells, 4), 0);
    com::faults().arm("IORXTile::copyCellsFrom", E_FAIL);
    EXPECT_EQ(t->copyCellsFrom(cells, 4), 1u);
}

TEST(HostTiles, LiveTilesAreCounted)
{
    // Compared with a starting value instead of zero, so tiles alive elsewhere in the process do
    // not matter. The inner block ends both tiles before the last check.
    const long before = MemoryTile::liveCount();
    {
        auto a = tile(I::UINT8, 1, 1);
        auto b = tile(I::RGB24, 4, 4);
        EXPECT_EQ(MemoryTile::liveCount(), before + 2);
    }
    EXPECT_EQ(MemoryTile::liveCount(), before);
}

TEST(HostPalettes, NodataEntryColourAndPosition)
{
    orxhost::MemoryRasterTools tools;
    // The palette takes over both tiles, hence release(). Keys 5, 9 and 200 pair with the colours
    // (1,2,3), (4,5,6) and (7,8,9), so key 9 is entry 1 with colour (4,5,6).
    Owned<IORXPalette> palette(
        tools.createPalette("p", tileOf<uint8_t>(I::UINT8, {5, 9, 200}).release(),
                            tileOf<uint8_t>(I::RGB24, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 3).release()));
    ASSERT_TRUE(palette);
    EXPECT_EQ(palette->getEntryCount(), 3u);
    auto nine = tileOf<uint8_t>(I::UINT8, {9});
    auto ten = tileOf<uint8_t>(I::UINT8, {10});
    auto realNine = tileOf<double>(I::REAL64, {9.0});
    EXPECT_EQ(palette->hasNodataEntry(*nine), 1u);
    EXPECT_EQ(palette->hasNodataEntry(*ten), 0u);
    EXPECT_EQ(palette->hasNodataEntry(*realNine), 1u);  // keys compare as numbers
    auto colour = tile(I::RGB24, 1, 1);
    EXPECT_EQ(palette->getNodataColour(*nine, *colour), 0u);
    EXPECT_EQ(std::vector<uint8_t>(static_cast<MemoryTile&>(*colour).bytes().begin(),
                                   static_cast<MemoryTile&>(*colour).bytes().end()),
              (std::vector<uint8_t>{4, 5, 6}));
    // The colour tile must be of the same kind as the palette's colours; RGBA32 is refused for an
    // RGB24 palette even though the key exists.
    auto wrongColour = tile(I::RGBA32, 1, 1);
    EXPECT_EQ(palette->getNodataColour(*nine, *wrongColour), 1u);
    EXPECT_EQ(palette->getNodataColour(*ten, *colour), 1u);
    auto position = tile(I::UINT16, 1, 1);
    EXPECT_EQ(palette->getNodataPosition(*nine, *position), 0u);
    // The position counts from zero. Looking at the first byte of a 16-bit cell finds the 1 there
    // because the low byte comes first on the platforms in use.
    EXPECT_EQ(static_cast<MemoryTile&>(*position).bytes()[0], 1);
    // The position is written in the number type of the tile supplied, so a REAL64 tile receives
    // 1.0.
    auto realPosition = tile(I::REAL64, 1, 1);
    EXPECT_EQ(palette->getNodataPosition(*realNine, *realPosition), 0u);
    EXPECT_EQ(orxhost::hostCellValue(*realPosition, 0), 1.0);
    // Faults answer the armed value.
    com::faults().arm("IORXPalette::hasNodataEntry", 2);
    // Key 10 has no entry and would answer 0, so the 2 can only come from the fault.
    EXPECT_EQ(palette->hasNodataEntry(*ten), 2u);
    com::faults().arm("IORXPalette::getNodataColour", E_FAIL);
    EXPECT_NE(palette->getNodataColour(*nine, *colour), 0u);
}

TEST(HostPalettes, RangeTilesAreMeasuredAndOwnedByThePalette)
{
    orxhost::MemoryRasterTools tools;
    // The keys are deliberately out of order: the range has to be measured over all of them, not
    // taken from the first and last.
    Owned<IORXPalette> palette(
        tools.createPalette("p", tileOf<uint16_t>(I::UINT16, {500, 7, 65535}).release(),
                            tileOf<uint8_t>(I::RGB24, {10, 200, 30, 100, 20, 40, 50, 50, 50}, 3).release()));
    // Both stay the palette's property: they are plain pointers and are not destroyed here.
    const IORXTile* minTile = nullptr;
    const IORXTile* maxTile = nullptr;
    palette->getKeyRangeTiles(minTile, maxTile);
    ASSERT_TRUE(minTile && maxTile);
    EXPECT_EQ(orxhost::hostCellValue(*minTile, 0), 7.0);
    EXPECT_EQ(orxhost::hostCellValue(*maxTile, 0), 65535.0);
    palette->getColourRangeTiles(minTile, maxTile);
    const auto* lo = static_cast<const unsigned char*>(minTile->getCellData());
    const auto* hi = static_cast<const unsigned char*>(maxTile->getCellData());
    // Each channel is measured by itself. The colours (10,200,30), (100,20,40) and (50,50,50) give
    // the minimum (10,20,30) and the maximum (100,200,50), neither of which is an entry of the
    // palette.
    EXPECT_EQ(std::vector<int>(lo, lo + 3), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(std::vector<int>(hi, hi + 3), (std::vector<int>{100, 200, 50}));
    // Palettes of unequal tiles are refused and end what they were given.
    EXPECT_EQ(tools.createPalette("q", tileOf<uint8_t>(I::UINT8, {1, 2}).release(),
                                  tileOf<uint8_t>(I::RGB24, {1, 2, 3}, 3).release()),
              nullptr);
}

TEST(HostRasters, BandsFillTilesFromTheirCellsAndRastersOwnBands)
{
    orxhost::MemoryRasterTools tools;
    // 3 rows and 4 columns, with cells 2 wide and 3 high, starting at x = 100 and y = 200.
    Owned<IORXRaster> raster(
        tools.createRaster(tools.createRasterProperties(3, 4, 2.0, 3.0, 0.5, 0.5, 100, 200, 0, 0)));
    ASSERT_TRUE(raster);
    // The band gets its own clone of the raster's properties, because it takes over what it is
    // given while the raster keeps its own.
    IORXRasterBand* band = tools.createBand(nullptr, raster->getProperties().clone(),
                                            tools.createBandProperties("b", I::UINT8, 1, 2, 2),
                                            tileOf<uint8_t>(I::UINT8, {0}).release());
    // Once appended, the band belongs to the raster, and the pointer stays valid only as long as
    // the raster does.
    ASSERT_EQ(raster->appendBand(band), 0u);
    // A view of the band's memory, not a copy: the numbers 1 to 12 written here, row by row, are
    // what fillTile reads. The cell at row r and column c holds 4 * r + c + 1, so (2, 3) holds 12.
    auto cells = static_cast<orxhost::MemoryRasterBand*>(band)->cells();
    for (size_t i = 0; i < cells.size(); ++i)
        cells[i] = static_cast<uint8_t>(i + 1);
    // A 2 x 2 window at (2, 3) runs over the edge: zeros beyond it.
    auto window = tile(I::UINT8, 2, 2);
    EXPECT_EQ(band->fillTile(*window, 2, 3), 0u);
    // Held by reference, so it also shows the result of the later fills into the same window.
    const auto& bytes = static_cast<MemoryTile&>(*window).bytes();
    EXPECT_EQ(std::vector<int>(bytes.begin(), bytes.end()), (std::vector<int>{12, 0, 0, 0}));
    // Rows 0 and 1, columns 1 and 2: 2 and 3 from the first row, 6 and 7 from the second.
    EXPECT_EQ(band->fillTile(*window, 0, 1), 0u);
    EXPECT_EQ(std::vector<int>(bytes.begin(), bytes.end()), (std::vector<int>{2, 3, 6, 7}));
    // A window that starts below the last row is refused, unlike one that merely runs over the
    // edge.
    EXPECT_EQ(band->fillTile(*window, 3, 0), 1u);
    auto wrong = tile(I::UINT16, 2, 2);
    EXPECT_EQ(band->fillTile(*wrong, 0, 0), 1u);
    EXPECT_EQ(band->getNodataValue()->getInterpretation(), I::UINT8);
    // The pattern announced on the band is kept in the tools' registry under the band's id, where
    // it is read back.
    EXPECT_EQ(band->announceBlockPattern(0, 3, 0, 4, 2, 2), 0u);
    ORXBlockPattern pattern;
    EXPECT_EQ(tools.getTileRegistry().readBlockPattern(band->getId(), pattern), 0u);
    EXPECT_EQ(pattern.tileColumns, 2u);
    // The raster is a geometry whose box is its extent.
    EXPECT_EQ(raster->castTo(kORXRaster), static_cast<IORXRaster*>(raster.get()));
    EXPECT_EQ(raster->castTo(kORXPolygon), nullptr);
    double minX, maxX, minY, maxY;
    EXPECT_EQ(raster->getBoundingBox(minX, maxX, minY, maxY), 0);
    // y runs downwards from the origin: x reaches 100 + 4 * 2 = 108, and y goes down to 200 - 3 *
    // 3 = 191.
    EXPECT_EQ(std::vector<double>({minX, maxX, minY, maxY}), (std::vector<double>{100, 108, 191, 200}));
    // A clone copies bands and cells under new band ids.
    Owned<IORXGeometry> copy(raster->clone());
    auto* copied = static_cast<IORXRaster*>(copy->castTo(kORXRaster));
    ASSERT_EQ(copied->getBandCount(), 1u);
    EXPECT_NE(copied->getBand(0)->getId(), band->getId());
    EXPECT_EQ(copied->getBand(0)->fillTile(*window, 0, 1), 0u);
    EXPECT_EQ(std::vector<int>(bytes.begin(), bytes.end()), (std::vector<int>{2, 3, 6, 7}));
    // A refused append leaves the band with its caller.
    com::faults().arm("IORXRaster::appendBand", E_FAIL);
    // Owned here and passed with get(), because the raster will not take it. A band may also be
    // made without a nodata tile.
    Owned<IORXRasterBand> refused(tools.createBand(nullptr, raster->getProperties().clone(),
                                                   tools.createBandProperties("c", I::UINT8, 1, 2, 2),
                                                   nullptr));
    EXPECT_NE(raster->appendBand(refused.get()), 0u);
    EXPECT_EQ(raster->getBandCount(), 1u);
}

TEST(HostRasters, RegistryKeepsTilesAndPatternsPerBand)
{
    orxhost::MemoryRasterTools tools;
    auto& registry = tools.registry();
    const uint32_t first = registry.newBandId();
    const uint32_t second = registry.newBandId();
    // Ids are handed out in sequence, and the current id is the last one given.
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(registry.getCurrentBandId(), second);
    // A band is wanted until it is switched off.
    EXPECT_EQ(registry.isBandWanted(first), 1u);
    registry.setBandWanted(first, false);
    EXPECT_EQ(registry.isBandWanted(first), 0u);
    ORXBlockPattern pattern;
    // Reading fails with 1 while no pattern has been announced for the band.
    EXPECT_EQ(registry.readBlockPattern(second, pattern), 1u);
    // The registry takes over the tile when storing succeeds. The two position numbers are not
    // interchangeable: a tile at (1, 2) is not found at (2, 1).
    EXPECT_EQ(registry.storeTile(second, 1, 2, tile(I::UINT8, 1, 1).release()), 0u);
    EXPECT_TRUE(registry.hasTile(second, 1, 2));
    EXPECT_FALSE(registry.hasTile(second, 2, 1));
    registry.tileNotice(second, 5);
    EXPECT_EQ(registry.notices().size(), 1u);
    com::faults().arm("IORXTileRegistry::storeTile", E_FAIL);
    auto kept = tile(I::UINT8, 1, 1);
    // A failed store leaves the tile with the caller, so get() is used and kept ends it.
    EXPECT_EQ(registry.storeTile(second, 0, 0, kept.get()), 1u);
    registry.clear();
    EXPECT_FALSE(registry.hasTile(second, 1, 2));
}

TEST(HostRasters, FactoryTilesAreZeroAndCanBeMadeToFail)
{
    orxhost::MemoryRasterTools tools;
    Owned<IORXTile> keys(tools.createUInt32Tile(1, 3));
    Owned<IORXTile> colours(tools.createRGB24Tile(1, 3));
    EXPECT_EQ(keys->getInterpretation(), I::UINT32);
    EXPECT_EQ(colours->getInterpretation(), I::RGB24);
    // This call has no width to pass on, and a STRING tile cannot be made without one.
    EXPECT_EQ(tools.createTile(I::STRING, 1, 1), nullptr);
    com::faults().arm("IORXRasterTools::createTile", E_OUTOFMEMORY);
    EXPECT_EQ(tools.createTile(I::UINT8, 1, 1), nullptr);
    // The fault was spent on the call before, so the same request now succeeds.
    Owned<IORXTile> again(tools.createTile(I::UINT8, 1, 1));
    EXPECT_TRUE(again);
}

}  // namespace
