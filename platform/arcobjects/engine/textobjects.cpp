// Text symbols, text elements, the annotation class extension and the
// annotation feature.
#include "arcobjects/engine/annotationobjects.h"
#include "arcobjects/engine/recordvalues.h"
#include "arcobjects/engine/annoclassobjects.h"

#include "arcobjects/dataset.h"
#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/fieldvalue.h"
#include "arcobjects/engine/geometry/shapecodec.h"
#include "arcobjects/engine/outparams.h"
#include "arcobjects/engine/textpathobjects.h"
#include "arcobjects/geometryfactory.h"
#include "com/apartment.h"
#include "com/bstr.h"

#include <algorithm>
#include <cmath>

namespace aoengine {

namespace {

using json = nlohmann::json;

// Implements text symbols, text elements and annotation features around JSON records. Symbols and
// elements turn into records and back through record, load and fromRecord, and cloning, comparing
// and storing in a feature all go through that form. An element keeps its symbol as a record, so
// an override loads it into a temporary symbol, edits that and writes the record back. Symbols
// measure text in points; the display transformation, which the class extension makes from its
// reference scale and map units, turns points into map units. The extension's Init sets the owner
// to which UpdateProperties later writes.
constexpr double kMetresPerPoint = 0.0254 / 72.0;
// measureLines multiplies the font size by this and divides it out of every measure again, so both
// places must keep using the same factor.
constexpr double kMeasureScale = 100.0;  // fonts measured a hundred times larger, for sub-pixel widths
// measureUnits takes this one length for a geographic unit at every latitude, so text sizes in
// such classes are approximate.
constexpr double kGeographicMetresPerUnit = 111000.0;
constexpr double kEmptyLineWidth = 1.0;  // points

// Callers name T themselves, so the type of the out pointer decides and the member is converted to
// it.
template <class T>
HRESULT getValue(const T& member, T* out)
{
    AOE_CHECK_OUT(out);
    *out = member;
    return S_OK;
}

// Splits a text into its lines at line feeds.
std::vector<std::u16string> linesOf(std::u16string_view text)
{
    // Starting with one line means that even an empty text yields one. GetTextSize depends on this
    // when it takes the widest line and counts the gaps as lines less one.
    std::vector<std::u16string> lines(1);
    for (char16_t c : text) {
        // A line feed at the end opens an empty last line, and carriage returns are dropped
        // wherever they stand: "a\r\nb\n" gives "a", "b" and an empty line.
        if (c == u'\n')
            lines.emplace_back();
        else if (c != u'\r')
            lines.back() += c;
    }
    return lines;
}

// The text without its formatting tags, entities decoded.
std::u16string withoutTags(std::u16string_view text)
{
    std::u16string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'<') {
            // Everything up to the next closing bracket counts as a tag, whatever it holds: "1 < 2
            // > 0" loses the "< 2 >". An opening bracket with no closing one after it stays in the
            // text.
            const size_t close = text.find(u'>', i);
            if (close != std::u16string_view::npos) {
                // i is left on the closing bracket, and the loop's own increment steps past it.
                i = close;
                continue;
            }
        }
        if (text[i] == u'&') {
            // The match is exact and case-sensitive. An ampersand that starts none of these
            // entities is kept as it is, with what follows it.
            const std::pair<std::u16string_view, char16_t> entities[] = {
                {u"&amp;", u'&'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&quot;", u'"'}, {u"&apos;", u'\''}};
            bool decoded = false;
            for (const auto& [entity, character] : entities)
                if (text.substr(i, entity.size()) == entity) {
                    plain += character;
                    // Moves to the entity's last character, so that the decoded character is not
                    // looked at again: "&amp;lt;" becomes "&lt;" and not "<".
                    i += entity.size() - 1;
                    decoded = true;
                    break;
                }
            if (decoded)
                continue;
        }
        plain += text[i];
    }
    return plain;
}

}  // namespace

// Clones of records: the copy is made from the record, and assigning takes
// the other object's record.
template <class T>
HRESULT cloneOf(T& self, IClone** copy)
{
    AOE_CHECK_OUT(copy);
    // The copy shares nothing with self, because it is built from the record's values alone. What
    // record() leaves out is therefore lost in a clone.
    com::Ptr<IUnknown> made = objectFromRecord(self.record());
    // QueryInterface takes the caller's reference before made releases its own at the end of the
    // function.
    return made ? made->QueryInterface(IID_IClone, reinterpret_cast<void**>(copy)) : E_FAIL;
}

// Two objects are equal when their whole records are, so a difference in one stored value, even
// one that does not show in the drawing, makes them unequal. A null other gives VARIANT_FALSE and
// no error.
HRESULT equalRecords(IAnnotationRecord& self, IClone* other, VARIANT_BOOL* equal)
{
    AOE_CHECK_OUT(equal);
    *equal = other && recordOf(other) == self.record() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT TextSymbol::Clone(IClone** copy)
{
    COM_FAULT_POINT("IClone::Clone");
    return cloneOf(*this, copy);
}

HRESULT TextSymbol::Assign(IClone* source)
{
    const json record = recordOf(source);
    // The null test has to come first, because value() throws on a JSON value that is not an
    // object. The kind keeps the record of an element, for example, from being loaded as a symbol.
    if (record.is_null() || record.value("kind", "") != "textSymbol")
        return fail(E_INVALIDARG, "Only a text symbol is assigned to a text symbol.", IID_IClone);
    load(record);
    return S_OK;
}

HRESULT TextSymbol::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    return equalRecords(*this, other, equal);
}

