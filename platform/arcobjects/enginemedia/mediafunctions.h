// What the engine's media module (libao_engine_media) does for the engine:
// raster files and coordinate systems through GDAL, texture images through
// OpenImageIO.  The engine loads the module from its own folder the first
// time it needs one of these, so that opening geodatabases does not load
// the two libraries and the many they bring.
#pragma once

#include "arcobjects/engine/geometry/textureimage.h"
#include "arcobjects/engine/rasterfile.h"

#include <optional>
#include <string>
#include <vector>

namespace aoengine::media {

struct Functions {
    // An open raster file and its grid; null with the reason.
    void* (*openRaster)(const std::string& path, RasterFileInfo& info, std::string& why);
    void (*closeRaster)(void* raster);
    std::optional<double> (*rasterNodata)(void* raster, LONG band);
    bool (*readRasterCells)(void* raster, LONG band, LONG column, LONG row, LONG columns, LONG rows,
                            std::vector<double>& cells, std::string& why);
    bool (*writeRasterFile)(const std::string& path, const RasterFileInfo& grid,
                            const std::vector<std::vector<double>>& cells,
                            const std::vector<std::optional<double>>& nodata, std::string& why);
    // A transformation between two coordinate systems given as text; null
    // when there is nothing to move, null with the reason when GDAL cannot
    // relate them.
    void* (*openTransform)(const std::string& from, const std::string& to, std::string& why);
    void (*closeTransform)(void* transform);
    void (*moveByTransform)(void* transform, std::vector<double>& x, std::vector<double>& y,
                            std::vector<int>& moved);
    std::string (*coordinateSystemWkt)(const std::string& text);
    // The same in the Esri flavour of WKT, as the engine's spatial
    // references hold it.
    std::string (*esriCoordinateSystemWkt)(const std::string& text);
    bool (*readTextureImage)(const std::string& path, TextureImage& image, std::string& reason);
};

}  // namespace aoengine::media

// The module's one entry point.
extern "C" const aoengine::media::Functions* aoengineMediaFunctions();
using AoengineMediaFunctions = const aoengine::media::Functions* (*)();
