// The shell's special folders and its folder creation (every missing folder of a path).
#include <shlobj.h>

#include "file/FileObject.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {
bool IsDir(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    struct passwd pw, *found = nullptr;
    char buf[4096];
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return std::string();
}

// mkdir -p; false with errno set when a step fails.
bool MakeFolders(const std::string& path) {
    for (size_t at = 1;; ++at) {
        at = path.find('/', at);
        std::string part = path.substr(0, at);
        if (!part.empty() && mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
        if (!part.empty() && !IsDir(part)) {
            errno = ENOTDIR;
            return false;
        }
        if (at == std::string::npos) return true;
    }
}
}  // namespace

BOOL SHGetSpecialFolderPathW(HWND, LPWSTR pszPath, int csidl, BOOL fCreate) {
    if (!pszPath) return Fail(ERROR_INVALID_PARAMETER);
    if (csidl & CSIDL_FLAG_CREATE) fCreate = TRUE;
    csidl &= ~CSIDL_FLAG_CREATE;
    std::string folder;
    if (csidl == CSIDL_APPDATA) {
        // The user's roaming application data is the XDG configuration folder.
        const char* xdg = std::getenv("XDG_CONFIG_HOME");
        if (xdg && xdg[0] == '/')
            folder = xdg;
        else {
            std::string home = HomeFolder();
            if (home.empty()) return Fail(ERROR_PATH_NOT_FOUND);
            folder = home + "/.config";
        }
    } else {
        standin::Gap("shell", "special folder " + std::to_string(csidl));
        return FALSE;
    }
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (!IsDir(folder)) {
        if (!fCreate) return Fail(ERROR_PATH_NOT_FOUND);
        if (!MakeFolders(folder)) return Fail(standin::ErrorFromErrno(errno));
    }
    std::wstring path = standin::FromLinuxPath(folder);
    if (path.size() >= MAX_PATH) return Fail(ERROR_FILENAME_EXCED_RANGE);
    std::copy(path.begin(), path.end(), pszPath);
    pszPath[path.size()] = L'\0';
    return TRUE;
}

int SHCreateDirectoryExW(HWND, LPCWSTR pszPath, const SECURITY_ATTRIBUTES*) {
    if (!pszPath || !*pszPath) return ERROR_BAD_PATHNAME;
    std::string path = standin::MapPath(pszPath);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // The platform wants a full path here.
    if (path.empty() || path[0] != '/') {
        SetLastError(ERROR_BAD_PATHNAME);
        return ERROR_BAD_PATHNAME;
    }
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        int r = S_ISDIR(st.st_mode) ? ERROR_ALREADY_EXISTS : ERROR_FILE_EXISTS;
        SetLastError(static_cast<DWORD>(r));
        return r;
    }
    if (!MakeFolders(path)) {
        int r = static_cast<int>(errno == ENOTDIR || errno == ENOENT ? ERROR_PATH_NOT_FOUND
                                                                     : standin::ErrorFromErrno(errno));
        SetLastError(static_cast<DWORD>(r));
        return r;
    }
    SetLastError(ERROR_SUCCESS);
    return ERROR_SUCCESS;
}
