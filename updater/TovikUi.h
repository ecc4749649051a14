// How the updater's worker threads reach its window. No worker touches a control: every change
// of the window's look is handed to the window's own thread, and once the window has ended the
// changes are dropped and the hooks find no window. The hooks of the download and of the
// installer runs (plain functions, as their objects take them) live here too.
#pragma once

#include <afxwin.h>

class CTovikDlg;
class CHttpDownload;
class CInstallHandler;

namespace TovikUi {

// Posted to the window for a change made on another thread; its message map hands it to Deliver.
constexpr UINT WM_TOVIK_UI = WM_APP + 1;

// The window opens the crossing on its own thread as it opens: from then on the hooks reach it.
void Open(CTovikDlg* window);
// The window ends: no hook reaches it any more and no change is posted to it.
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
    explicit operator bool() const { return m_pWindow != nullptr; }

private:
    CTovikDlg* m_pWindow = nullptr;
};

// The worker threads, at idle priority. Each is counted until it ends, so that its object is
// not freed under it. nullptr when the thread cannot be made.
CWinThread* StartDownloadThread(CHttpDownload* download);
// Started suspended: the caller records the run before it can report. The run works on a
// copy of `installer` taken now, which its thread frees.
CWinThread* StartInstallerThread(const CInstallHandler& installer);
bool WorkersRunning();
// Waits at most `milliseconds` until no download holds its file open (each does from the start
// of its thread until its completion call or the end of its transfer); true when none does.
bool WaitUntilDownloadFilesClosed(DWORD milliseconds);

}  // namespace TovikUi

// The hooks given to the download object and the installer runner.
void OnDownloadProgress(DWORD total, DWORD received);
void OnDownloadFinished(int ok);
void OnInstallFinished(int result);
