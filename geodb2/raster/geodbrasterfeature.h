// GeodbRasterFeature: one raster of a geodatabase as one host raster
// feature.  Reading builds a host raster with one band per geodatabase
// band (nodata values, palettes) whose pixels come tile by tile, later,
// from one interleaved populator shared through band cache populators.
// Writing cuts a host raster into blocks of the storage tile size and
// writes them into the raster dataset with nodata masks and colour map.
#pragma once

#include "core/geodbmessages.h"

#include "dataset/geodbspatialfeature.h"

#include "core/orxobsoletestringimp.h"

#include "orx/orxcellinterpretation.h"

#include "com/ptr.h"

#include <cstdint>
#include <vector>

struct IPixelBlock3;
struct IRaster;
struct IRasterBand;
struct IRasterColormap;
struct IRasterDataset;
struct IRasterProps;
struct IRasterStorageDef;
struct ITable;
class IORXPalette;
class IORXRaster;
class IORXRasterBandProperties;
class IORXRasterTools;
class IORXTile;

// The attribute table of the dataset's first band, null when the band has
// none; 1, with 402420 logged naming the caller, when there is no first band.
[[nodiscard]] uint32_t readFirstBandTable(com::Ptr<IRasterDataset> dataset, IORXLogFile* log,
                                          const char* caller, com::Ptr<ITable>& table);

// Methods report by status, 0 for success and nonzero for failure, while the storing code throws
// com::ComError when an object lacks an interface it needs or a checked COM call fails. A caller
// has to expect both. Storing works through members rather than arguments: storeRow(feature) makes
// raster_, writeBlocks numbers planes_, writeBlock makes pixelBlock_, and the copy and mask
// methods then write into that block. They can't be called out of that order.
class GeodbRasterFeature : public GeodbSpatialFeature {
public:
    GeodbRasterFeature(IORXLogFile* log, GeodbReaderSettings* settings);
    GeodbRasterFeature(IORXLogFile* log, TableDescription description, GeodbWriterSettings* settings,
                       int32_t datasetKind);
    ~GeodbRasterFeature() override;

    [[nodiscard]] uint32_t writeFeature(IORXFeature& feature) override;
    [[nodiscard]] uint32_t setRowAndTable(com::Ptr<IRow> row, com::Ptr<ITable> table) override;
    bool isRasterFlag() override { return catalogItem_; }
    [[nodiscard]] uint32_t readFeature(IORXFeature& feature) override;
    [[nodiscard]] uint32_t finishRead() override;
    // Returns 1, the failure status, because a raster has no row to be stored by itself; storing
    // needs the host feature and goes through the overload that takes one.
    [[nodiscard]] uint32_t storeRow() override { return 1; }
    [[nodiscard]] uint32_t readAttributes(IORXFeature& feature) override;
    [[nodiscard]] uint32_t readGeometry(IORXGeometry*& geometry, GeodbNameValueList& pairs) override;
    // Fails without touching the feature, as storeRow() does.
    [[nodiscard]] uint32_t readGeometryIntoFeature(IORXFeature&) override { return 1; }

    [[nodiscard]] uint32_t attachRasterDataset(com::Ptr<IRasterDataset> dataset);
    [[nodiscard]] uint32_t bindForWriting(com::Ptr<IRasterDataset> dataset,
                                          com::Ptr<IRasterStorageDef> storage, bool freshlyDefined);
    [[nodiscard]] uint32_t storeRow(IORXFeature& feature);

    // Reading, band by band.
    [[nodiscard]] uint32_t retrieveBandProperties(com::Ptr<IRasterBand> band, uint32_t index, uint32_t count,
                                                  IORXRasterBandProperties*& hostBand,
                                                  IORXRasterTools& factory);
    [[nodiscard]] uint32_t retrieveNodataValue(com::Ptr<IRasterBand> band,
                                               const IORXRasterBandProperties& hostBand,
                                               IORXRasterTools& factory, IORXTile*& nodata);
    [[nodiscard]] uint32_t readBandPalette(ORX_Interpretation interpretation, IORXRasterTools& factory,
                                           IORXPalette*& palette);
    [[nodiscard]] uint32_t readFirstBandColormap(com::Ptr<IRasterColormap>& colormap);
    [[nodiscard]] uint32_t readColormapEntries(com::Ptr<IRasterColormap> colormap,
                                               std::vector<uint16_t>& keys, std::vector<uint8_t>& colours);
    [[nodiscard]] uint32_t readStorageAttributes(IORXFeature& feature);

