// Runs the installation package once per call of InstallThreadProc and reports its outcome.
#pragma once

#include <afxwin.h>

class CInstallHandler {
public:
    CInstallHandler() = default;
    virtual ~CInstallHandler() = default;

    // Worker-thread entry; param is the runner. Runs the package, waits for it without a time
    // limit and calls m_pfnFinished(1) for exit code 0, m_pfnFinished(0) otherwise. When the
    // package cannot be started the hook is called with 0 in the visible mode and not at all in
    // the silent mode, whose watchdog takes over. Always returns 1.
    static UINT InstallThreadProc(LPVOID param);

    // Ends the running installer of `installer` (found by the package's file name) with a
    // non-zero exit code, so the ended run never reads as a success.
    static void TerminateInstaller(CInstallHandler* installer);

    CString m_strPackage;
    int m_bShowUi = 1;
    void (*m_pfnFinished)(int result) = nullptr;
};
