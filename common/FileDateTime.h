#pragma once
// A point in time in 100-ns ticks since 1601-01-01 00:00:00. The value carries
// no zone: whether it is local time or UTC is the holder's business.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/FileTimeSpan.h"
#include "common/TimeZone.h"
#include "platform/DateTimeFields.h"

class CFileDateTime {
public:
    // The current local time.
    CFileDateTime();
    explicit CFileDateTime(int64_t ticks, DateTimeStatus status = DateTimeStatus::Valid)
        : m_status(status), m_ticks(ticks)
    {
    }

    DateTimeStatus GetStatus() const { return m_status; }
    int64_t GetTicks() const { return m_ticks; }

    // The local clock to the millisecond; invalid when it does not compose.
    void SetToLocalNow();
    // Composes the value with sub-second parts 0; false (status invalid) for a
    // year outside -29000..29000 or a month outside 1..12.
    bool SetDateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second);
    // False, leaving `time` untouched, when the value is not valid.
    bool GetAsSystemTime(SystemTime& time) const;

    // Converts between UTC and local time in the process's zone, or in the
    // given one. A value that is not valid is left as it is (false). The
    // result is re-composed from the converted clock, so it keeps only
    // milliseconds.
    bool UtcToLocal();
    bool UtcToLocal(const TimeZone& zone);
    bool LocalToUtc();
    bool LocalToUtc(const TimeZone& zone);

    // strftime-style text. Besides the C library's specifiers: "%s" and "%#s"
    // milliseconds ("%03d" / "%d"), "%u" and "%#u" microseconds, "%n" and
    // "%#n" the 100-ns digit as nanoseconds; so "%u" and "%n" are not weekday
    // and newline here. A null value gives "", an invalid one the fixed text
    // kInvalidDateTimeText.
    std::string Format(std::string_view format) const;

    // Null when either side is null, else invalid when either is invalid,
    // else valid (also when negative).
    CFileTimeSpan operator-(const CFileDateTime& other) const;
    // The same status rule; the value moved by the span.
    CFileDateTime operator+(const CFileTimeSpan& span) const;

private:
    bool ConvertClock(bool (*convert)(const TimeZone&, const SystemTime&, SystemTime&), const TimeZone& zone);

    DateTimeStatus m_status = DateTimeStatus::Valid;
    int64_t m_ticks = 0;
};

// What Format gives for an invalid value.
inline constexpr const char* kInvalidDateTimeText = "Invalid DateTime";
