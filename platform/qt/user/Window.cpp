// Stand-in windows on Qt widgets: the window table, creation and destruction, the
// window procedure calls, input translation and the window properties.
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cwctype>
#include <mutex>

#include "Ui.h"
#include "Widgets.h"
#include "kernel/standin.h"
#include "user/UserInternal.h"

namespace standin::ui {

namespace {
// The tables are never destroyed: a program may end with exit() from any thread
// while windows still exist, and static destructors must not race the user-interface thread.
std::mutex g_tableLock;
std::map<HWND, std::unique_ptr<Window>>& g_windows = *new std::map<HWND, std::unique_ptr<Window>>;
uintptr_t g_nextHwnd = 0x100000;
HWND g_focus = nullptr;
HWND g_capture = nullptr;

thread_local user::CreateHook t_createHook = nullptr;
thread_local void* t_createContext = nullptr;
user::PreTranslateHook g_preTranslate = nullptr;

struct PaintState {
    QPainter* painter;
    QRect clip;
    bool begun = false;  // a BeginPaint of this pass validated the window
};
std::map<HWND, PaintState>& g_painting = *new std::map<HWND, PaintState>;

QEvent* g_inputEvent = nullptr;
QWidget* g_inputWidget = nullptr;
std::vector<MSG>& g_msgStack = *new std::vector<MSG>;

constexpr uintptr_t kForeignTag = uintptr_t(1) << 40;

std::wstring Lower(std::wstring s) {
    for (auto& c : s) c = wchar_t(std::towlower(c));
    return s;
}

struct ClassInfo {
    WNDPROC proc;
    Kind kind;
    HBRUSH brush;
    HCURSOR cursor;
};
std::map<std::wstring, ClassInfo>& Classes() {
    static std::map<std::wstring, ClassInfo> classes;
    return classes;
}

void AddBuiltinClasses() {
    auto& c = Classes();
    if (!c.empty()) return;
    c[L"button"] = {ButtonProc, Kind::Button, nullptr, nullptr};
    c[L"static"] = {StaticProc, Kind::Static, nullptr, nullptr};
    c[L"edit"] = {EditProc, Kind::Edit, nullptr, nullptr};
    c[L"msctls_progress32"] = {ProgressProc, Kind::Progress, nullptr, nullptr};
    c[L"#32770"] = {DefDlgProcW, Kind::Dialog, nullptr, nullptr};
}

QWidget* ParentWidget(const Window* w) {
    if (w->parent) {
        Window* p = Find(w->parent);
        return p ? p->widget.data() : nullptr;
    }
    return nullptr;
}

Qt::WindowFlags TopLevelFlags(DWORD style, DWORD exStyle) {
    Qt::WindowFlags f = Qt::Window;
    if ((style & WS_CAPTION) != WS_CAPTION) f |= Qt::FramelessWindowHint;
    if (exStyle & WS_EX_TOOLWINDOW) f |= Qt::Tool;
    if (exStyle & WS_EX_TOPMOST) f |= Qt::WindowStaysOnTopHint;
    return f;
}

bool AncestorDisabled(const Window* w) {
    for (const Window* p = w; p; p = p->parent ? Find(p->parent) : nullptr)
        if (p->style & WS_DISABLED) return true;
    return false;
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

int VkFromQt(const QKeyEvent* e) {
    int k = e->key();
    switch (k) {
        case Qt::Key_Escape:
            return VK_ESCAPE;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return VK_RETURN;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return VK_TAB;
        case Qt::Key_Backspace:
            return VK_BACK;
        case Qt::Key_Space:
            return VK_SPACE;
        case Qt::Key_Left:
            return VK_LEFT;
        case Qt::Key_Right:
            return VK_RIGHT;
        case Qt::Key_Up:
            return VK_UP;
        case Qt::Key_Down:
            return VK_DOWN;
        case Qt::Key_Home:
            return VK_HOME;
        case Qt::Key_End:
            return VK_END;
        case Qt::Key_PageUp:
            return VK_PRIOR;
        case Qt::Key_PageDown:
            return VK_NEXT;
        case Qt::Key_Delete:
            return VK_DELETE;
        case Qt::Key_Shift:
            return VK_SHIFT;
        case Qt::Key_Control:
            return VK_CONTROL;
        case Qt::Key_Alt:
            return VK_MENU;
        default:
            break;
    }
    if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return VK_F1 + (k - Qt::Key_F1);
    if ((k >= Qt::Key_0 && k <= Qt::Key_9) || (k >= Qt::Key_A && k <= Qt::Key_Z)) return k;
    return 0;
}

WPARAM MouseKeys(Qt::MouseButtons b, Qt::KeyboardModifiers m) {
    WPARAM f = 0;
    if (b & Qt::LeftButton) f |= MK_LBUTTON;
    if (b & Qt::RightButton) f |= MK_RBUTTON;
    if (b & Qt::MiddleButton) f |= MK_MBUTTON;
    if (m & Qt::ShiftModifier) f |= MK_SHIFT;
    if (m & Qt::ControlModifier) f |= MK_CONTROL;
    return f;
}

void SendSetCursor(HWND hwnd, UINT mouseMsg) {
    SendMessageW(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(HTCLIENT, mouseMsg));
}

void StartHoverTimer(Window* w) {
    if (!w->widget) return;
    if (!w->hoverTimer) {
        w->hoverTimer = new QTimer(w->widget);
        w->hoverTimer->setSingleShot(true);
        HWND h = w->hwnd;
        QObject::connect(w->hoverTimer, &QTimer::timeout, [h] {
            Window* x = Find(h);
            if (!x || !x->trackHover || !x->widget) return;
            x->trackHover = false;
            QPoint p = x->widget->mapFromGlobal(QCursor::pos());
            if (!x->widget->rect().contains(p)) return;
            PostToQueue(h, WM_MOUSEHOVER,
                        MouseKeys(QGuiApplication::mouseButtons(), QGuiApplication::keyboardModifiers()),
                        MAKELPARAM(p.x(), p.y()));
        });
    }
    w->hoverTimer->start(int(std::max<DWORD>(1, std::min<DWORD>(w->hoverTime, 60000))));
}
}  // namespace

Window* Find(HWND hwnd) {
    if (!hwnd) return nullptr;
    std::lock_guard<std::mutex> g(g_tableLock);
    auto it = g_windows.find(hwnd);
    return it == g_windows.end() ? nullptr : it->second.get();
}

bool Alive(HWND hwnd) {
    if (!hwnd) return false;
    std::lock_guard<std::mutex> g(g_tableLock);
    auto it = g_windows.find(hwnd);
    return it != g_windows.end() && !it->second->destroying;
}

std::vector<HWND> TopLevelWindows() {
    std::lock_guard<std::mutex> g(g_tableLock);
    std::vector<HWND> out;
    for (auto& kv : g_windows)
        if (!(kv.second->style & WS_CHILD) && !kv.second->destroying) out.push_back(kv.first);
    return out;
}

bool IsForeign(HWND hwnd) {
    return (reinterpret_cast<uintptr_t>(hwnd) & kForeignTag) != 0;
}
unsigned long ForeignXid(HWND hwnd) {
    return (unsigned long)(reinterpret_cast<uintptr_t>(hwnd) & (kForeignTag - 1));
}
HWND ForeignHwnd(unsigned long xid) {
    return reinterpret_cast<HWND>(kForeignTag | uintptr_t(xid));
}
uint32_t ForeignKey(HWND hwnd) {
    return uint32_t((reinterpret_cast<uintptr_t>(hwnd) >> 41) & kWindowKeyMask);
}
HWND ForeignChildHwnd(unsigned long xid, uint32_t key) {
    return reinterpret_cast<HWND>(kForeignTag | (uintptr_t(key & kWindowKeyMask) << 41) | uintptr_t(xid));
}

POINT ClientOrigin(const Window* w) {
    POINT p{0, 0};
    for (const Window* x = w; x; x = x->parent ? Find(x->parent) : nullptr) {
        p.x += x->rect.left;
        p.y += x->rect.top;
        if (!(x->style & WS_CHILD)) break;
    }
    return p;
}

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

// ---- Widgets ----

StandinWidget::StandinWidget(HWND hwnd, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), bridge(hwnd) {
    setMouseTracking(true);
}

void StandinWidget::paintEvent(QPaintEvent* e) {
    Window* w = Find(bridge.hwnd());
    if (!w || w->destroying) return;
    QPainter p(this);
    g_painting[w->hwnd] = PaintState{&p, e->rect()};
    HWND h = w->hwnd;
    standin::gdi::TakePaintedArea(h);
    CallProc(w, WM_PAINT, 0, 0);
    g_painting.erase(h);
    FollowCoverage(h);
}

// On the platform a child window that is invalidated repaints alone, over what the screen shows;
// Qt repaints the parent under a child first, unless the child is opaque. A child whose paint
// covered its whole client area with opaque pixels is marked opaque, so that its own repaints (a
// playing animation) cost no repaint of the parent, and the screen shows the same: the parent's
// pixels under it are covered anyway. When a paint no longer covers it all, the mark goes and the
// parent is repainted under it at once.
void StandinWidget::FollowCoverage(HWND h) {
    QRegion painted = standin::gdi::TakePaintedArea(h);
    Window* w = Find(h);
    if (!w || !(w->style & WS_CHILD) || (w->exStyle & WS_EX_TRANSPARENT) || !parentWidget()) return;
    bool covers = (QRegion(rect()) - painted).isEmpty();
    if (covers == testAttribute(Qt::WA_OpaquePaintEvent)) return;
    setAttribute(Qt::WA_OpaquePaintEvent, covers);
    if (!covers) {
        QPointer<QWidget> parent = parentWidget();
        QRect area = geometry();
        QMetaObject::invokeMethod(
            parent,
            [parent, area] {
                if (parent) parent->update(area);
            },
            Qt::QueuedConnection);
    }
}

bool StandinWidget::event(QEvent* e) {
    switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            if (bridge.mouse(this, e)) return true;
            break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            bridge.key(this, e);
            return true;
        case QEvent::ShortcutOverride:
            e->accept();  // every key reaches the window as a message
            return true;
        case QEvent::Enter:
            bridge.enter(this);
            break;
        case QEvent::Leave:
            bridge.leave(this);
            break;
        case QEvent::Close:
            bridge.close(this, e);
            return true;
        case QEvent::FocusIn:
            bridge.focusIn(this);
            break;
        case QEvent::FocusOut:
            bridge.focusOut(this);
            break;
        case QEvent::Move:
            bridge.moved(this);
            break;
        case QEvent::Resize:
            bridge.resized(this);
            break;
        case QEvent::WindowStateChange:
            bridge.stateChanged(this);
            break;
        default:
            break;
    }
    return QWidget::event(e);
}

bool MessageBridge::mouse(QWidget* self, QEvent* e) {
    Window* w = Find(m_hwnd);
    if (!w) return true;
    // The capture window gets the mouse even when disabled, as on the platform: a button
    // that disables itself when pressed still gets its release and sends its click.
    if (AncestorDisabled(w) && g_capture != m_hwnd) return true;
    auto* me = static_cast<QMouseEvent*>(e);
    UINT msg = 0;
    bool left = me->button() == Qt::LeftButton, right = me->button() == Qt::RightButton;
    switch (e->type()) {
        case QEvent::MouseButtonPress:
            msg = left ? WM_LBUTTONDOWN : right ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
            break;
        case QEvent::MouseButtonRelease:
            msg = left ? WM_LBUTTONUP : right ? WM_RBUTTONUP : WM_MBUTTONUP;
            break;
        case QEvent::MouseButtonDblClick:
            msg = left ? WM_LBUTTONDBLCLK : right ? WM_RBUTTONDBLCLK : WM_MBUTTONDOWN;
            break;
        default:
            msg = WM_MOUSEMOVE;
            break;
    }
    QPoint pos = me->position().toPoint();
    MSG m{};
    m.hwnd = m_hwnd;
    m.message = msg;
    m.wParam = MouseKeys(me->buttons(), me->modifiers());
    m.lParam = MAKELPARAM(pos.x(), pos.y());
    m.time = GetTickCount();
    QPoint g = me->globalPosition().toPoint();
    m.pt = POINT{g.x(), g.y()};
    if (msg == WM_MOUSEMOVE && w->trackHover) StartHoverTimer(w);
    if (msg == WM_MOUSEMOVE || msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN) SendSetCursor(m_hwnd, msg);
    QEvent* prevE = g_inputEvent;
    QWidget* prevW = g_inputWidget;
    g_inputEvent = e;
    g_inputWidget = self;
    DeliverInput(m);
    g_inputEvent = prevE;
    g_inputWidget = prevW;
    return true;
}

bool MessageBridge::key(QWidget* self, QEvent* e) {
    Window* w = Find(m_hwnd);
    if (!w || AncestorDisabled(w)) return true;
    auto* ke = static_cast<QKeyEvent*>(e);
    int vk = VkFromQt(ke);
    bool alt = (ke->modifiers() & Qt::AltModifier) && !(ke->modifiers() & Qt::ControlModifier);
    bool press = e->type() == QEvent::KeyPress;
    MSG m{};
    m.hwnd = m_hwnd;
    m.message = press ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
    m.wParam = WPARAM(vk);
    m.lParam = LPARAM(1 | (LPARAM(ke->nativeScanCode() & 0xFF) << 16) | (alt ? (LPARAM(1) << 29) : 0) |
                      (press ? 0 : (LPARAM(3) << 30)));
    m.time = GetTickCount();
    GetCursorPos(&m.pt);
    QEvent* prevE = g_inputEvent;
    QWidget* prevW = g_inputWidget;
    g_inputEvent = e;
    g_inputWidget = self;
    bool consumed = false;
    if (vk != 0 || !ke->text().isEmpty()) {
        if (vk == 0) m.message = press ? WM_KEYDOWN : WM_KEYUP;
        consumed = g_preTranslate ? g_preTranslate(&m) : false;
        if (!consumed && !g_preTranslate) {
            HWND root = GetAncestor(m_hwnd, GA_ROOT);
            consumed = root && user::IsDialogWindow(root) && IsDialogMessageW(root, &m);
        }
        if (!consumed) {
            if ((w = Find(m_hwnd))) CallProc(w, m.message, m.wParam, m.lParam);
            // The character messages that translating the key would give.
            QString text = ke->text();
            if (press && (w = Find(m_hwnd))) {
                if (alt && vk == VK_SPACE) text = QStringLiteral(" ");
                for (QChar c : text) {
                    if (c.unicode() < 0x20 && c.unicode() != '\r' && c.unicode() != '\b' &&
                        c.unicode() != 0x1B)
                        continue;
                    if (!(w = Find(m_hwnd))) break;
                    CallProc(w, alt ? WM_SYSCHAR : WM_CHAR, WPARAM(c.unicode()), m.lParam);
                }
            }
        }
    }
    g_inputEvent = prevE;
    g_inputWidget = prevW;
    return true;
}

void MessageBridge::enter(QWidget*) {
    if (Window* w = Find(m_hwnd)) w->mouseInside = true;
}

void MessageBridge::leave(QWidget*) {
    Window* w = Find(m_hwnd);
    if (!w) return;
    w->mouseInside = false;
    if (w->hoverTimer) w->hoverTimer->stop();
    w->trackHover = false;
    if (w->trackLeave) {
        w->trackLeave = false;
        PostToQueue(m_hwnd, WM_MOUSELEAVE, 0, 0);
    }
}

void MessageBridge::close(QWidget*, QEvent* e) {
    // The desktop's close request (the window manager's close button or another
    // program's WM_CLOSE) becomes the window's own close message.
    e->ignore();
    if (Find(m_hwnd)) PostToQueue(m_hwnd, WM_CLOSE, 0, 0);
}

void MessageBridge::focusIn(QWidget*) {
    if (g_focus == m_hwnd || !Find(m_hwnd)) return;
    HWND old = g_focus;
    g_focus = m_hwnd;
    if (Window* o = Find(old)) CallProc(o, WM_KILLFOCUS, reinterpret_cast<WPARAM>(m_hwnd), 0);
    if (Window* w = Find(m_hwnd)) CallProc(w, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
}

void MessageBridge::focusOut(QWidget*) {}

void MessageBridge::moved(QWidget* self) {
    Window* w = Find(m_hwnd);
    if (!w || (w->style & WS_CHILD) || !self->isWindow()) return;
    QRect g = self->geometry();
    if (g.x() == w->rect.left && g.y() == w->rect.top) return;
    LONG width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
    w->rect = RECT{g.x(), g.y(), g.x() + width, g.y() + height};
    Publish(w);
    CallProc(w, WM_MOVE, 0, MAKELPARAM(g.x(), g.y()));
}

void MessageBridge::stateChanged(QWidget* self) {
    // The desktop minimises and restores windows too (a task bar, a window manager's
    // buttons): the window is iconic exactly while it is minimised, whoever did it.
    Window* w = Find(m_hwnd);
    if (!w || (w->style & WS_CHILD) || !self->isWindow() || w->minimized == self->isMinimized()) return;
    w->minimized = self->isMinimized();
    Publish(w);
}

void MessageBridge::resized(QWidget* self) {
    Window* w = Find(m_hwnd);
    if (!w || (w->style & WS_CHILD) || !self->isWindow()) return;
    QRect g = self->geometry();
    if (g.width() == w->rect.right - w->rect.left && g.height() == w->rect.bottom - w->rect.top) return;
    w->rect.right = w->rect.left + g.width();
    w->rect.bottom = w->rect.top + g.height();
    Publish(w);
    CallProc(w, WM_SIZE, 0, MAKELPARAM(g.width(), g.height()));
}

// ---- Move loop (caption drag) ----

namespace {
class MoveFilter : public QObject {
public:
    MoveFilter(HWND h, QPoint grab, QEventLoop* loop) : m_hwnd(h), m_grab(grab), m_loop(loop) {}
    bool eventFilter(QObject*, QEvent* e) override {
        TakeOver(e);  // every event passes here first, those another thread posted too
        switch (e->type()) {
            case QEvent::MouseMove: {
                auto* me = static_cast<QMouseEvent*>(e);
                QPoint g = me->globalPosition().toPoint();
                Window* w = Find(m_hwnd);
                if (!w) {
                    m_loop->quit();
                    return true;
                }
                if (!(me->buttons() & Qt::LeftButton)) {
                    m_loop->quit();
                    return true;
                }
                QPoint topLeft = g - m_grab;
                SetWindowPos(m_hwnd, nullptr, topLeft.x(), topLeft.y(), 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
                return true;
            }
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonPress:
                m_loop->quit();
                return true;
            case QEvent::KeyPress:
                if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) m_loop->quit();
                return true;
            default:
                return false;
        }
    }

private:
    HWND m_hwnd;
    QPoint m_grab;
    QEventLoop* m_loop;
};
}  // namespace

void RunMoveLoop(Window* w) {
    // The platform moves a window while the button is held in a modal loop inside
    // DefWindowProc; there may be no window manager here, so the stand-in moves it.
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton)) return;
    HWND root = GetAncestor(w->hwnd, GA_ROOT);
    Window* top = Find(root);
    if (!top || !top->widget) return;
    QPoint grab = QCursor::pos() - QPoint(int(top->rect.left), int(top->rect.top));
    QEventLoop loop;
    MoveFilter filter(root, grab, &loop);
    qApp->installEventFilter(&filter);
    RegisterLoop(&loop);
    if (!QuitPending()) loop.exec();
    UnregisterLoop(&loop);
    qApp->removeEventFilter(&filter);
    if (Find(w->hwnd)) CallProc(w, WM_CAPTURECHANGED, 0, 0);
}

}  // namespace standin::ui

