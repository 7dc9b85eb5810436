// The engine's own records of raster datasets: one row of properties per
// dataset (cell type, bands, tiling, compression, pyramids, grid, extent,
// nodata values, colour map) and one blob per stored block of cells (band,
// pyramid level, block row and column).  Blocks are tileHeight x
// tileWidth cells of the dataset's cell type, row by row, compressed with
// zlib when the storage asks for compression.  Pyramid level L halves the
// grid of level L - 1 (its cell (r, c) stands for the cells 2r .. 2r + 1,
// 2c .. 2c + 1 of the level below) and is tiled the same way.
//
// The grid: cell (0, 0) of the grid has its upper-left corner at (anchorX,
// anchorY); the dataset's extent is the cells firstRow .. firstRow + rows
// - 1 and firstColumn .. firstColumn + columns - 1 of that grid (negative
// indices allowed, so that later rasters can extend the dataset to the
// upper left).  Block (r, c) holds the grid cells from row r x tileHeight
// and column c x tileWidth.
#pragma once

#include "arcobjects/raster.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace aoengine {

class Store;

struct RasterInfo {
    int64_t dataset = 0;
    LONG bands = 0;
    rstPixelType pixelType = PT_UCHAR;
    LONG tileWidth = 128;
    LONG tileHeight = 128;
    esriRasterCompressionType compression = esriRasterCompressionLZ77;
    LONG quality = 75;
    LONG pyramidLevel = 0;
    rstResamplingTypes pyramidResample = RSP_NearestNeighbor;
    std::optional<std::pair<double, double>> origin;  // centre of cell (0, 0), as the storage gave it
    bool hasGrid = false;
    double anchorX = 0, anchorY = 0, cellX = 1, cellY = 1;
    int64_t firstRow = 0, firstColumn = 0, rows = 0, columns = 0;
    std::vector<std::optional<double>> nodata;  // per band
    bool hasColormap = false;
    std::vector<std::pair<LONG, LONG>> colormap;  // value, colour 0x00BBGGRR

    uint32_t cellBytes() const;
    uint64_t blockBytes() const { return uint64_t(tileWidth) * uint64_t(tileHeight) * cellBytes(); }
};

// Bytes of one cell of the type; 0 for the types the engine does not store
// (complex cells, unknown).
uint32_t pixelTypeBytes(rstPixelType type);
// The VARIANT element type of the cell type's arrays.
VARTYPE pixelTypeVarType(rstPixelType type);
// A value as a cell of the type; values out of the type's range saturate,
// so that no conversion is undefined.
void storeCell(rstPixelType type, double value, uint8_t* cell);
double loadCell(rstPixelType type, const uint8_t* cell);
// A value as a VARIANT of the type's element type.
HRESULT variantOfCell(rstPixelType type, double value, VARIANT* out);
// A band's nodata value as a VARIANT of the cell type; empty when the band
// has none.
HRESULT variantOfNodata(const RasterInfo& info, LONG band, VARIANT* out);
// Whether a cell's value is the band's nodata value; a NaN nodata value
// stands for the NaN cells.
bool isNodataValue(double value, const std::optional<double>& nodata);
// Bits of a nodata mask, the first cell in the high bit of byte 0.
bool maskBit(const uint8_t* mask, uint64_t cell);
void setMaskBit(uint8_t* mask, uint64_t cell);

HRESULT createRasterTables(Store& store);
HRESULT loadRasterInfo(Store& store, int64_t dataset, RasterInfo& info);
HRESULT saveRasterInfo(Store& store, const RasterInfo& info);
HRESULT deleteRasterRecords(Store& store, int64_t dataset);

// The cells of a block of a pyramid level (0: full resolution), or found =
// false when it was never written.  A stored block whose cells do not fill
// the declared tile size is refused.
HRESULT readRasterBlock(Store& store, const RasterInfo& info, const std::u16string& name, LONG band,
                        int64_t row, int64_t column, std::vector<uint8_t>& cells, bool& found,
                        LONG level = 0);
HRESULT writeRasterBlock(Store& store, const RasterInfo& info, LONG band, int64_t row, int64_t column,
                         const std::vector<uint8_t>& cells, LONG level = 0);

}  // namespace aoengine
