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
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

class CrossProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/platform_xproc_XXXXXX";
        root_ = mkdtemp(tmpl);
        setenv("PLATFORM_ROOT", root_.c_str(), 1);
    }
    void TearDown() override {
        for (pid_t pid : children_) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        std::system(("rm -rf '" + root_ + "'").c_str());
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

    // A copy of a small real program under a chosen file name.
    std::string CopyProgram(const std::string& name) {
        std::string path = root_ + "/" + name;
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

    std::string root_;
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
