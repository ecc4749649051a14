// The login dialog: account and password, the login call, the remembered account and
// password digest in "config.ini" beside the program.
#pragma once

#include <afxdialogex.h>

#include <string>

#include "HttpRequest.h"
#include "TransparentStatic.h"
#include "YDButton.h"
#include "resource.h"

class CVeltroDlg;

class CLoginDlg : public CDialogEx {
public:
    explicit CLoginDlg(CVeltroDlg* pMainDlg);
    ~CLoginDlg() override;

    enum { IDD = IDD_LOGIN_DIALOG };

    CYDButton m_btnLogin;
    CYDButton m_btnCancel;
    CYDButton m_btnClose;
    CHttpRequest* m_pRequest;
    CVeltroDlg* m_pMainDlg;
    CEdit m_editAccount;
    CEdit m_editPassword;
    CTransparentStatic m_stTip;
    CTransparentStatic m_stAccountLabel;
    CTransparentStatic m_stPasswordLabel;
    CString m_strAccount;
    CString m_strPassword;
    BOOL m_bStoredPassword;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // Enter: the template has no default button, so it would end the dialog with OK without a
    // login; it presses the login button instead.
    void OnOK() override;

    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnBnClickedLogin();
    afx_msg void OnBnClickedCancel();
    DECLARE_MESSAGE_MAP()

private:
    void LoadUserInfo();
    void SaveUserInfo();
    bool RequestLogin(const CString& account, const CString& password, std::string& body);
};
