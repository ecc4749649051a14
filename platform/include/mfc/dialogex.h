// CDialogEx: a dialog with an optional background colour.
#pragma once
#include "mfc/gui.h"

class CDialogEx : public CDialog {
public:
    CDialogEx();
    explicit CDialogEx(UINT nIDTemplate, CWnd* pParent = nullptr);
    explicit CDialogEx(LPCTSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
    ~CDialogEx() override;
    // A colour of (COLORREF)-1 returns to the dialog's default background.
    void SetBackgroundColor(COLORREF color, BOOL bRepaint = TRUE);

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

private:
    HBRUSH m_brBackground;
    COLORREF m_crBackground;
};
