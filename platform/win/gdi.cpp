/*
 * Keeps device contexts, bitmaps and fonts as bookkeeping records and measures text for them; no
 * pixels are stored or drawn. Creating an object puts a record in one registry, whose mutex guards
 * all of it, and the record's address serves as the handle. Selecting links a context to a bitmap
 * or font, and those links decide whether an object may be deleted. Measuring copies the selected
 * font's description out of the registry and passes it to a FontFace. Calls that create, select or
 * measure first consult a named fault point, which can make them fail before anything changes.
 */
#include "win/gdi.h"

#include "win/fontface.h"

#include "com/fault.h"
#include "com/live.h"

#include <algorithm>

#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace {

enum class Kind { ScreenContext, MemoryContext, Bitmap, Font };

constexpr LONG kStockFontEm = 16;
// A weight of 600 or more picks the bold face; 500 still gets the regular one.
constexpr LONG kBoldFromWeight = 600;

struct GdiObject {
    Kind kind = Kind::ScreenContext;
    HWND window = nullptr;           // screen contexts: the window they belong to
    HGDIOBJ selected = nullptr;      // memory contexts: the bitmap selected into them
    HGDIOBJ selectedFont = nullptr;  // memory contexts: the font selected into them
    // A bitmap can be in one context at a time, so a single back link is enough. A font may be in
    // several at once and needs a count instead.
    HDC selectedInto = nullptr;      // bitmaps: the context holding them
    int selections = 0;              // fonts: the contexts holding them
    int width = 0;
    int height = 0;
    LOGFONTW font;  // fonts: their description
};

GdiObject makeObject(Kind kind)
{
    GdiObject object;
    object.kind = kind;
    return object;
}

struct Registry {
    std::mutex mutex;
    // The map owns the records, so erasing an entry ends the life of its handle.
    std::map<void*, std::unique_ptr<GdiObject>> objects;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

// Fixed addresses stand for the objects Windows keeps for the whole session.
char desktopWindow;
// Only the addresses of these variables matter. They are not in the registry, so lookups do not
// find them and they do not add to the live count.
char stockBitmap;
char stockFont;

HGDIOBJ stock()
{
    return reinterpret_cast<HGDIOBJ>(&stockBitmap);
}

HGDIOBJ stockFontObject()
{
    return reinterpret_cast<HGDIOBJ>(&stockFont);
}

// The caller must hold the registry lock for as long as it uses the result. The handle is only
// compared as a key and not read through, so an unknown handle, a null one or one of another kind
// gives null.
GdiObject* find(void* handle, Kind kind)
{
    auto it = registry().objects.find(handle);
    return it != registry().objects.end() && it->second->kind == kind ? it->second.get() : nullptr;
}

void* add(std::unique_ptr<GdiObject> object)
{
    // The address is taken before the move, which leaves the pointer empty.
    void* handle = object.get();
    registry().objects.emplace(handle, std::move(object));
    return handle;
}

// Initialising this constant registers the counter during static initialisation, so no start-up
// call is needed.
const bool gdiCounterRegistered = [] {
    com::liveCounters().registerCounter("win GDI objects", [] { return win::liveGdiObjects(); });
    return true;
}();

}  // namespace

namespace win {

long liveGdiObjects()
{
    std::lock_guard lock(registry().mutex);
    return static_cast<long>(registry().objects.size());
}

}  // namespace win

HWND GetDesktopWindow()
{
    return reinterpret_cast<HWND>(&desktopWindow);
}

HDC GetDC(HWND window)
{
    if (com::faultPointHit("GetDC") != S_OK)
        return nullptr;
    std::lock_guard lock(registry().mutex);
    auto object = std::make_unique<GdiObject>(makeObject(Kind::ScreenContext));
    object->window = window;
    return static_cast<HDC>(add(std::move(object)));
}

int ReleaseDC(HWND window, HDC context)
{
    std::lock_guard lock(registry().mutex);
    GdiObject* object = find(context, Kind::ScreenContext);
    // The window must be the one given to GetDC, null included; otherwise the context stays
    // registered.
    if (!object || object->window != window)
        return 0;
    registry().objects.erase(context);
    return 1;
}

HDC CreateCompatibleDC(HDC context)
{
    if (com::faultPointHit("CreateCompatibleDC") != S_OK)
        return nullptr;
    std::lock_guard lock(registry().mutex);
    // A null context is accepted here, but any other value must be a live context.
    if (context && !find(context, Kind::ScreenContext) && !find(context, Kind::MemoryContext))
        return nullptr;
    auto object = std::make_unique<GdiObject>(makeObject(Kind::MemoryContext));
    // Starting with the stock objects means the first selection has a previous object to return,
    // which the caller can later select back.
    object->selected = stock();
    object->selectedFont = stockFontObject();
    return static_cast<HDC>(add(std::move(object)));
}

