#include "orx/host/hosttext.h"

#include "wyn/encoding.h"
#include "wyn/escapedtext.h"
#include "wyn/exceptions.h"
#include "wyn/ustring.h"

namespace orxhost {

namespace {

wyn::ex::Encoding encodingOf(std::string_view name)
{
    if (auto e = wyn::ex::Encoding::byName(name))
        return *e;
    return wyn::ex::Encoding(-1);
}

// ASCII is the same in the system encoding and UTF-8 (the names and most
// values of features), and UTF-16LE without surrogates (whose pairing the
// toolkit checks) is its code units as they stand; other texts go through
// the toolkit.  Unit by unit into the text's storage: assigning a range
// would build a temporary text.
void decodeInto(std::string_view bytes, wyn::ex::Encoding encoding, std::u16string& text)
{
    if (encoding.supports7BitASCII()) {
        text.resize(bytes.size());
        bool ascii = true;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const auto byte = static_cast<unsigned char>(bytes[i]);
            ascii = ascii && byte < 0x80;
            text[i] = byte;
        }
        if (ascii)
            return;
    } else if (encoding == wyn::ex::Encoding::Utf16LE && bytes.size() % 2 == 0) {
        text.resize(bytes.size() / 2);
        bool surrogates = false;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                                    static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
            surrogates = surrogates || (unit >= 0xD800 && unit <= 0xDFFF);
            text[i] = unit;
        }
        if (!surrogates)
            return;
    }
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

} // namespace

bool hasSurrogates(std::u16string_view text)
{
    for (const char16_t c : text)
        if (c >= 0xD800 && c <= 0xDFFF)
            return true;
    return false;
}

bool isAscii(std::string_view bytes)
{
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

bool isAscii(std::u16string_view text)
{
    for (const char16_t c : text)
        if (c >= 0x80)
            return false;
    return true;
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

bool decodeKnownText(std::string_view bytes, std::string_view encoding, std::u16string& text)
{
    const auto e = wyn::ex::Encoding::byName(encoding);
    if (!e)
        return false;
    decodeInto(bytes, *e, text);
    return true;
}

bool encodeKnownText(std::u16string_view text, std::string_view encoding, std::string& bytes)
{
    const auto e = wyn::ex::Encoding::byName(encoding);
    if (!e)
        return false;
    bytes = encodeIn(text, *e);
    return true;
}

std::u16string fromSystem(std::string_view bytes) { return decodeIn(bytes, wyn::ex::Encoding::System); }

void fromSystem(std::string_view bytes, std::u16string& text)
{
    decodeInto(bytes, wyn::ex::Encoding::System, text);
}
std::string toSystem(std::u16string_view text) { return encodeIn(text, wyn::ex::Encoding::System); }
std::u16string fromUtf8(std::string_view bytes) { return decodeIn(bytes, wyn::ex::Encoding::Default); }
std::string toUtf8(std::u16string_view text) { return encodeIn(text, wyn::ex::Encoding::Default); }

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
    return wyn::ex::Encoding(wyn::ex::Encoding::System).supports7BitASCII();
}

bool isKnownEncoding(std::string_view encoding) { return wyn::ex::Encoding::byName(encoding).has_value(); }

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

} // namespace orxhost
