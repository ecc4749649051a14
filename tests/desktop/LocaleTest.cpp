// The client in every locale a user may have: the title other programs read of its window,
// the texts of its controls, what the user types and what it remembers are the same UTF-8
// bytes, whatever the character set of the locale it starts in.
#include <ostream>

#include "Fixture.h"

namespace e2e {
namespace {

constexpr char kAboutTitle[] = "关于 Veltro";
constexpr char kAccount[] = "张三";
constexpr char kPwDigest[] = "8FE4C11451281C094A6578E6DDBF5EED";  // of "pw"

struct LocaleRow {
    const char* name;
    const char* lang;  // "": LANG unset, the plain C locale
};

void PrintTo(const LocaleRow& row, std::ostream* out) {
    *out << row.name;
}

class Locale : public ClientTableTest<LocaleRow> {};

// Found by its title as xdotool, a desktop's task list or any X program finds it: through the
// title property the X library converts.
bool AboutShown(ClientWorld& world) {
    std::string out;
    world.Run({"xdotool", "search", "--onlyvisible", "--name", std::string("^") + kAboutTitle + "$"}, &out);
    return !out.empty();
}

TEST_P(Locale, TitlesTextsAndTypedTextAreTheSameBytes) {
    world->SetVeltroLocale(GetParam().lang);
    StartClient();
    world->AddAccount(kAccount, kPwDigest);

    ClickMain(kBackground);
    world->Key("alt+space");
    world->Key("Up");
    world->Key("Return");
    ASSERT_TRUE(WaitUntil([&] { return AboutShown(*world); }, 5s)) << world->Diagnosis();
    auto windows = Windows();
    EXPECT_NE(support::FindText(windows, "Static", "Veltro，1.0 版"), nullptr);
    EXPECT_NE(support::FindText(windows, "Button", "确定"), nullptr);
    world->Key("Escape");
    ASSERT_TRUE(WaitUntil([&] { return !AboutShown(*world); }, 5s)) << "the about box stayed";

    OpenLogin();
    TypeInto(kAccountField, kAccount);
    EXPECT_EQ(TextOf(IDC_EDIT_ACCOUNT), kAccount);
    TypeInto(kPasswordField, "pw");
    ClickLogin(kLoginButton);
    ASSERT_TRUE(WaitUntil([&] { return !LoginShown(); }, 10s)) << world->Diagnosis();
    EXPECT_TRUE(WaitUntil([&] { return TextOf(IDC_ST_ACCOUNT) == kAccount; }, 5s)) << TextOf(IDC_ST_ACCOUNT);
    EXPECT_EQ(world->Config(),
              std::string("[USERINFO]\r\nUserName=") + kAccount + "\r\nPassWord=" + kPwDigest + "\r\n");
    EXPECT_NE(world->Requests("GET /vlt/do/?do1=ulogin&u=%E5%BC%A0%E4%B8%89&p=").size(), 0u)
        << "the account did not reach the service as UTF-8";
}

INSTANTIATE_TEST_SUITE_P(Locales, Locale,
                         testing::Values(LocaleRow{"Unset", ""}, LocaleRow{"PlainC", "C"},
                                         LocaleRow{"CUtf8", "C.UTF-8"}, LocaleRow{"ChineseGbk", "zh_CN.GBK"},
                                         LocaleRow{"WesternCp1252", "de_DE.CP1252"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
