// Attributes, folders, deleting, copying and moving files and the module path.
#include <windows.h>

#include "file/FileObject.h"
#include "file/Sharing.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Refuses an operation that needs the given access while another open denies it.
bool RefusedBySharing(const std::string& path, unsigned access) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    bool refused = standin::AccessRefused(fd, access);
    close(fd);
    return refused;
}

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// Copies contents, permission bits and modification time, as the platform keeps a copy's
// attributes and last-write time.
BOOL CopyContents(const std::string& from, const std::string& to, bool failIfExists) {
    if (RefusedBySharing(from, standin::kShareRead)) return Fail(ERROR_SHARING_VIOLATION);
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return Fail(standin::ErrorForMissing(errno, from));
    struct stat st;
    if (fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(in);
        return Fail(ERROR_ACCESS_DENIED);
    }
    struct stat dst;
    if (stat(to.c_str(), &dst) == 0) {
        if (failIfExists) {
            close(in);
            return Fail(ERROR_FILE_EXISTS);
        }
        if (dst.st_dev == st.st_dev && dst.st_ino == st.st_ino) {
            close(in);
            return Fail(ERROR_SHARING_VIOLATION);  // copying a file onto itself
        }
        if (S_ISDIR(dst.st_mode)) {
            close(in);
            return Fail(ERROR_ACCESS_DENIED);
        }
        if (RefusedBySharing(to, standin::kShareWrite)) {
            close(in);
            return Fail(ERROR_SHARING_VIOLATION);
        }
    }
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : O_TRUNC),
                   st.st_mode & 07777);
    if (out < 0) {
        int err = errno;
        close(in);
        return Fail(err == EEXIST ? ERROR_FILE_EXISTS : standin::ErrorForMissing(err, to));
    }
    std::vector<char> buf(1 << 16);
    for (;;) {
        ssize_t n = read(in, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int err = errno;
            close(in), close(out);
            return Fail(standin::ErrorFromErrno(err));
        }
        if (n == 0) break;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(out, buf.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) {
                int err = errno;
                close(in), close(out);
                return Fail(err == ENOSPC ? ERROR_DISK_FULL : standin::ErrorFromErrno(err));
            }
            done += w;
        }
    }
    fchmod(out, st.st_mode & 07777);
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    futimens(out, times);
    close(in);
    if (close(out) != 0) return Fail(standin::ErrorFromErrno(errno));
    return TRUE;
}

}  // namespace

DWORD GetFileAttributesW(LPCWSTR lpFileName) {
    if (!lpFileName || !*lpFileName) {
        SetLastError(lpFileName ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    std::string path = standin::MapPath(lpFileName);
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        SetLastError(standin::ErrorForMissing(errno, path));
        return INVALID_FILE_ATTRIBUTES;
    }
    if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
    // Without any write permission bit the file reads as read-only; NORMAL means no other.
    return (st.st_mode & 0222) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
}

BOOL CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES) {
    if (!lpPathName || !*lpPathName) return Fail(ERROR_PATH_NOT_FOUND);
    std::string path = standin::MapPath(lpPathName);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (mkdir(path.c_str(), 0777) != 0)
        return Fail(errno == EEXIST                       ? ERROR_ALREADY_EXISTS
                    : errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                                          : standin::ErrorFromErrno(errno));
    return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR lpPathName) {
    if (!lpPathName || !*lpPathName) return Fail(ERROR_PATH_NOT_FOUND);
    std::string path = standin::MapPath(lpPathName);
    if (rmdir(path.c_str()) != 0)
        return Fail(errno == ENOTDIR  ? ERROR_DIRECTORY
                    : errno == EEXIST ? ERROR_DIR_NOT_EMPTY
                                      : standin::ErrorForMissing(errno, path));
    return TRUE;
}

BOOL MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName) {
    if (!lpExistingFileName || !*lpExistingFileName || !lpNewFileName || !*lpNewFileName)
        return Fail(ERROR_PATH_NOT_FOUND);
    std::string from = standin::MapPath(lpExistingFileName);
    std::string to = standin::MapPath(lpNewFileName);
    // The platform never replaces an existing name; rename(2) would replace a file or an empty folder.
    struct stat existing;
    if (lstat(to.c_str(), &existing) == 0) return Fail(ERROR_ALREADY_EXISTS);
    if (rename(from.c_str(), to.c_str()) != 0) return Fail(standin::ErrorForMissing(errno, from));
    return TRUE;
}

BOOL DeleteFileW(LPCWSTR lpFileName) {
    if (!lpFileName || !*lpFileName) return Fail(ERROR_PATH_NOT_FOUND);
    std::string path = standin::MapPath(lpFileName);
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return Fail(standin::ErrorForMissing(errno, path));
    if (S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    if (S_ISREG(st.st_mode) && RefusedBySharing(path, standin::kShareDelete))
        return Fail(ERROR_SHARING_VIOLATION);
    if (unlink(path.c_str()) != 0) return Fail(standin::ErrorForMissing(errno, path));
    return TRUE;
}

BOOL CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists) {
    if (!lpExistingFileName || !lpNewFileName) return Fail(ERROR_INVALID_PARAMETER);
    if (!*lpExistingFileName || !*lpNewFileName) return Fail(ERROR_PATH_NOT_FOUND);
    return CopyContents(standin::MapPath(lpExistingFileName), standin::MapPath(lpNewFileName),
                        bFailIfExists != FALSE);
}

DWORD GetModuleFileNameW(HMODULE, LPWSTR lpFilename, DWORD nSize) {
    // The stand-in loads no libraries of its own, so every module is the program itself.
    char link[4096];
    ssize_t n = readlink("/proc/self/exe", link, sizeof link - 1);
    if (n < 0) {
        SetLastError(standin::ErrorFromErrno(errno));
        return 0;
    }
    std::string target(link, static_cast<size_t>(n));
    // A program replaced on disk while running (as an update does) still names its file.
    const std::string deleted = " (deleted)";
    if (target.size() > deleted.size() &&
        target.compare(target.size() - deleted.size(), deleted.size(), deleted) == 0)
        target.resize(target.size() - deleted.size());
    std::wstring path = standin::FromLinuxPath(target);
    if (!lpFilename || nSize == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (path.size() >= nSize) {
        std::copy(path.begin(), path.begin() + (nSize - 1), lpFilename);
        lpFilename[nSize - 1] = L'\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return nSize;
    }
    std::copy(path.begin(), path.end(), lpFilename);
    lpFilename[path.size()] = L'\0';
    return static_cast<DWORD>(path.size());
}
