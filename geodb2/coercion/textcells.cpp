/*
 * Converts text to numbers and colour pixels, and copies text into fixed-width cells. The run
 * parsers share one path: textCell cuts a view out of the run, a parser reads it, and the result
 * goes to the destination cell of the same index, with zeros in place of whatever did not parse.
 * Integers go through readDecimal, which gathers sign, digits and overflow and leaves the range
 * check to its callers. Tuples are first cut at commas by splitOnChar and then parsed piece by
 * piece. No state is kept between calls, though the number readers reset errno.
 */
#include "coercion/textcells.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>

#include "coercion/cellarith.h"
#include "coercion/valueconvert.h"
#include "core/numberconversion.h"

namespace coercion {

namespace {

// White space as the C run time's number readers skip it.
bool isCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Returns text.size() when only white space is left, so callers compare the result with the size
// before they index.
size_t skipSpace(std::string_view text, size_t at)
{
    while (at < text.size() && isCSpace(text[at]))
        ++at;
    return at;
}

// A decimal integer after optional white space and sign, as far as digits
// go.  A magnitude beyond 64 bits is marked as overflowing.
struct DecimalReading {
    // Tells a written "0" from text without a number; both leave the magnitude at 0.
    bool digits = false;
    // The sign is held apart from the magnitude so that 2^63, the size of the lowest int64_t, can
    // be represented before it is negated.
    bool negative = false;
    // Once set it stays set, and the magnitude no longer means anything; within() therefore tests
    // this flag first.
    bool overflow = false;
    uint64_t magnitude = 0;
    size_t end = 0;  // first character after the digits

