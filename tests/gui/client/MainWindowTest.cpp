// The client's main window in this process: its system menu, the title band's layout and the
// current menu entry as it opens.
#include <gtest/gtest.h>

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

}  // namespace
