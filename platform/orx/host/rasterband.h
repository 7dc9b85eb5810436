#pragma once

// The host's bands and band properties.  A band owns its properties, a copy
// of its raster's properties, its nodata value, its palettes and its tile
// populator.  Without a populator it holds its cells itself (raster rows x
// columns, zero to begin with), which is how rasters from other formats
// reach a writer.  A band with a populator first takes the tile another
// band's populator left for it in the tile registry.  Live objects are
// counted ("host raster bands", "host raster properties").
//
// Fault points: IORXRasterBand::takePalette, ::fillTile and
// ::announceBlockPattern refuse with 1.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "orx/iorxpalette.h"
#include "orx/iorxraster.h"
#include "orx/iorxrasterband.h"
#include "orx/iorxtilepopulator.h"
#include "orx/iorxtileregistry.h"

namespace orxhost {

class MemoryRasterBandProperties final : public IORXRasterBandProperties {
public:
    MemoryRasterBandProperties(const char* name, ORX_Interpretation interpretation, uint32_t kind,
                               uint32_t tileRows, uint32_t tileColumns);
    const char* getName() const override { return name_.c_str(); }
    ORX_Interpretation getInterpretation() const override { return interpretation_; }
    uint32_t getKind() const override { return kind_; }
    uint32_t getTileRows() const override { return tileRows_; }
    uint32_t getTileColumns() const override { return tileColumns_; }
    IORXRasterBandProperties* clone() const override;
    void destroy() override { delete this; }

private:
    ~MemoryRasterBandProperties() override;
    std::string name_;
    ORX_Interpretation interpretation_;
    uint32_t kind_;
    uint32_t tileRows_;
    uint32_t tileColumns_;
};

class MemoryRasterBand final : public IORXRasterBand {
public:
    // Takes all four; the registry gives the band its id.
    MemoryRasterBand(IORXBandTilePopulator* populator, IORXRasterProperties* rasterProperties,
                     IORXRasterBandProperties* bandProperties, IORXTile* nodataValue,
                     IORXTileRegistry& registry);

    const IORXRasterBandProperties& getProperties() const override { return *bandProperties_; }
    uint32_t getId() const override { return id_; }
    const IORXTile* getNodataValue() const override { return nodataValue_; }
    uint32_t getPaletteCount() const override { return static_cast<uint32_t>(palettes_.size()); }
    IORXPalette* getPalette(uint32_t index) const override;
    uint32_t takePalette(IORXPalette* palette) override;
    uint32_t fillTile(IORXTile& tile, uint32_t row, uint32_t column) override;
    uint32_t announceBlockPattern(uint32_t firstRow, uint32_t rows, uint32_t firstColumn, uint32_t columns,
                                  uint32_t tileRows, uint32_t tileColumns) override;
    void destroy() override { delete this; }

    // A copy: properties, nodata value, palettes and cells copied, the
    // populator cloned.  A band with cells of its own gets a new id; one
    // served by a populator keeps its id, under which its populator finds
    // the block pattern and the tiles other bands left for it.  Null when a
    // part cannot be copied.
    MemoryRasterBand* copy() const;

    // The band's own cells, row by row, when it has no populator.
    std::span<uint8_t> cells() { return cells_; }
    uint32_t cellBytes() const { return cellBytes_; }

    static long liveCount();

private:
    ~MemoryRasterBand() override;
    // Fills the tile from a tile the registry holds for this band at that
    // place, taking it out; false when there is none.
    bool takeStoredTile(IORXTile& tile, uint32_t row, uint32_t column);

    IORXBandTilePopulator* populator_;
    IORXRasterProperties* rasterProperties_;
    IORXRasterBandProperties* bandProperties_;
    IORXTile* nodataValue_;
    IORXTileRegistry& registry_;
    uint32_t id_;
    uint32_t cellBytes_;
    std::vector<IORXPalette*> palettes_;
    std::vector<uint8_t> cells_;
};

long liveRasterPropertiesCount();

}  // namespace orxhost
