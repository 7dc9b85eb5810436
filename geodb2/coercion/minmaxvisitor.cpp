/*
 * Reduces a tile to its smallest and largest cell and stores both in the two range tiles given at
 * construction. Each typed visit forwards to one search template, which checks tiles and pointers
 * and then picks a loop by interpretation: text, channel by channel, whole pixels or single
 * values. The loops validate nothing and store their bounds after the last cell, so a refused
 * visit returns 1 with the range tiles untouched. All but the channel loop start from what the
 * range tiles hold, so seed these before the first visit; repeated visits then widen the range.
 */
#include "coercion/minmaxvisitor.h"

#include <cstring>
#include <vector>

#include "coercion/cellarith.h"
#include "coercion/cellmodel.h"
#include "coercion/tilevisitor.h"

namespace coercion {

namespace {

uint64_t cellBytes(const IORXTile& tile)
{
    // Taken from the tile, since text cells of one interpretation can differ in width.
    return tile.getBitsPerCell() / 8;
}

// A one-cell-or-more tile holding cells of the visited tile's kind and width.
bool fitsVisited(const IORXTile& tile, const IORXTile& visited)
{
    // A tile of several cells passes too; the searches then use its first cell alone.
    return tileHoldsCellsOf(tile, visited.getInterpretation()) && cellBytes(tile) == cellBytes(visited) &&
           tileCellCount(tile) > 0;
}

// The starting bounds count like cells: from 10 and 20, the cells 12 and 30 give 10 and 30.
template <ORX_Interpretation S>
void singleValueSearch(uint64_t count, const void* cells, void* minCell, void* maxCell,
                       const void* nodataCell)
{
    using V = ValueOf<CellTraits<S>::value>;
    // A NaN starting bound survives the whole search, because no comparison with it is true.
    V lo = loadCell<V>(minCell);
    V hi = loadCell<V>(maxCell);
    const V nodata = nodataCell ? loadCell<V>(nodataCell) : V{};
    for (uint64_t i = 0; i < count; ++i) {
        const V v = loadCell<V>(cells, i);
        if (nodataCell && v == nodata)
            continue;  // a NaN nodata value skips nothing
        if (v < lo)
            lo = v;  // NaN cells compare neither way
        // Not an else branch: from inverted bounds such as 255 and 0, a first cell of 7 must set
        // both.
        if (v > hi)
            hi = v;
    }
    storeCell(minCell, 0, lo);
    storeCell(maxCell, 0, hi);
}

// The result may be a pixel the tile doesn't contain: (10, 200, 30) and (50, 20, 90) give (10, 20,
// 30) and (50, 200, 90).
template <ORX_Interpretation S>
void perChannelSearch(uint64_t count, const void* pixels, void* minPixel, void* maxPixel,
                      const void* nodataPixel)
{
    using Channel = typename CellTraits<S>::Value;
    constexpr uint32_t channels = CellTraits<S>::channels;
    Channel lo[4], hi[4];
    for (uint32_t k = 0; k < channels; ++k) {
        // Inverted bounds let the first counted pixel set every channel. If no pixel counts, they
        // are stored as they stand, the minimum above the maximum.
        lo[k] = CellTraits<S>::channelMaximum;
        hi[k] = 0;
    }
    for (uint64_t i = 0; i < count; ++i) {
        const unsigned char* pixel = static_cast<const unsigned char*>(pixels) + i * CellTraits<S>::size;
        // All channels must match, alpha included; a pixel equal in only some of them is measured.
        if (nodataPixel && std::memcmp(pixel, nodataPixel, CellTraits<S>::size) == 0)
            continue;
        for (uint32_t k = 0; k < channels; ++k) {
            const Channel c = loadCell<Channel>(pixel, k);
            if (c < lo[k])
                lo[k] = c;
            if (c > hi[k])
                hi[k] = c;
        }
    }
    std::memcpy(minPixel, lo, CellTraits<S>::size);
    std::memcpy(maxPixel, hi, CellTraits<S>::size);
}

template <ORX_Interpretation S>
uint32_t pixelSum(const unsigned char* pixel)
{
    using Channel = typename CellTraits<S>::Value;
    // Four 16-bit channels add up to at most 262140, so 32 bits suffice. Alpha counts where the
    // pixel has it.
    uint32_t sum = 0;
    for (uint32_t k = 0; k < CellTraits<S>::channels; ++k)
        sum += loadCell<Channel>(pixel, k);
    return sum;
}

template <ORX_Interpretation S>
void wholePixelSearch(uint64_t count, const void* pixels, void* minPixel, void* maxPixel,
                      const void* nodataPixel)
{
    constexpr uint32_t size = CellTraits<S>::size;
    uint32_t minSum = pixelSum<S>(static_cast<const unsigned char*>(minPixel));
    uint32_t maxSum = pixelSum<S>(static_cast<const unsigned char*>(maxPixel));
    // Point into the source cells, so a pixel is copied once at the end. Null means no pixel beat
    // the starting one, which then stays.
    const unsigned char* minCandidate = nullptr;
    const unsigned char* maxCandidate = nullptr;
    for (uint64_t i = 0; i < count; ++i) {
        const unsigned char* pixel = static_cast<const unsigned char*>(pixels) + i * size;
        if (nodataPixel && std::memcmp(pixel, nodataPixel, size) == 0)
            continue;
        const uint32_t sum = pixelSum<S>(pixel);
        // Strict comparison keeps the earlier pixel on a tie: (30, 20, 10) doesn't replace (10,
        // 20, 30), as both sum to 60.
        if (sum < minSum) {
            minSum = sum;
            minCandidate = pixel;
        }
        if (sum > maxSum) {
            maxSum = sum;
            maxCandidate = pixel;
        }
    }
    if (minCandidate)
        std::memcpy(minPixel, minCandidate, size);
    if (maxCandidate)
        std::memcpy(maxPixel, maxCandidate, size);
}

// Order is by bytes, not by numeric value: "10" sorts before "9".
void textSearch(uint64_t count, uint64_t width, const void* cells, void* minCell, void* maxCell,
                const void* nodataCell)
{
    std::vector<unsigned char> lo(static_cast<const unsigned char*>(minCell),
                                  static_cast<const unsigned char*>(minCell) + width);
    std::vector<unsigned char> hi(static_cast<const unsigned char*>(maxCell),
                                  static_cast<const unsigned char*>(maxCell) + width);
    for (uint64_t i = 0; i < count; ++i) {
        const unsigned char* cell = static_cast<const unsigned char*>(cells) + i * width;
        if (nodataCell && std::memcmp(cell, nodataCell, width) == 0)
            continue;
        // Whole cells, bytes after a NUL included, each byte unsigned.
        if (std::memcmp(cell, lo.data(), width) < 0)
            std::memcpy(lo.data(), cell, width);
        if (std::memcmp(cell, hi.data(), width) > 0)
            std::memcpy(hi.data(), cell, width);
    }
    if (width > 0) {
        std::memcpy(minCell, lo.data(), width);
        std::memcpy(maxCell, hi.data(), width);
    }
}

}  // namespace

// Keeps references and a raw pointer, so the three tiles must outlive the visits. Nothing is
// checked until a visit.
ORXMinMaxTileVisitor::ORXMinMaxTileVisitor(IORXTile& minTile, IORXTile& maxTile, const IORXTile* nodataValue,
                                           uint8_t perChannel)
    : minTile_(minTile), maxTile_(maxTile), nodataValue_(nodataValue), perChannel_(perChannel)
{
}

uint32_t ORXMinMaxTileVisitor::visitOtherTile(const IORXTile&)
{
    return 1;
}

template <ORX_Interpretation S>
uint32_t ORXMinMaxTileVisitor::search(const IORXTile& tile)
{
    if (!tileHoldsCellsOf(tile, S) || !fitsVisited(minTile_, tile) || !fitsVisited(maxTile_, tile))
        return 1;
    // An unfitting nodata tile refuses the visit instead of being ignored.
    if (nodataValue_ != nullptr && !fitsVisited(*nodataValue_, tile))
        return 1;
    const uint64_t count = tileCellCount(tile);
    const void* cells = tile.getCellData();
    void* minCell = minTile_.getWritableCellData();
    void* maxCell = maxTile_.getWritableCellData();
    const void* nodataCell = nodataValue_ ? nodataValue_->getCellData() : nullptr;
    // An empty tile may have null cell data, as no loop then reads a cell.
    if ((count > 0 && cells == nullptr) || minCell == nullptr || maxCell == nullptr ||
        (nodataValue_ && nodataCell == nullptr))
        return 1;
    if constexpr (S == STRING) {
        textSearch(count, cellBytes(tile), cells, minCell, maxCell, nodataCell);
    } else if constexpr (isMultiChannel(S)) {
        if (perChannel_)
            perChannelSearch<S>(count, cells, minCell, maxCell, nodataCell);
        else
            wholePixelSearch<S>(count, cells, minCell, maxCell, nodataCell);
    } else {
        singleValueSearch<S>(count, cells, minCell, maxCell, nodataCell);
    }
    return 0;
}

// Expands over the same list as the header's declarations, so the two sets of overloads stay in
// step.
#define COERCION_DEFINE_VISIT(name)                                                                          \
    uint32_t ORXMinMaxTileVisitor::visitTile(const IORXTile& tile, ORXTileKind<ORX_Interpretation::name>)    \
    {                                                                                                        \
        return search<ORX_Interpretation::name>(tile);                                                       \
    }
ORX_TILE_VISIT_ORDER(COERCION_DEFINE_VISIT)
#undef COERCION_DEFINE_VISIT

}  // namespace coercion
