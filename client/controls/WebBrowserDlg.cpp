#include "WebBrowserDlg.h"

// System commands go to the framework's default processing.
BEGIN_MESSAGE_MAP(CWebBrowserDlg, CDHtmlDialog)
    ON_WM_SYSCOMMAND()
END_MESSAGE_MAP()

BEGIN_DHTML_EVENT_MAP(CWebBrowserDlg)
END_DHTML_EVENT_MAP()

CWebBrowserDlg::CWebBrowserDlg(CWnd* pParent)
    : CDHtmlDialog(IDD, IDH, pParent), m_pfnBeforeNavigate(nullptr), m_pfnDocumentComplete(nullptr) {}

CWebBrowserDlg::~CWebBrowserDlg() = default;

BOOL CWebBrowserDlg::OnInitDialog() {
    CDHtmlDialog::OnInitDialog();
    // Script errors and the page's own dialogs must never reach the user.
    if (m_pBrowserApp) m_pBrowserApp->put_Silent(VARIANT_TRUE);
    return TRUE;
}

void CWebBrowserDlg::OnBeforeNavigate(LPDISPATCH pDisp, LPCTSTR szUrl) {
    if (m_pfnBeforeNavigate) m_pfnBeforeNavigate();
    CDHtmlDialog::OnBeforeNavigate(pDisp, szUrl);
}

void CWebBrowserDlg::OnNavigateComplete(LPDISPATCH pDisp, LPCTSTR szUrl) {
    try {
        CDHtmlDialog::OnNavigateComplete(pDisp, szUrl);
    } catch (...) {
        // A page that fails to commit is the browser's to show; the window goes on.
    }
}

void CWebBrowserDlg::OnDocumentComplete(LPDISPATCH pDisp, LPCTSTR szUrl) {
    if (m_pfnDocumentComplete) m_pfnDocumentComplete();
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    CDHtmlDialog::OnDocumentComplete(pDisp, szUrl);
    CComPtr<IHTMLDocument2> spDoc;
    GetDHtmlDocument(&spDoc);
    m_page.SetDocument(spDoc);
}

// A page inside a dialog never ends by itself: the framework's Cancel would only hide it and
// leave its dialog empty. The dialog it belongs to gets the Cancel instead: the registration
// dialog ends, the main window stays as it is.
void CWebBrowserDlg::OnCancel() {
    if (CWnd* pOwner = GetParent()) pOwner->SendMessage(WM_COMMAND, IDCANCEL, 0);
}

void CWebBrowserDlg::CallJs(const CString& strFunc) {
    m_page.CallScript(strFunc);
}
