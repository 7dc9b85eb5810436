// Mosaic datasets as catalogs: rasters added from files and raster
// datasets become items with their footprints and cell sizes; the boundary,
// cell size ranges and overviews are worked out from the items; items are
// selected and deleted through the catalog.
#include "enginetesting.h"
#include "rasterfiles.h"

#include "arcobjects/engine/mosaicparameters.h"
#include "arcobjects/engine/rasterfile.h"
#include "arcobjects/gpgeoprocessor.h"
#include "arcobjects/geometrytopology.h"
#include "arcobjects/mosaicoperations.h"
#include "arcobjects/rastertype.h"
#include "arcobjects/raster.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

using namespace enginetest;

namespace {

// One catalog row copied into plain values by items(), so a test can still compare it after the
// cursor is gone or more rasters have been added. low and high hold LowPS and HighPS; the overview
// test selects the overview rows by category 2.
struct Item {
    std::u16string name;
    double xmin, ymin, xmax, ymax;
    double low, high;
    LONG category;
};

// Gives each test a new geodatabase with one empty mosaic dataset, Tiles, and a folder beside it
// for rasters. A test writes files with tiff(), brings them in with addFiles() and reads the
// resulting rows with items(). Adding returns its HRESULT instead of asserting it, since several
// tests expect a refusal.
class MosaicCatalogTest : public ::testing::Test {
protected:
    // The steps build on one another: the extension is found on the workspace, the mosaic dataset
    // is made by the extension, and the operations are asked of the mosaic dataset. A failed
    // ASSERT here keeps googletest from running the test body, so no test starts without a
    // dataset.
    void SetUp() override
    {
        workspace = createWorkspace(dir);
        com::Ptr<IMosaicWorkspaceExtensionHelper> helper =
            create<IMosaicWorkspaceExtensionHelper>(CLSID_MosaicWorkspaceExtensionHelper);
        ASSERT_EQ(helper->FindExtension(workspace, &extension), S_OK);
        com::Ptr<ISpatialReference> reference = create<ISpatialReference>(CLSID_UnknownCoordinateSystem);
        ASSERT_EQ(
            extension->CreateMosaicDataset(com::Bstr(u"Tiles").get(), reference, nullptr, nullptr, &mosaic),
            S_OK)
            << narrow(errorText());
        // A second interface of the same dataset, not a second dataset: what is added through
        // operations is what items() later finds through mosaic.
        operations = com::Ptr<IMosaicDatasetOperation>(mosaic);
        // The rasters get a folder of their own, apart from the geodatabase, so crawling it meets
        // only what the test put there.
        folder = dir.file("tiles");
        std::filesystem::create_directory(folder);
    }
    // Lets go from the dependent interfaces back to the workspace. dir is the first member
    // declared and so the last destroyed, which means its folder outlasts the objects working in
    // it.
    void TearDown() override
    {
        operations = nullptr;
        mosaic = nullptr;
        extension = nullptr;
        workspace = nullptr;
    }

    // The fields of spec are, in order: columns, rows, bands, left x, top y, cell size, cell
    // value, coordinate system, cell type and nodata value. The origin is the upper left corner,
    // so {4, 4, 1, 500000, 4000000, 10} reaches down to y 3999960. A failed write is reported, but
    // the ASSERT leaves just this helper and the test goes on.
    void tiff(const std::string& name, testsupport::GeoTiff spec)
    {
        ASSERT_TRUE(testsupport::writeGeoTiff(folder + "/" + name, spec));
    }

    // Looks the raster type up by name: a name object is given the type's name, and opening it
    // yields the type itself. Tests that change the type's templates fetch it here and pass the
    // same object to addFiles().
    com::Ptr<IRasterTypeObject> rasterType(const char16_t* name)
    {
        com::Ptr<IRasterTypeNameObject> typeName =
            create<IRasterTypeNameObject>(rastertypes::kRasterTypeNameClass);
        EXPECT_EQ(typeName->put_TypeName(com::Bstr(name).get()), S_OK);
        com::Ptr<IUnknown> opened;
        EXPECT_EQ(com::Ptr<IName>(typeName)->Open(&opened), S_OK);
        return com::Ptr<IRasterTypeObject>(opened);
    }

    // Path may be a folder or a single file. The result of the addition is returned as it comes,
    // because S_FALSE (nothing added), E_FAIL and E_INVALIDARG are answers the tests look for.
    // Without a type, "Raster Dataset" is used with its templates as they come.
    HRESULT addFiles(const std::string& path, LONG duplicates = esriDuplicateItemsAllow,
                     const char16_t* filter = u"*", IRasterTypeObject* type = nullptr)
    {
        com::Ptr<IFileCrawler> crawler = create<IFileCrawler>(CLSID_FileCrawler);
        // A path the crawler refuses ends the call before AddRasters is reached, so the error text
        // still tells about the path.
        if (HRESULT hr = crawler->put_Path(com::Bstr(u16(path)).get()); FAILED(hr))
            return hr;
        com::Ptr<IDataSourceCrawler>(crawler)->put_Filter(com::Bstr(filter).get());
        com::Ptr<IAddRastersParameters> parameters =
            create<IAddRastersParameters>(CLSID_AddRastersParameters);
        parameters->putref_Crawler(crawler);
        // Both branches are made Ptr<IUnknown>, as the conditional needs one common type for the
        // caller's raw pointer and the newly opened type.
        parameters->putref_RasterType(type ? com::Ptr<IUnknown>(type)
                                           : com::Ptr<IUnknown>(rasterType(u"Raster Dataset")));
        parameters->put_DuplicateItemsAction(duplicates);
        return operations->AddRasters(parameters, nullptr);
    }

