#pragma once

// A palette (colour map) of the host's raster model: entry count, a key
// tile and a colour tile of one row and one cell per entry.  The raster
// reading and writing code calls the colour tile the palette's "value
// tile"; the coercion drivers call the key tile the colour map's "value
// tile" and the colours its "colour tile".  Palettes belong to the band
// that took them.

#include <cstdint>

#include "orx/iorxtile.h"

class IORXPalette {
public:
    virtual const char* getName() const = 0;
    virtual uint32_t getEntryCount() const = 0;
    virtual const IORXTile* getKeyTile() const = 0;
    virtual const IORXTile* getColourTile() const = 0;

    // Whether the nodata value (a one-cell tile) is one of the keys: 1 when it
    // is, 0 when not.
    virtual uint32_t hasNodataEntry(const IORXTile& nodataValue) const = 0;
    // Writes the colour of the nodata value's entry into `colour`, a one-cell
    // tile of the colour tile's interpretation: 0 on success.
    virtual uint32_t getNodataColour(const IORXTile& nodataValue, IORXTile& colour) const = 0;
    // Writes the position of the nodata value's entry (the first entry is 0)
    // into `position`, a one-cell tile of the nodata value's interpretation: 0
    // on success.
    virtual uint32_t getNodataPosition(const IORXTile& nodataValue, IORXTile& position) const = 0;
    // One-cell tiles holding the smallest and the largest key (colour), of
    // the key (colour) tile's interpretation; they belong to the palette and
    // stay valid until its next call.  Null when the palette has no entries.
    virtual void getKeyRangeTiles(const IORXTile*& minTile, const IORXTile*& maxTile) const = 0;
    virtual void getColourRangeTiles(const IORXTile*& minTile, const IORXTile*& maxTile) const = 0;

    virtual void destroy() = 0;

protected:
    virtual ~IORXPalette() = default;
};
