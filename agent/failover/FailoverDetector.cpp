/*
 * Keeps a list of failover periods for each recording server and turns them into decisions for
 * each handler on the detector thread. SetFailoverServers replaces a server's list from the
 * management log. ParseFailoverLog opens or closes the last period from live start and stop
 * events. AddFailoverPeriod merges each device-day of recording logs once until Resume. Each pass
 * holds the state and handler mutexes, asks every handler for its time point and lets
 * DetectChanges ask the strategy under the period mutex.
 */
#include "agent/failover/FailoverDetector.h"

#include <QMutexLocker>

#include <algorithm>
#include <sstream>
#include <string>

#include "agent/core/Progress.h"
#include "agent/core/Time64.h"

namespace {

// "<year> / <month> / <day> <hour> : <minute> : <second>" in UTC.
std::string FailoverTimeText(time64_t time)
{
    const STime64Fields f = SplitTime64(time);
    std::ostringstream text;
    text << f.year << " / " << f.month << " / " << f.day << " " << f.hour << " : " << f.minute << " : " << f.second;
    return text.str();
}

// Every prefix passed here already ends in "server id : ", so the id follows it directly.
void PrintFailoverEvent(const char* prefix, quint64 serverId, quint64 failoverServerId, time64_t time)
{
    xaagent::PrintProgressOf(prefix, serverId, " targetserver id : ", failoverServerId, " / ", FailoverTimeText(time));
}

} // namespace

// The thread starts only here, once every member of this class is built, because a pass reads
// m_handlers, m_periods and m_strategy.
CFailoverDetector::CFailoverDetector(std::unique_ptr<IDetectorPacer> pacer) : CDetectorThread(std::move(pacer), "failover detector")
{
    StartPasses();
}

CFailoverDetector::~CFailoverDetector()
{
    StopPasses();
}

bool CFailoverDetector::AddHandler(IFailoverHandler* handler)
{
    return AddTo(m_handlers, handler);
}

bool CFailoverDetector::RemoveHandler(IFailoverHandler* handler)
{
    return RemoveFrom(m_handlers, handler);
}

void CFailoverDetector::Suspend()
{
    // Taking the state mutex waits for a running pass to end, so once Suspend returns no handler
    // is called until Resume.
    QMutexLocker lock(&m_stateMutex);
    m_suspended = true;
}

void CFailoverDetector::Resume()
{
    {
        // The period mutex is released before the state mutex is taken. This keeps the lock order,
        // because a pass takes the period mutex while it holds the state mutex.
        QMutexLocker lock(&m_periodMutex);
        m_mergedDays.clear();
    }
    QMutexLocker lock(&m_stateMutex);
    m_suspended = false;
}

void CFailoverDetector::RunPass()
{
    QMutexLocker state(&m_stateMutex);
    if (m_suspended)
        return;
    QMutexLocker handlers(&m_handlerMutex);
    for (IFailoverHandler* handler : std::as_const(m_handlers)) {
        // A fresh point for each handler holds position 0, speed 1.0 and forward; the bool the
        // handler returns is ignored.
        STimePoint point;
        handler->GetTimePoint(point);
        QMap<quint64, quint64> preconnect;
        QMap<quint64, quint64> servingNow;
        DetectChanges(point, preconnect, servingNow);
        if (!preconnect.isEmpty())
            handler->OnFailoverPeriods(preconnect);
        // This call is made even with an empty map, so a handler learns when no failover server
        // serves any more.
        handler->OnFailoverSwitch(servingNow);
    }
}

void CFailoverDetector::DetectChanges(const STimePoint& point, QMap<quint64, quint64>& preconnect,
                                      QMap<quint64, quint64>& servingNow)
{
    QMutexLocker lock(&m_periodMutex);
    // For each recording server, periods are scanned in the direction of play (from the last when
    // backward). The first period with a decision other than none settles that server, and later
    // periods are not looked at.
    for (auto it = m_periods.cbegin(); it != m_periods.cend(); ++it) {
        const quint64 recordingServerId = it.key();
        const QList<SFailoverPeriod>& periods = it.value();
        const qsizetype count = periods.size();
        for (qsizetype i = 0; i < count; ++i) {
            const SFailoverPeriod& period = periods[point.backward != 0 ? count - 1 - i : i];
            const int decision = m_strategy != nullptr ? m_strategy->Decide(point, period) : kSwitchNone;
            if (decision == kSwitchNone)
                continue;
            // Example: Leaving for failover server 5 of recording server 2 sets both servingNow[5]
            // and preconnect[5] to 2. Because keys are failover server ids, a failover server
            // serving two recording servers ends up mapped to the larger id, the last one in QMap
            // order.
            if (decision == kSwitchInside || decision == kSwitchLeaving)
                servingNow[period.serverId] = recordingServerId;
            if (decision == kSwitchComing || decision == kSwitchLeaving)
                preconnect[period.serverId] = recordingServerId;
            break;
        }
    }
}

void CFailoverDetector::SetFailoverServers(const FailoverLogItems& failoverLogList)
{
    QMutexLocker lock(&m_periodMutex);
    for (const XavoVorunManagementService::FailoverLogItem& item : failoverLogList) {
        // operator[] creates an empty list for a new server and clears an existing one; servers
        // absent from the log keep their periods.
        QList<SFailoverPeriod>& periods = m_periods[item.serverId];
        periods.clear();
        for (const XavoVorunManagementService::FailoverLogPeriodItem& logPeriod : item.log.item) {
            // A period without a start cannot be placed.
            if (logPeriod.startTime == 0 && logPeriod.endTime != 0)
                continue;
            // A period with start and end both 0 is still kept, as an open period from 0.
            periods.append({logPeriod.failoverServerId, 0, 0, logPeriod.startTime, logPeriod.endTime});
            xaagent::PrintProgressOf("(UTC) server id : ", item.serverId, " targetserver id : ", logPeriod.failoverServerId,
                                     " / ", FailoverTimeText(logPeriod.startTime), " ~ ",
                                     FailoverTimeText(logPeriod.endTime));
        }
    }
}

