// The browser behind a CDHtmlDialog on Qt WebEngine.
#include "Host.h"

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "gdi/Gdi.h"
#include "kernel/standin.h"
#include "user/Messages.h"
#include "user/UserInternal.h"
#include "user/WindowTable.h"

namespace standin::browser {

namespace {

const char kResourceScheme[] = "res";
const char kHwndProperty[] = "standinBrowserWindow";

// Settings the engine reads only before the application object exists.
void BeforeApplication() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QWebEngineUrlScheme scheme(kResourceScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
    // Pages are drawn by the scene graph's software renderer, so a page is painted into its
    // window like any other control. Drawn through OpenGL, a page would make its whole window be
    // composed through OpenGL on every repaint of any control in it (20 times a second while
    // the loading picture plays: a third of a core under a software OpenGL), and a window made
    // as a plain raster surface before its page came would lose the repaints of its other
    // controls ("makeCurrent() called with non-opengl surface").
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    // The engine's sandbox refuses to start for root; for any other user it stays on.
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The engine sets this variable as it starts, on the user-interface thread, while other
    // threads may be reading the environment (each of the toolkit's reads it as it starts). A variable
    // new to the environment makes the C library move the whole list and free the old one under
    // those readers, which then read freed memory; one that is already there is only given its
    // new value. So it is there, with the engine's own value, before any other thread is.
    if (!qEnvironmentVariableIsSet("force_s3tc_enable")) qputenv("force_s3tc_enable", "true");
}

struct StartRegistrar {
    StartRegistrar() { standin::ui::AddStartHook(&BeforeApplication); }
} g_startRegistrar;

// A resource name or type from a URL segment: "153" and "#153" are ids, anything else a name.
LPCWSTR ResourceId(const QString& segment, std::wstring* storage) {
    QString s = segment.startsWith('#') ? segment.mid(1) : segment;
    bool numeric = false;
    uint id = s.toUInt(&numeric);
    if (numeric && id <= 0xFFFF) return MAKEINTRESOURCEW(id);
    *storage = segment.toStdWString();
    return storage->c_str();
}

// The charset a page declares in its first bytes, so the engine decodes it as the page says.
QByteArray DeclaredCharset(const QByteArray& bytes) {
    QByteArray head = bytes.left(4096).toLower();
    int at = head.indexOf("charset=");
    if (at < 0) return {};
    at += 8;
    while (at < head.size() && (head[at] == '"' || head[at] == '\'' || head[at] == ' ')) ++at;
    int end = at;
    while (end < head.size() && (isalnum(uchar(head[end])) || head[end] == '-' || head[end] == '_')) ++end;
    return head.mid(at, end - at);
}

// Serves the program's resources: res://<program>/<name> is an HTML resource (RT_HTML),
// res://<program>/<type>/<name> a resource of any type, with the bytes as stored.
class ResourceHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override {
        QStringList parts = job->requestUrl().path().split('/', Qt::SkipEmptyParts);
        if (parts.isEmpty() || parts.size() > 2) {
            job->fail(QWebEngineUrlRequestJob::UrlInvalid);
            return;
        }
        std::wstring typeText, nameText;
        LPCWSTR type = parts.size() == 2 ? ResourceId(parts[0], &typeText) : RT_HTML;
        LPCWSTR name = ResourceId(parts.back(), &nameText);
        const ResBinary* res = standin::user::FindBinary(type, name);
        if (!res) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        QByteArray bytes =
            QByteArray::fromRawData(reinterpret_cast<const char*>(res->begin), int(res->end - res->begin));
        QByteArray mime = "application/octet-stream";
        if (type == RT_HTML) {
            mime = "text/html";
            QByteArray charset = DeclaredCharset(bytes);
            if (!charset.isEmpty()) mime += ";charset=" + charset;
        } else if (type == RT_BITMAP) {
            mime = "image/bmp";
        } else if (!IS_INTRESOURCE(type)) {
            QString t = QString::fromWCharArray(type).toLower();
            if (t == "gif") mime = "image/gif";
            if (t == "html") mime = "text/html";
        }
        auto* buffer = new QBuffer(job);
        buffer->setData(bytes);
        buffer->open(QIODevice::ReadOnly);
        job->reply(mime, buffer);
    }
};

QWebEngineProfile* Profile() {
    static QWebEngineProfile* profile = [] {
        QWebEngineProfile* p = QWebEngineProfile::defaultProfile();
        p->installUrlSchemeHandler(kResourceScheme, new ResourceHandler(p));
        // Pages that name the platform's fonts get the font the stand-in draws its dialogs with,
        // which holds both scripts, instead of the engine's serif default.
        QString face = standin::gdi::FontOf(standin::gdi::DefaultGuiFont()).family();
        p->settings()->setFontFamily(QWebEngineSettings::StandardFont, face);
        p->settings()->setFontFamily(QWebEngineSettings::SansSerifFont, face);
        return p;
    }();
    return profile;
}

// Keeps mouse and keyboard input from a page whose dialog, or a window above it, is disabled:
// on the platform a child of a disabled window gets no input. The engine's views are no
// stand-in windows, so the stand-in's own input translation never sees their events.
class InputGate : public QObject {
public:
    static void Install() {
        static InputGate* gate = [] {
            auto* g = new InputGate;
            qApp->installEventFilter(g);
            return g;
        }();
        (void)gate;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        ui::TakeOver(e);  // every event passes here first, those another thread posted too
        switch (e->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
            case QEvent::Wheel:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::InputMethod:
            case QEvent::ContextMenu:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
                break;
            default:
                return false;
        }
        // The web engine's objects come first here; the dynamic type check cannot see their
        // type and skips this walk (tools/ubsan.ignorelist).
        for (QObject* o = watched; o; o = o->parent()) {
            QVariant h = o->property(kHwndProperty);
            if (!h.isValid()) continue;
            // A disabled window takes its children's input, not that of the pop-ups it owns
            // (GetParent of a pop-up is its owner): a modal dialog's page works while its
            // owner is disabled.
            for (HWND w = reinterpret_cast<HWND>(h.value<quintptr>()); w; w = GetParent(w)) {
                if (!IsWindowEnabled(w)) return true;
                if (!(GetWindowLongW(w, GWL_STYLE) & WS_CHILD)) break;
            }
            return false;
        }
        return false;
    }
};

// The engine's code for a load that ended before its document: replaced, stopped, or answered
// with no page to show.
constexpr int kAborted = -3;
const QUrl::FormattingOptions kSameAddress = QUrl::StripTrailingSlash | QUrl::NormalizePathSegments;

std::wstring Wide(const QUrl& url) {
    return url.toString().toStdWString();
}

// A console note only the stand-in's own scripts print, which no page can guess.
QString UniqueNote(const char* kind) {
    return QStringLiteral("%1 %2 ").arg(QLatin1String(kind),
                                        QUuid::createUuid().toString(QUuid::WithoutBraces));
}

// A script of the stand-in's own world, run in every frame from the document's creation, with
// its note put in place of %1 as a script string.
QWebEngineScript StandinScript(const QString& name, const QString& source, const QString& note) {
    QWebEngineScript script;
    script.setName(name);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setRunsOnSubFrames(true);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setSourceCode(source.arg(
        QString::fromUtf8(QJsonDocument(QJsonArray{note}).toJson(QJsonDocument::Compact).mid(1).chopped(1))));
    return script;
}

}  // namespace

