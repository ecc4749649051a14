// ShellExecuteW with real programs: detached starts and the failures' small results.
#include <windows.h>
#include <shellapi.h>

#include "Processes.h"

using namespace proctest;

namespace {

std::wstring W(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

class ShellExecuteTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string report = dir / "report";
    ScopedEnv out{"PROBE_OUT", report};
};

TEST_F(ShellExecuteTest, ShellExecuteStartsDetachedWithoutWaiting) {
    ScopedEnv sleep("PROBE_SLEEP_MS", "1500");
    std::string tool = CopyProgram(PROC_PROBE, dir / "bin/tool.exe");
    SetLastError(ERROR_INVALID_FUNCTION);
    auto before = std::chrono::steady_clock::now();
    // The program is named without its extension, as the platform's shell allows.
    INT_PTR rc = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", W(dir / "bin/tool").c_str(), L"/Switch \"a b\"", nullptr, SW_HIDE));
    EXPECT_GT(rc, 32);
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(1000));
    ASSERT_TRUE(WaitUntil([&] { return Exists(report); }));
    auto rep = ReadReport(report);
    KillAtEnd cleanup;
    cleanup.Add(static_cast<pid_t>(std::stol(rep["pid"])));
    EXPECT_EQ(rep["arg1"], "/Switch");
    EXPECT_EQ(rep["arg2"], "a b");
    EXPECT_EQ(rep["env:PLATFORM_SHOW_WINDOW"], "0");
    EXPECT_NE(rep["ppid"], std::to_string(getpid()));
    EXPECT_NE(rep["sid"], std::to_string(getsid(0)));
    EXPECT_EQ(rep["stdout"], "/dev/null");  // no console shared with the caller
}

TEST_F(ShellExecuteTest, ShellExecuteFailuresReturnSmallValuesAndSetTheLastError) {
    struct Case {
        const char* name;
        std::wstring file;
        const wchar_t* verb;
        const wchar_t* dir;
        INT_PTR result;
        DWORD error;
    } cases[] = {
        {"missing_program", W(dir / "none.exe"), L"open", nullptr, SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
        {"missing_folder", W(dir / "no/none.exe"), L"open", nullptr, SE_ERR_PNF, ERROR_PATH_NOT_FOUND},
        {"bad_working_folder", W(PROC_PROBE), nullptr, L"/nonexistent/x", SE_ERR_PNF, ERROR_PATH_NOT_FOUND},
        {"document", W(dir / "doc.txt"), L"open", nullptr, SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
        {"other_verb", W(PROC_PROBE), L"print", nullptr, SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
    };
    WriteFile(dir / "doc.txt", "text");
    for (const Case& c : cases) {
        SetLastError(0);
        INT_PTR rc = reinterpret_cast<INT_PTR>(
            ShellExecuteW(nullptr, c.verb, c.file.c_str(), nullptr, c.dir, SW_HIDE));
        EXPECT_EQ(rc, c.result) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
    EXPECT_FALSE(Exists(report));
}

}  // namespace
