// Calls a named script function of the document a browser shows.
#pragma once

#include <afxdisp.h>
#include <atlbase.h>
#include <mshtml.h>

#include <vector>

class CWebPage {
public:
    CWebPage() = default;
    virtual ~CWebPage();

    // Binds to a new document; false (with m_strError) for none or one that is no HTML document.
    bool SetDocument(IDispatch* pDisp);
    // The document's script object; false when no document is bound or it has none.
    bool GetScript(CComPtr<IDispatch>& spScript);
    // Calls the page's global function with the texts as its arguments, first to last. False,
    // with m_strError, when the page has no such function or the call failed; a result that
    // cannot be copied leaves a VT_ERROR in pVarResult and throws COleException.
    bool CallScript(const CString& strFunc, const std::vector<CString>& paramArray,
                    CComVariant* pVarResult = nullptr);
    bool CallScript(const CString& strFunc, CComVariant* pVarResult = nullptr);

    CComPtr<IHTMLDocument2> m_spDocument;
    CString m_strError;

private:
    void SetError(const CString& strDetail);
    CString SystemText(HRESULT hr) const;
};