// ---- Page ----

Page::Page(QWebEngineProfile* profile, Host* host, QObject* parent)
    : QWebEnginePage(profile, parent), m_host(host) {}

bool Page::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    if (m_host) return m_host->OnNavigationRequest(url, type, isMainFrame);
    return true;
}

void Page::javaScriptAlert(const QUrl& origin, const QString& msg) {
    if (m_silent) return;
    QWebEnginePage::javaScriptAlert(origin, msg);
}

bool Page::javaScriptConfirm(const QUrl& origin, const QString& msg) {
    if (m_silent) {
        // The engine asks its leave-page question through this call; silently the page leaves,
        // so a navigation the program asked for is never held up by a question nobody sees.
        static const QString leave = QCoreApplication::translate(
            "QWebEnginePage",
            "Are you sure you want to leave this page? Changes that you made may not be saved.");
        return msg == leave;
    }
    return QWebEnginePage::javaScriptConfirm(origin, msg);
}

bool Page::javaScriptPrompt(const QUrl& origin, const QString& msg, const QString& defaultValue,
                            QString* result) {
    if (m_silent) return false;
    return QWebEnginePage::javaScriptPrompt(origin, msg, defaultValue, result);
}

void Page::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                    int lineNumber, const QString& sourceID) {
    if (m_host && m_host->OnConsoleMessage(message)) return;
    QWebEnginePage::javaScriptConsoleMessage(level, message, lineNumber, sourceID);
}

