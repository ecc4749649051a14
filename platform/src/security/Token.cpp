// Access tokens and CreateProcessAsUserW.
#include "process/Spawn.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace standin {
namespace {

// The variables that make up a desktop session here (on the platform the session is part of
// the token itself).
const char* const kSessionVariables[] = {
    "HOME", "USER", "DISPLAY", "XAUTHORITY", "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS"};

class TokenObject : public KernelObject {
public:
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
    std::map<std::string, std::string> session;
    DWORD access = 0;
};

bool IsSessionVariable(const std::string& name) {
    for (const char* v : kSessionVariables)
        if (name == v) return true;
    return false;
}

bool ReadIdentity(pid_t pid, TokenObject& t) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    if (!in) return false;
    std::string line;
    bool haveUid = false, haveGid = false;
    while (std::getline(in, line)) {
        std::istringstream s(line.substr(line.find(':') == std::string::npos ? 0 : line.find(':') + 1));
        unsigned long real, effective;
        if (line.compare(0, 4, "Uid:") == 0 && (s >> real >> effective)) {
            t.uid = static_cast<uid_t>(effective);
            haveUid = true;
        } else if (line.compare(0, 4, "Gid:") == 0 && (s >> real >> effective)) {
            t.gid = static_cast<gid_t>(effective);
            haveGid = true;
        } else if (line.compare(0, 7, "Groups:") == 0) {
            unsigned long g;
            while (s >> g) t.groups.push_back(static_cast<gid_t>(g));
        }
    }
    return haveUid && haveGid;
}

// Whether the process has its environment laid out (the 51st field of its stat line, the
// block's end, is set), or never will: it has ended, or its stat line is not there to read.
bool EnvironmentSettled(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return true;
    size_t name = line.rfind(')');
    if (name == std::string::npos) return true;
    std::istringstream fields(line.substr(name + 1));
    std::string field;
    for (int n = 3; fields >> field; ++n) {
        if (n == 3 && (field == "Z" || field == "X")) return true;
        if (n == 51) return std::strtoul(field.c_str(), nullptr, 10) != 0;
    }
    return true;
}

// A program that has just been started already carries its new name while the kernel still
// clears the memory it took over from its parent (long for a large parent) and has not yet
// laid out the new environment: read then, it would be empty. On the platform the token
// is whole from the start, so the read waits for the environment, a little while at most.
void WaitForEnvironment(pid_t pid) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!EnvironmentSettled(pid) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void AddSessionEntry(TokenObject& t, const std::string& entry) {
    size_t eq = entry.find('=');
    if (eq == std::string::npos) return;
    std::string name = entry.substr(0, eq);
    if (IsSessionVariable(name)) t.session[name] = entry.substr(eq + 1);
}

}  // namespace
}  // namespace standin

using namespace standin;

BOOL OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, PHANDLE TokenHandle) {
    if (!TokenHandle) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD rights = 0;
    pid_t pid = ProcessIdOfHandle(ProcessHandle, &rights);
    if (pid <= 0) return FALSE;
    if (!(rights & PROCESS_QUERY_INFORMATION)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    auto token = std::make_shared<TokenObject>();
    token->access = DesiredAccess;
    if (pid == getpid()) {
        token->uid = geteuid();
        token->gid = getegid();
        int n = getgroups(0, nullptr);
        token->groups.resize(n > 0 ? static_cast<size_t>(n) : 0);
        if (n > 0) getgroups(n, token->groups.data());
        for (char** e = environ; e && *e; ++e) AddSessionEntry(*token, *e);
    } else {
        if (!ReadIdentity(pid, *token)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        if (geteuid() != 0 && token->uid != geteuid()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        WaitForEnvironment(pid);
        // The kernel lets only the owner or root read a process's environment.
        std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
        if (!in) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        std::string entry;
        while (std::getline(in, entry, '\0')) AddSessionEntry(*token, entry);
        // What was read must still belong to the process the handle names, not to a newcomer
        // that took over its pid in between: the handle's process is still alive.
        if (ProcessHandleEnded(ProcessHandle)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
    }
    *TokenHandle = NewHandle(token);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL CreateProcessAsUserW(HANDLE hToken, LPCWSTR lpApplicationName, LPWSTR lpCommandLine,
                          LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL bInheritHandles,
                          DWORD dwCreationFlags, LPVOID lpEnvironment, LPCWSTR lpCurrentDirectory,
                          LPSTARTUPINFOW lpStartupInfo, LPPROCESS_INFORMATION lpProcessInformation) {
    auto token = LookupHandleAs<TokenObject>(hToken);
    if (!token) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if ((token->access & (TOKEN_ASSIGN_PRIMARY | TOKEN_DUPLICATE)) !=
        (TOKEN_ASSIGN_PRIMARY | TOKEN_DUPLICATE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    SpawnRequest identity;
    bool sameUser = token->uid == geteuid() && token->gid == getegid();
    if (!sameUser) {
        if (geteuid() != 0) {
            SetLastError(ERROR_PRIVILEGE_NOT_HELD);
            return FALSE;
        }
        identity.setIdentity = true;
        identity.uid = token->uid;
        identity.gid = token->gid;
        identity.groups = token->groups;
    }
    if (!lpEnvironment) {
        identity.env = CallerEnvironment();
        for (const char* name : kSessionVariables) {
            auto it = token->session.find(name);
            if (it != token->session.end())
                SetEnvironmentValue(identity.env, name, it->second);
            else
                RemoveEnvironmentValue(identity.env, name);
        }
        auto user = token->session.find("USER");
        if (user != token->session.end()) SetEnvironmentValue(identity.env, "LOGNAME", user->second);
    }
    return CreateProcessCommon(lpApplicationName, lpCommandLine, bInheritHandles, dwCreationFlags,
                               lpEnvironment, lpCurrentDirectory, lpStartupInfo, lpProcessInformation,
                               &identity);
}
