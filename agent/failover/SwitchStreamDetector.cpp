/*
 * Keeps the stretches of kSwitchLogKind recording-log entries for each (server, device) and tells
 * each playback handler which stretch it is in and which comes next. OnRecordingLogsReceived takes
 * each device-day once until ResetLogs, which also drops every stretch. Each pass holds the state
 * and handler mutexes, then the period mutex in DetectSwitches, and calls a handler only with maps
 * that are not empty. Event logs, progress and finish notices are ignored.
 */
#include "agent/failover/SwitchStreamDetector.h"

#include <QMutexLocker>

#include "agent/core/Progress.h"

CSwitchStreamDetector::CSwitchStreamDetector(std::unique_ptr<IDetectorPacer> pacer) : CDetectorThread(std::move(pacer), "stream switch detector")
{
    StartPasses();
}

CSwitchStreamDetector::~CSwitchStreamDetector()
{
    StopPasses();
}

bool CSwitchStreamDetector::AddHandler(ISwitchStreamHandler* handler)
{
    return AddTo(m_handlers, handler);
}

bool CSwitchStreamDetector::RemoveHandler(ISwitchStreamHandler* handler)
{
    return RemoveFrom(m_handlers, handler);
}

void CSwitchStreamDetector::OnEventLogsReceived(quint64, quint64, const QDate&, const QList<SEventLogEntry>&) {}

void CSwitchStreamDetector::NotifyLogProgress(qint32, qint32, qint32) {}

void CSwitchStreamDetector::OnGetLogFinished(quint64, qint32, time64_t, time64_t) {}

void CSwitchStreamDetector::OnRecordingLogsReceived(quint64 serverId, quint64 deviceId, const QDate& date,
                                                    const QList<SRecordingLogEntry>& logs)
{
    QMutexLocker lock(&m_periodMutex);
    // The key is marked as taken before its entries are read, so a repeated delivery of the same
    // device-day adds nothing.
    QSet<SwitchStreamKey>& taken = m_mergedDays[date];
    const SwitchStreamKey key(serverId, deviceId);
    if (taken.contains(key))
        return;
    taken.insert(key);
    for (const SRecordingLogEntry& entry : logs) {
        // The first of the entry's two values is its kind.
        if (entry.value1 == kSwitchLogKind)
            AddSwitchPeriod(serverId, deviceId, entry);
    }
}

void CSwitchStreamDetector::AddSwitchPeriod(quint64 serverId, quint64 deviceId, const SRecordingLogEntry& entry)
{
    QList<SFailoverPeriod>& periods = m_periods[SwitchStreamKey(serverId, deviceId)];
    const time64_t s = entry.start;
    const time64_t e = entry.start + entry.length;
    if (!periods.isEmpty()) {
        // `gap` is the last stretch's end minus the entry's start, and joining needs its absolute
        // value below kJoinDistance. Only the last stretch of a key can grow, so entries are
        // joined in the order given.
        const time64_t gap = periods.last().end - s;
        if (gap < kJoinDistance && gap > -kJoinDistance) {
            // Extended, or cut short by an entry that ends earlier.
            periods.last().end = e;
            return;
        }
    }
    // A new stretch stores the device in sourceServerId and the entry's kind in deviceId.
    periods.append({serverId, deviceId, entry.value1, s, e});
}

void CSwitchStreamDetector::ResetLogs()
{
    QMutexLocker lock(&m_periodMutex);
    m_mergedDays.clear();
    m_periods.clear();
}

std::vector<SFailoverPeriod> CSwitchStreamDetector::GetSwitchPeriods(quint64 serverId, quint64 deviceId,
                                                                     time64_t start, time64_t end)
{
    if (end < start)
        return {};
    QMutexLocker lock(&m_periodMutex);
    const auto it = m_periods.constFind(SwitchStreamKey(serverId, deviceId));
    if (it == m_periods.cend())
        return {};
    return PeriodsInRange(it.value(), start, end);
}

void CSwitchStreamDetector::RunPass()
{
    QMutexLocker state(&m_stateMutex);
    QMutexLocker handlers(&m_handlerMutex);
    for (ISwitchStreamHandler* handler : std::as_const(m_handlers)) {
        STimePoint point;
        handler->GetPlaybackPosition(point);
        SwitchStreamPeriods coming;
        SwitchStreamPeriods current;
        DetectSwitches(point, coming, current);
        // `current` gets an entry for every key that has at least one stretch, so it is empty only
        // when no key has any.
        if (!coming.isEmpty())
            handler->OnStreamPeriodsAdded(coming);
        if (!current.isEmpty())
            handler->OnStreamPeriodsRemoved(current);
    }
}

void CSwitchStreamDetector::DetectSwitches(const STimePoint& point, SwitchStreamPeriods& coming,
                                           SwitchStreamPeriods& current)
{
    QMutexLocker lock(&m_periodMutex);
    const bool backward = point.backward != 0;
    for (auto it = m_periods.cbegin(); it != m_periods.cend(); ++it) {
        const QList<SFailoverPeriod>& periods = it.value();
        if (periods.isEmpty())
            continue;
        const SwitchStreamKey& key = it.key();
        // The stretch before the period in the direction of play.
        SFailoverPeriod gap{key.first, key.second, 0, 0, periods.first().start};
        if (backward)
            gap = {key.first, key.second, 0, periods.last().end, 0};
        bool decided = false;
        const qsizetype count = periods.size();
        for (qsizetype i = 0; i < count && !decided; ++i) {
            const SFailoverPeriod& period = periods[backward ? count - 1 - i : i];
            if (!backward) {
                // After the default case has set `gap` to the previous stretch, this makes it
                // [previous end, this start]. Example: stretches [10, 20] and [30, 40] give [20,
                // 30] before the second one.
                gap.start = gap.end;
                gap.end = period.start;
            } else {
                gap.start = period.end;
                gap.end = period.end;
            }
            // A null strategy counts as no decision, so every stretch falls to the default case.
            const int decision = m_strategy != nullptr ? m_strategy->Decide(point, period) : kSwitchNone;
            switch (decision) {
            case kSwitchInside:
                current[key] = period;
                decided = true;
                break;
            case kSwitchComing:
                coming[key] = period;
                // The stretch is announced as next, while the gap before it is reported as
                // current.
                current[key] = gap;
                decided = true;
                break;
            case kSwitchLeaving: {
                SFailoverPeriod after = gap;
                // What comes after is open: forward it runs from this stretch's end with end 0,
                // backward from 0 to its start.
                after.start = backward ? 0 : period.end;
                after.end = backward ? period.start : 0;
                coming[key] = after;
                current[key] = period;
                decided = true;
                break;
            }
            default:
                gap = period;
                break;
            }
        }
        // When no stretch decided, `current` gets the last gap, which holds the last stretch
        // scanned if that one fell to the default case.
        if (!decided)
            current[key] = gap;
    }
}
