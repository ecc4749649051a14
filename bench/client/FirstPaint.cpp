// Starts a program and times it to the moment its page is on the X screen, then reports the memory
// of the program and every process it started (the engine's helpers) with the page shown.
//   bench_first_paint COLOUR SETTLE_MS PROGRAM [ARGS...]
// COLOUR (RRGGBB) is the page's header band: the page counts as painted when a run of at least
// 40 pixels of that colour stands in one of three screen columns, which is the same event for
// any program that shows the page, whatever toolkit path its pixels take to the server.
// Prints "first_paint_ms=N rss_kib=N pss_kib=N processes=N" and ends the program's process group.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const int kRun = 40;  // the header band is 60 pixels high
const long kTimeoutMs = 60000;

long NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

bool ColumnHasRun(Display* d, Window root, int x, int height, unsigned long want) {
    XImage* img = XGetImage(d, root, x, 0, 1, unsigned(height), AllPlanes, ZPixmap);
    if (!img) return false;
    int run = 0;
    bool found = false;
    for (int y = 0; y < height && !found; ++y) {
        run = (XGetPixel(img, 0, y) & 0xFFFFFF) == want ? run + 1 : 0;
        found = run >= kRun;
    }
    XDestroyImage(img);
    return found;
}

// Every descendant of root, by the parent ids in /proc/<pid>/stat.
std::set<pid_t> Tree(pid_t root) {
    std::map<pid_t, std::vector<pid_t>> children;
    if (DIR* dir = opendir("/proc")) {
        while (dirent* e = readdir(dir)) {
            pid_t pid = pid_t(std::atoi(e->d_name));
            if (pid <= 0) continue;
            std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
            std::string line;
            if (!std::getline(stat, line)) continue;
            size_t close = line.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream rest(line.substr(close + 2));
            char state;
            pid_t ppid = 0;
            rest >> state >> ppid;
            children[ppid].push_back(pid);
        }
        closedir(dir);
    }
    std::set<pid_t> all{root};
    std::vector<pid_t> todo{root};
    while (!todo.empty()) {
        pid_t p = todo.back();
        todo.pop_back();
        for (pid_t c : children[p])
            if (all.insert(c).second) todo.push_back(c);
    }
    return all;
}

long RollupKib(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string key;
    long value = 0;
    while (in >> key) {
        if (key == field + ":") {
            in >> value;
            return value;
        }
        in.ignore(1 << 20, '\n');
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_first_paint RRGGBB SETTLE_MS PROGRAM [ARGS...]\n");
        return 2;
    }
    unsigned long want = std::strtoul(argv[1], nullptr, 16);
    long settleMs = std::atol(argv[2]);
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "bench_first_paint: no X display\n");
        return 2;
    }
    Window root = DefaultRootWindow(d);
    int width = DisplayWidth(d, DefaultScreen(d)), height = DisplayHeight(d, DefaultScreen(d));
    const int columns[] = {width / 3, width / 2, width * 2 / 3};

    long t0 = NowMs();
    pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        execv(argv[3], argv + 3);
        _exit(127);
    }
    setpgid(child, child);
    long painted = -1;
    while (painted < 0) {
        for (int x : columns)
            if (ColumnHasRun(d, root, x, height, want)) painted = NowMs() - t0;
        if (painted >= 0) break;
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            std::fprintf(stderr, "bench_first_paint: %s ended before its page showed\n", argv[3]);
            return 1;
        }
        if (NowMs() - t0 > kTimeoutMs) {
            std::fprintf(stderr, "bench_first_paint: no page painted in %ld ms\n", kTimeoutMs);
            kill(-child, SIGKILL);
            return 1;
        }
        usleep(2000);
    }
    usleep(useconds_t(settleMs * 1000));
    long rss = 0, pss = 0;
    std::set<pid_t> tree = Tree(child);
    for (pid_t p : tree) {
        rss += RollupKib(p, "Rss");
        pss += RollupKib(p, "Pss");
    }
    std::printf("first_paint_ms=%ld rss_kib=%ld pss_kib=%ld processes=%zu\n", painted, rss, pss, tree.size());
    std::fflush(stdout);
    // The engine's helpers may leave the program's process group (the zygote does): each is ended
    // by its own id.
    for (pid_t p : tree) kill(p, SIGTERM);
    for (int i = 0; i < 100 && waitpid(child, nullptr, WNOHANG) != child; ++i) usleep(20000);
    for (pid_t p : tree) kill(p, SIGKILL);
    waitpid(child, nullptr, 0);
    // The next start is measured only once these are gone: pages they still map would be shared
    // with it and lower its proportional set.
    for (int i = 0; i < 250; ++i) {
        bool left = false;
        for (pid_t p : tree) {
            std::ifstream stat("/proc/" + std::to_string(p) + "/stat");
            std::string line;
            if (std::getline(stat, line) && line.find(") Z ") == std::string::npos) left = true;
        }
        if (!left) break;
        usleep(20000);
    }
    XCloseDisplay(d);
    return 0;
}
