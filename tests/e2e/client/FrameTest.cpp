// The frame: moving by the background, the system menu's about box, and the ways the window
// ends and does not end.
#include <ostream>

#include "Fixture.h"

namespace e2e {
namespace {

constexpr char kAboutTitle[] = "关于 Veltro";

bool AboutShown(ClientWorld& world) {
    std::string out;
    world.Run({"xdotool", "search", "--onlyvisible", "--name", std::string("^") + kAboutTitle + "$"}, &out);
    return !out.empty();
}

TEST_F(ClientTest, DraggingTheBackgroundMovesTheWindowAndAButtonDoesNot) {
    StartClient();
    world->Drag(main.x + kUserPicture.x, main.y + kUserPicture.y, main.x + kUserPicture.x + 60,
                main.y + kUserPicture.y + 40);
    Box still = world->Geometry(mainWindow);
    EXPECT_EQ(still.x, main.x) << "dragged by a button";
    EXPECT_EQ(still.y, main.y);

    world->Drag(main.x + kBackground.x, main.y + kBackground.y, main.x + kBackground.x - 40,
                main.y + kBackground.y - 30);
    EXPECT_TRUE(WaitUntil(
        [&] {
            Box moved = world->Geometry(mainWindow);
            return moved.x == main.x - 40 && moved.y == main.y - 30;
        },
        3s))
        << "window at " << world->Geometry(mainWindow).x << "," << world->Geometry(mainWindow).y;
}

struct AboutClose {
    const char* name;
    const char* key;  // nullptr: the OK button is clicked
};

void PrintTo(const AboutClose& row, std::ostream* out) {
    *out << row.name;
}

class AboutBox : public ClientTableTest<AboutClose> {};

TEST_P(AboutBox, OpensFromTheSystemMenuAndCloses) {
    StartClient();
    ClickMain(kBackground);
    world->Key("alt+space");
    world->Screenshot("system_menu");
    world->Key("Up");
    world->Key("Return");
    ASSERT_TRUE(WaitUntil([&] { return AboutShown(*world); }, 5s)) << world->Diagnosis();
    world->Screenshot("about_box");
    auto windows = Windows();
    EXPECT_NE(support::FindText(windows, "Static", "Veltro，1.0 版"), nullptr);
    EXPECT_NE(support::FindText(windows, "Button", "确定"), nullptr);
    if (GetParam().key) {
        world->Key(GetParam().key);
    } else {
        std::string out;
        world->Run({"xdotool", "search", "--onlyvisible", "--name", std::string("^") + kAboutTitle + "$"},
                   &out);
        Box about = world->Geometry(out.substr(0, out.find('\n')));
        // OK at 113, 41 (50 x 14) dialog units.
        world->Click(about.x + (113 + 25) * 6 / 4, about.y + (41 + 7) * 13 / 8);
    }
    EXPECT_TRUE(WaitUntil([&] { return !AboutShown(*world); }, 5s)) << "the about box stayed";
    EXPECT_TRUE(world->VeltroRunning());
}

INSTANTIATE_TEST_SUITE_P(Frame, AboutBox,
                         testing::Values(AboutClose{"OkButton", nullptr}, AboutClose{"Esc", "Escape"},
                                         AboutClose{"Enter", "Return"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClientTest, EnterAndEscDoNotEndTheMainWindow) {
    StartClient();
    ClickMain(kBackground);
    world->Key("Return");
    world->Key("Escape");
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(world->VeltroRunning());
    EXPECT_TRUE(world->WindowOfSizeShown(kMainWidth, kMainHeight));
    // Esc in the page leaves the page where it is, too.
    ClickMain({500, 400});
    world->Key("Escape");
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(world->VeltroRunning());
    EXPECT_TRUE(world->WindowOfSizeShown(kMainWidth, kMainHeight));
    EXPECT_TRUE(BrowserVisible());
}

struct Ending {
    const char* name;
    int how;  // 0 the close button, 1 the system menu's close, 2 the desktop's close
};

void PrintTo(const Ending& row, std::ostream* out) {
    *out << row.name;
}

class MainWindowEnds : public ClientTableTest<Ending> {};

TEST_P(MainWindowEnds, AndTheProcessWithItWithoutARequest) {
    StartClient();
    switch (GetParam().how) {
        case 0:
            ClickMain(kClose);
            break;
        case 1:
            // The last items: the about item, then, past the separator, close.
            ClickMain(kBackground);
            world->Key("alt+space");
            world->Key("Up");
            world->Key("Up");
            world->Key("Return");
            break;
        case 2:
            world->Run({std::string(TEST_BINARY_DIR) + "/close_window", std::to_string(world->VeltroPid())});
            break;
    }
    Exit end;
    ASSERT_TRUE(world->WaitVeltroEnd(10s, &end)) << world->Diagnosis();
    EXPECT_FALSE(end.signalled) << "signal " << end.code;
    EXPECT_TRUE(world->Requests().empty());
}

INSTANTIATE_TEST_SUITE_P(Frame, MainWindowEnds,
                         testing::Values(Ending{"CloseButton", 0}, Ending{"SystemMenuClose", 1},
                                         Ending{"DesktopClose", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// Minimising is left out: under Xvfb no window manager iconifies a window.
TEST_F(ClientTest, TheUserPictureDoesNothing) {
    StartClient();
    ClickMain(kUserPicture);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(world->VeltroWindows().size(), 1u) << "the user picture opened something";
    EXPECT_TRUE(world->VeltroRunning());
    EXPECT_TRUE(world->Requests().empty());
    EXPECT_TRUE(world->WindowOfSizeShown(kMainWidth, kMainHeight));
}

TEST_F(ClientTest, TheLoginDialogIsDraggedByItsBackgroundOnly) {
    StartClient();
    OpenLogin();
    world->Drag(login.x + kAccountField.x, login.y + kAccountField.y, login.x + kAccountField.x + 50,
                login.y + kAccountField.y + 40);
    Box still = world->Geometry(loginWindow);
    EXPECT_EQ(still.x, login.x) << "dragged by a field";
    EXPECT_EQ(still.y, login.y);
    world->Drag(login.x + kLoginButton.x, login.y + kLoginButton.y, login.x + kLoginButton.x + 50,
                login.y + kLoginButton.y + 40);
    still = world->Geometry(loginWindow);
    EXPECT_EQ(still.x, login.x) << "dragged by a button";
    EXPECT_EQ(still.y, login.y);

    // The left margin beside the captions is bare background.
    world->Drag(login.x + 12, login.y + 100, login.x + 12 - 60, login.y + 100 - 50);
    EXPECT_TRUE(WaitUntil(
        [&] {
            Box moved = world->Geometry(loginWindow);
            return moved.x == login.x - 60 && moved.y == login.y - 50;
        },
        3s))
        << "dialog at " << world->Geometry(loginWindow).x << "," << world->Geometry(loginWindow).y;
    EXPECT_TRUE(world->Requests().empty()) << "the press on the login button must not count as a click";
}

}  // namespace
}  // namespace e2e