    // Reads the rows in the order the cursor gives them, and tests rely on that order when they
    // take found[0] for a.tif. An empty where means no filter at all, so overview rows come back
    // beside the rasters once they have been defined.
    std::vector<Item> items(const std::u16string& where = u"")
    {
        com::Ptr<ITable> catalog;
        EXPECT_EQ(mosaic->get_Catalog(&catalog), S_OK);
        com::Ptr<ICursor> cursor;
        // The filter made by whereFilter is a temporary. It lives until the whole expression has
        // been evaluated, so the raw pointer taken from it is still good while Search runs.
        EXPECT_EQ(catalog->Search(where.empty() ? nullptr : whereFilter(where).GetInterfacePtr(),
                                  VARIANT_FALSE, &cursor),
                  S_OK);
        std::vector<Item> out;
        com::Ptr<IRow> row;
        // Captures row by reference and therefore reads whichever row the loop has reached. Fields
        // are found by name for every value, so their order in the catalog does not matter.
        const auto value = [&](const char16_t* name) {
            LONG index = -1;
            catalog->FindField(com::Bstr(name).get(), &index);
            com::Variant v;
            row->get_Value(index, v.out());
            return v;
        };
        while (cursor->NextRow(&row) == S_OK) {
            Item item{};
            // The text is copied into the item before the temporary variant that holds it is
            // destroyed at the end of the statement.
            item.name = value(u"Name").bstrVal;
            item.low = value(u"LowPS").dblVal;
            item.high = value(u"HighPS").dblVal;
            item.category = value(u"Category").lVal;
            com::Ptr<IEnvelope> box;
            // The footprint is taken as the box around the row's shape, not from a field, so a
            // wrong shape shows up in the expected coordinates.
            com::Ptr<IFeature>(row)->get_Extent(&box);
            box->QueryCoords(&item.xmin, &item.ymin, &item.xmax, &item.ymax);
            out.push_back(item);
        }
        return out;
    }

    TempDir dir;
    std::string folder;
    com::Ptr<IWorkspace> workspace;
    com::Ptr<IMosaicWorkspaceExtension> extension;
    com::Ptr<IMosaicDataset> mosaic;
    com::Ptr<IMosaicDatasetOperation> operations;
};

TEST_F(MosaicCatalogTest, FilesOfAFolderBecomeItemsWithTheirFootprintsAndCellSizes)
{
    // Both rasters are 40 units wide and high: a has 4 cells of 10, b has 2 cells of 20 and starts
    // where a ends. So a ends at x 500040, b at 500080, and both reach down to y 3999960.
    tiff("a.tif", {4, 4, 1, 500000, 4000000, 10});
    tiff("b.tif", {2, 2, 3, 500040, 4000000, 20});
    // The filter "*" matches this file too. It has to be passed over silently, unlike a damaged
    // .tif, which makes the whole addition fail.
    std::ofstream(folder + "/notes.txt") << "not a raster";
    ASSERT_EQ(addFiles(folder), S_OK) << narrow(errorText());
    const std::vector<Item> found = items();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].name, u"a");
    EXPECT_DOUBLE_EQ(found[0].xmin, 500000);
    EXPECT_DOUBLE_EQ(found[0].ymin, 3999960);
    EXPECT_DOUBLE_EQ(found[0].xmax, 500040);
    EXPECT_DOUBLE_EQ(found[0].low, 10);
    EXPECT_EQ(found[1].name, u"b");
    EXPECT_DOUBLE_EQ(found[1].xmax, 500080);
    EXPECT_DOUBLE_EQ(found[1].low, 20);
    com::Ptr<IEnvelope> extent;
    ASSERT_EQ(com::Ptr<IGeoDataset>(mosaic)->get_Extent(&extent), S_OK);
    double x0, y0, x1, y1;
    extent->QueryCoords(&x0, &y0, &x1, &y1);
    // The dataset's extent is the union of the two footprints: a gives the left edge, b the right
    // one.
    EXPECT_EQ((std::vector<double>{x0, y0, x1, y1}), (std::vector<double>{500000, 3999960, 500080, 4000000}));
}

TEST_F(MosaicCatalogTest, DuplicatesAreAllowedExcludedOrOverwritten)
{
    tiff("a.tif", {});
    ASSERT_EQ(addFiles(folder), S_OK);
    // S_FALSE tells that the call succeeded but added nothing, the one raster found being in the
    // catalog already.
    EXPECT_EQ(addFiles(folder, esriDuplicateItemsExclude), S_FALSE);
    EXPECT_EQ(items().size(), 1u);
    // Overwriting replaces the row, so the count stays at 1. Allowing comes last because it leaves
    // two rows for the same file, which would blur the counts of the other two actions.
    EXPECT_EQ(addFiles(folder, esriDuplicateItemsOverwrite), S_OK);
    EXPECT_EQ(items().size(), 1u);
    EXPECT_EQ(addFiles(folder, esriDuplicateItemsAllow), S_OK);
    EXPECT_EQ(items().size(), 2u);
}

TEST_F(MosaicCatalogTest, AnUnreadableRasterAddsNothingAndSaysWhich)
{
    tiff("a.tif", {});
    std::ofstream(folder + "/broken.tif") << "no tiff at all";
    // The addition is all or nothing: a.tif is readable, yet it must not stay in the catalog once
    // broken.tif has failed.
    EXPECT_EQ(addFiles(folder), E_FAIL);
    EXPECT_NE(errorText().find(u"broken.tif cannot be read"), std::u16string::npos);
    EXPECT_TRUE(items().empty());
    // A path that is not there is a wrong argument, told apart from a file that is there but
    // cannot be read.
    EXPECT_EQ(addFiles(folder + "/missing.tif"), E_INVALIDARG);
    EXPECT_NE(errorText().find(u"does not exist"), std::u16string::npos);
}

