// CObject: the root of the framework's classes, kept to what the system's classes inherit.
#pragma once
#include "winapi/basetypes.h"

class CObject {
public:
    virtual ~CObject() = default;

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

// The framework's exception root. Exceptions are thrown as pointers; the catcher calls
// Delete() to free one.
class CException : public CObject {
public:
    explicit CException(bool autoDelete = true) : m_bAutoDelete(autoDelete) {}
    // Frees a heap exception; a no-op for one that is not auto-deleting.
    void Delete() {
        if (m_bAutoDelete) delete this;
    }
    // Copies a text describing the error, cut to nMaxError-1 characters; FALSE when there is none.
    virtual BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const;

protected:
    bool m_bAutoDelete;
};
