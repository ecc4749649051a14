#include "BrowserFixture.h"

#include "user/UserInternal.h"

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

CWinApp theTestApp;

bool PumpUntil(const std::function<bool()>& done, int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        MSG m;
        PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE);
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

void PumpFor(int ms) {
    PumpUntil([] { return false; }, ms);
}

std::ostream& operator<<(std::ostream& os, const Event& e) {
    std::string url;
    for (wchar_t c : e.url) url += char(c);
    return os << e.kind << " " << url;
}

BEGIN_MESSAGE_MAP(OwnerDlg, CDialog)
    ON_MESSAGE(WM_APP, &OwnerDlg::OnPosted)
END_MESSAGE_MAP()

LRESULT OwnerDlg::OnPosted(WPARAM, LPARAM) {
    m_gotPosted = true;
    return 0;
}

BEGIN_MESSAGE_MAP(TestBrowserDlg, CDHtmlDialog)
END_MESSAGE_MAP()

BEGIN_DHTML_EVENT_MAP(TestBrowserDlg)
END_DHTML_EVENT_MAP()

int TestBrowserDlg::Completed() const {
    int n = 0;
    for (const Event& e : m_events) n += e.kind == "complete";
    return n;
}

BOOL TestBrowserDlg::OnInitDialog() {
    CDHtmlDialog::OnInitDialog();
    if (m_silent) m_pBrowserApp->put_Silent(VARIANT_TRUE);
    return TRUE;
}

void TestBrowserDlg::OnBeforeNavigate(LPDISPATCH pDisp, LPCTSTR szUrl) {
    m_events.push_back({pDisp == m_pBrowserApp.p ? "before" : "before-frame", szUrl});
    CDHtmlDialog::OnBeforeNavigate(pDisp, szUrl);
}

void TestBrowserDlg::OnNavigateComplete(LPDISPATCH pDisp, LPCTSTR szUrl) {
    m_events.push_back({pDisp == m_pBrowserApp.p ? "navigate" : "navigate-frame", szUrl});
    CDHtmlDialog::OnNavigateComplete(pDisp, szUrl);
}

void TestBrowserDlg::OnDocumentComplete(LPDISPATCH pDisp, LPCTSTR szUrl) {
    m_events.push_back({pDisp == m_pBrowserApp.p ? "complete" : "complete-frame", szUrl});
    CDHtmlDialog::OnDocumentComplete(pDisp, szUrl);
    if (m_destroyOnComplete && pDisp == m_pBrowserApp.p) DestroyWindow();
}

// The test program ends the application object before its libraries end, as a program of the
// framework does when its application returns: the page engine stops with it.
namespace {
class EndTheApplication : public ::testing::Environment {
public:
    void TearDown() override { standin::user::EndUserInterface(); }
};
const auto* g_endTheApplication = ::testing::AddGlobalTestEnvironment(new EndTheApplication);
}  // namespace

namespace {
std::wstring SystemText(HRESULT hr) {
    LPWSTR text = nullptr;
    if (!FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, DWORD(hr),
                        MAKELANGID(LANG_NEUTRAL, SUBLANG_SYS_DEFAULT), reinterpret_cast<LPWSTR>(&text), 0,
                        nullptr))
        return L"FormatMessage Netive Error";
    std::wstring s = text;
    LocalFree(text);
    return s;
}
}  // namespace

