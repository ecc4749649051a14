// Reading back a silent run: the installer's record of its runs and the updater's log.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "World.h"

namespace e2e {

inline std::vector<std::string> InstallerRuns(World& world) {
    std::vector<std::string> runs;
    std::istringstream in(ReadFile(world.Install() + "/update/installer-runs.txt"));
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("run ", 0) == 0) runs.push_back(line);
    return runs;
}

// Seconds since midnight of the first log line that holds `text`; -1 when none does.
inline int SecondOf(const std::string& log, const std::string& text) {
    size_t at = log.find(text);
    if (at == std::string::npos) return -1;
    size_t line = log.rfind("[(", at);
    size_t time = log.find(' ', line) + 1;
    int h = std::stoi(log.substr(time, 2)), m = std::stoi(log.substr(time + 3, 2)),
        s = std::stoi(log.substr(time + 6, 2));
    return h * 3600 + m * 60 + s;
}

// The log's records (lines) that hold `text`.
inline std::vector<std::string> RecordsWith(const std::string& log, const std::string& text) {
    std::vector<std::string> records;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line))
        if (line.find(text) != std::string::npos) records.push_back(line);
    return records;
}

// True for an ERROR record of the window's unit.
inline bool IsWindowError(const std::string& record) {
    return record.find(":ERROR:TovikDlg(") != std::string::npos;
}

inline void ExpectInOrder(const std::string& log, const std::vector<std::string>& texts) {
    size_t from = 0;
    for (const auto& text : texts) {
        size_t at = log.find(text, from);
        ASSERT_NE(std::string::npos, at) << "missing, or out of order: " << text << "\n" << log;
        from = at + text.size();
    }
}

}  // namespace e2e
