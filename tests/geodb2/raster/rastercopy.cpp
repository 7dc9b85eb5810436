// A raster dataset copied from one file geodatabase into a new one by the
// host driver through the plug-in: reader and writer of the raster-dataset
// format, the cells, nodata value and colour map arriving unchanged.
#include "drivenrun.h"
#include "rastertesting.h"

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>

using namespace dstest;
using namespace rastertest;

namespace {

// One geodatabase of two rasters goes through three driver runs: copied to target.gdb, read from
// there into a JSON-lines file, and written from that file to third.gdb. Each run needs what the
// one before it left on disk. The cell arrays computed at the start are the reference for both
// geodatabases, and cellsOfDataset fetches a whole band as bytes for the comparison. Its bytes
// argument has to be the band's cell size, since the length copied is worked out from it.
std::vector<uint8_t> cellsOfDataset(IRasterDataset* dataset, LONG band, LONG rows, LONG columns,
                                    uint32_t bytes, VARIANT* nodata)
{
    com::Ptr<IRasterBand> item;
    EXPECT_EQ(com::Ptr<IRasterBandCollection>(dataset)->Item(band, &item), S_OK);
    com::Ptr<IPnt> size = create<IPnt>(CLSID_Pnt), origin = create<IPnt>(CLSID_Pnt);
    // A point is x then y, so the columns come first although the parameters of this function
    // begin with rows.
    size->SetCoords(columns, rows);
    origin->SetCoords(0, 0);
    com::Ptr<IPixelBlock> block;
    com::Ptr<IRawPixels> pixels(item);
    // The block is as large as the raster, so the single Read from 0, 0 below brings every cell.
    EXPECT_EQ(pixels->CreatePixelBlock(size, &block), S_OK);
    EXPECT_EQ(pixels->Read(origin, block), S_OK);
    com::Variant data;
    com::Ptr<IPixelBlock3>(block)->get_PixelDataByRef(0, &data);
    // The pointer leads into the array behind data, so the cells are copied into the returned
    // vector while data and block are still alive.
    const auto* cells = static_cast<const uint8_t*>(arrayOf(data)->pvData);
    if (nodata)
        com::Ptr<IRasterProps>(item)->get_NoDataValue(nodata);
    // Widening rows first makes the whole product 64-bit.
    return std::vector<uint8_t>(cells, cells + uint64_t(rows) * columns * bytes);
}

TEST(RasterCopy, TheDriverCopiesRasterDatasetsWithCellsNodataAndColourMap)
{
    TempDir dir;
    const std::string source = (fs::path(dir.path()) / "source.gdb").string();
    const std::string target = (fs::path(dir.path()) / "target.gdb").string();
    // That makes 6300 cells, so the index of the last one, 6299, still fits the int16_t heights.
    constexpr LONG rows = 70, columns = 90;
    std::vector<uint8_t> classes(rows * columns);
    std::vector<int16_t> heights(rows * columns);
    std::vector<bool> holes(rows * columns);
    for (size_t i = 0; i < classes.size(); ++i) {
        // The classes run 0, 1, 2, 0 and so on, which uses each of the three colour map entries.
        classes[i] = uint8_t(i % 3);
        holes[i] = i % 11 == 0;
        // Cells 0, 11, 22 and so on are holes. The others hold their own index, so a shifted row
        // or column shows, and none of them can equal -32768.
        heights[i] = holes[i] ? -32768 : int16_t(i);
    }
    {
        // The inner block ends the workspace's life before the driver opens source.gdb.
        com::Ptr<IWorkspace> workspace = makeGeodatabase(dir.path(), "source.gdb");
        RasterSpec spec{u"Classes", PT_UCHAR, rows, columns, 100, 900, 2};
        spec.bands = {{classes, std::nullopt}};
        // Colours are 0x00BBGGRR, so the three entries are red, green and blue in that order.
        spec.colormap = {{0, 0x0000FF}, {1, 0x00FF00}, {2, 0xFF0000}};
        spec.reference = wgs84();
        makeRaster(workspace, spec);
        // Assigning a fresh spec drops the colour map of Classes; the spatial reference goes with
        // it and is set again below.
        spec = RasterSpec{u"Heights", PT_SHORT, rows, columns, 100, 900, 2};
        spec.bands = {{cellsOf(heights), holes}};
        spec.reference = wgs84();
        makeRaster(workspace, spec);
    }
    // The writer is told its feature types as a host tells it.
    const std::string mapping = (fs::path(dir.path()) / "copy.fmi").string();
    {
        // The stream closes at the end of this block, so the mapping file is complete before the
        // driver reads it.
        std::ofstream out(mapping);
        out << "GEODATABASE_FILE_RASTER_DATASET_DEF Classes geodb_type geodb_raster\n"
               "GEODATABASE_FILE_RASTER_DATASET_DEF Heights geodb_type geodb_raster\n";
    }
    std::string output;
    ASSERT_EQ(runDriver("--mapping-file " + mapping + " copy GEODATABASE_FILE_RASTER_DATASET " + source +
                            " GEODATABASE_FILE_RASTER_DATASET " + target,
                        output),
              0)
        << output;

    com::Ptr<IWorkspaceFactory> factory = create<IWorkspaceFactory>(CLSID_FileGDBWorkspaceFactory);
    com::Ptr<IWorkspace> copied;
    ASSERT_EQ(factory->OpenFromFile(bstr(u16(target)).get(), 0, &copied), S_OK);
    com::Ptr<IRasterDataset> classesCopy, heightsCopy;
    ASSERT_EQ(com::Ptr<IRasterWorkspaceEx>(copied)->OpenRasterDataset(bstr(u"Classes").get(), &classesCopy),
              S_OK)
        << output;
    ASSERT_EQ(com::Ptr<IRasterWorkspaceEx>(copied)->OpenRasterDataset(bstr(u"Heights").get(), &heightsCopy),
              S_OK);
    // Classes was made without a nodata value, so null is passed and none is asked for.
    EXPECT_EQ(cellsOfDataset(classesCopy, 0, rows, columns, 1, nullptr), classes);
    com::Variant nodata;
    // The holes are compared too: they were stored as -32768 and have to come back as that.
    EXPECT_EQ(cellsOfDataset(heightsCopy, 0, rows, columns, 2, &nodata), cellsOf(heights));
    // The type is checked because iVal is one member of a union and means something for VT_I2
    // alone. It is also the type that fits a PT_SHORT band.
    EXPECT_EQ(nodata.vt, VT_I2);
    EXPECT_EQ(nodata.iVal, -32768);
    com::Ptr<IRasterBand> first;
    com::Ptr<IRasterBandCollection>(classesCopy)->Item(0, &first);
    com::Ptr<IRasterColormap> colormap;
    ASSERT_EQ(first->get_Colormap(&colormap), S_OK);
    // Success does not prove there is a colour map, so the pointer is tested before it is used.
    ASSERT_TRUE(colormap);
    LONG count = 0, colour = 0;
    colormap->get_Count(&count);
    EXPECT_EQ(count, 3);
    // Index 2 is the last of the three entries, the blue one.
    colormap->get_Color(2, &colour);
    EXPECT_EQ(colour, 0xFF0000);
    // Read into a feature file, the rasters come with their cells.
    const std::string lines = (fs::path(dir.path()) / "rasters.jsonl").string();
    // Emptied so that a failure message carries nothing of the copy run.
    output.clear();
    ASSERT_EQ(runDriver("read GEODATABASE_FILE_RASTER_DATASET " + target + " -o " + lines, output), 0)
        << output;
    std::ifstream in(lines);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The search is for exact text, so it relies on the JSON having no space after the colon. It
    // proves that the keys are present somewhere; the palettes belong to Classes and the nodata to
    // Heights, and the values are checked after the next run.
    EXPECT_NE(text.find("\"feature_type\":\"Classes\""), std::string::npos) << text.substr(0, 400);
    EXPECT_NE(text.find("\"type\":\"raster\""), std::string::npos);
    EXPECT_NE(text.find("\"palettes\""), std::string::npos);
    EXPECT_NE(text.find("\"nodata\""), std::string::npos);

    // And from the feature file into a third geodatabase.
    const std::string third = (fs::path(dir.path()) / "third.gdb").string();
    output.clear();
    // The same mapping file serves again because the feature types keep their names.
    ASSERT_EQ(runDriver("--mapping-file " + mapping + " write GEODATABASE_FILE_RASTER_DATASET " + third +
                            " -i " + lines,
                        output),
              0)
        << output;
    com::Ptr<IWorkspace> written;
    ASSERT_EQ(factory->OpenFromFile(bstr(u16(third)).get(), 0, &written), S_OK);
    com::Ptr<IRasterDataset> heightsWritten;
    ASSERT_EQ(
        com::Ptr<IRasterWorkspaceEx>(written)->OpenRasterDataset(bstr(u"Heights").get(), &heightsWritten),
        S_OK);
    com::Variant writtenNodata;
    // Equal bytes here mean that the cells also survived the trip through JSON text, not just a
    // direct copy.
    EXPECT_EQ(cellsOfDataset(heightsWritten, 0, rows, columns, 2, &writtenNodata), cellsOf(heights));
    EXPECT_EQ(writtenNodata.iVal, -32768);

    // The copy in target.gdb is asked, and just for having a reference at all; which one it is
    // stays unchecked.
    com::Ptr<IGeoDataset> geo(heightsCopy);
    com::Ptr<ISpatialReference> reference;
    geo->get_SpatialReference(&reference);
    EXPECT_TRUE(reference);
}

}  // namespace
