// The update manifest's format, the installed version file and the version rule.
#include <gtest/gtest.h>

#include <unistd.h>
#include <stdlib.h>

#include <filesystem>
#include <ostream>
#include <fstream>
#include <string>

#include "Helpers.h"
#include "UpdateManifest.h"

namespace {

namespace fs = std::filesystem;

struct ManifestRow {
    const char* name;
    const char* text;
    bool usable;
    int nSize;
    int interactive;
};

// Rows print as their names in test listings.
void PrintTo(const ManifestRow& row, std::ostream* out) {
    *out << row.name;
}

class Manifest : public testing::TestWithParam<ManifestRow> {};

TEST_P(Manifest, ParsesAsTheOlderReadersDid) {
    const ManifestRow& row = GetParam();
    UpdateManifest manifest;
    ASSERT_EQ(row.usable, ParseManifest(row.text, manifest));
    if (!row.usable) return;
    EXPECT_EQ(row.nSize, manifest.nSize);
    EXPECT_EQ(row.interactive, manifest.interactive);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Manifest,
    testing::Values(
        ManifestRow{"OnlyAppPath", R"({"apppath": "D:\\App"})", true, 0, 1},
        ManifestRow{"Force", R"({"mode": "force", "apppath": "D:\\App"})", true, 0, 0},
        ManifestRow{"CapitalForceIsInteractive", R"({"mode": "Force", "apppath": "D:\\App"})", true, 0, 1},
        ManifestRow{"FractionalSizeTruncated", R"({"nSize": 12.9, "apppath": "D:\\App"})", true, 12, 1},
        ManifestRow{"BooleanSizeIsOne", R"({"nSize": true, "apppath": "D:\\App"})", true, 1, 1},
        ManifestRow{"Comments",
                    "// made by the service\n{/* size */ \"nSize\": 5, \"apppath\": \"D:\\\\App\"}", true, 5,
                    1},
        ManifestRow{"SizeAsText", R"({"nSize": "1234", "apppath": "D:\\App"})", false, 0, 0},
        ManifestRow{"SizeOutOfRange", R"({"nSize": 4294967296, "apppath": "D:\\App"})", false, 0, 0},
        ManifestRow{"VersionAsNumber", R"({"newver": 2, "apppath": "D:\\App"})", false, 0, 0},
        ManifestRow{"NotesAsArray", R"({"whatnew": ["a"], "apppath": "D:\\App"})", false, 0, 0},
        ManifestRow{"TopLevelArray", R"([{"apppath": "D:\\App"}])", false, 0, 0},
        ManifestRow{"TopLevelText", R"("D:\\App")", false, 0, 0},
        ManifestRow{"SyntaxError", R"({"apppath": )", false, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Manifest, TextValuesAreReadAsTheyStand) {
    UpdateManifest manifest;
    ASSERT_TRUE(ParseManifest(R"({"url": "u", "newver": "2.1.0.7", "hash": "abc", "mode": true,)"
                              R"( "whatnew": "1. 新增\n2. 修复", "apppath": "D:\\App"})",
                              manifest));
    EXPECT_EQ(CString(L"2.1.0.7"), manifest.newver);
    EXPECT_EQ(CString(L"abc"), manifest.hash);
    EXPECT_EQ(1, manifest.interactive) << "true reads as the text \"true\", which is not force";
    EXPECT_EQ(CString(L"1. 新增\n2. 修复"), manifest.whatnew);
    EXPECT_EQ(CString(L"D:\\App"), manifest.apppath);
}

TEST(ManifestText, NestingDeeperThanTheReaderTakesIsUnusable) {
    UpdateManifest manifest;
    std::string deep =
        R"({"apppath": "D:\App", "x": )" + std::string(100000, '[') + std::string(100000, ']') + "}";
    EXPECT_FALSE(ParseManifest(deep, manifest));
}

struct VersionRow {
    const char* name;
    const wchar_t* text;
    long long number;
    const wchar_t* suffix;
};

// Rows print as their names in test listings.
void PrintTo(const VersionRow& row, std::ostream* out) {
    *out << row.name;
}

class Version : public testing::TestWithParam<VersionRow> {};

TEST_P(Version, NumberAndSuffix) {
    EXPECT_EQ(GetParam().number, VersionNumber(GetParam().text));
    EXPECT_EQ(CString(GetParam().suffix), BackupSuffix(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Version,
    testing::Values(VersionRow{"FourParts", L"1.2.3.4", 1234, L"1234"},
                    VersionRow{"ThreeParts", L"2.0.10", 2010, L"2010"}, VersionRow{"Empty", L"", 0, L""},
                    VersionRow{"LeadingLetters", L"ver1.2", 0, L"ver12"},
                    VersionRow{"OneTen", L"1.10", 110, L"110"},
                    VersionRow{"ElevenZero", L"11.0", 110, L"110"},
                    VersionRow{"Past32Bits", L"4.294.967.296", 4294967296LL, L"4294967296"},
                    VersionRow{"Past32BitsNext", L"4.294.967.297", 4294967297LL, L"4294967297"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InstalledVersion, ReadFromVersionSysAndCutTo63Characters) {
    // Its own folder per process: CTest runs this test under other locales at the same time.
    fs::path root = fs::path(TEST_BINARY_DIR) / ("installed-version-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "App" / "config");
    setenv("PLATFORM_ROOT", root.c_str(), 1);
    ASSERT_TRUE(SetInstallDir(CString((root / "App").c_str())));
    EXPECT_EQ(CString(), GetInstalledVersion()) << "no file: empty";

    std::string longVersion(70, '7');
    std::ofstream(root / "App" / "config" / "version.sys")
        << "[DEFAULT]\r\nInnerVersion = " << longVersion << "\r\n";
    EXPECT_EQ(CString(std::string(63, '7').c_str()), GetInstalledVersion());

    std::ofstream(root / "App" / "config" / "version.sys") << "[default]\r\ninnerversion=2.1.0.7\r\n";
    EXPECT_EQ(CString(L"2.1.0.7"), GetInstalledVersion()) << "names match without regard to case";
    fs::remove_all(root);
}

}  // namespace
