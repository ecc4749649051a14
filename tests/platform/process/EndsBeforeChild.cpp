// Starts the program named by its argument and ends at once, without waiting for it. The
// child ends while this program is already being torn down: the object below is made before
// every other one of the program and so goes after them all, a while after they are gone.
#include <windows.h>

#include <unistd.h>

#include <string>

namespace {

struct GoesLast {
    ~GoesLast() { usleep(800 * 1000); }
};
GoesLast goesLast __attribute__((init_priority(101)));

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::string program(argv[1]);
    std::wstring line = L"\"" + std::wstring(program.begin(), program.end()) + L"\"";
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 3;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return 0;
}
