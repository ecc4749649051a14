// The product's desktop programs "orlo_manager.exe", "zuro_dovuzavez.exe" and "orlo_client.exe":
// one small dialog program built under three image names. Each shows a top-level window with
// its name and ends when the window is asked to close. A file "<name>.behaviour" beside the
// program holding the word "ignore-close" makes it ignore that request (it then runs until
// it is ended by force).
#include <afxwin.h>

#include <cstring>

#include "resource.h"

namespace {

CString ProgramPath() {
    wchar_t path[MAX_PATH] = {0};
    GetModuleFileNameW(NULL, path, MAX_PATH);
    return CString(path);
}

// "C:\x\bin\orlo_manager.exe" -> "orlo_manager"
CString ProgramTitle() {
    CString path = ProgramPath();
    CString name = path.Mid(path.ReverseFind(L'\\') + 1);
    int dot = name.ReverseFind(L'.');
    return dot > 0 ? name.Left(dot) : name;
}

bool IgnoresClose() {
    CString path = ProgramPath();
    CString behaviour = path.Left(path.ReverseFind(L'\\') + 1) + ProgramTitle() + L".behaviour";
    CFile file;
    if (!file.Open(behaviour, CFile::modeRead)) return false;
    char text[512] = {0};
    UINT n = file.Read(text, sizeof text - 1);
    text[n] = 0;
    return std::strstr(text, "ignore-close") != nullptr;
}

class CProgramDlg : public CDialog {
public:
    CProgramDlg() : CDialog(IDD_PROGRAM), m_bIgnoreClose(IgnoresClose()) {}

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        SetWindowText(ProgramTitle());
        SetDlgItemText(IDC_NAME, ProgramTitle());
        return TRUE;
    }
    // The close request from the window manager or from another program.
    afx_msg void OnClose() {
        if (m_bIgnoreClose) return;
        EndDialog(IDCANCEL);
    }
    // Esc and Enter do not end it: only the close request does.
    void OnCancel() override {}
    void OnOK() override {}

    DECLARE_MESSAGE_MAP()

private:
    bool m_bIgnoreClose;
};

BEGIN_MESSAGE_MAP(CProgramDlg, CDialog)
    ON_WM_CLOSE()
END_MESSAGE_MAP()

class CProgramApp : public CWinApp {
public:
    BOOL InitInstance() override {
        CWinApp::InitInstance();
        CProgramDlg dlg;
        m_pMainWnd = &dlg;
        dlg.DoModal();
        return FALSE;
    }
};

CProgramApp theApp;

}  // namespace
