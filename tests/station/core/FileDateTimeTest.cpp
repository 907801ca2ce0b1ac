/*
 * Tests conversion between calendar fields and 100-nanosecond ticks counted from 1601, covering
 * carries, rounding, range limits, day of year and weekday, and checks the calendar against
 * Python's datetime. It also tests CFileDateTime formatting, differences by status, span seconds,
 * system-time output and reading the local clock.
 */
#include <gtest/gtest.h>

#include <time.h>

#include <random>
#include <sstream>

#include "common/FileDateTime.h"
#include "tests/support/Python.h"
#include "tests/support/TempDir.h"

namespace {

// Out-of-range values pass through unchanged, so the tests can exercise carries.
DateTimeFields Fields(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0,
                      int us = 0, int ns = 0)
{
    DateTimeFields f;
    f.year = year;
    f.month = month;
    f.day = day;
    f.hour = hour;
    f.minute = minute;
    f.second = second;
    f.millisecond = ms;
    f.microsecond = us;
    f.nanosecond = ns;
    return f;
}

// Uses the same layout the Python script prints, so results compare as plain strings.
std::string Text(const DateTimeFields& f)
{
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%d-%02d-%02d %02d:%02d:%02d.%03d.%03d.%03d doy %d dow %d", f.year, f.month,
                  f.day, f.hour, f.minute, f.second, f.millisecond, f.microsecond, f.nanosecond, f.dayOfYear,
                  f.dayOfWeek);
    return buffer;
}

int64_t Compose(const DateTimeFields& f)
{
    // Starts at -1 and uses EXPECT rather than ASSERT, so a rejected set fails the test but still
    // returns a comparable value.
    int64_t ticks = -1;
    EXPECT_TRUE(FileTimeFromFields(f, ticks)) << Text(f);
    return ticks;
}

} // namespace