TEST_F(MosaicCatalogTest, LinksOutOfTheNamedFolderAreNotFollowed)
{
    const std::string outside = dir.file("outside");
    std::filesystem::create_directory(outside);
    ASSERT_TRUE(testsupport::writeGeoTiff(outside + "/secret.tif", {}));
    tiff("a.tif", {});
    std::filesystem::create_symlink(outside + "/secret.tif", folder + "/link.tif");
    // This link leads to a file within the folder and must give an item, named after the link. It
    // shows that links are judged by where they lead and not refused as such.
    std::filesystem::create_symlink(folder + "/a.tif", folder + "/inside.tif");
    // The same rule for a folder: if this link were followed, an item named secret could turn up
    // in the list below.
    std::filesystem::create_directory_symlink(outside, folder + "/more");
    ASSERT_EQ(addFiles(folder), S_OK);
    std::vector<std::u16string> names;
    for (const Item& item : items())
        names.push_back(item.name);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"a", u"inside"}));
}

TEST_F(MosaicCatalogTest, TheFilterAndTheTemplatesChooseTheItems)
{
    tiff("north.tif", {4, 4, 2});
    tiff("south.tif", {});
    com::Ptr<IRasterTypeObject> type = rasterType(u"Raster Dataset");
    com::Ptr<IRasterTypeTemplateList> templates;
    ASSERT_EQ(type->get_Templates(&templates), S_OK);
    com::Ptr<IRasterTypeTemplate> byBand;
    // Element 1 of the list is the template that gives an item per band. It is switched on here,
    // and the type has to be handed to addFiles() for that to count, since the default type is
    // opened anew there.
    ASSERT_EQ(templates->get_Element(1, &byBand), S_OK);
    EXPECT_EQ(byBand->put_Enabled(VARIANT_TRUE), S_OK);
    // The filter is written in capitals while the file is named north.tif, so matching must ignore
    // case. South.tif is left out by it.
    ASSERT_EQ(addFiles(folder, esriDuplicateItemsAllow, u"NOR*", type), S_OK);
    std::vector<std::u16string> names;
    for (const Item& item : items())
        names.push_back(item.name);
    // The whole raster comes first, then one item for each of its two bands, with _b1 and _b2
    // added to the name.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"north", u"north_b1", u"north_b2"}));
    EXPECT_EQ(addFiles(folder, esriDuplicateItemsAllow, u"west*"), S_FALSE);
}

TEST_F(MosaicCatalogTest, RangesBoundaryAndOverviewsFollowTheItems)
{
    // a covers x 0 to 10240 and y 0 to 40; b covers x 10230 to 10250 and y 30 to 50. They share a
    // corner of 10 by 10 units, which the boundary must count once: 409600 + 400 - 100 = 409900.
    tiff("a.tif", {1024, 4, 1, 0, 40, 10});
    tiff("b.tif", {4, 4, 1, 10230, 50, 5});
    ASSERT_EQ(addFiles(folder), S_OK);
    ASSERT_EQ(operations->CalculateCellSizeRanges(create<IUnknown>(CLSID_CalculateCellSizeRangesParameters),
                                                  nullptr),
              S_OK);
    const std::vector<Item> ranged = items();
    EXPECT_DOUBLE_EQ(ranged[0].high, 40);  // 1024 cells across: two halvings to 256
    // With 4 cells across, b is already below 256, so no halving takes place and its range ends at
    // its own cell size.
    EXPECT_DOUBLE_EQ(ranged[1].high, 5);
    com::Ptr<IBuildBoundaryParameters> boundary =
        create<IBuildBoundaryParameters>(CLSID_BuildBoundaryParameters);
    // The boundary is to be replaced by one worked out from the items, not joined to what the
    // dataset has.
    boundary->put_AppendToExistingBoundary(VARIANT_FALSE);
    ASSERT_EQ(operations->BuildBoundary(boundary, nullptr), S_OK) << narrow(errorText());
    com::Ptr<IUnknown> shape;
    ASSERT_EQ(operations->get_OverviewGeometry(&shape), S_OK);
    double area = 0;
    ASSERT_EQ(com::Ptr<IArea>(shape)->get_Area(&area), S_OK);
    EXPECT_DOUBLE_EQ(area, 10240 * 40 + 20 * 20 - 10 * 10);  // b overlaps a's corner
    com::Ptr<IOverviewTileParameters> tiles =
        create<IOverviewTileParameters>(CLSID_DefineOverviewsParameters);
    // Each level's cells are twice as large as those of the level before, starting from a's 10 and
    // not b's 5: 20, 40, 80. Levels are added until the whole width fits one tile of 256 columns.
    tiles->put_Factor(2);
    tiles->put_TileColumns(256);
    ASSERT_EQ(operations->DefineOverviews(tiles, nullptr), S_OK) << narrow(errorText());
    LONG levels = 0;
    // The parameters also carry an answer back: DefineOverviews leaves the number of levels in the
    // object it was given.
    tiles->get_LevelCount(&levels);
    EXPECT_EQ(levels, 3);  // 10250 units across: 257 cells of 40 do not fit a tile, 129 of 80 do
    // Overviews are rows of the same catalog, told from the added rasters by their category. Here
    // there is one row for each of the three levels, finest first.
    const std::vector<Item> overviews = items(u"Category = 2");
    ASSERT_EQ(overviews.size(), 3u);
    EXPECT_DOUBLE_EQ(overviews[0].low, 20);
    EXPECT_DOUBLE_EQ(overviews[2].low, 80);
    // The coarsest overview still ends where b does, although 129 cells of 80 would reach on to
    // 10320.
    EXPECT_DOUBLE_EQ(overviews[2].xmax, 10250);
}

