// The updater's worker threads and the hooks that run on them: their starts, their count, the
// download files they hold open, and their way into the window through its gate.
#include "WorkerThreads.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "HttpDownload.h"
#include "InstallHandler.h"
#include "TovikDlg.h"
#include "WindowGate.h"

namespace {

// Download, installer and sequence threads still running; their objects must outlive them.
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

UINT DownloadWorker(LPVOID param) {
    t_bDownloadFinishCalled = false;
    CHttpDownload::DownloadThreadProc(param);
    // A transfer error or a package file that cannot be created ends the download without its
    // completion call; the window must still learn that the download is over.
    if (!t_bDownloadFinishCalled) {
        DownloadFileClosed();
        WindowGate::CWindowUse window;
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

using SequenceStep = std::function<void(CTovikDlg&)>;

UINT SequenceWorker(LPVOID param) {
    SequenceStep* step = static_cast<SequenceStep*>(param);
    {
        WindowGate::CWindowUse window;
        if (window) (*step)(*window);
    }
    delete step;
    --g_nRunningWorkers;
    return 0;
}

}  // namespace

namespace WorkerThreads {

CWinThread* RunDownload(CHttpDownload* download) {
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

CWinThread* RunInstaller(const CInstallHandler& installer) {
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

bool RunSequenceStep(std::function<void(CTovikDlg&)> step) {
    SequenceStep* job = new SequenceStep(std::move(step));
    ++g_nRunningWorkers;
    if (AfxBeginThread(SequenceWorker, job, THREAD_PRIORITY_NORMAL) == nullptr) {
        --g_nRunningWorkers;
        delete job;
        return false;
    }
    return true;
}

bool AnyRunning() {
    return g_nRunningWorkers != 0;
}

bool WaitUntilDownloadFilesClosed(DWORD milliseconds) {
    std::unique_lock<std::mutex> hold(g_openFilesLock);
    return g_fileClosed.wait_for(hold, std::chrono::milliseconds(milliseconds),
                                 [] { return g_nOpenDownloadFiles == 0; });
}

}  // namespace WorkerThreads

void OnDownloadProgress(DWORD total, DWORD received) {
    WindowGate::CWindowUse window;
    if (window) window->DownloadProgress(total, received);
}

void OnDownloadFinished(int /*ok*/) {
    t_bDownloadFinishCalled = true;
    // The download closes its file before this call.
    DownloadFileClosed();
    WindowGate::CWindowUse window;
    if (window) window->DownloadFinished(true);
}

void OnInstallFinished(int result) {
    WindowGate::CWindowUse window;
    if (window) window->InstallFinished(result);
}
