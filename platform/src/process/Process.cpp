// Process objects, CreateProcess, OpenProcess, TerminateProcess, GetExitCodeProcess.
#include "process/Spawn.h"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace standin {

namespace {

const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

int PidfdOpen(pid_t pid) {
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}
int PidfdSignal(int pidfd, int sig) {
    return static_cast<int>(syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0));
}

// Children of this process by pid, until the reaper has collected them; OpenProcess on one of
// our own children then shares the record, so a TerminateProcess through either handle sets
// the exit code that the other handle reads. Never destroyed: a reaper thread is not joined,
// and the child it waits for may end while the program's globals are being torn down.
std::mutex& ChildrenLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}
std::map<pid_t, std::weak_ptr<ProcessRecord>>& Children() {
    static auto* children = new std::map<pid_t, std::weak_ptr<ProcessRecord>>;
    return *children;
}

DWORD ExitCodeFromStatus(int status) {
    if (WIFEXITED(status)) return static_cast<DWORD>(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return 128u + static_cast<DWORD>(WTERMSIG(status));
    return 0;
}

void Reap(std::shared_ptr<ProcessRecord> record) {
    int status = 0;
    pid_t r;
    do {
        r = waitpid(record->pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    {
        std::lock_guard<std::mutex> g(ChildrenLock());
        auto it = Children().find(record->pid);
        if (it != Children().end() && it->second.lock() == record) Children().erase(it);
    }
    std::lock_guard<std::mutex> g(record->lock);
    record->ended = true;
    if (r == record->pid) {
        // A TerminateProcess of ours ends the child with SIGKILL; its code is the one asked for.
        if (record->terminateRequested && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            record->exitCode = record->terminateCode;
        else
            record->exitCode = ExitCodeFromStatus(status);
        record->exitCodeKnown = true;
    }
    record->ended_cv.notify_all();
}

class ProcessObject : public KernelObject {
public:
    ProcessObject(std::shared_ptr<ProcessRecord> r, DWORD a) : record(std::move(r)), access(a) {}
    DWORD Wait(DWORD ms) override {
        if (!(access & SYNCHRONIZE)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return WAIT_FAILED;
        }
        return record->WaitEnded(ms) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    }
    std::shared_ptr<ProcessRecord> record;
    DWORD access;
};

// The main thread of a process we started: signalled when the process ends.
class MainThreadObject : public KernelObject {
public:
    explicit MainThreadObject(std::shared_ptr<ProcessRecord> r) : record(std::move(r)) {}
    DWORD Wait(DWORD ms) override { return record->WaitEnded(ms) ? WAIT_OBJECT_0 : WAIT_TIMEOUT; }
    std::shared_ptr<ProcessRecord> record;
};

bool ReadStatusIds(pid_t pid, uid_t* uid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, 4, "Uid:") == 0) {
            std::istringstream s(line.substr(4));
            unsigned long real, effective;
            s >> real >> effective;
            *uid = static_cast<uid_t>(effective);
            return true;
        }
    }
    return false;
}

}  // namespace

ProcessRecord::~ProcessRecord() {
    if (pidfd >= 0) close(pidfd);
}

bool ProcessRecord::WaitEnded(DWORD ms) {
    if (child) {
        std::unique_lock<std::mutex> g(lock);
        if (ms == INFINITE) {
            ended_cv.wait(g, [this] { return ended; });
            return true;
        }
        return ended_cv.wait_for(g, std::chrono::milliseconds(ms), [this] { return ended; });
    }
    {
        std::lock_guard<std::mutex> g(lock);
        if (ended) return true;
    }
    // A pidfd becomes readable when the process has ended, whoever its parent is.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (true) {
        int timeout = -1;
        if (ms != INFINITE) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            timeout = left.count() < 0 ? 0 : static_cast<int>(left.count());
        }
        struct pollfd p = {pidfd, POLLIN, 0};
        int n = poll(&p, 1, timeout);
        if (n < 0 && errno == EINTR) continue;
        if (n > 0) {
            std::lock_guard<std::mutex> g(lock);
            if (!ended) {
                ended = true;
                if (terminateRequested) {
                    exitCode = terminateCode;
                    exitCodeKnown = true;
                }
            }
            return true;
        }
        return false;
    }
}

std::shared_ptr<ProcessRecord> AdoptChild(pid_t pid) {
    auto record = std::make_shared<ProcessRecord>();
    record->pid = pid;
    record->child = true;
    record->pidfd = PidfdOpen(pid);
    {
        std::lock_guard<std::mutex> g(ChildrenLock());
        Children()[pid] = record;
    }
    std::thread(Reap, record).detach();
    return record;
}

HANDLE NewProcessHandle(std::shared_ptr<ProcessRecord> record, DWORD access) {
    return NewHandle(std::make_shared<ProcessObject>(std::move(record), access));
}

HANDLE NewMainThreadHandle(std::shared_ptr<ProcessRecord> record) {
    return NewHandle(std::make_shared<MainThreadObject>(std::move(record)));
}

