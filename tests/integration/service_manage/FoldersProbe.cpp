// Prints the folders this program derives from its own path, one a line in the ANSI code
// page: the installation folder and the service controller's default folder; then writes one
// log record, which lands in the log folder of the folder above the program's.
#include "Helpers.h"
#include "LogRecord.h"
#include "ServiceManage.h"

#include <cstdio>

int main() {
    InitLog("folders_");
    std::printf("install %s\n", WideToAnsi(GetInstallDir()).c_str());
    std::printf("service %s\n", WideToAnsi(CServiceManage(CString()).m_strDir).c_str());
    LOG(ERROR) << "folders probe";
    return 0;
}
