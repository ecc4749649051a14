// The manager's side: handles, registration, status, start and controls.
#include "service/ServiceDb.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <cwctype>
#include <thread>

using namespace standin;
using namespace standin::svc;

namespace {

constexpr int kRequestTimeoutMs = 30000;  // the platform's service request time-out

class ScObject : public KernelObject {
public:
    DWORD access = 0;
};
class ScManagerObject : public ScObject {};
class ScServiceObject : public ScObject {
public:
    ~ScServiceObject() override {
        if (holdFd >= 0) close(holdFd);
    }
    std::string key;
    int holdFd = -1;  // keeps a service marked for deletion in the database (HoldHandle)
};

const DWORD kManagerReadRights =
    SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE | SC_MANAGER_QUERY_LOCK_STATUS | READ_CONTROL;
const DWORD kServiceReadRights = SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS | SERVICE_ENUMERATE_DEPENDENTS |
                                 SERVICE_INTERROGATE | READ_CONTROL;

SC_HANDLE ToScHandle(HANDLE h) {
    return reinterpret_cast<SC_HANDLE>(h);
}
HANDLE FromScHandle(SC_HANDLE h) {
    return reinterpret_cast<HANDLE>(h);
}

std::shared_ptr<ScServiceObject> ServiceOf(SC_HANDLE h, DWORD right) {
    auto object = LookupHandleAs<ScServiceObject>(FromScHandle(h));
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if ((object->access & right) != right) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return object;
}

bool IsLocalMachine(LPCWSTR machine) {
    if (!machine || !*machine) return true;
    std::wstring m(machine);
    while (!m.empty() && m[0] == L'\\') m.erase(0, 1);
    for (wchar_t& c : m) c = static_cast<wchar_t>(std::towlower(c));
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    std::wstring local = FromUtf8(host);
    for (wchar_t& c : local) c = static_cast<wchar_t>(std::towlower(c));
    return m == L"localhost" || m == L"." || m == L"127.0.0.1" || m == local;
}

std::string JoinArgs(DWORD count, LPCWSTR* args) {
    std::string joined;
    for (DWORD i = 0; args && i < count; ++i) {
        if (i) joined += '\x1f';
        joined += args[i] ? ToUtf8(args[i]) : std::string();
    }
    return joined;
}

void CopyStatus(const Status& s, LPSERVICE_STATUS out) {
    if (out) *out = s.status;
}

}  // namespace

