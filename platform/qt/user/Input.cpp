// Input: the widgets that show the windows and turn Qt's mouse, key, focus and desktop events
// into messages, keyboard focus and mouse capture, hover and leave tracking, the cursor and
// keys' state, and the move loop.
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

#include "gdi/Gdi.h"
#include "user/Foreign.h"
#include "user/Input.h"
#include "user/Messages.h"
#include "user/Painting.h"

namespace standin::ui {

HWND g_focus = nullptr;
HWND g_capture = nullptr;

namespace {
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
    PublishWindow(w);
    CallProc(w, WM_MOVE, 0, MAKELPARAM(g.x(), g.y()));
}

void MessageBridge::stateChanged(QWidget* self) {
    // The desktop minimises and restores windows too (a task bar, a window manager's
    // buttons): the window is iconic exactly while it is minimised, whoever did it.
    Window* w = Find(m_hwnd);
    if (!w || (w->style & WS_CHILD) || !self->isWindow() || w->minimized == self->isMinimized()) return;
    w->minimized = self->isMinimized();
    PublishWindow(w);
}

void MessageBridge::resized(QWidget* self) {
    Window* w = Find(m_hwnd);
    if (!w || (w->style & WS_CHILD) || !self->isWindow()) return;
    QRect g = self->geometry();
    if (g.width() == w->rect.right - w->rect.left && g.height() == w->rect.bottom - w->rect.top) return;
    w->rect.right = w->rect.left + g.width();
    w->rect.bottom = w->rect.top + g.height();
    PublishWindow(w);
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

using namespace standin::ui;

// ---- Focus and capture ----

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
