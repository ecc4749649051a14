// The HTML dialog on the real engine, with pages from a loopback server.
#include <QImage>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "BrowserFixture.h"

extern char** environ;

namespace {

QImage Screenshot(const std::string& name) {
    std::string path = std::string(TEST_BINARY_DIR) + "/" + name + ".png";
    std::string cmd = "import -window root png:" + path;
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return QImage(QString::fromStdString(path));
}

bool IsWhite(QRgb c) {
    return qRed(c) > 245 && qGreen(c) > 245 && qBlue(c) > 245;
}

}  // namespace

TEST_F(BrowserTest, ThePlaceholderResourceDecodesToItsTextOnWhite) {
    // The resource holds the page's own bytes: "请先" in GB2312, as its charset declares.
    HRSRC res = FindResourceW(nullptr, MAKEINTRESOURCEW(IDR_PLACEHOLDER), RT_HTML);
    ASSERT_NE(res, nullptr);
    std::string bytes(static_cast<const char*>(LockResource(LoadResource(nullptr, res))),
                      SizeofResource(nullptr, res));
    EXPECT_NE(bytes.find("\xC7\xEB\xCF\xC8"), std::string::npos);
    Open();
    EXPECT_EQ(ScriptText(*m_dlg, L"bodyText"), L"请先登录Veltro系统，如有登录过，请点击左侧菜单刷新。");
    CString url;
    m_dlg->GetCurrentUrl(url);
    EXPECT_EQ(std::wstring(url), L"res://platform-browser-test/153");
    RECT r;
    m_dlg->GetWindowRect(&r);
    ASSERT_EQ(r.right - r.left, 316 * 6 / 4);
    // The text sits centred at the bottom of the first row (45 % of the height) on white.
    QImage shot;
    int dark = 0;
    PumpUntil(
        [&] {
            shot = Screenshot("placeholder");
            dark = 0;
            int rowBottom = int(r.top + (r.bottom - r.top) * 45 / 100);
            for (int y = int(r.top); y < rowBottom; ++y)
                for (int x = int(r.left); x < r.right; ++x) dark += qGray(shot.pixel(x, y)) < 128;
            return dark > 50 && IsWhite(shot.pixel(int(r.left) + 3, int(r.top) + 3));
        },
        5000);
    EXPECT_GT(dark, 50) << "no text drawn in the first row";
    for (POINT p : {POINT{r.left + 3, r.top + 3}, POINT{r.right - 4, r.bottom - 4},
                    POINT{r.left + 3, r.bottom - 4}, POINT{(r.left + r.right) / 2, r.top + 10}})
        EXPECT_TRUE(IsWhite(shot.pixel(int(p.x), int(p.y)))) << p.x << "," << p.y;
}

TEST_F(BrowserTest, ACallBeforeAnyDocumentFails) {
    m_dlg = std::make_unique<TestBrowserDlg>(IDR_PLACEHOLDER, &m_owner);
    ASSERT_TRUE(m_dlg->Create(IDD_BROWSER, &m_owner));
    CComPtr<IHTMLDocument2> doc;
    EXPECT_EQ(m_dlg->GetDHtmlDocument(&doc), E_NOINTERFACE);
    EXPECT_EQ(doc.p, nullptr);
    ScriptCall c = CallScript(*m_dlg, L"bodyText");
    EXPECT_TRUE(FAILED(c.lookup));
    EXPECT_EQ(c.error, L"Cannot GetScript");
    // The first event is the placeholder's own before-navigate, inside the creation.
    ASSERT_FALSE(m_dlg->m_events.empty());
    EXPECT_EQ(m_dlg->m_events[0].kind, "before");
}

