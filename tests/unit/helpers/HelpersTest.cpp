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

// The reply conversion skips the wide text; it must give exactly the bytes of the round trip
// through it, for well-formed text (handed back as it is) and ill-formed text (converted a
// piece of 1 MiB at a time) alike, wherever a sequence meets a piece's end.
std::string RoundTrip(const std::string& utf8) {
    return WideToAnsi(Utf8ToWide(utf8.c_str()));
}

std::string Around(size_t at, const std::string& middle) {
    std::string text(at - 1, 'a');
    return text + middle + std::string(64, 'z');
}

TEST(Conversions, Utf8ToAnsiGivesTheBytesOfTheRoundTrip) {
    const size_t kPiece = 1 << 20;
    struct Row {
        const char* name;
        std::string utf8;
    };
    const Row rows[] = {
        {"empty", ""},
        {"ascii", "{\"error\":1,\"session\":\"s-1\"}"},
        {"chinese and an emoji", "中文\xF0\x9F\x98\x80!"},
        {"ends at the first zero", std::string("ab\0cd", 5)},
        {"stray continuation bytes",
         "a\x80\xBF\x80"
         "b"},
        {"cut sequences", "\xE4\xB8 \xF0\x9F\x98 \xC3"},
        {"overlong forms", "\xC0\xAF \xE0\x80\xAF \xF0\x80\x80\xAF \xC1\xBF"},
        {"surrogates", "\xED\xA0\x80\xED\xBF\xBF"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80 \xF5\x80\x80\x80 \xFF\xFE"},
        {"largest forms", "\xF4\x8F\xBF\xBF\xEF\xBF\xBF\xDF\xBF"},
        {"well-formed across the piece end", Around(kPiece - 1, "登录")},
        {"cut sequence at the piece end", Around(kPiece,
                                                 "\xE4\xB8"
                                                 "b\xE4")},
        {"ill-formed just before the piece end", Around(kPiece - 2, "\xFF\xE4\xB8\xAD")},
        {"continuation run over the piece end", Around(kPiece - 3, "\xE4" + std::string(9, '\x80') + "x")},
        {"ill-formed after three pieces", std::string(3 * kPiece + 5, 'q') + "\xC3("},
    };
    for (const Row& r : rows) {
        std::string expected = RoundTrip(r.utf8);
        std::string got = Utf8ToAnsi(r.utf8);
        EXPECT_EQ(got.size(), expected.size()) << r.name;
        EXPECT_TRUE(got == expected) << r.name;
    }
    // Every byte value after every other, in short texts.
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; b += 5) {
            std::string text = {static_cast<char>(a), static_cast<char>(b), '\xA0', 'x'};
            ASSERT_TRUE(Utf8ToAnsi(text) == RoundTrip(text)) << a << " " << b;
        }
}

TEST(Conversions, Utf8ToAnsiOfRandomTextAcrossPieces) {
    // Mostly well-formed text with an ill-formed byte now and then, over several pieces.
    unsigned seed = 24;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    const char* pieces[] = {"a", " ", "登", "\xF0\x9F\x98\x80", "\xC3\xA9", "\x80", "\xE4\xB8", "\xFF"};
    std::string text;
    while (text.size() < (5u << 20)) {
        unsigned r = next();
        text += pieces[r % 1000 == 0 ? 5 + r % 3 : r % 5];
    }
    std::string expected = RoundTrip(text);
    EXPECT_NE(expected, text) << "the text holds ill-formed bytes";
    EXPECT_TRUE(Utf8ToAnsi(text) == expected);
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
