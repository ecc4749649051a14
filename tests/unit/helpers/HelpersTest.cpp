#include "Helpers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "Support.h"

namespace {

// Wide text as the stand-in hands Linux paths back: each "/" written as "\".
CString PlatformForm(std::string linuxPath) {
    for (char& c : linuxPath)
        if (c == '/') c = '\\';
    return CString(Utf8ToWide(linuxPath.c_str()).c_str());
}

TEST(Conversions, Utf8ChineseToWideAndBack) {
    const char* utf8 = "提示:正在登录,请稍等...";
    std::wstring wide = Utf8ToWide(utf8);
    EXPECT_EQ(wide, L"提示:正在登录,请稍等...");
    EXPECT_EQ(Utf8ToWide(""), L"");
    // The ANSI code page is UTF-8 (CTest runs this under zh_CN.GBK and C too).
    EXPECT_EQ(WideToAnsi(wide), utf8);
    EXPECT_EQ(WideToAnsi(wide.c_str()), utf8);
    EXPECT_EQ(WideToAnsi(CString(wide.c_str())), utf8);
    EXPECT_EQ(WideToAnsi(L"").size(), 0u);
}

TEST(Conversions, AnsiIsUtf8WhateverTheLocale) {
    const char* wanted = std::getenv("LC_ALL");
    ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr) << "locale " << (wanted ? wanted : "") << " is missing";
    const char utf8[] = "中文\xF0\x9F\x98\x80!";  // the emoji has no GBK form
    EXPECT_EQ(WideToAnsi(Utf8ToWide(utf8)), utf8);
    std::setlocale(LC_ALL, "C");
}

TEST(Conversions, InvalidUtf8IsReplacedNotRejected) {
    std::wstring wide = Utf8ToWide(
        "a\xff"
        "b");
    ASSERT_EQ(wide.size(), 3u);
    EXPECT_EQ(wide[0], L'a');
    EXPECT_NE(wide[1], L'\xff');
    EXPECT_EQ(wide[2], L'b');
}

struct InstallCase {
    const char* label;
    const wchar_t* given;
    bool accepted;
    const wchar_t* stored;
};
void PrintTo(const InstallCase& c, std::ostream* os) {
    *os << c.label;
}
class InstallDir : public ::testing::TestWithParam<InstallCase> {};

