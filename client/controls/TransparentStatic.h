// A static text drawn in its own colour straight onto its parent's background; a new text
// has the parent repaint what lay under the old one at once.
#pragma once

#include <afxwin.h>

class CTransparentStatic : public CStatic {
public:
    CTransparentStatic();
    ~CTransparentStatic() override;

    // Takes effect at the next paint; does not repaint.
    void SetTextColor(COLORREF crText);

    COLORREF m_crText;

protected:
    // The parent's control-colour request, reflected: transparent text on the hollow brush.
    afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
    afx_msg LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