    // Whether -magnitude (negative) or magnitude lies within [-negativeLimit, positiveLimit].
    bool within(uint64_t negativeLimit, uint64_t positiveLimit) const
    {
        return !overflow && magnitude <= (negative ? negativeLimit : positiveLimit);
    }
};

DecimalReading readDecimal(std::string_view text)
{
    DecimalReading reading;
    size_t at = skipSpace(text, 0);
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        reading.negative = text[at] == '-';
        ++at;
    }
    // The loop runs on after an overflow so that end still lands behind the last digit, where
    // readNumber looks for a point or an exponent.
    while (at < text.size() && isDigit(text[at])) {
        reading.digits = true;
        const uint64_t digit = static_cast<uint64_t>(text[at] - '0');
        // Tests before multiplying, since unsigned arithmetic would wrap silently. UINT64_MAX ends
        // in 1615: with 1844674407370955161 read so far, a 5 still fits and gives exactly the
        // maximum, while a 6 lowers the bound to 1844674407370955160 and marks the overflow.
        if (reading.magnitude > (UINT64_MAX - digit) / 10)
            reading.overflow = true;
        else
            reading.magnitude = reading.magnitude * 10 + digit;
        ++at;
    }
    reading.end = at;
    return reading;
}

bool firstNonSpaceIsMinus(std::string_view text)
{
    const size_t at = skipSpace(text, 0);
    return at < text.size() && text[at] == '-';
}

// The 8-, 16- and 32-bit signed parsers: a 32-bit reading, then the range of
// the type.  `long` is 64 bits here, so the 32-bit overflow is checked
// explicitly.
template <class T>
bool parseSignedDecimal(std::string_view text, T& value)
{
    if (text.empty())
        return false;
    const DecimalReading reading = readDecimal(text);
    if (!reading.digits)
        return false;
    // The negative side reaches one further than the positive, so "-2147483648" passes and
    // "2147483648" fails. After this check the magnitude is small enough for the cast and the
    // negation in 64 bits below.
    if (!reading.within(uint64_t{1} << 31, (uint64_t{1} << 31) - 1))
        return false;
    const int64_t v =
        reading.negative ? -static_cast<int64_t>(reading.magnitude) : static_cast<int64_t>(reading.magnitude);
    // Narrows to the real type: for int8_t "-128" passes and "128" fails. For int32_t the check
    // above has already settled it.
    if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
        return false;
    value = static_cast<T>(v);
    return true;
}

// The minus test comes before any digit is read, so even "-0" fails. The negative limit of 0
// passed to within() is thus never the one that decides.
template <class T>
bool parseUnsignedDecimal(std::string_view text, T& value)
{
    if (text.empty() || firstNonSpaceIsMinus(text))
        return false;
    const DecimalReading reading = readDecimal(text);
    if (!reading.digits || !reading.within(0, std::numeric_limits<T>::max()))
        return false;
    value = static_cast<T>(reading.magnitude);
    return true;
}

// The 64-bit parsers read a real number.  A plain decimal integer (digits
// not followed by a fraction, an exponent or a hexadecimal prefix) is read
// exactly rather than through its double, so that the type limits written
// out in full convert as written.
enum class RealReading { Failed, Exact, Real };

// The result says which output to use: Exact means the answer is in exact and real was not
// written, Real means it is in real. Range checks against the target type are left to the caller.
RealReading readNumber(std::string_view text, DecimalReading& exact, double& real)
{
    if (text.empty())
        return RealReading::Failed;
    exact = readDecimal(text);
    if (exact.digits) {
        // Digits that reach the end of the text get a NUL as their follower, which counts as a
        // plain integer. "12abc" is Exact as well, while "1e3", "12.7" and "0x1F" go on to
        // strtod_l. Through a double, "9223372036854775807" would round up to 2^63 and fail the
        // int64_t range.
        const char next = exact.end < text.size() ? text[exact.end] : '\0';
        if (next != '.' && next != 'e' && next != 'E' && next != 'x' && next != 'X')
            return RealReading::Exact;
    }
    // strtod_l needs a terminating NUL, which a view into a full-width cell does not have.
    const std::string copy(text);
    char* end = nullptr;
    // strtod_l sets errno on a range error but does not clear it on success, so an older ERANGE
    // would be mistaken for a failure of this call. It is cleared again afterwards so that none
    // leaks out.
    errno = 0;
    real = strtod_l(copy.c_str(), &end, numericCLocale());
    const bool rangeError = errno == ERANGE;
    errno = 0;
    // An end still at the start means nothing was converted. "1e999" fails here by its range
    // error, whereas "inf" converts without one and is turned away by the callers' range tests.
    if (end == copy.c_str() || rangeError)
        return RealReading::Failed;
    return RealReading::Real;
}

// Dropping empty pieces means that doubled, leading or trailing separators do not count: "1,,2,3"
// is still a triple.
void appendPiece(std::vector<std::string>& pieces, std::string_view piece)
{
    if (!piece.empty())
        pieces.emplace_back(piece);
}

// textToUInt64's acceptance, which decides whether a text cell holds an
// integer: leading blanks, then what strtoull reads (a sign included; base
// 16 when the second character is an 'x'), then optionally a point with
// zeros only, then blanks to the end.
bool readsAsUnsignedInteger(std::string_view text)
{
    size_t at = 0;
    while (at < text.size() && text[at] == ' ')
        ++at;
    if (at == text.size())
        return false;
    const std::string rest(text.substr(at));
    // Base 0 lets strtoull_l recognise the 0x prefix. It is not used for other text because it
    // would read "010" as octal 8 rather than ten.
    const int base = rest.size() >= 2 && (rest[1] == 'x' || rest[1] == 'X') ? 0 : 10;
    char* end = nullptr;
    errno = 0;
    (void)strtoull_l(rest.c_str(), &end, base, numericCLocale());
    const bool rangeError = errno == ERANGE;
    errno = 0;
    // An integer too large for 64 bits does not count as one, so classifyTextCell reports such a
    // cell as Real.
    if (rangeError)
        return false;
    const char* stop = rest.c_str() + rest.size();
    if (*end == '.') {
        ++end;
        while (*end == '0')
            ++end;
    }
    while (*end == ' ')
        ++end;
    // Anything left over, such as the "m" of "12 m", makes the answer false.
    return end == stop;
}

// The piece count is checked before anything is stored, so "1,2" leaves all the components alone.
// A bad piece later on does not undo the earlier ones, which is why the run parsers reset their
// pixel after a failure. Text behind the digits of a piece is ignored: "10.9" gives 10.
template <class Channel>
uint32_t parseTuple(std::string_view text, Channel* const* components, size_t count)
{
    std::vector<std::string> pieces;
    splitOnChar(text, pieces, ',');
    if (pieces.size() != count)
        return 1;
    for (size_t k = 0; k < count; ++k) {
        if (!parseNarrowInteger(pieces[k], *components[k]))
            return 1;
    }
    return 0;
}

// The first `count` channels of a pixel from a colour tuple text; 0 when
// every one parses.
template <class Channel>
uint32_t parsePixel(std::string_view text, Channel (&pixel)[4], size_t count)
{
    // All four addresses are listed, but parseTuple goes only as far as count.
    Channel* const components[] = {&pixel[0], &pixel[1], &pixel[2], &pixel[3]};
    return parseTuple(text, components, count);
}

// Pixels are packed without padding: with three 16-bit channels, pixel 2 starts at byte 12. A
// value beyond `channels`, such as the alpha of a three-channel pixel, is not copied.
template <class Channel>
void storePixel(void* pixels, uint64_t index, uint32_t channels, const Channel* values)
{
    std::memcpy(static_cast<unsigned char*>(pixels) + index * channels * sizeof(Channel), values,
                channels * sizeof(Channel));
}

}  // namespace

