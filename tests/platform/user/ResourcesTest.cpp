// The program's resource table through the platform's resource calls.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Driver.h"
#include "Support.h"
#include "res/resource.h"

namespace {

TEST(Resources, CustomTypeBytesAreTheEmbeddedFile) {
    std::string file = support::ReadFile(std::string(TEST_BINARY_DIR) + "/artwork/picture.bmp");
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

}  // namespace
