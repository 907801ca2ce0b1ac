#pragma once
// One period text of a management schedule ("DaylySchedule" and the
// schedules derived from it keep their times of day as lists of such texts)
// turned into a range of minutes of the day.
#include <cstdint>
#include <string_view>

struct ScheduleMinuteRange {
    int32_t start = 0;  // first minute, counted from 0 (0 to 1439)
    int32_t length = 0; // minutes in the range, its last minute included

    bool operator==(const ScheduleMinuteRange&) const = default;
};

// A period text is six characters: the first and the last minute of the
// range, three hexadecimal digits each, minutes counted from 1 to 1440
// (5A0). Characters after the sixth are ignored. Each value is clamped into
// 1 to 1440, and a part that holds no number counts as 0 and so as 1; a text
// shorter than three characters has an empty second part, which becomes 1
// as for a text of three. Nothing is reported: every text gives a range.
//
// The two minutes are not compared: when the last lies before the first,
// `length` is zero or negative. Callers treat `length <= 0` as an empty
// range.
ScheduleMinuteRange ParseScheduleMinuteRange(std::string_view text);