QWebEnginePage* Page::createWindow(WebWindowType) {
    if (m_silent) return nullptr;
    // A window of its own, as the platform's browser opens one; it lives until closed.
    auto* view = new QWebEngineView;
    view->setAttribute(Qt::WA_DeleteOnClose);
    auto* page = new Page(profile(), nullptr, view);
    view->setPage(page);
    view->resize(800, 600);
    view->show();
    return page;
}

// ---- Host ----

static bool IsAgain(const QVariant& answer) {
    if (answer.typeId() != QMetaType::QVariantList) return false;
    const QVariantList l = answer.toList();
    return l.size() == 1 && l[0].typeId() == QMetaType::QString && l[0].toString() == QLatin1String(kAgain);
}

Host::Host(CDHtmlDialog* dialog) : m_dialog(dialog), m_link(std::make_shared<HostLink>()) {
    m_link->host = this;
}

Host::~Host() {
    m_link->host = nullptr;
    if (m_browser) m_browser->Release();
    if (m_frameBrowser) m_frameBrowser->Release();
    // The dialog may go inside one of the page's own events: the view goes once that event has
    // returned, and tells nobody anything meanwhile.
    if (m_page) m_page->Detach();
    if (m_view) {
        m_view->hide();
        m_view->deleteLater();
    }
}

bool Host::Create() {
    standin::ui::Window* w = standin::ui::Find(m_dialog->m_hWnd);
    if (!w || !w->widget) return false;
    InputGate::Install();
    QWidget* parent = w->widget;
    m_view = new QWebEngineView(parent);
    m_page = new Page(Profile(), this, m_view);
    m_view->setPage(m_page);
    m_view->setProperty(kHwndProperty, QVariant::fromValue(quintptr(m_dialog->m_hWnd)));
    m_view->setGeometry(parent->rect());
    m_view->show();
    parent->installEventFilter(this);
    // The engine tells only the top-level load's end; a script of the stand-in's own world in
    // every frame reports each frame's load, so frames complete as on the platform.
    m_frameNote = UniqueNote("standin-frame-complete");
    m_page->scripts().insert(StandinScript(
        QStringLiteral("standin-frame-load"),
        QStringLiteral("if (window !== window.top) window.addEventListener('load', function () {"
                       " console.log(%1 + location.href); });"),
        m_frameNote));
    // On the platform every key goes through the program's pre-translation, the browser's own
    // keys first; an Esc the page leaves alone then reaches the dialog manager. The engine takes
    // the keys itself and hands back none that it or the page acted on (it counts Esc among
    // them), so a script of the stand-in's own world tells which Esc the page left alone.
    m_keyNote = UniqueNote("standin-key");
    m_page->scripts().insert(StandinScript(
        QStringLiteral("standin-dialog-keys"),
        QStringLiteral("window.addEventListener('keydown', function (e) {"
                       " if (e.key !== 'Escape' || e.isComposing) return;"
                       " setTimeout(function () { if (!e.defaultPrevented) console.log(%1 + 'Escape'); }, 0);"
                       " });"),
        m_keyNote));
    connect(m_page, &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo& info) { OnLoadingChanged(info); });
    m_browser = NewBrowserObject(m_link);
    m_frameBrowser = NewFrameBrowserObject();
    return true;
}

bool Host::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::Resize && m_view && watched == m_view->parentWidget())
        m_view->setGeometry(static_cast<QWidget*>(watched)->rect());
    return false;
}

void Host::Deliver(const std::function<void()>& fn) {
    try {
        fn();
    } catch (CException* e) {
        std::fprintf(stderr, "stand-in browser: a page handler threw a framework exception\n");
        e->Delete();
    } catch (...) {
        std::fprintf(stderr, "stand-in browser: a page handler threw\n");
    }
}

