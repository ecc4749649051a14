#include "Programs.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace support {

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

pid_t StartProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                   const std::string& output, bool closedStderr) {
    if (argv.empty()) throw std::runtime_error("no program to start");
    // execvpe would search the test's own PATH, not the world's.
    std::string program = argv[0];
    if (program.find('/') == std::string::npos) {
        for (const std::string& entry : environment) {
            if (entry.compare(0, 5, "PATH=") != 0) continue;
            std::istringstream folders(entry.substr(5));
            std::string folder;
            while (std::getline(folders, folder, ':')) {
                if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) {
                    program = folder + "/" + program;
                    break;
                }
            }
            break;
        }
    }
    std::vector<std::string> env = environment;
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        int out = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
            close(out);
        }
        int gone[2];
        if (closedStderr && pipe(gone) == 0) {
            close(gone[0]);
            dup2(gone[1], 2);
            close(gone[1]);
        }
        int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        execve(program.c_str(), args.data(), envp.data());
        _exit(127);
    }
    if (pid < 0) throw std::runtime_error("fork failed");
    return pid;
}

int WaitOrKill(pid_t pid, std::chrono::milliseconds limit) {
    int status = 0;
    auto end = std::chrono::steady_clock::now() + limit;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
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
    return true;
}

}  // namespace support
