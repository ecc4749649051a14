#include "InstallHandler.h"

#include <string>
#include <vector>

#include "Helpers.h"
#include "LogRecord.h"
#include "ProcessUtil.h"

namespace {
// Exit code given to an installer the watchdog ends: anything but 0, which means success.
constexpr UINT kEndedByWatchdog = 1;
}  // namespace

UINT CInstallHandler::InstallThreadProc(LPVOID param) {
    CInstallHandler* runner = static_cast<CInstallHandler*>(param);

    // Quoted, so that a folder with spaces ("C:\Program Files\...") cannot make the system
    // start a different program ("C:\Program.exe") with the rest as its arguments.
    CString commandLine = L"\"" + runner->m_strPackage + L"\"";
    if (runner->m_bShowUi == 0) commandLine += L" /S";
    std::string ansi = WideToAnsi(commandLine);
    std::vector<char> buffer(ansi.begin(), ansi.end());
    buffer.push_back('\0');

    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr, nullptr,
                        &startup, &process)) {
        // The window waits for an outcome; a visible run that never starts has failed.
        if (runner->m_bShowUi != 0) runner->m_pfnFinished(0);
        return 1;
    }
    LOG(INFO) << "正在安装……";

    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 1;
    if (!GetExitCodeProcess(process.hProcess, &exitCode)) exitCode = 1;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    if (exitCode != 0) {
        LOG(ERROR) << "安装失败";
        runner->m_pfnFinished(0);
    } else {
        LOG(INFO) << "安装成功";
        runner->m_pfnFinished(1);
    }
    return 1;
}

void CInstallHandler::TerminateInstaller(CInstallHandler* installer) {
    CString name = GetFileNameOfPath(installer->m_strPackage);
    DWORD processId = 0;
    HANDLE found = FindProcessByName(name, processId);
    if (found == nullptr) return;
    CloseHandle(found);
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, processId);
    if (process == nullptr) return;
    TerminateProcess(process, kEndedByWatchdog);
    CloseHandle(process);
}
