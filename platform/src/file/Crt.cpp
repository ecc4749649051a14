// The C run-time's fopen_s over glibc's fopen, with the platform path mapped first.
#include "kernel/standin.h"

#include <cerrno>
#include <cstring>
#include <string>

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

    std::string linuxMode;
    for (const char* m = mode; *m; ++m)
        if (*m != 'b') linuxMode += *m;
    FILE* f = std::fopen(standin::ToLinuxPath(wide.c_str()).c_str(), linuxMode.c_str());
    if (!f) return errno;
    *pFile = f;
    return 0;
}
