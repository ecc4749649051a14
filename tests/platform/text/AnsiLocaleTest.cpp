// The ANSI code page follows the C library locale of the environment a program starts in.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "Probe.h"

namespace {

struct LocaleRow {
    const char* name;
    const char* lang;
    const char* definition;  // "source charmap" for localedef, or null for a built-in locale
    const char* expected;    // GetACP and the ANSI bytes of "更新é"
};

void PrintTo(const LocaleRow& r, std::ostream* os) {
    *os << r.name;
}

class AnsiCodePage : public ::testing::TestWithParam<LocaleRow> {};

TEST_P(AnsiCodePage, IsTheLocalesCharset) {
    const LocaleRow& r = GetParam();
    std::string locales = std::string(TEST_BINARY_DIR) + "/locales";
    mkdir(locales.c_str(), 0755);
    if (r.definition) {
        std::string def(r.definition);
        std::string out = locales + "/" + r.lang;
        struct stat st;
        if (stat(out.c_str(), &st) != 0) {
            std::string cmd = "localedef -i " + def.substr(0, def.find(' ')) + " -f " +
                              def.substr(def.find(' ') + 1) + " '" + out + "' >/dev/null 2>&1";
            ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        }
    }
    // glibc's newlocale leaks its LOCPATH list; a leak-checking build would report it
    // instead of letting the probe answer.
    Probe probe({"acp"}, {"LOCPATH=" + locales, std::string("LANG=") + r.lang,
                          "LC_ALL=", "LC_CTYPE=", "ASAN_OPTIONS=detect_leaks=0"});
    EXPECT_EQ(probe.ReadLine(), r.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, AnsiCodePage,
    ::testing::Values(LocaleRow{"plain_c", "C", nullptr, "65001 E6 9B B4 E6 96 B0 C3 A9"},
                      LocaleRow{"c_utf8", "C.UTF-8", nullptr, "65001 E6 9B B4 E6 96 B0 C3 A9"},
                      LocaleRow{"chinese_gbk", "zh_CN.GBK", "zh_CN GBK", "936 B8 FC D0 C2 A8 A6"},
                      LocaleRow{"western_1252", "de_DE.CP1252", "de_DE CP1252", "1252 3F 3F E9"}),
    [](const ::testing::TestParamInfo<LocaleRow>& i) { return std::string(i.param.name); });

}  // namespace
