// File handles: CreateFileW with sharing, reading, writing and the file pointer.
#include "file/FileObject.h"
#include "file/Sharing.h"
#include "security/Descriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cwctype>

namespace standin {

FileObject::~FileObject() {
    if (m_lockFd >= 0) close(m_lockFd);
    if (m_fd >= 0) close(m_fd);
}

std::string MapPath(const wchar_t* platformPath) {
    return ToLinuxPath(platformPath);
}

DWORD ErrorForMissing(int err, const std::string& linuxPath) {
    if (err == ENOENT) {
        size_t slash = linuxPath.find_last_of('/');
        if (slash != std::string::npos && slash > 0) {
            struct stat st;
            std::string parent = linuxPath.substr(0, slash);
            if (stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
        }
        return ERROR_FILE_NOT_FOUND;
    }
    if (err == ENOTDIR) return ERROR_PATH_NOT_FOUND;
    // Writing a running program's file: the platform refuses it the same way.
    if (err == ETXTBSY) return ERROR_SHARING_VIOLATION;
    return ErrorFromErrno(err);
}

FILETIME ToFileTime(const struct timespec& ts) {
    // 100-nanosecond intervals since 1601-01-01.
    uint64_t v = (static_cast<uint64_t>(ts.tv_sec) + 11644473600ull) * 10000000ull +
                 static_cast<uint64_t>(ts.tv_nsec) / 100;
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(v);
    ft.dwHighDateTime = static_cast<DWORD>(v >> 32);
    return ft;
}

}  // namespace standin

using standin::FileObject;

namespace {

int OpenFlagsFor(DWORD access) {
    bool r = (access & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA)) != 0;
    bool positioned = (access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA)) != 0;
    bool w = positioned || (access & FILE_APPEND_DATA) != 0;
    int flags = (r && w) ? O_RDWR : w ? O_WRONLY : O_RDONLY;
    // Append-only, as the platform's handle with FILE_APPEND_DATA alone: every write lands
    // at the end in one step, so writers in several processes need no seek first.
    if (w && !positioned) flags |= O_APPEND;
    return flags | O_CLOEXEC;
}

bool Readable(int flags) {
    return (flags & O_ACCMODE) != O_WRONLY;
}

// Opens or creates the file as the disposition says, truncating nothing; *existedOut tells an
// opened file from a created one.
int OpenByDisposition(const std::string& path, int flags, mode_t mode, DWORD disposition, bool* existedOut) {
    int fd = -1;
    bool existed = false;
    switch (disposition) {
        case CREATE_NEW:
            fd = open(path.c_str(), flags | O_CREAT | O_EXCL, mode);
            break;
        case OPEN_EXISTING:
        case TRUNCATE_EXISTING:
            fd = open(path.c_str(), flags);
            existed = fd >= 0;
            break;
        case CREATE_ALWAYS:
        case OPEN_ALWAYS:
            // Tell "opened" from "created" without a race: exclusive creation first, then
            // opening what someone else may have just created.
            for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
                fd = open(path.c_str(), flags | O_CREAT | O_EXCL, mode);
                if (fd >= 0 || errno != EEXIST) break;
                fd = open(path.c_str(), flags);
                if (fd >= 0)
                    existed = true;
                else if (errno != ENOENT)
                    break;
            }
            break;
    }
    *existedOut = existed;
    return fd;
}

}  // namespace

HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
    if (!lpFileName || dwCreationDisposition < CREATE_NEW || dwCreationDisposition > TRUNCATE_EXISTING ||
        (dwShareMode & ~(FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (hTemplateFile) {
        standin::Gap("file", "CreateFileW with a template file");
        return INVALID_HANDLE_VALUE;
    }
    if (!*lpFileName) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    bool wantsWrite = (dwDesiredAccess & (GENERIC_WRITE | GENERIC_ALL)) != 0;
    if (dwCreationDisposition == TRUNCATE_EXISTING && !wantsWrite) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string path = standin::MapPath(lpFileName);
    int flags = OpenFlagsFor(dwDesiredAccess);
    mode_t mode = 0666;
    // The descriptor applies only to a file this call creates, as on the platform.
    if (lpSecurityAttributes && lpSecurityAttributes->lpSecurityDescriptor &&
        !standin::ModeFromDescriptor(lpSecurityAttributes->lpSecurityDescriptor, mode))
        return INVALID_HANDLE_VALUE;
    if (dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY) mode &= ~mode_t(0222);

    // Never truncate at open: a refused sharing check must leave the content alone.
    bool existed = false;
    int fd = OpenByDisposition(path, flags, mode, dwCreationDisposition, &existed);
    if (fd < 0) {
        int err = errno;
        if (err == EEXIST)
            SetLastError(ERROR_FILE_EXISTS);
        else if (err == EISDIR)
            SetLastError(ERROR_ACCESS_DENIED);
        else
            SetLastError(standin::ErrorForMissing(err, path));
        return INVALID_HANDLE_VALUE;
    }
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && !(dwFlagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS)) {
        close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }

    int lockFd = -1;
    int markerFd = fd;
    if (!Readable(flags)) {
        // Markers need a readable description of the same file; reopen it through the
        // descriptor so a rename in between cannot swap the file.
        lockFd = open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC);
        markerFd = lockFd;
    }
    if (markerFd >= 0) {
        unsigned share = 0;
        if (dwShareMode & FILE_SHARE_READ) share |= standin::kShareRead;
        if (dwShareMode & FILE_SHARE_WRITE) share |= standin::kShareWrite;
        if (dwShareMode & FILE_SHARE_DELETE) share |= standin::kShareDelete;
        if (!standin::ClaimShare(markerFd, standin::AccessBitsOf(dwDesiredAccess), share)) {
            if (lockFd >= 0) close(lockFd);
            close(fd);
            SetLastError(ERROR_SHARING_VIOLATION);
            return INVALID_HANDLE_VALUE;
        }
    }
    // else: a write-only file we may not read; the stand-in cannot mark it and skips the
    // sharing check for this handle.

    if (existed && (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == TRUNCATE_EXISTING)) {
        if (ftruncate(fd, 0) != 0) {
            int err = errno;
            if (lockFd >= 0) close(lockFd);
            close(fd);
            SetLastError(standin::ErrorFromErrno(err));
            return INVALID_HANDLE_VALUE;
        }
    }
    bool inheritable = lpSecurityAttributes && lpSecurityAttributes->bInheritHandle;
    HANDLE h =
        standin::NewHandle(std::make_shared<FileObject>(fd, lockFd, dwDesiredAccess, path, inheritable));
    bool reportsExisting = dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS;
    SetLastError(reportsExisting && existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

namespace {
std::shared_ptr<FileObject> FileOf(HANDLE h) {
    auto f = standin::LookupHandleAs<FileObject>(h);
    if (!f) SetLastError(ERROR_INVALID_HANDLE);
    return f;
}
}  // namespace

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              LPOVERLAPPED lpOverlapped) {
    if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
    auto f = FileOf(hFile);
    if (!f) return FALSE;
    if (lpOverlapped) {
        standin::Gap("file", "overlapped ReadFile");
        return FALSE;
    }
    if (!(f->Access() & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (nNumberOfBytesToRead && !lpBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A disk file delivers all it has up to the count; only the end of the file stops it.
    DWORD done = 0;
    char* p = static_cast<char*>(lpBuffer);
    while (done < nNumberOfBytesToRead) {
        ssize_t n = read(f->Fd(), p + done, nNumberOfBytesToRead - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (lpNumberOfBytesRead) *lpNumberOfBytesRead = done;
            SetLastError(errno == EISDIR ? ERROR_INVALID_FUNCTION : standin::ErrorFromErrno(errno));
            return FALSE;
        }
        if (n == 0) break;
        done += static_cast<DWORD>(n);
    }
    if (lpNumberOfBytesRead) *lpNumberOfBytesRead = done;
    return TRUE;
}

BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               LPOVERLAPPED lpOverlapped) {
    if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
    // Held in the table, without a count of references: a log line writes through here.
    standin::HandleHold hold(hFile);
    FileObject* f = hold.As<FileObject>();
    if (!f) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (lpOverlapped) {
        standin::Gap("file", "overlapped WriteFile");
        return FALSE;
    }
    if (!(f->Access() & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (nNumberOfBytesToWrite && !lpBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (nNumberOfBytesToWrite == 0) return TRUE;
    // Exactly one write(2): lines written by several processes stay whole.
    ssize_t n;
    do {
        n = write(f->Fd(), lpBuffer, nNumberOfBytesToWrite);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        SetLastError(errno == ENOSPC ? ERROR_DISK_FULL : standin::ErrorFromErrno(errno));
        return FALSE;
    }
    if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = static_cast<DWORD>(n);
    return TRUE;
}

DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod) {
    auto f = FileOf(hFile);
    if (!f) return INVALID_SET_FILE_POINTER;
    int whence = dwMoveMethod == FILE_BEGIN     ? SEEK_SET
                 : dwMoveMethod == FILE_CURRENT ? SEEK_CUR
                 : dwMoveMethod == FILE_END     ? SEEK_END
                                                : -1;
    if (whence < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    int64_t distance = lpDistanceToMoveHigh
                           ? static_cast<int64_t>(
                                 (static_cast<uint64_t>(static_cast<uint32_t>(*lpDistanceToMoveHigh)) << 32) |
                                 static_cast<uint32_t>(lDistanceToMove))
                           : static_cast<int64_t>(lDistanceToMove);
    off_t base = 0;
    if (whence == SEEK_CUR) base = lseek(f->Fd(), 0, SEEK_CUR);
    if (whence == SEEK_END) {
        struct stat st;
        base = fstat(f->Fd(), &st) == 0 ? st.st_size : -1;
    }
    if (base < 0) {
        SetLastError(standin::ErrorFromErrno(errno));
        return INVALID_SET_FILE_POINTER;
    }
    int64_t target = static_cast<int64_t>(base) + distance;
    if (target < 0) {
        SetLastError(131 /* ERROR_NEGATIVE_SEEK */);
        return INVALID_SET_FILE_POINTER;
    }
    // Without a high part the result must fit the 32-bit return value.
    if (!lpDistanceToMoveHigh && target > 0xFFFFFFFELL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (lseek(f->Fd(), static_cast<off_t>(target), SEEK_SET) < 0) {
        SetLastError(standin::ErrorFromErrno(errno));
        return INVALID_SET_FILE_POINTER;
    }
    if (lpDistanceToMoveHigh) *lpDistanceToMoveHigh = static_cast<LONG>(static_cast<uint64_t>(target) >> 32);
    DWORD low = static_cast<DWORD>(target);
    // The caller can only tell this valid position from a failure by the error code.
    if (low == INVALID_SET_FILE_POINTER) SetLastError(ERROR_SUCCESS);
    return low;
}

DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
    auto f = FileOf(hFile);
    if (!f) return INVALID_FILE_SIZE;
    struct stat st;
    if (fstat(f->Fd(), &st) != 0) {
        SetLastError(standin::ErrorFromErrno(errno));
        return INVALID_FILE_SIZE;
    }
    uint64_t size = static_cast<uint64_t>(st.st_size);
    if (lpFileSizeHigh) *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
    if (static_cast<DWORD>(size) == INVALID_FILE_SIZE) SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size);
}

BOOL FlushFileBuffers(HANDLE hFile) {
    auto f = FileOf(hFile);
    if (!f) return FALSE;
    if (fsync(f->Fd()) != 0 && errno != EINVAL) {
        SetLastError(standin::ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL SetEndOfFile(HANDLE hFile) {
    auto f = FileOf(hFile);
    if (!f) return FALSE;
    off_t at = lseek(f->Fd(), 0, SEEK_CUR);
    if (at < 0 || ftruncate(f->Fd(), at) != 0) {
        SetLastError(errno == EBADF || errno == EINVAL ? ERROR_ACCESS_DENIED
                                                       : standin::ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}
