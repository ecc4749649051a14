// The stand-in's own threads never read the environment: the user-interface thread, and the
// libraries it runs (the web engine among them), may change it at any time, and a variable
// added meanwhile makes the C library free the list a reader on another thread walks. This
// program sees every getenv call (its own definition comes before the C library's).
#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Driver.h"
#include "res/resource.h"

extern char** environ;

namespace {

std::atomic<bool> g_watching{false};
std::atomic<pid_t> g_uiThread{0};
std::mutex g_lock;
std::vector<std::string> g_reads;  // "variable (thread)"

std::string ThreadName() {
    char name[17] = {0};
    prctl(PR_GET_NAME, name, 0, 0, 0);
    return name;
}

}  // namespace

extern "C" char* getenv(const char* name) {
    if (g_watching.load() && gettid() != g_uiThread.load()) {
        // The toolkit's and the graphics library's threads carry names of their own, the
        // stand-in's keep the program's. A toolkit thread reads its own settings (QT_...) as it
        // starts, before it takes its name.
        std::string thread = ThreadName();
        if (std::strncmp(name, "QT_", 3) != 0 &&
            std::string(program_invocation_short_name).compare(0, thread.size(), thread) == 0) {
            std::lock_guard<std::mutex> g(g_lock);
            g_reads.push_back(std::string(name) + " (" + thread + ")");
        }
    }
    // The environment as the C library keeps it, walked as its own lookup walks it.
    size_t length = std::strlen(name);
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, name, length) == 0 && (*e)[length] == '=') return *e + length + 1;
    return nullptr;
}

namespace {

TEST(Environment, NoThreadOfTheStandInReadsItWhileWindowsArePublished) {
    MSG queue;
    ::PeekMessage(&queue, nullptr, 0, 0, PM_NOREMOVE);  // the application starts here
    g_uiThread = gettid();
    g_watching = true;
    {
        CControlsDlg dlg;
        ASSERT_TRUE(dlg.Create(IDD_CONTROLS));
        dlg.ShowWindow(SW_SHOW);
        ::SetWindowText(dlg.m_hWnd, L"published again");
        // The publisher writes a few milliseconds after each change.
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (std::chrono::steady_clock::now() < end) {
            ::PeekMessage(&queue, nullptr, 0, 0, PM_REMOVE);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        dlg.DestroyWindow();
    }
    g_watching = false;
    std::lock_guard<std::mutex> g(g_lock);
    EXPECT_EQ(g_reads, std::vector<std::string>{});
}

}  // namespace
