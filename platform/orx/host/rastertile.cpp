/*
 * Keeps a tile's cells in one byte vector and derives their size and channel facts from a single
 * table, layoutOf. MemoryTile::create checks the interpretation and cell width before
 * constructing, and the getters look the table up again relying on that check. The accept methods
 * pass the tile and its interpretation to the visitor dispatch unless a fault is armed. copyTile
 * builds a second tile through create and fills it from the source.
 */
#include "orx/host/rastertile.h"

#include <cstring>

#include "com/fault.h"
#include "orx/host/livecount.h"
#include "orx/iorxtilevisitor.h"

namespace orxhost {

namespace {

LiveCount liveTiles("host tiles");

struct CellLayout {
    uint32_t bytes;
    uint32_t channels;
    uint32_t bitsPerChannel;
    // Differs from the interpretation for named single channels: GRAY8 is filled as UINT8 and
    // RED16 as UINT16.
    ORX_Interpretation valueType;  // what the type fills see
};

bool layoutOf(ORX_Interpretation i, CellLayout& layout)
{
    using enum ORX_Interpretation;
    switch (i) {
    case REAL64:
    case UINT64:
    case INT64: layout = {8, 1, 64, i}; return true;
    case REAL32:
    case UINT32:
    case INT32: layout = {4, 1, 32, i}; return true;
    case UINT16:
    case INT16: layout = {2, 1, 16, i}; return true;
    case UINT8:
    case INT8: layout = {1, 1, 8, i}; return true;
    case RGB24: layout = {3, 3, 8, i}; return true;
    case RGBA32: layout = {4, 4, 8, i}; return true;
    case RGB48: layout = {6, 3, 16, i}; return true;
    case RGBA64: layout = {8, 4, 16, i}; return true;
    case GRAY8:
    case RED8:
    case GREEN8:
    case BLUE8:
    case ALPHA8: layout = {1, 1, 8, UINT8}; return true;
    case GRAY16:
    case RED16:
    case GREEN16:
    case BLUE16:
    case ALPHA16: layout = {2, 1, 16, UINT16}; return true;
    // Zero bytes marks a width set per tile. STRING thus counts as known although hostBytesPerCell
    // gives 0 for it.
    case STRING: layout = {0, 1, 8, i}; return true;
    default: return false;
    }
}

}  // namespace

uint32_t hostBytesPerCell(ORX_Interpretation interpretation)
{
    CellLayout layout{};
    return layoutOf(interpretation, layout) ? layout.bytes : 0;
}

bool hostKnowsInterpretation(ORX_Interpretation interpretation)
{
    CellLayout layout{};
    return layoutOf(interpretation, layout);
}

MemoryTile* MemoryTile::create(ORX_Interpretation interpretation, uint32_t rows, uint32_t columns,
                               uint32_t textWidth)
{
    CellLayout layout{};
    if (!layoutOf(interpretation, layout))
        return nullptr;
    const uint32_t cellBytes = interpretation == ORX_Interpretation::STRING ? textWidth : layout.bytes;
    // The upper limit keeps getBitsPerCell, which multiplies by 8, within 32 bits: 536870911 bytes
    // give 4294967288 bits.
    if (cellBytes == 0 || cellBytes > UINT32_MAX / 8)
        return nullptr;
    return new MemoryTile(interpretation, rows, columns, cellBytes);
}

// The buffer size is computed in 64 bits; zero rows or columns give an empty buffer.
MemoryTile::MemoryTile(ORX_Interpretation interpretation, uint32_t rows, uint32_t columns, uint32_t cellBytes)
    : interpretation_(interpretation), rows_(rows), columns_(columns), cellBytes_(cellBytes),
      cells_(uint64_t{rows} * columns * cellBytes, 0)
{
    ++liveTiles;
}

MemoryTile::~MemoryTile()
{
    --liveTiles;
}

void MemoryTile::destroy()
{
    delete this;
}

uint32_t MemoryTile::accept(IORXTileVisitor& visitor)
{
    if (const HRESULT hr = com::faultPointHit("IORXTile::accept"); hr != S_OK)
        return static_cast<uint32_t>(hr);
    return orxDispatchTileVisit(visitor, *this, interpretation_);
}

uint32_t MemoryTile::accept(IORXTileVisitorConst& visitor) const
{
    if (const HRESULT hr = com::faultPointHit("IORXTile::acceptConst"); hr != S_OK)
        return static_cast<uint32_t>(hr);
    return orxDispatchTileVisit(visitor, *this, interpretation_);
}

ORX_Interpretation MemoryTile::getCellType() const
{
    CellLayout layout{};
    // The result can be ignored because create admits only interpretations the table knows.
    layoutOf(interpretation_, layout);
    return layout.valueType;
}

uint32_t MemoryTile::getBitsPerChannel() const
{
    CellLayout layout{};
    layoutOf(interpretation_, layout);
    return layout.bitsPerChannel;
}

uint32_t MemoryTile::getChannelsPerCell() const
{
    CellLayout layout{};
    layoutOf(interpretation_, layout);
    return layout.channels;
}

// Replaces the whole buffer or nothing: a 2 x 3 RGB24 tile takes exactly 18 bytes. Another count,
// or null cells for a tile that is not empty, gives 1 and leaves the cells as they were.
uint32_t MemoryTile::copyCellsFrom(const void* cells, uint64_t byteCount)
{
    if (com::faultPointHit("IORXTile::copyCellsFrom") != S_OK)
        return 1;
    if (byteCount != cells_.size() || (cells == nullptr && byteCount != 0))
        return 1;
    // An empty vector may have a null data pointer, which memcpy must not be given.
    if (byteCount != 0)
        std::memcpy(cells_.data(), cells, byteCount);
    return 0;
}

long MemoryTile::liveCount()
{
    return liveTiles.value();
}

// The caller owns the copy and ends it with destroy().
MemoryTile* copyTile(const IORXTile& tile)
{
    const ORX_Interpretation interpretation = tile.getInterpretation();
    const uint32_t width = interpretation == ORX_Interpretation::STRING ? tile.getBitsPerCell() / 8 : 0;
    MemoryTile* copy = MemoryTile::create(interpretation, tile.getRows(), tile.getColumns(), width);
    if (copy == nullptr)
        return nullptr;
    // The source may be another IORXTile implementation with its own cell size. The copy below
    // reads as many bytes as the new tile holds, so a differing size could run past the source.
    if (copy->getBitsPerCell() != tile.getBitsPerCell() || tile.getCellData() == nullptr) {
        copy->destroy();
        return nullptr;
    }
    if (!copy->bytes().empty())
        std::memcpy(copy->bytes().data(), tile.getCellData(), copy->bytes().size());
    return copy;
}

}  // namespace orxhost
