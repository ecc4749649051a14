// printf-style formatting with the platform's conventions (%s of the text's own width, %S the other).
#include "kernel/standin.h"
#include "text/Format.h"

#include <windows.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <vector>

namespace standin {
namespace {

// A text and its terminator must be countable in an int, as every caller's count is.
const size_t kMaxChars = INT_MAX - 1;

// The C library's formatting of one field. A field longer than the first buffer is
// formatted again at its full size; false when the C library cannot form it at all.
bool Printf(std::string& out, const char* format, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    if (n < 0) return false;
    if (static_cast<size_t>(n) < sizeof buf) {
        out.assign(buf, static_cast<size_t>(n));
        return true;
    }
    std::vector<char> big(static_cast<size_t>(n) + 1);
    va_start(ap, format);
    int again = std::vsnprintf(big.data(), big.size(), format, ap);
    va_end(ap);
    if (again != n) return false;
    out.assign(big.data(), static_cast<size_t>(n));
    return true;
}

template <class Ch>
void Append(std::basic_string<Ch>& out, const std::string& ascii) {
    out.append(ascii.begin(), ascii.end());
}

template <class Ch>
void Pad(std::basic_string<Ch>& out, const std::basic_string<Ch>& text, int width, bool left) {
    int fill = width - static_cast<int>(text.size());
    if (!left && fill > 0) out.append(static_cast<size_t>(fill), Ch(' '));
    out += text;
    if (left && fill > 0) out.append(static_cast<size_t>(fill), Ch(' '));
}

// Text of a string argument in the output's character type, cut to the precision.
std::wstring StringArg(std::wstring*, const char* narrow, const wchar_t* wide, int precision) {
    std::wstring text;
    if (wide) {
        size_t n = precision >= 0 ? wcsnlen(wide, static_cast<size_t>(precision)) : wcslen(wide);
        text.assign(wide, n);
    } else {
        text = FromAnsi(narrow, static_cast<int>(std::strlen(narrow)));
        if (precision >= 0 && text.size() > static_cast<size_t>(precision))
            text.resize(static_cast<size_t>(precision));
    }
    return text;
}
std::string StringArg(std::string*, const char* narrow, const wchar_t* wide, int precision) {
    std::string text;
    if (narrow) {
        size_t n = precision >= 0 ? strnlen(narrow, static_cast<size_t>(precision)) : std::strlen(narrow);
        text.assign(narrow, n);
    } else {
        text = ToAnsi(wide, static_cast<int>(wcslen(wide)));
        if (precision >= 0 && text.size() > static_cast<size_t>(precision))
            text.resize(static_cast<size_t>(precision));
    }
    return text;
}

template <class Ch>
std::basic_string<Ch> Run(const Ch* format, va_list args, bool& failed) {
    const bool wideFormat = sizeof(Ch) == sizeof(wchar_t);
    std::basic_string<Ch> out;
    failed = false;
    if (!format) return out;
    const Ch* p = format;
    while (*p) {
        if (*p != Ch('%')) {
            out.push_back(*p++);
            continue;
        }
        const Ch* start = p++;
        if (*p == Ch('%')) {
            out.push_back(Ch('%'));
            ++p;
            continue;
        }
        std::string flags;
        while (*p == Ch('-') || *p == Ch('+') || *p == Ch(' ') || *p == Ch('#') || *p == Ch('0'))
            flags.push_back(static_cast<char>(*p++));
        int width = -1;
        if (*p == Ch('*')) {
            width = va_arg(args, int);
            if (width < 0) {
                flags.push_back('-');
                width = width == INT_MIN ? INT_MAX : -width;
            }
            ++p;
        } else if (*p >= Ch('0') && *p <= Ch('9')) {
            width = 0;
            while (*p >= Ch('0') && *p <= Ch('9')) width = width * 10 + (*p++ - Ch('0'));
        }
        int precision = -1;
        if (*p == Ch('.')) {
            ++p;
            precision = 0;
            if (*p == Ch('*')) {
                precision = va_arg(args, int);
                ++p;
            } else {
                while (*p >= Ch('0') && *p <= Ch('9')) precision = precision * 10 + (*p++ - Ch('0'));
            }
        }
        // Size of the argument: 0 default, 'h' short/narrow, 'H' char, 'l' 32-bit/wide,
        // 'q' 64-bit, 'z' pointer-sized, 'L' long double.
        char size = 0;
        if (*p == Ch('h')) {
            ++p;
            size = 'h';
            if (*p == Ch('h')) {
                ++p;
                size = 'H';
            }
        } else if (*p == Ch('l')) {
            ++p;
            size = 'l';
            if (*p == Ch('l')) {
                ++p;
                size = 'q';
            }
        } else if (*p == Ch('w')) {
            ++p;
            size = 'l';
        } else if (*p == Ch('L')) {
            ++p;
            size = 'L';
        } else if (*p == Ch('I')) {
            if (p[1] == Ch('6') && p[2] == Ch('4')) {
                p += 3;
                size = 'q';
            } else if (p[1] == Ch('3') && p[2] == Ch('2')) {
                p += 3;
                size = 0;
            } else {
                ++p;
                size = 'z';
            }
        } else if (*p == Ch('z') || *p == Ch('t') || *p == Ch('j')) {
            size = *p == Ch('j') ? 'q' : 'z';
            ++p;
        }
        Ch conv = *p;
        if (!conv) {
            out.append(start, p);
            break;
        }
        ++p;
        std::string conversion = "%" + flags;
        if (width >= 0) conversion += std::to_string(width);
        if (precision >= 0) conversion += "." + std::to_string(precision);
        // A field is at least its width: one that cannot fit fails the whole text before
        // anything that large is made.
        if (width > 0 && static_cast<size_t>(width) > kMaxChars - out.size()) {
            failed = true;
            return std::basic_string<Ch>();
        }
        std::string field;
        char buf[64];
        bool left = flags.find('-') != std::string::npos;
        switch (conv) {
            case Ch('d'):
            case Ch('i'): {
                long long v;
                if (size == 'q')
                    v = va_arg(args, long long);
                else if (size == 'z')
                    v = va_arg(args, intptr_t);
                else
                    v = va_arg(args, int);
                if (size == 'h') v = static_cast<short>(v);
                if (size == 'H') v = static_cast<signed char>(v);
                if (!Printf(field, (conversion + "lld").c_str(), v)) failed = true;
                break;
            }
            case Ch('u'):
            case Ch('o'):
            case Ch('x'):
            case Ch('X'): {
                unsigned long long v;
                if (size == 'q')
                    v = va_arg(args, unsigned long long);
                else if (size == 'z')
                    v = va_arg(args, uintptr_t);
                else
                    v = va_arg(args, unsigned int);
                if (size == 'h') v = static_cast<unsigned short>(v);
                if (size == 'H') v = static_cast<unsigned char>(v);
                if (!Printf(field, (conversion + "ll" + static_cast<char>(conv)).c_str(), v)) failed = true;
                break;
            }
            case Ch('e'):
            case Ch('E'):
            case Ch('f'):
            case Ch('F'):
            case Ch('g'):
            case Ch('G'):
            case Ch('a'):
            case Ch('A'): {
                if (size == 'L') {
                    long double v = va_arg(args, long double);
                    if (!Printf(field, (conversion + "L" + static_cast<char>(conv)).c_str(), v))
                        failed = true;
                } else {
                    double v = va_arg(args, double);
                    if (!Printf(field, (conversion + static_cast<char>(conv)).c_str(), v)) failed = true;
                }
                break;
            }
            case Ch('p'): {
                void* v = va_arg(args, void*);
                // The platform prints pointers as fixed-width upper-case hex without "0x".
                std::snprintf(buf, sizeof buf, "%0*llX", static_cast<int>(2 * sizeof(void*)),
                              static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(v)));
                Pad(out, std::basic_string<Ch>(buf, buf + std::strlen(buf)), width, left);
                break;
            }
            case Ch('c'):
            case Ch('C'): {
                int v = va_arg(args, int);
                bool wideArg = size == 'l' || (size != 'h' && ((conv == Ch('c')) == wideFormat));
                std::basic_string<Ch> text;
                if (wideArg) {
                    // Terminated, since the narrow side measures its argument with wcslen; no
                    // precision, which would cut a character of several ANSI bytes.
                    wchar_t w[2] = {static_cast<wchar_t>(v), 0};
                    text = StringArg(static_cast<std::basic_string<Ch>*>(nullptr), nullptr, w, -1);
                } else {
                    char c = static_cast<char>(v);
                    char two[2] = {c, 0};
                    text = c ? StringArg(static_cast<std::basic_string<Ch>*>(nullptr), two, nullptr, -1)
                             : std::basic_string<Ch>(1, Ch(0));
                }
                Pad(out, text, width, left);
                break;
            }
            case Ch('s'):
            case Ch('S'):
            case Ch('Z'): {
                const void* v = va_arg(args, const void*);
                bool wideArg = size == 'l' || (size != 'h' && ((conv == Ch('s')) == wideFormat));
                std::basic_string<Ch> text;
                if (!v) {
                    const char* nul = "(null)";
                    text.assign(nul, nul + 6);
                } else if (wideArg) {
                    text = StringArg(static_cast<std::basic_string<Ch>*>(nullptr), nullptr,
                                     static_cast<const wchar_t*>(v), precision);
                } else {
                    text = StringArg(static_cast<std::basic_string<Ch>*>(nullptr),
                                     static_cast<const char*>(v), nullptr, precision);
                }
                Pad(out, text, width, left);
                break;
            }
            case Ch('n'):
                // Writing through a format argument is how format-string attacks work; the
                // platform library refuses it by default too.
                (void)va_arg(args, void*);
                break;
            default:
                out.append(start, p);
                break;
        }
        if (failed) return std::basic_string<Ch>();
        if (field.size() > kMaxChars - out.size()) {
            failed = true;
            return std::basic_string<Ch>();
        }
        Append(out, field);
    }
    return out;
}

}  // namespace

std::wstring FormatWide(const wchar_t* format, va_list args, bool* failed) {
    va_list ap;
    va_copy(ap, args);
    bool bad = false;
    std::wstring r = Run<wchar_t>(format, ap, bad);
    va_end(ap);
    if (failed) *failed = bad;
    return r;
}

std::string FormatNarrow(const char* format, va_list args, bool* failed) {
    va_list ap;
    va_copy(ap, args);
    bool bad = false;
    std::string r = Run<char>(format, ap, bad);
    va_end(ap);
    if (failed) *failed = bad;
    return r;
}

}  // namespace standin
