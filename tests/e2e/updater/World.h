// The updater's world for end-to-end tests: a private machine (PLATFORM_ROOT, HOME), an
// X display with a notification area, the demo web service on the compiled-in address
// 127.0.0.1:80, the installed product, and the real tovik.exe driven like a user.
//
// Every test program re-runs itself in fresh network and process namespaces (main.cpp), so
// port 80, the process list (one tovik.exe per machine) and the display belong to one test.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "DesktopWorld.h"
#include "Spy.h"

namespace e2e {

class World : public DesktopWorld {
public:
    explicit World(const std::string& name);
    ~World() override;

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

    pid_t StartTovik();
    Exit WaitTovik(std::chrono::milliseconds limit);

    // Paths inside the world.
    std::string Install() const;  // the installation folder (Linux path, no trailing slash)
    // The updater's log: its day files in order, since a run that passes midnight goes on in
    // the next day's file.
    std::string Log() const;
    std::string InstalledVersion() const;  // InnerVersion of version.sys, as written

    // Pids of processes whose executable file name is `image`.
    std::vector<pid_t> ProcessesNamed(const std::string& image);
    uid_t UidOf(pid_t pid);
    bool ServiceRunning();

    // X: windows by exact title (visible only).
    std::vector<std::string> VisibleWindows(const std::string& title);
    bool WindowShown(const std::string& title) { return !VisibleWindows(title).empty(); }
    bool WaitWindow(const std::string& title, bool shown, std::chrono::milliseconds limit);
    // Clicks at a point given in dialog units of the updater's window (base units 6 x 13).
    void ClickDialogUnits(const std::string& window, int x, int y);
    // The tray icon's centre on the screen: the tray sizes itself to its icons, so a tray wide
    // enough for one holds the updater's.
    bool TrayIconCentre(int& x, int& y);
    // Polls TrayIconCentre until it finds the icon or the time is up.
    bool WaitTrayIcon(int& x, int& y, std::chrono::milliseconds limit);
    // The updater's windows and controls as the platform shows them to other programs (spy).
    std::vector<support::SpyWindow> UpdaterWindows();
    // Whether the updater shows a balloon: a visible tool-tip window of tovik.exe.
    bool BalloonShown();

    // What a failed wait needs to be understood: the updater's state, stacks and output, the
    // processes, the tray's and the X server's output, the windows, and the updater's log.
    std::string Diagnosis() override;

protected:
    // The world's own display when it has one, else none.
    std::map<std::string, std::string> Environment() const override;

private:
    void StartTray();
    void EndAll();
    void EndUntracked();

    std::string m_installFolder = "Orlo Client";  // under C:\Program Files (scenario --folder)
    std::string m_display;
    int m_displayClaim = -1;  // flock on the display number, held while the world lives
    pid_t m_tovik = -1;
    pid_t m_tray = -1;
    Exit m_tovikExit;
};

}  // namespace e2e
