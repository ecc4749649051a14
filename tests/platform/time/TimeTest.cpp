#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

// Restores the zone the process had, so other tests see the machine's own.
class ZoneGuard {
public:
    explicit ZoneGuard(const char* zone) {
        const char* old = std::getenv("TZ");
        had_ = old != nullptr;
        if (had_) old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneGuard() {
        if (had_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool had_ = false;
    std::string old_;
};

int MinutesOfDay(const SYSTEMTIME& t) {
    return t.wHour * 60 + t.wMinute;
}

TEST(Time, LocalTimeFollowsTheZoneAndSystemTimeIsUtc) {
    ZoneGuard zone("CST-8");  // eight hours east of UTC, no daylight saving
    SYSTEMTIME local, utc;
    GetSystemTime(&utc);
    GetLocalTime(&local);
    time_t now = time(nullptr);
    struct tm expectUtc;
    gmtime_r(&now, &expectUtc);
    EXPECT_EQ(utc.wYear, expectUtc.tm_year + 1900);
    EXPECT_EQ(utc.wMonth, expectUtc.tm_mon + 1);
    EXPECT_EQ(utc.wDay, expectUtc.tm_mday);
    EXPECT_EQ(utc.wDayOfWeek, expectUtc.tm_wday);
    EXPECT_LT(utc.wMilliseconds, 1000);
    int diff = (MinutesOfDay(local) - MinutesOfDay(utc) + 24 * 60) % (24 * 60);
    EXPECT_NEAR(diff, 8 * 60, 1);
}

TEST(Time, TickCountsAdvanceInMillisecondsAndAgree) {
    ULONGLONG before64 = GetTickCount64();
    DWORD before = GetTickCount();
    Sleep(60);
    DWORD after = GetTickCount();
    ULONGLONG after64 = GetTickCount64();
    EXPECT_GE(after - before, 60u);
    EXPECT_LT(after - before, 5000u);
    EXPECT_GE(after64 - before64, 60u);
    EXPECT_LE(static_cast<DWORD>(after64) - after, 5u) << "the short count is the low half of the long one";
}

}  // namespace
