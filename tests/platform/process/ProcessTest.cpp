// Processes of the stand-in with real programs: command lines, program search, exit codes,
// waits, termination, start-up information and sessions.
#include <windows.h>

#include "Processes.h"

#include <cstring>

using namespace proctest;

namespace {

std::wstring W(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

// Starts a command line with CreateProcessW, waits for it, and returns its exit code.
struct RunResult {
    BOOL created = FALSE;
    DWORD error = 0;
    DWORD exitCode = 0;
};
RunResult CreateAndWait(const wchar_t* app, const std::wstring& commandLine, DWORD flags = 0,
                        const wchar_t* dir = nullptr, STARTUPINFOW* si = nullptr) {
    STARTUPINFOW local;
    std::memset(&local, 0, sizeof local);
    local.cb = sizeof local;
    PROCESS_INFORMATION pi;
    std::memset(&pi, 0, sizeof pi);
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(0);
    RunResult r;
    r.created = CreateProcessW(app, commandLine.empty() ? nullptr : line.data(), nullptr, nullptr, FALSE,
                               flags, nullptr, dir, si ? si : &local, &pi);
    r.error = GetLastError();
    if (!r.created) return r;
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &r.exitCode));
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return r;
}

class ProcessTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string report = dir / "report";
    ScopedEnv out{"PROBE_OUT", report};
};

