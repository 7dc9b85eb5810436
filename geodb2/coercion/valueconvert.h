#pragma once

// Conversion of one numeric value into another numeric type by the plain
// and clamp rules, and the placement of a converted value into a cell of a
// numeric, single-channel or multi-channel colour interpretation.

#include <cstdint>
#include <cstring>

#include "coercion/cellarith.h"
#include "coercion/cellmodel.h"

namespace coercion {

// Plain conversion: no range check.  Integers keep their low-order bits (or
// extend by their signedness), integers become the nearest real (converted
// once from the integer), reals keep or narrow their precision, and a real
// becomes an integer by the direct rounding table and the store of its
// destination.
template <ORX_Interpretation SV, ORX_Interpretation TV>
inline ValueOf<TV> plainConvert(ValueOf<SV> v, uint32_t rule)
{
    using Target = ValueOf<TV>;
    if constexpr (SV == TV) {
        return v;
    } else if constexpr (!NumericTraits<SV>::isReal) {
        return static_cast<Target>(v);
    } else if constexpr (TV == REAL64) {
        return static_cast<double>(v);
    } else if constexpr (TV == REAL32) {
        return narrowToFloat(v);
    } else {
        const double r = roundDirect(static_cast<double>(v), rule, NumericTraits<TV>::isSigned);
        return realToInteger<Target>(r, realStoreVia<TV>(rule));
    }
}

// Clamp: the same type copies; otherwise a value below the destination's
// lowest gives the lowest, one above its highest the highest (exact tests,
// also at the 64-bit maxima), and any other value, NaN included, converts
// as in plain mode.
template <ORX_Interpretation SV, ORX_Interpretation TV>
inline ValueOf<TV> clampConvert(ValueOf<SV> v, uint32_t rule)
{
    using DT = NumericTraits<TV>;
    if constexpr (SV == TV) {
        return v;
    } else if constexpr (!NumericTraits<SV>::isReal) {
        if (integerBelowLowest<TV>(v))
            return DT::lowest;
        if (integerAboveHighest<TV>(v))
            return DT::highest;
        return plainConvert<SV, TV>(v, rule);
    } else {
        const double x = static_cast<double>(v);
        if (belowLowest<TV>(x))
            return DT::lowest;
        if (aboveHighest<TV>(x))
            return DT::highest;
        return plainConvert<SV, TV>(v, rule);
    }
}

// Writes the value v, already converted into the value type of D, as cell
// `index` of D: a numeric or single-channel cell takes it; R, G and B of a
// pixel all take it, and an alpha channel the channel maximum.
template <ORX_Interpretation D>
inline void placeValue(void* cells, uint64_t index, typename CellTraits<D>::Value v)
{
    using Traits = CellTraits<D>;
    if constexpr (cellKind(D) == CellKind::MultiChannel) {
        using Channel = typename Traits::Value;
        Channel pixel[4] = {v, v, v, Traits::channelMaximum};
        std::memcpy(static_cast<unsigned char*>(cells) + index * Traits::size, pixel, Traits::size);
    } else {
        storeCell(cells, index, v);
    }
}

// Copies the whole destination nodata cell into cell `index`.
inline void placeNodata(void* cells, uint64_t index, const void* nodataCell, uint64_t cellSize)
{
    std::memcpy(static_cast<unsigned char*>(cells) + index * cellSize, nodataCell, cellSize);
}

// Nodata equality of one-value cells: integers by value, reals as
// floating-point numbers (a NaN matches nothing, -0.0 matches 0.0).
template <class V>
inline bool sameCellValue(V a, V b)
{
    return a == b;
}

}  // namespace coercion
