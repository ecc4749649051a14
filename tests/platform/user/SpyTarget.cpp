// The test dialog as another program, for tests that read its windows from outside.
// Its Push button changes what the dialog shows (a label's text, a disabled button, a
// hidden picture, the progress bar) and then keeps the user-interface thread busy for
// three seconds, as a program does while it waits on the network.
#include <afxwin.h>

#include "ControlsDlg.h"
#include "res/resource.h"

namespace {

class CSpyTargetDlg : public CControlsDlg {
protected:
    afx_msg void OnBusyPush() {
        SetDlgItemText(IDC_LABEL, L"提示:正在登录,请稍等...");
        GetDlgItem(IDC_SKIN)->EnableWindow(FALSE);
        GetDlgItem(IDC_PICTURE)->ShowWindow(SW_HIDE);
        m_progress.SetPos(75);
        ::Sleep(3000);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSpyTargetDlg, CControlsDlg)
    ON_BN_CLICKED(IDC_PUSH, &CSpyTargetDlg::OnBusyPush)
END_MESSAGE_MAP()

class CSpyTargetApp : public CWinApp {
public:
    BOOL InitInstance() override {
        CWinApp::InitInstance();
        CSpyTargetDlg dlg;
        m_pMainWnd = &dlg;
        dlg.DoModal();
        return FALSE;
    }
};

CSpyTargetApp theApp;

}  // namespace
