// A raster catalog of GeoTIFF files made by GDAL, each in a coordinate
// system of its own: created and filled through the engine, then read by
// the host driver through the plug-in, one raster feature per item with
// the item's own coordinate system, name and cells.
#include "drivenrun.h"
#include "rastertesting.h"
#include "rasterfiles.h"
#include "enginetesting.h"

#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <map>

using namespace dstest;
using rastertest::runDriver;
using testsupport::fromBase64;

namespace {

// The test writes one GeoTIFF per ItemFile and then holds the driver's answer against that same
// ItemFile, so one table serves as input and expectation. SetUp fixes the two paths first;
// makeCatalog must run next, because it creates the geodatabase that target names. After that,
// read runs the driver into a JSON-lines file and hands back the features keyed by basename. The
// engine and the driver share nothing but the geodatabase on disk.
struct ItemFile {
    const char* stem;
    testsupport::GeoTiff tiff;
    const char* coordinateSystem;  // as the reader names it
    uint32_t cellBytes;
};

class RasterCatalog : public ::testing::Test {
protected:
    void SetUp() override
    {
        files = dir.file("files");
        // The folder has to exist before makeCatalog writes the first file into it.
        fs::create_directory(files);
        // A path and nothing more at this point; makeCatalog creates the geodatabase under the
        // same name in the same directory.
        target = dir.file("scenes.gdb");
    }

    // The catalog Scenes with one item per file.
    void makeCatalog(const std::vector<ItemFile>& items)
    {
        // The engine's pointers are locals of this function, so they are gone when it returns and
        // before the driver is started on the same geodatabase.
        com::Ptr<IWorkspace> workspace = makeGeodatabase(dir.path(), "scenes.gdb");
        com::Ptr<IRasterWorkspaceEx> rasters(workspace);
        com::Ptr<IUnknown> catalog;
        // A failed ASSERT returns from this function alone, which is why it is void; the calling
        // test carries on to its own checks.
        ASSERT_EQ(
            rasters->CreateRasterCatalog(bstr(u"Scenes").get(), wgs84(), bstr(u"DEFAULTS").get(), &catalog),
            S_OK);
        com::Ptr<IDataset> dataset(catalog);
        ASSERT_TRUE(dataset);
        esriDatasetType type{};
        ASSERT_EQ(dataset->get_Type(&type), S_OK);
        EXPECT_EQ(type, esriDTRasterCatalog);
        for (const ItemFile& item : items) {
            const std::string path = files + "/" + item.stem + ".tif";
            ASSERT_TRUE(testsupport::writeGeoTiff(path, item.tiff)) << path;
            LONG oid = 0;
            // The item is given by path alone. The test later expects its Name to be the file's
            // stem, so north.tif has to arrive as north.
            ASSERT_EQ(rasters->AddRasterCatalogItem(bstr(u"Scenes").get(), bstr(u16(path)).get(), &oid), S_OK)
                << path << ": " << enginetest::narrow(enginetest::errorText());
            EXPECT_GT(oid, 0);
        }
        // The items' own datasets are the catalog's: no dataset beside it.
        com::Ptr<IEnumDataset> all;
        ASSERT_EQ(workspace->get_Datasets(esriDTAny, &all), S_OK);
        std::vector<esriDatasetType> listed;
        com::Ptr<IDataset> next;
        // Both conditions are needed to stop: a status other than S_OK ends the list, and so does
        // a null pointer that comes with S_OK.
        while (all->Next(&next) == S_OK && next) {
            next->get_Type(&type);
            listed.push_back(type);
            next = nullptr;
        }
        // Comparing whole vectors checks the count as well as the type, so a raster dataset left
        // behind by an added item would fail here.
        EXPECT_EQ(listed, std::vector<esriDatasetType>{esriDTRasterCatalog});
    }

