// CString::LoadString lives apart from the rest of the class so that only programs that
// load strings need the resource functions of the window area.
#include <afx.h>

// Declared by the window area's resource header; repeated here so the string class does not
// depend on that header.
HINSTANCE AfxGetResourceHandle();
int LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax);

BOOL CString::LoadString(UINT nID) {
    const wchar_t* text = nullptr;
    // A zero buffer size asks for a pointer to the resource's own text, of any length.
    int n = ::LoadStringW(AfxGetResourceHandle(), nID, reinterpret_cast<LPWSTR>(&text), 0);
    if (n <= 0 || !text) return FALSE;
    *this = CString(text, n);
    return TRUE;
}
