// The browser tests' world: a loopback web server with the test pages, an owner window with an
// HTML dialog inside it that records its events, script calls as the client makes them, and
// waiting while the user-interface thread runs.
#pragma once
#include <afxdhtml.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "resource.h"

// Runs the user-interface thread's events until done() holds or ms have passed.
bool PumpUntil(const std::function<bool()>& done, int ms = 10000);
void PumpFor(int ms);

struct Event {
    // "before", "navigate", "complete", or the same with "-frame" for a frame's browser object
    std::string kind;
    std::wstring url;
    bool operator==(const Event& o) const { return kind == o.kind && url == o.url; }
};
std::ostream& operator<<(std::ostream& os, const Event& e);

class OwnerDlg : public CDialog {
public:
    OwnerDlg() : CDialog(IDD_OWNER) {}
    bool m_gotPosted = false;

protected:
    afx_msg LRESULT OnPosted(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()
};

class TestBrowserDlg : public CDHtmlDialog {
public:
    TestBrowserDlg(UINT htmlRes, CWnd* parent) : CDHtmlDialog(IDD_BROWSER, htmlRes, parent) {}
    bool m_silent = true;
    bool m_destroyOnComplete = false;  // the window goes inside its own document-complete
    std::vector<Event> m_events;
    int Completed() const;

    BOOL OnInitDialog() override;
    void OnBeforeNavigate(LPDISPATCH pDisp, LPCTSTR szUrl) override;
    void OnNavigateComplete(LPDISPATCH pDisp, LPCTSTR szUrl) override;
    void OnDocumentComplete(LPDISPATCH pDisp, LPCTSTR szUrl) override;

    DECLARE_MESSAGE_MAP()
    DECLARE_DHTML_EVENT_MAP()
};

// A script call the way the client's page object makes one: document, script object, name
// lookup, then the call with the arguments in dispatch order. `error` gets the system's text
// for a failure code.
struct ScriptCall {
    HRESULT lookup = E_FAIL, invoke = E_FAIL;
    CComVariant result;
    std::wstring error;
    std::wstring exceptionText;
};
ScriptCall CallScript(CDHtmlDialog& dlg, const std::wstring& name,
                      const std::vector<std::wstring>& args = {});
// A string result, or "<error>" when the call failed.
std::wstring ScriptText(CDHtmlDialog& dlg, const std::wstring& name);

class WebServer {
public:
    WebServer();
    ~WebServer();
    std::wstring Url(const std::string& path) const;
    int Hits(const std::string& path) const;
    int Port() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

// A loopback port that nothing listens on.
int ClosedPort();

class BrowserTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Creates the dialog in the owner (at 10, 10 of its client area) and waits for the
    // placeholder's document; the events are then cleared.
    void Open(bool silent = true);
    void NavigateAndWait(const std::wstring& url);

    WebServer m_server;
    OwnerDlg m_owner;
    std::unique_ptr<TestBrowserDlg> m_dlg;
};

// xdotool with the arguments; fails the test when it fails.
void Xdo(const std::string& args);
// Visible X windows of this process.
std::vector<unsigned long> VisibleWindowsOfThisProcess();
