// The updater's world for end-to-end tests: a private machine (PLATFORM_ROOT, HOME), an
// X display with a notification area, the demo web service on the compiled-in address
// 127.0.0.1:80, the installed product, and the real tovik.exe driven like a user.
//
// Every test program re-runs itself in fresh network and process namespaces (main.cpp), so
// port 80, the process list (one tovik.exe per machine) and the display belong to one test.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Programs.h"
#include "Spy.h"
#include "Support.h"

namespace e2e {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Reaps zombies of processes this program did not start itself (see World.cpp).
void ReapOrphans();

// True inside the private namespaces; tests skip outside (they need root for them).
bool InPrivateNamespaces();

using support::Count;
using support::Exists;
using support::ReadFile;
// Polls until `ready` is true or the time is up; returns the last answer. Every poll of a
// world runs programs (xdotool, spy), so the step is coarse.
inline bool WaitUntil(const std::function<bool()>& ready, std::chrono::milliseconds limit,
                      std::chrono::milliseconds step = 100ms) {
    return support::PollUntil(ready, limit, step);
}

struct Exit {
    bool exited = false;  // false: still running when the time was up
    bool signalled = false;
    int code = -1;  // exit code, or the signal number when signalled
};

class World {
public:
    explicit World(const std::string& name);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // scenario build with these options (see testbed/scenarios/scenario).
    void Build(const std::vector<std::string>& options = {});
    // The registered running service, explorer.exe as the desktop user and the three programs.
    void StartProduct();
    // Xvfb with a notification area (trayer) at the bottom right.
    void StartDisplay();
    // Ends the notification area and starts a new one, as a desktop's panel restarts.
    void RestartTray();
    // demo_service on 127.0.0.1:80 serving the world's package.
    void StartService();
    void SetPackageMode(const std::string& mode);
    // "stall": the report address holds its replies; "ok": it answers again.
    void SetReportMode(const std::string& mode);
    // "GET <target>" lines recorded by the service, in order.
    std::vector<std::string> Requests();
    int RequestCount(const std::string& line);

    pid_t StartTovik();
    // Runs any program of the world (for example a second tovik.exe) and waits for its end.
    // closedStderr: standard error is a pipe whose reader has gone.
    Exit RunFor(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                bool closedStderr = false);
    // Starts a program of the world in the background; ended with the world.
    pid_t StartProgram(const std::vector<std::string>& argv);
    Exit WaitTovik(std::chrono::milliseconds limit);

    // Paths inside the world.
    std::string Dir() const { return m_dir; }
    std::string Install() const;  // the installation folder (Linux path, no trailing slash)
    // The updater's log: its day files in order, since a run that passes midnight goes on in
    // the next day's file.
    std::string Log() const;
    std::string InstalledVersion() const;  // InnerVersion of version.sys, as written

    // Runs a command in the world's environment; returns its exit status and output.
    int Run(const std::vector<std::string>& argv, std::string* output = nullptr);
    // Pids of processes whose executable file name is `image`.
    std::vector<pid_t> ProcessesNamed(const std::string& image);
    uid_t UidOf(pid_t pid);
    bool ServiceRunning();

    // X: windows by exact title (visible only), geometry, input, pictures.
    std::vector<std::string> VisibleWindows(const std::string& title);
    bool WindowShown(const std::string& title) { return !VisibleWindows(title).empty(); }
    bool WaitWindow(const std::string& title, bool shown, std::chrono::milliseconds limit);
    using Box = support::WindowBox;
    Box Geometry(const std::string& window);
    // Clicks at a point given in dialog units of the updater's window (base units 6 x 13).
    void ClickDialogUnits(const std::string& window, int x, int y);
    void ClickAt(int x, int y, int button = 1);
    void Key(const std::string& window, const std::string& key);
    // The tray icon's centre on the screen: the tray sizes itself to its icons, so a tray wide
    // enough for one holds the updater's.
    bool TrayIconCentre(int& x, int& y);
    // Polls TrayIconCentre until it finds the icon or the time is up.
    bool WaitTrayIcon(int& x, int& y, std::chrono::milliseconds limit);
    // The updater's windows and controls as the platform shows them to other programs (spy).
    std::vector<support::SpyWindow> UpdaterWindows();
    // Whether the updater shows a balloon: a visible tool-tip window of tovik.exe.
    bool BalloonShown();
    // Saves a picture of the screen as <build>/tests/e2e/updater/screenshots/<name>.png.
    std::string Screenshot(const std::string& name);

    std::map<std::string, std::string> Environment() const;
    // What a failed wait needs to be understood: the updater's state, stacks and output, the
    // processes, the tray's and the X server's output, the windows, and the updater's log.
    std::string Diagnosis();

private:
    void StartTray();
    pid_t Spawn(const std::vector<std::string>& argv, const std::string& output, bool track = true,
                bool closedStderr = false);
    void EndAll();
    void EndUntracked();

    std::string m_dir;
    std::string m_installFolder = "Orlo Client";  // under C:\Program Files (scenario --folder)
    std::string m_display;
    int m_displayClaim = -1;  // flock on the display number, held while the world lives
    std::vector<pid_t> m_started;
    pid_t m_tovik = -1;
    pid_t m_tray = -1;
    Exit m_tovikExit;
};

}  // namespace e2e
