// The last-error code of each thread, errno's translation, and the note of a stand-in's gap.
#include "kernel/standin.h"

#include <cerrno>
#include <cstdio>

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

namespace standin {

DWORD ErrorFromErrno(int err) {
    switch (err) {
        case 0:
            return ERROR_SUCCESS;
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EROFS:
            return ERROR_ACCESS_DENIED;
        case EEXIST:
            return ERROR_ALREADY_EXISTS;
        case EMFILE:
        case ENFILE:
            return ERROR_TOO_MANY_OPEN_FILES;
        case ENOSPC:
            return ERROR_DISK_FULL;
        case ENAMETOOLONG:
            return ERROR_FILENAME_EXCED_RANGE;
        case EINVAL:
            return ERROR_INVALID_PARAMETER;
        case EBADF:
            return ERROR_INVALID_HANDLE;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case EISDIR:
            return ERROR_ACCESS_DENIED;
        case ENOTEMPTY:
            return ERROR_DIR_NOT_EMPTY;
        case EBUSY:
            return ERROR_BUSY;
        case ETIMEDOUT:
            return ERROR_TIMEOUT;
        case ESRCH:
            return ERROR_INVALID_PARAMETER;
        case ENOEXEC:
            return ERROR_BAD_FORMAT;
        default:
            return ERROR_INVALID_FUNCTION;
    }
}

void Gap(const char* area, const std::string& what) {
    std::fprintf(stderr, "stand-in %s: not supported: %s\n", area, what.c_str());
    SetLastError(ERROR_NOT_SUPPORTED);
}

}  // namespace standin