TEST_P(InstallDir, OverrideEndsWithABackslash) {
    EXPECT_EQ(SetInstallDir(GetParam().given), GetParam().accepted);
    EXPECT_EQ(std::wstring(GetInstallDir()), std::wstring(GetParam().stored));
}
INSTANTIATE_TEST_SUITE_P(Examples, InstallDir,
                         ::testing::Values(InstallCase{"WithoutBackslash", L"D:\\App", true, L"D:\\App\\"},
                                           InstallCase{"WithBackslash", L"D:\\App\\", true, L"D:\\App\\"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(InstallDirDerived, WithoutOverrideIsTheFolderAboveTheProgramsFolder) {
    // Each test runs in a process of its own, so no override is set here.
    EXPECT_FALSE(SetInstallDir(CString()));
    std::string self = TEST_BINARY_DIR;  // the folder of this test program
    std::string above = self.substr(0, self.rfind('/'));
    EXPECT_EQ(std::wstring(GetInstallDir()), std::wstring(PlatformForm(above + "/")));
}

struct NameCase {
    const wchar_t* path;
    const wchar_t* name;
};
class FileNameOfPath : public ::testing::TestWithParam<NameCase> {};
TEST_P(FileNameOfPath, IsTheTextAfterTheLastBackslash) {
    EXPECT_EQ(std::wstring(GetFileNameOfPath(GetParam().path)), std::wstring(GetParam().name));
}
INSTANTIATE_TEST_SUITE_P(Examples, FileNameOfPath,
                         ::testing::Values(NameCase{L"C:\\a\\b.exe", L"b.exe"}, NameCase{L"b.exe", L""},
                                           NameCase{L"C:\\a\\", L""},
                                           NameCase{L"\\orlo_client.exe", L"orlo_client.exe"}));

class FileTest : public ::testing::Test {
protected:
    support::TempDir temp_{"helpers_files"};
    std::string dir_ = temp_.path();
};

TEST_F(FileTest, ReadFileToStringTakesEveryByteOrLeavesTheOutputAlone) {
    std::string bytes("{\"md5\":\"x\"}\0\r\n\xff tail", 17);
    std::ofstream(dir_ + "/update.ini", std::ios::binary) << bytes;
    std::string out = "old";
    std::string platformPath = WideToAnsi(PlatformForm(dir_ + "/update.ini"));
    EXPECT_TRUE(ReadFileToString(platformPath.c_str(), out));
    EXPECT_EQ(out, bytes);

    std::ofstream(dir_ + "/empty.ini", std::ios::binary);
    EXPECT_TRUE(ReadFileToString(WideToAnsi(PlatformForm(dir_ + "/empty.ini")).c_str(), out));
    EXPECT_EQ(out, "");

    out = "unchanged";
    EXPECT_FALSE(ReadFileToString(WideToAnsi(PlatformForm(dir_ + "/missing.ini")).c_str(), out));
    EXPECT_EQ(out, "unchanged");
}

// Bytes the kernel says it can hand out without swapping (MemAvailable), 0 when unknown.
unsigned long long AvailableMemory() {
    std::ifstream meminfo("/proc/meminfo");
    for (std::string line; std::getline(meminfo, line);)
        if (line.rfind("MemAvailable:", 0) == 0) return std::stoull(line.substr(13)) * 1024;  // in kB
    return 0;
}

// The thread sanitizer keeps two bytes of its own for every byte the program touches.
constexpr unsigned long long kMemoryFactor = support::kThreadSanitizer ? 3 : 1;

TEST_F(FileTest, ReadFileToStringTakesAFileOfMoreThanFourGiB) {
    // The file's room and the copy handed out are each over 4 GiB.
    const unsigned long long needed = kMemoryFactor * (12ull << 30);
    if (AvailableMemory() < needed)
        GTEST_SKIP() << "needs " << (needed >> 30) << " GiB of available memory, and "
                     << (AvailableMemory() >> 30) << " GiB are";
    const unsigned long long four = 1ull << 32;
    const std::string tail(
        "\x01"
        "end of the file"
        "\xff");
    std::string path = dir_ + "/huge.ini";
    std::ofstream(path, std::ios::binary);
    std::filesystem::resize_file(path, four);  // a hole, taking no room on the disk
    std::ofstream(path, std::ios::binary | std::ios::app) << tail;
    ASSERT_EQ(std::filesystem::file_size(path), four + tail.size());

    std::string out = "old";
    ASSERT_TRUE(ReadFileToString(WideToAnsi(PlatformForm(path)).c_str(), out));
    ASSERT_EQ(out.size(), four + tail.size());
    EXPECT_EQ(out.substr(four), tail);
    EXPECT_EQ(out.substr(0, 3), std::string(3, '\0'));
    EXPECT_EQ(out.substr(four - 3, 3), std::string(3, '\0'));
}

TEST_F(FileTest, AppDataPathIsTheUsersConfigFolderWithABackslash) {
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    EXPECT_EQ(std::wstring(GetAppDataPath()), std::wstring(PlatformForm(dir_ + "/")));
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", dir_.c_str(), 1);
    EXPECT_EQ(std::wstring(GetAppDataPath()), L"\\") << "a missing folder is not reported, nor created";
    mkdir((dir_ + "/.config").c_str(), 0700);
    EXPECT_EQ(std::wstring(GetAppDataPath()), std::wstring(PlatformForm(dir_ + "/.config/")));
}

}  // namespace
