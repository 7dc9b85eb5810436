/*
 * Serves tiles of cells from one of two sources, chosen when the band is made: a populator, or the
 * band's own cell array. fillTile checks the tile's cell type first, then either copies a window
 * of the array or looks for a tile waiting in the registry before it asks the populator. The
 * registry ties bands together through their ids: announceBlockPattern stores a pattern under the
 * id, and takeStoredTile later uses that pattern to turn a cell position into a tile index.
 */
#include "orx/host/rasterband.h"

#include <algorithm>
#include <cstring>

#include "com/fault.h"
#include "orx/host/livecount.h"
#include "orx/host/rasterpalette.h"
#include "orx/host/rastertile.h"
#include "orx/host/rastertools.h"

namespace orxhost {

namespace {

LiveCount liveBands("host raster bands");
LiveCount liveProperties("host raster properties");

}  // namespace

// Raster properties count here too (see raster.cpp).
LiveCount& rasterPropertiesCounter()
{
    return liveProperties;
}
long liveRasterPropertiesCount()
{
    return liveProperties.value();
}

// A null name becomes an empty one, because a std::string must not be built from null; getName()
// therefore never returns null.
MemoryRasterBandProperties::MemoryRasterBandProperties(const char* name, ORX_Interpretation interpretation,
                                                       uint32_t kind, uint32_t tileRows, uint32_t tileColumns)
    : name_(name ? name : ""), interpretation_(interpretation), kind_(kind), tileRows_(tileRows),
      tileColumns_(tileColumns)
{
    ++liveProperties;
}

MemoryRasterBandProperties::~MemoryRasterBandProperties()
{
    --liveProperties;
}

IORXRasterBandProperties* MemoryRasterBandProperties::clone() const
{
    return new MemoryRasterBandProperties(name_.c_str(), interpretation_, kind_, tileRows_, tileColumns_);
}

// The registry is only referenced, so it must outlive the band, which goes back to it for
// patterns, stored tiles and copies.
MemoryRasterBand::MemoryRasterBand(IORXBandTilePopulator* populator, IORXRasterProperties* rasterProperties,
                                   IORXRasterBandProperties* bandProperties, IORXTile* nodataValue,
                                   IORXTileRegistry& registry)
    : populator_(populator), rasterProperties_(rasterProperties), bandProperties_(bandProperties),
      nodataValue_(nodataValue), registry_(registry), id_(registry.newBandId()),
      cellBytes_(hostBytesPerCell(bandProperties->getInterpretation()))
{
    // The product is taken in 64 bits: 70000 by 70000 cells make 4.9 billion, more than 32 bits
    // hold. With a populator the array stays empty.
    if (populator_ == nullptr)
        cells_.assign(
            uint64_t{rasterProperties_->getRowCount()} * rasterProperties_->getColumnCount() * cellBytes_, 0);
    ++liveBands;
}

MemoryRasterBand::~MemoryRasterBand()
{
    for (IORXPalette* palette : palettes_)
        palette->destroy();
    destroyEach(populator_, nodataValue_, bandProperties_, rasterProperties_);
    --liveBands;
}

IORXPalette* MemoryRasterBand::getPalette(uint32_t index) const
{
    return index < palettes_.size() ? palettes_[index] : nullptr;
}

MemoryRasterBand* MemoryRasterBand::copy() const
{
    IORXTile* nodata = nullptr;
    // Copied before the new band exists, so a failure here leaves nothing to clean up.
    if (nodataValue_ && (nodata = copyTile(*nodataValue_)) == nullptr)
        return nullptr;
    // The constructor draws a fresh id and, without a populator, zeroes an array of full size; the
    // lines below then replace what the copy must share or take over.
    auto* band = new MemoryRasterBand(populator_ ? populator_->clone() : nullptr, rasterProperties_->clone(),
                                      bandProperties_->clone(), nodata, registry_);
    band->cells_ = cells_;
    // The populators of one raster share its blocks through the registry
    // under the ids they were made with, so a copy served by a populator
    // keeps its original's id: the copy's cells are the original's.
    if (populator_)
        band->id_ = id_;
    for (const IORXPalette* palette : palettes_) {
        IORXPalette* copied = nullptr;
        // A palette lacking its key or colour tile leaves the result null, which fails the whole
        // copy rather than dropping the palette.
        if (palette->getKeyTile() && palette->getColourTile())
            copied = MemoryPalette::create(palette->getName(), copyTile(*palette->getKeyTile()),
                                           copyTile(*palette->getColourTile()));
        if (copied == nullptr) {
            band->destroy();
            return nullptr;
        }
        band->palettes_.push_back(copied);
    }
    return band;
}

uint32_t MemoryRasterBand::takePalette(IORXPalette* palette)
{
    // After a 1 the palette is still the caller's; after a 0 the band destroys it.
    if (com::faultPointHit("IORXRasterBand::takePalette") != S_OK || palette == nullptr)
        return 1;
    palettes_.push_back(palette);
    return 0;
}

uint32_t MemoryRasterBand::fillTile(IORXTile& tile, uint32_t row, uint32_t column)
{
    if (com::faultPointHit("IORXRasterBand::fillTile") != S_OK)
        return 1;
    // All byte counts below use cellBytes_, so a tile of another cell type or width would be
    // overrun or misread. A band of 2 bytes per cell takes only tiles of 16 bits.
    if (tile.getInterpretation() != bandProperties_->getInterpretation() ||
        tile.getBitsPerCell() != cellBytes_ * 8)
        return 1;
    if (populator_) {
        if (takeStoredTile(tile, row, column))
            return 0;
        return populator_->populateTile(row, column, tile);
    }
    const uint32_t rasterRows = rasterProperties_->getRowCount();
    const uint32_t rasterColumns = rasterProperties_->getColumnCount();
    // Besides refusing a start outside the raster, this keeps the unsigned subtractions below from
    // wrapping.
    if (row >= rasterRows || column >= rasterColumns)
        return 1;
    unsigned char* out = static_cast<unsigned char*>(tile.getWritableCellData());
    if (out == nullptr)
        return 1;
    // A window running over the raster's edge keeps zeros beyond it.
    const uint64_t tileColumns = tile.getColumns();
    std::memset(out, 0, uint64_t{tile.getRows()} * tileColumns * cellBytes_);
    // For a raster of 100 by 100 and a tile of 64 by 64 at row 64, column 64, only 36 rows of 36
    // cells are copied.
    const uint64_t rows = std::min<uint64_t>(tile.getRows(), rasterRows - row);
    const uint64_t columns = std::min<uint64_t>(tileColumns, rasterColumns - column);
    // Copied row by row because the tile and the raster differ in row length: the target moves on
    // by the tile's columns, the source by the raster's.
    for (uint64_t r = 0; r < rows; ++r)
        std::memcpy(out + r * tileColumns * cellBytes_,
                    cells_.data() + ((row + r) * rasterColumns + column) * cellBytes_, columns * cellBytes_);
    return 0;
}

bool MemoryRasterBand::takeStoredTile(IORXTile& tile, uint32_t row, uint32_t column)
{
    // A tile another band's populator left for this one is used once and
    // ended, so that the registry holds only tiles not yet asked for.
    auto* registry = dynamic_cast<MemoryTileRegistry*>(&registry_);
    ORXBlockPattern pattern;
    // The order of the tests matters: the pattern is read only after readBlockPattern returned 0,
    // and the zero and lower bound tests guard the divisions and subtractions below.
    if (!registry || registry_.readBlockPattern(id_, pattern) || pattern.tileRows == 0 ||
        pattern.tileColumns == 0 || row < pattern.firstRow || column < pattern.firstColumn)
        return false;
    // With firstRow 10 and tileRows 128, row 266 gives (266 - 10) / 128 = 2, the third row of
    // tiles.
    const uint32_t rowIndex = (row - pattern.firstRow) / pattern.tileRows;
    const uint32_t columnIndex = (column - pattern.firstColumn) / pattern.tileColumns;
    // Looks without removing, so a tile of another shape or cell type stays in the registry.
    IORXTile* stored = registry->storedTile(id_, rowIndex, columnIndex);
    if (!stored || stored->getRows() != tile.getRows() || stored->getColumns() != tile.getColumns() ||
        stored->getInterpretation() != tile.getInterpretation())
        return false;
    // From here the tile belongs to this method, which must destroy it whether or not the copy
    // succeeds.
    stored = registry->takeTile(id_, rowIndex, columnIndex);
    const uint32_t copied =
        tile.copyCellsFrom(stored->getCellData(), uint64_t{tile.getRows()} * tile.getColumns() * cellBytes_);
    stored->destroy();
    // When the copy fails, false sends fillTile on to the populator.
    return copied == 0;
}

uint32_t MemoryRasterBand::announceBlockPattern(uint32_t firstRow, uint32_t rows, uint32_t firstColumn,
                                                uint32_t columns, uint32_t tileRows, uint32_t tileColumns)
{
    if (com::faultPointHit("IORXRasterBand::announceBlockPattern") != S_OK)
        return 1;
    // Stored under the band's id, so a copy that kept the id of its original reads the same
    // pattern.
    return registry_.setBlockPattern(id_, {firstRow, rows, firstColumn, columns, tileRows, tileColumns});
}

long MemoryRasterBand::liveCount()
{
    return liveBands.value();
}

}  // namespace orxhost