// Threads of the toolkit and of the stand-in read the environment at any time; a variable
// added to it makes the C library move the whole list and free the old one under them. The
// engine's start, and its first page, add none (this test's own process: no page before it).
TEST_F(BrowserTest, StartingTheEngineAddsNothingToTheEnvironment) {
    auto variables = [] {
        std::vector<std::string> names;
        for (char** e = environ; *e; ++e) names.emplace_back(*e, std::strcspn(*e, "="));
        std::sort(names.begin(), names.end());
        return names;
    };
    std::vector<std::string> before = variables();  // the application runs, the engine does not
    Open();
    ScriptText(*m_dlg, L"bodyText");  // the page's process has started and answered
    std::vector<std::string> added, after = variables();
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
    EXPECT_EQ(added, std::vector<std::string>{});
}

// ---- Events ----

const wchar_t kPlaceholder[] = L"res://platform-browser-test/153";

struct Scenario {
    const char* name;
    // Starts the navigations; returns the events expected once the last document completed.
    std::function<std::vector<Event>(BrowserTest&, TestBrowserDlg&, WebServer&)> run;
};

void PrintTo(const Scenario& s, std::ostream* os) {
    *os << s.name;
}

class BrowserEvents : public BrowserTest, public ::testing::WithParamInterface<Scenario> {
public:
    void Run() {
        Open();
        std::vector<Event> want = GetParam().run(*this, *m_dlg, m_server);
        int completes = 0;
        for (const Event& e : want) completes += e.kind == "complete";  // frames' are not counted
        ASSERT_TRUE(PumpUntil([&] { return m_dlg->Completed() >= completes; }, 15000))
            << ::testing::PrintToString(m_dlg->m_events);
        PumpFor(500);  // nothing more may follow
        EXPECT_EQ(m_dlg->m_events, want);
    }
};

TEST_P(BrowserEvents, ArriveInThePlatformsOrder) {
    Run();
}

const Scenario kScenarios[] = {
    {"OneNavigation",
     [](BrowserTest&, TestBrowserDlg& d, WebServer& s) {
         d.Navigate(s.Url("/page").c_str());
         return std::vector<Event>{
             {"before", s.Url("/page")}, {"navigate", s.Url("/page")}, {"complete", s.Url("/page")}};
     }},
    {"TwoQuickNavigationsCompleteOnce",
     [](BrowserTest&, TestBrowserDlg& d, WebServer& s) {
         d.Navigate(s.Url("/slow").c_str());
         // The first load is under way on the server when the second replaces it.
         EXPECT_TRUE(PumpUntil([&] { return s.Hits("/slow") > 0; }));
         d.Navigate(s.Url("/page").c_str());
         return std::vector<Event>{{"before", s.Url("/slow")},
                                   {"before", s.Url("/page")},
                                   {"navigate", s.Url("/page")},
                                   {"complete", s.Url("/page")}};
     }},
    {"AClosedPortStillCompletes",
     [](BrowserTest&, TestBrowserDlg& d, WebServer&) {
         std::string u = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
         std::wstring url(u.begin(), u.end());
         d.Navigate(url.c_str());
         return std::vector<Event>{{"before", url}, {"navigate", url}, {"complete", url}};
     }},
    {"AFrameAddsItsOwnEvents",
     [](BrowserTest&, TestBrowserDlg& d, WebServer& s) {
         d.Navigate(s.Url("/frames").c_str());
         return std::vector<Event>{{"before", s.Url("/frames")},       {"before-frame", s.Url("/page")},
                                   {"navigate-frame", s.Url("/page")}, {"complete-frame", s.Url("/page")},
                                   {"navigate", s.Url("/frames")},     {"complete", s.Url("/frames")}};
     }},
    // The page keeps the document it had, and its completion is told again.
    {"NoContentCompletesTheDocumentShown",
     [](BrowserTest&, TestBrowserDlg& d, WebServer& s) {
         d.Navigate(s.Url("/nocontent").c_str());
         return std::vector<Event>{{"before", s.Url("/nocontent")}, {"complete", kPlaceholder}};
     }},
    {"ADownloadCompletesTheDocumentShown",
     [](BrowserTest&, TestBrowserDlg& d, WebServer& s) {
         d.Navigate(s.Url("/download").c_str());
         return std::vector<Event>{{"before", s.Url("/download")}, {"complete", kPlaceholder}};
     }},
    {"APageThatStopsItselfCompletes",
     [](BrowserTest&, TestBrowserDlg& d, WebServer& s) {
         d.Navigate(s.Url("/stops").c_str());
         return std::vector<Event>{
             {"before", s.Url("/stops")}, {"navigate", s.Url("/stops")}, {"complete", s.Url("/stops")}};
     }},
    {"AHiddenViewCompletes",
     [](BrowserTest&, TestBrowserDlg& d, WebServer& s) {
         d.ShowWindow(SW_HIDE);
         d.Navigate(s.Url("/page").c_str());
         return std::vector<Event>{
             {"before", s.Url("/page")}, {"navigate", s.Url("/page")}, {"complete", s.Url("/page")}};
     }},
};

