// Another process's windows: found among the desktop's top-level windows, owned by
// that process, read (controls, texts, states, places, progress) as any process may on the
// platform, also through the spy command, and closed by posting WM_CLOSE, which reaches
// that program as its own close message.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "Driver.h"
#include "Programs.h"
#include "Spy.h"
#include "res/resource.h"

namespace {

struct Search {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK FindByPid(HWND h, LPARAM lp) {
    auto* s = reinterpret_cast<Search*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (pid != s->pid) return TRUE;
    s->found = h;
    return FALSE;
}

// A program of this test's folder, started with the test's environment.
pid_t StartOwn(const std::string& name) {
    return support::StartProgram({{std::string(TEST_BINARY_DIR) + "/" + name}});
}

TEST(OtherProcess, PostedCloseEndsTheProgram) {
    pid_t child = StartOwn("gui_example");
    Search s{DWORD(child), nullptr};
    for (int i = 0; i < 200 && !s.found; ++i) {
        EnumWindows(FindByPid, reinterpret_cast<LPARAM>(&s));
        if (!s.found) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_NE(s.found, nullptr) << "no window of the started program";
    EXPECT_TRUE(IsWindow(s.found));
    EXPECT_FALSE(PostMessage(s.found, WM_USER, 0, 0)) << "only the close request crosses processes";
    support::Exit early = support::WaitExit(child, std::chrono::milliseconds(300));
    EXPECT_FALSE(early.exited) << "the program ended before it was asked";
    EXPECT_TRUE(PostMessage(s.found, WM_CLOSE, 0, 0));
    support::Exit end = early.exited ? early : support::WaitExit(child, std::chrono::milliseconds(5000));
    if (!end.exited) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    ASSERT_TRUE(end.exited) << "WM_CLOSE did not end the program";
    EXPECT_FALSE(end.signalled) << "signal " << end.code;
    EXPECT_EQ(end.code, 0);
}

// Once its main window has gone a program ends within 5 s, even when its end waits for a
// worker that never ends: on the platform the process ends as its entry returns.
TEST(OtherProcess, AProgramEndsWithin5sOfItsWindowWhateverItsWorkersDo) {
    pid_t child = support::StartProgram({{std::string(TEST_BINARY_DIR) + "/spy_target", "--held-at-exit"}});
    Search s{DWORD(child), nullptr};
    WaitFor(
        [&] {
            s.found = nullptr;
            EnumWindows(FindByPid, reinterpret_cast<LPARAM>(&s));
            return s.found && IsWindowVisible(s.found);
        },
        10000);
    ASSERT_NE(s.found, nullptr) << "no window of the started program";
    auto asked = std::chrono::steady_clock::now();
    EXPECT_TRUE(PostMessage(s.found, WM_CLOSE, 0, 0));
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(s.found); }, 3000)) << "the window goes at once";
    support::Exit end = support::WaitExit(child, std::chrono::milliseconds(5000));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    if (!end.exited) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    ASSERT_TRUE(end.exited) << "still running " << seconds << " s after its window was closed";
    EXPECT_FALSE(end.signalled) << "signal " << end.code;
    EXPECT_EQ(end.code, 0);
}

}  // namespace

namespace {

TEST(OtherProcess, AWindowOfAnEndedProgramIsNoWindow) {
    pid_t child = StartOwn("gui_example");
    Search s{DWORD(child), nullptr};
    for (int i = 0; i < 200 && !s.found; ++i) {
        EnumWindows(FindByPid, reinterpret_cast<LPARAM>(&s));
        if (!s.found) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ASSERT_NE(s.found, nullptr);
    // The calls fail; asking about a vanished X11 window must not end this program.
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(s.found); }));
    DWORD pid = 123;
    EXPECT_EQ(GetWindowThreadProcessId(s.found, &pid), 0u);
    EXPECT_EQ(pid, 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
}

}  // namespace

