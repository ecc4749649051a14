// A small program that shows the test dialog with every control kind; start it and try
// the controls, the drag on the background, Alt+Space and Esc.
#include <afxwin.h>

#include "ControlsDlg.h"

class CExampleApp : public CWinApp {
public:
    BOOL InitInstance() override {
        INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES};
        InitCommonControlsEx(&icc);
        CWinApp::InitInstance();
        CControlsDlg dlg;
        m_pMainWnd = &dlg;
        dlg.DoModal();
        return FALSE;
    }
};

CExampleApp theApp;