TEST(DateTimeFields, ComposeCarriesAndSplitsBack)
{
    struct Case {
        const char* what;
        DateTimeFields in;
        const char* split;  // Text of FieldsFromFileTime of the composed ticks
    };
    // Worked: 2001 has no leap day, so February 30 is two days past the 28th, March 2, day 31 + 28
    // + 2 = 61. Ticks are 100 ns, so 999 µs 950 ns rounds up to 1 ms, while 949 ns becomes 900.
    // Weekday 1 is Sunday, so Monday 1601-01-01 gives 2.
    const Case cases[] = {
        {"file-time epoch", Fields(1601, 1, 1), "1601-01-01 00:00:00.000.000.000 doy 1 dow 2"},
        {"leap day of a 400-year", Fields(2000, 2, 29), "2000-02-29 00:00:00.000.000.000 doy 60 dow 3"},
        {"no leap day in 1900", Fields(1900, 2, 29), "1900-03-01 00:00:00.000.000.000 doy 60 dow 5"},
        {"day 30 of February", Fields(2001, 2, 30), "2001-03-02 00:00:00.000.000.000 doy 61 dow 6"},
        {"second 60", Fields(2023, 12, 31, 23, 59, 60), "2024-01-01 00:00:00.000.000.000 doy 1 dow 2"},
        {"950 ns round up", Fields(2020, 6, 1, 0, 0, 0, 0, 999, 950), "2020-06-01 00:00:00.001.000.000 doy 153 dow 2"},
        {"949 ns keep digit 9", Fields(2020, 6, 1, 0, 0, 0, 0, 0, 949), "2020-06-01 00:00:00.000.000.900 doy 153 dow 2"},
        {"negative second borrows", Fields(2024, 3, 1, 0, 0, -1), "2024-02-29 23:59:59.000.000.000 doy 60 dow 5"},
        {"year 0 is a leap year", Fields(0, 2, 29), "0-02-29 00:00:00.000.000.000 doy 60 dow 3"},
        {"year -1 before 1601", Fields(-1, 1, 1, 12), "-1-01-01 12:00:00.000.000.000 doy 1 dow 6"},
        {"largest year", Fields(29000, 12, 31, 23, 59, 59, 999, 999, 900),
         "29000-12-31 23:59:59.999.999.900 doy 365 dow 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Text(FieldsFromFileTime(Compose(c.in))), c.split);
    }
    // Tick zero is the 1601 epoch.
    EXPECT_EQ(Compose(Fields(1601, 1, 1)), 0);
    EXPECT_EQ(Compose(Fields(1970, 1, 1)), kUnixEpochTicks);
}

TEST(DateTimeFields, ComposeRejectsOnlyYearAndMonth)
{
    // Refused: years past 29000 either way, months outside 1..12, and two sets whose ticks would
    // overflow 64 bits, one only after its days carry.
    const DateTimeFields bad[] = {
        Fields(29001, 1, 1), Fields(-29001, 1, 1), Fields(2024, 0, 1), Fields(2024, 13, 1),
        Fields(-29000, 1, 1),          // beyond 64-bit ticks
        Fields(2024, 1, 2147483647),  // the same through the carries
    };
    for (const DateTimeFields& f : bad) {
        int64_t ticks = 42;
        EXPECT_FALSE(FileTimeFromFields(f, ticks)) << Text(f);
    }
    int64_t ticks = 0;
    // Out-of-range day, hour, minute and second are carried rather than refused, and -27000 still
    // fits.
    EXPECT_TRUE(FileTimeFromFields(Fields(-27000, 1, 1), ticks));
    EXPECT_TRUE(FileTimeFromFields(Fields(2024, 1, 0, -5, 99, 1000), ticks));
}

// The calendar against Python's datetime over years 1..9999, and the round
// trip through FileTimeFromFields for every value.
TEST(DateTimeFields, SplitAgreesWithPythonDatetime)
{
    // Anchors at the century leap-rule boundaries and at both ends of Python's years 1..9999,
    // including the last tick before 1601.
    std::vector<int64_t> samples = {
        Compose(Fields(1, 1, 1)),          Compose(Fields(1600, 12, 31, 23, 59, 59, 999, 999, 900)),
        Compose(Fields(1700, 2, 28)),      Compose(Fields(1700, 3, 1)),
        Compose(Fields(2000, 12, 31)),     Compose(Fields(2100, 2, 28, 12)),
        Compose(Fields(2400, 2, 29)),      Compose(Fields(9999, 12, 31, 23, 59, 59, 999, 999, 900)),
    };
    const int64_t low = samples.front();
    const int64_t high = samples.back();
    // A fixed seed keeps the 400 random samples the same on every run.
    std::mt19937_64 rng(20240229);
    for (int i = 0; i < 400; ++i)
        samples.push_back(low + static_cast<int64_t>(rng() % static_cast<uint64_t>(high - low)));

    std::ostringstream input;
    for (const int64_t t : samples)
        input << t << '\n';
    // Stepping by t // 10 microseconds makes each tick 100 ns. Here t % 10 * 100 gives the
    // nanosecond digit, and isoweekday() % 7 + 1 makes Sunday 1.
    const char* script = R"(
import sys, datetime as dt
epoch = dt.datetime(1601, 1, 1)
for line in open(sys.argv[1]):
    t = int(line)
    d = epoch + dt.timedelta(microseconds=t // 10)
    print('%d-%02d-%02d %02d:%02d:%02d.%03d.%03d.%03d doy %d dow %d' % (
        d.year, d.month, d.day, d.hour, d.minute, d.second, d.microsecond // 1000, d.microsecond % 1000,
        t % 10 * 100, d.timetuple().tm_yday, d.isoweekday() % 7 + 1))
)";
    const std::vector<std::string> expected = xatest::AskPython(script, input.str());
    ASSERT_EQ(expected.size(), samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        const DateTimeFields f = FieldsFromFileTime(samples[i]);
        ASSERT_EQ(Text(f), expected[i]) << "ticks " << samples[i];
        // Splitting and then composing must return the exact tick.
        ASSERT_EQ(Compose(f), samples[i]);
    }
}

TEST(DateTimeFields, RoundTripBeforeYearOne)
{
    // Covers -27000 up to year 1, which Python's datetime cannot represent, so only the round trip
    // is checked.
    std::mt19937_64 rng(1601);
    int64_t low = 0;
    int64_t high = 0;
    ASSERT_TRUE(FileTimeFromFields(Fields(-27000, 1, 1), low));
    ASSERT_TRUE(FileTimeFromFields(Fields(1, 1, 1), high));
    for (int i = 0; i < 2000; ++i) {
        const int64_t t = low + static_cast<int64_t>(rng() % static_cast<uint64_t>(high - low));
        const DateTimeFields f = FieldsFromFileTime(t);
        ASSERT_EQ(Compose(f), t) << Text(f);
    }
}

TEST(CFileDateTime, FormatSubSecondAndStrftime)
{
    CFileDateTime value(Compose(Fields(2024, 3, 5, 12, 34, 56, 7, 8, 0)));
    CFileDateTime morning(Compose(Fields(2024, 3, 5, 0, 5, 0)));
    struct Case {
        const CFileDateTime* value;
        const char* format;
        const char* expected;
    };
    // Worked: 7 ms and 8 µs print as 007 and 008 under %s and %u, and as 7 and 8 with '#'. 5 March
    // 2024 is day 065, a Tuesday, 2 under %w. 00:05 prints as 12 AM.
    const Case cases[] = {
        {&value, "%Y%m%d", "20240305"},
        {&value, "%Y/%m/%d %H:%M:%S", "2024/03/05 12:34:56"},
        {&value, "%s|%#s|%u|%#u|%n|%#n", "007|7|008|8|000|0"},
        {&value, "%H:%M:%S.%s", "12:34:56.007"},
        {&value, "%A %a %j %w", "Tuesday Tue 065 2"},
        {&value, "%I:%M %p", "12:34 PM"},
        {&value, "%p and %p", "PM and PM"},
        {&morning, "%I %p", "12 AM"},
        {&value, "100%%", "100%"},
        {&value, "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value->Format(c.format), c.expected) << c.format;

    // A Null value formats to nothing and an Invalid one to a fixed text, whatever the format.
    EXPECT_EQ(CFileDateTime(0, DateTimeStatus::Null).Format("%Y"), "");
    EXPECT_EQ(CFileDateTime(0, DateTimeStatus::Invalid).Format("%Y"), kInvalidDateTimeText);
    // A 5000-character literal run must come out whole ahead of the year.
    const std::string longFormat(5000, 'x');
    EXPECT_EQ(value.Format(longFormat + "%Y"), longFormat + "2024");
}

TEST(CFileDateTime, DifferenceStatusAndSpanSeconds)
{
    const CFileDateTime valid(Compose(Fields(2024, 1, 1)));
    const CFileDateTime later(Compose(Fields(2024, 1, 1, 1, 30)));
    const CFileDateTime invalid(0, DateTimeStatus::Invalid);
    const CFileDateTime null(0, DateTimeStatus::Null);
    // Null wins over Invalid on either side.
    EXPECT_EQ((null - invalid).GetStatus(), DateTimeStatus::Null);
    EXPECT_EQ((invalid - null).GetStatus(), DateTimeStatus::Null);
    EXPECT_EQ((valid - invalid).GetStatus(), DateTimeStatus::Invalid);
    const CFileTimeSpan back = valid - later;
    EXPECT_EQ(back.GetStatus(), DateTimeStatus::Valid);
    // Earlier minus later is negative: 00:00 minus 01:30 is -90 minutes.
    EXPECT_EQ(back.GetTicks(), -90 * kTicksPerMinute);

    struct Case {
        int64_t ticks;
        int32_t seconds;
    };
    // GetSeconds gives the span's seconds part, truncated, with its sign: 90 ticks (9 µs) gives 0,
    // -61 s gives -1, and -3659 s (-1 h -59 s) gives -59.
    const Case spans[] = {
        {CFileTimeSpan(90).GetTicks(), 0},
        {-61 * kTicksPerSecond, -1},
        {59 * kTicksPerSecond + 9'999'999, 59},
        {-(3600 + 59) * kTicksPerSecond, -59},
    };
    for (const Case& c : spans)
        EXPECT_EQ(CFileTimeSpan(c.ticks, DateTimeStatus::Valid).GetSeconds(), c.seconds) << c.ticks;
}

TEST(CFileDateTime, SetDateTimeAndSystemTime)
{
    CFileDateTime value(0);
    EXPECT_FALSE(value.SetDateTime(2024, 13, 1, 0, 0, 0));
    EXPECT_EQ(value.GetStatus(), DateTimeStatus::Invalid);
    SystemTime untouched;
    untouched.wYear = 7;
    // Reading an Invalid value fails and leaves the structure as it was.
    EXPECT_FALSE(value.GetAsSystemTime(untouched));
    EXPECT_EQ(untouched.wYear, 7);

    ASSERT_TRUE(value.SetDateTime(2024, 3, 31, 2, 30, 15));
    SystemTime t;
    ASSERT_TRUE(value.GetAsSystemTime(t));
    EXPECT_EQ(t.wYear, 2024);
    EXPECT_EQ(t.wMonth, 3);
    EXPECT_EQ(t.wDay, 31);
    // Unlike dayOfWeek in the split fields, this weekday counts Sunday as 0; 31 March 2024 was a
    // Sunday.
    EXPECT_EQ(t.wDayOfWeek, 0);  // Sunday
    EXPECT_EQ(t.wHour, 2);
    EXPECT_EQ(t.wMinute, 30);
    EXPECT_EQ(t.wSecond, 15);
    EXPECT_EQ(t.wMilliseconds, 0);
}

TEST(CFileDateTime, NewValueIsLocalNowToTheMillisecond)
{
    // A fixed zone without daylight saving gives a known offset.
    xatest::ScopedEnv zone("TZ", "Asia/Kolkata");  // +05:30 all year
    const time_t before = ::time(nullptr);
    const CFileDateTime now;
    ASSERT_EQ(now.GetStatus(), DateTimeStatus::Valid);
    EXPECT_EQ(now.GetTicks() % kTicksPerMillisecond, 0);
    // Lower bound: UTC seconds before construction plus 19800 s of offset, in ticks from 1601.
    const int64_t expected = kUnixEpochTicks + (int64_t{before} + 5 * 3600 + 30 * 60) * kTicksPerSecond;
    EXPECT_GE(now.GetTicks(), expected);
    EXPECT_LT(now.GetTicks(), expected + 10 * kTicksPerSecond);
}
