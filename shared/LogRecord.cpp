#include "LogRecord.h"

#include "Helpers.h"

#include <shlobj.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <vector>

namespace logrecord_detail {

std::atomic<int32_t> g_threshold{LL_ERROR};

// The record's stream, made only when a piece needs one; it writes into the record's line.
struct RecordStream : std::streambuf {
    explicit RecordStream(CLogRecord& record) : record(record), os(this) {}
    int_type overflow(int_type ch) override {
        if (ch != traits_type::eof()) {
            char c = static_cast<char>(ch);
            record.Append(&c, 1);
        }
        return traits_type::not_eof(ch);
    }
    std::streamsize xsputn(const char* data, std::streamsize size) override {
        record.Append(data, static_cast<size_t>(size));
        return size;
    }
    CLogRecord& record;
    std::ostream os;
};

}  // namespace logrecord_detail

namespace {

const char* const kLevelNames[] = {"DEBUG", "INFO", "WARNING", "ERROR", "ERROR_REPORT", "FATAL"};

// One day's file: its path, the open file (or the fallback) and the lock named after the
// path, valid while the system clock stays within [start, end), that local day's seconds.
// A day is set up once and then only read, so a record checks it and writes without
// taking any lock but the named one. Days are never freed: a thread may still hold the
// one it read when the next day replaces it, and the named lock of a day stays open too,
// since a thread may be waiting on it at that moment. Each day keeps the one before it.
struct Day {
    CString path;
    HANDLE file = INVALID_HANDLE_VALUE;
    HANDLE mutex = nullptr;
    long long start = 0;
    long long end = 0;
    // Set, under the day's named lock, when the next day closes this day's file.
    std::atomic<bool> retired{false};
    Day* previous = nullptr;