INSTANTIATE_TEST_SUITE_P(Scenarios, BrowserEvents, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& i) {
                             return std::string(i.param.name);
                         });

// ---- Script calls ----

TEST_F(BrowserTest, ScriptCallsGiveArgumentsInOrderAndConvertResults) {
    Open();
    NavigateAndWait(m_server.Url("/page"));
    ScriptCall joined = CallScript(*m_dlg, L"join", {L"first", L"second", L"third"});
    ASSERT_EQ(joined.invoke, S_OK) << std::string(joined.error.begin(), joined.error.end());
    ASSERT_EQ(joined.result.vt, VT_BSTR);
    EXPECT_EQ(std::wstring(joined.result.bstrVal), L"first|second|third");

    struct Row {
        const wchar_t* name;
        VARTYPE vt;
        double value;
    };
    const Row rows[] = {
        {L"count", VT_I4, 42}, {L"half", VT_R8, 2.5}, {L"yes", VT_BOOL, -1}, {L"nothing", VT_EMPTY, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.name, r.name + wcslen(r.name)));
        ScriptCall c = CallScript(*m_dlg, r.name);
        ASSERT_EQ(c.invoke, S_OK);
        EXPECT_EQ(c.result.vt, r.vt);
        if (r.vt == VT_I4) EXPECT_EQ(c.result.lVal, LONG(r.value));
        if (r.vt == VT_R8) EXPECT_EQ(c.result.dblVal, r.value);
        if (r.vt == VT_BOOL) EXPECT_EQ(c.result.boolVal, VARIANT_TRUE);
    }
}

TEST_F(BrowserTest, EveryKindOfScriptResultConvertsOneWay) {
    Open();
    NavigateAndWait(m_server.Url("/page"));
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        const wchar_t* name;
        HRESULT invoke;
        VARTYPE vt;
        double number;
        const wchar_t* text;
    };
    // Answers that look like the call's own wrapping (an object or an array with its fields)
    // are the page's values all the same.
    const Row rows[] = {
        {L"big", S_OK, VT_R8, 3e9, nullptr},
        {L"negative", S_OK, VT_I4, -7, nullptr},
        {L"empty", S_OK, VT_BSTR, 0, L""},
        {L"text", S_OK, VT_BSTR, 0, L"请先 [\"x\"]"},
        {L"nul", S_OK, VT_NULL, 0, nullptr},
        {L"inf", S_OK, VT_R8, inf, nullptr},
        {L"ninf", S_OK, VT_R8, -inf, nullptr},
        {L"nan", S_OK, VT_R8, std::nan(""), nullptr},
        {L"obj", DISP_E_TYPEMISMATCH, VT_EMPTY, 0, nullptr},
        {L"list", DISP_E_TYPEMISMATCH, VT_EMPTY, 0, nullptr},
        {L"fn", DISP_E_TYPEMISMATCH, VT_EMPTY, 0, nullptr},
        {L"huge", DISP_E_TYPEMISMATCH, VT_EMPTY, 0, nullptr},
        {L"sym", DISP_E_TYPEMISMATCH, VT_EMPTY, 0, nullptr},
        {L"notAFunction", DISP_E_MEMBERNOTFOUND, VT_EMPTY, 0, nullptr},
        {L"throwsText", DISP_E_EXCEPTION, VT_EMPTY, 0, L"plain text"},
        {L"throwsNothing", DISP_E_EXCEPTION, VT_EMPTY, 0, L"undefined"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.name, r.name + wcslen(r.name)));
        ScriptCall c = CallScript(*m_dlg, r.name);
        ASSERT_EQ(c.lookup, S_OK);
        EXPECT_EQ(c.invoke, r.invoke) << std::hex << c.invoke;
        if (r.invoke == DISP_E_EXCEPTION) EXPECT_EQ(c.exceptionText, r.text);
        if (r.invoke != S_OK) continue;
        EXPECT_EQ(c.result.vt, r.vt);
        if (r.vt == VT_I4) EXPECT_EQ(c.result.lVal, LONG(r.number));
        if (r.vt == VT_R8 && std::isnan(r.number))
            EXPECT_TRUE(std::isnan(c.result.dblVal)) << c.result.dblVal;
        if (r.vt == VT_R8 && !std::isnan(r.number)) EXPECT_EQ(c.result.dblVal, r.number);
        if (r.vt == VT_BSTR) EXPECT_EQ(std::wstring(c.result.bstrVal), r.text);
    }
}

