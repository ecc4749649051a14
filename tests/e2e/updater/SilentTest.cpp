// The silent mode ("mode": "force"): the whole update without a window, its good road and
// its bad roads, read back from the log, the files, the process list and the service's record.
#include <filesystem>
#include <fstream>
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
    const char* folder = "Orlo Client";  // of the installation, under C:\Program Files
};

// Rows print as their names in test listings.
void PrintTo(const SilentRoad& row, std::ostream* out) {
    *out << row.name;
}

class SilentUpdate : public UpdaterTableTest<SilentRoad> {};

TEST_P(SilentUpdate, RunsToItsEnd) {
    const SilentRoad& road = GetParam();
    std::vector<std::string> options = {"--mode",       "force",    "--behaviour",
                                        road.behaviour, "--folder", road.folder};
    if (road.wrongDigest) options.insert(options.end(), {"--hash", "0123456789abcdef0123456789abcdef"});
    world->Build(options);
    world->StartDisplay();
    world->StartService();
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
    testing::Values(SilentRoad{"GoodRoad", "ok", false, 1, 1, false, "2.0.0.1", 120},
                    SilentRoad{"GoodRoadUnderChineseFolder", "ok", false, 1, 1, false, "2.0.0.1", 120,
                               "Orlo 客户端"},
                    SilentRoad{"DigestNeverMatches", "ok", true, 4, 0, false, "1.0.0.1", 120},
                    SilentRoad{"InstallerFailsThreeTimes", "fail", false, 1, 3, true, "1.0.0.1", 180},
                    SilentRoad{"InstallerLeavesOldVersion", "oldversion", false, 1, 3, true, "1.0.0.1", 180}),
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

}  // namespace
}  // namespace e2e
