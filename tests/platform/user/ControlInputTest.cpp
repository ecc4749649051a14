// Controls under real input: a button that disables itself when pressed still gets the
// release (it holds the capture) and sends its click; edits tell their parent of every
// change (EN_CHANGE) and keep the modified flag of the user's edits.
#include <gtest/gtest.h>

#include <QString>

#include <mutex>
#include <string>
#include <vector>

#include "Driver.h"
#include "res/resource.h"

namespace {

class CDisableOnPressButton : public CButton {
protected:
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point) {
        EnableWindow(FALSE);
        CButton::OnLButtonDown(nFlags, point);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDisableOnPressButton, CButton)
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

class CInputDlg : public CDialogEx {
public:
    CInputDlg() : CDialogEx(IDD_CONTROLS) {}
    CDisableOnPressButton m_btnPush;
    CEdit m_editSingle, m_editPassword;

    std::vector<std::string> Events() {
        std::lock_guard<std::mutex> g(m_lock);
        return m_events;
    }
    void ClearEvents() {
        std::lock_guard<std::mutex> g(m_lock);
        m_events.clear();
    }

protected:
    void DoDataExchange(CDataExchange* pDX) override {
        CDialogEx::DoDataExchange(pDX);
        DDX_Control(pDX, IDC_PUSH, m_btnPush);
        DDX_Control(pDX, IDC_EDIT, m_editSingle);
        DDX_Control(pDX, IDC_PASSWORD, m_editPassword);
    }
    BOOL OnInitDialog() override {
        CDialogEx::OnInitDialog();
        MoveWindow(100, 100, 400, 300);
        Add("init");
        return TRUE;
    }
    afx_msg void OnPush() { Add("clicked"); }
    afx_msg void OnEditChange() {
        CString t;
        m_editSingle.GetWindowText(t);
        Add("change " + QString::fromWCharArray(t.GetString()).toStdString() +
            (m_editSingle.GetModify() ? " modified" : " unmodified"));
    }
    afx_msg void OnPasswordChange() {
        Add(m_editPassword.GetModify() ? "password modified" : "password unmodified");
    }
    DECLARE_MESSAGE_MAP()

private:
    void Add(const std::string& e) {
        std::lock_guard<std::mutex> g(m_lock);
        m_events.push_back(e);
    }
    std::mutex m_lock;
    std::vector<std::string> m_events;
};

BEGIN_MESSAGE_MAP(CInputDlg, CDialogEx)
    ON_BN_CLICKED(IDC_PUSH, &CInputDlg::OnPush)
    ON_EN_CHANGE(IDC_EDIT, &CInputDlg::OnEditChange)
    ON_EN_CHANGE(IDC_PASSWORD, &CInputDlg::OnPasswordChange)
END_MESSAGE_MAP()

void ClickCentre(HWND h) {
    RECT r = WindowRectOf(h);
    Xdo("mousemove " + std::to_string((r.left + r.right) / 2) + " " + std::to_string((r.top + r.bottom) / 2) +
        " click 1");
}

bool Has(CInputDlg& dlg, const std::string& e) {
    for (const std::string& x : dlg.Events())
        if (x == e) return true;
    return false;
}

TEST(ControlInput, AButtonThatDisablesItselfOnPressStillClicks) {
    CInputDlg dlg;
    RunWithScript(dlg, [&](CDialog& d) {
        HWND push = ::GetDlgItem(d.m_hWnd, IDC_PUSH);
        ClickCentre(push);
        EXPECT_TRUE(WaitFor([&] { return Has(dlg, "clicked"); })) << "the release never reached the button";
        EXPECT_FALSE(::IsWindowEnabled(push));
        EXPECT_EQ(::GetCapture(), nullptr) << "the button kept the capture";
        // Disabled now, it takes no new press.
        dlg.ClearEvents();
        ClickCentre(push);
        ::Sleep(300);
        EXPECT_FALSE(Has(dlg, "clicked"));
    });
}

TEST(ControlInput, EditsNotifyEveryChangeAndKeepTheUsersModifiedFlag) {
    CInputDlg dlg;
    RunWithScript(dlg, [&](CDialog& d) {
        EXPECT_EQ(dlg.Events(), std::vector<std::string>{"init"}) << "creating the edits is no change";
        HWND single = ::GetDlgItem(d.m_hWnd, IDC_EDIT);
        EXPECT_EQ(::SendMessage(single, EM_GETMODIFY, 0, 0), 0);

        // The program's own text: a change, not the user's.
        ::SetWindowText(single, L"abc");
        EXPECT_EQ(dlg.Events().back(), "change abc unmodified");

        ClickCentre(single);
        Xdo("key End type xy");
        EXPECT_TRUE(WaitFor([&] { return Has(dlg, "change abcxy modified"); }));
        EXPECT_TRUE(Has(dlg, "change abcx modified")) << "one notification a typed character";
        EXPECT_NE(::SendMessage(single, EM_GETMODIFY, 0, 0), 0);

        ::SendMessage(single, EM_SETMODIFY, FALSE, 0);
        EXPECT_EQ(::SendMessage(single, EM_GETMODIFY, 0, 0), 0);
        Xdo("key BackSpace");
        EXPECT_TRUE(WaitFor([&] { return Has(dlg, "change abcx modified"); }));
        EXPECT_NE(::SendMessage(single, EM_GETMODIFY, 0, 0), 0);
        ::SetWindowText(single, L"reset");
        EXPECT_EQ(::SendMessage(single, EM_GETMODIFY, 0, 0), 0) << "the program's text clears the flag";

        HWND password = ::GetDlgItem(d.m_hWnd, IDC_PASSWORD);
        ClickCentre(password);
        Xdo("type z");
        EXPECT_TRUE(WaitFor([&] { return Has(dlg, "password modified"); }));
    });
}

}  // namespace