SC_HANDLE OpenSCManagerW(LPCWSTR lpMachineName, LPCWSTR lpDatabaseName, DWORD dwDesiredAccess) {
    if (!IsLocalMachine(lpMachineName)) {
        Gap("service", "service control manager of another machine");
        return nullptr;
    }
    if (lpDatabaseName && std::wcscmp(lpDatabaseName, SERVICES_ACTIVE_DATABASEW) != 0) {
        SetLastError(ERROR_INVALID_NAME);
        return nullptr;
    }
    if ((dwDesiredAccess & ~kManagerReadRights) && !CallerMayWrite()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    auto object = std::make_shared<ScManagerObject>();
    object->access = dwDesiredAccess;
    SetLastError(ERROR_SUCCESS);
    return ToScHandle(NewHandle(object));
}

SC_HANDLE CreateServiceW(SC_HANDLE hSCManager, LPCWSTR lpServiceName, LPCWSTR lpDisplayName,
                         DWORD dwDesiredAccess, DWORD dwServiceType, DWORD dwStartType, DWORD dwErrorControl,
                         LPCWSTR lpBinaryPathName, LPCWSTR, LPDWORD lpdwTagId, LPCWSTR,
                         LPCWSTR lpServiceStartName, LPCWSTR) {
    auto manager = LookupHandleAs<ScManagerObject>(FromScHandle(hSCManager));
    if (!manager) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (!(manager->access & SC_MANAGER_CREATE_SERVICE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    std::string key = KeyOf(lpServiceName);
    if (key.empty()) return nullptr;
    if (!lpBinaryPathName || !*lpBinaryPathName || dwStartType > SERVICE_DISABLED || lpdwTagId) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!(dwServiceType & SERVICE_WIN32)) {
        Gap("service", "driver services");
        return nullptr;
    }
    // The stand-in runs services as the caller's account, which is what LocalSystem means here;
    // it never takes a password.
    if (lpServiceStartName && std::wcscmp(lpServiceStartName, L"LocalSystem") != 0 &&
        std::wcscmp(lpServiceStartName, L".\\LocalSystem") != 0) {
        Gap("service", "services that run as another account");
        SetLastError(ERROR_INVALID_SERVICE_ACCOUNT);
        return nullptr;
    }
    DbLock lock;
    Config existing;
    if (ReadConfig(key, existing)) {
        if (!existing.deletePending) {
            SetLastError(ERROR_SERVICE_EXISTS);
            return nullptr;
        }
        EffectiveStatus(key);  // a stopped service marked for deletion goes now
        if (ReadConfig(key, existing)) {
            SetLastError(ERROR_SERVICE_MARKED_FOR_DELETE);
            return nullptr;
        }
    }
    Config c;
    c.name = lpServiceName;
    c.displayName = lpDisplayName ? lpDisplayName : lpServiceName;
    c.binaryPathName = lpBinaryPathName;
    c.serviceType = dwServiceType;
    c.startType = dwStartType;
    c.errorControl = dwErrorControl;
    if (!WriteConfig(key, c)) return nullptr;
    Status stopped;
    stopped.status.dwServiceType = dwServiceType;
    stopped.status.dwCurrentState = SERVICE_STOPPED;
    WriteStatus(key, stopped);
    Journal("create", key, ToUtf8(c.binaryPathName));
    auto object = std::make_shared<ScServiceObject>();
    object->access = dwDesiredAccess;
    object->key = key;
    object->holdFd = HoldHandle(key);
    SetLastError(ERROR_SUCCESS);
    return ToScHandle(NewHandle(object));
}

SC_HANDLE OpenServiceW(SC_HANDLE hSCManager, LPCWSTR lpServiceName, DWORD dwDesiredAccess) {
    auto manager = LookupHandleAs<ScManagerObject>(FromScHandle(hSCManager));
    if (!manager) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    std::string key = KeyOf(lpServiceName);
    if (key.empty()) return nullptr;
    DbLock lock;  // the service cannot go between finding it and holding the handle
    Config c;
    if (!ReadConfig(key, c)) {
        SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
        return nullptr;
    }
    if ((dwDesiredAccess & ~kServiceReadRights) && !CallerMayWrite()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    if (c.deletePending) {
        EffectiveStatus(key);  // a stopped service marked for deletion goes now
        if (!ReadConfig(key, c)) {
            SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
            return nullptr;
        }
    }
    auto object = std::make_shared<ScServiceObject>();
    object->access = dwDesiredAccess;
    object->key = key;
    object->holdFd = HoldHandle(key);
    SetLastError(ERROR_SUCCESS);
    return ToScHandle(NewHandle(object));
}

BOOL CloseServiceHandle(SC_HANDLE hSCObject) {
    auto object = LookupHandleAs<ScObject>(FromScHandle(hSCObject));
    if (!object || !ForgetHandle(FromScHandle(hSCObject))) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    auto service = std::dynamic_pointer_cast<ScServiceObject>(object);
    object.reset();
    if (service) {
        std::string key = service->key;
        service.reset();  // the handle's mark goes with its object
        // The last handle of a stopped service marked for deletion takes it from the database.
        Config c;
        if (ReadConfig(key, c) && c.deletePending) EffectiveStatus(key);
    }
    return TRUE;
}

BOOL DeleteService(SC_HANDLE hService) {
    auto service = ServiceOf(hService, DELETE);
    if (!service) return FALSE;
    DbLock lock;
    Config c;
    if (!ReadConfig(service->key, c) || c.deletePending) {
        SetLastError(ERROR_SERVICE_MARKED_FOR_DELETE);
        return FALSE;
    }
    Journal("delete", service->key);
    // Marked only: the service goes once it is stopped and its last handle (this one at the
    // latest) is closed.
    c.deletePending = true;
    if (!WriteConfig(service->key, c)) return FALSE;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL QueryServiceStatus(SC_HANDLE hService, LPSERVICE_STATUS lpServiceStatus) {
    if (!lpServiceStatus) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto service = ServiceOf(hService, SERVICE_QUERY_STATUS);
    if (!service) return FALSE;
    CopyStatus(EffectiveStatus(service->key), lpServiceStatus);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL QueryServiceStatusEx(SC_HANDLE hService, SC_STATUS_TYPE InfoLevel, LPBYTE lpBuffer, DWORD cbBufSize,
                          LPDWORD pcbBytesNeeded) {
    if (InfoLevel != SC_STATUS_PROCESS_INFO) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    if (pcbBytesNeeded) *pcbBytesNeeded = sizeof(SERVICE_STATUS_PROCESS);
    if (!lpBuffer || cbBufSize < sizeof(SERVICE_STATUS_PROCESS)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    auto service = ServiceOf(hService, SERVICE_QUERY_STATUS);
    if (!service) return FALSE;
    Status s = EffectiveStatus(service->key);
    SERVICE_STATUS_PROCESS p;
    std::memcpy(&p, &s.status, sizeof s.status);
    p.dwProcessId = s.status.dwCurrentState == SERVICE_STOPPED ? 0 : static_cast<DWORD>(s.pid);
    p.dwServiceFlags = 0;
    std::memcpy(lpBuffer, &p, sizeof p);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL StartServiceW(SC_HANDLE hService, DWORD dwNumServiceArgs, LPCWSTR* lpServiceArgVectors) {
    auto service = ServiceOf(hService, SERVICE_START);
    if (!service) return FALSE;
    const std::string& key = service->key;
    pid_t pid;
    unsigned long long startTime = 0;
    {
        // Held until the start-pending status with the new pid is written: the service's
        // dispatcher takes the same lock before it reports, so it never sees an older status.
        DbLock lock;
        Config c;
        if (!ReadConfig(key, c)) {
            SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
            return FALSE;
        }
        if (c.deletePending) {
            SetLastError(ERROR_SERVICE_MARKED_FOR_DELETE);
            return FALSE;
        }
        if (c.startType == SERVICE_DISABLED) {
            SetLastError(ERROR_SERVICE_DISABLED);
            return FALSE;
        }
        if (EffectiveStatus(key).status.dwCurrentState != SERVICE_STOPPED) {
            SetLastError(ERROR_SERVICE_ALREADY_RUNNING);
            return FALSE;
        }
        SpawnRequest r;
        if (!ResolveCommand(nullptr, c.binaryPathName.c_str(), r.program, r.argv)) return FALSE;
        r.env = CallerEnvironment();
        SetEnvironmentValue(r.env, kServiceNameVariable, key);
        SetEnvironmentValue(r.env, kServiceArgsVariable, JoinArgs(dwNumServiceArgs, lpServiceArgVectors));
        r.newSession = true;
        r.detached = true;   // a service outlives whoever started it
        r.nullStdio = true;  // services have no console
        Journal("start", key);
        int err = 0;
        pid = Spawn(r, &err);
        if (pid < 0) {
            SetLastError(err == ENOEXEC ? ERROR_BAD_EXE_FORMAT : ErrorFromErrno(err));
            return FALSE;
        }
        ReadProcessStat(pid, &startTime, nullptr);
        Status s;
        s.status.dwServiceType = c.serviceType;
        s.status.dwCurrentState = SERVICE_START_PENDING;
        s.status.dwWaitHint = 2000;
        s.pid = pid;
        s.startTime = startTime;
        WriteStatus(key, s);
    }
    // The platform returns once the service's program has connected to the manager.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRequestTimeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        Status s = ReadStatus(key);
        if (s.pid != pid) break;  // reported stopped and started again meanwhile: it did connect
        if (s.connected) {
            SetLastError(ERROR_SUCCESS);
            return TRUE;
        }
        if (!ProcessAlive(pid, startTime)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Status now = ReadStatus(key);
    if (now.connected || now.pid != pid) {
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
    SetLastError(ERROR_SERVICE_REQUEST_TIMEOUT);
    return FALSE;
}

BOOL ControlService(SC_HANDLE hService, DWORD dwControl, LPSERVICE_STATUS lpServiceStatus) {
    DWORD right;
    switch (dwControl) {
        case SERVICE_CONTROL_STOP:
            right = SERVICE_STOP;
            break;
        case SERVICE_CONTROL_PAUSE:
        case SERVICE_CONTROL_CONTINUE:
            right = SERVICE_PAUSE_CONTINUE;
            break;
        case SERVICE_CONTROL_INTERROGATE:
            right = SERVICE_INTERROGATE;
            break;
        default:
            if (dwControl < 128 || dwControl > 255) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
            right = SERVICE_USER_DEFINED_CONTROL;
    }
    auto service = ServiceOf(hService, right);
    if (!service) return FALSE;
    Status s = EffectiveStatus(service->key);
    CopyStatus(s, lpServiceStatus);
    DWORD state = s.status.dwCurrentState;
    if (state == SERVICE_STOPPED) {
        SetLastError(ERROR_SERVICE_NOT_ACTIVE);
        return FALSE;
    }
    if (state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING || !s.connected) {
        SetLastError(ERROR_SERVICE_CANNOT_ACCEPT_CTRL);
        return FALSE;
    }
    DWORD accepted = s.status.dwControlsAccepted;
    if ((dwControl == SERVICE_CONTROL_STOP && !(accepted & SERVICE_ACCEPT_STOP)) ||
        ((dwControl == SERVICE_CONTROL_PAUSE || dwControl == SERVICE_CONTROL_CONTINUE) &&
         !(accepted & SERVICE_ACCEPT_PAUSE_CONTINUE))) {
        SetLastError(ERROR_INVALID_SERVICE_CONTROL);
        return FALSE;
    }
    Journal("control", service->key, std::to_string(dwControl));

    SocketPath where(service->key);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_un addr;
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, where.path().c_str(), sizeof addr.sun_path - 1);
    if (fd < 0 || !where.ok() || connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        int e = errno;
        if (fd >= 0) close(fd);
        SetLastError(e == EACCES ? ERROR_ACCESS_DENIED : ERROR_SERVICE_REQUEST_TIMEOUT);
        return FALSE;
    }
    uint32_t request[2] = {dwControl, 0};
    uint32_t reply = 0;
    bool ok = send(fd, request, sizeof request, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof request);
    if (ok) {
        // The platform waits for the handler to return, up to its request time-out.
        struct pollfd p = {fd, POLLIN, 0};
        ok = poll(&p, 1, kRequestTimeoutMs) == 1 &&
             recv(fd, &reply, sizeof reply, MSG_WAITALL) == sizeof reply;
    }
    close(fd);
    if (!ok) {
        SetLastError(ERROR_SERVICE_REQUEST_TIMEOUT);
        return FALSE;
    }
    CopyStatus(EffectiveStatus(service->key), lpServiceStatus);
    if (reply != NO_ERROR) {
        SetLastError(reply);
        return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
