#include <tchar.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <thread>

namespace {
const char kChineseUtf8[] = "\xE6\x9B\xB4\xE6\x96\xB0\xE7\xA8\x8B\xE5\xBA\x8F";  // 更新程序
const wchar_t kChineseWide[] = L"更新程序";
}  // namespace

TEST(CodePage, AnsiIsUtf8InThePlainCLocale) {
    // Tests run under the C or C.UTF-8 locale; both mean code page 65001.
    EXPECT_EQ(GetACP(), 65001u);
}

TEST(CodePage, Utf8ChineseRoundTrips) {
    int n = MultiByteToWideChar(CP_UTF8, 0, kChineseUtf8, -1, nullptr, 0);
    ASSERT_EQ(n, 5);  // four characters and the terminator
    wchar_t wide[8];
    ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, kChineseUtf8, -1, wide, 8), 5);
    EXPECT_STREQ(wide, kChineseWide);

    ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, kChineseWide, -1, nullptr, 0, nullptr, nullptr), 13);
    char back[16];
    ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, kChineseWide, -1, back, 16, nullptr, nullptr), 13);
    EXPECT_STREQ(back, kChineseUtf8);
    // An explicit length counts no terminator and writes none.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, kChineseWide, 2, nullptr, 0, nullptr, nullptr), 6);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, kChineseUtf8, 6, nullptr, 0), 2);
}

struct DefaultCharCase {
    const char* name;
    UINT codePage;
    const wchar_t* text;
    const char* defaultChar;
    std::string expected;
    bool usedDefault;
};

void PrintTo(const DefaultCharCase& c, std::ostream* os) {
    *os << c.name;
}

class DefaultChar : public ::testing::TestWithParam<DefaultCharCase> {};

TEST_P(DefaultChar, ReplacesWhatTheCodePageCannotHoldAndCountsExactBytes) {
    const DefaultCharCase& c = GetParam();
    BOOL used = 7;
    int need = WideCharToMultiByte(c.codePage, 0, c.text, -1, nullptr, 0, c.defaultChar, &used);
    ASSERT_EQ(need, static_cast<int>(c.expected.size()) + 1);
    EXPECT_EQ(used, c.usedDefault ? TRUE : FALSE);
    std::string out(static_cast<size_t>(need), '\x55');
    used = 7;
    ASSERT_EQ(WideCharToMultiByte(c.codePage, 0, c.text, -1, &out[0], need, c.defaultChar, &used), need);
    EXPECT_EQ(out, c.expected + '\0');
    EXPECT_EQ(used, c.usedDefault ? TRUE : FALSE);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultChar,
    ::testing::Values(DefaultCharCase{"gbk_chinese", 936, L"更新", nullptr, "\xB8\xFC\xD0\xC2", false},
                      DefaultCharCase{"gbk_outside", 936, L"a\u00E9\u0E01b", nullptr, "a\xA8\xA6?b", true},
                      DefaultCharCase{"gbk_emoji", 936, L"x\U0001F600", nullptr, "x?", true},
                      DefaultCharCase{"cp1252_chinese", 1252, L"caf\u00E9 更新", nullptr, "caf\xE9 ??", true},
                      DefaultCharCase{"cp1252_own_default", 1252, L"\u4E2D!", "#", "#!", true},
                      DefaultCharCase{"cp1252_euro", 1252, L"\u20AC5", nullptr,
                                      "\x80"
                                      "5",
                                      false},
                      // Characters the converter drops without a word are unmappable all the same.
                      DefaultCharCase{"gbk_tag_characters", 936, L"a\U000E0041\U000E007Fb", nullptr, "a??b",
                                      true},
                      DefaultCharCase{"cp1252_only_a_tag", 1252, L"\U000E0001", "#", "#", true}),
    [](const ::testing::TestParamInfo<DefaultCharCase>& i) { return std::string(i.param.name); });

TEST(CodePage, GbkDecodesToWide) {
    const char gbk[] = "\xB8\xFC\xD0\xC2";
    wchar_t wide[4] = {};
    ASSERT_EQ(MultiByteToWideChar(936, 0, gbk, 4, wide, 4), 2);
    EXPECT_EQ(std::wstring(wide, 2), L"更新");
}

