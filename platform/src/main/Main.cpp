// The program entry of the stand-in's framework programs: the one application object's
// InitInstance runs on the main thread, which is the user-interface thread.
#include <afxwin.h>

#include <clocale>

int main() {
    std::setlocale(LC_ALL, "");
    return AfxWinMain();
}
