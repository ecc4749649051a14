// The client's main window: a caption-less skinned window with the title band's buttons and
// labels, the left-hand menu and the session of the last login.
#pragma once

#include <afxdialogex.h>

#include "PictureEx.h"
#include "TransparentStatic.h"
#include "WebBrowserDlg.h"
#include "YDButton.h"
#include "resource.h"

class CLoginDlg;
class CRegDlg;

class CVeltroDlg : public CDialogEx {
public:
    explicit CVeltroDlg(CWnd* pParent = nullptr);
    ~CVeltroDlg() override;

    enum { IDD = IDD_VELTRO_DIALOG };

    // Called by the login dialog on success, session first; nothing changes on screen.
    void SetSession(const CString& strSession);
    void SetAccount(const CString& strAccount);

    CYDButton m_btnMin;
    CYDButton m_btnClose;
    CYDButton m_btnHome;
    CYDButton m_btnInfo;
    CYDButton m_btnEditPw;
    CYDButton m_btnAddWeb;
    CYDButton m_btnWebMgr;
    CYDButton m_btnOnlineCz;
    CYDButton m_btnCzjl;
    CYDButton m_btnUser;
    CYDButton m_btnStatMgr;
    CYDButton m_btnLoginLogout;
    CYDButton m_btnRegister;
    CYDButton m_btnChat;
    CPictureEx m_picLoading;
    CWebBrowserDlg m_browser;
    CLoginDlg* m_pLoginDlg;
    CRegDlg* m_pRegDlg;
    CTransparentStatic m_stAccount;
    CTransparentStatic m_stChatLabel;
    CString m_strSession;
    CString m_strAccount;
    BOOL m_bLoggedIn;
    HICON m_hIcon;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // Enter and Esc do not end the main window; only closing it does.
    void OnOK() override;
    void OnCancel() override;

    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
    afx_msg void OnPaint();
    afx_msg HCURSOR OnQueryDragIcon();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnClose();
    afx_msg void OnBnClickedMin();
    afx_msg void OnBnClickedClose();
    afx_msg void OnBnClickedLoginLogout();
    afx_msg void OnBnClickedHome();
    afx_msg void OnBnClickedInfo();
    afx_msg void OnBnClickedEditPw();
    afx_msg void OnBnClickedAddWeb();
    afx_msg void OnBnClickedWebMgr();
    afx_msg void OnBnClickedStatMgr();
    afx_msg void OnBnClickedOnlineCz();
    afx_msg void OnBnClickedCzjl();
    afx_msg void OnBnClickedUser();
    afx_msg void OnBnClickedRegister();
    afx_msg void OnBnClickedChat();
    DECLARE_MESSAGE_MAP()

private:
    void LayOutControls();
    void PressHomeButton();
    void NavigatePage(LPCTSTR pszPage);

    friend void OnPageLoading();
    friend void OnPageLoaded();
};

// The one main window, set in its constructor: plain-function hooks reach it through this.
extern CVeltroDlg* g_pMainDlg;
// The eight menu buttons in menu order: home, info, editpw, addweb, webmgr, statmgr, onlinecz,
// czjl.
extern CYDButton* g_menuButtons[8];

// Press hook of the menu buttons: the pressed entry becomes the current one.
void SelectMenuButton(CYDButton* pButton);
// Browser hooks of the main window: the loading picture stands in for the page until its
// document has loaded.
void OnPageLoading();
void OnPageLoaded();
