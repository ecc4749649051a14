// The push button control: plain, default and owner-drawn push buttons and group boxes, with
// their pressed, checked and focus states.
#include <algorithm>

#include "gdi/Gdi.h"
#include "user/Controls.h"

namespace standin::ui {

namespace {

struct ButtonState : ControlState {
    bool buttonCaptured = false, buttonPushed = false;
    int check = 0;
};

ButtonState& B(Window* w) {
    return StateOf<ButtonState>(w);
}

void Click(Window* w) {
    HWND h = w->hwnd, parent = w->parent;
    int id = w->id;
    if (parent) SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(h));
}

bool IsPushLike(DWORD style) {
    DWORD t = style & BS_TYPEMASK;
    return t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON || t == BS_OWNERDRAW;
}

void PaintButton(Window* w, HDC dc, const RECT& rc) {
    DWORD type = w->style & BS_TYPEMASK;
    bool disabled = w->style & WS_DISABLED;
    bool focus = GetFocus() == w->hwnd;
    if (type == BS_OWNERDRAW) {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_BUTTON;
        dis.CtlID = UINT(w->id);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState =
            (B(w).buttonPushed ? ODS_SELECTED : 0) | (focus ? ODS_FOCUS : 0) | (disabled ? ODS_DISABLED : 0);
        dis.hwndItem = w->hwnd;
        dis.hDC = dc;
        dis.rcItem = rc;
        if (w->parent) SendMessageW(w->parent, WM_DRAWITEM, WPARAM(w->id), reinterpret_cast<LPARAM>(&dis));
        return;
    }
    if (type == BS_GROUPBOX) {
        HBRUSH br = CtlColor(w, dc, WM_CTLCOLORSTATIC);
        (void)br;  // a group box paints only its frame and caption
        SIZE ext{0, 0};
        GetTextExtentPoint32W(dc, w->text.c_str(), int(w->text.size()), &ext);
        int top = ext.cy / 2;
        RECT frame{rc.left, rc.top + top, rc.right, rc.bottom};
        Frame3d(dc, frame, true);
        RECT inner{frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1};
        Frame3d(dc, inner, false);
        if (!w->text.empty()) {
            RECT tr{rc.left + 8, rc.top, rc.left + 8 + ext.cx + 4, rc.top + ext.cy};
            // The caption's background interrupts the frame line.
            int oldMode = SetBkMode(dc, OPAQUE);
            COLORREF oldBk = SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            if (br) {
                QColor c;
                if (standin::gdi::BrushColour(br, &c)) FillRect(dc, &tr, br);
            } else {
                Fill(dc, tr, COLOR_BTNFACE);
            }
            SetBkMode(dc, TRANSPARENT);
            if (disabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
            TextOutW(dc, tr.left + 2, tr.top, w->text.c_str(), int(w->text.size()));
            SetBkMode(dc, oldMode);
            SetBkColor(dc, oldBk);
        }
        return;
    }
    HBRUSH br = CtlColor(w, dc, WM_CTLCOLORBTN);
    (void)br;
    Fill(dc, rc, COLOR_BTNFACE);
    RECT r = rc;
    if (type == BS_DEFPUSHBUTTON || focus) {
        FrameRect(dc, &r, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        InflateRect(&r, -1, -1);
    }
    Frame3d(dc, r, B(w).buttonPushed);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    RECT tr = rc;
    if (B(w).buttonPushed) OffsetRect(&tr, 1, 1);
    DrawTextW(dc, w->text.c_str(), int(w->text.size()), &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (focus) {
        RECT fr = rc;
        InflateRect(&fr, -4, -4);
        DrawFocusRect(dc, &fr);
    }
}

}  // namespace

LRESULT CALLBACK ButtonProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Window* w = Find(h);
    if (!w) return 0;
    switch (msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            RECT rc;
            GetClientRect(h, &rc);
            if ((w = Find(h))) PaintButton(w, dc, rc);
            EndPaint(h, &ps);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;  // the paint covers the button
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if ((w->style & BS_TYPEMASK) == BS_GROUPBOX) return 0;
            B(w).buttonCaptured = true;
            B(w).buttonPushed = true;
            SetCapture(h);
            SetFocus(h);
            if ((w = Find(h))) InvalidateRect(h, nullptr, FALSE);
            return 0;
        case WM_MOUSEMOVE:
            if (B(w).buttonCaptured) {
                RECT rc;
                GetClientRect(h, &rc);
                POINT p{(short)LOWORD(lp), (short)HIWORD(lp)};
                bool inside = PtInRect(&rc, p);
                if (inside != B(w).buttonPushed) {
                    B(w).buttonPushed = inside;
                    InvalidateRect(h, nullptr, FALSE);
                }
            }
            return 0;
        case WM_LBUTTONUP: {
            if (!B(w).buttonCaptured) return 0;
            RECT rc;
            GetClientRect(h, &rc);
            POINT p{(short)LOWORD(lp), (short)HIWORD(lp)};
            bool inside = PtInRect(&rc, p);
            B(w).buttonCaptured = false;
            B(w).buttonPushed = false;
            ReleaseCapture();
            InvalidateRect(h, nullptr, FALSE);
            if (inside && (w = Find(h))) Click(w);
            return 0;
        }
        case WM_KEYDOWN:
            if (wp == VK_SPACE && IsPushLike(w->style)) {
                B(w).buttonPushed = true;
                InvalidateRect(h, nullptr, FALSE);
                return 0;
            }
            break;
        case WM_KEYUP:
            if (wp == VK_SPACE && B(w).buttonPushed) {
                B(w).buttonPushed = false;
                InvalidateRect(h, nullptr, FALSE);
                Click(w);
                return 0;
            }
            break;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            if (msg == WM_KILLFOCUS && B(w).buttonPushed && !B(w).buttonCaptured) B(w).buttonPushed = false;
            InvalidateRect(h, nullptr, FALSE);
            return 0;
        case WM_ENABLE:
            InvalidateRect(h, nullptr, FALSE);
            return 0;
        case BM_CLICK:
            Click(w);
            return 0;
        case BM_GETSTATE:
            return (B(w).buttonPushed ? BST_PUSHED : 0) | (GetFocus() == h ? BST_FOCUS : 0) | B(w).check;
        case BM_SETSTATE:
            B(w).buttonPushed = wp != 0;
            InvalidateRect(h, nullptr, FALSE);
            return 0;
        case BM_GETCHECK:
            return B(w).check;
        case BM_SETCHECK:
            B(w).check = int(wp);
            InvalidateRect(h, nullptr, FALSE);
            return 0;
        case BM_SETSTYLE:
            w->style = (w->style & ~BS_TYPEMASK) | (DWORD(wp) & BS_TYPEMASK);
            if (lp) InvalidateRect(h, nullptr, TRUE);
            return 0;
        case WM_GETDLGCODE: {
            DWORD t = w->style & BS_TYPEMASK;
            if (t == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
            if (t == BS_GROUPBOX) return DLGC_STATIC;
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        }
        case WM_SETTEXT: {
            LRESULT r = DefWindowProcW(h, msg, wp, lp);
            InvalidateRect(h, nullptr, TRUE);
            return r;
        }
        default:
            break;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

std::unique_ptr<ControlState> NewButtonState() {
    return std::make_unique<ButtonState>();
}

}  // namespace standin::ui
