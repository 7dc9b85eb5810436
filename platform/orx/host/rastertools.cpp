/*
 * Makes the host's raster objects and keeps the tiles stored for bands. MemoryRasterTools forwards
 * creation to the memory classes, mostly after a null check or a fault point, and hands its own
 * registry to the bands it makes. The registry maps band, row and column to a tile pointer it
 * owns: storeTile takes a tile in, storedTile lends it, takeTile gives it away, and clear destroys
 * what is left. createRaster, createBand and createPalette also dispose of their arguments when
 * they refuse them, so the caller gives those up either way.
 */
#include "orx/host/rastertools.h"

#include "com/fault.h"
#include "orx/host/raster.h"
#include "orx/host/rasterband.h"
#include "orx/host/rasterpalette.h"
#include "orx/host/rastertile.h"

namespace orxhost {

MemoryTileRegistry::~MemoryTileRegistry()
{
    clear();
}

uint32_t MemoryTileRegistry::setBlockPattern(uint32_t bandId, const ORXBlockPattern& pattern)
{
    // A second pattern for the same band replaces the first.
    patterns_[bandId] = pattern;
    return 0;
}

uint32_t MemoryTileRegistry::readBlockPattern(uint32_t bandId, ORXBlockPattern& pattern) const
{
    const auto found = patterns_.find(bandId);
    // A band without a pattern gives 1 and leaves the caller's pattern untouched.
    if (found == patterns_.end())
        return 1;
    pattern = found->second;
    return 0;
}

uint32_t MemoryTileRegistry::storeTile(uint32_t bandId, uint32_t rowIndex, uint32_t columnIndex,
                                       IORXTile* tile)
{
    // Ownership passes only when 0 is returned; a refused tile is not destroyed here. Refusing
    // before the map is touched also keeps null pointers out of it, which clear and hasTile depend
    // on.
    if (com::faultPointHit("IORXTileRegistry::storeTile") != S_OK || tile == nullptr)
        return 1;
    // The lookup inserts a null slot for a new key, so first storage and replacement share the
    // code below.
    IORXTile*& slot = tiles_[{bandId, rowIndex, columnIndex}];
    // Storing the same tile again must not destroy it, or the slot would keep a dangling pointer.
    if (slot != nullptr && slot != tile)
        slot->destroy();
    slot = tile;
    return 0;
}

bool MemoryTileRegistry::hasTile(uint32_t bandId, uint32_t rowIndex, uint32_t columnIndex) const
{
    return tiles_.count({bandId, rowIndex, columnIndex}) != 0;
}

// The set holds the exceptions, so a band that was not mentioned counts as wanted.
void MemoryTileRegistry::setBandWanted(uint32_t bandId, bool wanted)
{
    if (wanted)
        unwanted_.erase(bandId);
    else
        unwanted_.insert(bandId);
}

// Lends the tile, which stays the registry's; the pointer goes stale once the tile is replaced or
// cleared.
IORXTile* MemoryTileRegistry::storedTile(uint32_t bandId, uint32_t rowIndex, uint32_t columnIndex) const
{
    const auto found = tiles_.find({bandId, rowIndex, columnIndex});
    return found == tiles_.end() ? nullptr : found->second;
}

IORXTile* MemoryTileRegistry::takeTile(uint32_t bandId, uint32_t rowIndex, uint32_t columnIndex)
{
    const auto found = tiles_.find({bandId, rowIndex, columnIndex});
    if (found == tiles_.end())
        return nullptr;
    IORXTile* tile = found->second;
    // Erasing drops the pointer without destroying the tile, so a later clear cannot end what the
    // caller now owns.
    tiles_.erase(found);
    return tile;
}

void MemoryTileRegistry::clear()
{
    // The map holds raw pointers, so the tiles must be destroyed before their entries go. The band
    // id counters are left alone: if 3 was the last id issued, the next is still 4.
    for (auto& [key, tile] : tiles_)
        tile->destroy();
    tiles_.clear();
    patterns_.clear();
    unwanted_.clear();
    notices_.clear();
}

IORXRasterProperties* MemoryRasterTools::createRasterProperties(uint32_t rows, uint32_t columns,
                                                                double cellSpacingX, double cellSpacingY,
                                                                double referenceFractionX,
                                                                double referenceFractionY, double originX,
                                                                double originY, double rotation, double shear)
{
    return new MemoryRasterProperties(rows, columns, cellSpacingX, cellSpacingY, referenceFractionX,
                                      referenceFractionY, originX, originY, rotation, shear);
}

IORXRaster* MemoryRasterTools::createRaster(IORXRasterProperties* properties)
{
    // Properties are destroyed on an armed fault too, so the caller has nothing to release after a
    // null result.
    if (com::faultPointHit("IORXRasterTools::createRaster") != S_OK || properties == nullptr) {
        if (properties)
            properties->destroy();
        return nullptr;
    }
    return new MemoryRaster(properties);
}

IORXRasterBandProperties* MemoryRasterTools::createBandProperties(const char* name,
                                                                  ORX_Interpretation interpretation,
                                                                  uint32_t kind, uint32_t tileRows,
                                                                  uint32_t tileColumns)
{
    if (com::faultPointHit("IORXRasterTools::createBandProperties") != S_OK)
        return nullptr;
    return new MemoryRasterBandProperties(name, interpretation, kind, tileRows, tileColumns);
}

IORXRasterBand* MemoryRasterTools::createBand(IORXBandTilePopulator* populator,
                                              IORXRasterProperties* rasterProperties,
                                              IORXRasterBandProperties* bandProperties, IORXTile* nodataValue)
{
    // Both property objects are required. When one is missing, the other arguments are destroyed
    // as well; a missing populator or nodata tile does not cause a refusal here.
    if (rasterProperties == nullptr || bandProperties == nullptr) {
        destroyEach(populator, rasterProperties, bandProperties, nodataValue);
        return nullptr;
    }
    return new MemoryRasterBand(populator, rasterProperties, bandProperties, nodataValue, registry_);
}

IORXPalette* MemoryRasterTools::createPalette(const char* name, IORXTile* keyTile, IORXTile* colourTile)
{
    return MemoryPalette::create(name, keyTile, colourTile);
}

IORXTile* MemoryRasterTools::createTile(ORX_Interpretation interpretation, uint32_t rows, uint32_t columns)
{
    if (com::faultPointHit("IORXRasterTools::createTile") != S_OK)
        return nullptr;
    // A text tile needs a width, which this form does not give.
    if (interpretation == ORX_Interpretation::STRING)
        return nullptr;
    return MemoryTile::create(interpretation, rows, columns);
}

IORXTile* MemoryRasterTools::createUInt32Tile(uint32_t rows, uint32_t columns)
{
    // Going through createTile means its fault point covers the fixed forms too.
    return createTile(ORX_Interpretation::UINT32, rows, columns);
}

IORXTile* MemoryRasterTools::createRGB24Tile(uint32_t rows, uint32_t columns)
{
    return createTile(ORX_Interpretation::RGB24, rows, columns);
}

void MemoryRasterTools::destroyRaster(IORXRaster* raster)
{
    if (raster)
        raster->destroy();
}

MemoryRasterTools& hostRasterTools()
{
    // Built on the first call and shared from then on, so its registry's contents persist between
    // users until clear() or program exit.
    static MemoryRasterTools tools;
    return tools;
}

}  // namespace orxhost
