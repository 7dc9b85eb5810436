#pragma once

// Bands of the host's raster model and their properties.

#include <cstdint>

#include "orx/iorxtile.h"
#include "orx/orxcellinterpretation.h"

class IORXPalette;

// Name, cell interpretation, kind (1 for the plug-in's bands) and tile size
// of a band.
class IORXRasterBandProperties {
public:
    virtual const char* getName() const = 0;
    virtual ORX_Interpretation getInterpretation() const = 0;
    virtual uint32_t getKind() const = 0;
    virtual uint32_t getTileRows() const = 0;
    virtual uint32_t getTileColumns() const = 0;
    virtual IORXRasterBandProperties* clone() const = 0;
    virtual void destroy() = 0;

protected:
    virtual ~IORXRasterBandProperties() = default;
};

class IORXRasterBand {
public:
    virtual const IORXRasterBandProperties& getProperties() const = 0;
    // The band's id in the tile registry.
    virtual uint32_t getId() const = 0;
    // A one-cell tile of the band's interpretation, or null; the band's.
    virtual const IORXTile* getNodataValue() const = 0;

    virtual uint32_t getPaletteCount() const = 0;
    virtual IORXPalette* getPalette(uint32_t index) const = 0;
    // Takes the palette: 0, or non-zero when refused (the palette then stays
    // the caller's).
    virtual uint32_t takePalette(IORXPalette* palette) = 0;

    // Fills `tile` with the band's cells from (row, column) on, the tile's
    // rows and columns giving the window (short edge windows allowed): 0 on
    // success.
    virtual uint32_t fillTile(IORXTile& tile, uint32_t row, uint32_t column) = 0;
    // Announces the block pattern the band will be read in: 0 on success.
    virtual uint32_t announceBlockPattern(uint32_t firstRow, uint32_t rows, uint32_t firstColumn,
                                          uint32_t columns, uint32_t tileRows, uint32_t tileColumns) = 0;

    virtual void destroy() = 0;

protected:
    virtual ~IORXRasterBand() = default;
};
