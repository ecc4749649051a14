// What the drawn controls share of their painting: the face fills, the 3-D frames, and the
// parent's colour answer.
#include "user/Controls.h"

namespace standin::ui {

void Fill(HDC dc, const RECT& r, int sysColour) {
    FillRect(dc, &r, GetSysColorBrush(sysColour));
}

void Frame3d(HDC dc, RECT r, bool sunken) {
    HBRUSH light = GetSysColorBrush(sunken ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT);
    HBRUSH dark = GetSysColorBrush(sunken ? COLOR_BTNHIGHLIGHT : COLOR_3DDKSHADOW);
    RECT t{r.left, r.top, r.right, r.top + 1}, l{r.left, r.top, r.left + 1, r.bottom};
    RECT b{r.left, r.bottom - 1, r.right, r.bottom}, rr{r.right - 1, r.top, r.right, r.bottom};
    FillRect(dc, &t, light);
    FillRect(dc, &l, light);
    FillRect(dc, &b, dark);
    FillRect(dc, &rr, dark);
}

HBRUSH CtlColor(Window* w, HDC dc, UINT msg) {
    HWND parent = (w->style & WS_CHILD) ? w->parent : nullptr;
    LRESULT r =
        parent
            ? SendMessageW(parent, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(w->hwnd))
            : DefWindowProcW(w->hwnd, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(w->hwnd));
    return reinterpret_cast<HBRUSH>(r);
}

}  // namespace standin::ui
