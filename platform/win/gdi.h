// The GDI objects the plug-in makes for measuring text: the desktop window's
// device context, memory device contexts and bitmaps.  They are handles to
// objects this layer keeps: a memory context holds the bitmap selected into
// it, and a bitmap that is selected cannot be deleted.
#pragma once

#include "com/types.h"

struct HWND__;
struct HDC__;
struct HGDIOBJ__;
using HWND = HWND__*;
using HDC = HDC__*;
using HGDIOBJ = HGDIOBJ__*;
using HBITMAP = HGDIOBJ;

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
// Selects a bitmap into a memory context and answers the one selected before;
// null on a bad context or object, HGDI_ERROR when the bitmap is selected
// into another context.
HGDIOBJ SelectObject(HDC context, HGDIOBJ object);
// Fails for a stock object or a bitmap that is still selected.
BOOL DeleteObject(HGDIOBJ object);
// Deletes a memory context; its selected bitmap is deselected, not deleted.
BOOL DeleteDC(HDC context);

namespace win {

// Live device contexts and bitmaps made by the calls above (tests check that
// every one is given back).
long liveGdiObjects();

} // namespace win