TEST_F(BrowserTest, AnUnknownNameAndAThrowFailWithTheSystemsTexts) {
    Open();
    NavigateAndWait(m_server.Url("/page"));
    ScriptCall unknown = CallScript(*m_dlg, L"NoSuchFunction");
    EXPECT_EQ(unknown.lookup, DISP_E_UNKNOWNNAME);
    EXPECT_EQ(unknown.error, L"Unknown name.\r\n");
    ScriptCall thrown = CallScript(*m_dlg, L"fails");
    EXPECT_EQ(thrown.lookup, S_OK);
    EXPECT_EQ(thrown.invoke, DISP_E_EXCEPTION);
    EXPECT_EQ(thrown.error, L"Exception occurred.\r\n");
    EXPECT_EQ(thrown.exceptionText, L"broken on purpose");
}

// Each call runs its function once, the first in a document as every later one, in a page that
// refuses new properties too, and each new document starts from its own state.
TEST_F(BrowserTest, EveryCallRunsItsFunctionOnceInEachDocument) {
    Open();
    struct Step {
        const char* path;
        std::vector<LONG> ticks;
    };
    const Step steps[] = {{"/page", {1, 2, 3}}, {"/locked", {1, 2, 3}}, {"/page", {1, 2}}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.path);
        NavigateAndWait(m_server.Url(step.path));
        for (LONG want : step.ticks) {
            ScriptCall c = CallScript(*m_dlg, L"tick");
            ASSERT_EQ(c.invoke, S_OK) << std::hex << c.invoke;
            ASSERT_EQ(c.result.vt, VT_I4);
            EXPECT_EQ(c.result.lVal, want);
        }
    }
    ScriptCall joined = CallScript(*m_dlg, L"join", {L"a", L"b", L"c"});
    ASSERT_EQ(joined.invoke, S_OK);
    ASSERT_EQ(joined.result.vt, VT_BSTR);
    EXPECT_EQ(std::wstring(joined.result.bstrVal), L"a|b|c");
}

TEST_F(BrowserTest, ACallWaitsWithoutRunningTheProgramsPostedMessages) {
    Open();
    NavigateAndWait(m_server.Url("/page"));
    m_owner.PostMessage(WM_APP, 0, 0);
    ScriptCall c = CallScript(*m_dlg, L"count");
    EXPECT_EQ(c.invoke, S_OK);
    EXPECT_FALSE(m_owner.m_gotPosted) << "the call ran a posted message while it waited";
    EXPECT_TRUE(PumpUntil([&] { return m_owner.m_gotPosted; }, 3000)) << "the held message was lost";
}

