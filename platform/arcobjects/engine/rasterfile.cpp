#include "arcobjects/engine/rasterfile.h"

#include <gdal.h>
#include <cpl_error.h>

#include <mutex>

namespace aoengine {

namespace {

void registerDrivers()
{
    static std::once_flag once;
    std::call_once(once, [] { GDALAllRegister(); });
}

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

// Owns an open GDAL dataset.
struct OpenDataset {
    GDALDatasetH handle = nullptr;
    ~OpenDataset()
    {
        if (handle)
            GDALClose(handle);
    }
};

}  // namespace

bool readRasterFile(const std::string& path, RasterFileInfo& info, std::string& why)
{
    registerDrivers();
    CPLErrorReset();
    CPLPushErrorHandler(CPLQuietErrorHandler);
    OpenDataset dataset;
    dataset.handle = GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    CPLPopErrorHandler();
    if (!dataset.handle) {
        const char* message = CPLGetLastErrorMsg();
        why = message && *message ? message : "it is no raster GDAL can read";
        return false;
    }
    info.columns = GDALGetRasterXSize(dataset.handle);
    info.rows = GDALGetRasterYSize(dataset.handle);
    info.bands = GDALGetRasterCount(dataset.handle);
    if (info.bands < 1 || info.columns < 1 || info.rows < 1) {
        why = "it holds no cells";
        return false;
    }
    info.pixelType = pixelTypeOf(GDALGetRasterDataType(GDALGetRasterBand(dataset.handle, 1)));
    double transform[6] = {0, 1, 0, 0, 0, -1};
    // Without a georeference the cells are taken as unit squares from (0, 0).
    if (GDALGetGeoTransform(dataset.handle, transform) != CE_None) {
        transform[0] = 0, transform[1] = 1, transform[2] = 0;
        transform[3] = info.rows, transform[4] = 0, transform[5] = -1;
    }
    if (transform[2] != 0 || transform[4] != 0 || transform[1] <= 0 || transform[5] >= 0) {
        why = "its grid is rotated or flipped";
        return false;
    }
    info.originX = transform[0];
    info.originY = transform[3];
    info.cellX = transform[1];
    info.cellY = -transform[5];
    return true;
}

}  // namespace aoengine
