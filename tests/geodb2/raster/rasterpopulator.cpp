// The interleaved populator of a raster read from a geodatabase: every band
// of a window one after the other, the alpha plane built from the bands'
// nodata masks, and a message for each step that fails.
#include "rastertesting.h"

#include "raster/geodbrasterpopulator.h"

#include <cctype>

using namespace dstest;
using namespace rastertest;

namespace {

using enum ORX_Interpretation;

// Rasters of six cells are small enough to write out each expected plane by hand. The fixture's
// raster method stores them in a geodatabase, a GeodbRasterPopulator fills one block from the
// whole raster, and the tests look at the bytes of the block, the return value and the messages.
// The log comes from the host fixture and gathers messages until it is cleared. The second test
// makes one engine call fail at a time and expects one message for it.
constexpr LONG kRows = 2, kColumns = 3;

class RasterPopulatorTest : public HostTest {
protected:
    void SetUp() override
    {
        // The base class goes first, so that the host side is ready before the engine is used.
        HostTest::SetUp();
        workspace = makeGeodatabase(dir.path());
    }

    // Band b holds 10 b + k; `holes[b]` are its nodata cells (holding 99).
    com::Ptr<IRasterDataset> raster(const std::u16string& name, rstPixelType type,
                                    const std::vector<std::vector<bool>>& holes)
    {
        const uint32_t bytes = aoengine::pixelTypeBytes(type);
        RasterSpec spec{name, type, kRows, kColumns, 0, 2, 1};
        for (size_t b = 0; b < holes.size(); ++b) {
            std::vector<uint8_t> cells(size_t(kRows * kColumns) * bytes);
            // Just the lowest byte of each cell is set and the rest stay 0. For integers that is
            // the value itself, so cell 2 of band 1 holds 12; for PT_FLOAT it is merely a bit
            // pattern, which is enough as the tests compare bytes. Regular cells reach 25 at most,
            // so 99 marks a hole beyond doubt.
            for (size_t k = 0; k < size_t(kRows * kColumns); ++k)
                cells[k * bytes] = !holes[b].empty() && holes[b][k] ? 99 : uint8_t(10 * b + k);
            BandCells band{cells, std::nullopt};
            // An empty list leaves nodata unset, which is different from a mask without holes.
            if (!holes[b].empty())
                band.nodata = holes[b];
            spec.bands.push_back(band);
        }
        return makeRaster(workspace, spec);
    }

    // Members are destroyed in reverse order, so the workspace is let go before the directory it
    // lies in.
    TempDir dir;
    com::Ptr<IWorkspace> workspace;
};

TEST_F(RasterPopulatorTest, BandsFollowEachOtherAndTheAlphaPlaneComesLast)
{
    struct Case {
        const char* label;
        rstPixelType type;
        std::vector<std::vector<bool>> holes;
        // One entry for each band and, when alpha is true, one more at the end for the alpha
        // plane.
        std::vector<ORX_Interpretation> interpretations;
        bool alpha;
        std::vector<uint8_t> alphaPlane;  // its low bytes
        bool disagree;
    };
    const std::vector<bool> none;
    // In the case of differing masks, band 0 has holes at 1 and 2 and band 1 at 1 and 5. The alpha
    // plane is 0 at cell 1 alone: a cell counts as empty when no band has data there. Bands
    // without any mask give 255 throughout.
    const Case cases[] = {
        {"three bands", PT_UCHAR, {none, none, none}, {UINT8, UINT8, UINT8}, false, {}, false},
        {"three bands and alpha",
         PT_UCHAR,
         {none, none, none},
         {UINT8, UINT8, UINT8, ALPHA8},
         true,
         {255, 255, 255, 255, 255, 255},
         false},
        {"one real band",
         PT_FLOAT,
         {{false, true, false, false, false, false}},
         {REAL32, ALPHA8},
         true,
         {255, 0, 255, 255, 255, 255},
         false},
        {"masks that differ",
         PT_UCHAR,
         {{false, true, true, false, false, false}, {false, true, false, false, false, true}},
         {UINT8, UINT8, ALPHA8},
         true,
         {255, 0, 255, 255, 255, 255},
         true},
        {"sixteen-bit bands",
         PT_USHORT,
         {{true, false, false, false, false, false}, {true, false, false, false, false, false}},
         {UINT16, UINT16, ALPHA16},
         true,
         {0, 255, 255, 255, 255, 255},
         false},
    };
    // All the rasters go into one workspace, so each needs a name of its own: R0, R1 and so on.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The message count at the end of the loop is meant for this case alone.
        log.clear();
        com::Ptr<IRasterDataset> dataset = raster(u"R" + u16(std::to_string(n++)), c.type, c.holes);
        GeodbRasterPopulator populator(c.interpretations, dataset, &log, ORXObsoleteStringImp("R"), c.alpha);
        const uint64_t cells = kRows * kColumns;
        // 0xAB is 171, which no expected byte equals, so a compared byte that was left unwritten
        // shows up as a mismatch.
        std::vector<uint8_t> block(populator.blockBytes(cells), 0xAB);
        ASSERT_EQ(populator.fillBlock(0, kRows, 0, kColumns, block.data()), 0u);
        const uint32_t bytes = aoengine::pixelTypeBytes(c.type);
        for (size_t b = 0; b < c.holes.size(); ++b)
            for (size_t k = 0; k < cells; ++k) {
                const bool hole = !c.holes[b].empty() && c.holes[b][k];
                // For the sixteen-bit case, cell 2 of band 1 starts at byte (6 + 2) * 2 = 16 and
                // holds 12. Holes keep their stored 99: the alpha plane tells of them and the
                // cells are not altered.
                EXPECT_EQ(block[(b * cells + k) * bytes], hole ? 99 : 10 * b + k) << b << ", " << k;
            }
        if (c.alpha) {
            // The alpha cells have their own width. One float band takes 24 bytes and its alpha 6,
            // making 30; two sixteen-bit bands take 24 and their alpha 12, making 36.
            const size_t start = c.holes.size() * cells * bytes;
            const size_t width = c.interpretations.back() == ALPHA16 ? 2 : 1;
            ASSERT_EQ(block.size(), start + cells * width);
            for (size_t k = 0; k < cells; ++k)
                EXPECT_EQ(block[start + k * width], c.alphaPlane[k]) << k;
        } else {
            EXPECT_EQ(block.size(), c.holes.size() * cells * bytes);
        }
        // The masks of that case differ at cells 2 and 5, yet one message is expected for the
        // block, not one per cell.
        EXPECT_EQ(log.count(kNodataMasksDisagree), c.disagree ? 1u : 0u);
    }
}

