// The daily log: one record per statement, appended as one line to the program's file of
// the day, shared by every process that writes it.
#pragma once

#include "Helpers.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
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

namespace logrecord_detail {
// The threshold InitLog set: ERROR until then.
extern std::atomic<int32_t> g_threshold;
inline bool IsWritten(LogLevel level) {
    return level >= g_threshold.load(std::memory_order_relaxed);
}
struct RecordStream;
}  // namespace logrecord_detail

// One record: the header is taken at construction, the line is written (if the level
// reaches the threshold) at destruction. The thread's last-error code is the same after
// the record as before it. A record below the threshold formats nothing.
class CLogRecord {
public:
    CLogRecord(LogLevel level, const char* sourceFile, int line);
    ~CLogRecord();

    std::ostream& stream();

    template <class T>
    CLogRecord& operator<<(const T& value) {
        if (m_bWritten) stream() << value;
        return *this;
    }
    // The common pieces go straight into the line, without a stream, until something needs
    // one (a manipulator, another type); from then on every piece goes through it.
    CLogRecord& operator<<(const char* text);
    CLogRecord& operator<<(char* text) { return *this << static_cast<const char*>(text); }
    CLogRecord& operator<<(const std::string& text);
    CLogRecord& operator<<(char ch);
    CLogRecord& operator<<(int value) { return AppendNumber(static_cast<long long>(value)); }
    CLogRecord& operator<<(long value) { return AppendNumber(static_cast<long long>(value)); }
    CLogRecord& operator<<(long long value) { return AppendNumber(value); }
    CLogRecord& operator<<(unsigned value) { return AppendNumber(static_cast<unsigned long long>(value)); }
    CLogRecord& operator<<(unsigned long value) {
        return AppendNumber(static_cast<unsigned long long>(value));
    }
    CLogRecord& operator<<(unsigned long long value) { return AppendNumber(value); }
    // Wide text is logged in the system ANSI code page, never as a pointer value.
    CLogRecord& operator<<(const wchar_t* text);
    CLogRecord& operator<<(wchar_t* text) { return *this << static_cast<const wchar_t*>(text); }
    CLogRecord& operator<<(const std::wstring& text);
    CLogRecord& operator<<(const CString& text);
    CLogRecord& operator<<(wchar_t ch) { return *this << std::wstring(1, ch); }
    CLogRecord& operator<<(std::ostream& (*manip)(std::ostream&)) {
        if (m_bWritten) stream() << manip;
        return *this;
    }
    CLogRecord& operator<<(std::ios_base& (*manip)(std::ios_base&)) {
        if (m_bWritten) stream() << manip;
        return *this;
    }

    // Appends bytes to the line (the stream's buffer writes here too).
    void Append(const char* data, size_t size);

private:
    CLogRecord(const CLogRecord&) = delete;
    CLogRecord& operator=(const CLogRecord&) = delete;

    template <class N>
    CLogRecord& AppendNumber(N value);
    bool Grow(size_t more);

    LogLevel m_level;
    bool m_bWritten;  // the level reaches the threshold
    DWORD m_dwSavedError;
    // The line: in the record itself while it fits, else on the heap.
    char* m_pText;
    size_t m_nLength;
    size_t m_nCapacity;
    std::unique_ptr<logrecord_detail::RecordStream> m_pStream;
    char m_abInline[232];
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

namespace logrecord_detail {
// Gives the record statement the type void, so both arms of the level test agree.
struct Voidify {
    void operator&(CLogRecord&) {}
};
}  // namespace logrecord_detail

// LOG(INFO) << "text" << 42; — one record of the level, written when the statement ends.
// Below the threshold the statement makes no record and evaluates none of its pieces.
// The level is pasted as LL_<level> so the platform's ERROR macro never interferes.
#define LOG(level)                             \
    !::logrecord_detail::IsWritten(LL_##level) \
        ? (void)0                              \
        : ::logrecord_detail::Voidify() & CLogRecord(LL_##level, LOG_SOURCE_UNIT, __LINE__)
