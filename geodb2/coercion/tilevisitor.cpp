/*
 * Runs one cell conversion by double dispatch: a source tile's accept picks the visitTile of its
 * own interpretation S, and the visitor's template argument D fixes the destination. Each
 * visitTile forwards to visit<S>, which checks the tiles, turns the source nodata value into one S
 * cell through a nested visitor, and hands the cell buffers to the kernel of the pair. Both
 * constructors fill the same members, so visit does not care whether it writes to a caller's
 * buffer or a tile. The source tile, range tiles and nodata tile are held by pointer and must
 * outlive the visits.
 */
#include "coercion/tilevisitor.h"

#include <algorithm>
#include <cstring>

#include "coercion/kernels.h"
#include "coercion/routing.h"

namespace coercion {

bool tileHoldsCellsOf(const IORXTile& tile, ORX_Interpretation interpretation)
{
    if (tile.getInterpretation() != interpretation || visitIndex(interpretation) < 0)
        return false;
    if (interpretation == STRING)
        return true;  // any width; its cells are that wide
    // Fixed-size cells must match exactly, so an interpretation of four bytes per cell needs a
    // tile of 32 bits per cell.
    return tile.getBitsPerCell() == 8 * bytesPerCell(interpretation);
}

namespace {

constexpr uint32_t cellSizeOf(ORX_Interpretation interpretation)
{
    // A STRING has no fixed width, so one byte stands as its unit; the tile form takes the real
    // width from the destination tile instead.
    return interpretation == STRING ? 1 : bytesPerCell(interpretation);
}

// The cell of a range tile, which must hold a cell of the source
// interpretation; an absent tile gives no cell.
bool rangeCell(const IORXTile* tile, ORX_Interpretation source, const void*& cell)
{
    cell = nullptr;
    if (tile == nullptr)
        return true;
    // Only the first cell is used as the limit, so a tile without cells is refused rather than
    // read.
    if (!tileHoldsCellsOf(*tile, source) || tileCellCount(*tile) == 0)
        return false;
    cell = tile->getCellData();
    return cell != nullptr;
}

}  // namespace

template <ORX_Interpretation D>
ORXTTileVisitor<D>::ORXTTileVisitor(void* destinationCells, uint64_t destinationCellCount,
                                    const IORXTile* sourceNodataValue, const void* destinationNodata,
                                    const IORXTile* minTile, const IORXTile* maxTile,
                                    const InterpretationCoercionOptions& options)
    : sourceNodataValue_(sourceNodataValue), destinationCells_(destinationCells),
      destinationCellSize_(cellSizeOf(D)), minTile_(minTile), maxTile_(maxTile), options_(options),
      destinationCellCount_(destinationCellCount), usable_(true)
{
    copyDestinationNodata(destinationNodata, kWholeCell);
}

// The cell size of a STRING destination comes from the tile, 80 bits per cell giving 10 bytes.
template <ORX_Interpretation D>
ORXTTileVisitor<D>::ORXTTileVisitor(IORXTile& destinationTile, const IORXTile* sourceNodataValue,
                                    const void* destinationNodata, const IORXTile* minTile,
                                    const IORXTile* maxTile, const InterpretationCoercionOptions& options,
                                    uint64_t destinationNodataBytes)
    : sourceNodataValue_(sourceNodataValue), destinationCells_(destinationTile.getWritableCellData()),
      destinationCellSize_(D == STRING ? destinationTile.getBitsPerCell() / 8 : cellSizeOf(D)),
      minTile_(minTile), maxTile_(maxTile), options_(options), usable_(tileHoldsCellsOf(destinationTile, D))
{
    // The count is set here because usable_ is declared after destinationCellCount_ and so is
    // initialized later. An unusable tile gets a count of 0, and visit refuses it before looking
    // at its cells.
    destinationCellCount_ = usable_ ? tileCellCount(destinationTile) : 0;
    copyDestinationNodata(destinationNodata, destinationNodataBytes);
}

template <ORX_Interpretation D>
void ORXTTileVisitor<D>::copyDestinationNodata(const void* destinationNodata, uint64_t bytes)
{
    // Leaving the vector empty makes destinationNodataCell return null, which is how the absence
    // of a nodata value is passed on.
    if (destinationNodata == nullptr || destinationCellSize_ == 0)
        return;
    // The zero fill covers a nodata value shorter than the cell: 3 bytes given for an 8-byte cell
    // leave 5 zero bytes. The minimum below also cuts kWholeCell down to the cell size.
    destinationNodata_.assign(destinationCellSize_, 0);
    std::memcpy(destinationNodata_.data(), destinationNodata,
                std::min<uint64_t>(bytes, destinationCellSize_));
}

template <ORX_Interpretation D>
uint32_t ORXTTileVisitor<D>::visitOtherTile(const IORXTile&)
{
    return 1;
}

template <ORX_Interpretation D>
template <ORX_Interpretation S>
uint32_t ORXTTileVisitor<D>::visit(const IORXTile& tile)
{
    if (!usable_ || !tileHoldsCellsOf(tile, S))
        return 1;
    const uint64_t sourceCellSize = tile.getBitsPerCell() / 8;

    // The nodata value becomes one cell of S.  It is copied rather than
    // converted by the pair's modes: the nested conversion runs with every
    // mode field plain, so that a rescale never moves the value the source
    // cells are compared with.
    std::vector<unsigned char> sourceNodataCell;
    if (sourceNodataValue_ != nullptr) {
        // An empty nodata tile would pass the count test of the nested visit with nothing to
        // convert, so it is refused here.
        if (tileCellCount(*sourceNodataValue_) == 0)
            return 1;
        sourceNodataCell.assign(std::max<uint64_t>(sourceCellSize, cellSizeOf(S)), 0);
        InterpretationCoercionOptions plain = options_;
        plain.colorToColorMode = plain.colorToNumericMode = kPlain;
        plain.numericToColorMode = plain.numericToNumericMode = kPlain;
        // The nested visitor has S as its destination and room for one cell, so a nodata tile of
        // several cells is refused by its count test. It gets no source nodata value itself, which
        // ends the recursion after one level.
        ORXTTileVisitor<S> nested(sourceNodataCell.data(), 1, nullptr, nullptr, nullptr, nullptr, plain);
        if (const uint32_t status = sourceNodataValue_->accept(nested))
            return status;
    }

    constexpr Conversion conversion = conversionOf(S, D);
    // This comes after the nodata conversion, so a nodata value that fails returns its own status
    // even for a refused pair.
    if constexpr (conversion == Conversion::Refused) {
        return 1;
    } else {
        const uint64_t count = tileCellCount(tile);
        if (count > destinationCellCount_)
            return 1;
        const void* sourceCells = tile.getCellData();
        // Null cell pointers are accepted only when there is nothing to convert.
        if (count > 0 && (sourceCells == nullptr || destinationCells_ == nullptr))
            return 1;
        if constexpr (conversion == Conversion::ColourText) {
            // Text of pixels reads neither the nodata cell nor the range.
            colourTextKernel(S)(1, count, sourceCells, destinationCells_, destinationCellSize_);
            return 0;
        } else {
            const void* maxCell = nullptr;
            const void* minCell = nullptr;
            if (!rangeCell(maxTile_, S, maxCell) || !rangeCell(minTile_, S, minCell))
                return 1;
            const void* sourceNodata = sourceNodataValue_ != nullptr ? sourceNodataCell.data() : nullptr;
            return static_cast<uint32_t>(cellKernel(S, D)(count, sourceCells, sourceNodata, sourceCellSize,
                                                          destinationCells_, destinationNodataCell(),
                                                          destinationCellSize_, minCell, maxCell, options_));
        }
    }
}

// The tag type in the second parameter selects the overload, which turns the tile's run-time
// interpretation into the template argument S.
#define COERCION_DEFINE_VISIT(name)                                                                          \
    template <ORX_Interpretation D>                                                                          \
    uint32_t ORXTTileVisitor<D>::visitTile(const IORXTile& tile, ORXTileKind<ORX_Interpretation::name>)      \
    {                                                                                                        \
        return visit<ORX_Interpretation::name>(tile);                                                        \
    }
ORX_TILE_VISIT_ORDER(COERCION_DEFINE_VISIT)
#undef COERCION_DEFINE_VISIT

#define COERCION_INSTANTIATE_VISITOR(name) template class ORXTTileVisitor<ORX_Interpretation::name>;
ORX_TILE_VISIT_ORDER(COERCION_INSTANTIATE_VISITOR)
#undef COERCION_INSTANTIATE_VISITOR

}  // namespace coercion
