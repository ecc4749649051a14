// Styles and properties: showing, enabling, place and size, the window tree's queries, text,
// class name, the window longs, dialog items, activation. Another process's window answers
// what it published.
#include <QApplication>
#include <QWidget>

#include <algorithm>

#include "kernel/standin.h"
#include "user/Foreign.h"
#include "user/Input.h"
#include "user/Messages.h"
#include "user/Painting.h"
#include "user/Properties.h"

namespace standin::ui {

Qt::WindowFlags TopLevelFlags(DWORD style, DWORD exStyle) {
    Qt::WindowFlags f = Qt::Window;
    if ((style & WS_CAPTION) != WS_CAPTION) f |= Qt::FramelessWindowHint;
    if (exStyle & WS_EX_TOOLWINDOW) f |= Qt::Tool;
    if (exStyle & WS_EX_TOPMOST) f |= Qt::WindowStaysOnTopHint;
    return f;
}

void ApplyGeometry(Window* w) {
    if (!w->widget) return;
    QRect r(int(w->rect.left), int(w->rect.top), int(w->rect.right - w->rect.left),
            int(w->rect.bottom - w->rect.top));
    if (r.width() < 0) r.setWidth(0);
    if (r.height() < 0) r.setHeight(0);
    QPointer<QWidget> widget = w->widget;
    if (!g_painting.empty()) {
        // A window may size itself while it paints (skinned buttons do): Qt must not see
        // a geometry change inside its paint pass, so it follows right after.
        QMetaObject::invokeMethod(
            widget.data(),
            [widget, r] {
                if (widget) widget->setGeometry(r);
            },
            Qt::QueuedConnection);
    } else {
        widget->setGeometry(r);
    }
}

}  // namespace standin::ui

using namespace standin::ui;
using standin::Gap;

namespace {
int CopyOut(const std::wstring& s, LPWSTR buf, int n) {
    if (!buf || n <= 0) return 0;
    int len = std::min<int>(n - 1, int(s.size()));
    std::copy(s.begin(), s.begin() + len, buf);
    buf[len] = 0;
    return len;
}

// A query of a window: another process's window answers from the record that process
// published (its user-interface thread is out of reach), an own one on the user-interface
// thread. fail when the window is not there.
template <class T, class FromRecord, class FromWindow>
T QueryWindow(HWND hWnd, T fail, FromRecord fromRecord, FromWindow fromWindow) {
    if (IsForeign(hWnd)) {
        ForeignWindow f;
        return ReadForeign(hWnd, &f) ? fromRecord(f) : fail;
    }
    return OnUiWith<T>(hWnd, fail, fromWindow);
}

void ShowOrHide(Window* w, bool show, int cmd) {
    if (show) {
        CallProc(w, WM_SHOWWINDOW, TRUE, 0);
        w->style |= WS_VISIBLE;
        if (!w->widget) return;
        bool top = !(w->style & WS_CHILD);
        if (top && (cmd == SW_SHOWMINIMIZED || cmd == SW_MINIMIZE || cmd == SW_SHOWMINNOACTIVE)) {
            w->minimized = true;
            w->widget->showMinimized();
            return;
        }
        if (top && (cmd == SW_SHOWMAXIMIZED)) {
            w->minimized = false;
            w->widget->showMaximized();
            return;
        }
        if (top && w->minimized) {
            w->minimized = false;
            w->widget->showNormal();
        }
        w->needErase = true;
        w->widget->show();
        if (top && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE) {
            w->widget->raise();
            w->widget->activateWindow();
        }
    } else {
        CallProc(w, WM_SHOWWINDOW, FALSE, 0);
        w->style &= ~WS_VISIBLE;
        if (w->widget) w->widget->hide();
        if (g_focus && (g_focus == w->hwnd || IsChild(w->hwnd, g_focus))) g_focus = nullptr;
    }
}

void ApplyVisibility(Window* w, bool show, int cmd) {
    HWND h = w->hwnd;
    ShowOrHide(w, show, cmd);
    PublishWindow(Find(h));
}
}  // namespace

