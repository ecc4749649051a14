#include "UpdateManifest.h"

#include <json/json.h>

#include <cwchar>
#include <exception>
#include <vector>

#include "Helpers.h"

namespace {

// Older readers of this format refused a number where text is expected; the manifest's writers
// rely on that, so a number is a wrong type here although this jsoncpp would print it.
struct WrongType : std::exception {};

CString ReadText(const Json::Value& root, const char* key) {
    const Json::Value& value = root[key];
    if (value.isNumeric()) throw WrongType();
    std::wstring text = AnsiToWide(value.asString());
    return CString(text.c_str(), static_cast<int>(text.size()));
}

}  // namespace

bool ParseManifest(const std::string& text, UpdateManifest& manifest) {
    Json::Value root;
    Json::Reader reader;
    // The reader throws rather than fail on some inputs (nesting deeper than its stack limit);
    // those are malformed manifests like any other.
    try {
        if (!reader.parse(text, root)) return false;
    } catch (const std::exception&) {
        return false;
    }
    // Keys cannot be read from an array, a number or a text; such a file is unusable like any
    // other malformed manifest.
    if (!root.isObject()) return false;
    try {
        manifest.url = ReadText(root, "url");
        manifest.newver = ReadText(root, "newver");
        manifest.hash = ReadText(root, "hash");
        manifest.nSize = root["nSize"].asInt();
        manifest.interactive = ReadText(root, "mode") == L"force" ? 0 : 1;
        manifest.whatnew = ReadText(root, "whatnew");
        manifest.apppath = ReadText(root, "apppath");
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

CString GetInstalledVersion() {
    CString path = GetInstallDir() + L"config\\version.sys";
    wchar_t value[64] = {0};
    GetPrivateProfileStringW(L"DEFAULT", L"InnerVersion", L"", value, 64, path);
    return CString(value);
}

CString BackupSuffix(const CString& version) {
    CString digits(version);
    digits.Remove(L'.');
    return digits;
}

long long VersionNumber(const CString& version) {
    // In 64 bits: a dotted version easily has more digits than 32 bits hold, and a number that
    // wrapped (4.294.967.296 to 0) would read like no version at all.
    CString digits = BackupSuffix(version);
    return _wtoi64(static_cast<LPCWSTR>(digits));
}
