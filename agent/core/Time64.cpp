/*
 * Converts between time64_t ticks, STime64Fields and QDateTime. The tick arithmetic is done by the
 * platform's FieldsFromFileTime and FileTimeFromFields. CopyFields moves the nine shared members
 * between the two field records.
 */
#include "agent/core/Time64.h"

#include "platform/DateTimeFields.h"

STime64Fields SplitQDateTime(const QDateTime& dateTime)
{
    STime64Fields fields;
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    fields.year = date.year();
    fields.month = date.month();
    fields.day = date.day();
    fields.hour = time.hour();
    fields.minute = time.minute();
    fields.second = time.second();
    // QTime stops at milliseconds, so microsecond and nanosecond keep their default of 0.
    fields.millisecond = time.msec();
    return fields;
}

namespace {

// The members both field records share, from one to the other.
template <typename To, typename From>
To CopyFields(const From& from)
{
    To to;
    to.year = from.year;
    to.month = from.month;
    to.day = from.day;
    to.hour = from.hour;
    to.minute = from.minute;
    to.second = from.second;
    to.millisecond = from.millisecond;
    to.microsecond = from.microsecond;
    to.nanosecond = from.nanosecond;
    return to;
}

} // namespace

STime64Fields SplitTime64(time64_t ticks)
{
    return CopyFields<STime64Fields>(FieldsFromFileTime(ticks));
}

bool JoinTime64(const STime64Fields& fields, time64_t& ticks)
{
    int64_t composed = 0;
    // On failure `ticks` is left as it was.
    if (!FileTimeFromFields(CopyFields<DateTimeFields>(fields), composed))
        return false;
    ticks = composed;
    return true;
}

time64_t QDateTimeToTime64(const QDateTime& dateTime)
{
    if (!dateTime.isValid())
        return 0;
    time64_t ticks = 0;
    // A year out of range also returns 0, the same value as an invalid date-time.
    return JoinTime64(SplitQDateTime(dateTime), ticks) ? ticks : 0;
}

QDateTime Time64ToQDateTime(time64_t ticks)
{
    const STime64Fields f = SplitTime64(ticks);
    // Microseconds and nanoseconds are dropped here.
    return QDateTime(QDate(f.year, f.month, f.day), QTime(f.hour, f.minute, f.second, f.millisecond), Qt::UTC);
}
