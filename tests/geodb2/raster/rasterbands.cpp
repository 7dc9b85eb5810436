// Reading rasters band by band: nodata values of each VARIANT type, pixel
// types and their messages, band attribute tables in the schema, rasters
// without a spatial reference, the single alpha band of managed rasters and
// the alpha plane the populator builds from the bands' masks.
#include "rastertesting.h"
#include "rasterfiles.h"

#include "raster/geodbrasterdataset.h"
#include "raster/geodbrasterfeature.h"
#include "raster/geodbrasterpopulator.h"
#include "core/numberedmessages.h"

#include "arcobjects/engine/rasterobjects.h"
#include "orx/iorxrasterband.h"

#include <cmath>

using namespace dstest;
using namespace rastertest;

namespace {

// A band whose answers a case chooses: its nodata VARIANT and the pixel
// type of the pixel blocks it makes.
class ChosenBand : public com::Object<ChosenBand, IRasterBand, IRawPixels, IRasterProps> {
public:
    // A single 1 by 1 band whose two answers, nodata and pixel type, are fixed here. The tests can
    // so pair any VARIANT type with any pixel type, which a raster in the workspace would not
    // allow so freely.
    ChosenBand(com::Variant nodata, rstPixelType type) : nodata_(std::move(nodata)), type_(type) {}

    HRESULT get_Bandname(BSTR* name) override
    {
        *name = SysAllocString(u"Chosen");
        return S_OK;
    }
    HRESULT HasColormap(VARIANT_BOOL* has) override
    {
        *has = VARIANT_FALSE;
        return S_OK;
    }
    HRESULT get_Colormap(IRasterColormap** colormap) override
    {
        *colormap = nullptr;
        return S_OK;
    }
    HRESULT get_AttributeTable(ITable** table) override
    {
        *table = nullptr;
        return S_OK;
    }
    // The block holds one plane of the chosen type, so a caller that learns the pixel type from a
    // fresh block gets the same answer as from get_PixelType. Detach hands the reference to the
    // caller, who must release it.
    HRESULT CreatePixelBlock(IPnt*, IPixelBlock** block) override
    {
        *block = static_cast<IPixelBlock3*>(
            com::make<aoengine::PixelBlock>(1, 1, std::vector<rstPixelType>{type_}).Detach());
        return S_OK;
    }
    // Cells are not served: the tests that use this band ask for its properties and nodata value,
    // not its contents.
    HRESULT Read(IPnt*, IPixelBlock*) override { return E_NOTIMPL; }
    HRESULT Write(IPnt*, IPixelBlock*) override { return E_NOTIMPL; }
    HRESULT get_Width(LONG* width) override { return *width = 1, S_OK; }
    HRESULT put_Width(LONG) override { return E_NOTIMPL; }
    HRESULT get_Height(LONG* height) override { return *height = 1, S_OK; }
    HRESULT put_Height(LONG) override { return E_NOTIMPL; }
    HRESULT get_Extent(IEnvelope** extent) override { return *extent = nullptr, E_NOTIMPL; }
    HRESULT put_Extent(IEnvelope*) override { return E_NOTIMPL; }
    // VariantCopy clears the target before it copies, so the caller must pass an initialised
    // VARIANT. The caller gets a copy of its own and may clear it without touching nodata_.
    HRESULT get_NoDataValue(VARIANT* value) override { return VariantCopy(value, &nodata_); }
    HRESULT put_NoDataValue(VARIANT) override { return E_NOTIMPL; }
    HRESULT get_PixelType(rstPixelType* type) override { return *type = type_, S_OK; }
    HRESULT get_SpatialReference(ISpatialReference** reference) override
    {
        return *reference = nullptr, S_OK;
    }

private:
    com::Variant nodata_;
    rstPixelType type_;
};

// Builds a VARIANT of the wanted type by converting from a double. The value must fit that type,
// as 65535 does in VT_UI2; one that overflows fails the expectation here and does not slip into a
// case as something else.
com::Variant variantOf(VARTYPE type, double value)
{
    com::Variant v;
    v.vt = VT_R8;
    v.dblVal = value;
    com::Variant out;
    EXPECT_EQ(VariantChangeType(&out, &v, 0, type), S_OK);
    return out;
}

class RasterBandsTest : public HostTest {
protected:
    // The raster tools are reached through a global function and not held by the fixture, so what
    // a test registered with them would still be there for the next one. The registry is emptied
    // before the base fixture goes down.
    void TearDown() override
    {
        orxhost::hostRasterTools().registry().clear();
        HostTest::TearDown();
    }