TEST_F(MosaicCatalogTest, GeneratedOverviewsAreImagesOfTheItemsAtTheirCellSize)
{
    // Two tiles side by side with a gap of one coarse cell between.
    tiff("a.tif", {8, 4, 1, 0, 40, 10, 1});
    tiff("b.tif", {4, 4, 1, 100, 40, 10, 2});
    ASSERT_EQ(addFiles(folder), S_OK);
    com::Ptr<IOverviewTileParameters> tiles =
        create<IOverviewTileParameters>(CLSID_DefineOverviewsParameters);
    // With cells of 20, the extent of 140 units takes 7 columns, more than the 4 a tile holds. The
    // first level's image is nevertheless one file of 7 columns, as checked below, so the tile
    // size does not cut it up.
    tiles->put_Factor(2);
    tiles->put_TileColumns(4);
    ASSERT_EQ(operations->DefineOverviews(tiles, nullptr), S_OK) << narrow(errorText());
    com::Ptr<IGenerateOverviewsParameters> generate =
        create<IGenerateOverviewsParameters>(CLSID_GenerateOverviewsParameters);
    // DefineOverviews puts rows into the catalog; the image files come from this separate step,
    // which therefore has to follow it.
    generate->put_GenerateMissingImages(VARIANT_TRUE);
    ASSERT_EQ(operations->GenerateOverviews(generate, nullptr), S_OK) << narrow(errorText());

    const std::string image = dir.file("test.gdb") + "/Tiles.Overviews/Overview_L1.tif";
    std::string why;
    // The file is opened by the engine's own reader, past the mosaic dataset, so the check is of
    // what was written to disk. A failure gives null, with the reason in why.
    std::unique_ptr<aoengine::RasterFile> file = aoengine::RasterFile::open(image, why);
    ASSERT_TRUE(file) << why;
    const aoengine::RasterFileInfo& info = file->info();
    EXPECT_EQ((std::vector<double>{double(info.columns), double(info.rows), info.originX, info.originY,
                                   info.cellX}),
              (std::vector<double>{7, 2, 0, 40, 20}));
    std::vector<double> cells;
    ASSERT_TRUE(file->read(0, 0, 0, 7, 1, cells, why)) << why;
    // The image must name a nodata value before it is dereferenced, as the gap is compared with
    // it.
    ASSERT_TRUE(file->nodata(0));
    const double nodata = *file->nodata(0);
    // Cells of 20 over the first row: a spans 80 units and gives four, the gap from 80 to 100
    // gives one, and b's 40 units give two.
    EXPECT_EQ(cells, (std::vector<double>{1, 1, 1, 1, nodata, 2, 2}));

    // The images go with the dataset.
    ASSERT_EQ(com::Ptr<IDataset>(mosaic)->Delete(), S_OK) << narrow(errorText());
    EXPECT_FALSE(std::filesystem::exists(dir.file("test.gdb") + "/Tiles.Overviews"));
}

TEST_F(MosaicCatalogTest, SelectedItemsAreDeletedThroughTheirRows)
{
    tiff("a.tif", {});
    tiff("b.tif", {4, 4, 1, 4, 4});
    ASSERT_EQ(addFiles(folder), S_OK);
    com::Ptr<ISelectionParameters> selection = create<ISelectionParameters>(CLSID_SelectionParameters);
    // The selection holds a's row alone, so the second NextRow must answer S_FALSE even after that
    // row has been deleted from under the cursor.
    selection->putref_QueryFilter(whereFilter(u"Name = 'a'"));
    com::Ptr<ICursor> cursor;
    ASSERT_EQ(operations->SelectCatalogItems(selection, nullptr, &cursor), S_OK);
    com::Ptr<IRow> row;
    ASSERT_EQ(cursor->NextRow(&row), S_OK);
    // Deleting goes through the row the cursor handed out, with no call on the mosaic dataset, and
    // the catalog must show it.
    ASSERT_EQ(row->Delete(), S_OK);
    EXPECT_EQ(cursor->NextRow(&row), S_FALSE);
    const std::vector<Item> left = items();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].name, u"b");
}

TEST_F(MosaicCatalogTest, ItsClassesBelongToTheMosaicDatasetAndAreNotListedBesideIt)
{
    // Gathers the names from both ways of listing, the name objects and the opened datasets, into
    // one list. A dataset that both report correctly therefore appears twice.
    const auto listed = [&](esriDatasetType type) {
        com::Ptr<IEnumDatasetName> names;
        EXPECT_EQ(workspace->get_DatasetNames(type, &names), S_OK);
        std::vector<std::u16string> out;
        com::Ptr<IDatasetName> name;
        // The loop also ends on a missing enumerator or an empty element, so a type with no
        // datasets simply adds nothing.
        while (names && names->Next(&name) == S_OK && name) {
            com::Bstr text;
            name->get_Name(text.out());
            out.emplace_back(text.view());
        }
        com::Ptr<IEnumDataset> datasets;
        EXPECT_EQ(workspace->get_Datasets(type, &datasets), S_OK);
        com::Ptr<IDataset> dataset;
        while (datasets && datasets->Next(&dataset) == S_OK && dataset) {
            com::Bstr text;
            dataset->get_Name(text.out());
            out.emplace_back(text.view());
        }
        return out;
    };
    // Tiles once from each enumeration, and nothing else: the classes that store its catalog would
    // show up here if they were listed.
    EXPECT_EQ(listed(esriDTAny), (std::vector<std::u16string>{u"Tiles", u"Tiles"}));
    EXPECT_TRUE(listed(esriDTFeatureClass).empty());
    com::Ptr<IFeatureClass> catalog;
    // Being left out of the lists does not hide the catalog class: it still opens under its name.
    EXPECT_EQ(
        com::Ptr<IFeatureWorkspace>(workspace)->OpenFeatureClass(com::Bstr(u"AMD_Tiles_CAT").get(), &catalog),
        S_OK);
}

