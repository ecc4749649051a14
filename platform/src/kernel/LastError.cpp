#include <windows.h>

namespace {
// One code per thread, as on the platform: a worker's failures never overwrite what the
// user-interface thread is about to read.
thread_local DWORD t_lastError = ERROR_SUCCESS;
}  // namespace

DWORD GetLastError(void) {
    return t_lastError;
}

void SetLastError(DWORD dwErrCode) {
    t_lastError = dwErrCode;
}
