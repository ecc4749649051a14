// Drawing on memory contexts: brushes, blits, saved states and object lifetimes.
#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Memory contexts draw on any thread.
TEST(Drawing, MemoryContextsOnAWorkerThread) {
    std::thread([] {
        HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
        HBITMAP ba = CreateCompatibleBitmap(a, 20, 10), bb = CreateCompatibleBitmap(b, 20, 10);
        ASSERT_NE(SelectObject(a, ba), nullptr);
        ASSERT_NE(SelectObject(b, bb), nullptr);
        EXPECT_EQ(SelectObject(b, ba), nullptr) << "a bitmap is in one context at a time";

        RECT all{0, 0, 20, 10}, left{0, 0, 10, 10};
        // The system-colour brush of index i is the handle value i + 1.
        FillRect(a, &all, reinterpret_cast<HBRUSH>(COLOR_MENU + 1));
        EXPECT_EQ(GetPixel(a, 15, 5), GetSysColor(COLOR_MENU));
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(a, &left, red);
        FillRect(a, &all, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
        EXPECT_EQ(GetPixel(a, 5, 5), RGB(255, 0, 0)) << "the hollow brush painted";
        EXPECT_EQ(GetPixel(a, 15, 5), GetSysColor(COLOR_MENU));

        EXPECT_TRUE(BitBlt(b, 0, 0, 20, 10, a, 0, 0, SRCCOPY));
        EXPECT_EQ(GetPixel(b, 2, 2), RGB(255, 0, 0));
        EXPECT_EQ(GetPixel(b, 18, 8), GetSysColor(COLOR_MENU));
        EXPECT_TRUE(BitBlt(b, 10, 0, 10, 10, a, 0, 0, SRCCOPY));
        EXPECT_EQ(GetPixel(b, 15, 5), RGB(255, 0, 0));

        // Saved states come back with their colours and mode.
        SetTextColor(a, RGB(1, 2, 3));
        int level = SaveDC(a);
        EXPECT_EQ(level, 1);
        SetTextColor(a, RGB(9, 9, 9));
        SetBkMode(a, TRANSPARENT);
        EXPECT_TRUE(RestoreDC(a, -1));
        EXPECT_EQ(GetTextColor(a), RGB(1, 2, 3));
        EXPECT_EQ(GetBkMode(a), OPAQUE);
        EXPECT_FALSE(RestoreDC(a, 1)) << "no level left";

        EXPECT_FALSE(DeleteObject(ba)) << "still selected";
        EXPECT_TRUE(DeleteDC(a));
        EXPECT_TRUE(DeleteObject(ba));
        EXPECT_TRUE(DeleteObject(GetStockObject(NULL_BRUSH))) << "stock objects survive deletion";
        EXPECT_TRUE(DeleteObject(red));
        DeleteDC(b);
        DeleteObject(bb);
    }).join();
}

}  // namespace