HBITMAP CreateCompatibleBitmap(HDC context, int width, int height)
{
    if (com::faultPointHit("CreateCompatibleBitmap") != S_OK)
        return nullptr;
    std::lock_guard lock(registry().mutex);
    if (!find(context, Kind::ScreenContext) && !find(context, Kind::MemoryContext))
        return nullptr;
    if (width < 0 || height < 0)
        return nullptr;
    auto object = std::make_unique<GdiObject>(makeObject(Kind::Bitmap));
    // If either side is zero the bitmap becomes 1 by 1, so 0 by 50 does not keep its 50.
    object->width = width == 0 || height == 0 ? 1 : width;
    object->height = width == 0 || height == 0 ? 1 : height;
    return static_cast<HBITMAP>(add(std::move(object)));
}

// Works on memory contexts only and returns the object that was selected before. Fonts and bitmaps
// occupy separate slots, so selecting one leaves the other in place.
HGDIOBJ SelectObject(HDC context, HGDIOBJ object)
{
    if (com::faultPointHit("SelectObject") != S_OK)
        return nullptr;
    std::lock_guard lock(registry().mutex);
    GdiObject* dc = find(context, Kind::MemoryContext);
    if (!dc)
        return nullptr;
    if (GdiObject* font = object == stockFontObject() ? nullptr : find(object, Kind::Font);
        font || object == stockFontObject()) {
        HGDIOBJ previous = dc->selectedFont;
        // The stock font is not found here and so has no count to lower. Selecting the same font
        // again takes its count from 1 to 0 and back to 1.
        if (GdiObject* old = find(previous, Kind::Font))
            --old->selections;
        dc->selectedFont = object;
        if (font)
            ++font->selections;
        return previous;
    }
    GdiObject* bitmap = object == stock() ? nullptr : find(object, Kind::Bitmap);
    if (object != stock() && !bitmap)
        return nullptr;
    // A bitmap held by another context is refused before either context changes.
    if (bitmap && bitmap->selectedInto && bitmap->selectedInto != context)
        return HGDI_ERROR;
    HGDIOBJ previous = dc->selected;
    // The old link is cleared before the new one is set. When the same bitmap is selected again,
    // the reverse order would leave it marked free while the context still holds it.
    if (GdiObject* old = previous == stock() ? nullptr : find(previous, Kind::Bitmap))
        old->selectedInto = nullptr;
    dc->selected = object;
    if (bitmap)
        bitmap->selectedInto = context;
    return previous;
}

// Refuses a bitmap or font that is still selected, so a context does not keep a handle to an
// erased record. The caller first selects another object or deletes the context. Context handles
// match neither kind and also give FALSE.
BOOL DeleteObject(HGDIOBJ object)
{
    std::lock_guard lock(registry().mutex);
    if (object == stock() || object == stockFontObject())
        return TRUE;  // stock objects are never freed
    if (GdiObject* font = find(object, Kind::Font)) {
        if (font->selections > 0)
            return FALSE;
        registry().objects.erase(object);
        return TRUE;
    }
    GdiObject* bitmap = find(object, Kind::Bitmap);
    if (!bitmap || bitmap->selectedInto)
        return FALSE;
    registry().objects.erase(object);
    return TRUE;
}

BOOL DeleteDC(HDC context)
{
    std::lock_guard lock(registry().mutex);
    GdiObject* dc = find(context, Kind::MemoryContext);
    if (!dc)
        return FALSE;
    // The selected bitmap and font outlive the context. Without releasing them here they would
    // count as selected for good, and DeleteObject would go on refusing them.
    if (GdiObject* bitmap = dc->selected == stock() ? nullptr : find(dc->selected, Kind::Bitmap))
        bitmap->selectedInto = nullptr;
    if (GdiObject* font = find(dc->selectedFont, Kind::Font))
        --font->selections;
    registry().objects.erase(context);
    return TRUE;
}

HFONT CreateFontIndirectW(const LOGFONTW* description)
{
    if (com::faultPointHit("CreateFontIndirectW") != S_OK || !description)
        return nullptr;
    std::lock_guard lock(registry().mutex);
    auto object = std::make_unique<GdiObject>(makeObject(Kind::Font));
    // The description is copied, so the caller's structure need not outlive the call. The font
    // file is not opened until text is measured, so an unreadable file does not make creation
    // fail.
    object->font = *description;
    return static_cast<HFONT>(add(std::move(object)));
}

