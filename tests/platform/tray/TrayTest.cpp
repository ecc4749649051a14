// The tray record: add, modify with a balloon, delete; and, with a tray host running,
// the callback messages of real clicks and a resource menu whose command reaches the window.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "Driver.h"
#include "res/resource.h"

extern char** environ;

namespace {

NOTIFYICONDATAW Record(HWND hwnd, HICON icon) {
    NOTIFYICONDATAW nid{};
    nid.cbSize = 956;
    nid.hWnd = hwnd;
    nid.uID = IDR_TRAYMENU;
    nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    nid.uCallbackMessage = WM_TEST_TRAY;
    nid.hIcon = icon;
    wcscpy(nid.szTip, L"update orlo");
    return nid;
}

void Balloon(NOTIFYICONDATAW& nid) {
    nid.uFlags = NIF_INFO;
    nid.dwInfoFlags = NIIF_NOSOUND;
    nid.uTimeout = 5000;
    wcscpy(nid.szInfo, L"发现新版本，请点击升级");
    wcscpy(nid.szInfoTitle, L"提示");
}

TEST(Tray, RecordWithoutATrayHost) {
    CControlsDlg dlg;
    RunWithScript(dlg, [](CDialog& d) {
        NOTIFYICONDATAW nid = Record(d.m_hWnd, static_cast<CControlsDlg&>(d).m_hIcon);
        EXPECT_TRUE(Shell_NotifyIconW(NIM_ADD, &nid));
        EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &nid)) << "the same icon twice";
        Balloon(nid);
        EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &nid));
        EXPECT_TRUE(Shell_NotifyIconW(NIM_DELETE, &nid));
        EXPECT_FALSE(Shell_NotifyIconW(NIM_DELETE, &nid));
        EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &nid));
        NOTIFYICONDATAW small = Record(d.m_hWnd, nullptr);
        small.cbSize = 88;  // a size from before the balloon fields
        EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &small));
    });
}

// The tray host's child window holding our icon: a small window of this process.
bool FindIconWindow(int* x, int* y) {
    std::string cmd = "xdotool search --pid " + std::to_string(getpid()) + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return false;
    char line[64];
    bool found = false;
    while (!found && fgets(line, sizeof line, p)) {
        std::string geo = "xdotool getwindowgeometry --shell " + std::string(line);
        FILE* g = popen(geo.c_str(), "r");
        if (!g) continue;
        int X = 0, Y = 0, W = 0, H = 0;
        char l[128];
        while (fgets(l, sizeof l, g)) {
            sscanf(l, "X=%d", &X);
            sscanf(l, "Y=%d", &Y);
            sscanf(l, "WIDTH=%d", &W);
            sscanf(l, "HEIGHT=%d", &H);
        }
        pclose(g);
        if (W > 4 && W <= 48 && H > 4 && H <= 48) {
            *x = X + W / 2;
            *y = Y + H / 2;
            found = true;
        }
    }
    pclose(p);
    return found;
}

// A notification area at the top right of the screen; 0 when it cannot be started.
pid_t StartTrayHost() {
    pid_t host = 0;
    const char* argv[] = {"trayer", "--edge",        "top",   "--align",      "right", "--widthtype",
                          "pixel",  "--width",       "120",   "--heighttype", "pixel", "--height",
                          "32",     "--SetDockType", "false", nullptr};
    if (posix_spawnp(&host, "trayer", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return 0;
    return host;
}

void StopTrayHost(pid_t host) {
    kill(host, SIGTERM);
    waitpid(host, nullptr, 0);
}

TEST(Tray, AnIconAddedBeforeTheTrayHostStartsAppearsInIt) {
    CControlsDlg dlg;
    pid_t host = 0;
    RunWithScript(dlg, [&host](CDialog& d) {
        NOTIFYICONDATAW nid = Record(d.m_hWnd, static_cast<CControlsDlg&>(d).m_hIcon);
        ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &nid));
        int x0 = 0, y0 = 0;
        ASSERT_FALSE(FindIconWindow(&x0, &y0)) << "an icon window without a tray host";
        host = StartTrayHost();
        ASSERT_NE(host, 0) << "trayer (a tray host) is needed";
        int x = 0, y = 0;
        EXPECT_TRUE(WaitFor([&] { return FindIconWindow(&x, &y); }, 5000))
            << "the icon never reached the tray";
        EXPECT_TRUE(Shell_NotifyIconW(NIM_DELETE, &nid));
    });
    if (host != 0) StopTrayHost(host);
}

TEST(Tray, ClicksReachTheWindowAndTheMenuCommandToo) {
    pid_t host = StartTrayHost();
    ASSERT_NE(host, 0) << "trayer (a tray host) is needed";
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    CControlsDlg dlg;
    Log().Clear();
    RunWithScript(dlg, [](CDialog& d) {
        NOTIFYICONDATAW nid = Record(d.m_hWnd, static_cast<CControlsDlg&>(d).m_hIcon);
        ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &nid));
        Balloon(nid);
        EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &nid));
        int x = 0, y = 0;
        ASSERT_TRUE(WaitFor([&] { return FindIconWindow(&x, &y); }, 5000)) << "the icon is not in the tray";
        Screenshot("tray_icon");
        std::string at = std::to_string(x) + " " + std::to_string(y);

        Xdo("mousemove " + at + " click 1");
        EXPECT_TRUE(WaitFor([] { return Log().Has("tray 129 513"); })) << "no WM_LBUTTONDOWN callback";

        Xdo("mousemove " + at + " click 3");
        EXPECT_TRUE(WaitFor([] { return Log().Has("tray 129 517"); })) << "no WM_RBUTTONUP callback";
        EXPECT_TRUE(WaitFor([] { return Log().Has("tray menu"); }));
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        Screenshot("tray_menu");
        Xdo("key Down Return");
        EXPECT_TRUE(WaitFor([] { return Log().Has("tray close"); })) << "the menu command did not arrive";

        EXPECT_TRUE(Shell_NotifyIconW(NIM_DELETE, &nid));
    });
    StopTrayHost(host);
}

}  // namespace
