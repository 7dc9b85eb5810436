// A mosaic dataset read as a raster catalog: GeoTIFF files GDAL made, of
// several cell types, band counts and coordinate systems, and a raster
// dataset of another geodatabase are added to a mosaic dataset by the host
// driver, which then reads the mosaic dataset
// under the raster-catalog format, one raster feature per item with the
// item's own coordinate system and cells; these are compared with the
// cells the test made and with GDAL's own reading of the files.
#include "drivenrun.h"
#include "rastertesting.h"

#include <gdal.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>

using namespace dstest;
using rastertest::runDriver;
using testsupport::fromBase64;

namespace {

// One GeoTIFF to make and later to compare with. gdalType and type must name the same cell type,
// because the first goes as text into the VRT while the second sizes and encodes the cells. left
// and top are the outer corner of the upper left cell, in the units of srs, and cell is both the
// width and the height of a cell.
struct Source {
    const char* name;
    const char* gdalType;
    GDALDataType type;
    int bands, columns, rows;
    double left, top, cell;
    const char* srs;
    const char* nodata;  // null: none
};

// The names become file names and then the keys under which the test looks the items up, so they
// must be unique and differ from Elevation, the dataset's name. The geographic entry differs from
// the mosaic dataset's EPSG:32633, which shows whether an item keeps its own coordinate system.
const Source kSources[] = {
    {"north", "Byte", GDT_Byte, 1, 7, 5, 500000, 4000050, 10, "EPSG:32633", "255"},
    {"heights", "Int16", GDT_Int16, 1, 6, 4, 500100, 4000040, 10, "EPSG:32633", nullptr},
    {"photo", "Byte", GDT_Byte, 3, 4, 4, 500200, 4000040, 10, "EPSG:32633", nullptr},
    {"geographic", "Float32", GDT_Float32, 1, 5, 5, 16.5, 36.02, 0.001, "EPSG:4326", "nan"},
};

size_t bytesOf(const Source& source)
{
    return size_t(GDALGetDataTypeSizeBytes(source.type));
}

// The value of cell k of a band; every 6th cell is nodata where there is a
// nodata value.
double cellValue(const Source& source, int band, int k)
{
    // The cells 2, 8, 14 and so on are nodata, the same ones in each band. strtod also reads
    // "nan", so the geographic source gets real NaN cells.
    if (source.nodata && k % 6 == 2)
        return std::strtod(source.nodata, nullptr);
    // The remainder keeps v in 0 to 249, so no ordinary Byte cell equals north's nodata value 255.
    // The band shifts the pattern, so swapped bands show: cell 1 of photo is 13 in band 0 and 127
    // in band 2.
    const int v = (k * 13 + band * 57) % 250;
    switch (source.type) {
    // The range is -12000 to 12900, which fits 16 bits and has both signs; cell 1 of heights is 13
    // * 100 - 12000 = -10700.
    case GDT_Int16: return v * 100 - 12000;
    // These are multiples of a quarter, which a float holds exactly, so they can be compared
    // without a tolerance.
    case GDT_Float32: return v * 0.5 - 40.25;
    default: return v;
    }
}

// Encodes a band row by row from the top, without padding, in the machine's own byte order. The
// VRT declares the raw file as LSB, so the two agree on a little-endian machine. The tests call
// this again to get the cells they expect.
std::vector<uint8_t> bandBytes(const Source& source, int band)
{
    const int cells = source.columns * source.rows;
    std::vector<uint8_t> out(size_t(cells) * bytesOf(source));
    for (int k = 0; k < cells; ++k) {
        const double value = cellValue(source, band, k);
        uint8_t* at = &out[size_t(k) * bytesOf(source)];
        if (source.type == GDT_Int16) {
            const int16_t cell = int16_t(value);
            std::memcpy(at, &cell, 2);
        } else if (source.type == GDT_Float32) {
            const float cell = float(value);
            std::memcpy(at, &cell, 4);
        } else {
            *at = uint8_t(value);
        }
    }
    return out;
}

// Raw cells and a VRT over them, made a GeoTIFF by gdal_translate.
bool makeGeoTiff(const std::string& folder, const std::string& scratch, const Source& source)
{
    std::ostringstream vrt;
    // 17 significant digits carry a double through text unchanged, so the georeference in the file
    // is the one in the table.
    vrt.precision(17);
    // The geotransform is that of a north-up raster: the origin is the top left corner and the row
    // step is negative, since rows run southwards.
    vrt << "<VRTDataset rasterXSize=\"" << source.columns << "\" rasterYSize=\"" << source.rows << "\"><SRS>"
        << source.srs << "</SRS><GeoTransform>" << source.left << ", " << source.cell << ", 0, " << source.top
        << ", 0, " << -source.cell << "</GeoTransform>";
    for (int band = 0; band < source.bands; ++band) {
        const std::string raw = scratch + "/" + source.name + std::to_string(band) + ".raw";
        const std::vector<uint8_t> cells = bandBytes(source, band);
        // The stream is a temporary, so the file is flushed and closed at the end of the
        // statement, before gdal_translate reads it.
        std::ofstream(raw, std::ios::binary)
            .write(reinterpret_cast<const char*>(cells.data()), std::streamsize(cells.size()));
        // GDAL counts bands from 1, the loop from 0. The offsets are in bytes: for heights, 2 from
        // cell to cell and 6 * 2 = 12 from row to row.
        vrt << "<VRTRasterBand dataType=\"" << source.gdalType << "\" band=\"" << band + 1
            << "\" subClass=\"VRTRawRasterBand\"><SourceFilename relativeToVRT=\"0\">" << raw
            << "</SourceFilename><ImageOffset>0</ImageOffset><PixelOffset>" << bytesOf(source)
            << "</PixelOffset><LineOffset>" << size_t(source.columns) * bytesOf(source)
            << "</LineOffset><ByteOrder>LSB</ByteOrder>";
        if (source.nodata)
            vrt << "<NoDataValue>" << source.nodata << "</NoDataValue>";
        vrt << "</VRTRasterBand>";
    }
    vrt << "</VRTDataset>";
    const std::string vrtPath = scratch + "/" + source.name + ".vrt";
    std::ofstream(vrtPath) << vrt.str();
    // The tool's output is thrown away, so a failure, such as a missing gdal_translate, shows only
    // as false.
    const std::string command =
        "gdal_translate -q '" + vrtPath + "' '" + folder + "/" + source.name + ".tif' > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// What GDAL reads of a file.
struct GdalRaster {
    double transform[6] = {};
    int columns = 0, rows = 0;
    std::vector<std::vector<uint8_t>> bands;
    std::optional<double> nodata;
};

// Returns false if the file does not open or any read fails; out may then be filled in part. The
// source supplies only the cell type to read as, while size, band count and nodata come from the
// file itself.
bool readWithGdal(const std::string& path, const Source& source, GdalRaster& out)
{
    GDALAllRegister();
    GDALDatasetH dataset = GDALOpen(path.c_str(), GA_ReadOnly);
    if (!dataset)
        return false;
    bool read = GDALGetGeoTransform(dataset, out.transform) == CE_None;
    out.columns = GDALGetRasterXSize(dataset);
    out.rows = GDALGetRasterYSize(dataset);
    for (int b = 1; read && b <= GDALGetRasterCount(dataset); ++b) {
        GDALRasterBandH band = GDALGetRasterBand(dataset, b);
        std::vector<uint8_t> cells(size_t(out.columns) * size_t(out.rows) * bytesOf(source));
        // GDAL converts to the buffer type asked for here, which must be source.type because the
        // buffer was sized with its cell width.
        read = GDALRasterIO(band, GF_Read, 0, 0, out.columns, out.rows, cells.data(), out.columns, out.rows,
                            source.type, 0, 0) == CE_None;
        // GDAL returns a number even for a band without a nodata value; only the flag tells the
        // two apart. One value is kept for the whole file, which suffices as a source gives all
        // its bands the same one.
        int has = 0;
        const double nodata = GDALGetRasterNoDataValue(band, &has);
        if (has)
            out.nodata = nodata;
        out.bands.push_back(std::move(cells));
    }
    GDALClose(dataset);
    return read;
}

// The reverse of bandBytes: k counts cells, not bytes, and must lie within the band. The copy
// through memcpy avoids reading a wider type from an unaligned byte address.
double valueAt(const Source& source, const std::vector<uint8_t>& cells, size_t k)
{
    const uint8_t* at = &cells[k * bytesOf(source)];
    if (source.type == GDT_Int16) {
        int16_t cell = 0;
        std::memcpy(&cell, at, 2);
        return cell;
    }
    if (source.type == GDT_Float32) {
        float cell = 0;
        std::memcpy(&cell, at, 4);
        return cell;
    }
    return *at;
}

// The raster dataset of the other geodatabase: 16-bit cells.
constexpr LONG kDatasetRows = 6, kDatasetColumns = 9;

// Values climb by 311 from -7000 at cell 0 to 53 * 311 - 7000 = 9483 at the last of the 54 cells,
// all within 16 bits. The subtraction is unsigned and wraps for the first cells; the narrowing
// brings the negative value back.
std::vector<int16_t> datasetCells()
{
    std::vector<int16_t> cells(size_t(kDatasetRows * kDatasetColumns));
    for (size_t k = 0; k < cells.size(); ++k)
        cells[k] = int16_t(k * 311 - 7000);
    return cells;
}

// NaN is unequal to itself, so without the second half the nodata cells of the geographic source
// could never match.
bool sameValue(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Each test starts from a new mosaic dataset of five items, so one may delete a source file
// without disturbing the others.
class MosaicCatalogRead : public ::testing::Test {
protected:
    void SetUp() override
    {
        tiles = dir.file("tiles");
        // The raw and VRT files stay out of tiles because that whole folder is added to the mosaic
        // dataset, and they would lie among the files offered to it.
        scratch = dir.file("scratch");
        fs::create_directory(tiles);
        fs::create_directory(scratch);
        target = dir.file("mosaics.gdb");
        for (const Source& source : kSources)
            ASSERT_TRUE(makeGeoTiff(tiles, scratch, source)) << source.name;
        {
            // The block releases the workspace before the driver is run on the same geodatabase.
            com::Ptr<IWorkspace> source = makeGeodatabase(dir.path(), "source.gdb");
            rastertest::RasterSpec spec{u"Elevation", PT_SHORT, kDatasetRows, kDatasetColumns,
                                        16.5,         36.02,    0.001};
            spec.bands = {{rastertest::cellsOf(datasetCells()), std::nullopt}};
            spec.reference = wgs84();
            ASSERT_TRUE(rastertest::makeRaster(source, spec));
        }
        const std::string mapping = dir.file("mosaic.fmi");
        std::ofstream(mapping)
            << "GEODATABASE_FILE_MOSAIC_DATASET_DEF Tiles RASTER_TYPE \"Raster Dataset\"\n";
        const std::string features = dir.file("features.jsonl");
        // The first feature adds the folder and so four items, the second the one raster dataset,
        // which is marked DATASET because its path leads into a geodatabase. Both state the
        // mosaic's EPSG:32633, even for items in EPSG:4326.
        std::ofstream(features) << "{\"feature_type\": \"Tiles\", \"coordinate_system\": \"EPSG:32633\", "
                                   "\"attributes\": {\"geodb_raster_path\": \""
                                << tiles << "\", \"orx_db_operation\": \"INSERT\"}, \"geometry\": null}\n"
                                << "{\"feature_type\": \"Tiles\", \"coordinate_system\": \"EPSG:32633\", "
                                   "\"attributes\": {\"geodb_raster_path\": \""
                                << dir.file("source.gdb")
                                << "/Elevation\", \"geodb_input_data_type\": \"DATASET\", "
                                << "\"orx_db_operation\": \"INSERT\"}, \"geometry\": null}\n";
        std::string output;
        ASSERT_EQ(runDriver("--mapping-file " + mapping + " write GEODATABASE_FILE_MOSAIC_DATASET " + target +
                                " -i " + features,
                            output),
                  0)
            << output;
    }

    // Every feature read under the raster-catalog format, by basename.
    int read(std::map<std::string, nlohmann::json>& features, std::string& output)
    {
        const std::string lines = dir.file("read.jsonl");
        // The status is handed back rather than asserted, since one test expects the read to fail.
        const int status =
            runDriver("read GEODATABASE_FILE_RASTER_CATALOG " + target + " -o " + lines, output);
        std::ifstream in(lines);
        for (std::string line; std::getline(in, line);) {
            // With exceptions off, a line that is no JSON gives a discarded value, which is then
            // skipped. Features that share a basename overwrite each other, so such a clash shows
            // as too small a map.
            nlohmann::json feature = nlohmann::json::parse(line, nullptr, false);
            if (feature.is_object())
                features[feature["attributes"].value("orx_basename", std::string())] = feature;
        }
        return status;
    }

    TempDir dir;
    std::string tiles, scratch, target;
};

TEST_F(MosaicCatalogRead, EachItemIsReadAsItsFilesRasterInItsOwnCoordinateSystem)
{
    std::map<std::string, nlohmann::json> features;
    std::string output;
    ASSERT_EQ(read(features, output), 0) << output;
    // The four files and the Elevation dataset.
    ASSERT_EQ(features.size(), std::size(kSources) + 1) << output;
    for (const Source& source : kSources) {
        SCOPED_TRACE(source.name);
        GdalRaster gdal;
        ASSERT_TRUE(readWithGdal(tiles + "/" + source.name + ".tif", source, gdal));
        ASSERT_EQ(features.count(source.name), 1u) << output;
        const nlohmann::json& feature = features.at(source.name);
        EXPECT_EQ(feature["feature_type"], "Tiles");
        EXPECT_EQ(feature["coordinate_system"], source.srs);
        EXPECT_EQ(feature["attributes"]["geodb_type"], "geodb_raster");
        EXPECT_EQ(feature["attributes"]["Name"]["text"], source.name);
        const nlohmann::json& raster = feature["geometry"];
        ASSERT_TRUE(raster.is_object()) << feature.dump().substr(0, 300);
        EXPECT_EQ(raster["columns"], gdal.columns);
        EXPECT_EQ(raster["rows"], gdal.rows);
        EXPECT_EQ(raster["columns"], source.columns);
        EXPECT_NEAR(raster["origin"][0].get<double>(), gdal.transform[0], 1e-9);
        EXPECT_NEAR(raster["origin"][1].get<double>(), gdal.transform[3], 1e-9);
        EXPECT_NEAR(raster["cell_spacing"][0].get<double>(), gdal.transform[1], 1e-12);
        // GDAL's row step is negative for a north-up file, while the feature carries a positive
        // spacing.
        EXPECT_NEAR(raster["cell_spacing"][1].get<double>(), -gdal.transform[5], 1e-12);
        ASSERT_EQ(raster["bands"].size(), size_t(source.bands));
        for (int b = 0; b < source.bands; ++b) {
            SCOPED_TRACE(b);
            const nlohmann::json& band = raster["bands"][size_t(b)];
            const std::vector<uint8_t> cells = fromBase64(band["cells"]);
            const std::vector<uint8_t> made = bandBytes(source, b);
            // The sizes must agree before the loop, which indexes all three buffers with the same
            // k.
            ASSERT_EQ(cells.size(), made.size());
            ASSERT_EQ(cells.size(), gdal.bands[size_t(b)].size());
            for (size_t k = 0; k < size_t(source.columns * source.rows); ++k) {
                // Cells are compared as numbers, not bytes, because NaN has many bit patterns.
                ASSERT_TRUE(sameValue(valueAt(source, cells, k), valueAt(source, made, k))) << k;
                ASSERT_TRUE(sameValue(valueAt(source, cells, k), valueAt(source, gdal.bands[size_t(b)], k)))
                    << k;
            }
            ASSERT_EQ(band.contains("nodata"), gdal.nodata.has_value());
            if (gdal.nodata) {
                // The nodata value travels as a single cell of the band's own type: 1 byte for
                // north, 4 for geographic.
                const std::vector<uint8_t> nodata = fromBase64(band["nodata"]["cells"]);
                ASSERT_EQ(nodata.size(), bytesOf(source));
                EXPECT_TRUE(sameValue(valueAt(source, nodata, 0), *gdal.nodata));
            }
        }
    }
}

TEST_F(MosaicCatalogRead, AnItemOfAnotherGeodatabasesRasterDatasetIsReadAsThatDataset)
{
    std::map<std::string, nlohmann::json> features;
    std::string output;
    ASSERT_EQ(read(features, output), 0) << output;
    ASSERT_EQ(features.count("Elevation"), 1u) << output;
    const nlohmann::json& feature = features.at("Elevation");
    EXPECT_EQ(feature["coordinate_system"], "EPSG:4326");
    const nlohmann::json& raster = feature["geometry"];
    ASSERT_TRUE(raster.is_object()) << feature.dump().substr(0, 300);
    EXPECT_EQ(raster["columns"], kDatasetColumns);
    EXPECT_EQ(raster["rows"], kDatasetRows);
    EXPECT_NEAR(raster["origin"][0].get<double>(), 16.5, 1e-9);
    EXPECT_NEAR(raster["origin"][1].get<double>(), 36.02, 1e-9);
    ASSERT_EQ(raster["bands"].size(), 1u);
    const std::vector<uint8_t> cells = fromBase64(raster["bands"][0]["cells"]);
    const std::vector<int16_t> made = datasetCells();
    // 54 cells of 2 bytes make 108. Integers have one bit pattern per value, so the bytes can be
    // compared directly.
    ASSERT_EQ(cells.size(), made.size() * 2);
    EXPECT_EQ(std::memcmp(cells.data(), made.data(), cells.size()), 0);
}

TEST_F(MosaicCatalogRead, AnItemWhoseFileIsGoneFailsTheReadNamingIt)
{
    // The item was added in SetUp and stays in the catalog; only the file it refers to goes.
    fs::remove(tiles + "/heights.tif");
    std::map<std::string, nlohmann::json> features;
    std::string output;
    EXPECT_EQ(read(features, output), 1) << output;
    // The text stops before the HRESULT's value, so the test does not depend on which code is
    // reported.
    EXPECT_NE(output.find("402485: The raster Tiles cannot be read (HRESULT "), std::string::npos) << output;
    // The engine keeps paths in the platform's form, with backslashes.
    EXPECT_NE(output.find("heights.tif cannot be read"), std::string::npos) << output;
    EXPECT_EQ(output.find("NULL pointer"), std::string::npos) << output;
}

}  // namespace
