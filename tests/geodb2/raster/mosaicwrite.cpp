// A mosaic dataset written by the host driver through the plug-in: a folder
// of GeoTIFF files is added to a new mosaic dataset, one item is deleted by
// its name, and the close brings the cell size ranges, the boundary and the
// overviews up to date; an unreadable file fails its feature and adds
// nothing.
#include "commandrun.h"
#include "rastertesting.h"
#include "rasterfiles.h"

#include "arcobjects/geometry.h"
#include "arcobjects/mosaic.h"
#include "arcobjects/mosaicoperations.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>

using namespace dstest;
using testsupport::fromBase64;

namespace {

int runDriver(const std::string& arguments, std::string& output)
{
    // A read that blocks (a FIFO opened as a raster) ends the test instead
    // of hanging it; the largest memory the run held is printed last.
    const std::string command = "/usr/bin/time -f 'max-rss-kb %M' timeout 120 " +
                                std::string(ORX_TRANSLATE_PROGRAM) + " --plugin " + GEODB2_LIBRARY + " " +
                                arguments + " 2>&1";
    const testsupport::CommandRun run = testsupport::runCommand(command);
    output += run.output;
    return run.status;
}

// The largest resident memory of the last run, in megabytes.
long maxResidentMegabytes(const std::string& output)
{
    const size_t at = output.rfind("max-rss-kb ");
    return at == std::string::npos ? -1 : std::stol(output.substr(at + 11)) / 1024;
}

struct Item {
    double xmin, ymin, xmax, ymax;
    double low, high;
    LONG category;
};

// The items of the mosaic dataset by name.
std::map<std::u16string, Item> catalogItems(IMosaicDataset* mosaic)
{
    com::Ptr<ITable> catalog;
    EXPECT_EQ(mosaic->get_Catalog(&catalog), S_OK);
    std::map<std::u16string, Item> items;
    if (!catalog)
        return items;
    com::Ptr<ICursor> cursor;
    EXPECT_EQ(catalog->Search(nullptr, VARIANT_FALSE, &cursor), S_OK);
    com::Ptr<IRow> row;
    const auto value = [&](const char16_t* name) {
        com::Variant v;
        row->get_Value(fieldIndex(catalog, name), v.out());
        return v;
    };
    while (cursor->NextRow(&row) == S_OK) {
        Item item{};
        com::Ptr<IEnvelope> box;
        com::Ptr<IFeature>(row)->get_Extent(&box);
        box->QueryCoords(&item.xmin, &item.ymin, &item.xmax, &item.ymax);
        item.low = value(u"LowPS").dblVal;
        item.high = value(u"HighPS").dblVal;
        item.category = value(u"Category").lVal;
        items[std::u16string(com::bstrView(value(u"Name").bstrVal))] = item;
    }
    return items;
}

class MosaicWrite : public ::testing::Test {
protected:
    void SetUp() override
    {
        tiles = dir.file("tiles");
        fs::create_directory(tiles);
        target = dir.file("mosaics.gdb");
        mapping = dir.file("mosaic.fmi");
        std::ofstream(mapping) << "GEODATABASE_FILE_MOSAIC_DATASET_DEF Tiles RASTER_TYPE \"Raster Dataset\" "
                                  "orx_feature_operation Multiple orx_match_columns Name OVERVIEW YES "
                                  "GEODB_OVERVIEW_FACTOR 2 GEODB_OVERVIEW_NUM_COLS 256\n";
    }

    int write(const std::vector<std::string>& lines, std::string& output)
    {
        const std::string features = dir.file("features.jsonl");
        std::ofstream out(features);
        for (const std::string& line : lines)
            out << line << "\n";
        out.close();
        return runDriver("--mapping-file " + mapping + " write GEODATABASE_FILE_MOSAIC_DATASET " + target +
                             " -i " + features,
                         output);
    }

