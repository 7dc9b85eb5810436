// Rasters made by GDAL, of every cell type, with integer, real and NaN
// nodata values, colour maps and an alpha band, are put into a file
// geodatabase and copied into another by the host driver; what arrives is
// compared, cell for cell, with GDAL's own reading of the files.
#include "drivenrun.h"
#include "rastertesting.h"

#include <gdal.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>

using namespace dstest;
using namespace rastertest;

namespace {

// Each row of kSources becomes a GeoTIFF, is read back through GDAL, and what GDAL read is both
// stored in the source geodatabase and kept as the expectation. The cell formulas therefore feed
// the files but are not compared with the result directly. The driver then copies the geodatabase
// twice, with and without a directive on nodata handling, and each copy is read through the engine
// and compared band by band. A cell without data is known by its value, or by the alpha band where
// there is one.
constexpr int kRows = 37, kColumns = 53;

// One raster to make. The count in bands leaves the alpha band out, so Overlay has 3 here and 4 in
// its file. The text of nodata goes into the VRT as it stands and is parsed for the cells, so it
// must be readable both ways.
struct Source {
    const char* name;
    const char* gdalType;  // as a VRT names it
    rstPixelType pixelType;
    int bands;
    const char* nodata;  // null: none
    bool palette = false;
    bool alpha = false;  // one more band, the alpha band
    // The VRT calls the type Byte with or without a sign; this flag adds the creation option that
    // marks the GeoTIFF as signed.
    bool signedBytes = false;
};

// Most integer rows take an end of their type's range as nodata, where a detour through a narrower
// or signed type would show. Photo's 0 is also a value the cell formula yields, at cell 0 of band
// 0 for one, so holes have to be found by value and not by position.
const Source kSources[] = {
    {"Classes", "Byte", PT_UCHAR, 1, "255", true},
    {"Signed", "Byte", PT_CHAR, 1, "-128", false, false, true},
    {"Counts", "UInt16", PT_USHORT, 1, "65535"},
    {"Heights", "Int16", PT_SHORT, 1, "-32768"},
    {"Totals", "UInt32", PT_ULONG, 1, "4294967295"},
    {"Offsets", "Int32", PT_LONG, 1, "-2147483648"},
    {"Rain", "Float32", PT_FLOAT, 1, "nan"},
    {"Temperature", "Float32", PT_FLOAT, 1, "-9999.5"},
    {"Depth", "Float64", PT_DOUBLE, 1, "nan"},
    {"Gravity", "Float64", PT_DOUBLE, 1, "-1e+30"},
    {"Plain", "Byte", PT_UCHAR, 1, nullptr},
    {"Photo", "Byte", PT_UCHAR, 3, "0"},
    {"Deep", "UInt16", PT_USHORT, 3, "1"},
    {"Overlay", "Byte", PT_UCHAR, 3, nullptr, false, true},
};

uint32_t bytesOf(rstPixelType type)
{
    return aoengine::pixelTypeBytes(type);
}

// A cell value of the type from its index and band; every 9th cell is
// nodata, where there is a nodata value.
double cellValue(const Source& source, int band, int k)
{
    // Cells 4, 13, 22 and so on. The parser accepts nan as well, so the real types need no case of
    // their own.
    if (source.nodata && k % 9 == 4)
        return std::strtod(source.nodata, nullptr);
    // The result lies in 0 to 250. Neighbouring cells differ by 7 and bands by 31, so swapped
    // bands or shifted cells are noticed: cell 10 of band 1 gives 101.
    const int v = (k * 7 + band * 31) % 251;
    // Each formula spreads 0 to 250 over its type without leaving it: PT_CHAR gets -125 to 125,
    // PT_USHORT 2 to 62502, PT_SHORT -30000 to 32500. The real types get steps of a quarter, which
    // are stored exactly, so no rounding blurs the comparison.
    switch (source.pixelType) {
    case PT_CHAR: return v - 125;
    case PT_UCHAR: return v == 255 ? 254 : v;
    case PT_USHORT: return v * 250 + 2;
    case PT_SHORT: return v * 250 - 30000;
    // Computed as double because 250 * 17000000 is 4250000000, too large for int though it fits
    // the unsigned cell.
    case PT_ULONG: return double(v) * 17000000;
    case PT_LONG: return double(v) * 8000000 - 1000000000.0;
    case PT_FLOAT: return v * 0.25 - 20.5;
    // Values up to about 2.5e12 with a fraction, so going through float or a 32-bit integer would
    // change them.
    default: return v * 1e10 - 3.25;
    }
}

// The value must lie in the range of the type, as converting a double that does not fit is
// undefined. Bytes are laid down in the machine's own order, while the VRT declares LSB, so the
// two agree on a little-endian machine.
void putCell(rstPixelType type, double value, uint8_t* cell)
{
    switch (type) {
    case PT_CHAR: *reinterpret_cast<int8_t*>(cell) = int8_t(value); break;
    case PT_UCHAR: *cell = uint8_t(value); break;
    case PT_USHORT: *reinterpret_cast<uint16_t*>(cell) = uint16_t(value); break;
    case PT_SHORT: *reinterpret_cast<int16_t*>(cell) = int16_t(value); break;
    case PT_ULONG: *reinterpret_cast<uint32_t*>(cell) = uint32_t(value); break;
    case PT_LONG: *reinterpret_cast<int32_t*>(cell) = int32_t(value); break;
    case PT_FLOAT: *reinterpret_cast<float*>(cell) = float(value); break;
    default: *reinterpret_cast<double*>(cell) = value; break;
    }
}

// Alpha 0 on every 5th cell, 255 elsewhere.
uint8_t alphaOf(int k)
{
    return k % 5 == 1 ? 0 : 255;
}

// Writes the cells raw and a VRT over them, and lets gdal_translate make
// the GeoTIFF.
bool makeGeoTiff(const std::string& folder, const Source& source, std::string& tiff)
{
    const uint32_t bytes = bytesOf(source.pixelType);
    const int cells = kRows * kColumns;
    // The north-west corner is at 500000, 4000000 and the last step is negative, so rows run
    // southwards. specOf repeats the corner and the cell size of 10.
    std::string vrt = "<VRTDataset rasterXSize=\"" + std::to_string(kColumns) + "\" rasterYSize=\"" +
                      std::to_string(kRows) +
                      "\"><SRS>EPSG:32633</SRS><GeoTransform>500000, 10, 0, 4000000, 0, -10</GeoTransform>";
    const int total = source.bands + (source.alpha ? 1 : 0);
    for (int band = 0; band < total; ++band) {
        // The alpha band comes after the others, so its index equals their count; without an alpha
        // band the loop ends before that.
        const bool alpha = band == source.bands;
        const std::string raw = folder + "/" + source.name + std::to_string(band) + ".raw";
        std::vector<uint8_t> data(size_t(cells) * (alpha ? 1 : bytes));
        // The raw data is written row after row without gaps, which is what the offsets in the VRT
        // below describe.
        for (int k = 0; k < cells; ++k)
            if (alpha)
                data[size_t(k)] = alphaOf(k);
            else if (source.alpha && alphaOf(k) == 0)
                // Under an alpha of 0 one value no cell with data holds, as
                // the geodatabase keeps one nodata value a band.
                putCell(source.pixelType, 255, &data[size_t(k) * bytes]);
            else
                putCell(source.pixelType, cellValue(source, band, k), &data[size_t(k) * bytes]);
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete when gdal_translate opens it.
        std::ofstream(raw, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        // A raw band is found by arithmetic: one cell every bytes, one row every 53 * bytes, which
        // is 106 for Int16. Band numbers start at 1 in a VRT, hence the + 1.
        vrt += "<VRTRasterBand dataType=\"" + std::string(alpha ? "Byte" : source.gdalType) + "\" band=\"" +
               std::to_string(band + 1) +
               "\" subClass=\"VRTRawRasterBand\"><SourceFilename relativeToVRT=\"0\">" + raw +
               "</SourceFilename><ImageOffset>0</ImageOffset><PixelOffset>" +
               std::to_string(alpha ? 1 : bytes) + "</PixelOffset><LineOffset>" +
               std::to_string(kColumns * (alpha ? 1 : bytes)) + "</LineOffset><ByteOrder>LSB</ByteOrder>";
        if (alpha)
            vrt += "<ColorInterp>Alpha</ColorInterp>";
        else if (source.nodata)
            vrt += std::string("<NoDataValue>") + source.nodata + "</NoDataValue>";
        // Four colours are given, but the palette of an 8-bit TIFF has room for 256. That is why
        // the copies are compared with the table GDAL reads from the file and not with these
        // entries.
        if (source.palette)
            vrt +=
                "<ColorInterp>Palette</ColorInterp><ColorTable><Entry c1=\"0\" c2=\"0\" c3=\"0\" c4=\"255\"/>"
                "<Entry c1=\"255\" c2=\"0\" c3=\"0\" c4=\"255\"/><Entry c1=\"0\" c2=\"128\" c3=\"0\" "
                "c4=\"255\"/>"
                "<Entry c1=\"10\" c2=\"20\" c3=\"250\" c4=\"255\"/></ColorTable>";
        vrt += "</VRTRasterBand>";
    }
    vrt += "</VRTDataset>";
    const std::string vrtPath = folder + "/" + source.name + ".vrt";
    std::ofstream(vrtPath) << vrt;
    tiff = folder + "/" + source.name + ".tif";
    // The quotes keep paths with spaces whole. The tool's output is thrown away, so its exit
    // status is all that tells of a failure.
    const std::string command = std::string("gdal_translate -q ") +
                                (source.signedBytes ? "-co PIXELTYPE=SIGNEDBYTE " : "") + "'" + vrtPath +
                                "' '" + tiff + "' > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// What GDAL reads of the file: the cells of each band, its nodata value,
// colour table and alpha band.
struct GdalRaster {
    // The alpha band is kept apart, so the index here is the index of the raster's band in the
    // geodatabase.
    std::vector<std::vector<uint8_t>> bands;
    // One value for the whole file: a later band replaces an earlier one's, which is harmless
    // because makeGeoTiff gives each band the same.
    std::optional<double> nodata;
    std::vector<std::pair<LONG, LONG>> colormap;  // value, 0x00BBGGRR
    // Empty when the file has no alpha band, which is how the rest of the code asks for one.
    std::vector<uint8_t> alpha;
};

// PT_CHAR shares GDT_Byte with PT_UCHAR; the sign comes in when a cell is loaded by its
// rstPixelType. The type chosen must be as wide as bytesOf says, since readWithGdal sizes its
// buffer by that.
GDALDataType gdalTypeOf(rstPixelType type)
{
    switch (type) {
    case PT_CHAR:
    case PT_UCHAR: return GDT_Byte;
    case PT_USHORT: return GDT_UInt16;
    case PT_SHORT: return GDT_Int16;
    case PT_ULONG: return GDT_UInt32;
    case PT_LONG: return GDT_Int32;
    case PT_FLOAT: return GDT_Float32;
    default: return GDT_Float64;
    }
}

// Gives false when the file does not open or a band cannot be read, and out may then be partly
// filled.
bool readWithGdal(const std::string& path, const Source& source, GdalRaster& out)
{
    // Registering again for each file does no harm, so no set-up elsewhere is needed.
    GDALAllRegister();
    GDALDatasetH dataset = GDALOpen(path.c_str(), GA_ReadOnly);
    if (!dataset)
        return false;
    const int count = GDALGetRasterCount(dataset);
    for (int b = 1; b <= count; ++b) {
        GDALRasterBandH band = GDALGetRasterBand(dataset, b);
        // The file is asked and not the Source, so an alpha band lost on the way would be noticed
        // by the test's checks.
        const bool alpha = GDALGetRasterColorInterpretation(band) == GCI_AlphaBand;
        std::vector<uint8_t> cells(size_t(kRows) * kColumns * (alpha ? 1 : bytesOf(source.pixelType)));
        if (GDALRasterIO(band, GF_Read, 0, 0, kColumns, kRows, cells.data(), kColumns, kRows,
                         alpha ? GDT_Byte : gdalTypeOf(source.pixelType), 0, 0) != CE_None) {
            GDALClose(dataset);
            return false;
        }
        if (alpha) {
            out.alpha = std::move(cells);
            // The alpha band is skipped here so that it is not counted among the bands.
            continue;
        }
        // GDAL returns some number even for a band without a nodata value, so the flag decides
        // whether it counts.
        int has = 0;
        const double nodata = GDALGetRasterNoDataValue(band, &has);
        if (has)
            out.nodata = nodata;
        // The table belongs to the dataset, so its entries are copied out before the dataset is
        // closed.
        if (GDALColorTableH table = GDALGetRasterColorTable(band); table && b == 1)
            for (int i = 0; i < GDALGetColorEntryCount(table); ++i) {
                const GDALColorEntry* entry = GDALGetColorEntry(table, i);
                // Red goes into the lowest byte and blue into the third: the entry 10, 20, 250
                // becomes 0xFA140A. The fourth component has no place in this form.
                out.colormap.emplace_back(i, LONG(entry->c1 | (entry->c2 << 8) | (entry->c3 << 16)));
            }
        out.bands.push_back(std::move(cells));
    }
    GDALClose(dataset);
    return true;
}

bool isNodata(rstPixelType type, const uint8_t* cell, const std::optional<double>& nodata)
{
    if (!nodata)
        return false;
    const double value = aoengine::loadCell(type, cell);
    // NaN is unequal to itself, so a NaN nodata value needs its own test; with == none of its
    // holes would be found.
    return std::isnan(*nodata) ? std::isnan(value) : value == *nodata;
}

// The source geodatabase's raster, from what GDAL read: an alpha of 0 is
// a cell without data.
RasterSpec specOf(const Source& source, const GdalRaster& gdal)
{
    RasterSpec spec{u16(source.name), source.pixelType, kRows, kColumns, 500000, 4000000, 10};
    spec.colormap = gdal.colormap;
    const uint32_t bytes = bytesOf(source.pixelType);
    for (const std::vector<uint8_t>& cells : gdal.bands) {
        BandCells band{cells, std::nullopt};
        // Plain has neither a nodata value nor an alpha band and gets no mask at all.
        if (gdal.nodata || !gdal.alpha.empty()) {
            std::vector<bool> holes(size_t(kRows) * kColumns);
            // Where there is an alpha band it decides alone. Overlay's file has no nodata value,
            // so its cells could not tell.
            for (size_t k = 0; k < holes.size(); ++k)
                holes[k] = gdal.alpha.empty() ? isNodata(source.pixelType, &cells[k * bytes], gdal.nodata)
                                              : gdal.alpha[k] == 0;
            band.nodata = holes;
        }
        spec.bands.push_back(std::move(band));
    }
    return spec;
}

// One band as the engine returns it after the copy. A mask entry is true for data, the opposite of
// the holes in specOf.
struct Band {
    std::vector<uint8_t> cells;
    com::Variant nodata;
    std::vector<bool> mask;  // cells with data
};

Band readCopied(IRasterDataset* dataset, LONG index, uint32_t bytes)
{
    Band out;
    com::Ptr<IRasterBand> band;
    EXPECT_EQ(com::Ptr<IRasterBandCollection>(dataset)->Item(index, &band), S_OK);
    // A function that returns a value cannot use ASSERT, so a missing band yields an empty result,
    // and the caller's size check stops the test.
    if (!band)
        return out;
    com::Ptr<IPnt> size = create<IPnt>(CLSID_Pnt), origin = create<IPnt>(CLSID_Pnt);
    size->SetCoords(kColumns, kRows);
    origin->SetCoords(0, 0);
    com::Ptr<IPixelBlock> block;
    com::Ptr<IRawPixels> pixels(band);
    EXPECT_EQ(pixels->CreatePixelBlock(size, &block), S_OK);
    EXPECT_EQ(pixels->Read(origin, block), S_OK);
    com::Variant data, mask;
    com::Ptr<IPixelBlock3>(block)->get_PixelDataByRef(0, &data);
    com::Ptr<IPixelBlock3>(block)->get_NoDataMaskByRef(0, &mask);
    // Both pointers lead into arrays held by data and mask, so everything is copied out before the
    // function ends.
    const auto* cells = static_cast<const uint8_t*>(arrayOf(data)->pvData);
    const auto* bits = static_cast<const uint8_t*>(arrayOf(mask)->pvData);
    out.cells.assign(cells, cells + size_t(kRows) * kColumns * bytes);
    // The mask has one bit per cell, highest bit first, and runs on from row to row without
    // padding. The first cell of the second row is k = 53, found in byte 6 after a shift by 2.
    for (size_t k = 0; k < size_t(kRows) * kColumns; ++k)
        out.mask.push_back((bits[k / 8] >> (7 - k % 8)) & 1);
    com::Ptr<IRasterProps>(band)->get_NoDataValue(&out.nodata);
    return out;
}

// Brings a nodata variant of whichever numeric type to double, so that one comparison serves all
// cell types. The 32-bit integers fit a double exactly.
double variantNumber(const VARIANT& value)
{
    com::Variant converted;
    EXPECT_EQ(VariantChangeType(&converted, &value, 0, VT_R8), S_OK);
    return converted.dblVal;
}

class RasterRoundTrip : public ::testing::Test {
protected:
    TempDir dir;
};

TEST_F(RasterRoundTrip, RastersOfEveryCellTypeSurviveACopyCellForCell)
{
    const std::string files = dir.file("files");
    fs::create_directory(files);
    const std::string source = dir.file("source.gdb");
    // Filled in the order of kSources, so read[i] belongs to kSources[i] in the comparison.
    std::vector<GdalRaster> read;
    std::string mapping = dir.file("copy.fmi");
    {
        // The block closes the stream, so the mapping is whole before the driver reads it.
        std::ofstream out(mapping);
        for (const Source& s : kSources)
            out << "GEODATABASE_FILE_RASTER_DATASET_DEF " << s.name << " geodb_type geodb_raster\n";
    }
    {
        // The workspace is let go at the end of this block, before the driver opens the same
        // geodatabase.
        com::Ptr<IWorkspace> workspace = makeGeodatabase(dir.path(), "source.gdb");
        for (const Source& s : kSources) {
            SCOPED_TRACE(s.name);
            std::string tiff;
            ASSERT_TRUE(makeGeoTiff(files, s, tiff));
            GdalRaster gdal;
            ASSERT_TRUE(readWithGdal(tiff, s, gdal));
            ASSERT_EQ(int(gdal.bands.size()), s.bands);
            // These two checks guard the test itself: had GDAL dropped the alpha band or the
            // palette, the later comparison would agree about nothing.
            EXPECT_EQ(gdal.alpha.empty(), !s.alpha);
            EXPECT_EQ(gdal.colormap.empty(), !s.palette);
            RasterSpec spec = specOf(s, gdal);
            // Set without regard to the files' EPSG:32633, which does no harm as position and
            // coordinate system are not compared below.
            spec.reference = wgs84();
            ASSERT_TRUE(makeRaster(workspace, spec));
            // Moved last, after specOf has copied what it needs.
            read.push_back(std::move(gdal));
        }
    }
    // Once as they are, once with the cells without data as one alpha band.
    for (const bool alphaBand : {false, true}) {
        SCOPED_TRACE(alphaBand ? "single alpha band" : "nodata values");
        // Each round writes a geodatabase of its own, so the second cannot pass on what the first
        // left behind.
        const std::string target = dir.file(alphaBand ? "alpha.gdb" : "plain.gdb");
        std::string output;
        std::string arguments = "--mapping-file " + mapping;
        if (alphaBand)
            arguments +=
                " --directive \"GEODATABASE_FILE_RASTER_DATASET_NODATA_HANDLING_FOR_MANAGED_RASTERS=Single "
                "Alpha Band\"";
        ASSERT_EQ(runDriver(arguments + " copy GEODATABASE_FILE_RASTER_DATASET " + source +
                                " GEODATABASE_FILE_RASTER_DATASET " + target,
                            output),
                  0)
            << output;
        com::Ptr<IWorkspace> copied;
        ASSERT_EQ(create<IWorkspaceFactory>(CLSID_FileGDBWorkspaceFactory)
                      ->OpenFromFile(bstr(u16(target)).get(), 0, &copied),
                  S_OK);
        for (size_t i = 0; i < std::size(kSources); ++i) {
            const Source& s = kSources[i];
            const GdalRaster& gdal = read[i];
            SCOPED_TRACE(s.name);
            com::Ptr<IRasterDataset> dataset;
            ASSERT_EQ(
                com::Ptr<IRasterWorkspaceEx>(copied)->OpenRasterDataset(bstr(u16(s.name)).get(), &dataset),
                S_OK)
                << output;
            LONG bands = 0;
            com::Ptr<IRasterBandCollection>(dataset)->get_Count(&bands);
            // Holds in the second round too: an alpha band that the reader adds has to end up as
            // the mask, not as one more band in the copy.
            ASSERT_EQ(bands, s.bands);
            const uint32_t bytes = bytesOf(s.pixelType);
            for (LONG b = 0; b < bands; ++b) {
                SCOPED_TRACE("band " + std::to_string(b));
                const Band copy = readCopied(dataset, b, bytes);
                const std::vector<uint8_t>& expected = gdal.bands[size_t(b)];
                ASSERT_EQ(copy.cells.size(), expected.size());
                // Counted, so that a broken band gives one failure with a number and not up to
                // 1961 of them. A hole whose bytes differ is still accepted if it reads as nodata,
                // because NaN has many bit patterns.
                size_t differing = 0, maskWrong = 0;
                for (size_t k = 0; k < size_t(kRows) * kColumns; ++k) {
                    // The same rule as in specOf, so this is the mask that was put into the source
                    // geodatabase.
                    const bool hole = gdal.alpha.empty()
                                          ? isNodata(s.pixelType, &expected[k * bytes], gdal.nodata)
                                          : gdal.alpha[k] == 0;
                    // The mask says data and hole says none, so the two being equal is the error.
                    maskWrong += copy.mask[k] == hole ? 1 : 0;
                    // Cells without data hold the nodata value; under an
                    // alpha of 0 GDAL's cells are the file's, not nodata.
                    if (!hole || gdal.alpha.empty())
                        differing += std::memcmp(&copy.cells[k * bytes], &expected[k * bytes], bytes) != 0 &&
                                     !(hole && isNodata(s.pixelType, &copy.cells[k * bytes], gdal.nodata));
                }
                EXPECT_EQ(differing, 0u);
                EXPECT_EQ(maskWrong, 0u);
                // With an alpha band neither branch applies, as the file then gives no nodata
                // value to compare with.
                if (gdal.nodata && gdal.alpha.empty()) {
                    // An empty variant would convert to 0 and pass for Photo, whose nodata value
                    // is 0, so emptiness is ruled out first.
                    ASSERT_NE(copy.nodata.vt, VT_EMPTY);
                    const double value = variantNumber(copy.nodata);
                    if (std::isnan(*gdal.nodata))
                        EXPECT_TRUE(std::isnan(value));
                    else
                        EXPECT_EQ(value, *gdal.nodata);
                } else if (!gdal.nodata && gdal.alpha.empty()) {
                    EXPECT_EQ(copy.nodata.vt, VT_EMPTY);
                }
            }
            com::Ptr<IRasterBand> first;
            com::Ptr<IRasterBandCollection>(dataset)->Item(0, &first);
            com::Ptr<IRasterColormap> colormap;
            ASSERT_EQ(first->get_Colormap(&colormap), S_OK);
            // A raster without a colour map answers S_OK with a null pointer, so the pointer is
            // what tells.
            ASSERT_EQ(colormap != nullptr, !gdal.colormap.empty());
            if (colormap) {
                LONG count = 0;
                colormap->get_Count(&count);
                ASSERT_EQ(size_t(count), gdal.colormap.size());
                // Value and colour are checked apart, since an entry's position in the map need
                // not be the cell value it stands for.
                for (LONG k = 0; k < count; ++k) {
                    LONG value = 0, colour = 0;
                    colormap->get_Value(k, &value);
                    colormap->get_Color(k, &colour);
                    EXPECT_EQ(value, gdal.colormap[size_t(k)].first);
                    EXPECT_EQ(colour, gdal.colormap[size_t(k)].second);
                }
            }
        }
    }
}

}  // namespace
