// Device contexts and bitmaps: what is selected where, and that every object
// is given back.
#include "win/gdi.h"

#include "com/fault.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace {

TEST(Gdi, MemoryContextHoldsTheSelectedBitmap)
{
    HDC screen = GetDC(GetDesktopWindow());
    ASSERT_NE(screen, nullptr);
    HDC memory = CreateCompatibleDC(screen);
    ASSERT_NE(memory, nullptr);
    // The memory context does not need the screen context it was modelled on, so that one is given
    // back first.
    EXPECT_EQ(ReleaseDC(GetDesktopWindow(), screen), 1);

    HBITMAP bitmap = CreateCompatibleBitmap(memory, 0, 0);
    ASSERT_NE(bitmap, nullptr);
    // SelectObject returns what was selected before. It has to be kept, as putting it back is what
    // frees the bitmap for deletion.
    HGDIOBJ stock = SelectObject(memory, bitmap);
    ASSERT_NE(stock, nullptr);
    ASSERT_NE(stock, HGDI_ERROR);
    // The two are the memory context and the bitmap. The released screen context no longer counts,
    // and neither does the stock bitmap.
    EXPECT_EQ(win::liveGdiObjects(), 2);

    // A selected bitmap cannot be deleted, nor selected into a second context.
    EXPECT_FALSE(DeleteObject(bitmap));
    HDC other = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SelectObject(other, bitmap), HGDI_ERROR);
    EXPECT_TRUE(DeleteDC(other));

    // The swap hands the bitmap back, and the DeleteObject that was refused above now succeeds.
    EXPECT_EQ(SelectObject(memory, stock), bitmap);
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteDC(memory));
    EXPECT_EQ(win::liveGdiObjects(), 0);
}

TEST(Gdi, BadHandlesAreRefused)
{
    HDC screen = GetDC(GetDesktopWindow());
    EXPECT_EQ(SelectObject(screen, nullptr), nullptr);  // not a memory context
    EXPECT_FALSE(DeleteDC(screen));                     // screen contexts are released
    EXPECT_EQ(ReleaseDC(nullptr, screen), 0);           // by their own window
    EXPECT_EQ(CreateCompatibleBitmap(nullptr, 1, 1), nullptr);
    // A negative width is refused, although 0 by 0 is accepted in the test above.
    EXPECT_EQ(CreateCompatibleBitmap(screen, -1, 1), nullptr);
    EXPECT_EQ(ReleaseDC(GetDesktopWindow(), screen), 1);
    EXPECT_EQ(ReleaseDC(GetDesktopWindow(), screen), 0);  // once only
    EXPECT_FALSE(DeleteObject(nullptr));
}

TEST(Gdi, DeletingAContextDeselectsItsBitmap)
{
    HDC memory = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(memory, 4, 4);
    SelectObject(memory, bitmap);
    // The bitmap is still selected here. That it can be deleted afterwards shows that the context
    // let go of it.
    EXPECT_TRUE(DeleteDC(memory));
    EXPECT_TRUE(DeleteObject(bitmap));
}

TEST(Gdi, InjectedFailuresGiveNullHandles)
{
    HDC screen = GetDC(GetDesktopWindow());
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(memory, 0, 0);
    // Each name is both the key under which the fault is armed and the label of a failed check.
    // All the handles convert to void*, so one signature serves the four calls.
    const std::pair<const char*, std::function<void*()>> calls[] = {
        {"GetDC", [] { return GetDC(GetDesktopWindow()); }},
        {"CreateCompatibleDC", [&] { return CreateCompatibleDC(screen); }},
        {"CreateCompatibleBitmap", [&] { return CreateCompatibleBitmap(memory, 0, 0); }},
        {"SelectObject", [&] { return SelectObject(memory, bitmap); }},
    };
    for (const auto& [name, call] : calls) {
        // The fault is armed right before its call. An injected SelectObject failure gives null,
        // unlike HGDI_ERROR for a bitmap held by another context.
        com::faults().arm(name, E_FAIL);
        EXPECT_EQ(call(), nullptr) << name;
    }
    // Screen context, memory context and bitmap are the three made before the loop, so the failed
    // calls created nothing.
    EXPECT_EQ(win::liveGdiObjects(), 3);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(GetDesktopWindow(), screen);
}

}  // namespace