    bool Covers(long long now) const { return now >= start && now < end; }
};

// Process-wide state. Lines are serialised across processes by the named lock of the day;
// `lock` serialises this process's threads only where a day is set up, replaced or
// repaired (a file or lock that could not be had is tried again with the next record).
struct LogState {
    std::string prefix;
    CString prefixWide;
    CString baseFolder;
    std::atomic<Day*> day{nullptr};
    std::mutex lock;
};
LogState& State() {
    // Never destroyed: records may still be written while other static objects go away.
    static LogState* state = new LogState;
    return *state;
}

// The system clock's coarse reading is the time of the timekeeper's last tick, read without
// the hardware counter behind the precise clock (a third of a record's own time went to the
// two precise reads). It trails the precise clock by about a tick, a few milliseconds; far
// from the end of a second both give the same second, and only there is the coarse one used.
const long kCoarseMarginNs = 100 * 1000 * 1000;

// The local clock GetLocalTime reads, in whole seconds.
long long Now() {
    timespec coarse;
    if (clock_gettime(CLOCK_REALTIME_COARSE, &coarse) == 0 && coarse.tv_nsec < 1000000000L - kCoarseMarginNs)
        return static_cast<long long>(coarse.tv_sec);
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Decimal digits of value, zero-filled to width.
char* PutDigits(char* out, unsigned value, int width) {
    char* end = out + width;
    for (char* p = end; p != out;) {
        *--p = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return end;
}

// The opening of this thread's lines in the second of its last record: "[(tid)YYYYMMDD
// HH:MM:SS:". The local time changes only with the second, so records within one second copy
// it from here instead of converting the clock to the time zone and formatting it each time.
struct LineStamp {
    long long second = -1;
    DWORD thread = 0;  // a forked child's thread has an id of its own
    char text[48];
    size_t length = 0;
};

const LineStamp& StampNow() {
    thread_local LineStamp t_stamp;
    long long before = Now();
    DWORD thread = GetCurrentThreadId();
    if (before == t_stamp.second && thread == t_stamp.thread) return t_stamp;
    SYSTEMTIME now;
    GetLocalTime(&now);
    char* p = t_stamp.text;
    *p++ = '[';
    *p++ = '(';
    p = std::to_chars(p, t_stamp.text + sizeof t_stamp.text, static_cast<unsigned long>(thread)).ptr;
    *p++ = ')';
    p = PutDigits(p, now.wYear, 4);
    p = PutDigits(p, now.wMonth, 2);
    p = PutDigits(p, now.wDay, 2);
    *p++ = ' ';
    p = PutDigits(p, now.wHour, 2);
    *p++ = ':';
    p = PutDigits(p, now.wMinute, 2);
    *p++ = ':';
    p = PutDigits(p, now.wSecond, 2);
    *p++ = ':';
    t_stamp.length = static_cast<size_t>(p - t_stamp.text);
    t_stamp.thread = thread;
    // Kept only when the conversion surely fell in the second read before it.
    t_stamp.second = Now() == before ? before : -1;
    return t_stamp;
}

std::string Trim(const std::string& text) {
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

LogLevel ReadThreshold(const CString& configFile) {
    LogLevel threshold = LL_ERROR;
    HANDLE file =
        CreateFileW(configFile, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return threshold;
    DWORD size = GetFileSize(file, nullptr);
    if (size != INVALID_FILE_SIZE) {
        std::vector<char> buffer(static_cast<size_t>(size) + 1, '\0');
        DWORD got = 0;
        if (ReadFile(file, buffer.data(), size, &got, nullptr)) {
            std::string text(buffer.data());  // the text ends at the first zero byte
            std::vector<std::string> pieces;
            size_t start = 0;
            for (size_t eq; (eq = text.find('=', start)) != std::string::npos; start = eq + 1)
                pieces.push_back(text.substr(start, eq - start));
            pieces.push_back(text.substr(start));
            if (pieces.size() == 2 && Trim(pieces[0]) == "loglevel") {
                // strtol saturates where atoi wraps, so a huge value cannot land inside 0..5.
                long value = std::strtol(Trim(pieces[1]).c_str(), nullptr, 10);
                if (value >= LL_DEBUG && value <= LL_FATAL) threshold = static_cast<LogLevel>(value);
            }
        }
    }
    CloseHandle(file);
    return threshold;
}

// The local midnight that starts the given date, as the system clock counts seconds.
long long LocalMidnight(int year, int month, int day) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;  // mktime carries a day past the month's end into the next month
    tm.tm_isdst = -1;
    return static_cast<long long>(std::mktime(&tm));
}

HANDLE OpenForAppend(LPCWSTR path) {
    // Append-only: each write lands at the end of the file as it stands, so no seek comes
    // before it, and a line written from another process is never overwritten.
    return CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

void OpenDayFile(Day& d) {
    d.file = OpenForAppend(d.path);
    if (d.file == INVALID_HANDLE_VALUE) d.file = OpenForAppend(L"c:\\log.txt");
}

void CreateDayMutex(Day& d) {
    // The lock is named after the day's file; it follows the file at midnight, since a
    // process started on the new day names its lock after the new file, and two locks for
    // one file would let their lines interleave.
    CString name = d.path;
    name.Replace(L'\\', L'/');
    d.mutex = CreateMutexW(nullptr, FALSE, CString(L"Global\\") + name);
}

// Writes the line under the day's named lock; false when the day was retired meanwhile.
bool WriteLocked(Day& d, const char* line, size_t size) {
    DWORD r = WaitForSingleObject(d.mutex, INFINITE);
    // An abandoned lock is ours all the same; its last holder died between writes.
    bool locked = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
    if (d.retired.load(std::memory_order_acquire)) {
        if (locked) ReleaseMutex(d.mutex);
        return false;
    }
    DWORD written = 0;
    WriteFile(d.file, line, static_cast<DWORD>(size), &written, nullptr);
    if (locked) ReleaseMutex(d.mutex);
    return true;
}

bool Usable(const Day* d, long long now) {
    return d && d->Covers(now) && d->file != INVALID_HANDLE_VALUE && d->mutex != nullptr;
}

// The day of `now`, set up anew when the date changed or the current one lacks its file or
// its lock. A published day is never changed but for its retirement. Called with the
// state's lock held.
Day* CurrentDay(LogState& s, long long now) {
    Day* d = s.day.load(std::memory_order_acquire);
    if (Usable(d, now)) return d;

    SYSTEMTIME today;
    GetLocalTime(&today);
    wchar_t date[16];
    std::swprintf(date, sizeof date / sizeof date[0], L"%04u%02u%02u", static_cast<unsigned>(today.wYear),
                  static_cast<unsigned>(today.wMonth), static_cast<unsigned>(today.wDay));
    CString path = s.baseFolder + L"log\\" + s.prefixWide + date + L".txt";
    bool sameDay = d && d->path == path;
    if (sameDay && d->file != INVALID_HANDLE_VALUE && d->mutex != nullptr) return d;

    Day* next = new Day;
    next->previous = d;
    next->path = path;
    next->start = LocalMidnight(today.wYear, today.wMonth, today.wDay);
    next->end = LocalMidnight(today.wYear, today.wMonth, today.wDay + 1);
    if (sameDay) {
        // Still the same day, without its file or its lock: keep what it has, try the rest
        // again. Nobody writes through a day that lacks either without the state's lock.
        next->file = d->file;
        next->mutex = d->mutex;
        if (next->file == INVALID_HANDLE_VALUE) OpenDayFile(*next);
        if (next->mutex == nullptr) CreateDayMutex(*next);
    } else {
        OpenDayFile(*next);
        CreateDayMutex(*next);
        if (d) {
            // Threads that read the old day before the switch may be about to write with
            // its file; they do so only under its lock, so it is closed under that lock.
            DWORD r = d->mutex ? WaitForSingleObject(d->mutex, INFINITE) : WAIT_FAILED;
            d->retired.store(true, std::memory_order_release);
            if (d->file != INVALID_HANDLE_VALUE) CloseHandle(d->file);
            if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) ReleaseMutex(d->mutex);
        }
    }
    s.day.store(next, std::memory_order_release);
    return next;
}

void Emit(LogLevel level, const char* line, size_t size) {
    if (level >= LL_ERROR) {
        std::fwrite(line, 1, size, stderr);
        std::fflush(stderr);
    }
    LogState& s = State();
    long long now = Now();
    // The common case: today's file and lock are there; only the named lock is taken.
    Day* d = s.day.load(std::memory_order_acquire);
    if (Usable(d, now) && WriteLocked(*d, line, size)) return;

    std::lock_guard<std::mutex> g(s.lock);
    d = CurrentDay(s, now);
    if (d->file == INVALID_HANDLE_VALUE) return;
    if (d->mutex != nullptr) {
        WriteLocked(*d, line, size);
    } else {
        // Without its lock the line is still written; the lock is tried again next time.
        DWORD written = 0;
        WriteFile(d->file, line, static_cast<DWORD>(size), &written, nullptr);
    }
}

}  // namespace

void InitLog(const char* prefix) {
    LogState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    s.baseFolder = GetProgramFolder(2);
    SHCreateDirectoryExW(nullptr, s.baseFolder + L"log", nullptr);
    s.prefix = prefix ? prefix : "";
    s.prefixWide = CString(Utf8ToWide(s.prefix.c_str()).c_str());
    logrecord_detail::g_threshold.store(ReadThreshold(s.baseFolder + L"config\\log.ini"),
                                        std::memory_order_relaxed);
}

CLogRecord::CLogRecord(LogLevel level, const char* sourceFile, int line)
    : m_level(level),
      m_bWritten(logrecord_detail::IsWritten(level)),
      m_dwSavedError(GetLastError()),
      m_pText(m_abInline),
      m_nLength(0),
      m_nCapacity(sizeof m_abInline) {
    if (!m_bWritten) return;
    const LineStamp& stamp = StampNow();
    const char* unit = sourceFile ? sourceFile : "";
    if (const char* slash = std::strrchr(unit, '\\')) unit = slash + 1;
    const char* name = (level >= LL_DEBUG && level <= LL_FATAL) ? kLevelNames[level] : "";

    // The stamp, then "LEVEL:", the unit and "(line)] ".
    Append(stamp.text, stamp.length);
    char header[48];
    size_t nameLength = std::strlen(name);
    std::memcpy(header, name, nameLength);
    header[nameLength] = ':';
    Append(header, nameLength + 1);
    Append(unit, std::strlen(unit));
    char* p = header;
    *p++ = '(';
    p = std::to_chars(p, header + sizeof header, line).ptr;
    *p++ = ')';
    *p++ = ']';
    *p++ = ' ';
    Append(header, static_cast<size_t>(p - header));
}

CLogRecord::~CLogRecord() {
    if (m_bWritten) {
        try {
            Append("\r\n", 2);
            Emit(m_level, m_pText, m_nLength);
        } catch (...) {
            // A record must never take its caller down, not even when memory runs out.
        }
    }
    m_pStream.reset();
    if (m_pText != m_abInline) std::free(m_pText);
    SetLastError(m_dwSavedError);
}

bool CLogRecord::Grow(size_t more) {
    size_t wanted = m_nLength + more;
    size_t capacity = m_nCapacity * 2 > wanted ? m_nCapacity * 2 : wanted;
    char* text = static_cast<char*>(std::malloc(capacity));
    if (!text) return false;  // the piece is lost, the record still goes out
    std::memcpy(text, m_pText, m_nLength);
    if (m_pText != m_abInline) std::free(m_pText);
    m_pText = text;
    m_nCapacity = capacity;
    return true;
}

void CLogRecord::Append(const char* data, size_t size) {
    if (size > m_nCapacity - m_nLength && !Grow(size)) return;
    std::memcpy(m_pText + m_nLength, data, size);
    m_nLength += size;
}

std::ostream& CLogRecord::stream() {
    if (!m_pStream) m_pStream.reset(new logrecord_detail::RecordStream(*this));
    return m_pStream->os;
}

CLogRecord& CLogRecord::operator<<(const char* text) {
    if (!m_bWritten) return *this;
    if (m_pStream) {
        m_pStream->os << text;
    } else if (text) {
        Append(text, std::strlen(text));
    } else {
        // As the stream does with a null text: nothing written, the stream marked bad.
        stream() << text;
    }
    return *this;
}

CLogRecord& CLogRecord::operator<<(const std::string& text) {
    if (!m_bWritten) return *this;
    if (m_pStream)
        m_pStream->os << text;
    else
        Append(text.data(), text.size());
    return *this;
}

CLogRecord& CLogRecord::operator<<(char ch) {
    if (!m_bWritten) return *this;
    if (m_pStream)
        m_pStream->os << ch;
    else
        Append(&ch, 1);
    return *this;
}

template <class N>
CLogRecord& CLogRecord::AppendNumber(N value) {
    if (!m_bWritten) return *this;
    if (m_pStream) {
        m_pStream->os << value;
        return *this;
    }
    char digits[24];
    char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    Append(digits, static_cast<size_t>(end - digits));
    return *this;
}
template CLogRecord& CLogRecord::AppendNumber(long long);
template CLogRecord& CLogRecord::AppendNumber(unsigned long long);

CLogRecord& CLogRecord::operator<<(const wchar_t* text) {
    if (m_bWritten && text) *this << WideToAnsi(text);
    return *this;
}

CLogRecord& CLogRecord::operator<<(const std::wstring& text) {
    if (m_bWritten) *this << WideToAnsi(text);
    return *this;
}

CLogRecord& CLogRecord::operator<<(const CString& text) {
    if (m_bWritten) *this << WideToAnsi(text);
    return *this;
}
