// The formatting engine behind CString::Format (and sprintf_s) with fixed formats and
// arbitrary arguments: the formats the programs use (a percentage, a digest byte, a date),
// text of any content, and a caller-given width. Each result is compared with the C
// library's own formatting of the same arguments, the platform's "%s is wide in a wide
// format" rule mapped onto "%ls".
#include <windows.h>
#include <afx.h>

#include "FuzzWorld.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

namespace {

std::wstring Reference(const wchar_t* format, ...) {
    std::vector<wchar_t> buf(1 << 16);
    va_list ap;
    va_start(ap, format);
    int n = std::vswprintf(buf.data(), buf.size(), format, ap);
    va_end(ap);
    if (n < 0) fuzzworld::Broken("the reference formats", fuzzworld::Show(format));
    return std::wstring(buf.data(), static_cast<size_t>(n));
}

void Same(const CString& got, const std::wstring& expected, const char* what) {
    std::wstring text(static_cast<LPCWSTR>(got), static_cast<size_t>(got.GetLength()));
    FUZZ_CHECK(text == expected, std::string(what) + "\n got      " + fuzzworld::Show(text) + "\n expected " +
                                     fuzzworld::Show(expected));
}

// Wide text of any characters but the terminator; values past U+10FFFF too, since the
// engine copies wide text without converting it.
std::wstring WideText(FuzzedDataProvider& in) {
    std::wstring text;
    size_t length = in.ConsumeIntegralInRange<size_t>(0, 64);
    for (size_t i = 0; i < length && in.remaining_bytes() > 0; ++i) {
        wchar_t c = static_cast<wchar_t>(in.ConsumeIntegral<uint32_t>() & 0x7FFFFFFF);
        text.push_back(c ? c : L'0');
    }
    return text;
}

// Narrow text of any bytes but zero; the engine takes it as ANSI (UTF-8 here).
std::string NarrowText(FuzzedDataProvider& in) {
    std::string text = in.ConsumeRandomLengthString(64);
    for (char& c : text)
        if (!c) c = '0';
    return text;
}

std::wstring AnsiToWide(const std::string& text) {
    if (text.empty()) return std::wstring();
    int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzworld::UsePrivateMachine(fuzzworld::MakeTempFolder("fuzz_format"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    CString s;
    switch (in.ConsumeIntegralInRange<int>(0, 6)) {
        case 0: {
            int percent = in.ConsumeIntegral<int>();
            s.Format(L"%d%%", percent);
            Same(s, Reference(L"%d%%", percent), "percentage");
            break;
        }
        case 1: {
            unsigned byte = in.ConsumeIntegral<unsigned>();
            s.Format(L"%2.2X", byte);
            Same(s, Reference(L"%2.2X", byte), "digest byte");
            break;
        }
        case 2: {
            unsigned y = in.ConsumeIntegral<uint16_t>(), m = in.ConsumeIntegral<uint16_t>(),
                     d = in.ConsumeIntegral<uint16_t>();
            s.Format(L"%04u%02u%02u", y, m, d);
            Same(s, Reference(L"%04u%02u%02u", y, m, d), "date");
            break;
        }
        case 3: {
            std::wstring text = WideText(in);
            int precision = in.ConsumeIntegralInRange<int>(-1, 80);
            s.Format(L"[%s|%-12.5s|%.*s]", text.c_str(), text.c_str(), precision, text.c_str());
            std::wstring cut = precision < 0 ? text : text.substr(0, static_cast<size_t>(precision));
            std::wstring five = text.substr(0, 5);
            Same(s,
                 L"[" + text + L"|" + five + std::wstring(five.size() < 12 ? 12 - five.size() : 0, L' ') +
                     L"|" + cut + L"]",
                 "wide text");
            break;
        }
        case 4: {
            std::string text = NarrowText(in);
            s.Format(L"%S", text.c_str());
            Same(s, AnsiToWide(text), "narrow text in a wide format");
            break;
        }
        case 5: {
            int width = in.ConsumeIntegralInRange<int>(-1024, 1024);
            int value = in.ConsumeIntegral<int>();
            s.Format(L"%*d|", width, value);
            Same(s, Reference(L"%*d|", width, value), "caller-given width");
            break;
        }
        case 6: {
            // The narrow side of the same engine: wide text and a wide character in a
            // narrow format.
            std::wstring text = WideText(in);
            wchar_t c = static_cast<wchar_t>(in.ConsumeIntegralInRange<uint32_t>(1, 0x10FFFF));
            std::vector<char> buf(1024);
            int n = sprintf_s(buf.data(), buf.size(), "%S|%C", text.c_str(), c);
            std::wstring expected = text + L"|" + std::wstring(1, c);
            int bytes = WideCharToMultiByte(CP_ACP, 0, expected.c_str(), -1, nullptr, 0, nullptr, nullptr);
            std::string ansi(static_cast<size_t>(bytes), '\0');
            WideCharToMultiByte(CP_ACP, 0, expected.c_str(), -1, &ansi[0], bytes, nullptr, nullptr);
            ansi.pop_back();
            FUZZ_CHECK(n == static_cast<int>(ansi.size()) && std::string(buf.data()) == ansi,
                       "wide text in a narrow format: " + fuzzworld::Show(expected));
            break;
        }
    }
    return 0;
}
