// Start-up: one copy per machine, and a manifest that cannot be used ends the program
// without a sign.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <vector>

#include "Fixture.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr char kRefused[] = "tovik.exe进程已经存在";

struct OtherCopy {
    const char* name;
    const char* image;  // image name of the process that runs before the updater starts
    bool counts;        // whether it keeps the updater from starting
};

// Rows print as their names in test listings.
void PrintTo(const OtherCopy& row, std::ostream* out) {
    *out << row.name;
}

class SingleCopy : public UpdaterTableTest<OtherCopy> {};

TEST_P(SingleCopy, RefusesWhileAnImageNameContainsTovikExe) {
    const OtherCopy& row = GetParam();
    world->Build();
    world->StartDisplay();
    world->StartService();
    if (std::string(row.image) == "tovik.exe") {
        world->StartTovik();
        ASSERT_TRUE(WaitUntil([&] { return Count(world->Log(), "正在启动") == 1; }, 20s)) << world->Log();
    } else {
        fs::copy_file("/bin/sleep", world->Dir() + "/tools/" + row.image);
        world->StartProgram({world->Dir() + "/tools/" + row.image, "120"});
        ASSERT_TRUE(WaitUntil([&] { return !world->ProcessesNamed(row.image).empty(); }, 5s));
    }

    Exit second = world->RunFor({world->Install() + "/updater/tovik.exe", "--ignored", "arguments"}, 20s);
    if (row.counts) {
        ASSERT_TRUE(second.exited) << "the refused copy must end by itself";
        EXPECT_FALSE(second.signalled);
        EXPECT_EQ(1, Count(world->Log(), kRefused)) << world->Log();
        EXPECT_NE(std::string::npos, world->Log().find(std::string("ERROR:Tovik(")));
        EXPECT_FALSE(world->WindowShown(kWindowTitle));
        if (std::string(row.image) == "tovik.exe") {
            EXPECT_FALSE(world->WaitTovik(0ms).exited) << "the first copy is not told";
        } else {
            EXPECT_FALSE(Exists(world->Install() + "/backup")) << "the refused copy does nothing";
        }
    } else {
        EXPECT_FALSE(second.exited) << "a copy that is not refused waits in the tray";
        EXPECT_EQ(0, Count(world->Log(), kRefused)) << world->Log();
        EXPECT_EQ(1, Count(world->Log(), "正在启动"));
        EXPECT_TRUE(Exists(world->Install() + "/backup/OrloClient_1001/bin/orlo_manager.exe"));
    }
}

