// The printf engine behind CString::Format and the _s formatting functions.
#pragma once

#include <cstdarg>
#include <string>

namespace standin {

// Formats with the platform library's conventions: in a wide format %s/%c are wide and
// %S/%C narrow (ANSI code page), "h" forces narrow and "l"/"w" wide; "l" integers are
// 32 bits, "I64"/"ll" 64 bits, "I" pointer-sized. %n is refused (nothing is written).
// *failed (when given) is set when the text cannot be formed: the C library refuses a
// field, or the text and its terminator would not be countable in an int; the result
// is then empty.
std::wstring FormatWide(const wchar_t* format, va_list args, bool* failed = nullptr);
std::string FormatNarrow(const char* format, va_list args, bool* failed = nullptr);

}  // namespace standin
