#include "World.h"

#include <gtest/gtest.h>

#include "Processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace e2e {

namespace {

std::mutex g_childrenLock;
// Never destroyed: the reaper thread still reads it while the program's static objects go away.
std::set<pid_t>& g_children = *new std::set<pid_t>;

void Track(pid_t pid) {
    std::lock_guard<std::mutex> hold(g_childrenLock);
    g_children.insert(pid);
}

std::string BuildDir() {
    return TEST_BUILD_DIR;
}
std::string SourceDir() {
    return TEST_SOURCE_DIR;
}

using support::Lines;

// The ids of every process this program can see.
std::vector<pid_t> AllProcesses() {
    std::vector<pid_t> all;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") == std::string::npos) all.push_back(std::stoi(name));
    }
    return all;
}

std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

}  // namespace

void ReapOrphans() {
    // As the namespace's first process this program inherits every orphan (the product's
    // programs, the service); their zombies would linger in the process list.
    for (pid_t pid : AllProcesses()) {
        {
            std::lock_guard<std::mutex> hold(g_childrenLock);
            if (g_children.count(pid)) continue;
        }
        if (proctest::ProcessState(pid) == 'Z') waitpid(pid, nullptr, WNOHANG);
    }
}

bool InPrivateNamespaces() {
    return getenv("TOVIK_E2E_NAMESPACES") != nullptr;
}

World::World(const std::string& name) {
    // Not in the build tree: the desktop user runs the world's programs, and the checkout may
    // lie in a folder that user cannot enter.
    std::string pattern = "/tmp/tovik-e2e-" + name + "-XXXXXX";
    if (!mkdtemp(&pattern[0])) throw std::runtime_error("cannot make a world like " + pattern);
    m_dir = pattern;
    chmod(m_dir.c_str(), 0755);
}

World::~World() {
    EndAll();
    if (m_displayClaim >= 0) close(m_displayClaim);
    // A world holds copies of every program; it is kept for diagnosis only when its test failed.
    if (!testing::Test::HasFailure()) {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
        fs::remove(m_dir + ".run.out", ignored);
    } else {
        std::fprintf(stderr, "the world of the failed test is kept in %s\n", m_dir.c_str());
    }
}

void World::EndAll() {
    // What the world's programs started (the product's programs, a manager's) has no id here.
    // In the test's own namespaces it is ended first, since a program still connecting to the
    // display when the display goes crashes inside the toolkit. Then what this world started,
    // by id, the display last; outside those namespaces the rest is not this world's to end.
    if (InPrivateNamespaces()) EndUntracked();
    for (auto it = m_started.rbegin(); it != m_started.rend(); ++it) {
        if (*it == m_tovik && m_tovikExit.exited) continue;
        kill(*it, SIGKILL);
        waitpid(*it, nullptr, 0);
    }
    m_started.clear();
}

void World::EndUntracked() {
    std::set<pid_t> known(m_started.begin(), m_started.end());
    known.insert(getpid());
    std::vector<pid_t> ended;
    for (pid_t pid : AllProcesses())
        if (!known.count(pid) && kill(pid, SIGKILL) == 0) ended.push_back(pid);
    // The reaper takes their remains; a zombie no longer holds the display.
    WaitUntil([&] { return std::all_of(ended.begin(), ended.end(), proctest::ProcessGone); }, 5s);
}

std::map<std::string, std::string> World::Environment() const {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        size_t eq = kv.find('=');
        if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    env["PLATFORM_ROOT"] = m_dir + "/root";
    env["HOME"] = m_dir + "/home";
    env["XDG_CONFIG_HOME"] = m_dir + "/home/.config";
    env["PATH"] = m_dir + "/tools:" + env["PATH"];
    // The world's programs run under the test's locale (CTest runs some tests again under others).
    env["LANG"] = "C.UTF-8";
    if (getenv("LC_ALL") == nullptr) env["LC_ALL"] = "C.UTF-8";
    // No session bus, and no toolkit program forking to launch one.
    env["DBUS_SESSION_BUS_ADDRESS"] = "disabled:";
    env.erase("SESSION_MANAGER");
    if (!m_display.empty())
        env["DISPLAY"] = m_display;
    else
        env.erase("DISPLAY");
    return env;
}

