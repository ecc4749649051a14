// The framework's memory and OLE exceptions and their throw functions. Thrown as pointers, like
// every framework exception; the catcher calls Delete().
#pragma once
#include "mfc/object.h"
#include "winapi/com.h"

class CSimpleException : public CException {
public:
    explicit CSimpleException(BOOL bAutoDelete = TRUE) : CException(bAutoDelete != FALSE) {}
};

class CMemoryException : public CSimpleException {
public:
    explicit CMemoryException(BOOL bAutoDelete = TRUE) : CSimpleException(bAutoDelete) {}
    // "Out of memory."
    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;
};

class COleException : public CException {
public:
    COleException() : m_sc(S_OK) {}
    SCODE m_sc;
    // The status code carried by an OLE exception, E_OUTOFMEMORY for a memory exception and
    // E_UNEXPECTED for any other.
    static SCODE Process(const CException* pAnyException);
    // The system's text for m_sc; FALSE when the system has none.
    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;
};

// An argument out of the range a framework call takes (CString positions, for one).
class CInvalidArgException : public CSimpleException {
public:
    explicit CInvalidArgException(BOOL bAutoDelete = TRUE) : CSimpleException(bAutoDelete) {}
};

[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowInvalidArgException();
[[noreturn]] void AfxThrowOleException(SCODE sc);
