// A private machine for service tests: its own PLATFORM_ROOT and an installation folder whose
// "bin" holds a copy of the product's service program (so that its behaviour file and run
// record are the test's own). Every service process it saw is ended when it goes.
#pragma once

#include <windows.h>
#include <winsvc.h>

#include "Processes.h"

#include <cstring>

namespace proctest {

class ServiceWorld {
public:
    explicit ServiceWorld(const std::string& behaviour = std::string())
        : root_(dir_ / "root"), bin_(dir_ / "app/bin"), rootEnv_("PLATFORM_ROOT", root_) {
        fs::create_directories(root_);
        chmod(root_.c_str(), 0755);
        fs::create_directories(bin_);
        chmod((dir_ / "app").c_str(), 0755);
        chmod(bin_.c_str(), 0755);
        program_ = CopyProgram(ORLO_SERVICE_EXE, bin_ + "/orlo_service.exe");
        if (!behaviour.empty()) WriteFile(bin_ + "/orlo_service.behaviour", behaviour + "\n");
    }
    ~ServiceWorld() {
        // A service left running (lingering, refusing the stop) is ended by its pid.
        KillAtEnd cleanup;
        for (pid_t pid : seen_) cleanup.Add(pid);
        cleanup.Add(ServicePid());
    }

    const std::string& bin() const { return bin_; }
    const std::string& program() const { return program_; }
    std::string root() const { return root_; }
    std::string journal() const { return ReadFile(root_ + "/services/journal.log"); }
    std::string runs() const { return ReadFile(bin_ + "/orlo_service.runs"); }
    bool registered() const { return Exists(root_ + "/services/orlo_service.conf"); }

    // Registers the service the way its installer does: its program with "/Service".
    void Register() {
        Started s;
        ASSERT_EQ(s.Wait(s.Start({program_, "/Service"})), 0);
        ASSERT_TRUE(registered());
    }

    // Opens the service with the rights given; null when that fails.
    SC_HANDLE Open(DWORD rights) {
        SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
        if (!manager) return nullptr;
        SC_HANDLE service = OpenServiceW(manager, L"orlo_service", rights);
        CloseServiceHandle(manager);
        return service;
    }

    SERVICE_STATUS_PROCESS Status() {
        SERVICE_STATUS_PROCESS s;
        std::memset(&s, 0, sizeof s);
        SC_HANDLE h = Open(SERVICE_QUERY_STATUS);
        if (!h) return s;
        DWORD needed = 0;
        QueryServiceStatusEx(h, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&s), sizeof s, &needed);
        CloseServiceHandle(h);
        if (s.dwProcessId) seen_.push_back(static_cast<pid_t>(s.dwProcessId));
        return s;
    }
    DWORD State() { return Status().dwCurrentState; }
    pid_t ServicePid() { return static_cast<pid_t>(Status().dwProcessId); }
    bool WaitState(DWORD state, int ms = 10000) {
        return WaitUntil([&] { return State() == state; }, ms);
    }

    // Starts the registered service and waits until it reports `state`.
    void StartAndWait(DWORD state) {
        SC_HANDLE h = Open(SERVICE_START | SERVICE_QUERY_STATUS);
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(StartServiceW(h, 0, nullptr)) << GetLastError();
        CloseServiceHandle(h);
        ASSERT_TRUE(WaitState(state)) << "state " << State();
    }

private:
    TempDir dir_;
    std::string root_, bin_, program_;
    ScopedEnv rootEnv_;
    std::vector<pid_t> seen_;
};

}  // namespace proctest