int GetClassNameW(HWND hWnd, LPWSTR buf, int n) {
    if (IsForeign(hWnd)) {
        ForeignWindow f;
        return ReadForeign(hWnd, &f) ? CopyOut(f.className, buf, n) : 0;
    }
    int len = 0;
    RunOnUi([&] {
        Window* w = Find(hWnd);
        if (!w || !buf || n <= 0) {
            SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
            return;
        }
        len = std::min<int>(n - 1, int(w->className.size()));
        std::copy(w->className.begin(), w->className.begin() + len, buf);
        buf[len] = 0;
    });
    return len;
}

BOOL ShowWindow(HWND hWnd, int nCmdShow) {
    return OnUiWith<BOOL>(hWnd, FALSE, [&](Window* w) -> BOOL {
        BOOL was = (w->style & WS_VISIBLE) ? TRUE : FALSE;
        switch (nCmdShow) {
            case SW_HIDE:
                ApplyVisibility(w, false, nCmdShow);
                break;
            case SW_MINIMIZE:
            case SW_SHOWMINIMIZED:
            case SW_SHOWMINNOACTIVE:
                if (w->style & WS_CHILD) {
                    Gap("user", "minimising a child window");
                    break;
                }
                ApplyVisibility(w, true, nCmdShow);
                break;
            default:
                if (!was || w->minimized || nCmdShow == SW_SHOWMAXIMIZED || nCmdShow == SW_RESTORE)
                    ApplyVisibility(w, true, nCmdShow);
                else if (!(w->style & WS_CHILD) && nCmdShow != SW_SHOWNA && nCmdShow != SW_SHOWNOACTIVATE &&
                         w->widget) {
                    w->widget->raise();
                    w->widget->activateWindow();
                }
                break;
        }
        return was;
    });
}

BOOL IsWindowVisible(HWND hWnd) {
    return QueryWindow<BOOL>(
        hWnd, FALSE, [](const ForeignWindow& f) -> BOOL { return f.shown; },
        [](Window* w) -> BOOL {
            for (Window* x = w; x; x = (x->style & WS_CHILD) ? Find(x->parent) : nullptr)
                if (!(x->style & WS_VISIBLE)) return FALSE;
            return TRUE;
        });
}

BOOL IsIconic(HWND hWnd) {
    return OnUiWith<BOOL>(hWnd, FALSE, [](Window* w) -> BOOL { return w->minimized; });
}

BOOL IsZoomed(HWND hWnd) {
    return OnUiWith<BOOL>(hWnd, FALSE,
                          [](Window* w) -> BOOL { return w->widget && w->widget->isMaximized(); });
}

BOOL EnableWindow(HWND hWnd, BOOL bEnable) {
    return OnUiWith<BOOL>(hWnd, FALSE, [&](Window* w) -> BOOL {
        BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
        if (bEnable == !wasDisabled) return wasDisabled;
        if (bEnable)
            w->style &= ~WS_DISABLED;
        else
            w->style |= WS_DISABLED;
        // Qt would draw every child of a disabled top-level greyed; on the platform a
        // disabled owner only stops taking input, so only edits use Qt's state.
        if (w->widget && w->kind == Kind::Edit) w->widget->setEnabled(bEnable);
        if (!bEnable && g_focus == hWnd) g_focus = nullptr;
        // A disabled control keeps no keyboard focus: the keys then go to its top-level
        // window, so the dialog manager still sees Esc and Enter, as on the platform.
        if (!bEnable && w->widget && w->widget->hasFocus() && w->parent) {
            if (Window* root = Find(GetAncestor(hWnd, GA_ROOT)); root && root->widget)
                root->widget->setFocus();
        }
        PublishWindow(w);
        CallProc(w, WM_ENABLE, bEnable, 0);
        if ((w = Find(hWnd))) ScheduleUpdate(w, nullptr, true);
        return wasDisabled;
    });
}

