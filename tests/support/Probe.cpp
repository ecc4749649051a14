// A program that reports how it was started. Driven by its environment, never by its
// arguments (those are what it reports):
//   PROBE_OUT=FILE      writes "stdout=" (what its standard output is), "pid=", "ppid=", "sid=", "uid=",
//   "gid=", "cwd=", "argc=",
//                       "arg<i>=" and "env:NAME=" lines (NAME from a fixed list; "env:NAME!" when
//                       unset) and "fd:<target>=open" for each descriptor from 3 on that it
//                       started with, to FILE, renamed into place when complete
//   PROBE_SLEEP_MS=N    waits N ms before ending
//   PROBE_EXIT=N        ends with exit code N
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    // The descriptors it was started with, before it opens any of its own.
    std::vector<std::string> inherited;
    for (int fd = 3; fd < 1024; ++fd) {
        char target[4096] = {0};
        if (readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1) > 0)
            inherited.push_back(target);
    }
    if (const char* out = std::getenv("PROBE_OUT")) {
        std::string tmp = std::string(out) + ".part";
        {
            std::ofstream f(tmp);
            char cwd[4096] = {0};
            if (!getcwd(cwd, sizeof cwd - 1)) cwd[0] = 0;
            char stream[4096] = {0};
            if (readlink("/proc/self/fd/1", stream, sizeof stream - 1) < 0) stream[0] = 0;
            f << "stdout=" << stream << "\n";
            f << "pid=" << getpid() << "\nppid=" << getppid() << "\nsid=" << getsid(0)
              << "\nuid=" << geteuid() << "\ngid=" << getegid() << "\ncwd=" << cwd << "\nargc=" << argc
              << "\n";
            for (int i = 0; i < argc; ++i) f << "arg" << i << "=" << argv[i] << "\n";
            for (const char* name : {"HOME", "USER", "LOGNAME", "DISPLAY", "XAUTHORITY", "XDG_RUNTIME_DIR",
                                     "DBUS_SESSION_BUS_ADDRESS", "PLATFORM_SHOW_WINDOW",
                                     "PLATFORM_SERVICE_NAME", "PROBE_MARK"}) {
                const char* v = std::getenv(name);
                if (v)
                    f << "env:" << name << "=" << v << "\n";
                else
                    f << "env:" << name << "!\n";
            }
            for (const std::string& target : inherited) f << "fd:" << target << "=open\n";
        }
        std::rename(tmp.c_str(), out);
    }
    if (const char* ms = std::getenv("PROBE_SLEEP_MS"))
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(ms)));
    const char* code = std::getenv("PROBE_EXIT");
    return code ? std::atoi(code) : 0;
}
