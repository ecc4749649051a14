// The main window's pages: the menu, the loading picture between pages, the session in every
// page's address, logout, the chat script and the registration dialog, as a user meets them.
#include <sys/wait.h>

#include <algorithm>
#include <ostream>
#include <regex>

#include "Fixture.h"

namespace e2e {
namespace {

struct MenuEntry {
    const char* page;
    int y;            // the entry's top in the menu column
    unsigned colour;  // the page's header band, as the demo service draws it
};

const MenuEntry kMenu[] = {
    {"home", 70, 0x1f6fd6},      {"info", 113, 0x2c9c50},   {"editpw", 156, 0xc0392b},
    {"addweb", 200, 0x8e44ad},   {"webmgr", 244, 0xd35400}, {"statmgr", 288, 0x16a085},
    {"onlinecz", 332, 0xb7950b}, {"czjl", 376, 0x34495e},
};

// Places in the window: the browser's top-left corner and points of the page inside it.
constexpr Spot kBrowser{132, 64};
constexpr Spot kBarPoint{kBrowser.x + 4, kBrowser.y + 14}, kHeadPoint{kBrowser.x + 4, kBrowser.y + 40};
// The chat panel's title, at the page's bottom right.
constexpr Spot kChatTitle{kBrowser.x + 877 - 150, kBrowser.y + 661 - 195};
constexpr Spot kChat{107, 740};
constexpr unsigned kLoggedInBar = 0xd8f0d0, kLoggedOutBar = 0xe4e4e4, kChatColour = 0x1f6fd6;
constexpr unsigned kCurrentEntry = 0xffffff, kOtherEntry = 0xe6e6e6;
// The loading picture's place.
constexpr int kPictureX = 557, kPictureY = 366, kPictureSize = 32;
// The registration page's fields and button, relative to the dialog.
constexpr Spot kRegClose{235, 19};
constexpr int kRegFieldX = 120;
constexpr int kRegFieldY[] = {79, 127, 175, 223};
constexpr Spot kRegSubmit{120, 258};

const MenuEntry& Entry(const std::string& page) {
    for (const MenuEntry& e : kMenu)
        if (page == e.page) return e;
    throw std::runtime_error("no entry " + page);
}

std::string PageRequest(const std::string& page, const std::string& session) {
    return "GET /vlt/user/?do1=" + page + "&s=" + session;
}

class Pages : public ClientTest {
protected:
    Spot EntrySpot(const std::string& page) { return {3 + 64, Entry(page).y + 22}; }
    void ClickEntry(const std::string& page) { ClickMain(EntrySpot(page)); }
    unsigned At(const Shot& shot, Spot s) { return shot.At(main.x + s.x, main.y + s.y); }
    // The entry's look at a point of its field, away from its label and frame.
    unsigned EntryLook(const Shot& shot, const std::string& page) {
        return At(shot, {3 + 8, Entry(page).y + 8});
    }
    // Waits for the page's own header band in the browser.
    bool WaitPage(const std::string& page, const std::string& shotName) {
        bool shown = WaitUntil(
            [&] {
                return WaitPageShown(1s) && At(world->Screenshot(shotName), kHeadPoint) == Entry(page).colour;
            },
            20s, 200ms);
        std::this_thread::sleep_for(300ms);
        return shown;
    }
    // Logs in with the demo account and returns the session the home page came with.
    std::string LogIn(const std::string& account = "demo", const std::string& password = "123456") {
        OpenLogin();
        TypeInto(kAccountField, account);
        TypeInto(kPasswordField, password);
        ClickLogin(kLoginButton);
        EXPECT_TRUE(WaitUntil([&] { return !LoginShown(); }, 10s)) << world->Diagnosis();
        std::string session;
        const std::regex home("GET /vlt/user/\\?do1=home&s=([0-9a-f]{32})");
        EXPECT_TRUE(WaitUntil(
            [&] {
                for (const std::string& r : world->Requests("GET /vlt/user/")) {
                    std::smatch m;
                    if (std::regex_match(r, m, home)) session = m[1];
                }
                return !session.empty();
            },
            10s))
            << "home was not asked for with a session";
        EXPECT_TRUE(WaitPage("home", "after_login"));
        return session;
    }
};

TEST_F(Pages, StartAtHomeWithAnEmptySessionMarkedCurrent) {
    StartClient();
    auto shot = world->Screenshot("start_home");
    // Home twice, from the window's start and from the posted click on its entry; the first
    // navigation may be replaced before its request has left.
    std::vector<std::string> pages = world->AllRequests();
    ASSERT_FALSE(pages.empty());
    EXPECT_LE(pages.size(), 2u);
    for (const std::string& r : pages) EXPECT_EQ(r, PageRequest("home", ""));
    EXPECT_EQ(EntryLook(shot, "home"), kCurrentEntry);
    for (const MenuEntry& e : kMenu)
        if (std::string(e.page) != "home") EXPECT_EQ(EntryLook(shot, e.page), kOtherEntry) << e.page;
    EXPECT_EQ(At(shot, kHeadPoint), Entry("home").colour);
    EXPECT_EQ(At(shot, kBarPoint), kLoggedOutBar);
    // The browser fills the content area.
    auto windows = Windows();
    bool found = false;
    for (const auto& w : windows)
        if (w.className == "#32770" && w.parent != 0) {
            found = true;
            EXPECT_EQ(w.left - main.x, kBrowser.x);
            EXPECT_EQ(w.top - main.y, kBrowser.y);
            EXPECT_EQ(w.right - w.left, 877);
            EXPECT_EQ(w.bottom - w.top, 661);
        }
    EXPECT_TRUE(found) << "no browser window";
}

TEST_F(Pages, EveryEntryAsksForItsPageAndTheCurrentOneDoesNothing) {
    StartClient();
    for (const MenuEntry& e : kMenu) {
        std::string page = e.page;
        if (page == "home") continue;
        world->MarkRequests();
        ClickEntry(page);
        ASSERT_TRUE(WaitPage(page, "entry_" + page)) << page << world->Diagnosis();
        EXPECT_EQ(world->Requests(), std::vector<std::string>{PageRequest(page, "")});
        auto shot = world->Screenshot("entry_" + page);
        EXPECT_EQ(EntryLook(shot, page), kCurrentEntry) << page;
        EXPECT_EQ(EntryLook(shot, "home"), kOtherEntry) << page;
        // The current entry again: nothing is asked for.
        world->MarkRequests();
        ClickEntry(page);
        std::this_thread::sleep_for(800ms);
        EXPECT_TRUE(world->Requests().empty()) << page;
    }
    world->MarkRequests();
    ClickEntry("home");
    EXPECT_TRUE(WaitPage("home", "entry_home"));
    EXPECT_EQ(world->Requests(), std::vector<std::string>{PageRequest("home", "")});
}

TEST_F(Pages, ReleasingOutsideAnEntryMarksItWithoutARequest) {
    StartClient();
    Spot from = EntrySpot("webmgr");
    world->Drag(main.x + from.x, main.y + from.y, main.x + 600, main.y + 400);
    std::this_thread::sleep_for(800ms);
    auto shot = world->Screenshot("released_outside");
    EXPECT_EQ(EntryLook(shot, "webmgr"), kCurrentEntry);
    EXPECT_EQ(EntryLook(shot, "home"), kOtherEntry);
    EXPECT_TRUE(world->Requests().empty());
    EXPECT_EQ(At(shot, kHeadPoint), Entry("home").colour) << "the page changed";
}

TEST_F(Pages, ASlowPageShowsOnlyTheLoadingPictureUntilItArrives) {
    StartClient();
    world->SetPageMode("slow", 5000);
    ClickEntry("statmgr");
    ASSERT_TRUE(WaitUntil([&] { return VisibleOf(IDC_PIC_LOADING); }, 3s));
    std::this_thread::sleep_for(1500ms);  // a few frames of the animation
    auto shot = world->Screenshot("loading");
    EXPECT_FALSE(BrowserVisible());
    int differing = 0, strayOutside = 0;
    for (int y = kBrowser.y; y < kBrowser.y + 661; ++y)
        for (int x = kBrowser.x; x < kBrowser.x + 877; ++x) {
            bool inPicture = x >= kPictureX && x < kPictureX + kPictureSize && y >= kPictureY &&
                             y < kPictureY + kPictureSize;
            if (!inPicture && (x % 3 || y % 3)) continue;  // a sample of the rest is enough
            bool background = At(shot, {x, y}) == world->BackgroundAt(x, y);
            if (inPicture && !background) ++differing;
            if (!inPicture && !background) ++strayOutside;
        }
    EXPECT_GT(differing, 0) << "the loading picture does not show";
    EXPECT_EQ(strayOutside, 0) << "more than the loading picture shows while the page loads";
    auto windows = Windows();
    const support::SpyWindow* picture = support::FindId(windows, IDC_PIC_LOADING);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->left - main.x, kPictureX);
    EXPECT_EQ(picture->top - main.y, kPictureY);
    EXPECT_TRUE(WaitPage("statmgr", "slow_page_arrived"));
    EXPECT_FALSE(VisibleOf(IDC_PIC_LOADING));
}

// A page that can never come (nobody listens on the port) ends as the browser's error page:
// the loading picture must not stand in for it forever.
TEST_F(Pages, AnUnreachableServiceShowsTheBrowsersErrorPage) {
    StartClient(false);
    auto shot = world->Screenshot("unreachable");
    EXPECT_FALSE(VisibleOf(IDC_PIC_LOADING));
    EXPECT_TRUE(BrowserVisible());
    EXPECT_NE(At(shot, kHeadPoint), Entry("home").colour);
}

struct WithoutDocument {
    const char* name;
    const char* mode;   // how the service answers the page
    const char* shown;  // the page the content area shows afterwards
};

void PrintTo(const WithoutDocument& row, std::ostream* out) {
    *out << row.name;
}

class PageWithoutDocument : public Pages, public testing::WithParamInterface<WithoutDocument> {};

// A load that ends before a whole document came must not leave the loading picture in an empty
// content area for good.
TEST_P(PageWithoutDocument, EndsTheLoadingAsAPageThatCame) {
    const WithoutDocument& row = GetParam();
    StartClient();
    world->SetPageMode(row.mode);
    ClickEntry("info");
    ASSERT_TRUE(WaitUntil([&] { return !world->Requests("GET /vlt/user/?do1=info").empty(); }, 10s));
    EXPECT_TRUE(WaitPage(row.shown, std::string("without_document_") + row.name)) << world->Diagnosis();
    EXPECT_FALSE(VisibleOf(IDC_PIC_LOADING));
    EXPECT_TRUE(BrowserVisible());
    auto shot = world->Screenshot(std::string("without_document_") + row.name);
    EXPECT_EQ(At(shot, kHeadPoint), Entry(row.shown).colour);
    EXPECT_EQ(EntryLook(shot, "info"), kCurrentEntry);
    // The next page comes as ever.
    world->SetPageMode("normal");
    ClickEntry("czjl");
    EXPECT_TRUE(WaitPage("czjl", std::string("after_without_document_") + row.name));
}

INSTANTIATE_TEST_SUITE_P(Pages, PageWithoutDocument,
                         testing::Values(WithoutDocument{"NoContent", "nocontent", "home"},
                                         WithoutDocument{"Download", "download", "home"},
                                         WithoutDocument{"PageStopsItself", "stop", "info"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Pages, LoginThenHomeWithTheSessionLogoutKeepsItInLaterPages) {
    StartClient();
    std::string session = LogIn();
    auto in = world->Screenshot("logged_in_home");
    EXPECT_EQ(At(in, kBarPoint), kLoggedInBar);
    EXPECT_EQ(EntryLook(in, "home"), kCurrentEntry);

    ClickEntry("info");
    ASSERT_TRUE(WaitPage("info", "logged_in_info"));
    EXPECT_EQ(At(world->Screenshot("logged_in_info"), kBarPoint), kLoggedInBar);

    world->MarkRequests();
    ClickMain(kLoginLogout);
    ASSERT_TRUE(WaitUntil([&] { return !world->Requests("GET /vlt/user/").empty(); }, 10s));
    ASSERT_TRUE(WaitPageShown());
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(world->Requests("GET /vlt/user/"), std::vector<std::string>{PageRequest("ulogout", session)});
    EXPECT_EQ(At(world->Screenshot("logged_out_page"), kBarPoint), kLoggedOutBar);

    // Still the old session, which the service has ended.
    world->MarkRequests();
    ClickEntry("czjl");
    ASSERT_TRUE(WaitPage("czjl", "after_logout_czjl"));
    EXPECT_EQ(world->Requests(), std::vector<std::string>{PageRequest("czjl", session)});
    EXPECT_EQ(At(world->Screenshot("after_logout_czjl"), kBarPoint), kLoggedOutBar);
}

TEST_F(Pages, ClosingWhileLoggedInSendsNoLogout) {
    StartClient();
    LogIn();
    world->MarkRequests();
    ClickMain(kClose);
    ASSERT_TRUE(world->WaitVeltroEnd(10s)) << world->Diagnosis();
    EXPECT_TRUE(world->Requests().empty());
}

struct ChatCase {
    const char* name;
    const char* mode;  // how the page behaves
    bool asks;         // the chat panel's request reaches the service
    bool panel;        // the panel opens
    bool loggedIn;     // the demo account logs in first
};

void PrintTo(const ChatCase& row, std::ostream* out) {
    *out << row.name;
}

class Chat : public Pages, public testing::WithParamInterface<ChatCase> {};

TEST_P(Chat, TheChatButtonCallsThePagesScriptWithoutADialog) {
    const ChatCase& row = GetParam();
    StartClient();
    if (row.loggedIn) LogIn();
    world->SetPageMode(row.mode);
    // The page comes again in the chosen manner.
    world->Click(main.x + 67, main.y + 113 + 22);
    ASSERT_TRUE(WaitUntil([&] { return !world->Requests("GET /vlt/user/?do1=info").empty(); }, 10s));
    ASSERT_TRUE(WaitPageShown());
    std::this_thread::sleep_for(800ms);
    world->MarkRequests();
    world->Click(main.x + kChat.x, main.y + kChat.y);
    std::this_thread::sleep_for(1500ms);
    auto shot = world->Screenshot(std::string("chat_") + row.name);
    std::vector<std::string> asked = world->Requests("GET /vlt/chat/");
    EXPECT_EQ(asked, row.asks ? std::vector<std::string>{"GET /vlt/chat/?do1=open&page=info"}
                              : std::vector<std::string>{});
    EXPECT_EQ(shot.At(main.x + kChatTitle.x, main.y + kChatTitle.y) == kChatColour, row.panel);
    EXPECT_EQ(world->VeltroWindows().size(), 1u) << "a dialog opened";
    EXPECT_TRUE(world->VeltroRunning());
}

INSTANTIATE_TEST_SUITE_P(Pages, Chat,
                         testing::Values(ChatCase{"Normal", "normal", true, true, false},
                                         ChatCase{"NoScript", "noqq", false, false, false},
                                         ChatCase{"PageAlerts", "alert", true, true, false},
                                         ChatCase{"ScriptError", "scripterror", false, false, false},
                                         ChatCase{"PageWithAFrame", "frame", true, true, false},
                                         ChatCase{"AfterLogin", "normal", true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

class Registration : public Pages {
protected:
    void OpenRegistration() {
        ClickMain(kRegister);
        ASSERT_TRUE(world->WaitWindowOfSize(kRegWidth, kRegHeight, regWindow)) << world->Diagnosis();
        reg = world->Geometry(regWindow);
        ASSERT_TRUE(WaitUntil([&] { return !world->Requests("GET /vlt/user/?do1=reg").empty(); }, 10s));
        std::this_thread::sleep_for(1500ms);
    }
    bool RegShown() { return world->WindowOfSizeShown(kRegWidth, kRegHeight); }
    // The registration dialog's browser as another program reads it; false when there is none.
    bool RegBrowser(support::SpyWindow& browser) {
        auto windows = Windows();
        for (const auto& top : windows)
            if (top.parent == 0 && top.right - top.left == kRegWidth && top.bottom - top.top == kRegHeight)
                for (const auto& w : windows)
                    if (w.parent == top.hwnd && w.className == "#32770") {
                        browser = w;
                        return true;
                    }
        return false;
    }
    void Fill(int field, const std::string& text) {
        world->Click(reg.x + kRegFieldX, reg.y + kRegFieldY[field]);
        std::this_thread::sleep_for(200ms);
        if (!text.empty()) world->Type(text);
    }
    std::string regWindow;
    Box reg;
};

TEST_F(Registration, AFormFilledInCreatesAnAccountThatLogsIn) {
    StartClient();
    OpenRegistration();
    Box screen = world->Screen();
    EXPECT_EQ(reg.x, (screen.width - kRegWidth) / 2);
    EXPECT_EQ(reg.y, (screen.height - kRegHeight) / 2);
    EXPECT_EQ(world->Requests(), std::vector<std::string>{"GET /vlt/user/?do1=reg"});
    world->Screenshot("registration_form");

    Fill(0, "newuser");
    Fill(1, "s3cret");
    Fill(2, "s3cret");
    Fill(3, "新企业");
    world->Click(reg.x + kRegSubmit.x, reg.y + kRegSubmit.y);
    ASSERT_TRUE(WaitUntil([&] { return !world->Requests("POST /vlt/user/").empty(); }, 10s))
        << world->Diagnosis();
    std::this_thread::sleep_for(1000ms);
    world->Screenshot("registration_done");
    // The password went in the form's body, not the address the service records.
    EXPECT_EQ(world->Requests("POST "), std::vector<std::string>{"POST /vlt/user/?do1=regsave"});

    world->Click(reg.x + kRegClose.x, reg.y + kRegClose.y);
    ASSERT_TRUE(WaitUntil([&] { return !RegShown(); }, 5s));
    EXPECT_TRUE(VisibleOf(IDC_BTN_REGISTER)) << "the register button went";
    EXPECT_FALSE(VisibleOf(IDC_ST_ACCOUNT));

    LogIn("newuser", "s3cret");
    EXPECT_EQ(TextOf(IDC_ST_ACCOUNT), "newuser");
    EXPECT_EQ(At(world->Screenshot("new_account_home"), kBarPoint), kLoggedInBar);
}

TEST_F(Registration, ThePageIsHiddenWhileItLoadsThenShownInItsPlace) {
    StartClient();
    world->SetPageMode("slow", 4000);
    ClickMain(kRegister);
    ASSERT_TRUE(world->WaitWindowOfSize(kRegWidth, kRegHeight, regWindow)) << world->Diagnosis();
    reg = world->Geometry(regWindow);
    ASSERT_TRUE(WaitUntil([&] { return !world->Requests("GET /vlt/user/?do1=reg").empty(); }, 5s));
    support::SpyWindow browser;
    ASSERT_TRUE(RegBrowser(browser));
    EXPECT_FALSE(browser.visible) << "the page shows while it loads";
    ASSERT_TRUE(WaitUntil([&] { return RegBrowser(browser) && browser.visible; }, 10s)) << world->Diagnosis();
    EXPECT_EQ(browser.left - reg.x, 2);
    EXPECT_EQ(browser.top - reg.y, 35);
    EXPECT_EQ(browser.right - browser.left, 249);
    EXPECT_EQ(browser.bottom - browser.top, 318);
}

// A reply with no registration page must not leave the dialog showing only its background.
TEST_F(Registration, AReplyWithoutAPageEndsTheWait) {
    StartClient();
    world->SetPageMode("nocontent");
    ClickMain(kRegister);
    ASSERT_TRUE(world->WaitWindowOfSize(kRegWidth, kRegHeight, regWindow)) << world->Diagnosis();
    reg = world->Geometry(regWindow);
    ASSERT_TRUE(WaitUntil([&] { return !world->Requests("GET /vlt/user/?do1=reg").empty(); }, 5s));
    support::SpyWindow browser;
    EXPECT_TRUE(WaitUntil([&] { return RegBrowser(browser) && browser.visible; }, 10s))
        << "the dialog waits for the page for good" << world->Diagnosis();
    EXPECT_EQ(browser.left - reg.x, 2);
    EXPECT_EQ(browser.top - reg.y, 35);
    // Still a dialog that closes as ever.
    world->Click(reg.x + kRegClose.x, reg.y + kRegClose.y);
    EXPECT_TRUE(WaitUntil([&] { return !RegShown(); }, 5s));
}

TEST_F(Registration, EveryOpeningAsksAgainWithoutASessionAndClosingChangesNothing) {
    StartClient();
    std::string session = LogIn();
    ClickMain(kLoginLogout);  // logged out, the old session kept
    ASSERT_TRUE(WaitUntil([&] { return VisibleOf(IDC_BTN_REGISTER); }, 5s));
    ASSERT_TRUE(WaitPageShown());
    std::this_thread::sleep_for(500ms);
    auto before = world->Screenshot("before_registration");

    for (const std::string how : {"Escape", "Escape in the form", "close button"}) {
        world->MarkRequests();
        OpenRegistration();
        EXPECT_EQ(world->Requests("GET /vlt/user/"), std::vector<std::string>{"GET /vlt/user/?do1=reg"})
            << how;
        if (how == "Escape in the form") Fill(0, "abc");  // the page has the focus
        if (how == "close button")
            world->Click(reg.x + kRegClose.x, reg.y + kRegClose.y);
        else
            world->Key("Escape");
        EXPECT_TRUE(WaitUntil([&] { return !RegShown(); }, 5s)) << how;
        std::this_thread::sleep_for(500ms);
        EXPECT_TRUE(VisibleOf(IDC_BTN_REGISTER)) << how;
        EXPECT_FALSE(VisibleOf(IDC_ST_ACCOUNT)) << how;
        auto after = world->Screenshot("after_registration_" + how);
        EXPECT_EQ(At(after, kHeadPoint), At(before, kHeadPoint)) << how;
        EXPECT_EQ(At(after, {831, 34}), At(before, {831, 34})) << how << ": the login button changed";
        EXPECT_EQ(world->Requests("GET /vlt/user/"), std::vector<std::string>{"GET /vlt/user/?do1=reg"})
            << how;
    }
}

}  // namespace
}  // namespace e2e
