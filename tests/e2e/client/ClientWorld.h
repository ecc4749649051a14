// The client's world for end-to-end tests: a private machine (PLATFORM_ROOT, HOME), the
// program folder with veltro.exe, the demo web service on the compiled-in 127.0.0.1:80 with
// its accounts database, and the real program driven like a user on the test's X display.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "DesktopWorld.h"

namespace e2e {

class ClientWorld : public DesktopWorld {
public:
    explicit ClientWorld(const std::string& name);

    // demo_service on 127.0.0.1:80 with this world's accounts database.
    void StartService();
    void SetLoginMode(const std::string& mode);
    void AddAccount(const std::string& name, const std::string& digest);
    // How the service's pages behave from now on (see UserRoutes.h).
    void SetPageMode(const std::string& mode, int delayMs = 3000);

    pid_t StartVeltro();
    // The locale the next StartVeltro starts veltro.exe in: LANG set to `lang` (left unset when
    // empty) and no LC_ variable; the world's tools keep C.UTF-8.
    void SetVeltroLocale(const std::string& lang);
    // Waits for veltro.exe's end; false when it still runs after the limit. `end`: how it ended.
    bool WaitVeltroEnd(std::chrono::milliseconds limit, Exit* end = nullptr);
    bool VeltroRunning();
    pid_t VeltroPid() const { return m_veltro; }

    // Visible top-level windows of veltro.exe: their X ids.
    std::vector<std::string> VeltroWindows();
    // The visible window of veltro.exe with this size; waits for it.
    bool WaitWindowOfSize(int width, int height, std::string& window, std::chrono::milliseconds limit = 15s);
    bool WindowOfSizeShown(int width, int height);

    std::string Program() const { return Dir() + "/Veltro/bin/veltro.exe"; }
    std::string ConfigPath() const { return Dir() + "/Veltro/bin/config.ini"; }
    bool ConfigExists() const;
    std::string Config() const { return ReadFile(ConfigPath()); }
    unsigned ConfigMode() const;
    std::string LogPath() const;
    std::string Log() const { return ReadFile(LogPath()); }
    // The generated background of the main window (129), as RGB at a window point.
    unsigned BackgroundAt(int x, int y) const;

    std::string Diagnosis() override;

private:
    pid_t m_veltro = -1;
    Exit m_veltroExit;
    bool m_ownLocale = false;
    std::string m_veltroLang;
    Shot m_background;
};

}  // namespace e2e
