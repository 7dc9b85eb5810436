#include "win/gdi.h"

#include "com/fault.h"
#include "com/live.h"

#include <map>
#include <memory>
#include <mutex>

namespace {

enum class Kind { ScreenContext, MemoryContext, Bitmap };

struct GdiObject {
    Kind kind;
    HWND window = nullptr;          // screen contexts: the window they belong to
    HGDIOBJ selected = nullptr;     // memory contexts: the bitmap selected into them
    HDC selectedInto = nullptr;     // bitmaps: the context holding them
    int width = 0;
    int height = 0;
};

struct Registry {
    std::mutex mutex;
    std::map<void*, std::unique_ptr<GdiObject>> objects;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

// Fixed addresses stand for the objects Windows keeps for the whole session.
char desktopWindow;
char stockBitmap;

HGDIOBJ stock()
{
    return reinterpret_cast<HGDIOBJ>(&stockBitmap);
}

GdiObject* find(void* handle, Kind kind)
{
    auto it = registry().objects.find(handle);
    return it != registry().objects.end() && it->second->kind == kind ? it->second.get() : nullptr;
}

void* add(std::unique_ptr<GdiObject> object)
{
    void* handle = object.get();
    registry().objects.emplace(handle, std::move(object));
    return handle;
}

const bool gdiCounterRegistered = [] {
    com::liveCounters().registerCounter("win GDI objects", [] { return win::liveGdiObjects(); });
    return true;
}();

} // namespace

namespace win {

long liveGdiObjects()
{
    std::lock_guard lock(registry().mutex);
    return static_cast<long>(registry().objects.size());
}

} // namespace win

HWND GetDesktopWindow()
{
    return reinterpret_cast<HWND>(&desktopWindow);
}

HDC GetDC(HWND window)
{
    if (com::faultPointHit("GetDC") != S_OK)
        return nullptr;
    std::lock_guard lock(registry().mutex);
    auto object = std::make_unique<GdiObject>(GdiObject{Kind::ScreenContext});
    object->window = window;
    return static_cast<HDC>(add(std::move(object)));
}

int ReleaseDC(HWND window, HDC context)
{
    std::lock_guard lock(registry().mutex);
    GdiObject* object = find(context, Kind::ScreenContext);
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
    if (context && !find(context, Kind::ScreenContext) && !find(context, Kind::MemoryContext))
        return nullptr;
    auto object = std::make_unique<GdiObject>(GdiObject{Kind::MemoryContext});
    object->selected = stock();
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
    auto object = std::make_unique<GdiObject>(GdiObject{Kind::Bitmap});
    object->width = width == 0 || height == 0 ? 1 : width;
    object->height = width == 0 || height == 0 ? 1 : height;
    return static_cast<HBITMAP>(add(std::move(object)));
}

HGDIOBJ SelectObject(HDC context, HGDIOBJ object)
{
    if (com::faultPointHit("SelectObject") != S_OK)
        return nullptr;
    std::lock_guard lock(registry().mutex);
    GdiObject* dc = find(context, Kind::MemoryContext);
    if (!dc)
        return nullptr;
    GdiObject* bitmap = object == stock() ? nullptr : find(object, Kind::Bitmap);
    if (object != stock() && !bitmap)
        return nullptr;
    if (bitmap && bitmap->selectedInto && bitmap->selectedInto != context)
        return HGDI_ERROR;
    HGDIOBJ previous = dc->selected;
    if (GdiObject* old = previous == stock() ? nullptr : find(previous, Kind::Bitmap))
        old->selectedInto = nullptr;
    dc->selected = object;
    if (bitmap)
        bitmap->selectedInto = context;
    return previous;
}

BOOL DeleteObject(HGDIOBJ object)
{
    std::lock_guard lock(registry().mutex);
    if (object == stock())
        return TRUE;  // stock objects are never freed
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
    if (GdiObject* bitmap = dc->selected == stock() ? nullptr : find(dc->selected, Kind::Bitmap))
        bitmap->selectedInto = nullptr;
    registry().objects.erase(context);
    return TRUE;
}
