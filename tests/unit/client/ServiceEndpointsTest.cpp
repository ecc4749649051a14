// The password digest, the login reply reader and the service's URLs.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "BuildSettings.h"
#include "JsoncppLoginReply.h"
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

std::string Nested(int depth) {
    return "{\"error\":1,\"x\":" + std::string(depth, '[') + std::string(depth, ']') + ",\"session\":\"n\"}";
}

// Replies where a reader that skips what it does not keep could part from the document
// reader: numbers at their edges, escapes, comments where separators go, duplicates, names
// and nesting at the limit.
const std::vector<std::string> kTrickyReplies = {
    R"({"":1,})",
    R"({"error":1,"":2,})",
    R"({"error":1,})",
    R"({"error":1 /*c*/ 5 "session":"s"})",
    R"({"error":1 /*c*/ "session":"s"})",
    "{\"error\":1 //c\n,\"session\":\"s\"}",
    "{\"error\":1 //c\r\n}",
    R"({/*c*/"error":1/*d*/:2})",
    R"({"error"/*c*/:1})",
    R"({"error":1}/*)",
    R"({"error":1}}})",
    R"(/*/{"error":1})",
    R"(/**/{"error":1})",
    R"(/* open {"error":1})",
    R"(/x{"error":1})",
    R"({"error":1,"session":"s"//)",
    R"({"error":-})",
    R"({"error":-.5})",
    R"({"error":.5})",
    R"({"error":1.})",
    R"({"error":1.e1})",
    R"({"error":1e})",
    R"({"error":1e+})",
    R"({"error":1E-1})",
    R"({"error":1e999})",
    R"({"error":-1e999})",
    R"({"error":1e-999})",
    R"({"error":01})",
    R"({"error":-0})",
    R"({"error":--1})",
    R"({"error":1-1})",
    R"({"error":2147483647})",
    R"({"error":4294967295})",
    R"({"error":-2147483649})",
    R"({"error":9223372036854775807})",
    R"({"error":-9223372036854775808})",
    R"({"error":18446744073709551615})",
    R"({"error":18446744073709551616})",
    R"({"error":1,"x":18446744073709551616})",
    "{\"error\":1,\"x\":" + std::string(400, '9') + "}",
    "{\"error\":1,\"x\":1." + std::string(400, '9') + "e}",
    R"({"error":1,"x":[1.5e3,-0.0,1e,2]})",
    R"({"error":1,"error":0})",
    R"({"error":0,"error":1,"session":"a","session":"b"})",
    R"({"session":"a","error":1,"session":5})",
    R"({"session":5,"error":1,"session":"a"})",
    R"({"x":{"error":5,"session":"in"},"error":1})",
    R"({"error":1,"session":"\u0041\u00e9\u4F1A"})",
    R"({"error":1,"session":"\uD83D\uDE00"})",
    R"({"error":1,"session":"\uD800\u0041"})",
    R"({"error":1,"session":"\uDC00"})",
    R"({"error":1,"session":"\uD800"})",
    R"({"error":1,"session":"\uD800\n12345"})",
    R"({"error":1,"session":"\uD800\x"})",
    R"({"error":1,"session":"a\qb"})",
    R"({"error":1,"session":"\u12G4"})",
    R"({"error":1,"session":"\u12"})",
    R"({"error":1,"session":"a\u0000b"})",
    R"({"error":1,"session":"\"\\\/\b\f\n\r\t"})",
    R"({"error":1,"session":"\)",
    R"({"error":1,"session":"a\"})",
    R"({"error":1,"x":"\q","session":"s"})",
    R"({"error":1,"x\q":2,"session":"s"})",
    R"({"err\u006Fr":1,"ses\u0073ion":"e"})",
    R"({"error\u0000":1,"session":"s"})",
    R"({"\u0000":1,})",
    std::string("{\"error\":1,\"session\":\"a\0b\"}", 26),
    std::string("{\"error\":1\0}", 12),
    std::string("\0{\"error\":1}", 12),
    "{\"error\":1,\"session\":\"\t\x01\x7f\xff\"}",
    "{\"error\":1,\"\xE4\xBC\x9A\":\"\xE4\xBC\x9A\",\"session\":\"\xE4\"}",
    R"({"error":tru})",
    R"({"error":nul,"session":"s"})",
    R"({"error":truex})",
    R"({"error":true,"session":null})",
    R"({"error":1,"x":[ /*c*/ ]})",
    R"({"error":1,"x":[1,]})",
    R"({"error":1,"x":[,1]})",
    R"({"error":1,"x":[]})",
    R"({"error":1,"x":[ ] ,"session":"a"})",
    R"({"error":1,"x":[1 /*c*/ , 2 //d
]})",
    R"({"error":1,"x":{}})",
    R"({"error":1,"x":{ /*c*/ }})",
    R"({"error":1,"x":{,}})",
    R"({"error"1})",
    R"({"error":})",
    R"({error:1})",
    R"({'error':1})",
    "{\f\"error\":1}",
    "{\v\"error\":1}",
    " \t\r\n{\"error\":1} ",
    "",
    " ",
    "//only a comment",
    "[]",
    "null",
    Nested(998),
    Nested(999),
    Nested(1000),
    "[" + Nested(997) + "]",
    "[" + Nested(998) + "]",
};

void ExpectSameAsJsoncpp(const std::string& body) {
    LoginReply ours, theirs;
    ours.error = theirs.error = 7;
    ours.session = theirs.session = L"old";
    ParseLoginReply(body, ours);
    ReadLoginReplyWithJsoncpp(body, theirs);
    ASSERT_EQ(ours.error, theirs.error) << body.substr(0, 200);
    ASSERT_STREQ(ours.session, theirs.session) << body.substr(0, 200);
}

TEST(ParseLoginReplyAgainstJsoncpp, TrickyRepliesReadTheSame) {
    for (const std::string& body : kTrickyReplies) ExpectSameAsJsoncpp(body);
}

// The table's replies and the rows above, cut, spliced and sprinkled with the bytes that
// matter to a JSON reader, so that the two readers meet many more malformed texts.
TEST(ParseLoginReplyAgainstJsoncpp, MutatedRepliesReadTheSame) {
    std::vector<std::string> seeds = kTrickyReplies;
    for (const ReplyRow& row : kReplyRows)
        if (row.body.size() < 4096) seeds.push_back(row.body);
    static const char kBytes[] = "{}[]\",:\\/*-+.0123456789eEu tfnrlsaxD\n\r\t\0\xE4";
    std::mt19937 random(20270102);
    auto below = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    for (int round = 0; round < 30000; ++round) {
        std::string body = seeds[below(seeds.size())];
        if (body.size() > 4096) body.resize(4096);
        for (size_t edits = 1 + below(4); edits-- > 0;) {
            size_t at = body.empty() ? 0 : below(body.size() + 1);
            switch (below(4)) {
                case 0:
                    body.insert(at, 1, kBytes[below(sizeof kBytes - 1)]);
                    break;
                case 1:
                    if (at < body.size()) body.erase(at, 1 + below(3));
                    break;
                case 2:
                    if (at < body.size()) body[at] = kBytes[below(sizeof kBytes - 1)];
                    break;
                default: {
                    const std::string& other = seeds[below(seeds.size())];
                    if (other.empty() || other.size() > 4096) break;
                    size_t from = below(other.size());
                    body.insert(at, other, from, 1 + below(other.size() - from));
                }
            }
        }
        ExpectSameAsJsoncpp(body);
        if (testing::Test::HasFatalFailure()) return;
    }
}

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
