// The path mapping between the platform's paths and Linux paths.
#include "kernel/standin.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cwctype>
#include <vector>

namespace standin {

std::string PlatformRoot() {
    const char* env = std::getenv("PLATFORM_ROOT");
    std::string root = env && *env ? env : "/var/lib/platform-standin";
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root;
}

namespace {
// The platform always has a drive C; the emulated machine gets its folder the first time a
// path names it, whichever area maps the path (files, the C run-time, processes).
void EnsureDriveC(const std::string& drive) {
    struct stat st;
    if (stat(drive.c_str(), &st) == 0) return;
    for (size_t at = 1; (at = drive.find('/', at)) != std::string::npos; ++at)
        mkdir(drive.substr(0, at).c_str(), 0755);
    mkdir(drive.c_str(), 0755);
}
// The platform resolves "." and ".." of a full path by its text, and ".." at a drive's root
// stays at the root, so a path on a drive never names anything beyond the drive. Repeated
// separators count as one; a trailing one stays. `rest` starts with "/".
std::wstring ResolveOnDrive(const std::wstring& rest) {
    std::vector<std::wstring> kept;
    size_t start = 1;
    bool trailing = false;
    while (start <= rest.size()) {
        size_t slash = rest.find(L'/', start);
        if (slash == std::wstring::npos) slash = rest.size();
        std::wstring part = rest.substr(start, slash - start);
        trailing = part.empty();
        if (part == L"..") {
            if (!kept.empty()) kept.pop_back();
        } else if (!part.empty() && part != L".") {
            kept.push_back(part);
        }
        start = slash + 1;
    }
    std::wstring out = L"/";
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i) out += L'/';
        out += kept[i];
    }
    if (trailing && !kept.empty()) out += L'/';
    return out;
}
}  // namespace

std::string ToLinuxPath(const wchar_t* path) {
    if (!path) return std::string();
    std::wstring p(path);
    for (wchar_t& c : p)
        if (c == L'\\') c = L'/';
    if (p.size() >= 2 && p[1] == L':' && p[0] < 0x80 && std::iswalpha(static_cast<wint_t>(p[0]))) {
        std::string drive =
            PlatformRoot() + "/drive_" + static_cast<char>(std::towlower(static_cast<wint_t>(p[0])));
        if (drive.back() == 'c') EnsureDriveC(drive);
        std::wstring rest = p.substr(2);
        if (rest.empty()) return drive;
        // "C:name" is relative to the drive's current folder on the platform; the stand-in
        // keeps no per-drive folder, so it names the drive's root.
        if (rest[0] != L'/') rest.insert(rest.begin(), L'/');
        return drive + ToUtf8(ResolveOnDrive(rest));
    }
    return ToUtf8(p);
}

std::wstring FromLinuxPath(const std::string& linuxPath) {
    std::wstring w = FromUtf8(linuxPath);
    for (wchar_t& c : w)
        if (c == L'/') c = L'\\';
    return w;
}

}  // namespace standin
