// The window-line text form, the one home of it: a window's class and text on a line of their
// own, in the trees windows publish to other processes, in the spy command's output and in the
// tests that read it. UTF-8 with backslash, tab, CR and LF written \\ \t \r \n, so that tabs and
// line ends stay field and record separators. Header-only: the tests' support reads it without
// the platform library (the target platform_line_text).
#pragma once

#include <string>

namespace standin {

inline std::string EscapeLineText(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The text EscapeLineText wrote; false, and nothing written to out, for a text it cannot have
// written: a backslash at the end or before anything but \ t n r.
inline bool UnescapeLineText(const std::string& escaped, std::string* utf8) {
    std::string raw;
    raw.reserve(escaped.size());
    for (size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] != '\\') {
            raw += escaped[i];
            continue;
        }
        if (++i == escaped.size()) return false;
        switch (escaped[i]) {
            case '\\':
                raw += '\\';
                break;
            case 't':
                raw += '\t';
                break;
            case 'n':
                raw += '\n';
                break;
            case 'r':
                raw += '\r';
                break;
            default:
                return false;
        }
    }
    *utf8 = std::move(raw);
    return true;
}

}  // namespace standin
