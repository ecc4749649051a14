// The framework's folder search, CFileFind, over FindFirstFileW.
#include <afx.h>

#include "kernel/standin.h"

#include <unistd.h>

#include <algorithm>

CFileFind::CFileFind() : m_hContext(nullptr), m_haveNext(false), m_haveFound(false), m_next(), m_found() {}

CFileFind::~CFileFind() {
    Close();
}

void CFileFind::Close() {
    if (m_hContext) FindClose(m_hContext);
    m_hContext = nullptr;
    m_haveNext = m_haveFound = false;
    m_strRoot.Empty();
}

BOOL CFileFind::FindFile(LPCTSTR pstrName, DWORD) {
    Close();
    CString pattern = pstrName ? pstrName : L"*.*";
    HANDLE h = FindFirstFileW(pattern, &m_next);
    if (h == INVALID_HANDLE_VALUE) return FALSE;
    m_hContext = h;
    m_haveNext = true;
    // The root is the pattern's folder, made full from the current folder when relative.
    int cut = std::max(pattern.ReverseFind(L'\\'), pattern.ReverseFind(L'/'));
    if (cut >= 0) {
        m_strRoot = pattern.Left(cut);
        if (m_strRoot.IsEmpty() || (m_strRoot.GetLength() == 2 && m_strRoot[1] == L':')) m_strRoot += L'\\';
    } else if (pattern.GetLength() >= 2 && pattern[1] == L':') {
        m_strRoot = pattern.Left(2) + L'\\';
    } else {
        char cwd[4096];
        m_strRoot = getcwd(cwd, sizeof cwd) ? CString(standin::FromLinuxPath(cwd).c_str()) : CString(L".");
    }
    return TRUE;
}

BOOL CFileFind::FindNextFile() {
    if (!m_hContext || !m_haveNext) return FALSE;
    m_found = m_next;
    m_haveFound = true;
    m_haveNext = ::FindNextFileW(m_hContext, &m_next) != FALSE;
    return m_haveNext ? TRUE : FALSE;
}

CString CFileFind::GetFileName() const {
    return m_haveFound ? CString(m_found.cFileName) : CString();
}

CString CFileFind::GetFilePath() const {
    if (!m_haveFound) return CString();
    CString root = m_strRoot;
    if (!root.IsEmpty() && root[root.GetLength() - 1] != L'\\') root += L'\\';
    return root + m_found.cFileName;
}

CString CFileFind::GetFileTitle() const {
    CString name = GetFileName();
    int dot = name.ReverseFind(L'.');
    return dot > 0 ? name.Left(dot) : name;
}

CString CFileFind::GetRoot() const {
    return m_strRoot;
}

ULONGLONG CFileFind::GetLength() const {
    return m_haveFound ? (static_cast<ULONGLONG>(m_found.nFileSizeHigh) << 32) | m_found.nFileSizeLow : 0;
}

BOOL CFileFind::IsDots() const {
    if (!m_haveFound || !IsDirectory()) return FALSE;
    const wchar_t* n = m_found.cFileName;
    return (n[0] == L'.' && (n[1] == L'\0' || (n[1] == L'.' && n[2] == L'\0'))) ? TRUE : FALSE;
}

BOOL CFileFind::MatchesMask(DWORD dwMask) const {
    return m_haveFound && (m_found.dwFileAttributes & dwMask) ? TRUE : FALSE;
}

BOOL CFileFind::GetLastWriteTime(FILETIME* pTimeStamp) const {
    if (!m_haveFound || !pTimeStamp) return FALSE;
    *pTimeStamp = m_found.ftLastWriteTime;
    return TRUE;
}

BOOL CFileFind::GetLastWriteTime(CTime& refTime) const {
    if (!m_haveFound) return FALSE;
    uint64_t v = (static_cast<uint64_t>(m_found.ftLastWriteTime.dwHighDateTime) << 32) |
                 m_found.ftLastWriteTime.dwLowDateTime;
    refTime = CTime(static_cast<__time64_t>(v / 10000000ull) - 11644473600LL);
    return TRUE;
}