INSTANTIATE_TEST_SUITE_P(Startup, SingleCopy,
                         testing::Values(OtherCopy{"RunningCopy", "tovik.exe", true},
                                         OtherCopy{"NameContainsIt", "oldtovik.exe", true},
                                         OtherCopy{"OtherLetterCase", "TOVIK.EXE", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The refusal is an ERROR record, copied to standard error. With nobody left to read it the
// write fails, and the program still ends as it would.
TEST_F(UpdaterTest, RefusedCopyEndsNormallyWhenNobodyReadsItsErrors) {
    world->Build();
    world->StartDisplay();
    world->StartService();
    world->StartTovik();
    ASSERT_TRUE(WaitUntil([&] { return Count(world->Log(), "正在启动") == 1; }, 20s)) << world->Log();
    Exit second = world->RunFor({world->Install() + "/updater/tovik.exe"}, 20s, true);
    ASSERT_TRUE(second.exited);
    EXPECT_FALSE(second.signalled) << "signal " << second.code;
    EXPECT_EQ(1, Count(world->Log(), kRefused)) << world->Log();
}

using support::kAddressSanitizer;

struct BadManifest {
    const char* name;
    const char* text;  // nullptr: no manifest file at all, or one made by `make`
    void (*make)(const std::string& path) = nullptr;
};

// Nesting far deeper than the JSON reader's stack limit, inside an otherwise fine manifest.
void DeepNesting(const std::string& path) {
    std::ofstream(path) << R"({"apppath": "C:\\Program Files\\Orlo Client", "x": )"
                        << std::string(100000, '[') << std::string(100000, ']') << "}";
}
// A file far larger than memory (sparse: it takes no room on disk).
void HugeFile(const std::string& path) {
    std::ofstream(path) << "{";
    fs::resize_file(path, 1ull << 42);
}

// Rows print as their names in test listings.
void PrintTo(const BadManifest& row, std::ostream* out) {
    *out << row.name;
}

class UnusableManifest : public UpdaterTableTest<BadManifest> {};

TEST_P(UnusableManifest, EndsWithExitCodeZeroShowingAndWritingNothing) {
    const BadManifest& row = GetParam();
    std::string file = std::string(TEST_BINARY_DIR) + "/manifests/" + row.name + ".json";
    fs::create_directories(fs::path(file).parent_path());
    std::ofstream(file) << (row.text ? row.text : "");
    world->Build({"--manifest", file});
    std::string manifest = world->Dir() + "/home/.config/orlo/update.ini";
    if (row.text == nullptr) fs::remove(manifest);
    if (row.make != nullptr) row.make(manifest);
    world->StartDisplay();
    world->StartService();

    // A file too large to hold: a sanitizer build's allocator is told to refuse the program's
    // request for its room with a null answer, as an ordinary allocator does, rather than end
    // the program (the settings mean nothing to other builds). Its note of the refusal goes to
    // a file of this test's own, which must hold nothing else; each sanitizer's settings name
    // that file, since whichever reads its settings last decides where all of them write.
    std::string notes = world->Dir() + "/allocator";
    std::vector<std::unique_ptr<support::ScopedEnv>> refuse;
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"}) {
        const char* options = std::getenv(name);
        if (row.make == HugeFile)
            refuse.push_back(std::make_unique<support::ScopedEnv>(
                name,
                std::string(options ? options : "") + ":allocator_may_return_null=1:log_path=" + notes));
    }
    world->StartTovik();
    Exit end = world->WaitTovik(20s);
    ASSERT_TRUE(end.exited);
    EXPECT_FALSE(end.signalled);
    EXPECT_EQ(0, end.code);
    // The start record is the only one: nothing about the manifest, no backup, no request.
    std::string log = world->Log();
    EXPECT_EQ(1, Count(log, "[(")) << log;
    EXPECT_EQ(1, Count(log, "正在启动")) << log;
    EXPECT_FALSE(Exists(world->Install() + "/backup"));
    EXPECT_TRUE(world->Requests().empty());
    EXPECT_EQ("1.0.0.1", world->InstalledVersion());
    int refusals = 0;
    for (const auto& file : fs::directory_iterator(world->Dir())) {
        if (file.path().filename().string().rfind("allocator.", 0) != 0) continue;
        std::istringstream lines(ReadFile(file.path().string()));
        for (std::string line; std::getline(lines, line);) {
            if (line.empty()) continue;
            EXPECT_NE(std::string::npos, line.find("failed to allocate 0x40000000001 bytes")) << line;
            ++refusals;
        }
    }
    // The address sanitizer notes its refusal: the program took the road of a refused room.
    EXPECT_EQ(row.make == HugeFile && kAddressSanitizer ? 1 : 0, refusals);
}

const char kFine[] = R"({"hash": "0123", "newver": "2.0.0.1", "apppath": "C:\\Program Files\\Orlo Client"})";

INSTANTIATE_TEST_SUITE_P(
    Startup, UnusableManifest,
    testing::Values(
        BadManifest{"Missing", nullptr},
        BadManifest{"SyntaxError", R"({"apppath": "C:\\Program Files\\Orlo Client", )"},
        BadManifest{"SizeAsText", R"({"nSize": "1234", "apppath": "C:\\Program Files\\Orlo Client"})"},
        BadManifest{"VersionAsNumber", R"({"newver": 2, "apppath": "C:\\Program Files\\Orlo Client"})"},
        BadManifest{"TopLevelArray", R"([{"apppath": "C:\\Program Files\\Orlo Client"}])"},
        BadManifest{"EmptyAppPath", R"({"newver": "2.0.0.1", "apppath": ""})"},
        BadManifest{"DeepNesting", nullptr, DeepNesting}, BadManifest{"HugeFile", nullptr, HugeFile}),
    [](const auto& info) { return std::string(info.param.name); });

// The same world with a usable manifest starts and waits: the failures above are the
// manifest's, not the world's.
TEST_F(UpdaterTest, UsableManifestOfTheSameWorldStarts) {
    std::string file = std::string(TEST_BINARY_DIR) + "/manifests/Fine.json";
    fs::create_directories(fs::path(file).parent_path());
    std::ofstream(file) << kFine;
    world->Build({"--manifest", file});
    world->StartDisplay();
    world->StartService();
    world->StartTovik();
    EXPECT_FALSE(world->WaitTovik(5s).exited);
    EXPECT_TRUE(Exists(world->Install() + "/backup/OrloClient_1001/config/version.sys"));
}

}  // namespace
}  // namespace e2e
