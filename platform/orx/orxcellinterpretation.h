#pragma once

// Cell interpretations of the host's raster model: how one cell of a tile is
// laid out and what it means.  The values are the host's own and are not
// contiguous (16 to 63 and 72 to 255 are unused); a tile may still report a
// value outside the list, which every consumer must treat as "no
// interpretation".

#include <cstdint>

enum class ORX_Interpretation : int32_t {
    NONE = -1,  // the host's "NULL" interpretation: no cell at all
    REAL64 = 0,
    REAL32 = 1,
    UINT64 = 2,
    INT64 = 3,
    UINT32 = 4,
    INT32 = 5,
    UINT16 = 6,
    INT16 = 7,
    UINT8 = 8,
    INT8 = 9,
    RGB24 = 10,
    RGBA32 = 11,
    RGB48 = 12,
    RGBA64 = 13,
    GRAY8 = 14,
    GRAY16 = 15,
    RED8 = 64,
    RED16 = 65,
    GREEN8 = 66,
    GREEN16 = 67,
    BLUE8 = 68,
    BLUE16 = 69,
    ALPHA8 = 70,
    ALPHA16 = 71,
    STRING = 256,
};

// The 25 interpretations in the host's visit order (the order of the
// visitor slots), which is not the order of their values.
// clang-format off
#define ORX_TILE_VISIT_ORDER(X)                                                            \
  X(RGB24) X(RGBA32) X(RGB48) X(RGBA64) X(GRAY8) X(GRAY16) X(RED8) X(RED16) X(GREEN8)     \
  X(GREEN16) X(BLUE8) X(BLUE16) X(ALPHA8) X(ALPHA16) X(REAL64) X(REAL32) X(INT64)          \
  X(UINT64) X(INT32) X(UINT32) X(INT16) X(UINT16) X(INT8) X(UINT8) X(STRING)
// clang-format on
