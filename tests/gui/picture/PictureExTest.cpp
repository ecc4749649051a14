// CPictureEx on a dialog of its own under a private X server: what the control shows, read
// from the screen, against ImageMagick's composition of the same GIF frame by frame; the
// frame timing; stopping and resuming; still pictures; data it must refuse.
#include <gtest/gtest.h>

#include <QFile>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ostream>
#include <thread>

#include "PictureHost.h"
#include "TestGifs.h"
#include "res/resource.h"

CWinApp theTestApp;

namespace {

using Clock = std::chrono::steady_clock;

// The button face: the background the control composes on.
const QRgb kBackground = qRgb(240, 240, 240);

double MsSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

void SleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Pixels of the X server's screen, as the user sees them.
class Screen {
public:
    Screen() : m_display(XOpenDisplay(nullptr)) {}
    ~Screen() {
        if (m_display) XCloseDisplay(m_display);
    }
    QImage Grab(const RECT& r) {
        int w = r.right - r.left, h = r.bottom - r.top;
        if (!m_display || w <= 0 || h <= 0) return {};
        XImage* x =
            XGetImage(m_display, DefaultRootWindow(m_display), r.left, r.top, w, h, AllPlanes, ZPixmap);
        if (!x) return {};
        QImage img(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int i = 0; i < w; ++i)
                img.setPixel(i, y, QRgb(0xFF000000u | (XGetPixel(x, i, y) & 0xFFFFFF)));
        XDestroyImage(x);
        return img;
    }

private:
    Display* m_display;
};

RECT ControlRect(CPictureHostDlg& dlg) {
    RECT r{};
    ::GetWindowRect(dlg.m_picture.m_hWnd, &r);
    return r;
}

BOOL Load(CPictureHostDlg& dlg, const QByteArray& bytes) {
    BOOL ok = FALSE;
    dlg.OnUi([&] {
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, SIZE_T(bytes.size()));
        if (!h) return;
        if (void* p = GlobalLock(h)) {
            if (!bytes.isEmpty()) memcpy(p, bytes.constData(), size_t(bytes.size()));
            GlobalUnlock(h);
        }
        ok = dlg.m_picture.LoadFromMemory(h, DWORD(bytes.size()));
        GlobalFree(h);
    });
    return ok;
}

void Play(CPictureHostDlg& dlg) {
    dlg.OnUi([&] { dlg.m_picture.Play(); });
}

double TimedStop(CPictureHostDlg& dlg) {
    auto t0 = Clock::now();
    dlg.OnUi([&] { dlg.m_picture.Stop(); });
    return MsSince(t0);
}

void SaveFor(const QImage& img, const std::string& name) {
    img.save(QString::fromStdString(std::string(TEST_BINARY_DIR) + "/" + name + ".png"));
}

// One state of the control as it appeared: which expected image it equals (-1 for none)
// and when it appeared.
struct Shown {
    int index;
    double atMs;
};

// Watches the control for `ms`, noting every change of what it shows. The first image
// that equals none of `expected` is saved as <name>-stranger.png.
std::vector<Shown> Watch(CPictureHostDlg& dlg, const std::vector<QImage>& expected, int ms,
                         const std::string& name, const std::function<bool(int)>& until = {}) {
    Screen screen;
    RECT r = ControlRect(dlg);
    std::vector<Shown> seen;
    QImage last;
    bool saved = false;
    auto t0 = Clock::now();
    while (MsSince(t0) < ms) {
        QImage now = screen.Grab(r);
        if (now != last) {
            int index = -1;
            for (size_t i = 0; i < expected.size() && index < 0; ++i)
                if (now == expected[i]) index = int(i);
            if (index < 0 && !saved) {
                SaveFor(now, name + "-stranger");
                saved = true;
            }
            seen.push_back({index, MsSince(t0)});
            last = now;
            if (until && until(index)) break;
        }
        SleepMs(2);
    }
    return seen;
}

