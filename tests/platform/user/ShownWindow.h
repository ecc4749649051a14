// Finding, from a script's thread, the window a test's dialog made on the user-interface
// thread.
#pragma once
#include <afxwin.h>

// The visible top-level window `wnd` is attached to, or null. Found through the window list
// and the handle map, which both take their locks, never by reading wnd.m_hWnd: the
// user-interface thread writes that while the window is made, with nothing ordering it before
// another thread's read. Once found, the handle map's lock has ordered that write before this
// thread's later reads of m_hWnd.
inline HWND ShownWindowOf(const CWnd& wnd) {
    struct Look {
        const CWnd* wnd;
        HWND found;
    } look{&wnd, nullptr};
    ::EnumWindows(
        [](HWND h, LPARAM lp) -> BOOL {
            Look* l = reinterpret_cast<Look*>(lp);
            if (CWnd::FromHandlePermanent(h) != l->wnd || !::IsWindowVisible(h)) return TRUE;
            l->found = h;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&look));
    return look.found;
}
