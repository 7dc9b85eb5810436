// Raster datasets read into host rasters and written back: cells, nodata
// values, colour maps and storage attributes survive a geodatabase to
// geodatabase copy.
#include "rastertesting.h"

#include "raster/geodbrasterdataset.h"
#include "raster/geodbrasterfeature.h"
#include "raster/geodbrasterpopulator.h"

#include "core/writersettings.h"

#include "orx/iorxpalette.h"

#include <sqlite3.h>

#include <cctype>
#include <cmath>
#include <map>

using namespace dstest;
using namespace rastertest;

namespace {

// 150 by 130 is no multiple of either tile size used here, so partial tiles at the right and
// bottom edges get tested too. With 128-cell tiles the grid is 2 x 2 and the last tile holds 22
// rows and 2 columns; with 32-cell tiles it is 5 x 5 with the same remainder.
constexpr LONG kRows = 150, kColumns = 130;
// Lies outside the -2000 to 1999 range of the Heights fixture, so no real height can be mistaken
// for a hole.
constexpr int16_t kNodata16 = -9999;
// Tile edge expected in datasets that the writer creates, whatever tile size the source had.
constexpr uint32_t kDefaultTile = 128;

// A raster to store and what the reader should make of it. `interpretations` runs parallel to
// `spec.bands`: entry b belongs to band b, and expectSame indexes it on that basis.
struct Expected {
    RasterSpec spec;
    std::vector<ORX_Interpretation> interpretations;
};

// Builds the four rasters from formulas over the cell index, so a misplaced cell shows up as a
// wrong value. The order is part of the contract: other tests take index 0 for the colour-mapped
// Classes, 1 for the uncompressed Heights with nodata, and 2 for Temperature.
std::vector<Expected> fixtures()
{
    const uint64_t n = uint64_t(kRows) * kColumns;
    std::vector<uint8_t> classes(n), red(n), green(n), blue(n);
    std::vector<int16_t> heights(n);
    std::vector<float> temperatures(n);
    std::vector<bool> holes(n);
    for (uint64_t i = 0; i < n; ++i) {
        classes[i] = uint8_t(i % 5);
        // The casts wrap modulo 256, which is intended: cell 37 gets red 259 - 256 = 3. The three
        // factors differ so that swapped bands cannot compare equal.
        red[i] = uint8_t(i * 7), green[i] = uint8_t(i * 11), blue[i] = uint8_t(255 - i % 256);
        // Marks cells 3, 20, 37 and so on. The same flags go into the band as its mask, and the
        // marked cells also hold the nodata value itself, so mask and cell data agree.
        holes[i] = i % 17 == 3;
        heights[i] = holes[i] ? kNodata16 : int16_t(int(i % 4000) - 2000);
        // Steps of a quarter up to 3874.25 are exact in a float, so the later byte-for-byte
        // comparison is not upset by rounding.
        temperatures[i] = float(i) * 0.25f - 1000.5f;
    }
    std::vector<Expected> list;
    RasterSpec spec{u"Classes", PT_UCHAR, kRows, kColumns, 1000, 5000, 10};
    spec.bands = {{cellsOf(classes), std::nullopt}};
    // The last colour has three different non-zero bytes, which exposes a swapped channel that the
    // pure colours and black might leave ambiguous.
    spec.colormap = {{0, 0x000000}, {1, 0x0000FF}, {2, 0x00FF00}, {3, 0xFF0000}, {4, 0x804020}};
    list.push_back({spec, {ORX_Interpretation::UINT8}});
    // Assigning a whole new spec resets every field. Changing fields one by one would carry the
    // Classes colour map over into Heights.
    spec = RasterSpec{u"Heights", PT_SHORT, kRows, kColumns, 1000, 5000, 10};
    // The one fixture that departs from the default compression, so both compression attribute
    // values are met in the copy test.
    spec.compression = esriRasterCompressionUncompressed;
    spec.bands = {{cellsOf(heights), holes}};
    list.push_back({spec, {ORX_Interpretation::INT16}});
    spec = RasterSpec{u"Temperature", PT_FLOAT, kRows, kColumns, -50.5, 20.25, 0.5};
    spec.bands = {{cellsOf(temperatures), std::nullopt}};
    list.push_back({spec, {ORX_Interpretation::REAL32}});
    spec = RasterSpec{u"Photo", PT_UCHAR, kRows, kColumns, 0, 150, 1};
    // Differs from the 128-cell tiles of the copy, so writing this raster has to rearrange 5 x 5
    // source tiles into 2 x 2 target tiles.
    spec.tile = 32;
    spec.bands = {
        {cellsOf(red), std::nullopt}, {cellsOf(green), std::nullopt}, {cellsOf(blue), std::nullopt}};
    list.push_back({spec, {ORX_Interpretation::RED8, ORX_Interpretation::GREEN8, ORX_Interpretation::BLUE8}});
    return list;
}

// Every parameter and text the log holds, for failure output and searches.
std::string logText(const orxhost::HostLogFile& log)
{
    std::string text;
    // A record becomes one line of the form "number: text | param | param", so a search can match
    // words that occur only in a parameter.
    for (const orxhost::LogRecord& record : log.records()) {
        text += std::to_string(record.number) + ": " + record.text;
        for (const std::string& param : record.params)
            text += " | " + param;
        text += '\n';
    }
    return text;
}

class RasterDatasetTest : public HostTest {
protected:
    void TearDown() override
    {
        // The raster tools are shared through a global accessor, so entries left by one test would
        // still be registered when the next one starts. They are dropped before the base class
        // tears down the rest.
        orxhost::hostRasterTools().registry().clear();
        HostTest::TearDown();
    }

