// The default window procedure: what a window does with the messages its own procedure leaves.
#include <QIcon>
#include <QPixmap>
#include <QWidget>

#include <algorithm>

#include "kernel/standin.h"
#include "user/Foreign.h"
#include "user/Input.h"
#include "user/ResourceImages.h"
#include "user/WindowTable.h"

namespace standin::ui {

namespace {

LRESULT TextGet(Window* w, WPARAM n, LPARAM lp) {
    auto* buf = reinterpret_cast<LPWSTR>(lp);
    if (!buf || n == 0) return 0;
    size_t len = std::min<size_t>(n - 1, w->text.size());
    std::copy(w->text.begin(), w->text.begin() + len, buf);
    buf[len] = 0;
    return LRESULT(len);
}

}  // namespace

}  // namespace standin::ui

using namespace standin::ui;

LRESULT DefWindowProcW(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (standin::ui::IsForeign(h)) return 0;
    Window* w = Find(h);
    if (!w) return 0;
    switch (msg) {
        case WM_NCCREATE: {
            auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
            if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
            return TRUE;
        }
        case WM_SETTEXT: {
            auto* t = reinterpret_cast<LPCWSTR>(lp);
            w->text = t ? t : L"";
            if (!(w->style & WS_CHILD) && w->widget) w->widget->setWindowTitle(Q(w->text));
            PublishWindow(w);
            return TRUE;
        }
        case WM_GETTEXT:
            return TextGet(w, wp, lp);
        case WM_GETTEXTLENGTH:
            return LRESULT(w->text.size());
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(h, &ps);
            EndPaint(h, &ps);
            return 0;
        }
        case WM_ERASEBKGND: {
            HBRUSH br = w->classBrush;
            if (!br) return 0;
            RECT rc;
            GetClientRect(h, &rc);
            FillRect(reinterpret_cast<HDC>(wp), &rc, br);
            return 1;
        }
        case WM_ICONERASEBKGND:
            return 0;
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC: {
            HDC dc = reinterpret_cast<HDC>(wp);
            bool window = msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX;
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            SetBkColor(dc, GetSysColor(window ? COLOR_WINDOW : COLOR_BTNFACE));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(window ? COLOR_WINDOW : COLOR_BTNFACE));
        }
        case WM_CLOSE:
            DestroyWindow(h);
            return 0;
        case WM_SETFONT:
            w->font = reinterpret_cast<HFONT>(wp);
            if (lp) InvalidateRect(h, nullptr, TRUE);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(w->font);
        case WM_SETICON: {
            HICON old = wp == ICON_BIG ? w->iconBig : w->iconSmall;
            (wp == ICON_BIG ? w->iconBig : w->iconSmall) = reinterpret_cast<HICON>(lp);
            if (!(w->style & WS_CHILD) && w->widget && lp) {
                QImage big = IconImage(reinterpret_cast<HICON>(lp), 32);
                if (!big.isNull()) w->widget->setWindowIcon(QIcon(QPixmap::fromImage(big)));
            }
            return reinterpret_cast<LRESULT>(old);
        }
        case WM_GETICON:
            return reinterpret_cast<LRESULT>(wp == ICON_BIG ? w->iconBig : w->iconSmall);
        case WM_SETCURSOR: {
            // The parent may decide first; otherwise the class cursor.
            HWND parent = (w->style & WS_CHILD) ? w->parent : nullptr;
            if (parent && SendMessageW(parent, WM_SETCURSOR, wp, lp)) return TRUE;
            if (LOWORD(lp) == HTCLIENT && reinterpret_cast<HWND>(wp) == h) {
                SetCursor(LoadCursorW(nullptr, w->kind == Kind::Edit ? IDC_IBEAM : IDC_ARROW));
                return TRUE;
            }
            return FALSE;
        }
        case WM_NCHITTEST:
            return HTCLIENT;
        case WM_MOUSEACTIVATE:
            return 1;
        case WM_NCLBUTTONDOWN:
            if (wp == HTCAPTION) RunMoveLoop(w);
            return 0;
        case WM_SYSKEYDOWN:
            if (wp == VK_F4 && !(w->style & WS_CHILD)) {
                PostMessageW(h, WM_SYSCOMMAND, SC_CLOSE, 0);
                return 0;
            }
            return 0;
        case WM_SYSCHAR:
            if (wp == L' ') {
                HWND root = GetAncestor(h, GA_ROOT);
                if (root && (GetWindowLongW(root, GWL_STYLE) & WS_SYSMENU))
                    SendMessageW(root, WM_SYSCOMMAND, SC_KEYMENU, L' ');
            }
            return 0;
        case WM_SYSCOMMAND: {
            UINT cmd = UINT(wp) & 0xFFF0;
            switch (cmd) {
                case SC_CLOSE:
                    SendMessageW(h, WM_CLOSE, 0, 0);
                    return 0;
                case SC_MINIMIZE:
                    ShowWindow(h, SW_MINIMIZE);
                    return 0;
                case SC_MAXIMIZE:
                    ShowWindow(h, SW_SHOWMAXIMIZED);
                    return 0;
                case SC_RESTORE:
                    ShowWindow(h, SW_RESTORE);
                    return 0;
                case SC_KEYMENU: {
                    if (lp != L' ') return 0;
                    HMENU menu = GetSystemMenu(h, FALSE);
                    POINT p{0, 0};
                    ClientToScreen(h, &p);
                    UINT chosen = UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, p.x,
                                                      p.y, 0, h, nullptr));
                    if (chosen) PostMessageW(h, WM_SYSCOMMAND, chosen, 0);
                    return 0;
                }
                case SC_MOVE:
                case SC_SIZE:
                    standin::Gap("user", "moving or sizing a window from the keyboard");
                    return 0;
                default:
                    return 0;
            }
        }
        case WM_CONTEXTMENU:
            if ((w->style & WS_CHILD) && w->parent) return SendMessageW(w->parent, msg, wp, lp);
            return 0;
        case WM_GETDLGCODE:
            return 0;
        case WM_TIMER:
            return 0;
        case WM_QUERYDRAGICON:
            return 0;
        default:
            return 0;
    }
}
