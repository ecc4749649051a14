// A static label that draws its text straight onto its parent's background.
#pragma once

#include <afxwin.h>

class CStaticTrans : public CStatic {
public:
    CStaticTrans() = default;

    COLORREF m_crText = RGB(0, 0, 0);
    // 0xFFFFFFFF: transparent, the parent's background shows between the letters.
    COLORREF m_crBack = 0xFFFFFFFF;
    CBrush m_brBack;

protected:
    // The reflected control-colour message: colours of the text, brush of the background.
    afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()
};