    com::Ptr<IMosaicDataset> openMosaic()
    {
        com::Ptr<IWorkspace> workspace;
        EXPECT_EQ(create<IWorkspaceFactory>(CLSID_FileGDBWorkspaceFactory)
                      ->OpenFromFile(bstr(u16(target)).get(), 0, &workspace),
                  S_OK);
        com::Ptr<IMosaicWorkspaceExtension> extension;
        EXPECT_EQ(create<IMosaicWorkspaceExtensionHelper>(CLSID_MosaicWorkspaceExtensionHelper)
                      ->FindExtension(workspace, &extension),
                  S_OK);
        com::Ptr<IMosaicDataset> mosaic;
        EXPECT_EQ(extension->OpenMosaicDataset(bstr(u"Tiles").get(), &mosaic), S_OK);
        return mosaic;
    }

    // The one feature read from the mosaic dataset.
    nlohmann::json read(std::string& output)
    {
        const std::string lines = dir.file("read.jsonl");
        if (runDriver("read GEODATABASE_FILE_MOSAIC_DATASET " + target + " -o " + lines, output) != 0)
            return nullptr;
        std::ifstream in(lines);
        std::string line;
        std::getline(in, line);
        return nlohmann::json::parse(line, nullptr, false);
    }

    std::string insert(const std::string& path) const
    {
        return "{\"feature_type\": \"Tiles\", \"coordinate_system\": \"EPSG:32633\", \"attributes\": "
               "{\"geodb_raster_path\": \"" +
               path + "\", \"orx_db_operation\": \"INSERT\"}, \"geometry\": null}";
    }

