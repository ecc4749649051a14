#include "TovikUi.h"

#include <atomic>
#include <condition_variable>
#include <chrono>
#include <mutex>
#include <set>

#include "HttpDownload.h"
#include "InstallHandler.h"
#include "TovikDlg.h"

namespace {

// The one updater window, set as it opens. Worker threads may use it only between a
// successful entry and its leave; the window closes the gate as it ends and then waits a
// bounded time until no worker is inside. Workers inside never wait for the window's thread
// (they post their changes), so that no end of the window waits on them.
CTovikDlg* g_pUpdateWindow = nullptr;
DWORD g_dwWindowThread = 0;
std::mutex g_gateLock;
std::condition_variable g_gateIdle;
bool g_bGateOpen = false;
int g_nInside = 0;
struct UiChange;
// Changes posted to the window and not yet delivered (under g_gateLock). An ending window
// drops the messages still queued for it; their changes are freed as the window goes.
std::set<UiChange*> g_posted;

// Download and installer threads still running; their objects must outlive them.
std::atomic<int> g_nRunningWorkers{0};
// Set by the completion hook on its own download thread.
thread_local bool t_bDownloadFinishCalled = false;
// Downloads that may hold their file open, and the signal that one has closed it.
std::mutex g_openFilesLock;
std::condition_variable g_fileClosed;
int g_nOpenDownloadFiles = 0;

void DownloadFileOpens() {
    std::lock_guard<std::mutex> hold(g_openFilesLock);
    ++g_nOpenDownloadFiles;
}

void DownloadFileClosed() {
    std::lock_guard<std::mutex> hold(g_openFilesLock);
    --g_nOpenDownloadFiles;
    g_fileClosed.notify_all();
}

struct UiChange {
    enum Kind { Status, Button, DownloadLook, HideProgress, Progress, Timer };
    explicit UiChange(Kind k) : kind(k) {}
    Kind kind;
    CString text;
    BOOL enable = FALSE;
    int value = 0;
    bool hasCaption = false;
    UINT_PTR timer = 0;
    DWORD run = 0;
};

void Apply(CTovikDlg& window, const UiChange& change) {
    switch (change.kind) {
        case UiChange::Status:
            window.m_lblStatus.SetWindowText(change.text);
            // A transparent label cannot paint over its old text; the whole window is redrawn.
            window.Invalidate(TRUE);
            break;
        case UiChange::Button:
            if (change.hasCaption) window.m_btnUpgrade.SetWindowText(change.text);
            window.m_btnUpgrade.EnableWindow(change.enable);
            if (change.value >= 0) window.m_nButtonMode = change.value;
            break;
        case UiChange::DownloadLook:
            window.m_lblStatus.ShowWindow(SW_SHOW);
            window.m_progress.SetPos(0);
            window.m_progress.SetStep(1);
            window.m_progress.ShowWindow(SW_SHOW);
            window.m_lblPercent.ShowWindow(SW_SHOW);
            window.m_btnUpgrade.EnableWindow(FALSE);
            break;
        case UiChange::HideProgress:
            window.m_progress.ShowWindow(SW_HIDE);
            window.m_lblPercent.ShowWindow(SW_HIDE);
            break;
        case UiChange::Progress: {
            window.m_progress.SetRange(0, 100);
            window.m_progress.SetPos(change.value);
            CString percent;
            percent.Format(L"%d%%", change.value);
            window.m_lblPercent.SetWindowText(percent);
            break;
        }
        case UiChange::Timer:
            window.m_nWatchdogRun = change.run;
            window.SetTimer(change.timer, static_cast<UINT>(change.value), nullptr);
            break;
    }
}

void Run(UiChange* change) {
    if (TovikUi::OnWindowThread()) {
        if (g_pUpdateWindow != nullptr) Apply(*g_pUpdateWindow, *change);
        delete change;
        return;
    }
    std::lock_guard<std::mutex> hold(g_gateLock);
    if (!g_bGateOpen || g_pUpdateWindow == nullptr ||
        !::PostMessage(g_pUpdateWindow->GetSafeHwnd(), TovikUi::WM_TOVIK_UI, 0,
                       reinterpret_cast<LPARAM>(change))) {
        delete change;
        return;
    }
    g_posted.insert(change);
}

UINT DownloadWorker(LPVOID param) {
    t_bDownloadFinishCalled = false;
    CHttpDownload::DownloadThreadProc(param);
    // A transfer error or a package file that cannot be created ends the download without its
    // completion call; the window must still learn that the download is over.
    if (!t_bDownloadFinishCalled) {
        DownloadFileClosed();
        TovikUi::CWindowUse window;
        if (window) window->DownloadFinished(false);
    }
    --g_nRunningWorkers;
    return 0;
}

UINT InstallWorker(LPVOID param) {
    CInstallHandler* run = static_cast<CInstallHandler*>(param);
    UINT result = CInstallHandler::InstallThreadProc(run);
    delete run;
    --g_nRunningWorkers;
    return result;
}

}  // namespace

