// Mosaic datasets made ready for writing: the feature type's parameters,
// creation in a geodatabase, binding to an existing one, and the messages
// of each refusal.
#include "rastertesting.h"

#include "raster/geodbmosaicdataset.h"

#include "core/geodbkeywordtables.h"
#include "core/writersettings.h"

#include "arcobjects/mosaic.h"
#include "arcobjects/raster.h"
#include "com/apartment.h"
#include "com/fault.h"
#include "com/object.h"
#include "wyn/exceptions.h"
#include "arcobjects/engine/rastertypeobjects.h"
#include "core/writermoderecord.h"
#include "rasterfiles.h"

#include <map>

using namespace dstest;
using namespace rastertest;

namespace {

using Parameters = std::map<std::string, std::string>;

// The installed raster types the writer checks RASTER_TYPE against.
std::vector<std::u16string>* gInstalledTypes = nullptr;

// Serves the list behind gInstalledTypes through the engine's interface. Both methods read the
// global at call time instead of holding a copy, so the pointer has to be set before the writer
// asks and the vector has to outlive that call.
class TypeNames : public com::Object<TypeNames, IRasterTypeNameList> {
public:
    HRESULT get_Count(LONG* count) override
    {
        *count = LONG(gInstalledTypes->size());
        return S_OK;
    }
    HRESULT get_Element(LONG index, BSTR* text) override
    {
        *text = SysAllocStringLen((*gInstalledTypes)[size_t(index)].data(),
                                  UINT((*gInstalledTypes)[size_t(index)].size()));
        return S_OK;
    }
};

class TypeNameSource : public com::Object<TypeNameSource, IRasterTypeNameSource> {
public:
    HRESULT get_RasterTypeNames(IRasterTypeNameList** names) override
    {
        *names = com::make<TypeNames>().Detach();
        return S_OK;
    }
};

class MosaicDatasetTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        workspace = makeGeodatabase(dir.path(), "mosaics.gdb");
    }
    void TearDown() override
    {
        // Class registration outlives a single test, and tests here replace or remove the name
        // source. Registering the engine's raster type classes again keeps such a change from
        // reaching the next test.
        aoengine::registerRasterTypeClasses();
        // The vector belongs to the test body that called install() and is already gone here, so
        // the global must not keep pointing at it.
        gInstalledTypes = nullptr;
        // The geodatabase is let go before the base fixture takes down what it set up.
        workspace = nullptr;
        HostTest::TearDown();
    }

    // Keeps the address of the caller's vector, not a copy: the vector must stay alive for as long
    // as a writer may check RASTER_TYPE. Registering under the name source's class makes the
    // writer find this list in place of the engine's.
    void install(std::vector<std::u16string>& types)
    {
        gInstalledTypes = &types;
        com::registerClassOf<TypeNameSource>(rastertypes::kNameSourceClass);
    }

    // Makes a writer for one feature type from its parameters. The dictionary belongs to the
    // fixture and the writer gets a bare pointer to it. The next call replaces the dictionary, so
    // finish using one writer before making another, as the tests here do.
    std::unique_ptr<GeodbMosaicDataset> writer(const std::string& name, const Parameters& given)
    {
        parameters = std::make_unique<ParameterDictionary>(orxHashString, 17, orxEqualString);
        for (const auto& [key, value] : given)
            parameters->set(key, value);
        return std::make_unique<GeodbMosaicDataset>(&log, ORXObsoleteStringImp(name), parameters.get(),
                                                    nullptr, &writerSettings);
    }

    // Runs the step that settles the writer's settings from its parameters, with a feature that
    // carries nothing but a coordinate system. It stores no dataset: the same name can be defined
    // again and again, and a name that is taken only shows in create(). An empty coordinate system
    // also passes here and is refused by create().
    uint32_t define(GeodbMosaicDataset& mosaic, const char* coordinateSystem = "EPSG:4326")
    {
        orxhost::HostFeature feature;
        feature.setCoordSys(coordinateSystem);
        return mosaic.defineForWriting(feature, com::Ptr<IUnknown>(workspace));
    }

    // Searches the whole log since it was last cleared, whatever the severity. Loops clear the log
    // for each case, because a record left by an earlier case would satisfy the check for a later
    // one.
    bool logged(uint32_t number) const
    {
        for (const orxhost::LogRecord& record : log.records())
            if (record.number == number)
                return true;
        return false;
    }

    // Opens a stored mosaic dataset through the workspace extension and not through a writer, so a
    // test sees what the geodatabase holds. A failed open is only recorded by EXPECT, so a test
    // that depends on the object has to check the pointer itself.
    com::Ptr<IDataset> opened(const std::u16string& name)
    {
        com::Ptr<IMosaicWorkspaceExtensionHelper> finder =
            create<IMosaicWorkspaceExtensionHelper>(CLSID_MosaicWorkspaceExtensionHelper);
        com::Ptr<IMosaicWorkspaceExtension> extension;
        EXPECT_EQ(finder->FindExtension(workspace, &extension), S_OK);
        com::Ptr<IMosaicDataset> mosaic;
        EXPECT_EQ(extension->OpenMosaicDataset(bstr(name).get(), &mosaic), S_OK);
        return com::Ptr<IDataset>(mosaic);
    }

    TempDir dir;
    com::Ptr<IWorkspace> workspace;
    // Shared by address with every writer the fixture makes. A writer mode changed here takes
    // effect on a writer that already exists, which the tests of the match columns rely on.
    GeodbWriterSettings writerSettings{&log};
    std::unique_ptr<ParameterDictionary> parameters;
};