// Each item of the catalog is a raster catalog item whose raster is its
// file, or the one band of the file the item shows, with the file's
// coordinate system; an item whose file is gone says so.  The mosaic
// dataset's name tells that it refers to no other's items.
TEST_F(MosaicCatalogTest, ItemsAreRasterCatalogItemsOverTheirFiles)
{
    // Two bands of Int16 cells, all 7, with nodata -1. With the band template enabled, this one
    // file gives three items: the whole raster and each band.
    tiff("north.tif", {4, 3, 2, 500000, 4000030, 10, 7, "EPSG:32633", "Int16", "-1"});
    com::Ptr<IRasterTypeObject> type = rasterType(u"Raster Dataset");
    com::Ptr<IRasterTypeTemplateList> templates;
    ASSERT_EQ(type->get_Templates(&templates), S_OK);
    com::Ptr<IRasterTypeTemplate> byBand;
    ASSERT_EQ(templates->get_Element(1, &byBand), S_OK);
    ASSERT_EQ(byBand->put_Enabled(VARIANT_TRUE), S_OK);
    ASSERT_EQ(addFiles(folder, esriDuplicateItemsAllow, u"*", type), S_OK) << narrow(errorText());
    com::Ptr<ITable> catalog;
    ASSERT_EQ(mosaic->get_Catalog(&catalog), S_OK);
    esriDatasetType shown{};
    // The catalog comes as a table, but asked as a dataset it must call itself a raster catalog.
    ASSERT_EQ(com::Ptr<IDataset>(catalog)->get_Type(&shown), S_OK);
    EXPECT_EQ(shown, esriDTRasterCatalog);
    com::Ptr<ICursor> cursor;
    ASSERT_EQ(catalog->Search(nullptr, VARIANT_FALSE, &cursor), S_OK);
    std::vector<LONG> bands;
    com::Ptr<IRow> row;
    while (cursor->NextRow(&row) == S_OK && row) {
        com::Ptr<IRasterCatalogItem> item(row);
        ASSERT_TRUE(item);
        com::Ptr<IRasterDataset> raster;
        ASSERT_EQ(item->get_RasterDataset(&raster), S_OK) << narrow(errorText());
        LONG count = 0;
        ASSERT_EQ(com::Ptr<IRasterBandCollection>(raster)->get_Count(&count), S_OK);
        bands.push_back(count);
        // The raster is unmanaged: its cells stay in the file outside the geodatabase, which is
        // why removing the file further down breaks the item.
        EXPECT_TRUE(com::Ptr<IUnmanagedRasterDataset>(raster));
        com::Ptr<ISpatialReference> reference;
        ASSERT_EQ(com::Ptr<IGeoDataset>(raster)->get_SpatialReference(&reference), S_OK);
        com::Bstr system;
        ASSERT_EQ(reference->get_Name(system.out()), S_OK);
        // The mosaic dataset was made with an unknown coordinate system, so this name can only
        // have come from the file.
        EXPECT_NE(system.str().find(u"UTM_Zone_33N"), std::u16string::npos) << narrow(system.str());
        com::Ptr<IRasterBand> band;
        ASSERT_EQ(com::Ptr<IRasterBandCollection>(raster)->Item(0, &band), S_OK);
        com::Variant nodata;
        ASSERT_EQ(com::Ptr<IRasterProps>(band)->get_NoDataValue(nodata.out()), S_OK);
        // The variant's type has to follow the cells' type, Int16, or reading iVal would make no
        // sense.
        EXPECT_EQ(nodata.vt, VT_I2);
        EXPECT_EQ(nodata.iVal, -1);
        com::Ptr<IPnt> size = create<IPnt>(CLSID_Pnt), origin = create<IPnt>(CLSID_Pnt);
        // The block is one column wider than the raster's four, so reading must fill cells that
        // lie beyond the file.
        size->SetCoords(5, 3);
        origin->SetCoords(0, 0);
        com::Ptr<IPixelBlock> block;
        ASSERT_EQ(com::Ptr<IRawPixels>(band)->CreatePixelBlock(size, &block), S_OK);
        ASSERT_EQ(com::Ptr<IRawPixels>(band)->Read(origin, block), S_OK);
        com::Variant cells, mask;
        com::Ptr<IPixelBlock3>(block)->get_PixelDataByRef(0, cells.out());
        com::Ptr<IPixelBlock3>(block)->get_NoDataMaskByRef(0, mask.out());
        // The array may come by reference or directly; the flag decides which member of the union
        // may be read.
        const auto arrayOf = [](const VARIANT& v) { return (v.vt & VT_BYREF) ? *v.pparray : v.parray; };
        const auto* values = static_cast<const int16_t*>(arrayOf(cells)->pvData);
        const auto* bits = static_cast<const uint8_t*>(arrayOf(mask)->pvData);
        for (int k = 0; k < 15; ++k) {
            const bool inside = k % 5 < 4;  // the fifth column lies beyond the file
            EXPECT_EQ(values[k], inside ? 7 : -1) << k;
            // The mask has one bit per cell, highest bit first, and rows follow one another
            // without padding. Cell 9, the last of the second row, is bit 6 of byte 1, and it must
            // be 0, as 1 stands for a cell with data.
            EXPECT_EQ((bits[k / 8] >> (7 - k % 8)) & 1, inside ? 1 : 0) << k;
        }
    }
    // The whole raster shows both bands, the two band items one each.
    EXPECT_EQ(bands, (std::vector<LONG>{2, 1, 1}));

    // The row stays in the catalog when its file goes. Searching and stepping to it still work;
    // the failure comes when its raster is asked for.
    std::filesystem::remove(folder + "/north.tif");
    ASSERT_EQ(catalog->Search(nullptr, VARIANT_FALSE, &cursor), S_OK);
    ASSERT_EQ(cursor->NextRow(&row), S_OK);
    com::Ptr<IRasterDataset> gone;
    EXPECT_EQ(com::Ptr<IRasterCatalogItem>(row)->get_RasterDataset(&gone), E_FAIL);
    EXPECT_NE(errorText().find(u"north.tif cannot be read: it does not exist"), std::u16string::npos)
        << narrow(errorText());

    com::Ptr<IEnumDatasetName> names;
    ASSERT_EQ(workspace->get_DatasetNames(esriDTMosaicDataset, &names), S_OK);
    com::Ptr<IDatasetName> name;
    ASSERT_EQ(names->Next(&name), S_OK);
    com::Ptr<IMosaicDatasetName> mosaicName(name);
    ASSERT_TRUE(mosaicName);
    // Starts out as the wrong answer, so a call that leaves it untouched fails the test.
    VARIANT_BOOL referenced = VARIANT_TRUE;
    ASSERT_EQ(mosaicName->get_IsReferenced(&referenced), S_OK);
    EXPECT_EQ(referenced, VARIANT_FALSE);
}

