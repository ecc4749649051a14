// The program's resource table through the platform's resource calls, and drawing on
// memory contexts from a worker thread.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "Driver.h"
#include "res/resource.h"

namespace {

std::vector<char> FileBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(f), {});
}

TEST(Resources, CustomTypeBytesAreTheEmbeddedFile) {
    std::vector<char> file = FileBytes(std::string(TEST_BINARY_DIR) + "/artwork/picture.bmp");
    ASSERT_FALSE(file.empty());
    // Custom type names match without regard to case, as on the platform.
    for (LPCWSTR type : {L"GIF", L"gif"}) {
        HRSRC res = FindResource(nullptr, MAKEINTRESOURCE(158), type);
        ASSERT_NE(res, nullptr);
        HGLOBAL data = LoadResource(nullptr, res);
        ASSERT_NE(data, nullptr);
        ASSERT_EQ(SizeofResource(nullptr, res), DWORD(file.size()));
        EXPECT_EQ(std::memcmp(LockResource(data), file.data(), file.size()), 0);
    }
}

TEST(Resources, MissingResourcesFailWithTheirCodes) {
    struct Row {
        const char* name;
        LPCWSTR id, type;
        DWORD error;
    } rows[] = {
        {"unknown id", MAKEINTRESOURCE(999), L"GIF", ERROR_RESOURCE_NAME_NOT_FOUND},
        {"unknown type", MAKEINTRESOURCE(158), L"PNG", ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"id by number text", L"#158", L"HTML", ERROR_RESOURCE_TYPE_NOT_FOUND},
    };
    for (const Row& r : rows) {
        SetLastError(0);
        EXPECT_EQ(FindResource(nullptr, r.id, r.type), nullptr) << r.name;
        EXPECT_EQ(GetLastError(), r.error) << r.name;
    }
    EXPECT_NE(FindResource(nullptr, L"#158", L"GIF"), nullptr) << "\"#158\" names id 158";
    EXPECT_EQ(SizeofResource(nullptr, nullptr), 0u);
}

TEST(Resources, StringsBitmapsIconsCursors) {
    WCHAR buf[64];
    EXPECT_EQ(LoadString(nullptr, IDS_ABOUT, buf, 64), 9);
    EXPECT_STREQ(buf, L"关于(&A)...");
    EXPECT_EQ(LoadString(nullptr, IDS_ABOUT, buf, 4), 3) << "cut to the buffer, terminator included";
    EXPECT_STREQ(buf, L"关于(");
    const WCHAR* direct = nullptr;
    EXPECT_EQ(LoadString(nullptr, IDS_ABOUT, reinterpret_cast<LPWSTR>(&direct), 0), 9);
    EXPECT_EQ(std::wstring(direct, 9), L"关于(&A)...");
    EXPECT_EQ(LoadString(nullptr, 4242, buf, 64), 0);
    EXPECT_STREQ(buf, L"");

    CBitmap skin;
    ASSERT_TRUE(skin.LoadBitmap(IDB_SKIN));
    BITMAP bm{};
    ASSERT_EQ(skin.GetBitmap(&bm), int(sizeof(BITMAP)));
    EXPECT_EQ(bm.bmWidth, 60);
    EXPECT_EQ(bm.bmHeight, 24);
    EXPECT_EQ(LoadBitmap(nullptr, MAKEINTRESOURCE(4242)), nullptr);

    HICON icon = LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(IDI_APP));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(IDI_APP)), icon)
        << "resource icons are shared";
    EXPECT_NE(LoadCursor(nullptr, IDC_HAND), nullptr);
    EXPECT_NE(LoadCursor(nullptr, IDC_HAND), LoadCursor(nullptr, IDC_ARROW));
}

TEST(Resources, MenuFromTheTable) {
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(IDR_TRAYMENU));
    EXPECT_EQ(menu.GetMenuItemCount(), 1u);
    CMenu* popup = menu.GetSubMenu(0);
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(popup->GetMenuItemCount(), 2u);
    EXPECT_EQ(popup->GetMenuItemID(0), UINT(ID_TRAY_CLOSE));
    EXPECT_EQ(popup->GetMenuItemID(1), UINT(ID_TRAY_SHOW));
    CString text;
    popup->GetMenuString(1, text, MF_BYPOSITION);
    EXPECT_EQ(text, CString(L"显示窗口"));
    EXPECT_EQ(menu.GetSubMenu(1), nullptr);
    HMENU h = menu.Detach();
    EXPECT_TRUE(DestroyMenu(h));
    EXPECT_FALSE(IsMenu(h));
    EXPECT_FALSE(DestroyMenu(h));
    EXPECT_EQ(LoadMenu(nullptr, MAKEINTRESOURCE(4242)), nullptr);
}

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
