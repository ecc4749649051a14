// Events: unnamed, within one process, as the programs use them to wake their own threads.
#include "kernel/standin.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace standin {
namespace {

class EventObject : public KernelObject {
public:
    EventObject(bool manualReset, bool signalled) : manual_(manualReset), signalled_(signalled) {}

    DWORD Wait(DWORD milliseconds) override {
        std::unique_lock<std::mutex> g(lock_);
        auto ready = [this] { return signalled_; };
        if (milliseconds == INFINITE) {
            changed_.wait(g, ready);
        } else if (!changed_.wait_for(g, std::chrono::milliseconds(milliseconds), ready)) {
            return WAIT_TIMEOUT;
        }
        if (!manual_) signalled_ = false;  // an auto-reset event lets exactly one waiter through
        return WAIT_OBJECT_0;
    }

    void Set() {
        std::lock_guard<std::mutex> g(lock_);
        signalled_ = true;
        if (manual_)
            changed_.notify_all();
        else
            changed_.notify_one();
    }

    void Reset() {
        std::lock_guard<std::mutex> g(lock_);
        signalled_ = false;
    }

private:
    const bool manual_;
    bool signalled_;
    std::mutex lock_;
    std::condition_variable changed_;
};

}  // namespace
}  // namespace standin

using namespace standin;

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCWSTR lpName) {
    if (lpName != nullptr && *lpName != L'\0') {
        Gap("sync", "named events");
        return nullptr;
    }
    HANDLE h = NewHandle(std::make_shared<EventObject>(bManualReset != FALSE, bInitialState != FALSE));
    SetLastError(ERROR_SUCCESS);
    return h;
}

BOOL SetEvent(HANDLE hEvent) {
    auto event = LookupHandleAs<EventObject>(hEvent);
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    event->Set();
    return TRUE;
}

BOOL ResetEvent(HANDLE hEvent) {
    auto event = LookupHandleAs<EventObject>(hEvent);
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    event->Reset();
    return TRUE;
}
