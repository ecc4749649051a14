#include "Helpers.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Support.h"

namespace {

// Program names unique to this run: other runs on the machine start the real names.
class PresenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::mt19937 rng(std::random_device{}());
        for (int i = 0; i < 10; ++i) token_ += static_cast<char>('a' + rng() % 26);
        name_ = token_ + ".exe";
    }
    void TearDown() override {
        for (pid_t pid : sleepers_) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    // Runs a copy of a small real program under the given file name until the test ends.
    void RunCopyAs(const std::string& fileName) {
        std::string path = dir_ + "/" + fileName;
        ASSERT_EQ(std::system(("cp /bin/sleep '" + path + "'").c_str()), 0);
        pid_t pid = fork();
        if (pid == 0) {
            execl(path.c_str(), path.c_str(), "60", (char*)nullptr);
            _exit(127);
        }
        sleepers_.push_back(pid);
        // Until exec has replaced the child's image (the test's own name) with the copy.
        for (int i = 0; i < 500; ++i) {
            char target[4096];
            ssize_t n = readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), target, sizeof target);
            if (n > 0 && std::string(target, static_cast<size_t>(n)) == path) return;
            usleep(10000);
        }
        ADD_FAILURE() << "the copy never started: " << path;
    }

    // Runs the probe, itself copied under probeName, asking for text.
    std::string Probe(const std::string& probeName, const std::string& text) {
        // Its own folder: the name may be the one a running copy already has.
        std::string folder = dir_ + "/probe";
        std::system(("mkdir -p '" + folder + "'").c_str());
        std::string path = folder + "/" + probeName;
        std::system(("cp '" PRESENCE_PROBE "' '" + path + "'").c_str());
        FILE* p = popen(("'" + path + "' '" + text + "'").c_str(), "r");
        char line[64] = {0};
        if (p == nullptr || !fgets(line, sizeof line, p)) line[0] = '\0';
        if (p) pclose(p);
        return line;
    }

    support::TempDir temp_{"presence"};
    std::string dir_ = temp_.path(), token_, name_;
    std::vector<pid_t> sleepers_;
};

TEST_F(PresenceTest, CallerAloneIsNeverCounted) {
    EXPECT_EQ(Probe(name_, name_), "running 0\n");
}

TEST_F(PresenceTest, AnotherCopyIsFound) {
    RunCopyAs(name_);
    EXPECT_EQ(Probe(name_, name_), "running 1\n");
    EXPECT_TRUE(IsProcessRunning(name_.c_str()));
}

TEST_F(PresenceTest, NameThatMerelyContainsTheTextCounts) {
    RunCopyAs("old " + name_);
    EXPECT_TRUE(IsProcessRunning(name_.c_str()));
    EXPECT_TRUE(IsProcessRunning(token_.c_str()));
}

TEST_F(PresenceTest, MatchIsCaseSensitive) {
    std::string capital = name_;
    capital[0] = static_cast<char>(capital[0] - 'a' + 'A');
    RunCopyAs(capital);
    EXPECT_FALSE(IsProcessRunning(name_.c_str()));
    EXPECT_TRUE(IsProcessRunning(capital.c_str()));
}

}  // namespace
