// Helpers of the tests that start real processes: the probe's report, process states, program
// copies, a second user account, programs started (through StartProgram) and ended by pid.
#pragma once

#include "Programs.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace proctest {

using namespace support;
namespace fs = std::filesystem;

// Key=value lines (the probe's report) as a map.
inline std::map<std::string, std::string> ReadReport(const std::string& path) {
    std::map<std::string, std::string> m;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        if (eq != std::string::npos)
            m[line.substr(0, eq)] = line.substr(eq + 1);
        else if (!line.empty() && line.back() == '!')
            m[line.substr(0, line.size() - 1)] = "<unset>";
    }
    return m;
}

// PollUntil with the time limit in milliseconds.
inline bool WaitUntil(const std::function<bool()>& done, int ms = 10000) {
    return support::PollUntil(done, std::chrono::milliseconds(ms));
}

// Field `n` (counted from 1, as proc(5) counts them; 3 and later) of a process's stat line,
// read after its name, which may hold spaces and parentheses; empty when the process is gone.
inline std::string StatField(pid_t pid, int n) {
    std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    size_t close = stat.rfind(')');
    if (close == std::string::npos) return "";
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    for (int at = 3; at <= n; ++at)
        if (!(fields >> field)) return "";
    return field;
}

// A process is gone when /proc has no live entry for it (a zombie counts as gone only for
// processes that are not ours to reap).
inline char ProcessState(pid_t pid) {
    std::string state = StatField(pid, 3);
    return state.empty() ? 0 : state[0];
}
inline bool ProcessGone(pid_t pid) {
    char s = ProcessState(pid);
    return s == 0 || s == 'Z' || s == 'X';
}

// A child forked and not yet running a program of its own (PF_FORKNOEXEC in the flags, the
// ninth field of its stat line) still shows its parent's image; it is no copy of that program,
// as the process snapshot holds too. Kernel threads carry the mark for good.
inline bool ForkedWithoutExec(pid_t pid) {
    std::string field = StatField(pid, 9);
    if (field.empty()) return false;
    unsigned long flags = std::strtoul(field.c_str(), nullptr, 10);
    return (flags & 0x40) && !(flags & 0x00200000);
}

// Copies a program (keeping it executable) and returns the copy's path.
inline std::string CopyProgram(const std::string& from, const std::string& to) {
    fs::create_directories(fs::path(to).parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    chmod(to.c_str(), 0755);
    return to;
}

// A copy of a program in dir/programs/, under its own file name, for a program another user
// runs: the build tree may lie in a folder that user cannot enter.
inline std::string ReachableCopy(const std::string& program, const TempDir& dir) {
    return CopyProgram(program, dir / ("programs/" + fs::path(program).filename().string()));
}

// The second account the tests use for what a non-root caller or the logged-on user does.
struct TestUser {
    bool usable = false;
    std::string name;
    uid_t uid = 0;
    gid_t gid = 0;
    std::string why;  // when not usable
};

// As root, the account "proc_tuser" (created without a home folder when missing). As another
// user, no second account can be used to act with (switching needs root).
inline TestUser SecondUser() {
    TestUser u;
    u.name = "proc_tuser";
    if (geteuid() != 0) {
        u.why = "not running as root: no second account can be switched to";
        return u;
    }
    for (int attempt = 0; attempt < 20 && !getpwnam(u.name.c_str()); ++attempt) {
        // Parallel test programs may race for the account files; useradd locks them.
        std::system("useradd -M -N -s /usr/sbin/nologin proc_tuser >/dev/null 2>&1");
        if (!getpwnam(u.name.c_str())) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    struct passwd* pw = getpwnam(u.name.c_str());
    if (!pw) {
        u.why = "the test account proc_tuser could not be created";
        return u;
    }
    u.uid = pw->pw_uid;
    u.gid = pw->pw_gid;
    u.usable = true;
    return u;
}

// Runs fn in a forked copy of this test process under another identity and returns its
// result (0..255), or -1 when the child did not end normally.
inline int RunAs(uid_t uid, gid_t gid, const std::function<int()>& fn) {
    pid_t pid = fork();
    if (pid == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(250);
        int rc = fn();
        std::fflush(nullptr);
        _exit(rc);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Programs the test started itself (by fork and exec), ended by pid when the test ends.
class Started {
public:
    ~Started() {
        for (pid_t pid : pids_) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    // Starts argv[0] with the given environment additions, optionally as another user.
    pid_t Start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {},
                const TestUser* as = nullptr) {
        support::Command command{argv};
        command.environment.clear();
        for (const std::string& entry : TestEnvironment())
            if (!env.count(entry.substr(0, entry.find('=')))) command.environment.push_back(entry);
        for (const auto& kv : env) command.environment.push_back(kv.first + "=" + kv.second);
        if (as) command.user = support::Command::Identity{as->uid, as->gid};
        pid_t pid = StartProgram(command);
        pids_.push_back(pid);
        return pid;
    }
    // Waits for one of ours to end; its exit status, or -1 on time-out.
    int Wait(pid_t pid, int ms = 10000) {
        support::Exit end = WaitExit(pid, std::chrono::milliseconds(ms));
        if (!end.exited) return -1;
        for (auto it = pids_.begin(); it != pids_.end(); ++it)
            if (*it == pid) {
                pids_.erase(it);
                break;
            }
        return end.Status();
    }

private:
    std::vector<pid_t> pids_;
};

// Ends a process that is not our child (a service, a detached program) by pid at scope end.
class KillAtEnd {
public:
    void Add(pid_t pid) { pids_.push_back(pid); }
    ~KillAtEnd() {
        for (pid_t pid : pids_)
            if (pid > 0 && !ProcessGone(pid)) kill(pid, SIGKILL);
    }

private:
    std::vector<pid_t> pids_;
};

}  // namespace proctest
