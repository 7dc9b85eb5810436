#pragma once

// Rescaling of one value (modes 2 and 3): a value of the numeric type S is
// mapped linearly from a range onto the whole range of the numeric type D.
// All arithmetic is in double precision on quarter values, in the order the
// cell rules give, so that no span overflows and results are reproducible.

#include <cstdint>

#include "coercion/cellarith.h"
#include "coercion/cellmodel.h"

namespace coercion {

// The rescale of one range, set up once and applied per value.
template <ORX_Interpretation S, ORX_Interpretation D>
class Rescaler {
    using SourceTraits = NumericTraits<S>;
    using DestinationTraits = NumericTraits<D>;

public:
    using Source = typename SourceTraits::Value;
    using Destination = typename DestinationTraits::Value;

    // The range ends may come in either order.  `rule` is the rounding rule of
    // the rescale table; sources that round by the fixed rule pass 1.
    Rescaler(Source endA, Source endB, uint32_t rule) : rule_(rule)
    {
        const double a = static_cast<double>(endA);
        const double b = static_cast<double>(endB);
        // NaN ends: the smaller/larger choice keeps the order given.
        lo_ = b < a ? b : a;
        hi_ = b < a ? a : b;
        quarterLo_ = lo_ * 0.25;
        span_ = hi_ * 0.25 - quarterLo_;
        // A flat range maps every value to the place of lo within the whole of S.
        flatPosition_ = (lo_ * 0.25 - SourceTraits::quarterLowest) / SourceTraits::quarterSpan;
    }

    // Over the whole range of S.
    explicit Rescaler(uint32_t rule) : Rescaler(SourceTraits::lowest, SourceTraits::highest, rule) {}

    double position(double v) const
    {
        // A NaN span is "not 0" and keeps the per-value path.
        if (!(span_ == 0)) {
            const double c = v < lo_ ? lo_ : (v > hi_ ? hi_ : v);
            return (c * 0.25 - quarterLo_) / span_;
        }
        return flatPosition_;
    }

    Destination operator()(Source value) const { return fromPosition(position(static_cast<double>(value))); }
    Destination rescaleDouble(double value) const { return fromPosition(position(value)); }

    Destination fromPosition(double t) const
    {
        if (t <= 0)
            return DestinationTraits::lowest;
        if (t >= 1)
            return DestinationTraits::highest;
        // NaN passes both tests and arrives here.
        const double x =
            (DestinationTraits::dmin - t * DestinationTraits::dmin) + t * DestinationTraits::dmax;
        if constexpr (D == REAL64)
            return roundIntegral(x);
        else if constexpr (D == REAL32)
            return narrowToFloat(roundIntegral(x));
        else {
            const double r = roundRescale(x, rule_, DestinationTraits::isSigned);
            // Within the range except for NaN, which takes the 64-bit pattern.
            return realToInteger<Destination>(r, D == UINT64 ? IntegerVia::UInt64 : IntegerVia::Int64);
        }
    }

private:
    double lo_;
    double hi_;
    double quarterLo_;
    double span_;
    double flatPosition_;
    uint32_t rule_;
};

// rescaleCellValue<S,D>(value, out result, range end A, range end B[, rule]):
// the value and ends are S values, the result a D value.  Without a rule the
// rounding is the fixed one (halves away from zero, or + 0.5 for unsigned D),
// which is what rule 1 of the rescale table gives.
template <ORX_Interpretation S, ORX_Interpretation D>
void rescaleCellValue(const typename NumericTraits<S>::Value* value, typename NumericTraits<D>::Value* result,
                      const typename NumericTraits<S>::Value* endA,
                      const typename NumericTraits<S>::Value* endB, uint32_t rule = 1)
{
    *result = Rescaler<S, D>(*endA, *endB, rule)(*value);
}

// rescalePixel<S,D>: S and D multi-channel colour interpretations of equal
// channel count; each channel rescaled on its own from the matching channels
// of the min and max pixels, or from the whole source channel range when
// either pixel is absent.  Only `roundingRule` of the options is read.
template <ORX_Interpretation S, ORX_Interpretation D>
requires(isMultiChannel(S) && isMultiChannel(D) &&
         CellTraits<S>::channels ==
             CellTraits<D>::channels) void rescalePixel(const void* pixel, const void* minPixel,
                                                        const void* maxPixel, void* outPixel,
                                                        const InterpretationCoercionOptions& options)
{
    constexpr ORX_Interpretation SC = CellTraits<S>::value;
    constexpr ORX_Interpretation DC = CellTraits<D>::value;
    using SourceChannel = typename CellTraits<S>::Value;
    for (uint32_t k = 0; k < CellTraits<S>::channels; ++k) {
        const Rescaler<SC, DC> rescaler =
            (minPixel && maxPixel)
                ? Rescaler<SC, DC>(loadCell<SourceChannel>(minPixel, k), loadCell<SourceChannel>(maxPixel, k),
                                   options.roundingRule)
                : Rescaler<SC, DC>(options.roundingRule);
        storeCell(outPixel, k, rescaler(loadCell<SourceChannel>(pixel, k)));
    }
}

}  // namespace coercion
