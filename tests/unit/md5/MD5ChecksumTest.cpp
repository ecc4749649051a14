// The updater's file digest against RFC 1321's own test suite and an independent digest
// program, on real files.
#include "MD5Checksum.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Support.h"

namespace fs = std::filesystem;

namespace {

// A private folder with the files a test digests.
class TempDir : public support::TempDir {
public:
    TempDir() : support::TempDir("md5") {}
    fs::path File(const std::string& name, const std::string& bytes) const {
        support::WriteFile(*this / name, bytes);
        return *this / name;
    }
    fs::path Path() const { return path(); }
};

CString Platform(const fs::path& p) {
    std::wstring w = p.wstring();
    return CString(w.c_str());
}

std::string Narrow(const CString& s) {
    std::string out;
    for (int i = 0; i < s.GetLength(); ++i) out += static_cast<char>(s[i]);
    return out;
}

// The digest of an independent program, in its lower-case form.
std::string Md5sum(const fs::path& p) {
    std::string cmd = "md5sum '" + p.string() + "'";
    FILE* pipe = popen(cmd.c_str(), "r");
    char buf[33] = {};
    size_t n = pipe ? std::fread(buf, 1, 32, pipe) : 0;
    if (pipe) pclose(pipe);
    return n == 32 ? std::string(buf, 32) : std::string();
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

struct RfcCase {
    const char* name;
    std::string message;
    const char* digest;
};

void PrintTo(const RfcCase& c, std::ostream* os) {
    *os << c.name;
}

// The test suite of RFC 1321, appendix A.5.
const RfcCase kRfcSuite[] = {
    {"Empty", "", "D41D8CD98F00B204E9800998ECF8427E"},
    {"A", "a", "0CC175B9C0F1B6A831C399E269772661"},
    {"Abc", "abc", "900150983CD24FB0D6963F7D28E17F72"},
    {"MessageDigest", "message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
    {"Alphabet", "abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
    {"AlphaNumeric", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "D174AB98D277D9F5A5611C2C9F419D9F"},
    {"Digits", "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57EDF4A22BE3C955AC49DA2E2107B67A"},
};

class RfcSuiteTest : public ::testing::TestWithParam<RfcCase> {};

TEST_P(RfcSuiteTest, DigestOfFileHoldingTheMessage) {
    TempDir dir;
    fs::path file = dir.File("message", GetParam().message);
    EXPECT_EQ(Narrow(CMD5Checksum::DigestFile(Platform(file))), GetParam().digest);
}

INSTANTIATE_TEST_SUITE_P(Rfc1321, RfcSuiteTest, ::testing::ValuesIn(kRfcSuite),
                         [](const auto& info) { return std::string(info.param.name); });

// Sizes around the padding boundary (56 bytes needs a further block), whole blocks, whole
// read pieces, and a file of several MiB that is not a multiple of either.
class SizeTest : public ::testing::TestWithParam<size_t> {};

TEST_P(SizeTest, MatchesIndependentDigest) {
    std::string bytes(GetParam(), '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131 + i / 97) & 0xFF);
    TempDir dir;
    fs::path file = dir.File("data", bytes);
    std::string expected = Md5sum(file);
    ASSERT_EQ(expected.size(), 32u);
    EXPECT_EQ(Narrow(CMD5Checksum::DigestFile(Platform(file))), Upper(expected));
}

INSTANTIATE_TEST_SUITE_P(Sizes, SizeTest,
                         ::testing::Values(0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 1023, 1024, 1025, 65535,
                                           65536, 65537, 5 * 1024 * 1024 + 3));

TEST(DigestFileTest, UnopenableFileGivesEmptyText) {
    TempDir dir;
    EXPECT_TRUE(CMD5Checksum::DigestFile(Platform(dir.Path() / "missing")).IsEmpty());
    EXPECT_TRUE(CMD5Checksum::DigestFile(Platform(dir.Path())).IsEmpty());
}

TEST(DigestFileTest, ReadErrorPassesTheFileException) {
    // The process's own memory file opens but fails to read at offset 0 (never mapped).
    bool thrown = false;
    try {
        CMD5Checksum::DigestFile(L"/proc/self/mem");
    } catch (CFileException* e) {
        thrown = true;
        e->Delete();
    }
    EXPECT_TRUE(thrown);
}

enum class Target { Abc, Missing, Folder, HeldExclusively };

struct MatchCase {
    const char* name;
    Target target;
    const wchar_t* expected;
    bool matches;
};

void PrintTo(const MatchCase& c, std::ostream* os) {
    *os << c.name;
}

const MatchCase kMatchCases[] = {
    {"LowerCaseMatches", Target::Abc, L"900150983cd24fb0d6963f7d28e17f72", true},
    {"UpperCaseDoesNot", Target::Abc, L"900150983CD24FB0D6963F7D28E17F72", false},
    {"OtherDigest", Target::Abc, L"d41d8cd98f00b204e9800998ecf8427e", false},
    {"MissingFile", Target::Missing, L"d41d8cd98f00b204e9800998ecf8427e", false},
    {"MissingFileEmptyExpectation", Target::Missing, L"", false},
    {"Folder", Target::Folder, L"d41d8cd98f00b204e9800998ecf8427e", false},
    // A file that exists but cannot be read has no digest; an empty expectation (a
    // damaged manifest) must not pass it as verified.
    {"FolderEmptyExpectation", Target::Folder, L"", false},
    {"HeldExclusively", Target::HeldExclusively, L"900150983cd24fb0d6963f7d28e17f72", false},
    {"HeldExclusivelyEmptyExpectation", Target::HeldExclusively, L"", false},
};

class MatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatchTest, FileDigestMatches) {
    const MatchCase& c = GetParam();
    TempDir dir;
    fs::path abc = dir.File("abc", "abc");
    fs::path path = abc;
    HANDLE holder = INVALID_HANDLE_VALUE;
    switch (c.target) {
        case Target::Abc:
            break;
        case Target::Missing:
            path = dir.Path() / "missing";
            break;
        case Target::Folder:
            path = dir.Path();
            break;
        case Target::HeldExclusively:
            // Another opener that shares nothing, as a running installer would hold it.
            holder = CreateFileW(Platform(abc), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
            ASSERT_NE(holder, INVALID_HANDLE_VALUE);
            break;
    }
    EXPECT_EQ(FileDigestMatches(Platform(path), c.expected), c.matches);
    if (holder != INVALID_HANDLE_VALUE) CloseHandle(holder);
}

INSTANTIATE_TEST_SUITE_P(Expectations, MatchTest, ::testing::ValuesIn(kMatchCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
