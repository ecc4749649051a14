// The silent mode ("mode": "force"): the whole update without a window, its good road and
// its bad roads, read back from the log, the files, the process list and the service's record.
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>

#include "Fixture.h"
#include "SilentLog.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

struct SilentRoad {
    const char* name;
    const char* behaviour;  // of the package (testbed/product/installer)
    bool wrongDigest;       // the manifest's digest never matches the package
    int downloads;          // package requests
    int installerRuns;
    bool restore;  // the backup is copied back
    const char* finalVersion;
    int limitSeconds;
    // Where the update gives up: the end record's text after "升级已放弃:"; null on a road
    // that does not give up.
    const char* givenUp;
    std::vector<std::string> extra = {};  // further options of the world
    const char* packageMode = "ok";       // how the service serves the package
};

// Rows print as their names in test listings.
void PrintTo(const SilentRoad& row, std::ostream* out) {
    *out << row.name;
}

class SilentUpdate : public UpdaterTableTest<SilentRoad> {};

TEST_P(SilentUpdate, RunsToItsEnd) {
    const SilentRoad& road = GetParam();
    std::vector<std::string> options = {"--mode", "force", "--behaviour", road.behaviour};
    options.insert(options.end(), road.extra.begin(), road.extra.end());
    if (road.wrongDigest) options.insert(options.end(), {"--hash", "0123456789abcdef0123456789abcdef"});
    world->Build(options);
    world->StartDisplay();
    world->StartService();
    world->SetPackageMode(road.packageMode);
    world->StartProduct();
    auto before = world->ProcessesNamed("orlo_manager.exe");
    ASSERT_EQ(1u, before.size());

    world->StartTovik();
    Exit end = world->WaitTovik(std::chrono::seconds(road.limitSeconds));
    std::string log = world->Log();
    ASSERT_TRUE(end.exited) << log;
    EXPECT_FALSE(end.signalled) << "signal " << end.code << "\n" << log;
    EXPECT_EQ(0, end.code);

    EXPECT_EQ(road.downloads, world->RequestCount(kPackageGet));
    EXPECT_EQ(1, world->RequestCount(kReportGet)) << "one report at the end";
    auto runs = InstallerRuns(*world);
    EXPECT_EQ(static_cast<size_t>(road.installerRuns), runs.size());
    for (const auto& run : runs) EXPECT_NE(std::string::npos, run.find("silent=1 args=/S")) << run;
    EXPECT_EQ(road.finalVersion, world->InstalledVersion());

    // The backup of the installed version, made before anything else.
    std::string backup = world->Install() + "/backup/OrloClient_1001";
    for (const char* folder : {"config", "bin", "db", "license"})
        EXPECT_TRUE(fs::is_directory(backup + "/" + folder)) << folder;
    EXPECT_NE(std::string::npos, ReadFile(backup + "/config/version.sys").find("InnerVersion=1.0.0.1"));

    // A road that gives up says so in one ERROR record of the window's, before its report.
    auto givenUp = RecordsWith(log, "升级已放弃");
    if (road.givenUp == nullptr) {
        EXPECT_TRUE(givenUp.empty()) << log;
    } else {
        ASSERT_EQ(1u, givenUp.size()) << log;
        EXPECT_TRUE(IsWindowError(givenUp[0])) << givenUp[0];
        EXPECT_NE(std::string::npos, givenUp[0].find(std::string("升级已放弃:") + road.givenUp))
            << givenUp[0];
        ExpectInOrder(log, {"升级已放弃:", "上报情况:"});
    }

    EXPECT_EQ(road.restore ? 1 : 0, Count(log, "还原目录..."));
    if (road.restore) {
        EXPECT_EQ("contacts of version 1.0.0.1\n", ReadFile(world->Install() + "/db/orlo.db"));
    }
    if (std::string(road.behaviour) == "fail") {
        EXPECT_TRUE(Exists(world->Install() + "/bin/partial.tmp")) << "files the backup does not hold stay";
    }

    // Whatever the road, the product runs again: service, and the programs as the desktop user.
    EXPECT_TRUE(WaitUntil([&] { return world->ServiceRunning(); }, 10s)) << "the service runs again";
    for (const char* program : {"orlo_manager.exe", "zuro_dovuzavez.exe", "orlo_client.exe"}) {
        auto pids = world->ProcessesNamed(program);
        ASSERT_EQ(1u, pids.size()) << program;
        EXPECT_EQ(kDesktopUid, world->UidOf(pids[0])) << program;
    }
    if (road.installerRuns > 0) {
        EXPECT_NE(before, world->ProcessesNamed("orlo_manager.exe")) << "closed and started again";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Silent, SilentUpdate,
    testing::Values(
        SilentRoad{"GoodRoad", "ok", false, 1, 1, false, "2.0.0.1", 120, nullptr},
        SilentRoad{"GoodRoadUnderChineseFolder",
                   "ok",
                   false,
                   1,
                   1,
                   false,
                   "2.0.0.1",
                   120,
                   nullptr,
                   {"--folder", "Orlo 客户端"}},
        SilentRoad{
            "PackageAlreadyOnDisk", "ok", false, 0, 1, false, "2.0.0.1", 120, nullptr, {"--predownload"}},
        SilentRoad{"DownloadsCutShort",
                   "ok",
                   false,
                   4,
                   0,
                   false,
                   "1.0.0.1",
                   120,
                   "4次下载后安装包仍不完整",
                   {},
                   "cut"},
        SilentRoad{"DigestNeverMatches", "ok", true, 4, 0, false, "1.0.0.1", 120,
                   "4次下载后安装包校验仍不符"},
        SilentRoad{"InstallerFailsThreeTimes", "fail", false, 1, 3, true, "1.0.0.1", 180,
                   "安装3次均未成功,还原备份"},
        SilentRoad{"InstallerLeavesOldVersion", "oldversion", false, 1, 3, true, "1.0.0.1", 180,
                   "安装3次均未成功,还原备份"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdaterTest, SilentGoodRoadInOrder) {
    world->Build({"--mode", "force"});
    // A program planted where an unquoted "C:\Program Files\..." command line would find one.
    std::string planted = world->Dir() + "/root/drive_c/Program.exe";
    std::ofstream(planted) << "#!/bin/sh\necho \"$@\" > \"$0.ran\"\n";
    fs::permissions(planted, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    world->StartDisplay();
    world->StartService();
    world->StartProduct();
    world->StartTovik();
    ASSERT_TRUE(world->WaitTovik(120s).exited);
    std::string log = world->Log();
    ExpectInOrder(log, {"正在启动", "下载安装包中...", "下载安装包成功",
                        "安装之前tovik.exe自动关闭进程:orlo_service.exe,orlo_manager.exe,zuro_dovuzavez.exe,"
                        "orlo_client.exe",
                        "安装第1次", "正在安装……", "安装成功", "tovik.exe启动orlo_service.exe",
                        "orlo_service.exe启动成功", "上报情况:http://127.0.0.1:80/"});
    EXPECT_EQ(0, Count(log, "安装第2次"));
    EXPECT_TRUE(Exists(world->Install() + "/bin/release.txt"));
    EXPECT_FALSE(Exists(planted + ".ran")) << "the package path is quoted: " << ReadFile(planted + ".ran");
    // The package stays where the download put it, as the manifest's digest says.
    EXPECT_EQ(ReadFile(world->Dir() + "/package/veltro.exe"),
              ReadFile(world->Install() + "/update/orlo.exe"));
}

// A second start for the same installed version leaves its backup as it is.
TEST_F(UpdaterTest, SilentBackupIsMadeOncePerVersion) {
    world->Build({"--mode", "force", "--hash", "0123456789abcdef0123456789abcdef"});
    std::string backup = world->Install() + "/backup/OrloClient_1001";
    fs::create_directories(backup);
    world->StartDisplay();
    world->StartService();
    world->StartTovik();
    ASSERT_TRUE(world->WaitTovik(120s).exited);
    EXPECT_FALSE(Exists(backup + "/bin")) << "an existing backup folder is not filled again";
}

// A backup that cannot be made whole (its file system is too small for the programs) leaves the
// product as it is: no service stopped, no program closed, no installer run; an ERROR record,
// the report and the end. A copy cut short never passes for a backup, so a later run with room
// makes a whole one.
TEST_F(UpdaterTest, SilentBackupThatCannotBeWholeLeavesTheProductAlone) {
    world->Build({"--mode", "force", "--behaviour", "fail"});
    std::string backup = world->Install() + "/backup";
    fs::create_directories(backup);
    ASSERT_EQ(0, world->Run({"mount", "-t", "tmpfs", "-o", "size=256k", "tmpfs", backup}));
    world->StartDisplay();
    world->StartService();
    world->StartProduct();
    auto manager = world->ProcessesNamed("orlo_manager.exe");
    world->StartTovik();
    Exit end = world->WaitTovik(60s);
    std::string log = world->Log();
    ASSERT_TRUE(end.exited) << log;
    EXPECT_FALSE(end.signalled);
    EXPECT_EQ(0, end.code);
    EXPECT_NE(std::string::npos, log.find("ERROR:TovikDlg(")) << log;
    EXPECT_EQ(1, Count(log, "备份目录失败,不能升级")) << log;
    auto givenUp = RecordsWith(log, "升级已放弃");
    ASSERT_EQ(1u, givenUp.size()) << log;
    EXPECT_TRUE(IsWindowError(givenUp[0])) << givenUp[0];
    EXPECT_NE(std::string::npos, givenUp[0].find("升级已放弃:无法完整备份当前版本,产品未改动")) << givenUp[0];
    EXPECT_EQ(0, Count(log, "安装之前tovik.exe自动关闭进程")) << log;
    EXPECT_TRUE(InstallerRuns(*world).empty());
    EXPECT_EQ(0, world->RequestCount(kPackageGet));
    EXPECT_EQ(1, world->RequestCount(kReportGet));
    EXPECT_TRUE(world->ServiceRunning());
    EXPECT_EQ(manager, world->ProcessesNamed("orlo_manager.exe")) << "the programs were not closed";
    EXPECT_TRUE(fs::is_empty(backup)) << "no part of a backup is left";
    EXPECT_EQ("contacts of version 1.0.0.1\n", ReadFile(world->Install() + "/db/orlo.db"));

    // With room, the next start makes the whole backup.
    ASSERT_EQ(0, world->Run({"umount", backup}));
    world->StartTovik();
    ASSERT_TRUE(world->WaitTovik(180s).exited);
    EXPECT_EQ(ReadFile(world->Install() + "/license/license.txt"),
              ReadFile(backup + "/OrloClient_1001/license/license.txt"));
    EXPECT_TRUE(Exists(backup + "/OrloClient_1001/bin/orlo_manager.exe"));
}

// A package the system cannot start reports no outcome: the updater has made its run and waits
// for its watchdog, with the product stopped.
TEST_F(UpdaterTest, SilentInstallerThatCannotStartWaitsForTheWatchdog) {
    world->Build({"--mode", "force", "--predownload", "--not-a-program"});
    world->StartDisplay();
    world->StartService();
    world->StartProduct();
    world->StartTovik();
    ASSERT_TRUE(WaitUntil([&] { return Count(world->Log(), "安装第1次") == 1; }, 20s)) << world->Log();
    EXPECT_FALSE(world->WaitTovik(5s).exited);
    std::string log = world->Log();
    EXPECT_EQ(0, Count(log, "正在安装……")) << log;
    EXPECT_EQ(0, Count(log, "安装失败")) << log;
    EXPECT_EQ(0, Count(log, "安装第2次")) << log;
    EXPECT_FALSE(world->ServiceRunning());
    EXPECT_TRUE(world->ProcessesNamed("orlo_manager.exe").empty());
    EXPECT_TRUE(world->Requests().empty());
}

// The new version is in place but the service does not start: the updater says so, starts the
// programs all the same, reports and ends rather than waiting hidden for ever.
TEST_F(UpdaterTest, SilentServiceThatDoesNotStartAfterTheUpdate) {
    world->Build({"--mode", "force", "--behaviour", "slow"});
    world->StartDisplay();
    world->StartService();
    world->StartProduct();
    world->StartTovik();
    // The service program goes while the installer runs, so the service cannot be registered.
    ASSERT_TRUE(WaitUntil([&] { return Count(world->Log(), "正在安装……") == 1; }, 30s)) << world->Log();
    fs::remove(world->Install() + "/bin/orlo_service.exe");
    Exit end = world->WaitTovik(120s);
    std::string log = world->Log();
    ASSERT_TRUE(end.exited) << log;
    EXPECT_EQ(0, end.code);
    EXPECT_EQ("2.0.0.1", world->InstalledVersion());
    EXPECT_EQ(1, Count(log, "orlo_service.exe启动失败")) << log;
    EXPECT_EQ(0, Count(log, "orlo_service.exe启动成功")) << log;
    EXPECT_FALSE(world->ServiceRunning());
    EXPECT_EQ(1u, world->ProcessesNamed("orlo_manager.exe").size());
    EXPECT_EQ(1, world->RequestCount(kReportGet));
}

// Three failed runs that changed the installed version: there is no backup folder of the version
// installed now, so nothing is restored, the failed installation's files stay, and the product
// is started again.
TEST_F(UpdaterTest, SilentRestoreWithoutABackupFolderRestoresNothing) {
    world->Build({"--mode", "force", "--behaviour", "fail-newversion"});
    world->StartDisplay();
    world->StartService();
    world->StartProduct();
    world->StartTovik();
    Exit end = world->WaitTovik(120s);
    std::string log = world->Log();
    ASSERT_TRUE(end.exited) << log;
    EXPECT_EQ(0, end.code);
    EXPECT_EQ(3u, InstallerRuns(*world).size());
    EXPECT_EQ(1, Count(log, "还原目录...")) << log;
    EXPECT_EQ("half-written by a failed installation\n", ReadFile(world->Install() + "/db/orlo.db"));
    EXPECT_TRUE(WaitUntil([&] { return world->ServiceRunning(); }, 10s));
    EXPECT_EQ(1u, world->ProcessesNamed("orlo_manager.exe").size());
}

// A product file that neither the installer nor the restore can write (a read-only mount), first
// in name order among the programs the failed installer replaced: the restore brings every other
// file back as it was, names the one it could not write, and says that it was not whole.
TEST_F(UpdaterTest, SilentRestoreBringsBackEveryFileItCan) {
    world->Build({"--mode", "force", "--behaviour", "fail-replacing"});
    std::string bin = world->Install() + "/bin";
    std::map<std::string, std::string> before;
    for (const auto& entry : fs::directory_iterator(bin))
        before[entry.path().filename()] = ReadFile(entry.path());
    std::string locked = bin + "/orlo_client.exe";
    ASSERT_EQ(0, world->Run({"mount", "--bind", locked, locked}));
    ASSERT_EQ(0, world->Run({"mount", "-o", "remount,ro,bind", locked}));
    world->StartDisplay();
    world->StartService();
    world->StartProduct();
    world->StartTovik();
    Exit end = world->WaitTovik(180s);
    std::string log = world->Log();
    ASSERT_TRUE(end.exited) << log;
    EXPECT_EQ(0, end.code);
    EXPECT_EQ(3u, InstallerRuns(*world).size());
    // The installer did replace the others before it failed.
    std::string record = ReadFile(world->Install() + "/update/installer-runs.txt");
    for (const char* program : {"orlo_manager.exe", "orlo_service.exe", "zuro_dovuzavez.exe"})
        EXPECT_EQ(3, Count(record, std::string("\nreplaced ") + program + "\n")) << record;
    EXPECT_EQ(3, Count(record, "not replaced orlo_client.exe\n")) << record;

    for (const auto& [name, bytes] : before)
        EXPECT_TRUE(ReadFile(bin + "/" + name) == bytes) << name << " is not back";
    EXPECT_EQ("1.0.0.1", world->InstalledVersion());
    EXPECT_EQ("contacts of version 1.0.0.1\n", ReadFile(world->Install() + "/db/orlo.db"));

    auto failed = RecordsWith(log, "还原文件失败:");
    ASSERT_EQ(1u, failed.size()) << log;
    EXPECT_TRUE(IsWindowError(failed[0])) << failed[0];
    EXPECT_NE(std::string::npos, failed[0].find("\\bin\\orlo_client.exe")) << failed[0];
    auto notWhole = RecordsWith(log, "还原不完整:");
    ASSERT_EQ(1u, notWhole.size()) << log;
    EXPECT_TRUE(IsWindowError(notWhole[0])) << notWhole[0];
    ExpectInOrder(log, {"还原目录...", "还原文件失败:", "还原不完整:1个文件未能还原"});
    // The product runs again, the old service program behind the service.
    EXPECT_TRUE(WaitUntil([&] { return world->ServiceRunning(); }, 10s));
    EXPECT_EQ(1u, world->ProcessesNamed("orlo_manager.exe").size());
    // Lazily: the restarted client still runs from it.
    EXPECT_EQ(0, world->Run({"umount", "-l", locked}));
}

// A program that already runs when the update starts the programs again is not started twice.
TEST_F(UpdaterTest, SilentUpdateDoesNotStartARunningProgramTwice) {
    world->Build({"--mode", "force", "--behaviour", "slow"});
    world->StartDisplay();
    world->StartService();
    world->StartProduct();
    world->StartTovik();
    // The programs are closed before the installer runs; one comes back while it installs.
    ASSERT_TRUE(WaitUntil([&] { return Count(world->Log(), "正在安装……") == 1; }, 30s)) << world->Log();
    pid_t client = world->StartProgram({world->Install() + "/bin/orlo_client.exe"});
    Exit end = world->WaitTovik(120s);
    ASSERT_TRUE(end.exited) << world->Log();
    EXPECT_EQ(0, end.code);
    EXPECT_EQ(std::vector<pid_t>{client}, world->ProcessesNamed("orlo_client.exe"));
    // Each of the others is started once.
    for (const char* program : {"zuro_dovuzavez.exe", "orlo_manager.exe"}) {
        std::vector<pid_t> copies = world->ProcessesNamed(program);
        std::string seen;
        for (pid_t pid : copies) seen += "\n" + ReadFile("/proc/" + std::to_string(pid) + "/stat");
        EXPECT_EQ(1u, copies.size()) << program << seen;
    }
}

}  // namespace
}  // namespace e2e
