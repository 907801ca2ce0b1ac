#pragma once
// Server time stamps as time64_t (100-ns ticks since 1601-01-01 00:00:00 UTC,
// proleptic Gregorian calendar) and their conversion to and from QDateTime.
#include <QDateTime>

#include <cstdint>

#include "agent/api/AgentTypes.h"

constexpr time64_t kTime64TicksPerSecond = 10'000'000;
constexpr time64_t kTime64UnixEpoch = 116444736000000000LL; // 1970-01-01 00:00:00 UTC
constexpr int kTime64MinYear = -29000;
constexpr int kTime64MaxYear = 29000;

struct STime64Fields {
    int year = 1601;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int microsecond = 0;
    int nanosecond = 0;
};

// The date-time's own fields, whatever its time spec says (they are taken as
// UTC); nothing finer than the millisecond.
STime64Fields SplitQDateTime(const QDateTime& dateTime);
STime64Fields SplitTime64(time64_t ticks);
// Ticks of the fields, the nanoseconds rounded to 100 ns and every field
// carried upwards (a day past the month's end runs on into the next month);
// false for a year outside -29000 to 29000, a month outside 1 to 12 or an
// instant beyond what 64-bit ticks hold (before about the year -27600).
bool JoinTime64(const STime64Fields& fields, time64_t& ticks);

// 0 for an invalid date-time or a year outside -29000 to 29000.
time64_t QDateTimeToTime64(const QDateTime& dateTime);
// To the millisecond (finer ticks are dropped), time spec UTC.
QDateTime Time64ToQDateTime(time64_t ticks);
