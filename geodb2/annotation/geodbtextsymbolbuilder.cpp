/*
 * Fills a newly created text symbol from a feature's attributes, reading each one by name and
 * substituting a default where it is missing. buildTextSymbol drives the work: font and colour
 * come from their own builders as separate objects and are attached first, then the remaining
 * properties are set one by one, the size being worked out by textSymbolSize. Bad input is handled
 * in two ways: an unknown alignment or direction word is logged as a warning and replaced, while
 * an unreadable colour ends the build with a status. Objects that cannot be created raise
 * com::ComError instead of returning a status. The builder's state is set in its constructor and
 * only read afterwards, so calls do not depend on each other.
 */
#include "annotation/geodbtextsymbolbuilder.h"

#include "annotation/geodbannotationcolors.h"

#include "core/geodbmessages.h"
#include "core/numberedmessages.h"
#include "core/orxobsoletestringimp.h"
#include "core/superstring.h"
#include "dataset/geodbesriobjects.h"

#include "arcobjects/annotation.h"
#include "orx/iorxfeature.h"
#include "orx/iorxgeometryall.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

namespace {

constexpr double kDefaultPoints = 10.0;
constexpr LONG kDefaultBreakCharacter = 10;
constexpr int16_t kNormalWeight = 400;
constexpr double kNaturalWidth = 100.0, kNaturalWordSpacing = 100.0;

// The sizes are compared first because this form of std::equal reads as many characters from b as
// a holds. The casts matter too: std::tolower is undefined for a negative char, which a byte above
// 127 can be.
bool sameWord(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The alignment words of one axis (compared without case) with their codes,
// and the code an unknown word is taken as, named in the warning.
struct AlignmentAxis {
    // Goes only into the warning text, to tell which axis the word was meant for.
    const char* name;
    // Both axes fill all four slots. An unfilled slot would be an empty word with code 0, and an
    // empty attribute value would match it without a warning.
    std::pair<std::string_view, LONG> words[4];
    // Only printed, while the code below is what gets used, so the two must be changed together.
    const char* fallbackWord;
    LONG fallback;
};

constexpr AlignmentAxis kHorizontalAlignment{
    "Horizontal", {{"left", 0}, {"right", 2}, {"center", 1}, {"full", 3}}, "left", 0};
constexpr AlignmentAxis kVerticalAlignment{
    "Vertical", {{"top", 0}, {"center", 1}, {"baseline", 2}, {"bottom", 3}}, "BOTTOM", 3};

// Takes the first word that matches. An attribute that is present but empty matches none, so it is
// warned about and gets the fallback.
LONG alignmentCode(const std::string& word, const AlignmentAxis& axis, IORXLogFile* log,
                   const std::string& tableName)
{
    for (const auto& [known, code] : axis.words)
        if (sameWord(word, known))
            return code;
    logNumberedMessage(log, kORXWarning, kAlignmentUnknown, word, axis.name, tableName, axis.fallbackWord);
    return axis.fallback;
}

}  // namespace

std::u16string textOfUtf16Bytes(const std::string& bytes)
{
    std::u16string text(bytes.size() / 2, u'\0');
    // Low byte first: the bytes 0xE9 0x00 give 0x00E9. Without the unsigned casts a signed char
    // 0xE9 would extend its sign and turn the result into 0xFFE9.
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                        (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return text;
}

std::string textAttributeOr(const IORXFeature& feature, const char* name, const char* fallback)
{
    ORXObsoleteStringImp value;
    // The fallback stands in for a missing attribute only; one that is present but empty comes
    // back as an empty string.
    return feature.getAttribute(name, value) ? value.str() : std::string(fallback);
}

// The log pointer is kept but not owned, so the log has to outlive the builder.
GeodbTextSymbolBuilder::GeodbTextSymbolBuilder(IORXLogFile* log, std::string tableName,
                                               double pointsPerMapUnit, PropertyReporter report)
    : log_(log), tableName_(std::move(tableName)), pointsPerMapUnit_(pointsPerMapUnit),
      report_(std::move(report))
{
}

bool GeodbTextSymbolBuilder::isTrueText(const std::string& text)
{
    return text == "1" || text == "T" || text == "t" || sameWord(text, "Y") || sameWord(text, "true") ||
           sameWord(text, "YES");
}

LONG GeodbTextSymbolBuilder::horizontalAlignment(const std::string& word) const
{
    return alignmentCode(word, kHorizontalAlignment, log_, tableName_);
}

LONG GeodbTextSymbolBuilder::verticalAlignment(const std::string& word) const
{
    return alignmentCode(word, kVerticalAlignment, log_, tableName_);
}

bool GeodbTextSymbolBuilder::rightToLeft(const std::string& word) const
{
    if (sameWord(word, "true"))
        return true;
    // Words other than true and false, "1" and "yes" among them, give a warning and count as left
    // to right.
    if (!sameWord(word, "false"))
        logNumberedMessage(log_, kORXWarning, kRightToLeftUnknown, "geodb_right_to_left", tableName_, word);
    return false;
}

uint32_t GeodbTextSymbolBuilder::buildColor(const std::string& text, bool integers, com::Ptr<IColor>& color)
{
    color = makeEsriObject<IColor>(CLSID_RgbColor);
    if (!color)
        throw com::ComError(E_POINTER);
    // Empty text is not an error: the colour object is returned as created, with no RGB value set.
    if (text.empty())
        return 0;
    ColorComponents components;
    std::string bad;
    const ColorTextResult result =
        readColorText(text, integers ? ColorTextMode::Integers : ColorTextMode::Fractions, components, bad);
    // The flag that chose how the text is parsed also chooses the message and the attribute named
    // in it, so buildColor's callers must pass the flag that fits the attribute they read.
    if (result != ColorTextResult::Read)
        return integers
                   ? logNumberedMessage(log_, kORXError, kColorNotInteger, bad, "geodb_color", tableName_)
                   : logNumberedMessage(log_, kORXError, kMeasureNotANumber, bad, "geodb_text_color",
                                        tableName_);
    if (HRESULT hr = color->put_RGB(components.rgb()); FAILED(hr))
        return report_("RGB", "IRgbColor", hr);
    return 0;
}

uint32_t GeodbTextSymbolBuilder::buildFeatureColor(IORXFeature& feature, com::Ptr<IColor>& color)
{
    // Presence alone decides. If geodb_color exists but is empty, geodb_text_color is not
    // consulted and the colour stays as created; with neither attribute, "0,0,0" is read as
    // fractions and gives black.
    const bool integers = feature.hasAttribute("geodb_color");
    return buildColor(integers ? textAttributeOr(feature, "geodb_color")
                               : textAttributeOr(feature, "geodb_text_color", "0,0,0"),
                      integers, color);
}

uint32_t GeodbTextSymbolBuilder::buildFont(IORXFeature& feature, com::Ptr<IFont>& font)
{
    font = makeEsriObject<IFont>(CLSID_StdFont);
    if (!font)
        throw com::ComError(E_POINTER);
    // Font properties take any value the host gives; their results are
    // not needed to go on.
    (void)font->put_Name(SuperString(textAttributeOr(feature, "geodb_font_name", "Arial")).bstr());
    auto flag = [&](const char* name) {
        return feature.hasAttribute(name) && isTrueText(textAttributeOr(feature, name)) ? TRUE : FALSE;
    };
    (void)font->put_Italic(flag("geodb_font_italic"));
    (void)font->put_Underline(flag("geodb_font_underline"));
    (void)font->put_Strikethrough(flag("geodb_font_strikethrough"));
    // The defaults are stored first because the results of the two reads are ignored; a read that
    // finds nothing is relied on to leave them alone.
    int16_t weight = kNormalWeight, charset = 0;
    feature.getAttributeInt16("geodb_font_weight", weight);
    feature.getAttributeInt16("geodb_font_charset", charset);
    (void)font->put_Weight(weight);
    (void)font->put_Charset(charset);
    // Bold comes after the weight, which it would otherwise be undone by.
    if (flag("geodb_font_bold"))
        (void)font->put_Bold(TRUE);
    return 0;
}

double GeodbTextSymbolBuilder::textSymbolSize(IORXFeature& feature, const std::u16string& text) const
{
    // NaN marks "no size found" and passes the zero test below, since NaN compares unequal to
    // everything. The caller can thus tell a missing size from a zero one.
    double size = std::numeric_limits<double>::quiet_NaN();
    bool mapUnits = false;
    IORXGeometry* geometry = feature.getGeometry();
    const auto* hostText = geometry ? static_cast<const IORXText*>(geometry->castTo(kORXText)) : nullptr;
    // An explicit point size wins over the host geometry and needs no conversion, so mapUnits
    // stays false and the branch is empty.
    if (feature.getAttributeReal64("geodb_font_point_size", size)) {
    } else if (hostText) {
        size = hostText->getHeight();
        mapUnits = true;
        // A host text of zero height may still carry its size in this attribute, which is taken as
        // points and so skips the scaling.
        if (size == 0.0 && feature.getAttributeReal64("geodb_font_size", size))
            mapUnits = false;
    } else {
        mapUnits = feature.getAttributeReal64("geodb_text_size", size) != 0;
    }
    if (size == 0.0)
        return kDefaultPoints;
    if (!mapUnits || std::isnan(size))
        return size;
    // A size in map units covers the whole text block, so it is shared among the lines. With
    // height 6, 4 points per map unit and the text "a\nb", the count is 2 and the result 6 * 4 / 2
    // = 12 points. Starting from 1 keeps the divisor above zero for empty text.
    const double lines = 1.0 + static_cast<double>(std::count(text.begin(), text.end(), u'\n'));
    return size * pointsPerMapUnit_ / lines;
}

// Stops at the first checked property that fails, leaving the caller's pointer on a partly filled
// symbol, so the symbol is complete only when 0 is returned.
uint32_t GeodbTextSymbolBuilder::buildTextSymbol(IORXFeature& feature, const std::u16string& text,
                                                 com::Ptr<ITextSymbol>& symbol)
{
    symbol = makeEsriObject<ITextSymbol>(CLSID_TextSymbol);
    if (!symbol)
        throw com::ComError(E_POINTER);
    com::Ptr<IFont> font;
    if (buildFont(feature, font))
        return 1;
    if (HRESULT hr = symbol->put_Font(font); FAILED(hr))
        return report_("Font", "ITextSymbol", hr);
    com::Ptr<IColor> color;
    if (buildFeatureColor(feature, color))
        return 1;
    if (HRESULT hr = symbol->put_Color(color); FAILED(hr))
        return report_("Color", "ITextSymbol", hr);
    com::Ptr<ISimpleTextSymbol> simple(symbol);
    com::Ptr<IFormattedTextSymbol> formatted(symbol);
    // Both further interfaces are needed below, so a missing one throws before anything is set
    // through them.
    if (!simple || !formatted)
        throw com::ComError(E_POINTER);
    const VARIANT_BOOL backwards =
        rightToLeft(textAttributeOr(feature, "geodb_right_to_left", "false")) ? VARIANT_TRUE : VARIANT_FALSE;
    if (HRESULT hr = simple->put_RightToLeft(backwards); FAILED(hr))
        return report_("RightToLeft", "ITextSymbol", hr);
    // The default matches "left" because case is ignored, so a missing attribute gives code 0
    // silently while a misspelt one gives the same code with a warning.
    if (HRESULT hr = symbol->put_HorizontalAlignment(
            horizontalAlignment(textAttributeOr(feature, "geodb_h_align", "LEFT")));
        FAILED(hr))
        return report_("HorizontalAlignment", "ITextSymbol", hr);
    if (HRESULT hr = symbol->put_VerticalAlignment(
            verticalAlignment(textAttributeOr(feature, "geodb_v_align", "BOTTOM")));
        FAILED(hr))
        return report_("VerticalAlignment", "ITextSymbol", hr);
    int32_t breakCharacter = kDefaultBreakCharacter;
    feature.getAttributeInt32("geodb_text_break_char", breakCharacter);
    if (HRESULT hr = simple->put_BreakCharacter(breakCharacter); FAILED(hr))
        return report_("BreakCharacter", "ISimpleTextSymbol", hr);
    const std::string clip = textAttributeOr(feature, "geodb_text_clip", "NO");
    // Accepts fewer words than isTrueText: "1", "T" and "Y" leave clipping off.
    if (HRESULT hr =
            simple->put_Clip(sameWord(clip, "YES") || sameWord(clip, "true") ? VARIANT_TRUE : VARIANT_FALSE);
        FAILED(hr))
        return report_("Clip", "ISimpleTextSymbol", hr);
    double x = 0.0, y = 0.0;
    feature.getAttributeReal64("geodb_text_x_offset", x);
    feature.getAttributeReal64("geodb_text_y_offset", y);
    if (HRESULT hr = simple->put_XOffset(x); FAILED(hr))
        return report_("XOffset", "ISimpleTextSymbol", hr);
    if (HRESULT hr = simple->put_YOffset(y); FAILED(hr))
        return report_("YOffset", "ISimpleTextSymbol", hr);
    const double size = textSymbolSize(feature, text);
    // Only here does a missing size become 10 points; textSymbolSize itself passes the NaN on to
    // its callers.
    if (HRESULT hr = symbol->put_Size(std::isnan(size) ? kDefaultPoints : size); FAILED(hr))
        return report_("Size", "ITextSymbol", hr);
    // These hold the values used when the attributes are absent, so they must be set before the
    // reads, whose results are not checked.
    double leading = 0.0, characterSpacing = 0.0, characterWidth = kNaturalWidth,
           wordSpacing = kNaturalWordSpacing, flipAngle = 0.0;
    feature.getAttributeReal64("geodb_text_line_spacing", leading);
    if (HRESULT hr = formatted->put_Leading(leading); FAILED(hr))
        return report_("Leading", "IFormattedTextSymbol", hr);
    feature.getAttributeReal64("geodb_text_char_spacing", characterSpacing);
    feature.getAttributeReal64("geodb_text_character_width", characterWidth);
    feature.getAttributeReal64("geodb_text_word_spacing", wordSpacing);
    feature.getAttributeReal64("geodb_text_flip_angle", flipAngle);
    // Spacing and flip take any value the host gives.
    (void)formatted->put_CharacterSpacing(characterSpacing);
    (void)formatted->put_CharacterWidth(characterWidth);
    (void)formatted->put_WordSpacing(wordSpacing);
    (void)formatted->put_FlipAngle(flipAngle);
    return 0;
}
