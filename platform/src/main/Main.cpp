// The program entry of the stand-in's framework programs: the one application object's
// InitInstance runs on the main thread, which is the user-interface thread.
#include <afxwin.h>

#include <clocale>
#include <csignal>

int main() {
    std::setlocale(LC_ALL, "");
    // The platform has no such signal: a write to a pipe whose reader has gone just fails
    // (the log's copy to standard error, for one). Programs this one starts get it back.
    std::signal(SIGPIPE, SIG_IGN);
    return AfxWinMain();
}