    // A small raster dataset of the pixel type, its one band holding
    // nodata cells where `holes` says.
    com::Ptr<IRasterDataset> small(const std::u16string& name, rstPixelType type, LONG bands = 1,
                                   bool withReference = true)
    {
        const uint32_t bytes = aoengine::pixelTypeBytes(type);
        RasterSpec spec{name, type, 4, 5, 0, 4, 1};
        // Band b has a hole at each cell k with k % (b + 3) == 1. Band 0 gets 1, 4, 7, 10, 13, 16
        // and 19, band 1 gets 1, 5, 9, 13 and 17, so the two share just 1 and 13. The alpha band
        // test repeats this formula; change both together.
        for (LONG b = 0; b < bands; ++b) {
            // Cells 10 + k; the nodata cells hold 250.
            std::vector<uint8_t> cells(20 * bytes);
            std::vector<bool> holes(20);
            for (size_t k = 0; k < holes.size(); ++k) {
                holes[k] = k % size_t(b + 3) == 1;
                // Sets the first byte of each cell and leaves the others 0. Valid cells run from
                // 10 to 29 and so cannot be mistaken for the 250 of a hole.
                cells[k * bytes] = holes[k] ? 250 : uint8_t(10 + k);
            }
            spec.bands.push_back({cells, holes});
        }
        if (withReference)
            spec.reference = wgs84();
        return makeRaster(workspace, spec);
    }

    // The geodatabase is made in the temporary directory after the base fixture is up, so each
    // test starts with an empty workspace of its own.
    void SetUp() override
    {
        HostTest::SetUp();
        workspace = makeGeodatabase(dir.path());
    }

