#include "LogTree.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>

namespace {

// Checks that text holds only whole bulk lines and that each writer's records 0..count-1
// are there exactly once.
void ExpectWholeLinesOnce(const std::string& text, const std::map<std::string, int>& writers) {
    static const std::regex line(
        R"(\[\(\d+\)\d{8} \d\d:\d\d:\d\d:INFO:LogWriter\(\d+\)\] (\w+) (\d+) the quick brown fox jumps over the lazy dog)");
    std::map<std::string, std::set<int>> seen;
    size_t broken = 0, repeated = 0, total = 0;
    for (const std::string& l : LogTree::Lines(text)) {
        ++total;
        std::smatch m;
        if (!std::regex_match(l, m, line)) {
            if (++broken <= 3) ADD_FAILURE() << "not a whole line: " << l.substr(0, 200);
            continue;
        }
        if (!seen[m[1]].insert(std::stoi(m[2])).second) ++repeated;
    }
    EXPECT_EQ(broken, 0u);
    EXPECT_EQ(repeated, 0u);
    size_t expected = 0;
    for (const auto& w : writers) {
        expected += static_cast<size_t>(w.second);
        const std::set<int>& got = seen[w.first];
        EXPECT_EQ(got.size(), static_cast<size_t>(w.second)) << w.first;
        if (!got.empty()) {
            EXPECT_EQ(*got.begin(), 0) << w.first;
            EXPECT_EQ(*got.rbegin(), w.second - 1) << w.first;
        }
    }
    EXPECT_EQ(total, expected);
}

TEST(SharedDayFile, EightProcessesWriteOnlyWholeLinesEachOnce) {
    LogTree tree;
    tree.WriteFile("config/log.ini", "loglevel=1");
    const int kWriters = 8, kRecords = 2000;
    std::vector<pid_t> pids;
    std::map<std::string, int> writers;
    for (int w = 0; w < kWriters; ++w) {
        std::string tag = "writer" + std::to_string(w);
        writers[tag] = kRecords;
        pids.push_back(tree.Start({"update", "bulk", std::to_string(kRecords), tag},
                                  {{"FAKETIME", "@2021-03-03 10:00:00"}}));
    }
    for (pid_t pid : pids) EXPECT_EQ(tree.Wait(pid), 0);
    ExpectWholeLinesOnce(tree.ReadFile("log/update20210303.txt"), writers);
}

TEST(SharedDayFile, ProcessThatLivedThroughMidnightSharesTheLockWithOneStartedAfter) {
    LogTree tree;
    tree.WriteFile("config/log.ini", "loglevel=1");
    const int kRecords = 3000;
    // The first writer logs once on the old day, then both write the new day's file at once.
    pid_t old = tree.Start(
        {"update", "bulk", "1", "evening", "sleep", "1500", "bulk", std::to_string(kRecords), "early"},
        {{"FAKETIME", "@2021-03-03 23:59:59"}});
    pid_t fresh = tree.Start({"update", "sleep", "1500", "bulk", std::to_string(kRecords), "late"},
                             {{"FAKETIME", "@2021-03-04 00:00:00"}});
    EXPECT_EQ(tree.Wait(old), 0);
    EXPECT_EQ(tree.Wait(fresh), 0);
    ExpectWholeLinesOnce(tree.ReadFile("log/update20210303.txt"), {{"evening", 1}});
    ExpectWholeLinesOnce(tree.ReadFile("log/update20210304.txt"), {{"early", kRecords}, {"late", kRecords}});
}

TEST(SharedDayFile, ThreadsOfOneProcessWritingThroughMidnightPutEachLineOnceIntoItsDay) {
    LogTree tree;
    tree.WriteFile("config/log.ini", "loglevel=1");
    const int kThreads = 4, kRecords = 1500;
    // About three seconds of records from a clock that starts two seconds before midnight.
    tree.Run({"update", "threads", std::to_string(kThreads), std::to_string(kRecords), "2000"},
             {{"FAKETIME", "@2021-03-03 23:59:58"}});
    std::string before = tree.ReadFile("log/update20210303.txt");
    std::string after = tree.ReadFile("log/update20210304.txt");
    std::map<std::string, int> writers;
    for (int t = 0; t < kThreads; ++t) writers["t" + std::to_string(t)] = kRecords;
    ExpectWholeLinesOnce(before + after, writers);
    EXPECT_FALSE(before.empty());
    EXPECT_FALSE(after.empty());
    EXPECT_EQ(before.find(")20210304 "), std::string::npos)
        << "a record of the new day in the old day's file";
}

}  // namespace
