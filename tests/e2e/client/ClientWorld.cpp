#include "ClientWorld.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace e2e {

namespace {

using support::Lines;

// A binary PPM (P6) as ImageMagick writes it.
bool ParsePpm(const std::string& data, ClientWorld::Shot& shot) {
    std::istringstream in(data);
    std::string magic;
    int maxValue = 0;
    in >> magic >> shot.width >> shot.height >> maxValue;
    if (magic != "P6" || maxValue != 255 || shot.width <= 0 || shot.height <= 0) return false;
    in.get();
    size_t bytes = size_t(shot.width) * size_t(shot.height) * 3;
    size_t at = size_t(in.tellg());
    if (data.size() < at + bytes) return false;
    shot.rgb.assign(data.begin() + long(at), data.begin() + long(at + bytes));
    return true;
}

}  // namespace

bool InPrivateNamespaces() {
    return getenv("VELTRO_E2E_NAMESPACES") != nullptr;
}

unsigned ClientWorld::Shot::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3;
    return (unsigned(rgb[i]) << 16) | (unsigned(rgb[i + 1]) << 8) | unsigned(rgb[i + 2]);
}

ClientWorld::ClientWorld(const std::string& name) {
    m_dir = std::string(TEST_BINARY_DIR) + "/worlds/" + name;
    fs::remove_all(m_dir);
    for (const char* folder : {"/Veltro/bin", "/Veltro/config", "/root", "/home/.config"})
        fs::create_directories(m_dir + folder);
    fs::copy_file(std::string(TEST_BUILD_DIR) + "/client/veltro.exe", Program());
    // INFO, so that the log shows the request lines too.
    std::ofstream(m_dir + "/Veltro/config/log.ini") << "loglevel=1\r\n";
}

ClientWorld::~ClientWorld() {
    for (auto it = m_started.rbegin(); it != m_started.rend(); ++it) {
        kill(*it, SIGKILL);
        waitpid(*it, nullptr, 0);
    }
    if (!testing::Test::HasFailure()) {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
}

std::vector<std::string> ClientWorld::Environment() const {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        std::string key = kv.substr(0, kv.find('='));
        if (key == "PLATFORM_ROOT" || key == "HOME" || key == "XDG_CONFIG_HOME" || key == "LANG" ||
            key == "LC_ALL" || key == "DBUS_SESSION_BUS_ADDRESS" || key == "SESSION_MANAGER")
            continue;
        env.push_back(kv);
    }
    env.push_back("PLATFORM_ROOT=" + m_dir + "/root");
    env.push_back("HOME=" + m_dir + "/home");
    env.push_back("XDG_CONFIG_HOME=" + m_dir + "/home/.config");
    env.push_back("LANG=C.UTF-8");
    env.push_back("LC_ALL=C.UTF-8");
    // No session bus, and no toolkit program forking to launch one.
    env.push_back("DBUS_SESSION_BUS_ADDRESS=disabled:");
    return env;
}

pid_t ClientWorld::Spawn(const std::vector<std::string>& argv, const std::string& output) {
    return support::StartProgram(argv, Environment(), output);
}

int ClientWorld::Run(const std::vector<std::string>& argv, std::string* output) {
    std::string out = m_dir + "/run.out";
    fs::remove(out);
    // No helper may hold a test up for good: after 30 s it is ended and counts as failed.
    int status = support::WaitOrKill(Spawn(argv, out), 30s);
    if (output) *output = ReadFile(out);
    return status;
}

void ClientWorld::StartService() {
    std::string out = m_dir + "/service.out";
    fs::remove(out);
    m_service = Spawn({std::string(TEST_BUILD_DIR) + "/testbed/service/demo_service", "--port", "80", "--log",
                       m_dir + "/requests.log", "--accounts", m_dir + "/accounts.db"},
                      out);
    m_started.push_back(m_service);
    if (!WaitUntil([&] { return ReadFile(out).find("listening 127.0.0.1:80") != std::string::npos; }, 10s))
        throw std::runtime_error("demo_service did not start: " + ReadFile(out));
}

