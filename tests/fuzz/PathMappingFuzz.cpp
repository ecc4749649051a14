// The stand-in's path mapping over arbitrary text (the input as UTF-8). What must hold:
//   - a Linux path never holds a backslash: every "\" is a folder separator;
//   - a path on a drive ("X:" with an ASCII letter) maps into <PLATFORM_ROOT>/drive_x and
//     never leaves it, whatever "." and ".." it holds, as on the platform, where ".." at a
//     drive's root stays there; its other components keep their order and their bytes;
//   - any other path maps to its own text with "/" for "\", and maps back to the platform
//     form with "\" for "/" (for text of whole characters; others become U+FFFD);
//   - a Linux path of whole UTF-8 characters without backslash, handed back in the
//     platform form, maps to itself.
#include "FuzzWorld.h"
#include "kernel/standin.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::string g_root;

bool IsDrivePath(const std::wstring& p) {
    return p.size() >= 2 && p[1] == L':' &&
           ((p[0] >= L'a' && p[0] <= L'z') || (p[0] >= L'A' && p[0] <= L'Z'));
}

bool WholeCharacters(const std::wstring& text) {
    for (wchar_t c : text) {
        uint32_t u = static_cast<uint32_t>(c);
        if ((u >= 0xD800 && u <= 0xDFFF) || u > 0x10FFFF || u == 0xFFFD) return false;
    }
    return true;
}

std::vector<std::string> Components(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t slash; (slash = path.find('/', start)) != std::string::npos; start = slash + 1)
        parts.push_back(path.substr(start, slash - start));
    parts.push_back(path.substr(start));
    return parts;
}

// The components a drive path names below its drive, "." and ".." resolved, empty ones
// dropped, as the platform resolves them.
std::vector<std::string> Resolved(const std::string& rest) {
    std::vector<std::string> kept;
    for (const std::string& part : Components(rest)) {
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!kept.empty()) kept.pop_back();
            continue;
        }
        kept.push_back(part);
    }
    return kept;
}

void CheckDrivePath(const std::wstring& path, const std::string& mapped) {
    std::string drive = g_root + "/drive_" + static_cast<char>(path[0] | 0x20);
    FUZZ_CHECK(mapped.compare(0, drive.size(), drive) == 0 &&
                   (mapped.size() == drive.size() || mapped[drive.size()] == '/'),
               fuzzworld::Show(path) + " maps outside its drive: " + mapped);
    std::wstring rest = path.substr(2);
    for (wchar_t& c : rest)
        if (c == L'\\') c = L'/';
    std::vector<std::string> want = Resolved(standin::ToUtf8(rest));
    std::vector<std::string> got = Resolved(mapped.substr(drive.size()));
    FUZZ_CHECK(got == want, fuzzworld::Show(path) + " maps to " + mapped);
    // Resolved by its text, a mapped drive path holds no ".." that could climb out of the drive.
    for (const std::string& part : Components(mapped.substr(drive.size())))
        FUZZ_CHECK(part != "..", fuzzworld::Show(path) + " keeps a \"..\": " + mapped);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_root = fuzzworld::UsePrivateMachine(fuzzworld::MakeTempFolder("fuzz_path_mapping"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::wstring path = standin::FromUtf8(bytes);
    if (path.find(L'\0') != std::wstring::npos)
        path.resize(path.find(L'\0'));  // the platform's text ends there

    std::string mapped = standin::ToLinuxPath(path.c_str());
    FUZZ_CHECK(mapped.find('\\') == std::string::npos, "a backslash survives: " + mapped);
    if (IsDrivePath(path)) {
        CheckDrivePath(path, mapped);
    } else {
        std::wstring slashed = path;
        for (wchar_t& c : slashed)
            if (c == L'\\') c = L'/';
        FUZZ_CHECK(mapped == standin::ToUtf8(slashed), fuzzworld::Show(path) + " maps to " + mapped);
        if (WholeCharacters(path)) {
            std::wstring back = path;
            for (wchar_t& c : back)
                if (c == L'/') c = L'\\';
            FUZZ_CHECK(standin::FromLinuxPath(mapped) == back, "the way back from " + mapped);
        }
    }

    std::wstring linuxText = standin::FromUtf8(bytes.substr(0, bytes.find('\0')));
    if (WholeCharacters(linuxText) && linuxText.find(L'\\') == std::wstring::npos) {
        std::string linuxPath = standin::ToUtf8(linuxText);
        std::wstring platformForm = standin::FromLinuxPath(linuxPath);
        if (!IsDrivePath(platformForm))
            FUZZ_CHECK(standin::ToLinuxPath(platformForm.c_str()) == linuxPath,
                       linuxPath + " does not map back to itself");
    }
    return 0;
}
