/*
 * Fills tiles with a type limit, reads single unsigned cells and turns raster cells into world
 * positions. Both fills go through fillWithLimit, which turns the run-time cell type into a
 * template argument for a typed loop. Before cells are touched, the tile's bits per cell are
 * compared with the size of the type, because loads and stores step through the data by that size.
 */
#include "coercion/tilehelpers.h"

#include "coercion/cellarith.h"

namespace coercion {

namespace {

// The tile's cells as a count, or 0 when the tile has no cell data.
uint64_t cellCount(const IORXTile& tile)
{
    // Widened before multiplying, so that 70000 rows by 70000 columns give 4,900,000,000 instead
    // of wrapping at 32 bits.
    return uint64_t{tile.getRows()} * tile.getColumns();
}

template <ORX_Interpretation V>
void fillWith(IORXTile& tile, typename NumericTraits<V>::Value value)
{
    void* cells = tile.getWritableCellData();
    if (cells == nullptr)
        return;
    const uint64_t count = cellCount(tile);
    // storeCell takes its cell type from value, so the traits of V decide how many bytes each step
    // writes.
    for (uint64_t i = 0; i < count; ++i)
        storeCell(cells, i, value);
}

template <bool Maximum>
uint32_t fillWithLimit(IORXTile& tile)
{
    const ORX_Interpretation type = tile.getCellType();
    // The cell type must also be the tile's whole cell, or the fill would
    // write past the cells of a tile that reports a narrower type.
    if (!isNumericInterpretation(type) || tile.getBitsPerCell() != 8 * bytesPerCell(type))
        return 1;
    // clang-format off
    switch (type) {
// Each numeric type needs its own line: one left out falls to the default, which returns 1 and
// writes nothing.
#define COERCION_FILL(I) \
    case I: fillWith<I>(tile, Maximum ? NumericTraits<I>::highest : NumericTraits<I>::lowest); return 0;
        COERCION_FILL(REAL64)
        COERCION_FILL(REAL32)
        COERCION_FILL(UINT64)
        COERCION_FILL(INT64)
        COERCION_FILL(UINT32)
        COERCION_FILL(INT32)
        COERCION_FILL(UINT16)
        COERCION_FILL(INT16)
        COERCION_FILL(UINT8)
        COERCION_FILL(INT8)
#undef COERCION_FILL
    default: return 1;
    }
    // clang-format on
}

}  // namespace

uint32_t fillTileWithTypeMaximum(IORXTile& tile)
{
    return fillWithLimit<true>(tile);
}
uint32_t fillTileWithTypeMinimum(IORXTile& tile)
{
    return fillWithLimit<false>(tile);
}

// With origin (100, 200), a spacing of 10 both ways, row 2, column 3 and fractions of 0.5, x is
// 100 + 30 + 5 = 135 and y is 200 - (20 + 5) = 175.
void rasterCellToWorld(const IORXRaster& raster, uint32_t row, uint32_t column, double& x, double& y,
                       double fractionAcross, double fractionUp)
{
    const IORXRasterProperties& properties = raster.getProperties();
    const double spacingX = properties.getCellSpacingX();
    const double spacingY = properties.getCellSpacingY();
    x = properties.getOriginX() + (column * spacingX + spacingX * fractionAcross);
    // World y falls as rows grow, so the upward fraction is turned into a distance from the cell's
    // top edge; 1 adds nothing to the row offset.
    y = properties.getOriginY() - (row * spacingY + (1.0 - fractionUp) * spacingY);
}

uint32_t readUnsignedTileCell(const IORXTile& tile, uint32_t index, uint32_t& value)
{
    if (index >= cellCount(tile))
        return 1;
    const void* cells = tile.getCellData();
    if (cells == nullptr)
        return 1;
    const ORX_Interpretation interpretation = tile.getInterpretation();
    // A cell of another size would put index times the type's size at the wrong place in the data.
    if (tile.getBitsPerCell() != 8 * bytesPerCell(interpretation))
        return 1;
    switch (interpretation) {
    case UINT32: value = loadCell<uint32_t>(cells, index); return 0;
    case UINT16: value = loadCell<uint16_t>(cells, index); return 0;
    case UINT8: value = loadCell<uint8_t>(cells, index); return 0;
    // Signed and real types end here too, so no value is reinterpreted as unsigned.
    default: return 1;
    }
}

}  // namespace coercion
