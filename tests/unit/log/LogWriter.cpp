// The log facility driven from the command line, so tests can give each run its own
// program folder, configuration, clock and company:
//   log_writer PREFIX OP...
// OPs: example | levels | lasterror | wide | bulk N TAG | sleep MS | midnight MS |
//      threads T N PAUSE_US (T threads of this process, each N bulk records tagged "t<i>",
//      PAUSE_US microseconds apart)
// Prints "tid N" first, then "line NAME N" for records whose line number a test needs.
#include "LogRecord.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    InitLog(argv[1]);
    std::printf("tid %lu\n", static_cast<unsigned long>(GetCurrentThreadId()));
    for (int i = 2; i < argc; ++i) {
        std::string op = argv[i];
        if (op == "example") {
            CLogRecord(LL_ERROR, "d:\\work\\updater\\ServiceManage", 142).stream()
                << "Couldn't Startup Service,Service name:"
                << "orlo_service";
        } else if (op == "levels") {
            std::printf("line DEBUG %d\n", __LINE__ + 1);
            LOG(DEBUG) << "DEBUG";
            LOG(INFO) << "INFO";
            LOG(WARNING) << "WARNING";
            LOG(ERROR) << "ERROR";
            LOG(ERROR_REPORT) << "ERROR_REPORT";
            LOG(FATAL) << "FATAL";
        } else if (op == "lasterror") {
            SetLastError(1234);
            int evaluated = 0;
            LOG(DEBUG) << "dropped " << ++evaluated;
            std::printf("after dropped %lu\n", static_cast<unsigned long>(GetLastError()));
            std::printf("dropped pieces evaluated %d\n", evaluated);
            SetLastError(5678);
            LOG(FATAL) << "written";
            std::printf("after written %lu\n", static_cast<unsigned long>(GetLastError()));
        } else if (op == "wide") {
            LOG(ERROR) << "窄" << L"宽" << CString(L"文本") << std::wstring(L"!") << L'字' << 42;
        } else if (op == "bulk" && i + 2 < argc) {
            int n = std::atoi(argv[++i]);
            const char* tag = argv[++i];
            for (int k = 0; k < n; ++k)
                LOG(INFO) << tag << " " << k << " the quick brown fox jumps over the lazy dog";
        } else if (op == "threads" && i + 3 < argc) {
            int threads = std::atoi(argv[++i]);
            int n = std::atoi(argv[++i]);
            int pause = std::atoi(argv[++i]);
            std::vector<std::thread> workers;
            for (int t = 0; t < threads; ++t)
                workers.emplace_back([t, n, pause] {
                    std::string tag = "t" + std::to_string(t);
                    for (int k = 0; k < n; ++k) {
                        LOG(INFO) << tag << " " << k << " the quick brown fox jumps over the lazy dog";
                        if (pause > 0) std::this_thread::sleep_for(std::chrono::microseconds(pause));
                    }
                });
            for (std::thread& w : workers) w.join();
        } else if (op == "sleep" && i + 1 < argc) {
            Sleep(static_cast<DWORD>(std::atoi(argv[++i])));
        } else if (op == "midnight" && i + 1 < argc) {
            DWORD ms = static_cast<DWORD>(std::atoi(argv[++i]));
            CLogRecord record(LL_ERROR, LOG_SOURCE_UNIT, __LINE__);
            record << "created before midnight";
            Sleep(ms);
        } else {
            std::fprintf(stderr, "unknown op %s\n", op.c_str());
            return 2;
        }
        std::fflush(stdout);
    }
    return 0;
}
