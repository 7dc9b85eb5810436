#pragma once

// The host's tile registry: band ids, which bands are wanted, the block
// pattern per band and the tiles that populators leave for other bands.

#include <cstdint>

class IORXTile;

struct ORXBlockPattern {
    uint32_t firstRow = 0;
    uint32_t rows = 0;
    uint32_t firstColumn = 0;
    uint32_t columns = 0;
    uint32_t tileRows = 0;
    uint32_t tileColumns = 0;
};

class IORXTileRegistry {
public:
    virtual uint32_t getCurrentBandId() const = 0;
    virtual uint32_t newBandId() = 0;
    // Non-zero when the band is wanted.
    virtual uint32_t isBandWanted(uint32_t bandId) const = 0;
    virtual uint32_t setBlockPattern(uint32_t bandId, const ORXBlockPattern& pattern) = 0;
    // 0 with the pattern when the band has one.
    virtual uint32_t readBlockPattern(uint32_t bandId, ORXBlockPattern& pattern) const = 0;
    // Takes the tile: 0 on success (the tile is the registry's), otherwise it
    // stays the caller's.
    virtual uint32_t storeTile(uint32_t bandId, uint32_t rowIndex, uint32_t columnIndex, IORXTile* tile) = 0;
    virtual bool hasTile(uint32_t bandId, uint32_t rowIndex, uint32_t columnIndex) const = 0;
    virtual void tileNotice(uint32_t bandId, uint32_t tileIndex) = 0;

protected:
    virtual ~IORXTileRegistry() = default;
};
