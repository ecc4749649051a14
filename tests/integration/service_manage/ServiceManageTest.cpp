// CServiceManage against the stand-in's service manager and the product's real service.
#include "ServiceManage.h"

#include "LogRecord.h"
#include "ServiceWorld.h"

using namespace proctest;

namespace {

const char kOpenService[] = "Couldn't open service,Service name:orlo_service";
const char kOpenManager[] = "Couldn't open service manager,Service name:orlo_service";
const char kStopService[] = "Couldn't Stop Service,Service name:orlo_service";

// The test program's own log of the day: one file per test process.
class ServiceManageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        prefix = "svcmanage" + std::to_string(getpid()) + "_";
        InitLog(prefix.c_str());
    }
    static void TearDownTestSuite() { std::remove(LogPath().c_str()); }
    static std::string LogPath() {
        char exe[4096] = {0};
        ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        std::string folder =
            fs::path(std::string(exe, n > 0 ? static_cast<size_t>(n) : 0)).parent_path().parent_path();
        time_t now = time(nullptr);
        struct tm tm;
        localtime_r(&now, &tm);
        char day[16];
        strftime(day, sizeof day, "%Y%m%d", &tm);
        return folder + "/log/" + prefix + day + ".txt";
    }
    int Records(const char* text) { return Count(ReadFile(LogPath()), text); }
    int AllFailureRecords() { return Count(ReadFile(LogPath()), "Couldn't "); }

    CServiceManage Manage(ServiceWorld& w) { return CServiceManage(CString(w.bin().c_str())); }

    static std::string prefix;
};
std::string ServiceManageTest::prefix;

struct StateCase {
    const char* name;
    const char* behaviour;
    bool registered;
    bool start;
    bool stop;
    int expected;
    int openServiceRecords;
};
void PrintTo(const StateCase& c, std::ostream* os) {
    *os << c.name;
}

class QueryStateOf : public ServiceManageTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(QueryStateOf, ReportsOneTwoOrMinusOne) {
    const StateCase& c = GetParam();
    ServiceWorld w(c.behaviour);
    if (c.registered) w.Register();
    if (c.start) {
        w.StartAndWait(std::string(c.behaviour) == "pause"                  ? SERVICE_PAUSED
                       : std::string(c.behaviour) == "linger-start-pending" ? SERVICE_START_PENDING
                                                                            : SERVICE_RUNNING);
    }
    if (c.stop) {
        SC_HANDLE h = w.Open(SERVICE_STOP);
        SERVICE_STATUS s;
        ASSERT_TRUE(ControlService(h, SERVICE_CONTROL_STOP, &s));
        CloseServiceHandle(h);
        ASSERT_TRUE(w.WaitState(SERVICE_STOP_PENDING));
    }
    CServiceManage manage = Manage(w);
    EXPECT_EQ(manage.QueryState(), c.expected);
    EXPECT_EQ(Records(kOpenService), c.openServiceRecords);
    EXPECT_EQ(AllFailureRecords(), c.openServiceRecords);
}

INSTANTIATE_TEST_SUITE_P(
    States, QueryStateOf,
    ::testing::Values(StateCase{"running", "", true, true, false, 1, 0},
                      StateCase{"stopped", "", true, false, false, 2, 0},
                      StateCase{"paused", "pause", true, true, false, -1, 0},
                      StateCase{"start_pending", "linger-start-pending", true, true, false, -1, 0},
                      StateCase{"stop_pending", "linger-stop-pending", true, true, true, -1, 0},
                      StateCase{"unregistered", "", false, false, false, -1, 1}),
    [](const ::testing::TestParamInfo<StateCase>& i) { return std::string(i.param.name); });

TEST_F(ServiceManageTest, StartOfARunningOrStopPendingServiceRequestsNoStart) {
    for (const char* behaviour : {"", "linger-stop-pending"}) {
        ServiceWorld w(behaviour);
        w.Register();
        w.StartAndWait(SERVICE_RUNNING);
        if (*behaviour) {
            SC_HANDLE h = w.Open(SERVICE_STOP);
            SERVICE_STATUS s;
            ASSERT_TRUE(ControlService(h, SERVICE_CONTROL_STOP, &s));
            CloseServiceHandle(h);
            ASSERT_TRUE(w.WaitState(SERVICE_STOP_PENDING));
        }
        CServiceManage manage = Manage(w);
        EXPECT_EQ(manage.Start(), 1) << behaviour;
        EXPECT_EQ(Count(w.journal(), " start orlo_service"), 1) << behaviour;
    }
    EXPECT_EQ(AllFailureRecords(), 0);
}

