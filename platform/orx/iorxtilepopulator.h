#pragma once

// Tile populators: the sources a host raster reads its pixels from, tile by
// tile, after the raster has been handed over.

#include <cstdint>

class IORXTile;

// Delivers blocks of all bands at once.
class IORXRasterInterleavedTilePopulator {
public:
    virtual IORXRasterInterleavedTilePopulator* clone() const = 0;
    virtual void destroy() = 0;
    // Fills `block` with the cells of every band for the window: 0 on success.
    virtual uint32_t fillBlock(uint32_t firstRow, uint32_t rows, uint32_t firstColumn, uint32_t columns,
                               void* block) = 0;
    // Further requests whose meaning is the host's: 0 when answered.
    virtual uint32_t requestDimensions(uint32_t first, uint32_t second, uint32_t& rows,
                                       uint32_t& columns) = 0;
    virtual uint32_t passThroughRequest(uint32_t request, void* data) = 0;

protected:
    virtual ~IORXRasterInterleavedTilePopulator() = default;
};

// Delivers one band's tiles.  The host calls populateTile per band and tile.
class IORXBandTilePopulator {
public:
    virtual IORXBandTilePopulator* clone() const = 0;
    virtual void destroy() = 0;
    // 0 when the tile was filled from (firstRow, firstColumn), 1 otherwise.
    virtual uint32_t populateTile(uint32_t firstRow, uint32_t firstColumn, IORXTile& tile) = 0;
    virtual uint32_t updateDimensions(uint32_t rows, uint32_t columns)
    {
        (void)rows;
        (void)columns;
        return 1;
    }
    virtual uint32_t passThroughRequest(uint32_t request, void* data)
    {
        (void)request;
        (void)data;
        return 1;
    }
    virtual ~IORXBandTilePopulator() = default;
};
