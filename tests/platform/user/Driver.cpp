#include "Driver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "ShownWindow.h"

CWinApp theTestApp;

namespace {
thread_local HWND t_scriptDialog = nullptr;
}

HWND ScriptDialog() {
    return t_scriptDialog;
}

INT_PTR RunWithScript(CDialog& dlg, const std::function<void(CDialog&)>& script) {
    // This thread's queue is made before the script's thread starts, as a program makes it
    // before its workers: the platform layer sets up its environment then, and a setenv there
    // while the script's thread opens its X connection (getenv) would read freed memory.
    MSG queue;
    ::PeekMessage(&queue, nullptr, 0, 0, PM_NOREMOVE);
    ScriptThread worker([&] {
        HWND hwnd = nullptr;
        bool shown = WaitFor([&] { return (hwnd = ShownWindowOf(dlg)) != nullptr; }, 10000);
        EXPECT_TRUE(shown) << "the dialog never showed";
        t_scriptDialog = hwnd;
        if (shown) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));  // first paint
            script(dlg);
        }
        // Whatever the script did, the dialog must end so the test ends. The handle found
        // above, not m_hWnd, which the user-interface thread clears when the dialog ends.
        if (hwnd) ::PostMessage(hwnd, WM_CLOSE, 0, 0);
    });
    theTestApp.m_pMainWnd = &dlg;
    INT_PTR r = dlg.DoModal();
    theTestApp.m_pMainWnd = nullptr;
    worker.JoinServingWindows();
    return r;
}

void Xdo(const std::string& args) {
    std::string cmd = "xdotool " + args;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

QImage Screenshot(const std::string& name) {
    std::string path = std::string(TEST_BINARY_DIR) + "/" + name + ".png";
    std::string cmd = "import -window root png:" + path;
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    QImage img(QString::fromStdString(path));
    EXPECT_FALSE(img.isNull()) << path;
    return img;
}

COLORREF At(const QImage& shot, int x, int y) {
    QRgb c = shot.pixel(x, y);
    return RGB(qRed(c), qGreen(c), qBlue(c));
}

RECT WindowRectOf(HWND h) {
    RECT r{};
    ::GetWindowRect(h, &r);
    return r;
}
