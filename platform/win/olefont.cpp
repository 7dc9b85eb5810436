/*
 * Implements a COM font object that stores a description and builds a GDI font only for the
 * duration of a measurement. Property calls read or change the stored state through small shared
 * helpers, and Clone starts a new object from a copy of it. QueryTextMetrics turns the state into
 * a LOGFONTW, selects the resulting font into a temporary memory context and reads the metrics
 * there. A static initializer registers the class, so creation by CLSID_StdFont works once the
 * library has loaded.
 */
#include "win/olefont.h"

#include "com/bstr.h"
#include "com/errorinfo.h"
#include "com/fault.h"
#include "com/object.h"
#include "com/apartment.h"

#include <cmath>
#include <string>

namespace win {

namespace {

// CY holds the size as an integer count of ten-thousandths, so the default of 10 points is stored
// as 100000.
constexpr int64_t kCurrencyUnit = 10000;
constexpr SHORT kNormalWeight = 400;
constexpr SHORT kBoldWeight = 700;

// The description is kept apart from the COM object so that Clone can hand over these values
// alone, without anything that belongs to the object's identity.
struct FontState {
    std::u16string name_ = u"Arial";
    CY size_{10 * kCurrencyUnit};
    SHORT weight_ = kNormalWeight;
    SHORT charset_ = 0;
    bool italic_ = false;
    bool underline_ = false;
    bool strikethrough_ = false;
};

class StdFont : public com::Object<StdFont, IFont, ISupportErrorInfo>, private FontState {
public:
    StdFont() = default;
    explicit StdFont(const FontState& state) : FontState(state) {}

    HRESULT get_Name(BSTR* name) override
    {
        COM_FAULT_POINT("IFont::get_Name");
        if (!name)
            return E_POINTER;
        *name = com::Bstr(name_).detach();
        return S_OK;
    }
    HRESULT put_Name(BSTR name) override
    {
        COM_FAULT_POINT("IFont::put_Name");
        name_ = std::u16string(com::bstrView(name));
        return S_OK;
    }
    HRESULT get_Size(CY* size) override
    {
        COM_FAULT_POINT("IFont::get_Size");
        return getValue(size_, size);
    }
    HRESULT put_Size(CY size) override
    {
        COM_FAULT_POINT("IFont::put_Size");
        // Size must be positive because QueryTextMetrics negates it: a zero lfHeight would ask for
        // the default height, and a positive one would mean cell height instead of em height.
        if (size.int64 <= 0)
            return E_INVALIDARG;
        size_ = size;
        return S_OK;
    }
    // Bold has no field of its own but is derived from the weight: after put_Weight(800) it reads
    // TRUE, and after put_Weight(500) FALSE.
    HRESULT get_Bold(BOOL* bold) override { return getFlag(weight_ >= kBoldWeight, bold); }
    HRESULT put_Bold(BOOL bold) override
    {
        // Setting bold replaces whatever weight was stored, so a weight of 800 becomes 700 or 400.
        weight_ = bold ? kBoldWeight : kNormalWeight;
        return S_OK;
    }
    HRESULT get_Italic(BOOL* italic) override { return getFlag(italic_, italic); }
    HRESULT put_Italic(BOOL italic) override { return putFlag(italic_, italic); }
    HRESULT get_Underline(BOOL* underline) override { return getFlag(underline_, underline); }
    HRESULT put_Underline(BOOL underline) override { return putFlag(underline_, underline); }
    HRESULT get_Strikethrough(BOOL* strikethrough) override { return getFlag(strikethrough_, strikethrough); }
    HRESULT put_Strikethrough(BOOL strikethrough) override { return putFlag(strikethrough_, strikethrough); }
    HRESULT get_Weight(SHORT* weight) override { return getValue(weight_, weight); }
    HRESULT put_Weight(SHORT weight) override { return putValue(weight_, weight); }
    HRESULT get_Charset(SHORT* charset) override { return getValue(charset_, charset); }
    HRESULT put_Charset(SHORT charset) override { return putValue(charset_, charset); }
    HRESULT get_hFont(HFONT* font) override
    {
        if (font)
            *font = nullptr;
        return E_NOTIMPL;
    }
    HRESULT Clone(IFont** clone) override
    {
        if (!clone)
            return E_POINTER;
        // The cast picks the FontState constructor, so the clone gets the values and is
        // independent from then on.
        auto copy = com::make<StdFont>(static_cast<const FontState&>(*this));
        return copy->QueryInterface(IID_IFont, reinterpret_cast<void**>(clone));
    }
    HRESULT IsEqual(IFont*) override { return E_NOTIMPL; }
    HRESULT SetRatio(LONG, LONG) override { return E_NOTIMPL; }
    HRESULT QueryTextMetrics(TEXTMETRICOLE* metrics) override
    {
        COM_FAULT_POINT("IFont::QueryTextMetrics");
        if (!metrics)
            return E_POINTER;
        HDC context = CreateCompatibleDC(nullptr);
        if (!context)
            return E_FAIL;
        LOGFONTW description;
        // The minus sign asks for an em height: 10 points are 13.33 pixels, rounded to 13 and
        // passed as -13.
        description.lfHeight = -emPixelsOfPoints(static_cast<double>(size_.int64) / kCurrencyUnit);
        description.lfWeight = weight_;
        description.lfItalic = italic_ ? 1 : 0;
        description.lfUnderline = underline_ ? 1 : 0;
        description.lfStrikeOut = strikethrough_ ? 1 : 0;
        description.lfCharSet = static_cast<BYTE>(charset_);
        HFONT font = CreateFontIndirectW(&description);
        // A null previous means that no font was selected; measuring is then skipped, as it would
        // report the stock font.
        HGDIOBJ previous = font ? SelectObject(context, font) : nullptr;
        const BOOL measured = previous && GetTextMetricsW(context, metrics);
        // The old font must go back in before DeleteObject, which fails for a font that is still
        // selected.
        if (previous)
            SelectObject(context, previous);
        if (font)
            DeleteObject(font);
        DeleteDC(context);
        return measured ? S_OK : E_FAIL;
    }

private:
    template <class T>
    static HRESULT getValue(const T& value, T* out)
    {
        if (!out)
            return E_POINTER;
        *out = value;
        return S_OK;
    }
    template <class T>
    static HRESULT putValue(T& value, T given)
    {
        value = given;
        return S_OK;
    }
    static HRESULT getFlag(bool value, BOOL* out) { return getValue<BOOL>(value ? TRUE : FALSE, out); }
    static HRESULT putFlag(bool& value, BOOL flag)
    {
        // Any nonzero BOOL is stored as true, so a later get returns exactly TRUE.
        value = flag != FALSE;
        return S_OK;
    }
};

// Initializing this constant runs the registration during static initialization; its value is not
// used.
const bool registered = [] {
    registerStdFont();
    return true;
}();

}  // namespace

LONG emPixelsOfPoints(double points)
{
    // lround rounds to the nearest pixel, halves away from zero: 12 points give 16 pixels, 10
    // points give 13.
    return static_cast<LONG>(std::lround(points * kScreenPixelsPerInch / 72.0));
}

void registerStdFont()
{
    com::registerClass(CLSID_StdFont, [](REFIID iid, void** out) -> HRESULT {
        return com::make<StdFont>()->QueryInterface(iid, out);
    });
}

}  // namespace win
