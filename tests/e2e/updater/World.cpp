// The updater's world: the installed product built by the scenario script, its own X
// display with a notification area, the demo service with the package, and tovik.exe.
#include "World.h"

#include <gtest/gtest.h>

#include "Processes.h"

#include <fcntl.h>
#include <sys/file.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace e2e {

namespace {

std::string BuildDir() {
    return TEST_BUILD_DIR;
}
std::string SourceDir() {
    return TEST_SOURCE_DIR;
}

using support::Lines;

std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

}  // namespace

World::World(const std::string& name)
    : DesktopWorld("tovik-e2e", name, std::string(TEST_BINARY_DIR) + "/screenshots") {}

World::~World() {
    EndAll();
    if (m_displayClaim >= 0) close(m_displayClaim);
}

void World::EndAll() {
    // What the world's programs started (the product's programs, a manager's) has no id here.
    // In the test's own namespaces it is ended first, since a program still connecting to the
    // display when the display goes crashes inside the toolkit. Then what this world started,
    // by id, the display last; outside those namespaces the rest is not this world's to end.
    if (InPrivateNamespaces()) EndUntracked();
    EndStarted();
}

void World::EndUntracked() {
    std::set<pid_t> known(Started().begin(), Started().end());
    known.insert(getpid());
    std::vector<pid_t> ended;
    for (pid_t pid : VisibleProcesses())
        if (!known.count(pid) && kill(pid, SIGKILL) == 0) ended.push_back(pid);
    // The reaper takes their remains; a zombie no longer holds the display.
    WaitUntil([&] { return std::all_of(ended.begin(), ended.end(), proctest::ProcessGone); }, 5s);
}

std::map<std::string, std::string> World::Environment() const {
    std::map<std::string, std::string> env = DesktopWorld::Environment();
    if (!m_display.empty())
        env["DISPLAY"] = m_display;
    else
        env.erase("DISPLAY");
    return env;
}

void World::Build(const std::vector<std::string>& options) {
    std::vector<std::string> argv = {SourceDir() + "/testbed/scenarios/scenario", "build", BuildDir(), Dir()};
    argv.insert(argv.end(), options.begin(), options.end());
    auto folder = std::find(options.begin(), options.end(), "--folder");
    if (folder != options.end() && folder + 1 != options.end()) m_installFolder = *(folder + 1);
    std::string output;
    if (Run(argv, &output) != 0) throw std::runtime_error("scenario build failed: " + output);
}

void World::StartProduct() {
    std::string output;
    if (Run({SourceDir() + "/testbed/scenarios/scenario", "start", BuildDir(), Dir()}, &output) != 0)
        throw std::runtime_error("scenario start failed: " + output);
}

namespace {

// Claims an X display number for this test program. Each program runs in process namespaces of
// its own, where the X server's own claim (a pid in /tmp/.X<n>-lock) means nothing: servers of
// parallel tests would all take :0 and overwrite each other's lock, socket and compiled keymap in
// /tmp. A flock holds across namespaces and ends with its holder, so a claimed number's leftover
// files can only be stale. tools/private-xvfb hands out numbers from the same files for the
// servers the demos and scripts start in namespaces of their own. Returns the number; `claim`
// keeps it.
int ClaimDisplay(int& claim) {
    const std::string dir = "/tmp/.private-x-displays";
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
    const std::string xvfbOut = Dir() + "/xvfb.out";
    // A server that ends before it is ready is given another try or two.
    bool ready = false;
    for (int attempt = 0; attempt < 3 && !ready; ++attempt) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        // -noreset: a server whose last client leaves resets and drops the clients it
        // accepted meanwhile; the tray, starting while the readiness polls come and go,
        // was one of them at times. A desktop's server does not reset either.
        support::Command xvfb{{"Xvfb", m_display, "-displayfd", std::to_string(fds[1]), "-screen", "0",
                               "1024x768x24", "-nolisten", "tcp", "-noreset"}};
        xvfb.output = xvfbOut;
        xvfb.keepDescriptor = fds[1];
        pid_t pid = support::StartProgram(xvfb);
        Adopt(pid);
        close(fds[1]);
        // The server writes its number, then a newline, once it accepts connections; it ends
        // if the newline meets a closed pipe, so the line is read whole.
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n') {
        }
        ready = c == '\n';
        close(fds[0]);
        if (!ready) {
            waitpid(pid, nullptr, 0);
            Forget(pid);
            std::this_thread::sleep_for(std::chrono::milliseconds(100 + 150 * attempt));
        }
    }
    if (!ready) throw std::runtime_error("Xvfb did not start on " + m_display);
    StartTray();
}

void World::StartTray() {
    // The notification area the updater's icon lives in, at the bottom right of the screen.
    m_tray = Start({"trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request", "--height",
                    "32", "--SetDockType", "true", "--SetPartialStrut", "false", "--transparent", "false",
                    "--tint", "0xd0d0d0", "--expand", "false"},
                   Dir() + "/trayer.out");
    std::string out;
    if (!WaitUntil([&] { return Run({"xdotool", "search", "--class", "trayer"}, &out) == 0; }, 10s))
        throw std::runtime_error("trayer did not start on " + m_display + Diagnosis());
}

void World::RestartTray() {
    kill(m_tray, SIGKILL);
    waitpid(m_tray, nullptr, 0);
    Forget(m_tray);
    std::string out;
    WaitUntil([&] { return Run({"xdotool", "search", "--class", "trayer"}, &out) != 0; }, 5s);
    StartTray();
}

void World::StartService() {
    StartDemoService({"--package", Dir() + "/package/veltro.exe"});
}

void World::SetPackageMode(const std::string& mode) {
    TellService("package?mode=" + mode);
}

void World::SetReportMode(const std::string& mode) {
    TellService("report?mode=" + mode);
}

std::vector<support::SpyWindow> World::UpdaterWindows() {
    std::string out;
    Run({support::SpyCommand(), "--name", "tovik.exe"}, &out);
    return support::ParseSpy(out);
}

pid_t World::StartTovik() {
    m_tovikExit = Exit();
    m_tovik = Start({Install() + "/updater/tovik.exe"}, Dir() + "/tovik.out");
    return m_tovik;
}

Exit World::WaitTovik(std::chrono::milliseconds limit) {
    if (!m_tovikExit.exited) m_tovikExit = WaitEnd(m_tovik, limit);
    return m_tovikExit;
}

std::string World::Install() const {
    return Dir() + "/root/drive_c/Program Files/" + m_installFolder;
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
    for (pid_t pid : VisibleProcesses()) {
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

void World::ClickDialogUnits(const std::string& window, int x, int y) {
    Box box = Geometry(window);
    ClickAt(box.x + x * 6 / 4, box.y + y * 13 / 8);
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
    out << "\n--- tovik.out:\n" << ReadFile(Dir() + "/tovik.out");
    out << "\n--- trayer.out:\n" << ReadFile(Dir() + "/trayer.out");
    out << "\n--- xvfb.out:\n" << ReadFile(Dir() + "/xvfb.out");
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

}  // namespace e2e
