// The interactive mode: the updater waits in the tray; a user opens it, upgrades, meets the
// failures, answers the close question and presses Esc. Driven with real clicks and keys;
// pictures of every state are kept in the build tree's screenshots folder.
#include <filesystem>
#include <fstream>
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
    // The same with the product's programs running, as the updater meets them on a user's machine.
    void StartWithProductInTray() {
        world->StartDisplay();
        world->StartService();
        world->StartProduct();
        world->StartTovik();
        ASSERT_TRUE(world->WaitTrayIcon(trayX, trayY, 20s)) << world->Diagnosis();
    }
    // A click on the tray icon opens the window. The icon is looked up until it is found: one
    // look through the X tools may miss it on a loaded display.
    void OpenFromTray() { ASSERT_TRUE(OpenWindowFromTray(*world, window, 5s)); }
    void ClickUpgrade() { world->ClickDialogUnits(window, kUpgradeX, kUpgradeY); }
    // Opens the tray icon's menu and takes its item `index` (0 "关闭", 1 "显示升级窗口").
    void TrayMenu(int index) {
        ASSERT_TRUE(world->WaitTrayIcon(trayX, trayY, 5s)) << world->Diagnosis();
        world->ClickAt(trayX, trayY, 3);
        std::this_thread::sleep_for(800ms);
        std::vector<std::string> keys = {"xdotool", "key"};
        for (int i = 0; i <= index; ++i) keys.push_back("Down");
        keys.push_back("Return");
        world->Run(keys);
    }
    // The close question, answered with Return (OK) or Escape (Cancel).
    void AnswerCloseQuestion(const char* key) {
        ClickExit();
        ASSERT_TRUE(world->WaitWindow(kQuestionTitle, true, 10s));
        world->KeyTo(world->VisibleWindows(kQuestionTitle).front(), key);
    }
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
    ASSERT_TRUE(WaitUntil([&] { return world->BalloonShown(); }, 3s)) << world->Diagnosis();
    world->Screenshot("interactive-tray-balloon");
    ASSERT_TRUE(WaitUntil([&] { return !world->BalloonShown(); }, 8s)) << world->Diagnosis();
    EXPECT_TRUE(WaitUntil([&] { return world->BalloonShown(); }, 10s))
        << "the balloon comes back" << world->Diagnosis();
    // Nothing is fetched until the user asks.
    EXPECT_TRUE(world->Requests().empty());
    EXPECT_TRUE(Exists(world->Install() + "/backup/OrloClient_1001/db/orlo.db"));
    EXPECT_FALSE(world->WaitTovik(0ms).exited);
}

TEST_F(Interactive, TrayClickShowsTheWindowReadyToUpgrade) {
    world->Build();
    StartInTray();
    OpenFromTray();
    EXPECT_TRUE(WaitState(*world, kReadyToDownload));
    EXPECT_EQ("", ReadLook(*world).status) << "the status line is empty at first";
    world->Screenshot("interactive-ready");
    int x = 0, y = 0;
    EXPECT_TRUE(WaitUntil([&] { return !world->TrayIconCentre(x, y); }, 5s)) << "the icon leaves the tray";
    // The button downloads: a click fetches the package.
    ClickUpgrade();
    EXPECT_TRUE(WaitUntil([&] { return world->RequestCount(kPackageGet) == 1; }, 10s));
}

// The tray menu's "显示升级窗口" opens the window as a click on the icon does.
TEST_F(Interactive, TrayMenuShowsTheWindow) {
    world->Build();
    StartInTray();
    TrayMenu(1);
    ASSERT_TRUE(world->WaitWindow(kWindowTitle, true, 10s)) << world->Diagnosis();
    EXPECT_TRUE(WaitState(*world, kReadyToDownload));
    int x = 0, y = 0;
    EXPECT_TRUE(WaitUntil([&] { return !world->TrayIconCentre(x, y); }, 5s)) << "the icon leaves the tray";
}