// Signedness picks the parser at compile time; the size limit keeps 64-bit types away from the
// 32-bit range check of the signed one.
template <class T>
bool parseNarrowInteger(std::string_view text, T& value)
{
    static_assert(std::is_integral_v<T> && sizeof(T) <= 4, "the 64-bit integers have parsers of their own");
    if constexpr (std::is_signed_v<T>)
        return parseSignedDecimal(text, value);
    else
        return parseUnsignedDecimal(text, value);
}

// The template body is visible only in this source file, so other files can link only to the types
// instantiated here.
template bool parseNarrowInteger(std::string_view, int8_t&);
template bool parseNarrowInteger(std::string_view, int16_t&);
template bool parseNarrowInteger(std::string_view, int32_t&);
template bool parseNarrowInteger(std::string_view, uint8_t&);
template bool parseNarrowInteger(std::string_view, uint16_t&);
template bool parseNarrowInteger(std::string_view, uint32_t&);

bool parseInt64(std::string_view text, int64_t& value)
{
    DecimalReading exact;
    double real = 0;
    switch (readNumber(text, exact, real)) {
    case RealReading::Failed: return false;
    case RealReading::Exact:
        // The limits are those of int64_t, so "-9223372036854775808" is accepted and the same
        // digits without the sign are not.
        if (!exact.within(uint64_t{1} << 63, (uint64_t{1} << 63) - 1))
            return false;
        // The subtraction is done unsigned, where it wraps by definition. For a magnitude of 2^63
        // it gives 2^63 again, which the cast turns into the lowest int64_t; negating a signed
        // value could not reach that.
        value = exact.negative ? static_cast<int64_t>(0 - exact.magnitude)
                               : static_cast<int64_t>(exact.magnitude);
        return true;
    case RealReading::Real: break;
    }
    // Written as a negated test so that NaN, for which both comparisons are false, fails too. The
    // lower bound itself is a valid value, the upper one is not.
    if (!(real >= -kTwo63 && real < kTwo63))
        return false;
    value = truncateToInt64(real);
    return true;
}

bool parseUInt64(std::string_view text, uint64_t& value)
{
    // Comes first because a negative fraction would otherwise depend on the real path; with it
    // "-0" and "-0.5" both fail.
    if (firstNonSpaceIsMinus(text))
        return false;
    DecimalReading exact;
    double real = 0;
    switch (readNumber(text, exact, real)) {
    case RealReading::Failed: return false;
    case RealReading::Exact:
        // No minus sign gets this far, so only a magnitude that overflowed 64 bits is refused.
        if (!exact.within(0, UINT64_MAX))
            return false;
        value = exact.magnitude;
        return true;
    case RealReading::Real: break;
    }
    if (!(real >= 0 && real < kTwo64))
        return false;
    value = truncateToUInt64(real);
    return true;
}

// std::to_string takes the byte as an int, so 65 becomes "65" and not the letter A.
std::string formatUInt8(uint8_t value)
{
    return std::to_string(value);
}
std::string formatUInt16(uint16_t value)
{
    return std::to_string(value);
}

// Pieces keep their blanks, and empty text gives none. The old contents of pieces are destroyed
// first, so text must not point into them.
void splitOnChar(std::string_view text, std::vector<std::string>& pieces, char separator)
{
    pieces.clear();
    // find returns npos when there is no NUL, and the minimum then keeps the whole text.
    text = text.substr(0, std::min(text.size(), text.find('\0')));
    size_t start = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] != separator)
            continue;
        appendPiece(pieces, text.substr(start, at - start));
        start = at + 1;
    }
    // The last piece has no separator behind it, so the loop leaves it to this call; text without
    // a separator arrives here whole.
    appendPiece(pieces, text.substr(start));
}

// The element type of the array selects the channel parser, so a component above 255 fails the
// tuple: "10,256,30" returns 1 with r already set to 10.
uint32_t parseRgb24(std::string_view text, uint8_t& r, uint8_t& g, uint8_t& b)
{
    uint8_t* const components[] = {&r, &g, &b};
    return parseTuple(text, components, 3);
}

uint32_t parseRgb48(std::string_view text, uint16_t& r, uint16_t& g, uint16_t& b)
{
    uint16_t* const components[] = {&r, &g, &b};
    return parseTuple(text, components, 3);
}

