#include <afx.h>

#include <gtest/gtest.h>

#include <atomic>
#include <sched.h>
#include <unistd.h>

namespace {

struct Probe {
    std::atomic<bool> ran{false};
    std::atomic<DWORD> tid{0};
    std::atomic<int> policy{-1};
    HANDLE release = NULL;  // the thread waits for it before it ends, when set
};

DWORD WINAPI ProbeProc(LPVOID raw) {
    Probe* p = static_cast<Probe*>(raw);
    p->policy = sched_getscheduler(0);
    p->tid = GetCurrentThreadId();
    p->ran = true;
    if (p->release) WaitForSingleObject(p->release, INFINITE);
    return 42;
}

TEST(Thread, RunsAndReportsItsKernelIdAndExitCode) {
    Probe probe;
    probe.release = CreateEventW(NULL, TRUE, FALSE, NULL);
    DWORD id = 0;
    HANDLE h = CreateThread(NULL, 0, ProbeProc, &probe, 0, &id);
    ASSERT_NE(h, nullptr);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, (DWORD)STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(h, 30), (DWORD)WAIT_TIMEOUT);
    SetEvent(probe.release);
    ASSERT_EQ(WaitForSingleObject(h, 5000), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_EQ(probe.tid.load(), id);
    EXPECT_NE(id, (DWORD)getpid());
    EXPECT_EQ(GetCurrentThreadId(), (DWORD)gettid());
    EXPECT_EQ(GetCurrentProcessId(), (DWORD)getpid());
    CloseHandle(h);
    CloseHandle(probe.release);
}

TEST(Thread, SuspendedThreadWaitsForResume) {
    Probe probe;
    HANDLE h = CreateThread(NULL, 0, ProbeProc, &probe, CREATE_SUSPENDED, NULL);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(WaitForSingleObject(h, 50), (DWORD)WAIT_TIMEOUT);
    EXPECT_FALSE(probe.ran);
    EXPECT_EQ(ResumeThread(h), 1u);
    ASSERT_EQ(WaitForSingleObject(h, 5000), WAIT_OBJECT_0);
    EXPECT_TRUE(probe.ran);
    EXPECT_EQ(ResumeThread(h), 0u);
    CloseHandle(h);
}

DWORD WINAPI ExitingProc(LPVOID) {
    ExitThread(7);
}

TEST(Thread, ExitThreadEndsWithItsCode) {
    HANDLE h = CreateThread(NULL, 0, ExitingProc, NULL, 0, NULL);
    ASSERT_EQ(WaitForSingleObject(h, 5000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(h, &code);
    EXPECT_EQ(code, 7u);
    CloseHandle(h);
}

TEST(Thread, IdlePriorityRunsUnderTheIdleClassAndNormalLeavesIt) {
    Probe probe;
    probe.release = CreateEventW(NULL, TRUE, FALSE, NULL);
    HANDLE h = CreateThread(NULL, 0, ProbeProc, &probe, CREATE_SUSPENDED, NULL);
    ASSERT_TRUE(SetThreadPriority(h, THREAD_PRIORITY_IDLE));
    EXPECT_EQ(GetThreadPriority(h), THREAD_PRIORITY_IDLE);
    ResumeThread(h);
    while (!probe.ran) usleep(1000);
    EXPECT_EQ(probe.policy.load(), SCHED_IDLE);
    EXPECT_TRUE(SetThreadPriority(h, THREAD_PRIORITY_NORMAL));
    EXPECT_EQ(sched_getscheduler(static_cast<pid_t>(probe.tid.load())), SCHED_OTHER);
    EXPECT_FALSE(SetThreadPriority(h, 5));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    SetEvent(probe.release);
    WaitForSingleObject(h, 5000);
    CloseHandle(h);
    CloseHandle(probe.release);
}

UINT AfxProbeProc(LPVOID raw) {
    ProbeProc(raw);
    return 3;
}

TEST(Thread, AfxBeginThreadStartsAtTheRequestedPriority) {
    Probe probe;
    CWinThread* t = AfxBeginThread(AfxProbeProc, &probe, THREAD_PRIORITY_IDLE);
    ASSERT_NE(t, nullptr);
    while (!probe.ran) usleep(1000);
    EXPECT_EQ(probe.policy.load(), SCHED_IDLE) << "idle from the procedure's first instruction";

    Probe normal;
    normal.release = CreateEventW(NULL, TRUE, FALSE, NULL);
    CWinThread* n = AfxBeginThread(AfxProbeProc, &normal, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(n, nullptr);
    n->m_bAutoDelete = FALSE;
    EXPECT_EQ(n->ResumeThread(), 1u);
    EXPECT_EQ(WaitForSingleObject(n->m_hThread, 30), (DWORD)WAIT_TIMEOUT);
    SetEvent(normal.release);
    ASSERT_EQ(WaitForSingleObject(n->m_hThread, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(normal.policy.load(), SCHED_OTHER);
    EXPECT_EQ(normal.tid.load(), n->m_nThreadID);
    DWORD code = 0;
    GetExitCodeThread(n->m_hThread, &code);
    EXPECT_EQ(code, 3u);
    delete n;
    CloseHandle(normal.release);
}

// A thread object of the user-interface kind: InitInstance, Run, then self-deletion.
class CountingThread : public CWinThread {
public:
    explicit CountingThread(HANDLE deleted) : m_hDeleted(deleted) {}
    ~CountingThread() override { SetEvent(m_hDeleted); }
    BOOL InitInstance() override { return TRUE; }
    int Run() override { return 9; }
    HANDLE m_hDeleted;
};

TEST(Thread, AutoDeletingThreadObjectGoesAwayWhenItsThreadEnds) {
    HANDLE deleted = CreateEventW(NULL, TRUE, FALSE, NULL);
    CountingThread* t = new CountingThread(deleted);
    ASSERT_TRUE(t->CreateThread());
    EXPECT_EQ(WaitForSingleObject(deleted, 5000), WAIT_OBJECT_0);
    CloseHandle(deleted);
}

}  // namespace