namespace standin::user {
using namespace standin::ui;

void SetCreateHook(CreateHook hook, void* context) {
    t_createHook = hook;
    t_createContext = context;
}
void SetPreTranslateHook(PreTranslateHook hook) {
    g_preTranslate = hook;
}
const MSG* CurrentMessage() {
    return g_msgStack.empty() ? nullptr : &g_msgStack.back();
}

void MarkDialog(HWND hwnd, DLGPROC proc, LPARAM) {
    RunOnUi([&] {
        if (Window* w = Find(hwnd)) {
            w->kind = Kind::Dialog;
            w->dlgProc = proc;
        }
    });
}
bool IsDialogWindow(HWND hwnd) {
    Window* w = Find(hwnd);
    return w && w->kind == Kind::Dialog;
}
void SetDialogEnded(HWND hwnd, INT_PTR result) {
    Window* w = Find(hwnd);
    if (!w) return;
    w->dialogEnded = true;
    w->dialogResult = result;
    WakeLoops();
}
bool DialogEnded(HWND hwnd, INT_PTR* result) {
    Window* w = Find(hwnd);
    if (!w) {
        return true;
    }
    if (result) *result = w->dialogResult;
    return w->dialogEnded;
}
int GetDefId(HWND hwnd) {
    Window* w = Find(hwnd);
    return w ? w->defId : IDOK;
}
void SetDefId(HWND hwnd, int id) {
    if (Window* w = Find(hwnd)) w->defId = id;
}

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

}  // namespace standin::user