pid_t World::Spawn(const std::vector<std::string>& argv, const std::string& output, bool track,
                   bool closedStderr) {
    std::vector<std::string> env;
    for (const auto& [k, v] : Environment()) env.push_back(k + "=" + v);
    pid_t pid = support::StartProgram(argv, env, output, closedStderr);
    Track(pid);
    if (track) m_started.push_back(pid);
    return pid;
}

int World::Run(const std::vector<std::string>& argv, std::string* output) {
    // Beside the world, not in it: "scenario build" makes the world afresh.
    std::string out = m_dir + ".run.out";
    fs::remove(out);
    // No helper command may hold a test up for good (an X client whose server stopped
    // answering would): after 30 s it is ended and counts as failed.
    int status = support::WaitOrKill(Spawn(argv, out, false), 30s);
    if (output) *output = ReadFile(out);
    return status;
}

void World::Build(const std::vector<std::string>& options) {
    std::vector<std::string> argv = {SourceDir() + "/testbed/scenarios/scenario", "build", BuildDir(), m_dir};
    argv.insert(argv.end(), options.begin(), options.end());
    auto folder = std::find(options.begin(), options.end(), "--folder");
    if (folder != options.end() && folder + 1 != options.end()) m_installFolder = *(folder + 1);
    std::string output;
    if (Run(argv, &output) != 0) throw std::runtime_error("scenario build failed: " + output);
}

void World::StartProduct() {
    std::string output;
    if (Run({SourceDir() + "/testbed/scenarios/scenario", "start", BuildDir(), m_dir}, &output) != 0)
        throw std::runtime_error("scenario start failed: " + output);
}

namespace {

// Claims an X display number for this test program. Each program runs in process namespaces of
// its own, where the X server's own claim (a pid in /tmp/.X<n>-lock) means nothing: servers of
// parallel tests would all take :0 and overwrite each other's lock, socket and compiled keymap in
// /tmp. A flock holds across namespaces and ends with its holder, so a claimed number's leftover
// files can only be stale. Returns the number; `claim` keeps it.
int ClaimDisplay(int& claim) {
    const std::string dir = "/tmp/.tovik-e2e-displays";
    mkdir(dir.c_str(), 01777);
    for (int number = 200; number < 1200; ++number) {
        int fd = open((dir + "/" + std::to_string(number)).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) continue;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            std::error_code ignored;
            fs::remove("/tmp/.X" + std::to_string(number) + "-lock", ignored);
            fs::remove("/tmp/.X11-unix/X" + std::to_string(number), ignored);
            claim = fd;
            return number;
        }
        close(fd);
    }
    throw std::runtime_error("no free X display number");
}

}  // namespace

