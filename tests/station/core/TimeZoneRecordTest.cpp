/*
 * Tests the Windows-style time zone record built from the TZ zone, and its byte encoding. U16At
 * and I32At read little-endian values out of the encoded bytes. One test checks biases and
 * recurring transition dates of real zones for 2024; the other checks the names and each field at
 * its byte offset.
 */
#include <gtest/gtest.h>

#include "common/TimeZoneRecord.h"
#include "tests/support/TempDir.h"

namespace {

uint16_t U16At(const TimeZoneRecordBytes& bytes, size_t at)
{
    // Low byte first: bytes 0xC4 0xFF give 0xFFC4.
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

int32_t I32At(const TimeZoneRecordBytes& bytes, size_t at)
{
    // Two 16-bit halves are joined and cast back, so -60, stored as C4 FF FF FF, reads as -60.
    return static_cast<int32_t>(U16At(bytes, at) | static_cast<uint32_t>(U16At(bytes, at + 2)) << 16);
}

struct RecurringDate {
    int month, dayOfWeek, week, hour;
};

TEST(TimeZoneRecord, TransitionDatesOfRealZones)
{
    struct Case {
        const char* zone;
        int bias, daylightBias;
        RecurringDate daylight, standard;
    };
    // Biases are minutes of UTC minus local (Berlin -60). Dates are recurring: month, weekday 0
    // for Sunday, week of the month with 5 for the last, and hour. Zones without daylight saving
    // have all-zero dates and a daylight bias of 0.
    const Case cases[] = {
        {"Europe/Berlin", -60, -60, {3, 0, 5, 2}, {10, 0, 5, 3}},
        {"America/New_York", 300, -60, {3, 0, 2, 2}, {11, 0, 1, 2}},
        {"Australia/Sydney", -600, -60, {10, 0, 1, 2}, {4, 0, 1, 3}},
        {"Asia/Tokyo", -540, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"UTC", 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        xatest::ScopedEnv tz("TZ", c.zone);
        const TimeZoneRecord record = BuildTimeZoneRecord(LocalTimeZone(), 2024);
        EXPECT_EQ(record.bias, c.bias) << c.zone;
        EXPECT_EQ(record.standardBias, 0) << c.zone;
        EXPECT_EQ(record.daylightBias, c.daylightBias) << c.zone;
        const RecurringDate daylight{record.daylightDate.wMonth, record.daylightDate.wDayOfWeek,
                                     record.daylightDate.wDay, record.daylightDate.wHour};
        const RecurringDate standard{record.standardDate.wMonth, record.standardDate.wDayOfWeek,
                                     record.standardDate.wDay, record.standardDate.wHour};
        EXPECT_EQ(daylight.month, c.daylight.month) << c.zone;
        EXPECT_EQ(daylight.dayOfWeek, c.daylight.dayOfWeek) << c.zone;
        EXPECT_EQ(daylight.week, c.daylight.week) << c.zone;
        EXPECT_EQ(daylight.hour, c.daylight.hour) << c.zone;
        EXPECT_EQ(standard.month, c.standard.month) << c.zone;
        EXPECT_EQ(standard.dayOfWeek, c.standard.dayOfWeek) << c.zone;
        EXPECT_EQ(standard.week, c.standard.week) << c.zone;
        EXPECT_EQ(standard.hour, c.standard.hour) << c.zone;
        // Year 0 marks the date as recurring rather than fixed.
        EXPECT_EQ(record.daylightDate.wYear, 0) << c.zone;
        EXPECT_EQ(record.daylightDate.wMinute, 0) << c.zone;
    }
}

TEST(TimeZoneRecord, LaidOutLikeTheWindowsRecord)
{
    xatest::ScopedEnv tz("TZ", "Europe/Berlin");
    const TimeZoneRecord record = LocalTimeZoneRecord();
    EXPECT_EQ(record.standardName, u"CET");
    EXPECT_EQ(record.daylightName, u"CEST");

    TimeZoneRecord wide = record;
    // A 40-unit name overflows the 32-unit field; the bytes show 31 units kept and a zero after
    // them.
    wide.standardName = std::u16string(40, u'x');
    const TimeZoneRecordBytes bytes = EncodeTimeZoneRecord(wide);
    // The layout has bias at 0, the standard name at 4 (64 bytes), the standard date at 68 (16
    // bytes: year, month, weekday, day, hour...), standard bias 84, daylight name 88, daylight
    // date 152 and daylight bias 168.
    EXPECT_EQ(I32At(bytes, 0), -60);
    EXPECT_EQ(U16At(bytes, 4), u'x');
    EXPECT_EQ(U16At(bytes, 4 + 30 * 2), u'x');
    EXPECT_EQ(U16At(bytes, 4 + 31 * 2), 0) << "names keep their terminating zero";
    EXPECT_EQ(U16At(bytes, 68 + 2), 10) << "standard date month";
    EXPECT_EQ(U16At(bytes, 68 + 6), 5) << "standard date week";
    EXPECT_EQ(U16At(bytes, 68 + 8), 3) << "standard date hour";
    EXPECT_EQ(I32At(bytes, 84), 0);
    EXPECT_EQ(U16At(bytes, 88), u'C');
    EXPECT_EQ(U16At(bytes, 88 + 6), u'T');
    EXPECT_EQ(U16At(bytes, 152 + 2), 3) << "daylight date month";
    EXPECT_EQ(I32At(bytes, 168), -60);
}

} // namespace
