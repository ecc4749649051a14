// What the end-to-end tests share for the programs of a test world: starting them with the
// world's environment, waiting for them within a limit, reading what xdotool says of a window,
// and the private namespaces each end-to-end test program runs in.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace support {

// The text's lines without their line ends; empty lines are left out.
std::vector<std::string> Lines(const std::string& text);

// Starts argv in a process group of its own with exactly this environment ("NAME=value"
// entries), standard input from /dev/null and standard output and error appended to the file
// `output`. A program named without a folder is searched on the environment's PATH, not on
// the test's own. closedStderr: standard error is a pipe whose reader has gone. Returns the
// child's pid; throws std::runtime_error when no process can be made.
pid_t StartProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                   const std::string& output, bool closedStderr = false);

// Waits for a child's end; one still running after `limit` is killed (SIGKILL) and reaped.
// Returns its exit code, or 128 + the signal that ended it.
int WaitOrKill(pid_t pid, std::chrono::milliseconds limit);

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

}  // namespace support
