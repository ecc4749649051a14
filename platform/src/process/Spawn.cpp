// Starting programs: fork and exec with everything prepared before the fork, since the child
// of a threaded process may only make async-signal-safe calls.
#include "process/Spawn.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace standin {

namespace {

bool IsPrivateVariable(const std::string& entry) {
    for (const char* name : {kShowWindowVariable, kServiceNameVariable, kServiceArgsVariable}) {
        size_t len = std::strlen(name);
        if (entry.compare(0, len, name) == 0 && entry.size() > len && entry[len] == '=') return true;
    }
    return false;
}

// What the child side tells the parent through the close-on-exec pipe; an end of file
// without a failure message means the program is running.
struct Message {
    int tag;  // kPid or kErrno
    int value;
};
constexpr int kPid = 1;
constexpr int kErrno = 2;

void Tell(int fd, int tag, int value) {
    Message m{tag, value};
    ssize_t ignored = write(fd, &m, sizeof m);
    (void)ignored;
}

// Reports errno of a failing step to the parent and ends the child.
[[noreturn]] void ChildFail(int fd) {
    Tell(fd, kErrno, errno);
    _exit(127);
}

void ReadAll(int fd, void* buf, size_t len, size_t* got) {
    *got = 0;
    while (*got < len) {
        ssize_t n = read(fd, static_cast<char*>(buf) + *got, len - *got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        *got += static_cast<size_t>(n);
    }
}

}  // namespace

bool IsProgramFile(const std::string& path) {
    char magic[4] = {0};
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ssize_t n = read(fd, magic, sizeof magic);
    close(fd);
    return (n == 4 && magic[0] == 0x7f && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F') ||
           (n >= 2 && magic[0] == '#' && magic[1] == '!');
}

void MakeRunnable(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0111)) return;
    if (geteuid() != 0 && st.st_uid != geteuid()) return;
    if (IsProgramFile(path)) chmod(path.c_str(), st.st_mode | ((st.st_mode & 0444) >> 2));
}

std::vector<std::string> CallerEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string entry(*e);
        if (!IsPrivateVariable(entry)) env.push_back(entry);
    }
    return env;
}

std::vector<std::string> EnvironmentFromBlock(const void* block, bool unicode) {
    std::vector<std::string> env;
    if (unicode) {
        for (const wchar_t* p = static_cast<const wchar_t*>(block); *p; p += wcslen(p) + 1) {
            std::string entry = ToUtf8(p);
            if (!IsPrivateVariable(entry)) env.push_back(entry);
        }
    } else {
        // A narrow block is in the system ANSI code page.
        for (const char* p = static_cast<const char*>(block); *p; p += std::strlen(p) + 1) {
            std::string entry = ToUtf8(FromAnsi(p));
            if (!IsPrivateVariable(entry)) env.push_back(entry);
        }
    }
    return env;
}

void RemoveEnvironmentValue(std::vector<std::string>& env, const std::string& name) {
    std::string prefix = name + "=";
    for (auto it = env.begin(); it != env.end();) {
        if (it->compare(0, prefix.size(), prefix) == 0)
            it = env.erase(it);
        else
            ++it;
    }
}

void SetEnvironmentValue(std::vector<std::string>& env, const std::string& name, const std::string& value) {
    RemoveEnvironmentValue(env, name);
    env.push_back(name + "=" + value);
}

pid_t Spawn(const SpawnRequest& r, int* err) {
    std::vector<char*> argv, envp;
    for (const std::string& a : r.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : r.env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const char* program = r.program.c_str();
    const char* cwd = r.cwd.empty() ? nullptr : r.cwd.c_str();
    const gid_t* groups = r.groups.empty() ? nullptr : r.groups.data();
    size_t ngroups = r.groups.size();

    MakeRunnable(r.program);
    int devnull = r.nullStdio ? open("/dev/null", O_RDWR | O_CLOEXEC) : -1;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        if (devnull >= 0) close(devnull);
        *err = errno;
        return -1;
    }
    pid_t pid = fork();
    if (pid < 0) {
        *err = errno;
        if (devnull >= 0) close(devnull);
        close(fds[0]);
        close(fds[1]);
        return -1;
    }
    if (pid == 0) {
        close(fds[0]);
        // The caller's threads may block or catch signals; the new program starts clean.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int s = 1; s < NSIG; ++s) signal(s, SIG_DFL);
        if (r.newSession && setsid() < 0) ChildFail(fds[1]);
        if (r.detached) {
            pid_t grandchild = fork();
            if (grandchild < 0) ChildFail(fds[1]);
            if (grandchild > 0) {
                // The intermediate tells the parent who the program is, then leaves it to init.
                Tell(fds[1], kPid, grandchild);
                _exit(0);
            }
        }
        if (devnull >= 0) {
            // dup2 leaves the copies without close-on-exec; the original goes at exec.
            if (dup2(devnull, 0) < 0 || dup2(devnull, 1) < 0 || dup2(devnull, 2) < 0) ChildFail(fds[1]);
        }
        if (cwd && chdir(cwd) != 0) ChildFail(fds[1]);
        if (r.setIdentity) {
            if (setgroups(ngroups, groups) != 0) ChildFail(fds[1]);
            if (setgid(r.gid) != 0) ChildFail(fds[1]);
            if (setuid(r.uid) != 0) ChildFail(fds[1]);
        }
        if (r.niceIncrement) {
            errno = 0;
            if (nice(r.niceIncrement) == -1 && errno) ChildFail(fds[1]);
        }
        // Nothing but the standard streams and the inheritable handles reaches the program.
        close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        for (int fd : r.inherited) fcntl(fd, F_SETFD, 0);
        execve(program, argv.data(), envp.data());
        ChildFail(fds[1]);
    }
    close(fds[1]);
    if (devnull >= 0) close(devnull);
    pid_t programPid = pid;
    Message m{0, 0};
    size_t got;
    ReadAll(fds[0], &m, sizeof m, &got);
    if (r.detached) {
        int status;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (got == sizeof m && m.tag == kPid) {
            programPid = m.value;
            ReadAll(fds[0], &m, sizeof m, &got);
        } else if (got != sizeof m) {
            m = Message{kErrno, EAGAIN};
            got = sizeof m;
        }
    }
    close(fds[0]);
    if (got == sizeof m && m.tag == kErrno) {
        if (!r.detached) {
            int status;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
        *err = m.value;
        return -1;
    }
    return programPid;
}

}  // namespace standin
