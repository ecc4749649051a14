// CDHtmlDialog: a dialog whose client area is a browser control (Qt WebEngine here).
#pragma once
#include <atlbase.h>
#include <exdisp.h>
#include <mshtml.h>

#include "mfc/gui.h"

// ---- DHTML event maps ----
class CDHtmlEventSink;
typedef HRESULT (CDHtmlEventSink::*DHEVTFUNC)(IHTMLElement* pElement);

enum DHtmlEventMapEntryType {
    DHTMLEVENTMAPENTRY_NAME,
    DHTMLEVENTMAPENTRY_CLASS,
    DHTMLEVENTMAPENTRY_TAG,
    DHTMLEVENTMAPENTRY_ELEMENT,
    DHTMLEVENTMAPENTRY_CONTROL,
    DHTMLEVENTMAPENTRY_END
};

struct DHtmlEventMapEntry {
    DHtmlEventMapEntryType nType;
    DISPID dispId;
    LPCTSTR szName;
    DHEVTFUNC pfnEventFunc;
};

#define DISPID_HTMLELEMENTEVENTS_ONCLICK (-600)

#define DECLARE_DHTML_EVENT_MAP()                                \
public:                                                          \
    static const DHtmlEventMapEntry* PASCAL _GetDHtmlEventMap(); \
    const DHtmlEventMapEntry* GetDHtmlEventMap() override;

#define BEGIN_DHTML_EVENT_MAP(className)                              \
    const DHtmlEventMapEntry* className::GetDHtmlEventMap() {         \
        return _GetDHtmlEventMap();                                   \
    }                                                                 \
    const DHtmlEventMapEntry* PASCAL className::_GetDHtmlEventMap() { \
        typedef className theClass;                                   \
        (void)sizeof(theClass*);                                      \
        static const DHtmlEventMapEntry _dhtmlEventEntries[] = {
#define END_DHTML_EVENT_MAP()                       \
    { DHTMLEVENTMAPENTRY_END, 0, nullptr, nullptr } \
    }                                               \
    ;                                               \
    return _dhtmlEventEntries;                      \
    }
#define DHTML_EVENT(dispid, elemName, memberFxn) \
    {DHTMLEVENTMAPENTRY_NAME, dispid, elemName, static_cast<DHEVTFUNC>(memberFxn)},
#define DHTML_EVENT_ONCLICK(elemName, memberFxn) \
    DHTML_EVENT(DISPID_HTMLELEMENTEVENTS_ONCLICK, elemName, memberFxn)

// The side of an HTML dialog that receives the page's element events through its map.
class CDHtmlEventSink {
public:
    virtual ~CDHtmlEventSink() = default;
    virtual const DHtmlEventMapEntry* GetDHtmlEventMap() = 0;
};

namespace standin::browser {
class Host;
}

// The dialog template gives the window; the browser fills its client area and shows the HTML
// resource (type RT_HTML, served to the browser under the URL res://<program>/<id>) at
// initialisation. Page events reach the virtual handlers on the user-interface thread.
class CDHtmlDialog : public CDialog, public CDHtmlEventSink {
public:
    CDHtmlDialog();
    CDHtmlDialog(UINT nIDTemplate, UINT nHtmlResID = 0, CWnd* pParentWnd = nullptr);
    CDHtmlDialog(LPCTSTR lpszTemplateName, LPCTSTR szHtmlResID = nullptr, CWnd* pParentWnd = nullptr);
    ~CDHtmlDialog() override;

    // Makes the browser and loads the HTML resource, if the dialog has one; TRUE.
    BOOL OnInitDialog() override;
    // Starts a navigation. OnBeforeNavigate runs before it returns; the load goes on while the
    // program runs. Only the plain form (no flags, frame, headers or post data) is supported.
    void Navigate(LPCTSTR lpszURL, DWORD dwFlags = 0, LPCTSTR lpszTargetFrameName = nullptr,
                  LPCTSTR lpszHeaders = nullptr, LPVOID lpvPostData = nullptr, DWORD dwPostDataLen = 0);
    BOOL LoadFromResource(UINT nRes);
    BOOL LoadFromResource(LPCTSTR lpszResource);
    // The document of the last completed top-level load; E_NOINTERFACE (and null) before one.
    HRESULT GetDHtmlDocument(IHTMLDocument2** pphtmlDoc);
    void GetCurrentUrl(CString& szUrl);

    // Before every navigation, frames included (pDisp is then the frame's browser object).
    virtual void OnBeforeNavigate(LPDISPATCH pDisp, LPCTSTR szUrl);
    // When a top-level load has finished, just before OnDocumentComplete.
    virtual void OnNavigateComplete(LPDISPATCH pDisp, LPCTSTR szUrl);
    // When a top-level load has finished, also when it failed (the browser then shows its error
    // page); never for a load that a newer navigation replaced. The base takes the document.
    virtual void OnDocumentComplete(LPDISPATCH pDisp, LPCTSTR szUrl);

    const DHtmlEventMapEntry* GetDHtmlEventMap() override;

    CComPtr<IWebBrowser2> m_pBrowserApp;
    CComPtr<IHTMLDocument2> m_spHtmlDoc;
    CString m_strCurrentUrl;
    UINT m_nHtmlResID;
    LPTSTR m_szHtmlResID;

protected:
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    friend class standin::browser::Host;
    standin::browser::Host* m_pHost;
    CString m_strHtmlResName;
};
