// The registration dialog: the service's registration page in a small caption-less window.
// What the user enters goes from the page to the service; nothing comes back to the client.
#pragma once

#include <afxdialogex.h>

#include "WebBrowserDlg.h"
#include "YDButton.h"
#include "resource.h"

class CRegDlg : public CDialogEx {
public:
    explicit CRegDlg(CWnd* pParent = nullptr);
    ~CRegDlg() override;

    enum { IDD = IDD_REG_DIALOG };

    CWebBrowserDlg m_browser;
    CYDButton m_btnClose;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // Enter in the page's form belongs to the page; only the close button and Esc end the dialog.
    void OnOK() override {}

    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnBnClickedClose();
    DECLARE_MESSAGE_MAP()
};

// The one registration dialog, set in its constructor; its browser hooks reach it through this.
extern CRegDlg* g_pRegDlg;

// Browser hooks of the registration dialog: while a page loads, only the background shows.
void OnRegPageLoading();
void OnRegPageLoaded();
