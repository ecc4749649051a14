// The gate between the updater's worker threads and its window: the one window, whether it
// still lives, who is inside it, and the look changes posted to its thread.
#include "WindowGate.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>

#include "TovikDlg.h"

namespace {

using WindowGate::LookChange;

// The one updater window, set as it opens. Worker threads may use it only between a
// successful entry and its leave; the window shuts the gate as it ends and then waits a
// bounded time until no worker is inside. Workers inside never wait for the window's thread
// (they post their changes), so that no end of the window waits on them.
CTovikDlg* g_pUpdateWindow = nullptr;
DWORD g_dwWindowThread = 0;
std::mutex g_gateLock;
std::condition_variable g_gateIdle;
bool g_bGateOpen = false;
int g_nInside = 0;
// Changes posted to the window and not yet delivered (under g_gateLock). An ending window
// drops the messages still queued for it; their changes are freed as the window goes.
std::set<LookChange*> g_posted;

void Run(LookChange* change) {
    if (WindowGate::OnWindowThread()) {
        if (g_pUpdateWindow != nullptr) g_pUpdateWindow->ApplyLookChange(*change);
        delete change;
        return;
    }
    std::lock_guard<std::mutex> hold(g_gateLock);
    if (!g_bGateOpen || g_pUpdateWindow == nullptr ||
        !::PostMessage(g_pUpdateWindow->GetSafeHwnd(), WindowGate::WM_LOOK_CHANGE, 0,
                       reinterpret_cast<LPARAM>(change))) {
        delete change;
        return;
    }
    g_posted.insert(change);
}

}  // namespace

namespace WindowGate {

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
    LookChange* change = new LookChange(LookChange::Status);
    change->text = text;
    Run(change);
}

void SetUpgradeButton(LPCWSTR caption, BOOL enable, int mode) {
    LookChange* change = new LookChange(LookChange::Button);
    change->hasCaption = caption != nullptr;
    if (caption != nullptr) change->text = caption;
    change->enable = enable;
    change->value = mode;
    Run(change);
}

void ShowDownloadLook() {
    Run(new LookChange(LookChange::DownloadLook));
}

void HideProgress() {
    Run(new LookChange(LookChange::HideProgress));
}

void SetProgress(int percent) {
    LookChange* change = new LookChange(LookChange::Progress);
    change->value = percent;
    Run(change);
}

void StartWatchdog(UINT_PTR id, UINT milliseconds, DWORD run) {
    LookChange* change = new LookChange(LookChange::Timer);
    change->timer = id;
    change->value = static_cast<int>(milliseconds);
    change->run = run;
    Run(change);
}

LRESULT Deliver(LPARAM lParam) {
    LookChange* change = reinterpret_cast<LookChange*>(lParam);
    {
        std::lock_guard<std::mutex> hold(g_gateLock);
        if (g_posted.erase(change) == 0) return 0;
    }
    if (g_pUpdateWindow != nullptr) g_pUpdateWindow->ApplyLookChange(*change);
    delete change;
    return 0;
}

void FreeUndelivered() {
    std::lock_guard<std::mutex> hold(g_gateLock);
    for (LookChange* change : g_posted) delete change;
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

}  // namespace WindowGate
