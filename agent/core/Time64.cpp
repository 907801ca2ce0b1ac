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
    fields.millisecond = time.msec();
    return fields;
}

STime64Fields SplitTime64(time64_t ticks)
{
    const DateTimeFields f = FieldsFromFileTime(ticks);
    STime64Fields fields;
    fields.year = f.year;
    fields.month = f.month;
    fields.day = f.day;
    fields.hour = f.hour;
    fields.minute = f.minute;
    fields.second = f.second;
    fields.millisecond = f.millisecond;
    fields.microsecond = f.microsecond;
    fields.nanosecond = f.nanosecond;
    return fields;
}

bool JoinTime64(const STime64Fields& fields, time64_t& ticks)
{
    DateTimeFields f;
    f.year = fields.year;
    f.month = fields.month;
    f.day = fields.day;
    f.hour = fields.hour;
    f.minute = fields.minute;
    f.second = fields.second;
    f.millisecond = fields.millisecond;
    f.microsecond = fields.microsecond;
    f.nanosecond = fields.nanosecond;
    int64_t composed = 0;
    if (!FileTimeFromFields(f, composed))
        return false;
    ticks = composed;
    return true;
}

time64_t QDateTimeToTime64(const QDateTime& dateTime)
{
    if (!dateTime.isValid())
        return 0;
    time64_t ticks = 0;
    return JoinTime64(SplitQDateTime(dateTime), ticks) ? ticks : 0;
}

QDateTime Time64ToQDateTime(time64_t ticks)
{
    const STime64Fields f = SplitTime64(ticks);
    return QDateTime(QDate(f.year, f.month, f.day), QTime(f.hour, f.minute, f.second, f.millisecond), Qt::UTC);
}
