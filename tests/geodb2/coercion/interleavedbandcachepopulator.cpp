// The band cache populators: one block read serves every wanted band of a
// tile, the other bands' tiles wait in the registry until their band asks,
// and a set of populators shares its key until the last one goes.
#include "coercion/interleavedbandcachepopulator.h"

#include "com/fault.h"
#include "orx/host/rastertools.h"
#include "orx/iorxrasterband.h"
#include "orx/iorxtile.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A band-sequential source whose cell (r, c) of band k is k * 100 + r * 10 + c,
// counting its block reads.
class CountingSource final : public IORXRasterInterleavedTilePopulator {
public:
    // The counter is held by reference, so it must outlive the source and its clones; here it is
    // the fixture's `reads`.
    CountingSource(uint32_t bands, int& reads) : bands_(bands), reads_(reads) {}
    // A clone adds to the same counter, so a read made through a copy still shows in the test's
    // total.
    IORXRasterInterleavedTilePopulator* clone() const override { return new CountingSource(bands_, reads_); }
    void destroy() override { delete this; }
    uint32_t fillBlock(uint32_t firstRow, uint32_t rows, uint32_t firstColumn, uint32_t columns,
                       void* block) override
    {
        ++reads_;
        auto* cells = static_cast<uint8_t*>(block);
        // Bands form the outermost loop because build() passes kBandSequentialLayout; another
        // nesting would hand cells to the wrong band. Band 2 at row 2, column 2 gives 200 + 20 + 2
        // = 222, which still fits a byte.
        for (uint32_t k = 0; k < bands_; ++k)
            for (uint32_t r = 0; r < rows; ++r)
                for (uint32_t c = 0; c < columns; ++c)
                    *cells++ = uint8_t(k * 100 + (firstRow + r) * 10 + firstColumn + c);
        return 0;
    }
    uint32_t requestDimensions(uint32_t, uint32_t, uint32_t&, uint32_t&) override { return 1; }
    uint32_t passThroughRequest(uint32_t, void*) override { return 1; }

private:
    uint32_t bands_;
    int& reads_;
};

class BandCache : public ::testing::Test {
protected:
    void TearDown() override
    {
        // A test that destroys the raster itself must set the pointer to null, or it would be
        // destroyed a second time here.
        if (raster)
            tools.destroyRaster(raster);
        tools.registry().clear();
    }

    // A 4 x 4 raster of `bands` UINT8 bands in tiles of 2 x 2 (the last one
    // `lastTile` wide when given).
    uint32_t build(uint32_t bands, uint32_t lastTile = 2)
    {
        raster = tools.createRaster(tools.createRasterProperties(4, 4, 1, 1, 0.5, 0.5, 0, 4, 0, 0));
        std::vector<IORXRasterBandProperties*> properties;
        std::vector<IORXTile*> nodata;
        for (uint32_t k = 0; k < bands; ++k) {
            const uint32_t width = k + 1 == bands ? lastTile : 2;
            properties.push_back(tools.createBandProperties("b", ORX_Interpretation::UINT8, 1, 2, width));
            nodata.push_back(nullptr);
        }
        IORXRasterInterleavedTilePopulator* source = new CountingSource(bands, reads);
        const uint32_t status =
            createBandCachePopulators(*raster, source, properties, nodata, kBandSequentialLayout, tools);
        // These checks run for refused builds too: the source, the properties and the nodata list
        // are taken over whatever the status is.
        EXPECT_EQ(source, nullptr);
        EXPECT_TRUE(properties.empty());
        EXPECT_TRUE(nodata.empty());
        return status;
    }

    uint8_t firstCell(uint32_t band, uint32_t row, uint32_t column)
    {
        IORXTile* tile = tools.createTile(ORX_Interpretation::UINT8, 2, 2);
        EXPECT_EQ(raster->getBand(band)->fillTile(*tile, row, column), 0u);
        const uint8_t cell = *static_cast<const uint8_t*>(tile->getCellData());
        tile->destroy();
        return cell;
    }

