// The GDI objects the plug-in makes for measuring text: the desktop window's
// device context, memory device contexts, bitmaps and fonts.  They are
// handles to objects this layer keeps: a memory context holds the bitmap and
// the font selected into it, and a bitmap that is selected cannot be
// deleted.  Text is measured with the Arial-metric font (win/fontface.h) at
// 96 pixels per inch.
#pragma once

#include "com/types.h"

struct HWND__;
struct HDC__;
struct HGDIOBJ__;
using HWND = HWND__*;
using HDC = HDC__*;
using HGDIOBJ = HGDIOBJ__*;
using HBITMAP = HGDIOBJ;
using HFONT = HGDIOBJ;

inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
inline constexpr int kScreenPixelsPerInch = 96;
inline constexpr LONG FW_NORMAL = 400;
inline constexpr LONG FW_BOLD = 700;
inline constexpr int LF_FACESIZE = 32;

struct LOGFONTW {
    // Negative: the em height in pixels; positive: the cell height
    // (ascent + descent); 0: the default height.
    LONG lfHeight = 0;
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = FW_NORMAL;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    char16_t lfFaceName[LF_FACESIZE] = {};
};

struct TEXTMETRICW {
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmInternalLeading = 0;
    LONG tmExternalLeading = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
    LONG tmWeight = 0;
    LONG tmOverhang = 0;
    LONG tmDigitizedAspectX = 0;
    LONG tmDigitizedAspectY = 0;
    char16_t tmFirstChar = 0;
    char16_t tmLastChar = 0;
    char16_t tmDefaultChar = 0;
    char16_t tmBreakChar = 0;
    BYTE tmItalic = 0;
    BYTE tmUnderlined = 0;
    BYTE tmStruckOut = 0;
    BYTE tmPitchAndFamily = 0;
    BYTE tmCharSet = 0;
};

struct SIZE {
    LONG cx = 0;
    LONG cy = 0;
};

inline HGDIOBJ const HGDI_ERROR = reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(-1));

HWND GetDesktopWindow();
// The screen context of a window; give it back with ReleaseDC.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC context);
// A memory context compatible with the given one (or with the screen when
// null); it starts with a 1 by 1 stock bitmap selected.
HDC CreateCompatibleDC(HDC context);
// A bitmap of the given size; 0 by 0 gives the 1 by 1 monochrome bitmap.
HBITMAP CreateCompatibleBitmap(HDC context, int width, int height);
// A font of the description; every face name gives the Arial-metric font
// of the description's weight (bold from 600) and slant.
HFONT CreateFontIndirectW(const LOGFONTW* description);
// Selects a bitmap or a font into a memory context and answers the one of
// its kind selected before (the stock one at first); null on a bad context
// or object, HGDI_ERROR when the bitmap is selected into another context.
HGDIOBJ SelectObject(HDC context, HGDIOBJ object);
// Fails for a stock object, and for a bitmap or font that is still selected.
BOOL DeleteObject(HGDIOBJ object);
// Deletes a memory context; its selected bitmap is deselected, not deleted.
BOOL DeleteDC(HDC context);

// Metrics of the font selected into a context (the stock font, 16 pixels
// em, when none is).
BOOL GetTextMetricsW(HDC context, TEXTMETRICW* metrics);
// Width and height of a text in the selected font: the width is the sum of
// the characters' advances, the height the font's cell height.
BOOL GetTextExtentPoint32W(HDC context, const char16_t* text, int count, SIZE* size);
// 96 for LOGPIXELSX and LOGPIXELSY; 0 for other indexes or a bad context.
int GetDeviceCaps(HDC context, int index);

namespace win {

// Live device contexts and bitmaps made by the calls above (tests check that
// every one is given back).
long liveGdiObjects();

}  // namespace win
