// Raster files a mosaic dataset refers to, read through GDAL: their size,
// bands, cell type and where their cells lie.
#pragma once

#include "arcobjects/raster.h"

#include <cstdint>
#include <string>

namespace aoengine {

struct RasterFileInfo {
    LONG columns = 0;
    LONG rows = 0;
    LONG bands = 0;
    rstPixelType pixelType = PT_UNKNOWN;
    // The upper-left corner and the cell size (the height counted upwards).
    double originX = 0, originY = 0, cellX = 1, cellY = 1;
    double minX() const { return originX; }
    double maxX() const { return originX + cellX * columns; }
    double maxY() const { return originY; }
    double minY() const { return originY - cellY * rows; }
};

// Opens the file read-only and takes its description; false with GDAL's
// reason (or ours) when it is missing, unreadable, rotated or no raster.
bool readRasterFile(const std::string& path, RasterFileInfo& info, std::string& why);

}  // namespace aoengine
