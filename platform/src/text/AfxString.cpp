// The framework's string class, CString.
#include <afx.h>

#include <algorithm>
#include <cstring>
#include <cwctype>

#include "kernel/standin.h"
#include "text/Format.h"

namespace {

bool InSet(wchar_t ch, LPCWSTR set) {
    return set && ch && std::wcschr(set, ch) != nullptr;
}

// The framework loads a string resource when given MAKEINTRESOURCE(id); the stand-in's
// string class has no resource access, so it refuses loudly instead of reading address id.
bool IsResourceId(const void* p) {
    if (!p || !IS_INTRESOURCE(p)) return false;
    standin::Gap("text",
                 "CString from a string resource id " + std::to_string(reinterpret_cast<uintptr_t>(p)));
    return true;
}

}  // namespace

CString::CString(LPCWSTR psz) {
    if (psz && !IsResourceId(psz)) m_str = psz;
}

CString::CString(LPCWSTR pch, int nLength) {
    if (pch && nLength > 0) m_str.assign(pch, static_cast<size_t>(nLength));
}

CString::CString(LPCSTR psz) {
    if (psz && !IsResourceId(psz)) m_str = standin::FromAnsi(psz);
}

CString::CString(LPCSTR pch, int nLength) : m_str(standin::FromAnsi(pch, nLength > 0 ? nLength : 0)) {}

CString::CString(wchar_t ch, int nRepeat) {
    if (nRepeat > 0) m_str.assign(static_cast<size_t>(nRepeat), ch);
}

CString& CString::operator=(LPCWSTR psz) {
    // The source may point into this string's own buffer.
    std::wstring copy = psz && !IsResourceId(psz) ? psz : L"";
    m_str.swap(copy);
    return *this;
}

CString& CString::operator=(LPCSTR psz) {
    m_str = psz && !IsResourceId(psz) ? standin::FromAnsi(psz) : std::wstring();
    return *this;
}

CString& CString::operator=(wchar_t ch) {
    m_str.assign(1, ch);
    return *this;
}

void AfxThrowInvalidArgException() {
    throw new CInvalidArgException;
}

wchar_t CString::GetAt(int iChar) const {
    // The terminator's position reads as zero; beyond it the framework throws.
    if (iChar < 0 || iChar > GetLength()) AfxThrowInvalidArgException();
    return m_str.c_str()[iChar];
}

void CString::SetAt(int iChar, wchar_t ch) {
    if (iChar < 0 || iChar >= GetLength()) AfxThrowInvalidArgException();
    m_str[static_cast<size_t>(iChar)] = ch;
}

CString& CString::operator+=(const CString& str) {
    m_str += str.m_str;
    return *this;
}

CString& CString::operator+=(LPCWSTR psz) {
    if (psz) m_str += std::wstring(psz);
    return *this;
}

CString& CString::operator+=(LPCSTR psz) {
    if (psz) m_str += standin::FromAnsi(psz);
    return *this;
}

CString& CString::operator+=(wchar_t ch) {
    m_str.push_back(ch);
    return *this;
}

void CString::SetString(LPCWSTR psz, int nLength) {
    std::wstring copy;
    if (psz && nLength > 0) copy.assign(psz, static_cast<size_t>(nLength));
    m_str.swap(copy);
}

void CString::Append(LPCWSTR psz, int nLength) {
    if (psz && nLength > 0) m_str.append(psz, wcsnlen(psz, static_cast<size_t>(nLength)));
}