// Alpha has no default here: "10,20,30" returns 1 and stores nothing.
uint32_t parseRgba32(std::string_view text, uint8_t& r, uint8_t& g, uint8_t& b, uint8_t& a)
{
    uint8_t* const components[] = {&r, &g, &b, &a};
    return parseTuple(text, components, 4);
}

uint32_t parseRgba64(std::string_view text, uint16_t& r, uint16_t& g, uint16_t& b, uint16_t& a)
{
    uint16_t* const components[] = {&r, &g, &b, &a};
    return parseTuple(text, components, 4);
}

// The view points into the run itself, so it lasts only as long as the cells do, and it has no NUL
// behind it when the text fills the width.
std::string_view textCell(const void* cells, uint64_t index, uint64_t width)
{
    const char* cell = static_cast<const char*>(cells) + index * width;
    const void* nul = std::memchr(cell, '\0', width);
    return {cell,
            nul ? static_cast<size_t>(static_cast<const char*>(nul) - cell) : static_cast<size_t>(width)};
}

// textToDouble over the text's own bytes, without a copy.
bool readRealText(std::string_view text, double& value)
{
    // parseDouble takes its length as an int32_t, so a longer text is refused rather than cut by
    // the cast.
    if (text.empty() || text.size() > static_cast<size_t>(INT32_MAX))
        return false;
    return parseDouble(text.data(), static_cast<int32_t>(text.size()), value, true);
}

uint32_t classifyTextCell(const void* text, uint64_t width, TextCellKind& kind)
{
    kind = TextCellKind::None;
    std::vector<std::string> pieces;
    splitOnChar(textCell(text, 0, width), pieces, ',');
    switch (pieces.size()) {
    case 1:
        // "12" and "-5" are Integer. "12.0" passes the integer reading but its point makes it
        // Real. Any other single piece is Real too, even "abc", so this kind does not promise that
        // the cell parses.
        kind = readsAsUnsignedInteger(pieces[0]) && pieces[0].find('.') == std::string::npos
                   ? TextCellKind::Integer
                   : TextCellKind::Real;
        return 0;
    case 3: kind = TextCellKind::ColourTriple; return 0;
    case 4: kind = TextCellKind::ColourQuadruple; return 0;
    // Reached with no piece, two pieces or more than four; kind still holds the None set at the
    // start.
    default: return 1;
    }
}

// Text out of range is not clamped: "300" in a UINT8 run gives 0, not 255.
template <ORX_Interpretation D>
void parseIntegerTextCells(uint64_t count, const void* textCells, uint64_t width, void* destinationCells)
{
    static_assert(D == UINT8 || D == UINT16);
    using Value = ValueOf<D>;
    for (uint64_t i = 0; i < count; ++i) {
        Value v = 0;
        const bool ok = parseNarrowInteger(textCell(textCells, i, width), v);
        storeCell<Value>(destinationCells, i, ok ? v : Value{0});
    }
}

// Accepts fractions and exponents, which the integer version would cut at the first character that
// is not a digit. The rounding rule matters only for cells that parse.
template <ORX_Interpretation D>
void parseRealTextCells(uint64_t count, const void* textCells, uint64_t width, void* destinationCells,
                        uint32_t roundingRule)
{
    static_assert(D == UINT8 || D == UINT16);
    using Value = ValueOf<D>;
    for (uint64_t i = 0; i < count; ++i) {
        double x = 0;
        const Value v = readRealText(textCell(textCells, i, width), x)
                            ? plainConvert<REAL64, D>(x, roundingRule)
                            : Value{0};
        storeCell<Value>(destinationCells, i, v);
    }
}

template <ORX_Interpretation D>
void parseRgbTextCells(uint64_t count, const void* textCells, uint64_t width, void* destinationPixels)
{
    static_assert(isMultiChannel(D));
    using Channel = typename CellTraits<D>::Value;
    for (uint64_t i = 0; i < count; ++i) {
        // Alpha starts at the channel maximum and parsing three components never touches it, so
        // destinations with alpha get opaque pixels, black ones where the text is bad.
        Channel pixel[4] = {0, 0, 0, CellTraits<D>::channelMaximum};
        // "10,20,x" has already stored 10 and 20 when it fails, so the colour is cleared to avoid
        // a half-parsed pixel.
        if (parsePixel(textCell(textCells, i, width), pixel, 3))
            pixel[0] = pixel[1] = pixel[2] = 0;
        storePixel(destinationPixels, i, CellTraits<D>::channels, pixel);
    }
}

