#pragma once

// The host's palettes: a key tile and a colour tile of one row, one cell per
// entry, both owned.  The nodata value finds its entry by value: numeric
// and channel keys compare as numbers, other keys byte by byte.  Range
// tiles are measured on request (single values by value, pixels channel by
// channel) and belong to the palette.  Live palettes are counted ("host
// palettes").
//
// Fault points: IORXPalette::hasNodataEntry, ::getNodataColour and
// ::getNodataPosition answer an armed HRESULT as their result.

#include <cstdint>
#include <optional>
#include <string>

#include "orx/host/rastertile.h"
#include "orx/iorxpalette.h"

namespace orxhost {

class MemoryPalette final : public IORXPalette {
public:
    // Takes both tiles; null when either is missing or they differ in entries.
    static MemoryPalette* create(const char* name, IORXTile* keyTile, IORXTile* colourTile);

    const char* getName() const override { return name_.c_str(); }
    uint32_t getEntryCount() const override;
    const IORXTile* getKeyTile() const override { return keyTile_; }
    const IORXTile* getColourTile() const override { return colourTile_; }
    uint32_t hasNodataEntry(const IORXTile& nodataValue) const override;
    uint32_t getNodataColour(const IORXTile& nodataValue, IORXTile& colour) const override;
    uint32_t getNodataPosition(const IORXTile& nodataValue, IORXTile& position) const override;
    void getKeyRangeTiles(const IORXTile*& minTile, const IORXTile*& maxTile) const override;
    void getColourRangeTiles(const IORXTile*& minTile, const IORXTile*& maxTile) const override;
    void destroy() override;

    static long liveCount();

private:
    MemoryPalette(const char* name, IORXTile* keyTile, IORXTile* colourTile);
    ~MemoryPalette() override;

    std::optional<uint32_t> entryOf(const IORXTile& nodataValue) const;
    void measure(const IORXTile& tile, MemoryTile*& minTile, MemoryTile*& maxTile) const;

    std::string name_;
    IORXTile* keyTile_;
    IORXTile* colourTile_;
    mutable MemoryTile* keyMin_ = nullptr;
    mutable MemoryTile* keyMax_ = nullptr;
    mutable MemoryTile* colourMin_ = nullptr;
    mutable MemoryTile* colourMax_ = nullptr;
};

// One cell of a tile as a number, for numeric and channel interpretations.
std::optional<double> hostCellValue(const IORXTile& tile, uint64_t index);
// Writes a number into cell 0 of a numeric or channel tile: false when the
// tile cannot hold it.
bool hostStoreCellValue(IORXTile& tile, uint64_t value);

}  // namespace orxhost
