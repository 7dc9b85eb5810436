#pragma once

// ORXInterpretationCoercionTileVisitor: the first half of the double
// dispatch.  The destination tile accepts it and calls the visit of its own
// interpretation D, which builds ORXTTileVisitor<D> over the destination
// tile's cells and makes the source tile accept that; the source tile's
// interpretation then selects the conversion.  It converts nothing itself
// and owns none of the tiles it carries.

#include <cstdint>

#include "coercion/cellmodel.h"
#include "orx/iorxtile.h"
#include "orx/iorxtilevisitor.h"

namespace coercion {

class ORXInterpretationCoercionTileVisitor final : public IORXTileVisitor {
public:
    ORXInterpretationCoercionTileVisitor(const IORXTile* sourceTile, const IORXTile* sourceNodataValue,
                                         const IORXTile* destinationNodataValue, const IORXTile* minTile,
                                         const IORXTile* maxTile,
                                         const InterpretationCoercionOptions& options);
    ~ORXInterpretationCoercionTileVisitor() override;

    ORXInterpretationCoercionTileVisitor(const ORXInterpretationCoercionTileVisitor&) = delete;
    ORXInterpretationCoercionTileVisitor& operator=(const ORXInterpretationCoercionTileVisitor&) = delete;

    [[nodiscard]] uint32_t visitOtherTile(IORXTile& tile) override;
#define COERCION_DECLARE_VISIT(name)                                                                         \
    [[nodiscard]] uint32_t visitTile(IORXTile& tile, ORXTileKind<ORX_Interpretation::name>) override;
    ORX_TILE_VISIT_ORDER(COERCION_DECLARE_VISIT)
#undef COERCION_DECLARE_VISIT

private:
    template <ORX_Interpretation D>
    [[nodiscard]] uint32_t visit(IORXTile& destinationTile);

    const IORXTile* sourceTile_;
    const IORXTile* sourceNodataValue_;
    const IORXTile* destinationNodataValue_;
    const IORXTile* minTile_;
    const IORXTile* maxTile_;
    InterpretationCoercionOptions options_;
};

}  // namespace coercion
