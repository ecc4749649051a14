// The run-time's and the platform's small string calls: lengths, copies, comparisons, the _s copies.
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>

#include "text/Format.h"

int lstrlenW(LPCWSTR lpString) {
    return lpString ? static_cast<int>(std::wcslen(lpString)) : 0;
}

LPWSTR lstrcpynW(LPWSTR lpString1, LPCWSTR lpString2, int iMaxLength) {
    if (!lpString1 || !lpString2 || iMaxLength <= 0) return iMaxLength > 0 ? nullptr : lpString1;
    int i = 0;
    for (; i < iMaxLength - 1 && lpString2[i]; ++i) lpString1[i] = lpString2[i];
    lpString1[i] = L'\0';
    return lpString1;
}

int _wcsicmp(const wchar_t* a, const wchar_t* b) {
    for (size_t i = 0;; ++i) {
        wint_t ca = std::towlower(static_cast<wint_t>(a[i]));
        wint_t cb = std::towlower(static_cast<wint_t>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
        if (!ca) return 0;
    }
}

wchar_t* _wcstok(wchar_t* s, const wchar_t* delimiters) {
    // The platform keeps the position per thread, so threads do not disturb each other.
    thread_local wchar_t* next = nullptr;
    return std::wcstok(s, delimiters, &next);
}

int _wtoi(const wchar_t* s) {
    // The run-time library saturates at the ends of int where a cast would wrap.
    if (!s) return 0;
    long long v = std::wcstoll(s, nullptr, 10);
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

__int64 _wtoi64(const wchar_t* s) {
    // wcstoll saturates at the ends of 64 bits, as the run-time library does.
    return s ? std::wcstoll(s, nullptr, 10) : 0;
}

namespace {
template <class Ch>
errno_t CopyS(Ch* dest, size_t destSize, const Ch* src, size_t count, bool append) {
    if (!dest || destSize == 0) return EINVAL;
    size_t start = 0;
    if (append) {
        while (start < destSize && dest[start]) ++start;
        if (start == destSize) {
            dest[0] = Ch(0);
            return EINVAL;
        }
    }
    if (!src) {
        dest[0] = Ch(0);
        return EINVAL;
    }
    size_t n = 0;
    while (n < count && src[n]) ++n;
    if (start + n + 1 > destSize) {
        if (count == _TRUNCATE) {
            size_t fit = destSize - start - 1;
            for (size_t i = 0; i < fit; ++i) dest[start + i] = src[i];
            dest[start + fit] = Ch(0);
            return STRUNCATE;
        }
        dest[0] = Ch(0);
        return ERANGE;
    }
    for (size_t i = 0; i < n; ++i) dest[start + i] = src[i];
    dest[start + n] = Ch(0);
    return 0;
}
}  // namespace

errno_t wcscpy_s(wchar_t* dest, size_t destSize, const wchar_t* src) {
    return CopyS(dest, destSize, src, static_cast<size_t>(-2), false);
}
errno_t wcscat_s(wchar_t* dest, size_t destSize, const wchar_t* src) {
    return CopyS(dest, destSize, src, static_cast<size_t>(-2), true);
}
errno_t wcsncpy_s(wchar_t* dest, size_t destSize, const wchar_t* src, size_t count) {
    return CopyS(dest, destSize, src, count, false);
}
errno_t strcpy_s(char* dest, size_t destSize, const char* src) {
    return CopyS(dest, destSize, src, static_cast<size_t>(-2), false);
}
errno_t strcat_s(char* dest, size_t destSize, const char* src) {
    return CopyS(dest, destSize, src, static_cast<size_t>(-2), true);
}
errno_t strncpy_s(char* dest, size_t destSize, const char* src, size_t count) {
    return CopyS(dest, destSize, src, count, false);
}

namespace {
// A text that does not fit, or that the engine could not form, leaves an empty buffer
// and returns -1.
template <class Ch>
int Store(const std::basic_string<Ch>& text, bool failed, Ch* buffer, size_t size) {
    if (!buffer || size == 0) return -1;
    if (failed || text.size() >= size) {
        buffer[0] = Ch(0);
        return -1;
    }
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = Ch(0);
    return static_cast<int>(text.size());
}
}  // namespace

int vswprintf_s(wchar_t* buffer, size_t sizeOfBuffer, const wchar_t* format, va_list args) {
    bool failed = false;
    std::wstring text = standin::FormatWide(format, args, &failed);
    return Store(text, failed, buffer, sizeOfBuffer);
}

int swprintf_s(wchar_t* buffer, size_t sizeOfBuffer, const wchar_t* format, ...) {
    va_list ap;
    va_start(ap, format);
    int r = vswprintf_s(buffer, sizeOfBuffer, format, ap);
    va_end(ap);
    return r;
}

int vsprintf_s(char* buffer, size_t sizeOfBuffer, const char* format, va_list args) {
    bool failed = false;
    std::string text = standin::FormatNarrow(format, args, &failed);
    return Store(text, failed, buffer, sizeOfBuffer);
}

int sprintf_s(char* buffer, size_t sizeOfBuffer, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    int r = vsprintf_s(buffer, sizeOfBuffer, format, ap);
    va_end(ap);
    return r;
}