namespace {

// The spy target (the test dialog in a program of its own), ended with the test.
class Target {
public:
    Target() : m_pid(StartOwn("spy_target")) {
        Search s{DWORD(m_pid), nullptr};
        // Found once its controls are there: the dialog is complete then.
        WaitFor(
            [&] {
                s.found = nullptr;
                EnumWindows(FindByPid, reinterpret_cast<LPARAM>(&s));
                return s.found && IsWindowVisible(s.found) && GetDlgItem(s.found, IDC_ICON);
            },
            10000);
        m_dialog = s.found;
    }
    ~Target() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    pid_t pid() const { return m_pid; }
    HWND dialog() const { return m_dialog; }

private:
    pid_t m_pid = -1;
    HWND m_dialog = nullptr;
};

std::wstring Text(HWND h) {
    WCHAR buf[512];
    GetWindowTextW(h, buf, 512);
    return buf;
}
std::wstring Class(HWND h) {
    WCHAR buf[64];
    GetClassNameW(h, buf, 64);
    return buf;
}

BOOL CALLBACK AddChild(HWND h, LPARAM lp) {
    reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
    return TRUE;
}

// The controls of the dialog template, in order, with their places: dialog units turned
// into pixels (6 across and 13 down for 4 and 8 units) from the dialog's client origin
// at (100, 100).
struct Expected {
    int id;
    const wchar_t* cls;
    const wchar_t* text;
    RECT rect;
};
const Expected kControls[] = {
    {IDC_SKIN, L"Button", L"", {115, 116, 175, 140}},
    {IDC_PICTURE, L"Static", L"", {190, 116, 235, 149}},
    {IDC_LABEL, L"Static", L"Transparent label text", {115, 165, 415, 191}},
    {IDC_PUSH, L"Button", L"Push", {115, 214, 190, 237}},
    {IDC_EDIT, L"Edit", L"single", {205, 214, 325, 237}},
    {IDC_PASSWORD, L"Edit", L"", {340, 214, 460, 237}},  // a password is never shown to others
    {IDC_NOTES, L"Edit", nullptr, {115, 254, 295, 335}},
    {IDC_PROGRESS, L"msctls_progress32", L"", {310, 254, 475, 274}},
    {IDC_STATIC, L"Button", L"分组", {310, 287, 475, 352}},
    {IDC_TEXT, L"Static", L"Plain static", {325, 311, 460, 324}},
    {IDC_ICON, L"Static", L"", {445, 116, 477, 149}},
};

TEST(OtherProcess, ReadsAnotherProgramsControls) {
    Target t;
    HWND dlg = t.dialog();
    ASSERT_NE(dlg, nullptr) << "the spy target never showed its dialog";
    EXPECT_EQ(Class(dlg), L"#32770");
    RECT r{};
    ASSERT_TRUE(GetWindowRect(dlg, &r));
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 100);
    EXPECT_EQ(r.right, 500);
    EXPECT_EQ(r.bottom, 400);
    EXPECT_TRUE(IsWindowEnabled(dlg));

    std::vector<HWND> kids;
    ASSERT_TRUE(EnumChildWindows(dlg, AddChild, reinterpret_cast<LPARAM>(&kids)));
    ASSERT_EQ(kids.size(), std::size(kControls));
    for (size_t i = 0; i < kids.size(); ++i) {
        const Expected& c = kControls[i];
        SCOPED_TRACE(c.id);
        HWND h = kids[i];
        EXPECT_EQ(GetDlgCtrlID(h), c.id);
        EXPECT_EQ(GetParent(h), dlg);
        EXPECT_EQ(Class(h), c.cls);
        if (c.text) EXPECT_EQ(Text(h), c.text);
        EXPECT_TRUE(IsWindowVisible(h));
        EXPECT_TRUE(IsWindowEnabled(h));
        RECT cr{};
        EXPECT_TRUE(GetWindowRect(h, &cr));
        // The skinned button takes its bitmap's size when it first paints.
        RECT want = c.rect;
        if (c.id == IDC_SKIN) want = RECT{want.left, want.top, cr.right, cr.bottom};
        EXPECT_TRUE(EqualRect(&cr, &want)) << cr.left << "," << cr.top << "," << cr.right << "," << cr.bottom;
        if (c.id != IDC_STATIC) EXPECT_EQ(GetDlgItem(dlg, c.id), h);
    }
    // A multi-line edit's text with its CR LF line ends, the bar's place in its range.
    std::wstring notes = Text(GetDlgItem(dlg, IDC_NOTES));
    EXPECT_EQ(notes.rfind(L"第 1 行 line 1\r\n第 2 行 line 2\r\n", 0), 0u);
    EXPECT_EQ(GetWindowTextLengthW(GetDlgItem(dlg, IDC_NOTES)), int(notes.size()));
    HWND bar = GetDlgItem(dlg, IDC_PROGRESS);
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 40);
    EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, FALSE, 0), 100);
    EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, TRUE, 0), 0);

    // Gone with its program.
    HWND push = GetDlgItem(dlg, IDC_PUSH);
    kill(t.pid(), SIGKILL);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(push); }));
    EXPECT_FALSE(IsWindowVisible(push));
    EXPECT_EQ(GetDlgCtrlID(push), 0);
    EXPECT_EQ(GetWindowTextW(push, nullptr, 0), 0);
}

