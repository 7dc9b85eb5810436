#pragma once

// Explicit conversions for the coercion family.  The cell rules were written
// for hardware conversions (wrap to the low bits, the "integer indefinite"
// pattern for values that do not fit, unsigned 64-bit through the 2^63
// split); in C++ casting an out-of-range double to an integer, or to float,
// is undefined.  Every real-to-integer and double-to-float conversion of the
// family goes through these helpers, which give the rule's result for every
// double, NaN and infinities included.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#include "coercion/cellmodel.h"

namespace coercion {

static_assert(std::numeric_limits<double>::is_iec559 && std::numeric_limits<float>::is_iec559,
              "the cell rules assume IEEE 754 reals");

inline constexpr double kTwo31 = 2147483648.0;
inline constexpr double kTwo63 = 9223372036854775808.0;
inline constexpr double kTwo64 = 18446744073709551616.0;

// Cells may sit at any address (RGB48 pixels are 6 bytes wide, host buffers
// are bytes): every typed access goes through memcpy.
template <class T>
inline T loadCell(const void* cells, uint64_t index = 0)
{
    T value;
    std::memcpy(&value, static_cast<const unsigned char*>(cells) + index * sizeof(T), sizeof(T));
    return value;
}

template <class T>
inline void storeCell(void* cells, uint64_t index, T value)
{
    std::memcpy(static_cast<unsigned char*>(cells) + index * sizeof(T), &value, sizeof(T));
}

// Truncation toward zero into a signed 32-bit integer.  A value whose
// truncation does not fit, an infinity and NaN give the value with only the
// sign bit set.
inline int32_t truncateToInt32(double r)
{
    if (r > -2147483649.0 && r < kTwo31)
        return static_cast<int32_t>(r);
    return std::numeric_limits<int32_t>::min();
}

// The same into a signed 64-bit integer.  No double lies strictly between
// -2^63 - 2048 and -2^63, so the lower test is exact.
inline int64_t truncateToInt64(double r)
{
    if (r >= -kTwo63 && r < kTwo63)
        return static_cast<int64_t>(r);
    return std::numeric_limits<int64_t>::min();
}

// Unsigned 64-bit over the whole range: [0, 2^64) converts exactly (the
// upper half through the 2^63 split), [-2^63, 0) wraps to 2^64 + r, and
// anything else (beyond, infinities, NaN) gives 2^63.
inline uint64_t truncateToUInt64(double r)
{
    if (r >= kTwo63 && r < kTwo64)
        return static_cast<uint64_t>(static_cast<int64_t>(r - kTwo63)) | (uint64_t{1} << 63);
    if (r >= -kTwo63 && r < kTwo63)
        return static_cast<uint64_t>(static_cast<int64_t>(r));
    return uint64_t{1} << 63;
}

// The integer a real value passes through before the destination keeps its
// low-order bits.
enum class IntegerVia : uint8_t { Int32, Int64, UInt64 };

template <class T>
inline T realToInteger(double r, IntegerVia via)
{
    static_assert(std::is_integral_v<T>);
    switch (via) {
    case IntegerVia::Int32: return static_cast<T>(truncateToInt32(r));
    case IntegerVia::Int64: return static_cast<T>(truncateToInt64(r));
    case IntegerVia::UInt64: break;
    }
    return static_cast<T>(truncateToUInt64(r));
}

// Nearest single-precision value, ties to even; a value whose nearest single
// lies beyond the single range becomes an infinity of its sign.
inline float narrowToFloat(double x)
{
    constexpr double kOverflow = 340282356779733661637539395458142568448.0;  // 2^128 - 2^103
    if (std::isnan(x))
        return std::numeric_limits<float>::quiet_NaN();
    if (x >= kOverflow)
        return std::numeric_limits<float>::infinity();
    if (x <= -kOverflow)
        return -std::numeric_limits<float>::infinity();
    if (x > double(FLT_MAX))
        return FLT_MAX;
    if (x < -double(FLT_MAX))
        return -FLT_MAX;
    return static_cast<float>(x);
}

// --- rounding tables ------------------------------------------------------

// The direct table (plain and clamp modes).  Rule 1 rounds halves away from
// zero for a signed destination and adds 0.5 whatever the sign for an
// unsigned one; 2 is the ceiling; any other value the floor.  The result is
// truncated by the store that follows.
inline double roundDirect(double v, uint32_t rule, bool signedDestination)
{
    if (rule == 1)
        return (!signedDestination || v > 0) ? v + 0.5 : v - 0.5;
    if (rule == 2)
        return std::ceil(v);
    return std::floor(v);
}

// The rescale table (modes 2 and 3): 0 truncates, 2 ceiling, 3 floor, any
// other value rounds halves away from zero (an unsigned destination, whose
// rescaled value is never negative, just adds 0.5).
inline double roundRescale(double x, uint32_t rule, bool signedDestination)
{
    switch (rule) {
    case 0: return std::trunc(x);
    case 2: return std::ceil(x);
    case 3: return std::floor(x);
    default: break;
    }
    return (!signedDestination || x > 0) ? x + 0.5 : x - 0.5;
}

// Any rescale into a real destination: an integral value, halves away from zero.
inline double roundIntegral(double x)
{
    return x >= 0 ? std::floor(x + 0.5) : std::ceil(x - 0.5);
}

// The integer a real value passes through on its way into an integer (or
// channel) value of type V, by destination and rule: 64-bit for INT64 and
// UINT32 and, under rule 1, for the unsigned 8-bit values; the unsigned
// 64-bit split for UINT64; 32-bit otherwise.
template <ORX_Interpretation V>
constexpr IntegerVia realStoreVia(uint32_t rule)
{
    if constexpr (V == UINT64)
        return IntegerVia::UInt64;
    else if constexpr (V == INT64 || V == UINT32)
        return IntegerVia::Int64;
    else if constexpr (V == UINT8)
        return rule == 1 ? IntegerVia::Int64 : IntegerVia::Int32;
    else
        return IntegerVia::Int32;
}

// --- exact bound tests -----------------------------------------------------

// A double against the limits of V.  Every limit is exact as a double except
// the 64-bit maxima, whose doubles (2^63, 2^64) lie above them: a value of
// exactly that double is already above the maximum.
template <ORX_Interpretation V>
inline bool belowLowest(double x)
{
    return x < static_cast<double>(NumericTraits<V>::lowest);
}

template <ORX_Interpretation V>
inline bool aboveHighest(double x)
{
    if constexpr (V == INT64)
        return x >= kTwo63;
    else if constexpr (V == UINT64)
        return x >= kTwo64;
    else
        return x > static_cast<double>(NumericTraits<V>::highest);
}

// An integer against the limits of V, compared as integers.
template <ORX_Interpretation V, class I>
inline bool integerBelowLowest(I value)
{
    if constexpr (NumericTraits<V>::isReal)
        return false;
    else
        return std::cmp_less(value, NumericTraits<V>::lowest);
}

template <ORX_Interpretation V, class I>
inline bool integerAboveHighest(I value)
{
    if constexpr (NumericTraits<V>::isReal)
        return false;
    else
        return std::cmp_greater(value, NumericTraits<V>::highest);
}

}  // namespace coercion
