#pragma once

// The clamp and rescale loops over runs of cells.  A conversion whose mode
// is 1 (clamp) or 2 and 3 (rescale) runs one of these over all its cells;
// they validate nothing, report nothing and write every cell they process.
// Shapes:
//   clampTileCells<S,D>(rowCount, cellsPerRow, source, destination,
//                       sourceNodata, destinationNodata[, rule])          one-value S
//   clampTileCells<S,D>(pixelCount, source, destination, options)         pixels
//   rescaleTileCells<S,D>(rows, columns, source, min, max, destination,
//                         sourceNodata, destinationNodata[, rule])        one-value S
//   rescaleTileCells<S,D>(rows, columns, source, min, max, destination
//                         [, rule])                                       RGB means
//   rescaleTileCells<S,D>(pixelCount, source, min, max, destination,
//                         options)                                        pixels

#include <cstdint>

#include "coercion/cellarith.h"
#include "coercion/cellmodel.h"
#include "coercion/rescale.h"
#include "coercion/valueconvert.h"

namespace coercion {

// A source that holds one value per cell: numeric or single channel.
constexpr bool isOneValue(ORX_Interpretation i)
{
    return isNumericInterpretation(i) || isSingleChannel(i);
}
// A destination that takes one converted value: numeric, single or multi-channel colour.
constexpr bool takesOneValue(ORX_Interpretation i)
{
    return isOneValue(i) || isMultiChannel(i);
}

// Runs `convert` over every cell of a one-value source, substituting nodata
// first when both nodata cells are given.  A conversion is a function of the
// value alone, so an 8-bit source converts its 256 values once, into a table
// on the stack, and looks every cell up.
template <ORX_Interpretation S, ORX_Interpretation D, class Convert>
inline void forEachOneValueCell(uint64_t count, const void* source, void* destination,
                                const void* sourceNodata, const void* destinationNodata, Convert convert)
{
    using Source = typename CellTraits<S>::Value;
    using Converted = typename CellTraits<D>::Value;
    const bool nodata = sourceNodata != nullptr && destinationNodata != nullptr;
    const Source nodataValue = nodata ? loadCell<Source>(sourceNodata) : Source{};
    if constexpr (sizeof(Source) == 1) {
        if (count > 256) {
            Converted table[256];
            for (unsigned v = 0; v < 256; ++v)
                table[v] = convert(static_cast<Source>(v));
            const unsigned char* in = static_cast<const unsigned char*>(source);
            for (uint64_t i = 0; i < count; ++i) {
                if (nodata && sameCellValue(static_cast<Source>(in[i]), nodataValue)) {
                    placeNodata(destination, i, destinationNodata, CellTraits<D>::size);
                    continue;
                }
                placeValue<D>(destination, i, table[in[i]]);
            }
            return;
        }
    }
    for (uint64_t i = 0; i < count; ++i) {
        const Source v = loadCell<Source>(source, i);
        if (nodata && sameCellValue(v, nodataValue)) {
            placeNodata(destination, i, destinationNodata, CellTraits<D>::size);
            continue;
        }
        placeValue<D>(destination, i, convert(v));
    }
}

// rowCount x cellsPerRow cells, rows one after the other without gaps.
inline uint64_t runLength(uint64_t rowCount, uint64_t cellsPerRow)
{
    // Both arrays already hold that many cells, so the product fits.
    return rowCount * cellsPerRow;
}

template <ORX_Interpretation S, ORX_Interpretation D>
requires(isOneValue(S) &&
         takesOneValue(D)) void clampTileCells(uint64_t rowCount, uint64_t cellsPerRow,
                                               const void* sourceCells, void* destinationCells,
                                               const void* sourceNodataCell,
                                               const void* destinationNodataCell, uint32_t rule = 1)
{
    constexpr ORX_Interpretation SV = CellTraits<S>::value;
    constexpr ORX_Interpretation TV = CellTraits<D>::value;
    forEachOneValueCell<S, D>(runLength(rowCount, cellsPerRow), sourceCells, destinationCells,
                              sourceNodataCell, destinationNodataCell,
                              [rule](ValueOf<SV> v) { return clampConvert<SV, TV>(v, rule); });
}

template <ORX_Interpretation S, ORX_Interpretation D>
requires(isOneValue(S) &&
         takesOneValue(D)) void rescaleTileCells(uint64_t rows, uint64_t columns, const void* sourceCells,
                                                 const void* minCell, const void* maxCell,
                                                 void* destinationCells, const void* sourceNodataCell,
                                                 const void* destinationNodataCell, uint32_t rule = 1)
{
    constexpr ORX_Interpretation SV = CellTraits<S>::value;
    constexpr ORX_Interpretation TV = CellTraits<D>::value;
    const Rescaler<SV, TV> rescaler =
        (minCell && maxCell)
            ? Rescaler<SV, TV>(loadCell<ValueOf<SV>>(minCell), loadCell<ValueOf<SV>>(maxCell), rule)
            : Rescaler<SV, TV>(rule);
    forEachOneValueCell<S, D>(runLength(rows, columns), sourceCells, destinationCells, sourceNodataCell,
                              destinationNodataCell, [&rescaler](ValueOf<SV> v) { return rescaler(v); });
}

// --- pixel sources ------------------------------------------------------

template <ORX_Interpretation S>
[[nodiscard]] inline uint32_t channelSum(const void* pixels, uint64_t index)
{
    using Channel = typename CellTraits<S>::Value;
    const unsigned char* pixel = static_cast<const unsigned char*>(pixels) + index * CellTraits<S>::size;
    return uint32_t{loadCell<Channel>(pixel, 0)} + loadCell<Channel>(pixel, 1) + loadCell<Channel>(pixel, 2);
}

// The channel mean (R + G + B) / 3 of a pixel: an integer sum, a double division.
template <ORX_Interpretation S>
inline double channelMean(const void* pixels, uint64_t index)
{
    return static_cast<double>(channelSum<S>(pixels, index)) / 3.0;
}

// Runs `convert` over the channel mean of every RGB pixel.  The mean is a
// function of the channel sum, so 8-bit pixels convert their 766 possible
// sums once and look every pixel up.
template <ORX_Interpretation S, ORX_Interpretation D, class Convert>
inline void forEachChannelMean(uint64_t count, const void* sourcePixels, void* destinationCells,
                               Convert convert)
{
    using Converted = typename CellTraits<D>::Value;
    if constexpr (sizeof(typename CellTraits<S>::Value) == 1) {
        if (count > 766) {
            Converted table[766];
            for (uint32_t sum = 0; sum < 766; ++sum)
                table[sum] = convert(static_cast<double>(sum) / 3.0);
            for (uint64_t i = 0; i < count; ++i)
                placeValue<D>(destinationCells, i, table[channelSum<S>(sourcePixels, i)]);
            return;
        }
    }
    for (uint64_t i = 0; i < count; ++i)
        placeValue<D>(destinationCells, i, convert(channelMean<S>(sourcePixels, i)));
}

// Colour to numeric: the channel mean rescaled as a REAL64 value, from the
// range of the means of the min and max pixels or from the channel limits.
template <ORX_Interpretation S, ORX_Interpretation D>
requires(isMultiChannel(S) && !CellTraits<S>::alpha &&
         (isOneValue(D))) void rescaleTileCells(uint64_t rows, uint64_t columns, const void* sourcePixels,
                                                const void* minPixel, const void* maxPixel,
                                                void* destinationCells, uint32_t rule = 1)
{
    constexpr ORX_Interpretation TV = CellTraits<D>::value;
    const Rescaler<REAL64, TV> rescaler =
        (minPixel && maxPixel)
            ? Rescaler<REAL64, TV>(channelMean<S>(minPixel, 0), channelMean<S>(maxPixel, 0), rule)
            : Rescaler<REAL64, TV>(0.0, static_cast<double>(CellTraits<S>::channelMaximum), rule);
    forEachChannelMean<S, D>(runLength(rows, columns), sourcePixels, destinationCells,
                             [&rescaler](double mean) { return rescaler.rescaleDouble(mean); });
}

// The RGB form of a pixel interpretation of the same channel width.
constexpr ORX_Interpretation rgbForm(ORX_Interpretation i)
{
    return channelCellType(i) == UINT8 ? RGB24 : RGB48;
}

// Colour to colour, channel by channel: alpha kept and rescaled like the
// colours, added at the channel maximum, or dropped (premultiplied into the
// colours first when premultiplyAlpha is 1).
template <ORX_Interpretation S, ORX_Interpretation D>
requires(isMultiChannel(S) &&
         isMultiChannel(D)) void rescaleTileCells(uint64_t pixelCount, const void* sourcePixels,
                                                  const void* minPixel, const void* maxPixel,
                                                  void* destinationPixels,
                                                  const InterpretationCoercionOptions& options)
{
    constexpr ORX_Interpretation SC = CellTraits<S>::value;
    constexpr ORX_Interpretation DC = CellTraits<D>::value;
    using SourceChannel = typename CellTraits<S>::Value;
    using DestinationChannel = typename CellTraits<D>::Value;
    constexpr bool sameAlpha = CellTraits<S>::alpha == CellTraits<D>::alpha;
    constexpr bool alphaDropped = CellTraits<S>::alpha && !CellTraits<D>::alpha;
    constexpr uint32_t rescaled = sameAlpha ? CellTraits<S>::channels : 3;
    const bool premultiply = alphaDropped && options.premultiplyAlpha == 1;
    const bool range = minPixel && maxPixel;
    const uint32_t rule = options.roundingRule;

    // One rescaler per channel.
    struct Channels {
        Rescaler<SC, DC> plain[4];
        Rescaler<REAL64, DC> premultiplied[3];
    };
    auto plainFor = [&](uint32_t k) {
        return range ? Rescaler<SC, DC>(loadCell<SourceChannel>(minPixel, k),
                                        loadCell<SourceChannel>(maxPixel, k), rule)
                     : Rescaler<SC, DC>(rule);
    };
    auto premultipliedFor = [&](uint32_t k) {
        return range ? Rescaler<REAL64, DC>(static_cast<double>(loadCell<SourceChannel>(minPixel, k)),
                                            static_cast<double>(loadCell<SourceChannel>(maxPixel, k)), rule)
                     : Rescaler<REAL64, DC>(0.0, static_cast<double>(CellTraits<S>::channelMaximum), rule);
    };
    const Channels channels{
        {plainFor(0), plainFor(1), plainFor(2), plainFor(CellTraits<S>::channels == 4 ? 3 : 0)},
        {premultipliedFor(0), premultipliedFor(1), premultipliedFor(2)}};

    const double sourceMaximum = static_cast<double>(CellTraits<S>::channelMaximum);
    // 8-bit channels rescale their 256 values once per channel.
    if constexpr (sizeof(SourceChannel) == 1) {
        if (!premultiply && pixelCount > 256) {
            DestinationChannel table[4][256];
            for (uint32_t k = 0; k < rescaled; ++k)
                for (unsigned v = 0; v < 256; ++v)
                    table[k][v] = channels.plain[k](static_cast<SourceChannel>(v));
            for (uint64_t i = 0; i < pixelCount; ++i) {
                const unsigned char* in =
                    static_cast<const unsigned char*>(sourcePixels) + i * CellTraits<S>::size;
                DestinationChannel out[4];
                for (uint32_t k = 0; k < rescaled; ++k)
                    out[k] = table[k][in[k]];
                if constexpr (CellTraits<D>::alpha && !CellTraits<S>::alpha)
                    out[3] = CellTraits<D>::channelMaximum;
                std::memcpy(static_cast<unsigned char*>(destinationPixels) + i * CellTraits<D>::size, out,
                            CellTraits<D>::size);
            }
            return;
        }
    }
    for (uint64_t i = 0; i < pixelCount; ++i) {
        const unsigned char* in = static_cast<const unsigned char*>(sourcePixels) + i * CellTraits<S>::size;
        DestinationChannel out[4];
        if (premultiply) {
            // The quotient first, then the channel: 85 x (147 / 255) is 48.99999999999999.
            const double factor = static_cast<double>(loadCell<SourceChannel>(in, 3)) / sourceMaximum;
            for (uint32_t k = 0; k < 3; ++k)
                out[k] = channels.premultiplied[k].rescaleDouble(
                    static_cast<double>(loadCell<SourceChannel>(in, k)) * factor);
        } else {
            for (uint32_t k = 0; k < rescaled; ++k)
                out[k] = channels.plain[k](loadCell<SourceChannel>(in, k));
        }
        if constexpr (CellTraits<D>::alpha && !CellTraits<S>::alpha)
            out[3] = CellTraits<D>::channelMaximum;
        std::memcpy(static_cast<unsigned char*>(destinationPixels) + i * CellTraits<D>::size, out,
                    CellTraits<D>::size);
    }
}

// Colour clamp: RGBA into RGB (alpha dropped, premultiplied when
// premultiplyAlpha is 1 and rounded by the direct table) or RGBA32 into
// RGBA64 (all four channels, unscaled).
template <ORX_Interpretation S, ORX_Interpretation D>
requires(isMultiChannel(S) && CellTraits<S>::alpha &&
         isMultiChannel(D)) void clampTileCells(uint64_t pixelCount, const void* sourcePixels,
                                                void* destinationPixels,
                                                const InterpretationCoercionOptions& options)
{
    using SourceChannel = typename CellTraits<S>::Value;
    using DestinationChannel = typename CellTraits<D>::Value;
    constexpr uint32_t channels = CellTraits<D>::alpha ? 4 : 3;
    constexpr uint32_t destinationMaximum = CellTraits<D>::channelMaximum;
    const bool premultiply = !CellTraits<D>::alpha && options.premultiplyAlpha == 1;
    const double sourceMaximum = static_cast<double>(CellTraits<S>::channelMaximum);
    for (uint64_t i = 0; i < pixelCount; ++i) {
        const unsigned char* in = static_cast<const unsigned char*>(sourcePixels) + i * CellTraits<S>::size;
        DestinationChannel out[4];
        if (premultiply) {
            const double factor = static_cast<double>(loadCell<SourceChannel>(in, 3)) / sourceMaximum;
            for (uint32_t k = 0; k < 3; ++k) {
                const double x = static_cast<double>(loadCell<SourceChannel>(in, k)) * factor;
                if (x < 0)
                    out[k] = 0;
                else if (x > destinationMaximum)
                    out[k] = static_cast<DestinationChannel>(destinationMaximum);
                else
                    out[k] = realToInteger<DestinationChannel>(roundDirect(x, options.roundingRule, false),
                                                               IntegerVia::Int32);
            }
        } else {
            for (uint32_t k = 0; k < channels; ++k) {
                const uint32_t c = loadCell<SourceChannel>(in, k);
                out[k] = static_cast<DestinationChannel>(c > destinationMaximum ? destinationMaximum : c);
            }
        }
        std::memcpy(static_cast<unsigned char*>(destinationPixels) + i * CellTraits<D>::size, out,
                    CellTraits<D>::size);
    }
}

}  // namespace coercion
