// Runs with a GBK locale (code page 936) as the system ANSI code page; see CMakeLists.txt.
#include "Helpers.h"

#include <gtest/gtest.h>

// The C library keeps the LOCPATH search list it builds for the locale for good; the leak
// checker of sanitizer builds must not count it against the test.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:__argz_add_sep\n";
}

namespace {

TEST(AnsiCodePage936, CharactersOutsideTheCodePageBecomeTheDefaultCharacter) {
    ASSERT_EQ(GetACP(), 936u) << "the test needs the GBK locale of its fixture";
    std::wstring wide = Utf8ToWide("中文\xF0\x9F\x98\x80!");  // the emoji has no GBK form
    ASSERT_EQ(wide, std::wstring(L"中文") + wchar_t(0x1F600) + L"!");
    std::string ansi = WideToAnsi(wide);
    EXPECT_EQ(ansi, "\xD6\xD0\xCE\xC4?!");
    EXPECT_EQ(ansi.size(), 6u) << "exactly the converted bytes, no terminator";
    EXPECT_EQ(WideToAnsi(CString(wide.c_str())), ansi);
}

}  // namespace
