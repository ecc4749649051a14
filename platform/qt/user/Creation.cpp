// Window classes and creation: the class table with the built-in controls' classes, making a
// window (its widget, its messages of creation) and destroying one.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cwctype>

#include "gdi/Gdi.h"
#include "kernel/standin.h"
#include "user/Controls.h"
#include "user/Foreign.h"
#include "user/Input.h"
#include "user/Messages.h"
#include "user/Properties.h"
#include "user/UserInternal.h"

namespace standin::ui {

namespace {
thread_local user::CreateHook t_createHook = nullptr;
thread_local void* t_createContext = nullptr;

std::wstring Lower(std::wstring s) {
    for (auto& c : s) c = wchar_t(std::towlower(c));
    return s;
}

struct ClassInfo {
    WNDPROC proc;
    Kind kind;
    HBRUSH brush;
    HCURSOR cursor;
    std::unique_ptr<ControlState> (*state)();  // the control kind's own state, for built-in controls
};
std::map<std::wstring, ClassInfo>& Classes() {
    static std::map<std::wstring, ClassInfo> classes;
    return classes;
}

void AddBuiltinClasses() {
    auto& c = Classes();
    if (!c.empty()) return;
    c[L"button"] = {ButtonProc, Kind::Button, nullptr, nullptr, NewButtonState};
    c[L"static"] = {StaticProc, Kind::Static, nullptr, nullptr, NewStaticState};
    c[L"edit"] = {EditProc, Kind::Edit, nullptr, nullptr, NewEditState};
    c[L"msctls_progress32"] = {ProgressProc, Kind::Progress, nullptr, nullptr, NewProgressState};
    c[L"#32770"] = {DefDlgProcW, Kind::Dialog, nullptr, nullptr, nullptr};
}

QWidget* ParentWidget(const Window* w) {
    if (w->parent) {
        Window* p = Find(w->parent);
        return p ? p->widget.data() : nullptr;
    }
    return nullptr;
}

// The widget that shows a window being created: the edit's editor, or a widget the stand-in
// paints itself; a top-level one gets its title and its X11 window at once.
void BuildWidget(Window* w, LPCWSTR windowName) {
    DWORD style = w->style, exStyle = w->exStyle;
    HWND h = w->hwnd;
    QWidget* pw = ParentWidget(w);
    if (!(style & WS_CHILD) && w->owner)
        if (Window* o = Find(w->owner)) pw = o->widget;
    if (w->kind == Kind::Edit) {
        w->widget = NewEditWidget(h, pw, style, exStyle);
    } else {
        Qt::WindowFlags flags = (style & WS_CHILD) ? Qt::Widget : TopLevelFlags(style, exStyle);
        auto* sw = new StandinWidget(h, pw, flags);
        if (w->kind == Kind::Static && !(style & SS_NOTIFY))
            sw->setAttribute(Qt::WA_TransparentForMouseEvents);  // statics are HTTRANSPARENT
        if (w->kind == Kind::Static || w->kind == Kind::Progress)
            sw->setFocusPolicy(Qt::NoFocus);
        else if (style & WS_CHILD)
            sw->setFocusPolicy(Qt::StrongFocus);
        w->widget = sw;
    }
    if (!(style & WS_CHILD)) {
        w->widget->setWindowTitle(Q(windowName));
        // The window exists for other processes from its creation, shown or not.
        w->widget->winId();
    }
    w->widget->setFont(standin::gdi::FontOf(standin::gdi::DefaultGuiFont()));
}

}  // namespace

}  // namespace standin::ui

namespace standin::user {
void SetCreateHook(CreateHook hook, void* context) {
    standin::ui::t_createHook = hook;
    standin::ui::t_createContext = context;
}
}  // namespace standin::user

using namespace standin::ui;

// ---- Classes ----

ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc || IS_INTRESOURCE(wc->lpszClassName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    ATOM atom = 0;
    RunOnUi([&] {
        AddBuiltinClasses();
        std::wstring name = Lower(wc->lpszClassName);
        if (Classes().count(name)) {
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return;
        }
        Classes()[name] = {wc->lpfnWndProc, Kind::Generic, wc->hbrBackground, wc->hCursor, nullptr};
        atom = ATOM(0xC000 + Classes().size());
    });
    return atom;
}

