// Painting as the platform does it: a paint validates the window, so a second BeginPaint
// in the same WM_PAINT has nothing to erase or draw; an invalidation from a worker thread
// is queued and never waits for a busy user-interface thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Driver.h"
#include "res/resource.h"

namespace {

using Clock = std::chrono::steady_clock;
const COLORREF kPainted = RGB(0xc0, 0x30, 0x20);

// Paints its whole client area and then lets the framework finish the paint, as the
// dialogs of the programs do.
class CPaintThenDefaultDlg : public CDialogEx {
public:
    CPaintThenDefaultDlg() : CDialogEx(IDD_SIMPLE) {}
    std::atomic<int> m_nPaints{0};

protected:
    afx_msg void OnPaint() {
        {
            CPaintDC dc(this);
            CRect rc;
            GetClientRect(&rc);
            dc.FillSolidRect(&rc, kPainted);
        }
        ++m_nPaints;
        CDialogEx::OnPaint();
    }
    afx_msg LRESULT OnBusy(WPARAM, LPARAM) {
        m_bBusy = true;
        ::Sleep(1500);
        m_bBusy = false;
        return 0;
    }
    DECLARE_MESSAGE_MAP()

public:
    std::atomic<bool> m_bBusy{false};
};

#define WM_TEST_BUSY (WM_APP + 40)

BEGIN_MESSAGE_MAP(CPaintThenDefaultDlg, CDialogEx)
    ON_WM_PAINT()
    ON_MESSAGE(WM_TEST_BUSY, &CPaintThenDefaultDlg::OnBusy)
END_MESSAGE_MAP()

TEST(Painting, ASecondBeginPaintInOnePaintErasesNothing) {
    CPaintThenDefaultDlg dlg;
    RunWithScript(dlg, [](CDialog& d) {
        RECT r = WindowRectOf(d.m_hWnd);
        QImage shot = Screenshot("paint_then_default");
        // Clear of the OK button, which paints itself.
        EXPECT_EQ(At(shot, r.right - 5, r.bottom - 5), kPainted)
            << "the second paint context erased the dialog";
        EXPECT_EQ(At(shot, r.left + 3, r.top + 3), kPainted);
    });
}

TEST(Painting, InvalidateRectFromAWorkerReturnsAtOnceWhileTheWindowIsBusy) {
    CPaintThenDefaultDlg dlg;
    RunWithScript(dlg, [&](CDialog& d) {
        ASSERT_TRUE(::PostMessage(d.m_hWnd, WM_TEST_BUSY, 0, 0));
        ASSERT_TRUE(WaitFor([&] { return dlg.m_bBusy.load(); }));
        int paints = dlg.m_nPaints;
        auto start = Clock::now();
        EXPECT_TRUE(::InvalidateRect(d.m_hWnd, nullptr, TRUE));
        RECT part{0, 0, 10, 10};
        EXPECT_TRUE(::InvalidateRect(d.m_hWnd, &part, FALSE));
        auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        EXPECT_LT(took, 200) << "the invalidation waited for the busy user-interface thread";
        EXPECT_TRUE(dlg.m_bBusy) << "the test did not overlap the busy time";
        // Queued, not lost: the window paints once its thread is free.
        EXPECT_TRUE(WaitFor([&] { return dlg.m_nPaints > paints; }, 5000));
        EXPECT_FALSE(::InvalidateRect(reinterpret_cast<HWND>(0x7770), nullptr, TRUE));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    });
}

}  // namespace
