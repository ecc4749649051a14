// The dialog manager: Tab walks the tab stops in template order, Enter gives IDOK, a
// child dialog from a template lives inside its parent.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Driver.h"
#include "res/resource.h"

namespace {

TEST(DialogKeys, TabWalksTheTabStopsInTemplateOrder) {
    CControlsDlg dlg;
    RunWithScript(dlg, [](CDialog& d) {
        HWND push = ::GetDlgItem(d.m_hWnd, IDC_PUSH);
        RECT pr = WindowRectOf(push);
        Xdo("mousemove " + std::to_string((pr.left + pr.right) / 2) + " " +
            std::to_string((pr.top + pr.bottom) / 2) + " click 1");
        ASSERT_TRUE(WaitFor([&] { return ::GetFocus() == push; }));
        // The skinned button stays a tab stop even while disabled buttons are skipped.
        ::EnableWindow(::GetDlgItem(d.m_hWnd, IDC_PASSWORD), FALSE);
        const int order[] = {IDC_EDIT, IDC_NOTES, IDC_SKIN, IDC_PUSH};
        for (int id : order) {
            Xdo("key Tab");
            EXPECT_TRUE(WaitFor([&] { return ::GetFocus() == ::GetDlgItem(d.m_hWnd, id); }))
                << "expected control " << id;
        }
        Xdo("key shift+Tab");
        EXPECT_TRUE(WaitFor([&] { return ::GetFocus() == ::GetDlgItem(d.m_hWnd, IDC_SKIN); }));
    });
}

TEST(DialogKeys, EnterEndsWithIdOk) {
    CControlsDlg dlg;
    INT_PTR r = RunWithScript(dlg, [](CDialog& d) {
        HWND edit = ::GetDlgItem(d.m_hWnd, IDC_EDIT);
        RECT er = WindowRectOf(edit);
        Xdo("mousemove " + std::to_string((er.left + er.right) / 2) + " " +
            std::to_string((er.top + er.bottom) / 2) + " click 1");
        ASSERT_TRUE(WaitFor([&] { return ::GetFocus() == edit; }));
        Xdo("key End type xy");
        EXPECT_TRUE(WaitFor([&] {
            WCHAR buf[32];
            ::GetWindowText(edit, buf, 32);
            return std::wstring(buf) == L"singlexy";
        })) << "typing reaches the edit";
        HWND dialog = ScriptDialog();
        Xdo("key Return");
        EXPECT_TRUE(WaitFor([&] { return !::IsWindow(dialog); }));
    });
    EXPECT_EQ(r, IDOK);
}

TEST(DialogKeys, ChildDialogFromATemplateSitsInItsParent) {
    CControlsDlg dlg;
    CDialogEx child;
    RunWithScript(dlg, [&](CDialog& d) {
        ::SendMessage(d.m_hWnd, WM_NULL, 0, 0);
        // Windows are made on the user-interface thread whoever asks.
        ASSERT_TRUE(child.Create(IDD_CHILD, &d));
        EXPECT_EQ(::GetParent(child.m_hWnd), d.m_hWnd);
        EXPECT_TRUE(::GetWindowLong(child.m_hWnd, GWL_STYLE) & WS_CHILD);
        child.MoveWindow(200, 250, 90, 33);
        child.ShowWindow(SW_SHOW);
        RECT cr = WindowRectOf(child.m_hWnd);
        EXPECT_EQ(cr.left, 100 + 200);
        EXPECT_EQ(cr.top, 100 + 250);
        HWND text = ::GetDlgItem(child.m_hWnd, IDC_CHILD_TEXT);
        ASSERT_NE(text, nullptr);
        RECT tr = WindowRectOf(text);
        EXPECT_EQ(tr.left, cr.left + 3);  // 2 dialog units across
        EXPECT_EQ(tr.top, cr.top + 3);    // 2 dialog units down
        EXPECT_TRUE(::IsWindowVisible(text));
    });
    EXPECT_EQ(child.m_hWnd, nullptr) << "the child went with its parent";
}

}  // namespace