    // Declared before workspace on purpose: members are destroyed in reverse order, so the
    // workspace is released while its directory still stands.
    TempDir dir;
    com::Ptr<IWorkspace> workspace;
};

// Part of reading each band: only a VARIANT of the band's own type is its
// nodata value.
TEST_F(RasterBandsTest, ANodataValueIsTakenOnlyInItsBandsOwnType)
{
    using enum ORX_Interpretation;
    // One nodata value offered to a host band of the given interpretation. A warning of 0 means
    // the log must stay empty, so a value of the wrong type has to be passed over silently.
    struct Case {
        const char* label;
        ORX_Interpretation interpretation;
        com::Variant value;
        bool taken;
        uint32_t warning;
    };
    // The array holds two doubles and is offered to a REAL64 band. Its element type matches, so
    // being an array is the one reason left to refuse it.
    com::Variant empty, array;
    array.vt = VT_ARRAY | VT_R8;
    array.parray = SafeArrayCreateVector(VT_R8, 0, 2);
    // The pairs differ in VARIANT type, not in value: 65535 fits a UINT16 band either way, yet is
    // taken as VT_UI2 and ignored as VT_I4. UINT64 and RGB24 differ from the other refusals in
    // that they are reported.
    const Case cases[] = {
        {"UINT16 as VT_UI2", UINT16, variantOf(VT_UI2, 65535), true, 0},
        {"UINT16 as VT_I4", UINT16, variantOf(VT_I4, 65535), false, 0},
        {"REAL32 as VT_R8", REAL32, variantOf(VT_R8, -1.5), false, 0},
        {"REAL32 as VT_R4", REAL32, variantOf(VT_R4, -1.5), true, 0},
        {"RED8 as VT_UI1", RED8, variantOf(VT_UI1, 7), true, 0},
        {"INT8 as VT_I1", INT8, variantOf(VT_I1, -3), true, 0},
        {"none", INT32, empty, false, 0},
        {"an array", REAL64, array, false, 0},
        {"UINT64 takes none", UINT64, variantOf(VT_UI4, 9), false, kCellTypeNotSupported},
        {"RGB24 takes none", RGB24, variantOf(VT_UI4, 9), false, kCellTypeNotSupported},
    };
    orxhost::MemoryRasterTools& tools = orxhost::hostRasterTools();
    GeodbRasterFeature feature(&log, &settings);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        log.clear();
        // The pixel type is PT_UCHAR in every case, so the outcome has to follow from the
        // interpretation of the host band made on the next line.
        auto band = com::make<ChosenBand>(c.value, PT_UCHAR);
        IORXRasterBandProperties* host = tools.createBandProperties("b", c.interpretation, 1, 1, 1);
        IORXTile* nodata = nullptr;
        // The status is 0 whether or not the value is taken: a band without a usable nodata value
        // is no error. The result shows in the tile pointer, which stays null when nothing was
        // taken.
        EXPECT_EQ(feature.retrieveNodataValue(
                      com::Ptr<IRasterBand>(static_cast<IRasterBand*>(band.GetInterfacePtr())), *host, tools,
                      nodata),
                  0u);
        EXPECT_EQ(nodata != nullptr, c.taken);
        if (c.warning)
            EXPECT_EQ(log.count(c.warning), 1u);
        else
            EXPECT_EQ(log.records().size(), 0u);
        // 65535 has all sixteen bits set, so a tile filled through a signed type or cut to one
        // byte would show here.
        if (nodata && c.interpretation == UINT16)
            EXPECT_EQ(*static_cast<const uint16_t*>(nodata->getCellData()), 65535);
        // Host objects are freed by destroy() and not by a smart pointer. The tile exists only in
        // the cases that took the value, hence the test for null.
        if (nodata)
            nodata->destroy();
        host->destroy();
    }
    // A nodata value that cannot be read leaves the band without one.
    com::faults().arm("IRasterProps::get_NoDataValue", E_FAIL, u"refused", 1);
    log.clear();
    auto band = com::make<ChosenBand>(variantOf(VT_UI1, 1), PT_UCHAR);
    // A raster from the workspace is used because ChosenBand answers straight from its own member,
    // where an armed fault would have no effect.
    com::Ptr<IRasterDataset> real = small(u"Real", PT_UCHAR);
    com::Ptr<IRasterBand> first;
    com::Ptr<IRasterBandCollection>(real)->Item(0, &first);
    IORXRasterBandProperties* host = tools.createBandProperties("b", UINT8, 1, 1, 1);
    IORXTile* nodata = nullptr;
    // Even a refused call leaves the status at 0; the message below is the one sign of it.
    EXPECT_EQ(feature.retrieveNodataValue(first, *host, tools, nodata), 0u);
    EXPECT_EQ(nodata, nullptr);
    EXPECT_EQ(log.count(kNodataNotRead), 1u);
    host->destroy();
    // Faults are global, so one left armed could fire in a later test.
    com::faults().reset();
}

