/*
 * Reaches raster files through the function table that mediaFunctions returns, so the code here
 * handles only an opaque handle. RasterFile::open turns a path into an object that owns that
 * handle and a description of the grid; nodata and read pass the handle back, and the destructor
 * closes it. writeRasterFile needs no open file, and readRasterFile opens one just to copy its
 * description.
 */
#include "arcobjects/engine/rasterfile.h"

#include "arcobjects/engine/medialibrary.h"

namespace aoengine {

// GDAL does the work, in the engine's media module.

std::unique_ptr<RasterFile> RasterFile::open(const std::string& path, std::string& why)
{
    const media::Functions* media = mediaFunctions(why);
    if (!media)
        return nullptr;
    RasterFileInfo info;
    void* handle = media->openRaster(path, info, why);
    if (!handle)
        return nullptr;
    // The handle goes to its owner before anything else happens, so a later exit closes it.
    std::unique_ptr<RasterFile> file(new RasterFile(handle));
    file->info_ = std::move(info);
    return file;
}

// A file was opened, so the module is loaded.
RasterFile::~RasterFile()
{
    std::string unused;
    mediaFunctions(unused)->closeRaster(handle_);
}

std::optional<double> RasterFile::nodata(LONG band) const
{
    std::string unused;
    return mediaFunctions(unused)->rasterNodata(handle_, band);
}

bool RasterFile::read(LONG band, LONG column, LONG row, LONG columns, LONG rows, std::vector<double>& cells,
                      std::string& why) const
{
    return mediaFunctions(why)->readRasterCells(handle_, band, column, row, columns, rows, cells, why);
}

bool writeRasterFile(const std::string& path, const RasterFileInfo& grid,
                     const std::vector<std::vector<double>>& cells,
                     const std::vector<std::optional<double>>& nodata, std::string& why)
{
    const media::Functions* media = mediaFunctions(why);
    return media && media->writeRasterFile(path, grid, cells, nodata, why);
}

bool readRasterFile(const std::string& path, RasterFileInfo& info, std::string& why)
{
    std::unique_ptr<RasterFile> file = RasterFile::open(path, why);
    if (!file)
        return false;
    // Copied, because the file and its info_ are gone on return; when opening fails, the caller's
    // info keeps its old values.
    info = file->info();
    return true;
}

}  // namespace aoengine
