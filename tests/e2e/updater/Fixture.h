// The fixture every updater test starts from: a fresh world named after the test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "World.h"
#include "updater/res/resource.h"

namespace e2e {

constexpr char kWindowTitle[] = "Orlo通迅录管理器升级程序";
constexpr char kPackageGet[] = "GET /vlt/apps/veltro.exe";
constexpr char kReportGet[] = "GET /";
constexpr unsigned kDesktopUid = 65534;

// What the updater window shows, as another program reads it (spy): the window, its status
// line, its button, its progress bar and its percentage.
struct Look {
    bool found = false, shown = false;
    std::string status, button, percent;
    bool enabled = false, progressShown = false, percentShown = false;
    int position = 0;
};

inline Look ReadLook(World& world) {
    Look look;
    auto windows = world.UpdaterWindows();
    const support::SpyWindow* top = nullptr;
    for (const auto& w : windows)
        if (w.depth == 0 && w.text == kWindowTitle) top = &w;
    if (top == nullptr) return look;
    look.found = true;
    look.shown = top->visible;
    for (const auto& w : windows) {
        if (w.parent != top->hwnd) continue;
        if (w.id == IDC_STATIC_STATUS) look.status = w.text;
        if (w.id == IDC_BTN_UPGRADE) {
            look.button = w.text;
            look.enabled = w.enabled;
        }
        if (w.id == IDC_PROGRESS_DOWNLOAD) {
            look.progressShown = w.visible;
            look.position = w.progress;
        }
        if (w.id == IDC_STATIC_PERCENT) {
            look.percentShown = w.visible;
            look.percent = w.text;
        }
    }
    return look;
}

inline std::string Describe(const Look& look) {
    if (!look.found) return "no updater window";
    return std::string(look.shown ? "shown" : "hidden") + ", status \"" + look.status + "\", button \"" +
           look.button + "\" " + (look.enabled ? "enabled" : "disabled") + ", progress " +
           (look.progressShown ? "shown at " + std::to_string(look.position) : "hidden") + ", percentage " +
           (look.percentShown ? "\"" + look.percent + "\"" : "hidden");
}

// A state of the window's state table: a null text is any text (the table's "unchanged").
struct State {
    const char* name;
    const char* status;
    const char* button;
    bool enabled;
    bool progress;  // progress bar and percentage shown
};
const State kReadyToDownload{"Ready to download", nullptr, "升级", true, false};
const State kReadyToInstall{"Ready to install", "新版安装包已下载，请直接安装!", "安装", true, false};
const State kDownloading{"Downloading", nullptr, nullptr, false, true};
const State kDownloadNotComplete{"Download not complete", "请检查网络链接", "升级", true, false};
const State kDigestWrong{"Package digest wrong", "安装包下载不完整,新重新下载", "升级", true, false};
const State kPackageBroken{"Package broken", "安装包损坏", "升级", true, false};
const State kInstalling{"Installing", "正在安装……", nullptr, false, false};
const State kInstallFailed{"Installation failed", "安装取消", "安装", true, false};
const State kFinished{"Finished", "升级完成!", nullptr, false, false};

inline bool Shows(const Look& look, const State& state) {
    return look.found && look.shown && (state.status == nullptr || look.status == state.status) &&
           (state.button == nullptr || look.button == state.button) && look.enabled == state.enabled &&
           look.progressShown == state.progress && look.percentShown == state.progress;
}

// Waits until the window shows the state; the failure names the state and what was seen.
inline testing::AssertionResult WaitState(World& world, const State& state,
                                          std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    Look look;
    if (WaitUntil([&] { return Shows(look = ReadLook(world), state); }, limit,
                  std::chrono::milliseconds(200)))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "not in the state " << state.name << ": " << Describe(look);
}

// Waits for the updater's icon in the tray, clicks it and waits for the window to open; `window`
// is then the opened window, given half a second to settle before it takes clicks.
inline testing::AssertionResult OpenWindowFromTray(World& world, std::string& window,
                                                   std::chrono::milliseconds iconLimit = 20s) {
    int x = 0, y = 0;
    if (!world.WaitTrayIcon(x, y, iconLimit))
        return testing::AssertionFailure() << "no tray icon" << world.Diagnosis();
    world.ClickAt(x, y);
    if (!world.WaitWindow(kWindowTitle, true, 10s))
        return testing::AssertionFailure() << "the window did not open" << world.Diagnosis();
    window = world.VisibleWindows(kWindowTitle).front();
    std::this_thread::sleep_for(500ms);
    return testing::AssertionSuccess();
}

using UpdaterTest = DesktopTest<World>;
template <class Row>
using UpdaterTableTest = DesktopTest<World, testing::TestWithParam<Row>>;

}  // namespace e2e