TEST_F(RasterBandsTest, PixelTypesBecomeInterpretationsOrAreRefused)
{
    using enum ORX_Interpretation;
    // The band is taken as number index of count bands, since its interpretation depends on both.
    // The word is the expected first parameter of the message and is read only where message is
    // not 0.
    struct Case {
        rstPixelType type;
        uint32_t count, index;
        ORX_Interpretation interpretation;  // -1 when refused
        uint32_t message;
        const char* word;
    };
    // Colours are given by position in a raster of three bands: PT_USHORT at index 2 is BLUE16 of
    // three but plain UINT16 of four. Signed PT_CHAR stays INT8 even among three. PT_U4 is
    // accepted as UINT8 with a message that names the band, while the refused types are named by
    // their own word.
    const Case cases[] = {
        {PT_U4, 1, 0, UINT8, kPixelTypeWidened, "Chosen"},
        {PT_U1, 3, 1, GREEN8, 0, nullptr},
        {PT_USHORT, 3, 2, BLUE16, 0, nullptr},
        {PT_USHORT, 4, 2, UINT16, 0, nullptr},
        {PT_CHAR, 3, 0, INT8, 0, nullptr},
        {PT_COMPLEX, 1, 0, ORX_Interpretation(-1), kPixelTypeUnknown, "COMPLEX"},
        {rstPixelType(15), 1, 0, ORX_Interpretation(-1), kPixelTypeUnknown, "UNKNOWN"},
    };
    orxhost::MemoryRasterTools& tools = orxhost::hostRasterTools();
    GeodbRasterFeature feature(&log, &settings);
    ASSERT_EQ(feature.attachRasterDataset(small(u"Sample", PT_UCHAR)), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        log.clear();
        auto band = com::make<ChosenBand>(com::Variant(), c.type);
        IORXRasterBandProperties* host = nullptr;
        const uint32_t status = feature.retrieveBandProperties(
            com::Ptr<IRasterBand>(static_cast<IRasterBand*>(band.GetInterfacePtr())), c.index, c.count, host,
            tools);
        // A refused type is marked by -1, which is no interpretation, so the sign tells the two
        // outcomes apart.
        if (int(c.interpretation) < 0) {
            EXPECT_NE(status, 0u);
        } else {
            EXPECT_EQ(status, 0u);
            // An assertion and not an expectation, because the next line dereferences the pointer.
            ASSERT_NE(host, nullptr);
            EXPECT_EQ(host->getInterpretation(), c.interpretation);
        }
        if (c.message) {
            // Must stop the test on failure: back() on an empty log is undefined. Reading the last
            // record also requires that nothing is logged after the message.
            ASSERT_EQ(log.count(c.message), 1u);
            EXPECT_EQ(log.records().back().params[0], c.word);
        }
        // A refused band may have left no host object, so there is nothing to destroy then.
        if (host)
            host->destroy();
    }
    // A band that makes no pixel block.
    com::faults().arm("IRawPixels::CreatePixelBlock", E_FAIL, u"refused", 1);
    log.clear();
    com::Ptr<IRasterBand> first;
    com::Ptr<IRasterBandCollection>(small(u"Other", PT_UCHAR))->Item(0, &first);
    IORXRasterBandProperties* host = nullptr;
    // Unlike an unreadable nodata value, a missing pixel block fails the band, since its pixel
    // type cannot be told.
    EXPECT_NE(feature.retrieveBandProperties(first, 0, 1, host, tools), 0u);
    EXPECT_EQ(log.count(kPixelBlockNotCreated), 1u);
    if (host)
        host->destroy();
    com::faults().reset();
}

TEST_F(RasterBandsTest, ABandAttributeTableGivesTheSchemaItsFields)
{
    com::Ptr<IRasterDataset> raster = small(u"Classes", PT_UCHAR);
    com::Ptr<ITable> table =
        makeTable(workspace, u"Classes_VAT",
                  {{u"Value", esriFieldTypeInteger}, {u"ClassName", esriFieldTypeString, 40}});
    com::Ptr<IRasterBand> first;
    com::Ptr<IRasterBandCollection>(raster)->Item(0, &first);
    // Attaches the table to the band itself; the reader below is given just the raster and has to
    // find the table through its first band.
    ASSERT_EQ(com::Ptr<IRasterBandEdit>(first)->AlterAttributeTable(table), S_OK);
    com::Ptr<ITable> found;
    ASSERT_EQ(first->get_AttributeTable(&found), S_OK);
    // Compares interface pointers, so the band must give back the very table it was given and not
    // an equal one.
    EXPECT_EQ(found.GetInterfacePtr(), table.GetInterfacePtr());

    GeodbRasterDataset reading(ORXObsoleteStringImp("Classes"), &log, &settings);
    ASSERT_EQ(reading.initializeForReading(com::Ptr<IDataset>(raster)), 0u);
    orxhost::HostFeature schema;
    bool produced = false;
    // The schema joins the raster geometry with one attribute for each field of the table. For
    // ClassName the test asks only that the type contains "char", leaving its width open.
    ASSERT_EQ(reading.getSchema(schema, produced), 0u);
    EXPECT_EQ(attribute(schema, "orx_geometry{0}"), "geodb_raster");
    EXPECT_NE(attribute(schema, "Value"), "<absent>");
    EXPECT_NE(attribute(schema, "ClassName").find("char"), std::string::npos);
    // Without the table the schema holds the geometry alone.
    ASSERT_EQ(com::Ptr<IRasterBandEdit>(first)->AlterAttributeTable(nullptr), S_OK);
    // A band without a table answers S_OK with a null pointer, so success alone does not prove
    // that there is one.
    com::Ptr<ITable> gone;
    ASSERT_EQ(first->get_AttributeTable(&gone), S_OK);
    EXPECT_FALSE(gone);
    // A fresh feature is needed, as fields left from the first call would hide a failure. The
    // reader is the same one, which shows that getSchema looks at the band's table anew on each
    // call.
    orxhost::HostFeature plain;
    ASSERT_EQ(reading.getSchema(plain, produced), 0u);
    EXPECT_EQ(attribute(plain, "ClassName"), "<absent>");
    EXPECT_EQ(attribute(plain, "orx_geometry{0}"), "geodb_raster");
}