    orxhost::MemoryRasterTools tools;
    IORXRaster* raster = nullptr;
    int reads = 0;
};

TEST_F(BandCache, OneBlockReadServesTheOtherWantedBandsThroughTheRegistry)
{
    // Read before build(), this is the id the new set will use; three bands together advance it by
    // one and count as three users.
    const uint32_t firstId = InterleavedBandCachePopulator::nextCacheId();
    ASSERT_EQ(build(3), 0u);
    EXPECT_EQ(InterleavedBandCachePopulator::nextCacheId(), firstId + 1);
    EXPECT_EQ(InterleavedBandCachePopulator::useCount(firstId, 4, 4), 3u);
    EXPECT_EQ(announceBlockPatternToAllBands(0, 4, 0, 4, 2, 2, *raster), 0u);

    // Asking for the last band first triggers the single read; the tiles of bands 0 and 1 cut from
    // the same block are the two left in the registry.
    EXPECT_EQ(firstCell(2, 2, 2), 222);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(tools.registry().storedTileCount(), 2u);
    // Bands 0 and 1 take their tiles from the registry: no further read.
    EXPECT_EQ(firstCell(0, 2, 2), 22);
    EXPECT_EQ(firstCell(1, 2, 2), 122);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(tools.registry().storedTileCount(), 0u);

    tools.destroyRaster(raster);
    raster = nullptr;
    EXPECT_EQ(InterleavedBandCachePopulator::useCount(firstId, 4, 4), 0u);
}

TEST_F(BandCache, AnUnwantedBandOrOneWithAnotherPatternGetsNoTile)
{
    ASSERT_EQ(build(3), 0u);
    // Each of the other bands fails one condition: band 0 is not wanted, and band 1 is wanted but
    // has 1 x 1 blocks where band 2 has 2 x 2. Band 2 is still served.
    tools.registry().setBandWanted(raster->getBand(0)->getId(), false);
    raster->getBand(1)->announceBlockPattern(0, 4, 0, 4, 1, 1);
    raster->getBand(2)->announceBlockPattern(0, 4, 0, 4, 2, 2);
    EXPECT_EQ(firstCell(2, 0, 0), 200);
    EXPECT_EQ(tools.registry().storedTileCount(), 0u);
}

TEST_F(BandCache, WithoutAnnouncedPatternATileIsRefused)
{
    ASSERT_EQ(build(1), 0u);
    IORXTile* tile = tools.createTile(ORX_Interpretation::UINT8, 2, 2);
    EXPECT_NE(raster->getBand(0)->fillTile(*tile, 0, 0), 0u);
    // A pattern with a zero block dimension counts as no pattern. Both refusals come before the
    // source is asked, hence no reads at the end.
    raster->getBand(0)->announceBlockPattern(0, 4, 0, 4, 0, 2);
    EXPECT_NE(raster->getBand(0)->fillTile(*tile, 0, 0), 0u);
    tile->destroy();
    EXPECT_EQ(reads, 0);
}

TEST_F(BandCache, BandsOfDifferentTileSizesAreRefusedAndNothingIsKept)
{
    // Band 0 has tiles 2 wide and band 1 has tiles 3 wide, so one block cannot be cut alike for
    // both.
    EXPECT_EQ(build(2, 3), 1u);
    EXPECT_EQ(raster->getBandCount(), 0u);
}

TEST_F(BandCache, ARefusedBandIsEndedWithWhatItTook)
{
    // The injected failure hits while bands are being appended, so a band count of 0 shows that no
    // part of the set stays in the raster.
    com::faults().arm("IORXRaster::appendBand", E_FAIL, u"refused", 1);
    EXPECT_EQ(build(2), 1u);
    EXPECT_EQ(raster->getBandCount(), 0u);
}

}  // namespace
