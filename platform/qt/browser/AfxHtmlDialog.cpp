// CDHtmlDialog: the framework's side of the HTML dialog.
#include <afxdhtml.h>

#include <cwctype>

#include "Host.h"
#include "kernel/standin.h"

using standin::browser::Host;

namespace {

// The program's file name as the host part of its resource URLs (res://veltro.exe/153), with
// the characters a host name cannot hold replaced.
QString ModuleHost() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring p(path);
    size_t cut = p.find_last_of(L'\\');
    std::wstring file = cut == std::wstring::npos ? p : p.substr(cut + 1);
    QString host;
    for (wchar_t c : file) {
        wchar_t l = wchar_t(std::towlower(c));
        bool ok = (l >= L'a' && l <= L'z') || (l >= L'0' && l <= L'9') || l == L'.' || l == L'-';
        host += ok ? QChar(char16_t(l)) : QChar('-');
    }
    return host.isEmpty() ? QStringLiteral("module") : host;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDHtmlDialog, CDialog)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CDHtmlDialog::CDHtmlDialog() : m_nHtmlResID(0), m_szHtmlResID(nullptr), m_pHost(nullptr) {}

CDHtmlDialog::CDHtmlDialog(UINT nIDTemplate, UINT nHtmlResID, CWnd* pParentWnd)
    : CDialog(nIDTemplate, pParentWnd), m_nHtmlResID(nHtmlResID), m_szHtmlResID(nullptr), m_pHost(nullptr) {}

CDHtmlDialog::CDHtmlDialog(LPCTSTR lpszTemplateName, LPCTSTR szHtmlResID, CWnd* pParentWnd)
    : CDialog(lpszTemplateName, pParentWnd), m_nHtmlResID(0), m_szHtmlResID(nullptr), m_pHost(nullptr) {
    if (szHtmlResID) {
        if (IS_INTRESOURCE(szHtmlResID)) {
            m_nHtmlResID = UINT(reinterpret_cast<ULONG_PTR>(szHtmlResID));
        } else {
            m_strHtmlResName = szHtmlResID;
            m_szHtmlResID = const_cast<LPTSTR>(static_cast<LPCTSTR>(m_strHtmlResName));
        }
    }
}

CDHtmlDialog::~CDHtmlDialog() {
    m_spHtmlDoc.Release();
    m_pBrowserApp.Release();
    delete m_pHost;
    m_pHost = nullptr;
}

void CDHtmlDialog::OnDestroy() {
    // The page goes with the window; the document and browser objects the program still holds
    // answer E_FAIL from now on.
    delete m_pHost;
    m_pHost = nullptr;
    CDialog::OnDestroy();
}

const DHtmlEventMapEntry* CDHtmlDialog::GetDHtmlEventMap() {
    static const DHtmlEventMapEntry none[] = {{DHTMLEVENTMAPENTRY_END, 0, nullptr, nullptr}};
    return none;
}

BOOL CDHtmlDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    if (!m_pHost) {
        m_pHost = new Host(this);
        if (!m_pHost->Create()) {
            standin::Gap("browser", "an HTML dialog without a window");
            delete m_pHost;
            m_pHost = nullptr;
            return TRUE;
        }
        m_pBrowserApp = m_pHost->Browser();
    }
    if (m_nHtmlResID)
        LoadFromResource(m_nHtmlResID);
    else if (m_szHtmlResID)
        LoadFromResource(m_szHtmlResID);
    return TRUE;
}

BOOL CDHtmlDialog::LoadFromResource(UINT nRes) {
    if (!FindResourceW(nullptr, MAKEINTRESOURCEW(nRes), RT_HTML) || !m_pHost) return FALSE;
    QString url = QStringLiteral("res://%1/%2").arg(ModuleHost()).arg(nRes);
    m_pHost->Navigate(QUrl(url), url.toStdWString().c_str());
    return TRUE;
}

BOOL CDHtmlDialog::LoadFromResource(LPCTSTR lpszResource) {
    if (!lpszResource) return FALSE;
    if (IS_INTRESOURCE(lpszResource))
        return LoadFromResource(UINT(reinterpret_cast<ULONG_PTR>(lpszResource)));
    if (!FindResourceW(nullptr, lpszResource, RT_HTML) || !m_pHost) return FALSE;
    QString url = QStringLiteral("res://%1/%2").arg(ModuleHost(), QString::fromWCharArray(lpszResource));
    m_pHost->Navigate(QUrl(url), url.toStdWString().c_str());
    return TRUE;
}

void CDHtmlDialog::Navigate(LPCTSTR lpszURL, DWORD dwFlags, LPCTSTR lpszTargetFrameName, LPCTSTR lpszHeaders,
                            LPVOID lpvPostData, DWORD dwPostDataLen) {
    if (dwFlags || (lpszTargetFrameName && *lpszTargetFrameName) || (lpszHeaders && *lpszHeaders) ||
        lpvPostData || dwPostDataLen) {
        standin::Gap("browser", "navigation flags, target frames, headers or post data");
        return;
    }
    if (!lpszURL || !m_pHost) return;
    m_pHost->Navigate(QUrl(QString::fromWCharArray(lpszURL), QUrl::TolerantMode), lpszURL);
}

HRESULT CDHtmlDialog::GetDHtmlDocument(IHTMLDocument2** pphtmlDoc) {
    if (!pphtmlDoc) return E_POINTER;
    *pphtmlDoc = nullptr;
    if (!m_spHtmlDoc) return E_NOINTERFACE;
    return m_spHtmlDoc.CopyTo(pphtmlDoc);
}

void CDHtmlDialog::GetCurrentUrl(CString& szUrl) {
    szUrl = m_strCurrentUrl;
}

void CDHtmlDialog::OnBeforeNavigate(LPDISPATCH, LPCTSTR) {}

void CDHtmlDialog::OnNavigateComplete(LPDISPATCH pDisp, LPCTSTR szUrl) {
    if (pDisp == m_pBrowserApp.p && szUrl) m_strCurrentUrl = szUrl;
}

void CDHtmlDialog::OnDocumentComplete(LPDISPATCH pDisp, LPCTSTR szUrl) {
    if (pDisp != m_pBrowserApp.p || !m_pHost) return;
    if (szUrl) m_strCurrentUrl = szUrl;
    CComPtr<IHTMLDocument2> doc;
    doc.Attach(m_pHost->NewDocument());
    m_spHtmlDoc = doc;
    const DHtmlEventMapEntry* map = GetDHtmlEventMap();
    if (map && map->nType != DHTMLEVENTMAPENTRY_END)
        standin::Gap("browser", "the page's element events are not bound to the DHTML event map");
}
