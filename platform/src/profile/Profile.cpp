// Private profile files: "[section]" lines and "key=value" lines in the ANSI code page.
#include <windows.h>

#include "file/Sharing.h"
#include "kernel/standin.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cwctype>
#include <mutex>
#include <string>
#include <vector>

namespace {

std::mutex g_writeLock;  // one read-modify-write at a time within the process

std::wstring Trim(const std::wstring& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::iswspace(static_cast<wint_t>(s[b]))) ++b;
    while (e > b && std::iswspace(static_cast<wint_t>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

bool SameName(const std::wstring& a, const wchar_t* b) {
    return _wcsicmp(a.c_str(), b) == 0;
}

// A file name without any folder lives in the system folder, as on the platform.
std::string ProfilePath(LPCWSTR fileName) {
    std::wstring name(fileName);
    if (name.find_first_of(L"\\/") == std::wstring::npos && !(name.size() >= 2 && name[1] == L':'))
        name = L"C:\\Windows\\" + name;
    return standin::ToLinuxPath(name.c_str());
}

struct Line {
    std::string raw;  // the line's bytes without its line break
    enum Kind { Other, Section, Entry } kind = Other;
    std::wstring name;   // section name or key, trimmed
    std::wstring value;  // entry value, trimmed
};

Line Parse(const std::string& raw) {
    Line l;
    l.raw = raw;
    std::wstring text = Trim(standin::FromAnsi(raw));
    if (!text.empty() && text[0] == L'[') {
        size_t close = text.find(L']');
        l.kind = Line::Section;
        l.name = Trim(text.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1));
        return l;
    }
    if (text.empty()) return l;
    size_t eq = text.find(L'=');
    l.kind = Line::Entry;
    l.name = Trim(text.substr(0, eq));
    if (eq != std::wstring::npos) l.value = Trim(text.substr(eq + 1));
    return l;
}

// Reads the lines of an open file from its start.
bool ReadLinesOf(int fd, std::vector<Line>& lines, bool& endsWithBreak) {
    lines.clear();
    endsWithBreak = true;
    std::string data;
    char buf[8192];
    for (ssize_t n; (n = pread(fd, buf, sizeof buf, static_cast<off_t>(data.size()))) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.append(buf, static_cast<size_t>(n));
    }
    size_t pos = 0;
    while (pos < data.size()) {
        size_t nl = data.find('\n', pos);
        std::string raw = data.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        lines.push_back(Parse(raw));
        if (nl == std::string::npos) {
            endsWithBreak = false;
            break;
        }
        pos = nl + 1;
    }
    return true;
}

bool ReadLines(const std::string& path, std::vector<Line>& lines, bool& endsWithBreak) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ReadLinesOf(fd, lines, endsWithBreak);
    close(fd);
    return ok;
}

// Copies text into the caller's buffer, cut to nSize-1, and returns the characters copied.
DWORD CopyOut(const std::wstring& text, LPWSTR out, DWORD nSize) {
    size_t n = std::min<size_t>(text.size(), nSize - 1);
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), out);
    out[n] = L'\0';
    return static_cast<DWORD>(n);
}

// Copies a list of names, each terminated, plus a final terminator. A list that does not
// fit ends with the last name that fits (cut if need be), and the result is nSize-2.
DWORD CopyList(const std::vector<std::wstring>& names, LPWSTR out, DWORD nSize) {
    if (nSize < 2) {
        out[0] = L'\0';
        return 0;
    }
    size_t at = 0;
    for (const std::wstring& n : names) {
        if (at + n.size() + 2 > nSize) {
            size_t room = at < nSize - 2 ? nSize - 2 - at : 0;
            std::copy(n.begin(), n.begin() + static_cast<std::ptrdiff_t>(room), out + at);
            out[nSize - 2] = L'\0';
            out[nSize - 1] = L'\0';
            return nSize - 2;
        }
        std::copy(n.begin(), n.end(), out + at);
        at += n.size();
        out[at++] = L'\0';
    }
    out[at] = L'\0';
    if (at == 0) out[1] = L'\0';
    return static_cast<DWORD>(at);
}

std::wstring Unquote(const std::wstring& v) {
    if (v.size() >= 2 && (v[0] == L'"' || v[0] == L'\'') && v.back() == v[0])
        return v.substr(1, v.size() - 2);
    return v;
}

}  // namespace

DWORD GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                               LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName) {
    if (!lpReturnedString || nSize == 0) return 0;
    // Trailing blanks of the default are dropped, as the platform does.
    std::wstring def = lpDefault ? lpDefault : L"";
    while (!def.empty() && def.back() == L' ') def.pop_back();
    if (!lpFileName) return CopyOut(def, lpReturnedString, nSize);
    std::vector<Line> lines;
    bool endsWithBreak;
    if (!ReadLines(ProfilePath(lpFileName), lines, endsWithBreak)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        if (!lpAppName || !lpKeyName) return CopyList({}, lpReturnedString, nSize);
        return CopyOut(def, lpReturnedString, nSize);
    }
    if (!lpAppName) {
        std::vector<std::wstring> sections;
        for (const Line& l : lines)
            if (l.kind == Line::Section) sections.push_back(l.name);
        return CopyList(sections, lpReturnedString, nSize);
    }
    bool inSection = false;
    std::vector<std::wstring> keys;
    for (const Line& l : lines) {
        if (l.kind == Line::Section) {
            // The first section of that name is the one that counts.
            if (inSection) break;
            inSection = SameName(l.name, lpAppName);
            continue;
        }
        if (!inSection || l.kind != Line::Entry) continue;
        if (!lpKeyName) {
            keys.push_back(l.name);
        } else if (SameName(l.name, lpKeyName)) {
            SetLastError(ERROR_SUCCESS);
            return CopyOut(Unquote(l.value), lpReturnedString, nSize);
        }
    }
    if (!lpKeyName) return CopyList(keys, lpReturnedString, nSize);
    SetLastError(ERROR_FILE_NOT_FOUND);
    return CopyOut(def, lpReturnedString, nSize);
}

