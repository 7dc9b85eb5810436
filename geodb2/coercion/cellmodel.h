#pragma once

// The cell model of the coercion family: what each interpretation holds,
// the limits of the numeric cell types, the options record with its modes
// and the choice of the mode field for a pair of interpretations.

#include <cfloat>
#include <cstdint>
#include <limits>
#include <string_view>
#include <type_traits>

#include "orx/orxcellinterpretation.h"

namespace coercion {

using enum ORX_Interpretation;

enum class CellKind : uint8_t {
    None,           // NULL and values outside the table
    Numeric,        // REAL64 ... INT8
    SingleChannel,  // GRAY8, GRAY16, RED8 ... ALPHA16
    MultiChannel,   // RGB24, RGBA32, RGB48, RGBA64
    Text,           // STRING
};

struct InterpretationInfo {
    std::string_view name;
    uint32_t cellSize;  // 0 for STRING (the width is the tile's) and NULL
    CellKind kind;
    bool alpha;
    ORX_Interpretation channelType;  // NONE for NULL and unknown values
    uint32_t channels;               // 0 for NULL and unknown values
};

constexpr InterpretationInfo interpretationInfo(ORX_Interpretation interpretation)
{
    switch (interpretation) {
    case NONE: return {"NULL", 0, CellKind::None, false, NONE, 0};
    case REAL64: return {"REAL64", 8, CellKind::Numeric, false, REAL64, 1};
    case REAL32: return {"REAL32", 4, CellKind::Numeric, false, REAL32, 1};
    case UINT64: return {"UINT64", 8, CellKind::Numeric, false, UINT64, 1};
    case INT64: return {"INT64", 8, CellKind::Numeric, false, INT64, 1};
    case UINT32: return {"UINT32", 4, CellKind::Numeric, false, UINT32, 1};
    case INT32: return {"INT32", 4, CellKind::Numeric, false, INT32, 1};
    case UINT16: return {"UINT16", 2, CellKind::Numeric, false, UINT16, 1};
    case INT16: return {"INT16", 2, CellKind::Numeric, false, INT16, 1};
    case UINT8: return {"UINT8", 1, CellKind::Numeric, false, UINT8, 1};
    case INT8: return {"INT8", 1, CellKind::Numeric, false, INT8, 1};
    case RGB24: return {"RGB24", 3, CellKind::MultiChannel, false, UINT8, 3};
    case RGBA32: return {"RGBA32", 4, CellKind::MultiChannel, true, UINT8, 4};
    case RGB48: return {"RGB48", 6, CellKind::MultiChannel, false, UINT16, 3};
    case RGBA64: return {"RGBA64", 8, CellKind::MultiChannel, true, UINT16, 4};
    case GRAY8: return {"GRAY8", 1, CellKind::SingleChannel, false, UINT8, 1};
    case GRAY16: return {"GRAY16", 2, CellKind::SingleChannel, false, UINT16, 1};
    case RED8: return {"RED8", 1, CellKind::SingleChannel, false, UINT8, 1};
    case RED16: return {"RED16", 2, CellKind::SingleChannel, false, UINT16, 1};
    case GREEN8: return {"GREEN8", 1, CellKind::SingleChannel, false, UINT8, 1};
    case GREEN16: return {"GREEN16", 2, CellKind::SingleChannel, false, UINT16, 1};
    case BLUE8: return {"BLUE8", 1, CellKind::SingleChannel, false, UINT8, 1};
    case BLUE16: return {"BLUE16", 2, CellKind::SingleChannel, false, UINT16, 1};
    case ALPHA8: return {"ALPHA8", 1, CellKind::SingleChannel, true, UINT8, 1};
    case ALPHA16: return {"ALPHA16", 2, CellKind::SingleChannel, true, UINT16, 1};
    case STRING: return {"STRING", 0, CellKind::Text, false, UINT8, 1};
    }
    return {"", 0, CellKind::None, false, NONE, 0};
}

// The queries the raster Parts share.
constexpr std::string_view interpretationName(ORX_Interpretation i)
{
    return interpretationInfo(i).name;
}
[[nodiscard]] constexpr uint32_t bytesPerCell(ORX_Interpretation i)
{
    return interpretationInfo(i).cellSize;
}
constexpr bool isColourInterpretation(ORX_Interpretation i)
{
    const CellKind kind = interpretationInfo(i).kind;
    return kind == CellKind::SingleChannel || kind == CellKind::MultiChannel;
}
constexpr bool hasAlphaChannel(ORX_Interpretation i)
{
    return interpretationInfo(i).alpha;
}
constexpr ORX_Interpretation channelCellType(ORX_Interpretation i)
{
    return interpretationInfo(i).channelType;
}
constexpr CellKind cellKind(ORX_Interpretation i)
{
    return interpretationInfo(i).kind;
}
constexpr bool isNumericInterpretation(ORX_Interpretation i)
{
    return cellKind(i) == CellKind::Numeric;
}
constexpr bool isSingleChannel(ORX_Interpretation i)
{
    return cellKind(i) == CellKind::SingleChannel;
}
constexpr bool isMultiChannel(ORX_Interpretation i)
{
    return cellKind(i) == CellKind::MultiChannel;
}

// Position of a channel inside a pixel for the channel copies: R 0, G 1,
// B 2, A 3; GRAY names no position (-1); other interpretations -1 too.
constexpr int namedChannelPosition(ORX_Interpretation i)
{
    switch (i) {
    case RED8:
    case RED16: return 0;
    case GREEN8:
    case GREEN16: return 1;
    case BLUE8:
    case BLUE16: return 2;
    case ALPHA8:
    case ALPHA16: return 3;
    default: return -1;
    }
}

// --- numeric cell types and their limits --------------------------------

template <ORX_Interpretation V>
struct NumericTraits;

// K1 and K2 are the quarter lowest value and the quarter span of the type:
// every rescale works on quarter values so that no span overflows.
#define COERCION_NUMERIC_TRAITS(I, T, LOWEST, HIGHEST, K1, K2, DMIN, DMAX)                                   \
    template <>                                                                                              \
    struct NumericTraits<I> {                                                                                \
        using Value = T;                                                                                     \
        static constexpr bool isReal = std::is_floating_point_v<T>;                                          \
        static constexpr bool isSigned = std::is_signed_v<T>;                                                \
        static constexpr T lowest = LOWEST;                                                                  \
        static constexpr T highest = HIGHEST;                                                                \
        static constexpr double quarterLowest = K1;                                                          \
        static constexpr double quarterSpan = K2;                                                            \
        static constexpr double dmin = DMIN;                                                                 \
        static constexpr double dmax = DMAX;                                                                 \
    };

COERCION_NUMERIC_TRAITS(REAL64, double, -DBL_MAX, DBL_MAX, -DBL_MAX / 4, DBL_MAX / 2, -DBL_MAX, DBL_MAX)
COERCION_NUMERIC_TRAITS(REAL32, float, -FLT_MAX, FLT_MAX, -double(FLT_MAX) / 4, double(FLT_MAX) / 2,
                        -double(FLT_MAX), double(FLT_MAX))
COERCION_NUMERIC_TRAITS(UINT64, uint64_t, 0, UINT64_MAX, 0.0, 4611686018427387904.0, 0.0,
                        18446744073709551616.0)
COERCION_NUMERIC_TRAITS(INT64, int64_t, INT64_MIN, INT64_MAX, -2305843009213693952.0, 4611686018427387904.0,
                        -9223372036854775808.0, 9223372036854775808.0)
COERCION_NUMERIC_TRAITS(UINT32, uint32_t, 0, UINT32_MAX, 0.0, 1073741823.75, 0.0, 4294967295.0)
COERCION_NUMERIC_TRAITS(INT32, int32_t, INT32_MIN, INT32_MAX, -536870912.0, 1073741823.75, -2147483648.0,
                        2147483647.0)
COERCION_NUMERIC_TRAITS(UINT16, uint16_t, 0, UINT16_MAX, 0.0, 16383.75, 0.0, 65535.0)
COERCION_NUMERIC_TRAITS(INT16, int16_t, INT16_MIN, INT16_MAX, -8192.0, 16383.75, -32768.0, 32767.0)
COERCION_NUMERIC_TRAITS(UINT8, uint8_t, 0, UINT8_MAX, 0.0, 63.75, 0.0, 255.0)
COERCION_NUMERIC_TRAITS(INT8, int8_t, INT8_MIN, INT8_MAX, -32.0, 63.75, -128.0, 127.0)

#undef COERCION_NUMERIC_TRAITS

template <ORX_Interpretation V>
using ValueOf = typename NumericTraits<V>::Value;

// The numeric type that one value of a cell is converted as: the numeric
// interpretation itself, or the channel type of a colour interpretation
// (a numeric value headed for a colour cell converts as into its channel).
constexpr ORX_Interpretation valueType(ORX_Interpretation i)
{
    return isNumericInterpretation(i) ? i : channelCellType(i);
}

template <ORX_Interpretation I>
struct CellTraits {
    static constexpr InterpretationInfo info = interpretationInfo(I);
    static constexpr ORX_Interpretation value = valueType(I);
    using Value = typename NumericTraits<value>::Value;
    static constexpr uint32_t size = info.cellSize;
    static constexpr uint32_t channels = info.channels;
    static constexpr bool alpha = info.alpha;
    static constexpr Value channelMaximum = NumericTraits<value>::highest;
};

// --- options ---------------------------------------------------------------

// CoercionMode values.
enum CoercionMode : uint32_t {
    kPlain = 0,
    kClamp = 1,
    kRescaleFromDataRange = 2,
    kRescaleFromTypeLimits = 3,
};

struct InterpretationCoercionOptions {
    uint32_t colorToColorMode = kRescaleFromTypeLimits;
    uint32_t colorToNumericMode = kClamp;
    uint32_t numericToColorMode = kRescaleFromDataRange;
    uint32_t numericToNumericMode = kClamp;
    uint32_t roundingRule = 1;
    uint32_t premultiplyAlpha = 0;
    uint32_t transparentNodata = 0;
    uint8_t copyChannel = 0;
};

enum class ModeField : uint8_t { None, ColorToColor, ColorToNumeric, NumericToColor, NumericToNumeric };

// The field that governs a pair by the categories of its two sides; every
// interpretation that is not colour, STRING included, counts as numeric.
constexpr ModeField governingModeField(ORX_Interpretation source, ORX_Interpretation destination)
{
    const bool sourceColour = isColourInterpretation(source);
    const bool destinationColour = isColourInterpretation(destination);
    if (sourceColour)
        return destinationColour ? ModeField::ColorToColor : ModeField::ColorToNumeric;
    return destinationColour ? ModeField::NumericToColor : ModeField::NumericToNumeric;
}

[[nodiscard]] constexpr uint32_t modeValue(const InterpretationCoercionOptions& options, ModeField field)
{
    switch (field) {
    case ModeField::ColorToColor: return options.colorToColorMode;
    case ModeField::ColorToNumeric: return options.colorToNumericMode;
    case ModeField::NumericToColor: return options.numericToColorMode;
    case ModeField::NumericToNumeric: return options.numericToNumericMode;
    case ModeField::None: break;
    }
    return kPlain;
}

[[nodiscard]] constexpr uint32_t chooseCoercionMode(ORX_Interpretation source, ORX_Interpretation destination,
                                                    const InterpretationCoercionOptions& options)
{
    return modeValue(options, governingModeField(source, destination));
}

constexpr bool coercionNeedsMinMax(ORX_Interpretation source, ORX_Interpretation destination,
                                   const InterpretationCoercionOptions& options)
{
    if (source == STRING || destination == STRING)
        return false;
    return chooseCoercionMode(source, destination, options) == kRescaleFromDataRange;
}

}  // namespace coercion