ScriptCall CallScript(CDHtmlDialog& dlg, const std::wstring& name, const std::vector<std::wstring>& args) {
    ScriptCall c;
    CComPtr<IHTMLDocument2> doc;
    HRESULT hr = dlg.GetDHtmlDocument(&doc);
    CComPtr<IDispatch> script;
    if (SUCCEEDED(hr)) hr = doc->get_Script(&script);
    if (FAILED(hr)) {
        c.lookup = hr;
        c.error = L"Cannot GetScript";
        return c;
    }
    CComBSTR member(name.c_str());
    DISPID id = 0;
    c.lookup = script->GetIDsOfNames(IID_NULL, &member, 1, LOCALE_SYSTEM_DEFAULT, &id);
    if (FAILED(c.lookup)) {
        c.error = SystemText(c.lookup);
        return c;
    }
    std::vector<VARIANT> argv(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        VariantInit(&argv[i]);
        argv[i].vt = VT_BSTR;
        argv[i].bstrVal = SysAllocString(args[args.size() - 1 - i].c_str());
    }
    DISPPARAMS params{};
    params.rgvarg = argv.empty() ? nullptr : argv.data();
    params.cArgs = UINT(argv.size());
    EXCEPINFO excep{};
    UINT argErr = UINT(-1);
    c.invoke = script->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &c.result, &excep, &argErr);
    for (VARIANT& v : argv) VariantClear(&v);
    if (FAILED(c.invoke)) c.error = SystemText(c.invoke);
    if (excep.bstrDescription) c.exceptionText = excep.bstrDescription;
    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrHelpFile);
    return c;
}

std::wstring ScriptText(CDHtmlDialog& dlg, const std::wstring& name) {
    ScriptCall c = CallScript(dlg, name);
    if (FAILED(c.invoke) || c.result.vt != VT_BSTR) return L"<error>";
    return c.result.bstrVal;
}

// ---- Server ----

struct WebServer::Impl {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    mutable std::mutex lock;
    std::map<std::string, int> hits;
};

namespace {
const char kScriptPage[] = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>script page</title>
<script>
function join(a, b, c) { return a + "|" + b + "|" + c; }
function count() { return 42; }
function half() { return 2.5; }
function yes() { return true; }
function nothing() {}
function fails() { throw new Error("broken on purpose"); }
function big() { return 3000000000; }
function negative() { return -7; }
function empty() { return ""; }
function text() { return "请先 [\"x\"]"; }
function nul() { return null; }
function inf() { return Infinity; }
function ninf() { return -Infinity; }
function nan() { return NaN; }
function obj() { return {k: "ok", t: "string", v: "disguised"}; }
function list() { return ["ok", "number", 1]; }
function fn() { return count; }
function huge() { return 10n; }
function sym() { return Symbol("s"); }
function throwsText() { throw "plain text"; }
function throwsNothing() { throw undefined; }
var notAFunction = 5;
var ticks = 0;
function tick() { return ++ticks; }
function fieldValue() { return document.getElementById("field").value; }
function fieldCentre() {
  var r = document.getElementById("field").getBoundingClientRect();
  return Math.round(r.left + r.width / 2) + "," + Math.round(r.top + r.height / 2);
}
</script></head>
<body style="margin:0;background:#fff">
<input id="field" style="position:absolute;left:40px;top:40px;width:200px;height:30px;font-size:20px">
</body></html>)";

// A page that lets no script add a property the usual way.
const char kLockedPage[] = R"(<!doctype html>
<html><head><meta charset="utf-8"><script>
Object.defineProperty = function () { throw new Error("locked"); };
var ticks = 0;
function tick() { return ++ticks; }
</script></head><body>locked</body></html>)";

const char kFramePage[] = R"(<!doctype html>
<html><head><meta charset="utf-8"></head><body>outer
<iframe src="/page" width="200" height="100"></iframe></body></html>)";

const char kAlertPage[] = R"(<!doctype html>
<html><head><meta charset="utf-8"><script>
var alerted = "no";
function alertState() { return alerted; }
window.onload = function () { alert("a page speaks"); alerted = "returned"; };
</script></head><body>alert</body></html>)";
}  // namespace

