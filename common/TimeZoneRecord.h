#pragma once
// The Windows time-zone record (TIME_ZONE_INFORMATION) that XASP servers and
// the station exchange at login: 172 bytes, little-endian, field by field.
// Biases are in minutes (UTC = local + bias); a transition date is recurring:
// year 0, month, day of week (0 = Sunday), week of the month in wDay (1..4,
// 5 = last) and the local clock before the change. A zone without daylight
// saving has month 0 in both dates.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/TimeZone.h"
#include "platform/DateTimeFields.h"

inline constexpr size_t kTimeZoneRecordSize = 172;
using TimeZoneRecordBytes = std::array<uint8_t, kTimeZoneRecordSize>;

struct TimeZoneRecord {
    int32_t bias = 0;
    std::u16string standardName;  // at most 31 characters are kept
    SystemTime standardDate;
    int32_t standardBias = 0;
    std::u16string daylightName;
    SystemTime daylightDate;
    int32_t daylightBias = 0;
};

TimeZoneRecordBytes EncodeTimeZoneRecord(const TimeZoneRecord& record);

// Biases and transition dates of `zone` in `year` (names left empty).
TimeZoneRecord BuildTimeZoneRecord(const TimeZone& zone, int32_t year);

// The station's own zone in the current year, with the zone's abbreviations
// as names.
TimeZoneRecord LocalTimeZoneRecord();