BOOL IsWindowEnabled(HWND hWnd) {
    return QueryWindow<BOOL>(
        hWnd, FALSE, [](const ForeignWindow& f) -> BOOL { return !(f.style & WS_DISABLED); },
        [](Window* w) -> BOOL { return !(w->style & WS_DISABLED); });
}

BOOL SetWindowPos(HWND hWnd, HWND after, int X, int Y, int cx, int cy, UINT flags) {
    return OnUiWith<BOOL>(hWnd, FALSE, [&](Window* w) -> BOOL {
        RECT old = w->rect;
        RECT r = w->rect;
        if (!(flags & SWP_NOMOVE)) {
            LONG width = r.right - r.left, height = r.bottom - r.top;
            r = RECT{X, Y, X + width, Y + height};
        }
        if (!(flags & SWP_NOSIZE)) {
            r.right = r.left + std::max(0, cx);
            r.bottom = r.top + std::max(0, cy);
        }
        w->rect = r;
        bool moved = r.left != old.left || r.top != old.top;
        bool sized =
            (r.right - r.left) != (old.right - old.left) || (r.bottom - r.top) != (old.bottom - old.top);
        if (moved || sized) ApplyGeometry(w);
        if (!(flags & SWP_NOZORDER) && w->widget) {
            if (after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
                bool top = after == HWND_TOPMOST;
                if (top)
                    w->exStyle |= WS_EX_TOPMOST;
                else
                    w->exStyle &= ~WS_EX_TOPMOST;
                if (!(w->style & WS_CHILD)) {
                    bool vis = w->widget->isVisible();
                    w->widget->setWindowFlag(Qt::WindowStaysOnTopHint, top);
                    if (vis) w->widget->show();
                }
            } else if (after == HWND_BOTTOM) {
                w->widget->lower();
            } else if (after == HWND_TOP || !after) {
                w->widget->raise();
            }
        }
        if (flags & SWP_SHOWWINDOW) ApplyVisibility(w, true, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
        if (flags & SWP_HIDEWINDOW) ApplyVisibility(w, false, SW_HIDE);
        PublishWindow(w);
        if (moved || sized) {
            WINDOWPOS wp{hWnd, after, int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top),
                         flags};
            CallProc(w, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
            if ((w = Find(hWnd)) && moved) CallProc(w, WM_MOVE, 0, MAKELPARAM(r.left, r.top));
            if ((w = Find(hWnd)) && sized)
                CallProc(w, WM_SIZE, 0, MAKELPARAM(r.right - r.left, r.bottom - r.top));
        }
        return TRUE;
    });
}

BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint) {
    return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight,
                        SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0 : SWP_NOREDRAW));
}

BOOL GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* p) {
    if (!p) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return OnUiWith<BOOL>(hWnd, FALSE, [&](Window* w) -> BOOL {
        p->length = sizeof(WINDOWPLACEMENT);
        p->flags = w->restoreMaximized ? WPF_RESTORETOMAXIMIZED : 0;
        p->showCmd = w->minimized                              ? SW_SHOWMINIMIZED
                     : (w->widget && w->widget->isMaximized()) ? SW_SHOWMAXIMIZED
                                                               : SW_SHOWNORMAL;
        p->ptMinPosition = POINT{-1, -1};
        p->ptMaxPosition = POINT{-1, -1};
        p->rcNormalPosition = w->rect;
        return TRUE;
    });
}