int32_t pixelTypeOf(uint16_t number)
{
    // Starts at -1, the value the cases below expect when no cell type is given, so a number that
    // cannot be converted does not leave a random type in the expectation.
    int32_t type = -1;
    EXPECT_EQ(pixelTypeFromNumber(number, type), 0u);
    return type;
}

// One row of parameters and what define() should make of them. The members from bands onward
// default to what a feature type without parameters gets, so a row names only what it changes.
// Rows are filled by position: a new member belongs at the end, or every longer row shifts.
struct ParameterCase {
    const char* label;
    Parameters given;
    uint32_t status;
    uint32_t message;  // 0: none
    uint16_t bands = 0;
    int32_t pixelType = -1;
    DuplicateAction duplicates = DuplicateAction::Allow;
    bool cellSizes = true, boundary = true, overviews = false;
};

TEST_F(MosaicDatasetTest, TheParametersOfTheFeatureTypeChooseHowTheMosaicDatasetIsMadeAndFinished)
{
    // OVERVIEW yes overrides the two NO answers beside it, so cell sizes and boundary are still
    // made. The duplicate action ignores case but needs the whole word: eXclude counts, while
    // EXCLUDES and EXCLUDE with a blank leave Allow. A band count that is no number falls back to
    // 0, but a cell type that is neither empty nor a known number is refused. A level of -3 passes
    // where a factor of -3 does not.
    const ParameterCase cases[] = {
        {"defaults", {}, 0, 0},
        {"overview wins",
         {{"OVERVIEW", "yes"}, {"BOUNDARY", "NO"}, {"CELL_SIZE_RANGE", "no"}},
         0,
         0,
         0,
         -1,
         DuplicateAction::Allow,
         true,
         true,
         true},
        {"no finishing",
         {{"BOUNDARY", "No"}, {"CELL_SIZE_RANGE", "NO"}},
         0,
         0,
         0,
         -1,
         DuplicateAction::Allow,
         false,
         false,
         false},
        {"exclude in mixed case",
         {{"DUPLICATE_ITEM_ACTION", "eXclude"}},
         0,
         0,
         0,
         -1,
         DuplicateAction::Exclude},
        {"overwrite", {{"DUPLICATE_ITEM_ACTION", "OVERWRITE"}}, 0, 0, 0, -1, DuplicateAction::Overwrite},
        {"longer word", {{"DUPLICATE_ITEM_ACTION", "EXCLUDES"}}, 0, 0},
        {"trailing blank", {{"DUPLICATE_ITEM_ACTION", "EXCLUDE "}}, 0, 0},
        {"bands and cell type", {{"NUMBER_BANDS", "4"}, {"PIXEL_TYPE", "3"}}, 0, 0, 4, pixelTypeOf(3)},
        {"no band count", {{"NUMBER_BANDS", "four"}, {"PIXEL_TYPE", ""}}, 0, 0},
        {"cell type 11", {{"PIXEL_TYPE", "11"}}, 1, kParameterNumberInvalid},
        {"cell type -1", {{"PIXEL_TYPE", "-1"}}, 1, kParameterNumberInvalid},
        {"cell type word", {{"PIXEL_TYPE", "byte"}}, 1, kParameterNumberInvalid},
        {"negative level", {{"GEODB_OVERVIEW_LEVEL", "-3"}}, 0, 0},
        {"negative factor", {{"GEODB_OVERVIEW_FACTOR", "-3"}}, 1, kParameterNumberInvalid},
        {"pixel size word", {{"GEODB_OVERVIEW_PIXEL_SIZE", "fine"}}, 1, kParameterNumberInvalid},
        {"quality word", {{"GEODB_COMPRESSION_QUALITY", "high"}}, 1, kParameterNotInteger},
        {"product none", {{"PRODUCT_DEF", "none"}}, 0, 0},
    };
    for (const ParameterCase& c : cases) {
        SCOPED_TRACE(c.label);
        log.clear();
        auto mosaic = writer("Tiles", c.given);
        EXPECT_EQ(define(*mosaic), c.status);
        if (c.message)
            EXPECT_TRUE(logged(c.message));
        // After a refusal the settings are not settled, so the getters are compared only for rows
        // that were accepted.
        if (c.status)
            continue;
        EXPECT_EQ(mosaic->bandCount(), c.bands);
        EXPECT_EQ(mosaic->pixelType(), c.pixelType);
        EXPECT_EQ(mosaic->duplicateAction(), c.duplicates);
        EXPECT_EQ(mosaic->updatesCellSizes(), c.cellSizes);
        EXPECT_EQ(mosaic->buildsBoundary(), c.boundary);
        EXPECT_EQ(mosaic->buildsOverviews(), c.overviews);
        // Holds for every accepted row, including the one that gives the word none: that word
        // means no product definition and is not kept as a name.
        EXPECT_TRUE(mosaic->productDefinition().empty());
        EXPECT_FALSE(mosaic->isOpen());
    }
}

