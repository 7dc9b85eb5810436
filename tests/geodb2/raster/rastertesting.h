// Helpers of the raster tests: raster datasets built through the engine's
// own interfaces from cells the test computes, and reading a host raster's
// cells back band by band, tile by tile.
#pragma once

#include "datasettesting.h"

#include "arcobjects/engine/rasterstore.h"
#include "arcobjects/raster.h"
#include "orx/host/rastertools.h"
#include "orx/iorxraster.h"
#include "orx/iorxrasterband.h"
#include "orx/iorxtile.h"

#include <cstring>
#include <optional>
#include <vector>

namespace rastertest {

using dstest::bstr;
using dstest::create;

// One band's input to makeRaster. The byte vector is copied without a look at its size, so it must
// hold at least rows x columns x pixelTypeBytes(pixelType) bytes. An entry of true in nodata marks
// a cell without data.
struct BandCells {
    std::vector<uint8_t> cells;               // rows x columns cells, row by row
    std::optional<std::vector<bool>> nodata;  // cells without data
};

// xMin and yMax fix the upper left corner and the cells are square, so the rest of the extent
// follows from the cell counts. The number of bands in the dataset is the size of the bands
// vector.
struct RasterSpec {
    std::u16string name;
    rstPixelType pixelType = PT_UCHAR;
    LONG rows = 0, columns = 0;
    double xMin = 0, yMax = 0, cell = 1;
    LONG tile = 64;
    esriRasterCompressionType compression = esriRasterCompressionLZ77;
    LONG pyramidLevel = 0;
    rstResamplingTypes pyramidResample = RSP_NearestNeighbor;
    std::vector<BandCells> bands;
    std::vector<std::pair<LONG, LONG>> colormap;  // value, 0x00BBGGRR
    com::Ptr<ISpatialReference> reference = nullptr;
};

template <class T>
std::vector<uint8_t> cellsOf(const std::vector<T>& values)
{
    // The copy keeps the machine's own byte order, which is how the pixel block expects its cells:
    // three uint16_t values become six bytes.
    std::vector<uint8_t> bytes(values.size() * sizeof(T));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

inline SAFEARRAY* arrayOf(const VARIANT& v)
{
    // A by-reference variant holds the address of the array pointer, not the pointer itself. The
    // array stays the property of the variant or of whatever it refers to, so callers must not
    // destroy it.
    return (v.vt & VT_BYREF) ? *v.pparray : v.parray;
}

// Creates the dataset and writes all of its cells in one block.
inline com::Ptr<IRasterDataset> makeRaster(IWorkspace* workspace, const RasterSpec& spec)
{
    com::Ptr<IRasterStorageDef> storage = create<IRasterStorageDef>(CLSID_RasterStorageDef);
    storage->put_TileWidth(spec.tile);
    storage->put_TileHeight(spec.tile);
    storage->put_CompressionType(spec.compression);
    storage->put_PyramidLevel(spec.pyramidLevel);
    storage->put_PyramidResampleType(spec.pyramidResample);
    com::Ptr<IRasterDef> definition = create<IRasterDef>(CLSID_RasterDef);
    if (spec.reference)
        definition->putref_SpatialReference(spec.reference);
    com::Ptr<IRasterDataset> dataset;
    EXPECT_EQ(com::Ptr<IRasterWorkspaceEx>(workspace)->CreateRasterDataset(
                  bstr(spec.name).get(), LONG(spec.bands.size()), spec.pixelType, storage,
                  bstr(u"DEFAULTS").get(), definition, nullptr, &dataset),
              S_OK);
    // EXPECT_EQ records a failure but goes on, so a dataset that was not created has to be caught
    // here before it is used.
    if (!dataset)
        return nullptr;
    com::Ptr<IRaster> raster;
    EXPECT_EQ(com::Ptr<IRasterDataset2>(dataset)->CreateFullRaster(&raster), S_OK);
    com::Ptr<IRasterProps> props(raster);
    props->put_Width(spec.columns);
    props->put_Height(spec.rows);
    com::Ptr<IEnvelope> extent = create<IEnvelope>(CLSID_Envelope);
    // Row 0 is the top row, so the lower edge is counted down from yMax: 6 rows of cell size 1
    // under yMax 6 end at 0.
    extent->PutCoords(spec.xMin, spec.yMax - spec.rows * spec.cell, spec.xMin + spec.columns * spec.cell,
                      spec.yMax);
    props->put_Extent(extent);
    com::Ptr<IPnt> size = create<IPnt>(CLSID_Pnt);
    size->SetCoords(spec.columns, spec.rows);
    com::Ptr<IPixelBlock> block;
    EXPECT_EQ(raster->CreatePixelBlock(size, &block), S_OK);
    com::Ptr<IPixelBlock3> planes(block);
    // The first factor is widened before the product is taken, so a large raster does not overflow
    // a 32-bit LONG.
    const uint64_t count = uint64_t(spec.rows) * spec.columns;
    for (size_t b = 0; b < spec.bands.size(); ++b) {
        com::Variant data;
        // The variant refers to the block's own array. Filling it changes the block directly, and
        // nothing has to be put back before the Write below.
        planes->get_PixelDataByRef(LONG(b), &data);
        std::memcpy(arrayOf(data)->pvData, spec.bands[b].cells.data(),
                    count * aoengine::pixelTypeBytes(spec.pixelType));
        if (spec.bands[b].nodata) {
            com::Variant mask;
            planes->get_NoDataMaskByRef(LONG(b), &mask);
            auto* bits = static_cast<uint8_t*>(arrayOf(mask)->pvData);
            // A set bit means data, highest bit first. All bits are cleared, then those of cells
            // with data are set: cell 10 is in byte 1 under 0x80 >> 2, which is 0x20. The size is
            // rounded up, so 42 cells take 6 bytes.
            std::memset(bits, 0, (count + 7) / 8);
            for (uint64_t i = 0; i < count; ++i)
                if (!(*spec.bands[b].nodata)[i])
                    bits[i / 8] |= uint8_t(0x80 >> (i % 8));
        }
    }
    com::Ptr<IPnt> origin = create<IPnt>(CLSID_Pnt);
    origin->SetCoords(0, 0);
    EXPECT_EQ(com::Ptr<IRasterEdit>(raster)->Write(origin, block), S_OK);
    if (!spec.colormap.empty()) {
        com::Ptr<IRasterColormap> colormap = create<IRasterColormap>(CLSID_RasterColormap);
        for (const auto& [value, colour] : spec.colormap)
            colormap->SetColor(value, colour);
        EXPECT_EQ(com::Ptr<IRasterDatasetEdit>(dataset)->AlterColormap(colormap), S_OK);
    }
    return dataset;
}

// The cells of one host band, read tile by tile in the band's tile size.
inline std::vector<uint8_t> readBand(IORXRaster& raster, uint32_t index, IORXRasterTools& tools)
{
    IORXRasterBand* band = raster.getBand(index);
    const IORXRasterBandProperties& properties = band->getProperties();
    const uint32_t rows = raster.getProperties().getRowCount(),
                   columns = raster.getProperties().getColumnCount();
    const uint32_t tileRows = properties.getTileRows(), tileColumns = properties.getTileColumns();
    std::vector<uint8_t> cells;
    uint32_t cellBytes = 0;
    for (uint32_t row = 0; row < rows; row += tileRows)
        for (uint32_t column = 0; column < columns; column += tileColumns) {
            // Tiles at the right and lower edges are cut to what is left: 100 columns in tiles of
            // 64 are read as 64 and then 36.
            const uint32_t r = std::min(tileRows, rows - row), c = std::min(tileColumns, columns - column);
            IORXTile* tile = tools.createTile(properties.getInterpretation(), r, c);
            EXPECT_EQ(band->fillTile(*tile, row, column), 0u);
            cellBytes = tile->getBitsPerCell() / 8;
            // The cell size is known only once a tile exists, so the result gets its size at the
            // first one. A raster without rows or columns gives an empty vector.
            if (cells.empty())
                cells.resize(uint64_t(rows) * columns * cellBytes);
            const auto* data = static_cast<const uint8_t*>(tile->getCellData());
            // The tile's rows are c cells long, those of the result are the full raster width, so
            // each row is copied by itself.
            for (uint32_t k = 0; k < r; ++k)
                std::memcpy(&cells[(uint64_t(row + k) * columns + column) * cellBytes],
                            data + uint64_t(k) * c * cellBytes, uint64_t(c) * cellBytes);
            tile->destroy();
        }
    return cells;
}

// Announces the tile pattern a reader of whole bands reads in.
inline void announceTiles(IORXRaster& raster)
{
    const uint32_t rows = raster.getProperties().getRowCount(),
                   columns = raster.getProperties().getColumnCount();
    for (uint32_t i = 0; i < raster.getBandCount(); ++i) {
        const IORXRasterBandProperties& p = raster.getBand(i)->getProperties();
        // The pattern covers the whole raster in the band's own tile size, the same steps in which
        // readBand asks for its tiles.
        raster.getBand(i)->announceBlockPattern(0, rows, 0, columns, p.getTileRows(), p.getTileColumns());
    }
}

}  // namespace rastertest