BOOL SetWindowPlacement(HWND hWnd, const WINDOWPLACEMENT* p) {
    if (!p) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return OnUiWith<BOOL>(hWnd, FALSE, [&](Window* w) -> BOOL {
        w->restoreMaximized = (p->flags & WPF_RESTORETOMAXIMIZED) != 0;
        const RECT& r = p->rcNormalPosition;
        SetWindowPos(hWnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        ShowWindow(hWnd, int(p->showCmd));
        return TRUE;
    });
}

BOOL GetWindowRect(HWND hWnd, LPRECT rc) {
    if (!rc) return FALSE;
    return QueryWindow<BOOL>(
        hWnd, FALSE,
        [&](const ForeignWindow& f) -> BOOL {
            *rc = f.rect;
            return TRUE;
        },
        [&](Window* w) -> BOOL {
            POINT o = (w->style & WS_CHILD) ? ClientOrigin(Find(w->parent)) : POINT{0, 0};
            *rc = w->rect;
            OffsetRect(rc, o.x, o.y);
            return TRUE;
        });
}

BOOL GetClientRect(HWND hWnd, LPRECT rc) {
    if (!rc) return FALSE;
    auto clientOf = [&](const RECT& r) -> BOOL {
        *rc = RECT{0, 0, r.right - r.left, r.bottom - r.top};
        return TRUE;
    };
    return QueryWindow<BOOL>(
        hWnd, FALSE, [&](const ForeignWindow& f) { return clientOf(f.rect); },
        [&](Window* w) { return clientOf(w->rect); });
}

BOOL ClientToScreen(HWND hWnd, LPPOINT p) {
    if (!p) return FALSE;
    return OnUiWith<BOOL>(hWnd, FALSE, [&](Window* w) -> BOOL {
        POINT o = ClientOrigin(w);
        p->x += o.x;
        p->y += o.y;
        return TRUE;
    });
}

BOOL ScreenToClient(HWND hWnd, LPPOINT p) {
    if (!p) return FALSE;
    return OnUiWith<BOOL>(hWnd, FALSE, [&](Window* w) -> BOOL {
        POINT o = ClientOrigin(w);
        p->x -= o.x;
        p->y -= o.y;
        return TRUE;
    });
}

int MapWindowPoints(HWND from, HWND to, LPPOINT pts, UINT n) {
    int result = 0;
    RunOnUi([&] {
        POINT a{0, 0}, b{0, 0};
        if (from) {
            Window* w = Find(from);
            if (!w) return;
            a = ClientOrigin(w);
        }
        if (to) {
            Window* w = Find(to);
            if (!w) return;
            b = ClientOrigin(w);
        }
        LONG dx = a.x - b.x, dy = a.y - b.y;
        for (UINT i = 0; i < n; ++i) {
            pts[i].x += dx;
            pts[i].y += dy;
        }
        result = MAKELONG(WORD(dx), WORD(dy));
        if (result == 0) SetLastError(0);
    });
    return result;
}

HWND WindowFromPoint(POINT pt) {
    HWND r = nullptr;
    RunOnUi([&] {
        QWidget* wd = QApplication::widgetAt(QPoint(int(pt.x), int(pt.y)));
        for (; wd; wd = wd->parentWidget()) {
            if (auto* s = dynamic_cast<StandinWidget*>(wd)) {
                r = s->bridge.hwnd();
                return;
            }
            if (auto* s = dynamic_cast<StandinLineEdit*>(wd)) {
                r = s->bridge.hwnd();
                return;
            }
            if (auto* s = dynamic_cast<StandinTextEdit*>(wd)) {
                r = s->bridge.hwnd();
                return;
            }
        }
    });
    return r;
}

HWND ChildWindowFromPoint(HWND parent, POINT pt) {
    HWND r = nullptr;
    RunOnUi([&] {
        Window* w = Find(parent);
        if (!w) return;
        r = parent;
        for (HWND c : w->children) {
            Window* cw = Find(c);
            if (cw && PtInRect(&cw->rect, pt)) r = c;
        }
    });
    return r;
}

HWND GetParent(HWND hWnd) {
    return QueryWindow<HWND>(
        hWnd, nullptr, [](const ForeignWindow& f) { return f.parent; },
        [](Window* w) { return (w->style & WS_CHILD) ? w->parent : w->owner; });
}

HWND GetAncestor(HWND hWnd, UINT flags) {
    return OnUiWith<HWND>(hWnd, nullptr, [&](Window* w) -> HWND {
        if (flags == GA_PARENT) return (w->style & WS_CHILD) ? w->parent : nullptr;
        Window* x = w;
        while ((x->style & WS_CHILD) && Find(x->parent)) x = Find(x->parent);
        if (flags == GA_ROOTOWNER)
            while (x->owner && Find(x->owner)) x = Find(x->owner);
        return x->hwnd;
    });
}

BOOL IsChild(HWND parent, HWND hWnd) {
    BOOL r = FALSE;
    RunOnUi([&] {
        Window* w = Find(hWnd);
        while (w && (w->style & WS_CHILD)) {
            if (w->parent == parent) {
                r = TRUE;
                return;
            }
            w = Find(w->parent);
        }
    });
    return r;
}

HWND GetWindow(HWND hWnd, UINT cmd) {
    return OnUiWith<HWND>(hWnd, nullptr, [&](Window* w) -> HWND {
        if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
        if (cmd == GW_OWNER) return w->owner;
        Window* p = Find(w->parent);
        if (!p) return nullptr;
        auto& ch = p->children;
        auto it = std::find(ch.begin(), ch.end(), hWnd);
        switch (cmd) {
            case GW_HWNDFIRST:
                return ch.front();
            case GW_HWNDLAST:
                return ch.back();
            case GW_HWNDNEXT:
                return (it != ch.end() && it + 1 != ch.end()) ? *(it + 1) : nullptr;
            case GW_HWNDPREV:
                return (it != ch.end() && it != ch.begin()) ? *(it - 1) : nullptr;
            default:
                return nullptr;
        }
    });
}

HWND GetTopWindow(HWND hWnd) {
    return GetWindow(hWnd, GW_CHILD);
}

HWND GetDesktopWindow(void) {
    return nullptr;
}

HWND SetParent(HWND child, HWND newParent) {
    return OnUiWith<HWND>(child, nullptr, [&](Window* w) -> HWND {
        Window* np = Find(newParent);
        if (!np || !(w->style & WS_CHILD)) {
            Gap("user", "SetParent other than between child windows");
            return nullptr;
        }
        HWND old = w->parent;
        if (Window* op = Find(old))
            op->children.erase(std::remove(op->children.begin(), op->children.end(), child),
                               op->children.end());
        w->parent = newParent;
        np->children.push_back(child);
        PublishWindow(w);
        if (w->widget) {
            bool vis = w->style & WS_VISIBLE;
            w->widget->setParent(np->widget);
            ApplyGeometry(w);
            if (vis) w->widget->show();
        }
        return old;
    });
}

BOOL SetWindowTextW(HWND hWnd, LPCWSTR text) {
    if (IsForeign(hWnd)) {
        Gap("user", "setting another process's window text");
        return FALSE;
    }
    return SendMessageW(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : L"")) ? TRUE : FALSE;
}

