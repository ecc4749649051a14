// The Qt application and its user-interface thread: calls and work run there, the modal loops
// and the quit message that ends them.
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFont>
#include <QThread>
#include <QTimer>

#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <algorithm>
#include <string>
#include <vector>

#include "Ui.h"
#include "kernel/standin.h"
#include "user/UserInternal.h"

namespace standin::ui {

namespace {
// The tables are never destroyed: a program may end with exit() from any thread
// while windows still exist, and static destructors must not race the user-interface thread.
std::once_flag g_appOnce;
QApplication* g_app = nullptr;
std::atomic<DWORD> g_uiThread{0};
QObject* g_dispatcher = nullptr;
std::vector<QEventLoop*>& g_loops = *new std::vector<QEventLoop*>;
bool g_quit = false;
int g_quitCode = 0;

// Work that runs on the user-interface thread whenever it gets to it; nobody waits for it.
struct WorkEvent : QEvent {
    static QEvent::Type type() {
        static int t = QEvent::registerEventType();
        return QEvent::Type(t);
    }
    explicit WorkEvent(std::function<void()> f) : QEvent(type()), fn(std::move(f)) {}
    std::function<void()> fn;
};

// A call another thread waits for: run on the user-interface thread, then the caller is woken
// through a lock of the C++ library, so the sanitizers see the caller's wait end after the call.
struct CallState {
    std::mutex lock;
    std::condition_variable doneChanged;
    bool done = false;
};
struct CallEvent : QEvent {
    static QEvent::Type type() {
        static int t = QEvent::registerEventType();
        return QEvent::Type(t);
    }
    CallEvent(const std::function<void()>& f, CallState& s) : QEvent(type()), fn(f), state(s) {}
    const std::function<void()>& fn;
    CallState& state;
};

QEvent::Type UiEventType() {
    static int t = QEvent::registerEventType();
    return QEvent::Type(t);
}

class Dispatcher : public QObject {
public:
    bool event(QEvent* e) override {
        // Before anything of the event is read: its fields were written by the sender.
        TakeOver(e);
        if (e->type() == CallEvent::type()) {
            CallEvent* call = static_cast<CallEvent*>(e);
            call->fn();
            std::lock_guard<std::mutex> g(call->state.lock);
            call->state.done = true;
            call->state.doneChanged.notify_all();
            return true;
        }
        if (e->type() == WorkEvent::type()) {
            static_cast<WorkEvent*>(e)->fn();
            return true;
        }
        if (e->type() == UiEventType()) {
            static_cast<UiEvent*>(e)->Run();
            return true;
        }
        return QObject::event(e);
    }
};

std::vector<void (*)()>& StartHooks() {
    static auto* hooks = new std::vector<void (*)()>;
    return *hooks;
}

int g_argc = 1;
char g_arg0[] = "standin";
char* g_argv[] = {g_arg0, nullptr};
}  // namespace

void EnsureApp() {
    std::call_once(g_appOnce, [] {
        if (!QApplication::instance()) {
            // Without a display (a program started by a service, say) the windows still
            // exist and work, unseen, as on a desktop nobody looks at.
            if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
                qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
                qputenv("QT_QPA_PLATFORM", "offscreen");
                std::fprintf(stderr, "stand-in user: no display; windows are not shown\n");
            }
            standin::user::ChooseDisplaySystem();
            // Pixel sizes must be the platform's: no scaling by the desktop's DPI.
            qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
            // Window contents go to the X server in the request stream, not through shared
            // memory: with shared memory every repaint first waits for the server to have read
            // the last one (a round trip per frame of an animation), which costs more than
            // sending the few pixels a control's repaint changes.
            if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
            // A pop-up is a Qt window whose parent is its owner's widget, and it gets its X window
            // at once (other processes see it from its creation). Qt then makes every child of
            // the owner an X window of its own as well, and the X server hands a click to the
            // topmost of those: a static over a button would swallow the press that reaches the
            // button on the platform (a static without SS_NOTIFY is HTTRANSPARENT). Controls stay
            // drawn and hit-tested by the stand-in's own top-level window.
            QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
            for (void (*hook)() : StartHooks()) hook();
            // The application's start sets every locale category from the environment again;
            // the character set the program's entry chose (platform/src/main) stays.
            const std::string ctype = std::setlocale(LC_CTYPE, nullptr);
            g_app = new QApplication(g_argc, g_argv);
            std::setlocale(LC_CTYPE, ctype.c_str());
            g_app->setQuitOnLastWindowClosed(false);
        }
        g_uiThread = GetCurrentThreadId();
        g_dispatcher = new Dispatcher;
    });
}

bool OnUiThread() {
    EnsureApp();
    return GetCurrentThreadId() == g_uiThread.load();
}

DWORD UiThreadId() {
    EnsureApp();
    return g_uiThread.load();
}

void RunOnUi(const std::function<void()>& fn) {
    if (OnUiThread()) {
        fn();
        return;
    }
    // Delivered by whatever event loop the user-interface thread is running, nested
    // modal loops included, so a worker never deadlocks against a modal dialog.
    // The last-error code belongs to the calling thread: the call sees and sets the
    // caller's, and the user-interface thread keeps its own.
    DWORD error = GetLastError();
    std::function<void()> call = [&fn, &error] {
        DWORD own = GetLastError();
        SetLastError(error);
        fn();
        error = GetLastError();
        SetLastError(own);
    };
    CallState state;
    CallEvent* e = new CallEvent(call, state);
    HandOver(e);
    QCoreApplication::postEvent(g_dispatcher, e);
    {
        std::unique_lock<std::mutex> g(state.lock);
        state.doneChanged.wait(g, [&] { return state.done; });
    }
    SetLastError(error);
}

