// The client's end: once its main window has gone, its process and every process it started
// (the page engine's helpers) are gone within 5 s, whatever their threads still do.
#include <dirent.h>

#include <atomic>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "Fixture.h"
#include "Processes.h"

namespace e2e {
namespace {

// Every live process of this test program's namespace.
std::set<pid_t> LiveProcesses() {
    std::set<pid_t> live;
    if (DIR* proc = opendir("/proc")) {
        while (dirent* e = readdir(proc)) {
            pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
            if (pid > 0 && !proctest::ProcessGone(pid)) live.insert(pid);
        }
        closedir(proc);
    }
    return live;
}

// Threads that keep every core they get busy, as a loaded machine does.
class Load {
public:
    explicit Load(int threads) {
        for (int i = 0; i < threads; ++i)
            m_threads.emplace_back([this] {
                volatile unsigned long n = 0;
                while (!m_stop) ++n;
            });
    }
    ~Load() {
        m_stop = true;
        for (auto& t : m_threads) t.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

TEST_F(ClientTest, EndsWithEveryProcessItStartedWithin5sEachOf100Times) {
    world->StartService();
    Load load(4);
    const std::string closer = std::string(TEST_BINARY_DIR) + "/close_window";
    for (int run = 0; run < 100; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        std::set<pid_t> before = LiveProcesses();
        pid_t veltro = world->StartVeltro();
        ASSERT_TRUE(world->WaitWindowOfSize(kMainWidth, kMainHeight, mainWindow)) << world->Diagnosis();
        // Every other run ends while the first page still loads, the others once it shows.
        if (run % 2 == 1) ASSERT_TRUE(WaitPageShown()) << world->Diagnosis();
        auto asked = Clock::now();
        ASSERT_EQ(world->Run({closer, std::to_string(veltro)}), 0);
        std::set<pid_t> left;
        bool gone = WaitUntil(
            [&] {
                if (!world->WaitVeltroEnd(0ms)) return false;
                left.clear();
                for (pid_t pid : LiveProcesses())
                    if (!before.count(pid)) left.insert(pid);
                return left.empty();
            },
            5s, 20ms);
        double seconds = std::chrono::duration<double>(Clock::now() - asked).count();
        std::ostringstream still;
        for (pid_t pid : left)
            still << "\n" << pid << " " << ReadFile("/proc/" + std::to_string(pid) + "/cmdline");
        ASSERT_TRUE(gone) << "after " << seconds << " s still running:" << still.str() << world->Diagnosis();
    }
}

}  // namespace
}  // namespace e2e
