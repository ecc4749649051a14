// The service side: what a service program calls to run under the manager.
#include "service/ServiceDb.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <thread>

using namespace standin;
using namespace standin::svc;

namespace {

const SERVICE_STATUS_HANDLE kStatusHandle =
    reinterpret_cast<SERVICE_STATUS_HANDLE>(static_cast<uintptr_t>(0x5c1));

struct ServiceSide {
    std::mutex lock;
    bool dispatching = false;
    bool stopped = false;
    std::string key;
    std::wstring name;  // the name from the dispatch table
    LPHANDLER_FUNCTION handler = nullptr;
    LPHANDLER_FUNCTION_EX handlerEx = nullptr;
    void* context = nullptr;
    Status status;
    int wake[2] = {-1, -1};
};
ServiceSide& Side() {
    static ServiceSide* side = new ServiceSide;  // used by threads that may outlive main's return
    return *side;
}

std::wstring Lower(std::wstring s) {
    for (wchar_t& c : s) c = static_cast<wchar_t>(std::towlower(c));
    return s;
}

bool ValidState(DWORD state) {
    return state >= SERVICE_STOPPED && state <= SERVICE_PAUSED;
}

void RunServiceMain(LPSERVICE_MAIN_FUNCTIONW main, std::vector<std::wstring> args) {
    std::vector<LPWSTR> argv;
    for (std::wstring& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    main(static_cast<DWORD>(args.size()), argv.data());
}

// Runs one control on the dispatcher's thread, as the platform does, and answers the manager.
void ServeControl(int fd) {
    struct ucred peer;
    socklen_t len = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || (peer.uid != 0 && peer.uid != geteuid()))
        return;
    struct pollfd p = {fd, POLLIN, 0};
    uint32_t request[2];
    if (poll(&p, 1, 5000) != 1 || recv(fd, request, sizeof request, MSG_WAITALL) != sizeof request) return;
    ServiceSide& side = Side();
    LPHANDLER_FUNCTION handler;
    LPHANDLER_FUNCTION_EX handlerEx;
    void* context;
    {
        std::lock_guard<std::mutex> g(side.lock);
        handler = side.handler;
        handlerEx = side.handlerEx;
        context = side.context;
    }
    uint32_t result = ERROR_SERVICE_CANNOT_ACCEPT_CTRL;
    if (handlerEx)
        result = handlerEx(request[0], request[1], nullptr, context);
    else if (handler) {
        handler(request[0]);
        result = NO_ERROR;
    }
    send(fd, &result, sizeof result, MSG_NOSIGNAL);
}

}  // namespace

namespace {
// The service's arguments: its name first, then those the manager handed over (separated by
// the unit separator in the environment).
std::vector<std::wstring> StartArguments(const std::wstring& name) {
    std::vector<std::wstring> args;
    args.push_back(name);
    if (const char* packed = std::getenv(kServiceArgsVariable)) {
        std::string all(packed);
        size_t start = 0;
        while (!all.empty() && start <= all.size()) {
            size_t sep = all.find('\x1f', start);
            args.push_back(
                FromUtf8(all.substr(start, sep == std::string::npos ? std::string::npos : sep - start)));
            if (sep == std::string::npos) break;
            start = sep + 1;
        }
    }
    return args;
}
}  // namespace

