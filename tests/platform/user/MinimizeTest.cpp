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
        m_running = WaitFor(
            [] { return std::system("xprop -root _NET_SUPPORTING_WM_CHECK | grep -q window") == 0; }, 10000);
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
