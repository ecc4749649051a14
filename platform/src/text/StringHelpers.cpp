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

int lstrlenA(LPCSTR lpString) {
    return lpString ? static_cast<int>(std::strlen(lpString)) : 0;
}

LPWSTR lstrcpyW(LPWSTR lpString1, LPCWSTR lpString2) {
    if (!lpString1 || !lpString2) return nullptr;
    return std::wcscpy(lpString1, lpString2);
}

LPWSTR lstrcpynW(LPWSTR lpString1, LPCWSTR lpString2, int iMaxLength) {
    if (!lpString1 || !lpString2 || iMaxLength <= 0) return iMaxLength > 0 ? nullptr : lpString1;
    int i = 0;
    for (; i < iMaxLength - 1 && lpString2[i]; ++i) lpString1[i] = lpString2[i];
    lpString1[i] = L'\0';
    return lpString1;
}

LPWSTR lstrcatW(LPWSTR lpString1, LPCWSTR lpString2) {
    if (!lpString1 || !lpString2) return nullptr;
    return std::wcscat(lpString1, lpString2);
}

int lstrcmpW(LPCWSTR a, LPCWSTR b) {
    int r = std::wcscmp(a ? a : L"", b ? b : L"");
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int lstrcmpiW(LPCWSTR a, LPCWSTR b) {
    int r = _wcsicmp(a ? a : L"", b ? b : L"");
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int _wcsicmp(const wchar_t* a, const wchar_t* b) {
    return _wcsnicmp(a, b, static_cast<size_t>(-1));
}

int _wcsnicmp(const wchar_t* a, const wchar_t* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        wint_t ca = std::towlower(static_cast<wint_t>(a[i]));
        wint_t cb = std::towlower(static_cast<wint_t>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
        if (!ca) break;
    }
    return 0;
}

int _stricmp(const char* a, const char* b) {
    return _strnicmp(a, b, static_cast<size_t>(-1));
}

int _strnicmp(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        int ca = std::tolower(static_cast<unsigned char>(a[i]));
        int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
        if (!ca) break;
    }
    return 0;
}

wchar_t* _wcslwr(wchar_t* s) {
    for (wchar_t* p = s; p && *p; ++p) *p = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(*p)));
    return s;
}

wchar_t* _wcsupr(wchar_t* s) {
    for (wchar_t* p = s; p && *p; ++p) *p = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(*p)));
    return s;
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

long _wtol(const wchar_t* s) {
    return s ? std::wcstol(s, nullptr, 10) : 0;
}

__int64 _wtoi64(const wchar_t* s) {
    return s ? std::wcstoll(s, nullptr, 10) : 0;
}

double _wtof(const wchar_t* s) {
    return s ? std::wcstod(s, nullptr) : 0.0;
}

__int64 _atoi64(const char* s) {
    return s ? std::strtoll(s, nullptr, 10) : 0;
}

namespace {
template <class Ch>
Ch* IntToText(int value, Ch* buffer, int radix) {
    if (!buffer) return buffer;
    if (radix < 2 || radix > 36) {
        buffer[0] = Ch(0);
        return buffer;
    }
    // Radix 10 is signed; other radixes print the value's bits, as the platform does.
    bool negative = radix == 10 && value < 0;
    unsigned long long v = negative ? 0ull - static_cast<long long>(value) : static_cast<unsigned int>(value);
    Ch tmp[40];
    int n = 0;
    do {
        unsigned d = static_cast<unsigned>(v % static_cast<unsigned>(radix));
        tmp[n++] = static_cast<Ch>(d < 10 ? '0' + d : 'a' + d - 10);
        v /= static_cast<unsigned>(radix);
    } while (v);
    int i = 0;
    if (negative) buffer[i++] = Ch('-');
    while (n) buffer[i++] = tmp[--n];
    buffer[i] = Ch(0);
    return buffer;
}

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

wchar_t* _itow(int value, wchar_t* buffer, int radix) {
    return IntToText(value, buffer, radix);
}

char* _itoa(int value, char* buffer, int radix) {
    return IntToText(value, buffer, radix);
}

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
// How a text that does not fit is stored: emptied (the _s functions), cut and terminated
// (wsprintf), or filled without terminator (_snwprintf).
enum class Overflow { Empty, Cut, Fill };

// A text the engine could not form (failed) leaves an empty buffer and returns -1.
template <class Ch>
int Store(const std::basic_string<Ch>& text, bool failed, Ch* buffer, size_t size, Overflow overflow) {
    if (!buffer || size == 0) return -1;
    if (failed) {
        buffer[0] = Ch(0);
        return -1;
    }
    if (text.size() < size) {
        std::copy(text.begin(), text.end(), buffer);
        buffer[text.size()] = Ch(0);
        return static_cast<int>(text.size());
    }
    if (overflow == Overflow::Empty) {
        buffer[0] = Ch(0);
    } else if (overflow == Overflow::Cut) {
        std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(size - 1), buffer);
        buffer[size - 1] = Ch(0);
    } else {
        std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(size), buffer);
        if (text.size() == size) return static_cast<int>(size);
    }
    return -1;
}
}  // namespace

int vswprintf_s(wchar_t* buffer, size_t sizeOfBuffer, const wchar_t* format, va_list args) {
    bool failed = false;
    std::wstring text = standin::FormatWide(format, args, &failed);
    return Store(text, failed, buffer, sizeOfBuffer, Overflow::Empty);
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
    return Store(text, failed, buffer, sizeOfBuffer, Overflow::Empty);
}

int sprintf_s(char* buffer, size_t sizeOfBuffer, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    int r = vsprintf_s(buffer, sizeOfBuffer, format, ap);
    va_end(ap);
    return r;
}

int _snwprintf(wchar_t* buffer, size_t count, const wchar_t* format, ...) {
    va_list ap;
    va_start(ap, format);
    // No terminator when the text fills the buffer exactly, as the platform's function does.
    bool failed = false;
    std::wstring text = standin::FormatWide(format, ap, &failed);
    int r = Store(text, failed, buffer, count, Overflow::Fill);
    va_end(ap);
    return r;
}

int wsprintfW(LPWSTR buffer, LPCWSTR format, ...) {
    va_list ap;
    va_start(ap, format);
    // The platform caps this function's output at 1024 characters.
    bool failed = false;
    std::wstring text = standin::FormatWide(format, ap, &failed);
    int r = Store(text, failed, buffer, 1025, Overflow::Cut);
    va_end(ap);
    if (failed) return 0;
    return r < 0 ? 1024 : r;
}
