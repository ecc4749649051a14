// The stand-in's service control manager with the product's real service program.
#include "ServiceWorld.h"

using namespace proctest;

namespace {

DWORD ControlError(ServiceWorld& w, DWORD control, DWORD rights) {
    SC_HANDLE h = w.Open(rights);
    if (!h) return 0xFFFFFFFF;
    SERVICE_STATUS s;
    BOOL ok = ControlService(h, control, &s);
    DWORD e = ok ? 0 : GetLastError();
    CloseServiceHandle(h);
    return e;
}

TEST(ServiceManager, RegistrationStartStopAndRemoval) {
    ServiceWorld w;
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(OpenServiceW(manager, L"orlo_service", SERVICE_QUERY_CONFIG), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST));
    CloseServiceHandle(manager);

    w.Register();
    EXPECT_EQ(w.State(), static_cast<DWORD>(SERVICE_STOPPED));
    EXPECT_EQ(ControlError(w, SERVICE_CONTROL_STOP, SERVICE_STOP),
              static_cast<DWORD>(ERROR_SERVICE_NOT_ACTIVE));

    w.StartAndWait(SERVICE_RUNNING);
    pid_t pid = w.ServicePid();
    ASSERT_GT(pid, 0);
    EXPECT_NE(getsid(pid), getsid(0));  // detached from whoever started it
    char stream[256] = {0};
    ASSERT_GT(readlink(("/proc/" + std::to_string(pid) + "/fd/1").c_str(), stream, sizeof stream - 1), 0);
    EXPECT_STREQ(stream, "/dev/null");  // and it has no console
    SC_HANDLE h = w.Open(SERVICE_START);
    EXPECT_FALSE(StartServiceW(h, 0, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_ALREADY_RUNNING));
    CloseServiceHandle(h);

    // Names match in any letter case, as on the platform.
    manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    h = OpenServiceW(manager, L"ORLO_Service", SERVICE_QUERY_STATUS);
    EXPECT_NE(h, nullptr);
    CloseServiceHandle(h);
    CloseServiceHandle(manager);

    EXPECT_EQ(ControlError(w, SERVICE_CONTROL_STOP, SERVICE_STOP), 0u);
    EXPECT_TRUE(w.WaitState(SERVICE_STOPPED));
    EXPECT_TRUE(WaitUntil([&] { return ProcessGone(pid); }));

    h = w.Open(DELETE);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(DeleteService(h));
    EXPECT_FALSE(DeleteService(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_MARKED_FOR_DELETE));
    CloseServiceHandle(h);
    EXPECT_FALSE(w.registered());
    std::string journal = w.journal();
    EXPECT_EQ(Count(journal, " create orlo_service"), 1);
    EXPECT_EQ(Count(journal, " start orlo_service"), 1);
    EXPECT_EQ(Count(journal, " control orlo_service 1"), 1);
    EXPECT_EQ(Count(journal, " delete orlo_service"), 1);
}

struct BehaviourCase {
    const char* name;
    const char* behaviour;
    DWORD stateAfterStart;
    DWORD stopError;       // ControlService(STOP) result
    DWORD stateAfterStop;  // what the service shows afterwards
};

void PrintTo(const BehaviourCase& c, std::ostream* os) {
    *os << c.name;
}

class ServiceBehaviour : public ::testing::TestWithParam<BehaviourCase> {};

TEST_P(ServiceBehaviour, StatesAndStopAsTheServiceReportsThem) {
    const BehaviourCase& c = GetParam();
    ServiceWorld w(c.behaviour);
    w.Register();
    w.StartAndWait(c.stateAfterStart);
    EXPECT_EQ(ControlError(w, SERVICE_CONTROL_STOP, SERVICE_STOP), c.stopError);
    if (c.stateAfterStop != SERVICE_STOPPED) {
        // The state holds: the service is not merely slow.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(w.State(), c.stateAfterStop);
    }
    EXPECT_TRUE(w.WaitState(c.stateAfterStop));
}

INSTANTIATE_TEST_SUITE_P(
    Behaviours, ServiceBehaviour,
    ::testing::Values(BehaviourCase{"well_behaved", "", SERVICE_RUNNING, 0, SERVICE_STOPPED},
                      BehaviourCase{"paused", "pause", SERVICE_PAUSED, 0, SERVICE_STOPPED},
                      BehaviourCase{"refuses_stop", "refuse-stop", SERVICE_RUNNING,
                                    ERROR_INVALID_SERVICE_CONTROL, SERVICE_RUNNING},
                      BehaviourCase{"start_pending", "linger-start-pending", SERVICE_START_PENDING,
                                    ERROR_SERVICE_CANNOT_ACCEPT_CTRL, SERVICE_START_PENDING},
                      BehaviourCase{"stop_pending", "linger-stop-pending", SERVICE_RUNNING, 0,
                                    SERVICE_STOP_PENDING}),
    [](const ::testing::TestParamInfo<BehaviourCase>& i) { return std::string(i.param.name); });

TEST(ServiceManager, AServiceWhoseProcessEndedIsStopped) {
    ServiceWorld w("refuse-stop");
    w.Register();
    w.StartAndWait(SERVICE_RUNNING);
    pid_t pid = w.ServicePid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    EXPECT_TRUE(w.WaitState(SERVICE_STOPPED));
    // And it can be started again.
    w.StartAndWait(SERVICE_RUNNING);
    EXPECT_NE(w.ServicePid(), pid);
}

