// CHttpRequest against a real demo_service on loopback. This source is built into one
// test program per foundation build; the two differ only in the log prefix.
#include "HttpRequest.h"
#include "Helpers.h"
#include "LogRecord.h"

#include <windows.h>

#include "HttpTestSupport.h"

#include <memory>

using namespace httptest;

namespace {

#if SHARED_FOR_UPDATER
const char kLogPrefix[] = "update";
const char kUrlPrefix[] = "上报情况:";
#else
const char kLogPrefix[] = "veltro";
const char kUrlPrefix[] = "请求URL:";
#endif

class LogEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        MachineRoot();
        InitLog(kLogPrefix);
    }
};
const auto* g_logEnvironment = ::testing::AddGlobalTestEnvironment(new LogEnvironment);

class RequestTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_service = std::make_unique<DemoService>(); }
    static void TearDownTestSuite() { s_service.reset(); }
    void SetUp() override { s_service->Reset(); }

    static std::unique_ptr<DemoService> s_service;
};
std::unique_ptr<DemoService> RequestTest::s_service;

struct ReplyCase {
    const char* name;
    std::string target;
    bool ok;
    std::wstring reply;  // what reply holds afterwards; it starts as L"unchanged"
};

std::wstring Pieces(int n) {
    std::wstring body;
    for (int i = 0; i < n; ++i)
        body += std::to_wstring(i) + L":" + std::wstring(i * 1000, static_cast<wchar_t>(L'a' + i)) + L"\n";
    return body;
}