TEST_F(RasterBandsTest, ARasterWithoutASpatialReferenceIsReadWithAWarning)
{
    com::Ptr<IRasterDataset> raster = small(u"Nowhere", PT_UCHAR, 1, false);
    // Without a reference the raster does not answer as IGeoDataset at all, so the query gives a
    // null pointer. The reader has to cope with that and not just with an empty reference.
    EXPECT_FALSE(com::Ptr<IGeoDataset>(raster));
    GeodbRasterDataset reading(ORXObsoleteStringImp("Nowhere"), &log, &settings);
    ASSERT_EQ(reading.initializeForReading(com::Ptr<IDataset>(raster)), 0u);
    ASSERT_EQ(log.count(kNoSpatialReference), 1u);
    EXPECT_EQ(log.records().back().params[0], "Nowhere");
    orxhost::HostFeature feature;
    bool produced = false, done = false;
    ASSERT_EQ(reading.readNextFeature(feature, produced, done), 0u);
    EXPECT_TRUE(produced);
    // The feature is still produced, and the lack of a reference reaches the caller as an empty
    // coordinate system.
    EXPECT_EQ(std::string(feature.getCoordSys()), "");
}

TEST_F(RasterBandsTest, ManagedRastersGetOneAlphaBandForTheirNodata)
{
    // The reader gets a pointer to these settings, so the choice is made before any reader exists.
    settings.nodataHandling = kNodataSingleAlphaBand;
    struct Case {
        rstPixelType type;
        LONG bands;
        ORX_Interpretation alpha;
    };
    // Two 16-bit bands with different holes test how masks are combined, and one 8-bit band tests
    // the plain case. The alpha band is as wide as the bands it serves.
    for (const Case& c :
         {Case{PT_USHORT, 2, ORX_Interpretation::ALPHA16}, Case{PT_UCHAR, 1, ORX_Interpretation::ALPHA8}}) {
        SCOPED_TRACE(int(c.type));
        // Both rasters are made in the same workspace, so each case needs a name of its own.
        const std::u16string name = c.type == PT_USHORT ? u"Sixteen" : u"Eight";
        com::Ptr<IRasterDataset> raster = small(name, c.type, c.bands);
        GeodbRasterDataset reading(ORXObsoleteStringImp(std::string(name.begin(), name.end())), &log,
                                   &settings);
        ASSERT_EQ(reading.initializeForReading(com::Ptr<IDataset>(raster)), 0u);
        orxhost::HostFeature feature;
        bool produced = false, done = false;
        ASSERT_EQ(reading.readNextFeature(feature, produced, done), 0u);
        IORXRaster& host = *static_cast<IORXRaster*>(feature.getGeometry()->castTo(kORXRaster));
        // The alpha band is added after the data bands, so its index equals the number of data
        // bands.
        ASSERT_EQ(host.getBandCount(), uint32_t(c.bands + 1));
        IORXRasterBand& alpha = *host.getBand(uint32_t(c.bands));
        EXPECT_STREQ(alpha.getProperties().getName(), "geodb_nodata");
        EXPECT_EQ(alpha.getProperties().getInterpretation(), c.alpha);
        EXPECT_EQ(alpha.getProperties().getTileRows(), host.getBand(0)->getProperties().getTileRows());
        // The alpha band takes the place of nodata values: a data band that kept one would state
        // its holes twice.
        for (LONG b = 0; b < c.bands; ++b)
            EXPECT_EQ(host.getBand(uint32_t(b))->getNodataValue(), nullptr);
        // The alpha plane: 0 where every band is nodata, full elsewhere.
        announceTiles(host);
        const std::vector<uint8_t> cells = readBand(host, uint32_t(c.bands), orxhost::hostRasterTools());
        const size_t width = c.alpha == ORX_Interpretation::ALPHA16 ? 2 : 1;
        // With two bands a cell is transparent only where both have a hole, at 1 and 13. Cell 4 is
        // a hole in band 0 alone and stays 255. With one band all seven of its holes become 0.
        for (size_t k = 0; k < 20; ++k) {
            bool hole = true;
            for (LONG b = 0; b < c.bands; ++b)
                hole = hole && k % size_t(b + 3) == 1;
            // Looks at the first byte of each cell. A full 16-bit alpha is 65535, whose bytes are
            // both 255, so one expected value serves both widths.
            EXPECT_EQ(cells[k * width], hole ? 0 : 255) << k;
        }
    }
    // The masks of the two 16-bit bands disagree: said once per band and tile.
    EXPECT_GT(log.count(kNodataMasksDisagree), 0u);
}

