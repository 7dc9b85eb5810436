#pragma once
// wyn::ex::UString: the toolkit's Unicode string.  The text is held as
// UTF-16 code units; construction from bytes names the bytes' encoding and
// conversion back names the wanted one.

#include "wyn/encoding.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace wyn::ex {

class UStringArray;

class UString {
public:
    static constexpr std::size_t npos = std::u16string_view::npos;

    UString() = default;
    // UTF-8 text (encoding 0).  Throws BadEncodingException on invalid bytes.
    UString(const char* utf8);
    // Bytes in the given encoding.  Throws BadEncodingException when they
    // are not valid in it, TranscodingException for an unknown encoding.
    UString(std::string_view bytes, Encoding encoding);
    explicit UString(std::u16string_view utf16) : text_(utf16) {}
    explicit UString(const char16_t* utf16) : text_(utf16 ? utf16 : u"") {}
    UString(const char16_t* utf16, std::size_t length) : text_(utf16, length) {}

    static UString fromUtf16(std::u16string_view utf16) { return UString(utf16); }
    static UString fromUtf16(std::u16string&& utf16) noexcept { return UString(Adopt{}, std::move(utf16)); }
    // As the byte constructor, but invalid sequences become U+FFFD (a
    // malformed escape of encoding 30 stands for itself).
    static UString lossyFrom(std::string_view bytes, Encoding encoding);

    std::u16string_view utf16() const noexcept { return text_; }
    const char16_t* data() const noexcept { return text_.c_str(); }
    std::size_t length() const noexcept { return text_.size(); }
    bool empty() const noexcept { return text_.empty(); }
    // The bytes of the UTF-16 representation, for hashing.
    std::string_view rawData() const noexcept
    {
        return {reinterpret_cast<const char*>(text_.data()), text_.size() * sizeof(char16_t)};
    }

    // The text's bytes in that encoding.  Throws TranscodingException when a
    // character cannot be represented there (an unpaired surrogate in UTF-8
    // or UTF-16LE, a non-Latin character in windows-1252).
    std::string getAsEncoding(Encoding encoding) const;
    // The same, never failing for a known encoding: unrepresentable
    // characters become U+FFFD in the Unicode encodings and '?' in
    // windows-1252.
    std::string getLossyConversion(Encoding encoding) const;
    std::string toUtf8() const { return getAsEncoding(Encoding::Default); }

    // Unicode case operations (root locale).
    UString foldCase() const;
    UString toLower() const;
    UString toUpper() const;

    // Negative, zero or positive; with ignoreCase the texts are compared
    // after case folding.
    int compare(const UString& other, bool ignoreCase = false) const;
    bool equalsIgnoreCase(const UString& other) const { return compare(other, true) == 0; }

    std::size_t find(const UString& needle, std::size_t from = 0) const noexcept
    {
        return std::u16string_view(text_).find(needle.text_, from);
    }
    std::size_t find(char16_t c, std::size_t from = 0) const noexcept
    {
        return std::u16string_view(text_).find(c, from);
    }
    bool contains(const UString& needle) const noexcept { return find(needle) != npos; }
    bool startsWith(const UString& prefix) const noexcept
    {
        return std::u16string_view(text_).starts_with(prefix.text_);
    }
    bool endsWith(const UString& suffix) const noexcept
    {
        return std::u16string_view(text_).ends_with(suffix.text_);
    }
    UString substr(std::size_t pos, std::size_t count = npos) const;

    // Pieces between separators; empty pieces are kept ("a,,b" gives three).
    // The empty text gives no piece.
    UStringArray split(char16_t separator) const;
    UStringArray split(const UString& separator) const;

    UString& append(const UString& other)
    {
        text_ += other.text_;
        return *this;
    }
    UString& operator+=(const UString& other) { return append(other); }
    UString& operator+=(char16_t c)
    {
        text_ += c;
        return *this;
    }
    friend UString operator+(UString a, const UString& b) { return a.append(b); }

    void clear() noexcept { text_.clear(); }

    friend bool operator==(const UString& a, const UString& b) noexcept { return a.text_ == b.text_; }
    friend auto operator<=>(const UString& a, const UString& b) noexcept { return a.text_ <=> b.text_; }

private:
    struct Adopt {};
    UString(Adopt, std::u16string&& utf16) noexcept : text_(std::move(utf16)) {}

    std::u16string text_;
};

}  // namespace wyn::ex

template <>
struct std::hash<wyn::ex::UString> {
    std::size_t operator()(const wyn::ex::UString& s) const noexcept
    {
        return std::hash<std::u16string_view>()(s.utf16());
    }
};
