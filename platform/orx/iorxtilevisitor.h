#pragma once

// The host's two tile visitor interfaces.  A tile calls the visitTile slot
// of its own interpretation; the 25 slots share one name and are told apart
// by a tag type, in the host's visit order (ORX_TILE_VISIT_ORDER).  Every
// status is 0 for success and anything else for failure.

#include <cstdint>

#include "orx/iorxtile.h"
#include "orx/orxcellinterpretation.h"

template <ORX_Interpretation I>
struct ORXTileKind {
    static constexpr ORX_Interpretation interpretation = I;
};

// Visitor of a tile that may be changed.
class IORXTileVisitor {
public:
    virtual uint32_t visitOtherTile(IORXTile& tile) = 0;
#define ORX_DECLARE_VISIT(name)                                                                              \
    virtual uint32_t visitTile(IORXTile& tile, ORXTileKind<ORX_Interpretation::name>) = 0;
    ORX_TILE_VISIT_ORDER(ORX_DECLARE_VISIT)
#undef ORX_DECLARE_VISIT
    virtual ~IORXTileVisitor() = default;
};

// Visitor of a tile (or nodata value) that is only read.
class IORXTileVisitorConst {
public:
    virtual uint32_t visitOtherTile(const IORXTile& tile) = 0;
#define ORX_DECLARE_VISIT(name)                                                                              \
    virtual uint32_t visitTile(const IORXTile& tile, ORXTileKind<ORX_Interpretation::name>) = 0;
    ORX_TILE_VISIT_ORDER(ORX_DECLARE_VISIT)
#undef ORX_DECLARE_VISIT
    virtual ~IORXTileVisitorConst() = default;
};

// The dispatch every tile implementation performs in accept(): the slot of
// the given interpretation, or visitOtherTile for a value outside the 25.
template <class Visitor, class Tile>
uint32_t orxDispatchTileVisit(Visitor& visitor, Tile& tile, ORX_Interpretation interpretation)
{
    switch (interpretation) {
#define ORX_DISPATCH_VISIT(name)                                                                             \
    case ORX_Interpretation::name: return visitor.visitTile(tile, ORXTileKind<ORX_Interpretation::name>{});
        ORX_TILE_VISIT_ORDER(ORX_DISPATCH_VISIT)
#undef ORX_DISPATCH_VISIT
    default: return visitor.visitOtherTile(tile);
    }
}
