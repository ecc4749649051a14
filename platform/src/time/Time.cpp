// The system's clocks: local and universal time, the tick count.
#include <windows.h>

#include <ctime>

namespace {

void ToSystemTime(const struct tm& tm, long nanoseconds, LPSYSTEMTIME out) {
    out->wYear = static_cast<WORD>(tm.tm_year + 1900);
    out->wMonth = static_cast<WORD>(tm.tm_mon + 1);
    out->wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    out->wDay = static_cast<WORD>(tm.tm_mday);
    out->wHour = static_cast<WORD>(tm.tm_hour);
    out->wMinute = static_cast<WORD>(tm.tm_min);
    // A leap second shows as :59, as the platform never reports a 60th second.
    out->wSecond = static_cast<WORD>(tm.tm_sec > 59 ? 59 : tm.tm_sec);
    out->wMilliseconds = static_cast<WORD>(nanoseconds / 1000000L);
}

ULONGLONG MillisecondsSinceBoot() {
    // The boot clock keeps counting while the machine sleeps, as the platform's tick count does.
    timespec now;
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<ULONGLONG>(now.tv_sec) * 1000u + static_cast<ULONGLONG>(now.tv_nsec / 1000000L);
}

}  // namespace

void GetLocalTime(LPSYSTEMTIME lpSystemTime) {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm tm;
    localtime_r(&now.tv_sec, &tm);
    ToSystemTime(tm, now.tv_nsec, lpSystemTime);
}

void GetSystemTime(LPSYSTEMTIME lpSystemTime) {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm tm;
    gmtime_r(&now.tv_sec, &tm);
    ToSystemTime(tm, now.tv_nsec, lpSystemTime);
}

DWORD GetTickCount(void) {
    return static_cast<DWORD>(MillisecondsSinceBoot());
}

ULONGLONG GetTickCount64(void) {
    return MillisecondsSinceBoot();
}