int GetWindowTextW(HWND hWnd, LPWSTR buf, int n) {
    if (IsForeign(hWnd)) {
        ForeignWindow f;
        if (buf && n > 0) buf[0] = 0;
        return ReadForeign(hWnd, &f) ? CopyOut(f.text, buf, n) : 0;
    }
    if (!buf || n <= 0) return 0;
    buf[0] = 0;
    return int(SendMessageW(hWnd, WM_GETTEXT, WPARAM(n), reinterpret_cast<LPARAM>(buf)));
}

int GetWindowTextLengthW(HWND hWnd) {
    return int(SendMessageW(hWnd, WM_GETTEXTLENGTH, 0, 0));
}

LONG_PTR GetWindowLongPtrW(HWND hWnd, int index) {
    if (IsForeign(hWnd) && (index == GWL_STYLE || index == GWLP_ID)) {
        ForeignWindow f;
        if (!ReadForeign(hWnd, &f)) return 0;
        return index == GWL_STYLE ? LONG_PTR(f.style) : f.id;
    }
    return OnUiWith<LONG_PTR>(hWnd, 0, [&](Window* w) -> LONG_PTR {
        switch (index) {
            case GWL_STYLE:
                return LONG_PTR(w->style);
            case GWL_EXSTYLE:
                return LONG_PTR(w->exStyle);
            case GWLP_ID:
                return w->id;
            case GWLP_WNDPROC:
                return reinterpret_cast<LONG_PTR>(w->proc);
            case GWLP_USERDATA:
                return w->userData;
            case GWLP_HWNDPARENT:
                return reinterpret_cast<LONG_PTR>(w->owner);
            case GWLP_HINSTANCE:
                return reinterpret_cast<LONG_PTR>(GetModuleHandleW(nullptr));
            case DWLP_MSGRESULT:
                return w->dlgMsgResult;
            case DWLP_DLGPROC:
                return reinterpret_cast<LONG_PTR>(w->dlgProc);
            case DWLP_USER:
                return w->dlgUser;
            default:
                SetLastError(ERROR_INVALID_PARAMETER);
                return 0;
        }
    });
}

