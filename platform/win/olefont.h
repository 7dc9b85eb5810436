// The OLE standard font: a font description (name, size in points, style,
// weight, character set) that measures itself with the Arial-metric font at
// the screen resolution.
#pragma once

#include "win/gdi.h"

#include "com/ptr.h"
#include "com/unknown.h"
#include "com/variant.h"

struct TEXTMETRICOLE : TEXTMETRICW {};

struct IFont : IUnknown {
    static constexpr IID iid = com::makeGuid("BEF6E002-A874-101A-8BBA-00AA00300CAB");

    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT put_Name(BSTR name) = 0;
    // Points, in ten-thousandths.
    virtual HRESULT get_Size(CY* size) = 0;
    virtual HRESULT put_Size(CY size) = 0;
    virtual HRESULT get_Bold(BOOL* bold) = 0;
    virtual HRESULT put_Bold(BOOL bold) = 0;
    virtual HRESULT get_Italic(BOOL* italic) = 0;
    virtual HRESULT put_Italic(BOOL italic) = 0;
    virtual HRESULT get_Underline(BOOL* underline) = 0;
    virtual HRESULT put_Underline(BOOL underline) = 0;
    virtual HRESULT get_Strikethrough(BOOL* strikethrough) = 0;
    virtual HRESULT put_Strikethrough(BOOL strikethrough) = 0;
    virtual HRESULT get_Weight(SHORT* weight) = 0;
    virtual HRESULT put_Weight(SHORT weight) = 0;
    virtual HRESULT get_Charset(SHORT* charset) = 0;
    virtual HRESULT put_Charset(SHORT charset) = 0;
    virtual HRESULT get_hFont(HFONT* font) = 0;
    virtual HRESULT Clone(IFont** clone) = 0;
    virtual HRESULT IsEqual(IFont* other) = 0;
    virtual HRESULT SetRatio(LONG logical, LONG himetric) = 0;
    // Metrics in pixels at 96 pixels per inch of an em of Size points.
    virtual HRESULT QueryTextMetrics(TEXTMETRICOLE* metrics) = 0;
};

inline constexpr IID IID_IFont = IFont::iid;
inline constexpr CLSID CLSID_StdFont = com::makeGuid("0BE35203-8F91-11CE-9DE3-00AA004BB851");

COM_SMARTPTR_TYPEDEF(IFont);

namespace win {

// Em height in pixels of a size in points at the screen resolution.
LONG emPixelsOfPoints(double points);
// Registers the standard font class (done when the library loads).
void registerStdFont();

}  // namespace win
