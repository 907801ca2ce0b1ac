#pragma once
// The station's date arithmetic: a point in time is a count of 100-ns ticks
// since 1601-01-01 00:00:00 (the file-time epoch the station's records and
// peers use), split into and composed from broken-down fields with integer
// arithmetic only, so values keep their 100-ns precision.
#include <cstdint>

inline constexpr int64_t kTicksPerMillisecond = 10'000;
inline constexpr int64_t kTicksPerSecond = 10'000'000;
inline constexpr int64_t kTicksPerMinute = 60 * kTicksPerSecond;
inline constexpr int64_t kSecondsPerDay = 86'400;
// Ticks from 1601-01-01 to 1970-01-01, the epoch of the C library's clocks.
inline constexpr int64_t kUnixEpochTicks = 116'444'736'000'000'000;

// Status of a date-time value or span; the numbers are kept by holders.
enum class DateTimeStatus : int32_t {
    Valid = 0,
    Invalid = 1,
    Null = 2,
};

// Broken-down date and time (proleptic Gregorian; year 0 exists).
struct DateTimeFields {
    int32_t year = 0;
    int32_t month = 0;        // 1-12
    int32_t day = 0;          // 1-31
    int32_t hour = 0;         // 0-23
    int32_t minute = 0;       // 0-59
    int32_t second = 0;       // 0-59
    int32_t millisecond = 0;  // 0-999
    int32_t microsecond = 0;  // 0-999, within the millisecond
    int32_t nanosecond = 0;   // 0-900 in steps of 100, within the microsecond
    int32_t dayOfYear = 0;    // 1-366, output only
    int32_t dayOfWeek = 0;    // 1 = Sunday ... 7 = Saturday, output only
};

// The clock record of the zone conversions, laid out like the one the station
// was written against: day of week 0 = Sunday.
struct SystemTime {
    uint16_t wYear = 0;
    uint16_t wMonth = 0;
    uint16_t wDayOfWeek = 0;
    uint16_t wDay = 0;
    uint16_t wHour = 0;
    uint16_t wMinute = 0;
    uint16_t wSecond = 0;
    uint16_t wMilliseconds = 0;
};

// Composes ticks from the first nine members. Fails only for a year outside
// -29000..29000 or a month outside 1..12; every other member carries into the
// next larger unit (day 30 of February is in March, second 60 the next minute,
// second -1 the previous minute). Nanoseconds are rounded to 100 ns.
bool FileTimeFromFields(const DateTimeFields& fields, int64_t& ticks);

// Splits ticks into all eleven members; always succeeds, also for ticks
// before 1601.
DateTimeFields FieldsFromFileTime(int64_t ticks);

// The clock record of ticks, and ticks of a clock record (millisecond
// precision; fails as FileTimeFromFields does).
SystemTime SystemTimeFromTicks(int64_t ticks);
bool TicksFromSystemTime(const SystemTime& time, int64_t& ticks);
