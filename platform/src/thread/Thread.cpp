// Threads. Each CreateThread thread is a detached pthread; its handle names a
// ThreadObject that records the kernel thread id, the suspend count, the priority level
// and, once the thread has ended, its exit code.
#include "kernel/standin.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace standin {
namespace {

const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));

class ThreadObject : public KernelObject {
public:
    DWORD Wait(DWORD milliseconds) override {
        std::unique_lock<std::mutex> g(lock);
        auto ended = [this] { return done; };
        if (milliseconds == INFINITE)
            changed.wait(g, ended);
        else if (!changed.wait_for(g, std::chrono::milliseconds(milliseconds), ended))
            return WAIT_TIMEOUT;
        return WAIT_OBJECT_0;
    }

    std::mutex lock;
    std::condition_variable changed;
    pid_t tid = 0;
    bool done = false;
    DWORD exitCode = STILL_ACTIVE;
    DWORD suspendCount = 0;
    int priority = THREAD_PRIORITY_NORMAL;
};

// Marks the thread's object ended when the thread goes away, whether its start routine
// returned or it called ExitThread.
struct ThreadExitGuard {
    std::shared_ptr<ThreadObject> self;
    DWORD code = 0;
    ~ThreadExitGuard() {
        if (!self) return;
        std::lock_guard<std::mutex> g(self->lock);
        self->exitCode = code;
        self->done = true;
        self->changed.notify_all();
    }
};
ThreadExitGuard& ExitGuard() {
    thread_local ThreadExitGuard guard;
    return guard;
}

// The level of threads the stand-in did not start (the main thread).
thread_local int t_otherPriority = THREAD_PRIORITY_NORMAL;

struct StartBlock {
    std::shared_ptr<ThreadObject> self;
    LPTHREAD_START_ROUTINE start;
    LPVOID parameter;
};

void* Trampoline(void* raw) {
    std::unique_ptr<StartBlock> block(static_cast<StartBlock*>(raw));
    std::shared_ptr<ThreadObject> self = block->self;
    ExitGuard().self = self;
    {
        std::unique_lock<std::mutex> g(self->lock);
        self->tid = gettid();
        self->changed.notify_all();
        self->changed.wait(g, [&] { return self->suspendCount == 0; });
    }
    ExitGuard().code = block->start(block->parameter);
    return nullptr;
}

bool ValidPriority(int p) {
    return p == THREAD_PRIORITY_IDLE || p == THREAD_PRIORITY_TIME_CRITICAL ||
           (p >= THREAD_PRIORITY_LOWEST && p <= THREAD_PRIORITY_HIGHEST);
}

// Moves a kernel thread into or out of the idle class; the graded levels have no
// counterpart that an unprivileged process may set, so they all mean the normal class.
bool ApplyPriority(pid_t tid, int priority) {
    sched_param param{};
    param.sched_priority = 0;
    int policy = sched_getscheduler(tid);
    int rc = 0;
    if (priority == THREAD_PRIORITY_IDLE) {
        if (policy != SCHED_IDLE) rc = sched_setscheduler(tid, SCHED_IDLE, &param);
    } else if (policy == SCHED_IDLE) {
        rc = sched_setscheduler(tid, SCHED_OTHER, &param);
    }
    if (rc != 0) {
        SetLastError(ErrorFromErrno(errno));
        return false;
    }
    return true;
}

std::shared_ptr<ThreadObject> CurrentThreadObject() {
    return ExitGuard().self;
}

}  // namespace
}  // namespace standin

using namespace standin;

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress,
                    LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId) {
    if (lpStartAddress == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto self = std::make_shared<ThreadObject>();
    if (dwCreationFlags & CREATE_SUSPENDED) self->suspendCount = 1;

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    // The platform's size is the least the thread gets; a smaller request than the
    // default stack would only make deep code fail here where it works there.
    size_t defaultSize = 0;
    pthread_attr_getstacksize(&attr, &defaultSize);
    if (dwStackSize > defaultSize) pthread_attr_setstacksize(&attr, dwStackSize);

    auto* block = new StartBlock{self, lpStartAddress, lpParameter};
    pthread_t thread;
    int rc = pthread_create(&thread, &attr, Trampoline, block);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete block;
        SetLastError(rc == EAGAIN ? ERROR_NOT_ENOUGH_MEMORY : ErrorFromErrno(rc));
        return nullptr;
    }
    DWORD tid;
    {
        // The id is the kernel's, known only once the thread runs.
        std::unique_lock<std::mutex> g(self->lock);
        self->changed.wait(g, [&] { return self->tid != 0; });
        tid = static_cast<DWORD>(self->tid);
    }
    if (lpThreadId) *lpThreadId = tid;
    HANDLE h = NewHandle(self);
    SetLastError(ERROR_SUCCESS);
    return h;
}

DWORD ResumeThread(HANDLE hThread) {
    auto self = LookupHandleAs<ThreadObject>(hThread);
    if (!self) {
        SetLastError(ERROR_INVALID_HANDLE);
        return static_cast<DWORD>(-1);
    }
    std::lock_guard<std::mutex> g(self->lock);
    DWORD previous = self->suspendCount;
    if (previous > 0 && --self->suspendCount == 0) self->changed.notify_all();
    return previous;
}

void ExitThread(DWORD dwExitCode) {
    ExitGuard().code = dwExitCode;
    pthread_exit(nullptr);
}

BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
    auto self = LookupHandleAs<ThreadObject>(hThread);
    if (!self) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (lpExitCode == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> g(self->lock);
    *lpExitCode = self->done ? self->exitCode : STILL_ACTIVE;
    return TRUE;
}

BOOL SetThreadPriority(HANDLE hThread, int nPriority) {
    if (!ValidPriority(nPriority)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::shared_ptr<ThreadObject> self =
        hThread == kCurrentThread ? CurrentThreadObject() : LookupHandleAs<ThreadObject>(hThread);
    if (hThread == kCurrentThread && !self) {
        if (!ApplyPriority(gettid(), nPriority)) return FALSE;
        t_otherPriority = nPriority;
        return TRUE;
    }
    if (!self) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> g(self->lock);
    // An ended thread's id may already name another thread: only record the level.
    if (!self->done && !ApplyPriority(self->tid, nPriority)) return FALSE;
    self->priority = nPriority;
    return TRUE;
}

int GetThreadPriority(HANDLE hThread) {
    std::shared_ptr<ThreadObject> self =
        hThread == kCurrentThread ? CurrentThreadObject() : LookupHandleAs<ThreadObject>(hThread);
    if (hThread == kCurrentThread && !self) return t_otherPriority;
    if (!self) {
        SetLastError(ERROR_INVALID_HANDLE);
        return THREAD_PRIORITY_ERROR_RETURN;
    }
    std::lock_guard<std::mutex> g(self->lock);
    return self->priority;
}

HANDLE GetCurrentThread(void) {
    return kCurrentThread;
}

DWORD GetCurrentThreadId(void) {
    return static_cast<DWORD>(CurrentThreadId());
}

DWORD GetCurrentProcessId(void) {
    return static_cast<DWORD>(getpid());
}
