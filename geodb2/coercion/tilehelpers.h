#pragma once

// Small operations on host tiles that the raster Parts and the coercion
// drivers share: filling a tile with a type limit, reading one unsigned
// cell, and naming a set of accepted interpretations.

#include <cstdint>
#include <string>

#include "coercion/cellmodel.h"
#include "orx/iorxraster.h"
#include "orx/iorxtile.h"

namespace coercion {

// Every cell of a numeric (or single-channel) tile set to the highest or
// lowest value of its cell type: 0, or 1 with the tile unchanged for any
// other cell type (multi-channel colour, text, unknown).
[[nodiscard]] uint32_t fillTileWithTypeMaximum(IORXTile& tile);
[[nodiscard]] uint32_t fillTileWithTypeMinimum(IORXTile& tile);

// Cell `index` (in storage order) of a UINT32, UINT16 or UINT8 tile,
// zero-extended: 0, or 1 with value unchanged for an index at or beyond the
// tile's cell count or another interpretation.
[[nodiscard]] uint32_t readUnsignedTileCell(const IORXTile& tile, uint32_t index, uint32_t& value);

// The world position of a point inside a raster cell.  The origin is the
// raster's upper-left corner and rows count downwards; the fractions are
// measured from the cell's lower-left corner, so (0.5, 0.5) is its centre
// and (0, 1) its upper-left corner.
void rasterCellToWorld(const IORXRaster& raster, uint32_t row, uint32_t column, double& x, double& y,
                       double fractionAcross, double fractionUp);

// The names of the interpretations that a dictionary from interpretation to
// interpretation maps onto themselves, in slot order, joined by ", ".
template <class Dictionary>
std::string interpretationListText(const Dictionary& dictionary)
{
    std::string text;
    bool first = true;
    dictionary.forEach([&](const ORX_Interpretation& key, const ORX_Interpretation& value) {
        if (key != value)
            return;
        if (!first)
            text += ", ";
        text += interpretationName(key);
        first = false;
    });
    return text;
}

}  // namespace coercion