void Host::Navigate(const QUrl& url, LPCTSTR original) {
    if (!m_page) return;
    // On the platform the before-navigate event runs inside the call that starts the navigation.
    std::wstring text = original ? original : Wide(url);
    IDispatch* disp = m_browser;
    QPointer<Host> self(this);
    Deliver([&] { m_dialog->OnBeforeNavigate(disp, text.c_str()); });
    if (!self || !m_page) return;
    // The engine drops a scheme's default port (":80" of http) from the URLs it reports, so the
    // pending navigation is kept in that form too, or its own end would never match it.
    QUrl pending = url;
    if ((pending.scheme() == QLatin1String("http") && pending.port() == 80) ||
        (pending.scheme() == QLatin1String("https") && pending.port() == 443))
        pending.setPort(-1);
    m_ownPending.push_back(pending);
    m_page->load(url);
}

void Host::Stop() {
    if (m_page) m_page->triggerAction(QWebEnginePage::Stop);
}

void Host::Reload() {
    if (m_page) m_page->triggerAction(QWebEnginePage::Reload);
}

QUrl Host::CurrentUrl() const {
    return m_page ? m_page->url() : QUrl();
}

void Host::SetSilent(bool silent) {
    if (m_page) m_page->m_silent = silent;
}

bool Host::Silent() const {
    return m_page && m_page->m_silent;
}

IHTMLDocument2* Host::NewDocument() {
    return NewDocumentObject(m_link);
}

bool Host::OnNavigationRequest(const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame) {
    // Server redirects continue a navigation: the platform reports none of them.
    if (type == QWebEnginePage::NavigationTypeRedirect) {
        if (isMainFrame) m_lastRequest = url;
        return true;
    }
    if (isMainFrame) m_lastRequest = url;
    if (isMainFrame && type == QWebEnginePage::NavigationTypeTyped && !m_ownPending.empty()) {
        // A load the program started: its before-navigate has run. Loads it started before this
        // one and the engine never began are gone.
        auto it = m_ownPending.begin();
        for (auto j = m_ownPending.begin(); j != m_ownPending.end(); ++j)
            if (j->matches(url, kSameAddress)) {
                it = j;
                break;
            }
        m_ownPending.erase(m_ownPending.begin(), it + 1);
        return true;
    }
    std::wstring text = Wide(url);
    IDispatch* disp = isMainFrame ? static_cast<IDispatch*>(m_browser) : m_frameBrowser;
    Deliver([&] { m_dialog->OnBeforeNavigate(disp, text.c_str()); });
    return true;
}

void Host::OnLoadingChanged(const QWebEngineLoadingInfo& info) {
    // The engine reports one load at a time: a navigation that replaces one under way continues
    // its load without a new start, and the replaced one ends without a word, stopped or aborted.
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
        m_loading = true;
        return;
    }
    m_loading = false;
    if (info.status() == QWebEngineLoadingInfo::LoadStoppedStatus ||
        (info.status() == QWebEngineLoadingInfo::LoadFailedStatus && info.errorCode() == kAborted)) {
        // A reply without a document (no content, a download) and a stop, by the page or the
        // program, end the same way as a load another navigation replaced. Only the replaced one
        // stays silent: its successor has begun (the program's still waits in the pending list)
        // and completes in its place. Any other would leave its owner waiting for good.
        if (!m_ownPending.empty()) return;
        if (!info.url().matches(m_lastRequest, kSameAddress)) return;
        EndWithoutDocument(info.url());
        return;
    }
    if (!m_ownPending.empty()) {
        // The program has started a navigation the engine has not taken up yet: this end
        // belongs to the load it replaces, unless it is that navigation's own.
        auto it = std::find_if(m_ownPending.begin(), m_ownPending.end(),
                               [&](const QUrl& u) { return u.matches(info.url(), kSameAddress); });
        if (it == m_ownPending.end()) return;
        m_ownPending.erase(m_ownPending.begin(), it + 1);
    }
    Complete(m_browser, Wide(info.url()));
}

