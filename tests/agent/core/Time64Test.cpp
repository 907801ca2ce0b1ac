// time64_t conversions: the known instants, rounding and carrying of the
// joined fields, and instants from 1601 to 9999 against Python's datetime.
#include "agent/core/Time64.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <vector>

#include "tests/support/Python.h"

namespace {

QDateTime Utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    // Every instant in these tests is built in UTC, so no local offset enters the expected ticks.
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

TEST(Time64, KnownInstants)
{
    struct Case {
        QDateTime dateTime;
        time64_t ticks;
    };
    // Ticks count 100 ns from 1601-01-01 UTC: 1 ms is 10,000 ticks and one day is 86,400 s × 10^7
    // = 864,000,000,000 ticks.
    const Case cases[] = {
        {Utc(1601, 1, 1), 0},
        {Utc(1970, 1, 1), kTime64UnixEpoch},
        {Utc(2000, 2, 29, 13, 5, 7, 123), 125963031071230000LL},
        {Utc(1601, 1, 1, 0, 0, 0, 1), 10'000},
        {Utc(1601, 1, 2), 864'000'000'000LL},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QDateTimeToTime64(c.dateTime), c.ticks) << c.dateTime.toString(Qt::ISODateWithMs).toStdString();
        EXPECT_EQ(Time64ToQDateTime(c.ticks), c.dateTime) << c.ticks;
        // The result must carry the UTC spec, not only the same instant.
        EXPECT_EQ(Time64ToQDateTime(c.ticks).timeSpec(), Qt::UTC);
    }
}

TEST(Time64, OutOfRangeAndInvalidGiveZero)
{
    EXPECT_EQ(QDateTimeToTime64(QDateTime()), 0);
    EXPECT_EQ(QDateTimeToTime64(Utc(29001, 1, 1)), 0);
    EXPECT_EQ(QDateTimeToTime64(Utc(-29001, 1, 1)), 0);
    // Years up to 29000 are accepted, 29001 is refused.
    EXPECT_NE(QDateTimeToTime64(Utc(29000, 12, 31)), 0);
    // Within the years, yet before what 64-bit ticks hold: refused, not wrapped.
    EXPECT_EQ(QDateTimeToTime64(Utc(-29000, 1, 1)), 0);
    // 42 is a marker: a failed join must leave the output untouched.
    time64_t ticks = 42;
    STime64Fields fields;
    // Months are not carried the way days are: 13 and 0 are both refused.
    fields.month = 13;
    EXPECT_FALSE(JoinTime64(fields, ticks));
    fields.month = 0;
    EXPECT_FALSE(JoinTime64(fields, ticks));
    EXPECT_EQ(ticks, 42);
}

// The earliest and latest ticks split without leaving 64 bits on the way (a
// server may send any value).
TEST(Time64, ExtremeTicksSplitIntoTheirFields)
{
    // For the earliest value only the time of day is checked.
    const STime64Fields earliest = SplitTime64(INT64_MIN);
    EXPECT_EQ(std::vector<int>({earliest.hour, earliest.minute, earliest.second, earliest.millisecond,
                                earliest.microsecond, earliest.nanosecond}),
              std::vector<int>({21, 11, 54, 522, 419, 200}));
    const STime64Fields latest = SplitTime64(INT64_MAX);
    // 2^63 ticks are about 29,227 years, so the latest instant falls in 1601 + 29227 = 30828.
    EXPECT_EQ(std::vector<int>({latest.year, latest.month, latest.day, latest.hour, latest.minute, latest.second,
                                latest.millisecond, latest.microsecond, latest.nanosecond}),
              std::vector<int>({30828, 9, 14, 2, 48, 5, 477, 580, 700}));
}

TEST(Time64, FieldsOfOtherTimeSpecsAreTakenAsUtc)
{
    const QDateTime local(QDate(2000, 2, 29), QTime(13, 5, 7, 123), Qt::OffsetFromUTC, 3600);
    // The +01:00 offset is ignored and 13:05:07.123 counts as UTC, so the ticks match the UTC case
    // in KnownInstants.
    EXPECT_EQ(QDateTimeToTime64(local), 125963031071230000LL);
}

TEST(Time64, SubMillisecondTicksAreDroppedOnTheWayToQDateTime)
{
    // The last seven digits, 1234567, are 0.1234567 s: 123 ms, 456 µs and 700 ns.
    const time64_t ticks = 125963031071234567LL;
    const QDateTime dateTime = Time64ToQDateTime(ticks);
    EXPECT_EQ(dateTime, Utc(2000, 2, 29, 13, 5, 7, 123));
    // Converting back loses the 4567 ticks below the millisecond.
    EXPECT_EQ(QDateTimeToTime64(dateTime), 125963031071230000LL);
    const STime64Fields f = SplitTime64(ticks);
    EXPECT_EQ(f.millisecond, 123);
    EXPECT_EQ(f.microsecond, 456);
    EXPECT_EQ(f.nanosecond, 700);
}

TEST(Time64, JoinRoundsNanosecondsAndCarries)
{
    struct Case {
        STime64Fields fields;
        time64_t ticks;
    };
    auto at = [](int y, int mo, int d, int h, int mi, int s, int ms, int us, int ns) {
        STime64Fields f;
        // The comma operator chains the assignments, one statement per line.
        f.year = y, f.month = mo, f.day = d, f.hour = h, f.minute = mi, f.second = s;
        f.millisecond = ms, f.microsecond = us, f.nanosecond = ns;
        return f;
    };
    const time64_t day = 864'000'000'000LL;
    const Case cases[] = {
        {at(1601, 1, 1, 0, 0, 0, 0, 0, 49), 0},
        {at(1601, 1, 1, 0, 0, 0, 0, 0, 50), 1},
        {at(1601, 1, 1, 0, 0, 0, 0, 0, 150), 2},
        // 999 us + 950 ns carry into the next millisecond.
        {at(1601, 1, 1, 0, 0, 0, 0, 999, 950), 10'000},
        // 23:59:59.999999 + 1 us rolls into the next day.
        {at(1601, 1, 1, 23, 59, 59, 999, 999, 999), day},
        {at(1601, 1, 1, 24, 0, 0, 0, 0, 0), day},
        // A day past the month's end runs on: 1601-02-29 is 1601-03-01.
        {at(1601, 2, 29, 0, 0, 0, 0, 0, 0), 59 * day},
        {at(1601, 1, 32, 0, 0, 0, 0, 0, 0), 31 * day},
        // Leap years: 1700 is none, 2000 is one.
        {at(1700, 3, 1, 0, 0, 0, 0, 0, 0), QDateTimeToTime64(Utc(1700, 3, 1))},
        {at(2000, 3, 1, 0, 0, 0, 0, 0, 0), QDateTimeToTime64(Utc(2000, 2, 29)) + day},
        // Negative members borrow, and nanoseconds round to the nearest 100.
        {at(1601, 1, 2, 0, 0, -1, 0, 0, 0), day - 10'000'000},
        {at(1601, 1, 1, 0, 0, 1, 0, 0, -60), 10'000'000 - 1},
        {at(1601, 1, 1, 0, 0, 1, 0, 0, -160), 10'000'000 - 2},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        time64_t ticks = -1;
        ASSERT_TRUE(JoinTime64(cases[i].fields, ticks)) << i;
        EXPECT_EQ(ticks, cases[i].ticks) << i;
    }
    // 1700-02-28 to 1700-03-01 is one day, so the join and QDateTime agree that 1700 has no
    // February 29.
    EXPECT_EQ(QDateTimeToTime64(Utc(1700, 3, 1)) - QDateTimeToTime64(Utc(1700, 2, 28)), day);
}

// Python's datetime counts the same proleptic calendar; its microseconds
// since 1601 times ten are the ticks.
const char* const kDatetimeOracle = R"(
import datetime, sys
base = datetime.datetime(1601, 1, 1)
for line in open(sys.argv[1]):
    ticks = int(line)
    d = base + datetime.timedelta(microseconds=ticks // 10)
    print("%04d-%02d-%02dT%02d:%02d:%02d.%03dZ" % (d.year, d.month, d.day, d.hour, d.minute, d.second,
                                                   d.microsecond // 1000))
)";

TEST(Time64, InstantsFrom1601To9999AgreeWithPythonDatetime)
{
    // The last tick of 9999-12-31, the end of Python datetime's range: the final millisecond plus
    // its 9,999 sub-millisecond ticks.
    const time64_t last = QDateTimeToTime64(Utc(9999, 12, 31, 23, 59, 59, 999)) + 9'999;
    // A fixed seed keeps the 2000 random instants the same on every run.
    std::mt19937_64 random(20261214);
    std::uniform_int_distribution<time64_t> anyTick(0, last);
    // Besides the ends, the list holds 1900 (no leap year), 2000 (a leap year) and 2100 (no leap
    // year) around the end of February.
    std::vector<time64_t> instants = {0, 1, 9'999, kTime64UnixEpoch, last,
                                      QDateTimeToTime64(Utc(1900, 2, 28, 23, 59, 59, 999)),
                                      QDateTimeToTime64(Utc(2000, 2, 29)), QDateTimeToTime64(Utc(2100, 3, 1))};
    for (int i = 0; i < 2000; ++i)
        instants.push_back(anyTick(random));
    std::ostringstream input;
    for (const time64_t t : instants)
        input << t << "\n";
    const std::vector<std::string> iso = xatest::AskPython(kDatetimeOracle, input.str());
    ASSERT_EQ(iso.size(), instants.size());
    for (size_t i = 0; i < instants.size(); ++i) {
        const QDateTime dateTime = Time64ToQDateTime(instants[i]);
        ASSERT_EQ(dateTime.toString(Qt::ISODateWithMs).toStdString(), iso[i]) << instants[i];
        // Back again: the same instant cut to the millisecond.
        const QDateTime parsed = QDateTime::fromString(QString::fromStdString(iso[i]), Qt::ISODateWithMs);
        // Ticks are never negative here, so % 10'000 cuts down to the millisecond: 9,999 comes
        // back as 0.
        ASSERT_EQ(QDateTimeToTime64(parsed), instants[i] - instants[i] % 10'000) << iso[i];
    }
}

} // namespace
