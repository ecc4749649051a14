// Message semantics: sent messages run on the user-interface thread and return after
// the handler, posted messages keep their order, timers keep their interval, the quit
// message ends modal loops, and a worker is not stuck behind a nested modal loop.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "Driver.h"
#include "res/resource.h"

namespace {

using Clock = std::chrono::steady_clock;

TEST(Messages, SendFromWorkerRunsOnTheUiThreadAndWaits) {
    CControlsDlg dlg;
    Log().Clear();
    RunWithScript(dlg, [](CDialog& d) {
        auto start = Clock::now();
        LRESULT r = ::SendMessage(d.m_hWnd, WM_TEST_SEND, 21, 0);
        auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        EXPECT_EQ(r, 42);
        EXPECT_GE(took, 150) << "returned before the handler ended";
        EXPECT_TRUE(Log().Has("send on ui thread"));
        EXPECT_FALSE(Log().Has("send on other thread"));
    });
}

TEST(Messages, PostedMessagesKeepTheirOrder) {
    CControlsDlg dlg;
    RunWithScript(dlg, [](CDialog& d) {
        for (int i = 0; i < 200; ++i) ASSERT_TRUE(::PostMessage(d.m_hWnd, WM_TEST_POSTED, WPARAM(i), 0));
        ::SendMessage(d.m_hWnd, WM_NULL, 0, 0);  // queued behind the posts
        auto& posted = static_cast<CControlsDlg&>(d).m_posted;
        ASSERT_EQ(posted.size(), 200u);
        for (int i = 0; i < 200; ++i) EXPECT_EQ(posted[size_t(i)], i);
        EXPECT_FALSE(::PostMessage(reinterpret_cast<HWND>(0x7777), WM_NULL, 0, 0));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    });
}

// Posting returns at once while the user-interface thread is busy: a worker that posts may hold
// what that thread waits for.
TEST(Messages, PostFromWorkerDoesNotWaitForABusyUiThread) {
    CControlsDlg dlg;
    RunWithScript(dlg, [](CDialog& d) {
        HWND hwnd = d.m_hWnd;
        std::thread busy([hwnd] { ::SendMessage(hwnd, WM_TEST_SEND, 1, 0); });  // 150 ms on the UI thread
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        auto start = Clock::now();
        EXPECT_TRUE(::PostMessage(hwnd, WM_TEST_POSTED, 7, 0));
        auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        busy.join();
        EXPECT_LT(took, 50) << "the post waited for the user-interface thread";
        ::SendMessage(hwnd, WM_NULL, 0, 0);
        EXPECT_EQ(static_cast<CControlsDlg&>(d).m_posted, std::vector<int>{7});
    });
}

TEST(Messages, TimerFiresAtItsInterval) {
    CControlsDlg dlg;
    RunWithScript(dlg, [](CDialog& d) {
        ASSERT_EQ(::SetTimer(d.m_hWnd, 7, 100, nullptr), UINT_PTR(7));
        std::this_thread::sleep_for(std::chrono::milliseconds(1050));
        ASSERT_TRUE(::KillTimer(d.m_hWnd, 7));
        EXPECT_FALSE(::KillTimer(d.m_hWnd, 7));
        ::SendMessage(d.m_hWnd, WM_NULL, 0, 0);
        auto ticks = static_cast<CControlsDlg&>(d).m_ticks;
        ASSERT_GE(ticks.size(), 8u);
        EXPECT_LE(ticks.size(), 11u);
        double mean = double(ticks.back() - ticks.front()) / double(ticks.size() - 1);
        EXPECT_GT(mean, 85.0);
        EXPECT_LT(mean, 130.0);
        size_t before = ticks.size();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::SendMessage(d.m_hWnd, WM_NULL, 0, 0);
        EXPECT_EQ(static_cast<CControlsDlg&>(d).m_ticks.size(), before) << "ticks after KillTimer";
    });
}

// Keeps the user-interface thread busy for a while, as a handler waiting on the network.
class CBusyDlg : public CControlsDlg {
public:
    std::atomic<bool> m_bBusy{false};

protected:
    afx_msg LRESULT OnBusy(WPARAM, LPARAM) {
        m_bBusy = true;
        ::Sleep(1500);
        m_bBusy = false;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

#define WM_TEST_BUSY (WM_APP + 41)

BEGIN_MESSAGE_MAP(CBusyDlg, CControlsDlg)
    ON_MESSAGE(WM_TEST_BUSY, &CBusyDlg::OnBusy)
END_MESSAGE_MAP()

TEST(Messages, PostFromAWorkerNeverWaitsForTheBusyUiThread) {
    CBusyDlg dlg;
    RunWithScript(dlg, [&](CDialog& d) {
        ASSERT_TRUE(::PostMessage(d.m_hWnd, WM_TEST_BUSY, 0, 0));
        ASSERT_TRUE(WaitFor([&] { return dlg.m_bBusy.load(); }));
        auto start = Clock::now();
        EXPECT_TRUE(::PostMessage(d.m_hWnd, WM_TEST_POSTED, 7, 0));
        auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        EXPECT_LT(took, 200) << "the post waited for the busy user-interface thread";
        EXPECT_TRUE(dlg.m_bBusy) << "the test did not overlap the busy time";
        ::SendMessage(d.m_hWnd, WM_NULL, 0, 0);
        EXPECT_EQ(dlg.m_posted, std::vector<int>{7});
    });
}

TEST(Messages, PostQuitMessageEndsTheModalLoop) {
    CControlsDlg dlg;
    INT_PTR r = RunWithScript(dlg, [](CDialog& d) {
        HWND dialog = ScriptDialog();
        ::PostMessage(dialog, WM_TEST_QUIT, 0, 0);
        EXPECT_TRUE(WaitFor([&] { return !::IsWindow(dialog); }));
    });
    EXPECT_EQ(r, -1);
    MSG msg{};
    ASSERT_TRUE(::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE))
        << "the quit was not left for the loops outside";
    EXPECT_EQ(msg.message, UINT(WM_QUIT));
    ASSERT_TRUE(::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) << "looking without removing took the quit";
    EXPECT_FALSE(::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) << "the quit stayed after a loop took it";
}

// A loop that took the quit message has answered it: a dialog run afterwards shows and runs
// until it is closed, whichever way the quit was taken.
TEST(Messages, ADialogRunsAfterALoopTookTheQuit) {
    for (bool byGetMessage : {true, false}) {
        SCOPED_TRACE(byGetMessage ? "taken by GetMessage" : "taken by PeekMessage");
        ::PostQuitMessage(5);
        MSG msg{};
        if (byGetMessage)
            EXPECT_FALSE(::GetMessage(&msg, nullptr, 0, 0));
        else
            EXPECT_TRUE(::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(msg.message, UINT(WM_QUIT));
        EXPECT_EQ(msg.wParam, WPARAM(5));
        CControlsDlg dlg;
        bool shown = false;
        INT_PTR r = RunWithScript(dlg, [&](CDialog&) { shown = ::IsWindowVisible(ScriptDialog()) != FALSE; });
        EXPECT_TRUE(shown);
        EXPECT_EQ(r, IDCANCEL);
    }
}

// The drivers' own rule: the window's thread serves a script until the script is done, so a
// script that asks for the dialog after it ended gets its answer instead of waiting forever.
TEST(ScriptThread, MayAskForTheDialogAfterItEnded) {
    CControlsDlg dlg;
    BOOL visible = TRUE;
    RunWithScript(dlg, [&](CDialog&) {
        HWND dialog = ScriptDialog();
        ::PostMessage(dialog, WM_CLOSE, 0, 0);
        EXPECT_TRUE(WaitFor([&] { return !::IsWindow(dialog); }));
        visible = ::IsWindowVisible(dialog);
    });
    EXPECT_FALSE(visible);
}

TEST(Messages, WorkerSendsWhileANestedModalLoopRuns) {
    CControlsDlg dlg;
    Log().Clear();
    RunWithScript(dlg, [](CDialog& d) {
        ::PostMessage(d.m_hWnd, WM_TEST_NESTED, 0, 0);
        HWND inner = nullptr;
        EXPECT_TRUE(WaitFor([&] {
            inner = ::GetForegroundWindow();
            return inner && inner != d.m_hWnd && ::IsWindowVisible(inner);
        }));
        EXPECT_FALSE(::IsWindowEnabled(d.m_hWnd)) << "the owner of a modal dialog is disabled";
        EXPECT_EQ(::SendMessage(d.m_hWnd, WM_TEST_SEND, 5, 0), 10);
        ::PostMessage(inner, WM_CLOSE, 0, 0);
        EXPECT_TRUE(WaitFor([] { return Log().Has("nested ended 2"); }));
        EXPECT_TRUE(::IsWindowEnabled(d.m_hWnd));
    });
}

}  // namespace
