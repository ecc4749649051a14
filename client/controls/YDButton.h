// A push button painted entirely from bitmap resources, one per visual state; it takes its
// bitmap's size, shows the hand cursor and, after a click, blinks for about five seconds.
#pragma once

#include <afxwin.h>

class CYDButton : public CButton {
public:
    CYDButton();
    ~CYDButton() override;

    // Bitmap ids for normal, hover, pressed, focus, disabled and the two blink phases. Every id
    // but the normal one falls back to the normal id when 0; a focus id of 0 means the button
    // never shows a focus look.
    void SetBitmaps(UINT nNormal, UINT nHover, UINT nPressed, UINT nFocus, UINT nDisabled, UINT nBlinkA,
                    UINT nBlinkB);
    // Called with the button on every left-button press, before the press is processed.
    void SetPressHook(void (*pfnOnPress)(CYDButton*));

    void PreSubclassWindow() override;
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

    int m_nState;
    UINT m_nBitmapId[7];
    BOOL m_bNoFocusBitmap;
    BOOL m_bTracking;
    int m_nBlinkTicks;
    BOOL m_bBlinkArmed;
    void (*m_pfnOnPress)(CYDButton*);

    // Tick count of the latest release that armed a blink, shared by all buttons.
    static DWORD s_dwLastReleaseTick;

protected:
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnMouseHover(UINT nFlags, CPoint point);
    afx_msg void OnMouseLeave();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    DECLARE_MESSAGE_MAP()

private:
    void BlinkTick();
    void StopBlink();
};