// Asks whether both are the same object, where IsEqual asks for the same values. The cast picks
// the IClone base, whose address can differ from those of the object's other interfaces.
HRESULT TextSymbol::IsIdentical(IClone* other, VARIANT_BOOL* identical)
{
    AOE_CHECK_OUT(identical);
    *identical = other == static_cast<IClone*>(this) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT TextElement::Clone(IClone** copy)
{
    COM_FAULT_POINT("IClone::Clone");
    return cloneOf(*this, copy);
}

HRESULT TextElement::Assign(IClone*)
{
    return fail(E_NOTIMPL, "Text elements are copied by cloning.", IID_IClone);
}

HRESULT TextElement::IsEqual(IClone* other, VARIANT_BOOL* equal)
{
    return equalRecords(*this, other, equal);
}

HRESULT TextElement::IsIdentical(IClone* other, VARIANT_BOOL* identical)
{
    AOE_CHECK_OUT(identical);
    *identical = other == static_cast<IClone*>(this) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// TextSymbol

HRESULT TextSymbol::get_Color(IColor** color)
{
    COM_FAULT_POINT("ITextSymbol::get_Color");
    AOE_CHECK_OUT(color);
    *color = nullptr;
    // A symbol without a colour answers S_OK with a null pointer, so callers must test the pointer
    // and not only the result.
    if (!rgb_)
        return S_OK;
    return com::make<RgbColor>(*rgb_)->QueryInterface(IID_IColor, reinterpret_cast<void**>(color));
}

HRESULT TextSymbol::put_Color(IColor* color)
{
    COM_FAULT_POINT("ITextSymbol::put_Color");
    // The old colour goes first, so both a null colour and one whose value cannot be read leave
    // the symbol without a colour.
    rgb_.reset();
    if (!color)
        return S_OK;
    LONG value = 0;
    if (HRESULT hr = color->get_RGB(&value); FAILED(hr))
        return hr;
    rgb_ = value;
    return S_OK;
}

HRESULT TextSymbol::get_Font(IFont** font)
{
    COM_FAULT_POINT("ITextSymbol::get_Font");
    AOE_CHECK_OUT(font);
    *font = nullptr;
    // As with the colour, no font is a success with a null pointer.
    if (font_.is_null())
        return S_OK;
    // A new font object is built from the record on each call. Changing it does not change the
    // symbol until it is handed to put_Font, which is how editFont works.
    com::Ptr<IFont> made;
    if (HRESULT hr =
            CoCreateInstance(CLSID_StdFont, nullptr, CLSCTX_ALL, IID_IFont, reinterpret_cast<void**>(&made));
        FAILED(hr))
        return hr;
    com::Bstr name(textOf(font_.at("name")));
    made->put_Name(name.get());
    // The record keeps the size as the raw integer of a CY, which counts ten-thousandths: 12
    // points are stored as 120000.
    made->put_Size(CY{recordValue<int64_t>(font_.at("size"))});
    made->put_Weight(recordValue<SHORT>(font_.at("weight")));
    made->put_Italic(recordValue<bool>(font_.at("italic")));
    made->put_Underline(recordValue<bool>(font_.at("underline")));
    made->put_Strikethrough(recordValue<bool>(font_.at("strikethrough")));
    made->put_Charset(recordValue<SHORT>(font_.at("charset")));
    *font = made.Detach();
    return S_OK;
}

HRESULT TextSymbol::put_Font(IFont* font)
{
    COM_FAULT_POINT("ITextSymbol::put_Font");
    // A null font clears the record; from then on the symbol's own size_ decides how text is
    // measured.
    font_ = nullptr;
    if (!font)
        return S_OK;
    com::Bstr name;
    CY size{};
    BOOL italic = FALSE, underline = FALSE, strikethrough = FALSE;
    SHORT weight = 0, charset = 0;
    font->get_Name(name.out());
    font->get_Size(&size);
    font->get_Italic(&italic);
    font->get_Underline(&underline);
    font->get_Strikethrough(&strikethrough);
    font->get_Weight(&weight);
    font->get_Charset(&charset);
    // The font is copied into plain values and no reference to it is kept. Bold has no key of its
    // own: it is carried by the weight, which put_Bold on a standard font changes. get_Font and
    // load expect each of these keys.
    font_ = json{{"name", unitsOf(name.view())},
                 {"size", size.int64},
                 {"italic", italic != FALSE},
                 {"underline", underline != FALSE},
                 {"strikethrough", strikethrough != FALSE},
                 {"weight", weight},
                 {"charset", charset}};
    return S_OK;
}

// Makes the getter and the setter of a property that is just one member. The interface name
// appears only in the fault point text.
#define SYMBOL_VALUE(Interface, Name, Type, member)                                                          \
    HRESULT TextSymbol::get_##Name(Type* value)                                                              \
    {                                                                                                        \
        COM_FAULT_POINT(#Interface "::get_" #Name);                                                          \
        return getValue<Type>(member, value);                                                                \
    }                                                                                                        \
    HRESULT TextSymbol::put_##Name(Type value)                                                               \
    {                                                                                                        \
        COM_FAULT_POINT(#Interface "::put_" #Name);                                                          \
        member = value;                                                                                      \
        return S_OK;                                                                                         \
    }

// The setters keep values as given, without a range check. The two alignments are clamped where
// they are used, in LineLayout and textBox.
SYMBOL_VALUE(ITextSymbol, Size, double, size_)
SYMBOL_VALUE(ITextSymbol, Angle, double, angle_)
SYMBOL_VALUE(ITextSymbol, HorizontalAlignment, LONG, horizontal_)
SYMBOL_VALUE(ITextSymbol, VerticalAlignment, LONG, vertical_)
SYMBOL_VALUE(ISimpleTextSymbol, BreakCharacter, LONG, breakCharacter_)
SYMBOL_VALUE(ISimpleTextSymbol, XOffset, double, xOffset_)
SYMBOL_VALUE(ISimpleTextSymbol, YOffset, double, yOffset_)
SYMBOL_VALUE(IFormattedTextSymbol, Leading, double, leading_)
SYMBOL_VALUE(IFormattedTextSymbol, CharacterSpacing, double, characterSpacing_)
SYMBOL_VALUE(IFormattedTextSymbol, CharacterWidth, double, characterWidth_)
SYMBOL_VALUE(IFormattedTextSymbol, WordSpacing, double, wordSpacing_)
SYMBOL_VALUE(IFormattedTextSymbol, FlipAngle, double, flipAngle_)
#undef SYMBOL_VALUE

HRESULT TextSymbol::get_Clip(VARIANT_BOOL* clip)
{
    COM_FAULT_POINT("ISimpleTextSymbol::get_Clip");
    AOE_CHECK_OUT(clip);
    *clip = clip_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT TextSymbol::put_Clip(VARIANT_BOOL clip)
{
    COM_FAULT_POINT("ISimpleTextSymbol::put_Clip");
    // A VARIANT_BOOL other than zero counts as true, so a caller passing 1 instead of
    // VARIANT_TRUE, which is -1, is understood.
    clip_ = clip != VARIANT_FALSE;
    return S_OK;
}

HRESULT TextSymbol::get_RightToLeft(VARIANT_BOOL* rightToLeft)
{
    COM_FAULT_POINT("ISimpleTextSymbol::get_RightToLeft");
    AOE_CHECK_OUT(rightToLeft);
    *rightToLeft = rightToLeft_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT TextSymbol::put_RightToLeft(VARIANT_BOOL rightToLeft)
{
    COM_FAULT_POINT("ISimpleTextSymbol::put_RightToLeft");
    rightToLeft_ = rightToLeft != VARIANT_FALSE;
    return S_OK;
}

HRESULT TextSymbol::get_Text(BSTR* text)
{
    COM_FAULT_POINT("ITextSymbol::get_Text");
    return copyText(text_, text);
}

HRESULT TextSymbol::put_Text(BSTR text)
{
    COM_FAULT_POINT("ITextSymbol::put_Text");
    // The text is kept with its formatting tags; measureLines strips them each time it measures.
    text_ = std::u16string(com::bstrView(text));
    return S_OK;
}

// The symbol draws along the element's geometry; it keeps no path of its own.
HRESULT TextSymbol::get_TextPath(ITextPath** path)
{
    COM_FAULT_POINT("ISimpleTextSymbol::get_TextPath");
    AOE_CHECK_OUT(path);
    *path = nullptr;
    return S_OK;
}

HRESULT TextSymbol::put_TextPath(ITextPath*)
{
    return fail(E_NOTIMPL, "Text symbols draw along their element's geometry.", IID_ISimpleTextSymbol);
}

HRESULT TextSymbol::get_Background(ITextBackground** background)
{
    COM_FAULT_POINT("IFormattedTextSymbol::get_Background");
    AOE_CHECK_OUT(background);
    *background = nullptr;
    if (background_.is_null())
        return S_OK;
    // The caller gets an object rebuilt from the record, so changes to it must be put back with
    // put_Background, as put_AnchorPoint does. A record from which no object can be made reads as
    // no background, with S_OK.
    com::Ptr<IUnknown> object = objectFromRecord(background_);
    return object ? object->QueryInterface(IID_ITextBackground, reinterpret_cast<void**>(background)) : S_OK;
}

HRESULT TextSymbol::put_Background(ITextBackground* background)
{
    COM_FAULT_POINT("IFormattedTextSymbol::put_Background");
    // Only the background's record is kept, so later changes to the passed object do not reach the
    // symbol.
    background_ = recordOf(background);
    return S_OK;
}

HRESULT TextSymbol::TextWithoutTags(BSTR text, BSTR* plain)
{
    COM_FAULT_POINT("ITextFormatting::TextWithoutTags");
    return copyText(withoutTags(com::bstrView(text)), plain);
}

// Measures each line of a text in the symbol's font: the widths of the
// lines and the height and leading of one line, in points.
HRESULT TextSymbol::measureLines(HDC context, std::u16string_view text, LineMeasures& measures)
{
    // A zero here means that the context cannot be used; the test also keeps the division by dpi
    // below from failing.
    const int dpi = GetDeviceCaps(context, LOGPIXELSY);
    if (dpi == 0)
        return fail(E_INVALIDARG, "Text is measured on a device context.", IID_ITextEnvelope);
    // The font's size wins over size_ when there is a font. That is why TextElement::put_Size must
    // write both.
    const double points =
        font_.is_null() ? size_ : static_cast<double>(recordValue<int64_t>(font_.at("size"))) / 10000.0;
    LOGFONTW description;
    // A negative height asks Windows for the height of the characters themselves, without the
    // internal leading that a positive height would include.
    description.lfHeight = -win::emPixelsOfPoints(points * kMeasureScale);
    description.lfWeight = font_.is_null() ? FW_NORMAL : recordValue<LONG>(font_.at("weight"));
    description.lfItalic = !font_.is_null() && recordValue<bool>(font_.at("italic")) ? 1 : 0;
    HFONT font = CreateFontIndirectW(&description);
    if (!font)
        return fail(E_FAIL, "The font cannot be made.", IID_ITextEnvelope);
    // From here on, errors are collected in hr instead of returned, because the context must get
    // its previous font back and the new font must be deleted on every path.
    HGDIOBJ previous = SelectObject(context, font);
    HRESULT hr =
        previous ? S_OK : fail(E_INVALIDARG, "Text is measured on a memory context.", IID_ITextEnvelope);
    TEXTMETRICW metrics;
    if (SUCCEEDED(hr) && !GetTextMetricsW(context, &metrics))
        hr = fail(E_FAIL, "The font cannot be measured.", IID_ITextEnvelope);
    const double pointsPerPixel = 72.0 / dpi / kMeasureScale;
    measures.widths.clear();
    // Tags are removed before the text is split, so a line feed inside a tag does not start a new
    // line.
    for (const std::u16string& line : linesOf(withoutTags(text))) {
        SIZE size{};
        if (SUCCEEDED(hr) &&
            !GetTextExtentPoint32W(context, line.data(), static_cast<int>(line.size()), &size))
            hr = fail(E_FAIL, "The text cannot be measured.", IID_ITextEnvelope);
        measures.widths.push_back(size.cx * pointsPerPixel);
    }
    // The order matters: a font cannot be deleted while it is selected into a context, so the old
    // one goes back first.
    if (previous)
        SelectObject(context, previous);
    DeleteObject(font);
    if (FAILED(hr))
        return hr;
    // metrics is filled only when every step before succeeded, so it is read after the check of
    // hr.
    measures.lineHeight = metrics.tmHeight * pointsPerPixel;
    measures.externalLeading = metrics.tmExternalLeading * pointsPerPixel;
    return S_OK;
}

// The lines stack downwards from the anchor, one line height, the font's
// external leading and the symbol's leading apart, each placed across the
// anchor by the horizontal alignment and turned by the symbol's angle.
HRESULT TextSymbol::LineLayout(HDC context, IDisplayTransformation* transformation, IGeometry* anchor,
                               VARIANT* lines)
{
    COM_FAULT_POINT("ITextFormatting::LineLayout");
    AOE_CHECK_OUT(lines);
    // The result is made an empty variant before anything can fail, so the caller can clear it on
    // error as well.
    VariantInit(lines);
    com::Ptr<IPoint> at(anchor);
    if (!transformation || !at)
        return fail(E_POINTER, "A line layout needs a transformation and an anchor point.",
                    IID_ITextFormatting);
    LineMeasures measures;
    // Lays out the symbol's own text_, while GetTextSize measures the text passed to it.
    if (HRESULT hr = measureLines(context, text_, measures); FAILED(hr))
        return hr;
    double x = 0.0, y = 0.0;
    at->QueryCoords(&x, &y);
    // The share of a line's width that lies left of the anchor, indexed by horizontal alignment.
    // Values 0 and 3 both start the line at the anchor, 1 centres it and 2 ends it there. The
    // clamp keeps an alignment outside 0 to 3 within the array.
    const double across[] = {0.0, 0.5, 1.0, 0.0};
    const double share = across[std::clamp<LONG>(horizontal_, 0, 3)];
    const double step = measures.lineHeight + measures.externalLeading + leading_;
    const double radians = angle_ * 3.14159265358979323846 / 180.0;
    // The symbol's angle is in degrees and counts counterclockwise, with y pointing up.
    const double c = std::cos(radians), s = std::sin(radians);
    // Each line takes four doubles: x and y of the start of its baseline, then x and y of its end.
    // Two lines make an array of eight.
    SAFEARRAY* array = SafeArrayCreateVector(VT_R8, 0, static_cast<ULONG>(4 * measures.widths.size()));
    if (!array)
        return fail(E_OUTOFMEMORY, "The line layout cannot be made.", IID_ITextFormatting);
    double* values = nullptr;
    SafeArrayAccessData(array, reinterpret_cast<void**>(&values));
    for (size_t i = 0; i < measures.widths.size(); ++i) {
        // An empty line keeps a baseline of one point, so that it has a direction.
        const double width = std::max(measures.widths[i], kEmptyLineWidth);
        const double ends[2][2] = {{-width * share, -step * static_cast<double>(i)},
                                   {width - width * share, -step * static_cast<double>(i)}};
        for (int end = 0; end < 2; ++end) {
            double dx = 0.0, dy = 0.0;
            // Points become map units first and are then turned about the anchor. The scale is the
            // same in both directions, so this order does not distort the text.
            transformation->FromPoints(ends[end][0], &dx);
            transformation->FromPoints(ends[end][1], &dy);
            values[4 * i + 2 * end] = x + dx * c - dy * s;
            values[4 * i + 2 * end + 1] = y + dx * s + dy * c;
        }
    }
    // The data pointer must not be used after this; the array then passes to the variant, and the
    // caller frees it.
    SafeArrayUnaccessData(array);
    lines->vt = VT_ARRAY | VT_R8;
    lines->parray = array;
    return S_OK;
}

HRESULT TextSymbol::GetTextSize(HDC context, IDisplayTransformation*, BSTR text, double* width,
                                double* height)
{
    COM_FAULT_POINT("ITextEnvelope::GetTextSize");
    AOE_CHECK_OUT(width);
    AOE_CHECK_OUT(height);
    *width = *height = 0.0;
    LineMeasures measures;
    if (HRESULT hr = measureLines(context, com::bstrView(text), measures); FAILED(hr))
        return hr;
    // There is at least one line, so the widest exists and the gaps number count less one. Three
    // lines of height 12 with external leading 1 and leading 2 are 36 + 3 * 2 = 42 points high.
    const auto count = static_cast<double>(measures.widths.size());
    *width = *std::max_element(measures.widths.begin(), measures.widths.end());
    *height = measures.lineHeight * count + (measures.externalLeading + leading_) * (count - 1);
    return S_OK;
}

// Computes the four turned corners of the symbol's text in map units, as x and y pairs
// counterclockwise from the lower left. The margins are in points, in the order left, top, right,
// bottom.
HRESULT TextSymbol::textBox(HDC context, IDisplayTransformation* transformation, IGeometry* geometry,
                            double margins[4], double corners[8])
{
    if (!transformation || !geometry)
        return fail(E_POINTER, "A text box needs a transformation and a geometry.", IID_ITextEnvelope);
    com::Bstr text(text_);
    double width = 0.0, height = 0.0;
    if (HRESULT hr = GetTextSize(context, transformation, text.get(), &width, &height); FAILED(hr))
        return hr;
    com::Ptr<IEnvelope> envelope;
    if (HRESULT hr = geometry->get_Envelope(&envelope); FAILED(hr))
        return hr;
    // The lower left corner of the geometry's envelope is the anchor. For a point that is the
    // point itself; for a line it need not lie on the line.
    double x = 0.0, y = 0.0;
    envelope->get_XMin(&x);
    envelope->get_YMin(&y);
    // Alignment places the box around the anchor; margins widen it.
    const double across[] = {0.0, 0.5, 1.0, 0.0};
    // The share of the height that lies below the anchor, since y points up: text aligned to the
    // top hangs entirely below it.
    const double up[] = {1.0, 0.5, 0.2, 0.0};  // top, center, baseline (one fifth of the height), bottom
    // Example with no margins: width 40, height 10, horizontal 1 and vertical 2 give left 20,
    // right 20, below 10 * 0.2 = 2 and above 8.
    const double left = width * across[std::clamp<LONG>(horizontal_, 0, 3)] + margins[0];
    const double right = width - width * across[std::clamp<LONG>(horizontal_, 0, 3)] + margins[2];
    const double below = height * up[std::clamp<LONG>(vertical_, 0, 3)] + margins[3];
    const double above = height - height * up[std::clamp<LONG>(vertical_, 0, 3)] + margins[1];
    double offsets[8] = {-left, -below, right, -below, right, above, -left, above};
    const double radians = angle_ * 3.14159265358979323846 / 180.0;
    const double c = std::cos(radians), s = std::sin(radians);
    for (int i = 0; i < 4; ++i) {
        double dx = 0.0, dy = 0.0;
        // The symbol's offsets are added before turning, so they run along and across the text and
        // not along the map axes.
        transformation->FromPoints(offsets[2 * i] + xOffset_, &dx);
        transformation->FromPoints(offsets[2 * i + 1] + yOffset_, &dy);
        corners[2 * i] = x + dx * c - dy * s;
        corners[2 * i + 1] = y + dx * s + dy * c;
    }
    return S_OK;
}

HRESULT TextSymbol::QueryTextEnvelope(HDC context, IDisplayTransformation* transformation,
                                      IGeometry* geometry, IEnvelope* envelope)
{
    COM_FAULT_POINT("ITextEnvelope::QueryTextEnvelope");
    if (!envelope)
        return fail(E_POINTER, "An envelope to fill is needed.", IID_ITextEnvelope);
    // The envelope covers the text alone: the background's margins count only in QueryBoundary.
    double margins[4] = {0.0, 0.0, 0.0, 0.0};
    double corners[8];
    if (HRESULT hr = textBox(context, transformation, geometry, margins, corners); FAILED(hr))
        return hr;
    // For turned text no fixed corner is the lowest or the leftmost, so all four are compared.
    double xmin = corners[0], xmax = corners[0], ymin = corners[1], ymax = corners[1];
    for (int i = 1; i < 4; ++i) {
        xmin = std::min(xmin, corners[2 * i]);
        xmax = std::max(xmax, corners[2 * i]);
        ymin = std::min(ymin, corners[2 * i + 1]);
        ymax = std::max(ymax, corners[2 * i + 1]);
    }
    return envelope->PutCoords(xmin, ymin, xmax, ymax);
}

HRESULT TextSymbol::QueryBoundary(HDC context, IDisplayTransformation* transformation, IGeometry* geometry,
                                  IPolygon* boundary)
{
    COM_FAULT_POINT("ISymbol::QueryBoundary");
    if (!boundary)
        return fail(E_POINTER, "A polygon to fill is needed.", IID_ISymbol);
    double margins[4] = {0.0, 0.0, 0.0, 0.0};
    // Margins are read only from a background record of type 1. The default of -1 lets a record
    // without a type pass through with zero margins.
    if (!background_.is_null() && background_.value("type", -1) == 1)
        for (int i = 0; i < 4; ++i)
            margins[i] = recordValue<double>(background_.at("margins").at(i));
    double corners[8];
    if (HRESULT hr = textBox(context, transformation, geometry, margins, corners); FAILED(hr))
        return hr;
    com::Ptr<IPointCollection> points(boundary);
    // Five points are added for four corners: i % 4 repeats the first one at the end, which closes
    // the ring.
    for (int i = 0; i <= 4; ++i) {
        com::Ptr<IPoint> corner;
        if (HRESULT hr = CoCreateInstance(CLSID_Point, nullptr, CLSCTX_ALL, IID_IPoint,
                                          reinterpret_cast<void**>(&corner));
            FAILED(hr))
            return hr;
        corner->PutCoords(corners[2 * (i % 4)], corners[2 * (i % 4) + 1]);
        if (HRESULT hr = points->AddPoint(corner, nullptr, nullptr); FAILED(hr))
            return hr;
    }
    return S_OK;
}

// This is all that clones, comparisons and stored elements know of a symbol. A new member has to
// be added both here and in load, or it is lost on the first round trip.
json TextSymbol::record()
{
    return json{{"kind", "textSymbol"},
                {"font", font_},
                {"rgb", rgb_ ? json(*rgb_) : json(nullptr)},
                {"size", size_},
                {"angle", angle_},
                {"horizontal", horizontal_},
                {"vertical", vertical_},
                {"text", unitsOf(text_)},
                {"breakCharacter", breakCharacter_},
                {"clip", clip_},
                {"xOffset", xOffset_},
                {"yOffset", yOffset_},
                {"rightToLeft", rightToLeft_},
                {"leading", leading_},
                {"characterSpacing", characterSpacing_},
                {"characterWidth", characterWidth_},
                {"wordSpacing", wordSpacing_},
                {"flipAngle", flipAngle_},
                {"background", background_}};
}

// The single way from a stored record to a live symbol. Each call makes a new object, so two
// symbols from one record change independently.
com::Ptr<ITextSymbol> TextSymbol::fromRecord(const json& record)
{
    auto symbol = com::make<TextSymbol>();
    symbol->load(record);
    return com::Ptr<ITextSymbol>(static_cast<ITextSymbol*>(symbol));
}

void TextSymbol::load(const json& record)
{
    // at() throws on a missing key, so a record must carry every key read here; a key added to
    // record() makes records stored without it unreadable unless it is read with a default.
    font_ = record.at("font");
    if (!font_.is_null()) {
        // Read when the font is asked for: checked now.
        (void)textOf(font_.at("name"));
        (void)recordValue<int64_t>(font_.at("size"));
        (void)recordValue<SHORT>(font_.at("weight"));
        (void)recordValue<SHORT>(font_.at("charset"));
        for (const char* flag : {"italic", "underline", "strikethrough"})
            (void)recordValue<bool>(font_.at(flag));
    }
    // A null stands for no colour, which is not the same as black, stored as 0.
    rgb_ =
        record.at("rgb").is_null() ? std::nullopt : std::optional<LONG>(recordValue<LONG>(record.at("rgb")));
    size_ = recordValue<double>(record.at("size"));
    angle_ = recordValue<double>(record.at("angle"));
    horizontal_ = recordValue<LONG>(record.at("horizontal"));
    vertical_ = recordValue<LONG>(record.at("vertical"));
    text_ = textOf(record.at("text"));
    breakCharacter_ = recordValue<LONG>(record.at("breakCharacter"));
    clip_ = recordValue<bool>(record.at("clip"));
    xOffset_ = recordValue<double>(record.at("xOffset"));
    yOffset_ = recordValue<double>(record.at("yOffset"));
    rightToLeft_ = recordValue<bool>(record.at("rightToLeft"));
    leading_ = recordValue<double>(record.at("leading"));
    characterSpacing_ = recordValue<double>(record.at("characterSpacing"));
    characterWidth_ = recordValue<double>(record.at("characterWidth"));
    wordSpacing_ = recordValue<double>(record.at("wordSpacing"));
    flipAngle_ = recordValue<double>(record.at("flipAngle"));
    background_ = record.at("background");
}

// TextElement

HRESULT TextElement::get_Geometry(IGeometry** geometry)
{
    COM_FAULT_POINT("IElement::get_Geometry");
    // geometry_ holds the encoded form, so the caller gets a decoded object. Changes to it reach
    // the element only through put_Geometry, as in Rotate.
    return decodeGeometry(geometry_, geometry);
}

HRESULT TextElement::put_Geometry(IGeometry* geometry)
{
    COM_FAULT_POINT("IElement::put_Geometry");
    return encodeGeometry(geometry, geometry_);
}

HRESULT TextElement::get_Text(BSTR* text)
{
    COM_FAULT_POINT("ITextElement::get_Text");
    return copyText(text_, text);
}

HRESULT TextElement::put_Text(BSTR text)
{
    COM_FAULT_POINT("ITextElement::put_Text");
    text_ = std::u16string(com::bstrView(text));
    return S_OK;
}

HRESULT TextElement::get_Symbol(ITextSymbol** symbol)
{
    COM_FAULT_POINT("ITextElement::get_Symbol");
    AOE_CHECK_OUT(symbol);
    *symbol = nullptr;
    if (symbol_.is_null())
        return S_OK;
    // The symbol is rebuilt from the record on each call; a caller who edits it must put it back
    // with put_Symbol.
    com::Ptr<ITextSymbol> copy = TextSymbol::fromRecord(symbol_);
    // The symbol draws the element's text.
    com::Bstr text(text_);
    // The text stored in the symbol's record is replaced by the element's in the copy alone;
    // symbol_ itself stays as it was.
    copy->put_Text(text.get());
    *symbol = copy.Detach();
    return S_OK;
}

HRESULT TextElement::put_Symbol(ITextSymbol* symbol)
{
    COM_FAULT_POINT("ITextElement::put_Symbol");
    symbol_ = recordOf(symbol);
    // A null symbol takes the element's symbol away. A symbol that has no record is refused, since
    // the element could not keep it.
    if (symbol && symbol_.is_null())
        return fail(E_INVALIDARG, "The symbol is not one of this engine's text symbols.", IID_ITextElement);
    if (!symbol_.is_null() && !symbol_.at("font").is_null())
        size_ = static_cast<double>(recordValue<int64_t>(symbol_.at("font").at("size"))) / 10000.0;
    if (!symbol_.is_null())
        size_ = recordValue<double>(symbol_.at("size"));
    return S_OK;
}

HRESULT TextElement::get_ScaleText(VARIANT_BOOL* scale)
{
    COM_FAULT_POINT("ITextElement::get_ScaleText");
    AOE_CHECK_OUT(scale);
    *scale = scaleText_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT TextElement::put_ScaleText(VARIANT_BOOL scale)
{
    COM_FAULT_POINT("ITextElement::put_ScaleText");
    // Kept and written to the record, but no measuring in this code depends on it.
    scaleText_ = scale != VARIANT_FALSE;
    return S_OK;
}

HRESULT TextElement::get_SymbolID(LONG* id)
{
    COM_FAULT_POINT("ISymbolCollectionElement::get_SymbolID");
    return getValue<LONG>(symbolId_, id);
}

HRESULT TextElement::put_SymbolID(LONG id)
{
    COM_FAULT_POINT("ISymbolCollectionElement::put_SymbolID");
    symbolId_ = id;
    return S_OK;
}

HRESULT TextElement::get_Size(double* points)
{
    COM_FAULT_POINT("ISymbolCollectionElement::get_Size");
    return getValue<double>(size_, points);
}

// The size overrides the size of the element's symbol and its font.
HRESULT TextElement::put_Size(double points)
{
    COM_FAULT_POINT("ISymbolCollectionElement::put_Size");
    size_ = points;
    if (!symbol_.is_null()) {
        symbol_["size"] = points;
        if (!symbol_.at("font").is_null())
            symbol_["font"]["size"] = static_cast<int64_t>(std::llround(points * 10000.0));
    }
    return S_OK;
}

// A new text path along the element's geometry.
HRESULT TextElement::get_TextPath(ITextPath** path)
{
    COM_FAULT_POINT("ISymbolCollectionElement::get_TextPath");
    AOE_CHECK_OUT(path);
    *path = nullptr;
    com::Ptr<IGeometry> geometry;
    if (HRESULT hr = get_Geometry(&geometry); FAILED(hr))
        return hr;
    auto made = com::make<TextPath>();
    // The path gets a geometry decoded for it alone, so editing the path leaves the element's
    // geometry as it is.
    made->putref_Geometry(geometry);
    return made->QueryInterface(IID_ITextPath, reinterpret_cast<void**>(path));
}

// A text drawn with a class symbol is turned by its element alone: the
// class symbol's angle is not the text's.
HRESULT TextElement::SharedSymbol(LONG id, ITextSymbol* symbol)
{
    COM_FAULT_POINT("ISymbolCollectionElement::SharedSymbol");
    // Runs first, so that a refused symbol leaves symbolId_ untouched. The angle is cleared
    // afterwards, because put_Symbol replaces the whole record.
    if (HRESULT hr = put_Symbol(symbol); FAILED(hr))
        return hr;
    if (!symbol_.is_null())
        symbol_["angle"] = 0.0;
    symbolId_ = id;
    return S_OK;
}

HRESULT TextElement::Rotate(IPoint* origin, double angle)
{
    COM_FAULT_POINT("ITransform2D::Rotate");
    // An infinite or NaN angle would spoil both the coordinates and the symbol's angle, so it is
    // stopped before either changes.
    if (!origin || !std::isfinite(angle))
        return fail(E_INVALIDARG, "The element cannot be turned about no point or by no angle.",
                    IID_ITransform2D);
    com::Ptr<IGeometry> geometry;
    if (HRESULT hr = get_Geometry(&geometry); FAILED(hr))
        return hr;
    // An element without a geometry has only its symbol turned.
    if (geometry) {
        com::Ptr<ITransform2D> turn;
        if (FAILED(geometry->QueryInterface(IID_ITransform2D, reinterpret_cast<void**>(&turn))) || !turn)
            return fail(E_NOINTERFACE, "The element's geometry cannot be turned.", IID_ITransform2D);
        if (HRESULT hr = turn->Rotate(origin, angle); FAILED(hr))
            return hr;
        // The turned object is a decoded copy, so it must be encoded again or the element would
        // keep its old position.
        if (HRESULT hr = encodeGeometry(geometry, geometry_); FAILED(hr))
            return hr;
    }
    // Rotate takes radians while the symbol counts degrees: turning by 1.5708 adds about 90 to the
    // angle. The sum is not brought back into 0 to 360.
    constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;
    // The symbol turns along with the geometry because a point has no direction of its own, so the
    // text would otherwise move but stay level.
    return editSymbol("ITransform2D::Rotate", [&](TextSymbol& symbol) {
        double degrees = 0.0;
        if (HRESULT hr = symbol.get_Angle(&degrees); FAILED(hr))
            return hr;
        return symbol.put_Angle(degrees + angle * kDegreesPerRadian);
    });
}

template <class Edit>
HRESULT TextElement::editSymbol(const char* faultPoint, Edit edit)
{
    COM_FAULT_POINT(faultPoint);
    // The edit works on a temporary symbol, and symbol_ is replaced only once it has succeeded, so
    // a failing edit changes nothing. An element without a symbol starts from a default one and
    // has a symbol of its own afterwards.
    auto symbol = com::make<TextSymbol>();
    if (!symbol_.is_null())
        symbol->load(symbol_);
    if (HRESULT hr = edit(*symbol); FAILED(hr))
        return hr;
    symbol_ = symbol->record();
    return S_OK;
}

// The font of a symbol without one is Arial at the symbol's size.
HRESULT TextElement::editFont(const char* key, json value)
{
    // Goes through a live font object rather than the record's keys, so that the font itself works
    // out the weight that goes with bold.
    return editSymbol(("ISymbolCollectionElement::put_" + std::string(key)).c_str(), [&](TextSymbol& symbol) {
        com::Ptr<IFont> font;
        if (HRESULT hr = symbol.get_Font(&font); FAILED(hr))
            return hr;
        if (!font) {
            if (HRESULT hr = CoCreateInstance(CLSID_StdFont, nullptr, CLSCTX_ALL, IID_IFont,
                                              reinterpret_cast<void**>(&font));
                FAILED(hr))
                return hr;
            // Used only if the symbol's size cannot be read. The new font takes over the symbol's
            // size, because measureLines prefers the font's size as soon as there is a font.
            double size = 10.0;
            symbol.get_Size(&size);
            font->put_Size(CY{static_cast<int64_t>(size * 10000.0)});
        }
        // The key both names the fault point and picks the setter. Any key other than the three
        // tested is treated as bold.
        const std::string which(key);
        if (which == "FontName")
            font->put_Name(com::Bstr(textOf(value)).get());
        else if (which == "Italic")
            font->put_Italic(recordValue<bool>(value) ? TRUE : FALSE);
        else if (which == "Underline")
            font->put_Underline(recordValue<bool>(value) ? TRUE : FALSE);
        else
            font->put_Bold(recordValue<bool>(value) ? TRUE : FALSE);
        // get_Font gave a copy, so the changed font has to be stored again.
        return symbol.put_Font(font);
    });
}

HRESULT TextElement::put_FontName(BSTR name)
{
    return editFont("FontName", unitsOf(com::bstrView(name)));
}

HRESULT TextElement::put_Italic(VARIANT_BOOL italic)
{
    return editFont("Italic", italic != VARIANT_FALSE);
}

HRESULT TextElement::put_Underline(VARIANT_BOOL underline)
{
    return editFont("Underline", underline != VARIANT_FALSE);
}

HRESULT TextElement::put_Bold(VARIANT_BOOL bold)
{
    return editFont("Bold", bold != VARIANT_FALSE);
}

HRESULT TextElement::put_Color(IColor* color)
{
    return editSymbol("ISymbolCollectionElement::put_Color",
                      [&](TextSymbol& symbol) { return symbol.put_Color(color); });
}

// Each override sets one property on a temporary symbol through editSymbol, using the symbol's own
// setter of the same name.
#define ELEMENT_OVERRIDE(Name, Type)                                                                         \
    HRESULT TextElement::put_##Name(Type value)                                                              \
    {                                                                                                        \
        return editSymbol("ISymbolCollectionElement::put_" #Name,                                            \
                          [&](TextSymbol& symbol) { return symbol.put_##Name(value); });                     \
    }

// These change only the symbol's record. The id of the class symbol in symbolId_ stays, even
// though the symbol now differs from it.
ELEMENT_OVERRIDE(XOffset, double)
ELEMENT_OVERRIDE(YOffset, double)
ELEMENT_OVERRIDE(FlipAngle, double)
ELEMENT_OVERRIDE(HorizontalAlignment, LONG)
ELEMENT_OVERRIDE(VerticalAlignment, LONG)
ELEMENT_OVERRIDE(CharacterWidth, double)
ELEMENT_OVERRIDE(CharacterSpacing, double)
ELEMENT_OVERRIDE(WordSpacing, double)
ELEMENT_OVERRIDE(Leading, double)
#undef ELEMENT_OVERRIDE

HRESULT TextElement::putref_Background(ITextBackground* background)
{
    return editSymbol("ISymbolCollectionElement::putref_Background",
                      [&](TextSymbol& symbol) { return symbol.put_Background(background); });
}

// The anchor belongs to the callout the element's symbol draws, if any.
HRESULT TextElement::put_AnchorPoint(IPoint* anchor)
{
    return editSymbol("ISymbolCollectionElement::put_AnchorPoint", [&](TextSymbol& symbol) {
        com::Ptr<ITextBackground> background;
        // Without a background there is no callout to move, and the call succeeds without a
        // change.
        if (HRESULT hr = symbol.get_Background(&background); FAILED(hr) || !background)
            return hr;
        // A background that is not a callout has no anchor and is left as it is, again with
        // success.
        com::Ptr<ICallout> callout(background);
        if (!callout)
            return S_OK;
        if (HRESULT hr = callout->put_AnchorPoint(anchor); FAILED(hr))
            return hr;
        // The callout was built from the record, so the moved anchor must be written back into the
        // symbol.
        return symbol.put_Background(background);
    });
}

HRESULT TextElement::get_IsMultipart(VARIANT_BOOL* multipart)
{
    COM_FAULT_POINT("IMultiPartTextElement::get_IsMultipart");
    // An element without parts is not multipart; its own text and geometry do not count as a part.
    AOE_CHECK_OUT(multipart);
    *multipart = parts_.empty() ? VARIANT_FALSE : VARIANT_TRUE;
    return S_OK;
}

HRESULT TextElement::InsertPart(LONG index, BSTR text, IGeometry* geometry)
{
    COM_FAULT_POINT("IMultiPartTextElement::InsertPart");
    // An index equal to the number of parts is accepted and appends. DeletePart and QueryPart
    // refuse it, since no part stands there.
    if (index < 0 || static_cast<size_t>(index) > parts_.size())
        return fail(E_INVALIDARG, "The part index is out of range.", IID_IMultiPartTextElement);
    Part part{std::u16string(com::bstrView(text)), {}};
    // The geometry is encoded before the list is touched, so a failure here leaves the parts as
    // they were.
    if (HRESULT hr = encodeGeometry(geometry, part.geometry); FAILED(hr))
        return hr;
    parts_.insert(parts_.begin() + index, std::move(part));
    return S_OK;
}

HRESULT TextElement::DeletePart(LONG index)
{
    COM_FAULT_POINT("IMultiPartTextElement::DeletePart");
    if (index < 0 || static_cast<size_t>(index) >= parts_.size())
        return fail(E_INVALIDARG, "The part index is out of range.", IID_IMultiPartTextElement);
    // The parts behind the deleted one move down, so indexes a caller still holds shift by one.
    parts_.erase(parts_.begin() + index);
    return S_OK;
}

HRESULT TextElement::get_PartCount(LONG* count)
{
    COM_FAULT_POINT("IMultiPartTextElement::get_PartCount");
    return getValue<LONG>(static_cast<LONG>(parts_.size()), count);
}

HRESULT TextElement::QueryPart(LONG index, IElement** part)
{
    COM_FAULT_POINT("IMultiPartTextElement::QueryPart");
    AOE_CHECK_OUT(part);
    *part = nullptr;
    if (index < 0 || static_cast<size_t>(index) >= parts_.size())
        return fail(E_INVALIDARG, "The part index is out of range.", IID_IMultiPartTextElement);
    // A part is handed out as a complete element: the whole record with the part's text and
    // geometry put in and the list of parts emptied. It keeps the element's symbol and size, and
    // changes to it do not reach this element.
    json single = record();
    single["parts"] = json::array();
    single["text"] = unitsOf(parts_[static_cast<size_t>(index)].text);
    single["geometry"] = parts_[static_cast<size_t>(index)].geometry;
    *part = fromRecord(single).Detach();
    return S_OK;
}

// The parts are nested as plain objects of text and encoded geometry, because they share the
// element's symbol and size.
json TextElement::record()
{
    json parts = json::array();
    for (const Part& part : parts_)
        parts.push_back(json{{"text", unitsOf(part.text)}, {"geometry", part.geometry}});
    return json{{"kind", "textElement"},   {"text", unitsOf(text_)}, {"symbol", symbol_},
                {"scaleText", scaleText_}, {"geometry", geometry_},  {"symbolId", symbolId_},
                {"size", size_},           {"parts", parts}};
}

com::Ptr<IElement> TextElement::fromRecord(const json& record)
{
    // Members are set directly and not through put_Symbol or put_Size, so the stored size and
    // symbol come back exactly as they were recorded.
    auto element = com::make<TextElement>();
    element->text_ = textOf(record.at("text"));
    element->symbol_ = record.at("symbol");
    element->scaleText_ = recordValue<bool>(record.at("scaleText"));
    element->geometry_ = recordValue<std::string>(record.at("geometry"));
    element->symbolId_ = recordValue<LONG>(record.at("symbolId"));
    element->size_ = recordValue<double>(record.at("size"));
    // The parts are the one optional key: a record without them gives an element with a single
    // text.
    for (const json& part : record.value("parts", json::array()))
        element->parts_.push_back({textOf(part.at("text")), recordValue<std::string>(part.at("geometry"))});
    return com::Ptr<IElement>(static_cast<IElement*>(element));
}

// DisplayTransformation

HRESULT DisplayTransformation::FromPoints(double points, double* mapUnits)
{
    COM_FAULT_POINT("IDisplayTransformation::FromPoints");
    // Converts a length on paper to metres, then to map units, then enlarges it by the reference
    // scale. At 1:1000 in metres, 72 points are 0.0254 * 1000 = 25.4 map units.
    AOE_CHECK_OUT(mapUnits);
    *mapUnits = points * kMetresPerPoint / metresPerUnit_ * referenceScale_;
    return S_OK;
}

HRESULT DisplayTransformation::get_ReferenceScale(double* scale)
{
    COM_FAULT_POINT("IDisplayTransformation::get_ReferenceScale");
    return getValue<double>(referenceScale_, scale);
}

HRESULT DisplayTransformation::get_Resolution(double* dpi)
{
    COM_FAULT_POINT("IDisplayTransformation::get_Resolution");
    AOE_CHECK_OUT(dpi);
    *dpi = kScreenPixelsPerInch;
    return S_OK;
}

// AnnoClassExtension

HRESULT AnnoClassExtension::Init(IClass* ownerClass, IPropertySet* properties)
{
    COM_FAULT_POINT("IClassExtension::Init");
    owner_ = ownerClass;
    if (properties)
        readProperties(properties);
    // Comes after the properties, because units_ may have just been read from them, and runs
    // without properties as well, because the owner's spatial reference still counts.
    measureUnits();
    return S_OK;
}

void AnnoClassExtension::readProperties(IPropertySet* properties)
{
    com::Variant value;
    com::Bstr scale(kAnnoReferenceScaleProperty), units(kAnnoReferenceScaleUnitsProperty),
        allow(kAnnoAllowOverridesProperty);
    // A property that cannot be read or converted leaves the current value in place, so a class
    // with only some of them still gets an extension.
    if (SUCCEEDED(properties->GetProperty(scale.get(), value.out())) && SUCCEEDED(value.changeType(VT_R8)))
        referenceScale_ = value.dblVal;
    if (SUCCEEDED(properties->GetProperty(units.get(), value.out())) && SUCCEEDED(value.changeType(VT_I4)))
        units_ = value.lVal;
    // The property counts only when it holds something; an empty value leaves the current setting
    // and does not switch overrides off.
    if (SUCCEEDED(properties->GetProperty(allow.get(), value.out())) && value.vt != VT_EMPTY &&
        SUCCEEDED(value.changeType(VT_I4)))
        allowOverrides_ = value.lVal != 0;
    // Only an array replaces the symbols, so a property that holds something else does not discard
    // what the extension has.
    if (json symbols = jsonProperty(properties, kAnnoSymbolsProperty); symbols.is_array())
        symbols_ = std::move(symbols);
    if (json classes = jsonProperty(properties, kAnnoClassesProperty); classes.is_array())
        classes_ = std::move(classes);
}

// The display measures in the class's map units.
void AnnoClassExtension::measureUnits()
{
    const double unitMetres[] = {
        1.0, 0.0254, 0.00035277777777777776, 0.3048, 0.9144, 1609.347, 1852.0, 0.001, 0.01, 1.0, 1000.0,
        1.0, 0.1};
    // units_ is the index into the table: 3 gives 0.3048. The limit of 13 is the table's length
    // and must grow with it; a code outside it counts as metres.
    metresPerUnit_ = units_ >= 0 && units_ < 13 ? unitMetres[units_] : 1.0;
    com::Ptr<IGeoDataset> geoDataset;
    com::Ptr<ISpatialReference> reference;
    // The spatial reference of the owner, when it has one, takes precedence over units_. With no
    // owner, no geodataset or no reference, the value from the table stays.
    if (owner_ && SUCCEEDED(owner_->QueryInterface(IID_IGeoDataset, reinterpret_cast<void**>(&geoDataset))) &&
        geoDataset && SUCCEEDED(geoDataset->get_SpatialReference(&reference)) && reference) {
        com::Ptr<IProjectedCoordinateSystem> projected;
        com::Ptr<IGeographicCoordinateSystem> geographic;
        if (SUCCEEDED(reference->QueryInterface(IID_IGeographicCoordinateSystem,
                                                reinterpret_cast<void**>(&geographic))) &&
            geographic) {
            metresPerUnit_ = kGeographicMetresPerUnit;
        } else if (SUCCEEDED(reference->QueryInterface(IID_IProjectedCoordinateSystem,
                                                       reinterpret_cast<void**>(&projected))) &&
                   projected) {
            com::Ptr<ILinearUnit> unit;
            // If the projection's unit cannot be read, metresPerUnit_ keeps the value derived from
            // units_ above.
            double metres = 1.0;
            if (SUCCEEDED(projected->get_CoordinateUnit(&unit)) && unit &&
                SUCCEEDED(unit->get_MetersPerUnit(&metres)))
                metresPerUnit_ = metres;
        }
    }
}

HRESULT AnnoClassExtension::Shutdown()
{
    return S_OK;
}

HRESULT AnnoClassExtension::get_ReferenceScale(double* scale)
{
    COM_FAULT_POINT("IAnnoClass::get_ReferenceScale");
    return getValue<double>(referenceScale_, scale);
}

HRESULT AnnoClassExtension::get_ReferenceScaleUnits(LONG* units)
{
    COM_FAULT_POINT("IAnnoClass::get_ReferenceScaleUnits");
    return getValue<LONG>(units_, units);
}

HRESULT AnnoClassExtension::get_SymbolCollection(ISymbolCollection** symbols)
{
    COM_FAULT_POINT("IAnnoClass::get_SymbolCollection");
    // A new collection is made on each call; edits to it count only when it is given back through
    // putref_SymbolCollection.
    AOE_CHECK_OUT(symbols);
    *symbols = SymbolCollection::fromRecord(symbols_).Detach();
    return S_OK;
}

HRESULT AnnoClassExtension::get_AnnoClasses(IAnnotationClassCollection** classes)
{
    COM_FAULT_POINT("IAnnoClass::get_AnnoClasses");
    AOE_CHECK_OUT(classes);
    *classes = AnnotationClassCollection::fromRecord(classes_).Detach();
    return S_OK;
}

HRESULT AnnoClassExtension::get_AllowSymbolOverrides(VARIANT_BOOL* allow)
{
    COM_FAULT_POINT("IAnnoClassAdmin::get_AllowSymbolOverrides");
    AOE_CHECK_OUT(allow);
    *allow = allowOverrides_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT AnnoClassExtension::put_AllowSymbolOverrides(VARIANT_BOOL allow)
{
    COM_FAULT_POINT("IAnnoClassAdmin::put_AllowSymbolOverrides");
    allowOverrides_ = allow != VARIANT_FALSE;
    return S_OK;
}

HRESULT AnnoClassExtension::put_ReferenceScale(double scale)
{
    COM_FAULT_POINT("IAnnoClassAdmin::put_ReferenceScale");
    // Changes the extension alone; UpdateProperties has to be called to store it with the class.
    referenceScale_ = scale;
    return S_OK;
}

HRESULT AnnoClassExtension::put_ReferenceScaleUnits(LONG units)
{
    COM_FAULT_POINT("IAnnoClassAdmin::put_ReferenceScaleUnits");
    units_ = units;
    // The map unit length is derived from units_, so it must be worked out again whenever the code
    // changes.
    measureUnits();
    return S_OK;
}

HRESULT AnnoClassExtension::putref_SymbolCollection(ISymbolCollection* symbols)
{
    COM_FAULT_POINT("IAnnoClassAdmin::putref_SymbolCollection");
    const json stored = recordOf(symbols);
    // Checked before the assignment, so a refused collection leaves the present one in place. A
    // null collection is refused as well if its record is not an array.
    if (!stored.is_array())
        return fail(E_INVALIDARG, "Only this engine's symbol collections are kept.", IID_IAnnoClassDisplay);
    symbols_ = stored;
    return S_OK;
}

HRESULT AnnoClassExtension::putref_AnnoClasses(IAnnotationClassCollection* classes)
{
    COM_FAULT_POINT("IAnnoClassAdmin::putref_AnnoClasses");
    const json stored = recordOf(classes);
    if (!stored.is_array())
        return fail(E_INVALIDARG, "Only this engine's class collections are kept.", IID_IAnnoClassDisplay);
    classes_ = stored;
    return S_OK;
}

// The owner keeps everything in its extension properties.
HRESULT AnnoClassExtension::UpdateProperties()
{
    COM_FAULT_POINT("IAnnoClassAdmin::UpdateProperties");
    // The same five properties that readProperties takes in, with the flag written as 1 or 0 and
    // both collections as JSON text. A property added to one of the two belongs in the other.
    const std::pair<const char16_t*, com::Variant> values[] = {
        {kAnnoReferenceScaleProperty, com::Variant(referenceScale_)},
        {kAnnoReferenceScaleUnitsProperty, com::Variant(static_cast<int32_t>(units_))},
        {kAnnoAllowOverridesProperty, com::Variant(static_cast<int32_t>(allowOverrides_ ? 1 : 0))},
        {kAnnoSymbolsProperty, com::Variant(std::u16string_view(jsonText(symbols_)))},
        {kAnnoClassesProperty, com::Variant(std::u16string_view(jsonText(classes_)))}};
    return keepExtensionProperties(owner_, kAnnotationExtensionClsid, values, IID_IAnnoClassDisplay);
}

HRESULT AnnoClassExtension::get_Display(IDisplay** display)
{
    COM_FAULT_POINT("IAnnoClassDisplay::get_Display");
    AOE_CHECK_OUT(display);
    // The extension is its own display, so the pointer returned is another interface of this same
    // object and holds a reference to it.
    return QueryInterface(IID_IDisplay, reinterpret_cast<void**>(display));
}

HRESULT AnnoClassExtension::get_DisplayTransformation(IDisplayTransformation** transformation)
{
    COM_FAULT_POINT("IDisplay::get_DisplayTransformation");
    AOE_CHECK_OUT(transformation);
    // A scale of zero would shrink every length to nothing in FromPoints; it is replaced by 1,
    // which gives text its size on paper.
    const double scale = referenceScale_ == 0.0 ? 1.0 : referenceScale_;
    return com::make<DisplayTransformation>(scale, metresPerUnit_)
        ->QueryInterface(IID_IDisplayTransformation, reinterpret_cast<void**>(transformation));
}

// AnnotationFeature

HRESULT AnnotationFeature::get_Annotation(IElement** element)
{
    COM_FAULT_POINT("IAnnotationFeature::get_Annotation");
    AOE_CHECK_OUT(element);
    *element = nullptr;
    json record;
    // An empty annotation succeeds with a null element, so callers must test the pointer.
    if (HRESULT hr = readStoredRecord(fields_, record, IID_IAnnotationFeature);
        FAILED(hr) || record.is_null())
        return hr;
    // The element is rebuilt from the stored record; changes to it are kept only after
    // put_Annotation.
    com::Ptr<IUnknown> object = objectFromRecord(record);
    return object ? object->QueryInterface(IID_IElement, reinterpret_cast<void**>(element)) : S_OK;
}

HRESULT AnnotationFeature::put_Annotation(IElement* element)
{
    COM_FAULT_POINT("IAnnotationFeature::put_Annotation");
    const json record = recordOf(element);
    // A null element is allowed and stores a null record. An element that has no record is
    // refused, since nothing could be read back later.
    if (element && record.is_null())
        return fail(E_INVALIDARG, "The element is not one of this engine's elements.",
                    IID_IAnnotationFeature);
    // The record goes in first. For a null record the call ends here and leaves the symbol id
    // field as it was.
    if (HRESULT hr = storeRecord(fields_, record); FAILED(hr) || record.is_null())
        return hr;
    // Graphic elements draw with no symbol of the class.
    return fields_.put(kAnnoSymbolIdField, com::Variant(static_cast<int32_t>(record.value("symbolId", -1))));
}

HRESULT AnnotationFeature::get_LinkedFeatureID(LONG* id)
{
    COM_FAULT_POINT("IAnnotationFeature::get_LinkedFeatureID");
    // -1 is the fallback that stands for no linked feature; put_LinkedFeatureID turns it back into
    // a null.
    AOE_CHECK_OUT(id);
    *id = fields_.longOr(kAnnoFeatureIdField, -1);
    return S_OK;
}

HRESULT AnnotationFeature::put_LinkedFeatureID(LONG id)
{
    COM_FAULT_POINT("IAnnotationFeature::put_LinkedFeatureID");
    // Every negative id is written as null, so none is ever stored: putting -5 and reading again
    // does not give -5.
    return fields_.put(kAnnoFeatureIdField,
                       id < 0 ? com::Variant::null() : com::Variant(static_cast<int32_t>(id)));
}

HRESULT AnnotationFeature::get_AnnotationClassID(LONG* id)
{
    COM_FAULT_POINT("IAnnotationFeature2::get_AnnotationClassID");
    AOE_CHECK_OUT(id);
    *id = fields_.longOr(kAnnoClassIdField, -1);
    return S_OK;
}

HRESULT AnnotationFeature::put_AnnotationClassID(LONG id)
{
    COM_FAULT_POINT("IAnnotationFeature2::put_AnnotationClassID");
    // Unlike the linked feature's id, a negative class id is stored as given.
    return fields_.put(kAnnoClassIdField, com::Variant(static_cast<int32_t>(id)));
}

HRESULT AnnotationFeature::get_Status(LONG* status)
{
    COM_FAULT_POINT("IAnnotationFeature2::get_Status");
    // The fallback is 0 here, where the two ids above use -1.
    AOE_CHECK_OUT(status);
    *status = fields_.longOr(kAnnoStatusField, 0);
    return S_OK;
}

HRESULT AnnotationFeature::put_Status(LONG status)
{
    COM_FAULT_POINT("IAnnotationFeature2::put_Status");
    return fields_.put(kAnnoStatusField, com::Variant(static_cast<int32_t>(status)));
}

}  // namespace aoengine
