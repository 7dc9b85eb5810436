// A release of an ArcGIS product: major, minor and patch level, compared in
// that order; the display text is built on first demand and kept.
#pragma once

#include "wyn/ustring.h"

#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

class ArcGISVersion {
public:
    ArcGISVersion() = default;
    ArcGISVersion(uint16_t majorLevel, uint16_t minorLevel) : major{majorLevel}, minor{minorLevel} {}
    ArcGISVersion(uint16_t majorLevel, uint16_t minorLevel, uint16_t patchLevel)
        : major{majorLevel}, minor{minorLevel}, patch{patchLevel}
    {
    }

    // "major.minor.patch" in decimal ("2.9.0").
    wyn::ex::UString text();
    // Changes the patch level; the text is rebuilt on the next call.
    void setPatch(uint16_t level);

    // "M.m" or "M.m.p" with each part 0 to 65535; nothing for any other text.
    static std::optional<ArcGISVersion> parse(std::string_view text);

    friend bool operator==(const ArcGISVersion& a, const ArcGISVersion& b)
    {
        return a.major == b.major && a.minor == b.minor && a.patch == b.patch;
    }
    friend std::strong_ordering operator<=>(const ArcGISVersion& a, const ArcGISVersion& b)
    {
        if (auto c = a.major <=> b.major; c != 0)
            return c;
        if (auto c = a.minor <=> b.minor; c != 0)
            return c;
        return a.patch <=> b.patch;
    }

    uint16_t major = 0;
    uint16_t minor = 0;
    uint16_t patch = 0;
    wyn::ex::UString cachedText;
};
