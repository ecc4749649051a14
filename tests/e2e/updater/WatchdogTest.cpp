// The silent mode's watchdog: an installer that never ends is ended after 300 000 ms.
// Its own program, so that this one slow test starts first and overlaps all the others.
#include <fstream>
#include <thread>

#include "Fixture.h"
#include "SilentLog.h"

namespace e2e {
namespace {

// The installer hangs on its first run: the watchdog ends it after 300 000 ms, its late
// outcome does not count, and the next run completes the update.
TEST_F(UpdaterTest, SilentWatchdogEndsAHangingInstaller) {
    world->Build({"--mode", "force", "--behaviour", "hang-once"});
    world->StartDisplay();
    world->StartService();
    world->StartProduct();
    world->StartTovik();
    Exit end = world->WaitTovik(480s);
    std::string log = world->Log();
    ASSERT_TRUE(end.exited) << log;
    EXPECT_EQ(0, end.code);
    EXPECT_FALSE(end.signalled);
    EXPECT_EQ("2.0.0.1", world->InstalledVersion());
    EXPECT_EQ(2u, InstallerRuns(*world).size());
    int first = SecondOf(log, "安装第1次"), second = SecondOf(log, "安装第2次");
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0) << log;
    int waited = (second - first + 86400) % 86400;
    EXPECT_GE(waited, 299);
    EXPECT_LE(waited, 330);
    // The ended run is a failure whose outcome is set aside; only the second run succeeded.
    ExpectInOrder(log, {"安装第1次", "安装第2次", "安装成功", "orlo_service.exe启动成功"});
    ExpectInOrder(log, {"安装第1次", "安装失败"});
    EXPECT_EQ(1, Count(log, "安装失败"));
    EXPECT_EQ(1, Count(log, "已放弃的安装结果被忽略"));
    EXPECT_EQ(1, Count(log, "安装成功"));
    EXPECT_EQ(1, world->RequestCount(kReportGet));
    EXPECT_TRUE(WaitUntil([&] { return world->ServiceRunning(); }, 10s)) << "the service runs again";
}

// The first run fails just before its watchdog's 300 s are up, and the next run's sequence takes
// 5 s to close a program that ignores the request: the watchdog's tick comes while that run is
// being started. It belongs to the run that reported, so the new run is left alone.
TEST_F(UpdaterTest, SilentWatchdogTickOfAReportedRunSparesTheNextRun) {
    world->Build({"--mode", "force", "--behaviour", "fail-late-once"});
    std::ofstream(world->Install() + "/bin/orlo_client.behaviour") << "ignore-close\n";
    world->StartDisplay();
    world->StartService();
    world->StartProduct();
    world->StartTovik();
    ASSERT_TRUE(WaitUntil([&] { return InstallerRuns(*world).size() == 1; }, 60s)) << world->Log();
    auto firstRun = Clock::now();
    // The program the second run's sequence must close, started well before the first run fails.
    std::this_thread::sleep_for(280s);
    world->StartProgram({world->Install() + "/bin/orlo_client.exe"});
    ASSERT_LT(Clock::now() - firstRun, 295s);

    Exit end = world->WaitTovik(120s);
    std::string log = world->Log();
    ASSERT_TRUE(end.exited) << world->Diagnosis();
    EXPECT_EQ(0, end.code);
    EXPECT_EQ("2.0.0.1", world->InstalledVersion());
    EXPECT_EQ(2u, InstallerRuns(*world).size()) << log;
    EXPECT_EQ(0, Count(log, "安装第3次")) << log;
    ExpectInOrder(log, {"安装第1次", "安装失败", "安装第2次", "安装成功", "orlo_service.exe启动成功"});
    EXPECT_EQ(1, Count(log, "安装失败"));
}

}  // namespace
}  // namespace e2e
