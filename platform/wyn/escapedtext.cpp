/*
 * Converts UTF-16 text to the percent-escaped form and back. Decoding rests on readStep, which
 * looks at one position and reports either a value with the number of input bytes it took, or
 * Malformed with length 1. The strict, lossy and 7-bit decoders all loop over it and differ in how
 * they treat malformed steps and which values they accept. wwjdDecode goes through UString, which
 * runs the strict decoder before converting to the target encoding.
 */
#include "wyn/escapedtext.h"

#include "wyn/exceptions.h"
#include "wyn/ustring.h"
#include "wyn/utf8.h"

#include <cstdint>
#include <optional>

namespace wyn::ex::escaped {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Reads `digits` hexadecimal digits at text[pos]; -1 when they are not there.
int32_t readHex(std::string_view text, size_t pos, size_t digits)
{
    if (pos + digits > text.size())
        return -1;
    // Six digits is the longest request here, at most 0xFFFFFF, so the value fits and -1 stays
    // free as the failure mark.
    int32_t value = 0;
    for (size_t i = 0; i < digits; ++i) {
        const int d = hexValue(text[pos + i]);
        if (d < 0)
            return -1;
        value = value * 16 + d;
    }
    return value;
}

// Writes exactly `digits` digits, highest first and zero-padded: 0xE9 with two digits shifts by 4
// for 'E', then by 0 for '9'. Higher bits are dropped, so the caller must pick a width that holds
// the value.
void appendHex(std::string& out, uint32_t value, int digits)
{
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out += kHex[(value >> shift) & 0xF];
}

bool isHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
bool isLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// One decoded unit of the escaped text.
struct Step {
    enum Kind { Char, Malformed } kind;
    uint32_t value;  // code point or UTF-16 code unit
    size_t length;   // input bytes taken
};

// A UTF-8 sequence starting at text[pos] (a byte above 0x7F).
Step readUtf8Step(std::string_view text, size_t pos)
{
    const std::optional<Utf8Sequence> sequence = readUtf8(text, pos);
    // Taking a single byte on failure lets the lossy decoder resume at the very next byte.
    if (!sequence)
        return {Step::Malformed, 0, 1};
    return {Step::Char, sequence->codePoint, sequence->length};
}

Step readStep(std::string_view text, size_t pos)
{
    const char c = text[pos];
    if (static_cast<unsigned char>(c) >= 0x80)
        return readUtf8Step(text, pos);
    if (c != '%')
        return {Step::Char, static_cast<unsigned char>(c), 1};
    // 'u' and 'U' are not hexadecimal digits, so these forms cannot be confused with "%XX".
    // Surrogate values pass here, unlike in "%U", because encode writes unpaired ones this way.
    if (pos + 1 < text.size() && text[pos + 1] == 'u') {
        const int32_t v = readHex(text, pos + 2, 4);
        return v < 0 ? Step{Step::Malformed, 0, 1} : Step{Step::Char, static_cast<uint32_t>(v), 6};
    }
    if (pos + 1 < text.size() && text[pos + 1] == 'U') {
        const int32_t v = readHex(text, pos + 2, 6);
        if (v < 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
            return {Step::Malformed, 0, 1};
        return {Step::Char, static_cast<uint32_t>(v), 8};
    }
    const int32_t v = readHex(text, pos + 1, 2);
    return v < 0 ? Step{Step::Malformed, 0, 1} : Step{Step::Char, static_cast<uint32_t>(v), 3};
}

}  // namespace

std::string encode(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c > 0x20 && c < 0x7F && c != u'%') {
            out += static_cast<char>(c);
        } else if (c <= 0xFF) {
            out += '%';
            appendHex(out, c, 2);
        } else if (isHighSurrogate(c) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written
            // "%U01F600".
            const uint32_t cp = 0x10000 + ((static_cast<uint32_t>(c) - 0xD800) << 10) +
                                (static_cast<uint32_t>(text[i + 1]) - 0xDC00);
            out += "%U";
            appendHex(out, cp, 6);
            // The low surrogate is already part of cp; without this step it would be written a
            // second time.
            ++i;
        } else {
            out += "%u";
            appendHex(out, c, 4);
        }
    }
    return out;
}

bool decode(std::string_view escaped, std::u16string& out, std::size_t* errorOffset)
{
    out.clear();
    out.reserve(escaped.size());
    for (size_t pos = 0; pos < escaped.size();) {
        const Step step = readStep(escaped, pos);
        if (step.kind == Step::Malformed) {
            if (errorOffset)
                *errorOffset = pos;
            return false;
        }
        appendUtf16(out, step.value);
        pos += step.length;
    }
    return true;
}

std::u16string decodeLossy(std::string_view escaped)
{
    std::u16string out;
    out.reserve(escaped.size());
    for (size_t pos = 0; pos < escaped.size();) {
        const Step step = readStep(escaped, pos);
        if (step.kind == Step::Malformed)
            out += escaped[pos] == '%' ? u'%' : u'\uFFFD';
        else
            appendUtf16(out, step.value);
        pos += step.length;
    }
    return out;
}

}  // namespace wyn::ex::escaped

namespace wyn::ex::detail {

// Appends to out without clearing it. For "ab%41%80" it adds "abA" and returns 5, the offset where
// "%80" begins.
std::size_t wwjdDecode_tryascii(std::string_view escaped, std::string& out)
{
    size_t pos = 0;
    while (pos < escaped.size()) {
        if (static_cast<unsigned char>(escaped[pos]) >= 0x80)
            break;
        const escaped::Step step = escaped::readStep(escaped, pos);
        if (step.kind == escaped::Step::Malformed || step.value >= 0x80)
            break;
        out += static_cast<char>(step.value);
        pos += step.length;
    }
    return pos;
}

std::string wwjdDecode(std::string_view escaped, Encoding target)
{
    return UString(escaped, Encoding::Escaped).getAsEncoding(target);
}

}  // namespace wyn::ex::detail
