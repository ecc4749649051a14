// The client's world for end-to-end tests: a private machine (PLATFORM_ROOT, HOME), the
// program folder with veltro.exe, the demo web service on the compiled-in 127.0.0.1:80 with
// its accounts database, and the real program driven like a user on the test's X display.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "Programs.h"
#include "Support.h"

namespace e2e {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// True inside the private namespaces; tests skip outside (they need root for them).
bool InPrivateNamespaces();
using support::Count;
using support::ReadFile;
// Polls until `ready` is true or the time is up; every poll of the world runs programs
// (xdotool, spy), so the step is coarse.
inline bool WaitUntil(const std::function<bool()>& ready, std::chrono::milliseconds limit,
                      std::chrono::milliseconds step = 100ms) {
    return support::PollUntil(ready, limit, step);
}

using Box = support::WindowBox;

class ClientWorld {
public:
    explicit ClientWorld(const std::string& name);
    ~ClientWorld();
    ClientWorld(const ClientWorld&) = delete;
    ClientWorld& operator=(const ClientWorld&) = delete;

    // demo_service on 127.0.0.1:80 with this world's accounts database and request record.
    void StartService();
    void StopService();
    void SetLoginMode(const std::string& mode);
    void AddAccount(const std::string& name, const std::string& digest);
    // "GET <target>" lines the service recorded since the last MarkRequests, in order, those
    // starting with `prefix` only; the browser's own icon requests are left out.
    std::vector<std::string> Requests(const std::string& prefix = "") const;
    std::vector<std::string> AllRequests() const;
    void MarkRequests();
    // How the service's pages behave from now on (see UserRoutes.h).
    void SetPageMode(const std::string& mode, int delayMs = 3000);

    pid_t StartVeltro();
    // The locale the next StartVeltro starts veltro.exe in: LANG set to `lang` (left unset when
    // empty) and no LC_ variable; the world's tools keep C.UTF-8.
    void SetVeltroLocale(const std::string& lang);
    // Waits for veltro.exe's end; false when it still runs after the limit.
    bool WaitVeltroEnd(std::chrono::milliseconds limit, int* status = nullptr);
    bool VeltroRunning();
    pid_t VeltroPid() const { return m_veltro; }
    // Runs a program of the world and waits at most `limit` for its end; false when it ran on.
    bool RunFor(const std::vector<std::string>& argv, std::chrono::milliseconds limit);
    // A program of the world in the background (for example a copy of /bin/sleep under some
    // name); ended with the world.
    pid_t StartProgram(const std::vector<std::string>& argv);

    // Visible top-level windows of veltro.exe: their X ids.
    std::vector<std::string> VeltroWindows();
    Box Geometry(const std::string& window);
    // The visible window of veltro.exe with this size; waits for it.
    bool WaitWindowOfSize(int width, int height, std::string& window, std::chrono::milliseconds limit = 15s);
    bool WindowOfSizeShown(int width, int height);
    Box Screen();

    void Click(int x, int y);
    void MoveTo(int x, int y);
    void Drag(int fromX, int fromY, int toX, int toY);
    // Real key events to the focused window of veltro.exe.
    void Key(const std::string& keys);
    void Type(const std::string& utf8);
    // Saves <build>/tests/e2e/client/screenshots/<name>.png and loads it as RGB rows.
    struct Shot {
        int width = 0, height = 0;
        std::vector<unsigned char> rgb;
        unsigned At(int x, int y) const;  // 0xRRGGBB; 0 outside
    };
    Shot Screenshot(const std::string& name);

    std::string Dir() const { return m_dir; }
    std::string Program() const { return m_dir + "/Veltro/bin/veltro.exe"; }
    std::string ConfigPath() const { return m_dir + "/Veltro/bin/config.ini"; }
    bool ConfigExists() const;
    std::string Config() const { return ReadFile(ConfigPath()); }
    unsigned ConfigMode() const;
    std::string LogPath() const;
    std::string Log() const { return ReadFile(LogPath()); }
    // The generated background of the main window (129), as RGB at a window point.
    unsigned BackgroundAt(int x, int y) const;

    int Run(const std::vector<std::string>& argv, std::string* output = nullptr);
    std::string Diagnosis();

private:
    pid_t Spawn(const std::vector<std::string>& argv, const std::string& output);
    std::vector<std::string> Environment() const;
    std::vector<std::string> VeltroEnvironment() const;

    std::string m_dir;
    std::vector<pid_t> m_started;
    pid_t m_service = -1;
    pid_t m_veltro = -1;
    size_t m_requestMark = 0;
    bool m_veltroEnded = false;
    bool m_ownLocale = false;
    std::string m_veltroLang;
    mutable Shot m_background;
};

}  // namespace e2e
