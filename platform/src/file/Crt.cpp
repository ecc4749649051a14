// The C run-time's fopen_s over glibc's streams, with the platform path mapped first.
#include "file/Sharing.h"
#include "kernel/standin.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

// Empties a file opened for writing. A file that is empty already (one just created, above
// all) is not truncated: on ext4 a truncate to zero marks the file as one being replaced, and
// its close then starts the write-back of everything written since, on the closing thread.
// Its times still change as a truncate would change them.
bool TruncateForWriting(int fd) {
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) {
        const struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
        futimens(fd, times);
        return true;
    }
    return ftruncate(fd, 0) == 0;
}

}  // namespace

errno_t fopen_s(FILE** pFile, const char* filename, const char* mode) {
    if (!pFile) return EINVAL;
    *pFile = nullptr;
    if (!filename || !mode || !*mode) return EINVAL;
    // Text translation, sharing and encoding flags of the platform's run-time have no glibc
    // counterpart; refusing them is better than opening a file that behaves differently.
    if (!std::strchr("rwa", mode[0]) || std::strspn(mode + 1, "+b") != std::strlen(mode + 1)) {
        standin::Gap("file", std::string("fopen_s mode \"") + mode + "\"");
        return EINVAL;
    }

    // The name is ANSI code page text; the file system speaks the mapped Linux path.
    std::wstring wide = standin::FromAnsi(filename);
    if (wide.empty() && *filename) return EINVAL;
    std::string path = standin::ToLinuxPath(wide.c_str());

    const bool update = std::strchr(mode, '+') != nullptr;
    const bool reads = mode[0] == 'r' || update;
    const bool writes = mode[0] != 'r' || update;
    // The run-time's streams are not sharable: one that only reads lets others read too, any
    // other lets no one in, and none lets the file be deleted while it is open.
    unsigned access = (reads ? standin::kShareRead : 0u) | (writes ? standin::kShareWrite : 0u);
    unsigned share = writes ? 0u : standin::kShareRead;

    // The sharing markers need a readable descriptor, so a writer opens for both when it
    // may; nothing is truncated before the sharing check has passed.
    int create = mode[0] == 'r' ? 0 : O_CREAT;
    int fd = open(path.c_str(), (writes ? O_RDWR : O_RDONLY) | create | O_CLOEXEC, 0666);
    bool marked = fd >= 0;
    if (fd < 0 && errno == EACCES && writes && !reads) {
        // A file we may write but not read: opened without the markers, as CreateFileW does.
        fd = open(path.c_str(), O_WRONLY | create | O_CLOEXEC, 0666);
    }
    if (fd < 0) return errno;
    if (marked && !standin::ClaimShare(fd, access, share)) {
        close(fd);
        return EACCES;
    }
    if (mode[0] == 'w' && !TruncateForWriting(fd)) {
        int err = errno;
        close(fd);
        return err;
    }
    if (mode[0] == 'a') fcntl(fd, F_SETFL, O_APPEND);

    std::string linuxMode;
    for (const char* m = mode; *m; ++m)
        if (*m != 'b') linuxMode += *m;
    FILE* f = fdopen(fd, linuxMode.c_str());
    if (!f) {
        int err = errno;
        close(fd);
        return err;
    }
    *pFile = f;
    return 0;
}
