#include "ServiceManage.h"

#include <windows.h>
#include <shellapi.h>
#include <winsvc.h>

#include "Helpers.h"
#include "LogRecord.h"

namespace {
const wchar_t kServiceName[] = L"orlo_service";
const wchar_t kServiceProgram[] = L"orlo_service.exe";
}  // namespace

CServiceManage::CServiceManage(CString dir) {
    if (!dir.IsEmpty()) {
        m_strDir = dir;
    } else {
        m_strDir = GetProgramFolder(1);
    }
    if (m_strDir.IsEmpty() || m_strDir.Right(1) != L"\\") m_strDir += L"\\";
}

CServiceManage::~CServiceManage() {}

bool CServiceManage::OpenAndQuery(SC_HANDLE& manager, SC_HANDLE& service, SERVICE_STATUS& status) {
    manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (manager == nullptr) {
        LOG(ERROR) << "Couldn't open service manager,Service name:" << WideToAnsi(kServiceName);
        return false;
    }
    service = OpenServiceW(manager, kServiceName, SERVICE_ALL_ACCESS);
    if (service == nullptr) {
        CloseServiceHandle(manager);
        LOG(ERROR) << "Couldn't open service,Service name:" << WideToAnsi(kServiceName);
        return false;
    }
    if (!QueryServiceStatus(service, &status)) {
        CloseServiceHandle(service);
        CloseServiceHandle(manager);
        LOG(ERROR) << "Couldn't Query Service Status,Service name:" << WideToAnsi(kServiceName);
        return false;
    }
    return true;
}

int CServiceManage::Install() {
    CString program = m_strDir + kServiceName;
    ShellExecuteW(nullptr, L"open", program, L"/Service", nullptr, SW_HIDE);
    return 1;
}

int CServiceManage::Uninstall() {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (manager == nullptr) return 1;
    SC_HANDLE service = OpenServiceW(manager, kServiceName, SERVICE_QUERY_CONFIG);
    bool registered = service != nullptr;
    if (service != nullptr) CloseServiceHandle(service);
    CloseServiceHandle(manager);
    if (!registered) return 1;

    CString program = m_strDir + kServiceProgram;
    ShellExecuteW(nullptr, L"open", program, L"/UnregServer", nullptr, SW_HIDE);
    if (GetLastError() != 0) {
        CString parameters = CString(L"delete ") + kServiceName;
        ShellExecuteW(nullptr, L"open", L"sc", parameters, nullptr, SW_HIDE);
    }
    return 1;
}

int CServiceManage::Start() {
    SC_HANDLE manager, service;
    SERVICE_STATUS status;
    if (!OpenAndQuery(manager, service, status)) return 0;
    if (status.dwCurrentState != SERVICE_STOPPED) {
        CloseServiceHandle(service);
        CloseServiceHandle(manager);
        return 1;
    }
    BOOL started = StartServiceW(service, 0, nullptr);
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    if (!started) {
        LOG(ERROR) << "Couldn't Startup Service,Service name:" << WideToAnsi(kServiceName);
        return 0;
    }
    return 1;
}

int CServiceManage::Stop() {
    SC_HANDLE manager, service;
    SERVICE_STATUS status;
    if (!OpenAndQuery(manager, service, status)) return 0;
    if (status.dwCurrentState == SERVICE_STOPPED) {
        CloseServiceHandle(service);
        CloseServiceHandle(manager);
        return 1;
    }
    BOOL sent = ControlService(service, SERVICE_CONTROL_STOP, &status);
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    if (!sent) {
        LOG(ERROR) << "Couldn't Stop Service,Service name:" << WideToAnsi(kServiceName);
        return 0;
    }
    return 1;
}

int CServiceManage::QueryState() {
    SC_HANDLE manager, service;
    SERVICE_STATUS status;
    if (!OpenAndQuery(manager, service, status)) return -1;
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    if (status.dwCurrentState == SERVICE_STOPPED) return 2;
    if (status.dwCurrentState == SERVICE_RUNNING) return 1;
    return -1;
}
