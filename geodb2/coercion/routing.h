#pragma once

// The routing table: for each of the 625 pairs of source and destination
// interpretation, how the destination visitor converts a source tile.  It is
// the one place that decides: the visitors and kernels are instantiated from
// it, so a change here changes what runs.

#include <array>
#include <cstdint>

#include "coercion/cellmodel.h"

namespace coercion {

// How a pair is converted.  "Kernel" and "body" run the same steps; the
// distinction only records whether the conversion is an operation of its
// own or the body of the visit.
enum class Conversion : uint8_t {
    Refused,       // the visit refuses the pair with 1
    ScalarKernel,  // one-value source into a one-value or pixel cell
    ScalarBody,
    MeanKernel,     // RGB24 or RGB48 pixels into numeric cells through the channel mean
    ChannelKernel,  // RGB24 or RGB48 pixels into a single channel: copied, or the mean
    PixelKernel,    // pixels into pixels
    PixelBody,
    RgbStepKernel,  // RGBA32 or RGBA64 into numeric cells, alpha dropped into RGB first
    RgbStepBody,
    RgbaChannelBody,  // RGBA32 or RGBA64 into a single channel: copied, or through RGB
    ColourText,       // pixels written as decimal tuples into text cells
    ChannelTextBody,  // single channels written as decimals into text cells
    TextKernel,       // text cells parsed by the kind of the first cell
    TextBody,
    TextCopyBody,  // text into text
};

// The 25 interpretations in visit order; the table is indexed in this order.
inline constexpr std::array<ORX_Interpretation, 25> kVisitOrder = {
#define COERCION_VISIT_ENTRY(name) ORX_Interpretation::name,
    ORX_TILE_VISIT_ORDER(COERCION_VISIT_ENTRY)
#undef COERCION_VISIT_ENTRY
};

// Position of an interpretation in visit order, -1 for values outside it.
constexpr int visitIndex(ORX_Interpretation interpretation)
{
    for (int i = 0; i < 25; ++i)
        if (kVisitOrder[i] == interpretation)
            return i;
    return -1;
}

namespace route {
inline constexpr Conversion R = Conversion::Refused;
inline constexpr Conversion K = Conversion::ScalarKernel;
inline constexpr Conversion B = Conversion::ScalarBody;
inline constexpr Conversion M = Conversion::MeanKernel;
inline constexpr Conversion C = Conversion::ChannelKernel;
inline constexpr Conversion P = Conversion::PixelKernel;
inline constexpr Conversion Q = Conversion::PixelBody;
inline constexpr Conversion S = Conversion::RgbStepKernel;
inline constexpr Conversion T = Conversion::RgbStepBody;
inline constexpr Conversion A = Conversion::RgbaChannelBody;
inline constexpr Conversion X = Conversion::ColourText;
inline constexpr Conversion Y = Conversion::ChannelTextBody;
inline constexpr Conversion Z = Conversion::TextKernel;
inline constexpr Conversion W = Conversion::TextBody;
inline constexpr Conversion V = Conversion::TextCopyBody;

// Rows: source; columns: destination; both in visit order:
//   RGB24 RGBA32 RGB48 RGBA64 GRAY8 GRAY16 RED8 RED16 GREEN8 GREEN16 BLUE8 BLUE16
//   ALPHA8 ALPHA16 REAL64 REAL32 INT64 UINT64 INT32 UINT32 INT16 UINT16 INT8 UINT8 STRING
inline constexpr Conversion kTable[25][25] = {
    /* RGB24   */ {Q, Q, P, P, C, C, C, C, C, C, C, C, C, C, M, M, M, M, M, M, M, M, M, M, X},
    /* RGBA32  */ {P, Q, P, Q, A, A, A, A, A, A, A, A, A, A, T, T, T, T, T, T, T, T, S, S, X},
    /* RGB48   */ {P, P, Q, Q, C, C, C, C, C, C, C, C, C, C, M, M, M, M, M, M, M, M, M, M, X},
    /* RGBA64  */ {P, P, P, Q, A, A, A, A, A, A, A, A, A, A, T, T, S, S, S, S, S, S, T, T, X},
    /* GRAY8   */ {K, K, K, K, K, K, K, K, K, K, K, K, K, K, B, B, K, K, K, K, K, K, K, K, Y},
    /* GRAY16  */ {K, K, K, K, K, K, K, K, K, K, K, K, K, K, B, B, K, K, K, K, K, K, K, K, Y},
    /* RED8    */ {K, K, K, K, K, K, K, K, K, K, K, K, K, K, B, B, K, K, K, K, K, K, K, K, Y},
    /* RED16   */ {K, K, K, K, K, K, K, K, K, K, K, K, K, K, B, B, K, K, K, K, K, K, K, K, Y},
    /* GREEN8  */ {K, K, K, K, K, K, K, K, K, K, K, K, K, K, B, B, K, K, K, K, K, K, K, K, Y},
    /* GREEN16 */ {K, K, K, K, K, K, K, K, K, K, K, K, K, K, B, B, K, K, K, K, K, K, K, K, Y},
    /* BLUE8   */ {K, K, K, K, K, K, K, K, K, K, K, K, K, K, B, B, K, K, K, K, K, K, K, K, Y},
    /* BLUE16  */ {K, K, K, K, K, K, K, K, K, K, K, K, K, K, B, B, K, K, K, K, K, K, K, K, Y},
    /* ALPHA8  */ {K, K, K, K, K, K, K, K, K, K, K, K, K, K, B, B, K, K, K, K, K, K, K, K, Y},
    /* ALPHA16 */ {K, K, K, K, K, K, K, K, K, K, K, K, K, K, B, B, K, K, K, K, K, K, K, K, Y},
    /* REAL64  */ {K, K, K, K, K, K, K, K, K, K, K, K, K, K, K, K, B, K, B, K, B, K, B, K, R},
    /* REAL32  */ {K, K, K, K, K, K, K, K, K, K, K, K, K, K, K, K, K, K, B, K, B, K, B, K, R},
    /* INT64   */ {K, K, K, K, K, K, K, K, K, K, K, K, K, K, B, B, K, K, K, K, K, K, K, K, R},
    /* UINT64  */ {K, K, B, B, K, B, K, B, K, B, K, B, K, B, B, B, K, B, K, K, B, B, K, K, R},
    /* INT32   */ {K, K, K, K, K, K, K, K, K, K, K, K, K, K, K, B, K, K, B, K, K, K, K, K, R},
    /* UINT32  */ {K, K, K, K, K, K, K, K, K, K, K, K, K, K, K, B, K, K, K, B, K, K, K, K, R},
    /* INT16   */ {K, K, K, K, K, K, K, K, K, K, K, K, K, K, B, B, K, K, K, K, K, K, K, K, R},
    /* UINT16  */ {K, K, K, K, K, K, K, K, K, K, K, K, K, K, B, B, K, K, K, K, K, K, K, K, R},
    /* INT8    */ {K, K, K, K, K, K, K, K, K, K, K, K, K, K, B, B, K, K, K, K, K, K, K, K, R},
    /* UINT8   */ {K, K, K, K, K, K, K, K, K, K, K, K, K, K, B, B, K, K, K, K, K, K, K, K, R},
    /* STRING  */ {Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, R, R, Z, Z, Z, Z, Z, W, Z, W, V},
};
}  // namespace route

// The conversion of a pair; Refused for interpretations outside the 25.
constexpr Conversion conversionOf(ORX_Interpretation source, ORX_Interpretation destination)
{
    const int s = visitIndex(source);
    const int d = visitIndex(destination);
    if (s < 0 || d < 0)
        return Conversion::Refused;
    return route::kTable[s][d];
}

// --- what a route implies ---------------------------------------------------

enum class VisitKind : uint8_t { Kernel, Body, Refusing, ColourToText };

enum class ConversionFamily : uint8_t {
    Refused,
    Scalar,
    Mean,
    Channel,
    Pixel,
    RgbStep,
    RgbaChannel,
    ColourText,
    ChannelText,
    Text,
    TextCopy,
};

// Which cells are compared with the source nodata value.
enum class NodataUse : uint8_t {
    Ignored,       // no cell is ever nodata
    Honoured,      // every cell, when both nodata cells are given
    CopyPathOnly,  // only when copyChannel selects the channel copy
};

constexpr VisitKind visitKindOf(Conversion c)
{
    switch (c) {
    case Conversion::Refused: return VisitKind::Refusing;
    case Conversion::ColourText: return VisitKind::ColourToText;
    case Conversion::ScalarKernel:
    case Conversion::MeanKernel:
    case Conversion::ChannelKernel:
    case Conversion::PixelKernel:
    case Conversion::RgbStepKernel:
    case Conversion::TextKernel: return VisitKind::Kernel;
    default: return VisitKind::Body;
    }
}

constexpr ConversionFamily familyOf(Conversion c)
{
    switch (c) {
    case Conversion::Refused: return ConversionFamily::Refused;
    case Conversion::ScalarKernel:
    case Conversion::ScalarBody: return ConversionFamily::Scalar;
    case Conversion::MeanKernel: return ConversionFamily::Mean;
    case Conversion::ChannelKernel: return ConversionFamily::Channel;
    case Conversion::PixelKernel:
    case Conversion::PixelBody: return ConversionFamily::Pixel;
    case Conversion::RgbStepKernel:
    case Conversion::RgbStepBody: return ConversionFamily::RgbStep;
    case Conversion::RgbaChannelBody: return ConversionFamily::RgbaChannel;
    case Conversion::ColourText: return ConversionFamily::ColourText;
    case Conversion::ChannelTextBody: return ConversionFamily::ChannelText;
    case Conversion::TextKernel:
    case Conversion::TextBody: return ConversionFamily::Text;
    case Conversion::TextCopyBody: return ConversionFamily::TextCopy;
    }
    return ConversionFamily::Refused;
}

// Everything a route implies for a pair, for the visitors and for readers.
struct ConversionRoute {
    Conversion conversion;
    VisitKind visit;
    ConversionFamily family;
    ModeField modeField;    // the field the conversion reads (the second step's for an RGB step)
    bool readsCopyChannel;  // copyChannel is consulted before any mode field
    NodataUse nodata;
};

constexpr ConversionRoute routeOf(ORX_Interpretation source, ORX_Interpretation destination)
{
    const Conversion c = conversionOf(source, destination);
    const ConversionFamily family = familyOf(c);
    ConversionRoute r{c, visitKindOf(c), family, ModeField::None, false, NodataUse::Ignored};
    switch (family) {
    case ConversionFamily::Scalar:
        r.modeField = governingModeField(source, destination);
        r.nodata = NodataUse::Honoured;
        break;
    case ConversionFamily::Mean:
    case ConversionFamily::Pixel: r.modeField = governingModeField(source, destination); break;
    case ConversionFamily::RgbStep:
        // The alpha-dropping step runs plain; the second step reads its own field.
        r.modeField = governingModeField(RGB24, destination);
        break;
    case ConversionFamily::Channel:
    case ConversionFamily::RgbaChannel:
        r.modeField = ModeField::ColorToColor;
        r.readsCopyChannel = true;
        r.nodata = NodataUse::CopyPathOnly;
        break;
    case ConversionFamily::ChannelText: r.nodata = NodataUse::Honoured; break;
    default: break;
    }
    return r;
}

}  // namespace coercion
