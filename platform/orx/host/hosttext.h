// Text conversions of the host stand-in.  Narrow texts of the host's
// interfaces are in the system encoding; attribute values keep the encoding
// they were given in.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orxhost {

// Lossy conversions: characters an encoding cannot hold become its
// replacement character.  Encoding names as the toolkit knows them
// ("utf-8", "utf-16le", "windows-1252", "system").
std::u16string decodeText(std::string_view bytes, std::string_view encoding);
std::string encodeText(std::u16string_view text, std::string_view encoding);

// UTF-16LE bytes into `text`, as decodeText decodes them.
void fromUtf16le(std::string_view bytes, std::u16string& text);
// As decodeText, false (and `text` untouched) for an unknown encoding name.
bool decodeKnownText(std::string_view bytes, std::string_view encoding, std::u16string& text);
// As encodeText, false (and `bytes` untouched) for an unknown encoding name.
bool encodeKnownText(std::u16string_view text, std::string_view encoding, std::string& bytes);

std::u16string fromSystem(std::string_view bytes);
// fromSystem into a text whose storage is used again.
void fromSystem(std::string_view bytes, std::u16string& text);
// True when the text holds a surrogate code unit.
bool hasSurrogates(std::u16string_view text);
std::string toSystem(std::u16string_view text);
std::u16string fromUtf8(std::string_view bytes);
std::string toUtf8(std::u16string_view text);
std::string systemToUtf8(std::string_view bytes);
std::string utf8ToSystem(std::string_view bytes);

// ASCII bytes widened into the text's storage; false (the text then
// undefined) when a byte is not ASCII.  Eight bytes at a time where the
// machine widens them in one step, the rest in a straight loop; inline, as
// every narrow text set on a feature is widened.
inline bool widenAscii(std::string_view bytes, std::u16string& text)
{
    const std::size_t n = bytes.size();
    if (text.size() != n)
        text.resize(n);
    char16_t* out = text.data();
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t i = 0;
    int highBits = 0;
#if defined(__SSE2__)
    __m128i seenEight = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8) {
        const __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + i));
        seenEight = _mm_or_si128(seenEight, eight);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(eight, _mm_setzero_si128()));
    }
    highBits = _mm_movemask_epi8(seenEight);
#endif
    unsigned char seen = 0;
    for (; i < n; ++i) {
        seen |= in[i];
        out[i] = in[i];
    }
    return highBits == 0 && seen < 0x80;
}
// The text's units as bytes into `bytes` (room for every unit); false
// when a unit is not ASCII (the bytes then undefined).
bool narrowAscii(std::u16string_view text, char* bytes);

// True when every character is 7-bit ASCII.
bool isAscii(std::string_view bytes);
bool isAscii(std::u16string_view text);

// True when ASCII texts are their own bytes in the system encoding.
bool systemEncodingHoldsAscii();

// True when the toolkit knows the encoding name.
bool isKnownEncoding(std::string_view encoding);

// True for "utf-16le", the encoding writers ask texts in, compared as one
// word: it is asked for with every text.
inline bool isUtf16leName(std::string_view encoding)
{
    constexpr std::string_view kName = "utf-16le";
    uint64_t given = 0, name = 0;
    if (encoding.size() != kName.size())
        return false;
    std::memcpy(&given, encoding.data(), sizeof given);
    std::memcpy(&name, kName.data(), sizeof name);
    return given == name;
}

// The host's escaped text form of bytes of an encoding (toolkit codes: 27
// system, 0 UTF-8) and back; malformed escapes decode leniently.
std::string escapeText(const std::string& bytes, int encodingCode);
std::string unescapeText(const std::string& escaped, int encodingCode);

}  // namespace orxhost
