// Raster files through GDAL: opened, read and written as GeoTIFF.
#include "arcobjects/enginemedia/mediafunctions.h"
#include "arcobjects/enginemedia/mediaparts.h"

#include <cpl_error.h>
#include <gdal.h>
#include <ogr_srs_api.h>

#include <filesystem>
#include <mutex>

namespace aoengine::media {

namespace {

// Both opening and writing call this, as either may come first; call_once also holds back other
// threads until the drivers are there.
void registerDrivers()
{
    static std::once_flag once;
    std::call_once(once, [] { GDALAllRegister(); });
}

// Types without a case of their own, PT_UCHAR among them, are written as bytes.
GDALDataType gdalTypeOf(rstPixelType type)
{
    switch (type) {
    case PT_CHAR: return GDT_Int16;  // no signed bytes in GeoTIFF here
    case PT_USHORT: return GDT_UInt16;
    case PT_SHORT: return GDT_Int16;
    case PT_ULONG: return GDT_UInt32;
    case PT_LONG: return GDT_Int32;
    case PT_FLOAT: return GDT_Float32;
    case PT_DOUBLE: return GDT_Float64;
    default: return GDT_Byte;
    }
}

// Not a full inverse of gdalTypeOf: PT_CHAR is written as Int16 and so comes back as PT_SHORT.
rstPixelType pixelTypeOf(GDALDataType type)
{
    switch (type) {
    case GDT_Byte: return PT_UCHAR;
    case GDT_UInt16: return PT_USHORT;
    case GDT_Int16: return PT_SHORT;
    case GDT_UInt32: return PT_ULONG;
    case GDT_Int32: return PT_LONG;
    case GDT_Float32: return PT_FLOAT;
    case GDT_Float64: return PT_DOUBLE;
    default: return PT_UNKNOWN;
    }
}

// Means something only if CPLErrorReset ran before the GDAL call in question; otherwise an older
// message could be returned. The record outlives the popping of the quiet handler.
std::string lastError(const char* otherwise)
{
    const char* message = CPLGetLastErrorMsg();
    return message && *message ? message : otherwise;
}

// The file's grid; false when it is rotated or flipped.
bool takeGrid(GDALDatasetH handle, RasterFileInfo& info)
{
    // GDAL's order: x = t[0] + column * t[1] + row * t[2], and y = t[3] + column * t[4] + row *
    // t[5].
    double transform[6] = {0, 1, 0, 0, 0, -1};
    // Without a georeference the cells are taken as unit squares from (0, 0).
    if (GDALGetGeoTransform(handle, transform) != CE_None) {
        // Set again because GDAL may have overwritten the array although it failed. With 100 rows
        // the top edge lies at y = 100 and the bottom edge at 0, so info.rows must be known before
        // this runs.
        transform[0] = 0, transform[1] = 1, transform[2] = 0;
        transform[3] = info.rows, transform[4] = 0, transform[5] = -1;
    }
    // Terms 2 and 4 are the rotation. Rows must run downwards, so t[5] has to be negative; the
    // engine's cellY is the same size as a positive number, -30 becoming 30.
    if (transform[2] != 0 || transform[4] != 0 || transform[1] <= 0 || transform[5] >= 0)
        return false;
    info.originX = transform[0];
    info.originY = transform[3];
    info.cellX = transform[1];
    info.cellY = -transform[5];
    return true;
}

}  // namespace

// The caller owns the returned handle and ends it with closeRaster. On failure why is set, and
// info may already be partly filled.
void* openRaster(const std::string& path, RasterFileInfo& info, std::string& why)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status)) {
        why = "it does not exist";
        return nullptr;
    }
    // A FIFO, device or folder is never opened: reading one may block or
    // never end.
    if (!std::filesystem::is_regular_file(status)) {
        why = "it is no regular file";
        return nullptr;
    }
    registerDrivers();
    CPLErrorReset();
    CPLPushErrorHandler(CPLQuietErrorHandler);
    GDALDatasetH handle =
        GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    CPLPopErrorHandler();
    if (!handle) {
        why = lastError("it is no raster GDAL can read");
        return nullptr;
    }
    info = RasterFileInfo{};
    info.columns = GDALGetRasterXSize(handle);
    info.rows = GDALGetRasterYSize(handle);
    info.bands = GDALGetRasterCount(handle);
    // Also guards the next step, which takes band 1 for granted.
    if (info.bands < 1 || info.columns < 1 || info.rows < 1) {
        why = "it holds no cells";
        GDALClose(handle);
        return nullptr;
    }
    // The type of the first band stands for the whole file.
    info.pixelType = pixelTypeOf(GDALGetRasterDataType(GDALGetRasterBand(handle, 1)));
    if (!takeGrid(handle, info)) {
        why = "its grid is rotated or flipped";
        GDALClose(handle);
        return nullptr;
    }
    if (const char* wkt = GDALGetProjectionRef(handle))
        info.coordinateSystem = wkt;
    return handle;
}

