#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {

TEST(Toolhelp, ListsTheCallerWithItsImageNameParentAndThreads) {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    ASSERT_NE(snap, INVALID_HANDLE_VALUE);
    PROCESSENTRY32W e;
    e.dwSize = sizeof e;
    bool self = false;
    size_t count = 0;
    for (BOOL more = Process32FirstW(snap, &e); more; more = Process32NextW(snap, &e)) {
        ++count;
        if (e.th32ProcessID != (DWORD)getpid()) continue;
        self = true;
        EXPECT_EQ(std::wstring(e.szExeFile), L"platform_toolhelp_test");
        EXPECT_EQ(e.th32ParentProcessID, (DWORD)getppid());
        EXPECT_GE(e.cntThreads, 1u);
    }
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_MORE_FILES);
    EXPECT_TRUE(self);
    EXPECT_GT(count, 1u);
    EXPECT_TRUE(Process32FirstW(snap, &e)) << "the walk can start again";
    CloseHandle(snap);
}

TEST(Toolhelp, RejectsAShortEntryAndOtherSnapshotKinds) {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    ASSERT_NE(snap, INVALID_HANDLE_VALUE);
    PROCESSENTRY32W e;
    e.dwSize = sizeof e - 1;
    EXPECT_FALSE(Process32FirstW(snap, &e));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_BAD_LENGTH);
    CloseHandle(snap);
    EXPECT_EQ(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_SUPPORTED);
}

}  // namespace
