// The coercion drivers over memory tiles, palettes and bands: fitting
// checks, nodata entries, measured and supplied data ranges, the nodata
// colour and the transparency of the nodata entry.

#include "coercion/coercedrivers.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "coercion/coercionvisitor.h"
#include "com/fault.h"
#include "orx/host/rasterband.h"
#include "orx/host/rasterpalette.h"
#include "orx/host/rastertools.h"
#include "tiletest.h"

namespace {

using namespace tiletest;
using coercion::InterpretationCoercionOptions;

template <class T>
struct Destroyer {
    void operator()(T* object) const { object->destroy(); }
};
template <class T>
using Owned = std::unique_ptr<T, Destroyer<T>>;

class CoerceDrivers : public ::testing::Test {
protected:
    orxhost::MemoryRasterTools tools;

    // A palette of keys and colours (the colour tile of `colourInterpretation`).
    template <class K, class C>
    Owned<IORXPalette> palette(I keyInterpretation, std::vector<K> keys, I colourInterpretation,
                               std::vector<C> colours)
    {
        return Owned<IORXPalette>(tools.createPalette("palette", tileOf<K>(keyInterpretation, keys).release(),
                                                      tileOf<C>(colourInterpretation, colours).release()));
    }

    // A band whose nodata value is `nodata` (or none).
    Owned<IORXRasterBand> band(IORXTile* nodata, I interpretation = I::UINT8)
    {
        return Owned<IORXRasterBand>(
            tools.createBand(nullptr, tools.createRasterProperties(1, 1, 1, 1, 0.5, 0.5, 0, 0, 0, 0),
                             tools.createBandProperties("b", interpretation, 1, 1, 1), nodata));
    }
};

InterpretationCoercionOptions withModes(uint32_t colourToColour, uint32_t numericToColour,
                                        uint32_t numericToNumeric = 1)
{
    InterpretationCoercionOptions options;
    options.colorToColorMode = colourToColour;
    options.numericToColorMode = numericToColour;
    options.numericToNumericMode = numericToNumeric;
    return options;
}

TEST_F(CoerceDrivers, DefaultDriversConvertColourMapsAsTheirOnlyCallerNeeds)
{
    // UINT8 and UINT16 keys keep their values in UINT32; RGB24 colours stay;
    // GRAY8 colours become grey pixels.
    const auto byteKeys =
        palette<uint8_t, uint8_t>(I::UINT8, {0, 7, 255}, I::RGB24, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    const auto noNodata = band(nullptr);
    Owned<IORXTile> keys(tools.createUInt32Tile(1, 3));
    EXPECT_EQ(coercion::coerceTileInterpretationWithDefaults(*keys, *byteKeys->getKeyTile(), nullptr,
                                                             *noNodata, *byteKeys, tools),
              0u);
    EXPECT_EQ(cells<uint32_t>(*keys), (std::vector<uint32_t>{0, 7, 255}));
    Owned<IORXTile> colours(tools.createRGB24Tile(1, 3));
    EXPECT_EQ(coercion::coerceColormapTileInterpretationWithDefaults(*colours, *byteKeys->getColourTile(),
                                                                     nullptr, *noNodata, *byteKeys, tools),
              0u);
    EXPECT_EQ(cells<uint8_t>(*colours), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));

    const auto wideKeys = palette<uint16_t, uint8_t>(I::UINT16, {65535, 300}, I::GRAY8, {9, 200});
    // With a band nodata value that has an entry.
    const auto withNodata = band(tileOf<uint16_t>(I::UINT16, {300}).release(), I::UINT16);
    Owned<IORXTile> wide(tools.createUInt32Tile(1, 2));
    EXPECT_EQ(coercion::coerceTileInterpretationWithDefaults(*wide, *wideKeys->getKeyTile(), nullptr,
                                                             *withNodata, *wideKeys, tools),
              0u);
    EXPECT_EQ(cells<uint32_t>(*wide), (std::vector<uint32_t>{65535, 300}));
    Owned<IORXTile> grey(tools.createRGB24Tile(1, 2));
    EXPECT_EQ(coercion::coerceColormapTileInterpretationWithDefaults(*grey, *wideKeys->getColourTile(),
                                                                     nullptr, *withNodata, *wideKeys, tools),
              0u);
    EXPECT_EQ(cells<uint8_t>(*grey), (std::vector<uint8_t>{9, 9, 9, 200, 200, 200}));
}

TEST_F(CoerceDrivers, TilesThatDoNotFitAreRefusedWithNothingWritten)
{
    const TilePtr source = tileOf<uint8_t>(I::UINT8, {1, 2, 3, 4}, 2);  // 2 x 2
    TilePtr rows = tile(I::UINT16, 1, 4);
    TilePtr columns = tile(I::UINT16, 2, 1);
    fillPattern(*rows);
    const InterpretationCoercionOptions options;
    EXPECT_EQ(coercion::coerceTileInterpretationWithRange(*rows, *source, nullptr, nullptr, nullptr, nullptr,
                                                          options),
              1u);
    EXPECT_EQ(coercion::coerceTileInterpretationWithRange(*columns, *source, nullptr, nullptr, nullptr,
                                                          nullptr, options),
              1u);
    EXPECT_EQ(cells<uint16_t>(*rows), (std::vector<uint16_t>(4, 0xa5a5)));
    TilePtr fits = tile(I::UINT16, 2, 2);
    const TilePtr wrongNodata = tileOf<uint8_t>(I::UINT8, {0});   // the destination is UINT16
    const TilePtr wrongRange = tileOf<uint16_t>(I::UINT16, {0});  // the source is UINT8
    EXPECT_EQ(coercion::coerceTileInterpretationWithRange(*fits, *source, wrongNodata.get(), nullptr, nullptr,
                                                          nullptr, options),
              1u);
    EXPECT_EQ(coercion::coerceTileInterpretationWithRange(*fits, *source, nullptr, wrongRange.get(), nullptr,
                                                          nullptr, options),
              1u);
    EXPECT_EQ(coercion::coerceTileInterpretationWithRange(*fits, *source, nullptr, nullptr, nullptr,
                                                          wrongRange.get(), options),
              1u);
    EXPECT_EQ(coercion::coerceTileInterpretationWithRange(*fits, *source, nullptr, nullptr, nullptr, nullptr,
                                                          options),
              0u);
    EXPECT_EQ(cells<uint16_t>(*fits), (std::vector<uint16_t>{1, 2, 3, 4}));
}

TEST_F(CoerceDrivers, TheNodataEntryTestDecidesWhetherNodataIsUsed)
{
    const auto keys = palette<uint8_t, uint8_t>(I::UINT8, {3, 4}, I::RGB24, {30, 30, 30, 40, 40, 40});
    const TilePtr nodata = tileOf<uint8_t>(I::UINT8, {3});
    const TilePtr destinationNodata = tileOf<uint16_t>(I::UINT16, {999});
    TilePtr out = tile(I::UINT16, 1, 2);
    const InterpretationCoercionOptions options;
    EXPECT_EQ(coercion::coerceTileInterpretation(*out, *keys->getKeyTile(), destinationNodata.get(),
                                                 nodata.get(), *keys, tools, options),
              0u);
    EXPECT_EQ(cells<uint16_t>(*out), (std::vector<uint16_t>{999, 4}));
    // An answer of 2 counts as no entry here ...
    com::faults().arm("IORXPalette::hasNodataEntry", 2);
    EXPECT_EQ(coercion::coerceTileInterpretation(*out, *keys->getKeyTile(), destinationNodata.get(),
                                                 nodata.get(), *keys, tools, options),
              0u);
    EXPECT_EQ(cells<uint16_t>(*out), (std::vector<uint16_t>{3, 4}));
    // ... and as an entry for the colour-map driver, which then compares the
    // colour cells with the entry's colour.
    const TilePtr rgbNodata = tileOf<uint8_t>(I::RGB24, {7, 7, 7});
    TilePtr rgb = tile(I::RGB24, 1, 2);
    com::faults().arm("IORXPalette::hasNodataEntry", 2);
    EXPECT_EQ(coercion::coerceColormapTileInterpretation(*rgb, *keys->getColourTile(), rgbNodata.get(),
                                                         nodata.get(), *keys, tools, withModes(0, 2)),
              0u);
    EXPECT_EQ(cells<uint8_t>(*rgb),
              (std::vector<uint8_t>{30, 30, 30, 40, 40, 40}));  // colour sources ignore nodata
    TilePtr red = tile(I::RED8, 1, 2);
    const TilePtr redNodata = tileOf<uint8_t>(I::RED8, {99});
    InterpretationCoercionOptions copy = withModes(0, 2);
    copy.copyChannel = 1;
    com::faults().arm("IORXPalette::hasNodataEntry", 2);
    EXPECT_EQ(coercion::coerceColormapTileInterpretation(*red, *keys->getColourTile(), redNodata.get(),
                                                         nodata.get(), *keys, tools, copy),
              0u);
    EXPECT_EQ(cells<uint8_t>(*red), (std::vector<uint8_t>{99, 40}));  // the copy path honours it
    // A nodata colour the colour map cannot give: converted without nodata.
    com::faults().arm("IORXPalette::getNodataColour", E_FAIL);
    EXPECT_EQ(coercion::coerceColormapTileInterpretation(*red, *keys->getColourTile(), redNodata.get(),
                                                         nodata.get(), *keys, tools, copy),
              0u);
    EXPECT_EQ(cells<uint8_t>(*red), (std::vector<uint8_t>{30, 40}));
}

TEST_F(CoerceDrivers, DataRangeComesFromTheColourMapOrIsMeasuredOverTheSource)
{
    // Numeric into colour needs the data range under the defaults.
    const auto keys =
        palette<uint8_t, uint8_t>(I::UINT8, {10, 20, 30}, I::RGB24, {1, 1, 1, 2, 2, 2, 3, 3, 3});
    const InterpretationCoercionOptions defaults;
    TilePtr out = tile(I::GRAY8, 1, 3);
    // No nodata: the colour map's key range (10..30), no search.
    EXPECT_EQ(coercion::coerceTileInterpretation(*out, *keys->getKeyTile(), nullptr, nullptr, *keys, tools,
                                                 defaults),
              0u);
    EXPECT_EQ(cells<uint8_t>(*out), (std::vector<uint8_t>{0, 128, 255}));
    EXPECT_EQ(com::journal().count("IORXTile::acceptConst"), 1u);
    // With a kept nodata value: the range of the other keys is measured over
    // the converted tile itself (20..30) in range tiles of its interpretation.
    com::journal().clear();
    const TilePtr nodata = tileOf<uint8_t>(I::UINT8, {10});
    const TilePtr grayNodata = tileOf<uint8_t>(I::GRAY8, {77});
    EXPECT_EQ(coercion::coerceTileInterpretation(*out, *keys->getKeyTile(), grayNodata.get(), nodata.get(),
                                                 *keys, tools, defaults),
              0u);
    EXPECT_EQ(cells<uint8_t>(*out), (std::vector<uint8_t>{77, 0, 255}));
    EXPECT_EQ(com::journal().count("IORXTile::acceptConst"), 3u);  // search, conversion, nodata value
    // A failing range search ends the call with its status.
    com::faults().arm("IORXTile::acceptConst", 0x80070005);
    fillPattern(*out);
    EXPECT_EQ(coercion::coerceTileInterpretation(*out, *keys->getKeyTile(), grayNodata.get(), nodata.get(),
                                                 *keys, tools, defaults),
              0x80070005u);
    EXPECT_EQ(cells<uint8_t>(*out), (std::vector<uint8_t>(3, 0xa5)));
    // Range tiles that cannot be made: 1.
    com::faults().arm("IORXRasterTools::createTile", E_OUTOFMEMORY);
    EXPECT_EQ(coercion::coerceTileInterpretation(*out, *keys->getKeyTile(), grayNodata.get(), nodata.get(),
                                                 *keys, tools, defaults),
              1u);
}

TEST_F(CoerceDrivers, MeasuredPixelRangesStartFromTheChannelLimits)
{
    // RGB24 keys, so that an RGB24 nodata value has an entry; whole pixels
    // ranked by their sums for this driver, per channel for the colour-map one.
    const auto keys = palette<uint8_t, uint8_t>(I::RGB24, {10, 200, 30, 100, 20, 40, 0, 0, 0}, I::RGB24,
                                                {10, 200, 30, 100, 20, 40, 0, 0, 0});
    const TilePtr nodata = tileOf<uint8_t>(I::RGB24, {0, 0, 0});
    const InterpretationCoercionOptions options = withModes(2, 2);
    TilePtr bySum = tile(I::RGB48, 1, 3);
    EXPECT_EQ(coercion::coerceTileInterpretation(*bySum, *keys->getKeyTile(), nullptr, nodata.get(), *keys,
                                                 tools, options),
              0u);
    // The range pixels are (100, 20, 40) and (10, 200, 30): per channel the
    // ranges are 10..100, 20..200 and 30..40.
    EXPECT_EQ(cells<uint16_t>(*bySum), (std::vector<uint16_t>{0, 65535, 0, 65535, 0, 65535, 0, 0, 0}));
    TilePtr perChannel = tile(I::RGB48, 1, 3);
    EXPECT_EQ(coercion::coerceColormapTileInterpretation(*perChannel, *keys->getColourTile(), nullptr,
                                                         nodata.get(), *keys, tools, options),
              0u);
    EXPECT_EQ(cells<uint16_t>(*perChannel), (std::vector<uint16_t>{0, 65535, 0, 65535, 0, 65535, 0, 0, 0}));
}

TEST_F(CoerceDrivers, TransparencyMakesTheNodataEntryTransparent)
{
    const auto keys =
        palette<uint8_t, uint8_t>(I::UINT8, {5, 6, 7, 8}, I::RGB24, {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4});
    const TilePtr nodata = tileOf<uint8_t>(I::UINT8, {7});
    InterpretationCoercionOptions options = withModes(0, 2);
    options.transparentNodata = 1;
    TilePtr rgba = tile(I::RGBA32, 1, 4);
    EXPECT_EQ(coercion::coerceColormapTileInterpretation(*rgba, *keys->getColourTile(), nullptr, nodata.get(),
                                                         *keys, tools, options),
              0u);
    EXPECT_EQ(cells<uint8_t>(*rgba),
              (std::vector<uint8_t>{1, 1, 1, 255, 2, 2, 2, 255, 3, 3, 3, 0, 4, 4, 4, 255}));
    TilePtr deep = tile(I::RGBA64, 1, 4);
    EXPECT_EQ(coercion::coerceColormapTileInterpretation(*deep, *keys->getColourTile(), nullptr, nodata.get(),
                                                         *keys, tools, options),
              0u);
    EXPECT_EQ(cells<uint16_t>(*deep)[11], 0);
    EXPECT_EQ(cells<uint16_t>(*deep)[7], 65535);
    // A source with alpha: no transparency step.
    const auto alphaKeys = palette<uint8_t, uint8_t>(I::UINT8, {5, 7}, I::RGBA32, {1, 1, 1, 9, 3, 3, 3, 9});
    TilePtr keep = tile(I::RGBA32, 1, 2);
    EXPECT_EQ(coercion::coerceColormapTileInterpretation(*keep, *alphaKeys->getColourTile(), nullptr,
                                                         nodata.get(), *alphaKeys, tools, options),
              0u);
    EXPECT_EQ(cells<uint8_t>(*keep), (std::vector<uint8_t>{1, 1, 1, 9, 3, 3, 3, 9}));
    // A REAL64 nodata value finds its entry but its position cannot be read: 1,
    // with the cells converted.
    const TilePtr realNodata = tileOf<double>(I::REAL64, {7.0});
    fillPattern(*rgba);
    EXPECT_EQ(coercion::coerceColormapTileInterpretation(*rgba, *keys->getColourTile(), nullptr,
                                                         realNodata.get(), *keys, tools, options),
              1u);
    EXPECT_EQ(cells<uint8_t>(*rgba)[11], 255);
    // The position cannot be given: 1.
    com::faults().arm("IORXPalette::getNodataPosition", E_FAIL);
    EXPECT_EQ(coercion::coerceColormapTileInterpretation(*rgba, *keys->getColourTile(), nullptr, nodata.get(),
                                                         *keys, tools, options),
              1u);
}

TEST_F(CoerceDrivers, ANodataPositionOutsideTheDestinationWritesNothing)
{
    // The converted tile is not the colour map's own: two cells, while the
    // nodata value's entry is the fourth.
    const auto keys =
        palette<uint8_t, uint8_t>(I::UINT8, {5, 6, 7, 8}, I::RGB24, {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4});
    const TilePtr nodata = tileOf<uint8_t>(I::UINT8, {8});
    const TilePtr source = tileOf<uint8_t>(I::RGB24, {9, 9, 9, 8, 8, 8});
    InterpretationCoercionOptions options = withModes(0, 2);
    options.transparentNodata = 1;
    TilePtr rgba = tile(I::RGBA32, 1, 2);
    EXPECT_EQ(coercion::coerceColormapTileInterpretation(*rgba, *source, nullptr, nodata.get(), *keys, tools,
                                                         options),
              1u);
    EXPECT_EQ(cells<uint8_t>(*rgba), (std::vector<uint8_t>{9, 9, 9, 255, 8, 8, 8, 255}));
}

}  // namespace
