/*
 * Builds palettes from a key tile and a colour tile and answers nodata lookups by linear search.
 * hostCellValue turns a cell into a double, entryOf uses that to find an entry's index, and the
 * nodata methods turn the index into a flag, a copied colour or a stored position. The range
 * getters go through measure, which replaces the cached minimum and maximum tiles on a call, so
 * tile pointers handed out by an earlier call of the same getter end there. create takes over both
 * tiles even when it fails, and destroy() ends them with the palette.
 */
#include "orx/host/rasterpalette.h"

#include <cstring>
#include <limits>

#include "com/fault.h"
#include "orx/host/livecount.h"

namespace orxhost {

namespace {

LiveCount livePalettes("host palettes");

// T must be as wide as the tile's cell, since the offset is index * sizeof(T). The caller checks
// the index and the data pointer first. memcpy lets the read work at an address not aligned for T.
template <class T>
T cellAt(const IORXTile& tile, uint64_t index)
{
    T value;
    std::memcpy(&value, static_cast<const unsigned char*>(tile.getCellData()) + index * sizeof(T), sizeof(T));
    return value;
}

uint64_t cellCount(const IORXTile& tile)
{
    // One factor is widened before multiplying: 65536 x 65536 cells would wrap to 0 in 32 bits.
    return uint64_t{tile.getRows()} * tile.getColumns();
}
uint64_t cellBytes(const IORXTile& tile)
{
    return tile.getBitsPerCell() / 8;
}

// True for interpretations whose cell is one number, including the named channels such as GRAY8.
// measure relies on this before it dereferences hostCellValue's result.
bool isSingleValue(ORX_Interpretation i)
{
    using enum ORX_Interpretation;
    return hostKnowsInterpretation(i) && i != STRING && i != RGB24 && i != RGBA32 && i != RGB48 &&
           i != RGBA64;
}

// Channels per cell and bytes per channel of a pixel interpretation.
bool pixelLayout(ORX_Interpretation i, uint32_t& channels, uint32_t& channelBytes)
{
    using enum ORX_Interpretation;
    switch (i) {
    case RGB24:
        channels = 3;
        channelBytes = 1;
        return true;
    case RGBA32:
        channels = 4;
        channelBytes = 1;
        return true;
    case RGB48:
        channels = 3;
        channelBytes = 2;
        return true;
    case RGBA64:
        channels = 4;
        channelBytes = 2;
        return true;
    // The outputs stay as the caller set them when the interpretation is not a pixel one.
    default: return false;
    }
}

}  // namespace

std::optional<double> hostCellValue(const IORXTile& tile, uint64_t index)
{
    using enum ORX_Interpretation;
    if (index >= cellCount(tile) || tile.getCellData() == nullptr)
        return std::nullopt;
    // Switches on the cell type, not the interpretation, so a GRAY8 memory tile is read as UINT8.
    // Pixel and text cells have no single number and give nullopt.
    switch (tile.getCellType()) {
    case REAL64: return cellAt<double>(tile, index);
    case REAL32: return cellAt<float>(tile, index);
    case UINT64: return static_cast<double>(cellAt<uint64_t>(tile, index));
    case INT64: return static_cast<double>(cellAt<int64_t>(tile, index));
    case UINT32: return cellAt<uint32_t>(tile, index);
    case INT32: return cellAt<int32_t>(tile, index);
    case UINT16: return cellAt<uint16_t>(tile, index);
    case INT16: return cellAt<int16_t>(tile, index);
    case UINT8: return cellAt<uint8_t>(tile, index);
    case INT8: return cellAt<int8_t>(tile, index);
    default: return std::nullopt;
    }
}

bool hostStoreCellValue(IORXTile& tile, uint64_t value)
{
    using enum ORX_Interpretation;
    void* cell = tile.getWritableCellData();
    if (cell == nullptr || cellCount(tile) == 0)
        return false;
    // The argument passed to store carries just the type; its zero is not used. A value above the
    // type's maximum is refused before the cell is touched: 200 fits UINT8 but not INT8, whose
    // maximum is 127.
    auto store = [&](auto typed) {
        using T = decltype(typed);
        if (value > static_cast<uint64_t>(std::numeric_limits<T>::max()))
            return false;
        const T v = static_cast<T>(value);
        std::memcpy(cell, &v, sizeof v);
        return true;
    };
    switch (tile.getCellType()) {
    // The real types skip the range check because the largest uint64_t, about 1.8e19, lies within
    // the range of both; large values may be rounded.
    case REAL64: {
        const double v = static_cast<double>(value);
        std::memcpy(cell, &v, 8);
        return true;
    }
    case REAL32: {
        const float v = static_cast<float>(value);
        std::memcpy(cell, &v, 4);
        return true;
    }
    case UINT64: return store(uint64_t{});
    case INT64: return store(int64_t{});
    case UINT32: return store(uint32_t{});
    case INT32: return store(int32_t{});
    case UINT16: return store(uint16_t{});
    case INT16: return store(int16_t{});
    case UINT8: return store(uint8_t{});
    case INT8: return store(int8_t{});
    default: return false;
    }
}

MemoryPalette* MemoryPalette::create(const char* name, IORXTile* keyTile, IORXTile* colourTile)
{
    // Cell totals are compared, not shapes, so 1 x 4 keys match 4 x 1 colours. On failure the
    // tiles given are destroyed here, so the caller must not use or destroy them after either
    // outcome.
    if (keyTile == nullptr || colourTile == nullptr || cellCount(*keyTile) != cellCount(*colourTile)) {
        destroyEach(keyTile, colourTile);
        return nullptr;
    }
    return new MemoryPalette(name, keyTile, colourTile);
}

MemoryPalette::MemoryPalette(const char* name, IORXTile* keyTile, IORXTile* colourTile)
    : name_(name ? name : ""), keyTile_(keyTile), colourTile_(colourTile)
{
    ++livePalettes;
}

MemoryPalette::~MemoryPalette()
{
    // Range tiles exist only once they have been asked for, hence the null check; create
    // guarantees the key and colour tiles below.
    for (MemoryTile* tile : {keyMin_, keyMax_, colourMin_, colourMax_})
        if (tile)
            tile->destroy();
    keyTile_->destroy();
    colourTile_->destroy();
    --livePalettes;
}

void MemoryPalette::destroy()
{
    // The destructor is private, so a palette must come from create and end here.
    delete this;
}

uint32_t MemoryPalette::getEntryCount() const
{
    return static_cast<uint32_t>(cellCount(*keyTile_));
}

// Finds the first entry whose key equals cell 0 of the given tile, so with duplicate keys the
// lowest index wins.
std::optional<uint32_t> MemoryPalette::entryOf(const IORXTile& nodataValue) const
{
    if (cellCount(nodataValue) == 0)
        return std::nullopt;
    const uint64_t entries = cellCount(*keyTile_);
    const std::optional<double> nodata = hostCellValue(nodataValue, 0);
    for (uint64_t i = 0; i < entries; ++i) {
        // Numbers compare across types: a UINT8 nodata of 255 finds a REAL64 key of 255.0. A NaN
        // equals nothing and so finds no entry. Without a number, interpretation and cell width
        // must both agree before the bytes are compared, which keeps memcmp within both cells.
        if (nodata) {
            if (hostCellValue(*keyTile_, i) == nodata)
                return static_cast<uint32_t>(i);
        } else if (nodataValue.getInterpretation() == keyTile_->getInterpretation() &&
                   cellBytes(nodataValue) == cellBytes(*keyTile_) &&
                   std::memcmp(static_cast<const unsigned char*>(keyTile_->getCellData()) +
                                   i * cellBytes(*keyTile_),
                               nodataValue.getCellData(), cellBytes(*keyTile_)) == 0) {
            return static_cast<uint32_t>(i);
        }
    }
    return std::nullopt;
}

uint32_t MemoryPalette::hasNodataEntry(const IORXTile& nodataValue) const
{
    if (const HRESULT hr = com::faultPointHit("IORXPalette::hasNodataEntry"); hr != S_OK)
        return static_cast<uint32_t>(hr);
    // Here 1 means found, whereas the two getters below return 0 for success.
    return entryOf(nodataValue) ? 1 : 0;
}

uint32_t MemoryPalette::getNodataColour(const IORXTile& nodataValue, IORXTile& colour) const
{
    if (const HRESULT hr = com::faultPointHit("IORXPalette::getNodataColour"); hr != S_OK)
        return static_cast<uint32_t>(hr);
    const std::optional<uint32_t> entry = entryOf(nodataValue);
    // The colour is copied as raw bytes without conversion, so interpretation and width must
    // match. These tests come before the write, so a refused call leaves the colour tile
    // unchanged.
    if (!entry || colour.getInterpretation() != colourTile_->getInterpretation() ||
        cellBytes(colour) != cellBytes(*colourTile_) || cellCount(colour) == 0 ||
        colour.getWritableCellData() == nullptr)
        return 1;
    // Fills cell 0 from the entry's offset: entry 2 of an RGB24 palette is the 3 bytes starting at
    // byte 6.
    std::memcpy(colour.getWritableCellData(),
                static_cast<const unsigned char*>(colourTile_->getCellData()) +
                    *entry * cellBytes(*colourTile_),
                cellBytes(*colourTile_));
    return 0;
}

uint32_t MemoryPalette::getNodataPosition(const IORXTile& nodataValue, IORXTile& position) const
{
    if (const HRESULT hr = com::faultPointHit("IORXPalette::getNodataPosition"); hr != S_OK)
        return static_cast<uint32_t>(hr);
    const std::optional<uint32_t> entry = entryOf(nodataValue);
    if (!entry)
        return 1;
    // The index is converted to the position tile's own type; entry 300 does not fit a UINT8 tile
    // and gives 1.
    return hostStoreCellValue(position, *entry) ? 0 : 1;
}

// The tile parameters are references to the palette's cached members, so the old tiles are
// destroyed and the pointers nulled before an early return can happen. An empty tile therefore
// leaves both null.
void MemoryPalette::measure(const IORXTile& tile, MemoryTile*& minTile, MemoryTile*& maxTile) const
{
    destroyEach(minTile, maxTile);
    minTile = maxTile = nullptr;
    const uint64_t count = cellCount(tile);
    const uint64_t bytes = cellBytes(tile);
    if (count == 0 || tile.getCellData() == nullptr)
        return;
    // Text width belongs to the tile, so it is passed on for STRING; other interpretations take
    // their size from the host's table.
    const uint32_t width =
        tile.getInterpretation() == ORX_Interpretation::STRING ? static_cast<uint32_t>(bytes) : 0;
    minTile = MemoryTile::create(tile.getInterpretation(), 1, 1, width);
    maxTile = MemoryTile::create(tile.getInterpretation(), 1, 1, width);
    if (!minTile || !maxTile)
        return;
    const unsigned char* cells = static_cast<const unsigned char*>(tile.getCellData());
    // Indexes of the smallest and largest cells so far. Both start at cell 0, and strict
    // comparisons keep the earliest of equal cells.
    uint64_t low = 0, high = 0;
    if (isSingleValue(tile.getInterpretation())) {
        for (uint64_t i = 1; i < count; ++i) {
            if (*hostCellValue(tile, i) < *hostCellValue(tile, low))
                low = i;
            if (*hostCellValue(tile, i) > *hostCellValue(tile, high))
                high = i;
        }
        // The winning cells are copied as bytes, so the result keeps the tile's own type and exact
        // value instead of a rounded double.
        std::memcpy(minTile->bytes().data(), cells + low * bytes, bytes);
        std::memcpy(maxTile->bytes().data(), cells + high * bytes, bytes);
        return;
    }
    uint32_t channels = 0, channelBytes = 0;
    if (pixelLayout(tile.getInterpretation(), channels, channelBytes)) {
        // Both results start as cell 0 and then change channel by channel. RGB24 cells (10, 200,
        // 30) and (50, 100, 30) give minimum (10, 100, 30) and maximum (50, 200, 30), colours that
        // need not occur in the tile.
        std::memcpy(minTile->bytes().data(), cells, bytes);
        std::memcpy(maxTile->bytes().data(), cells, bytes);
        for (uint64_t i = 1; i < count; ++i) {
            for (uint32_t k = 0; k < channels; ++k) {
                // An 8-bit channel fills one byte of these variables, so the other must be zero in
                // all three for the comparisons to hold.
                uint16_t c = 0, lo = 0, hi = 0;
                std::memcpy(&c, cells + i * bytes + k * channelBytes, channelBytes);
                std::memcpy(&lo, minTile->bytes().data() + k * channelBytes, channelBytes);
                std::memcpy(&hi, maxTile->bytes().data() + k * channelBytes, channelBytes);
                if (c < lo)
                    std::memcpy(minTile->bytes().data() + k * channelBytes, &c, channelBytes);
                if (c > hi)
                    std::memcpy(maxTile->bytes().data() + k * channelBytes, &c, channelBytes);
            }
        }
        return;
    }
    for (uint64_t i = 1; i < count; ++i) {  // text: byte strings
        // Compares the full cell width as unsigned bytes, so "B" (66) sorts before "a" (97).
        if (std::memcmp(cells + i * bytes, cells + low * bytes, bytes) < 0)
            low = i;
        if (std::memcmp(cells + i * bytes, cells + high * bytes, bytes) > 0)
            high = i;
    }
    std::memcpy(minTile->bytes().data(), cells + low * bytes, bytes);
    std::memcpy(maxTile->bytes().data(), cells + high * bytes, bytes);
}

void MemoryPalette::getKeyRangeTiles(const IORXTile*& minTile, const IORXTile*& maxTile) const
{
    // Measures afresh on each call. The returned tiles stay the palette's and last until the next
    // call of this method or the palette's end; both are null when there are no entries.
    measure(*keyTile_, keyMin_, keyMax_);
    minTile = keyMin_;
    maxTile = keyMax_;
}

void MemoryPalette::getColourRangeTiles(const IORXTile*& minTile, const IORXTile*& maxTile) const
{
    measure(*colourTile_, colourMin_, colourMax_);
    minTile = colourMin_;
    maxTile = colourMax_;
}

long MemoryPalette::liveCount()
{
    return livePalettes.value();
}

}  // namespace orxhost
