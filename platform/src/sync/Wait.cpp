#include "kernel/standin.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <sched.h>
#include <vector>

using namespace standin;

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    auto object = LookupHandle(hHandle);
    if (!object) return WAIT_FAILED;  // last error already ERROR_INVALID_HANDLE
    return object->Wait(dwMilliseconds);
}

DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds) {
    if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || lpHandles == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    if (bWaitAll) {
        Gap("sync", "WaitForMultipleObjects with bWaitAll");
        return WAIT_FAILED;
    }
    std::vector<std::shared_ptr<KernelObject>> objects;
    for (DWORD i = 0; i < nCount; ++i) {
        auto object = LookupHandle(lpHandles[i]);
        if (!object) return WAIT_FAILED;
        objects.push_back(std::move(object));
    }
    // The objects have no common wake-up, so poll them in index order with a short,
    // growing pause; a poll never takes more than one object, as the platform's wait.
    auto start = std::chrono::steady_clock::now();
    DWORD pauseMs = 1;
    for (;;) {
        for (DWORD i = 0; i < nCount; ++i) {
            DWORD r = objects[i]->Wait(0);
            if (r == WAIT_OBJECT_0) return WAIT_OBJECT_0 + i;
            if (r == WAIT_ABANDONED) return WAIT_ABANDONED_0 + i;
            if (r == WAIT_FAILED) return WAIT_FAILED;
        }
        if (dwMilliseconds != INFINITE) {
            auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - start)
                             .count();
            if (spent >= static_cast<long long>(dwMilliseconds)) return WAIT_TIMEOUT;
            pauseMs = std::min<DWORD>(pauseMs, dwMilliseconds - static_cast<DWORD>(spent));
        }
        Sleep(pauseMs);
        pauseMs = std::min<DWORD>(pauseMs * 2, 10);
    }
}

void Sleep(DWORD dwMilliseconds) {
    if (dwMilliseconds == 0) {
        sched_yield();  // the platform gives up the rest of the time slice
        return;
    }
    if (dwMilliseconds == INFINITE) {
        for (;;) {
            timespec t{3600, 0};
            nanosleep(&t, nullptr);
        }
    }
    timespec t{static_cast<time_t>(dwMilliseconds / 1000),
               static_cast<long>(dwMilliseconds % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}
