// The launcher every test program runs under: a hang's stacks in the test's output before its
// time limit, and otherwise the program's own outcome, without a session bus.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>

#include "Processes.h"

namespace {

const std::string kLauncher = std::string(TEST_SOURCE_DIR) + "/tools/test-launcher";

struct Launched {
    int status = -1;
    std::string output;
    double seconds = 0;
};

Launched Launch(const std::string& limit, const std::string& command) {
    Launched r;
    auto start = std::chrono::steady_clock::now();
    FILE* p = popen(("exec '" + kLauncher + "' " + limit + " " + command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) r.output.append(buffer, n);
    r.status = pclose(p);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return r;
}

TEST(TestLauncher, AHungProgramLeavesTheStacksOfItsThreadsAndItsProcessesThenEnds) {
    support::TempDir dir("launcher");
    std::string pids = dir / "pids";
    Launched r = Launch("4", "'" HANG_ON_PURPOSE "' '" + pids + "'");
    ASSERT_TRUE(WIFEXITED(r.status)) << r.output;
    EXPECT_EQ(WEXITSTATUS(r.status), 1) << r.output;
    for (const char* place : {"WaitsInTheMainThread", "WaitsInASecondThread", "WaitsInTheStartedProcess"})
        EXPECT_NE(r.output.find(place), std::string::npos) << place << " missing from:\n" << r.output;
    EXPECT_NE(r.output.find("did not end within 3 s"), std::string::npos) << r.output;
    pid_t program = 0, started = 0;
    std::ifstream(pids) >> program >> started;
    ASSERT_GT(started, 0);
    EXPECT_TRUE(proctest::WaitUntil([&] { return proctest::ProcessGone(started); }, 5000))
        << "the process it started is ended with it";
    EXPECT_TRUE(proctest::ProcessGone(program));
    // gdb may take a while under load; the limit of the test itself is far away.
    EXPECT_LT(r.seconds, 40) << r.output;
}

struct Outcome {
    const char* name;
    const char* command;
    int exitCode;  // -1: ended by the signal
    int signal;
    const char* output;  // what the output holds
};

void PrintTo(const Outcome& row, std::ostream* out) {
    *out << row.name;
}

class TestLauncherOutcome : public testing::TestWithParam<Outcome> {};

TEST_P(TestLauncherOutcome, IsTheProgramsOwn) {
    const Outcome& o = GetParam();
    Launched r = Launch("30", o.command);
    if (o.exitCode >= 0) {
        ASSERT_TRUE(WIFEXITED(r.status)) << r.output;
        EXPECT_EQ(WEXITSTATUS(r.status), o.exitCode);
    } else {
        ASSERT_TRUE(WIFSIGNALED(r.status)) << r.status << r.output;
        EXPECT_EQ(WTERMSIG(r.status), o.signal);
    }
    EXPECT_NE(r.output.find(o.output), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("[test-launcher]"), std::string::npos) << r.output;
    EXPECT_LT(r.seconds, 10) << "an ended program is not watched any longer";
}

INSTANTIATE_TEST_SUITE_P(
    Ends, TestLauncherOutcome,
    testing::Values(Outcome{"Passes", "echo passed", 0, 0, "passed\n"},
                    Outcome{"FailsWithItsCode", "sh -c 'echo failed; exit 3'", 3, 0, "failed\n"},
                    Outcome{"Crashes", "sh -c 'kill -SEGV $$'", -1, SIGSEGV, "Segmentation fault"},
                    // A bus address of no known kind: the toolkit tries no bus launch.
                    Outcome{"WithoutASessionBus", "sh -c 'echo \"$DBUS_SESSION_BUS_ADDRESS\"'", 0, 0,
                            "disabled:\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
