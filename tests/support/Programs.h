// How tests start programs and wait for them (one way for every test: environment, user,
// output, time limit), what xdotool says of a window, and the private namespaces each
// end-to-end test program runs in.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace support {

// The text's lines without their line ends; empty lines are left out.
std::vector<std::string> Lines(const std::string& text);

// The test's own environment as "NAME=value" entries.
std::vector<std::string> TestEnvironment();

// A program to start and how.
struct Command {
    // A program named without a folder is searched on the PATH of `environment`, not on the
    // test's own.
    std::vector<std::string> argv;
    // Exactly these "NAME=value" entries.
    std::vector<std::string> environment = TestEnvironment();
    // Another identity to run as (the test runs as root then).
    struct Identity {
        uid_t uid;
        gid_t gid;
    };
    std::optional<Identity> user;
    // Standard output and error appended to this file; empty: the test's own.
    std::string output;
    // Standard output to this descriptor of the test instead.
    int standardOutput = -1;
    // Standard error is a pipe whose reader has gone.
    bool closedStderr = false;
    // A process group of its own.
    bool ownGroup = false;
    // A descriptor of the test that the program keeps under its number (say, a pipe it
    // writes to); every other descriptor stays the test's.
    int keepDescriptor = -1;
};

// Starts the command with standard input from /dev/null. Returns the child's pid; throws
// std::runtime_error when no process can be made. A program that cannot be run ends with
// exit code 127, one whose identity cannot be taken with 250.
pid_t StartProgram(const Command& command);

// How a child ended, or that it had not ended yet.
struct Exit {
    bool exited = false;  // false: still running when the time was up
    bool signalled = false;
    int code = -1;  // exit code, or the signal number when signalled
    // The exit code, or 128 + the signal; -1 while it runs.
    int Status() const { return !exited ? -1 : signalled ? 128 + code : code; }
};

// Waits at most `limit` for a child's end; an ended child is reaped.
Exit WaitExit(pid_t pid, std::chrono::milliseconds limit);

// Waits for a child's end; one still running after `limit` is killed (SIGKILL) and reaped.
// Returns its exit code, or 128 + the signal that ended it.
int WaitOrKill(pid_t pid, std::chrono::milliseconds limit);

// Runs the command to its end (killed after `limit`) and returns WaitOrKill's status; with
// `output`, what the program wrote to its standard output (its standard error goes where the
// command says).
int RunProgram(const Command& command, std::chrono::milliseconds limit, std::string* output = nullptr);

// A window's place and size as "xdotool getwindowgeometry --shell" prints them.
struct WindowBox {
    int x = 0, y = 0, width = 0, height = 0;
};
WindowBox ParseGeometry(const std::string& xdotoolShellOutput);

// As root, runs this test program again (it does not return then) in fresh network, process
// and mount namespaces, with the variable `marker` set there, so that port 80 on 127.0.0.1 and
// the process list belong to it alone. Inside them it brings the loopback link up (the program
// ends with exit code 2 when it cannot) and returns true. Without root or unshare it returns
// false, and the tests that need the namespaces skip.
bool EnterPrivateNamespaces(int argc, char** argv, const char* marker);
// Whether EnterPrivateNamespaces found this program inside them.
bool InPrivateNamespaces();

}  // namespace support
