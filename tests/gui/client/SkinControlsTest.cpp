// The skinned button and the transparent label in a small dialog, driven with real input and
// checked by the colours on the screen: each button state has a bitmap of its own colour.
#include <gtest/gtest.h>

#include <afxdialogex.h>

#include <atomic>
#include <chrono>
#include <ostream>
#include <string>
#include <thread>

#include "Driver.h"
#include "Support.h"
#include "TransparentStatic.h"
#include "YDButton.h"
#include "res/resource.h"

namespace {

using Clock = std::chrono::steady_clock;

const COLORREF kNormal = RGB(0x20, 0xa0, 0x40), kHover = RGB(0x20, 0x60, 0xe0),
               kPressed = RGB(0xe0, 0x80, 0x20), kDisabled = RGB(0x80, 0x80, 0x80);
const COLORREF kStripeA = RGB(0xa0, 0xd0, 0xff), kStripeB = RGB(0xff, 0xe0, 0x80);
// The dialog sits at (100, 100); the button at (15, 15) of it, the label at (15, 100).
const int kX = 100, kY = 100;
const int kButtonX = kX + 15 + 20, kButtonY = kY + 15 + 10;  // the button's centre
const int kAwayX = kX + 280, kAwayY = kY + 30;               // bare background

std::atomic<int> g_clicks{0};
std::atomic<int> g_hookState{-1};
std::atomic<int> g_hookClicks{-1};

void RecordPress(CYDButton* button) {
    g_hookState = button->m_nState;
    g_hookClicks = g_clicks.load();
}

class CSkinTestDlg : public CDialogEx {
public:
    CSkinTestDlg() : CDialogEx(IDD_SKIN_TEST) {}
    CYDButton m_btn;
    CTransparentStatic m_label;

protected:
    void DoDataExchange(CDataExchange* pDX) override {
        CDialogEx::DoDataExchange(pDX);
        DDX_Control(pDX, IDC_TEST_BUTTON, m_btn);
        DDX_Control(pDX, IDC_TEST_LABEL, m_label);
    }
    BOOL OnInitDialog() override {
        CDialogEx::OnInitDialog();
        MoveWindow(kX, kY, 300, 200);
        m_btn.MoveWindow(15, 15, 80, 40);
        m_btn.SetBitmaps(IDB_TEST_NORMAL, IDB_TEST_HOVER, IDB_TEST_PRESSED, 0, IDB_TEST_DISABLED, 0, 0);
        m_btn.SetPressHook(RecordPress);
        m_label.MoveWindow(15, 100, 260, 24);
        return TRUE;
    }
    afx_msg void OnPaint() {
        CPaintDC dc(this);
        CBitmap bg;
        if (!bg.LoadBitmap(IDB_TEST_BACKGROUND)) return;
        CDC mem;
        mem.CreateCompatibleDC(&dc);
        CBitmap* old = mem.SelectObject(&bg);
        dc.BitBlt(0, 0, 300, 200, &mem, 0, 0, SRCCOPY);
        mem.SelectObject(old);
    }
    afx_msg void OnButtonClicked() { ++g_clicks; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSkinTestDlg, CDialogEx)
    ON_WM_PAINT()
    ON_BN_CLICKED(IDC_TEST_BUTTON, &CSkinTestDlg::OnButtonClicked)
END_MESSAGE_MAP()

void Sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// CTest runs the tests of this program side by side, each on a display of its own: their
// pictures carry the test's name.
std::string ShotName(const std::string& what) {
    return support::TestName() + "." + what;
}

COLORREF ButtonColour(const std::string& what = "button") {
    return At(Screenshot(ShotName(what)), kButtonX, kButtonY);
}

bool ShowsSoon(COLORREF colour, int ms = 3000) {
    return WaitFor([&] { return ButtonColour() == colour; }, ms);
}

std::string Point(int x, int y) {
    return std::to_string(x) + " " + std::to_string(y);
}

// From the bare background onto the button: a pointer already resting there makes no move.
void MoveOntoButton() {
    Xdo("mousemove " + Point(kAwayX, kAwayY));
    Sleep(100);
    Xdo("mousemove " + Point(kButtonX, kButtonY));
}

TEST(YDButton, ShowsTheBitmapOfEachStateAndTakesItsSize) {
    CSkinTestDlg dlg;
    g_clicks = 0;
    RunWithScript(dlg, [](CDialog& d) {
        auto& t = static_cast<CSkinTestDlg&>(d);
        RECT r = WindowRectOf(t.m_btn.m_hWnd);
        EXPECT_EQ(r.left, kX + 15);
        EXPECT_EQ(r.top, kY + 15);
        EXPECT_EQ(r.right - r.left, 40) << "the button keeps the size its owner gave";
        EXPECT_EQ(r.bottom - r.top, 20);
        EXPECT_EQ(ButtonColour("skin_normal"), kNormal);

        ::EnableWindow(t.m_btn.m_hWnd, FALSE);
        EXPECT_TRUE(ShowsSoon(kDisabled)) << "disabled";
        ::EnableWindow(t.m_btn.m_hWnd, TRUE);
        EXPECT_TRUE(ShowsSoon(kNormal)) << "enabled again";

        MoveOntoButton();
        EXPECT_TRUE(ShowsSoon(kHover)) << "hover";
        EXPECT_EQ(::GetCursor(), ::LoadCursor(nullptr, IDC_HAND));

        Xdo("mousedown 1");
        EXPECT_TRUE(ShowsSoon(kPressed)) << "pressed";
        EXPECT_EQ(g_hookState, 2) << "the press hook runs once the state is pressed";
        EXPECT_EQ(g_hookClicks, 0) << "the press hook runs before the click";
        Xdo("mousemove " + Point(kAwayX, kAwayY) + " mouseup 1");
        EXPECT_TRUE(ShowsSoon(kNormal)) << "left";
        EXPECT_EQ(g_clicks, 0) << "released outside: no click";
    });
}

TEST(YDButton, AfterAClickHoverShowsTheNormalBitmapForAboutFiveSeconds) {
    CSkinTestDlg dlg;
    RunWithScript(dlg, [](CDialog&) {
        MoveOntoButton();
        ASSERT_TRUE(ShowsSoon(kHover));
        Xdo("click 1");
        auto clicked = Clock::now();
        Sleep(1000);
        EXPECT_EQ(ButtonColour("skin_blink_1s"), kNormal) << "1 s after the click";
        std::this_thread::sleep_until(clicked + std::chrono::milliseconds(4000));
        EXPECT_EQ(ButtonColour("skin_blink_4s"), kNormal) << "4 s after the click";
        EXPECT_TRUE(ShowsSoon(kHover, 3000)) << "the blink never ended";
        double seconds = std::chrono::duration<double>(Clock::now() - clicked).count();
        EXPECT_GE(seconds, 4.4);
        EXPECT_LE(seconds, 6.5);
    });
}

struct SecondClick {
    const char* name;
    int afterMs;
    bool stops;
};

void PrintTo(const SecondClick& row, std::ostream* out) {
    *out << row.name;
}

class YDButtonSecondClick : public testing::TestWithParam<SecondClick> {};

TEST_P(YDButtonSecondClick, StopsTheBlinkOnlyBetweenOneAndFiveSeconds) {
    const SecondClick row = GetParam();
    CSkinTestDlg dlg;
    RunWithScript(dlg, [row](CDialog&) {
        MoveOntoButton();
        ASSERT_TRUE(ShowsSoon(kHover));
        Xdo("click 1");
        auto first = Clock::now();
        std::this_thread::sleep_until(first + std::chrono::milliseconds(row.afterMs));
        Xdo("click 1");
        if (row.stops) {
            EXPECT_TRUE(ShowsSoon(kHover, 700)) << "the blink did not stop at once";
        } else {
            std::this_thread::sleep_until(first + std::chrono::milliseconds(2500));
            EXPECT_EQ(ButtonColour("skin_second_click_early"), kNormal) << "the blink stopped";
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Rows, YDButtonSecondClick,
                         testing::Values(SecondClick{"AfterTwoSeconds", 2000, true},
                                         SecondClick{"WithinTheFirstSecond", 300, false}),
                         [](const testing::TestParamInfo<SecondClick>& info) { return info.param.name; });

struct LabelScan {
    int stripeA = 0, stripeB = 0, dark = 0, redder = 0, foreign = 0;
};

COLORREF Stripe(int screenX) {
    return ((screenX - kX) / 4) % 2 ? kStripeB : kStripeA;
}

// Every pixel of the label is the stripe under it, a letter pixel darkened towards black, or
// one pulled towards red.
LabelScan Scan(const QImage& shot, const RECT& r, int fromX = 0) {
    LabelScan s;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left + fromX; x < r.right; ++x) {
            COLORREF c = At(shot, x, y), bg = Stripe(x);
            if (c == bg)
                (bg == kStripeA ? s.stripeA : s.stripeB)++;
            else if (GetRValue(c) <= GetRValue(bg) && GetGValue(c) <= GetGValue(bg) &&
                     GetBValue(c) <= GetBValue(bg))
                ++s.dark;
            else if (GetRValue(c) > GetRValue(bg) + 20)
                ++s.redder;
            else
                ++s.foreign;
        }
    return s;
}

TEST(TransparentStatic, ShowsTheBackgroundBetweenItsLettersAndLeavesNoTrace) {
    CSkinTestDlg dlg;
    RunWithScript(dlg, [](CDialog& d) {
        auto& t = static_cast<CSkinTestDlg&>(d);
        HWND label = t.m_label.m_hWnd;
        RECT r = WindowRectOf(label);
        ::SetWindowText(label, L"A long label text, wider than the next");
        Sleep(300);
        LabelScan full = Scan(Screenshot(ShotName("label_long")), r);
        EXPECT_GT(full.dark, 50) << "no letters";
        EXPECT_GT(full.stripeA, 300) << "the background does not show between the letters";
        EXPECT_GT(full.stripeB, 300);
        EXPECT_EQ(full.redder + full.foreign, 0);

        ::SetWindowText(label, L"Hi");
        Sleep(300);
        QImage shorter = Screenshot(ShotName("label_short"));
        EXPECT_GT(Scan(shorter, r).dark, 5) << "the short text is missing";
        LabelScan rest = Scan(shorter, r, 30);
        EXPECT_EQ(rest.dark + rest.redder + rest.foreign, 0) << "letters of the long text remain";

        // A new colour waits for the next paint.
        t.m_label.SetTextColor(RGB(255, 0, 0));
        Sleep(300);
        EXPECT_EQ(Scan(Screenshot(ShotName("label_colour_unpainted")), r).redder, 0)
            << "the colour showed at once";
        ::InvalidateRect(label, nullptr, TRUE);
        EXPECT_TRUE(WaitFor([&] { return Scan(Screenshot(ShotName("label_colour_painted")), r).redder > 3; }))
            << "the new colour did not show at the next paint";
    });
}

}  // namespace
