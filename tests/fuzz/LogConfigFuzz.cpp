// The log facility's configuration over an arbitrary "config\log.ini": InitLog reads the
// real file beside a program folder of this run's own, then one record of each level is
// emitted into the real day's file. The levels that reach the file must be exactly those at
// or above the threshold the configuration's rule gives for these bytes:
//   the text up to the first zero byte; exactly one "="; "loglevel" before it and a decimal
//   number after it, both trimmed of spaces; the number is read like atoi (white space,
//   sign, digits) and counts only when it lies in 0..5; anything else leaves ERROR.
#include <windows.h>

#include "FuzzWorld.h"
#include "LogRecord.h"

#include <dirent.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string g_folder;  // the folder above the program's folder: the log's base folder

// The threshold the rule gives, worked out from the bytes alone.
int ExpectedThreshold(const uint8_t* data, size_t size) {
    const int kDefault = LL_ERROR;
    std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    size_t eq = text.find('=');
    if (eq == std::string::npos || text.find('=', eq + 1) != std::string::npos) return kDefault;
    auto trim = [](std::string s) {
        while (!s.empty() && s.front() == ' ') s.erase(s.begin());
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    };
    if (trim(text.substr(0, eq)) != "loglevel") return kDefault;
    std::string value = trim(text.substr(eq + 1));
    size_t at = 0;
    while (at < value.size() && std::isspace(static_cast<unsigned char>(value[at]))) ++at;
    bool negative = false;
    if (at < value.size() && (value[at] == '+' || value[at] == '-')) negative = value[at++] == '-';
    // The number as a number: a value of any length past 5 is simply out of range.
    int number = 0;
    bool large = false;
    for (; at < value.size() && std::isdigit(static_cast<unsigned char>(value[at])); ++at) {
        if (!large) number = number * 10 + (value[at] - '0');
        if (number > 5) large = true;
    }
    if (large || (negative && number != 0)) return kDefault;
    return number;
}

std::vector<std::string> LogFiles() {
    std::vector<std::string> files;
    std::string folder = g_folder + "/log";
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') files.push_back(folder + "/" + e->d_name);
        closedir(d);
    }
    return files;
}

// Runs this program from <temp>/bin/ so that its log's base folder is <temp>/, a folder no
// other run shares; a process started by libFuzzer's fork mode makes its own.
void RunFromPrivateProgramFolder(char** argv) {
    std::string mark = std::to_string(getpid()) + ":";
    const char* home = std::getenv("FUZZ_LOG_HOME");
    if (home && std::strncmp(home, mark.c_str(), mark.size()) == 0) {
        g_folder = home + mark.size();
        fuzzworld::TempFolder() = g_folder;
        std::atexit([] { fuzzworld::RemoveTree(fuzzworld::TempFolder()); });
        return;
    }
    std::string self = fuzzworld::ReadWhole("/proc/self/exe");
    std::string folder = fuzzworld::MakeTempFolder("fuzz_log_config");
    mkdir((folder + "/bin").c_str(), 0755);
    mkdir((folder + "/config").c_str(), 0755);
    std::string program = folder + "/bin/fuzz_log_config";
    if (self.empty() || !fuzzworld::WriteWhole(program, self.data(), self.size()) ||
        chmod(program.c_str(), 0755) != 0)
        fuzzworld::Broken("the program copies itself into its private folder", program);
    // The copy takes over this process; it removes the folder when it ends.
    fuzzworld::TempFolder().clear();
    setenv("FUZZ_LOG_HOME", (mark + folder).c_str(), 1);
    execv(program.c_str(), argv);
    fuzzworld::Broken("the program runs from its private folder", program);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char*** argv) {
    RunFromPrivateProgramFolder(*argv);
    fuzzworld::UsePrivateMachine(g_folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzzworld::WriteWhole(g_folder + "/config/log.ini", data, size))
        fuzzworld::Broken("the fixture writes log.ini");
    InitLog("fuzz");
    for (const std::string& file : LogFiles()) truncate(file.c_str(), 0);

    // ERROR and above are copied to standard error; keep libFuzzer's own output readable.
    fflush(stderr);
    int savedError = dup(2);
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    dup2(null, 2);
    close(null);
    for (int level = LL_DEBUG; level <= LL_FATAL; ++level)
        CLogRecord(static_cast<LogLevel>(level), __FILE__, __LINE__) << "probe " << level;
    fflush(stderr);
    dup2(savedError, 2);
    close(savedError);

    std::string written;
    for (const std::string& file : LogFiles()) written += fuzzworld::ReadWhole(file);
    std::string levels;
    for (int level = LL_DEBUG; level <= LL_FATAL; ++level)
        if (written.find("] probe " + std::to_string(level) + "\r\n") != std::string::npos)
            levels += static_cast<char>('0' + level);
    int threshold = ExpectedThreshold(data, size);
    std::string expected;
    for (int level = threshold; level <= LL_FATAL; ++level) expected += static_cast<char>('0' + level);
    FUZZ_CHECK(levels == expected, "levels written " + levels + ", the rule lets through " + expected);
    struct stat st;
    FUZZ_CHECK(stat((g_folder + "/root/drive_c/log.txt").c_str(), &st) != 0,
               "the day's file is used, not the fallback");
    return 0;
}
