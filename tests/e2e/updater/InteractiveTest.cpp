// The interactive mode: the updater waits in the tray; a user opens it, upgrades, meets the
// failures, answers the close question and presses Esc. Driven with real clicks and keys;
// pictures of every state are kept in the build tree's screenshots folder.
#include <filesystem>
#include <functional>
#include <ostream>
#include <thread>

#include "Fixture.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Centres of the two buttons, in the template's dialog units.
constexpr int kUpgradeX = 100 + 77 / 2, kUpgradeY = 194 + 7;
constexpr int kExitX = 19 + 70 / 2, kExitY = 193 + 7;
constexpr char kInstallerTitle[] = "Orlo 安装程序";
constexpr char kQuestionTitle[] = "提示";

// Clicks at a point of the window until `done` holds or the time is up. A click that lands
// before the window offers its button again does nothing, and the user clicks once more.
bool ClickUntil(World& world, const std::string& window, int x, int y, const std::function<bool()>& done,
                std::chrono::milliseconds limit) {
    auto end = Clock::now() + limit;
    do {
        world.ClickDialogUnits(window, x, y);
        if (WaitUntil(done, 3s)) return true;
    } while (Clock::now() < end);
    return false;
}

class Interactive : public UpdaterTest {
protected:
    // Starts the updater and waits until its icon is in the tray.
    void StartInTray() {
        world->StartDisplay();
        world->StartService();
        world->StartTovik();
        ASSERT_TRUE(WaitUntil([&] { return Count(world->Log(), "正在启动") == 1; }, 20s)) << world->Log();
        ASSERT_TRUE(world->WaitTrayIcon(trayX, trayY, 20s)) << "no tray icon" << world->Diagnosis();
    }
    // A click on the tray icon opens the window.
    void OpenFromTray() {
        ASSERT_TRUE(world->TrayIconCentre(trayX, trayY));
        world->ClickAt(trayX, trayY);
        ASSERT_TRUE(world->WaitWindow(kWindowTitle, true, 10s)) << "the window did not open";
        window = world->VisibleWindows(kWindowTitle).front();
        std::this_thread::sleep_for(500ms);
    }
    void ClickUpgrade() { world->ClickDialogUnits(window, kUpgradeX, kUpgradeY); }
    void ClickExit() { world->ClickDialogUnits(window, kExitX, kExitY); }
    bool LogHas(const std::string& text, int times = 1) {
        return WaitUntil([&] { return Count(world->Log(), text) >= times; }, 20s);
    }

    int trayX = 0, trayY = 0;
    std::string window;
};

TEST_F(Interactive, WaitsInTheTrayWithItsBalloon) {
    world->Build();
    StartInTray();
    // The window hides at its first erase, and then never shows by itself.
    ASSERT_TRUE(world->WaitWindow(kWindowTitle, false, 5s));
    EXPECT_FALSE(world->WaitWindow(kWindowTitle, true, 3s));
    // The balloon shows at once, goes after its 5 s and returns with the 10 s timer.
    ASSERT_TRUE(WaitUntil([&] { return world->BalloonShown(); }, 3s));
    world->Screenshot("interactive-tray-balloon");
    ASSERT_TRUE(WaitUntil([&] { return !world->BalloonShown(); }, 8s));
    EXPECT_TRUE(WaitUntil([&] { return world->BalloonShown(); }, 10s)) << "the balloon comes back";
    // Nothing is fetched until the user asks.
    EXPECT_TRUE(world->Requests().empty());
    EXPECT_TRUE(Exists(world->Install() + "/backup/OrloClient_1001/db/orlo.db"));
    EXPECT_FALSE(world->WaitTovik(0ms).exited);
}

TEST_F(Interactive, TrayClickShowsTheWindowReadyToUpgrade) {
    world->Build();
    StartInTray();
    OpenFromTray();
    world->Screenshot("interactive-ready");
    int x = 0, y = 0;
    EXPECT_TRUE(WaitUntil([&] { return !world->TrayIconCentre(x, y); }, 5s)) << "the icon leaves the tray";
    // The button downloads: a click fetches the package.
    ClickUpgrade();
    EXPECT_TRUE(WaitUntil([&] { return world->RequestCount(kPackageGet) == 1; }, 10s));
}

// With a matching package on disk the window offers "安装" and the click runs the installer
// with its own window, without any download.
TEST_F(Interactive, PackageOnDiskInstallsWithoutDownload) {
    world->Build({"--predownload"});
    StartInTray();
    OpenFromTray();
    world->Screenshot("interactive-ready-to-install");
    ClickUpgrade();
    ASSERT_TRUE(world->WaitWindow(kInstallerTitle, true, 20s)) << world->Log();
    world->Screenshot("interactive-installing");
    ASSERT_TRUE(LogHas("升级完成")) << world->Log();
    std::this_thread::sleep_for(500ms);
    world->Screenshot("interactive-finished");
    EXPECT_EQ(0, world->RequestCount(kPackageGet));
    // The report is sent after the log line.
    EXPECT_TRUE(WaitUntil([&] { return world->RequestCount(kReportGet) >= 1; }, 10s));
    EXPECT_EQ(1, world->RequestCount(kReportGet));
    EXPECT_EQ("2.0.0.1", world->InstalledVersion());
    std::string runs = ReadFile(world->Install() + "/update/installer-runs.txt");
    EXPECT_EQ(1, Count(runs, "run "));
    EXPECT_EQ(1, Count(runs, "silent=0 args=\n")) << runs;
}