int CString::Compare(LPCWSTR psz) const {
    int r = std::wcscmp(m_str.c_str(), psz ? psz : L"");
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int CString::CompareNoCase(LPCWSTR psz) const {
    return _wcsicmp(m_str.c_str(), psz ? psz : L"");
}

CString CString::Left(int nCount) const {
    nCount = std::max(0, std::min(nCount, GetLength()));
    return CString(m_str.c_str(), nCount);
}

CString CString::Right(int nCount) const {
    nCount = std::max(0, std::min(nCount, GetLength()));
    return CString(m_str.c_str() + GetLength() - nCount, nCount);
}

CString CString::Mid(int iFirst) const {
    return Mid(iFirst, GetLength());
}

CString CString::Mid(int iFirst, int nCount) const {
    iFirst = std::max(0, iFirst);
    nCount = std::max(0, nCount);
    if (iFirst >= GetLength()) return CString();
    nCount = std::min(nCount, GetLength() - iFirst);
    return CString(m_str.c_str() + iFirst, nCount);
}

int CString::Find(wchar_t ch, int iStart) const {
    if (iStart < 0 || iStart >= GetLength()) return -1;
    size_t at = m_str.find(ch, static_cast<size_t>(iStart));
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

int CString::Find(LPCWSTR pszSub, int iStart) const {
    if (!pszSub || iStart < 0 || iStart > GetLength()) return -1;
    // As the framework's search does, an empty pattern matches where the search starts.
    size_t at = m_str.find(pszSub, static_cast<size_t>(iStart));
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(wchar_t ch) const {
    size_t at = m_str.rfind(ch);
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

int CString::Replace(wchar_t chOld, wchar_t chNew) {
    int n = 0;
    for (wchar_t& c : m_str)
        if (c == chOld) {
            c = chNew;
            ++n;
        }
    return n;
}

int CString::Replace(LPCWSTR pszOld, LPCWSTR pszNew) {
    if (!pszOld || !*pszOld) return 0;
    std::wstring from(pszOld), to(pszNew ? pszNew : L"");
    std::wstring result;
    int n = 0;
    size_t pos = 0;
    for (size_t at; (at = m_str.find(from, pos)) != std::wstring::npos; pos = at + from.size()) {
        result.append(m_str, pos, at - pos);
        result += to;
        ++n;
    }
    if (n) {
        result.append(m_str, pos, std::wstring::npos);
        m_str.swap(result);
    }
    return n;
}

int CString::Remove(wchar_t ch) {
    size_t before = m_str.size();
    m_str.erase(std::remove(m_str.begin(), m_str.end(), ch), m_str.end());
    return static_cast<int>(before - m_str.size());
}

int CString::Insert(int iIndex, wchar_t ch) {
    iIndex = std::max(0, std::min(iIndex, GetLength()));
    m_str.insert(static_cast<size_t>(iIndex), 1, ch);
    return GetLength();
}

int CString::Insert(int iIndex, LPCWSTR psz) {
    iIndex = std::max(0, std::min(iIndex, GetLength()));
    if (psz) m_str.insert(static_cast<size_t>(iIndex), std::wstring(psz));
    return GetLength();
}

int CString::Delete(int iIndex, int nCount) {
    iIndex = std::max(0, iIndex);
    if (nCount > 0 && iIndex < GetLength())
        m_str.erase(static_cast<size_t>(iIndex), static_cast<size_t>(std::min(nCount, GetLength() - iIndex)));
    return GetLength();
}

CString& CString::MakeLower() {
    for (wchar_t& c : m_str) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return *this;
}

CString& CString::MakeUpper() {
    for (wchar_t& c : m_str) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    return *this;
}

CString& CString::Trim() {
    return TrimRight().TrimLeft();
}
CString& CString::Trim(wchar_t chTarget) {
    return TrimRight(chTarget).TrimLeft(chTarget);
}
CString& CString::Trim(LPCWSTR pszTargets) {
    return TrimRight(pszTargets).TrimLeft(pszTargets);
}

CString& CString::TrimLeft() {
    size_t i = 0;
    while (i < m_str.size() && std::iswspace(static_cast<wint_t>(m_str[i]))) ++i;
    m_str.erase(0, i);
    return *this;
}

CString& CString::TrimLeft(wchar_t chTarget) {
    size_t i = 0;
    while (i < m_str.size() && m_str[i] == chTarget) ++i;
    m_str.erase(0, i);
    return *this;
}

CString& CString::TrimLeft(LPCWSTR pszTargets) {
    size_t i = 0;
    while (i < m_str.size() && InSet(m_str[i], pszTargets)) ++i;
    m_str.erase(0, i);
    return *this;
}

CString& CString::TrimRight() {
    size_t n = m_str.size();
    while (n > 0 && std::iswspace(static_cast<wint_t>(m_str[n - 1]))) --n;
    m_str.resize(n);
    return *this;
}

CString& CString::TrimRight(wchar_t chTarget) {
    size_t n = m_str.size();
    while (n > 0 && m_str[n - 1] == chTarget) --n;
    m_str.resize(n);
    return *this;
}

CString& CString::TrimRight(LPCWSTR pszTargets) {
    size_t n = m_str.size();
    while (n > 0 && InSet(m_str[n - 1], pszTargets)) --n;
    m_str.resize(n);
    return *this;
}

CString CString::Tokenize(LPCWSTR pszTokens, int& iStart) const {
    if (iStart < 0 || iStart > GetLength()) {
        iStart = -1;
        return CString();
    }
    if (!pszTokens || !*pszTokens) {
        // Without delimiters the rest is one token and iStart stays, as in the framework.
        if (iStart < GetLength()) return Mid(iStart);
        iStart = -1;
        return CString();
    }
    size_t from = m_str.find_first_not_of(pszTokens, static_cast<size_t>(iStart));
    if (from == std::wstring::npos) {
        iStart = -1;
        return CString();
    }
    size_t to = m_str.find_first_of(pszTokens, from);
    if (to == std::wstring::npos) to = m_str.size();
    iStart = static_cast<int>(to) + 1;
    return CString(m_str.c_str() + from, static_cast<int>(to - from));
}

void CString::Format(LPCWSTR pszFormat, ...) {
    va_list ap;
    va_start(ap, pszFormat);
    FormatV(pszFormat, ap);
    va_end(ap);
}

void CString::FormatV(LPCWSTR pszFormat, va_list args) {
    // A text too long for any CString leaves it empty.
    m_str = standin::FormatWide(pszFormat, args);
}

void CString::AppendFormat(LPCWSTR pszFormat, ...) {
    va_list ap;
    va_start(ap, pszFormat);
    AppendFormatV(pszFormat, ap);
    va_end(ap);
}

void CString::AppendFormatV(LPCWSTR pszFormat, va_list args) {
    m_str += standin::FormatWide(pszFormat, args);
}

LPWSTR CString::GetBuffer() {
    return &m_str[0];
}

LPWSTR CString::GetBuffer(int nMinBufferLength) {
    if (nMinBufferLength > GetLength()) {
        // The text stays readable through the buffer; the rest is zero-filled so that
        // ReleaseBuffer(-1) finds the old end when the caller writes nothing.
        m_str.resize(static_cast<size_t>(nMinBufferLength), L'\0');
    }
    return &m_str[0];
}

LPWSTR CString::GetBufferSetLength(int nLength) {
    m_str.resize(static_cast<size_t>(std::max(0, nLength)), L'\0');
    return &m_str[0];
}

void CString::ReleaseBuffer(int nNewLength) {
    if (nNewLength < 0) nNewLength = static_cast<int>(std::wcslen(m_str.c_str()));
    m_str.resize(static_cast<size_t>(std::min(nNewLength, GetLength())));
}

CString operator+(const CString& a, const CString& b) {
    CString r(a);
    r += b;
    return r;
}
CString operator+(const CString& a, LPCWSTR b) {
    CString r(a);
    r += b;
    return r;
}
CString operator+(LPCWSTR a, const CString& b) {
    CString r(a);
    r += b;
    return r;
}
CString operator+(const CString& a, wchar_t b) {
    CString r(a);
    r += b;
    return r;
}
CString operator+(wchar_t a, const CString& b) {
    CString r(a);
    r += b;
    return r;
}

bool operator==(const CString& a, const CString& b) {
    return a.Compare(b) == 0;
}
bool operator==(const CString& a, LPCWSTR b) {
    return a.Compare(b) == 0;
}
bool operator==(LPCWSTR a, const CString& b) {
    return b.Compare(a) == 0;
}
bool operator!=(const CString& a, const CString& b) {
    return a.Compare(b) != 0;
}
bool operator!=(const CString& a, LPCWSTR b) {
    return a.Compare(b) != 0;
}
bool operator!=(LPCWSTR a, const CString& b) {
    return b.Compare(a) != 0;
}
bool operator<(const CString& a, const CString& b) {
    return a.Compare(b) < 0;
}
bool operator<(const CString& a, LPCWSTR b) {
    return a.Compare(b) < 0;
}
bool operator<(LPCWSTR a, const CString& b) {
    return b.Compare(a) > 0;
}
bool operator>(const CString& a, const CString& b) {
    return a.Compare(b) > 0;
}
bool operator>(const CString& a, LPCWSTR b) {
    return a.Compare(b) > 0;
}
bool operator>(LPCWSTR a, const CString& b) {
    return b.Compare(a) < 0;
}
bool operator<=(const CString& a, const CString& b) {
    return a.Compare(b) <= 0;
}
bool operator>=(const CString& a, const CString& b) {
    return a.Compare(b) >= 0;
}