BOOL GetClassInfoExW(HINSTANCE, LPCWSTR name, LPWNDCLASSEXW wc) {
    if (!name || !wc || IS_INTRESOURCE(name)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    BOOL ok = FALSE;
    RunOnUi([&] {
        AddBuiltinClasses();
        auto it = Classes().find(Lower(name));
        if (it == Classes().end()) {
            SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
            return;
        }
        *wc = WNDCLASSEXW{};
        wc->cbSize = sizeof(WNDCLASSEXW);
        wc->lpfnWndProc = it->second.proc;
        wc->hbrBackground = it->second.brush;
        wc->hCursor = it->second.cursor;
        wc->lpszClassName = name;
        ok = TRUE;
    });
    return ok;
}

// ---- Creation and destruction ----

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE, LPVOID param) {
    // The framework's attach hook belongs to the creating thread's call.
    standin::user::CreateHook hook = t_createHook;
    void* hookContext = t_createContext;
    t_createHook = nullptr;
    t_createContext = nullptr;
    HWND result = nullptr;
    RunOnUi([&] {
        AddBuiltinClasses();
        if (!className || IS_INTRESOURCE(className)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return;
        }
        auto ci = Classes().find(Lower(className));
        if (ci == Classes().end()) {
            SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
            return;
        }
        if ((style & WS_CHILD) && !Find(parent)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return;
        }
        auto win = std::make_unique<Window>();
        Window* w = win.get();
        w->hwnd = NewWindowHandle();
        w->className = className;
        w->kind = ci->second.kind;
        w->proc = ci->second.proc;
        w->classBrush = ci->second.brush;
        if (ci->second.state) w->control = ci->second.state();
        w->style = style;
        w->exStyle = exStyle;
        if (style & WS_CHILD) {
            w->parent = parent;
            w->id = int(reinterpret_cast<intptr_t>(menu));
        } else if (parent) {
            w->owner = GetAncestor(parent, GA_ROOT);
        }
        if (x == CW_USEDEFAULT) x = y = 100;
        if (width == CW_USEDEFAULT) {
            width = 640;
            height = 480;
        }
        w->rect = RECT{x, y, x + width, y + height};
        w->font = nullptr;

        HWND h = w->hwnd;
        BuildWidget(w, windowName);
        AddWindow(std::move(win));
        if (Window* p = Find(w->parent)) p->children.push_back(h);
        ApplyGeometry(w);

        if (hook) hook(h, hookContext);
        CREATESTRUCTW cs{};
        cs.lpCreateParams = param;
        cs.hMenu = menu;
        cs.hwndParent = parent;
        cs.cx = width;
        cs.cy = height;
        cs.x = x;
        cs.y = y;
        cs.style = LONG(style);
        cs.lpszName = windowName;
        cs.lpszClass = className;
        cs.dwExStyle = exStyle;
        if (!CallProc(Find(h), WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) ||
            (Find(h) && CallProc(Find(h), WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1)) {
            DestroyWindow(h);
            SetLastError(ERROR_INVALID_PARAMETER);
            return;
        }
        w = Find(h);
        if (!w) return;
        w->created = true;
        PublishWindow(w);
        if (w->style & WS_VISIBLE) {
            w->style &= ~WS_VISIBLE;
            ShowWindow(h, SW_SHOW);
        }
        result = h;
    });
    return result;
}

BOOL DestroyWindow(HWND hWnd) {
    BOOL ok = FALSE;
    RunOnUi([&] {
        Window* w = Find(hWnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return;
        }
        if (w->destroying) {
            ok = TRUE;
            return;
        }
        w->destroying = true;
        // Owned windows go first, as on the platform.
        for (HWND t : TopLevelWindows())
            if (Window* o = Find(t); o && o->owner == hWnd) DestroyWindow(t);
        if (w->widget) w->widget->hide();
        if (g_focus == hWnd) g_focus = nullptr;
        if (g_capture == hWnd) g_capture = nullptr;
        CallProc(w, WM_DESTROY, 0, 0);
        std::vector<HWND> kids = w->children;
        for (HWND c : kids) DestroyWindow(c);
        for (auto& kv : w->timers) delete kv.second.qtimer;
        w->timers.clear();
        CallProc(w, WM_NCDESTROY, 0, 0);
        UnpublishWindow(hWnd);
        if (Window* p = Find(w->parent)) {
            auto& ch = p->children;
            ch.erase(std::remove(ch.begin(), ch.end(), hWnd), ch.end());
        }
        if (w->sysMenu) DestroyMenu(w->sysMenu);
        QPointer<QWidget> widget = w->widget;
        std::unique_ptr<Window> doomed = RemoveWindow(hWnd);
        // The widget may be running the event that led here.
        if (widget) {
            if (!widget->parentWidget() || !(doomed->style & WS_CHILD)) widget->setParent(nullptr);
            widget->deleteLater();
        }
        ok = TRUE;
    });
    return ok;
}

BOOL IsWindow(HWND hWnd) {
    if (IsForeign(hWnd) && ForeignKey(hWnd)) {
        ForeignWindow f;
        return ReadForeign(hWnd, &f);
    }
    if (IsForeign(hWnd)) {
        struct Probe {
            HWND target;
            BOOL found;
        } probe{hWnd, FALSE};
        EnumWindows(
            [](HWND h, LPARAM lp) -> BOOL {
                auto* p = reinterpret_cast<Probe*>(lp);
                if (h != p->target) return TRUE;
                p->found = TRUE;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&probe));
        return probe.found;
    }
    return Alive(hWnd);
}