TEST_F(MosaicCatalogTest, DroppingTheMosaicDatasetDropsItsCatalog)
{
    // The class name used below is the one another test opens while Tiles exists, so failing to
    // open it here comes from the deletion.
    ASSERT_EQ(com::Ptr<IDataset>(mosaic)->Delete(), S_OK) << narrow(errorText());
    com::Ptr<IFeatureClass> catalog;
    EXPECT_EQ(
        com::Ptr<IFeatureWorkspace>(workspace)->OpenFeatureClass(com::Bstr(u"AMD_Tiles_CAT").get(), &catalog),
        HRESULT(0x80040351u));
}

TEST_F(MosaicCatalogTest, TheAddRastersToolAddsFilesAndTablesOfRasterPaths)
{
    tiff("a.tif", {});
    com::Ptr<IGeoProcessor> gp = create<IGeoProcessor>(CLSID_GeoProcessor);
    // Runs the tool as a script would, with text arguments, and returns its result with its
    // messages joined. The arguments are taken by position, so a new one must go in its proper
    // place; "#" leaves a parameter at its default.
    const auto run = [&](std::u16string target, std::u16string type, std::u16string input) {
        com::Ptr<IVariantArray> arguments = create<IVariantArray>(CLSID_VarArray);
        for (const std::u16string& value :
             {target, type, input, std::u16string(u"NO_CELL_SIZES"), std::u16string(u"NO_BOUNDARY"),
              std::u16string(u"NO_OVERVIEWS"), std::u16string(u"-1"), std::u16string(u"#"),
              std::u16string(u"#"), std::u16string(), std::u16string(u"Category=1"),
              std::u16string(u"NO_SUBFOLDERS"), std::u16string(u"EXCLUDE_DUPLICATES")})
            arguments->Add(com::Variant(std::u16string_view(value)));
        com::Ptr<IGeoProcessorResult> result;
        const HRESULT hr = gp->Execute(com::Bstr(u"AddRastersToMosaicDataset_management").get(), arguments,
                                       nullptr, &result);
        std::u16string said;
        LONG count = 0;
        // The messages are gathered whether or not the run failed, because the refused run below
        // is judged by them.
        result->get_MessageCount(&count);
        for (LONG i = 0; i < count; ++i) {
            com::Bstr message;
            result->GetMessage(i, message.out());
            said += message.str() + u"\n";
        }
        return std::pair{hr, said};
    };
    const std::u16string gdb = u16(dir.file("test.gdb"));
    auto [added, log] = run(gdb + u"\\Tiles", u"Raster Dataset", u16(folder));
    EXPECT_EQ(added, S_OK) << narrow(log);
    // The tool was given the dataset as a path, yet its work must be visible through the interface
    // the fixture already holds.
    EXPECT_EQ(items().size(), 1u);
    // The catalog of one mosaic dataset is a table of raster paths for another.
    com::Ptr<IMosaicDataset> second;
    ASSERT_EQ(extension->CreateMosaicDataset(com::Bstr(u"Copy").get(),
                                             create<ISpatialReference>(CLSID_UnknownCoordinateSystem),
                                             nullptr, nullptr, &second),
              S_OK);
    // The rows of Tiles' catalog serve as input, narrowed by the Category=1 argument. The single
    // row leads to a.tif, and so Copy gets one item.
    auto [copied, copyLog] = run(gdb + u"\\Copy", u"Table", gdb + u"\\AMD_Tiles_CAT");
    EXPECT_EQ(copied, S_OK) << narrow(copyLog);
    com::Ptr<ITable> copyCatalog;
    // items() reads Tiles, so Copy's catalog is counted directly.
    ASSERT_EQ(second->get_Catalog(&copyCatalog), S_OK);
    LONG rows = 0;
    copyCatalog->RowCount(nullptr, &rows);
    EXPECT_EQ(rows, 1);
    // Nothing by that name was made in the geodatabase. The error number is looked for in the
    // messages, since E_FAIL alone would not tell why the tool refused.
    auto [refused, refusal] = run(gdb + u"\\Tiles", u"Raster Dataset", gdb + u"\\Nothing");
    EXPECT_EQ(refused, E_FAIL);
    EXPECT_NE(refusal.find(u"ERROR 000732"), std::u16string::npos) << narrow(refusal);
}

// Read as a raster, the mosaic shows its items through its function.
class MosaicReadTest : public MosaicCatalogTest {
protected:
    // The cells of band 0 from (row, column) on, nodata cells as NAN.
    std::vector<double> cells(LONG rows, LONG columns, LONG row = 0, LONG column = 0,
                              HRESULT* result = nullptr)
    {
        com::Ptr<IRasterBand> band;
        EXPECT_EQ(com::Ptr<IRasterBandCollection>(mosaic)->Item(0, &band), S_OK) << narrow(errorText());
        com::Ptr<IRawPixels> pixels(band);
        com::Ptr<IPnt> size = create<IPnt>(CLSID_Pnt), at = create<IPnt>(CLSID_Pnt);
        size->SetCoords(columns, rows);
        at->SetCoords(column, row);
        com::Ptr<IPixelBlock> block;
        // Every failure here gives an empty vector, so callers check the size before they index
        // into it.
        if (!pixels || pixels->CreatePixelBlock(size, &block) != S_OK)
            return {};
        const HRESULT hr = pixels->Read(at, block);
        // Handed out before the failure check, so a test can see why the vector is empty. When the
        // block cannot be made, it is not set.
        if (result)
            *result = hr;
        if (FAILED(hr))
            return {};
        com::Ptr<IPixelBlock3> planes(block);
        rstPixelType type = PT_UNKNOWN;
        // The type tells how wide a cell is in the block's data, which is walked as bytes below.
        planes->get_PixelType(0, &type);
        com::Variant data, mask;
        planes->get_PixelData(0, data.out());
        planes->get_NoDataMask(0, mask.out());
        const auto* bytes = static_cast<const uint8_t*>(data.parray->pvData);
        const auto* bits = static_cast<const uint8_t*>(mask.parray->pvData);
        std::vector<double> out;
        for (LONG k = 0; k < rows * columns; ++k) {
            // A cell is taken as one byte unless the block is PT_SHORT, which suits the tiles
            // these tests write. Tiles of another type would need a branch of their own.
            double value = bytes[k];
            if (type == PT_SHORT) {
                int16_t wide;
                // Copied bytewise because the data is held as bytes: cell k starts at byte 2k, and
                // reading it through a cast pointer would depend on alignment.
                std::memcpy(&wide, bytes + 2 * k, 2);
                value = wide;
            }
            // Highest bit first, rows without padding: cell 9 is bit 6 of byte 1. A 0 bit becomes
            // NAN whatever value the cell holds.
            out.push_back((bits[k / 8] >> (7 - k % 8)) & 1 ? value : NAN);
        }
        return out;
    }