WebServer::WebServer() : m(new Impl) {
    auto count = [this](const httplib::Request& req) {
        std::lock_guard<std::mutex> g(m->lock);
        ++m->hits[req.path];
    };
    m->server.Get("/page", [count](const httplib::Request& req, httplib::Response& res) {
        count(req);
        res.set_content(kScriptPage, "text/html; charset=utf-8");
    });
    m->server.Get("/locked", [count](const httplib::Request& req, httplib::Response& res) {
        count(req);
        res.set_content(kLockedPage, "text/html; charset=utf-8");
    });
    m->server.Get("/frames", [count](const httplib::Request& req, httplib::Response& res) {
        count(req);
        res.set_content(kFramePage, "text/html; charset=utf-8");
    });
    m->server.Get("/alert", [count](const httplib::Request& req, httplib::Response& res) {
        count(req);
        res.set_content(kAlertPage, "text/html; charset=utf-8");
    });
    // A page that keeps its visitor waiting, so another navigation can overtake it.
    m->server.Get("/slow", [count](const httplib::Request& req, httplib::Response& res) {
        count(req);
        std::this_thread::sleep_for(std::chrono::seconds(3));
        res.set_content("<html><body>slow</body></html>", "text/html");
    });
    // Loads that end before a whole document: no content, a download, a page that stops itself
    // while its picture is still on the way.
    m->server.Get("/nocontent", [count](const httplib::Request& req, httplib::Response& res) {
        count(req);
        res.status = 204;
    });
    m->server.Get("/download", [count](const httplib::Request& req, httplib::Response& res) {
        count(req);
        res.set_header("Content-Disposition", "attachment; filename=\"data.bin\"");
        res.set_content("data", "application/octet-stream");
    });
    m->server.Get("/stops", [count](const httplib::Request& req, httplib::Response& res) {
        count(req);
        res.set_content(
            "<html><body>stops<img src=\"/slowpicture\"><script>window.stop()</script></body></html>",
            "text/html");
    });
    m->server.Get("/slowpicture", [count](const httplib::Request& req, httplib::Response& res) {
        count(req);
        std::this_thread::sleep_for(std::chrono::seconds(2));
        res.set_content("GIF89a", "image/gif");
    });
    // One request per connection: the engine keeps idle connections open, and a server that
    // waits for them would take seconds to stop.
    m->server.set_keep_alive_max_count(1);
    m->port = m->server.bind_to_any_port("127.0.0.1");
    m->thread = std::thread([this] { m->server.listen_after_bind(); });
}

WebServer::~WebServer() {
    m->server.stop();
    m->thread.join();
}

std::wstring WebServer::Url(const std::string& path) const {
    std::string u = "http://127.0.0.1:" + std::to_string(m->port) + path;
    return std::wstring(u.begin(), u.end());
}

int WebServer::Hits(const std::string& path) const {
    std::lock_guard<std::mutex> g(m->lock);
    auto it = m->hits.find(path);
    return it == m->hits.end() ? 0 : it->second;
}

int WebServer::Port() const {
    return m->port;
}

int ClosedPort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    close(s);
    return ntohs(a.sin_port);
}

// ---- Fixture ----

void BrowserTest::SetUp() {
    ASSERT_TRUE(m_owner.Create(IDD_OWNER));
    m_owner.SetWindowPos(nullptr, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    m_owner.ShowWindow(SW_SHOW);
}

void BrowserTest::TearDown() {
    if (m_dlg && m_dlg->m_hWnd) m_dlg->DestroyWindow();
    m_dlg.reset();
    if (m_owner.m_hWnd) m_owner.DestroyWindow();
}

void BrowserTest::Open(bool silent) {
    m_dlg = std::make_unique<TestBrowserDlg>(IDR_PLACEHOLDER, &m_owner);
    m_dlg->m_silent = silent;
    ASSERT_TRUE(m_dlg->Create(IDD_BROWSER, &m_owner));
    m_dlg->SetWindowPos(nullptr, 10, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    ASSERT_TRUE(PumpUntil([&] { return m_dlg->Completed() > 0; })) << "the placeholder never completed";
    m_dlg->m_events.clear();
}

void BrowserTest::NavigateAndWait(const std::wstring& url) {
    int before = m_dlg->Completed();
    m_dlg->Navigate(url.c_str());
    ASSERT_TRUE(PumpUntil([&] { return m_dlg->Completed() > before; }));
}

void Xdo(const std::string& args) {
    std::string cmd = "xdotool " + args;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

std::vector<unsigned long> VisibleWindowsOfThisProcess() {
    std::string cmd = "xdotool search --onlyvisible --pid " + std::to_string(getpid()) + " 2>/dev/null";
    std::vector<unsigned long> ids;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        unsigned long id;
        while (fscanf(p, "%lu", &id) == 1) ids.push_back(id);
        pclose(p);
    }
    return ids;
}
