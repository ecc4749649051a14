// Messages: the window procedure calls, the queue of posted messages (Qt's event queue of the
// user-interface thread) and its delivery, sending and posting, and timers.
#include <QTimer>

#include <algorithm>
#include <vector>

#include "kernel/standin.h"
#include "user/Foreign.h"
#include "user/Messages.h"

namespace standin::ui {

QEvent* g_inputEvent = nullptr;
QWidget* g_inputWidget = nullptr;
user::PreTranslateHook g_preTranslate = nullptr;

namespace {
// The tables are never destroyed: a program may end with exit() from any thread
// while windows still exist, and static destructors must not race the user-interface thread.
std::vector<MSG>& g_msgStack = *new std::vector<MSG>;
// Messages that arrived while posted messages were held, in arrival order.
int g_holdDepth = 0;
std::vector<MSG>& g_held = *new std::vector<MSG>;

bool TimerMessageLive(HWND hwnd, UINT_PTR id);

struct PostedEvent : UiEvent {
    PostedEvent(const MSG& m, bool pointKnown) : msg(m), pointKnown(pointKnown) {}
    void Run() override {
        MSG m = msg;
        if (!pointKnown) GetCursorPos(&m.pt);
        if (g_holdDepth > 0) {
            g_held.push_back(m);
            return;
        }
        if (m.hwnd && !Find(m.hwnd)) return;  // the window is gone
        if (m.message == WM_TIMER && !TimerMessageLive(m.hwnd, m.wParam)) return;
        DeliverInput(m);
    }
    MSG msg;
    bool pointKnown;
};

// Timer messages still queued after KillTimer are dropped, as the platform never
// delivers them; this runs for each WM_TIMER the queue hands out.
bool TimerMessageLive(HWND hwnd, UINT_PTR id) {
    Window* w = Find(hwnd);
    if (!w) return false;
    auto it = w->timers.find(id);
    if (it == w->timers.end()) return false;
    it->second.pending = false;
    return true;
}
}  // namespace

LRESULT CallProc(Window* w, UINT msg, WPARAM wp, LPARAM lp) {
    if (!w || !w->proc) return 0;
    MSG m{};
    m.hwnd = w->hwnd;
    m.message = msg;
    m.wParam = wp;
    m.lParam = lp;
    g_msgStack.push_back(m);
    LRESULT r = w->proc(w->hwnd, msg, wp, lp);
    g_msgStack.pop_back();
    return r;
}

QEvent* CurrentInputEvent() {
    return g_inputEvent;
}
QWidget* CurrentInputWidget() {
    return g_inputWidget;
}

bool DeliverInput(MSG& msg) {
    if (msg.hwnd == nullptr) return false;
    if (g_preTranslate && g_preTranslate(&msg)) return true;
    if (!g_preTranslate) {
        // Programs without the framework get the dialog manager's keys as in a dialog box.
        HWND root = GetAncestor(msg.hwnd, GA_ROOT);
        if (root && user::IsDialogWindow(root) && IsDialogMessageW(root, &msg)) return true;
    }
    Window* w = Find(msg.hwnd);
    if (!w) return false;
    if (msg.message == WM_TIMER && msg.lParam) {
        reinterpret_cast<TIMERPROC>(msg.lParam)(msg.hwnd, WM_TIMER, msg.wParam, GetTickCount());
        return true;
    }
    CallProc(w, msg.message, msg.wParam, msg.lParam);
    return true;
}

void PostToQueue(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    EnsureApp();
    MSG m{};
    m.hwnd = hwnd;
    m.message = msg;
    m.wParam = wp;
    m.lParam = lp;
    m.time = GetTickCount();
    // Posting never waits for the user-interface thread, which alone may ask Qt for the
    // cursor: from another thread the point is taken when the message is delivered.
    bool here = OnUiThread();
    if (here) GetCursorPos(&m.pt);
    PostUiEvent(new PostedEvent(m, here));
}

void HoldPostedMessages(bool hold) {
    if (hold) {
        ++g_holdDepth;
        return;
    }
    if (g_holdDepth == 0 || --g_holdDepth > 0) return;
    // Back in the queue in their order, behind nothing that came later: everything posted
    // meanwhile was held too.
    std::vector<MSG> held;
    held.swap(g_held);
    for (const MSG& m : held) {
        PostUiEvent(new PostedEvent(m, true));
    }
}

}  // namespace standin::ui

namespace standin::user {
void SetPreTranslateHook(PreTranslateHook hook) {
    standin::ui::g_preTranslate = hook;
}
const MSG* CurrentMessage() {
    return standin::ui::g_msgStack.empty() ? nullptr : &standin::ui::g_msgStack.back();
}
}  // namespace standin::user

using namespace standin::ui;
using standin::Gap;

LRESULT SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (IsForeign(hWnd)) return ForeignSendMessage(hWnd, Msg, wParam, lParam);
    return OnUiWith<LRESULT>(hWnd, 0, [&](Window* w) { return CallProc(w, Msg, wParam, lParam); });
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (!proc) return 0;
    return proc(hWnd, Msg, wParam, lParam);
}

BOOL PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (IsForeign(hWnd)) {
        if (Msg != WM_CLOSE) {
            Gap("user", "only WM_CLOSE can be posted to another process's window");
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        return X11PostClose(ForeignXid(hWnd));
    }
    if (!hWnd) return PostThreadMessageW(GetCurrentThreadId(), Msg, wParam, lParam);
    if (!Find(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    PostToQueue(hWnd, Msg, wParam, lParam);
    return TRUE;
}

UINT_PTR SetTimer(HWND hWnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    if (!hWnd) {
        Gap("user", "timers without a window");
        return 0;
    }
    return OnUiWith<UINT_PTR>(hWnd, 0, [&](Window* w) -> UINT_PTR {
        Timer& t = w->timers[id];
        t.id = id;
        t.proc = proc;
        ++t.generation;
        if (!t.qtimer) {
            t.qtimer = new QTimer;
            QObject::connect(t.qtimer, &QTimer::timeout, [hWnd, id] {
                Window* x = Find(hWnd);
                if (!x) return;
                auto it = x->timers.find(id);
                if (it == x->timers.end() || it->second.pending) return;  // one WM_TIMER at a time
                it->second.pending = true;
                PostToQueue(hWnd, WM_TIMER, id, reinterpret_cast<LPARAM>(it->second.proc));
            });
        }
        t.pending = false;
        t.qtimer->start(int(std::max<UINT>(elapse, 10)));
        return id ? id : 1;
    });
}

BOOL KillTimer(HWND hWnd, UINT_PTR id) {
    return OnUiWith<BOOL>(hWnd, FALSE, [&](Window* w) -> BOOL {
        auto it = w->timers.find(id);
        if (it == w->timers.end()) return FALSE;
        delete it->second.qtimer;
        w->timers.erase(it);
        return TRUE;
    });
}

BOOL PostThreadMessageW(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (idThread != UiThreadId()) {
        standin::Gap("user", "thread messages reach only the user-interface thread");
        return FALSE;
    }
    if (Msg == WM_QUIT) {
        PostQuitMessage(int(wParam));
        return TRUE;
    }
    PostToQueue(nullptr, Msg, wParam, lParam);
    return TRUE;
}

LRESULT DispatchMessageW(const MSG* lpMsg) {
    if (!lpMsg) return 0;
    return SendMessageW(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

DWORD GetMessagePos(void) {
    POINT p;
    GetCursorPos(&p);
    return DWORD(MAKELONG(p.x, p.y));
}

LONG GetMessageTime(void) {
    return LONG(GetTickCount());
}
