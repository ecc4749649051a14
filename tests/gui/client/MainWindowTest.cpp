// The client's main window in this process: its system menu, the title band's layout and the
// current menu entry as it opens.
#include <gtest/gtest.h>

#include <string>

#include "Driver.h"
#include "VeltroDlg.h"

namespace {

TEST(VeltroDlg, OpensWithItsSystemMenuItemAndTitleBand) {
    CVeltroDlg dlg;
    RunWithScript(dlg, [](CDialog& d) {
        auto& main = static_cast<CVeltroDlg&>(d);
        HMENU menu = ::GetSystemMenu(main.m_hWnd, FALSE);
        ASSERT_NE(menu, nullptr);
        int count = ::GetMenuItemCount(menu);
        ASSERT_GE(count, 2);
        WCHAR text[64] = {0};
        ::GetMenuStringW(menu, UINT(count - 1), text, 64, MF_BYPOSITION);
        EXPECT_STREQ(text, L"关于 Veltro(&A)...");
        EXPECT_EQ(::GetMenuItemID(menu, count - 1), 0x0010u);
        EXPECT_EQ(::GetMenuItemID(menu, count - 2), 0u) << "a separator before it";

        // Every skinned button sits where the layout puts it, at its bitmap's size.
        const struct {
            CWnd* button;
            RECT expected;  // in the window
        } rows[] = {
            {&main.m_btnMin, {965, 30, 979, 40}},         {&main.m_btnClose, {985, 30, 999, 40}},
            {&main.m_btnHome, {3, 70, 132, 114}},         {&main.m_btnCzjl, {3, 376, 132, 420}},
            {&main.m_btnUser, {650, 23, 674, 47}},        {&main.m_btnChat, {70, 729, 144, 752}},
            {&main.m_btnLoginLogout, {800, 23, 862, 46}}, {&main.m_btnRegister, {870, 23, 932, 46}},
        };
        RECT window = WindowRectOf(main.m_hWnd);
        for (const auto& row : rows) {
            RECT r = WindowRectOf(row.button->m_hWnd);
            ::OffsetRect(&r, -window.left, -window.top);
            EXPECT_TRUE(::EqualRect(&r, &row.expected))
                << ::GetDlgCtrlID(row.button->m_hWnd) << ": " << r.left << "," << r.top << " " << r.right
                << "," << r.bottom;
        }
        EXPECT_FALSE(::IsWindowVisible(main.m_stAccount.m_hWnd));
        EXPECT_TRUE(::IsWindowVisible(main.m_stChatLabel.m_hWnd));
        WCHAR caption[32] = {0};
        ::GetWindowTextW(main.m_stChatLabel.m_hWnd, caption, 32);
        EXPECT_STREQ(caption, L"在线咨询：");
        // The posted press marks home as the current entry: its disabled look.
        EXPECT_TRUE(WaitFor([&] { return !::IsWindowEnabled(main.m_btnHome.m_hWnd); }));
        EXPECT_TRUE(::IsWindowEnabled(main.m_btnInfo.m_hWnd));
        EXPECT_FALSE(main.m_bLoggedIn);
    });
}

std::string Point(int x, int y) {
    return std::to_string(x) + " " + std::to_string(y);
}

// The title band's two buttons show their hover bitmaps (132 for minimise, 130 for close) only
// while the pointer is over them; their normal bitmaps are the band's own blue.
TEST(VeltroDlg, TitleButtonsShowTheirHoverBitmapsUnderThePointer) {
    CVeltroDlg dlg;
    RunWithScript(dlg, [](CDialog& d) {
        auto& main = static_cast<CVeltroDlg&>(d);
        const COLORREF band = RGB(0x1f, 0x5f, 0xae);
        const struct {
            const char* name;
            CWnd* button;
            COLORREF hover;
        } rows[] = {{"minimise", &main.m_btnMin, RGB(0x4a, 0x8e, 0xe6)},
                    {"close", &main.m_btnClose, RGB(0xe0, 0x48, 0x48)}};
        auto corner = [](const QImage& shot, CWnd* button) {
            RECT b = WindowRectOf(button->m_hWnd);
            return At(shot, b.left, b.top);
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            RECT b = WindowRectOf(row.button->m_hWnd);
            Xdo("mousemove " + Point(b.left + 7, b.top + 5));
            QImage shot;
            EXPECT_TRUE(WaitFor(
                [&] { return corner(shot = Screenshot("title_hover"), row.button) == row.hover; }, 5000));
            for (const auto& other : rows)
                if (other.button != row.button) EXPECT_EQ(corner(shot, other.button), band) << other.name;
        }
        RECT w = WindowRectOf(main.m_hWnd);
        Xdo("mousemove " + Point(w.left + 400, w.top + 10));
        QImage shot;
        EXPECT_TRUE(WaitFor(
            [&] {
                shot = Screenshot("title_no_hover");
                return corner(shot, &main.m_btnMin) == band && corner(shot, &main.m_btnClose) == band;
            },
            5000))
            << "a hover bitmap stayed";
    });
}

// The minimise button makes the window iconic; the iconic window paints its icon in the middle of
// its client area and gives the same icon for dragging.
TEST(VeltroDlg, MinimisedItPaintsAndGivesItsIcon) {
    CVeltroDlg dlg;
    RunWithScript(dlg, [](CDialog& d) {
        auto& main = static_cast<CVeltroDlg&>(d);
        ASSERT_NE(main.m_hIcon, nullptr);
        EXPECT_EQ(reinterpret_cast<HICON>(::SendMessage(main.m_hWnd, WM_QUERYDRAGICON, 0, 0)), main.m_hIcon);
        // The page would cover the middle of the window, where the icon goes.
        main.m_browser.MoveWindow(0, 0, 1, 1);
        RECT w = WindowRectOf(main.m_hWnd);
        const int iconX = w.left + (1013 - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
        const int iconY = w.top + (756 - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
        const COLORREF disc = RGB(0x2f, 0x86, 0xf0), white = RGB(255, 255, 255);
        EXPECT_TRUE(WaitFor(
            [&] { return At(Screenshot("before_minimise"), iconX + 16, iconY + 16) == white; }, 5000));
        RECT b = WindowRectOf(main.m_btnMin.m_hWnd);
        Xdo("mousemove " + Point(b.left + 7, b.top + 5) + " click 1");
        ASSERT_TRUE(WaitFor([&] { return ::IsIconic(main.m_hWnd) != FALSE; })) << "not minimised";
        ::InvalidateRect(main.m_hWnd, nullptr, TRUE);
        QImage shot;
        EXPECT_TRUE(
            WaitFor([&] { return At(shot = Screenshot("minimised"), iconX + 16, iconY + 16) == disc; }, 5000))
            << "no icon in the middle";
        // Its transparent corner shows what the icon was drawn over.
        EXPECT_EQ(At(shot, iconX, iconY), white);
        EXPECT_EQ(reinterpret_cast<HICON>(::SendMessage(main.m_hWnd, WM_QUERYDRAGICON, 0, 0)), main.m_hIcon);
    });
}

}  // namespace
