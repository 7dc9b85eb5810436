#pragma once

// The entry points of tile coercion: a whole source tile converted into a
// destination tile of the same size and any interpretation.
//   coerceTileInterpretationWithRange  checks that the tiles fit together
//                                      and runs the double dispatch;
//   coerceTileInterpretation           also takes the source nodata value
//                                      only when the colour map has an entry
//                                      for it and measures the data range
//                                      where the options ask for it;
//   coerceColormapTileInterpretation   the same for a colour map's colours,
//                                      with the nodata colour and the
//                                      transparency of the nodata entry;
//   ...WithDefaults                    the default options, and the nodata
//                                      value of a band.
// Every status is 0 when all cells were converted, 1 when the tiles do not
// fit, the pair or the kernel refuses or the transparency step fails, or the
// non-zero status of a visit or of the range search.  Everything a call
// creates ends within it.

#include <cstdint>

#include "coercion/cellmodel.h"
#include "orx/iorxpalette.h"
#include "orx/iorxrasterband.h"
#include "orx/iorxrastertools.h"
#include "orx/iorxtile.h"

namespace coercion {

[[nodiscard]] uint32_t coerceTileInterpretationWithRange(IORXTile& destinationTile,
                                                         const IORXTile& sourceTile,
                                                         const IORXTile* destinationNodataValue,
                                                         const IORXTile* sourceNodataValue,
                                                         const IORXTile* minTile, const IORXTile* maxTile,
                                                         const InterpretationCoercionOptions& options);

[[nodiscard]] uint32_t coerceTileInterpretation(IORXTile& destinationTile, const IORXTile& sourceTile,
                                                const IORXTile* destinationNodataValue,
                                                const IORXTile* sourceNodataValue,
                                                const IORXPalette& colormap, IORXRasterTools& tileFactory,
                                                const InterpretationCoercionOptions& options);

[[nodiscard]] uint32_t coerceTileInterpretationWithDefaults(
    IORXTile& destinationTile, const IORXTile& sourceTile, const IORXTile* destinationNodataValue,
    const IORXRasterBand& nodataSource, const IORXPalette& colormap, IORXRasterTools& tileFactory);

[[nodiscard]] uint32_t coerceColormapTileInterpretation(IORXTile& destinationTile, const IORXTile& sourceTile,
                                                        const IORXTile* destinationNodataValue,
                                                        const IORXTile* sourceNodataValue,
                                                        const IORXPalette& colormap,
                                                        IORXRasterTools& tileFactory,
                                                        const InterpretationCoercionOptions& options);

[[nodiscard]] uint32_t coerceColormapTileInterpretationWithDefaults(
    IORXTile& destinationTile, const IORXTile& sourceTile, const IORXTile* destinationNodataValue,
    const IORXRasterBand& nodataSource, const IORXPalette& colormap, IORXRasterTools& tileFactory);

}  // namespace coercion