TEST_F(BrowserTest, ADialogThatGoesInsideItsOwnEventLeavesObjectsThatFailSafely) {
    Open();
    m_dlg->m_destroyOnComplete = true;
    m_dlg->Navigate(m_server.Url("/page").c_str());
    ASSERT_TRUE(PumpUntil([&] { return !m_dlg->m_hWnd; }));
    PumpFor(500);  // the engine's own events of that load run out
    CComPtr<IHTMLDocument2> doc;
    ASSERT_EQ(m_dlg->GetDHtmlDocument(&doc), S_OK) << "the last document stays with the object";
    CComPtr<IDispatch> script;
    EXPECT_EQ(doc->get_Script(&script), E_FAIL);
    EXPECT_EQ(m_dlg->m_pBrowserApp->put_Silent(VARIANT_FALSE), E_FAIL);
}

// ---- Silent mode ----

TEST_F(BrowserTest, SilentModeShowsNoAlert) {
    Open(true);
    size_t windowsBefore = VisibleWindowsOfThisProcess().size();
    NavigateAndWait(m_server.Url("/alert"));
    EXPECT_TRUE(PumpUntil([&] { return ScriptText(*m_dlg, L"alertState") == L"returned"; }, 5000));
    PumpFor(500);
    EXPECT_EQ(VisibleWindowsOfThisProcess().size(), windowsBefore);
}

TEST_F(BrowserTest, WithoutSilentModeAnAlertAppears) {
    Open(false);
    std::vector<unsigned long> before = VisibleWindowsOfThisProcess();
    // The alert runs a modal loop inside the page's event: a helper watches the X server for
    // the new window and answers it, as a user would.
    std::atomic<bool> seen{false}, done{false};
    std::thread watcher([&] {
        for (int i = 0; i < 300 && !seen; ++i) {
            std::vector<unsigned long> now = VisibleWindowsOfThisProcess();
            for (unsigned long w : now)
                if (std::find(before.begin(), before.end(), w) == before.end()) {
                    seen = true;
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                    std::system(("xdotool key --window " + std::to_string(w) + " Return").c_str());
                    break;
                }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        done = true;
    });
    m_dlg->Navigate(m_server.Url("/alert").c_str());
    PumpUntil([&] { return done.load(); }, 20000);
    watcher.join();
    EXPECT_TRUE(seen) << "no window appeared for the alert";
    EXPECT_TRUE(PumpUntil([&] { return ScriptText(*m_dlg, L"alertState") == L"returned"; }, 5000));
}

// ---- Input ----

TEST_F(BrowserTest, TypingReachesThePageOnlyWhileTheOwnerIsEnabled) {
    Open();
    NavigateAndWait(m_server.Url("/page"));
    std::wstring centre = ScriptText(*m_dlg, L"fieldCentre");
    int fx = 0, fy = 0;
    ASSERT_EQ(swscanf(centre.c_str(), L"%d,%d", &fx, &fy), 2);
    RECT r;
    m_dlg->GetWindowRect(&r);
    std::string at = std::to_string(r.left + fx) + " " + std::to_string(r.top + fy);
    // The first click makes the window the active one; the second puts the caret in the field.
    Xdo("mousemove " + at + " click 1");
    PumpFor(500);
    Xdo("click 1");
    PumpFor(300);
    Xdo("type abc");
    EXPECT_TRUE(PumpUntil([&] { return ScriptText(*m_dlg, L"fieldValue") == L"abc"; }, 5000))
        << std::string(centre.begin(), centre.end());

    m_owner.EnableWindow(FALSE);
    Xdo("mousemove " + at + " click 1");
    Xdo("type xyz");
    PumpFor(800);
    EXPECT_EQ(ScriptText(*m_dlg, L"fieldValue"), L"abc")
        << "the page took input while its owner was disabled";

    m_owner.EnableWindow(TRUE);
    Xdo("mousemove " + at + " click 1");
    PumpFor(300);
    Xdo("key End type d");
    EXPECT_TRUE(PumpUntil([&] { return ScriptText(*m_dlg, L"fieldValue") == L"abcd"; }, 5000));
}
