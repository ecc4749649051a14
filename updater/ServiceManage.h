// Control of the product's Windows service "orlo_service": state, start and stop through the
// service control manager, registration and removal through the service's own program.
#pragma once

#include <afx.h>

class CServiceManage {
public:
    // dir: the folder of the service program; empty means the running program's folder.
    explicit CServiceManage(CString dir);
    virtual ~CServiceManage();

    // Runs the service program with "/Service", hidden, without waiting. Always 1.
    int Install();
    // When the service is registered, runs the service program with "/UnregServer" (or, when
    // that cannot be started, "sc delete orlo_service"), hidden, without waiting. Always 1.
    int Uninstall();
    // 1 when the service runs (or is paused or pending) or its start was requested, 0 on failure.
    int Start();
    // 1 when the service is stopped or the stop control was sent, 0 on failure.
    int Stop();
    // 1 running, 2 stopped, -1 in every other case.
    int QueryState();

    CString m_strDir;  // always ends with a backslash

private:
    // Opens the manager and the service with full access and queries the status; on failure
    // logs, closes what was opened and returns false.
    bool OpenAndQuery(SC_HANDLE& manager, SC_HANDLE& service, SERVICE_STATUS& status);
};
