// Another process's windows: found among the desktop's top-level windows, owned by
// that process, and closed by posting WM_CLOSE, which reaches that program as its own
// close message.
#include <gtest/gtest.h>
#include <windows.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "Driver.h"

extern char** environ;

namespace {

struct Search {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK FindByPid(HWND h, LPARAM lp) {
    auto* s = reinterpret_cast<Search*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (pid != s->pid) return TRUE;
    s->found = h;
    return FALSE;
}

bool WaitExit(pid_t pid, int* status, int ms) {
    for (int i = 0; i < ms / 20; ++i) {
        if (waitpid(pid, status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST(OtherProcess, PostedCloseEndsTheProgram) {
    std::string exe = std::string(TEST_BINARY_DIR) + "/gui_example";
    char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, exe.c_str(), nullptr, nullptr, argv, environ), 0);
    Search s{DWORD(child), nullptr};
    for (int i = 0; i < 200 && !s.found; ++i) {
        EnumWindows(FindByPid, reinterpret_cast<LPARAM>(&s));
        if (!s.found) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_NE(s.found, nullptr) << "no window of the started program";
    EXPECT_TRUE(IsWindow(s.found));
    EXPECT_FALSE(PostMessage(s.found, WM_USER, 0, 0)) << "only the close request crosses processes";
    int status = 0;
    EXPECT_FALSE(WaitExit(child, &status, 300)) << "the program ended before it was asked";
    EXPECT_TRUE(PostMessage(s.found, WM_CLOSE, 0, 0));
    bool ended = WaitExit(child, &status, 5000);
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    ASSERT_TRUE(ended) << "WM_CLOSE did not end the program";
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

namespace {

TEST(OtherProcess, AWindowOfAnEndedProgramIsNoWindow) {
    std::string exe = std::string(TEST_BINARY_DIR) + "/gui_example";
    char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, exe.c_str(), nullptr, nullptr, argv, environ), 0);
    Search s{DWORD(child), nullptr};
    for (int i = 0; i < 200 && !s.found; ++i) {
        EnumWindows(FindByPid, reinterpret_cast<LPARAM>(&s));
        if (!s.found) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ASSERT_NE(s.found, nullptr);
    // The calls fail; asking about a vanished X11 window must not end this program.
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(s.found); }));
    DWORD pid = 123;
    EXPECT_EQ(GetWindowThreadProcessId(s.found, &pid), 0u);
    EXPECT_EQ(pid, 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
}

}  // namespace
