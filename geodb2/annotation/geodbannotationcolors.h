// Colour texts of annotation attributes: the three components red, green
// and blue as integers 0 to 255, or as fractions of 255, joined by ",".
#pragma once

#include <cstdint>
#include <string>

// An RGB value with red in the lowest byte.
std::string colorIntegers(int32_t rgb);
std::string colorFractions(int32_t rgb);
// Components on the 0-255 scale (the CIM's), printed as given.
std::string colorIntegers(double red, double green, double blue);
std::string colorFractions(double red, double green, double blue);

enum class ColorTextMode { Integers, Fractions };
enum class ColorTextResult { Read, NotANumber, OutOfRange };

struct ColorComponents {
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
    int32_t rgb() const { return red | (green << 8) | (blue << 16); }
};

// Reads "r,g,b": runs of "," before a component are skipped and a missing
// component is empty.  Integers above 255 are refused, since a packed RGB
// value would carry them into the next component; fractions are clamped
// into 0-1 before they are scaled by 255 and truncated.  On failure `bad`
// is the component text that did not read.
ColorTextResult readColorText(const std::string& text, ColorTextMode mode, ColorComponents& out,
                              std::string& bad);
