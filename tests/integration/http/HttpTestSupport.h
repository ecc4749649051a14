// What the transfer tests share: a real demo_service process on an ephemeral loopback
// port, a private PLATFORM_ROOT, and reading back this process's own log lines.
#pragma once

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Support.h"

namespace httptest {

namespace fs = std::filesystem;
using support::ReadFile;
using support::WriteFile;

// The byte at offset i of the service's generated bodies (/test/bytes, /test/cut, ...).
inline char PatternByte(size_t i) {
    return static_cast<char>('a' + (i * 7 + i / 251) % 26);
}
inline std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = PatternByte(i);
    return s;
}

// The emulated machine of the test program, in its build folder: every process of one
// program shares it, as processes of one machine share named mutexes (the log's lock among
// them). Set before main, ahead of any stand-in call, together with the locale: C.UTF-8
// unless CTest names another one, looked up first among the locales built for the tests.
inline const fs::path& MachineRoot() {
    static const fs::path root = [] {
        fs::path r = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "root";
        fs::create_directories(r);
        setenv("PLATFORM_ROOT", r.c_str(), 1);
        return r;
    }();
    return root;
}
inline bool SetUpProcess() {
    MachineRoot();
    setenv("LC_ALL", "C.UTF-8", 0);
    return true;
}
inline const bool g_processSetUp = SetUpProcess();

// What is private to this process on that machine: CTest runs the cases of one program in
// parallel, each case in a process of its own.
inline std::string ProcessTag() {
    return std::to_string(getpid());
}
inline const fs::path& WorkDir() {
    static const fs::path dir = [] {
        fs::path d = MachineRoot() / ("work-" + ProcessTag());
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// One demo_service process, ended with SIGTERM by its id when the object goes.
class DemoService {
public:
    explicit DemoService(const fs::path& package = {}) {
        std::string exe = std::string(TEST_BUILD_DIR) + "/testbed/service/demo_service";
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe");
        fs::create_directories(MachineRoot() / "service-logs");
        logPath_ = MachineRoot() / "service-logs" / ("requests-" + ProcessTag() + ".log");
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            std::vector<std::string> args = {exe, "--port", "0", "--log", logPath_.string()};
            if (!package.empty()) {
                args.push_back("--package");
                args.push_back(package.string());
            }
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(exe.c_str(), argv.data());
            _exit(127);
        }
        close(out[1]);
        std::string line;
        pollfd pfd{out[0], POLLIN, 0};
        char c;
        while (poll(&pfd, 1, 10000) > 0 && read(out[0], &c, 1) == 1 && c != '\n') line += c;
        close(out[0]);
        const std::string prefix = "listening 127.0.0.1:";
        if (line.rfind(prefix, 0) != 0) throw std::runtime_error("demo_service did not start: " + line);
        port_ = std::stoi(line.substr(prefix.size()));
    }
    ~DemoService() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status;
            waitpid(pid_, &status, 0);
        }
    }
    DemoService(const DemoService&) = delete;
    DemoService& operator=(const DemoService&) = delete;

    int Port() const { return port_; }
    std::string Url(const std::string& target) const {
        return "http://127.0.0.1:" + std::to_string(port_) + target;
    }
    std::wstring WideUrl(const std::string& target) const {
        std::string u = Url(target);
        return std::wstring(u.begin(), u.end());
    }

    // The service's own record of what it was asked, one "GET <target>" per line.
    std::vector<std::string> Requests() const {
        std::vector<std::string> lines;
        std::istringstream in(Control("/_testbed/requests"));
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
    void Reset() const { Control("/_testbed/reset"); }
    void SetPackageMode(const std::string& query) const {
        if (Control("/_testbed/package?" + query) != "ok\n") throw std::runtime_error("bad mode " + query);
    }

private:
    // A control call through libcurl directly: the system's classes are what is tested.
    std::string Control(const std::string& target) const {
        std::string body;
        CURL* h = curl_easy_init();
        curl_easy_setopt(h, CURLOPT_URL, Url(target).c_str());
        curl_easy_setopt(
            h, CURLOPT_WRITEFUNCTION, +[](char* d, size_t s, size_t n, void* u) {
                static_cast<std::string*>(u)->append(d, s * n);
                return s * n;
            });
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
        CURLcode rc = curl_easy_perform(h);
        curl_easy_cleanup(h);
        if (rc != CURLE_OK) throw std::runtime_error("control call failed: " + target);
        return body;
    }

    pid_t pid_ = -1;
    int port_ = 0;
    fs::path logPath_;
};

