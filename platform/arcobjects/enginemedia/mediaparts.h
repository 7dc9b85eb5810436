// The module's functions, one group to a file, gathered into the table of
// mediafunctions.h by mediafunctions.cpp.
#pragma once

#include "arcobjects/enginemedia/mediafunctions.h"

namespace aoengine::media {

// rasterfiles.cpp
void* openRaster(const std::string& path, RasterFileInfo& info, std::string& why);
// The handle from openRaster is dead after this.
void closeRaster(void* raster);
// Bands count from 0, one below GDAL's own numbers. Empty when the band is missing or has no
// nodata value.
std::optional<double> rasterNodata(void* raster, LONG band);
// Resizes cells to columns * rows and fills it row by row, as doubles whatever the file's cell
// type.
bool readRasterCells(void* raster, LONG band, LONG column, LONG row, LONG columns, LONG rows,
                     std::vector<double>& cells, std::string& why);
// cells needs a full grid for each band; nodata may be shorter than the number of bands.
bool writeRasterFile(const std::string& path, const RasterFileInfo& grid,
                     const std::vector<std::vector<double>>& cells,
                     const std::vector<std::optional<double>>& nodata, std::string& why);

// coordinatesystems.cpp
void* openTransform(const std::string& from, const std::string& to, std::string& why);
// Not to be called with the null that openTransform may return.
void closeTransform(void* transform);
void moveByTransform(void* transform, std::vector<double>& x, std::vector<double>& y,
                     std::vector<int>& moved);
// Empty when the text is empty or GDAL does not understand it.
std::string coordinateSystemWkt(const std::string& text);
std::string esriCoordinateSystemWkt(const std::string& text);

// textureimages.cpp
bool readTextureImage(const std::string& path, TextureImage& image, std::string& reason);

}  // namespace aoengine::media
