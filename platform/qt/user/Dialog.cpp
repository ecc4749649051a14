// The dialog manager: dialogs from resource templates, the dialog keys, modal loops.
#include <windows.h>

#include <vector>

#include "kernel/standin.h"
#include "user/UserInternal.h"

using namespace standin::user;

namespace {

// The base units of the dialog font ("MS Shell Dlg" 8 point): 6 pixels across and 13
// down for 4 and 8 dialog units.
constexpr int kBaseX = 6;
constexpr int kBaseY = 13;

int DluX(int v) {
    return MulDiv(v, kBaseX, 4);
}
int DluY(int v) {
    return MulDiv(v, kBaseY, 8);
}

bool Focusable(HWND h) {
    DWORD s = DWORD(GetWindowLongW(h, GWL_STYLE));
    return (s & WS_TABSTOP) && (s & WS_VISIBLE) && !(s & WS_DISABLED);
}

std::vector<HWND> Children(HWND dlg) {
    std::vector<HWND> out;
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) out.push_back(c);
    return out;
}

bool IsPushButton(HWND h) {
    LRESULT code = SendMessageW(h, WM_GETDLGCODE, 0, 0);
    return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

void ClickCommand(HWND dlg, int id) {
    HWND ctl = GetDlgItem(dlg, id);
    if (ctl && !IsWindowEnabled(ctl)) {
        MessageBeep(0);
        return;
    }
    SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(ctl));
}

struct ModalRun {
    HWND dlg;
};

bool DialogDone(void* p) {
    auto* run = static_cast<ModalRun*>(p);
    return DialogEnded(run->dlg, nullptr);
}

void ShowOnIdle(void* p) {
    auto* run = static_cast<ModalRun*>(p);
    if (!IsWindow(run->dlg) || DialogEnded(run->dlg, nullptr)) return;
    if (!(GetWindowLongW(run->dlg, GWL_STYLE) & WS_VISIBLE)) {
        ShowWindow(run->dlg, SW_SHOWNORMAL);
        UpdateWindow(run->dlg);
    }
}

}  // namespace