void PostToUi(std::function<void()> fn) {
    EnsureApp();
    // An event of our own rather than a queued call: the work is whole before the hand-over
    // is told, where a queued call would move it into Qt's storage after.
    WorkEvent* e = new WorkEvent(std::move(fn));
    HandOver(e);
    QCoreApplication::postEvent(g_dispatcher, e);
}

UiEvent::UiEvent() : QEvent(UiEventType()) {}

void PostUiEvent(UiEvent* e) {
    EnsureApp();
    HandOver(e);
    QCoreApplication::postEvent(g_dispatcher, e);
}

void AddStartHook(void (*hook)()) {
    StartHooks().push_back(hook);
}

bool QuitPending() {
    return g_quit;
}
void RegisterLoop(QEventLoop* loop) {
    g_loops.push_back(loop);
}
void UnregisterLoop(QEventLoop* loop) {
    for (auto it = g_loops.begin(); it != g_loops.end(); ++it)
        if (*it == loop) {
            g_loops.erase(it);
            break;
        }
}

QString Q(const std::wstring& s) {
    return QString::fromWCharArray(s.c_str(), int(s.size()));
}
QString Q(LPCWSTR s) {
    return s ? QString::fromWCharArray(s) : QString();
}
std::wstring W(const QString& s) {
    return s.toStdWString();
}

}  // namespace standin::ui

namespace standin::user {
void InitUserInterface() {
    standin::ui::EnsureApp();
}

namespace {
// The leak check of an address sanitizer build runs at the very end of the process. The GL
// driver the display loaded (a DRI driver) would be let go with the application object, its
// data with it: what it still holds would then pass for leaked, with no library's name on it.
// So in such a build the drivers stay loaded until the process ends.
void KeepDisplayDriversForTheLeakCheck() {
#if STANDIN_ADDRESS_SANITIZER
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* found) -> int {
            if (info->dlpi_name && std::strstr(info->dlpi_name, "/dri/"))
                static_cast<std::vector<std::string>*>(found)->push_back(info->dlpi_name);
            return 0;
        },
        &drivers);
    for (const std::string& driver : drivers) dlopen(driver.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}
}  // namespace

using namespace standin::ui;

namespace {
std::vector<QEventLoop*>& g_waitLoops = *new std::vector<QEventLoop*>;
}

void WakeLoops() {
    for (QEventLoop* l : g_waitLoops) l->quit();
}

bool RunLoopUntil(DoneFn done, void* context, void (*onIdle)(void*), void* idleContext) {
    EnsureApp();
    QEventLoop loop;
    RegisterLoop(&loop);
    g_waitLoops.push_back(&loop);
    if (onIdle) QTimer::singleShot(0, [onIdle, idleContext] { onIdle(idleContext); });
    bool ok = true;
    while (!done(context)) {
        if (QuitPending()) {
            ok = false;
            break;
        }
        loop.exec();
    }
    g_waitLoops.erase(std::find(g_waitLoops.begin(), g_waitLoops.end(), &loop));
    UnregisterLoop(&loop);
    return ok;
}

void EndUserInterface() {
    using standin::ui::g_app;
    if (!g_app || GetCurrentThreadId() != standin::ui::g_uiThread.load()) return;
    KeepDisplayDriversForTheLeakCheck();
    // Widgets of windows already destroyed wait for an event loop that runs no more (a page's
    // view among them); the page engine must not outlive its pages.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication* app = g_app;
    g_app = nullptr;
    delete app;
}
}  // namespace standin::user

using namespace standin::ui;

void PostQuitMessage(int nExitCode) {
    RunOnUi([&] {
        g_quit = true;
        g_quitCode = nExitCode;
        for (QEventLoop* l : g_loops) l->quit();
    });
}

// The stand-in's queue is Qt's: messages are dispatched as they arrive, so GetMessage
// only waits for the quit message and PeekMessage only runs pending work. Taking the quit
// message removes it, as on the platform: a loop that took it has answered it, and a modal
// loop run afterwards must run. A modal loop it ended leaves it for the loops outside.
BOOL GetMessageW(LPMSG lpMsg, HWND, UINT, UINT) {
    EnsureApp();
    QEventLoop loop;
    RegisterLoop(&loop);
    while (!g_quit) loop.exec();
    UnregisterLoop(&loop);
    g_quit = false;
    if (lpMsg) {
        *lpMsg = MSG{};
        lpMsg->message = WM_QUIT;
        lpMsg->wParam = WPARAM(g_quitCode);
    }
    return FALSE;
}

BOOL PeekMessageW(LPMSG lpMsg, HWND, UINT, UINT, UINT wRemoveMsg) {
    EnsureApp();
    QCoreApplication::processEvents();
    if (g_quit && lpMsg) {
        if (wRemoveMsg & PM_REMOVE) g_quit = false;
        *lpMsg = MSG{};
        lpMsg->message = WM_QUIT;
        lpMsg->wParam = WPARAM(g_quitCode);
        return TRUE;
    }
    return FALSE;
}

BOOL TranslateMessage(const MSG*) {
    return FALSE;
}
