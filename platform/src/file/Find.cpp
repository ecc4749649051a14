// Find handles over a folder's entries.
#include "file/FileObject.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

class FindObject : public standin::KernelObject {
public:
    std::vector<WIN32_FIND_DATAW> entries;
    size_t next = 0;
};

// "*" any run of characters, "?" one character; everything else literal and, as names on
// Linux are, case-sensitive.
bool Matches(const wchar_t* mask, const wchar_t* name) {
    while (*mask) {
        if (*mask == L'*') {
            while (*mask == L'*') ++mask;
            if (!*mask) return true;
            for (const wchar_t* n = name; *n; ++n)
                if (Matches(mask, n)) return true;
            return false;
        }
        if (!*name || (*mask != L'?' && *mask != *name)) return false;
        ++mask;
        ++name;
    }
    return !*name;
}

bool FillEntry(const std::string& linuxPath, const std::wstring& name, WIN32_FIND_DATAW& data) {
    if (name.size() >= MAX_PATH) return false;
    struct stat st;
    if (stat(linuxPath.c_str(), &st) != 0 && lstat(linuxPath.c_str(), &st) != 0) return false;
    std::memset(&data, 0, sizeof data);
    if (S_ISDIR(st.st_mode))
        data.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
    else if (!(st.st_mode & 0222))
        data.dwFileAttributes = FILE_ATTRIBUTE_READONLY;
    else
        data.dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
    // The platform has no birth time to offer here; the status change time stands in.
    data.ftCreationTime = standin::ToFileTime(st.st_ctim);
    data.ftLastAccessTime = standin::ToFileTime(st.st_atim);
    data.ftLastWriteTime = standin::ToFileTime(st.st_mtim);
    uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(size);
    std::copy(name.begin(), name.end(), data.cFileName);
    data.cFileName[name.size()] = L'\0';
    return true;
}

}  // namespace

HANDLE FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData) {
    if (!lpFileName || !lpFindFileData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::wstring pattern(lpFileName);
    size_t slash = pattern.find_last_of(L"\\/");
    std::wstring folder, mask;
    if (slash == std::wstring::npos) {
        bool drive = pattern.size() >= 2 && pattern[1] == L':';
        folder = drive ? pattern.substr(0, 2) : L".";
        mask = drive ? pattern.substr(2) : pattern;
    } else {
        folder = pattern.substr(0, slash + 1);
        mask = pattern.substr(slash + 1);
    }
    if (mask.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::string dir = standin::MapPath(folder.c_str());
    if (dir.empty()) dir = "/";
    if (dir.back() != '/') dir += '/';
    auto find = std::make_shared<FindObject>();

    if (mask.find_first_of(L"*?") == std::wstring::npos) {
        WIN32_FIND_DATAW data;
        if (FillEntry(dir + standin::ToUtf8(mask), mask, data))
            find->entries.push_back(data);
        else {
            SetLastError(standin::ErrorForMissing(ENOENT, dir + standin::ToUtf8(mask)));
            return INVALID_HANDLE_VALUE;
        }
    } else {
        // "*.*" is the platform's way of saying every name, with or without a dot.
        if (mask == L"*.*") mask = L"*";
        DIR* d = opendir(dir.c_str());
        if (!d) {
            SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                                             : standin::ErrorFromErrno(errno));
            return INVALID_HANDLE_VALUE;
        }
        std::vector<std::string> names;
        while (dirent* e = readdir(d)) names.emplace_back(e->d_name);
        closedir(d);
        // "." and ".." come first as the platform lists them; the rest in name order.
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            int ra = a == "." ? 0 : a == ".." ? 1 : 2, rb = b == "." ? 0 : b == ".." ? 1 : 2;
            return ra != rb ? ra < rb : a < b;
        });
        for (const std::string& n : names) {
            std::wstring wide = standin::FromUtf8(n);
            WIN32_FIND_DATAW data;
            if (Matches(mask.c_str(), wide.c_str()) && FillEntry(dir + n, wide, data))
                find->entries.push_back(data);
        }
        if (find->entries.empty()) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
    }
    *lpFindFileData = find->entries[0];
    find->next = 1;
    return standin::NewHandle(find);
}

BOOL FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData) {
    auto find = standin::LookupHandleAs<FindObject>(hFindFile);
    if (!find || !lpFindFileData) {
        SetLastError(find ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (find->next >= find->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *lpFindFileData = find->entries[find->next++];
    return TRUE;
}

BOOL FindClose(HANDLE hFindFile) {
    if (!standin::LookupHandleAs<FindObject>(hFindFile) || !standin::ForgetHandle(hFindFile)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
