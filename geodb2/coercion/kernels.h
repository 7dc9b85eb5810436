#pragma once

// The conversion kernels convertTileCells<S,D>: a run of count cells of
// interpretation S into count cells of D under the options record.  Every
// kernel takes
//   (count, sourceCells, sourceNodata, sourceCellSize, destinationCells,
//    destinationNodata, destinationCellSize, minCell, maxCell, options)
// and gives 0, or 1 when it refuses (a mode field outside 0 to 3; a text tile
// without a kind) having written no cell.  The colour-to-text kernels take
// (rows, columns, sourcePixels, destinationCells, width) and give nothing.
// Which family serves a pair is the routing table's decision.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <vector>

#include "coercion/cellarith.h"
#include "coercion/cellmodel.h"
#include "coercion/loops.h"
#include "coercion/routing.h"
#include "coercion/textcells.h"
#include "coercion/valueconvert.h"

namespace coercion {

constexpr ConversionFamily familyOfPair(ORX_Interpretation source, ORX_Interpretation destination)
{
    return familyOf(conversionOf(source, destination));
}

constexpr bool hasCellKernel(ORX_Interpretation source, ORX_Interpretation destination)
{
    const ConversionFamily family = familyOfPair(source, destination);
    return family != ConversionFamily::Refused && family != ConversionFamily::ColourText;
}

template <ORX_Interpretation S, ORX_Interpretation D>
requires(hasCellKernel(S, D)) int32_t
    convertTileCells(uint64_t count, const void* sourceCells, const void* sourceNodata,
                     uint64_t sourceCellSize, void* destinationCells, const void* destinationNodata,
                     uint64_t destinationCellSize, const void* minCell, const void* maxCell,
                     const InterpretationCoercionOptions& options);

template <ORX_Interpretation S, ORX_Interpretation D>
requires(familyOfPair(S, D) == ConversionFamily::ColourText) void convertTileCells(
    uint64_t rows, uint64_t columns, const void* sourcePixels, void* destinationCells, uint64_t width);

// The kernels by interpretation at run time, instantiated once (kernels.cpp):
// null for a pair without a kernel of that shape.
using CellKernel = int32_t (*)(uint64_t count, const void* sourceCells, const void* sourceNodata,
                               uint64_t sourceCellSize, void* destinationCells, const void* destinationNodata,
                               uint64_t destinationCellSize, const void* minCell, const void* maxCell,
                               const InterpretationCoercionOptions& options);
using ColourTextKernel = void (*)(uint64_t rows, uint64_t columns, const void* sourcePixels,
                                  void* destinationCells, uint64_t width);
CellKernel cellKernel(ORX_Interpretation source, ORX_Interpretation destination);
ColourTextKernel colourTextKernel(ORX_Interpretation source);

namespace kernel {

constexpr bool isRange(uint32_t mode)
{
    return mode == kRescaleFromDataRange;
}

// --- one-value sources into one-value and pixel cells ------------------------

template <ORX_Interpretation S, ORX_Interpretation D>
int32_t scalar(uint64_t count, const void* source, const void* sourceNodata, void* destination,
               const void* destinationNodata, const void* minCell, const void* maxCell,
               const InterpretationCoercionOptions& options)
{
    constexpr ORX_Interpretation SV = CellTraits<S>::value;
    constexpr ORX_Interpretation TV = CellTraits<D>::value;
    const uint32_t mode = modeValue(options, governingModeField(S, D));
    if (mode > kRescaleFromTypeLimits)
        return 1;
    if (count == 0)
        return 0;
    // Only real sources round by the rule; integer and channel sources take
    // the fixed rounding of the rescale.
    const uint32_t rule = NumericTraits<SV>::isReal ? options.roundingRule : 1;
    switch (mode) {
    case kPlain:
        forEachOneValueCell<S, D>(count, source, destination, sourceNodata, destinationNodata,
                                  [rule](ValueOf<SV> v) { return plainConvert<SV, TV>(v, rule); });
        break;
    case kClamp:
        clampTileCells<S, D>(1, count, source, destination, sourceNodata, destinationNodata, rule);
        break;
    default:
        rescaleTileCells<S, D>(1, count, source, isRange(mode) ? minCell : nullptr,
                               isRange(mode) ? maxCell : nullptr, destination, sourceNodata,
                               destinationNodata, rule);
        break;
    }
    return 0;
}

// --- RGB24 and RGB48 pixels through the channel mean -------------------------

template <ORX_Interpretation S, ORX_Interpretation D>
int32_t mean(uint64_t count, const void* source, void* destination, const void* minCell, const void* maxCell,
             const InterpretationCoercionOptions& options, ModeField field)
{
    constexpr ORX_Interpretation TV = CellTraits<D>::value;
    const uint32_t mode = modeValue(options, field);
    if (mode > kRescaleFromTypeLimits)
        return 1;
    if (count == 0)
        return 0;
    const uint32_t rule = options.roundingRule;
    switch (mode) {
    case kPlain:
        forEachChannelMean<S, D>(count, source, destination,
                                 [rule](double mean) { return plainConvert<REAL64, TV>(mean, rule); });
        break;
    case kClamp:
        forEachChannelMean<S, D>(count, source, destination,
                                 [rule](double mean) { return clampConvert<REAL64, TV>(mean, rule); });
        break;
    default:
        rescaleTileCells<S, D>(1, count, source, isRange(mode) ? minCell : nullptr,
                               isRange(mode) ? maxCell : nullptr, destination, rule);
        break;
    }
    return 0;
}

// The channel copy into a single channel: the channel that D names, at D's
// width (an 8-bit value keeps its value in 16 bits, a 16-bit one gives its
// low byte).  Alpha from a pixel without alpha is opaque (the channel
// maximum of D); GRAY names no channel and takes the channel mean, rounded
// by the direct table.  A pixel equal to the source nodata pixel in all its
// channels becomes the destination nodata cell.
template <ORX_Interpretation S, ORX_Interpretation D>
void copyChannel(uint64_t count, const void* source, const void* sourceNodata, void* destination,
                 const void* destinationNodata, uint32_t rule)
{
    using SourceChannel = typename CellTraits<S>::Value;
    using Destination = typename CellTraits<D>::Value;
    constexpr int position = namedChannelPosition(D);
    const bool nodata = sourceNodata != nullptr && destinationNodata != nullptr;
    for (uint64_t i = 0; i < count; ++i) {
        const unsigned char* pixel = static_cast<const unsigned char*>(source) + i * CellTraits<S>::size;
        if (nodata && std::memcmp(pixel, sourceNodata, CellTraits<S>::size) == 0) {
            placeNodata(destination, i, destinationNodata, CellTraits<D>::size);
            continue;
        }
        Destination value;
        if constexpr (position >= 0 && position < static_cast<int>(CellTraits<S>::channels)) {
            value = static_cast<Destination>(loadCell<SourceChannel>(pixel, position));
        } else if constexpr (position == 3) {
            value = CellTraits<D>::channelMaximum;
        } else {
            value = realToInteger<Destination>(roundDirect(channelMean<S>(pixel, 0), rule, false),
                                               IntegerVia::Int32);
        }
        storeCell(destination, i, value);
    }
}

template <ORX_Interpretation S, ORX_Interpretation D>
int32_t channel(uint64_t count, const void* source, const void* sourceNodata, void* destination,
                const void* destinationNodata, const void* minCell, const void* maxCell,
                const InterpretationCoercionOptions& options)
{
    if (options.copyChannel == 0)
        return mean<S, D>(count, source, destination, minCell, maxCell, options, ModeField::ColorToColor);
    copyChannel<S, D>(count, source, sourceNodata, destination, destinationNodata, options.roundingRule);
    return 0;
}

// --- pixels into pixels -------------------------------------------------------

template <ORX_Interpretation S, ORX_Interpretation D>
int32_t pixel(uint64_t count, const void* source, void* destination, const void* minCell, const void* maxCell,
              const InterpretationCoercionOptions& options)
{
    using SourceChannel = typename CellTraits<S>::Value;
    using DestinationChannel = typename CellTraits<D>::Value;
    constexpr bool sourceAlpha = CellTraits<S>::alpha;
    constexpr bool destinationAlpha = CellTraits<D>::alpha;
    constexpr uint32_t destinationMaximum = CellTraits<D>::channelMaximum;
    const uint32_t mode = options.colorToColorMode;
    if (mode > kRescaleFromTypeLimits)
        return 1;
    if (count == 0)
        return 0;
    if (mode >= kRescaleFromDataRange) {
        rescaleTileCells<S, D>(count, source, isRange(mode) ? minCell : nullptr,
                               isRange(mode) ? maxCell : nullptr, destination, options);
        return 0;
    }
    if constexpr (sourceAlpha) {
        if (mode == kClamp) {
            clampTileCells<S, D>(count, source, destination, options);
            return 0;
        }
    }
    // Plain conversion keeps the value of an 8-bit channel and the low byte of
    // a 16-bit one; clamp saturates at the destination channel maximum.
    constexpr uint32_t carried = (sourceAlpha && destinationAlpha) ? 4 : 3;
    const bool premultiply = sourceAlpha && !destinationAlpha && options.premultiplyAlpha == 1;
    const double sourceMaximum = static_cast<double>(CellTraits<S>::channelMaximum);
    const uint32_t rule = options.roundingRule;
    for (uint64_t i = 0; i < count; ++i) {
        const unsigned char* in = static_cast<const unsigned char*>(source) + i * CellTraits<S>::size;
        DestinationChannel out[4] = {0, 0, 0, static_cast<DestinationChannel>(destinationMaximum)};
        if (premultiply) {
            const double factor = static_cast<double>(loadCell<SourceChannel>(in, 3)) / sourceMaximum;
            for (uint32_t k = 0; k < 3; ++k) {
                const double x = static_cast<double>(loadCell<SourceChannel>(in, k)) * factor;
                out[k] = realToInteger<DestinationChannel>(roundDirect(x, rule, false), IntegerVia::Int32);
            }
        } else {
            for (uint32_t k = 0; k < carried; ++k) {
                const uint32_t c = loadCell<SourceChannel>(in, k);
                out[k] = static_cast<DestinationChannel>(
                    mode == kClamp && c > destinationMaximum ? destinationMaximum : c);
            }
        }
        std::memcpy(static_cast<unsigned char*>(destination) + i * CellTraits<D>::size, out,
                    CellTraits<D>::size);
    }
    return 0;
}

// --- RGBA pixels through an RGB step --------------------------------------------

// Runs are converted in slices through a bounded buffer: every cell depends
// on its own pixel alone, so slicing changes no result, and a tile never
// needs a second copy of itself.
inline constexpr uint64_t kSliceCells = 4096;

// Alpha is dropped (premultiplied when premultiplyAlpha is 1) into RGB
// pixels under colorToColorMode forced to plain, then the RGB pixels
// convert into D under the caller's options with the caller's range pixels,
// of which the RGB kernel reads the first three channels.  Nodata never
// reaches either step.
template <ORX_Interpretation S, ORX_Interpretation D>
int32_t rgbStep(uint64_t count, const void* source, void* destination, const void* minCell,
                const void* maxCell, const InterpretationCoercionOptions& options)
{
    constexpr ORX_Interpretation RGB = rgbForm(S);
    InterpretationCoercionOptions plain = options;
    plain.colorToColorMode = kPlain;
    const uint64_t slice = std::min(count, kSliceCells);
    std::vector<unsigned char> buffer(std::max<uint64_t>(slice, 1) * CellTraits<RGB>::size);
    if (count == 0)  // the second step still decides the status
        return convertTileCells<RGB, D>(0, buffer.data(), nullptr, 0, destination, nullptr, 0, minCell,
                                        maxCell, options);
    for (uint64_t done = 0; done < count; done += slice) {
        const uint64_t n = std::min(slice, count - done);
        const unsigned char* in = static_cast<const unsigned char*>(source) + done * CellTraits<S>::size;
        unsigned char* out = static_cast<unsigned char*>(destination) + done * CellTraits<D>::size;
        if (const int32_t status = convertTileCells<S, RGB>(n, in, nullptr, 0, buffer.data(), nullptr, 0,
                                                            nullptr, nullptr, plain))
            return status;
        if (const int32_t status = convertTileCells<RGB, D>(n, buffer.data(), nullptr, 0, out, nullptr, 0,
                                                            minCell, maxCell, options))
            return status;
    }
    return 0;
}

template <ORX_Interpretation S, ORX_Interpretation D>
int32_t rgbaChannel(uint64_t count, const void* source, const void* sourceNodata, void* destination,
                    const void* destinationNodata, const void* minCell, const void* maxCell,
                    const InterpretationCoercionOptions& options)
{
    if (options.copyChannel == 0)
        return rgbStep<S, D>(count, source, destination, minCell, maxCell, options);
    copyChannel<S, D>(count, source, sourceNodata, destination, destinationNodata, options.roundingRule);
    return 0;
}

// --- text cells -----------------------------------------------------------------

// Decimal digits of a channel value (five at most) into [at, end); the end of the digits.
inline char* writeDecimal(char* at, char* end, uint32_t value)
{
    return std::to_chars(at, end, value).ptr;
}

// The decimal text of a pixel, channels joined by single commas, into one
// buffer that every pixel reuses (23 characters at most).
template <ORX_Interpretation S>
std::string_view pixelText(const unsigned char* pixel, char (&buffer)[32])
{
    using Channel = typename CellTraits<S>::Value;
    char* at = buffer;
    for (uint32_t k = 0; k < CellTraits<S>::channels; ++k) {
        if (k)
            *at++ = ',';
        at = writeDecimal(at, buffer + sizeof buffer, loadCell<Channel>(pixel, k));
    }
    return {buffer, static_cast<size_t>(at - buffer)};
}

// Single channels into text: a nodata cell becomes the whole destination
// nodata cell, every other cell its decimal value.
template <ORX_Interpretation S>
int32_t channelText(uint64_t count, const void* source, const void* sourceNodata, void* destination,
                    const void* destinationNodata, uint64_t width)
{
    using Channel = typename CellTraits<S>::Value;
    if (width == 0)
        return 0;  // no cell has room for its closing NUL
    const bool nodata = sourceNodata != nullptr && destinationNodata != nullptr;
    const Channel nodataValue = nodata ? loadCell<Channel>(sourceNodata) : Channel{};
    for (uint64_t i = 0; i < count; ++i) {
        void* cell = static_cast<unsigned char*>(destination) + i * width;
        const Channel v = loadCell<Channel>(source, i);
        if (nodata && v == nodataValue) {
            std::memcpy(cell, destinationNodata, width);
            continue;
        }
        char digits[8];
        writeTextCell(cell, width,
                      std::string_view(digits, writeDecimal(digits, digits + sizeof digits, v) - digits));
    }
    return 0;
}

// Text into text: the first min(ws, wd) bytes, zero bytes to the end.
inline int32_t textCopy(uint64_t count, const void* source, uint64_t sourceWidth, void* destination,
                        uint64_t destinationWidth)
{
    const uint64_t n = std::min(sourceWidth, destinationWidth);
    for (uint64_t i = 0; i < count; ++i) {
        unsigned char* cell = static_cast<unsigned char*>(destination) + i * destinationWidth;
        std::memcpy(cell, static_cast<const unsigned char*>(source) + i * sourceWidth, n);
        std::memset(cell + n, 0, destinationWidth - n);
    }
    return 0;
}

// A decimal integer text read by the parser of the value type.
template <ORX_Interpretation TV>
bool parseIntegerValue(std::string_view text, ValueOf<TV>& value)
{
    if constexpr (TV == UINT64)
        return parseUInt64(text, value);
    else if constexpr (TV == INT64)
        return parseInt64(text, value);
    else
        return parseNarrowInteger(text, value);
}

// Colour texts are parsed with 8-bit components for the 8-bit destinations
// (INT8, UINT8, the 8-bit channels, RGB24, RGBA32) and with 16-bit ones for
// every other destination.
template <ORX_Interpretation D>
constexpr bool eightBitText()
{
    constexpr ORX_Interpretation TV = CellTraits<D>::value;
    return TV == UINT8 || TV == INT8;
}

// Text parsed into a buffer of colour pixels P and converted onward into D
// by the colour kernel of the pair, slice by slice.  The onward status is
// passed on: a refused mode leaves the destination as it was.
template <ORX_Interpretation P, ORX_Interpretation D, class Parse>
int32_t throughColour(uint64_t count, const void* text, uint64_t width, void* destination,
                      const InterpretationCoercionOptions& options, Parse parse)
{
    const uint64_t slice = std::min(count, kSliceCells);
    std::vector<unsigned char> buffer(slice * CellTraits<P>::size);
    for (uint64_t done = 0; done < count; done += slice) {
        const uint64_t n = std::min(slice, count - done);
        parse(n, static_cast<const unsigned char*>(text) + done * width, buffer.data());
        unsigned char* out = static_cast<unsigned char*>(destination) + done * CellTraits<D>::size;
        if (const int32_t status = convertTileCells<P, D>(n, buffer.data(), nullptr, 0, out, nullptr, 0,
                                                          nullptr, nullptr, options))
            return status;
    }
    return 0;
}

template <ORX_Interpretation D>
int32_t textTriples(uint64_t count, const void* text, uint64_t width, void* destination,
                    const InterpretationCoercionOptions& options)
{
    if constexpr (isMultiChannel(D)) {
        parseRgbTextCells<D>(count, text, width, destination);
        return 0;
    } else {
        constexpr ORX_Interpretation P = eightBitText<D>() ? RGB24 : RGB48;
        return throughColour<P, D>(count, text, width, destination, options,
                                   [width](uint64_t n, const void* cells, void* pixels) {
                                       parseRgbTextCells<P>(n, cells, width, pixels);
                                   });
    }
}

template <ORX_Interpretation D>
int32_t textQuadruples(uint64_t count, const void* text, uint64_t width, void* destination,
                       const InterpretationCoercionOptions& options)
{
    if constexpr (D == RGBA32 || D == RGBA64) {
        parseRgbaTextCells<D>(count, text, width, destination);
        return 0;
    } else if constexpr (D == RGB24 || D == RGB48) {
        parseRgbaTextCells<D>(count, text, width, destination, options.premultiplyAlpha);
        return 0;
    } else {
        constexpr ORX_Interpretation P = eightBitText<D>() ? RGBA32 : RGBA64;
        return throughColour<P, D>(count, text, width, destination, options,
                                   [width](uint64_t n, const void* cells, void* pixels) {
                                       parseRgbaTextCells<P>(n, cells, width, pixels);
                                   });
    }
}

// Text cells into D: the first cell decides the kind, every cell is read as
// that kind.  Integer and real texts take no mode; colour texts reach the
// mode fields through the colour kernels.  No cell is nodata and the range
// is not used.  An empty run reads no cell.
template <ORX_Interpretation D>
int32_t text(uint64_t count, const void* source, uint64_t width, void* destination,
             const InterpretationCoercionOptions& options)
{
    constexpr ORX_Interpretation TV = CellTraits<D>::value;
    if (count == 0)
        return 0;
    TextCellKind kind;
    if (classifyTextCell(source, width, kind) != 0)
        return 1;
    switch (kind) {
    case TextCellKind::Integer:
        for (uint64_t i = 0; i < count; ++i) {
            ValueOf<TV> v{};
            if (!parseIntegerValue<TV>(textCell(source, i, width), v))
                v = 0;
            placeValue<D>(destination, i, v);
        }
        return 0;
    case TextCellKind::Real:
        for (uint64_t i = 0; i < count; ++i) {
            double x = 0;
            const ValueOf<TV> v = readRealText(textCell(source, i, width), x)
                                      ? plainConvert<REAL64, TV>(x, options.roundingRule)
                                      : ValueOf<TV>{0};
            placeValue<D>(destination, i, v);
        }
        return 0;
    case TextCellKind::ColourTriple: return textTriples<D>(count, source, width, destination, options);
    case TextCellKind::ColourQuadruple: return textQuadruples<D>(count, source, width, destination, options);
    case TextCellKind::None: break;
    }
    return 1;
}

}  // namespace kernel

template <ORX_Interpretation S, ORX_Interpretation D>
requires(hasCellKernel(S, D)) int32_t
    convertTileCells(uint64_t count, const void* sourceCells, const void* sourceNodata,
                     uint64_t sourceCellSize, void* destinationCells, const void* destinationNodata,
                     uint64_t destinationCellSize, const void* minCell, const void* maxCell,
                     const InterpretationCoercionOptions& options)
{
    constexpr ConversionFamily family = familyOfPair(S, D);
    if constexpr (family == ConversionFamily::Scalar)
        return kernel::scalar<S, D>(count, sourceCells, sourceNodata, destinationCells, destinationNodata,
                                    minCell, maxCell, options);
    else if constexpr (family == ConversionFamily::Mean)
        return kernel::mean<S, D>(count, sourceCells, destinationCells, minCell, maxCell, options,
                                  ModeField::ColorToNumeric);
    else if constexpr (family == ConversionFamily::Channel)
        return kernel::channel<S, D>(count, sourceCells, sourceNodata, destinationCells, destinationNodata,
                                     minCell, maxCell, options);
    else if constexpr (family == ConversionFamily::Pixel)
        return kernel::pixel<S, D>(count, sourceCells, destinationCells, minCell, maxCell, options);
    else if constexpr (family == ConversionFamily::RgbStep)
        return kernel::rgbStep<S, D>(count, sourceCells, destinationCells, minCell, maxCell, options);
    else if constexpr (family == ConversionFamily::RgbaChannel)
        return kernel::rgbaChannel<S, D>(count, sourceCells, sourceNodata, destinationCells,
                                         destinationNodata, minCell, maxCell, options);
    else if constexpr (family == ConversionFamily::ChannelText)
        return kernel::channelText<S>(count, sourceCells, sourceNodata, destinationCells, destinationNodata,
                                      destinationCellSize);
    else if constexpr (family == ConversionFamily::Text)
        return kernel::text<D>(count, sourceCells, sourceCellSize, destinationCells, options);
    else
        return kernel::textCopy(count, sourceCells, sourceCellSize, destinationCells, destinationCellSize);
}

template <ORX_Interpretation S, ORX_Interpretation D>
requires(familyOfPair(S, D) == ConversionFamily::ColourText) void convertTileCells(
    uint64_t rows, uint64_t columns, const void* sourcePixels, void* destinationCells, uint64_t width)
{
    if (width == 0)
        return;  // no cell has room for its closing NUL
    char buffer[32];
    uint64_t i = 0;
    for (uint64_t row = 0; row < rows; ++row) {
        for (uint64_t column = 0; column < columns; ++column, ++i) {
            const unsigned char* pixel =
                static_cast<const unsigned char*>(sourcePixels) + i * CellTraits<S>::size;
            writeTextCell(static_cast<unsigned char*>(destinationCells) + i * width, width,
                          kernel::pixelText<S>(pixel, buffer));
        }
    }
}

}  // namespace coercion