pid_t ProcessIdOfHandle(HANDLE handle, DWORD* access) {
    if (handle == kCurrentProcess) {
        if (access) *access = PROCESS_ALL_ACCESS;
        return getpid();
    }
    auto object = LookupHandleAs<ProcessObject>(handle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (access) *access = object->access;
    return object->record->pid;
}

bool ProcessHandleEnded(HANDLE handle) {
    if (handle == kCurrentProcess) return false;
    auto object = LookupHandleAs<ProcessObject>(handle);
    return !object || object->record->WaitEnded(0);
}

bool ReadProcessStat(pid_t pid, unsigned long long* startTime, char* state) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name may hold blanks and parentheses: the fields start after the last ")".
    size_t close = text.rfind(')');
    if (close == std::string::npos) return false;
    std::istringstream s(text.substr(close + 1));
    std::string field;
    std::vector<std::string> fields;
    while (s >> field) fields.push_back(field);
    // fields[0] is the state (field 3 of the file); the start time is field 22.
    if (fields.size() < 20) return false;
    if (state) *state = fields[0].empty() ? '?' : fields[0][0];
    if (startTime) *startTime = std::stoull(fields[19]);
    return true;
}

void EndProcessWithin(int exitCode, unsigned milliseconds) {
    std::thread([exitCode, milliseconds] {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        // No flush: a stuck thread may hold a stream's lock. The log writes unbuffered.
        _exit(exitCode);
    }).detach();
}

BOOL CreateProcessCommon(const wchar_t* applicationName, const wchar_t* commandLine, BOOL inheritHandles,
                         DWORD creationFlags, LPVOID environment, const wchar_t* currentDirectory,
                         const STARTUPINFOW* si, PROCESS_INFORMATION* info, const SpawnRequest* identity) {
    if (!info || !si) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (creationFlags & (CREATE_SUSPENDED | DEBUG_PROCESS)) {
        Gap("process", "CreateProcess with CREATE_SUSPENDED or DEBUG_PROCESS");
        return FALSE;
    }
    if (si->dwFlags & STARTF_USESTDHANDLES) {
        Gap("process", "CreateProcess with STARTF_USESTDHANDLES");
        return FALSE;
    }
    SpawnRequest r;
    if (identity) r = *identity;
    if (!ResolveCommand(applicationName, commandLine, r.program, r.argv)) return FALSE;
    if (!identity)
        r.env = environment ? EnvironmentFromBlock(environment, creationFlags & CREATE_UNICODE_ENVIRONMENT)
                            : CallerEnvironment();
    else if (environment)
        r.env = EnvironmentFromBlock(environment, creationFlags & CREATE_UNICODE_ENVIRONMENT);
    if (si->dwFlags & STARTF_USESHOWWINDOW)
        SetEnvironmentValue(r.env, kShowWindowVariable, std::to_string(si->wShowWindow));
    if (currentDirectory && *currentDirectory) {
        r.cwd = ToLinuxPath(currentDirectory);
        struct stat st;
        if (stat(r.cwd.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            SetLastError(ERROR_DIRECTORY);
            return FALSE;
        }
    }
    // A console of its own is, here, a session and process group of its own.
    r.newSession = (creationFlags & CREATE_NEW_CONSOLE) != 0;
    // TRUE passes on the handles made inheritable, and only those.
    if (inheritHandles) r.inherited = InheritableDescriptors();
    if (creationFlags & IDLE_PRIORITY_CLASS)
        r.niceIncrement = 19;
    else if (creationFlags & BELOW_NORMAL_PRIORITY_CLASS)
        r.niceIncrement = 10;

    int err = 0;
    pid_t pid = Spawn(r, &err);
    if (pid < 0) {
        // A readable file that is no program is refused for its format, not for its mode.
        bool notProgram = err == ENOEXEC || (err == EACCES && access(r.program.c_str(), R_OK) == 0 &&
                                             !IsProgramFile(r.program));
        SetLastError(notProgram ? ERROR_BAD_EXE_FORMAT : ErrorFromErrno(err));
        return FALSE;
    }
    auto record = AdoptChild(pid);
    info->hProcess = NewProcessHandle(record, PROCESS_ALL_ACCESS);
    info->hThread = NewMainThreadHandle(record);
    info->dwProcessId = static_cast<DWORD>(pid);
    info->dwThreadId = static_cast<DWORD>(pid);  // the main thread's id is the process id
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

}  // namespace standin

using namespace standin;

BOOL CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine, LPSECURITY_ATTRIBUTES,
                    LPSECURITY_ATTRIBUTES, BOOL bInheritHandles, DWORD dwCreationFlags, LPVOID lpEnvironment,
                    LPCWSTR lpCurrentDirectory, LPSTARTUPINFOW lpStartupInfo,
                    LPPROCESS_INFORMATION lpProcessInformation) {
    return CreateProcessCommon(lpApplicationName, lpCommandLine, bInheritHandles, dwCreationFlags,
                               lpEnvironment, lpCurrentDirectory, lpStartupInfo, lpProcessInformation,
                               nullptr);
}

