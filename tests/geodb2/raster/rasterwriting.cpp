// Host rasters written into raster datasets, one case per rule of the
// writer: alpha bands as nodata masks, nodata values of every kind, and
// the palettes a dataset's colour map is made from or refused by.
#include "rastertesting.h"

#include "raster/geodbrasterdataset.h"
#include "raster/geodbrasterfeature.h"

#include "core/geodbformattypes.h"
#include "core/writersettings.h"

#include "orx/host/rasterband.h"
#include "orx/host/rastertile.h"
#include "orx/iorxpalette.h"

#include <cstring>

using namespace dstest;
using namespace rastertest;

namespace {

using enum ORX_Interpretation;

// The unequal sides let a swap of rows and columns show, and 42 cells leave the last byte of a
// nodata mask only partly used.
constexpr uint32_t kRows = 6, kColumns = 7, kCells = kRows * kColumns;

struct PaletteSpec {
    ORX_Interpretation keys = UINT8;
    ORX_Interpretation colours = RGB24;
};

// What hostRaster builds one band from. The cell values are not given here, because they follow
// from the cell's index and from whether any band of the raster is alpha.
struct BandSpec {
    ORX_Interpretation kind;
    std::optional<ORX_Interpretation> nodata;  // a nodata tile of this interpretation holding 0
    std::vector<PaletteSpec> palettes = {};
};

orxhost::MemoryRasterTools& tools()
{
    return orxhost::hostRasterTools();
}

// Makes a tile of one row in which only the first byte of each cell is set and the others stay 0.
// With base 100 and three columns, RGB24 cells get the reds 100, 101 and 102; with base 0, UINT16
// keys read 0, 1 and 2.
IORXTile* filledTile(ORX_Interpretation kind, uint32_t columns, uint8_t base)
{
    IORXTile* tile = tools().createTile(kind, 1, columns);
    const uint32_t bytes = tile->getBitsPerCell() / 8;
    std::vector<uint8_t> cells(uint64_t(columns) * bytes);
    for (uint32_t k = 0; k < columns; ++k)
        cells[k * bytes] = uint8_t(base + k);
    EXPECT_EQ(tile->copyCellsFrom(cells.data(), cells.size()), 0u);
    return tile;
}

// Cells: value k % 5 (alpha: 0 on every 4th cell, 255 elsewhere, and the
// other bands 250 there: a dataset keeps one nodata value a band).
IORXRaster* hostRaster(const std::vector<BandSpec>& bands)
{
    bool withAlpha = false;
    // The alpha band may come after the bands whose cells depend on it, so it is looked for before
    // any band is filled.
    for (const BandSpec& spec : bands)
        withAlpha = withAlpha || spec.kind == ALPHA8 || spec.kind == ALPHA16;
    IORXRaster* raster =
        tools().createRaster(tools().createRasterProperties(kRows, kColumns, 1, 1, 0.5, 0.5, 0, kRows, 0, 0));
    for (const BandSpec& spec : bands) {
        IORXTile* nodata = nullptr;
        if (spec.nodata) {
            nodata = tools().createTile(*spec.nodata, 1, 1);
            const std::vector<uint8_t> zero(nodata->getBitsPerCell() / 8);
            EXPECT_EQ(nodata->copyCellsFrom(zero.data(), zero.size()), 0u);
        }
        IORXRasterBand* band =
            tools().createBand(nullptr, raster->getProperties().clone(),
                               tools().createBandProperties("b", spec.kind, 1, kRows, kColumns), nodata);
        auto& memory = dynamic_cast<orxhost::MemoryRasterBand&>(*band);
        // The cell size is taken from the band's memory, so one loop serves every interpretation
        // used here.
        const uint32_t bytes = uint32_t(memory.cells().size() / kCells);
        for (uint32_t k = 0; k < kCells; ++k) {
            const bool alpha = spec.kind == ALPHA8 || spec.kind == ALPHA16;
            // With an alpha band, cell 20 would be 0 by k % 5 but lies under alpha 0 and becomes
            // 250, while cell 5 stays 0 under alpha 255. Zeros and transparent cells therefore
            // never coincide, and a test can tell which of the two made a hole.
            const uint8_t value = alpha                     ? (k % 4 == 0 ? 0 : 255)
                                  : withAlpha && k % 4 == 0 ? 250
                                                            : uint8_t(k % 5);
            // The wider cells are cleared first, as only their lowest byte is set next. A REAL32
            // cell then is exactly 0 for the value 0 and a tiny number other than 0 for the rest,
            // which is enough to tell nodata from data.
            std::memset(&memory.cells()[k * bytes], 0, bytes);
            memory.cells()[k * bytes] = value;
            // A 16-bit alpha needs both bytes for full opacity: 0xFFFF, where the low byte alone
            // would give 0x00FF.
            if (alpha && bytes == 2)
                memory.cells()[k * bytes + 1] = value;
        }
        // Each palette maps the keys 0, 1 and 2 to colours whose first byte is 100, 101 and 102.
        // The palette test reads the last of these entries back.
        for (const PaletteSpec& palette : spec.palettes)
            EXPECT_EQ(band->takePalette(tools().createPalette("", filledTile(palette.keys, 3, 0),
                                                              filledTile(palette.colours, 3, 100))),
                      0u);
        EXPECT_EQ(raster->appendBand(band), 0u);
    }
    return raster;
}

// Each test gets its own fixture and with it a new geodatabase, so dataset names have to differ
// only within one test.
class RasterWritingTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        target = makeGeodatabase(dir.path());
    }
    void TearDown() override
    {
        // The registry belongs to the tools, not to this fixture, so it does not go away with it
        // and is emptied here before the base class tears down.
        tools().registry().clear();
        HostTest::TearDown();
    }

    // Defines, creates and writes the dataset from one raster: the write's
    // status (creation failures included).
    uint32_t write(const std::string& name, IORXRaster* raster)
    {
        orxhost::HostFeature feature;
        feature.setGeometry(raster);
        GeodbRasterDataset writing(&log, ORXObsoleteStringImp(name), nullptr, nullptr, &writerSettings);
        // The three steps build on each other and the first status other than 0 ends the write. A
        // raster refused in writeFeature therefore leaves behind the dataset that create() made.
        if (uint32_t status = writing.defineForWriting(feature, com::Ptr<IUnknown>(target)))
            return status;
        if (uint32_t status = writing.create())
            return status;
        return writing.writeFeature(feature);
    }

    // The cells with data of band `band` of the written dataset.
    std::vector<bool> dataCells(const std::string& name, LONG band)
    {
        com::Ptr<IRasterDataset> dataset;
        EXPECT_EQ(com::Ptr<IRasterWorkspaceEx>(target)->OpenRasterDataset(
                      bstr(std::u16string(name.begin(), name.end())).get(), &dataset),
                  S_OK);
        std::vector<bool> data;
        // The empty vector tells the caller that nothing was read, so its size must be checked
        // before it is indexed.
        if (!dataset)
            return data;
        com::Ptr<IRasterBand> item;
        com::Ptr<IRasterBandCollection>(dataset)->Item(band, &item);
        com::Ptr<IPnt> size = create<IPnt>(CLSID_Pnt), origin = create<IPnt>(CLSID_Pnt);
        size->SetCoords(kColumns, kRows);
        origin->SetCoords(0, 0);
        com::Ptr<IPixelBlock> block;
        com::Ptr<IRawPixels>(item)->CreatePixelBlock(size, &block);
        EXPECT_EQ(com::Ptr<IRawPixels>(item)->Read(origin, block), S_OK);
        com::Variant mask;
        // The block was made by the single band, so its only plane is 0 whatever `band` was.
        com::Ptr<IPixelBlock3>(block)->get_NoDataMaskByRef(0, &mask);
        const auto* bits = static_cast<const uint8_t*>(arrayOf(mask)->pvData);
        // Reads the bits in the order makeRaster sets them, highest first: cell 10 is byte 1
        // shifted right by 5.
        for (uint32_t k = 0; k < kCells; ++k)
            data.push_back((bits[k / 8] >> (7 - k % 8)) & 1);
        return data;
    }

    // Members are destroyed in reverse order, so the workspace reference is let go before the
    // directory it lies in.
    TempDir dir;
    com::Ptr<IWorkspace> target;
    GeodbWriterSettings writerSettings{&log};
};

