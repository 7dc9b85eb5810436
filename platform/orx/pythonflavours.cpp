/*
 * Looks up a display name in a fixed table of keys by linear search, comparing the UTF-16 text
 * unit by unit.
 */
#include "orx/pythonflavours.h"

#include <string_view>

namespace orxutil {

namespace {

// Views of string literals, which live as long as the program, so the table can be constexpr and
// owns nothing.
struct Flavour {
    std::u16string_view key;
    std::u16string_view name;
};

constexpr Flavour kFlavours[] = {
    {u"27", u"Python 2.7"},
    {u"34", u"Python 3.4"},
    {u"35", u"Python 3.5"},
    {u"36", u"Python 3.6"},
    {u"37", u"Python 3.7"},
    {u"38", u"Python 3.8"},
    {u"00", u"Python (the installed version)"},
    {u"ArcGISDesktop", u"Esri ArcGIS Python 2.7"},
    {u"ArcGISPro13", u"Esri ArcGIS Python 3.4"},
    {u"ArcGISPro14", u"Esri ArcGIS Python 3.5"},
    {u"ArcGISPro21", u"Esri ArcGIS Python 3.6+"},
    {u"ArcGISPro27", u"Esri ArcGIS Python 3.7"},
};

}  // namespace

// The comparison respects case, so "arcgispro27" is not found. On a miss name keeps its old value.
bool pythonFlavourName(const wyn::ex::UString& key, wyn::ex::UString& name)
{
    for (const Flavour& flavour : kFlavours) {
        if (key.utf16() == flavour.key) {
            name = wyn::ex::UString(std::u16string(flavour.name));
            return true;
        }
    }
    return false;
}

}  // namespace orxutil
