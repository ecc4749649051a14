// The X11 top-level windows of this and other processes.
#include <QString>

#include <algorithm>
#include <mutex>
#include <vector>

#include "Ui.h"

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
    ::Window r, parent, *kids = nullptr;
    unsigned int count = 0;
    if (XQueryTree(d, root, &r, &parent, &kids, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            unsigned long pid;
            if (PidOf(d, kids[i], &pid) && std::find(out.begin(), out.end(), kids[i]) == out.end())
                out.push_back(kids[i]);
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
    XFlush(d);
    return TRUE;
}

int standin::ui::X11WindowText(unsigned long xid, LPWSTR buf, int n) {
    if (!buf || n <= 0) return 0;
    buf[0] = 0;
    std::lock_guard<std::mutex> g(g_xlock);
    Display* d = Dpy();
    if (!d) return 0;
    Atom name = XInternAtom(d, "_NET_WM_NAME", True), utf8 = XInternAtom(d, "UTF8_STRING", True);
    Atom type;
    int format;
    unsigned long len = 0, after;
    unsigned char* data = nullptr;
    if (name == None ||
        XGetWindowProperty(d, xid, name, 0, 1024, False, utf8, &type, &format, &len, &after, &data) !=
            Success ||
        !data)
        return 0;
    std::wstring w = QString::fromUtf8(reinterpret_cast<char*>(data), int(len)).toStdWString();
    XFree(data);
    int c = std::min<int>(n - 1, int(w.size()));
    std::copy(w.begin(), w.begin() + c, buf);
    buf[c] = 0;
    return c;
}
