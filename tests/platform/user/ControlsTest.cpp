// The template dialog with every control kind, checked on screen by its pixels and
// driven with real input.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Driver.h"
#include "ShownWindow.h"
#include "res/resource.h"

namespace {

const COLORREF kStripeA = RGB(0xa0, 0xd0, 0xff), kStripeB = RGB(0xff, 0xe0, 0x80);
const COLORREF kSkin = RGB(0x20, 0xa0, 0x40), kSkinDisabled = RGB(0xc0, 0x20, 0x20);
const COLORREF kPicture = RGB(0xc0, 0x00, 0xc0), kPictureFrame = RGB(0x40, 0x00, 0x40);
// The dialog sits at (100, 100); its background stripes are 4 pixels wide.
const int kX = 100, kY = 100;
COLORREF Background(int clientX) {
    return (clientX / 4) % 2 ? kStripeB : kStripeA;
}

void Sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

HWND Item(CDialog& dlg, int id) {
    return ::GetDlgItem(dlg.m_hWnd, id);
}

struct LabelScan {
    int background = 0, stripeA = 0, stripeB = 0, text = 0, foreign = 0;
};

// Every pixel of a transparent label is the parent's picture or a letter pixel, which
// is the picture darkened towards the black text.
LabelScan ScanLabel(const QImage& shot, const RECT& screen, int fromX) {
    LabelScan s;
    for (int y = screen.top; y < screen.bottom; ++y)
        for (int x = screen.left + fromX; x < screen.right; ++x) {
            COLORREF c = At(shot, x, y), bg = Background(x - kX);
            if (c == bg) {
                ++s.background;
                (bg == kStripeA ? s.stripeA : s.stripeB)++;
            } else if (GetRValue(c) <= GetRValue(bg) && GetGValue(c) <= GetGValue(bg) &&
                       GetBValue(c) <= GetBValue(bg)) {
                ++s.text;
            } else {
                ++s.foreign;
            }
        }
    return s;
}

TEST(ControlsDialog, PaintsEveryControlAtItsPlace) {
    CControlsDlg dlg;
    INT_PTR r = RunWithScript(dlg, [](CDialog& d) {
        RECT wr = WindowRectOf(d.m_hWnd);
        EXPECT_EQ(wr.left, kX);
        EXPECT_EQ(wr.top, kY);
        EXPECT_EQ(wr.right - wr.left, 400);
        EXPECT_EQ(wr.bottom - wr.top, 300);
        QImage shot = Screenshot("controls_initial");

        // The background bitmap at the dialog's origin, at its own size.
        EXPECT_EQ(At(shot, kX + 395, kY + 295), Background(395));
        EXPECT_EQ(At(shot, kX + 6, kY + 290), Background(6));

        // The picture static (60, 10 dialog units = 90, 16 pixels) shows its 40 x 30 bitmap.
        EXPECT_EQ(At(shot, kX + 90, kY + 16), kPictureFrame);
        EXPECT_EQ(At(shot, kX + 110, kY + 31), kPicture);
        EXPECT_EQ(At(shot, kX + 129, kY + 45), kPictureFrame);
        EXPECT_EQ(At(shot, kX + 131, kY + 31), Background(131)) << "the picture is wider than its bitmap";

        // The owner-drawn button took its bitmap's size at the first paint.
        RECT br = WindowRectOf(Item(d, IDC_SKIN));
        EXPECT_EQ(br.left, kX + 15);
        EXPECT_EQ(br.top, kY + 16);
        EXPECT_EQ(br.right - br.left, 60);
        EXPECT_EQ(br.bottom - br.top, 24);
        EXPECT_EQ(At(shot, kX + 17, kY + 18), kSkin);
        EXPECT_EQ(At(shot, kX + 73, kY + 38), kSkin);

        // The transparent label: letters with the stripes between them.
        RECT lr = WindowRectOf(Item(d, IDC_LABEL));
        LabelScan full = ScanLabel(shot, lr, 0);
        EXPECT_EQ(full.foreign, 0);
        EXPECT_GT(full.text, 100);
        EXPECT_GT(full.stripeA, 500);
        EXPECT_GT(full.stripeB, 500);

        // Progress 40 of 0..100 fills the left part of the bar only.
        RECT pr = WindowRectOf(Item(d, IDC_PROGRESS));
        int mid = (pr.top + pr.bottom) / 2;
        EXPECT_EQ(At(shot, pr.left + (pr.right - pr.left) * 30 / 100, mid), GetSysColor(COLOR_HIGHLIGHT));
        EXPECT_EQ(At(shot, pr.left + (pr.right - pr.left) * 60 / 100, mid), GetSysColor(COLOR_BTNFACE));

        // A shorter text leaves nothing of the longer one.
        ::SetWindowText(Item(d, IDC_LABEL), L"Hi");
        Sleep(300);
        QImage shorter = Screenshot("controls_short_label");
        LabelScan rest = ScanLabel(shorter, lr, 40);
        EXPECT_EQ(rest.text, 0) << "letters of the old text remain";
        EXPECT_EQ(rest.foreign, 0);
        EXPECT_GT(ScanLabel(shorter, lr, 0).text, 10) << "the new text is missing";

        // Disabled, the owner-drawn button shows its other bitmap.
        ::EnableWindow(Item(d, IDC_SKIN), FALSE);
        EXPECT_TRUE(WaitFor([] { return Log().Has("draw disabled"); }));
        Sleep(200);
        QImage disabled = Screenshot("controls_disabled");
        EXPECT_EQ(At(disabled, kX + 17, kY + 18), kSkinDisabled);

        // Text of the edits and the multi-line edit's scrolling.
        WCHAR buf[64];
        ::GetWindowText(Item(d, IDC_PASSWORD), buf, 64);
        EXPECT_STREQ(buf, L"secret");
        HWND notes = Item(d, IDC_NOTES);
        EXPECT_GE(::SendMessage(notes, EM_GETLINECOUNT, 0, 0), 30);
        ::SendMessage(notes, EM_LINESCROLL, 0, 5);
        EXPECT_EQ(::SendMessage(notes, EM_GETFIRSTVISIBLELINE, 0, 0), 5);
    });
    EXPECT_EQ(r, IDCANCEL);
    EXPECT_TRUE(Log().Has("draw normal"));
}

TEST(ControlsDialog, RealInputReachesTheHandlers) {
    CControlsDlg dlg;
    Log().Clear();
    INT_PTR r = RunWithScript(dlg, [](CDialog& d) {
        RECT br = WindowRectOf(Item(d, IDC_SKIN));
        int bx = (br.left + br.right) / 2, by = (br.top + br.bottom) / 2;

        Xdo("mousemove " + std::to_string(bx) + " " + std::to_string(by));
        EXPECT_TRUE(WaitFor([] { return Log().Has("hover"); })) << "no WM_MOUSEHOVER";
        EXPECT_EQ(::GetCursor(), ::LoadCursor(nullptr, IDC_HAND));
        Xdo("mousemove " + std::to_string(kX + 380) + " " + std::to_string(kY + 280));
        EXPECT_TRUE(WaitFor([] { return Log().Has("leave"); })) << "no WM_MOUSELEAVE";

        Xdo("mousemove " + std::to_string(bx) + " " + std::to_string(by) + " mousedown 1");
        EXPECT_TRUE(WaitFor([] { return Log().Has("draw selected"); })) << "no ODS_SELECTED while pressed";
        EXPECT_TRUE(Log().Has("draw focus")) << "a pressed button takes the focus";
        EXPECT_FALSE(Log().Has("skin clicked")) << "clicked before the release";
        Xdo("mouseup 1");
        EXPECT_TRUE(WaitFor([] { return Log().Has("skin clicked"); }));

        // A press on the background moves the window while the button is held.
        Xdo("mousemove " + std::to_string(kX + 380) + " " + std::to_string(kY + 200) + " mousedown 1");
        EXPECT_TRUE(WaitFor([] { return Log().Has("background press"); }));
        Sleep(100);
        for (int i = 1; i <= 5; ++i) {
            Xdo("mousemove " + std::to_string(kX + 380 + 10 * i) + " " + std::to_string(kY + 200 + 8 * i));
            Sleep(50);
        }
        Xdo("mouseup 1");
        EXPECT_TRUE(WaitFor([&] {
            RECT wr = WindowRectOf(d.m_hWnd);
            return wr.left == kX + 50 && wr.top == kY + 40;
        })) << "window at "
            << WindowRectOf(d.m_hWnd).left << "," << WindowRectOf(d.m_hWnd).top;
        Sleep(100);
        RECT moved = WindowRectOf(d.m_hWnd);

        // Alt+Space opens the system menu; its last item is the program's.
        RECT pr = WindowRectOf(Item(d, IDC_PUSH));
        Xdo("mousemove " + std::to_string((pr.left + pr.right) / 2) + " " +
            std::to_string((pr.top + pr.bottom) / 2) + " click 1");
        EXPECT_TRUE(WaitFor([] { return Log().Has("push clicked"); }));
        Xdo("key alt+space");
        Sleep(400);
        Xdo("key Up Return");
        EXPECT_TRUE(WaitFor([] { return Log().Has("about"); })) << "the system menu item did not arrive";
        EXPECT_EQ(WindowRectOf(d.m_hWnd).left, moved.left);

        HWND dialog = ScriptDialog();
        Xdo("key Escape");
        EXPECT_TRUE(WaitFor([&] { return !::IsWindow(dialog) || !::IsWindowVisible(dialog); }));
    });
    EXPECT_EQ(r, IDCANCEL);
}

// Disabling the control that has the focus, as a program does with the button the user
// just pressed, must not cut the dialog off from its keys.
TEST(ControlsDialog, EscStillEndsTheDialogAfterTheFocusedButtonIsDisabled) {
    CControlsDlg dlg;
    Log().Clear();
    INT_PTR r = RunWithScript(dlg, [](CDialog& d) {
        RECT pr = WindowRectOf(Item(d, IDC_PUSH));
        Xdo("mousemove " + std::to_string((pr.left + pr.right) / 2) + " " +
            std::to_string((pr.top + pr.bottom) / 2) + " click 1");
        EXPECT_TRUE(WaitFor([] { return Log().Has("push clicked"); }));
        ::EnableWindow(Item(d, IDC_PUSH), FALSE);
        Sleep(200);
        HWND dialog = ScriptDialog();
        Xdo("key Escape");
        EXPECT_TRUE(WaitFor([&] { return !::IsWindow(dialog) || !::IsWindowVisible(dialog); }))
            << "Esc did not reach the dialog";
        if (::IsWindow(dialog)) ::PostMessage(dialog, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(r, IDCANCEL);
}

// A modal dialog whose initialisation does not place it appears in the middle of the work area.
TEST(DialogPlacement, UnplacedModalDialogIsCentred) {
    CDialogEx dlg(IDD_SIMPLE);
    INT_PTR r = RunWithScript(dlg, [](CDialog& d) {
        EXPECT_TRUE(WaitFor([&] { return ::IsWindowVisible(d.m_hWnd) != FALSE; }));
        RECT wr = WindowRectOf(d.m_hWnd), area;
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
        EXPECT_GT(wr.left, area.left);
        EXPECT_NEAR((wr.left + wr.right) / 2, (area.left + area.right) / 2, 1);
        EXPECT_NEAR((wr.top + wr.bottom) / 2, (area.top + area.bottom) / 2, 1);
        ::PostMessage(d.m_hWnd, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(r, IDCANCEL);
}

}  // namespace

namespace {

// A dialog that hides itself at its first background erase, before anything is seen,
// as a program that waits in the tray does.
class CHiddenAtFirstEraseDlg : public CControlsDlg {
public:
    std::atomic<int> m_nErases{0};  // read by the test's worker

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* pDC) {
        if (m_nErases++ == 0) {
            ShowWindow(SW_HIDE);
            return TRUE;
        }
        return CControlsDlg::OnEraseBkgnd(pDC);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CHiddenAtFirstEraseDlg, CControlsDlg)
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

TEST(ControlsDialog, HidesAtFirstEraseAndShowsWhenAsked) {
    CHiddenAtFirstEraseDlg dlg;
    ScriptThread worker([&] {
        EXPECT_TRUE(WaitFor([&] { return dlg.m_nErases > 0; }, 10000)) << "never erased";
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_FALSE(::IsWindowVisible(dlg.m_hWnd));
        ::ShowWindow(dlg.m_hWnd, SW_SHOWNORMAL);
        EXPECT_TRUE(WaitFor([&] { return dlg.m_nErases > 1; })) << "not painted when shown again";
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE(::IsWindowVisible(dlg.m_hWnd));
        QImage shot = Screenshot("controls_shown_again");
        EXPECT_EQ(At(shot, kX + 17, kY + 18), kSkin);
        ::PostMessage(dlg.m_hWnd, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    worker.JoinServingWindows();
}

}  // namespace

namespace {

TEST(ControlsDialog, MessageBoxAnswersOkAndCancel) {
    CControlsDlg dlg;
    Log().Clear();
    RunWithScript(dlg, [](CDialog& d) {
        struct Row {
            const char* keys;
            const char* logged;
        } rows[] = {{"Escape", "message box 2"}, {"Return", "message box 1"}};
        for (const Row& row : rows) {
            ::PostMessage(d.m_hWnd, WM_TEST_MSGBOX, 0, 0);
            HWND before = d.m_hWnd;
            EXPECT_TRUE(WaitFor([&] { return !::IsWindowEnabled(before); })) << "the owner stays enabled";
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            Screenshot(std::string("message_box_") + row.keys);
            Xdo(std::string("key ") + row.keys);
            EXPECT_TRUE(WaitFor([&] { return Log().Has(row.logged); })) << row.keys;
            EXPECT_TRUE(::IsWindowEnabled(d.m_hWnd));
        }
    });
}

}  // namespace
