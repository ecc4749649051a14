// The framework's time class, CTime.
#include <afx.h>

CTime::CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec) {
    std::tm t = {};
    t.tm_year = nYear - 1900;
    t.tm_mon = nMonth - 1;
    t.tm_mday = nDay;
    t.tm_hour = nHour;
    t.tm_min = nMin;
    t.tm_sec = nSec;
    t.tm_isdst = -1;
    m_time = static_cast<__time64_t>(std::mktime(&t));
}

CTime CTime::GetCurrentTime() {
    return CTime(static_cast<__time64_t>(std::time(nullptr)));
}

std::tm CTime::Local() const {
    std::tm t = {};
    time_t v = static_cast<time_t>(m_time);
    localtime_r(&v, &t);
    return t;
}

int CTime::GetYear() const {
    return Local().tm_year + 1900;
}
int CTime::GetMonth() const {
    return Local().tm_mon + 1;
}
int CTime::GetDay() const {
    return Local().tm_mday;
}
int CTime::GetHour() const {
    return Local().tm_hour;
}
int CTime::GetMinute() const {
    return Local().tm_min;
}
int CTime::GetSecond() const {
    return Local().tm_sec;
}
int CTime::GetDayOfWeek() const {
    return Local().tm_wday + 1;
}
