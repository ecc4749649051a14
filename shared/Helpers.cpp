#include "Helpers.h"

#include <shlobj.h>
#include <tlhelp32.h>

#include <vector>

std::wstring Utf8ToWide(const char* utf8) {
    int count = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    if (count <= 0) return std::wstring();
    std::vector<wchar_t> buffer(static_cast<size_t>(count));
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, buffer.data(), count);
    return std::wstring(buffer.data());
}

std::string WideToAnsi(const wchar_t* wide) {
    int count = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (count <= 0) return std::string();
    std::vector<char> buffer(static_cast<size_t>(count));
    WideCharToMultiByte(CP_ACP, 0, wide, -1, buffer.data(), count, nullptr, nullptr);
    // The measured count includes the terminator, which callers must never see.
    return std::string(buffer.data(), static_cast<size_t>(count - 1));
}

std::string WideToAnsi(const std::wstring& wide) {
    return WideToAnsi(wide.c_str());
}

std::string WideToAnsi(const CString& wide) {
    return WideToAnsi(static_cast<LPCWSTR>(wide));
}

#if FOUNDATION_FOR_UPDATER

namespace {

// Set once by the window before any reader runs, so it needs no lock.
CString g_strInstallDir;

CString ModulePath() {
    // Grow the buffer rather than cut the path: a cut path would name a wrong folder.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return CString();
        if (n < buffer.size()) return CString(buffer.data());
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

CString GetAppDataPath() {
    wchar_t folder[MAX_PATH] = {0};
    if (!SHGetSpecialFolderPathW(nullptr, folder, CSIDL_APPDATA, FALSE)) folder[0] = L'\0';
    return CString(folder) + L"\\";
}

bool SetInstallDir(const CString& dir) {
    if (dir.IsEmpty()) return false;
    CString stored = dir;
    if (stored[stored.GetLength() - 1] != L'\\') stored += L"\\";
    g_strInstallDir = stored;
    return true;
}

CString GetInstallDir() {
    if (!g_strInstallDir.IsEmpty()) return g_strInstallDir;
    CString dir = ModulePath();
    int pos = dir.ReverseFind(L'\\');
    if (pos >= 0) {
        dir = dir.Left(pos);
        pos = dir.ReverseFind(L'\\');
        if (pos >= 0) dir = dir.Left(pos);
    }
    return dir + L"\\";
}

bool ReadFileToString(const char* path, std::string& out) {
    int count = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
    if (count <= 0) return false;
    std::vector<wchar_t> widePath(static_cast<size_t>(count));
    MultiByteToWideChar(CP_ACP, 0, path, -1, widePath.data(), count);

    CFile file;
    // Reading must not lock writers out of the file (the manifest's writer may still hold it).
    if (!file.Open(widePath.data(), CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary)) return false;
    ULONGLONG length = file.GetLength();
    std::string bytes(static_cast<size_t>(length), '\0');
    UINT got = length ? file.Read(&bytes[0], static_cast<UINT>(length)) : 0;
    bytes.resize(got);
    out.swap(bytes);
    file.Close();
    return true;
}

CString GetFileNameOfPath(const CString& path) {
    int pos = path.ReverseFind(L'\\');
    if (pos < 0) return CString();
    return path.Mid(pos + 1);
}

#endif  // FOUNDATION_FOR_UPDATER

bool IsProcessRunning(const char* name) {
    if (name == nullptr) return false;
    DWORD self = GetCurrentProcessId();
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof(entry);
    bool found = false;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        std::string image = WideToAnsi(entry.szExeFile);
        if (!image.empty() && image.find(name) != std::string::npos && entry.th32ProcessID != self) {
            found = true;
            break;
        }
    }
    CloseHandle(snapshot);
    return found;
}
