#pragma once

// The host's raster factory (the session's raster tools): properties,
// rasters, bands, palettes, tiles and the tile registry.  Everything it
// creates belongs to the caller until another object takes it.

#include <cstdint>

#include "orx/orxcellinterpretation.h"

class IORXBandTilePopulator;
class IORXPalette;
class IORXRaster;
class IORXRasterBand;
class IORXRasterBandProperties;
class IORXRasterProperties;
class IORXTile;
class IORXTileRegistry;

class IORXRasterTools {
public:
    virtual IORXRasterProperties* createRasterProperties(uint32_t rows, uint32_t columns, double cellSpacingX,
                                                         double cellSpacingY, double referenceFractionX,
                                                         double referenceFractionY, double originX,
                                                         double originY, double rotation, double shear) = 0;
    // Takes the properties.
    virtual IORXRaster* createRaster(IORXRasterProperties* properties) = 0;
    virtual IORXRasterBandProperties* createBandProperties(const char* name,
                                                           ORX_Interpretation interpretation, uint32_t kind,
                                                           uint32_t tileRows, uint32_t tileColumns) = 0;
    // Takes all four (the nodata value may be null).
    virtual IORXRasterBand* createBand(IORXBandTilePopulator* populator,
                                       IORXRasterProperties* rasterProperties,
                                       IORXRasterBandProperties* bandProperties, IORXTile* nodataValue) = 0;
    // Takes both tiles.
    virtual IORXPalette* createPalette(const char* name, IORXTile* keyTile, IORXTile* colourTile) = 0;
    // A zero-filled tile, or null.
    virtual IORXTile* createTile(ORX_Interpretation interpretation, uint32_t rows, uint32_t columns) = 0;
    virtual IORXTile* createUInt32Tile(uint32_t rows, uint32_t columns) = 0;
    virtual IORXTile* createRGB24Tile(uint32_t rows, uint32_t columns) = 0;
    virtual IORXTileRegistry& getTileRegistry() = 0;
    virtual void destroyRaster(IORXRaster* raster) = 0;

protected:
    virtual ~IORXRasterTools() = default;
};
