#include "common/TimeZone.h"

#include <time.h>

#include <algorithm>

#include "common/FileDateTime.h"

namespace {

int64_t FloorSeconds(int64_t ticks)
{
    const int64_t q = ticks / kTicksPerSecond;
    return (ticks % kTicksPerSecond < 0) ? q - 1 : q;
}

bool OffsetAtTicks(const TimeZone& zone, int64_t utcTicks, int32_t& offsetSeconds)
{
    return zone.OffsetAt(FloorSeconds(utcTicks - kUnixEpochTicks), offsetSeconds);
}

} // namespace

TimeZoneInformation TimeZone::Information(int32_t year) const
{
    TimeZoneInformation info;
    DateTimeFields probe;
    probe.year = year;
    probe.day = 15;
    int64_t january = 0;
    int64_t july = 0;
    probe.month = 1;
    const bool haveJanuary = FileTimeFromFields(probe, january);
    probe.month = 7;
    const bool haveJuly = FileTimeFromFields(probe, july);
    int32_t winter = 0;
    int32_t summer = 0;
    if (!haveJanuary || !haveJuly || !OffsetAtTicks(*this, january, winter) || !OffsetAtTicks(*this, july, summer))
        return info;
    const int32_t standard = std::min(winter, summer);
    const int32_t daylight = std::max(winter, summer);
    info.Bias = -standard / 60;
    info.DaylightBias = -(daylight - standard) / 60;
    return info;
}

bool TimeZone::UtcToLocal(const SystemTime& utc, SystemTime& local) const
{
    int64_t ticks = 0;
    int32_t offset = 0;
    if (!TicksFromSystemTime(utc, ticks) || !OffsetAtTicks(*this, ticks, offset))
        return false;
    local = SystemTimeFromTicks(ticks + offset * kTicksPerSecond);
    return true;
}

bool TimeZone::LocalToUtc(const SystemTime& local, SystemTime& utc) const
{
    int64_t localTicks = 0;
    if (!TicksFromSystemTime(local, localTicks))
        return false;
    // Guess with the offset in force at the local reading taken as UTC, then
    // settle on the offset in force at the guess; a few rounds suffice for any
    // real zone, whose offsets change at most a few hours apart.
    int32_t offset = 0;
    if (!OffsetAtTicks(*this, localTicks, offset))
        return false;
    for (int round = 0; round < 3; ++round) {
        int32_t next = 0;
        if (!OffsetAtTicks(*this, localTicks - offset * kTicksPerSecond, next))
            return false;
        if (next == offset)
            break;
        offset = next;
    }
    utc = SystemTimeFromTicks(localTicks - offset * kTicksPerSecond);
    return true;
}

bool LocalTimeZone::OffsetAt(int64_t unixSeconds, int32_t& offsetSeconds) const
{
    // tzset re-reads the zone; localtime_r alone may keep the first one read.
    ::tzset();
    const time_t when = static_cast<time_t>(unixSeconds);
    struct tm parts {};
    if (::localtime_r(&when, &parts) == nullptr)
        return false;
    offsetSeconds = static_cast<int32_t>(parts.tm_gmtoff);
    return true;
}

namespace {

// The local reading of a UTC candidate, composed like the clock it is
// compared with (millisecond precision, status by composition).
CFileDateTime LocalReadingOf(const TimeZone& zone, const CFileDateTime& utcCandidate)
{
    CFileDateTime reading(0, DateTimeStatus::Invalid);
    SystemTime utc;
    SystemTime local;
    if (!utcCandidate.GetAsSystemTime(utc) || !zone.UtcToLocal(utc, local))
        return reading;
    int64_t ticks = 0;
    if (TicksFromSystemTime(local, ticks))
        reading = CFileDateTime(ticks);
    return reading;
}

bool SameValue(const CFileDateTime& a, const CFileDateTime& b)
{
    return a.GetStatus() == b.GetStatus() && a.GetTicks() == b.GetTicks();
}

} // namespace

bool LocalToUtcWithTimeZone(const TimeZone& zone, const SystemTime& local, SystemTime& utc)
{
    int64_t localTicks = 0;
    if (!TicksFromSystemTime(local, localTicks))
        return false;
    const CFileDateTime localValue(localTicks);

    const TimeZoneInformation info = zone.Information(local.wYear);
    const CFileDateTime daylightUtc = localValue + CFileTimeSpan(info.Bias + info.DaylightBias);
    const CFileDateTime standardUtc = localValue + CFileTimeSpan(info.Bias + info.StandardBias);
    const CFileDateTime daylightLocal = LocalReadingOf(zone, daylightUtc);
    const CFileDateTime standardLocal = LocalReadingOf(zone, standardUtc);

    // In the repeated hour both readings match; the daylight one wins.
    if (SameValue(daylightLocal, localValue))
        return daylightUtc.GetAsSystemTime(utc);
    if (SameValue(standardLocal, localValue))
        return standardUtc.GetAsSystemTime(utc);

    // In the skipped hour neither matches and the clock lies between the two
    // readings; the candidate whose own reading falls short of the clock is
    // the answer (at a spring change: the clock read with the daylight offset,
    // the one in force after the change).
    const bool bothRead = daylightLocal.GetStatus() == DateTimeStatus::Valid
        && standardLocal.GetStatus() == DateTimeStatus::Valid;
    const int64_t l = localValue.GetTicks();
    if (!bothRead)
        return zone.LocalToUtc(local, utc);
    if (daylightLocal.GetTicks() < l && l < standardLocal.GetTicks())
        return daylightUtc.GetAsSystemTime(utc);
    if (standardLocal.GetTicks() < l && l < daylightLocal.GetTicks())
        return standardUtc.GetAsSystemTime(utc);

    return zone.LocalToUtc(local, utc);
}