UINT GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName) {
    wchar_t buf[64];
    const wchar_t marker[] = L"\x1\x2";  // a default no file can hold, to tell "missing"
    GetPrivateProfileStringW(lpAppName, lpKeyName, marker, buf, 64, lpFileName);
    if (std::wstring(buf) == marker) return static_cast<UINT>(nDefault);
    // A value below zero reads as zero, as the platform documents.
    long long value = std::wcstoll(buf, nullptr, 10);
    return value < 0 ? 0u : static_cast<UINT>(value);
}

namespace {
// Writes the lines over the file's content from its start and cuts what is left behind them.
BOOL WriteLinesOver(int fd, const std::vector<Line>& lines, bool endsWithBreak) {
    std::string data;
    for (size_t i = 0; i < lines.size(); ++i) {
        data += lines[i].raw;
        if (i + 1 < lines.size() || endsWithBreak) data += "\r\n";
    }
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = pwrite(fd, data.data() + done, data.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int err = errno;
            SetLastError(err == ENOSPC ? ERROR_DISK_FULL : standin::ErrorFromErrno(err));
            return FALSE;
        }
        done += static_cast<size_t>(n);
    }
    if (ftruncate(fd, static_cast<off_t>(data.size())) != 0) {
        SetLastError(standin::ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

}  // namespace

BOOL WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString, LPCWSTR lpFileName) {
    if (!lpFileName || !*lpFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!lpAppName) {
        // Null section, key and value only flush the platform's cache; there is none here.
        if (!lpKeyName && !lpString) return TRUE;
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(g_writeLock);
    std::string path = ProfilePath(lpFileName);
    // The file is rewritten in place, as the platform does: it stays the same file, with its
    // owner, mode and hard links, and every open handle keeps seeing it.
    bool exists = true;
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && (!lpKeyName || !lpString)) return TRUE;  // nothing to delete
    if (fd < 0 && errno == ENOENT) {
        exists = false;
        fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    }
    if (fd < 0) {
        int err = errno;
        SetLastError(err == ENOENT || err == ENOTDIR ? ERROR_PATH_NOT_FOUND
                     : err == EISDIR                 ? ERROR_ACCESS_DENIED
                                                     : standin::ErrorFromErrno(err));
        return FALSE;
    }
    struct FdCloser {
        int fd;
        ~FdCloser() { close(fd); }
    } closer{fd};
    // A handle that refuses others its reading or writing keeps the profile calls out too.
    if (!standin::ClaimShare(fd, standin::kShareRead | standin::kShareWrite,
                             standin::kShareRead | standin::kShareWrite)) {
        if (!exists) unlink(path.c_str());
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    // Profile writers of every process take turns over the read, change and write.
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    std::vector<Line> lines;
    bool endsWithBreak = true;
    if (!ReadLinesOf(fd, lines, endsWithBreak)) {
        SetLastError(standin::ErrorFromErrno(errno));
        return FALSE;
    }

    // The section's header, its last entry and the line after it.
    long header = -1, lastEntry = -1, end = static_cast<long>(lines.size()), keyLine = -1;
    for (long i = 0; i < static_cast<long>(lines.size()); ++i) {
        const Line& l = lines[static_cast<size_t>(i)];
        if (l.kind == Line::Section) {
            if (header >= 0) {
                end = i;
                break;
            }
            if (SameName(l.name, lpAppName)) header = lastEntry = i;
        } else if (header >= 0 && l.kind == Line::Entry) {
            lastEntry = i;
            if (lpKeyName && keyLine < 0 && SameName(l.name, lpKeyName)) keyLine = i;
        }
    }
    auto entryText = [&]() { return standin::ToAnsi(std::wstring(lpKeyName) + L"=" + lpString); };
    if (!lpKeyName) {
        if (header < 0) return TRUE;
        lines.erase(lines.begin() + header, lines.begin() + end);
    } else if (!lpString) {
        if (keyLine < 0) return TRUE;
        lines.erase(lines.begin() + keyLine);
    } else if (keyLine >= 0) {
        lines[static_cast<size_t>(keyLine)] = Parse(entryText());
    } else if (header >= 0) {
        lines.insert(lines.begin() + lastEntry + 1, Parse(entryText()));
    } else {
        lines.push_back(Parse(standin::ToAnsi(L"[" + std::wstring(lpAppName) + L"]")));
        lines.push_back(Parse(entryText()));
        endsWithBreak = true;
    }

    return WriteLinesOver(fd, lines, endsWithBreak);
}