    // Reads the one feature of the dataset into `feature`.
    void read(IWorkspace* workspace, const std::u16string& name, IORXFeature& feature)
    {
        // The assertions in this helper leave only the helper when they fail; the calling test
        // goes on with whatever `feature` holds then.
        com::Ptr<IRasterDataset> dataset;
        ASSERT_EQ(com::Ptr<IRasterWorkspaceEx>(workspace)->OpenRasterDataset(bstr(name).get(), &dataset),
                  S_OK);
        // Copies UTF-16 units straight into chars, which is correct for ASCII names such as those
        // used in these tests.
        const std::string narrow(name.begin(), name.end());
        // This reader is gone when the helper returns, yet callers fill tiles from the feature
        // afterwards. The raster in the feature therefore has to keep what it needs to reach the
        // stored cells.
        GeodbRasterDataset raster(ORXObsoleteStringImp(narrow), &log, &settings);
        ASSERT_EQ(raster.initializeForReading(com::Ptr<IDataset>(dataset)), 0u);
        bool produced = false, done = false;
        ASSERT_EQ(raster.readNextFeature(feature, produced, done), 0u);
        EXPECT_TRUE(produced);
        EXPECT_FALSE(done);
        // A dataset yields exactly one feature: the first call produces it without reporting the
        // end, and the second reports the end without producing.
        orxhost::HostFeature again;
        // Still true from the first call. Without the reset, a reader that leaves the flag
        // untouched at the end would fail the check below.
        produced = false;
        ASSERT_EQ(raster.readNextFeature(again, produced, done), 0u);
        EXPECT_TRUE(done);
        EXPECT_FALSE(produced);
    }

    // The feature must still hold a raster geometry, as nothing is checked here. A feature that
    // writeFeature has consumed no longer qualifies.
    IORXRaster& rasterOf(IORXFeature& feature)
    {
        return *static_cast<IORXRaster*>(feature.getGeometry()->castTo(kORXRaster));
    }

    // The cells, nodata values and palettes of the feature's raster against
    // what the fixture stored.
    void expectSame(IORXFeature& feature, const Expected& expected, uint32_t tile)
    {
        // The tile size comes in separately from the spec because a copy keeps the cells but not
        // the tiling of its source.
        IORXRaster& raster = rasterOf(feature);
        const RasterSpec& spec = expected.spec;
        // Fatal on a mismatch, since the loop below indexes the spec's bands and interpretations
        // with the raster's own band count.
        ASSERT_EQ(raster.getBandCount(), spec.bands.size());
        EXPECT_EQ(raster.getProperties().getRowCount(), uint32_t(spec.rows));
        EXPECT_EQ(raster.getProperties().getColumnCount(), uint32_t(spec.columns));
        EXPECT_DOUBLE_EQ(raster.getProperties().getCellSpacingX(), spec.cell);
        EXPECT_DOUBLE_EQ(raster.getProperties().getOriginX(), spec.xMin);
        EXPECT_DOUBLE_EQ(raster.getProperties().getOriginY(), spec.yMax);
        announceTiles(raster);
        for (uint32_t b = 0; b < raster.getBandCount(); ++b) {
            IORXRasterBand& band = *raster.getBand(b);
            EXPECT_EQ(band.getProperties().getInterpretation(), expected.interpretations[b]);
            EXPECT_EQ(band.getProperties().getTileRows(), tile);
            // Both sides are raw bytes in row order, so one comparison serves every cell type and
            // also covers the values stored in nodata cells.
            EXPECT_EQ(readBand(raster, b, orxhost::hostRasterTools()), spec.bands[b].cells) << "band " << b;
            const IORXTile* nodata = band.getNodataValue();
            // Presence has to match in both directions: a nodata value that appears from nowhere
            // is as wrong as a lost one. Reading it as int16 works because Heights is the one
            // fixture with nodata; a fixture of another type would need its own branch.
            ASSERT_EQ(nodata != nullptr, spec.bands[b].nodata.has_value());
            if (nodata)
                EXPECT_EQ(*static_cast<const int16_t*>(nodata->getCellData()), kNodata16);
        }
        IORXRasterBand& first = *raster.getBand(0);
        // Bands without a colour map must not gain a palette, and the palette checks below would
        // have nothing to compare.
        if (spec.colormap.empty() || first.getProperties().getInterpretation() != ORX_Interpretation::UINT8) {
            EXPECT_EQ(first.getPaletteCount(), 0u);
            return;
        }
        ASSERT_EQ(first.getPaletteCount(), 1u);
        const IORXPalette& palette = *first.getPalette(0);
        ASSERT_EQ(palette.getEntryCount(), spec.colormap.size());
        // Keys take one byte per entry and colours three, with the lowest byte of the stored
        // colour first. Entry 4, 0x804020, is thus expected as 32, 64, 128 at offsets 12 to 14.
        const auto* keys = static_cast<const uint8_t*>(palette.getKeyTile()->getCellData());
        const auto* colours = static_cast<const uint8_t*>(palette.getColourTile()->getCellData());
        for (size_t i = 0; i < spec.colormap.size(); ++i) {
            EXPECT_EQ(keys[i], spec.colormap[i].first);
            const LONG colour = spec.colormap[i].second;
            EXPECT_EQ(colours[i * 3], colour & 0xFF);
            EXPECT_EQ(colours[i * 3 + 1], (colour >> 8) & 0xFF);
            EXPECT_EQ(colours[i * 3 + 2], (colour >> 16) & 0xFF);
        }
    }

