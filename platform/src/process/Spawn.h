// Internal contracts of the process area, shared with security (tokens), service (the manager
// starts service programs) and shell (ShellExecuteW).
#pragma once

#include "kernel/standin.h"

#include <sys/types.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace standin {

// Environment variable through which a started program learns its start-up show state.
constexpr const char* kShowWindowVariable = "PLATFORM_SHOW_WINDOW";
// Set by the service manager for the program it starts: the service's database key and the
// service's start arguments (UTF-8, separated by \x1f). Never passed on to grandchildren.
constexpr const char* kServiceNameVariable = "PLATFORM_SERVICE_NAME";
constexpr const char* kServiceArgsVariable = "PLATFORM_SERVICE_ARGS";

// The platform's command-line rules.
// Splits argument text (everything after the program name) as the C run-time does: blanks
// separate, quotes group, 2n backslashes before a quote give n and a quote toggle, 2n+1 give n
// and a literal quote, "" inside quotes is a literal quote, other backslashes are literal.
std::vector<std::wstring> SplitArguments(const std::wstring& text);

// A program name resolved to the file it names.
struct ResolvedProgram {
    std::string path;        // Linux path of the program file
    std::wstring asWritten;  // the name as the caller wrote it (the child's argv[0])
    std::wstring rest;       // the command-line text after the program name
};
// Resolves a name: a name with a folder part is mapped as a path (relative names to the
// current folder); a bare name is searched when `search` is set in the caller's program folder,
// the system folder and PATH, else taken from the current folder. ".exe" is tried only when the
// name as given is no file and has no extension. False with ERROR_FILE_NOT_FOUND.
bool ResolveProgramName(const std::wstring& name, bool search, ResolvedProgram& out);
// CreateProcess's rules for lpApplicationName and lpCommandLine (either may be null). Fills
// the program and its argument vector.
bool ResolveCommand(const wchar_t* applicationName, const wchar_t* commandLine, std::string& program,
                    std::vector<std::string>& argv);

// The environment a child receives: the given block (or the caller's environment) without the
// stand-in's private variables.
std::vector<std::string> CallerEnvironment();
std::vector<std::string> EnvironmentFromBlock(const void* block, bool unicode);
void SetEnvironmentValue(std::vector<std::string>& env, const std::string& name, const std::string& value);
void RemoveEnvironmentValue(std::vector<std::string>& env, const std::string& name);

// An ELF image or a script.
bool IsProgramFile(const std::string& path);
// On the platform a readable program file may be run; the files the stand-in writes (a
// downloaded installer, for one) carry no execute bits. A program file without any gets them
// beside its read bits, when the caller owns it or is root. Spawn does this before it starts.
void MakeRunnable(const std::string& path);

struct SpawnRequest {
    std::string program;
    std::vector<std::string> argv;
    std::vector<std::string> env;
    std::string cwd;             // empty: the caller's current folder
    bool newSession = false;     // setsid
    bool detached = false;       // not our child: started through an intermediate process
    bool nullStdio = false;      // standard streams on /dev/null: it shares no console with us
    std::vector<int> inherited;  // descriptors the program keeps (inheritable handles)
    int niceIncrement = 0;
    bool setIdentity = false;
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
};
// Starts the program. Returns its pid, or -1 with the errno of the failing step in *err.
pid_t Spawn(const SpawnRequest& request, int* err);

// What the process area knows about one process. Shared by every handle that names it.
struct ProcessRecord {
    pid_t pid = 0;
    bool child = false;  // our child: the reaper collects its real exit status
    int pidfd = -1;      // foreign processes: waited on through the pidfd
    std::mutex lock;
    std::condition_variable ended_cv;
    bool ended = false;
    DWORD exitCode = 0;
    bool exitCodeKnown = false;
    bool terminateRequested = false;
    DWORD terminateCode = 0;
    ~ProcessRecord();
    // Waits up to ms (INFINITE: forever); true when the process has ended.
    bool WaitEnded(DWORD ms);
};

// Registers a child just spawned and starts its reaper.
std::shared_ptr<ProcessRecord> AdoptChild(pid_t pid);
// A handle of the process object (access rights as given) and of its main thread.
HANDLE NewProcessHandle(std::shared_ptr<ProcessRecord> record, DWORD access);
HANDLE NewMainThreadHandle(std::shared_ptr<ProcessRecord> record);
// The pid behind a process handle (the pseudo handle included), 0 when the handle is none;
// `access` receives the handle's rights.
pid_t ProcessIdOfHandle(HANDLE handle, DWORD* access);
// True when the process behind a process handle has ended (whatever the handle's rights).
bool ProcessHandleEnded(HANDLE handle);

// Shared by CreateProcessW and CreateProcessAsUserW.
BOOL CreateProcessCommon(const wchar_t* applicationName, const wchar_t* commandLine, BOOL inheritHandles,
                         DWORD creationFlags, LPVOID environment, const wchar_t* currentDirectory,
                         const STARTUPINFOW* startupInfo, PROCESS_INFORMATION* info,
                         const SpawnRequest* identity);

// Facts from /proc/PID/stat: start time in clock ticks since boot and the state letter.
bool ReadProcessStat(pid_t pid, unsigned long long* startTime, char* state);

}  // namespace standin
