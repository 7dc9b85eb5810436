#pragma once

// ORXTTileVisitor<D>: the destination half of the double dispatch.  It holds
// the destination cells of interpretation D; a source tile that accepts it
// calls the visit of its own interpretation S, which converts the source
// nodata value into one S cell, takes the range cells and runs the
// conversion of the pair (S, D) over all the tile's cells, as the routing
// table routes it.  Every visit returns 0, 1 when the pair, the kernel or
// the tiles refuse, or the non-zero status of the nodata conversion.
//
// A visitor reads only what it can prove is there: a visited tile, range
// tile or nodata value that does not hold cells of the interpretation its
// slot is for, a source with more cells than the destination holds, and a
// destination tile of another interpretation are refused with 1 before any
// cell is read or written.

#include <cstdint>
#include <vector>

#include "coercion/cellmodel.h"
#include "orx/iorxtile.h"
#include "orx/iorxtilevisitor.h"

namespace coercion {

template <ORX_Interpretation D>
class ORXTTileVisitor final : public IORXTileVisitorConst {
public:
    // The number of bytes behind a destination nodata cell when the caller
    // guarantees a whole cell.
    static constexpr uint64_t kWholeCell = UINT64_MAX;

    // Buffer form: writes into the caller's buffer of destinationCellCount cells.
    ORXTTileVisitor(void* destinationCells, uint64_t destinationCellCount, const IORXTile* sourceNodataValue,
                    const void* destinationNodata, const IORXTile* minTile, const IORXTile* maxTile,
                    const InterpretationCoercionOptions& options);
    // Tile form: writes into the destination tile's cells.  The destination
    // nodata cell is copied (destinationNodataBytes of it, zero bytes after
    // that up to the destination cell size).
    ORXTTileVisitor(IORXTile& destinationTile, const IORXTile* sourceNodataValue,
                    const void* destinationNodata, const IORXTile* minTile, const IORXTile* maxTile,
                    const InterpretationCoercionOptions& options,
                    uint64_t destinationNodataBytes = kWholeCell);
    ~ORXTTileVisitor() override = default;

    ORXTTileVisitor(const ORXTTileVisitor&) = delete;
    ORXTTileVisitor& operator=(const ORXTTileVisitor&) = delete;

    [[nodiscard]] uint32_t visitOtherTile(const IORXTile& tile) override;
#define COERCION_DECLARE_VISIT(name)                                                                         \
    [[nodiscard]] uint32_t visitTile(const IORXTile& tile, ORXTileKind<ORX_Interpretation::name>) override;
    ORX_TILE_VISIT_ORDER(COERCION_DECLARE_VISIT)
#undef COERCION_DECLARE_VISIT

    [[nodiscard]] uint32_t destinationCellSize() const
    {
        return destinationCellSize_;
    }
    const void* destinationNodataCell() const
    {
        return destinationNodata_.empty() ? nullptr : destinationNodata_.data();
    }

private:
    template <ORX_Interpretation S>
    [[nodiscard]] uint32_t visit(const IORXTile& tile);
    void copyDestinationNodata(const void* destinationNodata, uint64_t bytes);

    const IORXTile* sourceNodataValue_;
    void* destinationCells_;
    std::vector<unsigned char> destinationNodata_;  // the visitor's own copy, empty when none
    uint32_t destinationCellSize_;
    const IORXTile* minTile_;
    const IORXTile* maxTile_;
    InterpretationCoercionOptions options_;
    uint64_t destinationCellCount_;
    bool usable_;  // false when the destination tile is not a tile of D
};

#define COERCION_EXTERN_VISITOR(name) extern template class ORXTTileVisitor<ORX_Interpretation::name>;
ORX_TILE_VISIT_ORDER(COERCION_EXTERN_VISITOR)
#undef COERCION_EXTERN_VISITOR

// Whether a tile holds cells of interpretation S: its interpretation is S
// and, for fixed-size cells, its cells are S's size.
bool tileHoldsCellsOf(const IORXTile& tile, ORX_Interpretation interpretation);

// rows x columns without 32-bit overflow.
inline uint64_t tileCellCount(const IORXTile& tile)
{
    return uint64_t{tile.getRows()} * tile.getColumns();
}

}  // namespace coercion
