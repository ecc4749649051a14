// The private-profile reader over a file of arbitrary bytes. Buffers are exactly the size
// the call is told, so any write past it is caught. Beyond memory safety the reader must
// keep its counting contract: a value is cut to the buffer, a short buffer gets a prefix of
// what a long one gets, a list that does not fit reports nSize-2, and every key it lists
// under a section it lists can be looked up there. A value written into such a file reads
// back, and a new key deleted again is gone.
#include <windows.h>

#include "FuzzWorld.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::wstring g_file;      // the profile as the system names it
std::string g_linuxFile;  // the same file for the fixture's own writes

struct Result {
    DWORD count;
    std::vector<wchar_t> buffer;
};

Result Get(LPCWSTR section, LPCWSTR key, LPCWSTR def, DWORD size) {
    Result r{0, std::vector<wchar_t>(size, L'#')};
    r.count = GetPrivateProfileStringW(section, key, def, r.buffer.data(), size, g_file.c_str());
    return r;
}

// The names of a list up to its empty name, with the list's whole length.
std::vector<std::wstring> Names(const Result& list) {
    std::vector<std::wstring> names;
    for (size_t at = 0; at < list.count && list.buffer[at];) {
        std::wstring name(&list.buffer[at]);
        at += name.size() + 1;
        names.push_back(name);
    }
    return names;
}

// Two defaults tell a missing key from one that is there, whatever its value.
bool Missing(LPCWSTR section, LPCWSTR key) {
    Result a = Get(section, key, L"", 64), b = Get(section, key, L"x", 64);
    return a.count == 0 && b.count == 1 && b.buffer[0] == L'x';
}

const DWORD kLarge = 1 << 16;  // larger than any list of an input libFuzzer makes

// A list call, checked against its contract at several buffer sizes.
std::vector<std::wstring> CheckedList(LPCWSTR section) {
    Result full = Get(section, nullptr, L"", kLarge);
    FUZZ_CHECK(full.count + 1 < kLarge, "list unexpectedly large");
    FUZZ_CHECK(full.buffer[full.count] == L'\0' && full.buffer[full.count ? full.count - 1 : 1] == L'\0',
               "a list ends in two terminators");
    for (DWORD size : {1u, 2u, full.count, full.count + 1}) {
        if (size == 0) continue;
        Result cut = Get(section, nullptr, L"", size);
        if (size < 2) {
            FUZZ_CHECK(cut.count == 0 && cut.buffer[0] == L'\0', "a one-character list buffer is empty");
            continue;
        }
        bool fits = full.count + 1 <= size;
        if (fits) {
            FUZZ_CHECK(cut.count == full.count, "a list that fits is whole");
            FUZZ_CHECK(
                std::equal(full.buffer.begin(), full.buffer.begin() + full.count + 1, cut.buffer.begin()),
                "a list that fits is the same list");
        } else {
            FUZZ_CHECK(cut.count == size - 2, "a list that does not fit reports nSize-2");
            FUZZ_CHECK(std::equal(full.buffer.begin(), full.buffer.begin() + (size - 2), cut.buffer.begin()),
                       "a cut list is a prefix of the whole list");
            FUZZ_CHECK(cut.buffer[size - 2] == L'\0' && cut.buffer[size - 1] == L'\0',
                       "a cut list ends in two terminators");
        }
    }
    return Names(full);
}

// A value lookup at every buffer size up to one past the value.
void CheckValue(LPCWSTR section, LPCWSTR key) {
    Result full = Get(section, key, L"", kLarge);
    std::wstring value(full.buffer.data());
    FUZZ_CHECK(full.count == value.size(), "the count is the value's length");
    // Two defaults tell a found key from a missing one, whatever the file holds.
    Result other = Get(section, key, L"x", kLarge);
    FUZZ_CHECK(
        full.count == other.count && value == other.buffer.data(),
        "a listed key is found under its section: " + fuzzworld::Show(section) + "/" + fuzzworld::Show(key));
    DWORD whole = full.count;
    for (DWORD size : {1u, whole / 2 + 1, whole, whole + 1}) {
        if (size == 0) continue;
        Result cut = Get(section, key, L"", size);
        DWORD expected = std::min<DWORD>(full.count, size - 1);
        FUZZ_CHECK(cut.count == expected, "a value is cut to nSize-1");
        FUZZ_CHECK(std::wstring(cut.buffer.data()) == value.substr(0, expected),
                   "a cut value is a prefix of the value");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string folder = fuzzworld::MakeTempFolder("fuzz_profile");
    fuzzworld::UsePrivateMachine(folder);
    mkdir((folder + "/root/drive_c").c_str(), 0755);
    g_linuxFile = folder + "/root/drive_c/fuzz.ini";
    g_file = L"C:\\fuzz.ini";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzzworld::WriteWhole(g_linuxFile, data, size)) fuzzworld::Broken("the fixture writes its file");
    // A zero byte inside a name splits it in the list, so only the reader's own contract
    // holds for such files, not the list-then-look-up round.
    bool namesRoundTrip = std::memchr(data, 0, size) == nullptr;

    std::vector<std::wstring> sections = CheckedList(nullptr);
    if (sections.size() > 3) sections.resize(3);
    for (const std::wstring& section : sections) {
        std::vector<std::wstring> keys = CheckedList(section.c_str());
        if (keys.size() > 3) keys.resize(3);
        if (!namesRoundTrip) continue;
        for (const std::wstring& key : keys) CheckValue(section.c_str(), key.c_str());
    }
    // The names the programs read, whatever the file holds.
    Result manifest = Get(L"DEFAULT", L"InnerVersion", L"", 16);
    FUZZ_CHECK(manifest.count < 16 && manifest.buffer[manifest.count] == L'\0',
               "a short buffer is terminated");

    // A write into whatever the file holds reads back under any case of its names, and a
    // key that was not there before is gone again once deleted.
    bool wasThere = !Missing(L"Fz", L"key");
    FUZZ_CHECK(WritePrivateProfileStringW(L"Fz", L"key", L"v1", g_file.c_str()) != FALSE, "a write succeeds");
    Result back = Get(L"fz", L"KEY", L"", 64);
    FUZZ_CHECK(std::wstring(back.buffer.data()) == L"v1", "a written value reads back");
    FUZZ_CHECK(WritePrivateProfileStringW(L"Fz", L"key", nullptr, g_file.c_str()) != FALSE,
               "a delete succeeds");
    if (!wasThere) FUZZ_CHECK(Missing(L"Fz", L"key"), "a deleted key is gone");
    return 0;
}
