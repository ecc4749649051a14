#include "Veltro.h"

#include "Helpers.h"
#include "LogRecord.h"
#include "VeltroDlg.h"

CVeltroApp theApp;

CVeltroApp::CVeltroApp() {
    m_dwRestartManagerSupportFlags = AFX_RESTART_MANAGER_SUPPORT_RESTART;
}

BOOL CVeltroApp::InitInstance() {
    INITCOMMONCONTROLSEX controls;
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&controls);

    CWinApp::InitInstance();
    AfxEnableControlContainer();
    InitLog("veltro");

    if (IsProcessRunning("veltro.exe")) {
        LOG(ERROR) << "veltro.exe进程已经存在";
        return FALSE;
    }

    {
        CVeltroDlg dlg;
        m_pMainWnd = &dlg;
        dlg.DoModal();
        m_pMainWnd = nullptr;
    }
    return FALSE;
}
