/*
 * Keeps recording and event logs per device key and day under one mutex, and stamps each day that
 * is read with the clock's UTC time. Every write ends in a trim: above the upper size limit it
 * drops days other than today, least recently accessed first, until the measure is at or below the
 * lower limit. The thread started by the constructor sleeps one second at a time. On every 300th
 * wake it builds refresh queries, grouping devices by their query start and merging starts less
 * than a minute apart, then emits them once the lock is released.
 */
#include "agent/servers/LogDataCache.h"

#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QTime>

#include <algorithm>
#include <sstream>
#include <vector>

#include "agent/core/Progress.h"
#include "agent/core/Time64.h"

namespace {

// Five minutes after midnight UTC, during which the refresh still ends at the previous day.
constexpr qint64 kRefreshDayMarginSeconds = 300;
// The query starts reach back 60 s for recordings and 10 s for events from the current time, in
// time64 ticks.
constexpr time64_t kRecordingLookBack = 60 * kTime64TicksPerSecond;
constexpr time64_t kEventLookBack = 10 * kTime64TicksPerSecond;
// Query starts no more than a minute after a kept group's start are folded into that group.
constexpr time64_t kCloseQueryTicks = 60 * kTime64TicksPerSecond;

std::string TimeText(const QDateTime& time)
{
    // The fields are unpadded, so 7:04:09 prints as "7:4:9".
    return time.toUTC().toString(QStringLiteral("yyyy/M/d h:m:s.z")).toStdString();
}

std::string TimeText(time64_t ticks)
{
    return TimeText(Time64ToQDateTime(ticks));
}

void AddOnce(QList<QPair<qulonglong, qulonglong> >& group, const QPair<qulonglong, qulonglong>& device)
{
    if (!group.contains(device))
        group.append(device);
}

struct SEraseCandidate {
    SIdTriple key;
    QDate day;
    QDateTime latestAccessTime;
};

} // namespace

CLogDataCache::CLogDataCache(std::shared_ptr<ILogCacheClock> clock)
    : m_clock(clock ? std::move(clock) : std::make_shared<CSystemLogCacheClock>())
{
    // The clock is already set in the initializer list, so the thread can use it from its first
    // step.
    start();
}

CLogDataCache::~CLogDataCache()
{
    Stop();
}

void CLogDataCache::SetRecordingLog(const SIdTriple& key, const QList<SRecordingLogEntry>& logs)
{
    if (logs.isEmpty())
        return;
    {
        QMutexLocker lock(&m_mutex);
        DeviceLog& device = m_devices[key];
        // The merge gets the current time, which stamps the touched days as accessed now for the
        // trim.
        device.MergeRecordingLogs(logs, m_clock->CurrentUtc());
        const time64_t first = logs.first().start;
        const time64_t last = logs.last().start;
        xaagent::PrintProgressOf("SetRecordingLog. server id : ", key.Id(0), ", device id : ", key.Id(2),
                                 ", log size : ", logs.size(), ", first log day : ", TimeText(first),
                                 ", last log day : ", TimeText(last), ", nearest first log",
                                 TimeText(device.LastRecordingEnd(first)), ", nearest last log",
                                 TimeText(device.LastRecordingEnd(last)));
    }
    // Called after the lock is released: the trim takes the non-recursive mutex itself through
    // GetCacheSize.
    TrimToSizeLimit();
}

void CLogDataCache::SetEventLog(const SIdTriple& key, const QList<SEventLogEntry>& logs)
{
    if (logs.isEmpty())
        return;
    {
        QMutexLocker lock(&m_mutex);
        m_devices[key].MergeEventLogs(logs, m_clock->CurrentUtc());
    }
    TrimToSizeLimit();
}

template <typename Entry>
QList<Entry> CLogDataCache::ReadDay(const SIdTriple& key, const QDate& day, QList<Entry> SDayLog::*list)
{
    QMutexLocker lock(&m_mutex);
    auto device = m_devices.find(key);
    if (device == m_devices.end())
        return {};
    SDayLog* dayLog = device->FindDay(day);
    if (!dayLog || (dayLog->*list).isEmpty())
        return {};
    // Only a day with entries of the asked kind is stamped; HasDay never stamps.
    dayLog->latestAccessTime = m_clock->CurrentUtc();
    return dayLog->*list;
}