using namespace standin::ui;
using standin::Gap;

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
        Classes()[name] = {wc->lpfnWndProc, Kind::Generic, wc->hbrBackground, wc->hCursor};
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

namespace {
int CopyOut(const std::wstring& s, LPWSTR buf, int n) {
    if (!buf || n <= 0) return 0;
    int len = std::min<int>(n - 1, int(s.size()));
    std::copy(s.begin(), s.begin() + len, buf);
    buf[len] = 0;
    return len;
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
        {
            std::lock_guard<std::mutex> g(g_tableLock);
            w->hwnd = reinterpret_cast<HWND>(g_nextHwnd);
            g_nextHwnd += 16;
        }
        w->className = className;
        w->kind = ci->second.kind;
        w->proc = ci->second.proc;
        w->classBrush = ci->second.brush;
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

        QWidget* pw = ParentWidget(w);
        if (!(style & WS_CHILD) && w->owner)
            if (Window* o = Find(w->owner)) pw = o->widget;
        HWND h = w->hwnd;
        if (w->kind == Kind::Edit) {
            if (style & ES_MULTILINE) {
                auto* te = new StandinTextEdit(h, pw);
                te->setReadOnly(style & ES_READONLY);
                te->setVerticalScrollBarPolicy(
                    (style & (WS_VSCROLL | ES_AUTOVSCROLL)) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
                te->setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded
                                                                      : Qt::ScrollBarAlwaysOff);
                te->setLineWrapMode((style & (WS_HSCROLL | ES_AUTOHSCROLL)) ? QPlainTextEdit::NoWrap
                                                                            : QPlainTextEdit::WidgetWidth);
                te->setFrameStyle((style & WS_BORDER) || (exStyle & WS_EX_CLIENTEDGE) ? QFrame::StyledPanel
                                                                                      : QFrame::NoFrame);
                w->widget = te;
            } else {
                auto* le = new StandinLineEdit(h, pw);
                if (style & ES_PASSWORD) le->setEchoMode(QLineEdit::Password);
                le->setReadOnly(style & ES_READONLY);
                le->setFrame((style & WS_BORDER) || (exStyle & WS_EX_CLIENTEDGE));
                if (style & ES_CENTER) le->setAlignment(Qt::AlignHCenter);
                if (style & ES_RIGHT) le->setAlignment(Qt::AlignRight);
                w->widget = le;
            }
            w->widget->setFocusPolicy(Qt::StrongFocus);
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
        if (auto* le = dynamic_cast<QLineEdit*>(w->widget.data()))
            QObject::connect(le, &QLineEdit::textChanged, [h] { EditChanged(h); });
        if (auto* te = dynamic_cast<QPlainTextEdit*>(w->widget.data()))
            QObject::connect(te, &QPlainTextEdit::textChanged, [h] { EditChanged(h); });
        if ((style & WS_DISABLED) && w->kind == Kind::Edit) w->widget->setEnabled(false);
        w->widget->setFont(standin::gdi::FontOf(standin::gdi::DefaultGuiFont()));
        {
            std::lock_guard<std::mutex> g(g_tableLock);
            g_windows[h] = std::move(win);
        }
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
        Publish(w);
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
        Unpublish(hWnd);
        if (Window* p = Find(w->parent)) {
            auto& ch = p->children;
            ch.erase(std::remove(ch.begin(), ch.end(), hWnd), ch.end());
        }
        if (w->sysMenu) DestroyMenu(w->sysMenu);
        QPointer<QWidget> widget = w->widget;
        std::unique_ptr<Window> doomed;
        {
            std::lock_guard<std::mutex> g(g_tableLock);
            auto it = g_windows.find(hWnd);
            doomed = std::move(it->second);
            g_windows.erase(it);
        }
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

// ---- Messages ----

namespace {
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
}  // namespace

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

namespace standin::ui {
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
}  // namespace standin::ui

// ---- Properties ----

namespace {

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
    Publish(Find(h));
}
}  // namespace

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
        Publish(w);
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
        Publish(w);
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
        Publish(w);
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
        Publish(Find(hWnd));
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

HWND SetFocus(HWND hWnd) {
    HWND old = nullptr;
    RunOnUi([&] {
        old = g_focus;
        if (!hWnd) {
            g_focus = nullptr;
            if (Window* o = Find(old)) CallProc(o, WM_KILLFOCUS, 0, 0);
            return;
        }
        Window* w = Find(hWnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            old = nullptr;
            return;
        }
        if (w->style & WS_DISABLED) {
            old = nullptr;
            return;
        }
        if (g_focus != hWnd) {
            g_focus = hWnd;
            if (Window* o = Find(old)) CallProc(o, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
            if ((w = Find(hWnd))) CallProc(w, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
        }
        if ((w = Find(hWnd)) && w->widget) w->widget->setFocus(Qt::OtherFocusReason);
    });
    return old;
}

HWND GetFocus(void) {
    HWND r = nullptr;
    RunOnUi([&] { r = Find(g_focus) ? g_focus : nullptr; });
    return r;
}

HWND SetCapture(HWND hWnd) {
    HWND old = nullptr;
    RunOnUi([&] {
        old = g_capture;
        g_capture = hWnd;
    });
    return old;
}

BOOL ReleaseCapture(void) {
    RunOnUi([&] {
        HWND old = g_capture;
        g_capture = nullptr;
        if (Window* w = Find(old)) CallProc(w, WM_CAPTURECHANGED, 0, 0);
    });
    return TRUE;
}

HWND GetCapture(void) {
    HWND r = nullptr;
    RunOnUi([&] { r = g_capture; });
    return r;
}

BOOL BringWindowToTop(HWND hWnd) {
    return SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// ---- Painting ----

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

// ---- Cursor position and keys ----

BOOL GetCursorPos(LPPOINT p) {
    if (!p) return FALSE;
    RunOnUi([&] {
        QPoint c = QCursor::pos();
        p->x = c.x();
        p->y = c.y();
    });
    return TRUE;
}

BOOL SetCursorPos(int X, int Y) {
    RunOnUi([&] { QCursor::setPos(X, Y); });
    return TRUE;
}

SHORT GetKeyState(int vk) {
    SHORT r = 0;
    RunOnUi([&] {
        Qt::MouseButtons b = QGuiApplication::mouseButtons();
        Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
        bool down = false;
        switch (vk) {
            case VK_LBUTTON:
                down = b & Qt::LeftButton;
                break;
            case VK_RBUTTON:
                down = b & Qt::RightButton;
                break;
            case VK_SHIFT:
                down = m & Qt::ShiftModifier;
                break;
            case VK_CONTROL:
                down = m & Qt::ControlModifier;
                break;
            case VK_MENU:
                down = m & Qt::AltModifier;
                break;
            default:
                break;
        }
        r = down ? SHORT(0x8000) : 0;
    });
    return r;
}

SHORT GetAsyncKeyState(int vk) {
    return GetKeyState(vk);
}

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT t) {
    if (!t || t->cbSize != sizeof(TRACKMOUSEEVENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return OnUiWith<BOOL>(t->hwndTrack, FALSE, [&](Window* w) -> BOOL {
        if (t->dwFlags & TME_CANCEL) {
            if (t->dwFlags & TME_HOVER) w->trackHover = false;
            if (t->dwFlags & TME_LEAVE) w->trackLeave = false;
            return TRUE;
        }
        bool inside = w->widget && w->widget->isVisible() &&
                      w->widget->rect().contains(w->widget->mapFromGlobal(QCursor::pos()));
        if (t->dwFlags & TME_LEAVE) {
            if (!inside)
                PostToQueue(w->hwnd, WM_MOUSELEAVE, 0, 0);  // as the platform: at once when outside
            else
                w->trackLeave = true;
        }
        if ((t->dwFlags & TME_HOVER) && inside) {
            w->trackHover = true;
            w->hoverTime = t->dwHoverTime == HOVER_DEFAULT ? 400 : t->dwHoverTime;
            StartHoverTimer(w);
        }
        return TRUE;
    });
}

BOOL _TrackMouseEvent(LPTRACKMOUSEEVENT t) {
    return TrackMouseEvent(t);
}

// ---- System ----

int GetSystemMetrics(int index) {
    int r = 0;
    RunOnUi([&] {
        QScreen* s = QGuiApplication::primaryScreen();
        QRect g = s ? s->geometry() : QRect(0, 0, 1024, 768);
        QRect a = s ? s->availableGeometry() : g;
        switch (index) {
            case SM_CXSCREEN:
                r = g.width();
                break;
            case SM_CYSCREEN:
                r = g.height();
                break;
            case SM_CXFULLSCREEN:
                r = a.width();
                break;
            case SM_CYFULLSCREEN:
                r = a.height() - 23;
                break;
            case SM_CXMAXIMIZED:
                r = a.width() + 16;
                break;
            case SM_CYMAXIMIZED:
                r = a.height() + 16;
                break;
            case SM_CXICON:
            case SM_CYICON:
            case SM_CXCURSOR:
            case SM_CYCURSOR:
                r = 32;
                break;
            case SM_CXSMICON:
            case SM_CYSMICON:
                r = 16;
                break;
            case SM_CYCAPTION:
                r = 23;
                break;
            case SM_CYMENU:
                r = 20;
                break;
            case SM_CXBORDER:
            case SM_CYBORDER:
                r = 1;
                break;
            case SM_CXDLGFRAME:
            case SM_CYDLGFRAME:
                r = 3;
                break;
            case SM_CXFRAME:
            case SM_CYFRAME:
                r = 4;
                break;
            case SM_CXVSCROLL:
            case SM_CYHSCROLL:
                r = 17;
                break;
            case SM_CXMIN:
                r = 136;
                break;
            case SM_CYMIN:
                r = 39;
                break;
            case SM_CMONITORS:
                r = int(QGuiApplication::screens().size());
                break;
            default:
                Gap("user", "GetSystemMetrics index " + std::to_string(index));
                break;
        }
    });
    return r;
}

BOOL SystemParametersInfoW(UINT action, UINT, PVOID pv, UINT) {
    if (action != SPI_GETWORKAREA || !pv) {
        Gap("user", "SystemParametersInfo action " + std::to_string(action));
        return FALSE;
    }
    RunOnUi([&] {
        QScreen* s = QGuiApplication::primaryScreen();
        QRect a = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
        *static_cast<RECT*>(pv) = RECT{a.left(), a.top(), a.right() + 1, a.bottom() + 1};
    });
    return TRUE;
}

BOOL MessageBeep(UINT) {
    RunOnUi([] { QApplication::beep(); });
    return TRUE;
}