template <ORX_Interpretation D>
void parseRgbaTextCells(uint64_t count, const void* textCells, uint64_t width, void* destinationPixels)
{
    static_assert(D == RGBA32 || D == RGBA64);
    using Channel = typename CellTraits<D>::Value;
    for (uint64_t i = 0; i < count; ++i) {
        Channel pixel[4] = {0, 0, 0, 0};
        // Here alpha is cleared as well, so a bad cell becomes all zeros rather than opaque black.
        if (parsePixel(textCell(textCells, i, width), pixel, 4))
            pixel[0] = pixel[1] = pixel[2] = pixel[3] = 0;
        storePixel(destinationPixels, i, 4, pixel);
    }
}

template <ORX_Interpretation D>
void parseRgbaTextCells(uint64_t count, const void* textCells, uint64_t width, void* destinationPixels,
                        uint32_t premultiplyAlpha)
{
    static_assert(D == RGB24 || D == RGB48);
    using Channel = typename CellTraits<D>::Value;
    constexpr double kMaximum = CellTraits<D>::channelMaximum;
    for (uint64_t i = 0; i < count; ++i) {
        const std::string_view text = textCell(textCells, i, width);
        Channel pixel[4] = {0, 0, 0, 0};
        if (premultiplyAlpha == 0) {
            // The fourth component must parse although it is then dropped, so a three-part text
            // gives a black pixel.
            if (parsePixel(text, pixel, 4))
                pixel[0] = pixel[1] = pixel[2] = 0;
        } else {
            double r, g, b, a;
            // The four reals are uninitialised and may be partly set after a failure, so they are
            // used only on success; otherwise the pixel keeps its zeros. With a maximum of 255, a
            // red of 200 and an alpha of 128 give 25600 / 255 = 100.39, stored as 100.
            if (parseRgbaRealTuple(text, r, g, b, a) == 0) {
                // The product first; truncated, its low bits kept.
                pixel[0] = realToInteger<Channel>(r * a / kMaximum, IntegerVia::Int32);
                pixel[1] = realToInteger<Channel>(g * a / kMaximum, IntegerVia::Int32);
                pixel[2] = realToInteger<Channel>(b * a / kMaximum, IntegerVia::Int32);
            }
        }
        storePixel(destinationPixels, i, 3, pixel);
    }
}

// Components are stored as they are read, so after a return of 1 the outputs may be partly
// overwritten.
uint32_t parseRgbaRealTuple(std::string_view text, double& r, double& g, double& b, double& a)
{
    std::vector<std::string> pieces;
    splitOnChar(text, pieces, ',');
    if (pieces.size() != 4)
        return 1;
    double* const components[] = {&r, &g, &b, &a};
    for (size_t k = 0; k < 4; ++k)
        if (!readRealText(pieces[k], *components[k]))
            return 1;
    return 0;
}

void writeTextCell(void* cell, uint64_t width, std::string_view text)
{
    // Without this return, width - 1 would wrap to the largest uint64_t and the copy would run
    // past the cell.
    if (width == 0)
        return;
    // With a width of 5, "abcdefg" is stored as "abcd" and one zero byte; "ab" is followed by
    // three.
    const uint64_t n = std::min<uint64_t>(text.size(), width - 1);
    std::memcpy(cell, text.data(), n);
    std::memset(static_cast<char*>(cell) + n, 0, width - n);
}

// These lists match the static_asserts in the bodies. The extra uint32_t in the last two lines
// selects the parseRgbaTextCells overload for pixels without alpha.
template void parseIntegerTextCells<UINT8>(uint64_t, const void*, uint64_t, void*);
template void parseIntegerTextCells<UINT16>(uint64_t, const void*, uint64_t, void*);
template void parseRealTextCells<UINT8>(uint64_t, const void*, uint64_t, void*, uint32_t);
template void parseRealTextCells<UINT16>(uint64_t, const void*, uint64_t, void*, uint32_t);
template void parseRgbTextCells<RGB24>(uint64_t, const void*, uint64_t, void*);
template void parseRgbTextCells<RGBA32>(uint64_t, const void*, uint64_t, void*);
template void parseRgbTextCells<RGB48>(uint64_t, const void*, uint64_t, void*);
template void parseRgbTextCells<RGBA64>(uint64_t, const void*, uint64_t, void*);
template void parseRgbaTextCells<RGBA32>(uint64_t, const void*, uint64_t, void*);
template void parseRgbaTextCells<RGBA64>(uint64_t, const void*, uint64_t, void*);
template void parseRgbaTextCells<RGB24>(uint64_t, const void*, uint64_t, void*, uint32_t);
template void parseRgbaTextCells<RGB48>(uint64_t, const void*, uint64_t, void*, uint32_t);

}  // namespace coercion