template <typename Entry>
bool CLogDataCache::HasDay(const SIdTriple& key, const QDate& day, QList<Entry> SDayLog::*list)
{
    // Checked before locking; the atomic flag needs no mutex.
    if (!m_enabled)
        return false;
    QMutexLocker lock(&m_mutex);
    auto device = m_devices.constFind(key);
    return device != m_devices.cend() && device->HasLogs(day, list);
}

QList<SRecordingLogEntry> CLogDataCache::ReadRecordingLogs(const SIdTriple& key, const QDate& day)
{
    return ReadDay(key, day, &SDayLog::recordingLogs);
}

QList<SEventLogEntry> CLogDataCache::ReadEventLogs(const SIdTriple& key, const QDate& day)
{
    return ReadDay(key, day, &SDayLog::eventLogs);
}

bool CLogDataCache::HasRecordingLogs(const SIdTriple& key, const QDate& day)
{
    return HasDay(key, day, &SDayLog::recordingLogs);
}

bool CLogDataCache::HasEventLogs(const SIdTriple& key, const QDate& day)
{
    return HasDay(key, day, &SDayLog::eventLogs);
}

void CLogDataCache::SetWhiteList(const QList<QPair<qulonglong, qulonglong> >& devices)
{
    QMutexLocker lock(&m_mutex);
    m_whiteList = devices;
}

void CLogDataCache::Clear()
{
    QMutexLocker lock(&m_mutex);
    m_devices.clear();
    m_whiteList.clear();
}

void CLogDataCache::Stop()
{
    // Set before any wake, so the sleep's stop predicate already sees it. Called on the cache
    // thread itself, it returns at once, because waiting for its own end would never finish.
    m_stop = true;
    if (QThread::currentThread() == this)
        return;
    // Woken again at every step: the thread may not have been asleep yet.
    do
        m_clock->WakeSleepers();
    while (!wait(QDeadlineTimer(100)));
}

uint64_t CLogDataCache::GetCacheSize()
{
    QMutexLocker lock(&m_mutex);
    uint64_t size = 0;
    for (const DeviceLog& device : std::as_const(m_devices)) {
        for (const SDayLog& day : device.Days())
            size += 32 * static_cast<uint64_t>(day.recordingLogs.size()) + 24 * static_cast<uint64_t>(day.eventLogs.size());
    }
    return size;
}

void CLogDataCache::TrimToSizeLimit()
{
    // Taken without the lock held, since GetCacheSize locks the mutex itself.
    uint64_t size = GetCacheSize();
    if (size <= kTrimAboveSize)
        return;

    // Today's logs are the ones being watched; they stay whatever their age.
    std::vector<SEraseCandidate> candidates;
    {
        // Uses the local date, while the day keys are the ones the device logs were stored under.
        const QDate today = m_clock->CurrentLocalDate();
        QMutexLocker lock(&m_mutex);
        for (auto device = m_devices.cbegin(); device != m_devices.cend(); ++device) {
            const auto& days = device->Days();
            for (auto day = days.cbegin(); day != days.cend(); ++day) {
                if (day.key() != today)
                    candidates.push_back({device.key(), day.key(), day->latestAccessTime});
            }
        }
    }
    // Oldest access first; the stable sort keeps the hash order among equal times.
    std::stable_sort(candidates.begin(), candidates.end(), [](const SEraseCandidate& a, const SEraseCandidate& b) {
        return a.latestAccessTime < b.latestAccessTime;
    });

    for (const SEraseCandidate& candidate : candidates) {
        {
            // The lock is taken per day, so readers and writers can run between the erasures.
            QMutexLocker lock(&m_mutex);
            m_devices[candidate.key].RemoveDay(candidate.day);
        }
        xaagent::PrintProgressOf("(UTC) erase log -> date : ", candidate.day.year(), "/", candidate.day.month(), "/",
                                 candidate.day.day(), "(latestAccessTime is ",
                                 candidate.latestAccessTime.isValid() ? "valid)" : "invalid!!!)", " / device id : <",
                                 candidate.key.Id(0), ", ", candidate.key.Id(2), "> / cache size : ", size);
        // The size is measured again after each day is dropped, and the loop ends as soon as it is
        // at or below kTrimToSize.
        size = GetCacheSize();
        if (size <= kTrimToSize)
            return;
    }
}

