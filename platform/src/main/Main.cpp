// The program entry of the stand-in's framework programs: the one application object's
// InitInstance runs on the main thread, which is the user-interface thread.
#include <afxwin.h>

#include <langinfo.h>

#include <clocale>
#include <csignal>
#include <cstring>

int main() {
    std::setlocale(LC_ALL, "");
    // A program's narrow text is UTF-8 under every locale (its ANSI code page), and so is the
    // toolkit's. Character classes and case, and the window titles the X library converts for
    // other programs, follow LC_CTYPE: in a locale of another character set they would differ
    // (a title read back as mojibake), so such a locale keeps all but its character set.
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
    // The platform has no such signal: a write to a pipe whose reader has gone just fails
    // (the log's copy to standard error, for one). Programs this one starts get it back.
    std::signal(SIGPIPE, SIG_IGN);
    return AfxWinMain();
}