LONG_PTR SetWindowLongPtrW(HWND hWnd, int index, LONG_PTR value) {
    return OnUiWith<LONG_PTR>(hWnd, 0, [&](Window* w) -> LONG_PTR {
        LONG_PTR old = 0;
        switch (index) {
            case GWL_STYLE: {
                old = LONG_PTR(w->style);
                DWORD ns = DWORD(value);
                DWORD changed = w->style ^ ns;
                // Visibility and enabling follow the bits; other style bits take effect at
                // the next paint or not at all (edit styles), as on the platform.
                w->style = (ns & ~(WS_VISIBLE | WS_DISABLED)) | (w->style & (WS_VISIBLE | WS_DISABLED));
                if (changed & WS_DISABLED) EnableWindow(hWnd, !(ns & WS_DISABLED));
                if (changed & WS_VISIBLE) ApplyVisibility(w, ns & WS_VISIBLE, SW_SHOWNA);
                break;
            }
            case GWL_EXSTYLE: {
                old = LONG_PTR(w->exStyle);
                DWORD ne = DWORD(value);
                DWORD changed = w->exStyle ^ ne;
                w->exStyle = ne;
                if (!(w->style & WS_CHILD) && w->widget &&
                    (changed & (WS_EX_TOOLWINDOW | WS_EX_APPWINDOW | WS_EX_TOPMOST))) {
                    bool vis = w->widget->isVisible();
                    w->widget->setWindowFlags(TopLevelFlags(w->style, ne));
                    ApplyGeometry(w);
                    if (vis) w->widget->show();
                }
                break;
            }
            case GWLP_ID:
                old = w->id;
                w->id = int(value);
                break;
            case GWLP_WNDPROC:
                old = reinterpret_cast<LONG_PTR>(w->proc);
                w->proc = reinterpret_cast<WNDPROC>(value);
                break;
            case GWLP_USERDATA:
                old = w->userData;
                w->userData = value;
                break;
            case DWLP_MSGRESULT:
                old = w->dlgMsgResult;
                w->dlgMsgResult = value;
                break;
            case DWLP_DLGPROC:
                old = reinterpret_cast<LONG_PTR>(w->dlgProc);
                w->dlgProc = reinterpret_cast<DLGPROC>(value);
                break;
            case DWLP_USER:
                old = w->dlgUser;
                w->dlgUser = value;
                break;
            default:
                SetLastError(ERROR_INVALID_PARAMETER);
                return 0;
        }
        PublishWindow(Find(hWnd));
        return old;
    });
}

