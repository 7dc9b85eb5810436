/*
 * Converts a whole source tile into a destination tile by settling the nodata value and the value
 * range first and then starting a double dispatch on the two tiles. The plain and the colour-map
 * driver differ in where nodata and range come from, then meet in convertWithRangeIfNeeded, which
 * takes the range from the colour map or measures it. The fit of the tiles is checked before the
 * dispatch, so a misfit returns 1 with no cell converted. Helper tiles created on the way are held
 * by OwnedTile and end with the call.
 */
#include "coercion/coercedrivers.h"

#include <cstring>
#include <memory>

#include "coercion/coercionvisitor.h"
#include "coercion/minmaxvisitor.h"
#include "coercion/tilehelpers.h"
#include "coercion/tilevisitor.h"

namespace coercion {

namespace {

// Tiles end through their own destroy(), not through delete. unique_ptr skips the deleter for a
// null pointer, so the result of a failed createTile can be put into an OwnedTile and tested
// afterwards.
struct TileDestroyer {
    void operator()(IORXTile* tile) const { tile->destroy(); }
};
using OwnedTile = std::unique_ptr<IORXTile, TileDestroyer>;

// An absent tile fits, because nodata values and range tiles are optional; callers need no null
// checks of their own.
bool sameInterpretation(const IORXTile* tile, const IORXTile& reference)
{
    return tile == nullptr || tile->getInterpretation() == reference.getInterpretation();
}

// Rows, then columns, then the interpretations of the nodata values and the
// range tiles: the first mismatch refuses.
bool tilesFit(const IORXTile& destinationTile, const IORXTile& sourceTile,
              const IORXTile* destinationNodataValue, const IORXTile* sourceNodataValue,
              const IORXTile* minTile, const IORXTile* maxTile)
{
    if (destinationTile.getRows() != sourceTile.getRows())
        return false;
    if (destinationTile.getColumns() != sourceTile.getColumns())
        return false;
    // The source nodata value and both range tiles are compared with source cells, so they must
    // share the source's interpretation. The destination nodata value is written as a destination
    // cell and is held against the destination instead.
    return sameInterpretation(sourceNodataValue, sourceTile) && sameInterpretation(minTile, sourceTile) &&
           sameInterpretation(maxTile, sourceTile) &&
           sameInterpretation(destinationNodataValue, destinationTile);
}

// Expects tiles that have passed tilesFit, since nothing is checked here. The destination accepts
// the visitor first; its interpretation picks the visit, which then sends a second visitor to the
// source.
uint32_t runCoercion(IORXTile& destinationTile, const IORXTile& sourceTile,
                     const IORXTile* destinationNodataValue, const IORXTile* sourceNodataValue,
                     const IORXTile* minTile, const IORXTile* maxTile,
                     const InterpretationCoercionOptions& options)
{
    // The visitor takes the source nodata value before the destination one, the reverse of this
    // function's parameters. Both are pointers of the same type, so a swap would compile without a
    // complaint.
    ORXInterpretationCoercionTileVisitor visitor(&sourceTile, sourceNodataValue, destinationNodataValue,
                                                 minTile, maxTile, options);
    return destinationTile.accept(visitor);
}

// Starting bounds of a range search: the minimum tile at the type's highest
// value, the maximum tile at its lowest.  Multi-channel tiles, which have no
// type limit of their own, start at every channel's maximum and at zero.
void presetRange(IORXTile& minTile, IORXTile& maxTile)
{
    // The bounds start the wrong way round so that the first cell of the search can replace both
    // of them.
    if (isMultiChannel(minTile.getInterpretation())) {
        // One size serves both tiles, which holds because measureRange creates them with the same
        // interpretation. A cell of four 8-bit channels gives 32 / 8 = 4 bytes to set.
        const uint64_t bytes = minTile.getBitsPerCell() / 8;
        if (void* cell = minTile.getWritableCellData())
            std::memset(cell, 0xff, bytes);
        if (void* cell = maxTile.getWritableCellData())
            std::memset(cell, 0, bytes);
        // Leaves before the type limits below, which are meant for cells of a single value.
        return;
    }
    // A cell type without limits keeps its cells: the search starts from them.
    (void)fillTileWithTypeMaximum(minTile);
    (void)fillTileWithTypeMinimum(maxTile);
}

// Measures the data range of the source tile, skipping its nodata value,
// into two new one-cell tiles of the source interpretation.
uint32_t measureRange(const IORXTile& sourceTile, const IORXTile* nodataValue, IORXRasterTools& tileFactory,
                      uint8_t perChannel, OwnedTile& minTile, OwnedTile& maxTile)
{
    // Whatever the tiles held before is destroyed by reset. If just one of the two can be created,
    // it stays with its owner and is freed there, so the early return loses nothing.
    minTile.reset(tileFactory.createTile(sourceTile.getInterpretation(), 1, 1));
    maxTile.reset(tileFactory.createTile(sourceTile.getInterpretation(), 1, 1));
    if (!minTile || !maxTile)
        return 1;
    // Has to come before the search, which narrows the bounds it finds in the two tiles.
    // perChannel is handed through unchanged: coerceTileInterpretation leads here with 0,
    // coerceColormapTileInterpretation with 1.
    presetRange(*minTile, *maxTile);
    ORXMinMaxTileVisitor search(*minTile, *maxTile, nodataValue, perChannel);
    return sourceTile.accept(search);
}

// Shared steps of the two drivers once the source nodata value is settled.
uint32_t convertWithRangeIfNeeded(IORXTile& destinationTile, const IORXTile& sourceTile,
                                  const IORXTile* destinationNodataValue, const IORXTile* sourceNodataValue,
                                  const IORXTile* colormapMin, const IORXTile* colormapMax,
                                  IORXRasterTools& tileFactory, uint8_t perChannel,
                                  const InterpretationCoercionOptions& options)
{
    // Without a need for a range, the colour map's range tiles are ignored even when they were
    // supplied, and null goes to the visitor for both bounds.
    if (!coercionNeedsMinMax(sourceTile.getInterpretation(), destinationTile.getInterpretation(), options)) {
        if (!tilesFit(destinationTile, sourceTile, destinationNodataValue, sourceNodataValue, nullptr,
                      nullptr))
            return 1;
        return runCoercion(destinationTile, sourceTile, destinationNodataValue, sourceNodataValue, nullptr,
                           nullptr, options);
    }
    // With no nodata value to skip, the range tiles of the colour map serve as they are and the
    // source is not scanned. They may be null, which the fit check accepts.
    if (sourceNodataValue == nullptr)
        return coerceTileInterpretationWithRange(destinationTile, sourceTile, destinationNodataValue, nullptr,
                                                 colormapMin, colormapMax, options);
    // The range is measured over the tile that is converted, into range tiles
    // of its own interpretation, so that the range cells are cells of S.
    OwnedTile minTile, maxTile;
    // A failed search ends the call before any destination cell is converted, and its status goes
    // back to the caller unchanged.
    if (const uint32_t status =
            measureRange(sourceTile, sourceNodataValue, tileFactory, perChannel, minTile, maxTile))
        return status;
    return coerceTileInterpretationWithRange(destinationTile, sourceTile, destinationNodataValue,
                                             sourceNodataValue, minTile.get(), maxTile.get(), options);
}

// Makes the destination cell of the nodata value's colour-map entry fully
// transparent: 0, or 1 when the position cannot be had or lies outside the
// destination's cells.
uint32_t makeNodataEntryTransparent(IORXTile& destinationTile, const IORXTile& nodataValue,
                                    const IORXPalette& colormap, IORXRasterTools& tileFactory)
{
    // The position is read back through a one-cell tile of the nodata value's own interpretation,
    // then widened to a 32-bit index for the address below.
    OwnedTile positionTile(tileFactory.createTile(nodataValue.getInterpretation(), 1, 1));
    if (!positionTile || colormap.getNodataPosition(nodataValue, *positionTile) != 0)
        return 1;
    uint32_t position = 0;
    if (readUnsignedTileCell(*positionTile, 0, position) != 0)
        return 1;
    positionTile.reset();
    // The alpha channel is taken to be the last one in the cell. With 32-bit cells of 8-bit
    // channels, cellSize is 4 and alphaBytes is 1, so position 5 clears byte 5 * 4 + 4 - 1 = 23.
    // With 64-bit cells of 16-bit channels it clears bytes 46 and 47.
    const uint64_t cellSize = destinationTile.getBitsPerCell() / 8;
    const uint64_t alphaBytes = destinationTile.getBitsPerChannel() / 8;
    void* cells = destinationTile.getWritableCellData();
    // These tests must precede the memset: they keep the position inside the tile and stop
    // cellSize - alphaBytes from wrapping below zero, as both are unsigned.
    if (position >= tileCellCount(destinationTile) || alphaBytes > cellSize || cells == nullptr)
        return 1;
    std::memset(static_cast<unsigned char*>(cells) + uint64_t{position} * cellSize + cellSize - alphaBytes, 0,
                alphaBytes);
    return 0;
}

}  // namespace

// Uses exactly the nodata and range tiles it is given: nothing is measured and no colour map is
// asked. Any of the four optional tiles may be null.
uint32_t coerceTileInterpretationWithRange(IORXTile& destinationTile, const IORXTile& sourceTile,
                                           const IORXTile* destinationNodataValue,
                                           const IORXTile* sourceNodataValue, const IORXTile* minTile,
                                           const IORXTile* maxTile,
                                           const InterpretationCoercionOptions& options)
{
    if (!tilesFit(destinationTile, sourceTile, destinationNodataValue, sourceNodataValue, minTile, maxTile))
        return 1;
    return runCoercion(destinationTile, sourceTile, destinationNodataValue, sourceNodataValue, minTile,
                       maxTile, options);
}

// The test is for exactly 1, unlike the colour-map driver, which accepts any non-zero answer. A
// nodata value without an entry is dropped, and the conversion then runs as if the source had
// none.
uint32_t coerceTileInterpretation(IORXTile& destinationTile, const IORXTile& sourceTile,
                                  const IORXTile* destinationNodataValue, const IORXTile* sourceNodataValue,
                                  const IORXPalette& colormap, IORXRasterTools& tileFactory,
                                  const InterpretationCoercionOptions& options)
{
    // Only a nodata value with an entry (the answer 1) is kept.
    const IORXTile* kept = sourceNodataValue != nullptr && colormap.hasNodataEntry(*sourceNodataValue) == 1
                               ? sourceNodataValue
                               : nullptr;
    const IORXTile* keyMin = nullptr;
    const IORXTile* keyMax = nullptr;
    // The key range is fetched just for the case without nodata, because with one the range is
    // measured from the source whenever it is needed.
    if (kept == nullptr)
        colormap.getKeyRangeTiles(keyMin, keyMax);
    return convertWithRangeIfNeeded(destinationTile, sourceTile, destinationNodataValue, kept, keyMin, keyMax,
                                    tileFactory, 0, options);
}

// Converts the colours of a colour map, where sourceNodataValue is a key and not a colour. The key
// is therefore first translated into a source colour for the conversion, and used again at the end
// to find the entry that becomes transparent.
uint32_t coerceColormapTileInterpretation(IORXTile& destinationTile, const IORXTile& sourceTile,
                                          const IORXTile* destinationNodataValue,
                                          const IORXTile* sourceNodataValue, const IORXPalette& colormap,
                                          IORXRasterTools& tileFactory,
                                          const InterpretationCoercionOptions& options)
{
    const ORX_Interpretation sourceInterpretation = sourceTile.getInterpretation();
    const ORX_Interpretation destinationInterpretation = destinationTile.getInterpretation();

    // Any non-zero answer counts; the colour of the entry, as a cell of the
    // source, becomes the nodata value of the conversion.
    const bool nodataApplies =
        sourceNodataValue != nullptr && colormap.hasNodataEntry(*sourceNodataValue) != 0;
    OwnedTile nodataColour;
    // Failing to get the colour is not an error: the conversion goes on without a nodata value and
    // with the colour map's own range. nodataApplies stays true, so the transparency step can
    // still follow.
    if (nodataApplies) {
        nodataColour.reset(tileFactory.createTile(sourceInterpretation, 1, 1));
        if (nodataColour && colormap.getNodataColour(*sourceNodataValue, *nodataColour) != 0)
            nodataColour.reset();
    }

    const IORXTile* colourMin = nullptr;
    const IORXTile* colourMax = nullptr;
    if (!nodataColour)
        colormap.getColourRangeTiles(colourMin, colourMax);
    const uint32_t status =
        convertWithRangeIfNeeded(destinationTile, sourceTile, destinationNodataValue, nodataColour.get(),
                                 colourMin, colourMax, tileFactory, 1, options);
    nodataColour.reset();
    if (status != 0)
        return status;

    // Evaluated after the conversion because that writes the same destination cells and would
    // overwrite a cleared alpha. A source with its own alpha channel is left as converted, and so
    // is a destination of any other interpretation than the two named here.
    const bool transparency = options.transparentNodata == 1 && nodataApplies &&
                              (destinationInterpretation == RGBA32 || destinationInterpretation == RGBA64) &&
                              !hasAlphaChannel(sourceInterpretation);
    if (!transparency)
        return 0;
    // A failure here returns 1 although the cells have already been converted.
    return makeNodataEntryTransparent(destinationTile, *sourceNodataValue, colormap, tileFactory);
}

// A band that returns null as its nodata value is handled like a call without one.
uint32_t coerceTileInterpretationWithDefaults(IORXTile& destinationTile, const IORXTile& sourceTile,
                                              const IORXTile* destinationNodataValue,
                                              const IORXRasterBand& nodataSource, const IORXPalette& colormap,
                                              IORXRasterTools& tileFactory)
{
    const InterpretationCoercionOptions defaults;
    return coerceTileInterpretation(destinationTile, sourceTile, destinationNodataValue,
                                    nodataSource.getNodataValue(), colormap, tileFactory, defaults);
}

uint32_t coerceColormapTileInterpretationWithDefaults(IORXTile& destinationTile, const IORXTile& sourceTile,
                                                      const IORXTile* destinationNodataValue,
                                                      const IORXRasterBand& nodataSource,
                                                      const IORXPalette& colormap,
                                                      IORXRasterTools& tileFactory)
{
    const InterpretationCoercionOptions defaults;
    return coerceColormapTileInterpretation(destinationTile, sourceTile, destinationNodataValue,
                                            nodataSource.getNodataValue(), colormap, tileFactory, defaults);
}

}  // namespace coercion
