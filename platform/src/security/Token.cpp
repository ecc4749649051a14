// Access tokens and CreateProcessAsUserW.
#include "process/Spawn.h"

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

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

// The kernel sets a new program's environment up only at the end of its exec: until then the
// process already shows the program's name and image but an empty environment, with its end
// address (field 51 of stat) still 0. A kernel without that field has nothing to wait for.
bool EnvironmentSetUp(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    size_t close = stat.rfind(')');
    if (close == std::string::npos) return true;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    for (int n = 3; fields >> field; ++n)
        if (n == 51) return field != "0";
    return true;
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
        // The kernel lets only the owner or root read a process's environment.
        const std::string environ = "/proc/" + std::to_string(pid) + "/environ";
        if (!std::ifstream(environ)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // On the platform a process that can be found has its token; here one found at the very
        // start of its program may still be inside its exec. Opened only then, the file shows the
        // program's own environment, not the empty one of the exec's middle.
        for (int waited = 0; waited < 2000 && !EnvironmentSetUp(pid) && !ProcessHandleEnded(ProcessHandle);
             waited += 2)
            usleep(2000);
        std::ifstream in(environ, std::ios::binary);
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
