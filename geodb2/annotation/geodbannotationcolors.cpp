/*
 * Converts colours between a packed 32-bit value, three separate components and comma-separated
 * text. On the way out, a packed value is split into components, and the component overloads print
 * them as they are or divided by 255. On the way in, readColorText cuts the text into three tokens
 * and has each one checked and converted before it goes on to the next.
 */
#include "annotation/geodbannotationcolors.h"

#include "core/numberconversion.h"

namespace {

// The shift comes before the mask, so whatever lies above the wanted byte is dropped, sign bits of
// a negative value included. For 0x00102030 a shift of 8 leaves 0x1020, and the mask leaves 0x20,
// which is 32.
double component(int32_t rgb, int shift)
{
    return static_cast<double>((rgb >> shift) & 0xFF);
}

}  // namespace

std::string colorIntegers(double red, double green, double blue)
{
    return doubleToString(red) + "," + doubleToString(green) + "," + doubleToString(blue);
}

// Dividing by 255.0 keeps the fraction: a component of 51 is printed from 0.2 and one of 255 from
// 1. Components are not clamped here, so a value above 255 gives a fraction above 1.
std::string colorFractions(double red, double green, double blue)
{
    return doubleToString(red / 255.0) + "," + doubleToString(green / 255.0) + "," +
           doubleToString(blue / 255.0);
}

// The shifts 0, 8 and 16 mirror the packing in ColorComponents::rgb(). The two have to change
// together, or red and blue trade places between reading and writing.
std::string colorIntegers(int32_t rgb)
{
    return colorIntegers(component(rgb, 0), component(rgb, 8), component(rgb, 16));
}

std::string colorFractions(int32_t rgb)
{
    return colorFractions(component(rgb, 0), component(rgb, 8), component(rgb, 16));
}

namespace {

// Leaves `at` on the comma behind the token, which the next call skips. Because runs of commas
// collapse, "1,,3" gives "1", then "3", then an empty token, so it is the third component that is
// missing, not the second.
std::string nextColorToken(const std::string& text, size_t& at)
{
    while (at < text.size() && text[at] == ',')
        ++at;
    const size_t start = at;
    while (at < text.size() && text[at] != ',')
        ++at;
    return text.substr(start, at - start);
}

// Sets `out` just on success; a refused token leaves the caller's value as it was.
ColorTextResult readComponent(const std::string& token, ColorTextMode mode, int32_t& out)
{
    constexpr uint32_t kLargestComponent = 255;
    if (mode == ColorTextMode::Integers) {
        uint32_t value = 0;
        if (token.empty() || !textToUInt(token.c_str(), value))
            return ColorTextResult::NotANumber;
        if (value > kLargestComponent)
            return ColorTextResult::OutOfRange;
        out = static_cast<int32_t>(value);
        return ColorTextResult::Read;
    }
    double fraction = 0.0;
    // The comparison of `fraction` with itself is true just for NaN. NaN would pass both clamp
    // tests below unchanged, and converting it to an integer is undefined.
    if (token.empty() || !textToDouble(token, fraction) || fraction != fraction)
        return ColorTextResult::NotANumber;
    fraction = fraction < 0.0 ? 0.0 : (fraction > 1.0 ? 1.0 : fraction);
    // The cast drops the decimals instead of rounding: 0.5 becomes 127.5 and is stored as 127.
    out = static_cast<int32_t>(fraction * static_cast<double>(kLargestComponent));
    return ColorTextResult::Read;
}

}  // namespace

ColorTextResult readColorText(const std::string& text, ColorTextMode mode, ColorComponents& out,
                              std::string& bad)
{
    size_t at = 0;
    // Components are stored as they are read, so a failure on blue leaves red and green already
    // changed in `out`. Text after the third component is not looked at.
    for (int32_t* component : {&out.red, &out.green, &out.blue}) {
        const std::string token = nextColorToken(text, at);
        if (ColorTextResult result = readComponent(token, mode, *component);
            result != ColorTextResult::Read) {
            bad = token;
            return result;
        }
    }
    return ColorTextResult::Read;
}
