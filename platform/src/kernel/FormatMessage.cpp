// The system's message table, for the codes the programs and the stand-in meet.
#include <windows.h>

#include <cstring>
#include <cwchar>

#include "kernel/standin.h"

namespace {

struct Text {
    DWORD code;
    const wchar_t* text;
};

// Win32 error codes; an HRESULT of the Win32 facility shares these texts.
const Text kWin32[] = {
    {ERROR_SUCCESS, L"The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, L"Incorrect function."},
    {ERROR_FILE_NOT_FOUND, L"The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, L"The system cannot find the path specified."},
    {ERROR_TOO_MANY_OPEN_FILES, L"The system cannot open the file."},
    {ERROR_ACCESS_DENIED, L"Access is denied."},
    {ERROR_INVALID_HANDLE, L"The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, L"Not enough memory resources are available to process this command."},
    {ERROR_INVALID_DATA, L"The data is invalid."},
    {ERROR_OUTOFMEMORY, L"Not enough memory resources are available to complete this operation."},
    {ERROR_SHARING_VIOLATION,
     L"The process cannot access the file because it is being used by another process."},
    {ERROR_HANDLE_EOF, L"Reached the end of the file."},
    {ERROR_NOT_SUPPORTED, L"The request is not supported."},
    {ERROR_FILE_EXISTS, L"The file exists."},
    {ERROR_INVALID_PARAMETER, L"The parameter is incorrect."},
    {ERROR_BROKEN_PIPE, L"The pipe has been ended."},
    {ERROR_DISK_FULL, L"There is not enough space on the disk."},
    {ERROR_INSUFFICIENT_BUFFER, L"The data area passed to a system call is too small."},
    {ERROR_INVALID_NAME, L"The filename, directory name, or volume label syntax is incorrect."},
    {ERROR_DIR_NOT_EMPTY, L"The directory is not empty."},
    {ERROR_ALREADY_EXISTS, L"Cannot create a file when that file already exists."},
    {WAIT_TIMEOUT, L"The wait operation timed out."},
    {ERROR_NO_MORE_ITEMS, L"No more data is available."},
    {ERROR_SERVICE_REQUEST_TIMEOUT,
     L"The service did not respond to the start or control request in a timely fashion."},
    {ERROR_SERVICE_ALREADY_RUNNING, L"An instance of the service is already running."},
    {ERROR_SERVICE_DOES_NOT_EXIST, L"The specified service does not exist as an installed service."},
    {ERROR_SERVICE_NOT_ACTIVE, L"The service has not been started."},
    {ERROR_SERVICE_MARKED_FOR_DELETE, L"The specified service has been marked for deletion."},
    {ERROR_SERVICE_EXISTS, L"The specified service already exists."},
    {ERROR_INVALID_WINDOW_HANDLE, L"Invalid window handle."},
    {ERROR_TIMEOUT, L"This operation returned because the timeout period expired."},
    {ERROR_CANCELLED, L"The operation was canceled by the user."},
};

// HRESULTs of the other facilities.
const Text kHresults[] = {
    {DWORD(E_UNEXPECTED), L"Catastrophic failure"},
    {DWORD(E_NOTIMPL), L"Not implemented"},
    {DWORD(E_NOINTERFACE), L"No such interface supported"},
    {DWORD(E_POINTER), L"Invalid pointer"},
    {DWORD(E_ABORT), L"Operation aborted"},
    {DWORD(E_FAIL), L"Unspecified error"},
    {DWORD(CO_E_NOTINITIALIZED), L"CoInitialize has not been called."},
    {DWORD(RPC_E_TIMEOUT), L"This operation returned because the timeout period expired."},
    {DWORD(DISP_E_UNKNOWNINTERFACE), L"Unknown interface."},
    {DWORD(DISP_E_MEMBERNOTFOUND), L"Member not found."},
    {DWORD(DISP_E_PARAMNOTFOUND), L"Parameter not found."},
    {DWORD(DISP_E_TYPEMISMATCH), L"Type mismatch."},
    {DWORD(DISP_E_UNKNOWNNAME), L"Unknown name."},
    {DWORD(DISP_E_NONAMEDARGS), L"No named arguments."},
    {DWORD(DISP_E_BADVARTYPE), L"Bad variable type."},
    {DWORD(DISP_E_EXCEPTION), L"Exception occurred."},
    {DWORD(DISP_E_OVERFLOW), L"Out of present range."},
    {DWORD(DISP_E_BADINDEX), L"Invalid index."},
    {DWORD(DISP_E_UNKNOWNLCID), L"Unknown language."},
    {DWORD(DISP_E_BADPARAMCOUNT), L"Invalid number of parameters."},
    {DWORD(DISP_E_PARAMNOTOPTIONAL), L"Parameter not optional."},
    {DWORD(STG_E_INVALIDFUNCTION), L"Unable to perform requested operation."},
    {DWORD(STG_E_ACCESSDENIED), L"Access Denied."},
    {DWORD(STG_E_INSUFFICIENTMEMORY), L"There is insufficient memory available to complete operation."},
    {DWORD(STG_E_INVALIDPOINTER), L"Invalid pointer error."},
    {DWORD(STG_E_INVALIDPARAMETER), L"Invalid parameter error."},
    {DWORD(STG_E_MEDIUMFULL), L"There is insufficient disk space to complete operation."},
};

const wchar_t* Lookup(DWORD code) {
    const Text* table = kHresults;
    size_t n = sizeof(kHresults) / sizeof(kHresults[0]);
    if ((code & 0xFFFF0000u) == 0x80070000u || (code & 0xFFFF0000u) == 0) {
        code &= 0xFFFFu;
        table = kWin32;
        n = sizeof(kWin32) / sizeof(kWin32[0]);
    }
    for (size_t i = 0; i < n; ++i)
        if (table[i].code == code) return table[i].text;
    return nullptr;
}

bool LanguageKnown(DWORD lang) {
    // The stand-in's table is English: neutral, default and English requests get it.
    WORD primary = PRIMARYLANGID(lang);
    return lang == 0 || primary == LANG_NEUTRAL || primary == LANG_ENGLISH;
}

}  // namespace

DWORD FormatMessageW(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId, LPWSTR lpBuffer,
                     DWORD nSize, va_list* Arguments) {
    (void)lpSource;
    (void)Arguments;
    const DWORD known =
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;
    if (!(dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) || (dwFlags & ~known & ~FORMAT_MESSAGE_MAX_WIDTH_MASK) ||
        (dwFlags & FORMAT_MESSAGE_MAX_WIDTH_MASK)) {
        standin::Gap("kernel", "FormatMessage beyond the system's texts");
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!lpBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!LanguageKnown(dwLanguageId)) {
        SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
        return 0;
    }
    const wchar_t* base = Lookup(dwMessageId);
    if (!base) {
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    // The platform's message table ends every text with a line break.
    size_t len = std::wcslen(base) + 2;
    if (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        // nSize is then the least number of characters to allocate.
        size_t chars = len + 1 > nSize ? len + 1 : nSize;
        auto* out = static_cast<LPWSTR>(LocalAlloc(LMEM_FIXED, chars * sizeof(WCHAR)));
        if (!out) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        std::wcscpy(out, base);
        std::wcscat(out, L"\r\n");
        *reinterpret_cast<LPWSTR*>(lpBuffer) = out;
        return DWORD(len);
    }
    if (nSize < len + 1) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::wcscpy(lpBuffer, base);
    std::wcscat(lpBuffer, L"\r\n");
    return DWORD(len);
}