namespace {

// What a context measures text with: the face of its font, the em height
// and the font's description.
struct SelectedFace {
    std::shared_ptr<const win::FontFace> face;
    LONG em = 0;
    LOGFONTW font{};
};

// None for a bad context or a font file that cannot be read.
std::optional<SelectedFace> selectedFace(HDC context)
{
    SelectedFace selected;
    {
        // The lock covers only the lookup and the copy. FontFace takes its own lock afterwards, so
        // the two are not held together, and the font may be deleted meanwhile without harm to
        // this copy.
        std::lock_guard lock(registry().mutex);
        GdiObject* dc = find(context, Kind::MemoryContext);
        if (!dc)
            dc = find(context, Kind::ScreenContext);
        if (!dc)
            return std::nullopt;
        GdiObject* font = find(dc->selectedFont, Kind::Font);
        // Screen contexts and contexts holding the stock font have no font record, so they use a
        // default description.
        selected.font = font ? font->font : LOGFONTW{};
    }
    const LOGFONTW& font = selected.font;
    selected.face = win::FontFace::of(font.lfWeight >= kBoldFromWeight, font.lfItalic != 0);
    if (!selected.face)
        return std::nullopt;
    // A negative height is the em itself, so -13 gives 13. A positive height is a whole cell,
    // ascent plus descent, and is converted to an em. Zero takes the stock size.
    if (font.lfHeight < 0)
        selected.em = -font.lfHeight;
    else if (font.lfHeight > 0)
        selected.em = selected.face->emForCellHeight(font.lfHeight);
    else
        selected.em = kStockFontEm;
    return selected;
}

}  // namespace

BOOL GetTextMetricsW(HDC context, TEXTMETRICW* metrics)
{
    if (com::faultPointHit("GetTextMetricsW") != S_OK || !metrics)
        return FALSE;
    // The output is written only after this succeeds, so a failed call leaves the caller's
    // structure untouched.
    const std::optional<SelectedFace> selected = selectedFace(context);
    if (!selected)
        return FALSE;
    const LOGFONTW& font = selected->font;
    const win::FaceMetrics m = selected->face->metrics(selected->em);
    *metrics = TEXTMETRICW{};
    metrics->tmHeight = m.height;
    metrics->tmAscent = m.ascent;
    metrics->tmDescent = m.descent;
    metrics->tmInternalLeading = m.internalLeading;
    metrics->tmExternalLeading = m.externalLeading;
    metrics->tmAveCharWidth = m.averageCharWidth;
    metrics->tmMaxCharWidth = m.maxCharWidth;
    // This is the weight that was asked for, not that of the face: 500 is reported as 500 though
    // the regular face is measured.
    metrics->tmWeight = font.lfWeight;
    metrics->tmDigitizedAspectX = kScreenPixelsPerInch;
    metrics->tmDigitizedAspectY = kScreenPixelsPerInch;
    // These character limits are constants, not values read from the font.
    metrics->tmFirstChar = 0x20;
    metrics->tmLastChar = 0xFFFC;
    metrics->tmDefaultChar = 0x1F;
    metrics->tmBreakChar = 0x20;
    metrics->tmItalic = font.lfItalic;
    metrics->tmUnderlined = font.lfUnderline;
    metrics->tmStruckOut = font.lfStrikeOut;
    metrics->tmCharSet = font.lfCharSet;
    return TRUE;
}

BOOL GetTextExtentPoint32W(HDC context, const char16_t* text, int count, SIZE* size)
{
    // Null text is allowed when count is zero; the width is then 0 and the height still that of
    // the font.
    if (com::faultPointHit("GetTextExtentPoint32W") != S_OK || !size || count < 0 || (count > 0 && !text))
        return FALSE;
    const std::optional<SelectedFace> selected = selectedFace(context);
    if (!selected)
        return FALSE;
    const win::FontFace& face = *selected->face;
    // The count is in UTF-16 units, so a surrogate pair counts as two, and the text needs no
    // terminator.
    size->cx =
        face.textWidth(std::u16string_view(text ? text : u"", static_cast<size_t>(count)), selected->em);
    size->cy = face.metrics(selected->em).height;
    return TRUE;
}

int GetDeviceCaps(HDC context, int index)
{
    std::lock_guard lock(registry().mutex);
    if (!find(context, Kind::MemoryContext) && !find(context, Kind::ScreenContext))
        return 0;
    // Other indexes give 0, the same result as a bad context, so a caller cannot tell the two
    // apart.
    return index == LOGPIXELSX || index == LOGPIXELSY ? kScreenPixelsPerInch : 0;
}
