// Tokens of real processes and programs started as another user with that user's session.
#include <windows.h>

#include "Processes.h"

#include <chrono>
#include <cstring>
#include <vector>

using namespace proctest;

namespace {

class TokenTest : public ::testing::Test {
protected:
    void SetUp() override {
        user = SecondUser();
        if (!user.usable) GTEST_SKIP() << user.why;
        fs::create_directories(dir / "out");
        chmod((dir / "out").c_str(), 0777);
        uid = std::to_string(user.uid);
        session = {{"HOME", "/home/proc_tuser"},
                   {"USER", "proc_tuser"},
                   {"DISPLAY", ":77"},
                   {"XAUTHORITY", "/tmp/proc_tuser.xauth"},
                   {"XDG_RUNTIME_DIR", "/run/user/" + uid},
                   {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/" + uid + "/bus"}};
        probe = ReachableCopy(PROC_PROBE, dir);
        explorer = ReachableCopy(PLATFORM_EXPLORER, dir);
        shell = started.Start({explorer}, session, &user);
        ASSERT_TRUE(WaitUntil([&] {
            return ProcessState(shell) != 0 &&
                   ReadFile("/proc/" + std::to_string(shell) + "/comm") == "explorer.exe\n";
        }));
    }

    HANDLE ShellToken() {
        HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, static_cast<DWORD>(shell));
        EXPECT_NE(process, nullptr);
        HANDLE token = nullptr;
        EXPECT_TRUE(OpenProcessToken(process, TOKEN_ALL_ACCESS, &token)) << GetLastError();
        CloseHandle(process);
        return token;
    }

    // CreateProcessAsUserW of the probe, no command line; the report, or an error code.
    DWORD StartProbe(HANDLE token, std::map<std::string, std::string>* report) {
        std::wstring program(probe.begin(), probe.end());
        STARTUPINFOW si;
        std::memset(&si, 0, sizeof si);
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESHOWWINDOW;
        si.wShowWindow = SW_SHOW;
        PROCESS_INFORMATION pi;
        if (!CreateProcessAsUserW(token, program.c_str(), nullptr, nullptr, nullptr, FALSE,
                                  CREATE_NEW_CONSOLE | NORMAL_PRIORITY_CLASS, nullptr, nullptr, &si, &pi))
            return GetLastError();
        WaitForSingleObject(pi.hProcess, 10000);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        if (report) *report = ReadReport(reportPath);
        return 0;
    }

    TestUser user;
    TempDir dir;
    std::string reportPath = dir / "out/report";
    ScopedEnv out{"PROBE_OUT", reportPath};
    ScopedEnv mark{"PROBE_MARK", "caller"};
    ScopedEnv callerDisplay{"DISPLAY", ":1"};
    std::string uid, probe, explorer;
    std::map<std::string, std::string> session;
    Started started;
    pid_t shell = 0;
};

TEST_F(TokenTest, ProgramRunsAsTheTokensUserWithThatUsersSession) {
    HANDLE token = ShellToken();
    ASSERT_NE(token, nullptr);
    std::map<std::string, std::string> report;
    ASSERT_EQ(StartProbe(token, &report), 0u);
    CloseHandle(token);
    EXPECT_EQ(report["uid"], uid);
    EXPECT_EQ(report["gid"], std::to_string(user.gid));
    EXPECT_EQ(report["argc"], "1");
    for (const auto& kv : session) EXPECT_EQ(report["env:" + kv.first], kv.second) << kv.first;
    EXPECT_EQ(report["env:LOGNAME"], "proc_tuser");
    EXPECT_EQ(report["env:PROBE_MARK"], "caller");  // the rest is the caller's environment
    EXPECT_EQ(report["env:PLATFORM_SHOW_WINDOW"], std::to_string(SW_SHOW));
    EXPECT_EQ(report["sid"], report["pid"]);
}

// A shell started by a program holding much memory carries its name while the kernel still
// clears that memory from it, before its environment is laid out; its token is whole anyway.
TEST_F(TokenTest, ShellJustStartedByALargeProgramHasItsSession) {
    std::vector<char> held(512u << 20, 1);
    pid_t young = started.Start({explorer}, session, &user);
    std::string comm = "/proc/" + std::to_string(young) + "/comm";
    // Looked at without a pause, so the token is asked for the moment the name is there.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ReadFile(comm) != "explorer.exe\n") ASSERT_LT(std::chrono::steady_clock::now(), until);
    HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, static_cast<DWORD>(young));
    ASSERT_NE(process, nullptr);
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(process, TOKEN_ALL_ACCESS, &token)) << GetLastError();
    CloseHandle(process);
    held = {};
    std::map<std::string, std::string> report;
    ASSERT_EQ(StartProbe(token, &report), 0u);
    CloseHandle(token);
    for (const auto& kv : session) EXPECT_EQ(report["env:" + kv.first], kv.second) << kv.first;
}

TEST_F(TokenTest, RightsAreChecked) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(shell));
    ASSERT_NE(process, nullptr);
    HANDLE token = nullptr;
    EXPECT_FALSE(OpenProcessToken(process, TOKEN_ALL_ACCESS, &token));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(process);

    token = ShellToken();
    ASSERT_NE(token, nullptr);
    // The token's own user may start programs with it; any other user without root may not.
    TestUser nobody = user;
    nobody.uid = 65534;
    nobody.gid = 65534;
    EXPECT_EQ(RunAs(user.uid, user.gid, [&] { return static_cast<int>(StartProbe(token, nullptr)); }), 0);
    EXPECT_EQ(ReadReport(reportPath)["uid"], uid);
    EXPECT_EQ(RunAs(nobody.uid, nobody.gid,
                    [&] { return StartProbe(token, nullptr) == ERROR_PRIVILEGE_NOT_HELD ? 0 : 1; }),
              0);
    CloseHandle(token);

    HANDLE weak = nullptr;
    process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, static_cast<DWORD>(shell));
    ASSERT_TRUE(OpenProcessToken(process, TOKEN_QUERY, &weak));
    CloseHandle(process);
    EXPECT_EQ(StartProbe(weak, nullptr), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(weak);
}

}  // namespace
