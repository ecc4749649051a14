#include "TransparentStatic.h"

BEGIN_MESSAGE_MAP(CTransparentStatic, CStatic)
    ON_WM_CTLCOLOR_REFLECT()
    ON_MESSAGE(WM_SETTEXT, &CTransparentStatic::OnSetText)
END_MESSAGE_MAP()

CTransparentStatic::CTransparentStatic() : m_crText(RGB(0, 0, 0)) {}

CTransparentStatic::~CTransparentStatic() = default;

void CTransparentStatic::SetTextColor(COLORREF crText) {
    m_crText = crText;
}

HBRUSH CTransparentStatic::CtlColor(CDC* pDC, UINT /*nCtlColor*/) {
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(m_crText);
    return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
}

LRESULT CTransparentStatic::OnSetText(WPARAM /*wParam*/, LPARAM /*lParam*/) {
    LRESULT result = Default();
    // With no background of its own the label cannot erase its old letters; only the parent's
    // picture under it can.
    CWnd* pParent = GetParent();
    if (pParent != nullptr) {
        CRect rect;
        GetWindowRect(&rect);
        pParent->ScreenToClient(&rect);
        pParent->InvalidateRect(&rect, TRUE);
        pParent->UpdateWindow();
    }
    return result;
}