BOOL StartServiceCtrlDispatcherW(const SERVICE_TABLE_ENTRYW* lpServiceStartTable) {
    if (!lpServiceStartTable || !lpServiceStartTable[0].lpServiceName ||
        !lpServiceStartTable[0].lpServiceProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const char* key = std::getenv(kServiceNameVariable);
    if (!key || !*key) {
        // Not started by the manager (for example from a console).
        SetLastError(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT);
        return FALSE;
    }
    ServiceSide& side = Side();
    {
        std::lock_guard<std::mutex> g(side.lock);
        if (side.dispatching) {
            SetLastError(ERROR_SERVICE_ALREADY_RUNNING);
            return FALSE;
        }
        side.dispatching = true;
        side.key = key;
    }
    // An own-process service runs the table's entry of its name, or its only entry.
    const SERVICE_TABLE_ENTRYW* entry = &lpServiceStartTable[0];
    Config config;
    ReadConfig(side.key, config);
    for (const SERVICE_TABLE_ENTRYW* e = lpServiceStartTable; e->lpServiceName; ++e)
        if (Lower(e->lpServiceName) == FromUtf8(side.key)) entry = e;
    side.name = entry->lpServiceName;

    std::vector<std::wstring> args = StartArguments(config.name.empty() ? side.name : config.name);
    // What the manager handed over is for this process only.
    unsetenv(kServiceNameVariable);
    unsetenv(kServiceArgsVariable);

    SocketPath where(side.key);
    int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_un addr;
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, where.path().c_str(), sizeof addr.sun_path - 1);
    unlink(where.path().c_str());  // left by an earlier run that was killed
    // Only the service's own user (and root) may send controls.
    mode_t old = umask(077);
    bool bound =
        listener >= 0 && where.ok() && bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    umask(old);
    if (!bound || listen(listener, 8) != 0 || pipe2(side.wake, O_CLOEXEC) != 0) {
        int e = errno;
        if (listener >= 0) close(listener);
        SetLastError(ErrorFromErrno(e));
        std::lock_guard<std::mutex> g(side.lock);
        side.dispatching = false;
        return FALSE;
    }
    {
        DbLock lock;
        std::lock_guard<std::mutex> g(side.lock);
        side.status = ReadStatus(side.key);
        side.status.pid = getpid();
        ReadProcessStat(getpid(), &side.status.startTime, nullptr);
        side.status.connected = true;
        if (side.status.status.dwCurrentState == SERVICE_STOPPED)
            side.status.status.dwCurrentState = SERVICE_START_PENDING;
        WriteStatus(side.key, side.status);
    }
    std::thread(RunServiceMain, entry->lpServiceProc, args).detach();

    while (true) {
        {
            std::lock_guard<std::mutex> g(side.lock);
            if (side.stopped) break;
        }
        struct pollfd p[2] = {{listener, POLLIN, 0}, {side.wake[0], POLLIN, 0}};
        int n = poll(p, 2, -1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        if (p[1].revents) {
            char drain[16];
            ssize_t ignored = read(side.wake[0], drain, sizeof drain);
            (void)ignored;
            continue;
        }
        if (p[0].revents & POLLIN) {
            int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                ServeControl(fd);
                close(fd);
            }
        }
    }
    close(listener);
    unlink(where.path().c_str());
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

SERVICE_STATUS_HANDLE RegisterServiceCtrlHandlerExW(LPCWSTR lpServiceName,
                                                    LPHANDLER_FUNCTION_EX lpHandlerProc, LPVOID lpContext) {
    ServiceSide& side = Side();
    std::lock_guard<std::mutex> g(side.lock);
    if (!side.dispatching || !lpServiceName ||
        (Lower(lpServiceName) != Lower(side.name) && Lower(lpServiceName) != FromUtf8(side.key))) {
        SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
        return nullptr;
    }
    if (!lpHandlerProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    side.handlerEx = lpHandlerProc;
    side.handler = nullptr;
    side.context = lpContext;
    SetLastError(ERROR_SUCCESS);
    return kStatusHandle;
}

SERVICE_STATUS_HANDLE RegisterServiceCtrlHandlerW(LPCWSTR lpServiceName, LPHANDLER_FUNCTION lpHandlerProc) {
    ServiceSide& side = Side();
    std::lock_guard<std::mutex> g(side.lock);
    if (!side.dispatching || !lpServiceName ||
        (Lower(lpServiceName) != Lower(side.name) && Lower(lpServiceName) != FromUtf8(side.key))) {
        SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
        return nullptr;
    }
    if (!lpHandlerProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    side.handler = lpHandlerProc;
    side.handlerEx = nullptr;
    SetLastError(ERROR_SUCCESS);
    return kStatusHandle;
}

BOOL SetServiceStatus(SERVICE_STATUS_HANDLE hServiceStatus, LPSERVICE_STATUS lpServiceStatus) {
    ServiceSide& side = Side();
    if (hServiceStatus != kStatusHandle || !side.dispatching) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!lpServiceStatus || !ValidState(lpServiceStatus->dwCurrentState)) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    DbLock lock;
    std::lock_guard<std::mutex> g(side.lock);
    side.status.status = *lpServiceStatus;
    bool stopped = lpServiceStatus->dwCurrentState == SERVICE_STOPPED;
    if (stopped) side.status.connected = false;
    if (!WriteStatus(side.key, side.status)) return FALSE;
    if (stopped) {
        Config c;
        if (ReadConfig(side.key, c) && c.deletePending) RemoveService(side.key);
        side.stopped = true;
        ssize_t ignored = write(side.wake[1], "s", 1);
        (void)ignored;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
