// The system ANSI code page's text for the stand-in's narrow calls and the framework's narrow
// text: every such conversion goes through here, so all of them agree on the code page's rules.
#include "kernel/standin.h"

namespace standin {

std::wstring FromAnsi(const char* text, int bytes) {
    if (!text || bytes == 0) return std::wstring();
    int n = MultiByteToWideChar(CP_ACP, 0, text, bytes, nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, bytes, &wide[0], n);
    if (bytes < 0) wide.pop_back();  // the measured count holds the terminator
    return wide;
}

std::wstring FromAnsi(const std::string& text) {
    return FromAnsi(text.data(), static_cast<int>(text.size()));
}

std::string ToAnsi(const wchar_t* text, int chars) {
    if (!text || chars == 0) return std::string();
    int n = WideCharToMultiByte(CP_ACP, 0, text, chars, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string narrow(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, chars, &narrow[0], n, nullptr, nullptr);
    if (chars < 0) narrow.pop_back();
    return narrow;
}

std::string ToAnsi(const std::wstring& text) {
    return ToAnsi(text.data(), static_cast<int>(text.size()));
}

}  // namespace standin
