// GeodbTexturePopulator: the pixels of one multipatch material's texture,
// read on demand when the host asks for a block of the texture raster.
// Every populator keeps COM initialised, from the first made to the last
// released.
#pragma once

#include "orx/iorxtilepopulator.h"

#include "arcobjects/geometrymultipatch.h"

#include "com/ptr.h"

#include <cstdint>

class IORXLogFile;

class GeodbTexturePopulator final : public IORXRasterInterleavedTilePopulator {
public:
    // Bytes per pixel 1 to 4.  With `readFromCopy` the pixels come from a
    // private copy of the multipatch, made at the first block asked for.
    GeodbTexturePopulator(IORXLogFile* log, com::Ptr<IGeneralMultiPatchInfo> info, uint32_t material,
                          uint32_t bytesPerPixel, bool readFromCopy);
    ~GeodbTexturePopulator() override;

    IORXRasterInterleavedTilePopulator* clone() const override;
    void destroy() override;
    // Rows after rows, each column after column, pixels of bytesPerPixel
    // bytes, least significant byte of the colour value first.
    [[nodiscard]] uint32_t fillBlock(uint32_t firstRow, uint32_t rows, uint32_t firstColumn, uint32_t columns,
                                     void* block) override;
    [[nodiscard]] uint32_t requestDimensions(uint32_t, uint32_t, uint32_t&, uint32_t&) override { return 1; }
    [[nodiscard]] uint32_t passThroughRequest(uint32_t, void*) override { return 1; }

    // Populators alive in the process.
    [[nodiscard]] static uint32_t liveCount();

private:
    com::Ptr<IGeneralMultiPatchInfo> source();

    IORXLogFile* log_;
    com::Ptr<IGeneralMultiPatchInfo> info_;
    uint32_t material_;
    uint32_t bytesPerPixel_;
    bool readFromCopy_;
    com::Ptr<IGeneralMultiPatchInfo> copy_;
};
