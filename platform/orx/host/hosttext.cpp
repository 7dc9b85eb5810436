#include "orx/host/hosttext.h"

#include "wyn/encoding.h"
#include "wyn/escapedtext.h"
#include "wyn/exceptions.h"
#include "wyn/ustring.h"

#include <bit>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orxhost {

namespace {

// The names texts are nearly always given in are looked at before the
// toolkit's table, which compares without regard to case.
std::optional<wyn::ex::Encoding> knownEncoding(std::string_view name)
{
    if (isUtf16leName(name))
        return wyn::ex::Encoding::Utf16LE;
    if (name == "utf-8")
        return wyn::ex::Encoding::Default;
    return wyn::ex::Encoding::byName(name);
}

wyn::ex::Encoding encodingOf(std::string_view name)
{
    if (auto e = knownEncoding(name))
        return *e;
    return wyn::ex::Encoding(-1);
}

// UTF-16LE bytes as code units into the text's storage; false when a unit
// is a surrogate (whose pairing the toolkit checks).
bool unitsOfUtf16le(std::string_view bytes, std::u16string& text)
{
    text.resize(bytes.size() / 2);
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(text.data(), bytes.data(), 2 * text.size());
    } else {
        for (std::size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                            static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    }
    return !hasSurrogates(text);
}

// ASCII is the same in the system encoding and UTF-8 (the names and most
// values of features), and UTF-16LE without surrogates is its code units
// as they stand; other texts go through the toolkit.
void decodeInto(std::string_view bytes, wyn::ex::Encoding encoding, std::u16string& text)
{
    if (encoding.supports7BitASCII()
            ? widenAscii(bytes, text)
            : encoding == wyn::ex::Encoding::Utf16LE && bytes.size() % 2 == 0 && unitsOfUtf16le(bytes, text))
        return;
    text.assign(wyn::ex::UString::lossyFrom(bytes, encoding).utf16());
}

std::u16string decodeIn(std::string_view bytes, wyn::ex::Encoding encoding)
{
    std::u16string text;
    decodeInto(bytes, encoding, text);
    return text;
}

std::string encodeIn(std::u16string_view text, wyn::ex::Encoding encoding)
{
    if (encoding.supports7BitASCII() && isAscii(text)) {
        std::string bytes(text.size(), '\0');
        for (std::size_t i = 0; i < text.size(); ++i)
            bytes[i] = static_cast<char>(text[i]);
        return bytes;
    }
    // Texts are held as UTF-16: without surrogates (whose pairing the
    // toolkit checks) their little-endian bytes are the code units as
    // they stand.
    if (encoding == wyn::ex::Encoding::Utf16LE && !hasSurrogates(text)) {
        std::string bytes(2 * text.size(), '\0');
        for (std::size_t i = 0; i < text.size(); ++i) {
            bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
            bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
        }
        return bytes;
    }
    return wyn::ex::UString(text).getLossyConversion(encoding);
}

}  // namespace

bool narrowAscii(std::u16string_view text, char* bytes)
{
    const std::size_t n = text.size();
    std::size_t i = 0;
    bool ascii = true;
#if defined(__SSE2__)
    __m128i seenEight = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8) {
        const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        seenEight = _mm_or_si128(seenEight, eight);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes + i), _mm_packus_epi16(eight, eight));
    }
    const __m128i high = _mm_and_si128(seenEight, _mm_set1_epi16(static_cast<short>(0xFF80)));
    ascii = _mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) == 0xFFFF;
#endif
    char16_t seen = 0;
    for (; i < n; ++i) {
        seen |= text[i];
        bytes[i] = static_cast<char>(text[i]);
    }
    return ascii && seen < 0x80;
}

// Straight loops without an early exit, which the compiler widens: the
// texts asked about are short.
bool hasSurrogates(std::u16string_view text)
{
    // Below the surrogates altogether when even the units' bits together
    // are: four units a step, their bits folded into one unit's at the end.
    const std::size_t n = text.size();
    std::size_t i = 0;
    uint64_t seenFour = 0;
    for (; i + 4 <= n; i += 4) {
        uint64_t four;
        std::memcpy(&four, text.data() + i, sizeof four);
        seenFour |= four;
    }
    seenFour |= seenFour >> 32;
    seenFour |= seenFour >> 16;
    auto seen = static_cast<char16_t>(seenFour);
    for (; i < n; ++i)
        seen |= text[i];
    if (seen < 0xD800)
        return false;
    bool surrogate = false;
    for (const char16_t c : text)
        surrogate |= (c & 0xF800) == 0xD800;
    return surrogate;
}

