// "orlo_service.exe", the installed product's service program, as the updater meets it:
//   orlo_service.exe /Service       registers the service "orlo_service" with itself as program
//   orlo_service.exe /UnregServer   removes that registration
//   (started by the service manager) runs as the service and stops on the stop control.
// Every run appends its arguments as one line to "orlo_service.runs" beside the program, so
// that tests see which runs happened.
// A file "orlo_service.behaviour" beside the program, one word a line, makes it misbehave:
//   linger-start-pending  never leaves the start-pending state
//   linger-stop-pending   stays stop pending after the stop control
//   pause                 goes from running to paused
//   refuse-stop           does not accept the stop control
#include <windows.h>
#include <winsvc.h>

#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <strings.h>

namespace {

const wchar_t kServiceName[] = L"orlo_service";

std::string ProgramPath() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

std::string BesideProgram(const char* name) {
    std::string path = ProgramPath();
    return path.substr(0, path.rfind('/') + 1) + name;
}

void RecordRun(int argc, char** argv) {
    std::string line = std::to_string(getpid());
    for (int i = 1; i < argc; ++i) line += std::string(" ") + argv[i];
    line += "\n";
    int fd =
        open(BesideProgram("orlo_service.runs").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    ssize_t ignored = write(fd, line.data(), line.size());
    (void)ignored;
    close(fd);
}

std::set<std::string> Behaviour() {
    std::set<std::string> words;
    std::ifstream in(BesideProgram("orlo_service.behaviour"));
    std::string word;
    while (in >> word) words.insert(word);
    return words;
}

// File names are UTF-8 bytes; the platform's wide text holds their characters (an installation
// under "C:\Program Files\Orlo 客户端" must register under its own name).
std::wstring Widen(const std::string& s) {
    int length = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), &wide[0], length);
    return wide;
}

SERVICE_STATUS_HANDLE g_status = nullptr;
std::mutex g_lock;
std::condition_variable g_changed;
bool g_stopRequested = false;
DWORD g_accepted = 0;

void Report(DWORD state, DWORD checkPoint = 0) {
    SERVICE_STATUS s;
    std::memset(&s, 0, sizeof s);
    s.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    s.dwCurrentState = state;
    bool pending = state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING;
    s.dwControlsAccepted = pending ? 0 : g_accepted;
    s.dwCheckPoint = checkPoint;
    s.dwWaitHint = pending ? 3000 : 0;
    SetServiceStatus(g_status, &s);
}

DWORD WINAPI Handler(DWORD control, DWORD, LPVOID, LPVOID) {
    switch (control) {
        case SERVICE_CONTROL_STOP: {
            Report(SERVICE_STOP_PENDING, 1);
            std::lock_guard<std::mutex> g(g_lock);
            g_stopRequested = true;
            g_changed.notify_all();
            return NO_ERROR;
        }
        case SERVICE_CONTROL_PAUSE:
            Report(SERVICE_PAUSED);
            return NO_ERROR;
        case SERVICE_CONTROL_CONTINUE:
            Report(SERVICE_RUNNING);
            return NO_ERROR;
        case SERVICE_CONTROL_INTERROGATE:
            return NO_ERROR;
        default:
            return ERROR_CALL_NOT_IMPLEMENTED;
    }
}

void WaitForever() {
    std::unique_lock<std::mutex> g(g_lock);
    g_changed.wait(g, [] { return false; });
}

void WINAPI ServiceMain(DWORD, LPWSTR*) {
    g_status = RegisterServiceCtrlHandlerExW(kServiceName, Handler, nullptr);
    if (!g_status) return;
    std::set<std::string> behaviour = Behaviour();
    Report(SERVICE_START_PENDING, 1);
    if (behaviour.count("linger-start-pending")) WaitForever();
    g_accepted = behaviour.count("refuse-stop") ? 0 : SERVICE_ACCEPT_STOP;
    if (behaviour.count("pause")) g_accepted |= SERVICE_ACCEPT_PAUSE_CONTINUE;
    Report(SERVICE_RUNNING);
    if (behaviour.count("pause")) Report(SERVICE_PAUSED);
    {
        std::unique_lock<std::mutex> g(g_lock);
        g_changed.wait(g, [] { return g_stopRequested; });
    }
    if (behaviour.count("linger-stop-pending")) WaitForever();
    Report(SERVICE_STOPPED);
}

int Register() {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!manager) {
        std::fprintf(stderr, "orlo_service: cannot open the service manager (%lu)\n",
                     (unsigned long)GetLastError());
        return 1;
    }
    std::string path = ProgramPath();
    std::wstring command = Widen(path.find(' ') != std::string::npos ? "\"" + path + "\"" : path);
    SC_HANDLE service = CreateServiceW(manager, kServiceName, kServiceName, SERVICE_ALL_ACCESS,
                                       SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                       command.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
    DWORD error = service ? 0 : GetLastError();
    if (service) CloseServiceHandle(service);
    CloseServiceHandle(manager);
    if (error && error != ERROR_SERVICE_EXISTS) {
        std::fprintf(stderr, "orlo_service: cannot register the service (%lu)\n", (unsigned long)error);
        return 1;
    }
    return 0;
}

int Unregister() {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!manager) return 1;
    SC_HANDLE service = OpenServiceW(manager, kServiceName, DELETE);
    bool ok = service && DeleteService(service);
    DWORD error = ok ? 0 : GetLastError();
    if (service) CloseServiceHandle(service);
    CloseServiceHandle(manager);
    if (!ok && error != ERROR_SERVICE_DOES_NOT_EXIST) {
        std::fprintf(stderr, "orlo_service: cannot remove the service (%lu)\n", (unsigned long)error);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    RecordRun(argc, argv);
    if (argc > 1) {
        const char* a = argv[1];
        if (*a == '/' || *a == '-') ++a;
        if (strcasecmp(a, "Service") == 0) return Register();
        if (strcasecmp(a, "UnregServer") == 0) return Unregister();
        std::fprintf(stderr, "usage: orlo_service.exe [/Service | /UnregServer]\n");
        return 2;
    }
    SERVICE_TABLE_ENTRYW table[] = {{const_cast<LPWSTR>(kServiceName), ServiceMain}, {nullptr, nullptr}};
    if (!StartServiceCtrlDispatcherW(table)) {
        std::fprintf(stderr, "orlo_service: not started by the service manager (%lu)\n",
                     (unsigned long)GetLastError());
        return 1;
    }
    return 0;
}
