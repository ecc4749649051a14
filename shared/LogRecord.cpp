#include "LogRecord.h"

#include "Helpers.h"

#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

const char* const kLevelNames[] = {"DEBUG", "INFO", "WARNING", "ERROR", "ERROR_REPORT", "FATAL"};

// Process-wide state. Lines are serialised across processes by the named mutex; this
// process's threads by `lock`, held around opening the day's file, its change at midnight,
// the mutex's creation and the write itself.
struct LogState {
    std::string prefix;
    LogLevel threshold = LL_ERROR;
    CString baseFolder;
    CString currentPath;
    HANDLE file = INVALID_HANDLE_VALUE;
    HANDLE mutex = nullptr;
    CString mutexPath;
    std::mutex lock;
};
LogState& State() {
    // Never destroyed: records may still be written while other static objects go away.
    static LogState* state = new LogState;
    return *state;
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

CString DayFilePath(const LogState& s) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    CString date;
    date.Format(L"%04u%02u%02u", static_cast<unsigned>(now.wYear), static_cast<unsigned>(now.wMonth),
                static_cast<unsigned>(now.wDay));
    return s.baseFolder + L"log\\" + CString(Utf8ToWide(s.prefix.c_str()).c_str()) + date + L".txt";
}

HANDLE OpenForAppend(LPCWSTR path) {
    return CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

void OpenDayFile(LogState& s) {
    CString path = DayFilePath(s);
    if (!s.currentPath.IsEmpty() && s.currentPath != path && s.file != INVALID_HANDLE_VALUE) {
        CloseHandle(s.file);
        s.file = INVALID_HANDLE_VALUE;
    }
    s.currentPath = path;
    if (s.file != INVALID_HANDLE_VALUE) return;
    s.file = OpenForAppend(s.currentPath);
    if (s.file == INVALID_HANDLE_VALUE) s.file = OpenForAppend(L"c:\\log.txt");
    if (s.file != INVALID_HANDLE_VALUE) SetFilePointer(s.file, 0, nullptr, FILE_END);
}

void EnsureMutex(LogState& s) {
    // The lock is named after the day's file; it follows the file at midnight, since a
    // process started on the new day names its lock after the new file, and two locks for
    // one file would let their seek-and-write pairs overwrite each other's lines.
    if (s.mutex != nullptr && s.mutexPath == s.currentPath) return;
    if (s.mutex != nullptr) {
        CloseHandle(s.mutex);
        s.mutex = nullptr;
    }
    CString name = s.currentPath;
    name.Replace(L'\\', L'/');
    s.mutex = CreateMutexW(nullptr, FALSE, CString(L"Global\\") + name);
    if (s.mutex != nullptr) s.mutexPath = s.currentPath;
}

void Emit(LogLevel level, const std::string& line) {
    if (level >= LL_ERROR) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    }
    LogState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    OpenDayFile(s);
    if (s.file == INVALID_HANDLE_VALUE) return;
    EnsureMutex(s);
    bool locked = false;
    if (s.mutex != nullptr) {
        DWORD r = WaitForSingleObject(s.mutex, INFINITE);
        // An abandoned lock is ours all the same; its last holder died between writes.
        locked = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
    }
    SetFilePointer(s.file, 0, nullptr, FILE_END);
    DWORD written = 0;
    WriteFile(s.file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    if (locked) ReleaseMutex(s.mutex);
}

}  // namespace

void InitLog(const char* prefix) {
    LogState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    s.baseFolder = GetProgramFolder(2);
    SHCreateDirectoryExW(nullptr, s.baseFolder + L"log", nullptr);
    s.threshold = ReadThreshold(s.baseFolder + L"config\\log.ini");
    s.prefix = prefix ? prefix : "";
}

CLogRecord::CLogRecord(LogLevel level, const char* sourceFile, int line)
    : m_level(level), m_dwSavedError(GetLastError()) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    const char* unit = sourceFile ? sourceFile : "";
    if (const char* slash = std::strrchr(unit, '\\')) unit = slash + 1;
    const char* name = (level >= LL_DEBUG && level <= LL_FATAL) ? kLevelNames[level] : "";
    char header[96];
    std::snprintf(header, sizeof header,
                  "[(%lu)%04u%02u%02u %02u:%02u:%02u:%s:", static_cast<unsigned long>(GetCurrentThreadId()),
                  static_cast<unsigned>(now.wYear), static_cast<unsigned>(now.wMonth),
                  static_cast<unsigned>(now.wDay), static_cast<unsigned>(now.wHour),
                  static_cast<unsigned>(now.wMinute), static_cast<unsigned>(now.wSecond), name);
    m_stream << header << unit << '(' << line << ")] ";
}

CLogRecord::~CLogRecord() {
    try {
        if (m_level >= State().threshold) {
            m_stream << "\r\n";
            Emit(m_level, m_stream.str());
        }
    } catch (...) {
        // A record must never take its caller down, not even when memory runs out.
    }
    SetLastError(m_dwSavedError);
}

CLogRecord& CLogRecord::operator<<(const wchar_t* text) {
    if (text) m_stream << WideToAnsi(text);
    return *this;
}

CLogRecord& CLogRecord::operator<<(const std::wstring& text) {
    m_stream << WideToAnsi(text);
    return *this;
}

CLogRecord& CLogRecord::operator<<(const CString& text) {
    m_stream << WideToAnsi(text);
    return *this;
}
