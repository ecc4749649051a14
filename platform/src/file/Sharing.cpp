// The platform's sharing modes between processes, kept as advisory locks on marker bytes.
#include "file/Sharing.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <random>

namespace standin {

namespace {
// Marker bytes lie far beyond any real file content; advisory locks there never get in the
// way of reading or writing.
const off_t kMarkerBase = 0x7FFFFFFF00000000LL;
const int kKinds = 3;  // read, write, delete
off_t AccessByte(int kind) {
    return kMarkerBase + kind;
}
off_t DenyByte(int kind) {
    return kMarkerBase + kKinds + kind;
}

// On a file system without open-file-description locks both calls fail quietly: handles
// then open without sharing checks rather than not at all.
bool Lock(int fd, off_t at, short type) {
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    fl.l_len = 1;
    return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// Whether an open description other than fd's holds a marker at this byte.
bool HeldByOthers(int fd, off_t at) {
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    fl.l_len = 1;
    if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
    return fl.l_type != F_UNLCK;
}

void ReleaseAll(int fd) {
    struct flock fl = {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kMarkerBase;
    fl.l_len = 2 * kKinds;
    fcntl(fd, F_OFD_SETLK, &fl);
}
}  // namespace

unsigned AccessBitsOf(DWORD desiredAccess) {
    unsigned bits = 0;
    if (desiredAccess & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA)) bits |= kShareRead;
    if (desiredAccess & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA))
        bits |= kShareWrite;
    if (desiredAccess & (0x00010000u /* DELETE */ | GENERIC_ALL)) bits |= kShareDelete;
    return bits;
}

bool ClaimShare(int lockFd, unsigned access, unsigned share) {
    // Markers go up before the check, so of two conflicting opens racing each other at
    // least one sees the other. Both may see each other; a short randomised retry lets one
    // of them through instead of refusing both.
    thread_local std::minstd_rand jitter(static_cast<unsigned>(getpid()) * 7919u +
                                         static_cast<unsigned>(gettid()));
    for (int attempt = 0;; ++attempt) {
        for (int k = 0; k < kKinds; ++k) {
            if (access & (1u << k)) Lock(lockFd, AccessByte(k), F_RDLCK);
            if (!(share & (1u << k))) Lock(lockFd, DenyByte(k), F_RDLCK);
        }
        bool conflict = false;
        for (int k = 0; k < kKinds && !conflict; ++k) {
            if ((access & (1u << k)) && HeldByOthers(lockFd, DenyByte(k))) conflict = true;
            if (!(share & (1u << k)) && HeldByOthers(lockFd, AccessByte(k))) conflict = true;
        }
        if (!conflict) return true;
        ReleaseAll(lockFd);
        if (attempt == 3) return false;
        struct timespec pause = {0, static_cast<long>(200000 + jitter() % 2000000)};
        nanosleep(&pause, nullptr);
    }
}

bool AccessRefused(int fd, unsigned access) {
    for (int k = 0; k < kKinds; ++k)
        if ((access & (1u << k)) && HeldByOthers(fd, DenyByte(k))) return true;
    return false;
}

}  // namespace standin
