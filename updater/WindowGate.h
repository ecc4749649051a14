// The gate between the updater's worker threads and its window. No worker touches a control:
// every change of the window's look is posted to the window's own thread, which carries it
// out itself; once the window has ended the gate is shut, changes are dropped and a worker
// asking for the window finds none.
#pragma once

#include <afxwin.h>

class CTovikDlg;

namespace WindowGate {

// Posted to the window for a change asked for on another thread; its message map hands it to
// Deliver.
constexpr UINT WM_LOOK_CHANGE = WM_APP + 1;

// One change of the window's look, as the window carries it out (CTovikDlg::ApplyLookChange).
struct LookChange {
    enum Kind { Status, Button, DownloadLook, HideProgress, Progress, Timer };
    explicit LookChange(Kind k) : kind(k) {}
    Kind kind;
    CString text;  // Status: the text; Button: the caption, when hasCaption
    bool hasCaption = false;
    BOOL enable = FALSE;  // Button
    int value = 0;        // Button: the action (negative keeps it); Progress: percent; Timer: ms
    UINT_PTR timer = 0;   // Timer: its id
    DWORD run = 0;        // Timer: the installer run it is armed for
};

// The window opens the gate on its own thread as it opens: from then on workers reach it.
void Open(CTovikDlg* window);
// The window ends: the gate shuts; no worker reaches it any more and nothing is posted to it.
void Close();
// Waits at most `milliseconds` until no worker is inside the window; true when none is.
bool WaitUntilNoneInside(DWORD milliseconds);
// True on the window's own thread.
bool OnWindowThread();

// Changes of the window's look: at once on the window's thread, otherwise posted, in order.
void SetStatusText(const CString& text);
// A null caption keeps the caption; a negative mode keeps the button's action.
void SetUpgradeButton(LPCWSTR caption, BOOL enable, int mode);
void ShowDownloadLook();
void HideProgress();
void SetProgress(int percent);
// (Re)starts the installer watchdog's timer for installer run `run`, which the window records
// as the run the timer is armed for when the timer starts, on its own thread.
void StartWatchdog(UINT_PTR id, UINT milliseconds, DWORD run);
// Carries out a posted change on the window's thread.
LRESULT Deliver(LPARAM change);
// Frees the changes posted to a window that has ended and never delivered; called once no
// worker is inside.
void FreeUndelivered();

// A worker's use of the window: the window while it lives, nothing once it has ended. While a
// use is held the window's object stays; no use may wait for the window's thread.
class CWindowUse {
public:
    CWindowUse();
    ~CWindowUse();
    CWindowUse(const CWindowUse&) = delete;
    CWindowUse& operator=(const CWindowUse&) = delete;
    CTovikDlg* operator->() const { return m_pWindow; }
    CTovikDlg& operator*() const { return *m_pWindow; }
    explicit operator bool() const { return m_pWindow != nullptr; }

private:
    CTovikDlg* m_pWindow = nullptr;
};

}  // namespace WindowGate