namespace TovikUi {

void Open(CTovikDlg* window) {
    std::lock_guard<std::mutex> hold(g_gateLock);
    g_pUpdateWindow = window;
    g_dwWindowThread = GetCurrentThreadId();
    g_bGateOpen = true;
}

void Close() {
    std::lock_guard<std::mutex> hold(g_gateLock);
    g_bGateOpen = false;
}

bool WaitUntilNoneInside(DWORD milliseconds) {
    std::unique_lock<std::mutex> hold(g_gateLock);
    return g_gateIdle.wait_for(hold, std::chrono::milliseconds(milliseconds), [] { return g_nInside == 0; });
}

bool OnWindowThread() {
    return g_dwWindowThread != 0 && GetCurrentThreadId() == g_dwWindowThread;
}

void SetStatusText(const CString& text) {
    UiChange* change = new UiChange(UiChange::Status);
    change->text = text;
    Run(change);
}

void SetUpgradeButton(LPCWSTR caption, BOOL enable, int mode) {
    UiChange* change = new UiChange(UiChange::Button);
    change->hasCaption = caption != nullptr;
    if (caption != nullptr) change->text = caption;
    change->enable = enable;
    change->value = mode;
    Run(change);
}

void ShowDownloadLook() {
    Run(new UiChange(UiChange::DownloadLook));
}

void HideProgress() {
    Run(new UiChange(UiChange::HideProgress));
}

void SetProgress(int percent) {
    UiChange* change = new UiChange(UiChange::Progress);
    change->value = percent;
    Run(change);
}

void StartWatchdog(UINT_PTR id, UINT milliseconds, DWORD run) {
    UiChange* change = new UiChange(UiChange::Timer);
    change->timer = id;
    change->value = static_cast<int>(milliseconds);
    change->run = run;
    Run(change);
}

LRESULT Deliver(LPARAM lParam) {
    UiChange* change = reinterpret_cast<UiChange*>(lParam);
    {
        std::lock_guard<std::mutex> hold(g_gateLock);
        if (g_posted.erase(change) == 0) return 0;
    }
    if (g_pUpdateWindow != nullptr) Apply(*g_pUpdateWindow, *change);
    delete change;
    return 0;
}

void FreeUndelivered() {
    std::lock_guard<std::mutex> hold(g_gateLock);
    for (UiChange* change : g_posted) delete change;
    g_posted.clear();
}

CWindowUse::CWindowUse() {
    std::lock_guard<std::mutex> hold(g_gateLock);
    if (g_bGateOpen && g_pUpdateWindow != nullptr) {
        m_pWindow = g_pUpdateWindow;
        ++g_nInside;
    }
}

CWindowUse::~CWindowUse() {
    if (m_pWindow == nullptr) return;
    std::lock_guard<std::mutex> hold(g_gateLock);
    --g_nInside;
    g_gateIdle.notify_all();
}

CWinThread* StartDownloadThread(CHttpDownload* download) {
    ++g_nRunningWorkers;
    // Counted before the thread runs, so that a wait just after this start sees it.
    DownloadFileOpens();
    CWinThread* thread = AfxBeginThread(DownloadWorker, download, THREAD_PRIORITY_IDLE);
    if (thread == nullptr) {
        DownloadFileClosed();
        --g_nRunningWorkers;
    }
    return thread;
}

CWinThread* StartInstallerThread(const CInstallHandler& installer) {
    // Each run reads a copy of its own: the window sets the runner up again for the next run
    // while a run the watchdog gave up may still be reading what it was started with.
    CInstallHandler* run = new CInstallHandler(installer);
    ++g_nRunningWorkers;
    CWinThread* thread = AfxBeginThread(InstallWorker, run, THREAD_PRIORITY_IDLE, 0, CREATE_SUSPENDED);
    if (thread == nullptr) {
        --g_nRunningWorkers;
        delete run;
    }
    return thread;
}

bool WorkersRunning() {
    return g_nRunningWorkers != 0;
}

bool WaitUntilDownloadFilesClosed(DWORD milliseconds) {
    std::unique_lock<std::mutex> hold(g_openFilesLock);
    return g_fileClosed.wait_for(hold, std::chrono::milliseconds(milliseconds),
                                 [] { return g_nOpenDownloadFiles == 0; });
}

}  // namespace TovikUi

void OnDownloadProgress(DWORD total, DWORD received) {
    TovikUi::CWindowUse window;
    if (window) window->DownloadProgress(total, received);
}

void OnDownloadFinished(int /*ok*/) {
    t_bDownloadFinishCalled = true;
    // The download closes its file before this call.
    DownloadFileClosed();
    TovikUi::CWindowUse window;
    if (window) window->DownloadFinished(true);
}

void OnInstallFinished(int result) {
    TovikUi::CWindowUse window;
    if (window) window->InstallFinished(result);
}
