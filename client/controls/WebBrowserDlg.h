// A borderless child dialog showing a web page, with two hooks for its owner: before each
// navigation and when a document has loaded. Its CWebPage calls the page's script functions.
#pragma once

#include <afxdhtml.h>

#include "WebPage.h"

typedef void (*PFN_BROWSER_HOOK)();

class CWebBrowserDlg : public CDHtmlDialog {
public:
    explicit CWebBrowserDlg(CWnd* pParent = nullptr);
    ~CWebBrowserDlg() override;

    enum { IDD = 152, IDH = 153 };

    // Set before the window is created.
    void SetBeforeNavigateHook(PFN_BROWSER_HOOK pfn) { m_pfnBeforeNavigate = pfn; }
    void SetDocumentCompleteHook(PFN_BROWSER_HOOK pfn) { m_pfnDocumentComplete = pfn; }

    // Calls the page's global function without arguments; any failure is dropped (m_page's
    // m_strError keeps its text).
    void CallJs(const CString& strFunc);

    PFN_BROWSER_HOOK m_pfnBeforeNavigate;
    PFN_BROWSER_HOOK m_pfnDocumentComplete;
    CWebPage m_page;

protected:
    BOOL OnInitDialog() override;
    void OnBeforeNavigate(LPDISPATCH pDisp, LPCTSTR szUrl) override;
    void OnNavigateComplete(LPDISPATCH pDisp, LPCTSTR szUrl) override;
    void OnDocumentComplete(LPDISPATCH pDisp, LPCTSTR szUrl) override;
    // Esc that the page leaves alone: the dialog the page belongs to decides.
    void OnCancel() override;
    DECLARE_MESSAGE_MAP()
    DECLARE_DHTML_EVENT_MAP()
};
