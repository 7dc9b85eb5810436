/*
 * Writes a text's colour and spacing to a feature as named attributes, and turns UTF-16 text into
 * bytes. The packed colour overload splits its value and calls the three-component one, so both
 * set the same attributes.
 */
#include "annotation/geodbtextattributes.h"

#include "annotation/geodbannotationcolors.h"

#include "core/orxobsoletestringimp.h"

#include "orx/iorxfeature.h"

std::string utf16Bytes(std::u16string_view text)
{
    std::string bytes;
    // Each unit gives two bytes, so the letter A becomes 41 00 in hex; use the string's length,
    // since zero bytes are part of it.
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

void setTextColorAttributes(IORXFeature& feature, double red, double green, double blue)
{
    feature.setAttributeFromString("geodb_color", ORXObsoleteStringImp(colorIntegers(red, green, blue)));
    const ORXObsoleteStringImp fractions(colorFractions(red, green, blue));
    feature.setAttributeFromString("geodb_text_color", fractions);
    feature.setAttributeFromString("orx_color", fractions);
}

void setTextColorAttributes(IORXFeature& feature, int32_t rgb)
{
    // For 0x00FF80 the shifts 0, 8 and 16 give red 128, green 255 and blue 0.
    auto component = [rgb](int shift) { return static_cast<double>((rgb >> shift) & 0xFF); };
    setTextColorAttributes(feature, component(0), component(8), component(16));
}

void setTextSpacingAttributes(IORXFeature& feature, const TextSpacing& spacing)
{
    feature.setAttributeReal("geodb_text_line_spacing", spacing.lineSpacing);
    feature.setAttributeReal("geodb_text_char_spacing", spacing.characterSpacing);
    feature.setAttributeReal("geodb_text_character_width", spacing.characterWidth);
    feature.setAttributeReal("geodb_text_word_spacing", spacing.wordSpacing);
    feature.setAttributeReal("geodb_text_flip_angle", spacing.flipAngle);
}
