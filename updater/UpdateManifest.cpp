#include "UpdateManifest.h"

#include <json/json.h>

#include <cwchar>
#include <exception>
#include <vector>

#include "Helpers.h"

namespace {

CString AnsiToCString(const std::string& ansi) {
    if (ansi.empty()) return CString();
    int length = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    if (length <= 0) return CString();
    std::vector<wchar_t> wide(static_cast<size_t>(length) + 1, L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), length);
    return CString(wide.data(), length);
}

// Older readers of this format refused a number where text is expected; the manifest's writers
// rely on that, so a number is a wrong type here although this jsoncpp would print it.
struct WrongType : std::exception {};

CString ReadText(const Json::Value& root, const char* key) {
    const Json::Value& value = root[key];
    if (value.isNumeric()) throw WrongType();
    return AnsiToCString(value.asString());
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