void World::StartDisplay() {
    m_display = ":" + std::to_string(ClaimDisplay(m_displayClaim));
    const std::string xvfbOut = m_dir + "/xvfb.out";
    // A server that ends before it is ready is given another try or two.
    bool ready = false;
    for (int attempt = 0; attempt < 3 && !ready; ++attempt) {
        int fds[2];
        if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
        pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            int null = open("/dev/null", O_RDWR);
            int log = open(xvfbOut.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            dup2(null, 0);
            dup2(log, 1);
            dup2(log, 2);
            std::string fd = std::to_string(fds[1]);
            // -noreset: a server whose last client leaves resets and drops the clients it
            // accepted meanwhile; the tray, starting while the readiness polls come and go,
            // was one of them at times. A desktop's server does not reset either.
            execlp("Xvfb", "Xvfb", m_display.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
                   "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        Track(pid);
        // The server writes its number, then a newline, once it accepts connections; it ends
        // if the newline meets a closed pipe, so the line is read whole.
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n') {
        }
        ready = c == '\n';
        close(fds[0]);
        if (ready) {
            m_started.push_back(pid);
        } else {
            waitpid(pid, nullptr, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(100 + 150 * attempt));
        }
    }
    if (!ready) throw std::runtime_error("Xvfb did not start on " + m_display);
    StartTray();
}

void World::StartTray() {
    // The notification area the updater's icon lives in, at the bottom right of the screen.
    m_tray = Spawn({"trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request", "--height",
                    "32", "--SetDockType", "true", "--SetPartialStrut", "false", "--transparent", "false",
                    "--tint", "0xd0d0d0", "--expand", "false"},
                   m_dir + "/trayer.out");
    std::string out;
    if (!WaitUntil([&] { return Run({"xdotool", "search", "--class", "trayer"}, &out) == 0; }, 10s))
        throw std::runtime_error("trayer did not start on " + m_display + Diagnosis());
}

void World::RestartTray() {
    kill(m_tray, SIGKILL);
    waitpid(m_tray, nullptr, 0);
    m_started.erase(std::remove(m_started.begin(), m_started.end(), m_tray), m_started.end());
    std::string out;
    WaitUntil([&] { return Run({"xdotool", "search", "--class", "trayer"}, &out) != 0; }, 5s);
    StartTray();
}

void World::StartService() {
    std::string out = m_dir + "/service.out";
    Spawn({BuildDir() + "/testbed/service/demo_service", "--port", "80", "--package",
           m_dir + "/package/veltro.exe", "--log", m_dir + "/service-requests.log"},
          out);
    if (!WaitUntil([&] { return ReadFile(out).find("listening 127.0.0.1:80") != std::string::npos; }, 10s))
        throw std::runtime_error("demo_service did not start: " + ReadFile(out));
}

void World::SetPackageMode(const std::string& mode) {
    std::string out;
    if (Run({"curl", "-sf", "http://127.0.0.1:80/_testbed/package?mode=" + mode}, &out) != 0)
        throw std::runtime_error("package mode " + mode + " refused: " + out);
}

void World::SetReportMode(const std::string& mode) {
    std::string out;
    if (Run({"curl", "-sf", "http://127.0.0.1:80/_testbed/report?mode=" + mode}, &out) != 0)
        throw std::runtime_error("report mode " + mode + " refused: " + out);
}

std::vector<support::SpyWindow> World::UpdaterWindows() {
    std::string out;
    Run({support::SpyCommand(), "--name", "tovik.exe"}, &out);
    return support::ParseSpy(out);
}

std::vector<std::string> World::Requests() {
    std::string out;
    Run({"curl", "-sf", "http://127.0.0.1:80/_testbed/requests"}, &out);
    return Lines(out);
}

int World::RequestCount(const std::string& line) {
    int n = 0;
    for (const auto& r : Requests()) n += r == line ? 1 : 0;
    return n;
}

pid_t World::StartTovik() {
    m_tovikExit = Exit();
    m_tovik = Spawn({Install() + "/updater/tovik.exe"}, m_dir + "/tovik.out");
    return m_tovik;
}

pid_t World::StartProgram(const std::vector<std::string>& argv) {
    return Spawn(argv, m_dir + "/programs.out");
}

Exit World::RunFor(const std::vector<std::string>& argv, std::chrono::milliseconds limit, bool closedStderr) {
    pid_t pid = Spawn(argv, m_dir + "/programs.out", true, closedStderr);
    Exit result;
    auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            result.exited = true;
            result.signalled = WIFSIGNALED(status);
            result.code = WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status);
            m_started.erase(std::remove(m_started.begin(), m_started.end(), pid), m_started.end());
            return result;
        }
        std::this_thread::sleep_for(50ms);
    }
    return result;
}

Exit World::WaitTovik(std::chrono::milliseconds limit) {
    if (m_tovikExit.exited) return m_tovikExit;
    auto end = Clock::now() + limit;
    for (;;) {
        int status = 0;
        pid_t done = waitpid(m_tovik, &status, WNOHANG);
        if (done == m_tovik) {
            m_tovikExit.exited = true;
            m_tovikExit.signalled = WIFSIGNALED(status);
            m_tovikExit.code = WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status);
            return m_tovikExit;
        }
        if (Clock::now() >= end) return m_tovikExit;
        std::this_thread::sleep_for(50ms);
    }
}

std::string World::Install() const {
    return m_dir + "/root/drive_c/Program Files/" + m_installFolder;
}

std::string World::Log() const {
    std::vector<std::string> days;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(Install() + "/log", ec)) {
        std::string name = entry.path().filename().string();
        if (name.rfind("update", 0) == 0 && name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0)
            days.push_back(entry.path().string());
    }
    std::sort(days.begin(), days.end());  // updateYYYYMMDD.txt: by name is by day
    std::string log;
    for (const std::string& day : days) log += ReadFile(day);
    return log;
}

std::string World::InstalledVersion() const {
    std::string text = ReadFile(Install() + "/config/version.sys");
    size_t at = text.find("InnerVersion=");
    if (at == std::string::npos) return "";
    return Trim(text.substr(at + 13, text.find_first_of("\r\n", at) - at - 13));
}

std::vector<pid_t> World::ProcessesNamed(const std::string& image) {
    std::vector<pid_t> pids;
    for (pid_t pid : AllProcesses()) {
        std::error_code error;
        fs::path exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
        if (!error && exe.filename() == image && !proctest::ForkedWithoutExec(pid)) pids.push_back(pid);
    }
    return pids;
}

