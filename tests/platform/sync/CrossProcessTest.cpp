#include <tlhelp32.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Support.h"

namespace {

class CrossProcessTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (pid_t pid : children_) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    // Starts a program; its standard output comes back through *out when asked for.
    pid_t Start(const std::string& path, std::vector<std::string> args, FILE** out = nullptr,
                const std::string& argv0 = "") {
        int fds[2];
        if (out) EXPECT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        if (pid == 0) {
            if (out) {
                dup2(fds[1], 1);
                close(fds[0]);
                close(fds[1]);
            }
            std::vector<char*> argv;
            std::string first = argv0.empty() ? path : argv0;
            argv.push_back(const_cast<char*>(first.c_str()));
            for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(path.c_str(), argv.data());
            _exit(127);
        }
        children_.push_back(pid);
        if (out) {
            close(fds[1]);
            *out = fdopen(fds[0], "r");
        }
        return pid;
    }

    void Kill(pid_t pid) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        children_.erase(std::find(children_.begin(), children_.end(), pid));
    }

    std::string ReadLine(FILE* f) {
        char line[256] = {0};
        if (!fgets(line, sizeof line, f)) return "<eof>";
        std::string s(line);
        if (!s.empty() && s.back() == '\n') s.pop_back();
        return s;
    }

    // Runs a program to its end (killed after limitMs) and returns its output lines and
    // how long it ran.
    std::vector<std::string> RunToEnd(const std::string& path, std::vector<std::string> args,
                                      std::chrono::milliseconds* took = nullptr, int limitMs = 10000) {
        FILE* out = nullptr;
        auto start = std::chrono::steady_clock::now();
        pid_t pid = Start(path, std::move(args), &out);
        std::string text;
        for (;;) {
            struct pollfd p = {fileno(out), POLLIN, 0};
            int left = limitMs - static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                      std::chrono::steady_clock::now() - start)
                                                      .count());
            if (left <= 0 || poll(&p, 1, left) <= 0) break;
            char buf[256];
            ssize_t n = read(fileno(out), buf, sizeof buf);
            if (n <= 0) break;
            text.append(buf, static_cast<size_t>(n));
        }
        if (took)
            *took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                          start);
        Kill(pid);
        fclose(out);
        std::vector<std::string> lines;
        for (size_t pos = 0, nl; (nl = text.find('\n', pos)) != std::string::npos; pos = nl + 1)
            lines.push_back(text.substr(pos, nl - pos));
        return lines;
    }

    // A copy of a small real program under a chosen file name.
    std::string CopyProgram(const std::string& name) {
        std::string path = machine_ / name;
        EXPECT_EQ(std::system(("cp /bin/sleep '" + path + "'").c_str()), 0);
        return path;
    }

    // Until exec has replaced the child's image with the program at path.
    static void AwaitExec(pid_t pid, const std::string& path) {
        for (int i = 0; i < 500; ++i) {
            char target[4096];
            ssize_t n = readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), target, sizeof target);
            if (n > 0 && std::string(target, static_cast<size_t>(n)) == path) return;
            usleep(10000);
        }
        ADD_FAILURE() << "pid " << pid << " never ran " << path;
    }

    support::PrivateMachine machine_{"platform_xproc"};
    std::vector<pid_t> children_;
};

TEST_F(CrossProcessTest, MutexOfAKilledHolderIsAbandonedToTheNextWaiter) {
    const std::string name = "Global\\/opt/x/log/update20210303.txt";
    FILE* out = nullptr;
    pid_t holder = Start(SYNC_HOLDER, {name}, &out);
    ASSERT_EQ(ReadLine(out), "created 0");
    ASSERT_EQ(ReadLine(out), "held");

    std::wstring wide(name.begin(), name.end());
    HANDLE m = CreateMutexW(NULL, FALSE, wide.c_str());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    EXPECT_EQ(WaitForSingleObject(m, 100), (DWORD)WAIT_TIMEOUT) << "another process holds it";

    Kill(holder);
    fclose(out);
    EXPECT_EQ(WaitForSingleObject(m, 5000), WAIT_ABANDONED);

    // Now this process holds it: a new holder waits, and gets it once it is released.
    pid_t next = Start(SYNC_HOLDER, {name}, &out);
    ASSERT_EQ(ReadLine(out), "created 183");
    usleep(100000);
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_EQ(ReadLine(out), "held");
    EXPECT_EQ(WaitForSingleObject(m, 100), (DWORD)WAIT_TIMEOUT);
    Kill(next);
    fclose(out);
    CloseHandle(m);
}

// Each program below is the first process of a PID namespace of its own, so all of them run
// as thread 1: the same thread id in every namespace, and after every holder that ended.
const std::vector<std::string> kOwnNamespace = {"--pid", "--fork", "--kill-child", SYNC_HOLDER};

