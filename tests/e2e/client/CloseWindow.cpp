// close_window PID: asks every top-level window of the process to close, as the desktop's
// close button does (posted WM_CLOSE becomes the window manager's close request).
#include <windows.h>

#include <cstdlib>

namespace {

BOOL CALLBACK CloseOne(HWND hWnd, LPARAM target) {
    DWORD pid = 0;
    GetWindowThreadProcessId(hWnd, &pid);
    if (pid == static_cast<DWORD>(target)) PostMessageW(hWnd, WM_CLOSE, 0, 0);
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    return EnumWindows(CloseOne, std::atol(argv[1])) ? 0 : 1;
}
