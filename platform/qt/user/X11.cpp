// The X11 top-level windows of this and other processes.
#include <QString>

#include <algorithm>
#include <mutex>
#include <vector>

#include "kernel/standin.h"
#include "user/Foreign.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

using standin::ui::ForeignHwnd;
using standin::ui::ForeignXid;
using standin::ui::IsForeign;

// ---- Other processes' windows (X11) ----

namespace {
// Xlib is not thread-safe by itself: every use of the connection holds this lock.
std::mutex g_xlock;

// A window that went away between listing and asking is an X error, which must not end
// this program (Xlib's default handler exits); the call then simply fails.
int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

Display* Dpy() {
    static Display* d = [] {
        XSetErrorHandler(IgnoreXError);
        return XOpenDisplay(nullptr);
    }();
    return d;
}

bool PidOf(Display* d, ::Window w, unsigned long* pid) {
    Atom prop = XInternAtom(d, "_NET_WM_PID", True);
    if (prop == None) return false;
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, prop, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &data) !=
            Success ||
        !data)
        return false;
    bool ok = n == 1 && format == 32;
    if (ok) *pid = *reinterpret_cast<unsigned long*>(data);
    XFree(data);
    return ok;
}

std::vector<::Window> X11TopLevels() {
    std::vector<::Window> out;
    Display* d = Dpy();
    if (!d) return out;
    ::Window root = DefaultRootWindow(d);
    Atom list = XInternAtom(d, "_NET_CLIENT_LIST", True);
    if (list != None) {
        Atom type;
        int format;
        unsigned long n = 0, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, root, list, 0, 65536, False, XA_WINDOW, &type, &format, &n, &after,
                               &data) == Success &&
            data) {
            for (unsigned long i = 0; i < n; ++i) out.push_back(reinterpret_cast<::Window*>(data)[i]);
            XFree(data);
        }
    }
    auto add = [&](::Window w) {
        unsigned long pid;
        if (!PidOf(d, w, &pid)) return false;
        if (std::find(out.begin(), out.end(), w) == out.end()) out.push_back(w);
        return true;
    };
    ::Window r, parent, *kids = nullptr;
    unsigned int count = 0;
    if (XQueryTree(d, root, &r, &parent, &kids, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            if (add(kids[i])) continue;
            // A window manager that lists no clients (an Xwayland desktop's, for one) keeps each
            // program's window inside a frame of its own, one level below the root's children.
            ::Window r2, p2, *inner = nullptr;
            unsigned int n2 = 0;
            if (XQueryTree(d, kids[i], &r2, &p2, &inner, &n2)) {
                for (unsigned int j = 0; j < n2; ++j) add(inner[j]);
                if (inner) XFree(inner);
            }
        }
        if (kids) XFree(kids);
    }
    return out;
}
}  // namespace

BOOL EnumWindows(WNDENUMPROC fn, LPARAM lp) {
    if (!fn) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<HWND> all;
    for (HWND h : standin::ui::TopLevelWindows()) all.push_back(h);
    {
        std::lock_guard<std::mutex> g(g_xlock);
        unsigned long self = GetCurrentProcessId();
        for (::Window x : X11TopLevels()) {
            unsigned long pid = 0;
            if (PidOf(Dpy(), x, &pid) && pid == self) continue;  // listed from the window table
            all.push_back(ForeignHwnd(x));
        }
    }
    for (HWND h : all)
        if (!fn(h, lp)) return TRUE;
    return TRUE;
}

DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD pid) {
    if (IsForeign(hWnd)) {
        std::lock_guard<std::mutex> g(g_xlock);
        unsigned long p = 0;
        if (!Dpy() || !PidOf(Dpy(), ForeignXid(hWnd), &p)) {
            if (pid) *pid = 0;
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        if (pid) *pid = DWORD(p);
        return 0;
    }
    if (!standin::ui::Find(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        if (pid) *pid = 0;
        return 0;
    }
    if (pid) *pid = GetCurrentProcessId();
    return standin::ui::UiThreadId();
}

BOOL standin::ui::X11PostClose(unsigned long xid) {
    std::lock_guard<std::mutex> g(g_xlock);
    Display* d = Dpy();
    if (!d) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = xid;
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    if (!XSendEvent(d, xid, False, NoEventMask, &ev)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Posted means in the window's queue: the server has handed the event on once it
    // answers. A flush alone is not enough: a caller that ends right after (a desktop's close
    // command) may leave the server seeing the connection end before reading the request,
    // and the close is lost.
    XSync(d, False);
    return TRUE;
}

// ---- Published window trees ----

namespace standin::ui::x11 {

namespace {
Atom TreeAtom(Display* d) {
    return XInternAtom(d, "_STANDIN_WINDOW_TREE", False);
}

// A property's whole value as bytes, or false when the window has none of that type.
bool ReadProperty(Display* d, ::Window w, Atom prop, Atom type, std::string* out) {
    out->clear();
    long offset = 0;
    for (;;) {
        Atom got;
        int format;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, w, prop, offset, 16384, False, type, &got, &format, &n, &after, &data) !=
                Success ||
            got != type || format != 8) {
            if (data) XFree(data);
            return false;
        }
        out->append(reinterpret_cast<char*>(data), n);
        XFree(data);
        if (after == 0) return true;
        offset += long(n / 4);
    }
}
}  // namespace

void Connect() {
    std::lock_guard<std::mutex> g(g_xlock);
    Dpy();
}

void PutWindowTree(unsigned long xid, const std::string& text) {
    std::lock_guard<std::mutex> g(g_xlock);
    Display* d = Dpy();
    if (!d) return;
    XChangeProperty(d, xid, TreeAtom(d), XInternAtom(d, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    XFlush(d);
}

bool GetWindowTree(unsigned long xid, std::string* text) {
    std::lock_guard<std::mutex> g(g_xlock);
    Display* d = Dpy();
    if (!d) return false;
    return ReadProperty(d, xid, TreeAtom(d), XInternAtom(d, "UTF8_STRING", False), text);
}

bool PlainWindow(unsigned long xid, ForeignWindow* out) {
    std::lock_guard<std::mutex> g(g_xlock);
    Display* d = Dpy();
    XWindowAttributes a;
    if (!d || !XGetWindowAttributes(d, xid, &a)) return false;
    *out = ForeignWindow{};
    int x = 0, y = 0;
    ::Window child;
    XTranslateCoordinates(d, xid, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    out->rect = RECT{x, y, x + a.width, y + a.height};
    out->shown = a.map_state == IsViewable;
    out->style = out->shown ? WS_VISIBLE : 0;
    std::string bytes;
    if (ReadProperty(d, xid, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False),
                     &bytes))
        out->text = standin::FromUtf8(bytes);
    // WM_CLASS holds the instance name and then the class name.
    if (ReadProperty(d, xid, XA_WM_CLASS, XA_STRING, &bytes)) {
        size_t nul = bytes.find('\0');
        std::string cls = nul == std::string::npos ? bytes : bytes.substr(nul + 1);
        if (!cls.empty() && cls.back() == '\0') cls.pop_back();
        out->className = QString::fromLatin1(cls.data(), int(cls.size())).toStdWString();
    }
    return true;
}

}  // namespace standin::ui::x11