LONG GetWindowLongW(HWND hWnd, int index) {
    return LONG(GetWindowLongPtrW(hWnd, index));
}
LONG SetWindowLongW(HWND hWnd, int index, LONG value) {
    return LONG(SetWindowLongPtrW(hWnd, index, value));
}

HWND GetDlgItem(HWND hDlg, int id) {
    if (IsForeign(hDlg)) {
        for (HWND c : ForeignDescendants(hDlg)) {
            ForeignWindow f;
            if (ReadForeign(c, &f) && f.parent == hDlg && f.id == id) return c;
        }
        SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
        return nullptr;
    }
    return OnUiWith<HWND>(hDlg, nullptr, [&](Window* w) -> HWND {
        for (HWND c : w->children)
            if (Window* cw = Find(c); cw && cw->id == id) return c;
        SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
        return nullptr;
    });
}

int GetDlgCtrlID(HWND hWnd) {
    return QueryWindow<int>(
        hWnd, 0, [](const ForeignWindow& f) { return (f.style & WS_CHILD) ? f.id : 0; },
        [](Window* w) { return (w->style & WS_CHILD) ? w->id : 0; });
}

BOOL SetDlgItemTextW(HWND hDlg, int id, LPCWSTR text) {
    HWND c = GetDlgItem(hDlg, id);
    return c ? SetWindowTextW(c, text) : FALSE;
}

UINT GetDlgItemTextW(HWND hDlg, int id, LPWSTR buf, int n) {
    HWND c = GetDlgItem(hDlg, id);
    if (!c) {
        if (buf && n > 0) buf[0] = 0;
        return 0;
    }
    return UINT(GetWindowTextW(c, buf, n));
}

LRESULT SendDlgItemMessageW(HWND hDlg, int id, UINT msg, WPARAM wp, LPARAM lp) {
    HWND c = GetDlgItem(hDlg, id);
    return c ? SendMessageW(c, msg, wp, lp) : 0;
}

BOOL EnumChildWindows(HWND hWndParent, WNDENUMPROC fn, LPARAM lp) {
    if (!fn) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<HWND> all;
    if (IsForeign(hWndParent)) {
        all = ForeignDescendants(hWndParent);
    } else if (!hWndParent) {
        // The desktop's children are the top-level windows.
        return EnumWindows(fn, lp);
    } else {
        RunOnUi([&] {
            std::vector<HWND> stack{hWndParent};
            while (!stack.empty()) {
                Window* w = Find(stack.back());
                stack.pop_back();
                if (!w) continue;
                if (w->hwnd != hWndParent) all.push_back(w->hwnd);
                for (auto c = w->children.rbegin(); c != w->children.rend(); ++c) stack.push_back(*c);
            }
        });
    }
    // The list is taken first, so the callback may create or destroy windows.
    for (HWND h : all)
        if (!fn(h, lp)) break;
    return TRUE;
}

BOOL SetForegroundWindow(HWND hWnd) {
    if (IsForeign(hWnd)) {
        Gap("user", "activating another process's window");
        return FALSE;
    }
    return OnUiWith<BOOL>(hWnd, FALSE, [](Window* w) -> BOOL {
        HWND root = GetAncestor(w->hwnd, GA_ROOT);
        Window* r = Find(root);
        if (!r || !r->widget) return FALSE;
        r->widget->raise();
        r->widget->activateWindow();
        return TRUE;
    });
}

HWND GetForegroundWindow(void) {
    HWND r = nullptr;
    RunOnUi([&] {
        QWidget* a = QApplication::activeWindow();
        for (HWND h : TopLevelWindows())
            if (Window* w = Find(h); w && w->widget == a) r = h;
    });
    return r;
}

HWND GetActiveWindow(void) {
    return GetForegroundWindow();
}
HWND SetActiveWindow(HWND hWnd) {
    HWND old = GetForegroundWindow();
    SetForegroundWindow(hWnd);
    return old;
}

BOOL BringWindowToTop(HWND hWnd) {
    return SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}