TEST_F(MosaicDatasetTest, OverviewStorageTakesTheExactCompressionAndResamplingWords)
{
    struct Case {
        const char *compression, *resampling;
        esriRasterCompressionType expectedCompression;
        rstResamplingTypes expectedResampling;
    };
    // Case matters here, unlike for the duplicate action. The resampling word cubic in small
    // letters is not recognised and falls back to nearest neighbour without failing the
    // definition, whereas an unrecognised compression word, tried after the loop, fails it.
    const Case cases[] = {
        {"JPEG", "CUBIC", esriRasterCompressionJPEG, RSP_CubicConvolution},
        {"LZ77", "BILINEAR", esriRasterCompressionLZ77, RSP_BilinearInterpolation},
        {"LZ77", "cubic", esriRasterCompressionLZ77, RSP_NearestNeighbor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.compression);
        auto mosaic = writer("Tiles", {{"GEODB_COMPRESSION_TYPE", c.compression},
                                       {"GEODB_OVERVIEW_RESAMPLE_TYPE", c.resampling}});
        ASSERT_EQ(define(*mosaic), 0u);
        esriRasterCompressionType compression{};
        rstResamplingTypes resampling{};
        ASSERT_EQ(mosaic->overviewStorage()->get_CompressionType(&compression), S_OK);
        ASSERT_EQ(mosaic->overviewStorage()->get_PyramidResampleType(&resampling), S_OK);
        EXPECT_EQ(compression, c.expectedCompression);
        EXPECT_EQ(resampling, c.expectedResampling);
    }
    // A compression word no storage knows is refused, not stored as unknown.
    auto mosaic = writer("Tiles", {{"GEODB_COMPRESSION_TYPE", "jpeg"}});
    // Drops what the accepted cases logged, so that the message found below can only come from
    // this refusal.
    log.clear();
    EXPECT_NE(define(*mosaic), 0u);
    EXPECT_TRUE(logged(kUnknownMosaicValue));
}

TEST_F(MosaicDatasetTest, ANewMosaicDatasetIsCreatedWithItsBandsAndCellTypeAndBoundAgainLater)
{
    {
        // The inner block destroys the writer before the dataset is opened again, so the checks
        // that follow read what was stored and not what the writer still holds.
        auto mosaic = writer("Tiles", {{"NUMBER_BANDS", "3"}, {"PIXEL_TYPE", "3"}});
        ASSERT_EQ(define(*mosaic), 0u);
        ASSERT_EQ(mosaic->create(), 0u);
        EXPECT_TRUE(mosaic->created());
        EXPECT_TRUE(mosaic->mosaicDataset());
        // Creating is not binding: isOpen() stays false after create() and turns true only through
        // initializeForWriting(), as the second writer shows. created() is the reverse, true just
        // for the writer that made the dataset.
        EXPECT_FALSE(mosaic->isOpen());
    }
    com::Ptr<IDataset> stored = opened(u"Tiles");
    ASSERT_TRUE(stored);
    esriDatasetType type{};
    ASSERT_EQ(stored->get_Type(&type), S_OK);
    EXPECT_EQ(type, esriDTMosaicDataset);
    com::Ptr<IPropertySet> properties;
    ASSERT_EQ(stored->get_PropertySet(&properties), S_OK);
    com::Variant bands;
    // NUMBER_BANDS was given as the text 3 and has to arrive in the stored dataset as the number
    // 3.
    ASSERT_EQ(properties->GetProperty(bstr(u"BandCount").get(), &bands), S_OK);
    EXPECT_EQ(bands.lVal, 3);

    auto again = writer("Tiles", {{"RASTER_TEMPLATE", "Default"}});
    ASSERT_EQ(again->initializeForWriting(stored), 0u);
    EXPECT_TRUE(again->isOpen());
    EXPECT_FALSE(again->created());
    // The dataset was created with EPSG:4326, so binding to it must find a spatial reference and
    // not complain of a missing one.
    EXPECT_FALSE(logged(kNoSpatialReference));

    auto twice = writer("Tiles", {});
    ASSERT_EQ(define(*twice), 0u);
    // The name clash is found by create(), after define() has succeeded, and the message number
    // itself is the status returned.
    EXPECT_EQ(twice->create(), kDatasetExists);
}