    // Writing.
    [[nodiscard]] uint32_t prepareColormap(IORXRaster& hostRaster, IORXRasterTools& factory,
                                           com::Ptr<IRasterColormap> existingColormap,
                                           com::Ptr<IRasterColormap>& newColormap);
    // The result is a flag and not a status: 1 tells writeBlock to leave the alpha bands out of
    // the masks, and storing goes on.
    uint8_t checkAlphaBands(IORXRaster& hostRaster);

    const ORXObsoleteStringImp& coordSysName() const { return coordSysName_; }

private:
    [[nodiscard]] uint32_t makeRasterProperties(com::Ptr<IRasterProps> properties, IORXRasterTools& factory,
                                                IORXRaster*& raster);
    [[nodiscard]] uint32_t addBands(IORXRaster& raster, IORXRasterTools& factory);
    [[nodiscard]] uint32_t addPalettes(IORXRaster& raster, IORXRasterTools& factory, uint32_t count);
    [[nodiscard]] uint32_t readColormapFile(com::Ptr<IRasterColormap> colormap, std::vector<uint16_t>& keys,
                                            std::vector<uint8_t>& colours);
    [[nodiscard]] uint32_t readRemappedColours(com::Ptr<IRasterColormap> colormap,
                                               std::vector<uint16_t>& keys, std::vector<uint8_t>& colours);
    // Takes the width before the height, whereas writeBlock and placeRasterOnBlock take rows
    // before columns. All are uint32_t, so swapped arguments would compile.
    [[nodiscard]] uint32_t writeBlocks(IORXRaster& hostRaster, IORXRasterTools& factory, uint8_t alphaIgnored,
                                       uint32_t tileWidth, uint32_t tileHeight);
    // Tiles it creates are added to the list passed in and stay there for later blocks of the same
    // shape; writeBlocks owns the list and destroys them.
    [[nodiscard]] uint32_t writeBlock(IORXRaster& hostRaster, IORXRasterTools& factory, uint8_t alphaIgnored,
                                      uint32_t rowOffset, uint32_t columnOffset, uint32_t blockRows,
                                      uint32_t blockColumns,
                                      std::vector<std::pair<ORX_Interpretation, IORXTile*>>& tiles);
    // Changes the height, width and extent of raster_ itself, so it has to run again for each
    // block before that block is written.
    [[nodiscard]] uint32_t placeRasterOnBlock(const IORXRaster& hostRaster, uint32_t rowOffset,
                                              uint32_t columnOffset, uint32_t blockRows,
                                              uint32_t blockColumns);
    // The cells must hold at least rows * columns * bytesPerCell bytes, in one run without padding
    // between rows.
    [[nodiscard]] uint32_t copyTileIntoPixelBlock(const void* cells, uint32_t rows, uint32_t columns,
                                                  uint32_t bytesPerCell, uint32_t plane,
                                                  ORX_Interpretation interpretation);
    [[nodiscard]] uint32_t applyAlphaMask(IORXRaster& hostRaster, const void* alpha,
                                          ORX_Interpretation interpretation, uint64_t cells);
    // A nodata value that cannot be turned into a mask is only a warning with status 0; a mask
    // that cannot be reached in the pixel block is a failure.
    [[nodiscard]] uint32_t applyNodataMask(const IORXTile* nodata, const void* cells, uint32_t plane,
                                           ORX_Interpretation interpretation, uint64_t count);
    // Defined in the source file that stores rasters, so it can be instantiated only there.
    template <class T>
    [[nodiscard]] uint32_t writeNodataMask(const void* cells, T value, uint32_t plane, uint64_t count);
    [[nodiscard]] uint32_t loadColormap(const IORXTile& keyTile, const IORXTile& colourTile,
                                        com::Ptr<IRasterColormap>& colormap);

    com::Ptr<IRasterDataset> rasterDataset_;
    com::Ptr<ITable> attributeTable_;
    // Gives storeRow(feature) its tile height and width; storing fails with a logged error while
    // this is null.
    com::Ptr<IRasterStorageDef> storageDefinition_;
    IORXLogFile* writeLog_;
    ORXObsoleteStringImp name_;
    ORXObsoleteStringImp coordSysName_;
    // Made anew by each storeRow(feature) that gets that far. During writing its size and extent
    // are those of the current block, not of the whole dataset.
    com::Ptr<IRaster> raster_;
    // The block being filled. writeBlock replaces it for each block, and the copy and mask methods
    // use it without a null check.
    com::Ptr<IPixelBlock3> pixelBlock_;
    bool freshlyDefined_ = true;
    bool catalogItem_ = false;
    // Planes of the pixel block by host band: alpha bands have none.
    std::vector<int32_t> planes_;
};
