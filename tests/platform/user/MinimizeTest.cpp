// A window the desktop minimises or restores (a window manager runs on this test's X
// server) is iconic exactly while it is minimised, whoever changed it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>

#include "Driver.h"
#include "res/resource.h"

extern char** environ;

namespace {

// The desktop's window manager, ended with the test.
class WindowManager {
public:
    WindowManager() {
        char name[] = "openbox";
        char* argv[] = {name, nullptr};
        posix_spawn_file_actions_t a;
        posix_spawn_file_actions_init(&a);
        posix_spawn_file_actions_addopen(&a, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&a, 2, "/dev/null", O_WRONLY, 0);
        EXPECT_EQ(posix_spawnp(&m_pid, name, &a, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&a);
        // The manager names itself on the root window before it handles requests, and a window
        // mapped in that moment is never taken over. It runs once it has taken over a probe
        // window; a probe it missed is ended and another one shown.
        m_running = WaitFor(
            [] {
                return std::system(
                           "xmessage -title standin-desktop-probe probe 2>/dev/null & p=$!; r=1; "
                           "for i in $(seq 20); do "
                           "  xprop -name standin-desktop-probe WM_STATE 2>/dev/null | grep -q Normal "
                           "    && { r=0; break; }; sleep 0.05; done; "
                           "kill $p; wait $p 2>/dev/null; exit $r") == 0;
            },
            15000);
    }
    ~WindowManager() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    bool running() const { return m_running; }

private:
    pid_t m_pid = -1;
    bool m_running = false;
};

TEST(Minimize, IsIconicFollowsTheDesktop) {
    WindowManager wm;
    ASSERT_TRUE(wm.running()) << "the window manager did not start";
    CDialogEx dlg(IDD_SIMPLE);
    RunWithScript(dlg, [](CDialog& d) {
        HWND h = d.m_hWnd;
        EXPECT_FALSE(::IsIconic(h));
        ::ShowWindow(h, SW_MINIMIZE);
        EXPECT_TRUE(::IsIconic(h));
        ::Sleep(500);
        EXPECT_TRUE(::IsIconic(h)) << "minimised by the program, and still so";

        // The desktop restores it (a click on its task bar entry).
        Xdo("search --name '^Simple$' windowactivate");
        EXPECT_TRUE(WaitFor([&] { return !::IsIconic(h); })) << "restored by the desktop, still iconic";
        EXPECT_TRUE(::IsWindowVisible(h));
        WINDOWPLACEMENT p{sizeof p};
        ASSERT_TRUE(::GetWindowPlacement(h, &p));
        EXPECT_EQ(p.showCmd, UINT(SW_SHOWNORMAL));

        // The desktop minimises it.
        Xdo("search --name '^Simple$' windowminimize");
        EXPECT_TRUE(WaitFor([&] { return ::IsIconic(h) != FALSE; }))
            << "minimised by the desktop, not iconic";
        ::ShowWindow(h, SW_RESTORE);
        EXPECT_FALSE(::IsIconic(h));
    });
}

}  // namespace
