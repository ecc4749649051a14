#include "Helpers.h"

#include <shlobj.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

std::wstring Utf8ToWide(const char* utf8) {
    int count = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    if (count <= 0) return std::wstring();
    std::vector<wchar_t> buffer(static_cast<size_t>(count));
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, buffer.data(), count);
    return std::wstring(buffer.data());
}

namespace {

// True when every byte of text belongs to a well-formed UTF-8 sequence: no stray continuation
// byte, no overlong form, no surrogate, nothing above U+10FFFF.
bool IsWellFormedUtf8(const std::string& text) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* end = p + text.size();
    while (p < end) {
        // Long runs of ASCII, the bulk of any reply, go eight bytes at a time.
        while (end - p >= 8) {
            uint64_t word;
            std::memcpy(&word, p, sizeof word);
            if (word & 0x8080808080808080ULL) break;
            p += 8;
        }
        if (p == end) break;
        unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        size_t length;
        unsigned char low = 0x80, high = 0xBF;  // the bounds of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (static_cast<size_t>(end - p) < length || p[1] < low || p[1] > high) return false;
        for (size_t i = 2; i < length; ++i)
            if ((p[i] & 0xC0) != 0x80) return false;
        p += length;
    }
    return true;
}

}  // namespace

std::string Utf8ToAnsi(std::string utf8) {
    // The conversion ends at the first zero byte, as the zero-terminated conversions do.
    size_t zero = utf8.find('\0');
    if (zero != std::string::npos) utf8.resize(zero);
    // A text the conversions cannot measure in an int comes out empty from them.
    const size_t kMost = static_cast<size_t>(std::numeric_limits<int>::max()) - 1;
    if (utf8.empty() || utf8.size() > kMost) return std::string();
    if (GetACP() != CP_UTF8) return WideToAnsi(Utf8ToWide(utf8.c_str()));
    // Well-formed UTF-8 comes back from wide characters byte for byte.
    if (IsWellFormedUtf8(utf8)) return utf8;

    // Otherwise through wide characters, a piece at a time. A piece ends before a byte that
    // is no continuation byte: no sequence spans such a byte, and a sequence cut at a piece's
    // end would have been as ill-formed uncut, so every byte converts as it would in one go.
    const size_t kPiece = 1 << 20;
    std::string ansi;
    ansi.reserve(utf8.size());
    size_t begin = 0;
    while (begin < utf8.size()) {
        size_t end = std::min(begin + kPiece, utf8.size());
        while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) ++end;
        int chars =
            MultiByteToWideChar(CP_UTF8, 0, utf8.data() + begin, static_cast<int>(end - begin), nullptr, 0);
        if (chars <= 0) return std::string();
        std::wstring wide(static_cast<size_t>(chars), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, utf8.data() + begin, static_cast<int>(end - begin), &wide[0], chars);
        int bytes = WideCharToMultiByte(CP_ACP, 0, wide.data(), chars, nullptr, 0, nullptr, nullptr);
        if (bytes <= 0) return std::string();
        size_t at = ansi.size();
        ansi.resize(at + static_cast<size_t>(bytes));
        WideCharToMultiByte(CP_ACP, 0, wide.data(), chars, &ansi[at], bytes, nullptr, nullptr);
        if (ansi.size() > kMost) return std::string();
        begin = end;
    }
    return ansi;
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

std::wstring AnsiToWide(const char* ansi) {
    if (ansi == nullptr) return std::wstring();
    int count = MultiByteToWideChar(CP_ACP, 0, ansi, -1, nullptr, 0);
    if (count <= 0) return std::wstring();
    std::vector<wchar_t> buffer(static_cast<size_t>(count));
    MultiByteToWideChar(CP_ACP, 0, ansi, -1, buffer.data(), count);
    return std::wstring(buffer.data(), static_cast<size_t>(count - 1));
}

std::wstring AnsiToWide(const std::string& ansi) {
    if (ansi.empty()) return std::wstring();
    int count = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    if (count <= 0) return std::wstring();
    std::vector<wchar_t> buffer(static_cast<size_t>(count));
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), buffer.data(), count);
    return std::wstring(buffer.data(), static_cast<size_t>(count));
}

CString GetProgramFolder(int levels) {
    // Grow the buffer rather than cut the path: a cut path would name a wrong folder.
    std::vector<wchar_t> buffer(MAX_PATH);
    DWORD n;
    while ((n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()))) >=
           buffer.size())
        buffer.resize(buffer.size() * 2);
    CString path(buffer.data(), static_cast<int>(n));
    for (int step = 0; step < levels; ++step) {
        int pos = path.ReverseFind(L'\\');
        if (pos >= 0) path = path.Left(pos);
    }
    return path + L"\\";
}

#if SHARED_FOR_UPDATER

namespace {

// Set once by the window before any reader runs, so it needs no lock.
CString g_strInstallDir;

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
    return GetProgramFolder(2);
}

bool ReadFileToString(const char* path, std::string& out) {
    if (path == nullptr) return false;
    std::wstring widePath = AnsiToWide(path);

    CFile file;
    // Reading must not lock writers out of the file (the manifest's writer may still hold it).
    if (!file.Open(widePath.c_str(), CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary))
        return false;
    ULONGLONG length = file.GetLength();
    // A file too large to hold throws std::bad_alloc as ever. The room is asked for in the form
    // that answers a refusal with null rather than by its own means: a sanitizer build's
    // allocator, told to refuse that way, would end the program on the ordinary form instead.
    std::unique_ptr<char[]> room(new (std::nothrow) char[static_cast<size_t>(length) + 1]);
    if (!room) throw std::bad_alloc();
    // One Read takes at most what a UINT counts, so a file of 4 GiB or more is read piece by
    // piece; a short piece is the file's end (it may have shrunk since its length was taken).
    ULONGLONG got = 0;
    while (got < length) {
        UINT want = static_cast<UINT>(std::min<ULONGLONG>(length - got, std::numeric_limits<UINT>::max()));
        UINT piece = file.Read(room.get() + got, want);
        got += piece;
        if (piece < want) break;
    }
    out.assign(room.get(), static_cast<size_t>(got));
    file.Close();
    return true;
}

CString GetFileNameOfPath(const CString& path) {
    int pos = path.ReverseFind(L'\\');
    if (pos < 0) return CString();
    return path.Mid(pos + 1);
}

#endif  // SHARED_FOR_UPDATER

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
