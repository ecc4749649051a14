#include "Tovik.h"

#include "Helpers.h"
#include "LogRecord.h"
#include "TovikDlg.h"

CTovikApp theApp;

CTovikApp::CTovikApp() {
    m_dwRestartManagerSupportFlags = AFX_RESTART_MANAGER_SUPPORT_RESTART;
}

BOOL CTovikApp::InitInstance() {
    INITCOMMONCONTROLSEX controls;
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&controls);

    CWinApp::InitInstance();
    AfxEnableControlContainer();
    InitLog("update");

    if (IsProcessRunning("tovik.exe")) {
        LOG(ERROR) << "tovik.exe进程已经存在";
        return FALSE;
    }
    LOG(INFO) << "正在启动";

    {
        CTovikDlg dlg;
        m_pMainWnd = &dlg;
        dlg.DoModal();
        m_pMainWnd = nullptr;
    }
    return FALSE;
}
