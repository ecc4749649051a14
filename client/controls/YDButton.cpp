#include "YDButton.h"

namespace {

enum State { kNormal = 0, kHover = 1, kPressed = 2, kFocus = 3, kDisabled = 4, kBlinkA = 5, kBlinkB = 6 };
constexpr UINT_PTR kBlinkTimer = 0;
constexpr UINT kBlinkInterval = 500;
constexpr int kBlinkTicks = 9;

}  // namespace

DWORD CYDButton::s_dwLastReleaseTick = 0;

BEGIN_MESSAGE_MAP(CYDButton, CButton)
    ON_WM_MOUSEMOVE()
    ON_WM_MOUSEHOVER()
    ON_WM_MOUSELEAVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_ERASEBKGND()
    ON_WM_TIMER()
    ON_WM_SETCURSOR()
END_MESSAGE_MAP()

CYDButton::CYDButton()
    : m_nState(kNormal),
      m_nBitmapId{0, 0, 0, 0, 0, 0, 0},
      m_bNoFocusBitmap(FALSE),
      m_bTracking(FALSE),
      m_nBlinkTicks(0),
      m_bBlinkArmed(FALSE),
      m_pfnOnPress(nullptr) {}

CYDButton::~CYDButton() = default;

void CYDButton::SetBitmaps(UINT nNormal, UINT nHover, UINT nPressed, UINT nFocus, UINT nDisabled,
                           UINT nBlinkA, UINT nBlinkB) {
    const UINT ids[7] = {nNormal, nHover, nPressed, nFocus, nDisabled, nBlinkA, nBlinkB};
    m_nBitmapId[kNormal] = nNormal;
    for (int i = 1; i < 7; ++i) m_nBitmapId[i] = ids[i] != 0 ? ids[i] : nNormal;
    m_bNoFocusBitmap = nFocus == 0;
}

void CYDButton::SetPressHook(void (*pfnOnPress)(CYDButton*)) {
    m_pfnOnPress = pfnOnPress;
}

void CYDButton::PreSubclassWindow() {
    ModifyStyle(0, BS_OWNERDRAW);
    CButton::PreSubclassWindow();
}

void CYDButton::OnMouseMove(UINT nFlags, CPoint point) {
    if (!m_bTracking) {
        TRACKMOUSEEVENT track;
        track.cbSize = sizeof(track);
        track.dwFlags = TME_HOVER | TME_LEAVE;
        track.hwndTrack = m_hWnd;
        track.dwHoverTime = 1;
        m_bTracking = _TrackMouseEvent(&track);
    }
    CButton::OnMouseMove(nFlags, point);
}

void CYDButton::OnMouseHover(UINT nFlags, CPoint point) {
    if (m_nBlinkTicks == 0) m_nState = kHover;
    InvalidateRect(nullptr, TRUE);
    CButton::OnMouseHover(nFlags, point);
}

void CYDButton::OnMouseLeave() {
    m_bTracking = FALSE;
    if (m_nBlinkTicks == 0) m_nState = kNormal;
    InvalidateRect(nullptr, TRUE);
    CButton::OnMouseLeave();
}

void CYDButton::OnLButtonDown(UINT nFlags, CPoint point) {
    m_nState = kPressed;
    if (m_pfnOnPress != nullptr) m_pfnOnPress(this);
    CButton::OnLButtonDown(nFlags, point);
}

void CYDButton::OnLButtonUp(UINT nFlags, CPoint point) {
    if (m_nBlinkTicks == 0) {
        m_nState = kHover;
        m_bBlinkArmed = TRUE;
        s_dwLastReleaseTick = GetTickCount();
    } else if (s_dwLastReleaseTick != 0) {
        DWORD elapsed = GetTickCount() - s_dwLastReleaseTick;
        if (elapsed >= 1001 && elapsed <= 4999) StopBlink();
    }
    CButton::OnLButtonUp(nFlags, point);
}

BOOL CYDButton::OnEraseBkgnd(CDC* /*pDC*/) {
    // The bitmap covers the whole button; erasing first would only flicker.
    return TRUE;
}

BOOL CYDButton::OnSetCursor(CWnd* /*pWnd*/, UINT /*nHitTest*/, UINT /*message*/) {
    ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
    return TRUE;
}

void CYDButton::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == kBlinkTimer) BlinkTick();
}

void CYDButton::BlinkTick() {
    if (m_nBlinkTicks > 0) {
        --m_nBlinkTicks;
        m_nState = (m_nBlinkTicks % 2) != 0 ? kBlinkA : kBlinkB;
        InvalidateRect(nullptr, TRUE);
    } else {
        KillTimer(kBlinkTimer);
        m_nBlinkTicks = 0;
        m_nState = kHover;
        InvalidateRect(nullptr, TRUE);
    }
}

void CYDButton::StopBlink() {
    KillTimer(kBlinkTimer);
    m_nBlinkTicks = 0;
    m_nState = kHover;
}

void CYDButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
    if (!m_bNoFocusBitmap && (lpDrawItemStruct->itemState & ODS_FOCUS)) m_nState = kFocus;
    if (lpDrawItemStruct->itemState & ODS_DISABLED)
        m_nState = kDisabled;
    else if (m_nState == kDisabled)
        m_nState = kNormal;

    CDC* pDC = CDC::FromHandle(lpDrawItemStruct->hDC);
    int nSaved = pDC->SaveDC();
    UINT nId = m_nBitmapId[m_nState];
    if (nId != 0) {
        // Loaded at every paint and released after it: nothing is cached.
        CBitmap bitmap;
        if (bitmap.LoadBitmap(nId)) {
            BITMAP info;
            bitmap.GetBitmap(&info);
            SetWindowPos(nullptr, 0, 0, info.bmWidth, info.bmHeight, SWP_NOMOVE | SWP_NOZORDER);
            CDC memDC;
            memDC.CreateCompatibleDC(pDC);
            CBitmap* pOld = memDC.SelectObject(&bitmap);
            pDC->BitBlt(0, 0, info.bmWidth, info.bmHeight, &memDC, 0, 0, SRCCOPY);
            memDC.SelectObject(pOld);
        }
    }
    pDC->RestoreDC(nSaved);

    // A blink starts at the first paint in the hover state after a release.
    if (nId != 0 && m_nState == kHover && m_bBlinkArmed && m_nBlinkTicks == 0) {
        m_bBlinkArmed = FALSE;
        m_nBlinkTicks = kBlinkTicks;
        SetTimer(kBlinkTimer, kBlinkInterval, nullptr);
    }
}
