// The desktop world of the end-to-end tests: its folder, its programs, the demo service it
// talks to, input on the X display and pictures of it.
#include "DesktopWorld.h"

#include "Processes.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

// A child a world waits for itself, which the reaper leaves alone.
void Track(pid_t pid) {
    std::lock_guard<std::mutex> hold(g_childrenLock);
    g_children.insert(pid);
}

// A binary PPM (P6) as ImageMagick writes it.
bool ParsePpm(const std::string& data, int& width, int& height, std::vector<unsigned char>& rgb) {
    std::istringstream in(data);
    std::string magic;
    int maxValue = 0;
    in >> magic >> width >> height >> maxValue;
    if (magic != "P6" || maxValue != 255 || width <= 0 || height <= 0) return false;
    in.get();
    size_t bytes = size_t(width) * size_t(height) * 3;
    size_t at = size_t(in.tellg());
    if (data.size() < at + bytes) return false;
    rgb.assign(data.begin() + long(at), data.begin() + long(at + bytes));
    return true;
}

}  // namespace

std::vector<pid_t> VisibleProcesses() {
    std::vector<pid_t> all;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") == std::string::npos) all.push_back(std::stoi(name));
    }
    return all;
}

void ReapOrphans() {
    for (pid_t pid : VisibleProcesses()) {
        {
            std::lock_guard<std::mutex> hold(g_childrenLock);
            if (g_children.count(pid)) continue;
        }
        if (proctest::ProcessState(pid) == 'Z') waitpid(pid, nullptr, WNOHANG);
    }
}

void Shot::Load() const {
    m_loaded = true;
    std::string ppm;
    support::RunProgram({{"convert", m_path, "ppm:-"}}, 30s, &ppm);
    if (!ParsePpm(ppm, m_width, m_height, m_rgb)) ADD_FAILURE() << "cannot read the picture " << m_path;
}

unsigned Shot::At(int x, int y) const {
    if (!m_loaded) Load();
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return 0;
    size_t i = (size_t(y) * size_t(m_width) + size_t(x)) * 3;
    return (unsigned(m_rgb[i]) << 16) | (unsigned(m_rgb[i + 1]) << 8) | unsigned(m_rgb[i + 2]);
}

DesktopWorld::DesktopWorld(const std::string& kind, const std::string& name, std::string pictures)
    : m_name(name), m_pictures(std::move(pictures)) {
    std::string pattern = "/tmp/" + kind + "-" + name + "-XXXXXX";
    if (!mkdtemp(&pattern[0])) throw std::runtime_error("cannot make a world like " + pattern);
    m_dir = pattern;
    chmod(m_dir.c_str(), 0755);
}

DesktopWorld::~DesktopWorld() {
    EndStarted();
    // A world holds copies of its programs; it is kept for diagnosis only when its test failed.
    if (!testing::Test::HasFailure()) {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    } else {
        std::fprintf(stderr, "the world of the failed test is kept in %s\n", m_dir.c_str());
    }
}

std::map<std::string, std::string> DesktopWorld::Environment() const {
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
    env["LANG"] = "C.UTF-8";
    if (getenv("LC_ALL") == nullptr) env["LC_ALL"] = "C.UTF-8";
    // No session bus, and no toolkit program forking to launch one.
    env["DBUS_SESSION_BUS_ADDRESS"] = "disabled:";
    env.erase("SESSION_MANAGER");
    return env;
}

pid_t DesktopWorld::Start(const std::vector<std::string>& argv, const std::string& output,
                          bool closedStderr) {
    support::Command command{argv};
    command.environment.clear();
    for (const auto& [k, v] : Environment()) command.environment.push_back(k + "=" + v);
    command.output = output;
    command.closedStderr = closedStderr;
    command.ownGroup = true;
    pid_t pid = support::StartProgram(command);
    Adopt(pid);
    return pid;
}

Exit DesktopWorld::WaitEnd(pid_t pid, std::chrono::milliseconds limit) {
    Exit end = support::WaitExit(pid, limit);
    if (end.exited) Forget(pid);
    return end;
}

void DesktopWorld::Adopt(pid_t pid) {
    Track(pid);
    m_started.push_back(pid);
}

void DesktopWorld::Forget(pid_t pid) {
    m_started.erase(std::remove(m_started.begin(), m_started.end(), pid), m_started.end());
}

void DesktopWorld::EndStarted() {
    for (auto it = m_started.rbegin(); it != m_started.rend(); ++it) {
        kill(*it, SIGKILL);
        waitpid(*it, nullptr, 0);
    }
    m_started.clear();
    m_service = -1;
}

int DesktopWorld::Run(const std::vector<std::string>& argv, std::string* output) {
    // Beside the world, not in it: a world may be made afresh by what it runs.
    std::string out = m_dir + ".run.out";
    std::error_code ignored;
    fs::remove(out, ignored);
    pid_t pid = Start(argv, out);
    Forget(pid);
    int status = support::WaitOrKill(pid, 30s);
    if (output) *output = ReadFile(out);
    fs::remove(out, ignored);
    return status;
}