// Empty when the states shown are the expected images in order, looping at least `loops`
// times round all `n` of them; otherwise what went wrong. States before the first expected
// one (the control before its first frame) are left out.
std::string CheckLoops(const std::vector<Shown>& seen, int n, int loops) {
    size_t i = 0;
    while (i < seen.size() && seen[i].index < 0) ++i;
    if (i == seen.size()) return "no expected image ever showed";
    if (seen[i].index != 0) return "the first image shown was #" + std::to_string(seen[i].index);
    int wraps = 0;
    for (size_t k = i + 1; k < seen.size(); ++k) {
        int want = (seen[k - 1].index + 1) % n;
        if (seen[k].index != want)
            return "after #" + std::to_string(seen[k - 1].index) + " came #" + std::to_string(seen[k].index) +
                   " at " + std::to_string(int(seen[k].atMs)) + " ms, not #" + std::to_string(want);
        if (want == 0) ++wraps;
    }
    if (wraps < loops) return "only " + std::to_string(wraps) + " loops in the time watched";
    return "";
}

QImage Solid(int w, int h, QRgb c) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

QByteArray FileBytes(const char* path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ---- Every frame as ImageMagick composes it ----

// Two runs of one test on one build tree compose the same GIF under the same names at the same
// moment; each must still get every frame, as the comparisons below depend on it.
TEST(Composition, RunsSideBySideEachGetEveryFrame) {
    TestGif gif = FeatureGifs()[0];
    std::vector<QImage> alone = Coalesce(gif.bytes, gif.name, kBackground);
    ASSERT_EQ(alone.size(), gif.frameEnds.size());
    const int kRuns = 6, kRounds = 4;
    std::vector<std::string> wrong(kRuns);
    std::vector<std::thread> runs;
    for (int r = 0; r < kRuns; ++r)
        runs.emplace_back([&, r] {
            for (int i = 0; i < kRounds && wrong[size_t(r)].empty(); ++i)
                if (Coalesce(gif.bytes, gif.name, kBackground) != alone)
                    wrong[size_t(r)] = "round " + std::to_string(i) + " got other frames";
        });
    for (std::thread& t : runs) t.join();
    for (int r = 0; r < kRuns; ++r) EXPECT_EQ(wrong[size_t(r)], "") << "run " << r;
}

class FeatureGif : public ::testing::TestWithParam<int> {};

TEST_P(FeatureGif, EveryFrameComposesAsImageMagickDoes) {
    TestGif gif = FeatureGifs()[size_t(GetParam())];
    std::vector<QImage> expected = Coalesce(gif.bytes, gif.name, kBackground);
    ASSERT_EQ(expected.size(), gif.frameEnds.size()) << "ImageMagick read another number of frames";
    for (size_t i = 1; i < expected.size(); ++i) ASSERT_NE(expected[i], expected[i - 1]) << "frame " << i;
    ASSERT_TRUE(RunHost([&](CPictureHostDlg& dlg) {
        ASSERT_TRUE(Load(dlg, gif.bytes));
        RECT r = ControlRect(dlg);
        EXPECT_EQ(r.right - r.left, expected[0].width());
        EXPECT_EQ(r.bottom - r.top, expected[0].height());
        Play(dlg);
        // Frames of 300 ms, or 100 ms without a control extension: two loops and a bit.
        std::vector<Shown> seen = Watch(dlg, expected, 2 * 1200 + 400, gif.name);
        EXPECT_EQ(CheckLoops(seen, int(expected.size()), 2), "");
    }));
}

INSTANTIATE_TEST_SUITE_P(Gifs, FeatureGif, ::testing::Range(0, int(FeatureGifs().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return FeatureGifs()[size_t(info.param)].name;
                         });

// ---- Data that ends too early ----

struct CutRow {
    const char* name;
    int (*at)(const TestGif& gif);  // where the data ends
    int frames;                     // frames that still play
};

const CutRow kCuts[] = {
    {"in_the_header", [](const TestGif&) { return 10; }, 0},
    {"in_the_colour_table", [](const TestGif&) { return 13 + 20; }, 0},
    {"in_the_first_image", [](const TestGif& g) { return g.frameEnds[0] - 5; }, 0},
    {"in_the_second_control_block", [](const TestGif& g) { return g.frameEnds[0] + 4; }, 1},
    {"in_the_second_image", [](const TestGif& g) { return g.frameEnds[1] - 3; }, 1},
    {"in_the_third_control_block", [](const TestGif& g) { return g.frameEnds[1] + 7; }, 2},
    {"in_the_fourth_image_descriptor", [](const TestGif& g) { return g.frameEnds[2] + 8 + 6; }, 3},
    {"before_the_trailer", [](const TestGif& g) { return g.frameEnds[3]; }, 4},
};

// Rows print as their names in test listings: their bytes hold addresses, which differ from one
// listing to the next and would give a test another name each time the tests are listed.
void PrintTo(const CutRow& row, std::ostream* out) {
    *out << row.name;
}

class CutGif : public ::testing::TestWithParam<CutRow> {};

TEST_P(CutGif, PlaysTheFramesBeforeTheCut) {
    const CutRow& row = GetParam();
    TestGif gif = FeatureGifs()[0];
    std::vector<QImage> whole = Coalesce(gif.bytes, gif.name, kBackground);
    ASSERT_EQ(whole.size(), 4u);
    std::vector<QImage> expected(whole.begin(), whole.begin() + row.frames);
    QByteArray cut = gif.bytes.left(row.at(gif));
    ASSERT_TRUE(RunHost([&](CPictureHostDlg& dlg) {
        BOOL ok = Load(dlg, cut);
        ASSERT_EQ(ok, row.frames > 0);
        Play(dlg);
        if (!ok) return;
        std::vector<Shown> seen = Watch(dlg, expected, 1500, std::string("cut_") + row.name);
        if (row.frames == 1) {
            ASSERT_FALSE(seen.empty());
            EXPECT_EQ(seen.back().index, 0) << "the one frame left shows";
            EXPECT_LE(seen.size(), 2u) << "and stays";
        } else {
            EXPECT_EQ(CheckLoops(seen, row.frames, 1), "");
        }
    }));
}

INSTANTIATE_TEST_SUITE_P(Cuts, CutGif, ::testing::ValuesIn(kCuts),
                         [](const ::testing::TestParamInfo<CutRow>& info) {
                             return std::string(info.param.name);
                         });

// ---- Frame timing ----

struct TimingRow {
    const char* name;
    int delay;  // hundredths; -1: no graphic control extension
    double ms;  // how long each frame shows
    bool playTwice;
};

const TimingRow kTimings[] = {
    {"delay_0", 0, 100, false},
    {"delay_1", 1, 100, false},
    {"delay_4", 4, 100, false},
    {"delay_5", 5, 50, false},
    {"delay_10", 10, 100, false},
    {"no_control_extension", -1, 100, false},
    {"delay_10_played_twice", 10, 100, true},
};

void PrintTo(const TimingRow& row, std::ostream* out) {
    *out << row.name;
}

class FrameTiming : public ::testing::TestWithParam<TimingRow> {};

TEST_P(FrameTiming, FramesShowForTheirDelay) {
    const TimingRow& row = GetParam();
    std::vector<QImage> expected = {Solid(16, 16, qRgb(40, 60, 210)), Solid(16, 16, qRgb(220, 30, 30))};
    ASSERT_TRUE(RunHost([&](CPictureHostDlg& dlg) {
        ASSERT_TRUE(Load(dlg, SolidFramesGif(6, row.delay)));
        Play(dlg);
        // A second Play while playing must not start a second animation.
        if (row.playTwice) Play(dlg);
        std::vector<Shown> seen = Watch(dlg, expected, int(row.ms * 14), std::string("timing_") + row.name);
        ASSERT_EQ(CheckLoops(seen, 2, 4), "");
        std::vector<double> steps;
        for (size_t i = 2; i < seen.size(); ++i) steps.push_back(seen[i].atMs - seen[i - 1].atMs);
        std::sort(steps.begin(), steps.end());
        double median = steps[steps.size() / 2];
        EXPECT_NEAR(median, row.ms, row.ms * 0.25) << steps.size() << " frame changes";
    }));
}

INSTANTIATE_TEST_SUITE_P(Delays, FrameTiming, ::testing::ValuesIn(kTimings),
                         [](const ::testing::TestParamInfo<TimingRow>& info) {
                             return std::string(info.param.name);
                         });

// ---- Stop and Play ----

TEST(PictureStop, StopInALongDelayReturnsAtOnceAndPlayShowsThatFrameForItsWholeDelay) {
    std::vector<QImage> expected = {Solid(16, 16, qRgb(220, 30, 30)), Solid(16, 16, qRgb(30, 180, 60)),
                                    Solid(16, 16, qRgb(40, 60, 210))};
    ASSERT_TRUE(RunHost([&](CPictureHostDlg& dlg) {
        ASSERT_TRUE(Load(dlg, LongDelayGif()));
        Play(dlg);
        std::vector<Shown> first = Watch(dlg, expected, 2000, "stop_first", [](int i) { return i == 1; });
        ASSERT_FALSE(first.empty());
        ASSERT_EQ(first.back().index, 1) << "the 10 s frame never showed";
        SleepMs(700);
        EXPECT_LT(TimedStop(dlg), 250.0);
        std::vector<Shown> stopped = Watch(dlg, expected, 500, "stop_stopped");
        ASSERT_EQ(stopped.size(), 1u);
        EXPECT_EQ(stopped[0].index, 1) << "the stopped frame stays";
        auto t0 = Clock::now();
        Play(dlg);
        std::vector<Shown> resumed =
            Watch(dlg, expected, 12000, "stop_resumed", [](int i) { return i != 1; });
        double blueAt = MsSince(t0);
        ASSERT_FALSE(resumed.empty());
        EXPECT_EQ(resumed.front().index, 1);
        EXPECT_EQ(resumed.back().index, 2) << "the frame after it never came";
        EXPECT_EQ(resumed.size(), 2u) << "nothing between the resumed frame and the next";
        EXPECT_GT(blueAt, 9800.0);
        EXPECT_LT(blueAt, 11000.0);
    }));
}

TEST(PictureStop, StopAtAnyMomentEndsTheThreadPromptly) {
    std::vector<QImage> expected = {Solid(16, 16, qRgb(40, 60, 210)), Solid(16, 16, qRgb(220, 30, 30))};
    QImage oneFrame = Coalesce(OneFrameGif(), "reload", kBackground).at(0);
    ASSERT_TRUE(RunHost([&](CPictureHostDlg& dlg) {
        ASSERT_TRUE(Load(dlg, SolidFramesGif(6, 0)));
        double slowest = 0;
        for (int i = 0; i < 60; ++i) {
            Play(dlg);
            SleepMs(i % 5);
            slowest = std::max(slowest, TimedStop(dlg));
        }
        EXPECT_LT(slowest, 1000.0);
        // Still playable; a load while it plays ends the animation first; the dialog closes
        // while the next one plays.
        Play(dlg);
        EXPECT_EQ(CheckLoops(Watch(dlg, expected, 900, "stop_many"), 2, 2), "");
        ASSERT_TRUE(Load(dlg, OneFrameGif()));
        Play(dlg);
        std::vector<Shown> still = Watch(dlg, {oneFrame}, 600, "stop_reload");
        ASSERT_FALSE(still.empty());
        EXPECT_EQ(still.back().index, 0);
        EXPECT_LE(still.size(), 2u) << "nothing of the earlier animation shows";
        ASSERT_TRUE(Load(dlg, SolidFramesGif(6, 0)));
        Play(dlg);
    }));
}

// ---- Still pictures ----

struct StillRow {
    const char* name;
    QByteArray (*bytes)();
    bool coalesce;  // expected: ImageMagick's first frame; else the file as Qt reads it
};

const StillRow kStills[] = {
    {"one_frame_gif", OneFrameGif, true},
    {"bitmap", [] { return FileBytes(STILL_BMP); }, false},
    {"animation_with_one_decodable_frame", OneImageAndTextGif, true},
};

void PrintTo(const StillRow& row, std::ostream* out) {
    *out << row.name;
}

class StillPicture : public ::testing::TestWithParam<StillRow> {};

TEST_P(StillPicture, ShowsStillAtItsSize) {
    const StillRow& row = GetParam();
    QByteArray bytes = row.bytes();
    ASSERT_FALSE(bytes.isEmpty());
    QImage expected = row.coalesce ? Coalesce(bytes, row.name, kBackground).at(0)
                                   : QImage::fromData(bytes).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(expected.isNull());
    ASSERT_TRUE(RunHost([&](CPictureHostDlg& dlg) {
        ASSERT_TRUE(Load(dlg, bytes));
        RECT r = ControlRect(dlg);
        EXPECT_EQ(r.right - r.left, expected.width());
        EXPECT_EQ(r.bottom - r.top, expected.height());
        Play(dlg);
        std::vector<Shown> seen = Watch(dlg, {expected}, 800, std::string("still_") + row.name);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back().index, 0);
        EXPECT_LE(seen.size(), 2u) << "a still picture does not change";
    }));
}

INSTANTIATE_TEST_SUITE_P(Stills, StillPicture, ::testing::ValuesIn(kStills),
                         [](const ::testing::TestParamInfo<StillRow>& info) {
                             return std::string(info.param.name);
                         });

// ---- The resource ----

TEST(PictureResource, TheLoadingAnimationPlaysFromTheResources) {
    QByteArray spinner = FileBytes(SPINNER_GIF);
    std::vector<QImage> expected = Coalesce(spinner, "spinner", kBackground);
    ASSERT_EQ(expected.size(), 31u);
    ASSERT_TRUE(RunHost([&](CPictureHostDlg& dlg) {
        BOOL missing = TRUE, found = FALSE;
        dlg.OnUi([&] {
            missing = dlg.m_picture.LoadFromResource(MAKEINTRESOURCE(IDR_SPINNER + 1), _T("GIF"));
            found = dlg.m_picture.LoadFromResource(MAKEINTRESOURCE(IDR_SPINNER), _T("GIF"));
        });
        EXPECT_FALSE(missing);
        ASSERT_TRUE(found);
        RECT r = ControlRect(dlg);
        EXPECT_EQ(r.right - r.left, 32);
        EXPECT_EQ(r.bottom - r.top, 32);
        Play(dlg);
        std::vector<Shown> seen = Watch(dlg, expected, 2 * 1550 + 300, "spinner");
        EXPECT_EQ(CheckLoops(seen, 31, 1), "");
        // 31 frames of 50 ms: about 1550 ms a loop.
        size_t first = 0;
        while (first < seen.size() && seen[first].index != 0) ++first;
        for (size_t k = first + 1; k < seen.size(); ++k)
            if (seen[k].index == 0) {
                EXPECT_NEAR(seen[k].atMs - seen[first].atMs, 1550.0, 300.0);
                break;
            }
    }));
}

// ---- Data the control refuses ----

struct BadRow {
    const char* name;
    QByteArray (*bytes)();
};

QByteArray Header() {
    return FeatureGifs()[0].bytes.left(13 + 24);
}

const BadRow kBad[] = {
    {"empty", [] { return QByteArray(); }},
    {"signature_only", [] { return QByteArray("GIF"); }},
    {"unknown_block", [] { return Header() + QByteArray("\x99\x01\x02\x03\x3B", 5); }},
    {"trailer_only", [] { return Header() + QByteArray("\x3B", 1); }},
    {"extension_without_end",
     [] {
         return Header() + QByteArray(
                               "\x21\xFE\x05"
                               "ab",
                               5);
     }},
    {"image_of_no_size",
     [] { return Header() + QByteArray("\x2C\0\0\0\0\0\0\0\0\0\x02\x01\x00\0\x3B", 15); }},
    {"text", [] { return QByteArray("this is no picture at all"); }},
    {"bitmap_cut", [] { return FileBytes(STILL_BMP).left(40); }},
};

void PrintTo(const BadRow& row, std::ostream* out) {
    *out << row.name;
}

class BadData : public ::testing::TestWithParam<BadRow> {};

TEST_P(BadData, FailsAndPlayThenDoesNothing) {
    const BadRow& row = GetParam();
    QByteArray stillBmp = FileBytes(STILL_BMP);
    ASSERT_TRUE(RunHost([&](CPictureHostDlg& dlg) {
        Screen screen;
        ASSERT_TRUE(Load(dlg, stillBmp));
        Play(dlg);
        SleepMs(300);
        QImage before = screen.Grab(ControlRect(dlg));
        EXPECT_FALSE(Load(dlg, row.bytes()));
        Play(dlg);
        dlg.OnUi([&] { dlg.m_picture.Invalidate(FALSE); });
        SleepMs(300);
        QImage after = screen.Grab(ControlRect(dlg));
        SaveFor(after, std::string("bad_") + row.name);
        EXPECT_NE(after, before) << "the earlier picture is gone";
        EXPECT_EQ(after, Solid(after.width(), after.height(), kBackground)) << "and nothing is drawn";
    }));
}

INSTANTIATE_TEST_SUITE_P(Rows, BadData, ::testing::ValuesIn(kBad),
                         [](const ::testing::TestParamInfo<BadRow>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
