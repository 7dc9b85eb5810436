// Raster files a mosaic dataset refers to, read through GDAL: their size,
// bands, cell type and where their cells lie, and the cells themselves.
#pragma once

#include "arcobjects/raster.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace aoengine {

struct RasterFileInfo {
    LONG columns = 0;
    LONG rows = 0;
    LONG bands = 0;
    rstPixelType pixelType = PT_UNKNOWN;
    // The upper-left corner and the cell size (the height counted upwards).
    double originX = 0, originY = 0, cellX = 1, cellY = 1;
    // The coordinate system as WKT; empty when the file names none.
    std::string coordinateSystem;
    double minX() const { return originX; }
    double maxX() const { return originX + cellX * columns; }
    double maxY() const { return originY; }
    double minY() const { return originY - cellY * rows; }
};

// A raster file open for reading.
class RasterFile {
public:
    // Null with GDAL's reason (or ours) when the file is missing,
    // unreadable, rotated or no raster.
    static std::unique_ptr<RasterFile> open(const std::string& path, std::string& why);
    ~RasterFile();
    RasterFile(const RasterFile&) = delete;
    RasterFile& operator=(const RasterFile&) = delete;

    const RasterFileInfo& info() const { return info_; }
    // The nodata value of band `band` (from 0), when the file gives one.
    std::optional<double> nodata(LONG band) const;
    // The cells of band `band` in the window of `columns` x `rows` cells
    // from (column, row), row by row; false with GDAL's reason.
    bool read(LONG band, LONG column, LONG row, LONG columns, LONG rows, std::vector<double>& cells,
              std::string& why) const;

private:
    explicit RasterFile(void* handle) : handle_(handle) {}
    void* handle_;
    RasterFileInfo info_;
};

// Writes a new GeoTIFF: `grid` gives its size, cell type, georeference and
// coordinate system (WKT, none when empty); `cells` holds one run of rows
// x columns cell values per band.  False with GDAL's reason.
bool writeRasterFile(const std::string& path, const RasterFileInfo& grid,
                     const std::vector<std::vector<double>>& cells,
                     const std::vector<std::optional<double>>& nodata, std::string& why);

// Opens the file read-only and takes its description; false with the
// reason when it cannot be read (see RasterFile::open).
bool readRasterFile(const std::string& path, RasterFileInfo& info, std::string& why);

}  // namespace aoengine