bool isAscii(std::string_view bytes)
{
    unsigned char seen = 0;
    for (const char c : bytes)
        seen |= static_cast<unsigned char>(c);
    return seen < 0x80;
}

bool isAscii(std::u16string_view text)
{
    char16_t seen = 0;
    for (const char16_t c : text)
        seen |= c;
    return seen < 0x80;
}

std::u16string decodeText(std::string_view bytes, std::string_view encoding)
{
    const wyn::ex::Encoding e = encodingOf(encoding);
    return decodeIn(bytes, e.isKnown() ? e : wyn::ex::Encoding::Default);
}

std::string encodeText(std::u16string_view text, std::string_view encoding)
{
    const wyn::ex::Encoding e = encodingOf(encoding);
    return encodeIn(text, e.isKnown() ? e : wyn::ex::Encoding::Default);
}

void fromUtf16le(std::string_view bytes, std::u16string& text)
{
    if (bytes.size() % 2 == 0 && unitsOfUtf16le(bytes, text))
        return;
    text.assign(wyn::ex::UString::lossyFrom(bytes, wyn::ex::Encoding::Utf16LE).utf16());
}

bool decodeKnownText(std::string_view bytes, std::string_view encoding, std::u16string& text)
{
    const auto e = knownEncoding(encoding);
    if (!e)
        return false;
    decodeInto(bytes, *e, text);
    return true;
}

bool encodeKnownText(std::u16string_view text, std::string_view encoding, std::string& bytes)
{
    const auto e = knownEncoding(encoding);
    if (!e)
        return false;
    bytes = encodeIn(text, *e);
    return true;
}

std::u16string fromSystem(std::string_view bytes)
{
    return decodeIn(bytes, wyn::ex::Encoding::System);
}

void fromSystem(std::string_view bytes, std::u16string& text)
{
    if (!systemEncodingHoldsAscii() || !widenAscii(bytes, text))
        text.assign(wyn::ex::UString::lossyFrom(bytes, wyn::ex::Encoding::System).utf16());
}
std::string toSystem(std::u16string_view text)
{
    return encodeIn(text, wyn::ex::Encoding::System);
}
std::u16string fromUtf8(std::string_view bytes)
{
    return decodeIn(bytes, wyn::ex::Encoding::Default);
}
std::string toUtf8(std::u16string_view text)
{
    return encodeIn(text, wyn::ex::Encoding::Default);
}

// ASCII is the same in both.
std::string systemToUtf8(std::string_view bytes)
{
    return isAscii(bytes) ? std::string(bytes) : toUtf8(fromSystem(bytes));
}

std::string utf8ToSystem(std::string_view bytes)
{
    return isAscii(bytes) ? std::string(bytes) : toSystem(fromUtf8(bytes));
}

bool systemEncodingHoldsAscii()
{
    static const bool holds = wyn::ex::Encoding(wyn::ex::Encoding::System).supports7BitASCII();
    return holds;
}

bool isKnownEncoding(std::string_view encoding)
{
    return knownEncoding(encoding).has_value();
}

std::string escapeText(const std::string& bytes, int encodingCode)
{
    const wyn::ex::Encoding e = wyn::ex::Encoding(encodingCode).resolved();
    if (e == wyn::ex::Encoding::Escaped)
        return bytes;
    return wyn::ex::UString::lossyFrom(bytes, e).getLossyConversion(wyn::ex::Encoding::Escaped);
}

std::string unescapeText(const std::string& escaped, int encodingCode)
{
    const wyn::ex::Encoding e = wyn::ex::Encoding(encodingCode).resolved();
    if (e == wyn::ex::Encoding::Escaped)
        return escaped;
    try {
        return wyn::ex::detail::wwjdDecode(escaped, e);
    } catch (const wyn::ex::Exception&) {
        return wyn::ex::UString::lossyFrom(escaped, wyn::ex::Encoding::Escaped).getLossyConversion(e);
    }
}

}  // namespace orxhost
