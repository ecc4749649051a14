#include "StaticTrans.h"

BEGIN_MESSAGE_MAP(CStaticTrans, CStatic)
    ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

HBRUSH CStaticTrans::CtlColor(CDC* pDC, UINT /*nCtlColor*/) {
    m_brBack.DeleteObject();
    if (m_crBack == 0xFFFFFFFF) {
        m_brBack.CreateStockObject(NULL_BRUSH);
        pDC->SetBkMode(TRANSPARENT);
    } else {
        m_brBack.Attach(::CreateSolidBrush(m_crBack));
        pDC->SetBkColor(m_crBack);
    }
    pDC->SetTextColor(m_crText);
    return static_cast<HBRUSH>(m_brBack.GetSafeHandle());
}