TEST_F(MosaicDatasetTest, RefusalsHaveTheirMessages)
{
    auto unnamed = writer("Tiles", {});
    // A feature without a coordinate system passes the definition. The refusal comes from
    // create(), which has nothing to georeference the new dataset with.
    ASSERT_EQ(define(*unnamed, ""), 0u);
    EXPECT_EQ(unnamed->create(), kMosaicWithoutCoordinateSystem);

    auto nothing = writer("Tiles", {});
    EXPECT_EQ(nothing->initializeForWriting(nullptr), 1u);
    EXPECT_TRUE(logged(kUnexpectedObject));

    // An ordinary raster dataset of 4 x 4 one-byte cells, hence the 16 values. It offers IDataset
    // just as a mosaic dataset does, so the writer has to look at what kind of dataset it was
    // handed.
    RasterSpec spec{u"Plain", PT_UCHAR, 4, 4, 0, 4, 1};
    spec.bands = {{std::vector<uint8_t>(16, 1), std::nullopt}};
    makeRaster(workspace, spec);
    com::Ptr<IRasterDataset> raster;
    ASSERT_EQ(com::Ptr<IRasterWorkspaceEx>(workspace)->OpenRasterDataset(bstr(u"Plain").get(), &raster),
              S_OK);
    auto notMosaic = writer("Plain", {});
    EXPECT_EQ(notMosaic->initializeForWriting(com::Ptr<IDataset>(raster)), 1u);
    EXPECT_TRUE(logged(kNotAMosaicDataset));

    struct Fault {
        const char* point;
        uint32_t message;
    };
    const Fault faults[] = {
        {"IMosaicWorkspaceExtensionHelper::FindExtension", kMosaicExtensionNotFound},
        {"IMosaicWorkspaceExtension::CreateMosaicDataset", kMosaicNotCreated},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.point);
        log.clear();
        auto mosaic = writer("Faulty", {});
        // Armed for a single call. The test does not fix which step meets the fault: create() runs
        // only if define() succeeded, and either status will do as long as the message is the
        // expected one.
        com::faults().arm(f.point, E_FAIL, u"refused", 1);
        uint32_t status = define(*mosaic);
        if (status == 0)
            status = mosaic->create();
        com::faults().reset();
        EXPECT_NE(status, 0u);
        EXPECT_TRUE(logged(f.message));
    }

    auto kept = writer("Kept", {});
    ASSERT_EQ(define(*kept), 0u);
    ASSERT_EQ(kept->create(), 0u);
    // Opened before the fault is armed, so that the one failing get_Workspace call is left for the
    // writer and not used up while the test fetches the dataset.
    com::Ptr<IDataset> stored = opened(u"Kept");
    auto rebound = writer("Kept", {});
    com::faults().arm("IDataset::get_Workspace", E_FAIL, u"refused", 1);
    EXPECT_EQ(rebound->initializeForWriting(stored), 1u);
    com::faults().reset();
    EXPECT_TRUE(logged(kDatasetWorkspaceMissing));
}

