// The update manifest reader over arbitrary bytes, and the version number over the same bytes
// read as a version text. ParseManifest must never let an exception out (an unusable manifest
// is false, whatever made it unusable), and its verdict and values must be those of the
// format's rules, worked out here from jsoncpp's parse tree by explicit type tests:
//   a text key reads a string as it is, null or a missing key as "", a boolean as "true" or
//   "false", and a number, array or object makes the manifest unusable; "nSize" reads null as
//   0, a boolean as 0 or 1, an integer or a fraction within the signed 32-bit range truncated,
//   anything else unusable; "mode" "force" (exactly) is the silent mode.
// The version number is the digits' decimal value (dots removed, leading sign, up to the first
// other character), never wrapped: beyond the range of its type it stays at that type's bound.
#include <windows.h>

#include <json/json.h>

#include "FuzzWorld.h"
#include "UpdateManifest.h"

#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace {

CString FromAnsi(const std::string& ansi) {
    if (ansi.empty()) return CString();
    int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    if (n <= 0) return CString();
    std::vector<wchar_t> wide(static_cast<size_t>(n) + 1, L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), n);
    return CString(wide.data(), n);
}

std::string Narrow(const CString& text) {
    return fuzzworld::Show(std::wstring(static_cast<LPCWSTR>(text), static_cast<size_t>(text.GetLength())));
}

// The expected reading of the manifest; false when the rules make it unusable.
bool Expected(const std::string& text, UpdateManifest& m) {
    Json::Value root;
    Json::Reader reader;
    try {
        if (!reader.parse(text, root)) return false;
    } catch (const std::exception&) {
        return false;  // the reader's own refusal of what it cannot hold
    }
    if (!root.isObject()) return false;
    auto readText = [&](const char* key, CString& out) {
        const Json::Value& v = root[key];
        if (v.isNull()) {
            out = CString();
        } else if (v.isBool()) {
            out = v.asBool() ? L"true" : L"false";
        } else if (v.isString()) {
            out = FromAnsi(v.asString());
        } else {
            return false;
        }
        return true;
    };
    if (!readText("url", m.url) || !readText("newver", m.newver) || !readText("hash", m.hash)) return false;
    const Json::Value& size = root["nSize"];
    if (size.isNull()) {
        m.nSize = 0;
    } else if (size.isBool()) {
        m.nSize = size.asBool() ? 1 : 0;
    } else if (size.isInt64() || size.isUInt64()) {
        if (!size.isInt()) return false;
        m.nSize = size.asInt();
    } else if (size.isDouble()) {
        double d = size.asDouble();
        if (!(d >= -2147483648.0 && d <= 2147483647.0)) return false;
        m.nSize = static_cast<int>(d);
    } else {
        return false;
    }
    CString mode;
    if (!readText("mode", mode)) return false;
    m.interactive = mode == L"force" ? 0 : 1;
    return readText("whatnew", m.whatnew) && readText("apppath", m.apppath);
}

void CheckManifest(const std::string& text) {
    UpdateManifest got;
    bool usable = false;
    try {
        usable = ParseManifest(text, got);
    } catch (const std::exception& e) {
        fuzzworld::Broken("ParseManifest lets no exception out", e.what());
    } catch (...) {
        fuzzworld::Broken("ParseManifest lets no exception out");
    }
    UpdateManifest want;
    bool expected = Expected(text, want);
    FUZZ_CHECK(usable == expected, std::string("usable ") + (usable ? "true" : "false") + ", the rules say " +
                                       (expected ? "true" : "false"));
    if (!usable) return;
    FUZZ_CHECK(got.url == want.url, Narrow(got.url));
    FUZZ_CHECK(got.newver == want.newver, Narrow(got.newver));
    FUZZ_CHECK(got.hash == want.hash, Narrow(got.hash));
    FUZZ_CHECK(got.nSize == want.nSize, std::to_string(got.nSize) + " for " + std::to_string(want.nSize));
    FUZZ_CHECK(got.interactive == want.interactive, std::to_string(got.interactive));
    FUZZ_CHECK(got.whatnew == want.whatnew, Narrow(got.whatnew));
    FUZZ_CHECK(got.apppath == want.apppath, Narrow(got.apppath));
}

void CheckVersionNumber(const CString& version) {
    using Number = decltype(VersionNumber(version));
    static_assert(std::is_signed<Number>::value, "a version number is a signed integer");
    std::wstring digits;
    for (int i = 0; i < version.GetLength(); ++i)
        if (version[i] != L'.') digits.push_back(version[i]);
    // Leading white space is the run-time's to judge; the rule is checked from the sign on.
    if (!digits.empty() && digits[0] != L'+' && digits[0] != L'-' && (digits[0] < L'0' || digits[0] > L'9'))
        return;
    size_t at = 0;
    bool negative = false;
    if (at < digits.size() && (digits[at] == L'+' || digits[at] == L'-')) negative = digits[at++] == L'-';
    const unsigned long long bound =
        negative ? static_cast<unsigned long long>(std::numeric_limits<Number>::max()) + 1
                 : static_cast<unsigned long long>(std::numeric_limits<Number>::max());
    unsigned long long magnitude = 0;
    bool beyond = false;
    for (; at < digits.size() && digits[at] >= L'0' && digits[at] <= L'9'; ++at) {
        unsigned d = static_cast<unsigned>(digits[at] - L'0');
        if (beyond || magnitude > (bound - d) / 10) {
            beyond = true;
        } else {
            magnitude = magnitude * 10 + d;
        }
    }
    Number expected;
    if (beyond)
        expected = negative ? std::numeric_limits<Number>::min() : std::numeric_limits<Number>::max();
    else if (negative)
        expected = magnitude == 0 ? 0 : static_cast<Number>(-static_cast<long long>(magnitude - 1) - 1);
    else
        expected = static_cast<Number>(magnitude);
    Number got = VersionNumber(version);
    FUZZ_CHECK(got == expected, "version " + Narrow(version) + " reads " + std::to_string(got) + ", not " +
                                    std::to_string(expected));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzworld::UsePrivateMachine(fuzzworld::MakeTempFolder("fuzz_manifest"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    CheckManifest(text);
    CheckVersionNumber(FromAnsi(text));
    return 0;
}
