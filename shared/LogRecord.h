// The daily log: one record per statement, appended as one line to the program's file of
// the day, shared by every process that writes it.
#pragma once

#include "Helpers.h"

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>

enum LogLevel : int32_t {
    LL_DEBUG = 0,
    LL_INFO = 1,
    LL_WARNING = 2,
    LL_ERROR = 3,
    LL_ERROR_REPORT = 4,
    LL_FATAL = 5,
};

// Sets up the facility for the process: the base folder above the program's folder, the
// "log" folder in it, the threshold from "config\log.ini" (ERROR unless the file says
// otherwise) and the file-name prefix. Call once, before the first record.
void InitLog(const char* prefix);

// One record: the header is taken at construction, the line is written (if the level
// reaches the threshold) at destruction. The thread's last-error code is the same after
// the record as before it.
class CLogRecord {
public:
    CLogRecord(LogLevel level, const char* sourceFile, int line);
    ~CLogRecord();

    std::ostream& stream() { return m_stream; }

    template <class T>
    CLogRecord& operator<<(const T& value) {
        m_stream << value;
        return *this;
    }
    // Wide text is logged in the system ANSI code page, never as a pointer value.
    CLogRecord& operator<<(const wchar_t* text);
    CLogRecord& operator<<(wchar_t* text) { return *this << static_cast<const wchar_t*>(text); }
    CLogRecord& operator<<(const std::wstring& text);
    CLogRecord& operator<<(const CString& text);
    CLogRecord& operator<<(wchar_t ch) { return *this << std::wstring(1, ch); }
    CLogRecord& operator<<(std::ostream& (*manip)(std::ostream&)) {
        m_stream << manip;
        return *this;
    }
    CLogRecord& operator<<(std::ios_base& (*manip)(std::ios_base&)) {
        m_stream << manip;
        return *this;
    }

private:
    CLogRecord(const CLogRecord&) = delete;
    CLogRecord& operator=(const CLogRecord&) = delete;

    LogLevel m_level;
    std::ostringstream m_stream;
    DWORD m_dwSavedError;
};

namespace logrecord_detail {
// The source unit of a file: its name without folders and without extension.
constexpr const char* UnitStart(const char* path) {
    const char* start = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') start = p + 1;
    return start;
}
constexpr size_t UnitLength(const char* name) {
    size_t length = 0;
    size_t dot = static_cast<size_t>(-1);
    for (; name[length]; ++length)
        if (name[length] == '.') dot = length;
    return dot == static_cast<size_t>(-1) ? length : dot;
}
template <size_t N>
struct UnitName {
    char text[N + 1];
};
template <size_t N>
constexpr UnitName<N> MakeUnitName(const char* name) {
    UnitName<N> unit{};
    for (size_t i = 0; i < N; ++i) unit.text[i] = name[i];
    unit.text[N] = '\0';
    return unit;
}
}  // namespace logrecord_detail

// The source unit of the current file, worked out by the compiler.
#define LOG_SOURCE_UNIT                                                                                     \
    ([]() -> const char* {                                                                                  \
        constexpr const char* logUnitStart_ = ::logrecord_detail::UnitStart(__FILE__);                      \
        static constexpr auto logUnit_ =                                                                    \
            ::logrecord_detail::MakeUnitName<::logrecord_detail::UnitLength(logUnitStart_)>(logUnitStart_); \
        return logUnit_.text;                                                                               \
    }())

// LOG(INFO) << "text" << 42; — one record of the level, written when the statement ends.
// The level is pasted as LL_<level> so the platform's ERROR macro never interferes.
#define LOG(level) CLogRecord(LL_##level, LOG_SOURCE_UNIT, __LINE__)