Exit DesktopWorld::RunFor(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                          bool closedStderr) {
    return WaitEnd(Start(argv, m_dir + "/programs.out", closedStderr), limit);
}

pid_t DesktopWorld::StartProgram(const std::vector<std::string>& argv) {
    return Start(argv, m_dir + "/programs.out");
}

void DesktopWorld::StartDemoService(const std::vector<std::string>& options) {
    std::string out = m_dir + "/service.out";
    std::error_code ignored;
    fs::remove(out, ignored);
    std::vector<std::string> argv = {DEMO_SERVICE, "--port", "80", "--log", m_dir + "/requests.log"};
    argv.insert(argv.end(), options.begin(), options.end());
    m_service = Start(argv, out);
    if (!WaitUntil([&] { return ReadFile(out).find("listening 127.0.0.1:80") != std::string::npos; }, 10s))
        throw std::runtime_error("demo_service did not start: " + ReadFile(out));
}

void DesktopWorld::StopService() {
    if (m_service <= 0) return;
    kill(m_service, SIGTERM);
    waitpid(m_service, nullptr, 0);
    Forget(m_service);
    m_service = -1;
}

void DesktopWorld::TellService(const std::string& target) {
    std::string out;
    if (Run({"curl", "-sf", "http://127.0.0.1:80/_testbed/" + target}, &out) != 0)
        throw std::runtime_error("the demo service refused " + target + ": " + out);
}

std::vector<std::string> DesktopWorld::AllRequests() const {
    std::vector<std::string> lines = support::Lines(ReadFile(m_dir + "/requests.log"));
    lines.erase(std::remove(lines.begin(), lines.end(), "GET /favicon.ico"), lines.end());
    return lines;
}

std::vector<std::string> DesktopWorld::Requests(const std::string& prefix) const {
    std::vector<std::string> all = AllRequests(), since;
    for (size_t i = std::min(m_requestMark, all.size()); i < all.size(); ++i)
        if (all[i].compare(0, prefix.size(), prefix) == 0) since.push_back(all[i]);
    return since;
}

void DesktopWorld::MarkRequests() {
    m_requestMark = AllRequests().size();
}

int DesktopWorld::RequestCount(const std::string& line) const {
    auto since = Requests();
    return int(std::count(since.begin(), since.end(), line));
}

Box DesktopWorld::Geometry(const std::string& window) {
    std::string out;
    Run({"xdotool", "getwindowgeometry", "--shell", window}, &out);
    return support::ParseGeometry(out);
}

Box DesktopWorld::Screen() {
    std::string out;
    Run({"xdotool", "getdisplaygeometry"}, &out);
    Box box;
    std::istringstream(out) >> box.width >> box.height;
    return box;
}

void DesktopWorld::MoveTo(int x, int y) {
    Run({"xdotool", "mousemove", std::to_string(x), std::to_string(y)});
    std::this_thread::sleep_for(150ms);
}

void DesktopWorld::ClickAt(int x, int y, int button) {
    MoveTo(x, y);
    Run({"xdotool", "click", std::to_string(button)});
}

void DesktopWorld::Click(int x, int y) {
    ClickAt(x, y);
    std::this_thread::sleep_for(200ms);
}

void DesktopWorld::Drag(int fromX, int fromY, int toX, int toY) {
    MoveTo(fromX, fromY);
    Run({"xdotool", "mousedown", "1"});
    std::this_thread::sleep_for(150ms);
    for (int i = 1; i <= 5; ++i) {
        Run({"xdotool", "mousemove", std::to_string(fromX + (toX - fromX) * i / 5),
             std::to_string(fromY + (toY - fromY) * i / 5)});
        std::this_thread::sleep_for(60ms);
    }
    Run({"xdotool", "mouseup", "1"});
    std::this_thread::sleep_for(300ms);
}

void DesktopWorld::Key(const std::string& keys) {
    Run({"xdotool", "key", "--delay", "80", keys});
    std::this_thread::sleep_for(300ms);
}

void DesktopWorld::KeyTo(const std::string& window, const std::string& keys) {
    Run({"xdotool", "windowfocus", "--sync", window});
    std::this_thread::sleep_for(150ms);
    Run({"xdotool", "key", keys});
}

void DesktopWorld::Type(const std::string& utf8) {
    Run({"xdotool", "type", "--delay", "60", utf8});
    std::this_thread::sleep_for(200ms);
}

Shot DesktopWorld::Screenshot(const std::string& name) {
    fs::create_directories(m_pictures);
    // Tests of one program run side by side: each picture carries its world's name.
    std::string png = m_pictures + "/" + m_name + "." + name + ".png";
    Run({"import", "-window", "root", png});
    return Shot(png);
}

}  // namespace e2e
