// The window table, the bottom of the window layer: every window of this process by handle,
// its liveness, the top-level list, the handles of other processes' windows, and the fields
// every window has. Everything else of the layer stands on it.
#pragma once

#include <windows.h>

#include <QPointer>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Ui.h"

class QWidget;
class QTimer;

namespace standin::ui {

enum class Kind { Generic, Dialog, Button, Static, Edit, Progress };

struct Timer {
    UINT_PTR id = 0;
    TIMERPROC proc = nullptr;
    QTimer* qtimer = nullptr;
    bool pending = false;
    unsigned generation = 0;
};

struct Window;

// What a control kind keeps of its own (each control's file defines its state): made with the
// window for the built-in classes, ended with it.
struct ControlState {
    virtual ~ControlState() = default;
    // The text as the program reads it (an edit's lives in its editor).
    virtual std::wstring Text(const Window& w) const;
    // A progress bar's range and position; false for every other kind.
    virtual bool Progress(int*, int*, int*) const { return false; }
};

struct Window {
    HWND hwnd = nullptr;
    std::wstring className;
    Kind kind = Kind::Generic;
    WNDPROC proc = nullptr;
    HBRUSH classBrush = nullptr;
    // Read by other threads (the window lists), written on the user-interface thread.
    std::atomic<DWORD> style{0};
    DWORD exStyle = 0;
    std::wstring text;
    int id = 0;
    HWND parent = nullptr;  // WS_CHILD windows
    HWND owner = nullptr;   // owned pop-ups
    RECT rect{};            // in the parent's client coordinates, or on the screen
    LONG_PTR userData = 0;
    LONG_PTR dlgMsgResult = 0, dlgUser = 0;
    DLGPROC dlgProc = nullptr;
    HICON iconBig = nullptr, iconSmall = nullptr;
    HFONT font = nullptr;
    std::vector<HWND> children;  // creation order, which is the tab order
    QPointer<QWidget> widget;
    bool created = false;                 // WM_CREATE has run
    std::atomic<bool> destroying{false};  // read by other threads (IsWindow, the lists)
    bool minimized = false;
    // Painting.
    bool needErase = true;
    bool invalidatedByProgram = false;
    // Mouse tracking.
    bool trackHover = false, trackLeave = false, mouseInside = false;
    DWORD hoverTime = 400;
    QTimer* hoverTimer = nullptr;
    // Timers.
    std::map<UINT_PTR, Timer> timers;
    // System menu (created on first GetSystemMenu).
    HMENU sysMenu = nullptr;
    // Dialog.
    bool dialogEnded = false;
    INT_PTR dialogResult = 0;
    int defId = 0;
    bool restoreMaximized = false;
    // The control kind's own state (null for other windows).
    std::unique_ptr<ControlState> control;
};

// The window's control state of type S, made on first use: a window whose class borrows a
// control's procedure gets one too.
template <class S>
S& StateOf(Window* w) {
    auto* s = dynamic_cast<S*>(w->control.get());
    if (!s) {
        auto made = std::make_unique<S>();
        s = made.get();
        w->control = std::move(made);
    }
    return *s;
}

// Window table. Lookup is safe from any thread; the object itself is touched only on
// the user-interface thread.
Window* Find(HWND hwnd);
// The window exists and is not being destroyed. From any thread: the window cannot go away
// while it is looked at.
bool Alive(HWND hwnd);
std::vector<HWND> TopLevelWindows();
// A handle for a window being made, its entry in the table, and its leaving the table.
HWND NewWindowHandle();
void AddWindow(std::unique_ptr<Window> w);
std::unique_ptr<Window> RemoveWindow(HWND hwnd);

// The HWND of another process's X11 window, and back.
bool IsForeign(HWND hwnd);
unsigned long ForeignXid(HWND hwnd);
HWND ForeignHwnd(unsigned long xid);
// A window's number within its process, and another process's child window: the handle
// of its top-level window's X11 window with the number in the bits above.
constexpr uint32_t kWindowKeyMask = 0x3FFFFF;
uint32_t WindowKey(HWND hwnd);
uint32_t ForeignKey(HWND hwnd);  // 0 for a top-level window
HWND ForeignChildHwnd(unsigned long xid, uint32_t key);

// Geometry: screen position of a window's client origin.
POINT ClientOrigin(const Window* w);
// The window or one of its parents is disabled.
bool AncestorDisabled(const Window* w);

// Runs fn on the user-interface thread with the window behind hWnd; fail (and
// ERROR_INVALID_WINDOW_HANDLE) when there is none.
template <class T, class F>
T OnUiWith(HWND hWnd, T fail, F fn) {
    T r = fail;
    RunOnUi([&] {
        Window* w = Find(hWnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return;
        }
        r = fn(w);
    });
    return r;
}

}  // namespace standin::ui
