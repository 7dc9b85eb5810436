#pragma once

// The host's memory-backed tiles: rows x columns cells of one
// interpretation in one zero-initialised buffer.  A tile is owned by whoever
// created it and ends with destroy().  Every live tile is counted ("host
// tiles" in com::liveCounters()).

#include <cstdint>
#include <span>
#include <vector>

#include "orx/iorxtile.h"

namespace orxhost {

// Ends each raster object given (tiles, properties, populators ...) that is
// not null: what a maker or an owner was handed and does not keep.
template <class... Objects>
void destroyEach(Objects*... objects)
{
    ((objects ? objects->destroy() : void()), ...);
}

// The host's own cell sizes: bytes per cell, 0 for STRING (whose width is
// per tile) and for values outside the interpretation table.
uint32_t hostBytesPerCell(ORX_Interpretation interpretation);
bool hostKnowsInterpretation(ORX_Interpretation interpretation);

class MemoryTile;
// A memory tile with the same interpretation, size, width and cells.
MemoryTile* copyTile(const IORXTile& tile);

class MemoryTile final : public IORXTile {
public:
    // A tile of `interpretation`; STRING tiles take their text width in bytes.
    // Null for an interpretation outside the host's table or a STRING tile of
    // width 0.
    static MemoryTile* create(ORX_Interpretation interpretation, uint32_t rows, uint32_t columns,
                              uint32_t textWidth = 0);

    void destroy() override;
    uint32_t accept(IORXTileVisitor& visitor) override;
    uint32_t accept(IORXTileVisitorConst& visitor) const override;
    uint32_t getRows() const override { return rows_; }
    uint32_t getColumns() const override { return columns_; }
    ORX_Interpretation getCellType() const override;
    uint32_t getBitsPerChannel() const override;
    ORX_Interpretation getInterpretation() const override { return interpretation_; }
    uint32_t getBitsPerCell() const override { return cellBytes_ * 8; }
    uint32_t getChannelsPerCell() const override;
    void* getWritableCellData() override { return cells_.data(); }
    void getWritableCellData(void*& cells) override { cells = cells_.data(); }
    const void* getCellData() const override { return cells_.data(); }
    void getCellData(const void*& cells) const override { cells = cells_.data(); }
    uint32_t copyCellsFrom(const void* cells, uint64_t byteCount) override;

    // The cell bytes, for tests and for the host's own raster objects.
    std::span<uint8_t> bytes() { return cells_; }
    std::span<const uint8_t> bytes() const { return cells_; }
    uint32_t cellBytes() const { return cellBytes_; }

    static long liveCount();

private:
    MemoryTile(ORX_Interpretation interpretation, uint32_t rows, uint32_t columns, uint32_t cellBytes);
    ~MemoryTile() override;

    ORX_Interpretation interpretation_;
    uint32_t rows_;
    uint32_t columns_;
    uint32_t cellBytes_;
    std::vector<uint8_t> cells_;
};

}  // namespace orxhost
