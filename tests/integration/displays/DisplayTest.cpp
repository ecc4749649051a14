// The private X displays the GUI tests run on: one started inside namespaces of its own, as the
// benchmarks, the demos and the compositors' tests start theirs, leaves every other server's
// socket to that server.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <cstdio>
#include <fstream>
#include <string>

#include "Processes.h"

namespace {

const std::string kTools = std::string(TEST_SOURCE_DIR) + "/tools";

std::string Output(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
    return out;
}

// The mark on display NUM's root window as a client reaches it through the socket file alone: a
// network namespace of its own has no abstract socket of the server's.
std::string MarkThroughTheSocketFile(int num) {
    return Output("unshare --net xprop -display :" + std::to_string(num) + " -root VELTRO_MARK 2>&1");
}

TEST(PrivateDisplay, OneStartedInsideNamespacesOfItsOwnLeavesEveryOtherServerItsSocket) {
    if (geteuid() != 0) GTEST_SKIP() << "namespaces need root";
    support::TempDir dir("display");
    // A server that picks its number by scanning from :0 outside any namespace, as a desktop's does.
    std::string numFile = dir / "num", pidFile = dir / "pid";
    ASSERT_EQ(std::system(("Xvfb -displayfd 3 -screen 0 64x64x24 -nolisten tcp -noreset 3>'" + numFile +
                           "' >/dev/null 2>&1 & echo $! >'" + pidFile + "'")
                              .c_str()),
              0);
    pid_t server = 0;
    std::ifstream(pidFile) >> server;
    ASSERT_GT(server, 0);
    int num = -1;
    ASSERT_TRUE(proctest::WaitUntil(
        [&] {
            std::ifstream in(numFile);
            return bool(in >> num);
        },
        10000));
    std::string display = ":" + std::to_string(num);
    ASSERT_EQ(std::system(
                  ("xprop -display " + display + " -root -f VELTRO_MARK 8s -set VELTRO_MARK outer").c_str()),
              0);
    ASSERT_NE(MarkThroughTheSocketFile(num).find("\"outer\""), std::string::npos);

    // The private display, inside a process, network and mount namespace, holds until told to end.
    std::string ready = dir / "ready", done = dir / "done";
    std::string inner =
        "unshare --pid --net --fork --mount-proc '" + kTools +
        "/with-display' sh -c 'xprop -root -f VELTRO_MARK 8s -set VELTRO_MARK inner && touch " + ready +
        " && while [ ! -e " + done + " ]; do sleep 0.05; done'";
    pid_t starter = fork();
    ASSERT_GE(starter, 0);
    if (starter == 0) {
        execl("/bin/sh", "sh", "-c", inner.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    bool started = proctest::WaitUntil([&] { return access(ready.c_str(), F_OK) == 0; }, 20000);
    std::string whileItRuns = MarkThroughTheSocketFile(num);
    std::ofstream(done).put('\n');
    int status = 0;
    waitpid(starter, &status, 0);
    std::string afterItEnded = MarkThroughTheSocketFile(num);
    kill(server, SIGTERM);
    proctest::WaitUntil([&] { return proctest::ProcessGone(server); }, 5000);

    ASSERT_TRUE(started);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NE(whileItRuns.find("\"outer\""), std::string::npos) << whileItRuns;
    EXPECT_NE(afterItEnded.find("\"outer\""), std::string::npos) << afterItEnded;
}

}  // namespace
