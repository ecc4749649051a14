#include <windows.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "TempWorld.h"

namespace {

const char kIni[] =
    "; written by hand\r\n"
    "[USERINFO]\r\n"
    "  Account =  alice  \r\n"
    "digest=\"0cc175b9c0f1b6a8\"\r\n"
    "single='quoted'\r\n"
    "half=\"open\r\n"
    "empty=\r\n"
    "\r\n"
    "[Other]\r\n"
    "account=bob\r\n";

class Profile : public ::testing::Test {
protected:
    void SetUp() override {
        TempWorld::Write(world.Linux("config.ini"), kIni);
        file = world.Platform("config.ini");
    }
    std::wstring Get(LPCWSTR section, LPCWSTR key, LPCWSTR def = L"-", DWORD size = 64,
                     DWORD* count = nullptr) {
        std::vector<wchar_t> buf(size + 1, L'#');
        DWORD n = GetPrivateProfileStringW(section, key, def, buf.data(), size, file.c_str());
        if (count) *count = n;
        return std::wstring(buf.data());
    }
    TempWorld world;
    std::wstring file;
};

}  // namespace

TEST_F(Profile, LooksUpSectionAndKeyRegardlessOfCase) {
    struct Row {
        const wchar_t *section, *key, *value;
    } rows[] = {
        {L"USERINFO", L"Account", L"alice"}, {L"userinfo", L"ACCOUNT", L"alice"},
        {L"UserInfo", L"account", L"alice"}, {L"other", L"Account", L"bob"},
        {L"USERINFO", L"empty", L""},        {L"USERINFO", L"nokey", L"-"},
        {L"NoSection", L"account", L"-"},
    };
    for (const Row& r : rows) EXPECT_EQ(Get(r.section, r.key), r.value) << r.section << L"/" << r.key;
}

TEST_F(Profile, StripsOnePairOfMatchingQuotes) {
    EXPECT_EQ(Get(L"USERINFO", L"digest"), L"0cc175b9c0f1b6a8");
    EXPECT_EQ(Get(L"USERINFO", L"single"), L"quoted");
    EXPECT_EQ(Get(L"USERINFO", L"half"), L"\"open");
}

TEST_F(Profile, CutsLongValuesToTheBuffer) {
    DWORD n = 0;
    EXPECT_EQ(Get(L"USERINFO", L"digest", L"", 5, &n), L"0cc1");
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(Get(L"USERINFO", L"digest", L"", 17, &n), L"0cc175b9c0f1b6a8");
    EXPECT_EQ(n, 16u);
    EXPECT_EQ(Get(L"USERINFO", L"nokey", L"defaultvalue", 4, &n), L"def");
    EXPECT_EQ(n, 3u);
}

TEST_F(Profile, UsesTheDefaultWithoutItsTrailingBlanks) {
    DWORD n = 0;
    EXPECT_EQ(Get(L"USERINFO", L"nokey", L"dflt  ", 64, &n), L"dflt");
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(Get(L"USERINFO", L"nokey", nullptr, 64, &n), L"");
    EXPECT_EQ(n, 0u);
    file = world.Platform("missing.ini");
    EXPECT_EQ(Get(L"USERINFO", L"Account", L"none"), L"none");
}

TEST_F(Profile, ListsKeysAndSections) {
    wchar_t buf[64];
    DWORD n = GetPrivateProfileStringW(L"other", nullptr, L"", buf, 64, file.c_str());
    // Each name is terminated, the list ends with one more; the count leaves out the last.
    EXPECT_EQ(std::wstring(buf, n + 1), std::wstring(L"account\0\0", 9));
    n = GetPrivateProfileStringW(nullptr, nullptr, L"", buf, 64, file.c_str());
    EXPECT_EQ(std::wstring(buf, n + 1), std::wstring(L"USERINFO\0Other\0\0", 16));
    // A list that does not fit ends with two terminators and counts size-2.
    n = GetPrivateProfileStringW(nullptr, nullptr, L"", buf, 12, file.c_str());
    EXPECT_EQ(n, 10u);
    EXPECT_EQ(std::wstring(buf, 12), std::wstring(L"USERINFO\0O\0\0", 12));
}

