#include "agent/servers/DeviceLog.h"

#include <QTime>

#include <algorithm>
#include <cstdint>

#include "agent/core/Time64.h"

QDate UtcDayOf(time64_t ticks)
{
    return Time64ToQDateTime(ticks).date();
}

time64_t UtcMidnightOf(const QDate& day)
{
    return QDateTimeToTime64(QDateTime(day, QTime(0, 0), Qt::UTC));
}

namespace {

constexpr time64_t kTenMinutes = 600 * kTime64TicksPerSecond;

// One period into a day's list at the cursor, which stays on the period that
// holds it: walking on over periods that end before it starts, inserted
// before one that starts after its end or that carries another second value,
// or widening a touching one with the same second value.
void MergePeriod(QList<SRecordingLogEntry>& list, qsizetype& cursor, const SRecordingLogEntry& item)
{
    for (;;) {
        if (cursor >= list.size()) {
            list.append(item);
            cursor = list.size() - 1;
            return;
        }
        SRecordingLogEntry& existing = list[cursor];
        if (item.End() < existing.start) {
            list.insert(cursor, item);
            return;
        }
        if (item.start > existing.End()) {
            ++cursor;
            continue;
        }
        if (item.value2 != existing.value2) {
            list.insert(cursor, item);
            return;
        }
        const time64_t start = std::min(existing.start, item.start);
        const time64_t end = std::max(existing.End(), item.End());
        existing.start = start;
        existing.length = end - start;
        return;
    }
}

void MergeEvent(QList<SEventLogEntry>& list, qsizetype& cursor, const SEventLogEntry& item)
{
    for (;;) {
        if (cursor >= list.size()) {
            list.append(item);
            cursor = list.size() - 1;
            return;
        }
        if (item.time < list[cursor].time) {
            list.insert(cursor, item);
            return;
        }
        ++cursor;
    }
}

bool EndFits(const SRecordingLogEntry& item)
{
    time64_t end = 0;
    return !__builtin_add_overflow(item.start, item.length, &end);
}

} // namespace

SDayLog& DeviceLog::TakeDay(const QDate& day, const QDateTime& now)
{
    auto found = m_days.find(day);
    if (found == m_days.end()) {
        found = m_days.insert(day, SDayLog{});
        found->latestAccessTime = now;
    }
    found->day = day;
    return *found;
}

SDayLog* DeviceLog::FindDay(const QDate& day)
{
    auto found = m_days.find(day);
    return found == m_days.end() ? nullptr : &*found;
}

void DeviceLog::MergeRecordingLogs(const QList<SRecordingLogEntry>& items, const QDateTime& now)
{
    QList<SRecordingLogEntry> sorted = items;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const SRecordingLogEntry& a, const SRecordingLogEntry& b) { return a.start < b.start; });

    // The day being filled, its bounds and the cursor in its list. A period
    // carried on past midnight leaves the next day current; a later period
    // that starts before it goes back to its own day, so each day lists all
    // the periods that reach it.
    SDayLog* day = nullptr;
    time64_t dayStart = 0;
    time64_t nextDay = 0;
    qsizetype cursor = 0;
    for (const SRecordingLogEntry& item : sorted) {
        if (item.start < 0 || !EndFits(item))
            continue;
        time64_t current = item.start;
        for (;;) {
            if (!day || current < dayStart || current >= nextDay) {
                const QDate date = UtcDayOf(current);
                day = &TakeDay(date, now);
                cursor = 0;
                dayStart = UtcMidnightOf(date);
                nextDay = UtcMidnightOf(date.addDays(1));
            }
            MergePeriod(day->recordingLogs, cursor, item);
            if (item.End() < nextDay)
                break;
            current = nextDay;
        }
    }
}

void DeviceLog::MergeEventLogs(const QList<SEventLogEntry>& items, const QDateTime& now)
{
    SDayLog* day = nullptr;
    time64_t nextDay = 0;
    qsizetype cursor = 0;
    for (const SEventLogEntry& item : items) {
        if (item.time >= nextDay) {
            const QDate date = UtcDayOf(item.time);
            day = &TakeDay(date, now);
            cursor = 0;
            nextDay = UtcMidnightOf(date.addDays(1));
        }
        if (!day)
            continue;
        MergeEvent(day->eventLogs, cursor, item);
    }
}

template <typename Entry, typename EndOf>
time64_t DeviceLog::LastOfKind(time64_t t, QList<Entry> SDayLog::*list, EndOf endOf) const
{
    const auto lastOf = [&](const QDate& date, time64_t& answer) {
        if (!HasLogs(date, list))
            return false;
        answer = endOf((m_days.constFind(date).value().*list).last());
        return true;
    };
    const QDate date = UtcDayOf(t);
    time64_t answer = 0;
    if (lastOf(date, answer))
        return answer;
    const time64_t tenMinutesBefore = t < INT64_MIN + kTenMinutes ? INT64_MIN : t - kTenMinutes;
    if (UtcDayOf(tenMinutesBefore) == date)
        return UtcMidnightOf(date);
    const QDate previous = date.addDays(-1);
    if (lastOf(previous, answer))
        return answer;
    return UtcMidnightOf(previous);
}

time64_t DeviceLog::LastRecordingEnd(time64_t t) const
{
    return LastOfKind(t, &SDayLog::recordingLogs, [](const SRecordingLogEntry& e) { return e.End(); });
}

time64_t DeviceLog::LastEventTime(time64_t t) const
{
    return LastOfKind(t, &SDayLog::eventLogs, [](const SEventLogEntry& e) { return e.time; });
}