uid_t World::UidOf(pid_t pid) {
    std::istringstream status(ReadFile("/proc/" + std::to_string(pid) + "/status"));
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Uid:", 0) == 0) return static_cast<uid_t>(std::stoul(line.substr(4)));
    return static_cast<uid_t>(-1);
}

bool World::ServiceRunning() {
    std::string out;
    Run({"sc", "query", "orlo_service"}, &out);
    return out.find("RUNNING") != std::string::npos;
}

std::vector<std::string> World::VisibleWindows(const std::string& title) {
    std::string out;
    Run({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}, &out);
    return Lines(out);
}

bool World::WaitWindow(const std::string& title, bool shown, std::chrono::milliseconds limit) {
    return WaitUntil([&] { return WindowShown(title) == shown; }, limit, 200ms);
}

World::Box World::Geometry(const std::string& window) {
    std::string out;
    Run({"xdotool", "getwindowgeometry", "--shell", window}, &out);
    return support::ParseGeometry(out);
}

void World::ClickDialogUnits(const std::string& window, int x, int y) {
    Box box = Geometry(window);
    ClickAt(box.x + x * 6 / 4, box.y + y * 13 / 8);
}

void World::ClickAt(int x, int y, int button) {
    Run({"xdotool", "mousemove", std::to_string(x), std::to_string(y)});
    std::this_thread::sleep_for(150ms);
    Run({"xdotool", "click", std::to_string(button)});
}

void World::Key(const std::string& window, const std::string& key) {
    // Real key events to the focused window, as a keyboard makes them (there is no window
    // manager to activate windows, so the focus is set directly).
    Run({"xdotool", "windowfocus", "--sync", window});
    std::this_thread::sleep_for(150ms);
    Run({"xdotool", "key", key});
}

bool World::TrayIconCentre(int& x, int& y) {
    std::string out;
    if (Run({"xdotool", "search", "--onlyvisible", "--class", "trayer"}, &out) != 0) return false;
    for (const auto& id : Lines(out)) {
        Box box = Geometry(id);
        if (box.width >= 8 && box.height >= 8) {
            x = box.x + box.width / 2;
            y = box.y + box.height / 2;
            return true;
        }
    }
    return false;
}

bool World::WaitTrayIcon(int& x, int& y, std::chrono::milliseconds limit) {
    return WaitUntil([&] { return TrayIconCentre(x, y); }, limit);
}

std::string World::Diagnosis() {
    std::ostringstream out;
    out << "\n--- tovik.exe: ";
    if (m_tovik <= 0) {
        out << "not started";
    } else if (Exit tovik = WaitTovik(0ms); tovik.exited) {
        out << (tovik.signalled ? "ended by signal " : "exited with ") << tovik.code;
    } else {
        std::string stacks;
        Run({"gdb", "-p", std::to_string(m_tovik), "-batch", "-ex", "thread apply all bt"}, &stacks);
        out << "running\n" << stacks;
    }
    std::string processes;
    Run({"ps", "-ef"}, &processes);
    out << "\n--- processes:\n" << processes;
    out << "\n--- tovik.out:\n" << ReadFile(m_dir + "/tovik.out");
    out << "\n--- trayer.out:\n" << ReadFile(m_dir + "/trayer.out");
    out << "\n--- xvfb.out:\n" << ReadFile(m_dir + "/xvfb.out");
    std::string tree;
    Run({"xwininfo", "-root", "-tree"}, &tree);
    out << "\n--- windows on " << m_display << ":\n" << tree;
    out << "\n--- log:\n" << Log();
    return out.str();
}

bool World::BalloonShown() {
    std::string ids;
    Run({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(m_tovik)}, &ids);
    for (const auto& id : Lines(ids)) {
        std::string type;
        Run({"xprop", "-id", id, "_NET_WM_WINDOW_TYPE"}, &type);
        if (type.find("_NET_WM_WINDOW_TYPE_TOOLTIP") != std::string::npos) return true;
    }
    return false;
}

std::string World::Screenshot(const std::string& name) {
    std::string dir = std::string(TEST_BINARY_DIR) + "/screenshots";
    fs::create_directories(dir);
    std::string path = dir + "/" + name + ".png";
    Run({"import", "-window", "root", path});
    return path;
}

}  // namespace e2e
