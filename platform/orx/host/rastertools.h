#pragma once

// The host's raster factory and its tile registry.  A session hands out the
// process's instance (hostRasterTools()); tests may make their own.
//
// The registry issues band ids from 1, counts every band as wanted unless a
// test says otherwise, keeps one block pattern per band and the tiles that
// populators leave for bands (it owns them until clear() or its end), and
// logs tile notices.
//
// Fault points: IORXRasterTools::createTile (and the fixed-interpretation
// forms) and ::createRaster give null; IORXTileRegistry::storeTile refuses
// with 1.

#include <cstdint>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "orx/iorxrastertools.h"
#include "orx/iorxtileregistry.h"

namespace orxhost {

class MemoryTileRegistry final : public IORXTileRegistry {
public:
    MemoryTileRegistry() = default;
    ~MemoryTileRegistry() override;
    MemoryTileRegistry(const MemoryTileRegistry&) = delete;
    MemoryTileRegistry& operator=(const MemoryTileRegistry&) = delete;

    uint32_t getCurrentBandId() const override { return currentBandId_; }
    uint32_t newBandId() override { return currentBandId_ = ++lastBandId_; }
    uint32_t isBandWanted(uint32_t bandId) const override { return unwanted_.count(bandId) ? 0 : 1; }
    uint32_t setBlockPattern(uint32_t bandId, const ORXBlockPattern& pattern) override;
    uint32_t readBlockPattern(uint32_t bandId, ORXBlockPattern& pattern) const override;
    uint32_t storeTile(uint32_t bandId, uint32_t rowIndex, uint32_t columnIndex, IORXTile* tile) override;
    bool hasTile(uint32_t bandId, uint32_t rowIndex, uint32_t columnIndex) const override;
    void tileNotice(uint32_t bandId, uint32_t tileIndex) override
    {
        notices_.emplace_back(bandId, tileIndex);
    }

    // For tests and the host's own readers.
    void setBandWanted(uint32_t bandId, bool wanted);
    IORXTile* storedTile(uint32_t bandId, uint32_t rowIndex, uint32_t columnIndex) const;
    // Takes a stored tile out of the registry (the caller's from here), or null.
    IORXTile* takeTile(uint32_t bandId, uint32_t rowIndex, uint32_t columnIndex);
    std::size_t storedTileCount() const { return tiles_.size(); }
    const std::vector<std::pair<uint32_t, uint32_t>>& notices() const { return notices_; }
    // Ends every stored tile and forgets patterns, wishes and notices.
    void clear();

private:
    uint32_t currentBandId_ = 0;
    uint32_t lastBandId_ = 0;
    std::set<uint32_t> unwanted_;
    std::map<uint32_t, ORXBlockPattern> patterns_;
    std::map<std::tuple<uint32_t, uint32_t, uint32_t>, IORXTile*> tiles_;
    std::vector<std::pair<uint32_t, uint32_t>> notices_;
};

class MemoryRasterTools final : public IORXRasterTools {
public:
    IORXRasterProperties* createRasterProperties(uint32_t rows, uint32_t columns, double cellSpacingX,
                                                 double cellSpacingY, double referenceFractionX,
                                                 double referenceFractionY, double originX, double originY,
                                                 double rotation, double shear) override;
    IORXRaster* createRaster(IORXRasterProperties* properties) override;
    IORXRasterBandProperties* createBandProperties(const char* name, ORX_Interpretation interpretation,
                                                   uint32_t kind, uint32_t tileRows,
                                                   uint32_t tileColumns) override;
    IORXRasterBand* createBand(IORXBandTilePopulator* populator, IORXRasterProperties* rasterProperties,
                               IORXRasterBandProperties* bandProperties, IORXTile* nodataValue) override;
    IORXPalette* createPalette(const char* name, IORXTile* keyTile, IORXTile* colourTile) override;
    IORXTile* createTile(ORX_Interpretation interpretation, uint32_t rows, uint32_t columns) override;
    IORXTile* createUInt32Tile(uint32_t rows, uint32_t columns) override;
    IORXTile* createRGB24Tile(uint32_t rows, uint32_t columns) override;
    IORXTileRegistry& getTileRegistry() override { return registry_; }
    void destroyRaster(IORXRaster* raster) override;

    MemoryTileRegistry& registry() { return registry_; }

private:
    MemoryTileRegistry registry_;
};

// The process's raster tools.
MemoryRasterTools& hostRasterTools();

}  // namespace orxhost
