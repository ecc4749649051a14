// The browser behind one CDHtmlDialog: a QWebEngineView filling the dialog, the page's events
// turned into the dialog's handlers, and synchronous script calls. Internal to the browser
// library; user-interface thread only.
#pragma once

#include <afxdhtml.h>

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <QWebEnginePage>

#include <functional>
#include <memory>
#include <vector>

class QWebEngineView;
class QWebEngineLoadingInfo;

namespace standin::browser {

class Host;

// What the browser's COM objects hold: the host while it lives, null after.
struct HostLink {
    Host* host = nullptr;
};

// Script calls wait at most this long for the engine; the platform's calls have no limit, but a
// page that never answers must not hang the program.
constexpr int kScriptTimeLimitMs = 10000;

// The answer of a short script that needs its long form run instead (RunScript's fallback).
constexpr char kAgain[] = "again";

class Page : public QWebEnginePage {
public:
    Page(QWebEngineProfile* profile, Host* host, QObject* parent);
    // The host is going: the page reports to nobody from now on.
    void Detach() { m_host = nullptr; }
    bool m_silent = false;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                          QString* result) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
                                  const QString& sourceID) override;

private:
    Host* m_host;  // null for the pages of windows a page opened
};

class Host : public QObject {
public:
    explicit Host(CDHtmlDialog* dialog);
    ~Host() override;

    // Makes the view inside the dialog's window; false when the dialog has no window.
    bool Create();
    // A navigation the program asked for: before-navigate now, then the load.
    void Navigate(const QUrl& url, LPCTSTR original);
    void Stop();
    void Reload();
    bool Busy() const { return m_loading || !m_ownPending.empty(); }
    QUrl CurrentUrl() const;
    void SetSilent(bool silent);
    bool Silent() const;

    IWebBrowser2* Browser() const { return m_browser; }
    CDHtmlDialog* Dialog() const { return m_dialog; }
    // A new document object for the page as it is now.
    IHTMLDocument2* NewDocument();

    // Runs source in the page's own script world and waits for its value in a local loop that
    // delivers neither user input nor the program's posted messages. When source answers
    // [kAgain] and a fallback is given, the fallback runs in its place within the same call and
    // time limit. S_OK, RPC_E_TIMEOUT, or E_FAIL when the page is gone.
    HRESULT RunScript(const QString& source, QVariant* result, const QString& fallback = QString());

    // From the page.
    bool OnNavigationRequest(const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame);
    // A console line of the page: true when it was a note of the stand-in's scripts (a frame's
    // load, an Esc the page left alone).
    bool OnConsoleMessage(const QString& message);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnLoadingChanged(const QWebEngineLoadingInfo& info);
    // The events of a finished load, after any script call that is waiting.
    void Complete(IDispatch* disp, const std::wstring& url);
    // The end of a load of url that was not replaced and brought no whole document.
    void EndWithoutDocument(const QUrl& url);
    // Runs a handler of the dialog; its exceptions stay out of Qt's event delivery.
    void Deliver(const std::function<void()>& fn);

    CDHtmlDialog* m_dialog;
    std::shared_ptr<HostLink> m_link;
    QPointer<QWebEngineView> m_view;
    QPointer<Page> m_page;
    IWebBrowser2* m_browser = nullptr;
    IDispatch* m_frameBrowser = nullptr;
    // Navigations the program started whose request the engine has not shown yet.
    std::vector<QUrl> m_ownPending;
    // The address of the latest top-level navigation the engine began, redirects followed.
    QUrl m_lastRequest;
    bool m_loading = false;
    int m_scriptDepth = 0;
    std::vector<std::function<void()>> m_deferred;
    QString m_frameNote;  // what the frame-load script writes before a frame's address
    QString m_keyNote;    // what the key script writes for an Esc the page left alone
};

// The objects of the automation side (Automation.cpp).
IWebBrowser2* NewBrowserObject(std::shared_ptr<HostLink> link);
IDispatch* NewFrameBrowserObject();
IHTMLDocument2* NewDocumentObject(std::shared_ptr<HostLink> link);

}  // namespace standin::browser