    // The function the mosaic dataset reads through. Settings made on it show in the next cells()
    // call without being handed back to the dataset.
    com::Ptr<IMosaicFunction> function()
    {
        com::Ptr<IMosaicFunction> made;
        EXPECT_EQ(mosaic->get_MosaicFunction(&made), S_OK) << narrow(errorText());
        return made;
    }
};

// Cells a .. d of the first row: a only, a over b, b over c, c only.
struct RuleCase {
    const char* name;
    // Method and combine are the raw numbers given to put_MosaicMethod and put_MosaicOperatorType;
    // the case's name says what the pair is to do.
    LONG method;
    LONG combine;
    bool ascending;
    const char16_t* orderField;
    double orderBase;
    const char16_t* locked;
    // One expected value for each of the four stretches of the first row, NAN where nodata should
    // show.
    std::vector<double> cells;
};

TEST_F(MosaicReadTest, TheRuleOrdersTheItemsAndCombinesWhereTheyOverlap)
{
    // a, b and c overlap in turn; c has cells twice as large.
    tiff("a.tif", {4, 4, 1, 0, 40, 10, 10});
    // In x, a covers 0 to 40, b 20 to 60 and c 40 to 80. This splits the row into four stretches
    // of 20 units: a alone, a with b, b with c, c alone.
    tiff("b.tif", {4, 4, 1, 20, 40, 10, 20});
    tiff("c.tif", {2, 2, 1, 40, 40, 20, 30});
    ASSERT_EQ(addFiles(folder), S_OK) << narrow(errorText());
    LONG bands = 0;
    ASSERT_EQ(com::Ptr<IRasterBandCollection>(mosaic)->get_Count(&bands), S_OK);
    EXPECT_EQ(bands, 1);
    com::Ptr<IRasterBand> band;
    ASSERT_EQ(com::Ptr<IRasterBandCollection>(mosaic)->Item(0, &band), S_OK);
    LONG width = 0, height = 0;
    com::Ptr<IRasterProps>(band)->get_Width(&width);
    com::Ptr<IRasterProps>(band)->get_Height(&height);
    EXPECT_EQ(width, 8);  // the finest cells over the items' extent
    EXPECT_EQ(height, 4);
    const double nodata = NAN;
    // Sum gives 10 + 20 = 30 and 20 + 30 = 50 in the overlaps, mean gives 15 and 25. The row's
    // centre is x 40, b's own, so "closest" puts b on top in both. By OBJECTID with base 3, c is
    // nearest, then b, then a; descending turns that round. Locking "3, 1" leaves b out and ranks
    // c above a, though those two do not overlap.
    const RuleCase cases[] = {
        {"none first", 0, 1, true, u"", 0, u"", {10, 10, 20, 30}},
        {"none descending", 0, 1, false, u"", 0, u"", {10, 20, 30, 30}},
        {"last", 0, 2, true, u"", 0, u"", {10, 20, 30, 30}},
        {"min", 0, 3, true, u"", 0, u"", {10, 10, 20, 30}},
        {"max", 0, 4, true, u"", 0, u"", {10, 20, 30, 30}},
        {"mean", 0, 5, true, u"", 0, u"", {10, 15, 25, 30}},
        {"sum", 0, 7, true, u"", 0, u"", {10, 30, 50, 30}},
        {"closest to the centre", 1, 1, true, u"", 0, u"", {10, 20, 20, 30}},
        {"north-west", 6, 1, true, u"", 0, u"", {10, 10, 20, 30}},
        {"by attribute", 4, 1, true, u"OBJECTID", 3, u"", {10, 20, 30, 30}},
        {"by attribute descending", 4, 1, false, u"OBJECTID", 3, u"", {10, 10, 20, 30}},
        {"lock raster", 5, 1, true, u"", 0, u"3, 1", {10, 10, 30, 30}},
        {"lock one", 5, 1, true, u"", 0, u"2", {nodata, 20, 20, nodata}},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The settings live on in the mosaic's function, so each case sets all six and inherits
        // nothing from the one before.
        com::Ptr<IMosaicFunction> rule = function();
        com::Variant base(c.orderBase);
        ASSERT_EQ(rule->put_OrderByBaseValue(base), S_OK);
        ASSERT_EQ(rule->put_OrderByFieldName(com::Bstr(c.orderField).get()), S_OK);
        ASSERT_EQ(rule->put_LockRasterID(com::Bstr(c.locked).get()), S_OK);
        ASSERT_EQ(rule->put_MosaicMethod(c.method), S_OK);
        ASSERT_EQ(rule->put_MosaicOperatorType(c.combine), S_OK);
        ASSERT_EQ(rule->put_Ascending(c.ascending ? VARIANT_TRUE : VARIANT_FALSE), S_OK);
        const std::vector<double> row = cells(1, 8);
        ASSERT_EQ(row.size(), 8u);
        // The stretches are 20 units wide and the cells 10, so every second cell, starting with
        // the first, stands for one stretch.
        const std::vector<double> picked{row[0], row[2], row[4], row[6]};
        for (size_t k = 0; k < 4; ++k)
            if (std::isnan(c.cells[k]))
                EXPECT_TRUE(std::isnan(picked[k])) << k;
            else
                EXPECT_EQ(picked[k], c.cells[k]) << k;
    }
}

