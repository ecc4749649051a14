#include "LogTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

const char* const kFrozen = "2021-03-03 09:05:07";  // a clock that stands still
const std::string kDay = "log/update20210303.txt";

TEST(LogRecord, LineMatchesTheFormatByteForByte) {
    LogTree tree;
    tree.Run({"update", "example"}, {{"FAKETIME", kFrozen}});
    std::string tid = LogTree::Field(tree.Out(0), "tid");
    std::string expected = "[(" + tid +
                           ")20210303 09:05:07:ERROR:ServiceManage(142)] Couldn't Startup Service,"
                           "Service name:orlo_service\r\n";
    EXPECT_EQ(tree.ReadFile(kDay), expected);
    EXPECT_EQ(tree.Err(0), expected) << "ERROR records go to standard error too";
}

TEST(LogRecord, ShorthandNamesTheSourceUnitAndLineAndErrorsAndAboveReachStandardError) {
    LogTree tree;
    tree.WriteFile("config/log.ini", "loglevel=0");
    tree.Run({"update", "levels"}, {{"FAKETIME", kFrozen}});
    std::string tid = LogTree::Field(tree.Out(0), "tid");
    int line = std::stoi(LogTree::Field(tree.Out(0), "line DEBUG"));
    std::string expectedFile, expectedErr;
    const char* names[] = {"DEBUG", "INFO", "WARNING", "ERROR", "ERROR_REPORT", "FATAL"};
    for (int level = 0; level < 6; ++level) {
        std::string l = "[(" + tid + ")20210303 09:05:07:" + names[level] + ":LogWriter(" +
                        std::to_string(line + level) + ")] " + names[level] + "\r\n";
        expectedFile += l;
        if (level >= 3) expectedErr += l;
    }
    EXPECT_EQ(tree.ReadFile(kDay), expectedFile);
    EXPECT_EQ(tree.Err(0), expectedErr);
}

// Narrow literals are UTF-8, and so is wide text converted to the ANSI code page: one line,
// one encoding, whatever the locale (CTest runs this under zh_CN.GBK and C too).
TEST(LogRecord, WideTextIsWrittenInTheAnsiCodePage) {
    LogTree tree;
    tree.Run({"veltro", "wide"}, {{"FAKETIME", kFrozen}});
    std::string text = tree.ReadFile("log/veltro20210303.txt");
    EXPECT_NE(text.find("] 窄宽文本!字42\r\n"), std::string::npos) << text;
}

struct ThresholdCase {
    const char* label;
    const char* config;  // null: no configuration file
    int threshold;
};
void PrintTo(const ThresholdCase& c, std::ostream* os) {
    *os << c.label;
}

class LogThreshold : public ::testing::TestWithParam<ThresholdCase> {};

TEST_P(LogThreshold, DecidesWhichLevelsAreWritten) {
    LogTree tree;
    if (GetParam().config) tree.WriteFile("config/log.ini", GetParam().config);
    tree.Run({"update", "levels"}, {{"FAKETIME", kFrozen}});
    std::string written;
    for (const std::string& line : LogTree::Lines(tree.ReadFile(kDay)))
        written += line.substr(line.rfind("] ") + 2) + " ";
    const char* names[] = {"DEBUG", "INFO", "WARNING", "ERROR", "ERROR_REPORT", "FATAL"};
    std::string expected;
    for (int level = GetParam().threshold; level < 6; ++level) expected += std::string(names[level]) + " ";
    EXPECT_EQ(written, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Config, LogThreshold,
    ::testing::Values(ThresholdCase{"NoFile", nullptr, 3}, ThresholdCase{"SpacesAround", "loglevel = 1", 1},
                      ThresholdCase{"NoValue", "loglevel=", 0}, ThresholdCase{"Nine", "loglevel=9", 3},
                      ThresholdCase{"MinusOne", "loglevel=-1", 3}, ThresholdCase{"Capitals", "LOGLEVEL=1", 3},
                      ThresholdCase{"SectionLine", "[log]\r\nloglevel=1", 3},
                      ThresholdCase{"TwoEquals", "loglevel=1\r\nother=2", 3},
                      ThresholdCase{"TwoThenCrLf", "loglevel=2\r\n", 2},
                      ThresholdCase{"Five", "loglevel=5", 5},
                      // Past the integer range: ignored, not wrapped into 0..5.
                      ThresholdCase{"PastIntRange", "loglevel=4294967297", 3},
                      ThresholdCase{"HugeNegative", "loglevel=-9223372036854775808", 3}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(LogRecord, LastErrorCodeSurvivesWrittenAndDroppedRecords) {
    for (bool unwritable : {false, true}) {
        SCOPED_TRACE(unwritable ? "no file can be opened" : "the day's file");
        LogTree tree;
        // With a file in the log folder's place and no drive C, every open inside fails.
        if (unwritable) tree.WriteFile("log", "");
        tree.Run({"update", "lasterror"});
        EXPECT_EQ(LogTree::Field(tree.Out(0), "after dropped"), "1234");
        EXPECT_EQ(LogTree::Field(tree.Out(0), "dropped pieces evaluated"), "0")
            << "a record below the threshold formats nothing";
        EXPECT_EQ(LogTree::Field(tree.Out(0), "after written"), "5678");
        EXPECT_NE(tree.Err(0).find(":FATAL:LogWriter("), std::string::npos) << "the FATAL record was emitted";
    }
}

TEST(LogRecord, FallsBackToTheDriveRootFileWhenTheLogFolderIsUnusable) {
    LogTree tree;
    tree.WriteFile("log", "a file where the log folder should be");
    tree.WriteFile("root/drive_c/log.txt", "earlier\r\n");
    tree.Run({"update", "example", "example"}, {{"FAKETIME", kFrozen}});
    std::vector<std::string> lines = LogTree::Lines(tree.ReadFile("root/drive_c/log.txt"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "earlier") << "the fallback keeps what it held";
    EXPECT_NE(lines[2].find(":ERROR:ServiceManage(142)] Couldn't Startup Service"), std::string::npos);
    EXPECT_EQ(tree.ReadFile("log"), "a file where the log folder should be");
}

TEST(LogRecord, RecordCreatedBeforeMidnightGoesToTheNewDaysFileWithItsOldDate) {
    LogTree tree;
    // The clock starts one second before midnight and runs; the record waits 1.5 s.
    tree.Run({"update", "midnight", "1500", "example"}, {{"FAKETIME", "@2021-03-03 23:59:59"}});
    EXPECT_FALSE(tree.Exists("log/update20210303.txt"));
    std::vector<std::string> lines = LogTree::Lines(tree.ReadFile("log/update20210304.txt"));
    ASSERT_EQ(lines.size(), 2u);
    std::string tid = LogTree::Field(tree.Out(0), "tid");
    EXPECT_EQ(lines[0].substr(0, lines[0].find(":ERROR:")), "[(" + tid + ")20210303 23:59:59");
    EXPECT_NE(lines[0].find("] created before midnight"), std::string::npos);
    EXPECT_EQ(lines[1].substr(0, 2 + tid.size() + 1 + 8), "[(" + tid + ")20210304");
}

}  // namespace
