// hang_on_purpose PIDFILE: a test program that never ends, waiting in named places on two threads
// and in a process it started, whose ids it writes to PIDFILE.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <thread>

extern "C" {
__attribute__((noinline)) void WaitsInASecondThread() {
    for (;;) pause();
}
__attribute__((noinline)) void WaitsInTheMainThread() {
    for (;;) pause();
}
__attribute__((noinline)) void WaitsInTheStartedProcess() {
    for (;;) pause();
}
}

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--started") == 0) WaitsInTheStartedProcess();
    if (argc != 2) return 2;
    pid_t started = fork();
    if (started == 0) {
        execl("/proc/self/exe", argv[0], "--started", static_cast<char*>(nullptr));
        _exit(127);
    }
    if (FILE* f = std::fopen(argv[1], "w")) {
        std::fprintf(f, "%d %d\n", static_cast<int>(getpid()), static_cast<int>(started));
        std::fclose(f);
    }
    std::thread second(WaitsInASecondThread);
    WaitsInTheMainThread();
}