void closeRaster(void* raster)
{
    GDALClose(static_cast<GDALDatasetH>(raster));
}

std::optional<double> rasterNodata(void* file, LONG band)
{
    GDALRasterBandH raster = GDALGetRasterBand(static_cast<GDALDatasetH>(file), band + 1);
    int present = 0;
    // The flag decides, not the value, because 0 can be a real nodata value. Without a band the
    // flag stays 0.
    const double value = raster ? GDALGetRasterNoDataValue(raster, &present) : 0;
    if (!present)
        return std::nullopt;
    return value;
}

bool readRasterCells(void* file, LONG band, LONG column, LONG row, LONG columns, LONG rows,
                     std::vector<double>& cells, std::string& why)
{
    GDALRasterBandH raster = GDALGetRasterBand(static_cast<GDALDatasetH>(file), band + 1);
    if (!raster) {
        why = "it has no band " + std::to_string(band + 1);
        return false;
    }
    // Widened before multiplying: 70000 by 70000 cells is 4.9 billion, too many for 32 bits.
    cells.resize(size_t(columns) * size_t(rows));
    CPLErrorReset();
    CPLPushErrorHandler(CPLQuietErrorHandler);
    // The buffer has the same size as the window, so nothing is resampled. The two zeros ask for
    // tightly packed cells, row after row, and GDAL converts them to double.
    const CPLErr result = GDALRasterIO(raster, GF_Read, column, row, columns, rows, cells.data(), columns,
                                       rows, GDT_Float64, 0, 0);
    CPLPopErrorHandler();
    if (result != CE_None) {
        why = lastError("its cells cannot be read");
        return false;
    }
    return true;
}

// Expects cells to hold grid.bands vectors of columns * rows values each; their sizes are not
// checked here.
bool writeRasterFile(const std::string& path, const RasterFileInfo& grid,
                     const std::vector<std::vector<double>>& cells,
                     const std::vector<std::optional<double>>& nodata, std::string& why)
{
    registerDrivers();
    GDALDriverH driver = GDALGetDriverByName("GTiff");
    if (!driver) {
        why = "GDAL has no GeoTIFF driver";
        return false;
    }
    const char* options[] = {"COMPRESS=DEFLATE", "TILED=YES", nullptr};
    CPLErrorReset();
    CPLPushErrorHandler(CPLQuietErrorHandler);
    const GDALDataType type = gdalTypeOf(grid.pixelType);
    GDALDatasetH file = GDALCreate(driver, path.c_str(), grid.columns, grid.rows, grid.bands, type,
                                   const_cast<char**>(options));
    bool written = file != nullptr;
    // The reverse of takeGrid: origin (500, 1000) with cells of 10 gives {500, 10, 0, 1000, 0,
    // -10}.
    double transform[6] = {grid.originX, grid.cellX, 0, grid.originY, 0, -grid.cellY};
    if (written)
        written = GDALSetGeoTransform(file, transform) == CE_None &&
                  (grid.coordinateSystem.empty() ||
                   GDALSetProjection(file, grid.coordinateSystem.c_str()) == CE_None);
    // The first failure ends the loop, and its message is then still there for why.
    for (LONG band = 0; written && band < grid.bands; ++band) {
        GDALRasterBandH raster = GDALGetRasterBand(file, band + 1);
        // A band past the end of nodata, or with an empty entry, gets no nodata value.
        if (size_t(band) < nodata.size() && nodata[size_t(band)])
            written = GDALSetRasterNoDataValue(raster, *nodata[size_t(band)]) == CE_None;
        written = written && GDALRasterIO(raster, GF_Write, 0, 0, grid.columns, grid.rows,
                                          const_cast<double*>(cells[size_t(band)].data()), grid.columns,
                                          grid.rows, GDT_Float64, 0, 0) == CE_None;
    }
    if (file) {
        // Closing flushes the last blocks; a failure there is the last error.
        if (written)
            CPLErrorReset();
        // Runs after a failed write too, since the handle would otherwise stay open.
        GDALClose(file);
        // Only a recorded failure counts against the file; a warning during closing does not.
        written = written && CPLGetLastErrorType() != CE_Failure;
    }
    CPLPopErrorHandler();
    if (!written)
        why = lastError("the file cannot be written");
    return written;
}

}  // namespace aoengine::media