TEST(CodePage, InvalidInputIsReplacedUnlessRefused) {
    const char bad[] =
        "a\xFF"
        "b\xE6\x9B";  // stray byte, then a sequence cut short
    wchar_t wide[8];
    int n = MultiByteToWideChar(CP_UTF8, 0, bad, -1, wide, 8);
    ASSERT_GE(n, 5);
    EXPECT_EQ(wide[0], L'a');
    EXPECT_EQ(wide[1], L'\xFFFD');
    EXPECT_EQ(wide[2], L'b');
    EXPECT_EQ(wide[3], L'\xFFFD');
    EXPECT_EQ(wide[n - 1], L'\0');

    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bad, -1, wide, 8), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}

TEST(CodePage, ReportsErrorsAsThePlatform) {
    char small[3];
    wchar_t wsmall[2];
    BOOL used;
    struct Row {
        const char* name;
        std::function<int()> call;
        DWORD error;
    } rows[] = {
        {"byte buffer too small",
         [&] { return WideCharToMultiByte(CP_UTF8, 0, L"abcd", -1, small, 3, nullptr, nullptr); },
         ERROR_INSUFFICIENT_BUFFER},
        {"wide buffer too small", [&] { return MultiByteToWideChar(CP_UTF8, 0, "abc", -1, wsmall, 2); },
         ERROR_INSUFFICIENT_BUFFER},
        {"used-default flag with UTF-8",
         [&] { return WideCharToMultiByte(CP_UTF8, 0, L"a", -1, nullptr, 0, nullptr, &used); },
         ERROR_INVALID_PARAMETER},
        {"zero input length", [] { return MultiByteToWideChar(CP_UTF8, 0, "abc", 0, nullptr, 0); },
         ERROR_INVALID_PARAMETER},
        {"null input",
         [] { return WideCharToMultiByte(CP_UTF8, 0, nullptr, -1, nullptr, 0, nullptr, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"flags UTF-8 does not take",
         [] { return MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "a", -1, nullptr, 0); },
         ERROR_INVALID_FLAGS},
        {"unknown code page", [] { return MultiByteToWideChar(12345, 0, "a", -1, nullptr, 0); },
         ERROR_INVALID_PARAMETER},
    };
    for (const Row& r : rows) {
        SetLastError(0);
        EXPECT_EQ(r.call(), 0) << r.name;
        EXPECT_EQ(GetLastError(), r.error) << r.name;
    }
}

TEST(CodePage, StringHelpers) {
    EXPECT_EQ(lstrlenW(L"abc"), 3);
    EXPECT_EQ(lstrlenW(nullptr), 0);
    wchar_t buf[4];
    lstrcpynW(buf, L"abcdef", 4);
    EXPECT_STREQ(buf, L"abc");
    EXPECT_EQ(wcscpy_s(buf, 4, L"abcd"), ERANGE);
    EXPECT_STREQ(buf, L"");
    EXPECT_EQ(wcscpy_s(buf, 4, L"abc"), 0);
    EXPECT_EQ(_wtoi(L"  42x"), 42);
    wchar_t line[] = L"a, b,,c";
    EXPECT_STREQ(_tcstok(line, L", "), L"a");
    std::thread([] {
        wchar_t other[] = L"x y";
        EXPECT_STREQ(_tcstok(other, L" "), L"x") << "each thread has its own position";
    }).join();
    EXPECT_STREQ(_tcstok(nullptr, L", "), L"b");
    EXPECT_STREQ(_tcstok(nullptr, L", "), L"c");
    EXPECT_EQ(_tcstok(nullptr, L", "), nullptr);
    // Beyond the range of int the run-time library saturates.
    EXPECT_EQ(_wtoi(L"2147483648"), INT_MAX);
    EXPECT_EQ(_wtoi(L"99999999999999999999"), INT_MAX);
    EXPECT_EQ(_wtoi(L"-4294967297"), INT_MIN);
    EXPECT_EQ(_wtoi(L"-2147483648"), INT_MIN);
    EXPECT_EQ(_wtoi64(L"99999999999999999999"), LLONG_MAX);
}