    TempDir dir;
};

TEST_F(RasterDatasetTest, CellsNodataAndColourMapsReadAndSurviveACopyIntoANewGeodatabase)
{
    com::Ptr<IWorkspace> source = makeGeodatabase(dir.path(), "source.gdb");
    com::Ptr<IWorkspace> target = makeGeodatabase(dir.path(), "target.gdb");
    const std::vector<Expected> expected = fixtures();
    // Iterates over copies, because the spatial reference is needed only for storing; the
    // expectations used below stay as fixtures() built them.
    for (Expected e : expected) {
        e.spec.reference = wgs84();
        makeRaster(source, e.spec);
    }
    GeodbWriterSettings writerSettings(&log);
    for (const Expected& e : expected) {
        SCOPED_TRACE(std::string(e.spec.name.begin(), e.spec.name.end()));
        const std::string name(e.spec.name.begin(), e.spec.name.end());
        orxhost::HostFeature feature;
        read(source, e.spec.name, feature);
        EXPECT_EQ(attribute(feature, "geodb_type"), "geodb_raster");
        EXPECT_EQ(std::string(feature.getFeatureType()), name);
        EXPECT_EQ(attribute(feature, "orx_basename"), name);
        EXPECT_EQ(std::string(feature.getCoordSys()), "EPSG:4326");
        EXPECT_EQ(attribute(feature, "geodb_raster_compression_type"),
                  e.spec.compression == esriRasterCompressionUncompressed
                      ? "geodb_raster_compression_type_none"
                      : "geodb_raster_compression_type_LZ77");
        expectSame(feature, e, uint32_t(e.spec.tile));

        // The raster goes into a new geodatabase, read from the first one
        // through its populators as it is written.
        GeodbRasterDataset writing(&log, ORXObsoleteStringImp(name), nullptr, nullptr, &writerSettings);
        // The calls depend on this order: defining takes the layout from the feature, creating
        // makes the dataset in the target, and only then can a feature be written.
        ASSERT_EQ(writing.defineForWriting(feature, com::Ptr<IUnknown>(target)), 0u);
        ASSERT_EQ(writing.create(), 0u);
        ASSERT_EQ(writing.writeFeature(feature), 0u) << logText(log);
        // Writing takes the raster out of the feature, so the feature cannot be written again or
        // compared afterwards. Tests that write twice read a fresh feature first.
        EXPECT_FALSE(feature.hasGeometry());

        // Goes through a new reader on the target, so the checks see what was stored and not what
        // the writer still holds in memory.
        orxhost::HostFeature copied;
        read(target, e.spec.name, copied);
        // The new dataset has the storage's own tile size.
        expectSame(copied, e, kDefaultTile);
    }
}

// Writes three features to one dataset: the first sets the colour map, the second repeats it, and
// the third lacks it. The refusal must also leave the stored map intact, which the final read
// confirms.
TEST_F(RasterDatasetTest, ASecondRasterMustBringTheColourMapTheDatasetHas)
{
    com::Ptr<IWorkspace> source = makeGeodatabase(dir.path(), "source.gdb");
    com::Ptr<IWorkspace> target = makeGeodatabase(dir.path(), "target.gdb");
    RasterSpec spec = fixtures()[0].spec;
    spec.rows = spec.columns = 8;
    // With one byte per cell, 64 bytes make the 8 x 8 grid. The values run 0 to 4 repeatedly, so
    // every colour map key still occurs.
    spec.bands[0].cells.resize(64);
    makeRaster(source, spec);
    // Copied after the shrinking, so the two rasters differ in name and colour map alone and
    // nothing else can cause the refusal.
    RasterSpec plain = spec;
    plain.name = u"Plain";
    plain.colormap.clear();
    makeRaster(source, plain);

    GeodbWriterSettings writerSettings(&log);
    GeodbRasterDataset writing(&log, ORXObsoleteStringImp("Classes"), nullptr, nullptr, &writerSettings);
    orxhost::HostFeature first;
    read(source, u"Classes", first);
    ASSERT_EQ(writing.defineForWriting(first, com::Ptr<IUnknown>(target)), 0u);
    ASSERT_EQ(writing.create(), 0u);
    ASSERT_EQ(writing.writeFeature(first), 0u);
    // The same palette again keeps the colour map; none at all is refused.
    orxhost::HostFeature same, without;
    read(source, u"Classes", same);
    EXPECT_EQ(writing.writeFeature(same), 0u);
    read(source, u"Plain", without);
    // Drops what the earlier writes logged, so the count below belongs to the refused write.
    log.clear();
    // A failed write returns plain 1; the reason is found in the log, not in the return value.
    EXPECT_EQ(writing.writeFeature(without), 1u);
    EXPECT_TRUE((log.count(kColormapMismatch) > 0));
    orxhost::HostFeature copied;
    read(target, u"Classes", copied);
    EXPECT_EQ(rasterOf(copied).getBand(0)->getPaletteCount(), 1u);
}

TEST_F(RasterDatasetTest, AStoredBlockShorterThanItsDeclaredSizeIsRefused)
{
    com::Ptr<IWorkspace> workspace = makeGeodatabase(dir.path());
    // Heights is stored uncompressed, so shortening a block removes cells directly and does not
    // first break a decompression step.
    RasterSpec spec = fixtures()[1].spec;
    makeRaster(workspace, spec);
    // A block cut short in the store, as a damaged file would hold it.
    sqlite3* db = nullptr;
    // Opens a second connection to the file behind the workspace, bypassing the raster interfaces,
    // which offer no way to store a short block.
    ASSERT_EQ(sqlite3_open((fs::path(dir.path()) / "test.gdb" / "geodatabase.sqlite").c_str(), &db),
              SQLITE_OK);
    // On a blob, substr counts bytes: 100 bytes leave 50 INT16 cells. Run outside a transaction,
    // the statement commits by itself before the dataset is read.
    EXPECT_EQ(sqlite3_exec(db, "UPDATE gdb_raster_blocks SET cells = substr(cells, 1, 100)", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    orxhost::HostFeature feature;
    // Still succeeds with the damaged blocks: reading the feature only describes the raster, and
    // the damage comes to light when a tile is filled.
    read(workspace, spec.name, feature);
    IORXRaster& raster = rasterOf(feature);
    announceTiles(raster);
    // Asks for 64 x 64 = 4096 cells from the first block, far more than the 50 it still holds. The
    // test created the tile itself and so destroys it below.
    IORXTile* tile = orxhost::hostRasterTools().createTile(ORX_Interpretation::INT16, 64, 64);
    EXPECT_NE(raster.getBand(0)->fillTile(*tile, 0, 0), 0u);
    tile->destroy();
    EXPECT_TRUE((log.count(kPixelBlockNotRead) > 0));
    EXPECT_NE(logText(log).find("holds fewer"), std::string::npos) << logText(log);
}

// One step of writing that is made to fail: the name of the call at which the fault strikes and
// the message the log must then contain.
struct WriteFault {
    const char* point;
    uint32_t message;
};

class RasterWriteFaultTest : public RasterDatasetTest, public ::testing::WithParamInterface<WriteFault> {};

// The first feature is written undisturbed so that the dataset has a colour map to lose. The
// second write then fails at the chosen step, and the map must still be there when the target is
// read again.
TEST_P(RasterWriteFaultTest, AFailedStepFailsTheFeatureWithItsMessageAndKeepsTheColourMap)
{
    com::Ptr<IWorkspace> source = makeGeodatabase(dir.path(), "source.gdb");
    com::Ptr<IWorkspace> target = makeGeodatabase(dir.path(), "target.gdb");
    RasterSpec spec = fixtures()[0].spec;
    makeRaster(source, spec);
    GeodbWriterSettings writerSettings(&log);
    GeodbRasterDataset writing(&log, ORXObsoleteStringImp("Classes"), nullptr, nullptr, &writerSettings);
    orxhost::HostFeature first, second;
    read(source, u"Classes", first);
    ASSERT_EQ(writing.defineForWriting(first, com::Ptr<IUnknown>(target)), 0u);
    ASSERT_EQ(writing.create(), 0u);
    ASSERT_EQ(writing.writeFeature(first), 0u);
    read(source, u"Classes", second);
    // Armed after the first write and both source reads, since those may pass through the same
    // calls and would meet the fault too early.
    com::faults().arm(GetParam().point, E_FAIL, u"refused", 1);
    log.clear();
    // The return value is the same whichever step fails, so the message in the log is what tells
    // the cases apart.
    EXPECT_EQ(writing.writeFeature(second), 1u);
    EXPECT_GT(log.count(GetParam().message), 0u) << logText(log);
    orxhost::HostFeature copied;
    read(target, u"Classes", copied);
    EXPECT_EQ(rasterOf(copied).getBand(0)->getPaletteCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Steps, RasterWriteFaultTest,
                         ::testing::Values(WriteFault{"IRasterDataset2::CreateFullRaster",
                                                      kDatasetRasterNotMade},
                                           WriteFault{"IRaster::CreatePixelBlock", kPixelBlockNotMade},
                                           WriteFault{"IORXRasterBand::fillTile", kTileNotFilled},
                                           WriteFault{"IPixelBlock3::put_PixelType", kPlaneTypeRefused},
                                           WriteFault{"IRasterEdit::Write", kBlockNotWritten}),
                         [](const ::testing::TestParamInfo<WriteFault>& info) {
                             // Test names may hold letters and digits but no colons, so the
                             // punctuation is dropped: "IRaster::CreatePixelBlock" becomes
                             // "IRasterCreatePixelBlock". The cast is needed because isalnum is
                             // undefined for negative char values.
                             std::string name;
                             for (const char* c = info.param.point; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name;
                         });

// Goes through three refusals with one writer: no raster, a raster without bands, and a band whose
// interpretation has no pixel type. Unlike writeFeature, defineForWriting returns the message
// number itself, so the return value names the reason.
TEST_F(RasterDatasetTest, DefiningRefusesWhatNoDatasetCanHold)
{
    com::Ptr<IWorkspace> target = makeGeodatabase(dir.path());
    GeodbWriterSettings writerSettings(&log);
    GeodbRasterDataset writing(&log, ORXObsoleteStringImp("Colours"), nullptr, nullptr, &writerSettings);
    orxhost::HostFeature noRaster;
    EXPECT_EQ(writing.defineForWriting(noRaster, com::Ptr<IUnknown>(target)), kNotARaster);

    orxhost::MemoryRasterTools& tools = orxhost::hostRasterTools();
    IORXRaster* raster = tools.createRaster(tools.createRasterProperties(4, 4, 1, 1, 0.5, 0.5, 0, 4, 0, 0));
    orxhost::HostFeature empty;
    // The test keeps the raster pointer after handing it over. The band appended through it below
    // therefore shows up in this feature, and the next call gets past the missing-band check to
    // the pixel type.
    empty.setGeometry(raster);
    EXPECT_EQ(writing.defineForWriting(empty, com::Ptr<IUnknown>(target)), kRasterWithoutBand);
    ASSERT_EQ(raster->appendBand(tools.createBand(
                  nullptr, raster->getProperties().clone(),
                  tools.createBandProperties("rgb", ORX_Interpretation::RGB24, 1, 4, 4), nullptr)),
              0u);
    EXPECT_EQ(writing.defineForWriting(empty, com::Ptr<IUnknown>(target)), kNoPixelType);
    EXPECT_TRUE((log.count(kNoPixelType) > 0));
}

}  // namespace

namespace {

// A resampling method and a function for the level 1 cells it should give. Level 2 needs no
// function, as the test derives it from the level 1 block actually stored.
struct PyramidCase {
    rstResamplingTypes resample;
    // Cell (r, c) of level 1 from the level-0 cells v(r, c) = 10 r + c.
    int (*expected)(int r, int c);
};

class RasterPyramidTest : public RasterDatasetTest, public ::testing::WithParamInterface<PyramidCase> {};

// Looks at the stored blocks through SQL, because reading the raster through the workspace would
// show level 0 and not the pyramid.
TEST_P(RasterPyramidTest, PyramidLevelsHalveTheGridOfTheLevelBelow)
{
    com::Ptr<IWorkspace> workspace = makeGeodatabase(dir.path());
    std::vector<uint8_t> cells(64);
    // The cell value spells its position: row 3, column 5 holds 35. The largest, 77, fits a byte.
    for (int i = 0; i < 64; ++i)
        cells[size_t(i)] = uint8_t(i / 8 * 10 + i % 8);
    RasterSpec spec{u"Levels", PT_UCHAR, 8, 8, 0, 8, 1};
    // With 4-cell tiles level 0 takes four blocks, level 1 fills exactly one and level 2 a quarter
    // of one. Block (0, 0) therefore holds the whole of either pyramid level.
    spec.tile = 4;
    // Lets the blob be read as plain cell bytes, one per cell, without unpacking.
    spec.compression = esriRasterCompressionUncompressed;
    spec.pyramidLevel = 2;
    spec.bands = {{cells, std::nullopt}};
    spec.pyramidResample = GetParam().resample;
    makeRaster(workspace, spec);

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((fs::path(dir.path()) / "test.gdb" / "geodatabase.sqlite").c_str(), &db),
              SQLITE_OK);
    // Returns the cells of block (0, 0) at the given level, or an empty vector if there is no such
    // row, which the size checks below turn into a failure.
    auto block = [&](int level) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(
            db, "SELECT cells FROM gdb_raster_blocks WHERE level = ? AND block_row = 0 AND block_column = 0",
            -1, &statement, nullptr);
        sqlite3_bind_int(statement, 1, level);
        std::vector<uint8_t> bytes;
        if (sqlite3_step(statement) == SQLITE_ROW) {
            const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(statement, 0));
            // The blob belongs to the statement and is gone once that is finalized, so the bytes
            // are copied out first.
            bytes.assign(data, data + sqlite3_column_bytes(statement, 0));
        }
        sqlite3_finalize(statement);
        return bytes;
    };
    const std::vector<uint8_t> level1 = block(1), level2 = block(2);
    // Closed before the fatal size checks, so a failure there does not leave the connection open.
    sqlite3_close(db);
    ASSERT_EQ(level1.size(), 16u);
    ASSERT_EQ(level2.size(), 16u);
    // For cell (1, 2) nearest neighbour takes 24 from level 0. Bilinear averages 24, 25, 34 and 35
    // to 29.5, which is stored as 30.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(level1[size_t(r * 4 + c)], GetParam().expected(r, c)) << r << ", " << c;
    // Level 2 covers 2 x 2 cells of the 4 x 4 tile; the rest holds nothing.
    const long below = GetParam().resample == RSP_NearestNeighbor
                           ? level1[0]
                           : std::lround((level1[0] + level1[1] + level1[4] + level1[5]) / 4.0);
    // In the bilinear case level 1 holds 6, 8, 26 and 28 in its corner, so 17 is expected here.
    // The source is the already rounded level 1, not level 0.
    EXPECT_EQ(level2[0], below);
    EXPECT_EQ(level2[15], 0);
}

INSTANTIATE_TEST_SUITE_P(Resampling, RasterPyramidTest,
                         ::testing::Values(PyramidCase{RSP_NearestNeighbor,
                                                       [](int r, int c) { return 20 * r + 2 * c; }},
                                           // mean of 20r+2c, +1, +10, +11, rounded
                                           PyramidCase{RSP_BilinearInterpolation,
                                                       [](int r, int c) { return 20 * r + 2 * c + 6; }}),
                         [](const ::testing::TestParamInfo<PyramidCase>& info) {
                             return info.param.resample == RSP_NearestNeighbor ? "Nearest" : "Bilinear";
                         });

}  // namespace

namespace {

// Runs a writer and then a reader on one stored dataset. The writer attaches to what exists
// through initializeForWriting, so neither defining nor creating is involved.
TEST_F(RasterDatasetTest, SchemaAndMetadataOfARasterDataset)
{
    com::Ptr<IWorkspace> workspace = makeGeodatabase(dir.path());
    RasterSpec spec = fixtures()[2].spec;
    com::Ptr<IRasterDataset> stored = makeRaster(workspace, spec);
    GeodbWriterSettings writerSettings(&log);
    GeodbRasterDataset writing(&log, ORXObsoleteStringImp("Temperature"), nullptr, nullptr, &writerSettings);
    ASSERT_EQ(writing.initializeForWriting(com::Ptr<IDataset>(stored)), 0u);
    orxhost::HostFeature plain, metadata;
    // A feature without the metadata attribute is accepted as having nothing to write, not treated
    // as an error.
    EXPECT_EQ(writing.writeMetadata(plain), 0u);
    metadata.setAttribute("geodb_metadata_string", "<metadata><title>Temperature</title></metadata>");
    EXPECT_EQ(writing.writeMetadata(metadata), 0u);

    GeodbRasterDataset reading(ORXObsoleteStringImp("Temperature"), &log, &settings);
    ASSERT_EQ(reading.initializeForReading(com::Ptr<IDataset>(stored)), 0u);
    orxhost::HostFeature schema, described;
    bool ready = false;
    ASSERT_EQ(reading.getSchema(schema, ready), 0u);
    EXPECT_TRUE(ready);
    EXPECT_EQ(attribute(schema, "orx_geometry{0}"), "geodb_raster");
    ASSERT_EQ(reading.getMetadata(described, ready), 0u);
    EXPECT_EQ(attribute(described, "geodb_type"), "geodb_metadata");
    // Searches for the title element instead of comparing the whole text, so the check holds even
    // if the stored document carries further elements.
    EXPECT_NE(attribute(described, "geodb_metadata_string").find("<title>Temperature</title>"),
              std::string::npos);
    EXPECT_EQ(std::string(reading.getShapeFieldName().data()), "");
    EXPECT_TRUE(reading.isOpen());
}

}  // namespace

namespace {

// Kept apart from the WriteFault cases because those write Classes, a band without nodata. This
// step needs a raster with nodata cells, for which the writer has to reach the mask.
TEST_F(RasterDatasetTest, ANodataMaskThatCannotBeWrittenFailsTheFeature)
{
    com::Ptr<IWorkspace> source = makeGeodatabase(dir.path(), "source.gdb");
    com::Ptr<IWorkspace> target = makeGeodatabase(dir.path(), "target.gdb");
    RasterSpec spec = fixtures()[1].spec;  // INT16 with nodata cells
    makeRaster(source, spec);
    GeodbWriterSettings writerSettings(&log);
    GeodbRasterDataset writing(&log, ORXObsoleteStringImp("Heights"), nullptr, nullptr, &writerSettings);
    orxhost::HostFeature feature;
    read(source, u"Heights", feature);
    ASSERT_EQ(writing.defineForWriting(feature, com::Ptr<IUnknown>(target)), 0u);
    ASSERT_EQ(writing.create(), 0u);
    // Armed once reading, defining and creating are done, so the write is the first to meet it.
    com::faults().arm("IPixelBlock3::get_NoDataMaskByRef", E_FAIL, u"refused", 1);
    log.clear();
    EXPECT_EQ(writing.writeFeature(feature), 1u);
    EXPECT_EQ(log.count(kPlaneNotAccessible), 1u) << logText(log);
}

// REAL32 and REAL64 rasters whose nodata value is NaN keep it, and their
// NaN cells stay nodata, through a copy.
TEST_F(RasterDatasetTest, ANaNNodataValueSurvivesACopy)
{
    com::Ptr<IWorkspace> source = makeGeodatabase(dir.path(), "source.gdb");
    com::Ptr<IWorkspace> target = makeGeodatabase(dir.path(), "target.gdb");
    constexpr LONG rows = 20, columns = 30;
    std::vector<float> singles(rows * columns);
    std::vector<double> doubles(rows * columns);
    std::vector<bool> holes(rows * columns);
    for (size_t i = 0; i < singles.size(); ++i) {
        // Holes fall on cells 2, 9, 16 and so on. The remaining values are multiples of a quarter
        // or an eighth and exact in their type.
        holes[i] = i % 7 == 2;
        singles[i] = holes[i] ? std::nanf("") : float(i) / 4;
        doubles[i] = holes[i] ? std::nan("") : double(i) / 8;
    }
    RasterSpec single{u"Single", PT_FLOAT, rows, columns, 0, 20, 1};
    single.bands = {{cellsOf(singles), holes}};
    RasterSpec wide{u"Wide", PT_DOUBLE, rows, columns, 0, 20, 1};
    wide.bands = {{cellsOf(doubles), holes}};
    makeRaster(source, single);
    makeRaster(source, wide);
    GeodbWriterSettings writerSettings(&log);
    // Loops over pointers so that comparing addresses below can tell which raster is at hand and
    // so whether its nodata value is a float or a double.
    for (const RasterSpec* spec : {&single, &wide}) {
        const std::string name(spec->name.begin(), spec->name.end());
        SCOPED_TRACE(name);
        orxhost::HostFeature feature;
        read(source, spec->name, feature);
        GeodbRasterDataset writing(&log, ORXObsoleteStringImp(name), nullptr, nullptr, &writerSettings);
        ASSERT_EQ(writing.defineForWriting(feature, com::Ptr<IUnknown>(target)), 0u);
        ASSERT_EQ(writing.create(), 0u);
        ASSERT_EQ(writing.writeFeature(feature), 0u) << logText(log);
        orxhost::HostFeature copied;
        read(target, spec->name, copied);
        IORXRaster& raster = rasterOf(copied);
        const IORXTile* nodata = raster.getBand(0)->getNodataValue();
        // Fatal, as the value is dereferenced next. The test needs its own nodata check because
        // expectSame reads the value as int16.
        ASSERT_NE(nodata, nullptr);
        if (spec == &single)
            EXPECT_TRUE(std::isnan(*static_cast<const float*>(nodata->getCellData())));
        else
            EXPECT_TRUE(std::isnan(*static_cast<const double*>(nodata->getCellData())));
        announceTiles(raster);
        const std::vector<uint8_t> cells = readBand(raster, 0, orxhost::hostRasterTools());
        ASSERT_EQ(cells.size(), spec->bands[0].cells.size());
        // Compares bytes, since NaN is unequal to itself and a comparison by value would fail at
        // every hole. This also requires the bit pattern of the NaN to come through unchanged.
        EXPECT_EQ(std::memcmp(cells.data(), spec->bands[0].cells.data(), cells.size()), 0);
    }
}

}  // namespace

namespace {

// The writer parameters of a new raster dataset: each case defines and
// creates a dataset from one small raster.
TEST_F(RasterDatasetTest, WriterParametersSetTheStorageOrRefuseTheDataset)
{
    com::Ptr<IWorkspace> source = makeGeodatabase(dir.path(), "source.gdb");
    com::Ptr<IWorkspace> target = makeGeodatabase(dir.path(), "target.gdb");
    RasterSpec spec{u"Small", PT_UCHAR, 4, 4, 0, 4, 1};
    spec.bands = {{std::vector<uint8_t>(16, 7), std::nullopt}};
    makeRaster(source, spec);
    // One set of parameters and its outcome. For refused cases the storage fields are left out, so
    // they are zero and are not looked at.
    struct Case {
        const char* label;
        std::map<std::string, std::string> parameters;
        uint32_t created;  // 0 or the message the creation fails with
        // A message that must be logged exactly once although the creation succeeds; 0 means that
        // no warning is checked.
        uint32_t warning;
        esriRasterCompressionType compression;
        LONG quality, level;
        rstResamplingTypes resample;
    };
    // The accepted cases also pin the defaults for absent parameters: LZ77, quality 75, level 0
    // and nearest neighbour. "60.00" counts as the integer 60, and an unknown resampling word
    // falls back to nearest neighbour, whereas an unknown compression word or a number with
    // letters refuses the dataset.
    const Case cases[] = {
        {"all given",
         {{"GEODB_CONFIG_KEYWORD", "DEFAULTS"},
          {"GEODB_COMPRESSION_TYPE", "NONE"},
          {"GEODB_COMPRESSION_QUALITY", "40"},
          {"GEODB_PYRAMID_LEVEL", "2"},
          {"GEODB_PYRAMID_RESAMPLE_TYPE", "BILINEAR"}},
         0,
         0,
         esriRasterCompressionUncompressed,
         40,
         2,
         RSP_BilinearInterpolation},
        {"no keyword",
         {{"GEODB_COMPRESSION_QUALITY", "60.00"}},
         0,
         kNoConfigurationKeyword,
         esriRasterCompressionLZ77,
         60,
         0,
         RSP_NearestNeighbor},
        {"another resampling word",
         {{"GEODB_CONFIG_KEYWORD", "DEFAULTS"}, {"GEODB_PYRAMID_RESAMPLE_TYPE", "cubic"}},
         0,
         0,
         esriRasterCompressionLZ77,
         75,
         0,
         RSP_NearestNeighbor},
        {"lower-case compression",
         {{"GEODB_CONFIG_KEYWORD", "DEFAULTS"}, {"GEODB_COMPRESSION_TYPE", "jpeg"}},
         kUnknownMosaicValue,
         0},
        {"quality with letters",
         {{"GEODB_CONFIG_KEYWORD", "DEFAULTS"}, {"GEODB_COMPRESSION_QUALITY", "7a"}},
         1,
         0},
        {"level with letters", {{"GEODB_CONFIG_KEYWORD", "DEFAULTS"}, {"GEODB_PYRAMID_LEVEL", "two"}}, 1, 0},
    };
    GeodbWriterSettings writerSettings(&log);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The cases share one target, so each needs a dataset name of its own, Copy0 to Copy5.
        const std::string name = "Copy" + std::to_string(n++);
        // The writer gets a pointer to these parameters. Declared ahead of it, they outlive it.
        GeodbWriterParameters parameters(orxHashString, 17, orxEqualString);
        for (const auto& [key, value] : c.parameters)
            parameters.set(key, value);
        orxhost::HostFeature feature;
        read(source, u"Small", feature);
        GeodbRasterDataset writing(&log, ORXObsoleteStringImp(name), &parameters, nullptr, &writerSettings);
        // Succeeds even with bad parameters, which are judged in create(). Clearing the log
        // afterwards ties the messages counted below to that call.
        ASSERT_EQ(writing.defineForWriting(feature, com::Ptr<IUnknown>(target)), 0u);
        log.clear();
        const uint32_t created = writing.create();
        if (c.created) {
            EXPECT_NE(created, 0u);
            // A 1 in the table stands for a parameter that is not an integer, where create() is
            // checked only for failing; the message to look for is substituted here.
            EXPECT_GT(log.count(c.created == 1 ? kParameterNotInteger : c.created), 0u) << logText(log);
            com::Ptr<IRasterDataset> none;
            // A refused creation must not leave a dataset behind, so opening the name has to fail.
            EXPECT_NE(com::Ptr<IRasterWorkspaceEx>(target)->OpenRasterDataset(
                          bstr(std::u16string(name.begin(), name.end())).get(), &none),
                      S_OK);
            continue;
        }
        ASSERT_EQ(created, 0u) << logText(log);
        if (c.warning)
            EXPECT_EQ(log.count(c.warning), 1u);
        ASSERT_EQ(writing.writeFeature(feature), 0u) << logText(log);
        com::Ptr<IRasterDataset> made;
        ASSERT_EQ(com::Ptr<IRasterWorkspaceEx>(target)->OpenRasterDataset(
                      bstr(std::u16string(name.begin(), name.end())).get(), &made),
                  S_OK);
        // The storage settings are read back from the reopened dataset, so the comparison covers
        // what was stored and not what the writer was given.
        com::Ptr<IRasterStorageDefReader> reader =
            create<IRasterStorageDefReader>(CLSID_RasterStorageDefReader);
        ASSERT_EQ(reader->putref_RasterDataset(made), S_OK);
        com::Ptr<IRasterStorageDef> storage;
        ASSERT_EQ(reader->get_StorageDef(&storage), S_OK);
        esriRasterCompressionType compression{};
        LONG quality = 0, level = 0;
        rstResamplingTypes resample{};
        storage->get_CompressionType(&compression);
        storage->get_CompressionQuality(&quality);
        storage->get_PyramidLevel(&level);
        storage->get_PyramidResampleType(&resample);
        EXPECT_EQ(compression, c.compression);
        EXPECT_EQ(quality, c.quality);
        EXPECT_EQ(level, c.level);
        EXPECT_EQ(resample, c.resample);
    }
}

}  // namespace
