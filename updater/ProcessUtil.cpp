#include "ProcessUtil.h"

#include <windows.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <cstring>

namespace {

struct CloseRequest {
    DWORD processId;
};

BOOL CALLBACK PostCloseToWindowsOf(HWND hwnd, LPARAM lParam) {
    const CloseRequest* request = reinterpret_cast<const CloseRequest*>(lParam);
    DWORD owner = 0;
    GetWindowThreadProcessId(hwnd, &owner);
    if (owner == request->processId) PostMessageW(hwnd, WM_CLOSE, 0, 0);
    return TRUE;
}

CString WithBackslash(const CString& folder) {
    if (folder.IsEmpty() || folder.Right(1) != L"\\") return folder + L"\\";
    return folder;
}

}  // namespace

HANDLE FindProcessByName(const CString& imageName, DWORD& outProcessId) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return nullptr;
    HANDLE process = nullptr;
    PROCESSENTRY32W entry;
    std::memset(&entry, 0, sizeof entry);
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        // The list's names go through the ANSI code page before the comparison; a name that
        // does not convert is skipped.
        char ansi[MAX_PATH];
        std::memset(ansi, 0, sizeof ansi);
        if (WideCharToMultiByte(CP_ACP, 0, entry.szExeFile, -1, ansi, MAX_PATH, nullptr, nullptr) <= 0)
            continue;
        if (CString(ansi) == imageName) {
            process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, TRUE, entry.th32ProcessID);
            if (process != nullptr) outProcessId = entry.th32ProcessID;
            break;
        }
    }
    CloseHandle(snapshot);
    return process;
}

bool CloseProcessByName(const CString& imageName) {
    DWORD processId = 0;
    HANDLE process = FindProcessByName(imageName, processId);
    if (process == nullptr) return false;
    CloseRequest request = {processId};
    EnumWindows(PostCloseToWindowsOf, reinterpret_cast<LPARAM>(&request));
    bool ended;
    if (WaitForSingleObject(process, 5000) == WAIT_OBJECT_0)
        ended = true;
    else
        ended = TerminateProcess(process, 0) != FALSE;
    CloseHandle(process);
    return ended;
}

bool CopyDirectory(const CString& source, const CString& destination, bool failIfExists) {
    if (source.IsEmpty()) return false;
    CString from = WithBackslash(source);
    CString to = WithBackslash(destination);
    if (GetFileAttributesW(to) == INVALID_FILE_ATTRIBUTES) SHCreateDirectoryExW(nullptr, to, nullptr);

    CFileFind finder;
    BOOL more = finder.FindFile(from + L"*");
    while (more) {
        more = finder.FindNextFile();
        if (finder.IsDots()) continue;
        CString path = finder.GetFilePath();
        // The copy's place is the destination plus the found name. Rewriting the found path
        // (source text to destination text) would touch every place the source's text comes
        // again below it, and none at all where the search spells the folder otherwise than
        // the caller did.
        CString target = to + finder.GetFileName();
        bool copied;
        if (finder.IsDirectory())
            copied = CopyDirectory(path, target, failIfExists);
        else
            copied = CopyFileW(path, target, failIfExists ? TRUE : FALSE) != FALSE;
        if (!copied) return false;
    }
    return true;
}

bool CopyEveryEntry(const CString& source, const CString& destination, bool failIfExists,
                    std::vector<CString>& notCopied) {
    if (source.IsEmpty()) return false;
    CString from = WithBackslash(source);
    CString to = WithBackslash(destination);
    if (GetFileAttributesW(to) == INVALID_FILE_ATTRIBUTES) SHCreateDirectoryExW(nullptr, to, nullptr);

    size_t failedBefore = notCopied.size();
    CFileFind finder;
    BOOL more = finder.FindFile(from + L"*");
    if (!more) notCopied.push_back(to);
    while (more) {
        more = finder.FindNextFile();
        if (finder.IsDots()) continue;
        CString target = to + finder.GetFileName();
        if (finder.IsDirectory())
            CopyEveryEntry(finder.GetFilePath(), target, failIfExists, notCopied);
        else if (!CopyFileW(finder.GetFilePath(), target, failIfExists ? TRUE : FALSE))
            notCopied.push_back(target);
    }
    return notCopied.size() == failedBefore;
}

DWORD GetExplorerToken(HANDLE* outToken) {
    DWORD result = ERROR_FILE_NOT_FOUND;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return GetLastError();
    PROCESSENTRY32W entry;
    std::memset(&entry, 0, sizeof entry);
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (std::wcscmp(entry.szExeFile, L"explorer.exe") != 0) continue;
        HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, entry.th32ProcessID);
        if (process == nullptr) {
            result = GetLastError();
        } else {
            result = OpenProcessToken(process, TOKEN_ALL_ACCESS, outToken) ? 0 : GetLastError();
            CloseHandle(process);
        }
        break;
    }
    CloseHandle(snapshot);
    return result;
}

void RunAsLoggedOnUser(const wchar_t* programPath) {
    HANDLE token = nullptr;
    if (GetExplorerToken(&token) != 0) return;
    STARTUPINFOW startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION info;
    std::memset(&info, 0, sizeof info);
    SECURITY_ATTRIBUTES processAttributes = {sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
    SECURITY_ATTRIBUTES threadAttributes = {sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
    if (CreateProcessAsUserW(token, programPath, nullptr, &processAttributes, &threadAttributes, FALSE,
                             CREATE_NEW_CONSOLE | NORMAL_PRIORITY_CLASS, nullptr, nullptr, &startup, &info)) {
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
    }
    CloseHandle(token);
}