    TempDir dir;
    std::string tiles, target, mapping;
};

TEST_F(MosaicWrite, FilesAreAddedAnItemIsDeletedAndTheCloseFinishesTheMosaicDataset)
{
    ASSERT_TRUE(testsupport::writeGeoTiff(tiles + "/t0.tif", {4, 4, 1, 500000, 4000040, 10, 1}));
    ASSERT_TRUE(testsupport::writeGeoTiff(tiles + "/t1.tif", {4, 4, 1, 500040, 4000040, 10, 2}));
    ASSERT_TRUE(testsupport::writeGeoTiff(tiles + "/t2.tif", {600, 4, 1, 500080, 4000040, 10, 3}));
    // Written as a host would hand it: quoted, with forward slashes.
    const std::string quotedPath = "\\\"" + tiles + "\\\"";
    const std::string remove =
        "{\"feature_type\": \"Tiles\", \"coordinate_system\": \"EPSG:32633\", "
        "\"attributes\": {\"Name\": \"t1\", \"orx_db_operation\": \"DELETE\"}, \"geometry\": null}";
    std::string output;
    ASSERT_EQ(write({insert(quotedPath), remove}, output), 0) << output;
    EXPECT_NE(output.find("402170"), std::string::npos) << output;
    EXPECT_NE(output.find("402172"), std::string::npos) << output;

    com::Ptr<IMosaicDataset> mosaic = openMosaic();
    ASSERT_TRUE(mosaic);
    std::map<std::u16string, Item> items = catalogItems(mosaic);
    ASSERT_EQ(items.count(u"t0"), 1u);
    ASSERT_EQ(items.count(u"t2"), 1u);
    EXPECT_EQ(items.count(u"t1"), 0u);
    const Item& t2 = items[u"t2"];
    EXPECT_EQ((std::vector<double>{t2.xmin, t2.ymin, t2.xmax, t2.ymax}),
              (std::vector<double>{500080, 4000000, 506080, 4000040}));
    EXPECT_DOUBLE_EQ(items[u"t0"].low, 10);
    EXPECT_DOUBLE_EQ(items[u"t0"].high, 10);  // 4 cells: shown at its own cell size only
    EXPECT_DOUBLE_EQ(t2.high, 40);            // 600 cells across: two halvings to 150
    // Overviews of factor 2 from 20 units a cell until 256 columns cover the
    // 6080 units of the items.
    std::vector<double> overviewCells;
    for (const auto& [name, item] : items)
        if (item.category == 2)
            overviewCells.push_back(item.low);
    std::sort(overviewCells.begin(), overviewCells.end());
    EXPECT_EQ(overviewCells, (std::vector<double>{20, 40}));
    for (const char* level : {"/Tiles.Overviews/Overview_L1.tif", "/Tiles.Overviews/Overview_L2.tif"})
        EXPECT_TRUE(fs::exists(target + level)) << level;  // their images, made from the items

    com::Ptr<IUnknown> boundary;
    ASSERT_EQ(com::Ptr<IMosaicDatasetOperation>(mosaic)->get_OverviewGeometry(&boundary), S_OK);
    double area = 0;
    ASSERT_EQ(com::Ptr<IArea>(boundary)->get_Area(&area), S_OK);
    EXPECT_DOUBLE_EQ(area, 40 * 40 + 6000 * 40);  // t1's gap stays out of the boundary
    com::Ptr<IEnvelope> extent;
    ASSERT_EQ(com::Ptr<IGeoDataset>(mosaic)->get_Extent(&extent), S_OK);
    double width = 0;
    extent->get_Width(&width);
    EXPECT_DOUBLE_EQ(width, 6080);
    mosaic = nullptr;

    // Read back, the mosaic shows t0 and t2 at their places and nodata
    // where t1 was.
    output.clear();
    const nlohmann::json feature = read(output);
    ASSERT_TRUE(feature.is_object()) << output;
    EXPECT_EQ(feature["feature_type"], "Tiles");
    EXPECT_EQ(feature["coordinate_system"], "EPSG:32633");
    const nlohmann::json& raster = feature["geometry"];
    ASSERT_EQ(raster["columns"], 608);
    ASSERT_EQ(raster["rows"], 4);
    EXPECT_EQ(raster["origin"], nlohmann::json::array({500000.0, 4000040.0}));
    EXPECT_EQ(raster["cell_spacing"], nlohmann::json::array({10.0, 10.0}));
    ASSERT_EQ(raster["bands"].size(), 1u);
    const nlohmann::json& band = raster["bands"][0];
    EXPECT_EQ(fromBase64(band["nodata"]["cells"]), std::vector<uint8_t>{0});
    std::vector<uint8_t> expected;
    for (int row = 0; row < 4; ++row) {
        expected.insert(expected.end(), 4, 1);
        expected.insert(expected.end(), 4, 0);
        expected.insert(expected.end(), 600, 3);
    }
    EXPECT_EQ(fromBase64(band["cells"]), expected);

    // A mosaic is no managed raster: read with the nodata as one alpha band,
    // it keeps its nodata value and gets no alpha band.
    const std::string alphaLines = dir.file("alpha.jsonl");
    output.clear();
    ASSERT_EQ(
        runDriver("--directive \"GEODATABASE_FILE_MOSAIC_DATASET_NODATA_HANDLING_FOR_MANAGED_RASTERS=Single "
                  "Alpha Band\" read GEODATABASE_FILE_MOSAIC_DATASET " +
                      target + " -o " + alphaLines,
                  output),
        0)
        << output;
    {
        std::ifstream in(alphaLines);
        std::string line;
        std::getline(in, line);
        const nlohmann::json alpha = nlohmann::json::parse(line, nullptr, false);
        ASSERT_TRUE(alpha.is_object()) << output;
        ASSERT_EQ(alpha["geometry"]["bands"].size(), 1u);
        EXPECT_TRUE(alpha["geometry"]["bands"][0].contains("nodata"));
    }

    // Its catalog and boundary are no feature classes of their own.
    const std::string lines = dir.file("all.jsonl");
    output.clear();
    ASSERT_EQ(runDriver("read GEODATABASE_FILE " + target + " -o " + lines, output), 0) << output;
    std::ifstream in(lines);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("AMD_Tiles"), std::string::npos) << text.substr(0, 400);

