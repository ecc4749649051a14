// Wall-clock and tick-count time.
#pragma once
#include "winapi/basetypes.h"

// The local time zone's wall clock (wDayOfWeek 0 = Sunday).
void GetLocalTime(LPSYSTEMTIME lpSystemTime);
// The same instant in UTC.
void GetSystemTime(LPSYSTEMTIME lpSystemTime);
// Milliseconds since the machine started; the 32-bit count wraps after 49.7 days.
DWORD GetTickCount(void);
ULONGLONG GetTickCount64(void);
