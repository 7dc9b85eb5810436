/*
 * Places a text's characters along a curve and splits tagged text into runs. On the path side,
 * Setup measures the symbol's text, converts the advances to map units and rewinds; every
 * successful Next then queries the curve at the running distance and moves on by one advance. On
 * the parser side, put_Text replaces the runs only after the entire text has parsed, and Reset
 * must follow before Next hands out symbols. Both enumerations report their end with S_FALSE.
 */
#include "arcobjects/engine/textpathobjects.h"

#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/outparams.h"
#include "arcobjects/geometryfactory.h"
#include "arcobjects/geometrysegments.h"
#include "com/bstr.h"

#include <cmath>

namespace aoengine {

namespace {

constexpr double kMeasureScale = 100.0;  // fonts measured a hundred times larger, for sub-pixel widths
constexpr double kDegreesPerRadian = 57.295779513082323;
// A CY holds its amount as an integer in ten-thousandths, so an int64 of 125000 is a font size of
// 12.5 points.
constexpr int64_t kCurrencyUnit = 10000;

// The advance of every character of a text in a symbol's font, in points.
HRESULT measureAdvances(HDC context, ITextSymbol* symbol, std::u16string_view text,
                        std::vector<double>& points)
{
    const int dpi = GetDeviceCaps(context, LOGPIXELSY);
    if (dpi == 0)
        return fail(E_INVALIDARG, "Text is measured on a device context.", IID_ITextPath);
    double size = 10.0;
    symbol->get_Size(&size);
    LOGFONTW description;
    com::Ptr<IFont> font;
    symbol->get_Font(&font);
    // The symbol's font, when it has one, overrides the size read from the symbol itself.
    if (font) {
        CY em{};
        SHORT weight = FW_NORMAL;
        BOOL italic = FALSE;
        font->get_Size(&em);
        font->get_Weight(&weight);
        font->get_Italic(&italic);
        size = static_cast<double>(em.int64) / kCurrencyUnit;
        description.lfWeight = weight;
        description.lfItalic = italic ? 1 : 0;
    }
    // A negative height asks GDI to match the em height of the characters; a positive one would
    // match the cell height, which includes internal leading.
    description.lfHeight = -win::emPixelsOfPoints(size * kMeasureScale);
    HFONT made = CreateFontIndirectW(&description);
    if (!made)
        return fail(E_FAIL, "The font cannot be made.", IID_ITextPath);
    HGDIOBJ previous = SelectObject(context, made);
    HRESULT hr = previous ? S_OK : fail(E_INVALIDARG, "Text is measured on a memory context.", IID_ITextPath);
    // Characters are measured one at a time, so kerning between neighbours does not enter the
    // advances.
    for (size_t i = 0; SUCCEEDED(hr) && i < text.size(); ++i) {
        SIZE extent;
        if (!GetTextExtentPoint32W(context, &text[i], 1, &extent))
            hr = fail(E_FAIL, "The text cannot be measured.", IID_ITextPath);
        // Pixels become points through the context's resolution, and the enlargement is divided
        // out again: an extent of 800 at 96 dpi is 800 * 72 / 96 / 100 = 6 points.
        points.push_back(extent.cx * 72.0 / dpi / kMeasureScale);
    }
    // The old font goes back first, because GDI does not delete a font that is still selected into
    // a context.
    if (previous)
        SelectObject(context, previous);
    DeleteObject(made);
    return hr;
}

}  // namespace

// With no geometry set this succeeds and hands out null; otherwise the caller receives a reference
// of its own to release.
HRESULT TextPath::get_Geometry(IGeometry** geometry)
{
    COM_FAULT_POINT("ITextPath::get_Geometry");
    AOE_CHECK_OUT(geometry);
    *geometry = geometry_.GetInterfacePtr();
    if (*geometry)
        (*geometry)->AddRef();
    return S_OK;
}

HRESULT TextPath::putref_Geometry(IGeometry* geometry)
{
    COM_FAULT_POINT("ITextPath::putref_Geometry");
    // The measured advances and the current position stay as they are; only Setup rewinds them.
    geometry_ = geometry;
    return S_OK;
}

HRESULT TextPath::Setup(HDC context, IDisplayTransformation* transformation, ITextSymbol* symbol)
{
    COM_FAULT_POINT("ITextPath::Setup");
    // The geometry has to be present and also offer ICurve, since Next places characters by
    // distance along it.
    if (!transformation || !symbol || !com::Ptr<ICurve>(geometry_))
        return fail(E_POINTER, "A text path needs a curve, a transformation and a symbol.", IID_ITextPath);
    com::Bstr text;
    symbol->get_Text(text.out());
    std::vector<double> points;
    if (HRESULT hr = measureAdvances(context, symbol, text.view(), points); FAILED(hr))
        return hr;
    // The former layout is dropped only once measuring has succeeded, so a failure above leaves it
    // usable.
    advances_.clear();
    for (double advance : points) {
        double mapUnits = 0.0;
        transformation->FromPoints(advance, &mapUnits);
        advances_.push_back(mapUnits);
    }
    next_ = 0;
    distance_ = 0.0;
    return S_OK;
}

HRESULT TextPath::Next(double* x, double* y, double* degrees)
{
    COM_FAULT_POINT("ITextPath::Next");
    AOE_CHECK_OUT(x);
    AOE_CHECK_OUT(y);
    AOE_CHECK_OUT(degrees);
    // This also covers a path that was never set up, as it has no advances.
    if (next_ >= advances_.size())
        return S_FALSE;
    com::Ptr<ICurve> curve(geometry_);
    com::Ptr<IPoint> at, ahead;
    if (HRESULT hr =
            CoCreateInstance(CLSID_Point, nullptr, CLSCTX_ALL, IID_IPoint, reinterpret_cast<void**>(&at));
        FAILED(hr))
        return hr;
    if (HRESULT hr =
            CoCreateInstance(CLSID_Point, nullptr, CLSCTX_ALL, IID_IPoint, reinterpret_cast<void**>(&ahead));
        FAILED(hr))
        return hr;
    // The direction of the baseline over the character's own advance.
    const double advance = advances_[next_] > 0.0 ? advances_[next_] : 1e-9;
    // The distance is absolute, not a ratio of the length. Extending the tangents lets text longer
    // than the curve run straight on past its end. The second point lies one advance further, and
    // the angle is taken between the two; a zero advance is replaced by 1e-9 so that they do not
    // coincide.
    if (HRESULT hr = curve->QueryPoint(esriExtendTangents, distance_, VARIANT_FALSE, at); FAILED(hr))
        return hr;
    if (HRESULT hr = curve->QueryPoint(esriExtendTangents, distance_ + advance, VARIANT_FALSE, ahead);
        FAILED(hr))
        return hr;
    double ax = 0.0, ay = 0.0, bx = 0.0, by = 0.0;
    at->QueryCoords(&ax, &ay);
    ahead->QueryCoords(&bx, &by);
    *x = ax;
    *y = ay;
    *degrees = std::atan2(by - ay, bx - ax) * kDegreesPerRadian;
    // The position moves only after both queries have succeeded, so a failed call can be repeated
    // for the same character. The true advance is added here, not the 1e-9 substitute.
    distance_ += advances_[next_++];
    return S_OK;
}

// Tags only separate runs; their contents are discarded. "a<b>b &amp; c</b>" gives the runs "a"
// and "b & c". An error returns before runs_ is touched, so the previous text survives.
HRESULT TextParser::put_Text(BSTR text)
{
    COM_FAULT_POINT("ITextParser::put_Text");
    const std::u16string_view view = com::bstrView(text);
    std::vector<std::u16string> runs(1);
    for (size_t i = 0; i < view.size(); ++i) {
        if (view[i] == u'<') {
            const size_t close = view.find(u'>', i);
            if (close == std::u16string_view::npos)
                return fail(E_INVALIDARG, "The text has an unclosed tag.", IID_ITextParser);
            // A new run starts only if the current one has text, so adjacent or leading tags
            // produce no empty runs.
            if (!runs.back().empty())
                runs.emplace_back();
            i = close;
            continue;
        }
        if (view[i] == u'&') {
            const std::pair<std::u16string_view, char16_t> entities[] = {
                {u"&amp;", u'&'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&quot;", u'"'}, {u"&apos;", u'\''}};
            bool decoded = false;
            for (const auto& [entity, character] : entities)
                if (view.substr(i, entity.size()) == entity) {
                    runs.back() += character;
                    // Stops on the entity's last character, as the loop's own increment takes the
                    // final step.
                    i += entity.size() - 1;
                    decoded = true;
                    break;
                }
            if (!decoded)
                return fail(E_INVALIDARG, "The text has a bare ampersand.", IID_ITextParser);
            continue;
        }
        runs.back() += view[i];
    }
    // A closing tag at the end leaves an empty run behind. A sole run is kept even if empty, so
    // empty text still yields one run.
    if (runs.size() > 1 && runs.back().empty())
        runs.pop_back();
    runs_ = std::move(runs);
    // Sets the position past the last run, so Next returns S_FALSE until Reset is called.
    next_ = runs_.size();
    return S_OK;
}

HRESULT TextParser::putref_TextSymbol(ITextSymbol* symbol)
{
    COM_FAULT_POINT("ITextParser::putref_TextSymbol");
    symbol_ = symbol;
    return S_OK;
}

HRESULT TextParser::Reset()
{
    COM_FAULT_POINT("ITextParser::Reset");
    if (!symbol_)
        return fail(E_POINTER, "The parser has no symbol.", IID_ITextParser);
    next_ = 0;
    return S_OK;
}

HRESULT TextParser::Next(ITextSymbol** run)
{
    COM_FAULT_POINT("ITextParser::Next");
    AOE_CHECK_OUT(run);
    *run = nullptr;
    if (next_ >= runs_.size() || !symbol_)
        return S_FALSE;
    // Every run gets its own clone, so the caller can change it without altering the parser's
    // symbol or other runs.
    com::Ptr<IClone> clone(symbol_);
    com::Ptr<IClone> copy;
    if (!clone || FAILED(clone->Clone(&copy)))
        return fail(E_FAIL, "The run's symbol cannot be made.", IID_ITextParser);
    com::Ptr<ITextSymbol> symbol(copy);
    com::Bstr text(runs_[next_++]);
    symbol->put_Text(text.get());
    *run = symbol.Detach();
    return S_OK;
}

}  // namespace aoengine
