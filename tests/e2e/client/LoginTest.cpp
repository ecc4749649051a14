// Logging in against the demo service: what is sent, what the dialog tells, what is
// remembered in config.ini, and the main window's logged-in look and back.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>

#include "Fixture.h"

namespace e2e {
namespace {

constexpr char kWaiting[] = "提示:正在登录,请稍等...";
constexpr char kNoAnswer[] = "提示:登录失败,请重新尝试登录!";
constexpr char kRefusedTip[] = "提示:登录失败,请确认您的账号和密码!";
constexpr char kOldDigest[] = "0123456789ABCDEF0123456789ABCDEF";
constexpr char kSpecialAccount[] = "a&b #c 中文";
constexpr char kPwDigest[] = "8FE4C11451281C094A6578E6DDBF5EED";  // of "pw"
// A stored digest edited by hand into what would add keys to the query and cut it.
constexpr char kQueryDigest[] = "E10ADC3949BA59AB&s=x#BE56E057F20F";
// Colours of the login and logout bitmaps, at a corner of the button.
constexpr unsigned kLoginColour = 0xf0a020, kLogoutColour = 0xc83c3c;
constexpr Spot kLoginLogoutCorner{803, 26};

std::string UserInfo(const std::string& account, const std::string& digest) {
    return "[USERINFO]\r\nUserName=" + account + "\r\nPassWord=" + digest + "\r\n";
}

enum class Press { LoginButton, Enter, CancelButton, CloseButton, Esc };

struct LoginCase {
    const char* name;
    const char* storedAccount;  // config.ini before the run; nullptr: no file
    const char* storedDigest;
    const char* typedAccount;  // nullptr: the field is left as it opened
    const char* typedPassword;
    const char* mode;  // how the service answers
    Press press;
    int presses;
    const char* request;  // what each press sends; nullptr: nothing is sent
    const char* tip;      // the tip afterwards; nullptr: the dialog has closed
    bool loggedIn;
    const char* savedAccount;  // config.ini afterwards; nullptr: as before
    const char* savedDigest;
    const char* pageSession = nullptr;  // the session the pages after the login carry; nullptr: unchecked
};

void PrintTo(const LoginCase& row, std::ostream* out) {
    *out << row.name;
}

const char kDemoLogin[] = "GET /vlt/do/?do1=ulogin&u=demo&p=E10ADC3949BA59ABBE56E057F20F883E";
const char kWrongLogin[] = "GET /vlt/do/?do1=ulogin&u=demo&p=2BDA2998D9B0EE197DA142A0447F6725";  // "wrong"

const LoginCase kCases[] = {
    {"FirstRun", nullptr, nullptr, "demo", "123456", "normal", Press::LoginButton, 1, kDemoLogin, nullptr,
     true, "demo", kDemoDigest},
    {"SecondRunSendsTheStoredDigest", "demo", kDemoDigest, nullptr, nullptr, "normal", Press::LoginButton, 1,
     kDemoLogin, nullptr, true, "demo", kDemoDigest},
    {"NewlyTypedPasswordIsDigested", "demo", kOldDigest, nullptr, "123456", "normal", Press::LoginButton, 1,
     kDemoLogin, nullptr, true, "demo", kDemoDigest},
    {"Refused", "demo", kOldDigest, nullptr, "wrong", "normal", Press::LoginButton, 1, kWrongLogin,
     kRefusedTip, false, nullptr, nullptr},
    {"ErrorTwoKeepsWaitingAndAsksAgain", nullptr, nullptr, "demo", "123456", "error2", Press::LoginButton, 2,
     kDemoLogin, kWaiting, false, nullptr, nullptr},
    {"EmptyReplyIsNoAnswer", nullptr, nullptr, "demo", "123456", "empty", Press::LoginButton, 1, kDemoLogin,
     kNoAnswer, false, nullptr, nullptr},
    {"NotFoundIsNoAnswer", nullptr, nullptr, "demo", "123456", "404", Press::LoginButton, 1, kDemoLogin,
     kNoAnswer, false, nullptr, nullptr},
    {"HtmlPageIsRefused", nullptr, nullptr, "demo", "123456", "html", Press::LoginButton, 1, kDemoLogin,
     kRefusedTip, false, nullptr, nullptr},
    {"RootNotAnObjectIsRefused", nullptr, nullptr, "demo", "123456", "root-array", Press::LoginButton, 1,
     kDemoLogin, kRefusedTip, false, nullptr, nullptr},
    {"DeepNestingIsRefused", nullptr, nullptr, "demo", "123456", "deep", Press::LoginButton, 1, kDemoLogin,
     kRefusedTip, false, nullptr, nullptr},
    {"ErrorAsStringIsRefused", nullptr, nullptr, "demo", "123456", "error-string", Press::LoginButton, 1,
     kDemoLogin, kRefusedTip, false, nullptr, nullptr},
    {"ErrorTrueLogsIn", nullptr, nullptr, "demo", "123456", "error-true", Press::LoginButton, 1, kDemoLogin,
     nullptr, true, "demo", kDemoDigest},
    {"SessionAsNumberStillLogsIn", nullptr, nullptr, "demo", "123456", "session-number", Press::LoginButton,
     1, kDemoLogin, nullptr, true, "demo", kDemoDigest, ""},
    {"AFailedTrySendsTheStoredDigestAgain", "demo", kOldDigest, nullptr, nullptr, "normal",
     Press::LoginButton, 2, "GET /vlt/do/?do1=ulogin&u=demo&p=0123456789ABCDEF0123456789ABCDEF", kRefusedTip,
     false, nullptr, nullptr},
    {"AStoredDigestTypedBackIsDigested", "demo", kDemoDigest, nullptr, kDemoDigest, "normal",
     Press::LoginButton, 1, "GET /vlt/do/?do1=ulogin&u=demo&p=F59BD65F7EDAFB087A81D4DCA06C4910", kRefusedTip,
     false, nullptr, nullptr},
    {"AStoredDigestWithQueryCharactersGoesEncoded", "demo", kQueryDigest, nullptr, nullptr, "normal",
     Press::LoginButton, 1, "GET /vlt/do/?do1=ulogin&u=demo&p=E10ADC3949BA59AB%26s%3Dx%23BE56E057F20F",
     kRefusedTip, false, nullptr, nullptr},
    {"CancelButton", nullptr, nullptr, "demo", "123456", "normal", Press::CancelButton, 1, nullptr, nullptr,
     false, nullptr, nullptr},
    {"CloseButton", nullptr, nullptr, "demo", "123456", "normal", Press::CloseButton, 1, nullptr, nullptr,
     false, nullptr, nullptr},
    {"Esc", nullptr, nullptr, "demo", "123456", "normal", Press::Esc, 1, nullptr, nullptr, false, nullptr,
     nullptr},
    {"EnterPressesLogin", nullptr, nullptr, "demo", "123456", "normal", Press::Enter, 1, kDemoLogin, nullptr,
     true, "demo", kDemoDigest},
    {"EnterOnARefusalKeepsTheDialog", nullptr, nullptr, "demo", "wrong", "normal", Press::Enter, 1,
     kWrongLogin, kRefusedTip, false, nullptr, nullptr},
    {"AccountWithQueryCharactersAndChinese", nullptr, nullptr, kSpecialAccount, "pw", "normal",
     Press::LoginButton, 1,
     "GET /vlt/do/?do1=ulogin&u=a%26b%20%23c%20%E4%B8%AD%E6%96%87&p=8FE4C11451281C094A6578E6DDBF5EED",
     nullptr, true, kSpecialAccount, kPwDigest},
};

class Login : public ClientTableTest<LoginCase> {};

TEST_P(Login, SendsTellsAndRemembersAsTheServiceAnswers) {
    const LoginCase& row = GetParam();
    std::string before;
    unsigned modeBefore = 0;
    if (row.storedAccount) {
        before = UserInfo(row.storedAccount, row.storedDigest);
        std::ofstream(world->ConfigPath(), std::ios::binary) << before;
        chmod(world->ConfigPath().c_str(), 0640);
        modeBefore = world->ConfigMode();
    }
    StartClient();
    world->AddAccount(kSpecialAccount, kPwDigest);
    world->SetLoginMode(row.mode);
    OpenLogin();
    Box screen = world->Screen();
    EXPECT_EQ(login.x, (screen.width - kLoginWidth) / 2) << "not centred on the work area";
    EXPECT_EQ(login.y, (screen.height - kLoginHeight) / 2);

    // The fields open with what config.ini holds.
    EXPECT_EQ(TextOf(IDC_EDIT_ACCOUNT), row.storedAccount ? row.storedAccount : "");
    EXPECT_EQ(TextOf(IDC_ST_TIP), "提示:");
    if (row.typedAccount) TypeInto(kAccountField, row.typedAccount);
    if (row.typedPassword) TypeInto(kPasswordField, row.typedPassword);

    for (int i = 0; i < row.presses; ++i) {
        switch (row.press) {
            case Press::LoginButton:
                ClickLogin(kLoginButton);
                break;
            case Press::Enter:
                world->Key("Return");
                break;
            case Press::CancelButton:
                ClickLogin(kCancelButton);
                break;
            case Press::CloseButton:
                ClickLogin(kLoginClose);
                break;
            case Press::Esc:
                world->Key("Escape");
                break;
        }
        if (row.request) {
            size_t sent = size_t(i + 1);
            EXPECT_TRUE(WaitUntil([&] { return world->Requests("GET /vlt/do/").size() == sent; }, 10s))
                << "press " << i + 1 << world->Diagnosis();
        }
    }
    if (row.tip) {
        EXPECT_TRUE(WaitUntil([&] { return TextOf(IDC_ST_TIP) == row.tip; }, 10s))
            << "tip: " << TextOf(IDC_ST_TIP);
        EXPECT_TRUE(LoginShown()) << "the dialog closed";
        world->Screenshot(std::string("login_") + row.name);
    } else {
        EXPECT_TRUE(WaitUntil([&] { return !LoginShown(); }, 10s))
            << "the dialog stayed: " << TextOf(IDC_ST_TIP);
    }

    std::vector<std::string> expected(row.request ? size_t(row.presses) : 0, row.request ? row.request : "");
    EXPECT_EQ(world->Requests("GET /vlt/do/"), expected);
    // Each request is logged with the whole digest masked, however it was written.
    EXPECT_EQ(Count(world->Log(), "&p=***\r\n"), int(expected.size())) << world->Log();
    if (row.pageSession) {
        std::vector<std::string> pages;
        ASSERT_TRUE(WaitUntil([&] { return !(pages = world->Requests("GET /vlt/user/")).empty(); }, 10s));
        for (const std::string& page : pages)
            EXPECT_EQ(page, std::string("GET /vlt/user/?do1=home&s=") + row.pageSession);
    }
    if (row.savedAccount) {
        EXPECT_EQ(world->Config(), UserInfo(row.savedAccount, row.savedDigest));
        // The digest is as good as the password: a new file is its owner's alone, an existing
        // one keeps its access.
        EXPECT_EQ(world->ConfigMode(), row.storedAccount ? modeBefore : 0600u);
    } else if (row.storedAccount)
        EXPECT_EQ(world->Config(), before) << "config.ini changed";
    else
        EXPECT_FALSE(world->ConfigExists());

    EXPECT_TRUE(world->VeltroRunning());
    if (!row.tip && !row.loggedIn) std::this_thread::sleep_for(300ms);
    EXPECT_EQ(VisibleOf(IDC_ST_ACCOUNT), row.loggedIn);
    EXPECT_EQ(VisibleOf(IDC_BTN_REGISTER), !row.loggedIn);
    if (row.loggedIn) EXPECT_EQ(TextOf(IDC_ST_ACCOUNT), row.savedAccount);
    auto shot = world->Screenshot(std::string("main_after_") + row.name);
    EXPECT_EQ(shot.At(main.x + kLoginLogoutCorner.x, main.y + kLoginLogoutCorner.y),
              row.loggedIn ? kLogoutColour : kLoginColour);
}

INSTANTIATE_TEST_SUITE_P(Rows, Login, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// Pixels of the account label: the window's background, or letters lighter than it in
// every channel (white text, smoothed).
struct LabelScan {
    int background = 0, letters = 0, other = 0;
};

LabelScan ScanAccountLabel(ClientWorld& world, const Shot& shot, const Box& main) {
    LabelScan s;
    for (int y = 28; y < 50; ++y)
        for (int x = 680; x < 780; ++x) {
            unsigned c = shot.At(main.x + x, main.y + y), bg = world.BackgroundAt(x, y);
            bool lighter = true;
            for (int shift : {16, 8, 0}) lighter = lighter && ((c >> shift) & 0xff) >= ((bg >> shift) & 0xff);
            if (c == bg)
                ++s.background;
            else if (lighter)
                ++s.letters;
            else
                ++s.other;
        }
    return s;
}

TEST_F(ClientTest, LoggedInLookAndBackLeaveNoTrace) {
    StartClient();
    OpenLogin();
    TypeInto(kAccountField, "demo");
    TypeInto(kPasswordField, "123456");
    ClickLogin(kLoginButton);
    ASSERT_TRUE(WaitUntil([&] { return !LoginShown(); }, 10s)) << TextOf(IDC_ST_TIP);
    std::this_thread::sleep_for(500ms);

    auto in = world->Screenshot("main_logged_in");
    EXPECT_EQ(in.At(main.x + kLoginLogoutCorner.x, main.y + kLoginLogoutCorner.y), kLogoutColour) << "注销";
    EXPECT_EQ(TextOf(IDC_ST_ACCOUNT), "demo");
    EXPECT_TRUE(VisibleOf(IDC_ST_ACCOUNT));
    EXPECT_FALSE(VisibleOf(IDC_BTN_REGISTER));
    LabelScan label = ScanAccountLabel(*world, in, main);
    EXPECT_GT(label.letters, 20) << "the account is not shown in white";
    EXPECT_GT(label.background, 1000) << "the background does not show between the letters";
    EXPECT_EQ(label.other, 0);
    // The request is logged, with the password-equivalent digest masked.
    EXPECT_EQ(1, Count(world->Log(), "请求URL:http://127.0.0.1:80/vlt/do/?do1=ulogin&u=demo&p=***\r\n"))
        << world->Log();
    EXPECT_EQ(0, Count(world->Log(), kDemoDigest));

    ClickMain(kLoginLogout);
    std::this_thread::sleep_for(500ms);
    auto out = world->Screenshot("main_logged_out_again");
    EXPECT_EQ(out.At(main.x + kLoginLogoutCorner.x, main.y + kLoginLogoutCorner.y), kLoginColour) << "登录";
    EXPECT_FALSE(VisibleOf(IDC_ST_ACCOUNT));
    EXPECT_TRUE(VisibleOf(IDC_BTN_REGISTER));
    LabelScan gone = ScanAccountLabel(*world, out, main);
    EXPECT_EQ(gone.letters + gone.other, 0) << "the account label left a trace";
    EXPECT_FALSE(LoginShown()) << "logout opened the login dialog";
    EXPECT_EQ(world->Requests("GET /vlt/do/"), std::vector<std::string>{kDemoLogin});
}

// The right end of the red letters in the tip's band of the login dialog, relative to the
// dialog; -1 when none is red.
int RedTipEnd(const Shot& shot, const Box& login) {
    int end = -1;
    for (int y = 150; y < kLoginHeight - 2; ++y)
        for (int x = 2; x < kLoginWidth - 2; ++x) {
            unsigned c = shot.At(login.x + x, login.y + y);
            if ((c >> 16) >= 0xc0 && ((c >> 8) & 0xff) < 0x60 && (c & 0xff) < 0x60) end = std::max(end, x);
        }
    return end;
}

TEST_F(ClientTest, TheWaitingTipShowsWhileTheServiceStalls) {
    StartClient();
    world->SetLoginMode("stall");
    OpenLogin();
    TypeInto(kAccountField, "demo");
    TypeInto(kPasswordField, "123456");
    int shortTip = RedTipEnd(world->Screenshot("login_tip_before"), login);
    ASSERT_GT(shortTip, 0) << "the tip \"提示:\" is not drawn in red";
    ClickLogin(kLoginButton);
    EXPECT_TRUE(WaitUntil([&] { return TextOf(IDC_ST_TIP) == kWaiting; }, 5s)) << TextOf(IDC_ST_TIP);
    // The window's thread waits in the request: what shows was drawn before it began.
    ASSERT_TRUE(WaitUntil([&] { return !world->Requests("GET /vlt/do/").empty(); }, 5s));
    int waitingTip = -1;
    EXPECT_TRUE(WaitUntil(
        [&] { return (waitingTip = RedTipEnd(world->Screenshot("login_waiting"), login)) > shortTip + 60; },
        3s))
        << "the waiting tip is not on the screen: red up to " << waitingTip << ", \"提示:\" up to "
        << shortTip;
    EXPECT_TRUE(LoginShown());
    world->SetLoginMode("normal");  // lets the stalled reply go, as a failure
    EXPECT_TRUE(WaitUntil([&] { return TextOf(IDC_ST_TIP) == kNoAnswer; }, 10s)) << TextOf(IDC_ST_TIP);
    EXPECT_FALSE(world->ConfigExists());
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

TEST_F(ClientTest, AConfigurationThatCannotBeWrittenStillLogsIn) {
    std::filesystem::create_directory(world->ConfigPath());  // no file can be made in its place
    StartClient();
    OpenLogin();
    TypeInto(kAccountField, "demo");
    TypeInto(kPasswordField, "123456");
    ClickLogin(kLoginButton);
    EXPECT_TRUE(WaitUntil([&] { return !LoginShown(); }, 10s)) << TextOf(IDC_ST_TIP);
    EXPECT_TRUE(WaitUntil([&] { return VisibleOf(IDC_ST_ACCOUNT); }, 5s));
    EXPECT_EQ(TextOf(IDC_ST_ACCOUNT), "demo");
    EXPECT_FALSE(VisibleOf(IDC_BTN_REGISTER));
    EXPECT_TRUE(std::filesystem::is_directory(world->ConfigPath()));
    EXPECT_EQ(world->Requests("GET /vlt/do/"), std::vector<std::string>{kDemoLogin});
}

TEST_F(ClientTest, AccountsSurviveARestartOfTheService) {
    StartClient();
    world->AddAccount("张三", kPwDigest);
    world->StopService();
    world->StartService();
    OpenLogin();
    TypeInto(kAccountField, "张三");
    TypeInto(kPasswordField, "pw");
    ClickLogin(kLoginButton);
    EXPECT_TRUE(WaitUntil([&] { return !LoginShown(); }, 10s)) << TextOf(IDC_ST_TIP);
    EXPECT_EQ(TextOf(IDC_ST_ACCOUNT), "张三");
    EXPECT_EQ(world->Config(), UserInfo("张三", kPwDigest));
}

}  // namespace
}  // namespace e2e