TEST_F(CrossProcessTest, OneOwnerAcrossPidNamespacesAndAbandonedWhoeverReusesTheId) {
    if (geteuid() != 0) GTEST_SKIP() << "making PID namespaces needs root";
    const std::string name = "Global\\/opt/x/log/update20210303.txt";
    auto in = [&](std::vector<std::string> args) {
        std::vector<std::string> all = kOwnNamespace;
        all.insert(all.end(), args.begin(), args.end());
        return all;
    };
    // The test keeps the name open, so the mutex outlives each of its holders.
    std::wstring wide(name.begin(), name.end());
    HANDLE m = CreateMutexW(NULL, FALSE, wide.c_str());
    ASSERT_NE(m, nullptr);
    FILE* out = nullptr;
    pid_t holder = Start("/usr/bin/unshare", in({name}), &out);
    ASSERT_EQ(ReadLine(out), "created 183");
    ASSERT_EQ(ReadLine(out), "held");
    EXPECT_EQ(RunToEnd("/usr/bin/unshare", in({name, "wait", "300"})),
              (std::vector<std::string>{"created 183", "wait timeout"}))
        << "the same thread id in another namespace owns nothing";
    Kill(holder);
    fclose(out);
    EXPECT_EQ(RunToEnd("/usr/bin/unshare", in({name, "wait", "5000"})),
              (std::vector<std::string>{"created 183", "wait abandoned"}))
        << "the holder died holding it; its thread id now names the waiter";
    CloseHandle(m);
}

