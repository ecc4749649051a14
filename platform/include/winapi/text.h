// Code pages, conversions between wide and multi-byte text, and the string helpers of the
// platform's kernel and C run-time that the system calls.
#pragma once
#include "winapi/basetypes.h"
#include "winapi/kernel.h"

#include <cstdarg>

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_UTF7 65000
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001
#define MB_COMPOSITE 0x00000002
#define MB_USEGLYPHCHARS 0x00000004
#define MB_ERR_INVALID_CHARS 0x00000008

#define WC_COMPOSITECHECK 0x00000200
#define WC_DISCARDNS 0x00000010
#define WC_SEPCHARS 0x00000020
#define WC_DEFAULTCHAR 0x00000040
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_NO_BEST_FIT_CHARS 0x00000400

// The ANSI code page: 65001 (UTF-8) whatever the locale, as for a program whose manifest
// declares the UTF-8 active code page. CP_OEMCP and CP_THREAD_ACP convert as UTF-8 too.
UINT GetACP(void);

// Differs: only the code pages of a fixed list (UTF-8, the CJK ones, the Windows and ISO
// Latin ones, a few OEM ones) convert; others fail with ERROR_INVALID_PARAMETER;
// MB_PRECOMPOSED, MB_COMPOSITE and MB_USEGLYPHCHARS are accepted and change nothing.
// Returns the number of wide characters written (or needed when cchWideChar is 0),
// counting the terminator when cbMultiByte is -1. 0 on failure with the last error:
// ERROR_INVALID_PARAMETER, ERROR_INSUFFICIENT_BUFFER, ERROR_INVALID_FLAGS,
// ERROR_NO_UNICODE_TRANSLATION (only with MB_ERR_INVALID_CHARS).
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar);
// Differs: WC_COMPOSITECHECK, WC_DISCARDNS, WC_SEPCHARS, WC_DEFAULTCHAR and
// WC_NO_BEST_FIT_CHARS are accepted and change nothing (iconv never fits "best").
// Returns the number of bytes written (or needed when cbMultiByte is 0), counting the
// terminator when cchWideChar is -1. Characters the code page cannot hold become
// lpDefaultChar (or "?") and set *lpUsedDefaultChar; both must be null for CP_UTF8.
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                        LPBOOL lpUsedDefaultChar);

// Kernel string helpers; null pointers count as empty text, as on the platform.
int lstrlenW(LPCWSTR lpString);
LPWSTR lstrcpynW(LPWSTR lpString1, LPCWSTR lpString2, int iMaxLength);
#define lstrlen lstrlenW
#define lstrcpyn lstrcpynW

#ifndef _countof
#define _countof(array) (sizeof(array) / sizeof((array)[0]))
#endif
#ifndef ARRAYSIZE
#define ARRAYSIZE(array) _countof(array)
#endif

// C run-time helpers of the platform's library that glibc lacks.
// Differs: letters fold by the C library's locale, which may fold beyond A-Z.
int _wcsicmp(const wchar_t* a, const wchar_t* b);
// The run-time library's tokenizer: the next token of s (null: of the text the thread's
// last call began), its end overwritten with a terminator; null when none is left.
wchar_t* _wcstok(wchar_t* s, const wchar_t* delimiters);
// Decimal text to int, saturating at INT_MAX and INT_MIN; _wtoi64 likewise to 64 bits.
int _wtoi(const wchar_t* s);
__int64 _wtoi64(const wchar_t* s);

typedef int errno_t;
// Secure copies: 0 on success; on a null argument or a destination too small the
// destination becomes empty and the result is EINVAL or ERANGE.
errno_t wcscpy_s(wchar_t* dest, size_t destSize, const wchar_t* src);
errno_t wcscat_s(wchar_t* dest, size_t destSize, const wchar_t* src);
errno_t wcsncpy_s(wchar_t* dest, size_t destSize, const wchar_t* src, size_t count);
errno_t strcpy_s(char* dest, size_t destSize, const char* src);
errno_t strcat_s(char* dest, size_t destSize, const char* src);
errno_t strncpy_s(char* dest, size_t destSize, const char* src, size_t count);
#ifndef STRUNCATE
#define STRUNCATE 80
#endif
#ifndef _TRUNCATE
#define _TRUNCATE ((size_t)-1)
#endif

// printf with the platform library's conventions: in a wide format %s and %c take wide
// text and %S/%C narrow (ANSI code page); in a narrow format the other way round. "l"
// means 32 bits as the platform's long, "I64" 64 bits, "I" pointer-sized.
// Return the number of characters written without the terminator, or -1 with an empty
// buffer when the text does not fit or cannot be formed at all (longer than an int counts).
// Differs: the platform's invalid-parameter handler would also end the program.
int swprintf_s(wchar_t* buffer, size_t sizeOfBuffer, const wchar_t* format, ...);
int vswprintf_s(wchar_t* buffer, size_t sizeOfBuffer, const wchar_t* format, va_list args);
int sprintf_s(char* buffer, size_t sizeOfBuffer, const char* format, ...);
int vsprintf_s(char* buffer, size_t sizeOfBuffer, const char* format, va_list args);
