#include "WebPage.h"

namespace {
const wchar_t kErrorPrefix[] = L"JSCall Error:\n";
}

CWebPage::~CWebPage() {
    m_spDocument.Release();
}

void CWebPage::SetError(const CString& strDetail) {
    m_strError = kErrorPrefix;
    m_strError += strDetail;
}

CString CWebPage::SystemText(HRESULT hr) const {
    LPWSTR pText = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, DWORD(hr),
                             MAKELANGID(LANG_NEUTRAL, SUBLANG_SYS_DEFAULT), reinterpret_cast<LPWSTR>(&pText),
                             0, nullptr);
    if (n == 0 || pText == nullptr) return L"FormatMessage Netive Error";
    CString text(pText);
    LocalFree(pText);
    return text;
}

bool CWebPage::SetDocument(IDispatch* pDisp) {
    if (pDisp == nullptr) {
        SetError(L"NULL pointer");
        return false;
    }
    m_spDocument.Release();
    CComPtr<IDispatch> spDisp(pDisp);
    if (FAILED(spDisp->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&m_spDocument)))) {
        SetError(L"Failed to get HTML document COM object");
        return false;
    }
    return true;
}

bool CWebPage::GetScript(CComPtr<IDispatch>& spScript) {
    if (!m_spDocument) {
        SetError(L"NULL pointer");
        return false;
    }
    spScript.Release();
    return SUCCEEDED(m_spDocument->get_Script(&spScript));
}

bool CWebPage::CallScript(const CString& strFunc, CComVariant* pVarResult) {
    return CallScript(strFunc, std::vector<CString>(), pVarResult);
}

bool CWebPage::CallScript(const CString& strFunc, const std::vector<CString>& paramArray,
                          CComVariant* pVarResult) {
    CComPtr<IDispatch> spScript;
    if (!GetScript(spScript)) {
        SetError(L"Cannot GetScript");
        return false;
    }

    CComBSTR bstrMember(strFunc);
    DISPID dispid = 0;
    HRESULT hr = spScript->GetIDsOfNames(IID_NULL, &bstrMember, 1, LOCALE_SYSTEM_DEFAULT, &dispid);
    if (FAILED(hr)) {
        SetError(SystemText(hr));
        return false;
    }

    // The dispatch convention wants the last argument first.
    const size_t nArgs = paramArray.size();
    std::vector<VARIANT> args(nArgs);
    for (size_t i = 0; i < nArgs; ++i) {
        const CString& text = paramArray[nArgs - 1 - i];
        VariantInit(&args[i]);
        args[i].vt = VT_BSTR;
        args[i].bstrVal = SysAllocString(text);
        if (args[i].bstrVal == nullptr) {
            for (size_t j = 0; j < i; ++j) VariantClear(&args[j]);
            AfxThrowMemoryException();
        }
    }
    DISPPARAMS dispparams = {};
    dispparams.rgvarg = nArgs ? args.data() : nullptr;
    dispparams.cArgs = UINT(nArgs);
    dispparams.cNamedArgs = 0;

    EXCEPINFO excepInfo = {};
    CComVariant vaResult;
    UINT nArgErr = UINT(-1);
    hr = spScript->Invoke(dispid, IID_NULL, 0, DISPATCH_METHOD, &dispparams, &vaResult, &excepInfo, &nArgErr);
    for (VARIANT& v : args) VariantClear(&v);
    SysFreeString(excepInfo.bstrSource);
    SysFreeString(excepInfo.bstrDescription);
    SysFreeString(excepInfo.bstrHelpFile);

    if (FAILED(hr)) {
        SetError(SystemText(hr));
        vaResult.Clear();
        return false;
    }
    if (pVarResult != nullptr) {
        HRESULT hrCopy = pVarResult->Copy(&vaResult);
        if (FAILED(hrCopy)) {
            pVarResult->Clear();
            pVarResult->vt = VT_ERROR;
            pVarResult->scode = hrCopy;
            AfxThrowOleException(hrCopy);
        }
    }
    vaResult.Clear();
    return true;
}
