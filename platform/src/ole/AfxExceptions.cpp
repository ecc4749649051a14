// The framework's memory and OLE exceptions.
#include <afxdisp.h>
#include <atlbase.h>

#include <cwchar>

namespace {
BOOL CopyOut(const wchar_t* text, LPTSTR out, UINT n) {
    if (!out || n == 0) return FALSE;
    std::wcsncpy(out, text, n - 1);
    out[n - 1] = 0;
    return TRUE;
}
}  // namespace

BOOL CMemoryException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
    if (pnHelpContext) *pnHelpContext = 0;
    return CopyOut(L"Out of memory.", lpszError, nMaxError);
}

SCODE COleException::Process(const CException* e) {
    if (auto* ole = dynamic_cast<const COleException*>(e)) return ole->m_sc;
    if (dynamic_cast<const CMemoryException*>(e)) return E_OUTOFMEMORY;
    return E_UNEXPECTED;
}

BOOL COleException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
    if (pnHelpContext) *pnHelpContext = 0;
    LPWSTR text = nullptr;
    if (!FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, DWORD(m_sc),
                        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPWSTR>(&text), 0,
                        nullptr)) {
        if (lpszError && nMaxError) *lpszError = 0;
        return FALSE;
    }
    BOOL ok = CopyOut(text, lpszError, nMaxError);
    LocalFree(text);
    return ok;
}

void AfxThrowMemoryException() {
    throw new CMemoryException;
}

void AfxThrowOleException(SCODE sc) {
    auto* e = new COleException;
    e->m_sc = sc;
    throw e;
}

void AtlThrow(HRESULT hr) {
    if (hr == E_OUTOFMEMORY) AfxThrowMemoryException();
    AfxThrowOleException(hr);
}

BOOL AFXAPI AfxOleInit() {
    return TRUE;
}
