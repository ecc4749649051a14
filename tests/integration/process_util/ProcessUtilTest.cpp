// The updater's process and session utilities with real programs, windows and users.
// Programs are started under image names of this test's own (the fixed product names may be
// running for other tests on the same machine at the same time).
#include "ProcessUtil.h"

#include <windows.h>

#include "Processes.h"

#include <cstring>

using namespace proctest;

namespace {

CString C(const std::string& s) {
    return CString(s.c_str());
}

std::string UniqueImage(const char* stem) {
    return std::string(stem) + std::to_string(getpid()) + ".exe";
}

struct WindowSearch {
    DWORD pid;
    bool found;
};
BOOL CALLBACK FindWindowOf(HWND hwnd, LPARAM lParam) {
    auto* search = reinterpret_cast<WindowSearch*>(lParam);
    DWORD owner = 0;
    GetWindowThreadProcessId(hwnd, &owner);
    if (owner == search->pid) search->found = true;
    return TRUE;
}
bool HasWindow(pid_t pid) {
    WindowSearch search = {static_cast<DWORD>(pid), false};
    EnumWindows(FindWindowOf, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

class CloseProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs the test command's X display";
        image = UniqueImage("om");
        program = CopyProgram(ORLO_MANAGER_EXE, dir / ("bin/" + image));
    }
    pid_t StartProgram() {
        pid_t pid = started.Start({program});
        EXPECT_TRUE(WaitUntil([&] { return HasWindow(pid); })) << "no window of " << image;
        return pid;
    }
    TempDir dir;
    std::string image, program;
    Started started;
};

TEST_F(CloseProcessTest, AProgramThatClosesOnRequestEndsByItself) {
    pid_t pid = StartProgram();
    auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(CloseProcessByName(C(image)));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(5000));
    EXPECT_EQ(started.Wait(pid, 2000), 0);  // its own exit, not the forced one
}

TEST_F(CloseProcessTest, AProgramThatIgnoresTheRequestIsEndedAfterFiveSeconds) {
    WriteFile(dir / ("bin/om" + std::to_string(getpid()) + ".behaviour"), "ignore-close\n");
    pid_t pid = StartProgram();
    auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(CloseProcessByName(C(image)));
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(5000));
    EXPECT_EQ(started.Wait(pid, 2000), 128 + SIGKILL);
}

TEST_F(CloseProcessTest, OnlyTheFirstOfTwoCopiesIsClosed) {
    pid_t first = StartProgram();
    pid_t second = StartProgram();
    ASSERT_LT(first, second);  // the process list is in pid order
    EXPECT_TRUE(CloseProcessByName(C(image)));
    EXPECT_EQ(started.Wait(first, 2000), 0);
    EXPECT_EQ(ProcessState(second) != 0 && !ProcessGone(second), true);
    EXPECT_TRUE(HasWindow(second));
}

