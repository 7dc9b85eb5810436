// The text attributes that classic and Pro annotation features read alike:
// the text colour and the spacing of the text's letters, words and lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class IORXFeature;

// A text as the host's UTF-16 bytes, low byte first.
std::string utf16Bytes(std::u16string_view text);

// Sets "geodb_color" (integers 0-255) and "geodb_text_color" and
// "orx_color" (fractions of 255).
void setTextColorAttributes(IORXFeature& feature, double red, double green, double blue);
// An RGB value with red in the lowest byte.
void setTextColorAttributes(IORXFeature& feature, int32_t rgb);

// The spacing of a text symbol, with the defaults of a symbol that has none.
struct TextSpacing {
    double lineSpacing = 0.0;
    double characterSpacing = 0.0;
    double characterWidth = 100.0;
    double wordSpacing = 0.0;
    double flipAngle = 0.0;
};

void setTextSpacingAttributes(IORXFeature& feature, const TextSpacing& spacing);
