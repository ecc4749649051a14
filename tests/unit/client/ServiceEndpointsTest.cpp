// The password digest, the login reply reader and the service's URLs.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "BuildSettings.h"
#include "ServiceEndpoints.h"

namespace {

TEST(PasswordDigest, IsTheUpperCaseMd5OfTheAnsiBytes) {
    const struct {
        const wchar_t* password;
        const wchar_t* digest;
    } rows[] = {
        {L"", L"D41D8CD98F00B204E9800998ECF8427E"},
        {L"123456", L"E10ADC3949BA59ABBE56E057F20F883E"},
        {L"密码", L"A8105204604A0B11E916F3879AAE3B0B"},
    };
    for (const auto& row : rows) {
        CString digest = PasswordDigest(row.password);
        EXPECT_STREQ(digest, row.digest)
            << "password \"" << CString(row.password).GetLength() << " characters\"";
        EXPECT_EQ(digest.GetLength(), 32);
    }
}

struct ReplyRow {
    const char* name;
    std::string body;
    int error;  // after reading, from a reply that held 7 and "old"
    const wchar_t* session;
};

void PrintTo(const ReplyRow& row, std::ostream* out) {
    *out << row.name;
}

class ParseLoginReplyTest : public testing::TestWithParam<ReplyRow> {};

TEST_P(ParseLoginReplyTest, ReadsWhatTheRulesAllow) {
    const ReplyRow& row = GetParam();
    LoginReply reply;
    reply.error = 7;
    reply.session = L"old";
    ParseLoginReply(row.body, reply);
    EXPECT_EQ(reply.error, row.error);
    EXPECT_STREQ(reply.session, row.session);
}

const std::string kDeep = std::string(100000, '[') + std::string(100000, ']');

// Large replies, read where they lie: a member past the reader's pieces, a session that long.
const std::string kLargeMember(3u << 20, 'x');
const std::wstring kLargeSession(2u << 20, L'\u4F1A');
std::string LargeSessionText() {
    std::string text;
    for (size_t i = 0; i < kLargeSession.size(); ++i) text += "\xE4\xBC\x9A";
    return text;
}

const ReplyRow kReplyRows[] = {
    {"LargeMemberBesideTheSession",
     "{\"error\":1,\"enterprisename\":\"" + kLargeMember + "\",\"session\":\"big\"}" +
         std::string(1u << 20, ' '),
     1, L"big"},
    {"LargeSession", "{\"error\":1,\"session\":\"" + LargeSessionText() + "\"}", 1, kLargeSession.c_str()},
    {"TextAfterTheObject", R"({"error":1,"session":"t"} and more)", 1, L"t"},
    {"ZeroByteAfterTheObject", std::string("{\"error\":1,\"session\":\"z\"}\0{", 28), 1, L"z"},
    {"ZeroByteInsideTheObject", std::string("{\"error\":1,\0\"session\":\"z\"}", 27), 7, L"old"},
    {"CutBeforeTheObjectEnds", R"({"error":1,"session":"s")", 7, L"old"},
    {"LoggedIn", R"({"error":1,"session":"abc","enterprisename":"演示企业"})", 1, L"abc"},
    {"Refused", R"({"error":0})", 0, L""},
    {"OtherValue", R"({"error":2,"session":"x"})", 2, L"x"},
    {"MembersInAnyOrder", R"({"session":"s1","other":[1,2],"error":1})", 1, L"s1"},
    {"AbsentAndNullReadAsZeroAndEmpty", R"({"error":null})", 0, L""},
    {"TrueAndTrue", R"({"error":true,"session":true})", 1, L"true"},
    {"FalseAndFalse", R"({"error":false,"session":false})", 0, L"false"},
    {"FractionIsTruncated", R"({"error":1.9,"session":"s"})", 1, L"s"},
    {"NegativeFraction", R"({"error":-3.7})", -3, L""},
    {"SmallestInt", R"({"error":-2147483648})", -2147483647 - 1, L""},
    {"ChineseSession", "{\"error\":1,\"session\":\"\xE4\xBC\x9A\xE8\xAF\x9D\"}", 1, L"会话"},
    {"CommentsAreAllowed", "// reply\n{\"error\":1 /* ok */,\"session\":\"c\"}", 1, L"c"},
    // A conversion failure stops the reading; what came before it stays.
    {"ErrorAsString", R"({"error":"1","session":"s"})", 7, L"old"},
    {"ErrorAsArray", R"({"error":[1],"session":"s"})", 7, L"old"},
    {"ErrorAsObject", R"({"error":{},"session":"s"})", 7, L"old"},
    {"ErrorPastIntRange", R"({"error":2147483648,"session":"s"})", 7, L"old"},
    {"SessionAsNumber", R"({"error":1,"session":12345})", 1, L"old"},
    {"SessionAsFraction", R"({"error":1,"session":1.5})", 1, L"old"},
    {"SessionAsArray", R"({"error":1,"session":["a"]})", 1, L"old"},
    {"SessionAsObject", R"({"error":1,"session":{"a":1}})", 1, L"old"},
    // Not a reply at all: nothing is read.
    {"HtmlPage", "<html><body><h1>500</h1></body></html>", 7, L"old"},
    {"RootIsArray", R"([1,"session"])", 7, L"old"},
    {"RootIsString", R"("text")", 7, L"old"},
    {"RootIsNumber", "42", 7, L"old"},
    {"Empty", "", 7, L"old"},
    {"DeepNesting", kDeep, 7, L"old"},
    {"DeepNestingInsideAReply", "{\"error\":1,\"x\":" + kDeep + "}", 7, L"old"},
};

INSTANTIATE_TEST_SUITE_P(Rows, ParseLoginReplyTest, testing::ValuesIn(kReplyRows),
                         [](const testing::TestParamInfo<ReplyRow>& info) { return info.param.name; });

const std::wstring kBase = std::wstring(L"http://") + VELTRO_SERVICE_HOST + L":80";

TEST(ServiceUrls, CarryExactlyTheKeysTheyName) {
    const struct {
        CString url;
        std::wstring expected;
    } rows[] = {
        {LoginUrl(L"demo", L"E10ADC3949BA59ABBE56E057F20F883E"),
         kBase + L"/vlt/do/?do1=ulogin&u=demo&p=E10ADC3949BA59ABBE56E057F20F883E"},
        {LoginUrl(L"a&p=b#c d", L"D41D8CD98F00B204E9800998ECF8427E"),
         kBase + L"/vlt/do/?do1=ulogin&u=a%26p%3Db%23c%20d&p=D41D8CD98F00B204E9800998ECF8427E"},
        {LoginUrl(L"张三", L"X"), kBase + L"/vlt/do/?do1=ulogin&u=%E5%BC%A0%E4%B8%89&p=X"},
        {LoginUrl(L"Az09-._~+%/", L"X"), kBase + L"/vlt/do/?do1=ulogin&u=Az09-._~%2B%25%2F&p=X"},
        {LoginUrl(L"", L"X"), kBase + L"/vlt/do/?do1=ulogin&u=&p=X"},
        {LoginUrl(L"demo", L"AB&s=x#C D"), kBase + L"/vlt/do/?do1=ulogin&u=demo&p=AB%26s%3Dx%23C%20D"},
        {PageUrl(L"home", L""), kBase + L"/vlt/user/?do1=home&s="},
        {PageUrl(L"statmgr", L"9f3a"), kBase + L"/vlt/user/?do1=statmgr&s=9f3a"},
        {PageUrl(L"ulogout", L"s&do1=x"), kBase + L"/vlt/user/?do1=ulogout&s=s%26do1%3Dx"},
        {RegisterUrl(), kBase + L"/vlt/user/?do1=reg"},
    };
    for (const auto& row : rows) EXPECT_EQ(std::wstring(row.url.GetString()), row.expected);
}

}  // namespace
