// A private emulated machine for one test, with the file tests' path helpers.
#pragma once

#include <string>

#include "Support.h"
#include "kernel/standin.h"

class TempWorld : public support::PrivateMachine {
public:
    TempWorld() : support::PrivateMachine("world") {}
    // A Linux path inside the world.
    std::string Linux(const std::string& rel) const { return *this / rel; }
    // The same in the platform form ("/" written as "\").
    std::wstring Platform(const std::string& rel) const { return standin::FromLinuxPath(Linux(rel)); }

    static void Write(const std::string& linuxPath, const std::string& bytes) {
        support::WriteFile(linuxPath, bytes);
    }
    static std::string Read(const std::string& linuxPath) { return support::ReadFile(linuxPath); }
    static bool Exists(const std::string& linuxPath) { return support::Exists(linuxPath); }
};
