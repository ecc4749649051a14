// Without a display the windows still exist and work unseen: a dialog runs its modal
// loop, takes messages from a worker, and ends; there are no other windows to list.
#include <gtest/gtest.h>

#include "Driver.h"
#include "res/resource.h"

namespace {

TEST(Headless, DialogRunsWithoutADisplay) {
    ASSERT_TRUE(getenv("DISPLAY") == nullptr || !*getenv("DISPLAY")) << "this test runs without a display";
    CControlsDlg dlg;
    Log().Clear();
    INT_PTR r = RunWithScript(dlg, [](CDialog& d) {
        EXPECT_EQ(::SendMessage(d.m_hWnd, WM_TEST_SEND, 4, 0), 8);
        ::SetWindowText(::GetDlgItem(d.m_hWnd, IDC_LABEL), L"still works");
        WCHAR buf[32];
        ::GetWindowText(::GetDlgItem(d.m_hWnd, IDC_LABEL), buf, 32);
        EXPECT_STREQ(buf, L"still works");
        int own = 0;
        EnumWindows(
            [](HWND, LPARAM lp) -> BOOL {
                ++*reinterpret_cast<int*>(lp);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&own));
        EXPECT_EQ(own, 1) << "only this program's dialog";
    });
    EXPECT_EQ(r, IDCANCEL);
    EXPECT_TRUE(Log().Has("init"));
}

}  // namespace
