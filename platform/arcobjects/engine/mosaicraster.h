// A mosaic dataset read as one raster: its grid covers the items shown at
// the finest cell size among them, and each cell comes from the items over
// it, ordered and combined by the dataset's mosaic rule.  Item cells are
// read from their raster files through GDAL and taken by nearest
// neighbour, through the coordinate transformation when a file is in
// another coordinate system than the dataset.
#pragma once

#include "arcobjects/engine/mosaiccatalog.h"
#include "arcobjects/engine/mosaicfunction.h"
#include "arcobjects/engine/rasterfile.h"
#include "arcobjects/engine/rasterobjects.h"
#include "arcobjects/engine/rasterprojection.h"
#include "arcobjects/engine/rasterstore.h"
#include "arcobjects/raster.h"
#include "com/errorinfo.h"
#include "com/object.h"

#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace aoengine {

// The grid and the ordered items of a mosaic under one rule.
class MosaicView {
public:
    // What the dataset says of itself: its name, bands and cell type (0 and
    // PT_UNKNOWN: as its first item's) and coordinate system (as GDAL reads
    // it; empty when unknown).
    struct Dataset {
        std::u16string name;
        LONG bands = 0;
        rstPixelType pixelType = PT_UNKNOWN;
        std::string coordinateSystem;
        // A grid of its own (an overview's): every item given shows in it,
        // whatever its cell size range.  Otherwise the grid of the finest
        // item covers the items shown at its cell size.
        struct Grid {
            double left = 0, top = 0, cell = 1;
            int64_t columns = 0, rows = 0;
        };
        std::optional<Grid> grid;
    };
    static HRESULT build(Dataset dataset, std::vector<MosaicItem> items, const MosaicRule& rule,
                         std::unique_ptr<MosaicView>& out);

    // The grid: bands, cell type, size, anchor (upper-left corner), cell
    // size and nodata values.
    const RasterInfo& grid() const { return grid_; }
    // Fills plane `plane` of the block with band `band`'s cells from the
    // grid cell (row, column) on; cells no item covers are nodata.
    HRESULT read(LONG band, int64_t row, int64_t column, PixelBlock& block, LONG plane);
    // All cells of a band, row by row, nodata where no item lies.
    HRESULT readBand(LONG band, std::vector<double>& cells);

private:
    // An item's file, and how the mosaic's coordinates move into the
    // file's (none when they are the same).
    struct OpenFile {
        std::u16string path;
        std::unique_ptr<RasterFile> file;
        std::unique_ptr<CoordinateTransform> toFile;
    };

    MosaicView() = default;
    HRESULT open(const std::u16string& path, const OpenFile*& file);
    // A window cell (its index, row by row) and the file cell under it.
    struct CellLink {
        size_t cell;
        LONG column, row;
    };
    // The window cells under the item that lie in its file.
    void mapWindow(const OpenFile& open, const MosaicItem& item, int64_t row, int64_t column, LONG width,
                   LONG height, std::vector<CellLink>& links) const;
    void order(const MosaicRule& rule);
    // The file cells under the links, in their order, read in windows of
    // bounded size.
    HRESULT readLinkedCells(const RasterFile& file, const MosaicItem& item, LONG band,
                            const std::vector<CellLink>& links, std::vector<double>& values) const;
    // The cells of one item over the window, combined into the sums;
    // `uncovered` counts the cells no item has given a value yet.
    HRESULT addItem(const MosaicItem& item, LONG band, int64_t row, int64_t column, LONG width, LONG height,
                    std::vector<double>& values, std::vector<uint32_t>& counts, size_t& uncovered);

    std::u16string name_;
    std::string coordinateSystem_;
    RasterInfo grid_;
    MosaicOperator combine_ = MosaicOperator::First;
    std::vector<MosaicItem> items_;  // shown, in order
    // Files open for reading, the last used first.
    std::list<OpenFile> files_;
};

}  // namespace aoengine