// A loopback port that refuses connections: bound, never listened on, for as long as the
// object lives, so that no other process can take it meanwhile.
class ClosedPort {
public:
    ClosedPort() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }
    ~ClosedPort() { close(fd_); }
    std::wstring WideUrl(const std::string& target) const {
        std::string u = "http://127.0.0.1:" + std::to_string(port_) + target;
        return std::wstring(u.begin(), u.end());
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

// The day's log file of this test program: the base folder is the folder above the
// program's folder, as for the real programs.
inline fs::path TodaysLog(const char* prefix) {
    fs::path base = fs::read_symlink("/proc/self/exe").parent_path().parent_path();
    std::time_t now = std::time(nullptr);
    char date[16];
    std::strftime(date, sizeof date, "%Y%m%d", std::localtime(&now));
    return base / "log" / (std::string(prefix) + date + ".txt");
}

// The log lines written after construction by one thread of this process. Other test
// processes write the same file at the same time; their thread ids differ.
class LogWatch {
public:
    explicit LogWatch(const char* prefix) : path_(TodaysLog(prefix)) {
        std::error_code ec;
        start_ = fs::exists(path_, ec) ? fs::file_size(path_, ec) : 0;
    }
    std::vector<std::string> LinesOf(unsigned long threadId) const {
        std::string all = ReadFile(path_);
        std::vector<std::string> lines;
        std::string tag = "[(" + std::to_string(threadId) + ")";
        std::istringstream in(all.size() > start_ ? all.substr(start_) : std::string());
        for (std::string l; std::getline(in, l);)
            if (l.rfind(tag, 0) == 0) lines.push_back(l);
        return lines;
    }
    // The message part of each line (after the header's "] ").
    std::vector<std::string> MessagesOf(unsigned long threadId) const {
        std::vector<std::string> messages;
        for (std::string l : LinesOf(threadId)) {
            if (!l.empty() && l.back() == '\r') l.pop_back();
            size_t end = l.find("] ");
            messages.push_back(end == std::string::npos ? l : l.substr(end + 2));
        }
        return messages;
    }

private:
    fs::path path_;
    uintmax_t start_ = 0;
};

// A loopback peer that misbehaves as no demo service can: one that never takes the connection
// (its queue is full, so the connection is never made), one that takes it and answers nothing,
// one that announces a body, sends a part and then falls silent, and one that announces a body
// near 2^63 bytes, sends a part and hangs up. It holds on until it goes.
class StalledPeer {
public:
    enum Kind { NeverAccepts, AnswersNothing, StopsAfterPart, AnnouncesHugeLength };
    explicit StalledPeer(Kind kind) {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        listen(listener_, 0);
        if (kind == NeverAccepts) {
            // The one place of a zero-length queue is taken; later handshakes go unanswered.
            filler_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            connect(filler_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            return;
        }
        thread_ = std::thread([this, kind] { Serve(kind); });
    }
    ~StalledPeer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (filler_ >= 0) close(filler_);
        close(listener_);
    }
    StalledPeer(const StalledPeer&) = delete;
    StalledPeer& operator=(const StalledPeer&) = delete;
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/stalled"; }
    std::wstring WideUrl() const {
        std::string u = Url();
        return std::wstring(u.begin(), u.end());
    }

private:
    void Serve(Kind kind) {
        int connection = -1;
        pollfd wait{listener_, POLLIN, 0};
        while (!stop_ && connection < 0)
            if (poll(&wait, 1, 100) > 0) connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) return;
        std::string request;
        char buffer[1024];
        pollfd readable{connection, POLLIN, 0};
        while (!stop_ && request.find("\r\n\r\n") == std::string::npos) {
            if (poll(&readable, 1, 100) <= 0) continue;
            ssize_t n = read(connection, buffer, sizeof buffer);
            if (n <= 0) break;
            request.append(buffer, static_cast<size_t>(n));
        }
        if (kind == StopsAfterPart || kind == AnnouncesHugeLength) {
            const char* length = kind == StopsAfterPart ? "1000" : "9223372036854775807";
            const std::string part =
                std::string("HTTP/1.1 200 OK\r\nContent-Length: ") + length + "\r\n\r\n" + Pattern(10);
            ssize_t ignored = write(connection, part.data(), part.size());
            (void)ignored;
            if (kind == AnnouncesHugeLength) stop_ = true;
        }
        while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        close(connection);
    }

    int listener_ = -1;
    int filler_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Runs `call` on a thread of its own and waits for it at most `limit`. The seconds it took,
// or a negative figure when it still runs (it is then left behind with what it holds).
inline double SecondsTaken(std::function<void()> call, std::chrono::seconds limit) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    auto start = std::chrono::steady_clock::now();
    std::thread([call, done] {
        call();
        done->set_value();
    }).detach();
    if (finished.wait_for(limit) != std::future_status::ready) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace httptest

// Each object keeps its libcurl handle until the process ends: only Cleanup releases it,
// the updater never calls it, and Init makes a fresh handle for every download. Those
// handles are meant to outlive the tests.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libcurl.so\n";
}
