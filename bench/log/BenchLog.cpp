// A log record emitted into the day's file against its natural peer, a plain write(2) loop
// writing lines of the same length to a file in the same folder; and what a record below
// the threshold costs. The program lives in <tree>/bin/, so its log's base folder is
// <tree>/, whose config/log.ini lets INFO through; its emulated machine is <tree>/root.
#include "LogRecord.h"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A message of the length the programs' progress records have.
const char kMessage[] = "Downloaded 1234567 of 268435456 bytes of the installation package";

std::string g_tree;  // the folder above the program's folder
std::string g_line;  // a line as long as a written record's, for the peer
int g_plain = -1;    // the peer's file, opened for appending
std::string g_plainPath;

std::string DayFile() {
    std::string folder = g_tree + "/log";
    std::string found;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::strncmp(e->d_name, "bench", 5) == 0) found = folder + "/" + e->d_name;
        closedir(d);
    }
    return found;
}

// Both files start each benchmark empty, so neither pays for a longer file than the other.
void Empty() {
    std::string day = DayFile();
    if (!day.empty()) truncate(day.c_str(), 0);
    if (ftruncate(g_plain, 0) != 0) std::perror("ftruncate");
}
void EmptyFiles(const benchmark::State&) {
    Empty();
}

void BM_RecordWritten(benchmark::State& state) {
    for (auto _ : state) LOG(INFO) << kMessage;
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(g_line.size()));
}

void BM_PlainWrite(benchmark::State& state) {
    for (auto _ : state) {
        ssize_t n = write(g_plain, g_line.data(), g_line.size());
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(g_line.size()));
}

void BM_RecordDropped(benchmark::State& state) {
    for (auto _ : state) LOG(DEBUG) << kMessage;
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_RecordWritten)->Setup(EmptyFiles)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_PlainWrite)->Setup(EmptyFiles)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_RecordDropped)->Threads(1)->UseRealTime();

bool Prepare() {
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return false;
    self[n] = '\0';
    g_tree = self;
    g_tree.resize(g_tree.rfind('/'));  // <tree>/bin
    g_tree.resize(g_tree.rfind('/'));  // <tree>
    std::string root = g_tree + "/root";
    mkdir(root.c_str(), 0755);
    setenv("PLATFORM_ROOT", root.c_str(), 1);

    InitLog("bench");
    LOG(INFO) << kMessage;  // the record whose length the peer's lines take
    std::string day = DayFile();
    FILE* f = day.empty() ? nullptr : std::fopen(day.c_str(), "rb");
    if (!f) {
        std::fprintf(stderr, "no day's file in %s/log: is INFO let through by %s/config/log.ini?\n",
                     g_tree.c_str(), g_tree.c_str());
        return false;
    }
    char buf[512];
    size_t got = std::fread(buf, 1, sizeof buf, f);
    std::fclose(f);
    std::string first(buf, got);
    size_t end = first.find("\r\n");
    if (end == std::string::npos) return false;
    g_line = std::string(end, 'x') + "\r\n";

    g_plainPath = g_tree + "/log/plain.txt";
    g_plain = open(g_plainPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    return g_plain >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (!Prepare()) return 1;
    benchmark::AddCustomContext("line length", std::to_string(g_line.size()) + " bytes");
    benchmark::AddCustomContext("log folder", g_tree + "/log");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Empty();
    return 0;
}