TEST(ServiceManager, ARunningServiceMarkedForDeletionGoesWhenItStops) {
    ServiceWorld w;
    w.Register();
    w.StartAndWait(SERVICE_RUNNING);
    SC_HANDLE h = w.Open(DELETE);
    ASSERT_TRUE(DeleteService(h));
    CloseServiceHandle(h);
    EXPECT_TRUE(w.registered());
    // Registering again while the old one still runs is refused.
    Started s;
    EXPECT_NE(s.Wait(s.Start({w.program(), "/Service"})), 0);
    EXPECT_EQ(ControlError(w, SERVICE_CONTROL_STOP, SERVICE_STOP), 0u);
    EXPECT_TRUE(WaitUntil([&] { return !w.registered(); }));
    w.Register();
}

TEST(ServiceManager, AServiceMarkedForDeletionStaysUntilItsLastHandleCloses) {
    ServiceWorld w;
    w.Register();
    SC_HANDLE kept = w.Open(SERVICE_QUERY_STATUS);  // as another program keeps one open
    ASSERT_NE(kept, nullptr);
    SC_HANDLE h = w.Open(DELETE);
    ASSERT_TRUE(DeleteService(h));
    CloseServiceHandle(h);
    EXPECT_TRUE(w.registered()) << "stopped, but a handle is still open";
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    EXPECT_EQ(CreateServiceW(manager, L"orlo_service", L"orlo_service", SERVICE_ALL_ACCESS,
                             SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                             L"C:\\x\\orlo_service.exe", nullptr, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_MARKED_FOR_DELETE));
    CloseServiceHandle(manager);
    SERVICE_STATUS status;
    EXPECT_TRUE(QueryServiceStatus(kept, &status));
    CloseServiceHandle(kept);
    EXPECT_FALSE(w.registered());
    w.Register();
}

TEST(ServiceManager, StartFailures) {
    ServiceWorld w;
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(manager, nullptr);
    std::string notService = CopyProgram(PROC_PROBE, w.bin() + "/probe.exe");
    struct Case {
        const wchar_t* name;
        std::string command;
        DWORD error;
    } cases[] = {
        {L"missing_program", w.bin() + "/none.exe", ERROR_FILE_NOT_FOUND},
        // A program that never connects to the manager and ends.
        {L"not_a_service", notService, ERROR_SERVICE_REQUEST_TIMEOUT},
    };
    for (const Case& c : cases) {
        std::wstring command(c.command.begin(), c.command.end());
        SC_HANDLE h = CreateServiceW(manager, c.name, c.name, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                     SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, command.c_str(), nullptr,
                                     nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(h, nullptr);
        EXPECT_FALSE(StartServiceW(h, 0, nullptr));
        EXPECT_EQ(GetLastError(), c.error);
        SERVICE_STATUS s;
        ASSERT_TRUE(QueryServiceStatus(h, &s));
        EXPECT_EQ(s.dwCurrentState, static_cast<DWORD>(SERVICE_STOPPED));
        CloseServiceHandle(h);
    }
    EXPECT_EQ(CreateServiceW(manager, L"bad/name", nullptr, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                             SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, L"/bin/true", nullptr, nullptr,
                             nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
    CloseServiceHandle(manager);
}

TEST(ServiceManager, CallersWhoCannotWriteTheDatabaseMayOnlyLook) {
    TestUser user = SecondUser();
    if (!user.usable) GTEST_SKIP() << user.why;
    ServiceWorld w;
    w.Register();
    w.StartAndWait(SERVICE_RUNNING);
    int rc = RunAs(user.uid, user.gid, [] {
        if (OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS) != nullptr) return 1;
        if (GetLastError() != ERROR_ACCESS_DENIED) return 2;
        SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
        if (!manager) return 3;
        if (OpenServiceW(manager, L"orlo_service", SERVICE_ALL_ACCESS) != nullptr) return 4;
        if (GetLastError() != ERROR_ACCESS_DENIED) return 5;
        SC_HANDLE service =
            OpenServiceW(manager, L"orlo_service", SERVICE_QUERY_STATUS | SERVICE_QUERY_CONFIG);
        if (!service) return 6;
        SERVICE_STATUS s;
        if (!QueryServiceStatus(service, &s) || s.dwCurrentState != SERVICE_RUNNING) return 7;
        if (ControlService(service, SERVICE_CONTROL_STOP, &s)) return 8;  // the handle lacks the right
        CloseServiceHandle(service);
        CloseServiceHandle(manager);
        return 0;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(w.State(), static_cast<DWORD>(SERVICE_RUNNING));
}

TEST(ServiceManager, ScCommand) {
    ServiceWorld w;
    Started s;
    auto sc = [&](const std::string& verb) {
        std::string out = w.root() + "/sc.out";
        pid_t pid =
            s.Start({"/bin/sh", "-c", std::string(PLATFORM_SC) + " " + verb + " orlo_service >" + out});
        int rc = s.Wait(pid);
        return std::make_pair(rc, ReadFile(out));
    };
    auto r = sc("query");
    EXPECT_NE(r.first, 0);
    EXPECT_NE(r.second.find("FAILED 1060"), std::string::npos) << r.second;
    w.Register();
    r = sc("start");
    EXPECT_EQ(r.first, 0) << r.second;
    EXPECT_TRUE(w.WaitState(SERVICE_RUNNING));
    r = sc("query");
    EXPECT_NE(r.second.find("RUNNING"), std::string::npos) << r.second;
    r = sc("stop");
    EXPECT_EQ(r.first, 0) << r.second;
    EXPECT_TRUE(w.WaitState(SERVICE_STOPPED));
    r = sc("delete");
    EXPECT_EQ(r.first, 0);
    EXPECT_NE(r.second.find("[SC] DeleteService SUCCESS"), std::string::npos) << r.second;
    EXPECT_FALSE(w.registered());
}

}  // namespace
