// The one text form of a window's class and text on a line of their own (the records windows
// publish to other processes and the spy command's output): UTF-8 with backslash, tab, CR and
// LF written \\ \t \r \n, so that tabs and line ends stay field and record separators.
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

}  // namespace standin
