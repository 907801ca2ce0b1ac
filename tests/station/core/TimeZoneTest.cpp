#include <gtest/gtest.h>

#include <sstream>

#include "common/FileDateTime.h"
#include "common/TimeZone.h"
#include "tests/support/Python.h"
#include "tests/support/TempDir.h"

namespace {

SystemTime Clock(int year, int month, int day, int hour, int minute, int second = 0, int ms = 0)
{
    SystemTime t;
    t.wYear = static_cast<uint16_t>(year);
    t.wMonth = static_cast<uint16_t>(month);
    t.wDay = static_cast<uint16_t>(day);
    t.wHour = static_cast<uint16_t>(hour);
    t.wMinute = static_cast<uint16_t>(minute);
    t.wSecond = static_cast<uint16_t>(second);
    t.wMilliseconds = static_cast<uint16_t>(ms);
    return t;
}

std::string Text(const SystemTime& t)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%d %02d %02d %02d %02d %02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                  t.wSecond);
    return buffer;
}

SystemTime Shifted(const SystemTime& t, int minutes)
{
    int64_t ticks = 0;
    EXPECT_TRUE(TicksFromSystemTime(t, ticks));
    return SystemTimeFromTicks(ticks + minutes * kTicksPerMinute);
}

// Days on which the zone changes its offset: the spring and autumn changes
// of daylight saving on both hemispheres, and Moscow's changes of 2011 and
// 2014, which moved its standard time (neither bias candidate fits after them).
struct ChangeDay {
    const char* zone;
    int year, month, day;
};
const ChangeDay kChangeDays[] = {
    {"Europe/Berlin", 2024, 3, 31},     {"Europe/Berlin", 2024, 10, 27},  {"America/New_York", 2024, 3, 10},
    {"America/New_York", 2024, 11, 3},  {"Australia/Sydney", 2024, 4, 7}, {"Australia/Sydney", 2024, 10, 6},
    {"Europe/Moscow", 2011, 3, 27},     {"Europe/Moscow", 2014, 10, 26},  {"Europe/Moscow", 2014, 11, 15},
};

// What Python's zoneinfo says: a local clock in the repeated hour is read
// with the daylight (larger) offset, one in the skipped hour with the offset
// after the change (fold=1); a UTC clock converts plainly.
const char* kZoneOracle = R"(
import sys, zoneinfo, datetime as dt
UTC = dt.timezone.utc
for line in open(sys.argv[1]):
    kind, name, *f = line.split()
    zone = zoneinfo.ZoneInfo(name)
    f = [int(x) for x in f]
    if kind == 'U':
        r = dt.datetime(*f, tzinfo=UTC).astimezone(zone)
    else:
        readings = []
        for fold in (0, 1):
            d = dt.datetime(*f, tzinfo=zone, fold=fold)
            u = d.astimezone(UTC)
            exists = u.astimezone(zone).replace(tzinfo=None) == d.replace(tzinfo=None)
            readings.append((u, exists, d.utcoffset()))
        existing = [r for r in readings if r[1]]
        r = max(existing, key=lambda r: r[2])[0] if existing else readings[1][0]
    print(r.strftime('%Y %m %d %H %M %S'))
)";

struct Conversion {
    char kind;  // 'L' local to UTC, 'U' UTC to local
    std::string zone;
    SystemTime in;
};

std::vector<std::string> AskZoneinfo(const std::vector<Conversion>& conversions)
{
    std::ostringstream input;
    for (const Conversion& c : conversions)
        input << c.kind << ' ' << c.zone << ' ' << Text(c.in) << '\n';
    return xatest::AskPython(kZoneOracle, input.str());
}

} // namespace

