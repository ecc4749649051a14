// The desktop shell process of a user's session. Its presence marks the session as logged on
// and its token names the session's user; it does nothing else and lives until it is told to
// end (SIGTERM, SIGINT or SIGHUP, as a session ends).
#include <signal.h>

#include <initializer_list>

int main() {
    // Blocked signals are only kept for sigwait when they are not ignored.
    for (int s : {SIGTERM, SIGINT, SIGHUP}) signal(s, SIG_DFL);
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    sigaddset(&ending, SIGHUP);
    sigprocmask(SIG_BLOCK, &ending, nullptr);
    int sig = 0;
    sigwait(&ending, &sig);
    return 0;
}
