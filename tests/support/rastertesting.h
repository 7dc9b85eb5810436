// Helpers of the tests that hand host rasters around: a raster of 8-bit
// bands holding their own cells, and the cells of any raster read through
// its bands the way a host reader of the raster reads them.
#pragma once

#include "orx/host/rasterband.h"
#include "orx/iorxraster.h"
#include "orx/iorxrastertools.h"
#include "orx/iorxtile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace rastertest {

using Pixels = std::vector<uint8_t>;

// Pixels interleaved, one byte per band.
inline IORXRaster* cellRaster(IORXRasterTools& tools, uint32_t rows, uint32_t columns,
                              const std::vector<ORX_Interpretation>& kinds, const Pixels& pixels)
{
    IORXRaster* raster =
        tools.createRaster(tools.createRasterProperties(rows, columns, 1, 1, 0.5, 0.5, 0, 0, 0, 0));
    for (std::size_t b = 0; b < kinds.size(); ++b) {
        auto* band = static_cast<orxhost::MemoryRasterBand*>(
            tools.createBand(nullptr, raster->getProperties().clone(),
                             tools.createBandProperties("", kinds[b], 1, rows, columns), nullptr));
        for (std::size_t p = 0; p < band->cells().size() && p * kinds.size() + b < pixels.size(); ++p)
            band->cells()[p] = pixels[p * kinds.size() + b];
        EXPECT_EQ(raster->appendBand(band), 0u);
    }
    return raster;
}

// The whole raster as one block of every band, interleaved.
inline Pixels rasterPixels(IORXRaster& raster, IORXRasterTools& tools)
{
    const uint32_t rows = raster.getProperties().getRowCount();
    const uint32_t columns = raster.getProperties().getColumnCount();
    const uint32_t bands = raster.getBandCount();
    Pixels pixels(std::size_t(rows) * columns * bands, 0);
    for (uint32_t b = 0; b < bands; ++b)
        EXPECT_EQ(raster.getBand(b)->announceBlockPattern(0, rows, 0, columns, rows, columns), 0u);
    for (uint32_t b = 0; b < bands; ++b) {
        IORXRasterBand* band = raster.getBand(b);
        IORXTile* tile = tools.createTile(band->getProperties().getInterpretation(), rows, columns);
        EXPECT_EQ(band->fillTile(*tile, 0, 0), 0u);
        const auto* cells = static_cast<const uint8_t*>(tile->getCellData());
        for (std::size_t p = 0; p < std::size_t(rows) * columns; ++p)
            pixels[p * bands + b] = cells[p];
        tile->destroy();
    }
    return pixels;
}

}  // namespace rastertest