const support::SpyWindow* Control(const std::vector<support::SpyWindow>& w, int id) {
    const support::SpyWindow* c = support::FindId(w, id);
    static const support::SpyWindow none;
    EXPECT_NE(c, nullptr) << "no control " << id;
    return c ? c : &none;
}

TEST(Spy, ListsTheDialogsControlsWithTextsAndStates) {
    Target t;
    ASSERT_NE(t.dialog(), nullptr);
    std::vector<support::SpyWindow> w = support::Spy({"--pid", std::to_string(t.pid())});
    ASSERT_EQ(w.size(), 1 + std::size(kControls));
    EXPECT_EQ(w[0].depth, 0);
    EXPECT_EQ(w[0].className, "#32770");
    EXPECT_EQ(w[0].pid, long(t.pid()));
    EXPECT_EQ(w[0].parent, 0u);
    EXPECT_EQ(w[0].left, 100);
    EXPECT_EQ(w[0].bottom, 400);
    for (size_t i = 1; i < w.size(); ++i) {
        EXPECT_EQ(w[i].depth, 1);
        EXPECT_EQ(w[i].parent, w[0].hwnd);
        EXPECT_EQ(w[i].id, kControls[i - 1].id);
        EXPECT_TRUE(w[i].visible && w[i].enabled) << w[i].id;
    }
    // A copy: w is read afresh below, and the push's place is needed after that.
    const support::SpyWindow pushAtStart = *Control(w, IDC_PUSH);
    const support::SpyWindow* push = &pushAtStart;
    EXPECT_EQ(push->text, "Push");
    EXPECT_EQ(push->className, "Button");
    EXPECT_EQ(Control(w, IDC_LABEL)->text, "Transparent label text");
    EXPECT_EQ(Control(w, IDC_PASSWORD)->text, "");
    EXPECT_NE(support::FindText(w, "Button", "分组"), nullptr);
    EXPECT_EQ(Control(w, IDC_NOTES)->text.rfind("第 1 行 line 1\r\n", 0), 0u);
    const support::SpyWindow* bar = Control(w, IDC_PROGRESS);
    EXPECT_TRUE(bar->isProgress);
    EXPECT_EQ(bar->progress, 40);
    EXPECT_EQ(bar->rangeLow, 0);
    EXPECT_EQ(bar->rangeHigh, 100);
    EXPECT_FALSE(Control(w, IDC_LABEL)->isProgress);

    // What a user types shows, except in the password field.
    const support::SpyWindow* edit = Control(w, IDC_EDIT);
    Xdo("mousemove " + std::to_string(edit->right - 5) + " " +
        std::to_string((edit->top + edit->bottom) / 2) + " click 1 key End type xy");
    const support::SpyWindow* pw = Control(w, IDC_PASSWORD);
    Xdo("mousemove " + std::to_string(pw->right - 5) + " " + std::to_string((pw->top + pw->bottom) / 2) +
        " click 1 type hidden");
    EXPECT_TRUE(WaitFor([&] {
        w = support::Spy({"--pid", std::to_string(t.pid())});
        return Control(w, IDC_EDIT)->text == "singlexy";
    }));
    EXPECT_EQ(Control(w, IDC_PASSWORD)->text, "");

    // The push changes four controls and then keeps the program's user-interface thread busy
    // for 3 s: what it set shows while it is busy.
    int x = (push->left + push->right) / 2, y = (push->top + push->bottom) / 2;
    Xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    auto clicked = std::chrono::steady_clock::now();
    EXPECT_TRUE(WaitFor([&] {
        w = support::Spy({"--pid", std::to_string(t.pid())});
        return Control(w, IDC_PROGRESS)->progress == 75;
    }));
    EXPECT_LT(std::chrono::steady_clock::now() - clicked, std::chrono::milliseconds(2500))
        << "the changes showed only after the busy time";
    EXPECT_EQ(Control(w, IDC_LABEL)->text, "提示:正在登录,请稍等...");
    EXPECT_FALSE(Control(w, IDC_SKIN)->enabled);
    EXPECT_TRUE(Control(w, IDC_SKIN)->visible);
    EXPECT_FALSE(Control(w, IDC_PICTURE)->visible);
    EXPECT_TRUE(Control(w, IDC_PICTURE)->enabled);

    // Other programs' filters: an image name, an exact title, nothing that matches.
    EXPECT_EQ(support::Spy({"--name", "spy_target"}).size(), w.size());
    EXPECT_TRUE(support::Spy({"--name", "spy_targe"}).empty());
    EXPECT_TRUE(support::Spy({"--title", "no such window"}).empty());
}

}  // namespace