// Pairs the engine call that is to fail with the message it must cause. The two mask calls are
// listed with alpha set, since the alpha plane is what the masks are for.
struct StepFault {
    const char* point;
    uint32_t message;
    bool alpha;
};

class RasterPopulatorFaultTest : public RasterPopulatorTest,
                                 public ::testing::WithParamInterface<StepFault> {};

TEST_P(RasterPopulatorFaultTest, AFailedStepFailsTheTileWithItsMessage)
{
    com::Ptr<IRasterDataset> dataset =
        raster(u"Faulty", PT_UCHAR, {{false, true, false, false, false, false}});
    // The list has to agree with the alpha flag given to the populator, one entry for the band and
    // one for the alpha plane.
    std::vector<ORX_Interpretation> interpretations{UINT8};
    if (GetParam().alpha)
        interpretations.push_back(ALPHA8);
    GeodbRasterPopulator populator(interpretations, dataset, &log, ORXObsoleteStringImp("Faulty"),
                                   GetParam().alpha);
    std::vector<uint8_t> block(populator.blockBytes(kRows * kColumns));
    // Armed after the raster and the populator are made, so that the calls needed to build them
    // are not the ones refused.
    com::faults().arm(GetParam().point, E_FAIL, u"refused", 1);
    EXPECT_EQ(populator.fillBlock(0, kRows, 0, kColumns, block.data()), 1u);
    EXPECT_EQ(log.count(GetParam().message), 1u);
    // The checks above are EXPECT, which go on after a failure, so this is reached and the fault
    // does not linger into the next test.
    com::faults().reset();
}

INSTANTIATE_TEST_SUITE_P(
    Steps, RasterPopulatorFaultTest,
    ::testing::Values(StepFault{"IRawPixels::CreatePixelBlock", kPixelBlockNotCreated, false},
                      StepFault{"IRawPixels::Read", kPixelBlockNotRead, false},
                      StepFault{"IPixelBlock3::get_PixelDataByRef", kPixelDataRefused, false},
                      StepFault{"SafeArrayAccessData", kPixelDataNotAccessible, false},
                      StepFault{"IPixelBlock3::get_HasNoDataMask", kPixelDataRefused, true},
                      StepFault{"IPixelBlock3::get_NoDataMaskByRef", kPixelDataRefused, true}),
    [](const ::testing::TestParamInfo<StepFault>& info) {
        // Test names may hold letters and digits but no colons, so IRawPixels::Read becomes
        // IRawPixelsRead. The cast is there because isalnum is undefined for negative characters.
        std::string name;
        for (const char* c = info.param.point; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c)))
                name += *c;
        return name;
    });

}  // namespace
