// Painting: the windows' update requests and their paint passes (BeginPaint in a widget's paint
// event), invalidation from any thread, and device contexts of windows.
#include <QWidget>

#include <algorithm>

#include "gdi/Gdi.h"
#include "user/Messages.h"
#include "user/Painting.h"

namespace standin::ui {

// The tables are never destroyed: a program may end with exit() from any thread
// while windows still exist, and static destructors must not race the user-interface thread.
std::map<HWND, PaintState>& g_painting = *new std::map<HWND, PaintState>;

void RepaintNow(Window* w) {
    if (!w->widget || !w->widget->isVisible()) return;
    if (g_painting.count(w->hwnd)) return;  // already painting: this paint covers it
    if (!g_painting.empty()) {
        w->widget->update();
        return;
    }
    w->widget->repaint();
}

void ScheduleUpdate(Window* w, const RECT* rc, bool erase) {
    if (erase) w->needErase = true;
    w->invalidatedByProgram = true;
    if (!w->widget) return;
    if (rc)
        w->widget->update(
            QRect(int(rc->left), int(rc->top), int(rc->right - rc->left), int(rc->bottom - rc->top)));
    else
        w->widget->update();
}

}  // namespace standin::ui

using namespace standin::ui;

HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT ps) {
    if (!ps) return nullptr;
    HDC dc = nullptr;
    RunOnUi([&] {
        Window* w = Find(hWnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return;
        }
        *ps = PAINTSTRUCT{};
        auto it = g_painting.find(hWnd);
        if (it == g_painting.end()) {
            // Painting outside Qt's paint pass cannot reach the screen; the window is
            // repainted at Qt's next pass instead.
            ScheduleUpdate(w, nullptr, false);
            dc = standin::gdi::NewScratchDC(std::max<LONG>(1, w->rect.right - w->rect.left),
                                            std::max<LONG>(1, w->rect.bottom - w->rect.top));
            ps->hdc = dc;
            return;
        }
        if (it->second.begun) {
            // The first BeginPaint validated the window: on the platform a second one in the
            // same WM_PAINT has an empty update region, so it erases and draws nothing.
            dc = standin::gdi::NewPaintDC(hWnd, it->second.painter, QRect());
            ps->hdc = dc;
            return;
        }
        it->second.begun = true;
        QRect c = it->second.clip;
        dc = standin::gdi::NewPaintDC(hWnd, it->second.painter, c);
        ps->hdc = dc;
        ps->rcPaint = RECT{c.left(), c.top(), c.right() + 1, c.bottom() + 1};
        bool erase = w->needErase || !w->invalidatedByProgram;
        w->needErase = false;
        w->invalidatedByProgram = false;
        if (erase) {
            LRESULT erased = CallProc(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
            ps->fErase = erased ? FALSE : TRUE;
        }
    });
    return dc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* ps) {
    if (ps && ps->hdc) standin::gdi::ReleaseDC(ps->hdc);
    return TRUE;
}

BOOL InvalidateRect(HWND hWnd, const RECT* rc, BOOL erase) {
    if (!hWnd) {
        for (HWND h : TopLevelWindows()) InvalidateRect(h, rc, erase);
        return TRUE;
    }
    // As on the platform, another thread's request never waits for the window's thread: a
    // worker that draws and invalidates must not stall while that thread waits for it.
    if (!OnUiThread()) {
        if (!Find(hWnd)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        bool whole = !rc;
        RECT r = rc ? *rc : RECT{};
        PostToUi([hWnd, whole, r, erase] {
            if (Window* w = Find(hWnd)) ScheduleUpdate(w, whole ? nullptr : &r, erase);
        });
        return TRUE;
    }
    return OnUiWith<BOOL>(hWnd, FALSE, [&](Window* w) -> BOOL {
        ScheduleUpdate(w, rc, erase);
        return TRUE;
    });
}

BOOL ValidateRect(HWND hWnd, const RECT*) {
    return OnUiWith<BOOL>(hWnd, FALSE, [](Window* w) -> BOOL {
        w->invalidatedByProgram = false;
        return TRUE;
    });
}

BOOL UpdateWindow(HWND hWnd) {
    return OnUiWith<BOOL>(hWnd, FALSE, [](Window* w) -> BOOL {
        RepaintNow(w);
        return TRUE;
    });
}

BOOL RedrawWindow(HWND hWnd, const RECT* rc, HRGN, UINT flags) {
    return OnUiWith<BOOL>(hWnd, FALSE, [&](Window* w) -> BOOL {
        if (flags & RDW_INVALIDATE) ScheduleUpdate(w, rc, (flags & RDW_ERASE) != 0);
        if (flags & RDW_VALIDATE) w->invalidatedByProgram = false;
        if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) RepaintNow(w);
        return TRUE;
    });
}

BOOL GetUpdateRect(HWND hWnd, LPRECT rc, BOOL) {
    return OnUiWith<BOOL>(hWnd, FALSE, [&](Window* w) -> BOOL {
        if (rc) *rc = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
        return w->invalidatedByProgram;
    });
}

HDC GetDC(HWND hWnd) {
    HDC dc = nullptr;
    RunOnUi([&] {
        int width = 1, height = 1;
        if (hWnd) {
            Window* w = Find(hWnd);
            if (!w) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return;
            }
            width = std::max<LONG>(1, w->rect.right - w->rect.left);
            height = std::max<LONG>(1, w->rect.bottom - w->rect.top);
        }
        dc = standin::gdi::NewScratchDC(width, height);
    });
    return dc;
}

HDC GetWindowDC(HWND hWnd) {
    return GetDC(hWnd);
}

int ReleaseDC(HWND, HDC hDC) {
    if (!hDC) return 0;
    standin::gdi::ReleaseDC(hDC);
    return 1;
}
