// The path mapping between the platform's paths and Linux paths, and the UTF-8 helpers
// the stand-in uses for file names.
#include "kernel/standin.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cwctype>
#include <vector>

namespace standin {

namespace {
const wchar_t kReplacement = 0xFFFD;

bool IsScalar(uint32_t c) {
    return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF);
}
}  // namespace

std::string ToUtf8(const std::wstring& wide) {
    std::string out;
    out.reserve(wide.size());
    for (wchar_t wc : wide) {
        uint32_t c = static_cast<uint32_t>(wc);
        if (!IsScalar(c)) c = kReplacement;
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::wstring FromUtf8(const std::string& utf8) {
    std::wstring out;
    out.reserve(utf8.size());
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8.data());
    size_t n = utf8.size(), i = 0;
    while (i < n) {
        unsigned char b = p[i];
        int extra;
        uint32_t c;
        uint32_t min;
        if (b < 0x80) {
            out.push_back(static_cast<wchar_t>(b));
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1, c = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2, c = b & 0x0F, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3, c = b & 0x07, min = 0x10000;
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        int k = 1;
        for (; k <= extra && i + k < n && (p[i + k] & 0xC0) == 0x80; ++k) c = (c << 6) | (p[i + k] & 0x3F);
        if (k <= extra || c < min || !IsScalar(c)) {
            // A broken sequence costs one replacement for its first byte; the scan goes on
            // after it, so no valid character is swallowed.
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        out.push_back(static_cast<wchar_t>(c));
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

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