// A package the system cannot start is a failed run: "安装取消" and the button "安装" again.
TEST_F(Interactive, InstallerThatCannotStartIsAFailedRun) {
    world->Build({"--predownload", "--not-a-program"});
    StartInTray();
    OpenFromTray();
    ClickUpgrade();
    const char* sequence = "安装之前tovik.exe自动关闭进程";
    ASSERT_TRUE(LogHas(sequence)) << world->Log();
    std::this_thread::sleep_for(1s);
    world->Screenshot("interactive-installation-failed");
    // The button offers the installation again: a second click runs the sequence again.
    EXPECT_TRUE(ClickUntil(
        *world, window, kUpgradeX, kUpgradeY, [&] { return Count(world->Log(), sequence) >= 2; }, 30s))
        << world->Log();
    EXPECT_EQ(0, Count(world->Log(), "升级完成"));
    EXPECT_EQ(0, world->RequestCount(kPackageGet));
    EXPECT_EQ("1.0.0.1", world->InstalledVersion());
}

TEST_F(Interactive, UpgradeDownloadsWithProgressAndInstalls) {
    world->Build();
    world->StartDisplay();
    world->StartService();
    world->StartProduct();
    world->SetPackageMode("slow");
    world->StartTovik();
    ASSERT_TRUE(world->WaitTrayIcon(trayX, trayY, 20s)) << world->Diagnosis();
    OpenFromTray();
    ClickUpgrade();
    ASSERT_TRUE(WaitUntil([&] { return world->RequestCount(kPackageGet) == 1; }, 10s));
    std::this_thread::sleep_for(1500ms);
    world->Screenshot("interactive-downloading");
    ASSERT_TRUE(world->WaitWindow(kInstallerTitle, true, 60s)) << world->Log();
    world->Screenshot("interactive-installer-window");
    ASSERT_TRUE(LogHas("升级完成")) << world->Log();
    std::this_thread::sleep_for(500ms);
    world->Screenshot("interactive-upgrade-finished");
    EXPECT_EQ("2.0.0.1", world->InstalledVersion());
    // The report is sent after the log line.
    EXPECT_TRUE(WaitUntil([&] { return world->RequestCount(kReportGet) >= 1; }, 10s));
    EXPECT_EQ(1, world->RequestCount(kReportGet));
    // Before the installer the product was stopped; an interactive run leaves restarting it to
    // the installer.
    EXPECT_FALSE(world->ServiceRunning());
    EXPECT_TRUE(world->ProcessesNamed("orlo_manager.exe").empty());
    EXPECT_FALSE(world->WaitTovik(0ms).exited) << "the window stays until the user closes it";
}

struct FailedDownload {
    const char* name;
    const char* packageMode;
    bool updateFolder;
    const char* status;
};

// Rows print as their names in test listings.
void PrintTo(const FailedDownload& row, std::ostream* out) {
    *out << row.name;
}

class DownloadFailure : public UpdaterTableTest<FailedDownload> {};

TEST_P(DownloadFailure, ShowsWhyAndOffersTheButtonAgain) {
    const FailedDownload& row = GetParam();
    if (row.updateFolder)
        world->Build();
    else
        world->Build({"--no-update-folder"});
    world->StartDisplay();
    world->StartService();
    world->SetPackageMode(row.packageMode);
    world->StartTovik();
    int x = 0, y = 0;
    ASSERT_TRUE(world->WaitTrayIcon(x, y, 20s)) << world->Diagnosis();
    world->ClickAt(x, y);
    ASSERT_TRUE(world->WaitWindow(kWindowTitle, true, 10s));
    std::string window = world->VisibleWindows(kWindowTitle).front();
    std::this_thread::sleep_for(500ms);

    world->ClickDialogUnits(window, kUpgradeX, kUpgradeY);
    ASSERT_TRUE(WaitUntil([&] { return Count(world->Log(), row.status) == 1; }, 30s)) << world->Log();
    EXPECT_NE(std::string::npos, world->Log().find(std::string("ERROR:TovikDlg(")));
    EXPECT_TRUE(WaitUntil([&] { return world->RequestCount(kReportGet) == 1; }, 10s));
    std::this_thread::sleep_for(500ms);
    world->Screenshot(std::string("interactive-failure-") + row.name);

    // The button is enabled again and still downloads.
    EXPECT_TRUE(ClickUntil(
        *world, window, kUpgradeX, kUpgradeY, [&] { return Count(world->Log(), row.status) == 2; }, 30s))
        << world->Log();
    EXPECT_FALSE(world->WaitTovik(0ms).exited);
    EXPECT_EQ("1.0.0.1", world->InstalledVersion());
}