TEST_F(RasterBandsTest, ARasterWhoseFirstBandCannotBeHadIsRefusedNamingTheCaller)
{
    com::Ptr<IRasterDataset> raster = small(u"Lost", PT_UCHAR);
    GeodbRasterDataset reading(ORXObsoleteStringImp("Lost"), &log, &settings);
    ASSERT_EQ(reading.initializeForReading(com::Ptr<IDataset>(raster)), 0u);
    // Clears what opening the raster logged, so the counts below belong to the refused calls.
    log.clear();
    // Armed after initializeForReading, so that the single refusal falls on the band fetch inside
    // getSchema and is not used up earlier.
    com::faults().arm("IRasterBandCollection::Item", E_FAIL, u"refused", 1);
    orxhost::HostFeature schema;
    bool produced = false;
    EXPECT_EQ(reading.getSchema(schema, produced), 1u);
    ASSERT_EQ(log.count(kUnsuitableObject), 1u);
    EXPECT_EQ(log.records().back().params[0], "GeodbRasterDataset::getSchema");
    GeodbRasterFeature feature(&log, &settings);
    // Attaching comes before the fault is armed again, for the same reason: the refusal must meet
    // readAttributes.
    ASSERT_EQ(feature.attachRasterDataset(raster), 0u);
    com::faults().arm("IRasterBandCollection::Item", E_FAIL, u"refused", 1);
    orxhost::HostFeature host;
    EXPECT_EQ(feature.readAttributes(host), 1u);
    // The log was not cleared in between, so this is the second message. The parameter tells which
    // of the two callers it came from.
    ASSERT_EQ(log.count(kUnsuitableObject), 2u);
    EXPECT_EQ(log.records().back().params[0], "GeodbRasterFeature::readAttributes");
    com::faults().reset();
}

