// GeodbRasterPopulator: the interleaved pixel source of a raster read from
// a geodatabase.  For one rectangle it reads a pixel block of every band
// of the raster dataset and writes the bands one after the other into the
// caller's buffer (band-sequential), optionally followed by an alpha plane
// made from the bands' nodata masks.
#pragma once

#include "core/geodbmessages.h"

#include "core/orxobsoletestringimp.h"

#include "orx/iorxtilepopulator.h"
#include "orx/orxcellinterpretation.h"

#include "com/ptr.h"

#include <cstdint>
#include <vector>

struct IPixelBlock3;
struct IRasterDataset;
class IORXLogFile;

class GeodbRasterPopulator final : public IORXRasterInterleavedTilePopulator {
public:
    // interpretations: one per band of the dataset, then the alpha entry
    // (ALPHA8 or ALPHA16) when singleAlpha is set.
    GeodbRasterPopulator(std::vector<ORX_Interpretation> interpretations, com::Ptr<IRasterDataset> raster,
                         IORXLogFile* log, const IORXString& name, bool singleAlpha);
    ~GeodbRasterPopulator() override;

    IORXRasterInterleavedTilePopulator* clone() const override;
    void destroy() override { delete this; }
    [[nodiscard]] uint32_t fillBlock(uint32_t firstRow, uint32_t rows, uint32_t firstColumn, uint32_t columns,
                                     void* block) override;
    [[nodiscard]] uint32_t requestDimensions(uint32_t, uint32_t, uint32_t&, uint32_t&) override { return 1; }
    [[nodiscard]] uint32_t passThroughRequest(uint32_t, void*) override { return 1; }

    // Bytes of the block fillBlock writes for a window of `cells` cells.
    uint64_t blockBytes(uint64_t cells) const;

private:
    [[nodiscard]] uint32_t readBand(uint32_t band, uint32_t firstRow, uint32_t rows, uint32_t firstColumn,
                                    uint32_t columns, uint8_t* destination, uint8_t* alpha);
    [[nodiscard]] uint32_t copyCells(IPixelBlock3& block, ORX_Interpretation interpretation,
                                     uint32_t firstRow, uint32_t firstColumn, uint64_t cells,
                                     uint8_t* destination);
    [[nodiscard]] uint32_t mergeAlphaMask(IPixelBlock3& block, bool firstBand, uint32_t firstRow,
                                          uint32_t firstColumn, uint64_t cells, uint8_t* alpha);
    [[nodiscard]] uint32_t refused(uint32_t number, HRESULT hr, IUnknown* object, REFIID iid);

    std::vector<ORX_Interpretation> interpretations_;
    bool singleAlpha_;
    bool maskSeen_ = false;
    com::Ptr<IRasterDataset> raster_;
    IORXLogFile* log_;
    ORXObsoleteStringImp name_;
};