// The alpha and nodata rules of the store, a case each.
TEST_F(RasterWritingTest, AlphaBandsAndNodataValuesBecomeTheMasksOfThePlanes)
{
    struct Case {
        const char* name;
        std::vector<BandSpec> bands;
        uint32_t warning;  // 0: none
        LONG planes;
        // Where band 0 has no data: under alpha 0, where its value is 0, or nowhere.
        enum { UnderAlpha, UnderZero, Nowhere } holes;
    };
    // Alpha bands are not counted among the planes, as they end up in the masks. In AlphaAndNodata
    // the nodata value wins over the alpha: cell 5 is a hole and cell 4, under alpha 0, is not. In
    // WiderNodata the UINT16 nodata value on a UINT8 band only brings a warning and leaves every
    // cell with data.
    const Case cases[] = {
        {"RgbWithAlpha", {{RED8, {}}, {GREEN8, {}}, {BLUE8, {}}, {ALPHA8, {}}}, 0, 3, Case::UnderAlpha},
        {"SixteenWithAlpha", {{UINT16, {}}, {ALPHA16, {}}}, 0, 1, Case::UnderAlpha},
        {"AlphaAndNodata", {{UINT8, UINT8}, {ALPHA8, {}}}, kAlphaWithNodata, 1, Case::UnderZero},
        {"TwoAlphaBands", {{UINT8, {}}, {ALPHA8, {}}, {ALPHA8, {}}}, kSeveralAlphaBands, 1, Case::UnderAlpha},
        {"RedNodata", {{RED8, RED8}, {GREEN8, GREEN8}, {BLUE8, BLUE8}}, 0, 3, Case::UnderZero},
        {"WiderNodata", {{UINT8, UINT16}}, kNodataWithoutMask, 1, Case::Nowhere},
        {"RealNodata", {{REAL32, REAL32}}, 0, 1, Case::UnderZero},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        ASSERT_EQ(write(c.name, hostRaster(c.bands)), 0u) << c.name;
        // The warning has to come exactly once. A case with 0 makes no claim about the log.
        if (c.warning)
            EXPECT_EQ(log.count(c.warning), 1u);
        com::Ptr<IRasterDataset> dataset;
        ASSERT_EQ(com::Ptr<IRasterWorkspaceEx>(target)->OpenRasterDataset(
                      bstr(std::u16string(c.name, c.name + std::strlen(c.name))).get(), &dataset),
                  S_OK);
        LONG planes = 0;
        com::Ptr<IRasterBandCollection>(dataset)->get_Count(&planes);
        EXPECT_EQ(planes, c.planes);
        const std::vector<bool> data = dataCells(c.name, 0);
        ASSERT_EQ(data.size(), kCells);
        bool alpha = false;
        for (const BandSpec& band : c.bands)
            alpha = alpha || band.kind == ALPHA8 || band.kind == ALPHA16;
        for (uint32_t k = 0; k < kCells; ++k) {
            // Repeats the rule of hostRaster: with an alpha band cell 20 holds 250 and is no zero,
            // without one it holds 0 and is.
            const bool zero = k % 5 == 0 && !(alpha && k % 4 == 0);
            const bool hole = c.holes == Case::UnderAlpha  ? k % 4 == 0
                              : c.holes == Case::UnderZero ? zero
                                                           : false;
            EXPECT_EQ(data[k], !hole) << k;
        }
    }
}