bool CFailoverDetector::ParseFailoverLog(quint64 serverId, quint64 failoverServerId, int eventCode, time64_t time)
{
    // Other event codes are not failover events and count as fitting.
    if (eventCode != kFailoverStartCode && eventCode != kFailoverStopCode)
        return true;
    QMutexLocker lock(&m_periodMutex);
    QList<SFailoverPeriod>& periods = m_periods[serverId];
    // Only the last period is checked for being open (end 0).
    const bool lastOpen = !periods.isEmpty() && periods.last().end == 0;
    if (eventCode == kFailoverStartCode) {
        if (lastOpen) {
            PrintFailoverEvent("(UTC) XAVO_EVENT_FAILOVER_SERVER_START (Get multiple failover start) server id : ",
                               serverId, failoverServerId, time);
            return false;
        }
        PrintFailoverEvent("(UTC) XAVO_EVENT_FAILOVER_SERVER_START server id : ", serverId, failoverServerId, time);
        // The matching stop event fills in the end later.
        periods.append({failoverServerId, 0, 0, time, 0});
        return true;
    }
    if (!lastOpen) {
        PrintFailoverEvent("(UTC) XAVO_EVENT_FAILOVER_SERVER_STOP (Without failover start) server id : ", serverId,
                           failoverServerId, time);
        return false;
    }
    // A stop must name the same failover server as the open start; otherwise the open period stays
    // as it is.
    if (periods.last().serverId != failoverServerId) {
        PrintFailoverEvent(
            "(UTC) XAVO_EVENT_FAILOVER_SERVER_STOP (The start log has different failover server id) server id : ",
            serverId, failoverServerId, time);
        return false;
    }
    PrintFailoverEvent("(UTC) XAVO_EVENT_FAILOVER_SERVER_STOP server id : ", serverId, failoverServerId, time);
    periods.last().end = time;
    return true;
}

void CFailoverDetector::AddFailoverPeriod(quint64 serverId, quint64 deviceId, const QDate& day,
                                          const QList<SRecordingLogEntry>& logs)
{
    QMutexLocker lock(&m_periodMutex);
    // operator[] creates the day's set on first use. The pair marks the device-day as merged even
    // when `logs` is empty.
    QSet<QPair<quint64, quint64>>& merged = m_mergedDays[day];
    const QPair<quint64, quint64> device(serverId, deviceId);
    if (merged.contains(device))
        return;
    merged.insert(device);
    MergePeriods(serverId, logs, m_periods[serverId]);
}

void CFailoverDetector::MergePeriods(quint64 serverId, const QList<SRecordingLogEntry>& logs,
                                     QList<SFailoverPeriod>& periods)
{
    for (const SRecordingLogEntry& entry : logs) {
        // What the server recorded itself is no failover period.
        if (entry.serverId == serverId)
            continue;
        const time64_t s = entry.start;
        const time64_t e = entry.start + entry.length;
        bool placed = false;
        // An entry goes before the first period that starts after it ends. Otherwise it widens the
        // first period of the same failover server that ends no more than kMergeTolerance before
        // it starts, whichever comes first. Example: period of server 5 [0, 100,000,000] and an
        // entry of server 5 at 110,000,000 with length 10,000,000 give 100,000,000 >= 98,000,000,
        // so the period becomes [0, 120,000,000].
        for (qsizetype i = 0; i < periods.size() && !placed; ++i) {
            SFailoverPeriod& period = periods[i];
            if (e < period.start) {
                periods.insert(i, {entry.serverId, 0, 0, s, e});
                placed = true;
            } else if (period.serverId == entry.serverId && period.end >= s - kMergeTolerance) {
                period.start = std::min(period.start, s);
                period.end = std::max(period.end, e);
                placed = true;
            }
        }
        // An entry that matched no period and ended at or after every period's start goes to the
        // end.
        if (!placed)
            periods.append({entry.serverId, 0, 0, s, e});
    }
    // Widening can make a period reach its neighbour; join those that overlap
    // or touch.
    qsizetype i = 0;
    // Example: [0, 50] and [40, 90] of one failover server become [0, 90]. The index stays put, so
    // the joined period is tested against the next one too.
    while (i + 1 < periods.size()) {
        SFailoverPeriod& previous = periods[i];
        const SFailoverPeriod& next = periods[i + 1];
        if (previous.serverId == next.serverId && previous.end >= next.start && next.end >= previous.start) {
            previous.start = std::min(previous.start, next.start);
            previous.end = std::max(previous.end, next.end);
            periods.removeAt(i + 1);
        } else {
            ++i;
        }
    }
}

std::vector<SFailoverPeriod> CFailoverDetector::GetFailoverPeriods(quint64 serverId, time64_t start, time64_t end)
{
    // A reversed range returns nothing without locking; start and end both 0 return the server's
    // whole list.
    if (start > end)
        return {};
    QMutexLocker lock(&m_periodMutex);
    const auto it = m_periods.constFind(serverId);
    if (it == m_periods.cend())
        return {};
    return PeriodsInRange(it.value(), start, end);
}
