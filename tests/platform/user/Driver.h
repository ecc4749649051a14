// Helpers of the window tests: run a dialog modally on the main (user-interface) thread
// while a script drives it from a worker thread like a user would (xdotool, screenshots).
#pragma once
#include <afxwin.h>

#include <QImage>

#include <chrono>
#include <functional>
#include <string>

#include "ControlsDlg.h"
#include "Support.h"

// Runs the dialog modally; `script` runs on a worker thread once the dialog shows.
// Returns DoModal's result.
INT_PTR RunWithScript(CDialog& dlg, const std::function<void(CDialog&)>& script);
// The dialog's window as the running script's thread found it. A script that ends the dialog
// waits on this handle: the dialog's thread clears m_hWnd as the dialog ends, with nothing
// ordering that against the script's read.
HWND ScriptDialog();
// Waits up to `ms` for the condition, polling every 20 ms.
inline bool WaitFor(const std::function<bool()>& cond, int ms = 3000) {
    return support::PollUntil(cond, std::chrono::milliseconds(ms), std::chrono::milliseconds(20));
}
// Runs xdotool with the arguments; fails the test when it fails.
void Xdo(const std::string& args);
// The whole screen as an image; also saved as TEST_BINARY_DIR/<name>.png for a look.
QImage Screenshot(const std::string& name);
// Colour at a screen point as RGB.
COLORREF At(const QImage& shot, int x, int y);
RECT WindowRectOf(HWND h);
