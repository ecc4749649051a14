// The static control: text, icon and bitmap statics, frames and rectangles.
#include "user/Controls.h"

namespace standin::ui {

namespace {
struct StaticState : ControlState {
    HICON staticIcon = nullptr;
    HBITMAP staticBitmap = nullptr;
};

StaticState& S(Window* w) {
    return StateOf<StaticState>(w);
}
}  // namespace

LRESULT CALLBACK StaticProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Window* w = Find(h);
    if (!w) return 0;
    switch (msg) {
        case WM_NCCREATE: {
            auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
            DWORD type = w->style & SS_TYPEMASK;
            if (cs && cs->lpszName && IS_INTRESOURCE(cs->lpszName)) {
                // A picture static names its resource by ordinal.
                if (type == SS_ICON)
                    S(w).staticIcon = LoadIconW(GetModuleHandleW(nullptr), cs->lpszName);
                else if (type == SS_BITMAP)
                    S(w).staticBitmap = LoadBitmapW(GetModuleHandleW(nullptr), cs->lpszName);
                return TRUE;
            }
            break;
        }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            RECT rc;
            GetClientRect(h, &rc);
            DWORD type = w->style & SS_TYPEMASK;
            if (type == SS_ICON) {
                if (S(w).staticIcon) DrawIcon(dc, 0, 0, S(w).staticIcon);
            } else if (type == SS_BITMAP) {
                if (S(w).staticBitmap) {
                    HDC mem = CreateCompatibleDC(dc);
                    HGDIOBJ old = SelectObject(mem, S(w).staticBitmap);
                    BITMAP bm{};
                    GetObjectW(S(w).staticBitmap, sizeof bm, &bm);
                    BitBlt(dc, 0, 0, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
                    SelectObject(mem, old);
                    DeleteDC(mem);
                }
            } else if (type == SS_BLACKFRAME || type == SS_GRAYFRAME || type == SS_WHITEFRAME ||
                       type == SS_ETCHEDFRAME) {
                Frame3d(dc, rc, true);
            } else if (type == SS_BLACKRECT || type == SS_GRAYRECT || type == SS_WHITERECT) {
                Fill(dc, rc,
                     type == SS_BLACKRECT  ? COLOR_WINDOWFRAME
                     : type == SS_GRAYRECT ? COLOR_BTNSHADOW
                                           : COLOR_WINDOW);
            } else {
                // The parent's colour answer decides the text colour, the background mode
                // and the brush; a hollow brush leaves whatever the parent painted.
                HBRUSH br = CtlColor(w, dc, WM_CTLCOLORSTATIC);
                if (br) FillRect(dc, &rc, br);
                if ((w = Find(h)) && (w->style & WS_DISABLED)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
                UINT fmt = DT_EXPANDTABS;
                if (type == SS_CENTER)
                    fmt |= DT_CENTER | DT_WORDBREAK;
                else if (type == SS_RIGHT)
                    fmt |= DT_RIGHT | DT_WORDBREAK;
                else if (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP)
                    fmt |= DT_SINGLELINE;
                else
                    fmt |= DT_WORDBREAK;
                if (w->style & SS_NOPREFIX) fmt |= DT_NOPREFIX;
                if (w->style & SS_CENTERIMAGE) fmt = (fmt & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
                if (w) DrawTextW(dc, w->text.c_str(), int(w->text.size()), &rc, fmt);
            }
            EndPaint(h, &ps);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;  // the paint decides, through the parent's brush
        case WM_SETTEXT: {
            LRESULT r = DefWindowProcW(h, msg, wp, lp);
            InvalidateRect(h, nullptr, TRUE);
            return r;
        }
        case STM_SETICON: {
            HICON old = S(w).staticIcon;
            S(w).staticIcon = reinterpret_cast<HICON>(wp);
            InvalidateRect(h, nullptr, TRUE);
            return reinterpret_cast<LRESULT>(old);
        }
        case STM_GETICON:
            return reinterpret_cast<LRESULT>(S(w).staticIcon);
        case STM_SETIMAGE: {
            if (wp == IMAGE_ICON) return SendMessageW(h, STM_SETICON, WPARAM(lp), 0);
            HBITMAP old = S(w).staticBitmap;
            S(w).staticBitmap = reinterpret_cast<HBITMAP>(lp);
            InvalidateRect(h, nullptr, TRUE);
            return reinterpret_cast<LRESULT>(old);
        }
        case STM_GETIMAGE:
            return wp == IMAGE_ICON ? reinterpret_cast<LRESULT>(S(w).staticIcon)
                                    : reinterpret_cast<LRESULT>(S(w).staticBitmap);
        case WM_GETDLGCODE:
            return DLGC_STATIC;
        case WM_NCHITTEST:
            return (w->style & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
        case WM_LBUTTONDOWN:
            if ((w->style & SS_NOTIFY) && w->parent)
                SendMessageW(w->parent, WM_COMMAND, MAKEWPARAM(w->id, 0), reinterpret_cast<LPARAM>(h));
            return 0;
        default:
            break;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

std::unique_ptr<ControlState> NewStaticState() {
    return std::make_unique<StaticState>();
}

}  // namespace standin::ui
