#pragma once
// UTF-8 from UTF-16 and back, code point by code point: the one encoder and
// decoder the toolkit and the stand-ins share.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace wyn::ex {

// Appends the UTF-8 bytes of one code point (at most U+10FFFF).
void appendUtf8(std::string& out, char32_t codePoint);

// The UTF-8 form of UTF-16 text.  A surrogate pair becomes the code point it
// stands for; a surrogate without its partner has no UTF-8 form and becomes
// U+FFFD.
std::string utf8FromUtf16(std::u16string_view text);

// Appends the UTF-16 code units of one code point (at most U+10FFFF): a
// surrogate pair beyond U+FFFF.
void appendUtf16(std::u16string& out, char32_t codePoint);

// One UTF-8 sequence of a text: its code point and the bytes it takes.
struct Utf8Sequence {
    char32_t codePoint;
    std::size_t length;
};

// The sequence at text[pos] (pos < text.size()); none when it is malformed:
// a stray or cut-short sequence, an overlong form, a surrogate or a code
// point beyond U+10FFFF.
std::optional<Utf8Sequence> readUtf8(std::string_view text, std::size_t pos);

}  // namespace wyn::ex
