#pragma once
// Toolkit encodings, named by numeric code (as the plug-in stores them) or
// by name (as host attributes name them).
//
//   code  name            meaning
//   0     "utf-8"         the toolkit's default encoding
//   1     "utf-16le"      UTF-16, little-endian bytes
//   2     "windows-1252"  the ANSI code page of this system
//   27    "system"        the system's narrow encoding, fixed at run time:
//                         resolves to windows-1252 here
//   28    "filenames"     the encoding of file names, fixed at run time:
//                         resolves to utf-8 here (POSIX file names are UTF-8)
//   30    "escaped"       the host's escaped text form (wyn/escapedtext.h)
//
// Names compare without regard to ASCII case; "utf8", "utf-16" style aliases
// are not guessed at: only the names above and "cp1252" are known.

#include <cstdint>
#include <optional>
#include <string_view>

namespace wyn::ex {

class Encoding {
public:
    enum Code : int32_t {
        Default = 0,
        Utf16LE = 1,
        Windows1252 = 2,
        System = 27,
        FileNames = 28,
        Escaped = 30,
    };

    // Any code can be held; using an unknown one for a conversion throws
    // TranscodingException.
    constexpr Encoding(int32_t code = Default) noexcept : code_(code) {}

    // The encoding of that name, or nothing.
    static std::optional<Encoding> byName(std::string_view name) noexcept;

    constexpr int32_t code() const noexcept { return code_; }
    bool isKnown() const noexcept;

    // 27 and 28 become the concrete encodings they stand for; every other
    // code is returned unchanged.
    Encoding resolved() const noexcept;

    // The canonical name; "unknown" for an unknown code.
    std::string_view name() const noexcept;

    // True when 7-bit ASCII text has the same bytes in this encoding.
    bool supports7BitASCII() const noexcept;

    friend constexpr bool operator==(Encoding a, Encoding b) noexcept { return a.code_ == b.code_; }

private:
    int32_t code_;
};

}  // namespace wyn::ex