INSTANTIATE_TEST_SUITE_P(Interactive, DownloadFailure,
                         testing::Values(FailedDownload{"NotFound", "404", true,
                                                        "安装包下载不完整,新重新下载"},
                                         FailedDownload{"NoLength", "nolength", true, "请检查网络链接"},
                                         FailedDownload{"NoUpdateFolder", "ok", false, "请检查网络链接"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Interactive, CloseQuestionCancelReturnsToTrayAndOkDeletesAPartialPackage) {
    world->Build();
    StartInTray();
    OpenFromTray();
    ClickExit();
    ASSERT_TRUE(world->WaitWindow(kQuestionTitle, true, 10s));
    world->Screenshot("interactive-close-question");
    world->Key(world->VisibleWindows(kQuestionTitle).front(), "Escape");
    ASSERT_TRUE(world->WaitWindow(kQuestionTitle, false, 10s));
    EXPECT_TRUE(world->WaitWindow(kWindowTitle, false, 5s)) << "Cancel hides the window";
    EXPECT_TRUE(world->WaitTrayIcon(trayX, trayY, 5s)) << "and puts the icon back" << world->Diagnosis();
    EXPECT_FALSE(world->WaitTovik(0ms).exited);
    EXPECT_TRUE(WaitUntil([&] { return world->BalloonShown(); }, 11s)) << "the balloon returns within 10 s";

    // A download that stalls leaves a partial package; OK deletes it and ends the program.
    world->SetPackageMode("stall");
    OpenFromTray();
    ClickUpgrade();
    std::string package = world->Install() + "/update/orlo.exe";
    bool started = WaitUntil([&] { return world->RequestCount(kPackageGet) == 1 && Exists(package); }, 10s);
    world->Screenshot("interactive-stalled-download");
    ASSERT_TRUE(started);
    std::this_thread::sleep_for(1500ms);
    ClickExit();
    ASSERT_TRUE(world->WaitWindow(kQuestionTitle, true, 10s));
    world->Key(world->VisibleWindows(kQuestionTitle).front(), "Return");
    Exit end = world->WaitTovik(15s);
    ASSERT_TRUE(end.exited) << world->Diagnosis();
    EXPECT_FALSE(end.signalled) << "signal " << end.code;
    EXPECT_EQ(0, end.code);
    EXPECT_FALSE(Exists(package));
}

// Esc ends the program at once, also while a download runs: its hooks must not reach the
// ended window.
TEST_F(Interactive, EscEndsTheProgramDuringADownload) {
    world->Build();
    world->StartDisplay();
    world->StartService();
    world->SetPackageMode("slow");
    world->StartTovik();
    ASSERT_TRUE(world->WaitTrayIcon(trayX, trayY, 20s)) << world->Diagnosis();
    OpenFromTray();
    ClickUpgrade();
    ASSERT_TRUE(WaitUntil([&] { return world->RequestCount(kPackageGet) == 1; }, 10s));
    // The button that had the focus is disabled now; the user clicks into the window first.
    world->ClickDialogUnits(window, 100, 120);
    world->Key(window, "Escape");
    Exit end = world->WaitTovik(15s);
    ASSERT_TRUE(end.exited) << world->Diagnosis();
    EXPECT_FALSE(end.signalled) << "signal " << end.code;
    EXPECT_EQ(0, end.code);
    EXPECT_FALSE(world->WindowShown(kQuestionTitle)) << "Esc asks nothing";
}

// The tray menu's "关闭" ends the program without a question, also while a download runs
// (whose hooks then find the window gone).
TEST_F(Interactive, TrayMenuCloseEndsTheProgramDuringADownload) {
    world->Build();
    world->StartDisplay();
    world->StartService();
    world->SetPackageMode("slow");
    world->StartTovik();
    ASSERT_TRUE(world->WaitTrayIcon(trayX, trayY, 20s)) << world->Diagnosis();
    OpenFromTray();
    ClickUpgrade();
    ASSERT_TRUE(WaitUntil([&] { return world->RequestCount(kPackageGet) == 1; }, 10s));
    ClickExit();
    ASSERT_TRUE(world->WaitWindow(kQuestionTitle, true, 10s));
    world->Key(world->VisibleWindows(kQuestionTitle).front(), "Escape");
    ASSERT_TRUE(world->WaitTrayIcon(trayX, trayY, 5s)) << world->Diagnosis();

    world->ClickAt(trayX, trayY, 3);
    std::this_thread::sleep_for(800ms);
    world->Screenshot("interactive-tray-menu");
    world->Run({"xdotool", "key", "Down", "Return"});
    Exit end = world->WaitTovik(15s);
    ASSERT_TRUE(end.exited) << world->Diagnosis();
    EXPECT_FALSE(end.signalled) << "signal " << end.code;
    EXPECT_EQ(0, end.code);
    EXPECT_FALSE(world->WindowShown(kQuestionTitle));
    EXPECT_EQ(0, Count(world->Log(), "请检查网络链接")) << "the ended download reports to nobody";
}

}  // namespace
}  // namespace e2e
