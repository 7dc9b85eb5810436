#pragma once

// A tile of the host's raster model: rows x columns cells of one
// interpretation, dense and row by row.  Nodata values are one-cell tiles
// with the same operations.  Tiles are not reference counted: whoever
// created (or was handed) a tile ends it with destroy().

#include <cstdint>

#include "orx/orxcellinterpretation.h"

class IORXTileVisitor;
class IORXTileVisitorConst;

class IORXTile {
public:
    virtual void destroy() = 0;

    // Calls the visitor's visitTile for the tile's own interpretation (or
    // visitOtherTile when the tile has none of the 25) and returns its status.
    virtual uint32_t accept(IORXTileVisitor& visitor) = 0;
    virtual uint32_t accept(IORXTileVisitorConst& visitor) const = 0;

    virtual uint32_t getRows() const = 0;
    virtual uint32_t getColumns() const = 0;

    // The numeric type of one value of the tile, as the type fills see it: a
    // numeric tile gives its own interpretation, a single-channel tile its
    // channel type (UINT8 or UINT16); multi-channel colour and text tiles give
    // their interpretation, which is no numeric type.
    virtual ORX_Interpretation getCellType() const = 0;
    virtual uint32_t getBitsPerChannel() const = 0;
    virtual ORX_Interpretation getInterpretation() const = 0;
    // Cell size x 8; for STRING tiles the fixed text width x 8.
    virtual uint32_t getBitsPerCell() const = 0;
    // 1 for numeric, single-channel and text tiles, 3 for RGB, 4 for RGBA.
    virtual uint32_t getChannelsPerCell() const = 0;

    // The first cell; both forms of each give the same pointer.
    virtual void* getWritableCellData() = 0;
    virtual void getWritableCellData(void*& cells) = 0;
    virtual const void* getCellData() const = 0;
    virtual void getCellData(const void*& cells) const = 0;

    // Replaces every cell with byteCount bytes from cells; 0 on success, 1
    // when byteCount is not the size of the tile's cells.
    virtual uint32_t copyCellsFrom(const void* cells, uint64_t byteCount) = 0;

protected:
    virtual ~IORXTile() = default;
};
