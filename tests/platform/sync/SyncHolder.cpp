// Takes a named mutex and keeps it until killed: "sync_holder NAME".
// Prints "created <last error>" after CreateMutexW and "held" once it owns the mutex.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::wstring name;
    for (const char* p = argv[1]; *p; ++p) name += static_cast<wchar_t>(static_cast<unsigned char>(*p));
    HANDLE m = CreateMutexW(NULL, FALSE, name.c_str());
    std::printf("created %lu\n", static_cast<unsigned long>(GetLastError()));
    std::fflush(stdout);
    if (m == NULL) return 1;
    if (WaitForSingleObject(m, INFINITE) == WAIT_FAILED) return 1;
    std::printf("held\n");
    std::fflush(stdout);
    Sleep(INFINITE);
}
