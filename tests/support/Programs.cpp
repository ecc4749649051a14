// Starting and waiting for the programs of tests, reading xdotool's geometry, and the
// private namespaces of the end-to-end test programs.
#include "Programs.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace support {

namespace {

bool g_inPrivateNamespaces = false;

// The program's file: a name without a folder is searched on the environment's PATH, since
// execvpe would search the test's own.
std::string ProgramFile(const std::string& name, const std::vector<std::string>& environment) {
    if (name.find('/') != std::string::npos) return name;
    for (const std::string& entry : environment) {
        if (entry.compare(0, 5, "PATH=") != 0) continue;
        std::istringstream folders(entry.substr(5));
        std::string folder;
        while (std::getline(folders, folder, ':'))
            if (!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0)
                return folder + "/" + name;
        break;
    }
    return name;
}

// Puts `fd` on `target` in the child; the original goes unless it is the target.
void Place(int fd, int target) {
    if (fd < 0 || fd == target) return;
    dup2(fd, target);
    close(fd);
}

}  // namespace

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> TestEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    return env;
}

pid_t StartProgram(const Command& command) {
    if (command.argv.empty()) throw std::runtime_error("no program to start");
    // Everything the child needs is made here: between fork and exec a copy of a threaded
    // program may only make system calls.
    const std::string program = ProgramFile(command.argv[0], command.environment);
    std::vector<std::string> env = command.environment;
    std::vector<char*> args, envp;
    for (const auto& a : command.argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const char* output = command.output.empty() ? nullptr : command.output.c_str();
    pid_t pid = fork();
    if (pid == 0) {
        if (command.ownGroup) setpgid(0, 0);
        Place(open("/dev/null", O_RDONLY), 0);
        if (output) {
            int out = open(output, O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (out >= 0) {
                dup2(out, 1);
                Place(out, 2);
            }
        }
        if (command.standardOutput >= 0) dup2(command.standardOutput, 1);
        int gone[2];
        if (command.closedStderr && pipe(gone) == 0) {
            close(gone[0]);
            Place(gone[1], 2);
        }
        if (command.keepDescriptor >= 0) fcntl(command.keepDescriptor, F_SETFD, 0);
        if (command.user &&
            (setgroups(0, nullptr) != 0 || setgid(command.user->gid) != 0 || setuid(command.user->uid) != 0))
            _exit(250);
        execve(program.c_str(), args.data(), envp.data());
        _exit(127);
    }
    if (pid < 0) throw std::runtime_error("fork failed");
    return pid;
}

Exit WaitExit(pid_t pid, std::chrono::milliseconds limit) {
    Exit result;
    auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            result.exited = true;
            result.signalled = WIFSIGNALED(status);
            result.code = WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status);
            return result;
        }
        if (std::chrono::steady_clock::now() >= end) return result;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int WaitOrKill(pid_t pid, std::chrono::milliseconds limit) {
    Exit end = WaitExit(pid, limit);
    if (end.exited) return end.Status();
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int RunProgram(const Command& command, std::chrono::milliseconds limit, std::string* output) {
    if (!output) return WaitOrKill(StartProgram(command), limit);
    // A file, not a pipe: a reader of a pipe would wait for whatever the program left running
    // with its standard output.
    int file = memfd_create("output", MFD_CLOEXEC);
    if (file < 0) throw std::runtime_error("no file for a program's output");
    Command captured = command;
    captured.standardOutput = file;
    int status = -1;
    try {
        status = WaitOrKill(StartProgram(captured), limit);
    } catch (...) {
        close(file);
        throw;
    }
    output->clear();
    char buffer[4096];
    for (off_t at = 0;;) {
        ssize_t n = pread(file, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        output->append(buffer, size_t(n));
        at += n;
    }
    close(file);
    return status;
}

WindowBox ParseGeometry(const std::string& xdotoolShellOutput) {
    WindowBox box;
    for (const auto& line : Lines(xdotoolShellOutput)) {
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq);
        int value = std::atoi(line.c_str() + eq + 1);
        if (key == "X") box.x = value;
        if (key == "Y") box.y = value;
        if (key == "WIDTH") box.width = value;
        if (key == "HEIGHT") box.height = value;
    }
    return box;
}

bool EnterPrivateNamespaces(int argc, char** argv, const char* marker) {
    if (getenv(marker) == nullptr && geteuid() == 0) {
        setenv(marker, "1", 1);
        std::vector<char*> args = {const_cast<char*>("unshare"),
                                   const_cast<char*>("--net"),
                                   const_cast<char*>("--pid"),
                                   const_cast<char*>("--fork"),
                                   const_cast<char*>("--mount-proc"),
                                   const_cast<char*>("--kill-child"),
                                   const_cast<char*>("--")};
        for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp("unshare", args.data());
        unsetenv(marker);  // no unshare: the tests skip
    }
    if (getenv(marker) == nullptr) return false;
    if (std::system("ip link set lo up") != 0) std::exit(2);
    g_inPrivateNamespaces = true;
    return true;
}

bool InPrivateNamespaces() {
    return g_inPrivateNamespaces;
}

}  // namespace support