TEST_F(CloseProcessTest, ANameDifferingInLetterCaseMatchesNothing) {
    pid_t pid = StartProgram();
    std::string upper = image;
    upper[0] = 'O';
    DWORD id = 0;
    HANDLE h = FindProcessByName(C(upper), id);
    EXPECT_EQ(h, nullptr);
    EXPECT_FALSE(CloseProcessByName(C(upper)));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(ProcessGone(pid));

    h = FindProcessByName(C(image), id);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(id, static_cast<DWORD>(pid));
    EXPECT_EQ(WaitForSingleObject(h, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    CloseHandle(h);
    EXPECT_FALSE(CloseProcessByName(C(UniqueImage("nothing"))));
}

class CopyDirectoryTest : public ::testing::Test {
protected:
    TempDir dir;
    // Platform paths, as the updater builds them.
    CString P(const std::string& relative) {
        std::string p = dir.path() + "/" + relative;
        for (char& c : p)
            if (c == '/') c = '\\';
        return C(p);
    }
    void Make(const std::string& relative, const std::string& text) {
        fs::create_directories(fs::path(dir / relative).parent_path());
        WriteFile(dir / relative, text);
    }
};

TEST_F(CopyDirectoryTest, CopiesATreeWithAnEmptySubfolder) {
    Make("src/a.txt", "A");
    Make("src/sub/b.txt", "B");
    Make("src/sub/deeper/c.txt", "C");
    fs::create_directories(dir / "src/empty");
    EXPECT_TRUE(CopyDirectory(P("src"), P("out/dst"), false));
    EXPECT_EQ(ReadFile(dir / "out/dst/a.txt"), "A");
    EXPECT_EQ(ReadFile(dir / "out/dst/sub/b.txt"), "B");
    EXPECT_EQ(ReadFile(dir / "out/dst/sub/deeper/c.txt"), "C");
    EXPECT_TRUE(fs::is_directory(dir / "out/dst/empty"));
    EXPECT_TRUE(fs::is_empty(dir / "out/dst/empty"));
}

TEST_F(CopyDirectoryTest, OverwritesExistingFilesAndKeepsExtraOnes) {
    Make("src/a.txt", "new");
    Make("src/sub/b.txt", "new b");
    Make("dst/a.txt", "old");
    Make("dst/extra.txt", "kept");
    Make("dst/sub/extra.txt", "kept too");
    EXPECT_TRUE(CopyDirectory(P("src\\"), P("dst\\"), false));
    EXPECT_EQ(ReadFile(dir / "dst/a.txt"), "new");
    EXPECT_EQ(ReadFile(dir / "dst/sub/b.txt"), "new b");
    EXPECT_EQ(ReadFile(dir / "dst/extra.txt"), "kept");
    EXPECT_EQ(ReadFile(dir / "dst/sub/extra.txt"), "kept too");
    // With failIfExists the first existing file ends the copy with false.
    EXPECT_FALSE(CopyDirectory(P("src"), P("dst"), true));
}

// Every copy lands at the destination plus its place below the source, however often the
// source's name or path comes again in the names below it, and however the source is spelled.
struct CopyPlaces {
    const char* name;
    const char* source;       // platform path below the test's folder
    const char* destination;  // the same
};

void PrintTo(const CopyPlaces& row, std::ostream* out) {
    *out << row.name;
}

class CopyDirectoryPlaces : public CopyDirectoryTest, public ::testing::WithParamInterface<CopyPlaces> {};

TEST_P(CopyDirectoryPlaces, EachCopyLandsBelowTheDestinationAtItsOwnPlace) {
    const CopyPlaces& row = GetParam();
    Make("bin/bin", "a file named like its folder");
    Make("bin/bin.d/bin/bin", "deep");
    Make("bin/x/bin", "x");
    EXPECT_TRUE(CopyDirectory(P(row.source), P(row.destination), false));
    std::string to = std::string(row.destination);
    for (char& c : to)
        if (c == '\\') c = '/';
    while (!to.empty() && to.back() == '/') to.pop_back();
    EXPECT_EQ(ReadFile(dir / (to + "/bin")), "a file named like its folder");
    EXPECT_EQ(ReadFile(dir / (to + "/bin.d/bin/bin")), "deep");
    EXPECT_EQ(ReadFile(dir / (to + "/x/bin")), "x");
    EXPECT_EQ(ReadFile(dir / "bin/bin"), "a file named like its folder") << "the source stays as it was";
}

INSTANTIATE_TEST_SUITE_P(Rows, CopyDirectoryPlaces,
                         ::testing::Values(CopyPlaces{"IntoABackupFolder", "bin", "backup\\bin"},
                                           CopyPlaces{"SourceEndingInASeparatorPair", "bin\\\\", "copy"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CopyDirectoryTest, AnEmptySourceReturnsFalseAndCreatesNothing) {
    EXPECT_FALSE(CopyDirectory(CString(), P("dst"), false));
    EXPECT_FALSE(Exists(dir / "dst"));
}

// A file that cannot be written at the destination (a folder holds its name) and a subfolder
// that cannot be made there (a file holds its name): CopyDirectory stops at the first, so the
// entries after it are not copied; CopyEveryEntry copies everything else and names both.
TEST_F(CopyDirectoryTest, CopyEveryEntryGoesOnPastWhatItCannotWrite) {
    Make("src/a.txt", "A");
    Make("src/b.txt", "B");
    Make("src/sub/c.txt", "C");
    Make("src/z.txt", "Z");
    fs::create_directories(dir / "dst/b.txt");
    Make("dst/sub", "a file where the folder goes");

    EXPECT_FALSE(CopyDirectory(P("src"), P("dst"), false));
    EXPECT_EQ(ReadFile(dir / "dst/a.txt"), "A");
    EXPECT_FALSE(Exists(dir / "dst/z.txt")) << "the copy stopped at the first failure";

    std::vector<CString> notCopied;
    EXPECT_FALSE(CopyEveryEntry(P("src"), P("dst"), false, notCopied));
    EXPECT_EQ(ReadFile(dir / "dst/z.txt"), "Z");
    ASSERT_EQ(notCopied.size(), 2u);
    EXPECT_EQ(notCopied[0], P("dst/b.txt"));
    EXPECT_EQ(notCopied[1], P("dst/sub/c.txt"));

    // What it reports is added to what the list held; a whole copy adds nothing and is true.
    fs::remove(dir / "dst/b.txt");
    fs::remove(dir / "dst/sub");
    EXPECT_TRUE(CopyEveryEntry(P("src"), P("dst"), false, notCopied));
    EXPECT_EQ(notCopied.size(), 2u);
    EXPECT_EQ(ReadFile(dir / "dst/b.txt"), "B");
    EXPECT_EQ(ReadFile(dir / "dst/sub/c.txt"), "C");
}

// The logged-on user is whoever runs "explorer.exe"; only one may run on the machine for
// these tests (they hold the CTest lock "explorer_exe").
class LoggedOnUserTest : public ::testing::Test {
protected:
    void SetUp() override {
        DWORD id = 0;
        HANDLE other = FindProcessByName(CString(L"explorer.exe"), id);
        if (other) {
            CloseHandle(other);
            GTEST_SKIP() << "an explorer.exe that this test did not start runs on this machine";
        }
        fs::create_directories(dir / "out");
        chmod((dir / "out").c_str(), 0777);
    }
    TempDir dir;
    std::string report = dir / "out/report";
    ScopedEnv out{"PROBE_OUT", report};
    Started started;
};

TEST_F(LoggedOnUserTest, WithoutAShellNothingStarts) {
    HANDLE token = nullptr;
    EXPECT_EQ(GetExplorerToken(&token), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    std::wstring probe(PROC_PROBE, PROC_PROBE + std::strlen(PROC_PROBE));
    RunAsLoggedOnUser(probe.c_str());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(Exists(report));
}

TEST_F(LoggedOnUserTest, ProgramStartsAsTheShellsUserWithItsSessionAndNoArguments) {
    TestUser user = SecondUser();
    if (!user.usable) GTEST_SKIP() << user.why;
    std::string uid = std::to_string(user.uid);
    std::map<std::string, std::string> session = {
        {"HOME", "/home/proc_tuser"},
        {"USER", "proc_tuser"},
        {"DISPLAY", ":88"},
        {"XAUTHORITY", "/tmp/proc_tuser.xauth"},
        {"XDG_RUNTIME_DIR", "/run/user/" + uid},
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/" + uid + "/bus"}};
    pid_t shell = started.Start({ReachableCopy(PLATFORM_EXPLORER, dir)}, session, &user);
    ASSERT_TRUE(WaitUntil([&] {
        DWORD id = 0;
        HANDLE h = FindProcessByName(CString(L"explorer.exe"), id);
        if (h) CloseHandle(h);
        return h != nullptr && id == static_cast<DWORD>(shell);
    }));
    HANDLE token = nullptr;
    ASSERT_EQ(GetExplorerToken(&token), 0u);
    CloseHandle(token);

    std::string copy = ReachableCopy(PROC_PROBE, dir);
    std::wstring probe(copy.begin(), copy.end());
    RunAsLoggedOnUser(probe.c_str());
    ASSERT_TRUE(WaitUntil([&] { return Exists(report); }));
    auto rep = ReadReport(report);
    EXPECT_EQ(rep["uid"], uid);
    EXPECT_EQ(rep["argc"], "1");
    for (const auto& kv : session) EXPECT_EQ(rep["env:" + kv.first], kv.second) << kv.first;
    EXPECT_EQ(rep["env:PLATFORM_SHOW_WINDOW"], std::to_string(SW_SHOW));
}

}  // namespace