bool Host::OnConsoleMessage(const QString& message) {
    if (message.startsWith(m_keyNote)) {
        // The key as the platform's message loop hands it on: from the browser's window,
        // through the program's pre-translation.
        MSG msg{};
        msg.hwnd = m_dialog->m_hWnd;
        msg.message = WM_KEYDOWN;
        msg.wParam = VK_ESCAPE;
        msg.lParam = 1;
        msg.time = GetTickCount();
        GetCursorPos(&msg.pt);
        if (msg.hwnd && IsWindowEnabled(msg.hwnd)) Deliver([&] { standin::ui::DeliverInput(msg); });
        return true;
    }
    if (!message.startsWith(m_frameNote)) return false;
    Complete(m_frameBrowser, message.mid(m_frameNote.size()).toStdWString());
    return true;
}

void Host::EndWithoutDocument(const QUrl& url) {
    // A stop after the document came leaves that document, loaded as far as it got: it completes
    // as any other. Without one the page keeps the document it had, and only its completion is
    // told again, so the dialog's current address stays that of what it shows.
    QUrl shown = m_page->url();
    if (shown.matches(url, kSameAddress)) {
        Complete(m_browser, Wide(url));
        return;
    }
    std::wstring text = Wide(shown);
    auto complete = [this, text] { Deliver([&] { m_dialog->OnDocumentComplete(m_browser, text.c_str()); }); };
    if (m_scriptDepth > 0)
        m_deferred.push_back(complete);  // after the script call that is waiting, as Complete does
    else
        complete();
}

void Host::Complete(IDispatch* disp, const std::wstring& url) {
    auto complete = [this, disp, url] {
        QPointer<Host> self(this);
        Deliver([&] { m_dialog->OnNavigateComplete(disp, url.c_str()); });
        if (self) Deliver([&] { m_dialog->OnDocumentComplete(disp, url.c_str()); });
    };
    if (m_scriptDepth > 0)
        m_deferred.push_back(complete);  // after the script call that is waiting, as on the platform
    else
        complete();
}

HRESULT Host::RunScript(const QString& source, QVariant* result, const QString& fallback) {
    if (!m_page) return E_FAIL;
    struct State {
        bool done = false;
        QVariant value;
        QEventLoop* loop = nullptr;
    };
    auto state = std::make_shared<State>();
    auto run = [this, state](const QString& text) {
        m_page->runJavaScript(text, 0, [state](const QVariant& v) {
            state->done = true;
            state->value = v;
            if (state->loop) state->loop->quit();
        });
    };
    run(source);
    QEventLoop loop;
    state->loop = &loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    limit.start(kScriptTimeLimitMs);
    ++m_scriptDepth;
    QPointer<Host> self(this);
    standin::ui::HoldPostedMessages(true);
    auto wait = [&] {
        while (!state->done && limit.isActive() && self && m_page)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    };
    wait();
    // The second trip runs inside the same call: one time limit, and nothing the call holds back
    // is let through between the two.
    if (!fallback.isEmpty() && state->done && self && m_page && IsAgain(state->value)) {
        state->done = false;
        state->value = QVariant();
        run(fallback);
        wait();
    }
    standin::ui::HoldPostedMessages(false);
    state->loop = nullptr;
    if (!self) return E_FAIL;  // the dialog went while the call waited
    --m_scriptDepth;
    if (m_scriptDepth == 0 && !m_deferred.empty()) {
        std::vector<std::function<void()>> later;
        later.swap(m_deferred);
        QPointer<Host> self(this);
        QTimer::singleShot(0, this, [self, later] {
            for (const auto& fn : later)
                if (self) fn();
        });
    }
    if (!state->done) {
        if (!m_page) return E_FAIL;
        std::fprintf(stderr, "stand-in browser: a script call got no answer in %d ms\n", kScriptTimeLimitMs);
        return RPC_E_TIMEOUT;
    }
    *result = state->value;
    return S_OK;
}

}  // namespace standin::browser

// The web engine (libQt6WebEngineCore, not built with the sanitizers) frees objects of its own
// with sizes its own allocator's types give, which the address sanitizer's sized-delete check
// takes for a type mismatch inside the engine. So a program that shows pages (and so has this
// file in it) starts with that one check off; every other check stays on, and settings given
// at the start (ASAN_OPTIONS) still override this default.
#if STANDIN_ADDRESS_SANITIZER
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
    return "new_delete_type_mismatch=0";
}
#endif