void CLogDataCache::MergeCloseQueries(QueryGroups& groups)
{
    if (groups.isEmpty())
        return;
    // QMap iterates in ascending start order. The distance is measured from the kept group's
    // start, not from the previous group. Example: starts 0, 30, 70 and 100 s give groups 0
    // (taking 30) and 70 (taking 100), because 70 − 0 > 60.
    auto survivor = groups.begin();
    for (auto group = std::next(survivor); group != groups.end();) {
        if (group.key() - survivor.key() <= kCloseQueryTicks) {
            survivor.value().append(group.value());
            group = groups.erase(group);
        } else {
            survivor = group++;
        }
    }
}

void CLogDataCache::RefreshWhiteList()
{
    const QDateTime now = m_clock->CurrentUtc().toUTC();
    const time64_t nowTicks = QDateTimeToTime64(now);
    const time64_t recordingFrom = nowTicks - kRecordingLookBack;
    const time64_t eventFrom = nowTicks - kEventLookBack;
    // Just after midnight the range ends with the previous day, so that the
    // servers close that day's logs before the new day is asked for.
    QDateTime to = now;
    // Example: at 00:03 UTC, 00:03 minus five minutes falls on the previous date, so the range
    // ends at 23:59:59 of that date.
    if (now.addSecs(-kRefreshDayMarginSeconds).date() < now.date())
        to = QDateTime(now.date().addDays(-1), QTime(23, 59, 59, 0), Qt::UTC);

    QueryGroups recordingGroups;
    QueryGroups eventGroups;
    qsizetype cachedDevices = 0;
    qsizetype whiteListed = 0;
    {
        QMutexLocker lock(&m_mutex);
        for (auto device = m_devices.cbegin(); device != m_devices.cend(); ++device) {
            const QPair<qulonglong, qulonglong> pair(device.key().Id(0), device.key().Id(2));
            const time64_t recordingStart = device->LastRecordingEnd(recordingFrom);
            // A cached device is refreshed only when the day of its start holds logs of that kind.
            if (device->HasLogs(UtcDayOf(recordingStart), &SDayLog::recordingLogs))
                AddOnce(recordingGroups[recordingStart], pair);
            const time64_t eventStart = device->LastEventTime(eventFrom);
            if (device->HasLogs(UtcDayOf(eventStart), &SDayLog::eventLogs))
                AddOnce(eventGroups[eventStart], pair);
        }
        for (const auto& pair : std::as_const(m_whiteList)) {
            // operator[] adds an empty entry for a white-listed device that is not cached yet, and
            // that entry counts in cachedDevices.
            const DeviceLog& device = m_devices[SIdTriple(pair.first, pair.first, pair.second)];
            AddOnce(recordingGroups[device.LastRecordingEnd(recordingFrom)], pair);
            AddOnce(eventGroups[device.LastEventTime(eventFrom)], pair);
        }
        cachedDevices = m_devices.size();
        whiteListed = m_whiteList.size();
    }
    MergeCloseQueries(recordingGroups);
    MergeCloseQueries(eventGroups);

    for (auto group = recordingGroups.cbegin(); group != recordingGroups.cend(); ++group) {
        std::ostringstream text;
        text << "(UTC) GetLogs " << TimeText(group.key()) << " ~ " << TimeText(to) << " / [cache " << cachedDevices
             << " | white list " << whiteListed << "] / device list : \n";
        int position = 0;
        for (const auto& device : group.value())
            text << "\t" << ++position << " <" << device.first << ", " << device.second << ">\n";
        xaagent::PrintProgress(text.str());
        emit GetRecordingLogs(group.value(), Time64ToQDateTime(group.key()), to);
    }
    for (auto group = eventGroups.cbegin(); group != eventGroups.cend(); ++group)
        emit GetEventLogs(group.value(), Time64ToQDateTime(group.key()), to);
}

void CLogDataCache::run()
{
    int sleeps = 0;
    while (!m_stop) {
        m_clock->SleepOneSecond(m_stop);
        if (m_stop)
            break;
        // Stop is checked right after each sleep, so the thread ends within that second. With
        // auto-refresh off the counter still resets every 300 wakes.
        if (++sleeps < kRefreshEverySeconds)
            continue;
        sleeps = 0;
        if (m_autoRefresh)
            RefreshWhiteList();
    }
}