TEST_F(CrossProcessTest, NamedMutexesAreSharedWithOtherUsers) {
    if (geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
    // The other user runs a copy in the machine's folder: the build tree may lie where it
    // cannot enter.
    std::string holder = machine_ / "sync_holder";
    ASSERT_EQ(std::system(("cp '" SYNC_HOLDER "' '" + holder + "'").c_str()), 0);
    const std::string name = "Global\\C:/Program Files/X/log/veltro20210303.txt";
    std::wstring wide(name.begin(), name.end());
    HANDLE m = CreateMutexW(NULL, TRUE, wide.c_str());  // root makes the names' folder
    ASSERT_NE(m, nullptr);
    const std::vector<std::string> nobody = {"--reuid=65534", "--regid=65534", "--clear-groups", holder, name,
                                             "wait"};
    auto asNobody = [&](const char* ms) {
        std::vector<std::string> args = nobody;
        args.push_back(ms);
        return RunToEnd("/usr/bin/setpriv", args);
    };
    EXPECT_EQ(asNobody("300"), (std::vector<std::string>{"created 183", "wait timeout"}));
    ASSERT_TRUE(ReleaseMutex(m));
    EXPECT_EQ(asNobody("5000"), (std::vector<std::string>{"created 183", "wait signalled"}));
    CloseHandle(m);
}

// A time-out is a span of time: a wall clock set back or forward (libfaketime moves it for
// the waiter alone) neither cuts nor stretches it.
class TimedWait : public CrossProcessTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(TimedWait, LastsItsTimeWhateverTheWallClockSays) {
    const std::string name = "Global\\timed";
    std::wstring wide(name.begin(), name.end());
    HANDLE m = CreateMutexW(NULL, TRUE, wide.c_str());
    ASSERT_NE(m, nullptr);
    // A sanitizer build must accept the clock library loaded ahead of its runtime, and its
    // allocator must not read the clock while the clock library starts (they deadlock: the
    // clock library's start allocates, and the allocator waits for itself).
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asanBefore = asan ? asan : "";
    setenv("ASAN_OPTIONS",
           (asanBefore + ":verify_asan_link_order=0:allocator_release_to_os_interval_ms=-1").c_str(), 1);
    const char* tsan = std::getenv("TSAN_OPTIONS");
    const std::string tsanBefore = tsan ? tsan : "";
    setenv("TSAN_OPTIONS", (tsanBefore + ":allocator_release_to_os_interval_ms=-1").c_str(), 1);
    setenv("LD_PRELOAD", FAKETIME_LIB, 1);
    setenv("FAKETIME", GetParam(), 1);
    setenv("FAKETIME_DONT_FAKE_MONOTONIC", "1", 1);
    std::chrono::milliseconds took{};
    auto lines = RunToEnd(SYNC_HOLDER, {name, "wait", "500"}, &took, 5000);
    unsetenv("LD_PRELOAD");
    unsetenv("FAKETIME");
    unsetenv("FAKETIME_DONT_FAKE_MONOTONIC");
    if (asan)
        setenv("ASAN_OPTIONS", asanBefore.c_str(), 1);
    else
        unsetenv("ASAN_OPTIONS");
    if (tsan)
        setenv("TSAN_OPTIONS", tsanBefore.c_str(), 1);
    else
        unsetenv("TSAN_OPTIONS");
    EXPECT_EQ(lines, (std::vector<std::string>{"created 183", "wait timeout"}));
    EXPECT_GE(took.count(), 450);
    EXPECT_LT(took.count(), 3000);
    CloseHandle(m);
}

INSTANTIATE_TEST_SUITE_P(ClockSet, TimedWait, ::testing::Values("-1d", "+1d"), [](const auto& info) {
    return std::string(info.param[0] == '-' ? "Back" : "Forward");
});

// Image names of the processes that run the given pid, from a fresh snapshot.
std::wstring ImageOf(pid_t pid) {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W e;
    e.dwSize = sizeof e;
    std::wstring found = L"<not listed>";
    for (BOOL more = Process32FirstW(snap, &e); more; more = Process32NextW(snap, &e))
        if (e.th32ProcessID == static_cast<DWORD>(pid)) found = e.szExeFile;
    CloseHandle(snap);
    return found;
}

TEST_F(CrossProcessTest, ImageNamesAreTheExecutablesFileName) {
    // A name with a space and capitals, as product programs may have.
    std::string spacedPath = CopyProgram("Orlo Client.exe");
    pid_t spaced = Start(spacedPath, {"30"});
    // A command line that claims another name: the executable decides.
    std::string renamedPath = CopyProgram("zuro_dovuzavez.exe");
    pid_t renamed = Start(renamedPath, {"30"}, nullptr, "/usr/bin/other-name --flag");
    // An executable removed while it runs keeps its name, without the kernel's marker.
    std::string doomed = CopyProgram("orlo_manager.exe");
    pid_t deleted = Start(doomed, {"30"});
    AwaitExec(spaced, spacedPath);
    AwaitExec(renamed, renamedPath);
    AwaitExec(deleted, doomed);
    ASSERT_EQ(unlink(doomed.c_str()), 0);

    EXPECT_EQ(ImageOf(spaced), L"Orlo Client.exe");
    EXPECT_EQ(ImageOf(renamed), L"zuro_dovuzavez.exe");
    EXPECT_EQ(ImageOf(deleted), L"orlo_manager.exe");
    Kill(deleted);
    EXPECT_EQ(ImageOf(deleted), L"<not listed>");
}

// A child forked by a library on its way to run a helper program still has this program's
// image until it execs: it is no copy of this program, and appears with its own image.
TEST_F(CrossProcessTest, AForkedChildIsListedOnlyOnceItRunsAProgramOfItsOwn) {
    std::string helper = CopyProgram("helper.exe");
    int hold[2];
    ASSERT_EQ(pipe(hold), 0);
    pid_t child = fork();
    if (child == 0) {
        close(hold[1]);
        char go;
        if (read(hold[0], &go, 1) != 1) _exit(1);
        execl(helper.c_str(), helper.c_str(), "30", (char*)nullptr);
        _exit(127);
    }
    children_.push_back(child);
    close(hold[0]);
    // Until it execs, the kernel shows the child with this program's executable.
    char self[4096], seen[4096];
    ssize_t selfLength = readlink("/proc/self/exe", self, sizeof self);
    ssize_t seenLength = readlink(("/proc/" + std::to_string(child) + "/exe").c_str(), seen, sizeof seen);
    ASSERT_GT(selfLength, 0);
    ASSERT_EQ(std::string(seen, static_cast<size_t>(std::max<ssize_t>(seenLength, 0))),
              std::string(self, static_cast<size_t>(selfLength)));
    EXPECT_EQ(ImageOf(child), L"<not listed>");
    EXPECT_EQ(ImageOf(getpid()), L"platform_sync_integration_test");
    ASSERT_EQ(write(hold[1], "x", 1), 1);
    close(hold[1]);
    AwaitExec(child, helper);
    EXPECT_EQ(ImageOf(child), L"helper.exe");
}

TEST_F(CrossProcessTest, SnapshotsSurviveProcessesEndingWhileTheyAreRead) {
    // Short-lived processes end while the snapshots read their /proc files.
    struct Churn {
        std::atomic<bool> stop{false};
        std::thread thread{[this] {
            while (!stop) {
                pid_t pid = fork();
                if (pid == 0) _exit(0);
                if (pid > 0) waitpid(pid, nullptr, 0);
            }
        }};
        ~Churn() {
            stop = true;
            thread.join();
        }
    } churn;
    int snapshots = 0, listedSelf = 0;
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
         std::chrono::steady_clock::now() < end; ++snapshots) {
        HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        ASSERT_NE(snap, INVALID_HANDLE_VALUE);
        PROCESSENTRY32W e;
        e.dwSize = sizeof e;
        for (BOOL more = Process32FirstW(snap, &e); more; more = Process32NextW(snap, &e))
            if (e.th32ProcessID == static_cast<DWORD>(getpid())) ++listedSelf;
        CloseHandle(snap);
    }
    EXPECT_EQ(listedSelf, snapshots);
}

}  // namespace
