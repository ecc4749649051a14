// The test dialog as another program, for tests that read its windows from outside.
// Its Push button changes what the dialog shows (a label's text, a disabled button, a
// hidden picture, the progress bar) and then keeps the user-interface thread busy for
// three seconds, as a program does while it waits on the network.
// With --held-at-exit a worker never ends, and a static object waits for it as the program
// ends, as one whose worker still waits on the network when its window has gone.
#include <afxwin.h>

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>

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

struct WaitsForItsWorker {
    std::thread worker;
    ~WaitsForItsWorker() {
        if (worker.joinable()) worker.join();
    }
};
WaitsForItsWorker g_held;

class CSpyTargetApp : public CWinApp {
public:
    BOOL InitInstance() override {
        CWinApp::InitInstance();
        std::ifstream cmdline("/proc/self/cmdline");
        std::string args((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
        if (args.find(std::string("\0--held-at-exit", 16)) != std::string::npos)
            g_held.worker = std::thread([] {
                for (;;) pause();
            });
        CSpyTargetDlg dlg;
        m_pMainWnd = &dlg;
        dlg.DoModal();
        return FALSE;
    }
};

CSpyTargetApp theApp;

}  // namespace
