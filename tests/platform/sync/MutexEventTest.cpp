#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

#include "Support.h"

namespace {

// Every test names its mutexes under a private emulated machine.
class SyncTest : public ::testing::Test {
protected:
    support::PrivateMachine machine_{"platform_sync"};
};

DWORD WaitFromOtherThread(HANDLE h, DWORD ms) {
    DWORD r = 0;
    std::thread t([&] {
        r = WaitForSingleObject(h, ms);
        if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) ReleaseMutex(h);
    });
    t.join();
    return r;
}

TEST_F(SyncTest, MutexIsRecursiveForItsOwnerAndChecksTheReleaser) {
    HANDLE m = CreateMutexW(NULL, TRUE, NULL);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // owner again: count 2
    EXPECT_EQ(WaitFromOtherThread(m, 30), (DWORD)WAIT_TIMEOUT);

    DWORD otherRelease = 0, otherError = 0;
    std::thread([&] {
        otherRelease = ReleaseMutex(m);
        otherError = GetLastError();
    }).join();
    EXPECT_FALSE(otherRelease);
    EXPECT_EQ(otherError, (DWORD)ERROR_NOT_OWNER);

    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_EQ(WaitFromOtherThread(m, 30), (DWORD)WAIT_TIMEOUT);  // still held once
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_EQ(WaitFromOtherThread(m, 30), WAIT_OBJECT_0);
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_OWNER);
    CloseHandle(m);
}

TEST_F(SyncTest, NamedMutexReportsWhetherItExistedAndIsOneLock) {
    const wchar_t* name = L"Global\\C:/Program Files/X/log/update20210303.txt";
    SetLastError(12345);
    HANDLE first = CreateMutexW(NULL, FALSE, name);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
    HANDLE second = CreateMutexW(NULL, TRUE, name);  // bInitialOwner is ignored: it existed
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    HANDLE opened = CreateMutexW(NULL, FALSE, name);
    ASSERT_NE(opened, nullptr);

    EXPECT_EQ(WaitFromOtherThread(first, 0), WAIT_OBJECT_0);  // nobody owned it
    ASSERT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitFromOtherThread(first, 30), (DWORD)WAIT_TIMEOUT);
    EXPECT_EQ(WaitFromOtherThread(opened, 30), (DWORD)WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(first));  // any handle of the owner releases it
    EXPECT_EQ(WaitFromOtherThread(opened, 30), WAIT_OBJECT_0);

    HANDLE other = CreateMutexW(NULL, FALSE, L"Global\\c:/program files/x/log/update20210303.txt");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS) << "names are case-sensitive";
    for (HANDLE h : {first, second, opened, other}) CloseHandle(h);
}

TEST_F(SyncTest, MutexOfAThreadThatEndedWhileHoldingItIsAbandoned) {
    for (const wchar_t* name : {static_cast<const wchar_t*>(nullptr), L"Global\\abandoned"}) {
        HANDLE m = CreateMutexW(NULL, FALSE, name);
        ASSERT_NE(m, nullptr);
        std::thread([&] { ASSERT_EQ(WaitForSingleObject(m, INFINITE), WAIT_OBJECT_0); }).join();
        EXPECT_EQ(WaitForSingleObject(m, 1000), WAIT_ABANDONED);
        EXPECT_TRUE(ReleaseMutex(m)) << "the waiter owns an abandoned mutex";
        EXPECT_EQ(WaitFromOtherThread(m, 0), WAIT_OBJECT_0) << "and it is whole again";
        CloseHandle(m);
    }
}

struct EventCase {
    const char* label;
    BOOL manual;
    DWORD secondWait;
};
void PrintTo(const EventCase& c, std::ostream* os) {
    *os << c.label;
}
class EventResetTest : public ::testing::TestWithParam<EventCase> {};

TEST_P(EventResetTest, SignalLetsWaitersThroughByItsResetKind) {
    HANDLE e = CreateEventW(NULL, GetParam().manual, FALSE, NULL);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(WaitForSingleObject(e, 20), (DWORD)WAIT_TIMEOUT);
    std::thread setter([&] {
        usleep(20000);
        SetEvent(e);
    });
    EXPECT_EQ(WaitForSingleObject(e, 5000), WAIT_OBJECT_0);
    setter.join();
    EXPECT_EQ(WaitForSingleObject(e, 0), GetParam().secondWait);
    EXPECT_TRUE(ResetEvent(e));
    EXPECT_EQ(WaitForSingleObject(e, 0), (DWORD)WAIT_TIMEOUT);
    CloseHandle(e);
}
INSTANTIATE_TEST_SUITE_P(Kinds, EventResetTest,
                         ::testing::Values(EventCase{"manual", TRUE, WAIT_OBJECT_0},
                                           EventCase{"auto", FALSE, (DWORD)WAIT_TIMEOUT}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(SyncTest, WaitsOnUnknownHandlesFail) {
    HANDLE e = CreateEventW(NULL, TRUE, TRUE, NULL);
    ASSERT_TRUE(CloseHandle(e));
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    EXPECT_FALSE(SetEvent(e));
    EXPECT_FALSE(ReleaseMutex(e));
}

TEST_F(SyncTest, NamedEventsAreAReportedGap) {
    EXPECT_EQ(CreateEventW(NULL, TRUE, FALSE, L"Global\\event"), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_SUPPORTED);
}

}  // namespace
