// Fuzz target for the two readers of outside text: the private-profile parser and the
// code-page decoders. Built as a libFuzzer program with clang (-DPLATFORM_FUZZERS=ON) and
// replayed over generated inputs by the unit test beside it. Violations abort.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Check(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz property violated: %s\n", what);
        std::abort();
    }
}

const std::string &Folder() {
    // Never destroyed, so the clean-up at exit can still name it.
    static const std::string *folder = [] {
        char pattern[] = "/tmp/profile-fuzz-XXXXXX";
        const char *made = mkdtemp(pattern);
        if (!made) std::abort();
        auto *name = new std::string(made);
        std::atexit([] {
            std::remove((Folder() + "/f.ini").c_str());
            std::remove(Folder().c_str());
        });
        return name;
    }();
    return *folder;
}

// Reads into a buffer with guards on both sides; the call may touch only its nSize slots.
std::wstring Read(LPCWSTR section, LPCWSTR key, DWORD size, const std::wstring &file, DWORD *count) {
    std::vector<wchar_t> buf(size + 2, L'\x2603');
    DWORD n = GetPrivateProfileStringW(section, key, L"dflt", buf.data() + 1, size, file.c_str());
    Check(buf[0] == L'\x2603' && buf[size + 1] == L'\x2603', "profile read stays inside the buffer");
    Check(n < size, "profile read count below the buffer size");
    Check(buf[1 + n] == L'\0', "profile read terminated at its count");
    if (count) *count = n;
    return std::wstring(buf.data() + 1, n);
}

void Profile(const uint8_t *data, size_t size) {
    std::string path = Folder() + "/f.ini";
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    std::wstring file(path.begin(), path.end());

    for (DWORD bufSize : {1u, 2u, 5u, 64u}) {
        Read(L"Fz", L"key", bufSize, file, nullptr);
        Read(L"Fz", nullptr, bufSize, file, nullptr);
        Read(nullptr, nullptr, bufSize, file, nullptr);
    }
    Check(WritePrivateProfileStringW(L"Fz", L"key", L"v1", file.c_str()) != FALSE, "profile write succeeds");
    Check(Read(L"fz", L"KEY", 64, file, nullptr) == L"v1", "a written value reads back");
    Check(WritePrivateProfileStringW(L"Fz", L"key", nullptr, file.c_str()) != FALSE,
          "profile delete succeeds");
    Check(Read(L"Fz", L"key", 64, file, nullptr) != L"v1", "a deleted key is gone");
}

void Decoders(const uint8_t *data, size_t size) {
    if (size == 0 || size > 1 << 16) return;
    const char *bytes = reinterpret_cast<const char *>(data);
    for (UINT cp : {65001u, 936u, 1252u}) {
        int need = MultiByteToWideChar(cp, 0, bytes, static_cast<int>(size), nullptr, 0);
        Check(need > 0, "decoding with flags 0 never fails");
        std::wstring wide(static_cast<size_t>(need), L'\0');
        Check(MultiByteToWideChar(cp, 0, bytes, static_cast<int>(size), &wide[0], need) == need,
              "decoding writes what the count promised");
        int back = WideCharToMultiByte(cp, 0, wide.data(), need, nullptr, 0, nullptr, nullptr);
        std::string again(static_cast<size_t>(back), '\0');
        Check(back > 0 &&
                  WideCharToMultiByte(cp, 0, wide.data(), need, &again[0], back, nullptr, nullptr) == back,
              "encoding writes what the count promised");
        if (cp == 65001 && wide.find(L'\xFFFD') == std::wstring::npos)
            Check(again == std::string(bytes, size), "valid UTF-8 round-trips unchanged");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Profile(data, size);
    Decoders(data, size);
    return 0;
}
