#include <afx.h>

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {
CString F(LPCWSTR format, ...) {
    va_list ap;
    va_start(ap, format);
    CString s;
    s.FormatV(format, ap);
    va_end(ap);
    return s;
}
}  // namespace

TEST(CStringFormat, FollowsThePlatformLibraryConventions) {
    EXPECT_EQ(F(L"%s|%S", L"宽", "narrow"), L"宽|narrow");
    EXPECT_EQ(F(L"%hs|%ls|%ws", "h", L"l", L"w"), L"h|l|w");
    EXPECT_EQ(F(L"%c%C%lc", L'中', 'n', L'w'), L"中nw");
    EXPECT_EQ(F(L"%d %u %x %X %o", -5, 4000000000u, 255u, 255u, 8u), L"-5 4000000000 ff FF 10");
    // "l" is 32 bits as on the platform: a DWORD or LONG argument prints right.
    EXPECT_EQ(
        F(L"%ld %lu %lx", static_cast<LONG>(-7), static_cast<DWORD>(0xFFFFFFFFu), static_cast<DWORD>(0xABu)),
        L"-7 4294967295 ab");
    EXPECT_EQ(F(L"%I64d %I64u %lld", -(static_cast<__int64>(1) << 40), ~0ull, 5ll),
              L"-1099511627776 18446744073709551615 5");
    EXPECT_EQ(F(L"%Iu", static_cast<size_t>(7)), L"7");
    EXPECT_EQ(F(L"100%% %5d|%-5d|%05d|%+d", 1, 2, 3, 4), L"100%     1|2    |00003|+4");
    EXPECT_EQ(F(L"%*d|%.3s|%-4s|%4s", 3, 1, L"abcdef", L"ab", L"ab"), L"  1|abc|ab  |  ab");
    EXPECT_EQ(F(L"%.2f %g", 3.14159, 0.5), L"3.14 0.5");
    EXPECT_EQ(F(L"%s", static_cast<LPCWSTR>(nullptr)), L"(null)");
    EXPECT_EQ(F(L"%S", "\xE4\xB8\xAD"), L"中");  // narrow text is in the ANSI code page
}

TEST(CStringFormat, AppendFormatAddsToTheEnd) {
    CString s(L"n=");
    s.AppendFormat(L"%d,", 1);
    s.AppendFormat(L"%s", L"x");
    EXPECT_EQ(s, L"n=1,x");
    s.Format(L"%d", 2);
    EXPECT_EQ(s, L"2");
}

TEST(SecureFormat, CutsAndReportsTooSmallBuffers) {
    wchar_t w[6];
    EXPECT_EQ(swprintf_s(w, 6, L"%s", L"abc"), 3);
    EXPECT_STREQ(w, L"abc");
    // Too long: the platform empties the buffer (its debug handler would also stop the program).
    EXPECT_EQ(swprintf_s(w, 6, L"%s", L"abcdef"), -1);
    EXPECT_STREQ(w, L"");
    char n[16];
    EXPECT_EQ(sprintf_s(n, sizeof n, "%s-%S-%I64d", "a", L"b", static_cast<__int64>(3)), 5);
    EXPECT_STREQ(n, "a-b-3");
}

namespace {
std::string N(const char* format, ...) {
    std::vector<char> buf(4096, '\x55');
    va_list ap;
    va_start(ap, format);
    int n = vsprintf_s(buf.data(), buf.size(), format, ap);
    va_end(ap);
    return n < 0 ? "<failed:" + std::string(buf.data()) + ">"
                 : std::string(buf.data(), static_cast<size_t>(n));
}
}  // namespace

// Fields longer than any short scratch buffer come out whole.
TEST(CStringFormat, LongFieldsAreWhole) {
    struct Row {
        const char* name;
        CString got;
        std::wstring expected;
    } rows[] = {
        {"width", F(L"%600d|", 7), std::wstring(599, L' ') + L"7|"},
        {"star width", F(L"%*d|", 600, 7), std::wstring(599, L' ') + L"7|"},
        {"left star width", F(L"%*d|", -600, 7), L"7" + std::wstring(599, L' ') + L"|"},
        {"precision", F(L"%.600f", 1.0), L"1." + std::wstring(600, L'0')},
        {"hex precision", F(L"%.520X", 255u), std::wstring(518, L'0') + L"FF"},
    };
    for (const Row& r : rows) EXPECT_EQ(std::wstring(static_cast<LPCWSTR>(r.got)), r.expected) << r.name;
}

TEST(SecureFormat, WideCharactersInANarrowFormat) {
    EXPECT_EQ(N("%C|%lc|%c", L'\u4E2D', L'w', 'n'), "\xE4\xB8\xAD|w|n");
    EXPECT_EQ(N("%S|%C", L"ab", L'\u00E9'), "ab|\xC3\xA9");
}

// The most negative width cannot be negated; saturated it asks for a text longer than an
// int counts, which fails as a whole rather than being made.
TEST(SecureFormat, AWidthOfIntMinFails) {
    EXPECT_EQ(N("%*d|", INT_MIN, 5), "<failed:>");
    EXPECT_EQ(N("%*s|", INT_MIN, "x"), "<failed:>");
    EXPECT_EQ(N("ab%*d", INT_MAX, 5), "<failed:>");
    EXPECT_EQ(std::wstring(static_cast<LPCWSTR>(F(L"%*d|", INT_MIN, 5))), L"");
}
