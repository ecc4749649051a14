// The framework's application object: the one CWinApp, its message loop, and the framework's
// message filter along the window tree.
#include <afxdialogex.h>
#include <afxwin.h>

#include "kernel/standin.h"
#include "user/UserInternal.h"

using namespace standin::user;

namespace {

CWinApp* g_app = nullptr;
bool g_controlContainer = false;

BOOL PreTranslateThroughTree(MSG* msg) {
    HWND root = GetAncestor(msg->hwnd, GA_ROOT);
    return CWnd::WalkPreTranslateTree(root, msg);
}

}  // namespace

CWinApp::CWinApp(LPCTSTR lpszAppName)
    : m_dwRestartManagerSupportFlags(0),
      m_hInstance(GetModuleHandleW(nullptr)),
      m_pszAppName(nullptr),
      m_pszExeName(nullptr),
      m_nExitCode(0) {
    if (lpszAppName) m_strAppName = lpszAppName;
    m_pszAppName = m_strAppName.IsEmpty() ? nullptr : m_strAppName.GetString();
    g_app = this;
    SetPreTranslateHook(PreTranslateThroughTree);
}

CWinApp::~CWinApp() {
    if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}
int CWinApp::ExitInstance() {
    return m_nExitCode;
}
int CWinApp::Run() {
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0)) {
    }
    m_nExitCode = int(msg.wParam);
    return ExitInstance();
}

HICON CWinApp::LoadIcon(UINT id) const {
    return ::LoadIconW(m_hInstance, MAKEINTRESOURCEW(id));
}
HICON CWinApp::LoadIcon(LPCTSTR name) const {
    return ::LoadIconW(m_hInstance, name);
}
HICON CWinApp::LoadStandardIcon(LPCTSTR name) const {
    return ::LoadIconW(nullptr, name);
}
HCURSOR CWinApp::LoadCursor(UINT) const {
    standin::Gap("user", "cursors from resources");
    return nullptr;
}
HCURSOR CWinApp::LoadStandardCursor(LPCTSTR name) const {
    return ::LoadCursorW(nullptr, name);
}

CWinApp* AFXAPI AfxGetApp() {
    return g_app;
}
CWnd* AFXAPI AfxGetMainWnd() {
    return g_app ? g_app->m_pMainWnd : nullptr;
}
void AFXAPI AfxEnableControlContainer() {
    g_controlContainer = true;
}
BOOL AFXAPI AfxControlContainerEnabled() {
    return g_controlContainer;
}

int AFXAPI AfxMessageBox(LPCTSTR text, UINT type, UINT) {
    CWnd* main = AfxGetMainWnd();
    LPCTSTR caption = g_app && g_app->m_pszAppName ? g_app->m_pszAppName : L"";
    return ::MessageBoxW(main ? main->m_hWnd : nullptr, text, caption, type);
}

void AFXAPI AfxPostQuitMessage(int code) {
    ::PostQuitMessage(code);
}

int AFXAPI AfxWinMain() {
    CWinApp* app = AfxGetApp();
    if (!app) {
        standin::Gap("user", "the program has no application object");
        return 1;
    }
    InitUserInterface();
    int code = app->InitInstance() ? app->Run() : app->ExitInstance();
    // The main window has ended: the process follows within 5 s at most.
    standin::EndProcessWithin(code, 4000);
    EndUserInterface();
    return code;
}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* p) {
    if (!p || p->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

void InitCommonControls(void) {}