TEST_F(MosaicDatasetTest, RasterTypesAreCheckedAgainstTheInstalledOnes)
{
    {
        // With the class gone there is no list to check against. A RASTER_TYPE that cannot be
        // checked is refused, not accepted unchecked.
        com::unregisterClass(rastertypes::kNameSourceClass);
        auto mosaic = writer("Tiles", {{"RASTER_TYPE", "Raster Dataset"}});
        EXPECT_EQ(define(*mosaic), 1u);
        EXPECT_TRUE(logged(kRasterTypeListFailed));
    }
    std::vector<std::u16string> types = {u"Raster Dataset", u"Table / Raster Catalog"};
    install(types);
    struct Case {
        const char* given;
        uint32_t status;
        const char* kept;
    };
    // Names are compared without regard to case, and a full match keeps the spelling given: raster
    // dataset stays in small letters. The short word table is replaced by the installed name Table
    // / Raster Catalog. A name that is not in the list fails the definition.
    const Case cases[] = {
        {"raster dataset", 0, "raster dataset"},
        {"table", 0, "Table / Raster Catalog"},
        {"Table / Raster Catalog", 0, "Table / Raster Catalog"},
        {"Landsat 9", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        log.clear();
        auto mosaic = writer("Tiles", {{"RASTER_TYPE", c.given}});
        EXPECT_EQ(define(*mosaic), c.status);
        if (c.status)
            EXPECT_TRUE(logged(kRasterTypeNotInstalled));
        else
            EXPECT_EQ(mosaic->rasterType(), c.kept);
    }
}

TEST_F(MosaicDatasetTest, ReadingOperationsThrow)
{
    auto mosaic = writer("Tiles", {});
    orxhost::HostFeature feature;
    bool ready = false;
    // Written out instead of using EXPECT_THROW because the text of the exception is checked too.
    // FAIL covers the case where the call returns normally.
    try {
        (void)mosaic->getSchema(feature, ready);
        FAIL() << "getSchema returned";
    } catch (const wyn::ex::Exception& e) {
        EXPECT_STREQ(e.what(), "getSchema() not implemented for geodbmosaicdataset");
    }
    EXPECT_THROW((void)mosaic->initializeForReading(nullptr), wyn::ex::Exception);
    EXPECT_THROW((void)mosaic->getPrivileges(), wyn::ex::Exception);
    EXPECT_EQ(mosaic->getDatasetKind(), 21);
}

// Name, minimum and maximum of every band row handed to the creation
// parameters.
std::vector<std::string> productRows(GeodbMosaicDataset& mosaic)
{
    std::vector<std::string> rows;
    com::Ptr<IArray> bands;
    EXPECT_EQ(mosaic.createParameters()->get_ProductDefinitionProperties(&bands), S_OK);
    // No array at all is a valid answer, meaning that the product definition gave no bands. It
    // yields an empty list, which is what the cases without rows expect.
    if (!bands)
        return rows;
    LONG count = 0;
    EXPECT_EQ(bands->get_Count(&count), S_OK);
    for (LONG i = 0; i < count; ++i) {
        com::Ptr<IUnknown> element;
        EXPECT_EQ(bands->get_Element(i, &element), S_OK);
        com::Ptr<IPropertySet> row(element);
        std::string text;
        for (const char16_t* name : {u"BandName", u"WavelengthMin", u"WavelengthMax"}) {
            com::Variant value;
            EXPECT_EQ(row->GetProperty(bstr(name).get(), &value), S_OK);
            // The wavelengths are stored as text like the name, so all three are read as BSTRs.
            // Red with 630 and 690 becomes "Red 630 690". Copying each UTF-16 unit into a char
            // works because these values are plain ASCII.
            const std::u16string_view wide(value.bstrVal, SysStringLen(value.bstrVal));
            text += (text.empty() ? "" : " ") + std::string(wide.begin(), wide.end());
        }
        rows.push_back(text);
    }
    return rows;
}

TEST_F(MosaicDatasetTest, AProductDefinitionGivesItsBandsToTheNewMosaicDataset)
{
    struct Case {
        const char* product;
        std::vector<std::string> rows;
    };
    // The keyword is matched in exact case: natural_color_rgbi gets no rows, yet the definition
    // succeeds and the keyword is passed on as written. CUSTOM has no rows at this point either,
    // since its bands come from BAND_INFO once rasters have been added.
    const Case cases[] = {
        {"NATURAL_COLOR_RGBI", {"Red 630 690", "Green 530 570", "Blue 440 510", "NearInfrared 770 830"}},
        {"natural_color_rgbi", {}},
        {"VECTOR_FIELD_UV", {"Vector_U 0 0", "Vector_V 0 0"}},
        {"DMCII_3BANDS", {"Red 630 690", "Green 520 600", "NearInfrared 770 900"}},
        {"FALSE_COLOR_IRG", {"Infrared 770 830", "Red 630 690", "Green 530 570"}},
        {"ZY3-SASMAC_3BANDS", {"Blue 430 520", "Green 520 600", "Red 630 690", "NearInfrared 760 900"}},
        {"CUSTOM", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        auto mosaic = writer("Tiles", {{"PRODUCT_DEF", c.product}});
        ASSERT_EQ(define(*mosaic), 0u);
        EXPECT_EQ(productRows(*mosaic), c.rows);
        com::Bstr keyword;
        ASSERT_EQ(mosaic->createParameters()->get_ProductDefinitionKeyword(keyword.out()), S_OK);
        EXPECT_EQ(keyword.view(), u16(c.product));
    }

    auto stored = writer("Stored", {{"PRODUCT_DEF", "NATURAL_COLOR_RGBI"}});
    ASSERT_EQ(define(*stored), 0u);
    ASSERT_EQ(stored->create(), 0u);
    com::Ptr<IMosaicBandProperties> bands(opened(u"Stored"));
    com::Variant name;
    // Band numbers start at 0, so 3 is the fourth band of NATURAL_COLOR_RGBI. Reading it from the
    // reopened dataset shows that the bands reached the geodatabase and not just the creation
    // parameters.
    ASSERT_EQ(bands->GetBandProperty(bstr(u"BandName").get(), 3, &name), S_OK);
    EXPECT_EQ(std::u16string_view(name.bstrVal, SysStringLen(name.bstrVal)), u"NearInfrared");

    auto refused = writer("Refused", {{"PRODUCT_DEF", "NATURAL_COLOR_RGB"}});
    // The band rows are handed over during define(), so a refusal there fails the definition and
    // create() is never reached.
    com::faults().arm("ICreateMosaicDatasetParameters::putref_ProductDefinitionProperties", E_FAIL,
                      u"refused", 1);
    EXPECT_EQ(define(*refused), 1u);
    com::faults().reset();
    EXPECT_TRUE(logged(kProductBandsRefused));
}

TEST_F(MosaicDatasetTest, CustomBandsAreWrittenAtTheEndForANewMosaicDatasetThatReceivedRasters)
{
    struct Case {
        const char* label;
        const char* bandInfo;
        bool added;
        uint32_t status;
        uint32_t message;
        std::vector<std::u16string> names;  // band 0, 1, 2 after the step
    };
    // Entries are written one by one as they are parsed. An entry with two pieces stops the work
    // at once, so Blue after it is not written. An entry with an empty piece is passed over but
    // keeps its place: Blue is band 0, Red band 2, and band 1 stays unnamed. The empty entry after
    // a last semicolon is malformed too, but Blue before it has already been written and stays.
    const Case cases[] = {
        {"two bands", "Coastal,400,450;Blue,450,510", true, 0, 0, {u"Coastal", u"Blue", u""}},
        {"nothing added",
         "Coastal,400,450;Blue,450,510",
         false,
         0,
         kCustomBandsWithoutRasters,
         {u"", u"", u""}},
        {"two pieces",
         "Coastal,400;Blue,450,510",
         true,
         kBandInfoMalformed,
         kBandInfoMalformed,
         {u"", u"", u""}},
        {"an empty piece", "Blue,450,510;Green,,600;Red,630,690", true, 0, 0, {u"Blue", u"", u"Red"}},
        {"a last empty entry",
         "Blue,450,510;",
         true,
         kBandInfoMalformed,
         kBandInfoMalformed,
         {u"Blue", u"", u""}},
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        log.clear();
        // Every case needs its own dataset, because create() refuses a name that exists. The first
        // one, Custom1, is used again after the loop.
        const std::string name = "Custom" + std::to_string(++serial);
        auto mosaic =
            writer(name, {{"PRODUCT_DEF", "CUSTOM"}, {"BAND_INFO", c.bandInfo}, {"NUMBER_BANDS", "3"}});
        ASSERT_EQ(define(*mosaic), 0u);
        ASSERT_EQ(mosaic->create(), 0u);
        // Stands in for a successful add without needing a raster. Left out, the step writes no
        // bands, logs a message that there were no rasters and still answers 0.
        if (c.added)
            mosaic->countAdded();
        EXPECT_EQ(mosaic->writeCustomBandDefinitions(), c.status);
        if (c.message)
            EXPECT_TRUE(logged(c.message));
        com::Ptr<IMosaicBandProperties> bands(mosaic->mosaicDataset());
        for (LONG band = 0; band < 3; ++band) {
            com::Variant value;
            ASSERT_EQ(bands->GetBandProperty(bstr(u"BandName").get(), band, &value), S_OK);
            // A band property that was never set does not come back as a BSTR; it counts as an
            // empty name here.
            const std::u16string text =
                value.vt == VT_BSTR ? std::u16string(value.bstrVal, SysStringLen(value.bstrVal)) : u"";
            EXPECT_EQ(text, c.names[size_t(band)]) << band;
        }
    }

    // A mosaic dataset this writer did not create keeps its bands, silently.
    com::Ptr<IDataset> existing = opened(u"Custom1");
    auto bound = writer("Custom1", {{"PRODUCT_DEF", "CUSTOM"}, {"BAND_INFO", "Red,630,690"}});
    ASSERT_EQ(bound->initializeForWriting(existing), 0u);
    // Counts an add so that this writer differs from the first case only in not having created the
    // dataset. Otherwise the missing rasters alone could explain why nothing is written.
    bound->countAdded();
    log.clear();
    EXPECT_EQ(bound->writeCustomBandDefinitions(), 0u);
    EXPECT_TRUE(log.records().empty());

    auto refused = writer("Refused", {{"PRODUCT_DEF", "CUSTOM"}, {"BAND_INFO", "Red,630,690"}});
    ASSERT_EQ(define(*refused), 0u);
    ASSERT_EQ(refused->create(), 0u);
    refused->countAdded();
    // Fails every call, so the outcome does not depend on which band property is written first.
    // The status is again the message number.
    com::faults().arm("IMosaicBandProperties::SetBandProperty", E_FAIL, u"refused", com::kAlways);
    EXPECT_EQ(refused->writeCustomBandDefinitions(), kCustomBandRefused);
    com::faults().reset();
}

// A mosaic dataset made for the add and delete tests, with its feature type
// "Tiles" selecting items by Name and Category.
class MosaicItemsTest : public MosaicDatasetTest {
protected:
    void SetUp() override
    {
        MosaicDatasetTest::SetUp();
        tiles = dir.file("tiles");
        fs::create_directory(tiles);
        // The record is stored under the feature type name that both made() and feature() use.
        // Deleting then selects by two columns together, Name holding text and Category a number,
        // which exercises both ways of writing a value into the selection.
        WriterModeRecord record;
        record.featureOperation = kOperationDelete;
        record.matchColumns = {"Name", "Category"};
        writerSettings.setWriterMode("Tiles", record);
    }

    // Makes and creates the mosaic dataset Tiles. It can be used once per test, as a second
    // create() of that name is refused; tests that need another dataset name it themselves.
    std::unique_ptr<GeodbMosaicDataset> made(const Parameters& given = {{"RASTER_TYPE", "Raster Dataset"}})
    {
        auto mosaic = writer("Tiles", given);
        EXPECT_EQ(define(*mosaic), 0u);
        EXPECT_EQ(mosaic->create(), 0u);
        return mosaic;
    }

    // All attributes are set as text, so a value meant for a number column, such as Category,
    // reaches the writer as a string it has to convert.
    static std::unique_ptr<orxhost::HostFeature>
    feature(std::initializer_list<std::pair<const char*, const char*>> attributes)
    {
        auto out = std::make_unique<orxhost::HostFeature>();
        out->setFeatureType("Tiles");
        for (const auto& [name, value] : attributes)
            out->setAttribute(name, value);
        return out;
    }

    // Answers the parameters of the first record with this number, or an empty list when there is
    // none. Make sure the message was logged before indexing the result.
    std::vector<std::string> parametersOf(uint32_t number) const
    {
        for (const orxhost::LogRecord& record : log.records())
            if (record.number == number)
                return record.params;
        return {};
    }

    LONG itemCount(GeodbMosaicDataset& mosaic)
    {
        com::Ptr<ITable> catalog;
        EXPECT_EQ(mosaic.mosaicDataset()->get_Catalog(&catalog), S_OK);
        LONG count = 0;
        EXPECT_EQ(catalog->RowCount(nullptr, &count), S_OK);
        return count;
    }

    std::string tiles;
};

TEST_F(MosaicItemsTest, ThePathSaysWhatIsAddedAndWrongPathsAreRefused)
{
    ASSERT_TRUE(testsupport::writeGeoTiff(tiles + "/north.tif", {}));
    auto mosaic = made();
    struct Case {
        const char* label;
        std::string path;
        const char* inputType;
        uint32_t status;
        uint32_t message;
        std::string parameter;
    };
    // The quotes around the first path are taken off and the folder is added. A.GDB in capitals is
    // not taken for a geodatabase, so the message names the whole path. With none.gdb the path is
    // split after the geodatabase, and the message names only the part behind it, raster. The
    // separator and empty-path messages name the feature type instead.
    const Case cases[] = {
        {"quotes and forward slashes", "\"" + tiles + "\"", nullptr, 0, 0, ""},
        {"a geodatabase in capitals is a folder", tiles + "/A.GDB/raster", nullptr, 1, kRasterPathRefused,
         tiles + "/A.GDB/raster"},
        {"a geodatabase that is none", tiles + "/none.gdb/raster", nullptr, 1, kNotInAWorkspace, "raster"},
        {"a separator at the end", tiles + "/", nullptr, 1, kRasterPathEndsInSeparator, "Tiles"},
        {"an empty path", "", nullptr, 1, kRasterPathEmpty, "Tiles"},
        {"another input word", tiles, "FOLDER", 1, kUnknownMosaicValue, "FOLDER"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        log.clear();
        auto input = feature({{"geodb_raster_path", c.path.c_str()}});
        if (c.inputType)
            input->setAttribute("geodb_input_data_type", c.inputType);
        EXPECT_EQ(mosaic->addRasters(*input, ""), c.status);
        if (c.message) {
            ASSERT_TRUE(logged(c.message));
            std::string expected = c.parameter;
            // Messages show paths with backslashes, whichever separator the feature used. Expected
            // parameters without a slash pass through unchanged.
            std::replace(expected.begin(), expected.end(), '/', '\\');
            EXPECT_EQ(parametersOf(c.message)[0], expected);
        }
    }
    // Only the first of the six cases adds something, one folder with one raster; the refused ones
    // must leave both the count and the catalog alone.
    EXPECT_EQ(mosaic->addedCount(), 1u);
    EXPECT_EQ(itemCount(*mosaic), 1);
    log.clear();
    // A feature without the path attribute is told apart from one whose path is empty: each has
    // its own message.
    orxhost::HostFeature none;
    none.setFeatureType("Tiles");
    EXPECT_EQ(mosaic->addRasters(none, ""), 1u);
    EXPECT_TRUE(logged(kRasterPathMissing));
}

TEST_F(MosaicItemsTest, AWholeGeodatabaseAddsTheRasterDatasetsTheFilterNames)
{
    com::Ptr<IWorkspace> source = makeGeodatabase(dir.path(), "source.gdb");
    for (const char16_t* name : {u"Elev1", u"elevation2", u"Other"}) {
        RasterSpec spec{name, PT_UCHAR, 2, 2, 100, 900, 10};
        spec.bands = {{std::vector<uint8_t>(4, 1), std::nullopt}};
        makeRaster(source, spec);
    }
    auto mosaic = made();
    // The filter ignores case and the star takes any ending, so ELEV* finds Elev1 and elevation2
    // but not Other. Two of three are added, and the message gives that number first.
    auto input = feature(
        {{"geodb_raster_path", dir.file("source.gdb").c_str()}, {"geodb_input_data_filter", "ELEV*"}});
    ASSERT_EQ(mosaic->addRasters(*input, ""), 0u);
    const std::vector<std::string> added = parametersOf(kWorkspaceAdded);
    ASSERT_GE(added.size(), 2u);
    EXPECT_EQ(added[0], "2");
    EXPECT_EQ(itemCount(*mosaic), 2);
    // An add that finds nothing new is warned about; so is a dataset add
    // after which nothing has been added.
    auto again = writer("Again", {{"RASTER_TYPE", "Raster Dataset"}, {"DUPLICATE_ITEM_ACTION", "EXCLUDE"}});
    ASSERT_EQ(define(*again), 0u);
    ASSERT_EQ(again->create(), 0u);
    log.clear();
    auto one = feature({{"geodb_raster_path", (dir.file("source.gdb") + "/Other").c_str()}});
    // S_FALSE is a success code in COM, so the add does not fail. The writer has to notice it by
    // itself: it warns that this add brought nothing new and, as nothing was added before, that
    // nothing has been added at all.
    com::faults().arm("IMosaicDatasetOperation::AddRasters", S_FALSE, u"", 1);
    EXPECT_EQ(again->addRasters(*one, ""), 0u);
    EXPECT_TRUE(logged(kNothingNewAdded));
    EXPECT_TRUE(logged(kNothingAdded));
    com::faults().reset();
}

TEST_F(MosaicItemsTest, CatalogsTheWorkspaceCannotOpenGoToTheGeoprocessingTool)
{
    auto mosaic = made({{"RASTER_TYPE", "Table"}, {"DUPLICATE_ITEM_ACTION", "OVERWRITE"}});
    makeGeodatabase(dir.path(), "source.gdb");
    // The geodatabase exists but holds no Scenes, so opening the catalog fails and the add goes on
    // to the geoprocessing tool, which cannot find it either.
    auto input = feature({{"geodb_raster_path", (dir.file("source.gdb") + "/Scenes").c_str()}});
    EXPECT_EQ(mosaic->addRasters(*input, "conn.sde"), 1u);
    ASSERT_TRUE(logged(kAddRastersToolFailed));
    bool toolSaid = false;
    // The tool's own error text has to reach the log, in whichever record, so that a user sees the
    // cause and not only that the tool failed.
    for (const orxhost::LogRecord& record : log.records())
        toolSaid = toolSaid || record.text.find("ArcGIS Message: ERROR 000732") != std::string::npos;
    EXPECT_TRUE(toolSaid);
}

TEST_F(MosaicItemsTest, MatchValuesSelectTheItemsToDeleteAsLiteralsOnly)
{
    ASSERT_TRUE(testsupport::writeGeoTiff(tiles + "/a.tif", {}));
    ASSERT_TRUE(testsupport::writeGeoTiff(tiles + "/b.tif", {4, 4, 1, 4, 4}));
    auto mosaic = made();
    auto input = feature({{"geodb_raster_path", tiles.c_str()}});
    ASSERT_EQ(mosaic->addRasters(*input, ""), 0u);
    struct Case {
        const char* label;
        const char* name;
        const char* category;
        uint32_t status;
        bool skipped;
        uint32_t message;
        LONG left;
    };
    // Category is a number column, so "1 OR 1=1" is refused as a bad value instead of becoming
    // part of the condition. An empty value skips the feature without an error. The cases share
    // one dataset of two items, so the case that really deletes, taking the count from 2 to 1, has
    // to come last.
    const Case cases[] = {
        {"a number that is SQL", "a", "1 OR 1=1", 1, false, kBadKeyValue, 2},
        {"a quote in a text", "O'Hara", "1", 0, false, kNoItemsMatched, 2},
        {"an empty value", "", "1", 0, true, kKeyColumnMissing, 2},
        {"a match", "a", "1", 0, false, kSelectingItems, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        log.clear();
        bool skip = false;
        auto selecting = feature({{"Name", c.name}, {"Category", c.category}});
        EXPECT_EQ(mosaic->deleteItems(*selecting, skip), c.status);
        EXPECT_EQ(skip, c.skipped);
        EXPECT_TRUE(logged(c.message));
        EXPECT_EQ(itemCount(*mosaic), c.left);
    }
    log.clear();
    bool skip = false;
    auto quoted = feature({{"Name", "O'Hara"}, {"Category", "1"}});
    EXPECT_EQ(mosaic->deleteItems(*quoted, skip), 0u);
    // The text value is quoted with its inner quote doubled, while the number stands bare; the two
    // columns are joined with AND, so an item must match both.
    EXPECT_EQ(parametersOf(kNoItemsMatched)[1], "Name = 'O''Hara' AND Category = 1");

    WriterModeRecord record;
    // The mode is replaced while the writer is alive, and its next delete uses the new column. One
    // that the catalog lacks and one that holds the geometry are each refused with a separate
    // message.
    record.matchColumns = {"Missing"};
    writerSettings.setWriterMode("Tiles", record);
    auto missing = feature({{"Missing", "1"}});
    EXPECT_EQ(mosaic->deleteItems(*missing, skip), 1u);
    EXPECT_TRUE(logged(kUpdateKeyMissing));
    record.matchColumns = {"Shape"};
    writerSettings.setWriterMode("Tiles", record);
    auto shape = feature({{"Shape", "1"}});
    EXPECT_EQ(mosaic->deleteItems(*shape, skip), 1u);
    EXPECT_TRUE(logged(kUpdateKeyIsGeometry));
}

TEST_F(MosaicItemsTest, FinishingRunsOnlyAfterAnAddOrADelete)
{
    // OVERVIEW asks for all the finishing steps, yet with nothing added or deleted none may run,
    // which the empty log proves.
    auto idle = made({{"RASTER_TYPE", "Raster Dataset"}, {"OVERVIEW", "YES"}});
    log.clear();
    EXPECT_EQ(idle->finishWriting(), 0u);
    EXPECT_TRUE(log.records().empty());
    auto plain = feature({});
    EXPECT_EQ(idle->writeMetadata(*plain), 0u);

    ASSERT_TRUE(testsupport::writeGeoTiff(tiles + "/a.tif", {}));
    auto busy = writer("Busy", {{"RASTER_TYPE", "Raster Dataset"}, {"OVERVIEW", "YES"}});
    ASSERT_EQ(define(*busy), 0u);
    ASSERT_EQ(busy->create(), 0u);
    auto input = feature({{"geodb_raster_path", tiles.c_str()}});
    ASSERT_EQ(busy->addRasters(*input, ""), 0u);
    // Each finishing step that fails stops the finish with its own message.
    const struct {
        const char* operation;
        uint32_t message;
    } failures[] = {
        {"IMosaicDatasetOperation::CalculateCellSizeRanges", kCellSizeRangesFailed},
        {"IMosaicDatasetOperation::BuildBoundary", kBoundaryFailed},
        {"IMosaicDatasetOperation::DefineOverviews", kOverviewsNotDefined},
        {"IMosaicDatasetOperation::GenerateOverviews", kOverviewsNotGenerated},
    };
    for (const auto& failure : failures) {
        log.clear();
        // Fails the step once. The steps before it succeed, so each round gets one step further
        // than the last. A failed finish does not count as done: the next call tries again.
        com::faults().arm(failure.operation, E_FAIL, u"step refused", 1);
        EXPECT_EQ(busy->finishWriting(), 1u) << failure.operation;
        ASSERT_TRUE(logged(failure.message)) << failure.operation;
        EXPECT_EQ(parametersOf(failure.message)[0], "Busy") << failure.operation;
        EXPECT_EQ(parametersOf(failure.message)[2], "step refused") << failure.operation;
    }
    // The log now holds only the last round, where generating the overviews failed. Finding the
    // cell size message there shows that a repeated finish starts again from the first step.
    EXPECT_TRUE(logged(kCalculatingCellSizes));
    log.clear();
    // With no fault armed, the same writer finishes after four failures, so a failure leaves it
    // able to complete the work later.
    EXPECT_EQ(busy->finishWriting(), 0u);
    EXPECT_TRUE(logged(kGeneratingOverviews));
}

}  // namespace
