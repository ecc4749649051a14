// Process snapshots from /proc. The list is read once, when the snapshot is taken, so a
// walk sees one consistent moment as on the platform.
#include "kernel/standin.h"

#include <tlhelp32.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace standin {
namespace {

// Plain reads: a process may end while we read its files, and the read then fails with
// ESRCH, which must only make the text short (the C++ streams throw on it).
std::string ReadWhole(const std::string& path) {
    std::string text;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0)
            text.append(buffer, static_cast<size_t>(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    close(fd);
    return text;
}

std::string AfterLastSlash(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file name of the process's executable: the target of its exe link, else (another
// user's process, or a kernel thread) the first word of its command line, else its
// kernel name.
std::string ImageName(const std::string& dir) {
    char target[4096];
    ssize_t n = readlink((dir + "/exe").c_str(), target, sizeof target - 1);
    if (n > 0) {
        std::string path(target, static_cast<size_t>(n));
        static const std::string deleted = " (deleted)";
        if (path.size() > deleted.size() &&
            path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
            path.erase(path.size() - deleted.size());
        return AfterLastSlash(path);
    }
    std::string cmdline = ReadWhole(dir + "/cmdline");
    std::string first = cmdline.substr(0, cmdline.find('\0'));
    first = first.substr(0, first.find(' '));
    if (!first.empty()) return AfterLastSlash(first);
    std::string comm = ReadWhole(dir + "/comm");
    while (!comm.empty() && comm.back() == '\n') comm.pop_back();
    return comm;
}

// A child that its parent forked and that has not yet run a program of its own (a library's
// helper on its way to exec, or one that never gets there) still shows its parent's image.
// On the platform a process exists only from the moment it runs its own image, so such a
// child is no copy of its parent. The kernel marks exactly that state in the flags of the
// stat line (its ninth field), from the fork until the exec; kernel threads carry it for
// good and are listed as before.
bool ForkedWithoutExec(const std::string& dir) {
    constexpr unsigned long kForkNoExec = 0x40, kKernelThread = 0x00200000;
    std::string stat = ReadWhole(dir + "/stat");
    size_t close = stat.rfind(')');
    if (close == std::string::npos) return false;
    // After the name: state, ppid, pgrp, session, tty, tpgid, then the flags.
    const char* at = stat.c_str() + close + 1;
    for (int field = 3; field < 9; ++field) {
        while (*at == ' ') ++at;
        while (*at && *at != ' ') ++at;
    }
    unsigned long flags = std::strtoul(at, nullptr, 10);
    return (flags & kForkNoExec) && !(flags & kKernelThread);
}

long StatusField(const std::string& status, const char* key) {
    size_t at = status.find(std::string("\n") + key + ":");
    if (at == std::string::npos) return 0;
    return std::strtol(status.c_str() + at + std::strlen(key) + 2, nullptr, 10);
}

class SnapshotObject : public KernelObject {
public:
    std::vector<PROCESSENTRY32W> entries;
    size_t next = 0;
};

bool FillEntry(HANDLE snapshot, LPPROCESSENTRY32W lppe, bool first) {
    auto snap = LookupHandleAs<SnapshotObject>(snapshot);
    if (!snap) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    if (lppe == nullptr || lppe->dwSize < sizeof(PROCESSENTRY32W)) {
        SetLastError(ERROR_BAD_LENGTH);
        return false;
    }
    if (first) snap->next = 0;
    if (snap->next >= snap->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return false;
    }
    DWORD size = lppe->dwSize;
    *lppe = snap->entries[snap->next++];
    lppe->dwSize = size;
    return true;
}

}  // namespace
}  // namespace standin

using namespace standin;

HANDLE CreateToolhelp32Snapshot(DWORD dwFlags, DWORD) {
    if ((dwFlags & ~TH32CS_INHERIT) != TH32CS_SNAPPROCESS) {
        Gap("process", "toolhelp snapshots other than TH32CS_SNAPPROCESS");
        return INVALID_HANDLE_VALUE;
    }
    DIR* proc = opendir("/proc");
    if (proc == nullptr) {
        SetLastError(ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    auto snap = std::make_shared<SnapshotObject>();
    while (dirent* e = readdir(proc)) {
        if (!std::isdigit(static_cast<unsigned char>(e->d_name[0]))) continue;
        std::string dir = std::string("/proc/") + e->d_name;
        std::string status = ReadWhole(dir + "/status");
        if (status.empty()) continue;  // ended while we looked
        // A zombie has ended; only its parent has not collected it yet. The platform lists no
        // ended process (and the zombie's kernel name would pass for its image name).
        if (status.find("\nState:\tZ") != std::string::npos) continue;
        if (ForkedWithoutExec(dir)) continue;
        PROCESSENTRY32W entry{};
        entry.dwSize = sizeof entry;
        entry.th32ProcessID = static_cast<DWORD>(std::strtoul(e->d_name, nullptr, 10));
        entry.cntThreads = static_cast<DWORD>(StatusField("\n" + status, "Threads"));
        entry.th32ParentProcessID = static_cast<DWORD>(StatusField("\n" + status, "PPid"));
        entry.pcPriClassBase = 8;  // normal priority class
        std::wstring name = FromUtf8(ImageName(dir));
        if (name.size() >= MAX_PATH) name.resize(MAX_PATH - 1);
        std::wmemcpy(entry.szExeFile, name.c_str(), name.size() + 1);
        snap->entries.push_back(entry);
    }
    closedir(proc);
    HANDLE h = NewHandle(snap);
    SetLastError(ERROR_SUCCESS);
    return h;
}

BOOL Process32FirstW(HANDLE hSnapshot, LPPROCESSENTRY32W lppe) {
    return FillEntry(hSnapshot, lppe, true) ? TRUE : FALSE;
}

BOOL Process32NextW(HANDLE hSnapshot, LPPROCESSENTRY32W lppe) {
    return FillEntry(hSnapshot, lppe, false) ? TRUE : FALSE;
}