// A band the host cannot make, or a colour map whose entries cannot be
// had, fails the read with its message and leaves nothing on the feature.
TEST_F(RasterBandsTest, ABandOrColourMapThatCannotBeHadFailsTheRead)
{
    RasterSpec spec{u"Classes", PT_UCHAR, 4, 5, 0, 4, 1};
    // All twenty cells hold 1, which has an entry in the colour map below, and no mask is given,
    // so nodata plays no part in these failures.
    spec.bands = {{std::vector<uint8_t>(20, 1), std::nullopt}};
    spec.colormap = {{0, 0x0000FF}, {1, 0x00FF00}};
    spec.reference = wgs84();
    com::Ptr<IRasterDataset> raster = makeRaster(workspace, spec);
    struct Case {
        const char* name;
        std::string fault;
        HRESULT hr;
        uint32_t message;
        const char* parameter;
    };
    // The first case refuses to make the host band and is reported with the band's interpretation.
    // The second lets the colour map be found but refuses the interface queried from it, and its
    // message has an empty parameter.
    const Case cases[] = {
        {"HostBand", "IORXRasterTools::createBandProperties", E_FAIL, kHostBandNotMade, "UINT8"},
        {"Colormap", com::queryFaultName(IRasterColormap2::iid), E_NOINTERFACE, kColormapUnreadable, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        // Each case gets a new feature, so nothing left by one failed read can affect the next.
        GeodbRasterFeature feature(&log, &settings);
        ASSERT_EQ(feature.attachRasterDataset(raster), 0u);
        com::faults().arm(c.fault, c.hr, u"refused", 1);
        orxhost::HostFeature host;
        EXPECT_NE(feature.fetchFeature(host), 0u);
        // Proves that the read failed at the refused call and not somewhere before it. Read the
        // count before the reset that follows.
        EXPECT_EQ(com::faults().fired(c.fault), 1);
        com::faults().reset();
        ASSERT_EQ(log.count(c.message), 1u);
        EXPECT_EQ(log.records().back().params[0], c.parameter);
        EXPECT_EQ(host.getGeometry(), nullptr);
    }
    // Unrefused, the same raster reads with its palette.
    log.clear();
    GeodbRasterFeature feature(&log, &settings);
    ASSERT_EQ(feature.attachRasterDataset(raster), 0u);
    orxhost::HostFeature host;
    ASSERT_EQ(feature.fetchFeature(host), 0u);
    // The cast also gives null when there is no geometry, so the assertion covers both a missing
    // and a wrong one.
    auto* read = dynamic_cast<IORXRaster*>(host.getGeometry());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->getBand(0)->getPaletteCount(), 1u);
}

// Only a raster dataset opens: another dataset is refused naming it, no
// dataset at all without a name.
TEST_F(RasterBandsTest, AnObjectThatIsNoRasterDatasetIsRefused)
{
    com::Ptr<ITable> table = makeTable(workspace, u"Wells", {});
    com::Ptr<IRasterDataset> raster = small(u"Hidden", PT_UCHAR);
    // The reader is called Scene, unlike either object offered to it, so the messages below must
    // take their names from the object.
    GeodbRasterDataset reading(ORXObsoleteStringImp("Scene"), &log, &settings);
    // open returns the message number itself, while initializeForReading below returns a plain 1
    // for the same refusal.
    EXPECT_EQ(reading.open(datasetOf(table)), kNotARasterDataset);
    ASSERT_EQ(log.count(kNotARasterDataset), 1u);
    EXPECT_EQ(log.records().back().params[0], "Wells");
    // A raster dataset that does not answer as one is refused alike.
    const com::Ptr<IDataset> hidden = datasetOf(raster);
    com::faults().arm(com::queryFaultName(IRasterDataset::iid), E_NOINTERFACE, u"", 1);
    // The dataset pointer was fetched before the fault was armed, so the one refused query is the
    // reader's own.
    EXPECT_EQ(reading.initializeForReading(hidden), 1u);
    com::faults().reset();
    ASSERT_EQ(log.count(kNotARasterDataset), 2u);
    EXPECT_EQ(log.records().back().params[0], "Hidden");
    EXPECT_EQ(reading.open(nullptr), kUnexpectedObject);
    ASSERT_EQ(log.count(kUnexpectedObject), 1u);
    EXPECT_EQ(log.records().back().params[0], "");
    // None of the three refusals may leave the reader half open.
    EXPECT_FALSE(reading.isOpen());
}

