/*
 * Carries out the first step of a double dispatch: the destination tile's interpretation, known at
 * run time, becomes the template argument D. visit<D> then builds the visitor that converts into D
 * and lets the source tile accept it, so the source's interpretation makes the second choice. The
 * tiles are held as plain pointers and must outlive the visitor.
 */
#include "coercion/coercionvisitor.h"

#include "coercion/tilevisitor.h"

namespace coercion {

ORXInterpretationCoercionTileVisitor::ORXInterpretationCoercionTileVisitor(
    const IORXTile* sourceTile, const IORXTile* sourceNodataValue, const IORXTile* destinationNodataValue,
    const IORXTile* minTile, const IORXTile* maxTile, const InterpretationCoercionOptions& options)
    : sourceTile_(sourceTile), sourceNodataValue_(sourceNodataValue),
      destinationNodataValue_(destinationNodataValue), minTile_(minTile), maxTile_(maxTile), options_(options)
{
}

ORXInterpretationCoercionTileVisitor::~ORXInterpretationCoercionTileVisitor()
{
    sourceTile_ = sourceNodataValue_ = destinationNodataValue_ = minTile_ = maxTile_ = nullptr;
}

// Tiles that match none of the listed interpretations end here, and the 1 refuses the conversion.
uint32_t ORXInterpretationCoercionTileVisitor::visitOtherTile(IORXTile&)
{
    return 1;
}

template <ORX_Interpretation D>
uint32_t ORXInterpretationCoercionTileVisitor::visit(IORXTile& destinationTile)
{
    if (sourceTile_ == nullptr)
        return 1;
    // The inner visitor gets the destination nodata as a raw cell and its size in bytes. A nodata
    // tile that is absent or has no cells leaves null and 0, meaning that there is none.
    const void* destinationNodata = nullptr;
    uint64_t destinationNodataBytes = 0;
    if (destinationNodataValue_ != nullptr && tileCellCount(*destinationNodataValue_) > 0) {
        destinationNodata = destinationNodataValue_->getCellData();
        destinationNodataBytes = destinationNodataValue_->getBitsPerCell() / 8;
    }
    ORXTTileVisitor<D> visitor(destinationTile, sourceNodataValue_, destinationNodata, minTile_, maxTile_,
                               options_, destinationNodataBytes);
    return sourceTile_->accept(visitor);
}

// One override per interpretation in ORX_TILE_VISIT_ORDER, the list that the class declaration
// also expands, so declarations and definitions stay in step.
#define COERCION_DEFINE_VISIT(name)                                                                          \
    uint32_t ORXInterpretationCoercionTileVisitor::visitTile(IORXTile& tile,                                 \
                                                             ORXTileKind<ORX_Interpretation::name>)          \
    {                                                                                                        \
        return visit<ORX_Interpretation::name>(tile);                                                        \
    }
ORX_TILE_VISIT_ORDER(COERCION_DEFINE_VISIT)
#undef COERCION_DEFINE_VISIT

}  // namespace coercion
