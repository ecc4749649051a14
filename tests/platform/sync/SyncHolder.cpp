// Takes a named mutex: "sync_holder NAME [wait MS]".
// Prints "created <last error>" after CreateMutexW. Without more: waits for the mutex, prints
// "held" and keeps it until killed. wait MS: waits up to MS milliseconds and prints
// "wait <outcome>" (signalled, abandoned, timeout or failed).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::string mode = argc >= 3 ? argv[2] : "";
    std::wstring name;
    for (const char* p = argv[1]; *p; ++p) name += static_cast<wchar_t>(static_cast<unsigned char>(*p));
    HANDLE m = CreateMutexW(NULL, FALSE, name.c_str());
    std::printf("created %lu\n", static_cast<unsigned long>(GetLastError()));
    std::fflush(stdout);
    if (m == NULL) return 1;
    if (mode == "wait" && argc >= 4) {
        DWORD r = WaitForSingleObject(m, static_cast<DWORD>(std::strtoul(argv[3], nullptr, 10)));
        const char* outcome = r == WAIT_OBJECT_0    ? "signalled"
                              : r == WAIT_ABANDONED ? "abandoned"
                              : r == WAIT_TIMEOUT   ? "timeout"
                                                    : "failed";
        std::printf("wait %s\n", outcome);
        return 0;
    }
    if (WaitForSingleObject(m, INFINITE) == WAIT_FAILED) return 1;
    std::printf("held\n");
    std::fflush(stdout);
    Sleep(INFINITE);
}
