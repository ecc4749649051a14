// The platform's "sc" command: query, start, stop and delete a service.
#include <windows.h>
#include <winsvc.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "kernel/standin.h"

using standin::FromAnsi;
using standin::ToAnsi;

namespace {

const char* StateName(DWORD state) {
    switch (state) {
        case SERVICE_STOPPED:
            return "STOPPED";
        case SERVICE_START_PENDING:
            return "START_PENDING";
        case SERVICE_STOP_PENDING:
            return "STOP_PENDING";
        case SERVICE_RUNNING:
            return "RUNNING";
        case SERVICE_CONTINUE_PENDING:
            return "CONTINUE_PENDING";
        case SERVICE_PAUSE_PENDING:
            return "PAUSE_PENDING";
        case SERVICE_PAUSED:
            return "PAUSED";
        default:
            return "UNKNOWN";
    }
}

const char* ErrorText(DWORD error) {
    switch (error) {
        case ERROR_ACCESS_DENIED:
            return "Access is denied.";
        case ERROR_SERVICE_DOES_NOT_EXIST:
            return "The specified service does not exist as an installed service.";
        case ERROR_SERVICE_ALREADY_RUNNING:
            return "An instance of the service is already running.";
        case ERROR_SERVICE_NOT_ACTIVE:
            return "The service has not been started.";
        case ERROR_SERVICE_CANNOT_ACCEPT_CTRL:
            return "The service cannot accept control messages at this time.";
        case ERROR_INVALID_SERVICE_CONTROL:
            return "The requested control is not valid for this service.";
        case ERROR_SERVICE_REQUEST_TIMEOUT:
            return "The service did not respond to the start or control request in a timely fashion.";
        case ERROR_SERVICE_MARKED_FOR_DELETE:
            return "The specified service has been marked for deletion.";
        case ERROR_FILE_NOT_FOUND:
            return "The system cannot find the file specified.";
        default:
            return "";
    }
}

// The platform's sc ends with the error code; an exit status holds only its low byte, which
// must not read as success.
int Failed(const char* what) {
    DWORD e = GetLastError();
    std::printf("[SC] %s FAILED %lu:\n\n%s\n\n", what, static_cast<unsigned long>(e), ErrorText(e));
    return (e & 0xff) ? static_cast<int>(e & 0xff) : 1;
}

void PrintStatus(const std::wstring& name, const SERVICE_STATUS_PROCESS& s, bool withPid) {
    std::string n = ToAnsi(name);
    std::printf("\nSERVICE_NAME: %s\n", n.c_str());
    std::printf("        TYPE               : %lx  %s\n", static_cast<unsigned long>(s.dwServiceType),
                (s.dwServiceType & SERVICE_WIN32_OWN_PROCESS) ? "WIN32_OWN_PROCESS" : "WIN32_SHARE_PROCESS");
    std::printf("        STATE              : %lu  %s\n", static_cast<unsigned long>(s.dwCurrentState),
                StateName(s.dwCurrentState));
    std::printf("                                (%s, %s)\n",
                (s.dwControlsAccepted & SERVICE_ACCEPT_STOP) ? "STOPPABLE" : "NOT_STOPPABLE",
                (s.dwControlsAccepted & SERVICE_ACCEPT_PAUSE_CONTINUE) ? "PAUSABLE" : "NOT_PAUSABLE");
    std::printf("        WIN32_EXIT_CODE    : %lu  (0x%lx)\n", static_cast<unsigned long>(s.dwWin32ExitCode),
                static_cast<unsigned long>(s.dwWin32ExitCode));
    std::printf("        SERVICE_EXIT_CODE  : %lu  (0x%lx)\n",
                static_cast<unsigned long>(s.dwServiceSpecificExitCode),
                static_cast<unsigned long>(s.dwServiceSpecificExitCode));
    std::printf("        CHECKPOINT         : 0x%lx\n", static_cast<unsigned long>(s.dwCheckPoint));
    std::printf("        WAIT_HINT          : 0x%lx\n", static_cast<unsigned long>(s.dwWaitHint));
    if (withPid) std::printf("        PID                : %lu\n", static_cast<unsigned long>(s.dwProcessId));
}

int Usage() {
    std::printf(
        "DESCRIPTION:\n        SC is a command line program used for communicating with the\n"
        "        Service Control Manager and services.\nUSAGE:\n"
        "        sc <command> [service name]\n\n"
        "        query / queryex / start / stop / delete\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return Usage();
    std::string command = argv[1];
    std::wstring name = FromAnsi(argv[2]);
    DWORD managerRights =
        (command == "query" || command == "queryex") ? SC_MANAGER_CONNECT : SC_MANAGER_ALL_ACCESS;
    DWORD serviceRights;
    if (command == "query" || command == "queryex")
        serviceRights = SERVICE_QUERY_STATUS;
    else if (command == "start")
        serviceRights = SERVICE_START | SERVICE_QUERY_STATUS;
    else if (command == "stop")
        serviceRights = SERVICE_STOP | SERVICE_QUERY_STATUS;
    else if (command == "delete")
        serviceRights = DELETE;
    else
        return Usage();

    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, managerRights);
    if (!manager) return Failed("OpenSCManager");
    SC_HANDLE service = OpenServiceW(manager, name.c_str(), serviceRights);
    if (!service) {
        int rc = Failed("OpenService");
        CloseServiceHandle(manager);
        return rc;
    }
    int rc = 0;
    SERVICE_STATUS_PROCESS sp;
    std::memset(&sp, 0, sizeof sp);
    DWORD needed = 0;
    if (command == "delete") {
        if (DeleteService(service))
            std::printf("[SC] DeleteService SUCCESS\n");
        else
            rc = Failed("DeleteService");
    } else if (command == "start") {
        if (StartServiceW(service, 0, nullptr)) {
            QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&sp), sizeof sp,
                                 &needed);
            PrintStatus(name, sp, true);
        } else {
            rc = Failed("StartService");
        }
    } else if (command == "stop") {
        SERVICE_STATUS s;
        if (ControlService(service, SERVICE_CONTROL_STOP, &s)) {
            std::memcpy(&sp, &s, sizeof s);
            PrintStatus(name, sp, false);
        } else {
            rc = Failed("ControlService");
        }
    } else {
        if (QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&sp), sizeof sp,
                                 &needed))
            PrintStatus(name, sp, command == "queryex");
        else
            rc = Failed("QueryServiceStatus");
    }
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return rc;
}
