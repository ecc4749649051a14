// A private emulated machine for one test: PLATFORM_ROOT and HOME in a fresh temporary
// folder, removed afterwards.
#pragma once

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "kernel/standin.h"

class TempWorld {
public:
    TempWorld() {
        std::string pattern = std::string(TEST_BINARY_DIR) + "/world-XXXXXX";
        m_dir = mkdtemp(&pattern[0]) ? pattern : std::string();
        setenv("PLATFORM_ROOT", (m_dir + "/root").c_str(), 1);
        mkdir((m_dir + "/home").c_str(), 0755);
        setenv("HOME", (m_dir + "/home").c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
    }
    ~TempWorld() {
        if (!m_dir.empty())
            nftw(
                m_dir.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return remove(p); },
                16, FTW_DEPTH | FTW_PHYS);
    }
    // A Linux path inside the world.
    std::string Linux(const std::string& rel) const { return m_dir + "/" + rel; }
    // The same in the platform form ("/" written as "\").
    std::wstring Platform(const std::string& rel) const { return standin::FromLinuxPath(Linux(rel)); }

    static void Write(const std::string& linuxPath, const std::string& bytes) {
        std::ofstream(linuxPath, std::ios::binary) << bytes;
    }
    static std::string Read(const std::string& linuxPath) {
        std::ifstream f(linuxPath, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    static bool Exists(const std::string& linuxPath) {
        struct stat st;
        return stat(linuxPath.c_str(), &st) == 0;
    }

private:
    std::string m_dir;
};
