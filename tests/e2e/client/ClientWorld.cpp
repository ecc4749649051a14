// The client's world: veltro.exe in its program folder, the demo service with its accounts,
// and what the program shows and writes.
#include "ClientWorld.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace e2e {

ClientWorld::ClientWorld(const std::string& name)
    : DesktopWorld("veltro-e2e", name, std::string(TEST_BINARY_DIR) + "/screenshots"),
      m_background(std::string(TEST_BUILD_DIR) + "/client/res/artwork/background.bmp") {
    for (const char* folder : {"/Veltro/bin", "/Veltro/config", "/root", "/home/.config"})
        fs::create_directories(Dir() + folder);
    fs::copy_file(std::string(TEST_BUILD_DIR) + "/client/veltro.exe", Program());
    // INFO, so that the log shows the request lines too.
    std::ofstream(Dir() + "/Veltro/config/log.ini") << "loglevel=1\r\n";
}

void ClientWorld::SetVeltroLocale(const std::string& lang) {
    m_ownLocale = true;
    m_veltroLang = lang;
}

void ClientWorld::StartService() {
    StartDemoService({"--accounts", Dir() + "/accounts.db"});
}

void ClientWorld::SetLoginMode(const std::string& mode) {
    TellService("login?mode=" + mode);
}

void ClientWorld::AddAccount(const std::string& name, const std::string& digest) {
    std::string out;
    if (Run({"curl", "-sfG", "http://127.0.0.1:80/_testbed/account", "--data-urlencode", "u=" + name,
             "--data-urlencode", "p=" + digest, "--data-urlencode", "e=测试企业"},
            &out) != 0)
        throw std::runtime_error("account " + name + " refused: " + out);
}

void ClientWorld::SetPageMode(const std::string& mode, int delayMs) {
    TellService("pages?mode=" + mode + "&delay=" + std::to_string(delayMs));
}

pid_t ClientWorld::StartVeltro() {
    m_veltroExit = Exit();
    if (!m_ownLocale) {
        m_veltro = Start({Program()}, Dir() + "/veltro.out");
        return m_veltro;
    }
    // veltro.exe alone runs in the chosen locale; the world's tools keep UTF-8.
    support::Command command{{Program()}};
    command.environment.clear();
    for (const auto& [k, v] : Environment())
        if (k.rfind("LANG", 0) != 0 && k.rfind("LC_", 0) != 0) command.environment.push_back(k + "=" + v);
    if (!m_veltroLang.empty()) command.environment.push_back("LANG=" + m_veltroLang);
    command.output = Dir() + "/veltro.out";
    command.ownGroup = true;
    m_veltro = support::StartProgram(command);
    Adopt(m_veltro);
    return m_veltro;
}

bool ClientWorld::WaitVeltroEnd(std::chrono::milliseconds limit, Exit* end) {
    if (!m_veltroExit.exited) m_veltroExit = WaitEnd(m_veltro, limit);
    if (end) *end = m_veltroExit;
    return m_veltroExit.exited;
}

bool ClientWorld::VeltroRunning() {
    return !WaitVeltroEnd(0ms);
}

std::vector<std::string> ClientWorld::VeltroWindows() {
    std::string out;
    Run({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(m_veltro)}, &out);
    return support::Lines(out);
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

unsigned ClientWorld::BackgroundAt(int x, int y) const {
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
    return Dir() + "/Veltro/log/veltro" + date + ".txt";
}

std::string ClientWorld::Diagnosis() {
    std::string windows;
    Run({"xwininfo", "-root", "-tree"}, &windows);
    std::string processes;
    Run({"ps", "-ef"}, &processes);
    return "\n--- veltro.out:\n" + ReadFile(Dir() + "/veltro.out") + "\n--- service.out:\n" +
           ReadFile(Dir() + "/service.out") + "\n--- requests:\n" + ReadFile(Dir() + "/requests.log") +
           "\n--- log:\n" + Log() + "\n--- processes:\n" + processes + "\n--- windows:\n" + windows;
}

}  // namespace e2e