void ClientWorld::StopService() {
    if (m_service <= 0) return;
    kill(m_service, SIGTERM);
    waitpid(m_service, nullptr, 0);
    m_started.erase(std::remove(m_started.begin(), m_started.end(), m_service), m_started.end());
    m_service = -1;
}

void ClientWorld::SetLoginMode(const std::string& mode) {
    std::string out;
    if (Run({"curl", "-sf", "http://127.0.0.1:80/_testbed/login?mode=" + mode}, &out) != 0)
        throw std::runtime_error("login mode " + mode + " refused: " + out);
}

void ClientWorld::AddAccount(const std::string& name, const std::string& digest) {
    std::string out;
    if (Run({"curl", "-sfG", "http://127.0.0.1:80/_testbed/account", "--data-urlencode", "u=" + name,
             "--data-urlencode", "p=" + digest, "--data-urlencode", "e=测试企业"},
            &out) != 0)
        throw std::runtime_error("account " + name + " refused: " + out);
}

std::vector<std::string> ClientWorld::AllRequests() const {
    std::vector<std::string> lines = Lines(ReadFile(m_dir + "/requests.log"));
    lines.erase(std::remove(lines.begin(), lines.end(), "GET /favicon.ico"), lines.end());
    return lines;
}

std::vector<std::string> ClientWorld::Requests(const std::string& prefix) const {
    std::vector<std::string> all = AllRequests(), since;
    for (size_t i = std::min(m_requestMark, all.size()); i < all.size(); ++i)
        if (all[i].compare(0, prefix.size(), prefix) == 0) since.push_back(all[i]);
    return since;
}

void ClientWorld::MarkRequests() {
    m_requestMark = AllRequests().size();
}

void ClientWorld::SetPageMode(const std::string& mode, int delayMs) {
    std::string out;
    if (Run({"curl", "-sf",
             "http://127.0.0.1:80/_testbed/pages?mode=" + mode + "&delay=" + std::to_string(delayMs)},
            &out) != 0)
        throw std::runtime_error("page mode " + mode + " refused: " + out);
}

pid_t ClientWorld::StartVeltro() {
    m_veltroEnded = false;
    m_veltro = Spawn({Program()}, m_dir + "/veltro.out");
    m_started.push_back(m_veltro);
    return m_veltro;
}

bool ClientWorld::WaitVeltroEnd(std::chrono::milliseconds limit, int* status) {
    if (m_veltroEnded) return true;
    int st = 0;
    bool ended = WaitUntil([&] { return waitpid(m_veltro, &st, WNOHANG) == m_veltro; }, limit, 50ms);
    if (ended) {
        m_veltroEnded = true;
        m_started.erase(std::remove(m_started.begin(), m_started.end(), m_veltro), m_started.end());
        if (status) *status = st;
    }
    return ended;
}

bool ClientWorld::VeltroRunning() {
    return !WaitVeltroEnd(0ms);
}

bool ClientWorld::RunFor(const std::vector<std::string>& argv, std::chrono::milliseconds limit) {
    pid_t pid = Spawn(argv, m_dir + "/programs.out");
    if (WaitUntil([&] { return waitpid(pid, nullptr, WNOHANG) == pid; }, limit, 50ms)) return true;
    m_started.push_back(pid);
    return false;
}

pid_t ClientWorld::StartProgram(const std::vector<std::string>& argv) {
    pid_t pid = Spawn(argv, m_dir + "/programs.out");
    m_started.push_back(pid);
    return pid;
}

std::vector<std::string> ClientWorld::VeltroWindows() {
    std::string out;
    Run({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(m_veltro)}, &out);
    return Lines(out);
}

Box ClientWorld::Geometry(const std::string& window) {
    std::string out;
    Run({"xdotool", "getwindowgeometry", "--shell", window}, &out);
    return support::ParseGeometry(out);
}

