// InterleavedBandCachePopulator: the band tile populator of each band of a
// host raster whose pixels come from one interleaved source.  Asked for a
// tile of its band, it has the source fill the block of all bands once,
// copies its own band into the tile and leaves the other wanted bands'
// tiles of that block in the host's tile registry.
#pragma once

#include "orx/iorxraster.h"
#include "orx/iorxrastertools.h"
#include "orx/iorxtilepopulator.h"
#include "orx/orxcellinterpretation.h"

#include <cstdint>
#include <memory>
#include <vector>

class IORXRasterBandProperties;
class IORXTile;

// Block layouts of an interleaved source.
inline constexpr uint32_t kBandSequentialLayout = 1;
inline constexpr uint32_t kPixelInterleavedLayout = 2;
inline constexpr uint32_t kLineInterleavedLayout = 3;

class InterleavedBandCachePopulator final : public IORXBandTilePopulator {
public:
    using BandIds = std::shared_ptr<std::vector<uint32_t>>;
    using Interpretations = std::shared_ptr<const std::vector<ORX_Interpretation>>;

    // Takes the source.
    InterleavedBandCachePopulator(IORXRasterInterleavedTilePopulator* source, uint32_t cacheId,
                                  uint32_t rasterRows, uint32_t rasterColumns, BandIds bandIds,
                                  Interpretations interpretations, uint32_t bandIndex, uint32_t layout,
                                  IORXRasterTools& tileFactory);
    ~InterleavedBandCachePopulator() override;

    IORXBandTilePopulator* clone() const override;
    void destroy() override { delete this; }
    [[nodiscard]] uint32_t populateTile(uint32_t firstRow, uint32_t firstColumn, IORXTile& tile) override;
    [[nodiscard]] uint32_t updateDimensions(uint32_t rows, uint32_t columns) override;
    [[nodiscard]] uint32_t passThroughRequest(uint32_t request, void* data) override;

    // Live populators holding the key of a set, for tests.
    [[nodiscard]] static uint32_t useCount(uint32_t cacheId, uint32_t rows, uint32_t columns);
    // The id the next set of populators will get.
    [[nodiscard]] static uint32_t nextCacheId();

private:
    void registerUse();
    void releaseUse();
    void copyBand(const uint8_t* block, uint32_t band, uint32_t rows, uint32_t columns, uint8_t* tile) const;
    [[nodiscard]] uint32_t distributeBlock(const uint8_t* block, uint32_t rows, uint32_t columns,
                                           uint32_t rowIndex, uint32_t columnIndex,
                                           const std::vector<uint32_t>& served, IORXTile& own);

    IORXRasterInterleavedTilePopulator* source_;
    BandIds bandIds_;
    uint32_t cacheId_;
    uint32_t rasterRows_;
    uint32_t rasterColumns_;
    Interpretations interpretations_;
    uint32_t bandCount_;
    uint32_t bandIndex_;
    uint32_t layout_;
    uint64_t pixelBytes_;
    IORXRasterTools& tileFactory_;
};

// Gives every band of `bandProperties` a band on `raster`, each served by
// its own populator over one shared cache of `source`.  Takes the source
// (the holder is left null) and the entries of both lists in every case
// (both are left empty).
// 0 on success, 1 when the lists differ in length, the bands' tile sizes
// differ or the raster refuses a band.
[[nodiscard]] uint32_t createBandCachePopulators(IORXRaster& raster,
                                                 IORXRasterInterleavedTilePopulator*& source,
                                                 std::vector<IORXRasterBandProperties*>& bandProperties,
                                                 std::vector<IORXTile*>& nodataValues, uint32_t layout,
                                                 IORXRasterTools& tileFactory);

// Destroys the band properties and nodata tiles the lists hold (null
// entries skipped) and empties both lists.
void destroyBandLists(std::vector<IORXRasterBandProperties*>& bandProperties,
                      std::vector<IORXTile*>& nodataValues);

// Announces the block pattern to every band of the raster: the last
// non-zero answer, or 0.
[[nodiscard]] uint32_t announceBlockPatternToAllBands(uint32_t firstRow, uint32_t rows, uint32_t firstColumn,
                                                      uint32_t columns, uint32_t tileRows,
                                                      uint32_t tileColumns, IORXRaster& raster);
