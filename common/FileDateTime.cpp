/*
 * Keeps a date and time as a tick count with a Null, Invalid or Valid status, built on shared
 * conversions between ticks, calendar fields and system times. Setters and zone conversions update
 * ticks and status together. Format renders only a Valid value, adding millisecond, microsecond
 * and nanosecond tokens and its own AM/PM handling to strftime. Arithmetic gives its result the
 * combined status of both operands.
 */
#include "common/FileDateTime.h"

#include <time.h>

#include <cstdio>
#include <ctime>
#include <vector>

namespace {

DateTimeStatus CombinedStatus(DateTimeStatus a, DateTimeStatus b)
{
    // Null outranks Invalid: a Null operand gives a Null result even when the other operand is
    // Invalid.
    if (a == DateTimeStatus::Null || b == DateTimeStatus::Null)
        return DateTimeStatus::Null;
    if (a == DateTimeStatus::Invalid || b == DateTimeStatus::Invalid)
        return DateTimeStatus::Invalid;
    return DateTimeStatus::Valid;
}

void ReplaceAll(std::string& text, std::string_view what, const std::string& with)
{
    // The search resumes after the inserted text, so a replacement that contains the pattern is
    // not replaced again.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

std::string Decimal(int32_t value, bool threeDigits)
{
    char buffer[16];
    // With threeDigits, 7 gives "007"; values above 999 keep all their digits.
    std::snprintf(buffer, sizeof buffer, threeDigits ? "%03d" : "%d", value);
    return buffer;
}

// strftime into a growing buffer. A blank is appended to the format so that a
// result of zero length tells "too small" apart from "empty"; it is cut again.
std::string StrFTime(const std::string& format, const struct tm& parts)
{
    if (format.empty())
        return {};
    const std::string guarded = format + ' ';
    // For a short format the sizes tried are 256, 1024, 4096, 16384 and 65536 bytes; the next
    // size, 262144, passes the bound, and an empty string is returned.
    for (size_t size = 256; size <= 64 * 1024 + 16 * guarded.size(); size *= 4) {
        std::vector<char> buffer(size);
        const size_t n = std::strftime(buffer.data(), buffer.size(), guarded.c_str(), &parts);
        if (n > 0)
            return std::string(buffer.data(), n - 1);
    }
    return {};
}

struct tm TmFromFields(const DateTimeFields& f)
{
    struct tm parts {};
    parts.tm_year = f.year - 1900;
    parts.tm_mon = f.month - 1;
    parts.tm_mday = f.day;
    parts.tm_hour = f.hour;
    parts.tm_min = f.minute;
    parts.tm_sec = f.second;
    // The fields count the days of the week and year from 1, while struct tm counts them from 0.
    parts.tm_wday = f.dayOfWeek - 1;
    parts.tm_yday = f.dayOfYear - 1;
    parts.tm_isdst = 0;
    return parts;
}

// The AM/PM designator of the locale; a locale without one still tells the
// morning from the rest of the day.
std::string AmPm(const struct tm& parts)
{
    std::string designator = StrFTime("%p", parts);
    if (designator.empty())
        designator = parts.tm_hour < 12 ? "AM" : "PM";
    return designator;
}

bool UtcToLocalClock(const TimeZone& zone, const SystemTime& in, SystemTime& out)
{
    return zone.UtcToLocal(in, out);
}

} // namespace

CFileDateTime::CFileDateTime()
{
    SetToLocalNow();
}

void CFileDateTime::SetToLocalNow()
{
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    int32_t offset = 0;
    // When the offset is unknown, the ticks keep their old value and only the status changes.
    if (!LocalTimeZone().OffsetAt(now.tv_sec, offset)) {
        m_status = DateTimeStatus::Invalid;
        return;
    }
    const int64_t localSeconds = int64_t{now.tv_sec} + offset;
    // Nanoseconds are cut to whole milliseconds: 123456789 ns adds 123 ms.
    m_ticks = kUnixEpochTicks + localSeconds * kTicksPerSecond + (now.tv_nsec / 1'000'000) * kTicksPerMillisecond;
    m_status = DateTimeStatus::Valid;
}

bool CFileDateTime::SetDateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second)
{
    DateTimeFields f;
    f.year = year;
    f.month = month;
    f.day = day;
    f.hour = hour;
    f.minute = minute;
    f.second = second;
    if (!FileTimeFromFields(f, m_ticks)) {
        m_status = DateTimeStatus::Invalid;
        return false;
    }
    m_status = DateTimeStatus::Valid;
    return true;
}

bool CFileDateTime::GetAsSystemTime(SystemTime& time) const
{
    if (m_status != DateTimeStatus::Valid)
        return false;
    time = SystemTimeFromTicks(m_ticks);
    return true;
}

bool CFileDateTime::ConvertClock(bool (*convert)(const TimeZone&, const SystemTime&, SystemTime&),
                                 const TimeZone& zone)
{
    SystemTime in;
    SystemTime out;
    // A failed read or conversion returns false and leaves the object as it was.
    if (!GetAsSystemTime(in) || !convert(zone, in, out))
        return false;
    int64_t ticks = 0;
    if (TicksFromSystemTime(out, ticks)) {
        m_ticks = ticks;
        m_status = DateTimeStatus::Valid;
    } else {
        // A converted time that has no tick count still returns true, but the value becomes
        // Invalid.
        m_status = DateTimeStatus::Invalid;
    }
    return true;
}

bool CFileDateTime::UtcToLocal()
{
    return UtcToLocal(LocalTimeZone());
}

bool CFileDateTime::UtcToLocal(const TimeZone& zone)
{
    return ConvertClock(&UtcToLocalClock, zone);
}

bool CFileDateTime::LocalToUtc()
{
    return LocalToUtc(LocalTimeZone());
}

bool CFileDateTime::LocalToUtc(const TimeZone& zone)
{
    return ConvertClock(&LocalToUtcWithTimeZone, zone);
}

std::string CFileDateTime::Format(std::string_view format) const
{
    if (m_status == DateTimeStatus::Null)
        return {};
    if (m_status == DateTimeStatus::Invalid)
        return kInvalidDateTimeText;

    const DateTimeFields f = FieldsFromFileTime(m_ticks);
    std::string text(format);
    // The sub-second tokens are replaced before strftime ever sees the format.
    ReplaceAll(text, "%s", Decimal(f.millisecond, true));
    ReplaceAll(text, "%#s", Decimal(f.millisecond, false));
    ReplaceAll(text, "%u", Decimal(f.microsecond, true));
    ReplaceAll(text, "%#u", Decimal(f.microsecond, false));
    ReplaceAll(text, "%n", Decimal(f.nanosecond, true));
    ReplaceAll(text, "%#n", Decimal(f.nanosecond, false));

    const struct tm parts = TmFromFields(f);
    // Only the first %p is replaced with AmPm's designator; the parts before and after it go
    // through strftime separately, so a later %p is left to the locale.
    const size_t amPm = text.find("%p");
    if (amPm == std::string::npos)
        return StrFTime(text, parts);
    return StrFTime(text.substr(0, amPm), parts) + AmPm(parts) + StrFTime(text.substr(amPm + 2), parts);
}

CFileTimeSpan CFileDateTime::operator-(const CFileDateTime& other) const
{
    return CFileTimeSpan(m_ticks - other.m_ticks, CombinedStatus(m_status, other.m_status));
}

CFileDateTime CFileDateTime::operator+(const CFileTimeSpan& span) const
{
    return CFileDateTime(m_ticks + span.GetTicks(), CombinedStatus(m_status, span.GetStatus()));
}