// A notification area that restarts (a desktop's panel does) gets the updater's icon back.
TEST_F(Interactive, IconReturnsWhenTheNotificationAreaRestarts) {
    world->Build();
    StartInTray();
    world->RestartTray();
    EXPECT_TRUE(world->WaitTrayIcon(trayX, trayY, 20s))
        << "no icon in the new notification area" << world->Diagnosis();
    OpenFromTray();
    EXPECT_TRUE(WaitState(*world, kReadyToDownload));
}

// With a matching package on disk the window offers "安装" and the click runs the installer
// with its own window, without any download.
TEST_F(Interactive, PackageOnDiskInstallsWithoutDownload) {
    world->Build({"--predownload"});
    StartInTray();
    OpenFromTray();
    EXPECT_TRUE(WaitState(*world, kReadyToInstall));
    world->Screenshot("interactive-ready-to-install");
    ClickUpgrade();
    ASSERT_TRUE(world->WaitWindow(kInstallerTitle, true, 20s)) << world->Log();
    EXPECT_TRUE(WaitState(*world, kInstalling));
    world->Screenshot("interactive-installing");
    ASSERT_TRUE(LogHas("升级完成")) << world->Log();
    EXPECT_TRUE(WaitState(*world, kFinished));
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
    EXPECT_TRUE(WaitState(*world, kInstallFailed));
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(Shows(ReadLook(*world), kInstallFailed)) << "and stays so: " << Describe(ReadLook(*world));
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
    ASSERT_TRUE(WaitState(*world, kDownloading));
    // The percentage tells the bar's position, and both move on.
    Look look;
    EXPECT_TRUE(WaitUntil(
        [&] {
            look = ReadLook(*world);
            return look.progressShown && look.position > 0 &&
                   look.percent == std::to_string(look.position) + "%";
        },
        20s))
        << Describe(look);
    world->Screenshot("interactive-downloading");
    ASSERT_TRUE(world->WaitWindow(kInstallerTitle, true, 60s)) << world->Log();
    EXPECT_TRUE(WaitState(*world, kInstalling));
    world->Screenshot("interactive-installer-window");
    ASSERT_TRUE(LogHas("升级完成")) << world->Log();
    EXPECT_TRUE(WaitState(*world, kFinished));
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

// The whole road with the installation under a folder with a space and Chinese characters.
TEST_F(Interactive, WholeRoadUnderAChineseFolder) {
    world->Build({"--folder", "Orlo 客户端"});
    ASSERT_NO_FATAL_FAILURE(StartWithProductInTray());
    OpenFromTray();
    ASSERT_TRUE(WaitState(*world, kReadyToDownload));
    ClickUpgrade();
    ASSERT_TRUE(world->WaitWindow(kInstallerTitle, true, 60s)) << world->Log();
    EXPECT_TRUE(WaitState(*world, kInstalling));
    EXPECT_TRUE(WaitState(*world, kFinished, 60s)) << world->Log();
    EXPECT_EQ("2.0.0.1", world->InstalledVersion());
    EXPECT_TRUE(Exists(world->Install() + "/backup/OrloClient_1001/db/orlo.db"));
    EXPECT_TRUE(WaitUntil([&] { return world->RequestCount(kReportGet) == 1; }, 10s));
    EXPECT_EQ(1, world->RequestCount(kPackageGet));
}

struct FailedDownload {
    const char* name;
    const char* packageMode;
    bool updateFolder;
    const char* status;
    State state;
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
    std::string window;
    ASSERT_TRUE(OpenWindowFromTray(*world, window));

    world->ClickDialogUnits(window, kUpgradeX, kUpgradeY);
    ASSERT_TRUE(WaitUntil([&] { return Count(world->Log(), row.status) == 1; }, 30s)) << world->Log();
    EXPECT_TRUE(WaitState(*world, row.state));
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

INSTANTIATE_TEST_SUITE_P(
    Interactive, DownloadFailure,
    testing::Values(FailedDownload{"NotFound", "404", true, "安装包下载不完整,新重新下载", kDigestWrong},
                    FailedDownload{"NoLength", "nolength", true, "请检查网络链接", kDownloadNotComplete},
                    FailedDownload{"NoUpdateFolder", "ok", false, "请检查网络链接", kDownloadNotComplete}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Interactive, CloseQuestionCancelReturnsToTrayAndOkDeletesAPartialPackage) {
    world->Build();
    StartInTray();
    OpenFromTray();
    ClickExit();
    ASSERT_TRUE(world->WaitWindow(kQuestionTitle, true, 10s));
    world->Screenshot("interactive-close-question");
    world->KeyTo(world->VisibleWindows(kQuestionTitle).front(), "Escape");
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
    world->KeyTo(world->VisibleWindows(kQuestionTitle).front(), "Return");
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
    world->KeyTo(window, "Escape");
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
    world->KeyTo(world->VisibleWindows(kQuestionTitle).front(), "Escape");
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

// With the package on disk and the product running: "安装" checks the package at install
// time. A package broken since the window offered it stops the road after the product was
// stopped; one whose installer fails offers "安装" again.
struct InstallRoad {
    const char* name;
    const char* behaviour;
    bool breakPackage;  // the package on disk is damaged after the window opened
    State state;
    const char* logged;
};

void PrintTo(const InstallRoad& row, std::ostream* out) {
    *out << row.name;
}

class InstallFailure : public UpdaterTableTest<InstallRoad> {};

TEST_P(InstallFailure, ShowsItsStateAndLeavesTheProductStopped) {
    const InstallRoad& row = GetParam();
    world->Build({"--predownload", "--behaviour", row.behaviour});
    world->StartDisplay();
    world->StartService();
    world->StartProduct();
    world->StartTovik();
    std::string window;
    ASSERT_TRUE(OpenWindowFromTray(*world, window));
    ASSERT_TRUE(WaitState(*world, kReadyToInstall));
    if (row.breakPackage) std::ofstream(world->Install() + "/update/orlo.exe", std::ios::app) << "damage";

    world->ClickDialogUnits(window, kUpgradeX, kUpgradeY);
    ASSERT_TRUE(WaitUntil([&] { return Count(world->Log(), row.logged) == 1; }, 60s)) << world->Log();
    EXPECT_TRUE(WaitState(*world, row.state));
    world->Screenshot(std::string("interactive-install-") + row.name);
    EXPECT_FALSE(world->ServiceRunning());
    EXPECT_EQ(0, Count(world->Log(), "升级完成"));
    for (const char* program : {"orlo_manager.exe", "zuro_dovuzavez.exe", "orlo_client.exe"})
        EXPECT_TRUE(world->ProcessesNamed(program).empty()) << program << " stays closed";
    EXPECT_EQ("1.0.0.1", world->InstalledVersion());
    EXPECT_EQ(0, world->RequestCount(kPackageGet));
    EXPECT_FALSE(world->WaitTovik(0ms).exited);
}

INSTANTIATE_TEST_SUITE_P(
    Interactive, InstallFailure,
    testing::Values(InstallRoad{"PackageBroken", "ok", true, kPackageBroken, "安装包损坏"},
                    InstallRoad{"InstallerFails", "fail", false, kInstallFailed, "安装失败"}),
    [](const auto& info) { return std::string(info.param.name); });

// A complete download whose digest differs leaves the package on disk; OK on the close question
// keeps it (only a download that ended short is deleted).
TEST_F(Interactive, CloseQuestionOkAfterACompleteDownloadKeepsThePackage) {
    world->Build({"--hash", "0123456789abcdef0123456789abcdef"});
    StartInTray();
    OpenFromTray();
    ClickUpgrade();
    ASSERT_TRUE(WaitState(*world, kDigestWrong)) << world->Log();
    std::string package = world->Install() + "/update/orlo.exe";
    ASSERT_EQ(ReadFile(world->Dir() + "/package/veltro.exe"), ReadFile(package));
    AnswerCloseQuestion("Return");
    Exit end = world->WaitTovik(15s);
    ASSERT_TRUE(end.exited) << world->Diagnosis();
    EXPECT_EQ(0, end.code);
    EXPECT_EQ(ReadFile(world->Dir() + "/package/veltro.exe"), ReadFile(package)) << "the package stays";
}

// The window's end while a report waits for an answer that never comes: the icon goes at once and
// the program ends within 5 s, however the window ends.
struct WindowEnd {
    const char* name;
    int way;  // 0 Esc, 1 OK on the close question, 2 the tray menu's "关闭"
};

void PrintTo(const WindowEnd& row, std::ostream* out) {
    *out << row.name;
}

class StalledReport : public UpdaterTableTest<WindowEnd> {};

TEST_P(StalledReport, WindowEndEndsTheProgramWithinFiveSeconds) {
    const WindowEnd& row = GetParam();
    world->Build();
    world->StartDisplay();
    world->StartService();
    world->SetPackageMode("404");
    world->SetReportMode("stall");
    world->StartTovik();
    std::string window;
    ASSERT_TRUE(OpenWindowFromTray(*world, window));
    int x = 0, y = 0;
    world->ClickDialogUnits(window, kUpgradeX, kUpgradeY);
    // The download's failure is shown and its report waits for its answer.
    ASSERT_TRUE(WaitUntil([&] { return world->RequestCount(kReportGet) == 1; }, 20s)) << world->Log();
    ASSERT_TRUE(WaitState(*world, kDigestWrong));

    auto asked = Clock::now();
    if (row.way == 0) {
        world->ClickDialogUnits(window, 100, 120);
        world->KeyTo(window, "Escape");
        asked = Clock::now();
    } else {
        world->ClickDialogUnits(window, kExitX, kExitY);
        ASSERT_TRUE(world->WaitWindow(kQuestionTitle, true, 10s));
        std::string question = world->VisibleWindows(kQuestionTitle).front();
        if (row.way == 2) {
            world->KeyTo(question, "Escape");
            ASSERT_TRUE(world->WaitTrayIcon(x, y, 5s)) << world->Diagnosis();
            world->ClickAt(x, y, 3);
            std::this_thread::sleep_for(800ms);
            world->Run({"xdotool", "key", "Down", "Return"});
        } else {
            world->KeyTo(question, "Return");
        }
        asked = Clock::now();
    }
    EXPECT_TRUE(WaitUntil([&] { return !world->TrayIconCentre(x, y); }, 1s)) << "the icon goes at once";
    Exit end =
        world->WaitTovik(std::chrono::duration_cast<std::chrono::milliseconds>(asked + 5s - Clock::now()));
    ASSERT_TRUE(end.exited) << "still running 5 s after the window's end" << world->Diagnosis();
    EXPECT_FALSE(end.signalled) << "signal " << end.code;
    EXPECT_EQ(0, end.code);
}

INSTANTIATE_TEST_SUITE_P(Interactive, StalledReport,
                         testing::Values(WindowEnd{"Esc", 0}, WindowEnd{"CloseQuestionOk", 1},
                                         WindowEnd{"TrayMenuClose", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// The window, reopened from the tray while the package downloads, offers "升级" again; a click
// while the finished package is being checked and installed (closing a program that does not
// close takes 5 s) must not start a second download over it.
TEST_F(Interactive, ClickWhileThePackageIsHandedOnDoesNotDownloadAgain) {
    world->Build();
    std::ofstream(world->Install() + "/bin/orlo_client.behaviour") << "ignore-close\n";
    world->StartDisplay();
    world->StartService();
    world->StartProduct();
    // Ten pieces, whatever the build makes the package weigh: long enough to reopen the window
    // while they arrive, short enough to be over well within the wait for the hand-off.
    uintmax_t size = fs::file_size(world->Dir() + "/package/veltro.exe");
    world->SetPackageMode("slow&piece=" + std::to_string((size + 9) / 10) + "&delay=800");
    world->StartTovik();
    ASSERT_TRUE(world->WaitTrayIcon(trayX, trayY, 20s)) << world->Diagnosis();
    OpenFromTray();
    ClickUpgrade();
    ASSERT_TRUE(WaitUntil([&] { return world->RequestCount(kPackageGet) == 1; }, 10s));
    AnswerCloseQuestion("Escape");
    ASSERT_TRUE(world->WaitWindow(kWindowTitle, false, 5s));
    OpenFromTray();
    ASSERT_TRUE(WaitState(*world, kReadyToDownload)) << "reopened while downloading";

    // The download is done and the sequence closes the programs: the hand-off.
    ASSERT_TRUE(LogHas("安装之前tovik.exe自动关闭进程")) << world->Log();
    ClickUpgrade();
    std::this_thread::sleep_for(2s);
    EXPECT_FALSE(ReadLook(*world).enabled) << "the click is refused: " << Describe(ReadLook(*world));
    ASSERT_TRUE(LogHas("升级完成")) << world->Log();
    EXPECT_TRUE(WaitState(*world, kFinished));
    EXPECT_EQ(1, world->RequestCount(kPackageGet)) << "no second download";
    EXPECT_EQ(0, Count(world->Log(), "安装包损坏"));
    EXPECT_EQ("2.0.0.1", world->InstalledVersion());
    EXPECT_EQ(ReadFile(world->Dir() + "/package/veltro.exe"),
              ReadFile(world->Install() + "/update/orlo.exe"));
}

// A click on "安装" while the finished download's hand-off closes programs that ignore the
// request (5 s each): the window answers at once with the installation under way, and the one
// installation goes on.
TEST_F(Interactive, ClickDuringTheHandOffIsAnsweredAtOnce) {
    world->Build();
    for (const char* program : {"orlo_manager", "zuro_dovuzavez", "orlo_client"})
        std::ofstream(world->Install() + "/bin/" + program + ".behaviour") << "ignore-close\n";
    ASSERT_NO_FATAL_FAILURE(StartWithProductInTray());
    OpenFromTray();
    ClickUpgrade();
    ASSERT_TRUE(LogHas("安装之前tovik.exe自动关闭进程")) << world->Log();
    // Back to the tray and open again: the package on disk checks out, so "安装" is offered.
    AnswerCloseQuestion("Escape");
    ASSERT_TRUE(world->WaitWindow(kWindowTitle, false, 5s));
    OpenFromTray();
    ASSERT_TRUE(WaitState(*world, kReadyToInstall, 5s));

    Box box = world->Geometry(window);
    world->Run({"xdotool", "mousemove", std::to_string(box.x + kUpgradeX * 6 / 4),
                std::to_string(box.y + kUpgradeY * 13 / 8)});
    std::this_thread::sleep_for(150ms);
    world->Run({"xdotool", "click", "1"});
    // The window's thread carries out the click, and what it shows then is published for other
    // programs to read: a read that ends within a second of the click and shows the answer proves
    // it, since the hand-off still gives each program 5 s. (A bound of 100 ms measured the
    // machine instead: 170 ms beside a CPU-stress neighbour.)
    auto clicked = Clock::now();
    Look look;
    auto seen = clicked;
    bool answered = WaitUntil(
        [&] {
            look = ReadLook(*world);
            seen = Clock::now();
            return Shows(look, kInstalling);
        },
        20s, 1ms);
    auto answer = std::chrono::duration_cast<std::chrono::milliseconds>(seen - clicked);
    ASSERT_TRUE(answered) << Describe(look) << world->Diagnosis();
    EXPECT_LT(answer.count(), 1000) << "the window answered the click after " << answer.count() << " ms";
    EXPECT_EQ(0, Count(world->Log(), "正在安装……")) << "the hand-off was over before the answer";

    // The hand-off gives each of the three programs its 5 s before it ends it; only then does
    // the installation start, and the wait for its end begins there.
    ASSERT_TRUE(WaitUntil([&] { return Count(world->Log(), "正在安装……") >= 1; }, 3 * 5s + 20s))
        << world->Log();
    ASSERT_TRUE(LogHas("升级完成")) << world->Log();
    EXPECT_TRUE(WaitState(*world, kFinished));
    EXPECT_EQ(1, Count(world->Log(), "安装之前tovik.exe自动关闭进程"))
        << "the click started no second sequence";
    EXPECT_EQ(1, Count(ReadFile(world->Install() + "/update/installer-runs.txt"), "run "));
    EXPECT_EQ("2.0.0.1", world->InstalledVersion());
}

// Without room for a whole backup the update does not touch the product, and the window says so.
TEST_F(Interactive, BackupThatCannotBeWholeOffersNoUpdate) {
    world->Build();
    std::string backup = world->Install() + "/backup";
    fs::create_directories(backup);
    ASSERT_EQ(0, world->Run({"mount", "-t", "tmpfs", "-o", "size=256k", "tmpfs", backup}));
    ASSERT_NO_FATAL_FAILURE(StartWithProductInTray());
    OpenFromTray();
    Look look;
    EXPECT_TRUE(WaitUntil(
        [&] {
            look = ReadLook(*world);
            return look.shown && look.status == "无法备份当前版本,升级已取消" && look.button == "升级" &&
                   !look.enabled;
        },
        10s))
        << Describe(look);
    world->Screenshot("interactive-no-backup");
    EXPECT_EQ(1, world->RequestCount(kReportGet));
    EXPECT_TRUE(world->ServiceRunning());
    EXPECT_TRUE(fs::is_empty(backup)) << "no part of a backup is left";
    world->Run({"umount", backup});
}

// The installer's thread cannot be made (the process may map no further memory for its stack):
// the run fails at once and the window keeps "安装取消" with "安装" offered again.
TEST_F(Interactive, InstallerThreadThatCannotStartKeepsItsFailure) {
    world->Build({"--predownload"});
    world->StartDisplay();
    world->StartService();
    pid_t tovik = world->StartTovik();
    ASSERT_TRUE(world->WaitTrayIcon(trayX, trayY, 20s)) << world->Diagnosis();
    OpenFromTray();
    ASSERT_TRUE(WaitState(*world, kReadyToInstall));
    std::string status = ReadFile("/proc/" + std::to_string(tovik) + "/status");
    size_t at = status.find("VmSize:");
    ASSERT_NE(std::string::npos, at);
    long long kib = std::atoll(status.c_str() + at + 7);
    // Room for a few allocations, none for a thread's stack of several megabytes.
    std::string limit = std::to_string((kib + 2048) * 1024);
    ASSERT_EQ(0, world->Run({"prlimit", "--pid", std::to_string(tovik), "--as=" + limit + ":" + limit}));
    ClickUpgrade();
    EXPECT_TRUE(WaitState(*world, kInstallFailed));
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(Shows(ReadLook(*world), kInstallFailed)) << "and stays so: " << Describe(ReadLook(*world));
    world->Run({"prlimit", "--pid", std::to_string(tovik), "--as=unlimited:unlimited"});
    EXPECT_FALSE(Exists(world->Install() + "/update/installer-runs.txt")) << "no installer ran";
}

// A download that stops coming gives up after 60 s without a byte: the download is not
// complete, and the window says so and offers the button again.
TEST_F(Interactive, StalledDownloadEndsAsNotComplete) {
    world->Build();
    StartInTray();
    world->SetPackageMode("stall");
    OpenFromTray();
    ClickUpgrade();
    ASSERT_TRUE(WaitState(*world, kDownloading));
    auto started = Clock::now();
    EXPECT_TRUE(WaitState(*world, kDownloadNotComplete, 90s)) << world->Log();
    EXPECT_GE(Clock::now() - started, 55s);
    EXPECT_TRUE(WaitUntil([&] { return world->RequestCount(kReportGet) == 1; }, 10s));
    EXPECT_TRUE(LogHas("请检查网络链接"));
}

}  // namespace
}  // namespace e2e
