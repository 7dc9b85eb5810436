/*
 * Maps encoding names to codes and back through one table, and classifies codes. Codes that stand
 * for a system choice are turned into concrete ones by resolved(), which the ASCII test relies on.
 * Unknown codes are tolerated and pass through unchanged.
 */
#include "wyn/encoding.h"

#include <array>

namespace wyn::ex {

namespace {

struct NamedEncoding {
    std::string_view name;
    int32_t code;
};

// Order matters for codes with two names: name() returns the first match, so "windows-1252" must
// stay ahead of "cp1252".
constexpr std::array kNames{
    NamedEncoding{"utf-8", Encoding::Default},
    NamedEncoding{"utf-16le", Encoding::Utf16LE},
    NamedEncoding{"windows-1252", Encoding::Windows1252},
    NamedEncoding{"cp1252", Encoding::Windows1252},
    NamedEncoding{"system", Encoding::System},
    NamedEncoding{"filenames", Encoding::FileNames},
    NamedEncoding{"escaped", Encoding::Escaped},
};

bool equalsAsciiNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        // Folding only A to Z keeps the comparison independent of the locale.
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

}  // namespace

std::optional<Encoding> Encoding::byName(std::string_view name) noexcept
{
    for (const auto& entry : kNames)
        if (equalsAsciiNoCase(entry.name, name))
            return Encoding(entry.code);
    return std::nullopt;
}

bool Encoding::isKnown() const noexcept
{
    switch (code_) {
    case Default:
    case Utf16LE:
    case Windows1252:
    case System:
    case FileNames:
    case Escaped: return true;
    default: return false;
    }
}

Encoding Encoding::resolved() const noexcept
{
    // One step is enough, since neither target is itself an alias.
    switch (code_) {
    case System: return Encoding(Windows1252);
    case FileNames: return Encoding(Default);
    default: return *this;
    }
}

std::string_view Encoding::name() const noexcept
{
    for (const auto& entry : kNames)
        if (entry.code == code_)
            return entry.name;
    return "unknown";
}

bool Encoding::supports7BitASCII() const noexcept
{
    // Resolving first lets System and FileNames answer as windows-1252 and utf-8 do; UTF-16, the
    // escaped form and unknown codes give false.
    switch (resolved().code()) {
    case Default:
    case Windows1252: return true;
    default: return false;
    }
}

}  // namespace wyn::ex
