// Small GeoTIFF files for tests, written by GDAL's gdal_create: every cell
// of every band holds one value.
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>

namespace testsupport {

struct GeoTiff {
    int columns = 4;
    int rows = 4;
    int bands = 1;
    double left = 0;
    double top = 0;
    double cell = 1;
    int value = 1;
    const char* srs = "EPSG:32633";
    const char* type = "Byte";
    const char* nodata = nullptr;  // none
};

// True when the file was written.
inline bool writeGeoTiff(const std::string& path, const GeoTiff& tiff)
{
    std::ostringstream command;
    command.precision(17);
    command << "gdal_create -q -of GTiff -ot " << tiff.type << " -outsize " << tiff.columns << ' '
            << tiff.rows << " -bands " << tiff.bands << " -burn " << tiff.value << " -a_srs " << tiff.srs
            << " -a_ullr " << tiff.left << ' ' << tiff.top << ' ' << tiff.left + tiff.cell * tiff.columns
            << ' ' << tiff.top - tiff.cell * tiff.rows;
    if (tiff.nodata)
        command << " -a_nodata " << tiff.nodata;
    command << " '" << path << "' > /dev/null 2>&1";
    return std::system(command.str().c_str()) == 0;
}

}  // namespace testsupport
