// Finding, from a script's thread, the window a test's dialog made on the user-interface
// thread.
#pragma once
#include <afxwin.h>

#include <atomic>
#include <chrono>
#include <thread>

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

// A script's thread that the user-interface thread ends by serving the windows until the script
// is done, never by a bare join. The stand-in answers another thread's query of a window (is it
// visible, its text) on the user-interface thread; a script that asks just as the dialog ends,
// or after it never showed, would wait forever for a thread that waits for it.
class ScriptThread {
public:
    template <class Script>
    explicit ScriptThread(Script script)
        : m_thread([this, script] {
              script();
              m_done = true;
          }) {}
    void JoinServingWindows() {
        while (!m_done) {
            MSG msg;
            ::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        m_thread.join();
    }

private:
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};
