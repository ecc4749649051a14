// CTime: a point in time with one-second resolution, as the file status reports it.
#pragma once
#include "winapi/basetypes.h"

#include <ctime>

typedef int64_t __time64_t;

class CTime {
public:
    CTime() = default;
    CTime(__time64_t time) : m_time(time) {}
    // Local time, as the framework's constructor takes it.
    CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec);
    static CTime GetCurrentTime();

    __time64_t GetTime() const { return m_time; }
    // Fields of the local time.
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const;  // 1 = Sunday

    bool operator==(CTime t) const { return m_time == t.m_time; }
    bool operator!=(CTime t) const { return m_time != t.m_time; }
    bool operator<(CTime t) const { return m_time < t.m_time; }
    bool operator>(CTime t) const { return m_time > t.m_time; }
    bool operator<=(CTime t) const { return m_time <= t.m_time; }
    bool operator>=(CTime t) const { return m_time >= t.m_time; }

private:
    std::tm Local() const;
    __time64_t m_time = 0;
};