// Every quarter hour of each change day (local to UTC) and every quarter hour
// from noon before to noon of the day (UTC to local), in the process's zone
// as TZ names it, against Python's zoneinfo.
TEST(LocalToUtcWithTimeZone, AgreesWithPythonZoneinfoAcrossChanges)
{
    std::vector<Conversion> conversions;
    for (const ChangeDay& day : kChangeDays) {
        const SystemTime midnight = Clock(day.year, day.month, day.day, 0, 0);
        for (int minutes = 0; minutes < 24 * 60; minutes += 15)
            conversions.push_back({'L', day.zone, Shifted(midnight, minutes)});
        for (int minutes = -12 * 60; minutes < 12 * 60; minutes += 15)
            conversions.push_back({'U', day.zone, Shifted(midnight, minutes)});
    }
    const std::vector<std::string> expected = AskZoneinfo(conversions);
    ASSERT_EQ(expected.size(), conversions.size());

    const LocalTimeZone zone;
    for (size_t i = 0; i < conversions.size(); ++i) {
        const Conversion& c = conversions[i];
        xatest::ScopedEnv tz("TZ", c.zone);
        SystemTime out;
        const bool ok = c.kind == 'L' ? LocalToUtcWithTimeZone(zone, c.in, out) : zone.UtcToLocal(c.in, out);
        ASSERT_TRUE(ok) << c.kind << ' ' << c.zone << ' ' << Text(c.in);
        ASSERT_EQ(Text(out), expected[i]) << c.kind << ' ' << c.zone << ' ' << Text(c.in);
    }
}

// One hour east of UTC, one hour of daylight saving changing at 01:00 UTC:
// local 02:30 on both change days is 00:30 UTC.
TEST(LocalToUtcWithTimeZone, RepeatedAndSkippedHalfPastTwo)
{
    xatest::ScopedEnv tz("TZ", "Europe/Berlin");
    const LocalTimeZone zone;
    const TimeZoneInformation info = zone.Information(2024);
    EXPECT_EQ(info.Bias, -60);
    EXPECT_EQ(info.StandardBias, 0);
    EXPECT_EQ(info.DaylightBias, -60);

    struct Case {
        SystemTime local;
        const char* utc;
    };
    const Case cases[] = {
        {Clock(2024, 10, 27, 2, 30), "2024 10 27 00 30 00"},  // occurs twice
        {Clock(2024, 3, 31, 2, 30), "2024 03 31 00 30 00"},   // does not occur
        {Clock(2024, 3, 31, 3, 0), "2024 03 31 01 00 00"},
        {Clock(2024, 10, 27, 3, 0), "2024 10 27 02 00 00"},
    };
    for (const Case& c : cases) {
        SystemTime utc;
        ASSERT_TRUE(LocalToUtcWithTimeZone(zone, c.local, utc));
        EXPECT_EQ(Text(utc), c.utc) << Text(c.local);
    }
    SystemTime untouched;
    EXPECT_FALSE(LocalToUtcWithTimeZone(zone, Clock(2024, 13, 1, 0, 0), untouched));
}

TEST(CFileDateTime, ZoneConversionsKeepMillisecondsAndSkipInvalid)
{
    xatest::ScopedEnv tz("TZ", "America/New_York");
    DateTimeFields f;
    f.year = 2024;
    f.month = 11;
    f.day = 3;
    f.hour = 1;
    f.minute = 30;
    f.millisecond = 123;
    f.microsecond = 456;
    f.nanosecond = 700;
    int64_t ticks = 0;
    ASSERT_TRUE(FileTimeFromFields(f, ticks));

    CFileDateTime value(ticks);
    ASSERT_TRUE(value.LocalToUtc());
    EXPECT_EQ(value.Format("%Y-%m-%d %H:%M:%S.%s.%u"), "2024-11-03 05:30:00.123.000");  // EDT reading wins
    ASSERT_TRUE(value.UtcToLocal());
    EXPECT_EQ(value.Format("%H:%M:%S.%s"), "01:30:00.123");

    for (const DateTimeStatus status : {DateTimeStatus::Invalid, DateTimeStatus::Null}) {
        CFileDateTime notValid(ticks, status);
        EXPECT_FALSE(notValid.LocalToUtc());
        EXPECT_FALSE(notValid.UtcToLocal());
        EXPECT_EQ(notValid.GetTicks(), ticks);
        EXPECT_EQ(notValid.GetStatus(), status);
    }
}
