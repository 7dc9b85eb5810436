/*
 * Turns a release into its display text and reads a release from text. The text is kept in the
 * object, so a change of patch level has to drop it.
 */
#include "arcobjects/esriutils/arcgisversion.h"

#include <charconv>
#include <string>

wyn::ex::UString ArcGISVersion::text()
{
    if (cachedText.empty()) {
        const std::string t =
            std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
        cachedText = wyn::ex::UString(t.c_str());
    }
    return cachedText;
}

void ArcGISVersion::setPatch(uint16_t level)
{
    patch = level;
    cachedText.clear();
}

std::optional<ArcGISVersion> ArcGISVersion::parse(std::string_view text)
{
    uint16_t parts[3] = {0, 0, 0};
    size_t count = 0;
    const char* p = text.data();
    const char* end = text.data() + text.size();
    while (count < 3) {
        // The end test comes first so that *p is not read past the text; an empty text and "2."
        // are refused here.
        if (p == end || *p < '0' || *p > '9')
            return std::nullopt;
        auto [next, ec] = std::from_chars(p, end, parts[count]);
        if (ec != std::errc())
            return std::nullopt;  // not a number, or above 65535
        ++count;
        p = next;
        if (p == end)
            break;
        if (*p != '.')
            return std::nullopt;
        ++p;
    }
    // "2.9" gets here with a count of 2 and keeps patch 0; "2" alone is refused.
    if (p != end || count < 2)
        return std::nullopt;
    return ArcGISVersion(parts[0], parts[1], parts[2]);
}
