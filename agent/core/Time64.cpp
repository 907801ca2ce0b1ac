#include "agent/core/Time64.h"

namespace {

constexpr int64_t kSecondsPerDay = 86'400;

// Days since 1601-01-01 of a proleptic Gregorian date, month 1 to 12, the day
// free to run past the month's end.
int64_t DaysFrom1601(int64_t year, int month, int64_t day)
{
    static const int kMonthStart[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // Whole years before `year`, counted from 1601 in 400-year cycles so that
    // years before 1601 come out right too.
    const int64_t years = year - 1601;
    const int64_t cycles = years >= 0 ? years / 400 : (years - 399) / 400;
    const int64_t rest = years - cycles * 400; // 0..399, starting at a year 1601 + 400k
    const int64_t days = cycles * 146'097 + rest * 365 + rest / 4 - rest / 100 + rest / 400;
    return days + kMonthStart[month - 1] + ((leap && month > 2) ? 1 : 0) + day - 1;
}

int64_t FloorDiv(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

} // namespace

STime64Fields SplitQDateTime(const QDateTime& dateTime)
{
    STime64Fields fields;
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    fields.year = date.year();
    fields.month = date.month();
    fields.day = date.day();
    fields.hour = time.hour();
    fields.minute = time.minute();
    fields.second = time.second();
    fields.millisecond = time.msec();
    return fields;
}

STime64Fields SplitTime64(time64_t ticks)
{
    STime64Fields fields;
    const int64_t seconds = FloorDiv(ticks, kTime64TicksPerSecond);
    const int64_t rest = ticks - seconds * kTime64TicksPerSecond; // 0..9'999'999
    const int64_t days = FloorDiv(seconds, kSecondsPerDay);
    const int64_t secondOfDay = seconds - days * kSecondsPerDay;

    // 1601-01-01 starts a 400-year cycle of 146097 days.
    const int64_t cycles = FloorDiv(days, 146'097);
    int64_t dayOfCycle = days - cycles * 146'097;
    const int64_t centuries = std::min<int64_t>(dayOfCycle / 36'524, 3);
    dayOfCycle -= centuries * 36'524;
    const int64_t quads = dayOfCycle / 1461;
    dayOfCycle -= quads * 1461;
    const int64_t years = std::min<int64_t>(dayOfCycle / 365, 3);
    int64_t dayOfYear = dayOfCycle - years * 365;
    const int64_t year = 1601 + cycles * 400 + centuries * 100 + quads * 4 + years;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    static const int kMonthLength[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int month = 0;
    while (month < 11) {
        const int length = kMonthLength[month] + ((leap && month == 1) ? 1 : 0);
        if (dayOfYear < length)
            break;
        dayOfYear -= length;
        ++month;
    }
    fields.year = static_cast<int>(year);
    fields.month = month + 1;
    fields.day = static_cast<int>(dayOfYear) + 1;
    fields.hour = static_cast<int>(secondOfDay / 3600);
    fields.minute = static_cast<int>(secondOfDay / 60 % 60);
    fields.second = static_cast<int>(secondOfDay % 60);
    fields.millisecond = static_cast<int>(rest / 10'000);
    fields.microsecond = static_cast<int>(rest / 10 % 1000);
    fields.nanosecond = static_cast<int>(rest % 10 * 100);
    return fields;
}

bool JoinTime64(const STime64Fields& f, time64_t& ticks)
{
    if (f.year < kTime64MinYear || f.year > kTime64MaxYear || f.month < 1 || f.month > 12)
        return false;
    int64_t units = (int64_t{f.nanosecond} + 50) / 100;
    int64_t microsecond = f.microsecond + units / 10;
    units %= 10;
    int64_t millisecond = f.millisecond + microsecond / 1000;
    microsecond %= 1000;
    int64_t second = f.second + millisecond / 1000;
    millisecond %= 1000;
    int64_t minute = f.minute + second / 60;
    second %= 60;
    int64_t hour = f.hour + minute / 60;
    minute %= 60;
    const int64_t day = f.day + hour / 24;
    hour %= 24;
    const int64_t days = DaysFrom1601(f.year, f.month, day);
    ticks = ((((((days * 24 + hour) * 60 + minute) * 60 + second) * 1000 + millisecond) * 1000 + microsecond) * 10) +
            units;
    return true;
}

time64_t QDateTimeToTime64(const QDateTime& dateTime)
{
    if (!dateTime.isValid())
        return 0;
    time64_t ticks = 0;
    return JoinTime64(SplitQDateTime(dateTime), ticks) ? ticks : 0;
}

QDateTime Time64ToQDateTime(time64_t ticks)
{
    const STime64Fields f = SplitTime64(ticks);
    return QDateTime(QDate(f.year, f.month, f.day), QTime(f.hour, f.minute, f.second, f.millisecond), Qt::UTC);
}