TEST_F(ServiceManageTest, StopOfAStoppedServiceSendsNothing) {
    ServiceWorld w;
    w.Register();
    CServiceManage manage = Manage(w);
    EXPECT_EQ(manage.Stop(), 1);
    EXPECT_EQ(Count(w.journal(), " control orlo_service"), 0);
    EXPECT_EQ(AllFailureRecords(), 0);
}

TEST_F(ServiceManageTest, StopOfARunningServiceAndARefusedStop) {
    ServiceWorld w;
    w.Register();
    w.StartAndWait(SERVICE_RUNNING);
    CServiceManage manage = Manage(w);
    EXPECT_EQ(manage.Stop(), 1);
    EXPECT_TRUE(w.WaitState(SERVICE_STOPPED));

    ServiceWorld refusing("refuse-stop");
    refusing.Register();
    refusing.StartAndWait(SERVICE_RUNNING);
    CServiceManage refused = Manage(refusing);
    EXPECT_EQ(refused.Stop(), 0);
    EXPECT_EQ(Records(kStopService), 1);
    EXPECT_EQ(refusing.State(), static_cast<DWORD>(SERVICE_RUNNING));
}

TEST_F(ServiceManageTest, InstallThenStartBringsTheServiceUp) {
    ServiceWorld w;
    CServiceManage manage = Manage(w);
    EXPECT_EQ(manage.Install(), 1);
    // Install does not wait for the service program.
    ASSERT_TRUE(WaitUntil([&] { return w.registered() && Count(w.runs(), " /Service") == 1; }));
    ASSERT_TRUE(WaitUntil([&] { return ProcessGone(std::stoi(w.runs())); }));
    EXPECT_EQ(manage.Start(), 1);
    EXPECT_TRUE(w.WaitState(SERVICE_RUNNING));
    EXPECT_EQ(manage.QueryState(), 1);
    EXPECT_EQ(AllFailureRecords(), 0);
}

TEST_F(ServiceManageTest, UninstallRunsTheServiceProgramOnlyForARegisteredService) {
    ServiceWorld w;
    CServiceManage manage = Manage(w);
    EXPECT_EQ(manage.Uninstall(), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(w.runs(), "");
    EXPECT_EQ(w.journal(), "");

    w.Register();
    EXPECT_EQ(manage.Uninstall(), 1);
    EXPECT_TRUE(WaitUntil([&] { return !w.registered(); }));
    EXPECT_EQ(Count(w.runs(), " /UnregServer"), 1);
}

TEST_F(ServiceManageTest, UninstallFallsBackToScWhenTheServiceProgramIsMissing) {
    ServiceWorld w;
    w.Register();
    ASSERT_EQ(std::remove(w.program().c_str()), 0);
    CServiceManage manage = Manage(w);
    EXPECT_EQ(manage.Uninstall(), 1);
    EXPECT_TRUE(WaitUntil([&] { return !w.registered(); }));
    EXPECT_EQ(Count(w.journal(), " delete orlo_service"), 1);
}

TEST_F(ServiceManageTest, ACallerWithoutRightsFailsToOpenTheManager) {
    TestUser user = SecondUser();
    if (!user.usable) GTEST_SKIP() << user.why;
    ServiceWorld w;
    w.Register();
    w.StartAndWait(SERVICE_RUNNING);
    TempDir out;
    chmod(out.path().c_str(), 0777);
    std::string errors = out / "stderr";
    // The records of the other account's run are read from its error stream, where every
    // ERROR record goes as well as to the log file.
    int rc = RunAs(user.uid, user.gid, [&] {
        int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        CServiceManage manage = Manage(w);
        int results = (manage.Start() == 0 ? 1 : 0) + (manage.Stop() == 0 ? 2 : 0) +
                      (manage.QueryState() == -1 ? 4 : 0);
        return results;
    });
    EXPECT_EQ(rc, 7);
    EXPECT_EQ(Count(ReadFile(errors), kOpenManager), 3);
    EXPECT_EQ(w.State(), static_cast<DWORD>(SERVICE_RUNNING));
}

TEST(ServiceManageConstruction, FolderEndsWithABackslash) {
    EXPECT_EQ(CServiceManage(CString(L"D:\\App\\bin")).m_strDir, CString(L"D:\\App\\bin\\"));
    EXPECT_EQ(CServiceManage(CString(L"D:\\App\\bin\\")).m_strDir, CString(L"D:\\App\\bin\\"));
    char exe[4096] = {0};
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    std::string folder = fs::path(exe).parent_path().string() + "/";
    for (char& c : folder)
        if (c == '/') c = '\\';
    EXPECT_EQ(CServiceManage(CString()).m_strDir, CString(folder.c_str()));
}

}  // namespace
