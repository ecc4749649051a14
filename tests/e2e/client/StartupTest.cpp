// Start-up: one copy per machine, and the main window as it first shows.
#include <filesystem>
#include <ostream>

#include "Fixture.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr char kRefused[] = "veltro.exe进程已经存在";

struct OtherCopy {
    const char* name;
    const char* image;  // image name of the process that runs first
    bool counts;        // whether it keeps veltro.exe from starting
};

void PrintTo(const OtherCopy& row, std::ostream* out) {
    *out << row.name;
}

class SingleCopy : public ClientTableTest<OtherCopy> {};

TEST_P(SingleCopy, RefusesWhileAnImageNameContainsVeltroExe) {
    const OtherCopy& row = GetParam();
    if (std::string(row.image) == "veltro.exe") {
        StartClient(false);
    } else {
        std::string fake = world->Dir() + "/" + row.image;
        fs::copy_file("/bin/sleep", fake);
        world->StartProgram({fake, "120"});
        std::this_thread::sleep_for(300ms);
    }

    // A refused copy ends at once; one that starts is given a few seconds to show it runs on.
    bool ended = world->RunFor({world->Program()}, row.counts ? 10s : 4s).exited;
    if (row.counts) {
        ASSERT_TRUE(ended) << "the refused copy must end by itself" << world->Diagnosis();
        std::string log = world->Log();
        EXPECT_EQ(1, Count(log, kRefused)) << log;
        EXPECT_EQ(1, Count(log, ":ERROR:Veltro(")) << log;
        EXPECT_EQ(1, Count(log, "\r\n")) << "one record, nothing else: " << log;
        if (std::string(row.image) == "veltro.exe") {
            EXPECT_TRUE(world->VeltroRunning()) << "the first copy is not told";
            EXPECT_EQ(1u, world->VeltroWindows().size());
        }
    } else {
        EXPECT_FALSE(ended) << "Veltro.exe is another name: the copy starts";
        EXPECT_EQ(0, Count(world->Log(), kRefused)) << world->Log();
    }
}

INSTANTIATE_TEST_SUITE_P(Startup, SingleCopy,
                         testing::Values(OtherCopy{"RunningCopy", "veltro.exe", true},
                                         OtherCopy{"NameContainsIt", "myveltro.exe", true},
                                         OtherCopy{"OtherLetterCase", "Veltro.exe", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClientTest, TheMainWindowOpensCentredAndPaintedWithItsBackground) {
    StartClient();
    Box screen = world->Screen();
    EXPECT_EQ(main.width, kMainWidth);
    EXPECT_EQ(main.height, kMainHeight);
    EXPECT_EQ(main.x, (screen.width - kMainWidth) / 2);
    EXPECT_EQ(main.y, (screen.height - kMainHeight) / 2);

    auto shot = world->Screenshot("main_logged_out");
    // Title band, menu column, the strip beside the browser and bottom band, away from every
    // control; the content area holds the first page.
    for (Spot p : {Spot{400, 8}, Spot{60, 600}, Spot{1000, 40}, Spot{1011, 300}, Spot{600, 745}})
        EXPECT_EQ(shot.At(main.x + p.x, main.y + p.y), world->BackgroundAt(p.x, p.y)) << p.x << "," << p.y;
    // The first page is home, before any login: with an empty session.
    for (const std::string& request : world->AllRequests()) EXPECT_EQ(request, "GET /vlt/user/?do1=home&s=");
}

}  // namespace
}  // namespace e2e
