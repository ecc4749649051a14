// What every fuzz target shares: a private emulated machine (PLATFORM_ROOT) in a temporary
// folder that goes away when the run ends, plain file helpers for the fixture side, and
// the way a target reports a broken property (an abort, which libFuzzer keeps as a crash
// with its input).
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzzworld {

inline void RemoveTree(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
        if (DIR* d = opendir(path.c_str())) {
            while (dirent* e = readdir(d)) {
                std::string name = e->d_name;
                if (name != "." && name != "..") RemoveTree(path + "/" + name);
            }
            closedir(d);
        }
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

inline std::string& TempFolder() {
    static std::string folder;
    return folder;
}

// Makes <TMPDIR>/<name>.XXXXXX, removed at exit. Aborts when the machine gives none.
inline std::string MakeTempFolder(const char* name) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name + ".XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    TempFolder() = buf.data();
    std::atexit([] { RemoveTree(TempFolder()); });
    return TempFolder();
}

// A private emulated machine for this process; call before the first stand-in call.
inline std::string UsePrivateMachine(const std::string& folder) {
    std::string root = folder + "/root";
    mkdir(root.c_str(), 0755);
    setenv("PLATFORM_ROOT", root.c_str(), 1);
    return root;
}

inline bool WriteWhole(const std::string& path, const void* data, size_t size) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n <= 0) {
            close(fd);
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return close(fd) == 0;
}

inline std::string ReadWhole(const std::string& path) {
    std::string out;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return out;
    char buf[8192];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
    close(fd);
    return out;
}

[[noreturn]] inline void Broken(const char* property, const std::string& detail = std::string()) {
    std::fprintf(stderr, "property broken: %s\n%s\n", property, detail.c_str());
    std::fflush(stderr);
    std::abort();
}

#define FUZZ_CHECK(condition, detail)                              \
    do {                                                           \
        if (!(condition)) ::fuzzworld::Broken(#condition, detail); \
    } while (0)

// Wide text made printable for a diagnostic: everything outside ASCII as \x{...}.
inline std::string Show(const std::wstring& text) {
    std::string out;
    char buf[16];
    for (wchar_t c : text) {
        if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
        } else {
            std::snprintf(buf, sizeof buf, "\\x{%X}", static_cast<unsigned>(c));
            out += buf;
        }
    }
    return out;
}

}  // namespace fuzzworld
