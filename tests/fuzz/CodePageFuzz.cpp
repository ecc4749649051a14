// Code-page conversions over arbitrary bytes (and arbitrary wide values) in UTF-8, 936 and
// 1252. The counting call and the converting call must agree, an exact buffer must do and
// one short must fail with ERROR_INSUFFICIENT_BUFFER, the zero-terminated form must count
// one more than the counted form, and text that came through without the default
// character must come back unchanged.
#include <windows.h>

#include "FuzzWorld.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

const UINT kCodePages[] = {CP_UTF8, 936, 1252};

std::string Show(const std::string& bytes) {
    std::string out;
    char buf[8];
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "%02X ", c);
        out += buf;
    }
    return out;
}

// Bytes to wide text with every contract check on the way.
std::wstring Decode(UINT cp, const std::string& bytes) {
    if (bytes.empty()) return std::wstring();
    int len = static_cast<int>(bytes.size());
    int n = MultiByteToWideChar(cp, 0, bytes.data(), len, nullptr, 0);
    // Without MB_ERR_INVALID_CHARS nothing is rejected, so there is always a count.
    FUZZ_CHECK(n > 0, "bytes always decode: " + Show(bytes));
    std::vector<wchar_t> exact(static_cast<size_t>(n));
    int m = MultiByteToWideChar(cp, 0, bytes.data(), len, exact.data(), n);
    FUZZ_CHECK(m == n, "counting and converting agree: " + Show(bytes));
    if (n > 1) {
        std::vector<wchar_t> shorter(static_cast<size_t>(n - 1));
        SetLastError(0);
        FUZZ_CHECK(MultiByteToWideChar(cp, 0, bytes.data(), len, shorter.data(), n - 1) == 0 &&
                       GetLastError() == ERROR_INSUFFICIENT_BUFFER,
                   "a short buffer fails: " + Show(bytes));
    }
    // The zero-terminated form counts the text up to its first zero and the terminator.
    std::string terminated = bytes.substr(0, bytes.find('\0'));
    int counted = terminated.empty() ? 0
                                     : MultiByteToWideChar(cp, 0, terminated.data(),
                                                           static_cast<int>(terminated.size()), nullptr, 0);
    FUZZ_CHECK(MultiByteToWideChar(cp, 0, terminated.c_str(), -1, nullptr, 0) == counted + 1,
               "the terminated form counts one more: " + Show(terminated));
    return std::wstring(exact.data(), exact.size());
}

// Wide text to bytes with every contract check on the way; usedDefault is left false for
// UTF-8, which takes no such report.
std::string Encode(UINT cp, const std::wstring& wide, bool& usedDefault) {
    usedDefault = false;
    if (wide.empty()) return std::string();
    BOOL used = FALSE;
    LPBOOL report = cp == CP_UTF8 ? nullptr : &used;
    int len = static_cast<int>(wide.size());
    int n = WideCharToMultiByte(cp, 0, wide.data(), len, nullptr, 0, nullptr, report);
    FUZZ_CHECK(n > 0, "wide text always encodes: " + fuzzworld::Show(wide));
    std::vector<char> exact(static_cast<size_t>(n));
    BOOL usedConverting = FALSE;
    int m = WideCharToMultiByte(cp, 0, wide.data(), len, exact.data(), n, nullptr,
                                cp == CP_UTF8 ? nullptr : &usedConverting);
    FUZZ_CHECK(m == n, "counting and converting agree: " + fuzzworld::Show(wide));
    FUZZ_CHECK(used == usedConverting, "both calls report the default character alike");
    if (n > 1) {
        std::vector<char> shorter(static_cast<size_t>(n - 1));
        SetLastError(0);
        FUZZ_CHECK(
            WideCharToMultiByte(cp, 0, wide.data(), len, shorter.data(), n - 1, nullptr, nullptr) == 0 &&
                GetLastError() == ERROR_INSUFFICIENT_BUFFER,
            "a short buffer fails: " + fuzzworld::Show(wide));
    }
    std::wstring terminated = wide.substr(0, wide.find(L'\0'));
    int counted = terminated.empty()
                      ? 0
                      : WideCharToMultiByte(cp, 0, terminated.data(), static_cast<int>(terminated.size()),
                                            nullptr, 0, nullptr, nullptr);
    FUZZ_CHECK(
        WideCharToMultiByte(cp, 0, terminated.c_str(), -1, nullptr, 0, nullptr, nullptr) == counted + 1,
        "the terminated form counts one more: " + fuzzworld::Show(terminated));
    usedDefault = used != FALSE;
    return std::string(exact.data(), exact.size());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzworld::UsePrivateMachine(fuzzworld::MakeTempFolder("fuzz_codepage"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    UINT cp = kCodePages[data[0] % 3];
    bool wideInput = (data[0] / 3) % 2 == 1;
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    std::wstring wide;
    if (wideInput) {
        // Any 32-bit values: unpaired surrogates and values past U+10FFFF included.
        wide.resize(bytes.size() / sizeof(wchar_t));
        std::memcpy(&wide[0], bytes.data(), wide.size() * sizeof(wchar_t));
    } else {
        wide = Decode(cp, bytes);
    }
    bool usedDefault;
    std::string encoded = Encode(cp, wide, usedDefault);
    std::wstring back = Decode(cp, encoded);
    if (!wideInput && !usedDefault)
        FUZZ_CHECK(back == wide,
                   "decoded text survives the way back: " + Show(bytes) + "-> " + Show(encoded));
    // What the way back gives is stable: it encodes to the same bytes again.
    bool usedAgain;
    FUZZ_CHECK(Encode(cp, back, usedAgain) == encoded || usedAgain,
               "encoding is stable: " + fuzzworld::Show(back));
    return 0;
}