    // Every feature read, by its basename.
    std::map<std::string, nlohmann::json> read(const std::string& format, std::string& output)
    {
        const std::string lines = dir.file("read.jsonl");
        std::map<std::string, nlohmann::json> features;
        // A failed run gives an empty map, which the caller's size check turns into a failure that
        // prints the driver's output.
        if (runDriver("read " + format + " " + target + " -o " + lines, output) != 0)
            return features;
        std::ifstream in(lines);
        for (std::string line; std::getline(in, line);) {
            // The last argument turns exceptions off: a line that is not JSON becomes a discarded
            // value, is_object is false for it and the line is skipped. Two features of one
            // basename would share a key, and the map would come out too small.
            nlohmann::json feature = nlohmann::json::parse(line, nullptr, false);
            if (feature.is_object())
                features[feature["attributes"].value("orx_basename", std::string())] = feature;
        }
        return features;
    }

    TempDir dir;
    std::string files, target;
};

TEST_F(RasterCatalog, EveryItemIsReadWithItsOwnCoordinateSystemNameAndCells)
{
    // The catalog itself is WGS 84, so north and swiss would fail if the catalog's system were
    // reported for its items. The cell sizes of 1, 2 and 4 bytes reach the three decodings below,
    // swiss has two bands, and geographic alone gives a nodata value.
    const std::vector<ItemFile> items = {
        {"north", {4, 3, 1, 500000, 4000030, 10, 7, "EPSG:32633", "Byte"}, "EPSG:32633", 1},
        {"geographic", {5, 5, 1, 16.5, 36.02, 0.001, 9, "EPSG:4326", "Int16", "-1"}, "EPSG:4326", 2},
        {"swiss", {2, 6, 2, 2600000, 1200060, 10, 3, "EPSG:2056", "Float32"}, "EPSG:2056", 4},
    };
    makeCatalog(items);
    std::string output;
    const std::map<std::string, nlohmann::json> features = read("GEODATABASE_FILE_RASTER_CATALOG", output);
    ASSERT_EQ(features.size(), items.size()) << output;
    for (const ItemFile& item : items) {
        SCOPED_TRACE(item.stem);
        // Checked before the lookup, since at throws for a missing key.
        ASSERT_EQ(features.count(item.stem), 1u) << output;
        const nlohmann::json& feature = features.at(item.stem);
        EXPECT_EQ(feature["feature_type"], "Scenes");
        EXPECT_EQ(feature["coordinate_system"], item.coordinateSystem);
        EXPECT_EQ(feature["attributes"]["Name"]["text"], item.stem);
        EXPECT_EQ(feature["attributes"]["geodb_type"], "geodb_raster");
        const nlohmann::json& raster = feature["geometry"];
        ASSERT_TRUE(raster.is_object()) << feature.dump().substr(0, 300);
        EXPECT_EQ(raster["columns"], item.tiff.columns);
        EXPECT_EQ(raster["rows"], item.tiff.rows);
        EXPECT_EQ(raster["origin"], nlohmann::json::array({item.tiff.left, item.tiff.top}));
        ASSERT_EQ(raster["bands"].size(), size_t(item.tiff.bands));
        for (const nlohmann::json& band : raster["bands"]) {
            const std::vector<uint8_t> cells = fromBase64(band["cells"]);
            // This must hold before the loop, which reads up to four bytes from each k. For swiss
            // it is 2 * 6 cells of 4 bytes, 48 in all.
            ASSERT_EQ(cells.size(), size_t(item.tiff.columns * item.tiff.rows) * item.cellBytes);
            for (size_t k = 0; k < cells.size(); k += item.cellBytes) {
                double value = 0;
                if (item.cellBytes == 1)
                    value = cells[k];
                else if (item.cellBytes == 2)
                    value = int16_t(cells[k] | (cells[k + 1] << 8));
                else {
                    float f = 0;
                    // The bytes are copied because a byte vector may not be read through a float
                    // pointer.
                    std::memcpy(&f, &cells[k], 4);
                    value = f;
                }
                // Exact comparison works here: the values 7, 9 and 3 are held without rounding in
                // their cell types.
                ASSERT_EQ(value, item.tiff.value) << k;
            }
            EXPECT_EQ(band.contains("nodata"), item.tiff.nodata != nullptr);
        }
    }
}

}  // namespace
