#pragma once
// The logs the log data cache keeps for one device, per UTC day.
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>

#include "agent/api/LogEntries.h"

struct SDayLog {
    QDate day;
    QList<SRecordingLogEntry> recordingLogs;
    QList<SEventLogEntry> eventLogs;
    QDateTime latestAccessTime; // UTC; the trim drops the days read least recently
};

class DeviceLog {
public:
    virtual ~DeviceLog() = default;

    // Merges recorded periods into their days, sorted by start. A period that
    // runs past midnight is kept whole in every day it reaches; periods that
    // touch or overlap are joined when their second values are equal.
    // Periods with a negative start, or whose end does not fit in 64 bits,
    // are passed over. New days are stamped `now`.
    void MergeRecordingLogs(const QList<SRecordingLogEntry>& items, const QDateTime& now);
    // Merges event entries, expected in time order, into their days; equal
    // times are kept side by side, the newer after the older. An entry older
    // than the day of the entry before it goes into that day; entries before
    // 1601, ahead of any day, are passed over.
    void MergeEventLogs(const QList<SEventLogEntry>& items, const QDateTime& now);

    // Where a refresh of the device's logs should start for the time `t`:
    // the end of the last period (the time of the last entry) of t's day;
    // without any, that day's midnight, or in the first ten minutes of a day
    // the previous day's last end (time), or its midnight.
    time64_t LastRecordingEnd(time64_t t) const;
    time64_t LastEventTime(time64_t t) const;

    const QHash<QDate, SDayLog>& Days() const { return m_days; }
    // Whether the day holds entries of the kind (&SDayLog::recordingLogs or
    // &SDayLog::eventLogs).
    template <typename Entry>
    bool HasLogs(const QDate& day, QList<Entry> SDayLog::*list) const
    {
        auto found = m_days.constFind(day);
        return found != m_days.cend() && !((*found).*list).isEmpty();
    }
    SDayLog* FindDay(const QDate& day);
    void RemoveDay(const QDate& day) { m_days.remove(day); }

private:
    SDayLog& TakeDay(const QDate& day, const QDateTime& now);
    template <typename Entry, typename EndOf>
    time64_t LastOfKind(time64_t t, QList<Entry> SDayLog::*list, EndOf endOf) const;

    QHash<QDate, SDayLog> m_days;
};

// The UTC day of a time value and the first instant of a UTC day.
QDate UtcDayOf(time64_t ticks);
time64_t UtcMidnightOf(const QDate& day);