BOOL CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES,
                    LPSECURITY_ATTRIBUTES, BOOL bInheritHandles, DWORD dwCreationFlags, LPVOID lpEnvironment,
                    LPCSTR lpCurrentDirectory, LPSTARTUPINFOA lpStartupInfo,
                    LPPROCESS_INFORMATION lpProcessInformation) {
    if (!lpStartupInfo) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::wstring app = FromAnsi(lpApplicationName);
    std::wstring line = FromAnsi(lpCommandLine);
    std::wstring dir = FromAnsi(lpCurrentDirectory);
    STARTUPINFOW si;
    std::memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    si.dwFlags = lpStartupInfo->dwFlags;
    si.wShowWindow = lpStartupInfo->wShowWindow;
    si.dwX = lpStartupInfo->dwX;
    si.dwY = lpStartupInfo->dwY;
    si.dwXSize = lpStartupInfo->dwXSize;
    si.dwYSize = lpStartupInfo->dwYSize;
    return CreateProcessCommon(lpApplicationName ? app.c_str() : nullptr,
                               lpCommandLine ? line.c_str() : nullptr, bInheritHandles, dwCreationFlags,
                               lpEnvironment, lpCurrentDirectory ? dir.c_str() : nullptr, &si,
                               lpProcessInformation, nullptr);
}

HANDLE OpenProcess(DWORD dwDesiredAccess, BOOL, DWORD dwProcessId) {
    pid_t pid = static_cast<pid_t>(dwProcessId);
    if (pid <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> g(ChildrenLock());
        auto it = Children().find(pid);
        if (it != Children().end()) {
            if (auto record = it->second.lock()) {
                SetLastError(ERROR_SUCCESS);
                return NewProcessHandle(record, dwDesiredAccess);
            }
        }
    }
    int pidfd = PidfdOpen(pid);
    if (pidfd < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);  // the platform's answer for an unknown process id
        return nullptr;
    }
    // Rights beyond waiting and the limited query touch the process itself: another user's
    // process needs root, as it needs administrator rights on the platform.
    const DWORD harmless = SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION;
    uid_t owner = 0;
    if ((dwDesiredAccess & ~harmless) && geteuid() != 0) {
        if (!ReadStatusIds(pid, &owner) || owner != geteuid()) {
            close(pidfd);
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
    }
    auto record = std::make_shared<ProcessRecord>();
    record->pid = pid;
    record->pidfd = pidfd;
    SetLastError(ERROR_SUCCESS);
    return NewProcessHandle(record, dwDesiredAccess);
}

BOOL TerminateProcess(HANDLE hProcess, UINT uExitCode) {
    if (hProcess == kCurrentProcess) _exit(static_cast<int>(uExitCode));
    auto object = LookupHandleAs<ProcessObject>(hProcess);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!(object->access & PROCESS_TERMINATE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    ProcessRecord& r = *object->record;
    std::lock_guard<std::mutex> g(r.lock);
    if (r.ended) {
        SetLastError(ERROR_ACCESS_DENIED);  // the platform refuses to end an ended process
        return FALSE;
    }
    r.terminateRequested = true;
    r.terminateCode = uExitCode;
    // Through the pidfd, so that a pid the reaper has just freed and the kernel has reused is
    // never signalled.
    int rc = r.pidfd >= 0 ? PidfdSignal(r.pidfd, SIGKILL) : kill(r.pid, SIGKILL);
    if (rc != 0) {
        int e = errno;
        r.terminateRequested = false;
        SetLastError(e == ESRCH ? ERROR_ACCESS_DENIED : ErrorFromErrno(e));
        return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode) {
    if (!lpExitCode) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (hProcess == kCurrentProcess) {
        *lpExitCode = STILL_ACTIVE;
        return TRUE;
    }
    auto object = LookupHandleAs<ProcessObject>(hProcess);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!(object->access & (PROCESS_QUERY_INFORMATION | PROCESS_QUERY_LIMITED_INFORMATION))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    ProcessRecord& r = *object->record;
    if (!r.WaitEnded(0)) {
        *lpExitCode = STILL_ACTIVE;
        return TRUE;
    }
    std::lock_guard<std::mutex> g(r.lock);
    if (!r.exitCodeKnown) {
        // Only the parent learns how a process ended; for another's process we know it only
        // when we ended it ourselves.
        Gap("process", "exit code of a process that is not our child");
        return FALSE;
    }
    *lpExitCode = r.exitCode;
    return TRUE;
}

DWORD GetProcessId(HANDLE Process) {
    pid_t pid = ProcessIdOfHandle(Process, nullptr);
    return static_cast<DWORD>(pid);
}

HANDLE GetCurrentProcess(void) {
    return kCurrentProcess;
}