// Each case is judged by the status of the write and the count of its message. For a written
// raster the colour map is then read back through a newly opened dataset.
TEST_F(RasterWritingTest, PalettesMakeTheColourMapOrAreRefused)
{
    struct Case {
        const char* name;
        std::vector<BandSpec> bands;
        uint32_t message;  // the error, or the warning of a written raster
        bool written;
    };
    // A palette needs a raster of one band, but an alpha band does not count as a second:
    // PaletteWithAlpha is written where PaletteOfTwoBands is refused. UINT8 and UINT16 keys pass
    // and UINT32 keys do not.
    const Case cases[] = {
        {"Palette", {{UINT8, {}, {{UINT8, RGB24}}}}, 0, true},
        {"GrayPalette", {{UINT8, {}, {{UINT8, GRAY8}}}}, kPaletteConverted, true},
        {"SixteenPalette", {{UINT16, {}, {{UINT16, RGB24}}}}, 0, true},
        {"WideKeys", {{UINT8, {}, {{UINT32, RGB24}}}}, kPaletteKeyType, false},
        {"AlphaColours", {{UINT8, {}, {{UINT8, RGBA32}}}}, kPaletteColourType, false},
        {"TwoPalettes", {{UINT8, {}, {{UINT8, RGB24}, {UINT8, RGB24}}}}, kSeveralPalettes, false},
        {"PaletteOfTwoBands", {{UINT8, {}, {{UINT8, RGB24}}}, {UINT8, {}}}, kPaletteOnSeveralBands, false},
        {"PaletteWithAlpha", {{UINT8, {}, {{UINT8, RGB24}}}, {ALPHA8, {}}}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        const uint32_t status = write(c.name, hostRaster(c.bands));
        EXPECT_EQ(status == 0, c.written);
        if (c.message)
            EXPECT_EQ(log.count(c.message), 1u);
        if (!c.written)
            continue;
        com::Ptr<IRasterDataset> dataset;
        ASSERT_EQ(com::Ptr<IRasterWorkspaceEx>(target)->OpenRasterDataset(
                      bstr(std::u16string(c.name, c.name + std::strlen(c.name))).get(), &dataset),
                  S_OK);
        com::Ptr<IRasterBand> first;
        com::Ptr<IRasterBandCollection>(dataset)->Item(0, &first);
        com::Ptr<IRasterColormap> colormap;
        ASSERT_EQ(first->get_Colormap(&colormap), S_OK);
        ASSERT_TRUE(colormap);
        LONG count = 0, value = 0, colour = 0;
        colormap->get_Count(&count);
        // Three entries must be there before the last one, at index 2, is asked for. Its key is 0
        // + 2 and its colour starts with 100 + 2.
        ASSERT_EQ(count, 3);
        colormap->get_Value(2, &value);
        colormap->get_Color(2, &colour);
        EXPECT_EQ(value, 2);
        // RGB24 colours 100 + k in red; a gray value v is (v, v, v).
        EXPECT_EQ(colour & 0xFF, 102);
        if (c.message == kPaletteConverted)
            EXPECT_EQ(colour, 102 | (102 << 8) | (102 << 16));
    }
}

// A palette whose keys or colours the host's tiles refuse to convert is
// refused naming them, and the dataset is left without a colour map.
TEST_F(RasterWritingTest, ARefusedPaletteConversionNamesTheKeysOrColours)
{
    struct Case {
        const char* name;
        int passing;  // tile visits that go through: the keys' comes first
        uint32_t message;
        const char* interpretation;
        const char* accepted;
    };
    const Case cases[] = {
        {"KeysRefused", 0, kPaletteKeyType, "UINT8", "UINT16, UINT8"},
        {"ColoursRefused", 1, kPaletteColourType, "RGB24", "RGB24"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        IORXRaster* raster = hostRaster({{UINT8, {}, {{UINT8, RGB24}}}});
        // The fault is armed after the raster is built, so that only tile visits of the write
        // count. After `passing` visits that go through, the next one fails once.
        com::faults().armAfter("IORXTile::accept", c.passing, E_FAIL, u"refused", 1);
        EXPECT_NE(write(c.name, raster), 0u);
        EXPECT_EQ(com::faults().fired("IORXTile::accept"), 1);
        com::faults().reset();
        ASSERT_EQ(log.count(c.message), 1u);
        // The refusal must be the last record logged. Its parameters are the format name, the
        // role, the refused interpretation and the accepted ones, in that order.
        const std::vector<std::string>& params = log.records().back().params;
        EXPECT_EQ(params[0], formatTypeName(writerSettings.formatType));
        EXPECT_EQ(params[1], "writer");
        EXPECT_EQ(params[2], c.interpretation);
        EXPECT_EQ(params[3], c.accepted);
        // The dataset can be opened although the write failed, because the palette is converted
        // after the dataset was created.
        com::Ptr<IRasterDataset> dataset;
        ASSERT_EQ(com::Ptr<IRasterWorkspaceEx>(target)->OpenRasterDataset(
                      bstr(std::u16string(c.name, c.name + std::strlen(c.name))).get(), &dataset),
                  S_OK);
        com::Ptr<IRasterBand> first;
        com::Ptr<IRasterBandCollection>(dataset)->Item(0, &first);
        // Starting from true, a call that succeeds without setting the value cannot pass for a
        // missing colour map.
        VARIANT_BOOL has = VARIANT_TRUE;
        ASSERT_EQ(first->HasColormap(&has), S_OK);
        EXPECT_EQ(has, VARIANT_FALSE);
    }
}

// The first write only serves to get a real dataset to bind to. Binding with a null second
// argument succeeds, and the refusal comes from writeFeature.
TEST_F(RasterWritingTest, AStoreWithoutAStorageDefinitionIsRefused)
{
    ASSERT_EQ(write("First", hostRaster({{UINT8, {}}})), 0u);
    com::Ptr<IRasterDataset> dataset;
    ASSERT_EQ(com::Ptr<IRasterWorkspaceEx>(target)->OpenRasterDataset(bstr(u"First").get(), &dataset), S_OK);
    TableDescription description;
    GeodbRasterFeature feature(&log, description, &writerSettings, kKindRaster);
    ASSERT_EQ(feature.bindForWriting(dataset, nullptr, 0), 0u);
    orxhost::HostFeature host;
    host.setGeometry(hostRaster({{UINT8, {}}}));
    // Cleared after the setup, so the count below covers the refused write alone.
    log.clear();
    EXPECT_EQ(feature.writeFeature(host), 1u);
    EXPECT_EQ(log.count(kNoStorageDefinition), 1u);
}

}  // namespace
