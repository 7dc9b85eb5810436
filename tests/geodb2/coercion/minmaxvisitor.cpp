// The min/max tile visitor: single values, pixels per channel and by their
// channel sums, and text, with nodata cells skipped.

#include "coercion/minmaxvisitor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tiletest.h"

namespace {

using namespace tiletest;
using coercion::ORXMinMaxTileVisitor;

// Runs the visitor over one source tile and returns the bounds. The visitor keeps its result in
// the two range tiles, which hold the starting bounds beforehand and must be read only after
// accept has returned 0.
template <class T>
std::pair<T, T> measure(I interpretation, const std::vector<T>& values, T startMin, T startMax,
                        const IORXTile* nodata = nullptr)
{
    const TilePtr source = tileOf<T>(interpretation, values);
    const TilePtr minTile = tileOf<T>(interpretation, {startMin});
    const TilePtr maxTile = tileOf<T>(interpretation, {startMax});
    ORXMinMaxTileVisitor visitor(*minTile, *maxTile, nodata);
    EXPECT_EQ(source->accept(visitor), 0u);
    return {cells<T>(*minTile)[0], cells<T>(*maxTile)[0]};
}

TEST(MinMaxVisitor, SingleValuesCompareAsTheirType)
{
    // The starting bounds are the type's limits the wrong way round, so the first counted value
    // can replace both.
    EXPECT_EQ((measure<int8_t>(I::INT8, {-5, 3, 120}, 127, -128)), (std::pair<int8_t, int8_t>{-5, 120}));
    // The same bytes as UINT8: compared without sign.
    EXPECT_EQ((measure<uint8_t>(I::UINT8, {251, 3, 120}, 255, 0)), (std::pair<uint8_t, uint8_t>{3, 251}));
    EXPECT_EQ((measure<uint8_t>(I::GREEN8, {9, 3, 120}, 255, 0)), (std::pair<uint8_t, uint8_t>{3, 120}));
    EXPECT_EQ((measure<uint64_t>(I::UINT64, {UINT64_MAX, 1}, UINT64_MAX, 0)),
              (std::pair<uint64_t, uint64_t>{1, UINT64_MAX}));
    // A NaN changes nothing.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The NaN stands first on purpose: it must not become a bound that 2.5 would then fail to
    // beat.
    EXPECT_EQ((measure<double>(I::REAL64, {nan, 2.5}, DBL_MAX, -DBL_MAX)),
              (std::pair<double, double>{2.5, 2.5}));
    // The starting bounds stand when nothing beats them.
    EXPECT_EQ((measure<int16_t>(I::INT16, {5}, -100, 100)), (std::pair<int16_t, int16_t>{-100, 100}));
}

TEST(MinMaxVisitor, NodataCellsAreSkipped)
{
    const TilePtr nodata = tileOf<uint16_t>(I::UINT16, {7});
    // When each cell is nodata the starting bounds stay, leaving the minimum above the maximum.
    EXPECT_EQ((measure<uint16_t>(I::UINT16, {7, 7, 7}, 65535, 0, nodata.get())),
              (std::pair<uint16_t, uint16_t>{65535, 0}));
    EXPECT_EQ((measure<uint16_t>(I::UINT16, {7, 9, 3000}, 65535, 0, nodata.get())),
              (std::pair<uint16_t, uint16_t>{9, 3000}));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const TilePtr nanNodata = tileOf<double>(I::REAL64, {nan});
    // NaN equals nothing, so a NaN nodata skips no cell and both values are counted.
    const auto [lo, hi] = measure<double>(I::REAL64, {1.0, 2.0}, DBL_MAX, -DBL_MAX, nanNodata.get());
    EXPECT_EQ(lo, 1.0);
    EXPECT_EQ(hi, 2.0);
    const TilePtr zero = tileOf<double>(I::REAL64, {0.0});
    // -0.0 equals the nodata 0.0 and is skipped, which leaves 5.0 as both minimum and maximum.
    EXPECT_EQ((measure<double>(I::REAL64, {-0.0, 5.0}, DBL_MAX, -DBL_MAX, zero.get())),
              (std::pair<double, double>{5.0, 5.0}));
}

TEST(MinMaxVisitor, PixelsPerChannelOrByTheirSums)
{
    const TilePtr source = tileOf<uint8_t>(I::RGB24, {10, 200, 30, 100, 20, 40});
    TilePtr minTile = tileOf<uint8_t>(I::RGB24, {1, 1, 1});
    TilePtr maxTile = tileOf<uint8_t>(I::RGB24, {1, 1, 1});
    // The last argument 1 selects the per-channel mode. The bounds start at 1, below each source
    // value, so a minimum of 10, 20, 30 can come out only because they are reset first.
    ORXMinMaxTileVisitor perChannel(*minTile, *maxTile, nullptr, 1);
    EXPECT_EQ(source->accept(perChannel), 0u);
    EXPECT_EQ(cells<uint8_t>(*minTile), (std::vector<uint8_t>{10, 20, 30}));
    EXPECT_EQ(cells<uint8_t>(*maxTile), (std::vector<uint8_t>{100, 200, 40}));
    // By sums (240 and 160), from bounds of sum 765 and 0.
    minTile = tileOf<uint8_t>(I::RGB24, {255, 255, 255});
    maxTile = tileOf<uint8_t>(I::RGB24, {0, 0, 0});
    // Without the last argument pixels are ranked by channel sum and the winner is copied whole.
    // The minimum is therefore the real pixel 100, 20, 40, although its red is the larger one.
    ORXMinMaxTileVisitor bySum(*minTile, *maxTile, nullptr);
    EXPECT_EQ(source->accept(bySum), 0u);
    EXPECT_EQ(cells<uint8_t>(*minTile), (std::vector<uint8_t>{100, 20, 40}));
    EXPECT_EQ(cells<uint8_t>(*maxTile), (std::vector<uint8_t>{10, 200, 30}));
    // Equal sums: the earlier pixel is both.
    const TilePtr equal = tileOf<uint8_t>(I::RGB24, {1, 2, 3, 3, 2, 1});
    minTile = tileOf<uint8_t>(I::RGB24, {255, 255, 255});
    maxTile = tileOf<uint8_t>(I::RGB24, {0, 0, 0});
    // Both pixels sum to 6. A later pixel has to beat the bound strictly, so the first one stays.
    ORXMinMaxTileVisitor ties(*minTile, *maxTile, nullptr);
    EXPECT_EQ(equal->accept(ties), 0u);
    EXPECT_EQ(cells<uint8_t>(*minTile), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(cells<uint8_t>(*maxTile), (std::vector<uint8_t>{1, 2, 3}));
    // Per channel, the bounds are reset first, also for a tile without cells.
    const TilePtr none = tile(I::RGBA64, 0, 0);
    TilePtr minDeep = tileOf<uint16_t>(I::RGBA64, {1, 2, 3, 4});
    TilePtr maxDeep = tileOf<uint16_t>(I::RGBA64, {1, 2, 3, 4});
    ORXMinMaxTileVisitor reset(*minDeep, *maxDeep, nullptr, 1);
    EXPECT_EQ(none->accept(reset), 0u);
    EXPECT_EQ(cells<uint16_t>(*minDeep), (std::vector<uint16_t>(4, 65535)));
    EXPECT_EQ(cells<uint16_t>(*maxDeep), (std::vector<uint16_t>(4, 0)));
    // A nodata pixel is skipped whole.
    const TilePtr nodata = tileOf<uint8_t>(I::RGB24, {10, 200, 30});
    minTile = tileOf<uint8_t>(I::RGB24, {0, 0, 0});
    maxTile = tileOf<uint8_t>(I::RGB24, {0, 0, 0});
    // The nodata equals the first pixel, so only the second one is measured, and the minimum has
    // green 20 and red 100 rather than red 10.
    ORXMinMaxTileVisitor skipping(*minTile, *maxTile, nodata.get(), 1);
    EXPECT_EQ(source->accept(skipping), 0u);
    EXPECT_EQ(cells<uint8_t>(*minTile), (std::vector<uint8_t>{100, 20, 40}));
}

TEST(MinMaxVisitor, TextComparesWholeCellsAsUnsignedBytes)
{
    const TilePtr source = textTile({"b", "ab"}, 4);
    // Bytes of 0xff are the highest start only when compared without sign. As signed bytes they
    // would be -1 and would stay below the letters.
    TilePtr minTile = textTile({std::string(4, '\xff')}, 4);
    TilePtr maxTile = textTile({std::string(4, '\0')}, 4);
    ORXMinMaxTileVisitor visitor(*minTile, *maxTile, nullptr);
    EXPECT_EQ(source->accept(visitor), 0u);
    // The first differing byte decides, so "ab" comes before "b" although it is longer. The bound
    // takes the whole cell, NUL padding included.
    EXPECT_EQ(bytesOf(*minTile), (std::vector<unsigned char>{'a', 'b', 0, 0}));
    EXPECT_EQ(bytesOf(*maxTile), (std::vector<unsigned char>{'b', 0, 0, 0}));
    // No cell is below all NUL bytes, so this starting minimum stays.
    minTile = textTile({std::string(4, '\0')}, 4);
    ORXMinMaxTileVisitor zeros(*minTile, *maxTile, nullptr);
    EXPECT_EQ(source->accept(zeros), 0u);
    EXPECT_EQ(bytesOf(*minTile), (std::vector<unsigned char>{0, 0, 0, 0}));
}

TEST(MinMaxVisitor, RangeTilesThatDoNotFitAreRefusedUnwritten)
{
    const TilePtr source = tileOf<uint8_t>(I::RGB24, {1, 2, 3});
    TilePtr narrowMin = tileOf<uint8_t>(I::UINT8, {9});
    TilePtr narrowMax = tileOf<uint8_t>(I::UINT8, {9});
    ORXMinMaxTileVisitor visitor(*narrowMin, *narrowMax, nullptr);
    // The source has three channels and the range tiles one, so accept returns 1 and the 9 in the
    // minimum tile stays.
    EXPECT_EQ(source->accept(visitor), 1u);
    EXPECT_EQ(cells<uint8_t>(*narrowMin)[0], 9);
    const TilePtr text = textTile({"abc"}, 8);
    TilePtr shortMin = textTile({""}, 4);
    TilePtr shortMax = textTile({""}, 4);
    ORXMinMaxTileVisitor texts(*shortMin, *shortMax, nullptr);
    // Text cells of 8 bytes do not fit range cells of 4, so the widths must agree as well as the
    // interpretation.
    EXPECT_EQ(text->accept(texts), 1u);
    const TilePtr wideNodata = tileOf<uint16_t>(I::UINT16, {1});
    const TilePtr bytes = tileOf<uint8_t>(I::UINT8, {1, 2});
    // The range tiles fit the UINT8 source this time; the UINT16 nodata tile alone causes the
    // refusal.
    ORXMinMaxTileVisitor wrongNodata(*narrowMin, *narrowMax, wideNodata.get());
    EXPECT_EQ(bytes->accept(wrongNodata), 1u);
}

}  // namespace
