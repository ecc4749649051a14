// System message texts: FormatMessageW.
#pragma once
#include <cstdarg>

#include "winapi/automation.h"

#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_STRING 0x00000400
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FF

#ifndef ERROR_MR_MID_NOT_FOUND
#define ERROR_MR_MID_NOT_FOUND 317L
#endif
#ifndef ERROR_RESOURCE_LANG_NOT_FOUND
#define ERROR_RESOURCE_LANG_NOT_FOUND 1815L
#endif

// FORMAT_MESSAGE_FROM_SYSTEM only: the system's text for an error code or HRESULT, ending in
// "\r\n" as the platform's do, in English for a neutral or English language id. Returns the
// characters stored (without the terminator). With FORMAT_MESSAGE_ALLOCATE_BUFFER, lpBuffer is
// really an LPWSTR* that receives a LocalAlloc block (free it with LocalFree). Returns 0 with
// ERROR_MR_MID_NOT_FOUND for a code without text, ERROR_INSUFFICIENT_BUFFER when nSize is too
// small, ERROR_RESOURCE_LANG_NOT_FOUND for another language.
DWORD FormatMessageW(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId, LPWSTR lpBuffer,
                     DWORD nSize, va_list* Arguments);
#define FormatMessage FormatMessageW