namespace standin::user {

HWND CreateDialogFromTemplate(const ResDialog* tpl, HWND owner, DLGPROC proc, LPARAM initParam) {
    if (!tpl) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    DWORD style = tpl->style;
    bool visible = style & WS_VISIBLE;
    style &= ~WS_VISIBLE;
    int x = DluX(tpl->x), y = DluY(tpl->y), cx = DluX(tpl->cx), cy = DluY(tpl->cy);
    if (style & WS_CHILD) {
        if (!owner) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
    } else {
        RECT area{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
        if (style & DS_CENTER) {
            x = area.left + (area.right - area.left - cx) / 2;
            y = area.top + (area.bottom - area.top - cy) / 2;
        } else if (owner) {
            POINT o{0, 0};
            ClientToScreen(owner, &o);
            x += o.x;
            y += o.y;
        }
    }
    HWND dlg = CreateWindowExW(tpl->exStyle, L"#32770", tpl->caption ? tpl->caption : L"", style, x, y, cx,
                               cy, owner, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!dlg) return nullptr;
    MarkDialog(dlg, proc, initParam);
    HFONT font = nullptr;
    if ((tpl->style & (DS_SETFONT | DS_FIXEDSYS)) && tpl->fontName) {
        HDC screen = GetDC(nullptr);
        int height = -MulDiv(tpl->pointSize ? tpl->pointSize : 8, GetDeviceCaps(screen, LOGPIXELSY), 72);
        ReleaseDC(nullptr, screen);
        font = CreateFontW(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, tpl->fontName);
        SendMessageW(dlg, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    for (size_t i = 0; i < tpl->itemCount; ++i) {
        const ResDialogItem& it = tpl->items[i];
        HWND c = CreateWindowExW(it.exStyle, it.className, it.text ? it.text : L"", it.style | WS_CHILD,
                                 DluX(it.x), DluY(it.y), DluX(it.cx), DluY(it.cy), dlg,
                                 reinterpret_cast<HMENU>(static_cast<intptr_t>(it.id)),
                                 GetModuleHandleW(nullptr), nullptr);
        if (!c) {
            if (tpl->style & DS_NOFAILCREATE) continue;
            standin::Gap("user", "dialog control of class could not be created");
            DestroyWindow(dlg);
            return nullptr;
        }
        if (font) SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        if (std::wstring(it.className) == WC_BUTTONW && (it.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            SetDefId(dlg, it.id);
    }
    HWND first = GetNextDlgTabItem(dlg, nullptr, FALSE);
    if (SendMessageW(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), initParam) && IsWindow(dlg)) {
        HWND f = GetNextDlgTabItem(dlg, nullptr, FALSE);
        if (f) SetFocus(f);
    }
    if (!IsWindow(dlg)) return nullptr;
    if (visible) ShowWindow(dlg, SW_SHOWNORMAL);
    return dlg;
}

}  // namespace standin::user

LRESULT DefDlgProcW(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (DLGPROC proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(h, DWLP_DLGPROC))) {
        SetWindowLongPtrW(h, DWLP_MSGRESULT, 0);
        INT_PTR r = proc(h, msg, wp, lp);
        if (r) {
            switch (msg) {
                case WM_CTLCOLORMSGBOX:
                case WM_CTLCOLOREDIT:
                case WM_CTLCOLORLISTBOX:
                case WM_CTLCOLORBTN:
                case WM_CTLCOLORDLG:
                case WM_CTLCOLORSTATIC:
                case WM_CTLCOLORSCROLLBAR:
                case WM_INITDIALOG:
                case WM_QUERYDRAGICON:
                    return r;
                default:
                    return GetWindowLongPtrW(h, DWLP_MSGRESULT);
            }
        }
    }
    switch (msg) {
        case WM_ERASEBKGND: {
            HDC dc = reinterpret_cast<HDC>(wp);
            HBRUSH br =
                reinterpret_cast<HBRUSH>(SendMessageW(h, WM_CTLCOLORDLG, wp, reinterpret_cast<LPARAM>(h)));
            if (!br) br = GetSysColorBrush(COLOR_BTNFACE);
            RECT rc;
            GetClientRect(h, &rc);
            FillRect(dc, &rc, br);
            return 1;
        }
        case WM_CLOSE:
            ClickCommand(h, IDCANCEL);
            return 0;
        case DM_GETDEFID: {
            int id = GetDefId(h);
            return id ? MAKELONG(id, DC_HASDEFID) : 0;
        }
        case DM_SETDEFID:
            SetDefId(h, int(wp));
            return TRUE;
        case WM_INITDIALOG:
            return TRUE;
        case WM_NEXTDLGCTL: {
            HWND next = lp ? reinterpret_cast<HWND>(wp) : GetNextDlgTabItem(h, GetFocus(), wp != 0);
            if (next) SetFocus(next);
            return 0;
        }
        default:
            return DefWindowProcW(h, msg, wp, lp);
    }
}

BOOL IsDialogMessageW(HWND dlg, LPMSG m) {
    if (!m || !dlg || !IsWindow(dlg)) return FALSE;
    if (m->hwnd != dlg && !IsChild(dlg, m->hwnd)) return FALSE;
    if (m->message != WM_KEYDOWN) return FALSE;
    LRESULT code = SendMessageW(m->hwnd, WM_GETDLGCODE, m->wParam, reinterpret_cast<LPARAM>(m));
    if (code & DLGC_WANTALLKEYS) return FALSE;
    switch (m->wParam) {
        case VK_TAB: {
            if (code & DLGC_WANTTAB) return FALSE;
            bool back = GetKeyState(VK_SHIFT) < 0;
            HWND next = GetNextDlgTabItem(dlg, GetFocus(), back);
            if (next) {
                SetFocus(next);
                if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
                    SendMessageW(next, EM_SETSEL, 0, -1);
            }
            return TRUE;
        }
        case VK_ESCAPE:
            ClickCommand(dlg, IDCANCEL);
            return TRUE;
        case VK_RETURN: {
            HWND focus = GetFocus();
            int id = 0;
            if (focus && IsChild(dlg, focus) && IsPushButton(focus)) {
                id = GetDlgCtrlID(focus);
            } else {
                LRESULT def = SendMessageW(dlg, DM_GETDEFID, 0, 0);
                id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
            }
            ClickCommand(dlg, id);
            return TRUE;
        }
        default:
            return FALSE;
    }
}

HWND GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL previous) {
    std::vector<HWND> kids = Children(dlg);
    std::vector<HWND> stops;
    for (HWND c : kids)
        if (Focusable(c)) stops.push_back(c);
    if (stops.empty()) return nullptr;
    size_t n = stops.size();
    size_t at = n;
    for (size_t i = 0; i < n; ++i)
        if (stops[i] == ctl) at = i;
    if (at == n) return previous ? stops.back() : stops.front();
    return previous ? stops[(at + n - 1) % n] : stops[(at + 1) % n];
}

HWND GetNextDlgGroupItem(HWND dlg, HWND ctl, BOOL previous) {
    return GetNextDlgTabItem(dlg, ctl, previous);
}

BOOL EndDialog(HWND dlg, INT_PTR result) {
    if (!IsWindow(dlg)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    SetDialogEnded(dlg, result);
    return TRUE;
}

BOOL MapDialogRect(HWND, LPRECT r) {
    if (!r) return FALSE;
    r->left = DluX(r->left);
    r->right = DluX(r->right);
    r->top = DluY(r->top);
    r->bottom = DluY(r->bottom);
    return TRUE;
}

LONG GetDialogBaseUnits(void) {
    return MAKELONG(kBaseX, kBaseY);
}

BOOL CheckDlgButton(HWND dlg, int id, UINT check) {
    HWND c = GetDlgItem(dlg, id);
    if (!c) return FALSE;
    SendMessageW(c, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dlg, int id) {
    HWND c = GetDlgItem(dlg, id);
    return c ? UINT(SendMessageW(c, BM_GETCHECK, 0, 0)) : 0;
}

HWND CreateDialogParamW(HINSTANCE, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param) {
    return CreateDialogFromTemplate(FindDialogTemplate(name), parent, proc, param);
}

INT_PTR DialogBoxParamW(HINSTANCE, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param) {
    const ResDialog* tpl = FindDialogTemplate(name);
    if (!tpl) return -1;
    HWND owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
    bool reenable = owner && IsWindowEnabled(owner);
    if (reenable) EnableWindow(owner, FALSE);
    HWND dlg = CreateDialogFromTemplate(tpl, owner, proc, param);
    INT_PTR result = -1;
    if (dlg) {
        ModalRun run{dlg};
        // When the quit message ended the loop it stays pending for the loops outside.
        if (RunLoopUntil(DialogDone, &run, ShowOnIdle, &run)) DialogEnded(dlg, &result);
    }
    if (reenable) EnableWindow(owner, TRUE);
    if (dlg && IsWindow(dlg)) {
        ShowWindow(dlg, SW_HIDE);
        DestroyWindow(dlg);
    }
    if (owner) SetForegroundWindow(owner);
    return result;
}