std::wstring Widen(const std::string& ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

void PrintTo(const ReplyCase& c, std::ostream* os) {
    *os << c.name;
}

const ReplyCase kReplyCases[] = {
    {"EmptyBodyIsSuccess", "/test/empty", true, L""},
    {"ChunkedPiecesWholeAndInOrder", "/test/chunked?n=6", true, Pieces(6)},
    {"Utf8BodyBecomesWideText", "/test/echo?text=%E7%99%BB%E5%BD%95%E6%88%90%E5%8A%9F", true, L"登录成功"},
    {"RedirectIsFailureAndNotFollowed", "/test/redirect", false, L"unchanged"},
    {"NotFoundIsFailure", "/test/404", false, L"unchanged"},
    {"BodyCutAfterStatusKeepsWhatArrived", "/test/cut?n=5000&sent=3000", true, Widen(Pattern(3000))},
};

class RequestReplyTest : public RequestTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(RequestReplyTest, ResultAndReply) {
    const ReplyCase& c = GetParam();
    CHttpRequest request;
    request.Init();
    std::wstring reply = L"unchanged";
    EXPECT_EQ(request.Request(s_service->WideUrl(c.target), reply), c.ok);
    EXPECT_TRUE(reply == c.reply) << "reply has " << reply.size() << " characters";
    // The ANSI form of the same request: the same outcome, the reply as WideToAnsi gives it.
    std::string ansi = "unchanged";
    EXPECT_EQ(request.RequestAnsi(s_service->WideUrl(c.target), ansi), c.ok);
    EXPECT_TRUE(ansi == WideToAnsi(c.reply)) << "reply has " << ansi.size() << " bytes";
    // Exactly one GET went out each time: a redirect is not followed.
    EXPECT_EQ(s_service->Requests(), (std::vector<std::string>{"GET " + c.target, "GET " + c.target}));
}

// Bodies of every size class, from one byte to many of libcurl's pieces and of the
// conversion's, well-formed and not: the ANSI reply is the wide reply's ANSI text exactly.
TEST(RequestSizes, AnsiReplyIsTheWideReplyInAnsiText) {
    const fs::path package = WorkDir() / "reply.bin";
    WriteFile(package, "");
    DemoService service(package);
    std::string pattern;
    for (int i = 0; pattern.size() < (3u << 20); ++i)
        pattern += i % 7 ? "登录成功,{\"error\":1} " : "\xE4\xB8";
    const size_t sizes[] = {
        1, 100, 16383, 16384, 16385, 65537, (1u << 20) - 1, 1u << 20, (1u << 20) + 2, 3u << 20};
    CHttpRequest request;
    request.Init();
    for (size_t size : sizes) {
        for (bool wellFormed : {true, false}) {
            std::string body = wellFormed ? std::string() : pattern.substr(0, size);
            if (wellFormed)
                while (body.size() < size) body += "登录成功 ";
            body.resize(size);
            WriteFile(package, body);
            std::wstring wide;
            std::string ansi;
            ASSERT_TRUE(request.Request(service.WideUrl("/vlt/apps/veltro.exe"), wide));
            ASSERT_TRUE(request.RequestAnsi(service.WideUrl("/vlt/apps/veltro.exe"), ansi));
            std::string expected = WideToAnsi(wide);
            EXPECT_EQ(ansi.size(), expected.size()) << size << (wellFormed ? " well-formed" : " ill-formed");
            EXPECT_TRUE(ansi == expected) << size << (wellFormed ? " well-formed" : " ill-formed");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Replies, RequestReplyTest, ::testing::ValuesIn(kReplyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RequestTest, UnreachablePortIsFailureEvenAfterASuccess) {
    CHttpRequest request;
    request.Init();
    std::wstring reply = L"before";
    ASSERT_TRUE(request.Request(s_service->WideUrl("/test/echo?text=first"), reply));
    ASSERT_EQ(reply, L"first");
    // The handle is reused; the status of the earlier transfer must not carry over.
    ClosedPort closed;
    EXPECT_FALSE(request.Request(closed.WideUrl("/test/empty"), reply));
    EXPECT_EQ(reply, L"first");
}

TEST_F(RequestTest, WithoutHandleLogsUrlAndSendsNothing) {
    LogWatch log(kLogPrefix);
    CHttpRequest request;  // no Init: no handle
    std::wstring reply = L"unchanged";
    std::string url = s_service->Url("/test/empty?x=1");
    EXPECT_FALSE(request.Request(Widen(url), reply));
    EXPECT_FALSE(request.Request(Widen(url), reply));
    EXPECT_EQ(reply, L"unchanged");
    EXPECT_EQ(log.MessagesOf(GetCurrentThreadId()),
              (std::vector<std::string>{kUrlPrefix + url, kUrlPrefix + url}));
    EXPECT_TRUE(s_service->Requests().empty());
}

// A peer that never lets a request end: the request gives up after the layer's time limit,
// a connection after 30 s and a reply after 60 s without a byte, and fails.
struct StallCase {
    const char* name;
    StalledPeer::Kind kind;
    int limitSeconds;
};
void PrintTo(const StallCase& c, std::ostream* os) {
    *os << c.name;
}

class RequestStallTest : public ::testing::TestWithParam<StallCase> {};

TEST_P(RequestStallTest, GivesUpAfterItsTimeLimit) {
    const StallCase& c = GetParam();
    StalledPeer peer(c.kind);
    // Left behind with the request when it does not end: the thread must not outlive them.
    auto request = std::make_shared<CHttpRequest>();
    request->Init();
    auto result = std::make_shared<bool>(true);
    auto reply = std::make_shared<std::wstring>(L"unchanged");
    std::wstring url = peer.WideUrl();
    double seconds = SecondsTaken([=] { *result = request->Request(url, *reply); },
                                  std::chrono::seconds(c.limitSeconds + 15));
    ASSERT_GE(seconds, 0) << "still waiting after " << c.limitSeconds + 15 << " s";
    EXPECT_GE(seconds, c.limitSeconds - 1);
    EXPECT_FALSE(*result);
    EXPECT_EQ(*reply, L"unchanged");
}

INSTANTIATE_TEST_SUITE_P(Stalls, RequestStallTest,
                         ::testing::Values(StallCase{"ConnectionNeverMade", StalledPeer::NeverAccepts, 30},
                                           StallCase{"NoReply", StalledPeer::AnswersNothing, 60}),
                         [](const auto& info) { return std::string(info.param.name); });

// The password digest travels as the value of the query key "p" and never reaches the log.
struct MaskCase {
    const char* name;
    std::string target;
    std::string logged;
};
void PrintTo(const MaskCase& c, std::ostream* os) {
    *os << c.name;
}

const MaskCase kMaskCases[] = {
    {"LoginCall", "/vlt/do/?do1=ulogin&u=alice&p=5f4dcc3b5aa765d61d8327deb882cf99",
     "/vlt/do/?do1=ulogin&u=alice&p=***"},
    {"FirstParameter", "/x?p=0123abcd&u=bob", "/x?p=***&u=bob"},
    {"EmptyValue", "/x?p=&u=bob", "/x?p=***&u=bob"},
    {"Repeated", "/x?p=a&u=1&p=b", "/x?p=***&u=1&p=***"},
    {"OtherKeysKept", "/x?pp=1&ap=2&u=p=3&p", "/x?pp=1&ap=2&u=p=3&p"},
    {"PathKept", "/p=1/y?q=1", "/p=1/y?q=1"},
    {"BeforeFragment", "/x?p=secret#top", "/x?p=***#top"},
    {"AfterFragment", "/vlt/do/?do1=ulogin&u=a#b&p=5f4dcc3b", "/vlt/do/?do1=ulogin&u=a#b&p=***"},
    {"InFragmentOnly", "/x#p=secret", "/x#p=***"},
};

class RequestMaskTest : public RequestTest, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(RequestMaskTest, LogShowsOnlyTheMaskedValue) {
    const MaskCase& c = GetParam();
    LogWatch log(kLogPrefix);
    CHttpRequest request;
    request.Init();
    std::wstring reply;
    request.Request(s_service->WideUrl(c.target), reply);
    EXPECT_EQ(log.MessagesOf(GetCurrentThreadId()),
              std::vector<std::string>{kUrlPrefix + s_service->Url(c.logged)});
    // The service still receives the URL as the caller built it (a fragment never travels).
    EXPECT_EQ(s_service->Requests(),
              std::vector<std::string>{"GET " + c.target.substr(0, c.target.find('#'))});
}

INSTANTIATE_TEST_SUITE_P(Secrets, RequestMaskTest, ::testing::ValuesIn(kMaskCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Non-ASCII URL text goes out as bytes of the ANSI code page, UTF-8, unescaped. CTest runs
// this under a UTF-8 locale and again under a GBK and the C locale.
TEST_F(RequestTest, NonAsciiUrlTravelsAsAnsiCodePageBytes) {
    const std::string ansi = "\xE4\xBD\xA0\xE5\xA5\xBD";
    LogWatch log(kLogPrefix);
    CHttpRequest request;
    request.Init();
    std::wstring reply = L"unchanged";
    EXPECT_TRUE(request.Request(s_service->WideUrl("/test/empty?q=") + L"你好", reply));
    EXPECT_EQ(reply, L"");
    EXPECT_EQ(s_service->Requests(), std::vector<std::string>{"GET /test/empty?q=" + ansi});
    EXPECT_EQ(log.MessagesOf(GetCurrentThreadId()),
              std::vector<std::string>{kUrlPrefix + s_service->Url("/test/empty?q=") + ansi});
}

}  // namespace