    // An item whose file is gone fails the read instead of giving a raster
    // without cells.
    fs::remove(tiles + "/t0.tif");
    output.clear();
    EXPECT_TRUE(read(output).is_null()) << output;
    EXPECT_NE(output.find("402416"), std::string::npos) << output;
    EXPECT_NE(output.find("could not be read"), std::string::npos) << output;
}

TEST_F(MosaicWrite, ARasterInAnotherCoordinateSystemIsPlacedInTheMosaics)
{
    // 20 x 20 cells of a thousandth of a degree, east of zone 33's central
    // meridian, so that the tile turns a little in the zone's grid.
    ASSERT_TRUE(testsupport::writeGeoTiff(tiles + "/geographic.tif",
                                          {20, 20, 1, 16.5, 36.02, 0.001, 9, "EPSG:4326"}));
    std::string output;
    ASSERT_EQ(write({insert(tiles)}, output), 0) << output;
    com::Ptr<IMosaicDataset> mosaic = openMosaic();
    ASSERT_TRUE(mosaic);
    const Item item = catalogItems(mosaic)[u"geographic"];
    mosaic = nullptr;
    // The corners as gdaltransform moves them into EPSG:32633.
    EXPECT_NEAR(item.xmin, 635162.09, 0.5);
    EXPECT_NEAR(item.xmax, 636999.00, 0.5);
    EXPECT_NEAR(item.ymin, 3984988.80, 0.5);
    EXPECT_NEAR(item.ymax, 3987235.28, 0.5);
    EXPECT_NEAR(item.low, ((636999.00 - 635162.09) / 20 + (3987235.28 - 3984988.80) / 20) / 2, 0.1);

    output.clear();
    const nlohmann::json feature = read(output);
    ASSERT_TRUE(feature.is_object()) << output;
    const nlohmann::json& raster = feature["geometry"];
    const int columns = raster["columns"], rows = raster["rows"];
    EXPECT_EQ(columns, int(std::ceil((item.xmax - item.xmin) / item.low - 1e-9)));
    const std::vector<uint8_t> cells = fromBase64(raster["bands"][0]["cells"]);
    ASSERT_EQ(cells.size(), size_t(columns) * size_t(rows));
    EXPECT_EQ(cells[size_t(rows / 2) * size_t(columns) + size_t(columns / 2)], 9);
    EXPECT_GT(std::count(cells.begin(), cells.end(), 9), columns * rows * 8 / 10);
}

TEST_F(MosaicWrite, AnUnreadableRasterFailsItsFeatureAndAddsNothing)
{
    ASSERT_TRUE(testsupport::writeGeoTiff(tiles + "/good.tif", {}));
    std::string output;
    ASSERT_EQ(write({insert(tiles)}, output), 0) << output;
    std::ofstream(tiles + "/bad.tif") << "this is no tiff";
    output.clear();
    EXPECT_EQ(write({insert(tiles)}, output), 1) << output;
    EXPECT_NE(output.find("402152"), std::string::npos) << output;
    EXPECT_NE(output.find("bad.tif cannot be read"), std::string::npos) << output;
    EXPECT_EQ(output.find("402170"), std::string::npos) << output;  // nothing is finished after a failure
    output.clear();
    EXPECT_EQ(write({insert(tiles + "/missing.tif")}, output), 1) << output;
    EXPECT_NE(output.find("402165"), std::string::npos) << output;
    com::Ptr<IMosaicDataset> mosaic = openMosaic();
    ASSERT_TRUE(mosaic);
    std::vector<std::u16string> added;
    for (const auto& [name, item] : catalogItems(mosaic))
        if (item.category == 1)
            added.push_back(name);
    EXPECT_EQ(added, std::vector<std::u16string>{u"good"});  // once: the failed add left no half of itself
}