TEST_F(Profile, WritingChangesOnlyItsLine) {
    ASSERT_TRUE(WritePrivateProfileStringW(L"userinfo", L"ACCOUNT", L"carol", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(L"USERINFO", L"added", L"1", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(L"Other", L"account", nullptr, file.c_str()));
    EXPECT_EQ(TempWorld::Read(world.Linux("config.ini")),
              "; written by hand\r\n"
              "[USERINFO]\r\n"
              "ACCOUNT=carol\r\n"
              "digest=\"0cc175b9c0f1b6a8\"\r\n"
              "single='quoted'\r\n"
              "half=\"open\r\n"
              "empty=\r\n"
              "added=1\r\n"
              "\r\n"
              "[Other]\r\n");
    EXPECT_EQ(Get(L"USERINFO", L"account"), L"carol");
    ASSERT_TRUE(WritePrivateProfileStringW(L"USERINFO", nullptr, nullptr, file.c_str()));
    EXPECT_EQ(TempWorld::Read(world.Linux("config.ini")), "; written by hand\r\n[Other]\r\n");
}

TEST_F(Profile, WritingCreatesTheFileAndSectionInTheAnsiCodePage) {
    std::wstring fresh = world.Platform("new.ini");
    ASSERT_TRUE(WritePrivateProfileStringW(L"USERINFO", L"name", L"更新", fresh.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(L"Next", L"k", L"v", fresh.c_str()));
    // The C locale's ANSI code page is UTF-8.
    EXPECT_EQ(TempWorld::Read(world.Linux("new.ini")),
              "[USERINFO]\r\nname=\xE6\x9B\xB4\xE6\x96\xB0\r\n[Next]\r\nk=v\r\n");
    file = fresh;
    EXPECT_EQ(Get(L"userinfo", L"NAME"), L"更新");
    EXPECT_FALSE(WritePrivateProfileStringW(L"S", L"k", L"v", world.Platform("no/dir/x.ini").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(Profile, WritingKeepsTheFileWithItsOwnerModeAndLinks) {
    const std::string path = world.Linux("config.ini");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    if (geteuid() == 0) ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);  // a user's file, written by root
    ASSERT_EQ(link(path.c_str(), world.Linux("linked.ini").c_str()), 0);
    struct stat before, after;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    ASSERT_TRUE(WritePrivateProfileStringW(L"USERINFO", L"Account", L"carol", file.c_str()));
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the same file";
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_NE(TempWorld::Read(path).find("\r\nAccount=carol\r\n"), std::string::npos);
    EXPECT_EQ(TempWorld::Read(world.Linux("linked.ini")), TempWorld::Read(path));
}

TEST_F(Profile, WritingAFileAHandleKeepsFromWritersFails) {
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(WritePrivateProfileStringW(L"USERINFO", L"Account", L"x", file.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(TempWorld::Read(world.Linux("config.ini")), kIni);
    CloseHandle(h);
    EXPECT_TRUE(WritePrivateProfileStringW(L"USERINFO", L"Account", L"x", file.c_str()));
}

TEST_F(Profile, ReadsIntegers) {
    TempWorld::Write(world.Linux("n.ini"), "[s]\nn = 42 \nneg=-3\nword=x\n");
    std::wstring f = world.Platform("n.ini");
    EXPECT_EQ(GetPrivateProfileIntW(L"S", L"N", 7, f.c_str()), 42u);
    EXPECT_EQ(GetPrivateProfileIntW(L"s", L"missing", 7, f.c_str()), 7u);
    EXPECT_EQ(GetPrivateProfileIntW(L"s", L"word", 7, f.c_str()), 0u);
    EXPECT_EQ(GetPrivateProfileIntW(L"s", L"neg", 7, f.c_str()), 0u) << "below zero reads as zero";
}

TEST_F(Profile, WritingARefusedFileFailsAndLeavesIt) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
    chmod(world.Linux("config.ini").c_str(), 0444);
    EXPECT_FALSE(WritePrivateProfileStringW(L"USERINFO", L"Account", L"x", file.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(TempWorld::Read(world.Linux("config.ini")), kIni);
}