// bInheritHandles passes on the handles made inheritable, and nothing else the parent has open.
TEST_F(ProcessTest, InheritingPassesOnlyInheritableHandles) {
    SECURITY_ATTRIBUTES inheritable = {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    ASSERT_TRUE(WriteFile(dir / "inherited.txt", ""));
    ASSERT_TRUE(WriteFile(dir / "private.txt", ""));
    ASSERT_TRUE(WriteFile(dir / "plain.txt", ""));
    HANDLE kept = CreateFileW(W(dir / "inherited.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, &inheritable,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE own = CreateFileW(W(dir / "private.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(kept, INVALID_HANDLE_VALUE);
    ASSERT_NE(own, INVALID_HANDLE_VALUE);
    int plain = open((dir / "plain.txt").c_str(), O_RDONLY);  // a descriptor that is no handle
    ASSERT_GE(plain, 0);
    for (BOOL inherit : {TRUE, FALSE}) {
        STARTUPINFOW si;
        std::memset(&si, 0, sizeof si);
        si.cb = sizeof si;
        PROCESS_INFORMATION pi;
        std::wstring wideLine = L"\"" + W(PROC_PROBE) + L"\"";
        std::vector<wchar_t> cmd(wideLine.begin(), wideLine.end());
        cmd.push_back(0);
        ASSERT_TRUE(
            CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, inherit, 0, nullptr, nullptr, &si, &pi));
        EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        auto rep = ReadReport(report);
        EXPECT_EQ(rep.count("fd:" + (dir / "inherited.txt")), inherit ? 1u : 0u) << "inherit " << inherit;
        EXPECT_EQ(rep.count("fd:" + (dir / "private.txt")), 0u);
        EXPECT_EQ(rep.count("fd:" + (dir / "plain.txt")), 0u);
        std::remove(report.c_str());
    }
    close(plain);
    CloseHandle(kept);
    CloseHandle(own);
}

struct SplitCase {
    const char* name;
    const wchar_t* arguments;  // what follows the program name
    std::vector<std::string> expected;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.name;
}

class CommandLineSplit : public ProcessTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(CommandLineSplit, ChildSeesThePlatformsArguments) {
    const SplitCase& c = GetParam();
    std::wstring line = L"\"" + W(PROC_PROBE) + L"\"" + c.arguments;
    RunResult r = CreateAndWait(nullptr, line);
    ASSERT_TRUE(r.created) << r.error;
    auto rep = ReadReport(report);
    ASSERT_EQ(rep["argc"], std::to_string(c.expected.size() + 1));
    for (size_t i = 0; i < c.expected.size(); ++i)
        EXPECT_EQ(rep["arg" + std::to_string(i + 1)], c.expected[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, CommandLineSplit,
    ::testing::Values(SplitCase{"blanks", L"  a b\t c", {"a", "b", "c"}},
                      SplitCase{"quotes_group", L" \"a b\" c", {"a b", "c"}},
                      SplitCase{"odd_backslashes_quote", L" a\\\"b", {"a\"b"}},
                      SplitCase{"even_backslashes_quote", L" a\\\\\"b c\"", {"a\\b c"}},
                      SplitCase{"plain_backslashes", L" a\\\\b c\\", {"a\\\\b", "c\\"}},
                      SplitCase{"doubled_quote_inside", L" \"a \"\"b\"\" c\"", {"a \"b\" c"}},
                      SplitCase{"empty_quoted", L" \"\" x", {"", "x"}},
                      SplitCase{"unterminated", L" \"open end", {"open end"}}, SplitCase{"none", L"", {}}),
    [](const ::testing::TestParamInfo<SplitCase>& i) { return std::string(i.param.name); });

TEST_F(ProcessTest, ProgramSearchAndExtensionRules) {
    std::string spaced = CopyProgram(PROC_PROBE, dir / "my tools/tool.exe");
    std::string onPath = CopyProgram(PROC_PROBE, dir / "path/pathtool.exe");
    ScopedEnv path("PATH", dir / "path");
    struct Case {
        const char* name;
        std::wstring line;
        std::string expectedArg0;
        std::string expectedArg1;
    } cases[] = {
        {"quoted_path", L"\"" + W(spaced) + L"\" one", spaced, "one"},
        {"unquoted_path_with_blanks", W(spaced) + L" one", spaced, "one"},
        {"extension_appended", W(dir / "my tools/tool") + L" one", dir / "my tools/tool", "one"},
        {"platform_separators", W(dir.path()) + L"\\my tools\\tool.exe one",
         dir.path() + "\\my tools\\tool.exe", "one"},
        {"found_on_path", L"pathtool one", "pathtool", "one"},
        {"found_beside_caller", L"beside_probe one", "beside_probe", "one"},
    };
    for (const Case& c : cases) {
        std::remove(report.c_str());
        RunResult r = CreateAndWait(nullptr, c.line);
        ASSERT_TRUE(r.created) << c.name << " error " << r.error;
        auto rep = ReadReport(report);
        EXPECT_EQ(rep["arg0"], c.expectedArg0) << c.name;
        EXPECT_EQ(rep["arg1"], c.expectedArg1) << c.name;
    }
}

TEST_F(ProcessTest, ApplicationNameIsTakenAsItStands) {
    std::string tool = CopyProgram(PROC_PROBE, dir / "bin/tool.exe");
    // No command line: the program gets no arguments.
    RunResult r = CreateAndWait(W(tool).c_str(), L"");
    ASSERT_TRUE(r.created) << r.error;
    auto rep = ReadReport(report);
    EXPECT_EQ(rep["argc"], "1");
    EXPECT_EQ(rep["arg0"], tool);
    // With a command line, that line is the whole argument vector.
    std::remove(report.c_str());
    r = CreateAndWait(W(tool).c_str(), L"name \"x y\"");
    ASSERT_TRUE(r.created);
    rep = ReadReport(report);
    EXPECT_EQ(rep["arg0"], "name");
    EXPECT_EQ(rep["arg1"], "x y");
    // An application name is not searched for.
    r = CreateAndWait(L"proc_probe", L"");
    EXPECT_FALSE(r.created);
    EXPECT_EQ(r.error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(ProcessTest, CreationFailuresSetThePlatformsCodes) {
    WriteFile(dir / "notprog.exe", "not a program");
    chmod((dir / "notprog.exe").c_str(), 0755);
    WriteFile(dir / "document.exe", "text, no execute bits");
    struct Case {
        const char* name;
        std::wstring line;
        const wchar_t* cwd;
        DWORD error;
    } cases[] = {
        {"missing_file", W(dir / "nothing.exe"), nullptr, ERROR_FILE_NOT_FOUND},
        {"missing_folder", W(dir / "nofolder/nothing.exe"), nullptr, ERROR_PATH_NOT_FOUND},
        {"bare_name_nowhere", L"surely_no_such_program_x", nullptr, ERROR_FILE_NOT_FOUND},
        {"bad_format", W(dir / "notprog.exe"), nullptr, ERROR_BAD_EXE_FORMAT},
        // Not made runnable: it is no program, as the platform would find.
        {"document_without_execute_bits", W(dir / "document.exe"), nullptr, ERROR_BAD_EXE_FORMAT},
        {"bad_current_folder", L"\"" + W(PROC_PROBE) + L"\"", L"/nonexistent/folder", ERROR_DIRECTORY},
        {"empty_line", L"", nullptr, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        RunResult r = CreateAndWait(nullptr, c.line, 0, c.cwd);
        EXPECT_FALSE(r.created) << c.name;
        EXPECT_EQ(r.error, c.error) << c.name;
    }
}

// The platform knows no execute permission: a program just written to a file of its own, as a
// downloaded package is, runs without anyone marking it executable.
TEST_F(ProcessTest, ProgramFileWithoutExecutePermissionRuns) {
    std::filesystem::path copy = dir / "fresh copy.exe";
    std::filesystem::copy_file(PROC_PROBE, copy);
    ASSERT_EQ(chmod(copy.c_str(), 0644), 0);
    ScopedEnv code("PROBE_EXIT", "7");
    RunResult r = CreateAndWait(nullptr, L"\"" + W(copy) + L"\"");
    ASSERT_TRUE(r.created) << r.error;
    EXPECT_EQ(r.exitCode, 7u);
}

TEST_F(ProcessTest, ExitCodesWaitsAndTermination) {
    STARTUPINFOW si;
    std::memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    ScopedEnv sleep("PROBE_SLEEP_MS", "400");
    ScopedEnv code("PROBE_EXIT", "7");
    std::wstring line = L"\"" + W(PROC_PROBE) + L"\"";
    ASSERT_TRUE(CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    DWORD exitCode = 0;
    ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &exitCode));
    EXPECT_EQ(exitCode, static_cast<DWORD>(STILL_ACTIVE));
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 50), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(WaitForSingleObject(pi.hThread, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &exitCode));
    EXPECT_EQ(exitCode, 7u);
    EXPECT_EQ(pi.dwProcessId, pi.dwThreadId);
    // Ended and reaped although nobody waited with the platform's own calls in between.
    EXPECT_TRUE(WaitUntil([&] { return ProcessState(static_cast<pid_t>(pi.dwProcessId)) == 0; }, 2000));
    EXPECT_FALSE(TerminateProcess(pi.hProcess, 1));  // an ended process cannot be ended
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);

    // A child ended through a second handle from OpenProcess reports the code given there.
    ScopedEnv longer("PROBE_SLEEP_MS", "20000");
    ASSERT_TRUE(CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    HANDLE second = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, TRUE, pi.dwProcessId);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(GetExitCodeProcess(second, &exitCode));  // the handle has no query right
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    ASSERT_TRUE(TerminateProcess(second, 0));
    EXPECT_EQ(WaitForSingleObject(second, 5000), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &exitCode));
    EXPECT_EQ(exitCode, 0u);
    CloseHandle(second);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

// A program may end while a child it started runs on: the child's end, met while the
// program's own objects are already gone, changes nothing of how the program ended.
TEST_F(ProcessTest, ProgramEndsCleanlyWhileAChildItStartedEnds) {
    ScopedEnv sleep("PROBE_SLEEP_MS", "200");
    Started started;
    pid_t parent = started.Start({ENDS_BEFORE_CHILD, PROC_PROBE});
    EXPECT_EQ(started.Wait(parent), 0);
    EXPECT_TRUE(WaitUntil([&] { return Exists(report); })) << "the child ran";
}

TEST_F(ProcessTest, ProcessesThatAreNotOurChildrenCanBeWaitedForAndEnded) {
    Started started;
    TempDir other;
    std::string otherReport = other / "report";
    // A grandchild: started through an intermediate shell that ends at once.
    std::string command = "PROBE_OUT=" + otherReport + " PROBE_SLEEP_MS=30000 setsid " + PROC_PROBE + " &";
    pid_t sh = started.Start({"/bin/sh", "-c", command});
    started.Wait(sh);
    ASSERT_TRUE(WaitUntil([&] { return Exists(otherReport); }));
    DWORD pid = static_cast<DWORD>(std::stoul(ReadReport(otherReport)["pid"]));
    KillAtEnd cleanup;
    cleanup.Add(static_cast<pid_t>(pid));

    HANDLE h = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION, FALSE, pid);
    ASSERT_NE(h, nullptr) << GetLastError();
    EXPECT_EQ(GetProcessId(h), pid);
    EXPECT_EQ(WaitForSingleObject(h, 100), static_cast<DWORD>(WAIT_TIMEOUT));
    DWORD exitCode = 0;
    ASSERT_TRUE(GetExitCodeProcess(h, &exitCode));
    EXPECT_EQ(exitCode, static_cast<DWORD>(STILL_ACTIVE));
    ASSERT_TRUE(TerminateProcess(h, 9));
    EXPECT_EQ(WaitForSingleObject(h, 5000), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeProcess(h, &exitCode));
    EXPECT_EQ(exitCode, 9u);
    CloseHandle(h);

    EXPECT_EQ(OpenProcess(SYNCHRONIZE, FALSE, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(ProcessTest, AnotherUsersProcessNeedsRootForMoreThanWaiting) {
    TestUser user = SecondUser();
    if (!user.usable) GTEST_SKIP() << user.why;
    // As the second account: pid 1 (root's) may be waited for, not ended or queried.
    int rc = RunAs(user.uid, user.gid, [] {
        HANDLE wait = OpenProcess(SYNCHRONIZE, FALSE, 1);
        if (!wait) return 1;
        CloseHandle(wait);
        if (OpenProcess(PROCESS_TERMINATE, FALSE, 1) != nullptr) return 2;
        return GetLastError() == ERROR_ACCESS_DENIED ? 0 : 3;
    });
    EXPECT_EQ(rc, 0);
}

TEST_F(ProcessTest, StartupInformationSessionAndFolder) {
    struct Case {
        const char* name;
        DWORD startFlags;
        WORD show;
        DWORD creationFlags;
        std::string expectedShow;
        bool ownSession;
    } cases[] = {
        {"hidden_new_console", STARTF_USESHOWWINDOW, SW_HIDE, CREATE_NEW_CONSOLE, "0", true},
        {"normal", STARTF_USESHOWWINDOW, SW_SHOWNORMAL, 0, "1", false},
        // The caller's own start-up state is not handed on to a child that was given none.
        {"no_show_state", 0, 0, 0, "<unset>", false},
    };
    ScopedEnv inherited("PLATFORM_SHOW_WINDOW", "3");
    for (const Case& c : cases) {
        std::remove(report.c_str());
        STARTUPINFOW si;
        std::memset(&si, 0, sizeof si);
        si.cb = sizeof si;
        si.dwFlags = c.startFlags;
        si.wShowWindow = c.show;
        RunResult r = CreateAndWait(nullptr, L"\"" + W(PROC_PROBE) + L"\"", c.creationFlags,
                                    W(dir.path()).c_str(), &si);
        ASSERT_TRUE(r.created) << c.name;
        auto rep = ReadReport(report);
        EXPECT_EQ(rep["env:PLATFORM_SHOW_WINDOW"], c.expectedShow) << c.name;
        EXPECT_EQ(rep["cwd"], dir.path()) << c.name;
        if (c.ownSession)
            EXPECT_EQ(rep["sid"], rep["pid"]) << c.name;
        else
            EXPECT_EQ(rep["sid"], std::to_string(getsid(0))) << c.name;
    }
}

TEST_F(ProcessTest, CreateProcessAReadsAnsiText) {
    std::string line = "\"" + std::string(PROC_PROBE) + "\" ansi \"two words\"";
    STARTUPINFOA si;
    std::memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION pi;
    ASSERT_TRUE(CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr,
                               nullptr, &si, &pi));
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    auto rep = ReadReport(report);
    EXPECT_EQ(rep["arg1"], "ansi");
    EXPECT_EQ(rep["arg2"], "two words");
    EXPECT_EQ(rep["env:PLATFORM_SHOW_WINDOW"], "1");
}

}  // namespace
