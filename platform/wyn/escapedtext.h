#pragma once
// The host's escaped text form (toolkit encoding 30).
//
// The host hands directive values, connection values and some attribute
// values over in this form so that any text survives a trip through
// configuration files and command lines: the escaped text is printable
// 7-bit ASCII without blanks, and decoding gives back exactly the text that
// was encoded, embedded NULs, unpaired surrogates and characters beyond the
// BMP included.  Both the toolkit (encoding 30) and the host stand-in use
// this one codec.
//
// Encoding, per UTF-16 code unit or code point of the text:
//   - the printable characters '!' (0x21) to '~' (0x7E), except '%', stand
//     for themselves;
//   - any other character up to U+00FF (blank, '%', control characters,
//     Latin-1) is written "%XX" with two hexadecimal digits;
//   - a character from U+0100 to U+FFFF, and an unpaired surrogate, is
//     written "%uXXXX";
//   - a character beyond U+FFFF is written "%UXXXXXX" (six digits).
//   The encoder writes upper-case digits.
//
// Decoding accepts digits in either case, every raw 7-bit character other
// than '%' as itself, and raw bytes above 0x7F as UTF-8 (text typed straight
// into a file).  A '%' that does not begin one of the three forms, a "%U"
// value above U+10FFFF or inside the surrogate range, and invalid UTF-8 are
// malformed.

#include "wyn/encoding.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace wyn::ex::escaped {

std::string encode(std::u16string_view text);

// Strict decoding: false on malformed input, with the byte offset of the
// first malformed sequence in *errorOffset when given.  out holds the text
// decoded so far.
bool decode(std::string_view escaped, std::u16string& out, std::size_t* errorOffset = nullptr);

// Lenient decoding: a malformed '%' stands for itself, invalid UTF-8 bytes
// become U+FFFD.  Never fails.
std::u16string decodeLossy(std::string_view escaped);

}  // namespace wyn::ex::escaped

namespace wyn::ex::detail {

// Decodes the longest leading part of the escaped text that yields only
// 7-bit characters, appending them to out; returns the number of input bytes
// consumed.  Stops before a raw byte above 0x7F, an escape of a character
// above U+007F, or a malformed escape.
std::size_t wwjdDecode_tryascii(std::string_view escaped, std::string& out);

// Decodes escaped text into bytes of the target encoding.  Throws
// BadEncodingException on malformed input and TranscodingException when the
// text holds a character the target cannot represent.
std::string wwjdDecode(std::string_view escaped, Encoding target);

}  // namespace wyn::ex::detail