// A catalog item whose raster dataset cannot be opened for reading as a
// dataset is still read, without a coordinate system of its own.
TEST_F(RasterBandsTest, ACatalogItemWhoseDatasetCannotBeOpenedIsReadWithoutACoordinateSystem)
{
    com::Ptr<IRasterWorkspaceEx> rasters(workspace);
    com::Ptr<IUnknown> made;
    ASSERT_EQ(rasters->CreateRasterCatalog(bstr(u"Scenes").get(), wgs84(), bstr(u"DEFAULTS").get(), &made),
              S_OK);
    // The file carries its own reference, EPSG:32633, while the catalog was made with wgs84(). The
    // coordinate system read below therefore shows that it came from the item's dataset.
    const std::string file = dir.file("north.tif");
    ASSERT_TRUE(testsupport::writeGeoTiff(file, {4, 3, 1, 500000, 4000030, 10, 7, "EPSG:32633"}));
    LONG oid = 0;
    ASSERT_EQ(rasters->AddRasterCatalogItem(bstr(u"Scenes").get(), bstr(u16(file)).get(), &oid), S_OK);
    const com::Ptr<ITable> catalog(made);
    com::Ptr<IRow> row;
    ASSERT_EQ(catalog->GetRow(oid, &row), S_OK);
    // The first pass opens the dataset normally and sets the standard; the second differs from it
    // by the one refused query alone.
    for (const bool opened : {true, false}) {
        SCOPED_TRACE(opened);
        log.clear();
        settings.currentTableName = ORXObsoleteStringImp("Scenes");
        GeodbRasterFeature feature(&log, &settings);
        if (!opened)
            com::faults().arm(com::queryFaultName(IID_IDataset), E_NOINTERFACE, u"", 1);
        ASSERT_EQ(feature.setRowAndTable(row, catalog), 0u);
        // The fault is lifted before the fetch, so that only opening the dataset in setRowAndTable
        // is disturbed and the read itself runs unhindered.
        com::faults().reset();
        EXPECT_EQ(log.count(kUnexpectedObject), opened ? 0u : 1u);
        orxhost::HostFeature host;
        ASSERT_EQ(feature.fetchFeature(host), 0u);
        EXPECT_TRUE(feature.isRasterFlag());
        // The name is found in both passes, but the coordinate system is empty when the dataset
        // could not be opened. The catalog's reference is not put in its place.
        EXPECT_EQ(std::string(host.getCoordSys()), opened ? "EPSG:32633" : "");
        EXPECT_EQ(attribute(host, "orx_basename"), "north");
    }
}

// A raster read in a session that has no raster tools fails with that
// cause; tools that make no raster fail it with the located null-pointer
// error.  Neither gives a raster.
TEST_F(RasterBandsTest, ARasterReadWithoutRasterToolsFailsWithItsCause)
{
    const struct {
        const char* name;
        bool tools;
        const char* refusingCall;
        uint32_t message;  // 0: the located text
    } cases[] = {
        {"no raster tools", false, nullptr, kNoRasterTools},
        {"no raster made", true, "IORXRasterTools::createRaster", 0},
    };
    com::Ptr<IRasterDataset> raster = small(u"Toolless", PT_UCHAR);
    // Kept so that the session can be given its tools back after each case. Do not add an ASSERT
    // between taking them away and restoring them: it would return early and leave the session
    // without tools.
    IORXRasterTools* tools = session.getRasterTools();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        GeodbRasterDataset reading(ORXObsoleteStringImp("Toolless"), &log, &settings);
        // Opening needs to succeed with the tools still in place; they are removed afterwards, so
        // the failure belongs to reading the feature.
        ASSERT_EQ(reading.initializeForReading(com::Ptr<IDataset>(raster)), 0u);
        if (!c.tools)
            session.setRasterTools(nullptr);
        // Refused for as long as it is armed and not just once, so a second attempt to make the
        // raster could not succeed.
        if (c.refusingCall)
            com::faults().arm(c.refusingCall, E_FAIL, u"refused", com::kAlways);
        orxhost::HostFeature feature;
        bool produced = false, done = false;
        EXPECT_NE(reading.readNextFeature(feature, produced, done), 0u);
        com::faults().reset();
        session.setRasterTools(tools);
        EXPECT_EQ(feature.getGeometry(), nullptr);
        // Counts the errors whose text begins with the null-pointer message; rfind from position 0
        // is a test for a prefix. What follows the prefix, the location, is left open, so the test
        // does not depend on where the error is raised.
        std::size_t located = 0;
        for (const orxhost::LogRecord& r : log.records())
            located += r.severity == kORXError && r.text.rfind(kNullPointerMessage, 0) == 0 ? 1 : 0;
        if (c.message) {
            EXPECT_EQ(log.count(c.message), 1u) << orxhost::test::describe(log);
            EXPECT_TRUE(orxhost::test::logged(log, c.message, kORXError, {"Toolless"}));
        } else {
            EXPECT_EQ(located, 1u) << orxhost::test::describe(log);
        }
    }
}

}  // namespace
