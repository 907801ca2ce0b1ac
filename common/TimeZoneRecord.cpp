/*
 * Builds and serialises the 172-byte time-zone record. BuildTimeZoneRecord takes the biases from
 * TimeZone::Information. When the zone has daylight saving, it scans the year day by day for the
 * change into each offset, narrows it to the second by bisection, and turns the local clock before
 * the change into the recurring date form. LocalTimeZoneRecord adds the C library's abbreviations
 * for the current year, and EncodeTimeZoneRecord lays the fields out little-endian through
 * RecordWriter.
 */
#include "common/TimeZoneRecord.h"

#include <time.h>

#include <optional>

namespace {

constexpr size_t kNameChars = 32;  // including the terminating zero

// Writes at m_at without checking the end, so the calls in EncodeTimeZoneRecord must add up to
// exactly kTimeZoneRecordSize: 4 + 64 + 16 + 4 + 64 + 16 + 4 = 172.
class RecordWriter {
public:
    explicit RecordWriter(TimeZoneRecordBytes& bytes) : m_bytes(bytes) {}

    void U16(uint16_t value)
    {
        m_bytes[m_at++] = static_cast<uint8_t>(value);
        m_bytes[m_at++] = static_cast<uint8_t>(value >> 8);
    }
    void I32(int32_t value)
    {
        // Going through the unsigned bits writes a negative bias in two's complement, low half
        // first.
        const auto bits = static_cast<uint32_t>(value);
        U16(static_cast<uint16_t>(bits));
        U16(static_cast<uint16_t>(bits >> 16));
    }
    void Name(const std::u16string& name)
    {
        // Always 32 units: at most 31 characters of the name, then zeros, so the last unit is zero
        // even for a longer name.
        for (size_t i = 0; i < kNameChars; ++i)
            U16(i + 1 < kNameChars && i < name.size() ? name[i] : 0);
    }
    void Date(const SystemTime& time)
    {
        U16(time.wYear);
        U16(time.wMonth);
        U16(time.wDayOfWeek);
        U16(time.wDay);
        U16(time.wHour);
        U16(time.wMinute);
        U16(time.wSecond);
        U16(time.wMilliseconds);
    }

private:
    TimeZoneRecordBytes& m_bytes;
    size_t m_at = 0;
};

struct Transition {
    int64_t utcSeconds = 0;
    int32_t before = 0;  // offsets in seconds east of UTC
    int32_t after = 0;
};

int64_t YearStartSeconds(int32_t year)
{
    DateTimeFields fields;
    fields.year = year;
    fields.month = 1;
    fields.day = 1;
    int64_t ticks = 0;
    FileTimeFromFields(fields, ticks);
    return (ticks - kUnixEpochTicks) / kTicksPerSecond;
}

// The first moment in (from, to] whose offset is no longer `before`.
int64_t FindChange(const TimeZone& zone, int64_t from, int64_t to, int32_t before)
{
    // The offset at `from` is `before` and the offset at `to` is not, and the loop halves the span
    // until the two are adjacent seconds. A failed OffsetAt leaves offset at `before`, so that
    // half counts as before the change.
    while (to - from > 1) {
        const int64_t middle = from + (to - from) / 2;
        int32_t offset = before;
        zone.OffsetAt(middle, offset);
        if (offset == before)
            from = middle;
        else
            to = middle;
    }
    return to;
}

// The first change of the year into the given offset, sampled day by day.
std::optional<Transition> FindTransitionInto(const TimeZone& zone, int32_t year, int32_t target)
{
    const int64_t start = YearStartSeconds(year);
    const int64_t end = YearStartSeconds(year + 1);
    int32_t previous = 0;
    if (!zone.OffsetAt(start, previous))
        return std::nullopt;
    for (int64_t day = start + kSecondsPerDay; day <= end; day += kSecondsPerDay) {
        int32_t offset = previous;
        if (!zone.OffsetAt(day, offset))
            return std::nullopt;
        // Only a change that lands on the target counts; a change to any other offset just becomes
        // the new `previous`.
        if (offset != previous && offset == target)
            return Transition{FindChange(zone, day - kSecondsPerDay, day, previous), previous, offset};
        previous = offset;
    }
    return std::nullopt;
}

int DaysInMonth(int32_t year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// The recurring form of the local clock just before the change.
SystemTime RecurringDate(const Transition& change)
{
    // Adding the offset before the change gives the local clock: a change at 01:00 UTC from offset
    // 0 reads as local 01:00.
    const int64_t localTicks = (change.utcSeconds + change.before) * kTicksPerSecond + kUnixEpochTicks;
    const DateTimeFields local = FieldsFromFileTime(localTicks);
    SystemTime date;
    date.wMonth = static_cast<uint16_t>(local.month);
    // The record counts Sunday as 0, and subtracting one maps the fields' day of week onto that.
    date.wDayOfWeek = static_cast<uint16_t>(local.dayOfWeek - 1);
    // Days 8 to 14 become week 2, since (10 - 1) / 7 + 1 = 2. A day within the last seven of its
    // month becomes 5 ("last"): March 25 gives 25 + 7 > 31.
    const bool last = local.day + 7 > DaysInMonth(local.year, local.month);
    date.wDay = static_cast<uint16_t>(last ? 5 : (local.day - 1) / 7 + 1);
    date.wHour = static_cast<uint16_t>(local.hour);
    date.wMinute = static_cast<uint16_t>(local.minute);
    date.wSecond = static_cast<uint16_t>(local.second);
    return date;
}

std::u16string AbbreviationAt(time_t when)
{
    struct tm fields {};
    if (localtime_r(&when, &fields) == nullptr || fields.tm_zone == nullptr)
        return {};
    std::u16string name;
    for (const char* c = fields.tm_zone; *c != '\0'; ++c)
        name.push_back(static_cast<char16_t>(static_cast<unsigned char>(*c)));
    return name;
}

} // namespace

TimeZoneRecordBytes EncodeTimeZoneRecord(const TimeZoneRecord& record)
{
    TimeZoneRecordBytes bytes{};
    RecordWriter out(bytes);
    out.I32(record.bias);
    out.Name(record.standardName);
    out.Date(record.standardDate);
    out.I32(record.standardBias);
    out.Name(record.daylightName);
    out.Date(record.daylightDate);
    out.I32(record.daylightBias);
    return bytes;
}

TimeZoneRecord BuildTimeZoneRecord(const TimeZone& zone, int32_t year)
{
    const TimeZoneInformation info = zone.Information(year);
    TimeZoneRecord record;
    record.bias = info.Bias;
    record.standardBias = info.StandardBias;
    record.daylightBias = info.DaylightBias;
    // Without daylight saving both dates stay zeroed, giving the month 0 the record format
    // expects.
    if (info.DaylightBias == 0)
        return record;
    // Turns the biases back into seconds east of UTC: Bias -60 with DaylightBias -60 gives
    // standard 3600 and daylight 7200.
    const int32_t standard = -(info.Bias + info.StandardBias) * 60;
    const int32_t daylight = -(info.Bias + info.DaylightBias) * 60;
    const auto intoDaylight = FindTransitionInto(zone, year, daylight);
    const auto intoStandard = FindTransitionInto(zone, year, standard);
    // Both dates are filled only when both changes were found; otherwise both keep month 0.
    if (intoDaylight && intoStandard) {
        record.daylightDate = RecurringDate(*intoDaylight);
        record.standardDate = RecurringDate(*intoStandard);
    }
    return record;
}

TimeZoneRecord LocalTimeZoneRecord()
{
    const time_t now = time(nullptr);
    struct tm today {};
    localtime_r(&now, &today);
    const int32_t year = today.tm_year + 1900;
    LocalTimeZone zone;
    TimeZoneRecord record = BuildTimeZoneRecord(zone, year);
    // Mid-January and mid-July: one of them is standard time, the other
    // daylight time wherever the zone has it.
    const time_t january = static_cast<time_t>(YearStartSeconds(year) + 14 * kSecondsPerDay);
    // Day 195 after January 1 is July 15 in a common year.
    const time_t july = static_cast<time_t>(YearStartSeconds(year) + 195 * kSecondsPerDay);
    int32_t januaryOffset = 0;
    int32_t julyOffset = 0;
    zone.OffsetAt(january, januaryOffset);
    zone.OffsetAt(july, julyOffset);
    // A January offset no larger than July's makes January standard time; equal offsets also count
    // as northern, so the standard name is read in January.
    const bool northern = januaryOffset <= julyOffset;
    record.standardName = AbbreviationAt(northern ? january : july);
    record.daylightName = AbbreviationAt(northern ? july : january);
    return record;
}
