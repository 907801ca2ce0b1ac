#include "platform/DateTimeFields.h"

namespace {

constexpr int32_t kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
// Day number of 1601-01-01 counted from 0000-01-01.
constexpr int64_t kDaysToFileTimeEpoch = 584'754;
constexpr int64_t kDaysPer400Years = 146'097;

// Division and remainder rounding toward minus infinity, so values below the
// epoch (or negative fields) borrow from the next larger unit instead of
// producing a negative remainder.
constexpr int64_t FloorDiv(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Taken from the truncated remainder: the floored quotient times b can lie
// outside 64 bits for the earliest ticks.
constexpr int64_t FloorMod(int64_t a, int64_t b)
{
    const int64_t r = a % b;
    return (r != 0 && ((r < 0) != (b < 0))) ? r + b : r;
}

bool IsLeapYear(int64_t year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// Days from 0000-01-01 to the first day of `year`.
int64_t DaysBeforeYear(int64_t year)
{
    const int64_t y = year - 1;
    return year * 365 + FloorDiv(y, 4) - FloorDiv(y, 100) + FloorDiv(y, 400) + 1;
}

} // namespace

bool FileTimeFromFields(const DateTimeFields& f, int64_t& ticks)
{
    if (f.year > 29000 || f.year < -29000 || f.month < 1 || f.month > 12)
        return false;

    // Round to whole 100 ns, then carry every unit into the next larger one.
    const int64_t hundreds = FloorDiv(int64_t{f.nanosecond} + 50, 100);
    const int64_t digit = FloorMod(hundreds, 10);
    int64_t carry = FloorDiv(hundreds, 10) + f.microsecond;
    const int64_t microsecond = FloorMod(carry, 1000);
    carry = FloorDiv(carry, 1000) + f.millisecond;
    const int64_t millisecond = FloorMod(carry, 1000);
    carry = FloorDiv(carry, 1000) + f.second;
    const int64_t second = FloorMod(carry, 60);
    carry = FloorDiv(carry, 60) + f.minute;
    const int64_t minute = FloorMod(carry, 60);
    carry = FloorDiv(carry, 60) + f.hour;
    const int64_t hour = FloorMod(carry, 24);
    const int64_t extraDays = FloorDiv(carry, 24);

    int64_t dayNumber = DaysBeforeYear(f.year) + kDaysBeforeMonth[f.month - 1] + f.day - 1 + extraDays;
    if (IsLeapYear(f.year) && f.month > 2)
        ++dayNumber;
    dayNumber -= kDaysToFileTimeEpoch;

    // Dates before about year -27600 (or huge day and time members) lie
    // beyond what 64-bit ticks can hold; they fail rather than wrap around.
    int64_t seconds = 0;
    int64_t whole = 0;
    if (__builtin_mul_overflow(dayNumber, kSecondsPerDay, &seconds)
        || __builtin_add_overflow(seconds, hour * 3600 + minute * 60 + second, &seconds)
        || __builtin_mul_overflow(seconds, kTicksPerSecond, &whole)
        || __builtin_add_overflow(whole, (millisecond * 1000 + microsecond) * 10 + digit, &whole))
        return false;
    ticks = whole;
    return true;
}

DateTimeFields FieldsFromFileTime(int64_t ticks)
{
    DateTimeFields f;
    const int64_t seconds = FloorDiv(ticks, kTicksPerSecond);
    const int64_t days = FloorDiv(seconds, kSecondsPerDay);
    // 1601-01-01 was a Monday (2).
    f.dayOfWeek = static_cast<int32_t>(FloorMod(days + 584'753, 7) + 1);

    // Civil date in years that begin on 1 March, so the leap day is the last
    // day of its year; 0000-03-01 is 60 days after 0000-01-01.
    const int64_t fromMarch = days + kDaysToFileTimeEpoch - 60;
    const int64_t era = FloorDiv(fromMarch, kDaysPer400Years);
    const int64_t dayOfEra = fromMarch - era * kDaysPer400Years;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const int64_t dayOfMarchYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthFromMarch = (5 * dayOfMarchYear + 2) / 153;
    const int64_t month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    f.year = static_cast<int32_t>(year);
    f.month = static_cast<int32_t>(month);
    f.day = static_cast<int32_t>(dayOfMarchYear - (153 * monthFromMarch + 2) / 5 + 1);
    f.dayOfYear = static_cast<int32_t>(days + kDaysToFileTimeEpoch - DaysBeforeYear(year) + 1);

    const int64_t secondOfDay = seconds - days * kSecondsPerDay;
    f.hour = static_cast<int32_t>(secondOfDay / 3600);
    f.minute = static_cast<int32_t>(secondOfDay / 60 % 60);
    f.second = static_cast<int32_t>(secondOfDay % 60);

    const int64_t rest = FloorMod(ticks, kTicksPerSecond);
    f.millisecond = static_cast<int32_t>(rest / 10'000);
    f.microsecond = static_cast<int32_t>(rest / 10 % 1000);
    f.nanosecond = static_cast<int32_t>(rest % 10 * 100);
    return f;
}

SystemTime SystemTimeFromTicks(int64_t ticks)
{
    const DateTimeFields f = FieldsFromFileTime(ticks);
    SystemTime t;
    t.wYear = static_cast<uint16_t>(f.year);
    t.wMonth = static_cast<uint16_t>(f.month);
    t.wDayOfWeek = static_cast<uint16_t>(f.dayOfWeek - 1);
    t.wDay = static_cast<uint16_t>(f.day);
    t.wHour = static_cast<uint16_t>(f.hour);
    t.wMinute = static_cast<uint16_t>(f.minute);
    t.wSecond = static_cast<uint16_t>(f.second);
    t.wMilliseconds = static_cast<uint16_t>(f.millisecond);
    return t;
}

bool TicksFromSystemTime(const SystemTime& t, int64_t& ticks)
{
    DateTimeFields f;
    f.year = t.wYear;
    f.month = t.wMonth;
    f.day = t.wDay;
    f.hour = t.wHour;
    f.minute = t.wMinute;
    f.second = t.wSecond;
    f.millisecond = t.wMilliseconds;
    return FileTimeFromFields(f, ticks);
}
