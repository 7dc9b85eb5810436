/*
 * Builds memory tiles from plain values or texts and reads their bytes back for comparison. Tiles
 * travel as owning pointers to the IORXTile interface, and the readers cast them down to
 * MemoryTile, so they may be given only tiles of that class.
 */
#pragma once

// Memory tiles for the visitor and driver tests.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "orx/host/rastertile.h"

namespace tiletest {

using I = ORX_Interpretation;

struct Destroy {
    void operator()(IORXTile* tile) const { tile->destroy(); }
};
using TilePtr = std::unique_ptr<IORXTile, Destroy>;

// Uses EXPECT because ASSERT cannot stand in a function that returns a value.
inline TilePtr tile(I interpretation, uint32_t rows, uint32_t columns, uint32_t width = 0)
{
    TilePtr t(orxhost::MemoryTile::create(interpretation, rows, columns, width));
    EXPECT_TRUE(t) << "no tile";
    return t;
}

// One row of cells given as a flat list of values (channels for pixels).
template <class T>
TilePtr tileOf(I interpretation, const std::vector<T>& values, uint32_t rows = 1)
{
    const uint32_t cellBytes = orxhost::hostBytesPerCell(interpretation);
    // Six uint8_t values in RGB24 are 6 / 3 = 2 cells, and the columns follow by dividing by the
    // rows.
    const uint64_t cells = values.size() * sizeof(T) / cellBytes;
    TilePtr t = tile(interpretation, rows, static_cast<uint32_t>(cells / rows));
    EXPECT_EQ(t->copyCellsFrom(values.data(), values.size() * sizeof(T)), 0u);
    return t;
}

// A STRING tile of one row.
inline TilePtr textTile(const std::vector<std::string>& texts, uint32_t width)
{
    TilePtr t = tile(I::STRING, 1, static_cast<uint32_t>(texts.size()), width);
    auto* bytes = static_cast<unsigned char*>(t->getWritableCellData());
    // Longer texts are cut to the width and then have no NUL.
    for (size_t i = 0; i < texts.size(); ++i)
        std::memcpy(bytes + i * width, texts[i].data(), std::min<size_t>(texts[i].size(), width));
    return t;
}

template <class T>
std::vector<T> cells(const IORXTile& t)
{
    const auto& bytes = static_cast<const orxhost::MemoryTile&>(t).bytes();
    std::vector<T> values(bytes.size() / sizeof(T));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
    return values;
}

inline std::vector<unsigned char> bytesOf(const IORXTile& t)
{
    const auto& bytes = static_cast<const orxhost::MemoryTile&>(t).bytes();
    return {bytes.begin(), bytes.end()};
}

// A recognisable pattern lets a test tell untouched bytes from written ones.
inline void fillPattern(IORXTile& t)
{
    auto bytes = static_cast<orxhost::MemoryTile&>(t).bytes();
    std::memset(bytes.data(), 0xa5, bytes.size());
}

}  // namespace tiletest
