/*
 * Converts UString's UTF-16 text from and to bytes, and implements its case mapping, comparison
 * and splitting along with the string array. A conversion first resolves the encoding, sends the
 * escaped form to its own codec, and otherwise fetches the thread's ICU converter, which also
 * rejects unknown encodings. Simple content is then copied by a direct loop, and the rest goes
 * through ICU with a callback that either stops or substitutes. The converters are shared by
 * strict and lossy calls, so the callback has to be installed before each ICU conversion.
 */
#include "wyn/ustring.h"

#include "wyn/escapedtext.h"
#include "wyn/exceptions.h"
#include "wyn/icureplace.h"
#include "wyn/ustringarray.h"
#include "wyn/utf8.h"

#include <unicode/ucnv.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <climits>
#include <memory>
#include <string>

namespace wyn::ex {

namespace {

// Keeps the buffer sizes computed below within int32_t: the largest is three bytes per unit plus
// one, 536870911 * 3 + 1 = 1610612734.
constexpr size_t kMaxIcuLength = INT32_MAX / 4;

// ICU converters are not thread-safe and costly to open: each thread keeps
// one per encoding.
struct ConverterCache {
    UConverter* utf8 = nullptr;
    UConverter* utf16le = nullptr;
    UConverter* windows1252 = nullptr;
    // Runs at thread exit, as the cache is thread_local; callers must not close the converters
    // they are given.
    ~ConverterCache()
    {
        for (UConverter* c : {utf8, utf16le, windows1252})
            if (c)
                ucnv_close(c);
    }
};

// Opens the converter on first use and returns the same one to later calls on this thread.
// `concrete` must already be resolved, and the escaped form has no converter, so callers branch
// off for it beforehand.
UConverter* converterFor(Encoding concrete)
{
    thread_local ConverterCache cache;
    UConverter** slot;
    const char* icuName;
    switch (concrete.code()) {
    case Encoding::Default:
        slot = &cache.utf8;
        icuName = "UTF-8";
        break;
    case Encoding::Utf16LE:
        slot = &cache.utf16le;
        icuName = "UTF-16LE";
        break;
    case Encoding::Windows1252:
        slot = &cache.windows1252;
        icuName = "windows-1252";
        break;
    default: throw TranscodingException("unknown encoding " + std::to_string(concrete.code()));
    }
    // A failed open leaves the slot null, so the next call tries again.
    if (!*slot) {
        UErrorCode status = U_ZERO_ERROR;
        *slot = ucnv_open(icuName, &status);
        if (U_FAILURE(status) || !*slot)
            throw TranscodingException(std::string("cannot open the converter for ") + icuName);
    }
    return *slot;
}

void checkLength(size_t length)
{
    if (length > kMaxIcuLength)
        throw TranscodingException("text too long to convert");
}

// The strings are static because ByteReplacement keeps only a view of the bytes. They are U+FFFD
// in the target's own encoding, or '?' where the target has no such character.
const std::string& replacementBytes(Encoding concrete)
{
    static const std::string utf8("\xEF\xBF\xBD");
    static const std::string utf16le("\xFD\xFF", 2);
    static const std::string question("?");
    switch (concrete.code()) {
    case Encoding::Default: return utf8;
    case Encoding::Utf16LE: return utf16le;
    default: return question;
    }
}

bool isSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDFFF;
}

bool isAscii(std::string_view bytes)
{
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// Conversions whose result needs no converter: 7-bit ASCII in the encodings
// that share it, and UTF-16 without surrogates (byte-order marks are kept as
// characters, as the converter keeps them).  False: the converter decides.
bool bytesToUnicodeDirectly(std::string_view bytes, Encoding concrete, std::u16string& out)
{
    if (concrete.code() == Encoding::Default || concrete.code() == Encoding::Windows1252) {
        // From 0x80 on the two encodings part ways: 0x80 alone is the euro sign in Windows-1252
        // but invalid in UTF-8.
        if (!isAscii(bytes))
            return false;
        out.assign(bytes.begin(), bytes.end());
        return true;
    }
    if (concrete.code() != Encoding::Utf16LE || bytes.size() % 2 != 0)
        return false;
    // The low byte comes first, so 0xAC 0x20 gives 0x20AC. When a surrogate turns up, `out` is
    // left partly filled and the caller discards it.
    out.resize(bytes.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto low = static_cast<unsigned char>(bytes[2 * i]);
        const auto high = static_cast<unsigned char>(bytes[2 * i + 1]);
        const auto unit = static_cast<char16_t>(low | (high << 8));
        if (isSurrogate(unit))
            return false;
        out[i] = unit;
    }
    return true;
}

// Any surrogate, even one in a valid pair, is left to the converter, which checks the pairing.
// After a false result the contents of `out` are meaningless.
bool unicodeToBytesDirectly(std::u16string_view text, Encoding concrete, std::string& out)
{
    out.clear();
    switch (concrete.code()) {
    case Encoding::Default:
        out.reserve(text.size());
        for (const char16_t unit : text) {
            if (isSurrogate(unit))
                return false;
            appendUtf8(out, unit);
        }
        return true;
    case Encoding::Windows1252:
        out.reserve(text.size());
        for (const char16_t unit : text) {
            if (unit >= 0x80)
                return false;
            out += static_cast<char>(unit);
        }
        return true;
    case Encoding::Utf16LE:
        out.reserve(text.size() * 2);
        for (const char16_t unit : text) {
            if (isSurrogate(unit))
                return false;
            out += static_cast<char>(unit & 0xFF);
            out += static_cast<char>(unit >> 8);
        }
        return true;
    default: return false;
    }
}

std::u16string bytesToUnicode(std::string_view bytes, Encoding concrete, bool lossy)
{
    checkLength(bytes.size());
    // Fetched before the direct attempt so that an unknown encoding throws whatever the bytes are.
    UConverter* conv = converterFor(concrete);
    if (std::u16string direct; bytesToUnicodeDirectly(bytes, concrete, direct))
        return direct;
    UErrorCode status = U_ZERO_ERROR;
    // Set on each call, because the previous user of this converter may have left the other
    // callback installed.
    if (lossy)
        ucnv_setToUCallBack(conv, replaceToUnicode, nullptr, nullptr, nullptr, &status);
    else
        ucnv_setToUCallBack(conv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    // Every encoding here gives at most one code unit per input byte (a
    // replacement included), so one pass with this capacity suffices.
    std::u16string out(bytes.size() + 1, u'\0');
    status = U_ZERO_ERROR;
    // ucnv_toUChars resets the converter before it starts, so a sequence cut short in an earlier
    // failed call does not leak into this one.
    const int32_t n =
        ucnv_toUChars(conv, reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                      bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status)) {
        // An overflow is told apart because it concerns the capacity estimate above, not the
        // validity of the bytes.
        if (status == U_BUFFER_OVERFLOW_ERROR)
            throw TranscodingException("converted text larger than expected");
        throw BadEncodingException(std::string("bytes are not valid ") + std::string(concrete.name()));
    }
    out.resize(static_cast<size_t>(n));
    return out;
}

std::string unicodeToBytes(std::u16string_view text, Encoding concrete, bool lossy)
{
    checkLength(text.size());
    UConverter* conv = converterFor(concrete);
    if (std::string direct; unicodeToBytesDirectly(text, concrete, direct))
        return direct;
    UErrorCode status = U_ZERO_ERROR;
    // Must live until ucnv_fromUChars returns, since the converter holds its address as the
    // callback context.
    ByteReplacement replacement{replacementBytes(concrete)};
    if (lossy)
        ucnv_setFromUCallBack(conv, replaceFromUnicode, &replacement, nullptr, nullptr, &status);
    else
        ucnv_setFromUCallBack(conv, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    // At most three bytes per code unit (UTF-8 of a BMP character, or the
    // UTF-8 replacement for an unpaired surrogate).
    std::string out(text.size() * 3 + 1, '\0');
    status = U_ZERO_ERROR;
    const int32_t n = ucnv_fromUChars(conv, out.data(), static_cast<int32_t>(out.size()),
                                      reinterpret_cast<const UChar*>(text.data()),
                                      static_cast<int32_t>(text.size()), &status);
    // Unlike the other direction, both failures are a plain TranscodingException: here the text
    // does not fit the target, and no input bytes are at fault.
    if (U_FAILURE(status)) {
        if (status == U_BUFFER_OVERFLOW_ERROR)
            throw TranscodingException("converted text larger than expected");
        throw TranscodingException(std::string("text cannot be represented in ") +
                                   std::string(concrete.name()));
    }
    out.resize(static_cast<size_t>(n));
    return out;
}

enum class CaseOp { Fold, Lower, Upper };

// Case mapping can lengthen text, so a first try with eight spare units is followed by one of the
// exact size. Nine U+00DF in upper case need 18 units and overflow the 17 available; the second
// try then has 19.
std::u16string changeCase(const std::u16string& text, CaseOp op)
{
    if (text.empty())
        return {};
    checkLength(text.size());
    std::u16string out(text.size() + 8, u'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        const auto* src = reinterpret_cast<const UChar*>(text.data());
        auto* dst = reinterpret_cast<UChar*>(out.data());
        const auto srcLen = static_cast<int32_t>(text.size());
        const auto cap = static_cast<int32_t>(out.size());
        int32_t n = 0;
        switch (op) {
        case CaseOp::Fold: n = u_strFoldCase(dst, cap, src, srcLen, U_FOLD_CASE_DEFAULT, &status); break;
        case CaseOp::Lower: n = u_strToLower(dst, cap, src, srcLen, "", &status); break;
        case CaseOp::Upper: n = u_strToUpper(dst, cap, src, srcLen, "", &status); break;
        }
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            // On overflow ICU returns the full length needed; the extra unit leaves room for its
            // terminator.
            out.assign(static_cast<size_t>(n) + 1, u'\0');
            continue;
        }
        if (U_FAILURE(status))
            throw TranscodingException("case conversion failed");
        out.resize(static_cast<size_t>(n));
        return out;
    }
    throw TranscodingException("case conversion failed");
}

}  // namespace

// A null pointer gives an empty string.
UString::UString(const char* utf8) : UString(std::string_view(utf8 ? utf8 : ""), Encoding::Default) {}

UString::UString(std::string_view bytes, Encoding encoding)
{
    const Encoding concrete = encoding.resolved();
    if (concrete.code() == Encoding::Escaped) {
        std::size_t offset = 0;
        // The text decoded up to the error is lost with the object, as the constructor throws.
        if (!escaped::decode(bytes, text_, &offset))
            throw BadEncodingException("malformed escaped text at byte " + std::to_string(offset));
        return;
    }
    if (!bytes.empty())
        text_ = bytesToUnicode(bytes, concrete, false);
    else
        converterFor(concrete);  // an unknown encoding fails even for no bytes
}

// Lossy only towards the bytes: an unknown encoding or an overlong input still throws.
UString UString::lossyFrom(std::string_view bytes, Encoding encoding)
{
    const Encoding concrete = encoding.resolved();
    if (concrete.code() == Encoding::Escaped)
        return fromUtf16(escaped::decodeLossy(bytes));
    converterFor(concrete);
    return bytes.empty() ? UString() : fromUtf16(bytesToUnicode(bytes, concrete, true));
}

std::string UString::getAsEncoding(Encoding encoding) const
{
    const Encoding concrete = encoding.resolved();
    if (concrete.code() == Encoding::Escaped)
        return escaped::encode(text_);
    converterFor(concrete);
    return text_.empty() ? std::string() : unicodeToBytes(text_, concrete, false);
}

std::string UString::getLossyConversion(Encoding encoding) const
{
    const Encoding concrete = encoding.resolved();
    // The escaped form can express every code unit, unpaired surrogates included, so nothing needs
    // replacing and the result equals that of getAsEncoding.
    if (concrete.code() == Encoding::Escaped)
        return escaped::encode(text_);
    converterFor(concrete);
    return text_.empty() ? std::string() : unicodeToBytes(text_, concrete, true);
}

UString UString::foldCase() const
{
    return fromUtf16(changeCase(text_, CaseOp::Fold));
}
UString UString::toLower() const
{
    return fromUtf16(changeCase(text_, CaseOp::Lower));
}
UString UString::toUpper() const
{
    return fromUtf16(changeCase(text_, CaseOp::Upper));
}

// Orders by UTF-16 code unit, not by code point: U+1F600 starts with 0xD83D and so sorts before
// U+FF5E. The result is exactly -1, 0 or 1.
int UString::compare(const UString& other, bool ignoreCase) const
{
    if (!ignoreCase) {
        const int c = std::u16string_view(text_).compare(other.text_);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // Both sides are folded into new strings, so this costs more than the exact comparison. Full
    // folding may change lengths: U+00DF equals "ss". Passing false ends the recursion after one
    // level.
    const int c = foldCase().compare(other.foldCase(), false);
    return c;
}

// A position equal to the length gives an empty string, and a count reaching past the end is cut
// to what is left.
UString UString::substr(std::size_t pos, std::size_t count) const
{
    if (pos > text_.size())
        throw OutOfRangeException("wyn::ex::UString::substr() position out of range");
    return UString(std::u16string_view(text_).substr(pos, count));
}

UStringArray UString::split(char16_t separator) const
{
    return split(UString(std::u16string_view(&separator, 1)));
}

// Keeps empty pieces: "a,,b," split at "," gives "a", "", "b" and "". An empty text gives no
// pieces at all, and an empty separator gives the whole text as one piece.
UStringArray UString::split(const UString& separator) const
{
    UStringArray pieces;
    if (text_.empty())
        return pieces;
    const std::u16string_view text(text_);
    if (separator.empty()) {
        pieces.append(*this);
        return pieces;
    }
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator.text_, start);
        if (at == npos) {
            pieces.append(UString(text.substr(start)));
            return pieces;
        }
        pieces.append(UString(text.substr(start, at - start)));
        // The separator is not empty here, so each round advances. Occurrences do not overlap:
        // "aaa" split at "aa" gives "" and "a".
        start = at + separator.length();
    }
}

const UString& UStringArray::at(std::size_t index) const
{
    if (index >= items_.size())
        throw OutOfRangeException("wyn::vector::at() index out of range");
    return items_[index];
}

UString& UStringArray::at(std::size_t index)
{
    if (index >= items_.size())
        throw OutOfRangeException("wyn::vector::at() index out of range");
    return items_[index];
}

// Puts the separator between items only, so joining the pieces of a split with the same separator
// restores the text. An empty array and an array holding one empty string both give an empty
// result.
UString UStringArray::join(const UString& separator) const
{
    UString out;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (i)
            out += separator;
        out += items_[i];
    }
    return out;
}

// A linear search that stops at the first equal item; it uses UString's == and offers no
// case-insensitive variant.
bool UStringArray::contains(const UString& s) const noexcept
{
    for (const auto& item : items_)
        if (item == s)
            return true;
    return false;
}

}  // namespace wyn::ex
