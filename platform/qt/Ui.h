// Internal contracts of the window machinery (Qt backend). Never included by the
// system's code.
#pragma once

#include <windows.h>

#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QWidget;
class QPainter;
class QTimer;
class QEvent;
class QEventLoop;

namespace standin::ui {

enum class Kind { Generic, Dialog, Button, Static, Edit, Progress };

struct Timer {
    UINT_PTR id = 0;
    TIMERPROC proc = nullptr;
    QTimer* qtimer = nullptr;
    bool pending = false;
    unsigned generation = 0;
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
    // Button.
    bool buttonCaptured = false, buttonPushed = false;
    int check = 0;
    // Static pictures.
    HICON staticIcon = nullptr;
    HBITMAP staticBitmap = nullptr;
    // Progress.
    int pbLow = 0, pbHigh = 100, pbPos = 0, pbStep = 10;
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
    QEventLoop* dialogLoop = nullptr;
    int defId = 0;
    bool shownOnce = false;
    bool restoreMaximized = false;
};

// Data another thread hands over through Qt (a posted event, a queued call) is ordered by
// Qt's own locks and atomics, which the thread sanitizer cannot see: Qt is not built with it.
// In such a build the hand-over is told to it for what it is, the sender's writes before the
// receiver's reads: HandOver(p) by the sender once p is whole, TakeOver(p) by the receiver
// before it reads anything of p. Elsewhere both are nothing.
#if defined(__SANITIZE_THREAD__)
#define STANDIN_TELL_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define STANDIN_TELL_TSAN 1
#endif
#endif
#ifdef STANDIN_TELL_TSAN
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
inline void HandOver(const void* p) {
    __tsan_release(const_cast<void*>(p));
}
inline void TakeOver(const void* p) {
    __tsan_acquire(const_cast<void*>(p));
}
#else
inline void HandOver(const void*) {}
inline void TakeOver(const void*) {}
#endif

// Creates the application object on first use; the thread that does so is the
// user-interface thread.
void EnsureApp();
// Runs hook right before the application object is made (settings Qt reads only then); a hook
// added after that never runs. Call from static initialisation.
void AddStartHook(void (*hook)());
// While held (calls nest), messages posted to windows and threads wait and are delivered, in
// their order, once the last hold ends: a local loop that waits for something may run the
// engine's events without running the program's messages. User-interface thread only.
void HoldPostedMessages(bool hold);
bool OnUiThread();
DWORD UiThreadId();
// Runs fn on the user-interface thread and waits for it (inline when already there).
void RunOnUi(const std::function<void()>& fn);
// Queues fn for the user-interface thread and returns at once.
void PostToUi(std::function<void()> fn);

// Window table. Lookup is safe from any thread; the object itself is touched only on
// the user-interface thread.
Window* Find(HWND hwnd);
// The window exists and is not being destroyed. From any thread: the window cannot go away
// while it is looked at.
bool Alive(HWND hwnd);
std::vector<HWND> TopLevelWindows();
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

// Other processes' windows through X11: the close request (WM_DELETE_WINDOW). Fails for a
// window that has gone or when there is no display.
BOOL X11PostClose(unsigned long xid);

// What other processes read of this process's windows (Publish.cpp): called on the
// user-interface thread after anything they read changed (text, styles, place, progress).
void Publish(Window* w);
void Unpublish(HWND hwnd);
// An edit's text as the program reads it (CR LF line ends in a multi-line edit).
std::wstring EditText(Window* w);
// The edit's text changed (the user's or the program's change): published, and the parent
// gets EN_CHANGE once the edit exists.
void EditChanged(HWND hwnd);

// Message delivery on the user-interface thread.
LRESULT CallProc(Window* w, UINT msg, WPARAM wp, LPARAM lp);
void PostToQueue(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// An input message from Qt: pre-translation (dialog keys), then the window procedure.
// Returns true when a handler consumed it.
bool DeliverInput(MSG& msg);
// The Qt event being turned into messages, so default procedures of Qt-drawn controls
// (edits) can let Qt handle it.
QEvent* CurrentInputEvent();
QWidget* CurrentInputWidget();

// Modal loops: each runs a Qt event loop until ended; PostQuitMessage ends them all.
bool QuitPending();
void RegisterLoop(QEventLoop* loop);
void UnregisterLoop(QEventLoop* loop);

// Painting.
void RepaintNow(Window* w);
void ScheduleUpdate(Window* w, const RECT* rc, bool erase);

// Window-manager-free moving while the left button is held.
void RunMoveLoop(Window* w);

// Geometry: screen position of a window's client origin.
POINT ClientOrigin(const Window* w);

// Icons and cursors.
HICON IconFromImage(const QImage& big, const QImage& small);
QImage IconImage(HICON icon, int size);
int CursorShape(HCURSOR h);  // Qt::CursorShape

// Menus: shows the menu modally at the screen point; returns the chosen id or 0.
UINT ExecMenu(HMENU menu, int x, int y, HWND owner);

// Class procedures of the built-in controls.
LRESULT CALLBACK ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ProgressProc(HWND, UINT, WPARAM, LPARAM);

// Another process's window as it published it (Foreign.cpp); false with
// ERROR_INVALID_WINDOW_HANDLE when it is gone. `shown`: it and every parent are visible.
struct ForeignWindow {
    std::wstring className, text;
    int id = 0;
    DWORD style = 0;
    RECT rect{};
    bool shown = false;
    bool progress = false;
    int pbLow = 0, pbHigh = 0, pbPos = 0;
    HWND parent = nullptr;
};
bool ReadForeign(HWND hwnd, ForeignWindow* out);
// Every window below a foreign window, each after its parent, in the children's order.
std::vector<HWND> ForeignDescendants(HWND hwnd);
LRESULT ForeignSendMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

// The X11 side (X11.cpp). A window's published tree is a property of its top-level window.
namespace x11 {
void PutWindowTree(unsigned long xid, const std::string& text);
// False when the window has no tree (not a stand-in window, or gone).
bool GetWindowTree(unsigned long xid, std::string* text);
// A top-level X11 window of a program that publishes no tree: title, WM_CLASS, mapped
// state and place. False when the window is gone.
bool PlainWindow(unsigned long xid, ForeignWindow* out);
}  // namespace x11

// Wide text and Qt text.
QString Q(const std::wstring& s);
QString Q(LPCWSTR s);
std::wstring W(const QString& s);

}  // namespace standin::ui

namespace standin::gdi {
// A device context drawing with the given painter (a window's paint event).
HDC NewPaintDC(HWND hwnd, QPainter* painter, const QRect& clip);
// The area of the window that its paint contexts have covered with opaque pixels (block
// transfers, solid fills) since the last call, in client coordinates, whatever part of it the
// paint pass showed; the record is cleared.
QRegion TakePaintedArea(HWND hwnd);
// A context over a scratch image of the given size (window contexts outside painting).
HDC NewScratchDC(int width, int height);
void ReleaseDC(HDC hdc);
HBITMAP NewBitmap(const QImage& img);
QColor Colour(COLORREF c);
// The solid colour of a brush, false for null or hollow brushes.
bool BrushColour(HBRUSH brush, QColor* out);
QFont FontOf(HFONT font);
HFONT DefaultGuiFont();
void DrawIconAt(HDC hdc, int x, int y, HICON icon, int size);
// Runs fn with a painter on the context's surface (its origin and clip applied), on any thread
// for a memory context; false for an invalid context or one with nothing to draw on.
bool PaintOn(HDC hdc, const std::function<void(QPainter&)>& fn);
}  // namespace standin::gdi