TEST_F(MosaicWrite, AFailedFeatureLeavesOnlyItsOwnMosaicDatasetUnfinished)
{
    // The failed feature is passed over, so the writer closes.
    std::ofstream(mapping) << "GEODATABASE_FILE_MOSAIC_DATASET_DEF Tiles RASTER_TYPE \"Raster Dataset\"\n"
                              "GEODATABASE_FILE_MOSAIC_DATASET_DEF Other RASTER_TYPE \"Raster Dataset\"\n"
                              "GEODATABASE_FILE_MOSAIC_DATASET_IGNORE_FAILED_FEATURE_ENTRY yes\n";
    ASSERT_TRUE(testsupport::writeGeoTiff(tiles + "/good.tif", {}));
    std::string other = insert(tiles);
    other.replace(other.find("\"Tiles\""), 7, "\"Other\"");
    std::string output;
    (void)write({other, insert(tiles + "/missing.tif")}, output);
    EXPECT_NE(output.find("402165"), std::string::npos) << output;
    // Other is finished; Tiles is named as left unfinished.
    EXPECT_NE(output.find("402170"), std::string::npos) << output;
    const size_t skipped = output.find("402191");
    ASSERT_NE(skipped, std::string::npos) << output;
    EXPECT_NE(output.find("Tiles", skipped), std::string::npos) << output;
}

TEST_F(MosaicWrite, ItemsThatAreNoRegularFilesAreRefusedNamingTheirPath)
{
    ASSERT_TRUE(testsupport::writeGeoTiff(tiles + "/good.tif", {}));
    std::string output;
    ASSERT_EQ(write({insert(tiles)}, output), 0) << output;
    // A FIFO named as the raster fails the add, named, without blocking it;
    // among the files of a folder it is no raster file and is passed over.
    ASSERT_EQ(mkfifo((tiles + "/pipe.tif").c_str(), 0600), 0);
    output.clear();
    EXPECT_EQ(write({insert(tiles + "/pipe.tif")}, output), 1) << output;
    EXPECT_NE(output.find("402152"), std::string::npos) << output;
    EXPECT_NE(output.find("pipe.tif cannot be read: it is no regular file"), std::string::npos) << output;
    output.clear();
    EXPECT_EQ(write({insert(tiles)}, output), 0) << output;
    fs::remove(tiles + "/pipe.tif");
    // The one item turned into a FIFO fails the read with a numbered
    // message naming it.
    fs::remove(tiles + "/good.tif");
    ASSERT_EQ(mkfifo((tiles + "/good.tif").c_str(), 0600), 0);
    output.clear();
    EXPECT_TRUE(read(output).is_null()) << output;
    EXPECT_NE(output.find("402485"), std::string::npos) << output;
    EXPECT_NE(output.find("good.tif"), std::string::npos) << output;
    EXPECT_NE(output.find("no regular file"), std::string::npos) << output;
    EXPECT_EQ(output.find("NULL pointer"), std::string::npos) << output;
}

TEST_F(MosaicWrite, AMosaicTooLargeForAFeatureLineIsRefusedWithoutHoldingIt)
{
    // Metre cells near 16.5 E 36 N and a Swiss raster: at the finest cell
    // size the mosaic spans about a million cells each way.
    std::ofstream(mapping) << "GEODATABASE_FILE_MOSAIC_DATASET_DEF Tiles RASTER_TYPE \"Raster Dataset\"\n";
    ASSERT_TRUE(
        testsupport::writeGeoTiff(tiles + "/fine.tif", {20, 20, 1, 16.5, 36.02, 0.00001, 9, "EPSG:4326"}));
    ASSERT_TRUE(
        testsupport::writeGeoTiff(tiles + "/swiss.tif", {10, 10, 1, 2600000, 1200100, 10, 4, "EPSG:2056"}));
    std::string line = insert(tiles);
    line.replace(line.find("EPSG:32633"), 10, "EPSG:4326");
    std::string output;
    ASSERT_EQ(write({line}, output), 0) << output;
    output.clear();
    EXPECT_TRUE(read(output).is_null()) << output;
    EXPECT_NE(output.find("more than a feature line carries"), std::string::npos) << output;
    EXPECT_LT(maxResidentMegabytes(output), 1024) << output;
}

}  // namespace
