#pragma once

// ORXMinMaxTileVisitor: measures the data range of a tile for the rescale
// from the data range.  The visit for the tile's interpretation runs over
// every cell, skips the cells equal to the nodata value and leaves the
// smallest and the largest cell in two one-cell tiles of the visited tile's
// interpretation.  Single values keep their running bounds in those tiles,
// so what they hold before the visit are the starting bounds.  Colour
// pixels are measured channel by channel (perChannel non-zero) or as whole
// pixels ranked by the sum of their channels.
//
// Range tiles or a nodata value that do not hold a cell of the visited
// interpretation (of the visited width for text) are refused with 1 and
// nothing is written.

#include <cstdint>

#include "orx/iorxtile.h"
#include "orx/iorxtilevisitor.h"

namespace coercion {

class ORXMinMaxTileVisitor final : public IORXTileVisitorConst {
public:
    ORXMinMaxTileVisitor(IORXTile& minTile, IORXTile& maxTile, const IORXTile* nodataValue,
                         uint8_t perChannel = 0);
    ~ORXMinMaxTileVisitor() override = default;

    [[nodiscard]] uint32_t visitOtherTile(const IORXTile& tile) override;
#define COERCION_DECLARE_VISIT(name)                                                                         \
    [[nodiscard]] uint32_t visitTile(const IORXTile& tile, ORXTileKind<ORX_Interpretation::name>) override;
    ORX_TILE_VISIT_ORDER(COERCION_DECLARE_VISIT)
#undef COERCION_DECLARE_VISIT

private:
    template <ORX_Interpretation S>
    [[nodiscard]] uint32_t search(const IORXTile& tile);

    IORXTile& minTile_;
    IORXTile& maxTile_;
    const IORXTile* nodataValue_;
    uint8_t perChannel_;
};

}  // namespace coercion
