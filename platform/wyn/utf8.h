#pragma once
// UTF-8 from UTF-16: the one encoder the toolkit and the stand-ins share.

#include <string>
#include <string_view>

namespace wyn::ex {

// Appends the UTF-8 bytes of one code point (at most U+10FFFF).
void appendUtf8(std::string& out, char32_t codePoint);

// The UTF-8 form of UTF-16 text.  A surrogate pair becomes the code point it
// stands for; a surrogate without its partner has no UTF-8 form and becomes
// U+FFFD.
std::string utf8FromUtf16(std::u16string_view text);

}  // namespace wyn::ex