bool ClientWorld::WindowOfSizeShown(int width, int height) {
    for (const auto& id : VeltroWindows()) {
        Box box = Geometry(id);
        if (box.width == width && box.height == height) return true;
    }
    return false;
}

bool ClientWorld::WaitWindowOfSize(int width, int height, std::string& window,
                                   std::chrono::milliseconds limit) {
    return WaitUntil(
        [&] {
            for (const auto& id : VeltroWindows()) {
                Box box = Geometry(id);
                if (box.width == width && box.height == height) {
                    window = id;
                    return true;
                }
            }
            return false;
        },
        limit, 200ms);
}

Box ClientWorld::Screen() {
    std::string out;
    Run({"xdotool", "getdisplaygeometry"}, &out);
    Box box;
    std::istringstream(out) >> box.width >> box.height;
    return box;
}

void ClientWorld::MoveTo(int x, int y) {
    Run({"xdotool", "mousemove", std::to_string(x), std::to_string(y)});
    std::this_thread::sleep_for(150ms);
}

void ClientWorld::Click(int x, int y) {
    MoveTo(x, y);
    Run({"xdotool", "click", "1"});
    std::this_thread::sleep_for(200ms);
}

void ClientWorld::Drag(int fromX, int fromY, int toX, int toY) {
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

void ClientWorld::Key(const std::string& keys) {
    Run({"xdotool", "key", "--delay", "80", keys});
    std::this_thread::sleep_for(300ms);
}

void ClientWorld::Type(const std::string& utf8) {
    Run({"xdotool", "type", "--delay", "60", utf8});
    std::this_thread::sleep_for(200ms);
}

ClientWorld::Shot ClientWorld::Screenshot(const std::string& name) {
    std::string dir = std::string(TEST_BINARY_DIR) + "/screenshots";
    fs::create_directories(dir);
    // Tests of this program run side by side: each picture carries its world's name.
    std::string png = dir + "/" + fs::path(m_dir).filename().string() + "." + name + ".png";
    Run({"import", "-window", "root", png});
    std::string ppm;
    Run({"convert", png, "ppm:-"}, &ppm);
    Shot shot;
    if (!ParsePpm(ppm, shot)) ADD_FAILURE() << "cannot read the screenshot " << png;
    return shot;
}

unsigned ClientWorld::BackgroundAt(int x, int y) const {
    if (m_background.rgb.empty()) {
        std::string ppm;
        const_cast<ClientWorld*>(this)->Run(
            {"convert", std::string(TEST_BUILD_DIR) + "/client/res/artwork/background.bmp", "ppm:-"}, &ppm);
        if (!ParsePpm(ppm, m_background)) ADD_FAILURE() << "cannot read the background bitmap";
    }
    return m_background.At(x, y);
}

bool ClientWorld::ConfigExists() const {
    return fs::exists(ConfigPath());
}

unsigned ClientWorld::ConfigMode() const {
    struct stat st;
    if (stat(ConfigPath().c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

std::string ClientWorld::LogPath() const {
    char date[16];
    time_t now = time(nullptr);
    strftime(date, sizeof date, "%Y%m%d", localtime(&now));
    return m_dir + "/Veltro/log/veltro" + date + ".txt";
}

std::string ClientWorld::Diagnosis() {
    std::string windows;
    Run({"xwininfo", "-root", "-tree"}, &windows);
    std::string processes;
    Run({"ps", "-ef"}, &processes);
    return "\n--- veltro.out:\n" + ReadFile(m_dir + "/veltro.out") + "\n--- service.out:\n" +
           ReadFile(m_dir + "/service.out") + "\n--- requests:\n" + ReadFile(m_dir + "/requests.log") +
           "\n--- log:\n" + Log() + "\n--- processes:\n" + processes + "\n--- windows:\n" + windows;
}

}  // namespace e2e
