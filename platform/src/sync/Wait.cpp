// Waiting for kernel objects, and Sleep.
#include "kernel/standin.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <sched.h>
#include <vector>

using namespace standin;

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    // The hold keeps the object for the whole wait, even if another thread closes the handle.
    HandleHold object(hHandle);
    if (!object) return WAIT_FAILED;  // last error already ERROR_INVALID_HANDLE
    return object->Wait(dwMilliseconds);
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