TEST_F(MosaicReadTest, TheFunctionRefusesWhatTheMosaicCannotDo)
{
    // No rasters are needed: the values are refused as they are set, not at the next read.
    com::Ptr<IMosaicFunction> rule = function();
    EXPECT_EQ(rule->put_MosaicMethod(7), E_NOTIMPL);  // no seamlines are built
    EXPECT_EQ(rule->put_MosaicMethod(2), E_INVALIDARG);
    EXPECT_EQ(rule->put_MosaicOperatorType(8), E_INVALIDARG);
    // The locked items must be numbers with none left out between commas. A blank after the comma
    // is fine, as the "3, 1" of the rule test shows.
    EXPECT_EQ(rule->put_LockRasterID(com::Bstr(u"1,x").get()), E_INVALIDARG);
    EXPECT_EQ(rule->put_LockRasterID(com::Bstr(u"1,,2").get()), E_INVALIDARG);
    // The field to order by has to exist in the catalog, and the message names the one that does
    // not.
    EXPECT_EQ(rule->put_OrderByFieldName(com::Bstr(u"Acquired").get()), E_INVALIDARG);
    EXPECT_NE(errorText().find(u"no field Acquired"), std::u16string::npos);
}

TEST_F(MosaicReadTest, GapsAndTheItemsOwnNodataShowWhatLiesBelow)
{
    // b lies over a and is nodata throughout; c stands apart, a gap
    // between.
    tiff("a.tif", {2, 2, 1, 0, 20, 10, 5, "EPSG:32633", "Int16"});
    // All of b's cells hold its own nodata value, -999. Though on top, it must let a's 5 through,
    // not show -999 or a hole.
    tiff("b.tif", {2, 2, 1, 0, 20, 10, -999, "EPSG:32633", "Int16", "-999"});
    tiff("c.tif", {1, 2, 1, 30, 20, 10, 7, "EPSG:32633", "Int16"});
    ASSERT_EQ(addFiles(folder), S_OK) << narrow(errorText());
    com::Ptr<IMosaicFunction> rule = function();
    ASSERT_EQ(rule->put_Ascending(VARIANT_FALSE), S_OK);  // b on top
    com::Ptr<IRasterBand> band;
    ASSERT_EQ(com::Ptr<IRasterBandCollection>(mosaic)->Item(0, &band), S_OK);
    rstPixelType type = PT_UNKNOWN;
    com::Ptr<IRasterProps>(band)->get_PixelType(&type);
    EXPECT_EQ(type, PT_SHORT);  // the first item's, as the dataset named none
    com::Variant nodata;
    com::Ptr<IRasterProps>(band)->get_NoDataValue(nodata.out());
    EXPECT_EQ(nodata.vt, VT_I2);
    // The mosaic uses the lowest Int16 as its nodata value, not b's -999, so the items' own nodata
    // cannot simply be passed on.
    EXPECT_EQ(nodata.iVal, -32768);
    const std::vector<double> row = cells(1, 4);
    ASSERT_EQ(row.size(), 4u);
    EXPECT_EQ(row[0], 5);
    EXPECT_EQ(row[1], 5);
    // Column 2 is x 20 to 30, between a's right edge and c's left one, where no item lies.
    EXPECT_TRUE(std::isnan(row[2]));
    EXPECT_EQ(row[3], 7);
    // Cells outside the grid are nodata too.
    const std::vector<double> outside = cells(2, 2, 3, 3);
    ASSERT_EQ(outside.size(), 4u);
    // The grid has 4 columns and 2 rows, and this block starts at row 3, column 3. Reading it must
    // succeed and give nodata, not fail.
    EXPECT_TRUE(std::isnan(outside[3]));
}

TEST_F(MosaicReadTest, TheMosaicFollowsItsCatalogAndNamesAnItemItCannotRead)
{
    tiff("a.tif", {2, 2, 1, 0, 20, 10, 1});
    tiff("b.tif", {2, 2, 1, 20, 20, 10, 2});
    ASSERT_EQ(addFiles(folder), S_OK);
    EXPECT_EQ(cells(1, 4), (std::vector<double>{1, 1, 2, 2}));
    com::Ptr<ISelectionParameters> selection = create<ISelectionParameters>(CLSID_SelectionParameters);
    selection->putref_QueryFilter(whereFilter(u"Name = 'b'"));
    com::Ptr<ICursor> cursor;
    ASSERT_EQ(operations->SelectCatalogItems(selection, nullptr, &cursor), S_OK);
    com::Ptr<IRow> row;
    ASSERT_EQ(cursor->NextRow(&row), S_OK);
    ASSERT_EQ(row->Delete(), S_OK);
    EXPECT_EQ(cells(1, 2), (std::vector<double>{1, 1}));  // the grid shrank to a
    // A file gone since it was added fails the read of its cells.
    ASSERT_EQ(addFiles(folder + "/b.tif"), S_OK);
    std::filesystem::remove(folder + "/a.tif");
    // Starts as success, so the E_FAIL below can only have been set by the read.
    HRESULT hr = S_OK;
    // The two cells asked for are a's alone. The row for a is still in the catalog, so a missing
    // file must fail the read and not pass for a gap.
    EXPECT_TRUE(cells(1, 2, 0, 0, &hr).empty());
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_NE(errorText().find(u"a.tif of the mosaic dataset Tiles cannot be read: it does not exist"),
              std::u16string::npos)
        << narrow(errorText());
}

}  // namespace
