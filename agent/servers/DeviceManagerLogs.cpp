// CDeviceManager: log queries, recording dates, the event-query split and
// the relay slots of the recording-server agents.
//
// A log request is split by the failover resolver into the stretches each
// server served; every stretch the cache cannot answer is asked of its
// serving server and entered in the collect map of its kind (recording
// logs 1, event logs 2) under the day of its start. The request completes
// towards the observers once every stretch of it has reported finished.
#include "agent/servers/DeviceManager.h"

#include <QMutexLocker>

#include <algorithm>
#include <map>
#include <set>
#include <type_traits>

#include "agent/api/IPlaybackController.h"
#include "agent/core/Progress.h"
#include "agent/core/Time64.h"
#include "agent/devices/CameraAgent.h"
#include "agent/devices/DIOAgent.h"
#include "agent/devices/DeviceUnitAgent.h"
#include "agent/devices/PTZAgent.h"
#include "agent/servers/RecordingServerAgent.h"

// Lets one RequestLogs body serve both kinds. The pointer-to-member picks which collect map
// (m_recordingCollect or m_eventCollect) the stretches are entered in, and logType is what the
// finished notices carry.
struct CDeviceManager::SLogRequestKind {
    qint32 logType = 0;
    CollectMap CDeviceManager::*collect = nullptr;
};

namespace {

// Log kind of the device manager's queries to the server agents.
constexpr int kManagerLogKind = 3;
// OnGetLogFinished drops any notice whose type is neither this nor kEventLogType.
constexpr qint32 kRecordingLogType = 1;
constexpr qint32 kEventLogType = ILogListener::kEventLogType;
// Pieces of a local source this long or shorter are not shown.
constexpr int64_t kShortestLocalPiece = 50'000'000; // 5 s in ticks

// The day is taken in UTC and keys the collect maps. So a stretch is filed under the UTC day its
// start falls on, whatever day it ends on.
QDate DayOf(time64_t ticks)
{
    return Time64ToQDateTime(ticks).toUTC().date();
}

// Tick of midnight UTC on the day. DayStart(day) to DayStart(day.addDays(1)) is the span a
// finished notice reports.
time64_t DayStart(const QDate& day)
{
    return QDateTimeToTime64(QDateTime(day, QTime(0, 0), Qt::UTC));
}

// Keeps every other field of the entry. For example, start 10 and end 30 give a piece with length
// 20.
SRecordingLogEntry Piece(const SRecordingLogEntry& from, time64_t start, time64_t end)
{
    SRecordingLogEntry piece = from;
    piece.start = start;
    piece.length = end - start;
    return piece;
}

} // namespace

// Sorts the periods of this server ("own") and of the other servers by start, keeping ties in
// their order, then sweeps both lists at once. Where they overlap, the other server's period is
// kept whole and the own period is cut around it. For example, with own 0–100 s and other 40–60 s,
// the result is 0–40 (own), 40–60 (other), 60–100 (own). Any piece of 5 s or less is left out.
QList<SRecordingLogEntry> MergeLocalRecordingPeriods(quint64 ownServerId, const QList<SRecordingLogEntry>& periods)
{
    QList<SRecordingLogEntry> own;
    QList<SRecordingLogEntry> other;
    for (const SRecordingLogEntry& period : periods)
        (period.serverId == ownServerId ? own : other).append(period);
    const auto byStart = [](const SRecordingLogEntry& a, const SRecordingLogEntry& b) { return a.start < b.start; };
    std::stable_sort(own.begin(), own.end(), byStart);
    std::stable_sort(other.begin(), other.end(), byStart);

    QList<SRecordingLogEntry> merged;
    const auto emitPiece = [&merged](const SRecordingLogEntry& piece) {
        // Strictly longer than the limit, so a piece of exactly 5 s is dropped.
        if (piece.length > kShortestLocalPiece)
            merged.append(piece);
    };
    qsizetype i = 0;
    qsizetype j = 0;
    // A working copy that overlaps may trim. When own is empty this default is never emitted,
    // because every emit of current is guarded by i < own.size().
    SRecordingLogEntry current = own.isEmpty() ? SRecordingLogEntry{} : own.front();
    while (i < own.size() && j < other.size()) {
        const SRecordingLogEntry& failover = other[j];
        // The own period ends before the other one starts, so it is final.
        if (current.End() <= failover.start) {
            emitPiece(current);
            if (++i < own.size())
                current = own[i];
        } else if (failover.End() <= current.start) {
            // The other period ends before the own one starts, so it is emitted untouched and the
            // own period is compared with the next one.
            emitPiece(failover);
            ++j;
        } else {
            // The other server's period wins where they overlap.
            if (current.start < failover.start)
                emitPiece(Piece(current, current.start, failover.start));
            // The own period runs past the other one. Its tail becomes current, to be checked
            // against the next other period. Otherwise the rest of the own period is covered and
            // it is dropped, while the other period stays for the next own one.
            if (current.End() > failover.End()) {
                current = Piece(current, failover.End(), current.End());
            } else if (++i < own.size()) {
                current = own[i];
            }
        }
    }
    // Other periods left after the own list runs out are emitted unchanged.
    for (; j < other.size(); ++j)
        emitPiece(other[j]);
    // The current own period, possibly trimmed, and every own period after it are emitted.
    if (i < own.size()) {
        emitPiece(current);
        for (++i; i < own.size(); ++i)
            emitPiece(own[i]);
    }
    return merged;
}

// Two calls of the local view: the first tells how many periods the day
// has, the second fills a buffer of that many.
QList<SRecordingLogEntry> CDeviceManager::ReadLocalRecordingPeriods(quint64 deviceId, const QDate& day)
{
    // The controller is read under m_tableLock but called with the lock released.
    ILocalPlaybackController* controller = nullptr;
    {
        QMutexLocker locker(&m_tableLock);
        controller = m_localPlaybackController;
    }
    if (!controller)
        return {};
    SLocalSourceInfo source;
    source.deviceId = deviceId;
    SLocalPeriodList out;
    controller->SetLocalSource(source, day.year(), day.month(), day.day(), &out);
    // A count below 1 from the sizing call means there is nothing to read.
    if (out.count < 1)
        return {};
    // The buffer lives until the periods are copied out, since out.periods points into it.
    std::vector<SLocalRecordPeriod> buffer(static_cast<size_t>(out.count));
    out.periods = buffer.data();
    controller->SetLocalSource(source, day.year(), day.month(), day.day(), &out);
    // The view writes how many it filled, never more than the buffer holds.
    const auto filled = std::min(buffer.size(), static_cast<size_t>(std::max(out.count, 0)));
    // Each local period becomes a log entry with the last two fields zero.
    QList<SRecordingLogEntry> periods;
    for (size_t i = 0; i < filled; ++i)
        periods.append({buffer[i].serverId, static_cast<time64_t>(buffer[i].start),
                        static_cast<int64_t>(buffer[i].length), 0, 0});
    return periods;
}

// The resolver and its context are copied under the lock and called outside it. With no resolver
// the result is empty, so every caller that loops over the stretches does nothing.
std::vector<SFailoverSegment> CDeviceManager::Resolve(quint64 serverId, quint64 deviceId, quint64 start, quint64 end)
{
    std::vector<SFailoverSegment> pieces;
    FailoverResolver resolver = nullptr;
    void* context = nullptr;
    {
        QMutexLocker locker(&m_tableLock);
        resolver = m_failoverResolver;
        context = m_failoverResolverContext;
    }
    if (resolver)
        resolver(pieces, serverId, deviceId, start, end, context);
    return pieces;
}

// Observers are called under the read lock, so adding or removing an observer waits until the
// notice is done.
void CDeviceManager::TellLogFinished(quint64 serverId, qint32 logType, time64_t start, time64_t end)
{
    QReadLocker locker(&m_observerLock);
    for (ILogListener* observer : m_observers)
        observer->OnGetLogFinished(serverId, logType, start, end);
}

// Empty device lists and invalid times are dropped with no finished notice. With a local playback
// controller set, the local path answers instead of the servers.
void CDeviceManager::GetRecordingLogs(const DeviceKeyList& devices, const QDateTime& from, const QDateTime& to)
{
    if (devices.isEmpty() || !from.isValid() || !to.isValid())
        return;
    bool local = false;
    {
        QMutexLocker locker(&m_tableLock);
        local = m_localPlaybackController != nullptr;
    }
    if (local) {
        GetLocalRecordingLogs(devices, from, to);
        return;
    }
    RequestLogs(SLogRequestKind{kRecordingLogType, &CDeviceManager::m_recordingCollect}, devices, from, to);
}

// With a local controller set nothing is asked. The local path in GetLocalRecordingLogs sends
// cached event logs itself.
void CDeviceManager::GetEventLogs(const DeviceKeyList& devices, const QDateTime& from, const QDateTime& to)
{
    if (devices.isEmpty() || !from.isValid() || !to.isValid())
        return;
    {
        QMutexLocker locker(&m_tableLock);
        if (m_localPlaybackController)
            return;
    }
    RequestLogs(SLogRequestKind{kEventLogType, &CDeviceManager::m_eventCollect}, devices, from, to);
}

// For each requesting server, the method first sends what the cache already holds. It then enters
// every stretch the cache cannot answer in the collect map, asks the serving servers, and finally
// completes any request whose stretches were all finished at once.
void CDeviceManager::RequestLogs(const SLogRequestKind& kind, const DeviceKeyList& devices, const QDateTime& from,
                                 const QDateTime& to)
{
    const bool recording = kind.logType == kRecordingLogType;
    const time64_t start = QDateTimeToTime64(from);
    const time64_t end = QDateTimeToTime64(to);
    // Cache lookups use the day of the request's start only, even for a request that crosses
    // midnight UTC.
    const QDate day = DayOf(start);

    // Devices per server; recording logs leave out inputs, relays and units.
    std::map<quint64, QList<SDeviceIDItem>> groups;
    bool xaxp = false;
    {
        QMutexLocker locker(&m_tableLock);
        // Read here under the lock so it can be used later without taking the lock again.
        xaxp = m_managementKind == kManagementXaxp;
        for (const QPair<qulonglong, qulonglong>& device : devices) {
            CDeviceAgent* agent = m_devices.value(Key(device.first, device.second));
            // A device with no agent in m_devices is kept, because a cast of null is null.
            if (recording && (dynamic_cast<CDIOAgent*>(agent) || dynamic_cast<CDeviceUnitAgent*>(agent)))
                continue;
            groups[device.first].append(SDeviceIDItem{device.first, device.second});
        }
    }

    struct SQuery {
        SFailoverSegment piece;
        QList<SDeviceIDItem> devices;
        CServerAgent* agent = nullptr; // null: serving server unknown
    };
    for (const auto& [serverId, group] : groups) {
        const std::vector<SFailoverSegment> pieces =
            Resolve(serverId, 0, static_cast<quint64>(start), static_cast<quint64>(end));

        // What the cache holds of the day, merged over the serving servers.
        for (const SDeviceIDItem& device : group) {
            // A serving server that serves several stretches is read from the cache only once per
            // device.
            std::set<quint64> seen;
            QList<SRecordingLogEntry> recordingLogs;
            QList<SEventLogEntry> eventLogs;
            for (const SFailoverSegment& piece : pieces) {
                if (!seen.insert(piece.servingServerId).second)
                    continue;
                const SIdTriple key(piece.servingServerId, serverId, device.deviceId);
                if (recording && m_logCache.HasRecordingLogs(key, day))
                    recordingLogs.append(m_logCache.ReadRecordingLogs(key, day));
                else if (!recording && m_logCache.HasEventLogs(key, day))
                    eventLogs.append(m_logCache.ReadEventLogs(key, day));
            }
            // Cached logs go to the observers right away, before any server is asked.
            QReadLocker locker(&m_observerLock);
            for (ILogListener* observer : m_observers) {
                if (!recordingLogs.isEmpty())
                    observer->OnRecordingLogsReceived(serverId, device.deviceId, day, recordingLogs);
                if (!eventLogs.isEmpty())
                    observer->OnEventLogsReceived(serverId, device.deviceId, day, eventLogs);
            }
        }

        std::vector<SQuery> queries;
        for (const SFailoverSegment& piece : pieces) {
            QList<SDeviceIDItem> left;
            for (const SDeviceIDItem& device : group) {
                const SIdTriple key(piece.servingServerId, serverId, device.deviceId);
                if (!(recording ? m_logCache.HasRecordingLogs(key, day) : m_logCache.HasEventLogs(key, day)))
                    left.append(device);
            }
            // Every device of this stretch is cached, so the stretch is reported finished at once
            // with the whole request range. Several fully cached stretches give several notices.
            if (left.isEmpty()) {
                TellLogFinished(serverId, kind.logType, start, end);
                continue;
            }
            QMutexLocker locker(&m_tableLock);
            // For recording logs the agent must be a CRecordingServerAgent. Any other agent
            // becomes null and its stretch counts as finished.
            auto* agent = recording ? dynamic_cast<CRecordingServerAgent*>(GetServerAgent(piece.servingServerId))
                                    : dynamic_cast<CServerAgent*>(GetServerAgent(piece.servingServerId));
            // For XAXP, each camera's server id is replaced by its channel. Only this stretch's
            // copy of the devices is changed.
            if (agent && recording && xaxp) {
                for (SDeviceIDItem& device : left) {
                    if (CCameraAgent* camera = m_cameras.value(Key(device.serverId, device.deviceId)))
                        device.serverId = static_cast<uint64_t>(camera->GetChannel());
                }
            }
            queries.push_back({piece, left, agent});
        }

        // Every stretch is entered before any is asked, so that no answer
        // finds its request incomplete. A stretch whose serving server is
        // unknown is asked of nobody and counts as finished at once.
        {
            // Stretches are keyed by the day of their own start and then by the requesting server
            // id. A later request for the same server and day appends to the same list.
            QMutexLocker locker(&m_collectLock);
            for (const SQuery& query : queries)
                (this->*kind.collect)[DayOf(static_cast<time64_t>(query.piece.start))][serverId].push_back(
                    {query.piece, query.agent == nullptr});
        }
        // Queries are sent with m_collectLock released, so OnGetLogFinished, which takes that
        // lock, is not blocked by it.
        for (const SQuery& query : queries) {
            if (!query.agent)
                continue;
            const auto pieceStart = static_cast<time64_t>(query.piece.start);
            const auto pieceEnd = static_cast<time64_t>(query.piece.end);
            // The static cast holds because, for recording logs, the agent came from a
            // dynamic_cast to CRecordingServerAgent.
            if (recording)
                static_cast<CRecordingServerAgent*>(query.agent)
                    ->QueryRecordingLogs(query.devices, pieceStart, pieceEnd, kManagerLogKind);
            else
                query.agent->QueryEventLogs(query.devices, pieceStart, pieceEnd, kManagerLogKind);
        }
        // Only stretches without an agent are checked here. If one belongs to a request whose
        // stretches are now all done, that request is removed and reported finished. Requests with
        // asked stretches complete in OnGetLogFinished.
        std::vector<QDate> completed;
        {
            QMutexLocker locker(&m_collectLock);
            CollectMap& collect = this->*kind.collect;
            for (const SQuery& query : queries) {
                if (query.agent)
                    continue;
                const QDate pieceDay = DayOf(static_cast<time64_t>(query.piece.start));
                const auto dayEntry = collect.find(pieceDay);
                if (dayEntry == collect.end())
                    continue;
                const auto request = dayEntry->second.find(serverId);
                if (request == dayEntry->second.end() ||
                    !std::all_of(request->second.begin(), request->second.end(),
                                 [](const SCollectedPiece& piece) { return piece.done; }))
                    continue;
                // The day entry is dropped once no request is left under it, so a later notice for
                // that day finds nothing.
                dayEntry->second.erase(request);
                if (dayEntry->second.empty())
                    collect.erase(dayEntry);
                completed.push_back(pieceDay);
            }
        }
        // The notice covers the whole UTC day, not the requested range.
        for (const QDate& doneDay : completed)
            TellLogFinished(serverId, kind.logType, DayStart(doneDay), DayStart(doneDay.addDays(1)));
    }
}

// Cache keys use the device's server both as serving and as requesting server. A cache hit sends
// the cached recording and event logs. A miss sends merged local periods, to the callback first
// and then to the observers. Finished notices for both log types follow for each server once all
// devices are done.
void CDeviceManager::GetLocalRecordingLogs(const DeviceKeyList& devices, const QDateTime& from, const QDateTime& to)
{
    const time64_t start = QDateTimeToTime64(from);
    const time64_t end = QDateTimeToTime64(to);
    const QDate day = DayOf(start);
    LocalRecordingLogCallback callback = nullptr;
    void* context = nullptr;
    {
        QMutexLocker locker(&m_tableLock);
        callback = m_localRecordingLogCallback;
        context = m_logQueryContext;
    }
    std::vector<quint64> servers;
    // Servers are kept once each, in first-seen order, for the finished notices.
    for (const QPair<qulonglong, qulonglong>& device : devices) {
        const quint64 serverId = device.first;
        const quint64 deviceId = device.second;
        if (std::find(servers.begin(), servers.end(), serverId) == servers.end())
            servers.push_back(serverId);
        const SIdTriple key(serverId, serverId, deviceId);
        // Only recording logs decide a cache hit. The event logs of the key are read and sent
        // regardless.
        if (m_logCache.HasRecordingLogs(key, day)) {
            const QList<SRecordingLogEntry> recordingLogs = m_logCache.ReadRecordingLogs(key, day);
            const QList<SEventLogEntry> eventLogs = m_logCache.ReadEventLogs(key, day);
            QReadLocker locker(&m_observerLock);
            for (ILogListener* observer : m_observers) {
                observer->OnRecordingLogsReceived(serverId, deviceId, day, recordingLogs);
                observer->OnEventLogsReceived(serverId, deviceId, day, eventLogs);
            }
            continue;
        }
        const QList<SRecordingLogEntry> merged =
            MergeLocalRecordingPeriods(serverId, ReadLocalRecordingPeriods(deviceId, day));
        if (callback)
            callback(serverId, deviceId, day, merged, context);
        QReadLocker locker(&m_observerLock);
        for (ILogListener* observer : m_observers)
            observer->OnRecordingLogsReceived(serverId, deviceId, day, merged);
    }
    for (const quint64 serverId : servers) {
        TellLogFinished(serverId, kRecordingLogType, start, end);
        TellLogFinished(serverId, kEventLogType, start, end);
    }
}

// With the cache off, the answer goes straight to the observers. Otherwise it is stored under its
// serving server, and the observers get the day's logs from every serving server the resolver
// names, merged from the cache.
template <typename Entry>
void CDeviceManager::ReceiveLogs(quint64 serverId, quint64 deviceId, const QDate& day,
                                 const QList<Entry>& logs)
{
    const auto tell = [&](const QList<Entry>& list) {
        QReadLocker locker(&m_observerLock);
        for (ILogListener* observer : m_observers) {
            if constexpr (std::is_same_v<Entry, SRecordingLogEntry>)
                observer->OnRecordingLogsReceived(serverId, deviceId, day, list);
            else
                observer->OnEventLogsReceived(serverId, deviceId, day, list);
        }
    };
    if (!m_logCache.IsEnabled()) {
        tell(logs);
        return;
    }
    constexpr bool recording = std::is_same_v<Entry, SRecordingLogEntry>;
    if (!logs.isEmpty()) {
        // The serving server is read from the first entry: serverId for recording logs, id for
        // event logs.
        quint64 servingServerId = 0;
        if constexpr (recording)
            servingServerId = logs.front().serverId;
        else
            servingServerId = logs.front().id;
        // An empty answer stores nothing, but the merged cache contents are still sent.
        const SIdTriple key(servingServerId, serverId, deviceId);
        if constexpr (recording)
            m_logCache.SetRecordingLog(key, logs);
        else
            m_logCache.SetEventLog(key, logs);
    }
    // Each serving server is merged once. For example, stretches served by A, B, A give the keys A
    // and B.
    std::vector<SIdTriple> keys;
    for (const SFailoverSegment& piece : Resolve(serverId, deviceId, static_cast<quint64>(DayStart(day)),
                                                 static_cast<quint64>(DayStart(day.addDays(1))))) {
        const SIdTriple key(piece.servingServerId, serverId, deviceId);
        if (std::find(keys.begin(), keys.end(), key) == keys.end())
            keys.push_back(key);
    }
    QList<Entry> merged;
    for (const SIdTriple& key : keys) {
        if constexpr (recording)
            merged.append(m_logCache.ReadRecordingLogs(key, day));
        else
            merged.append(m_logCache.ReadEventLogs(key, day));
    }
    tell(merged);
}

void CDeviceManager::OnRecordingLogsReceived(quint64 serverId, quint64 deviceId, const QDate& date,
                                             const QList<SRecordingLogEntry>& logs)
{
    ReceiveLogs(serverId, deviceId, date, logs);
}

void CDeviceManager::OnEventLogsReceived(quint64 serverId, quint64 deviceId, const QDate& date,
                                         const QList<SEventLogEntry>& logs)
{
    ReceiveLogs(serverId, deviceId, date, logs);
}

// Marks the first open stretch that matches the serving server and the exact start and end ticks.
// When every stretch of its request is done, the request is removed and the requesting server is
// told the whole day is finished.
void CDeviceManager::OnGetLogFinished(quint64 serverId, qint32 logType, time64_t start, time64_t end)
{
    if (logType != kRecordingLogType && logType != kEventLogType)
        return;
    const QDate day = DayOf(start);
    quint64 completedRequest = 0;
    bool completed = false;
    {
        QMutexLocker locker(&m_collectLock);
        // The type picks the map, mirroring the pointer-to-member RequestLogs used.
        CollectMap& collect = logType == kRecordingLogType ? m_recordingCollect : m_eventCollect;
        const auto dayEntry = collect.find(day);
        if (dayEntry == collect.end()) {
            xaagent::PrintProgressOf("Get log finished with no corresponding data in collect map. ", "server id : ",
                                     serverId, ", log type : ", logType, ", ", start, "~", end);
            return;
        }
        auto& requests = dayEntry->second;
        for (auto request = requests.begin(); request != requests.end(); ++request) {
            auto& pieces = request->second;
            const auto piece = std::find_if(pieces.begin(), pieces.end(), [&](const SCollectedPiece& candidate) {
                return !candidate.done && candidate.piece.servingServerId == serverId &&
                       static_cast<time64_t>(candidate.piece.start) == start &&
                       static_cast<time64_t>(candidate.piece.end) == end;
            });
            // A stretch matches only on exact tick equality with the bounds that were sent in the
            // query.
            if (piece == pieces.end())
                continue;
            piece->done = true;
            if (std::all_of(pieces.begin(), pieces.end(), [](const SCollectedPiece& p) { return p.done; })) {
                completedRequest = request->first;
                completed = true;
                requests.erase(request);
                if (requests.empty())
                    collect.erase(dayEntry);
            }
            // One notice closes one stretch at most, even if another request holds an identical
            // open stretch.
            break;
        }
    }
    // The notice is sent after m_collectLock is released.
    if (completed)
        TellLogFinished(completedRequest, logType, DayStart(day), DayStart(day.addDays(1)));
}

// Asks for the month from the start date's midnight UTC to the same day one month on. For each
// device, every distinct serving server is asked once.
void CDeviceManager::RequestRecordingDates(const QList<SDeviceIDItem>& devices, const QDate& startDate, int value)
{
    if (!startDate.isValid())
        return;
    const auto from = static_cast<quint64>(DayStart(startDate));
    const auto to = static_cast<quint64>(DayStart(startDate.addMonths(1)));
    for (const SDeviceIDItem& device : devices) {
        std::set<quint64> asked;
        for (const SFailoverSegment& piece : Resolve(device.serverId, device.deviceId, from, to)) {
            if (!asked.insert(piece.servingServerId).second)
                continue;
            CRecordingServerAgent* agent = nullptr;
            {
                QMutexLocker locker(&m_tableLock);
                // The agent is looked up under the lock and called after it is released.
                agent = m_recordingServers.value(piece.servingServerId);
            }
            if (agent)
                agent->GetRecordingDates(device.serverId, device.deviceId, startDate, value);
        }
    }
}

void CDeviceManager::MapRequestToRecordingServers(const SEventQueryParameter& request,
                                                  QMap<IServerAgent*, SEventQueryParameter>& perServer)
{
    // A device id is passed to the resolver only when the request names exactly one device, and 0
    // otherwise.
    const quint64 deviceId = request.deviceIds.size() == 1 ? request.deviceIds.front() : 0;
    // For each stretch, a copy of the request is narrowed to the stretch's server and bounds and
    // sent to its serving agent. A 1.x management agent is skipped. QMap::insert replaces, so an
    // agent serving two stretches is asked twice but keeps only the last part in perServer.
    for (const SFailoverSegment& piece : Resolve(request.serverId, deviceId, static_cast<quint64>(request.startTime),
                                                 static_cast<quint64>(request.endTime))) {
        IServerAgent* agent = nullptr;
        {
            QMutexLocker locker(&m_tableLock);
            agent = GetServerAgent(piece.servingServerId);
            if (agent && agent == static_cast<IServerAgent*>(m_managementAgent.get()) &&
                m_managementKind == kManagementOneX)
                agent = nullptr;
        }
        if (!agent)
            continue;
        SEventQueryParameter part = request;
        part.serverId = piece.serverId;
        part.startTime = static_cast<time64_t>(piece.start);
        part.endTime = static_cast<time64_t>(piece.end);
        perServer.insert(agent, part);
        agent->QueryEvents(part);
    }
}

namespace {

// Distinct serving server ids, in first-seen order.
std::vector<quint64> ServingServers(const std::vector<SFailoverSegment>& pieces)
{
    std::vector<quint64> ids;
    for (const SFailoverSegment& piece : pieces)
        if (std::find(ids.begin(), ids.end(), piece.servingServerId) == ids.end())
            ids.push_back(piece.servingServerId);
    return ids;
}

} // namespace

// Without a resolver nothing is cancelled, not even for server id 0. Server id 0 cancels the query
// on every server agent. Any other id cancels it on each distinct server serving the request's
// range.
void CDeviceManager::ProcessServerRequests(const SEventQueryParameter& request)
{
    {
        QMutexLocker locker(&m_tableLock);
        if (!m_failoverResolver)
            return;
        if (request.serverId == 0) {
            for (IServerAgent* agent : GetAllServerAgents())
                agent->CancelEventQuery();
            return;
        }
    }
    const quint64 deviceId = request.deviceIds.size() == 1 ? request.deviceIds.front() : 0;
    for (const quint64 id : ServingServers(Resolve(request.serverId, deviceId, static_cast<quint64>(request.startTime),
                                                   static_cast<quint64>(request.endTime)))) {
        QMutexLocker locker(&m_tableLock);
        if (IServerAgent* agent = GetServerAgent(id))
            agent->CancelEventQuery();
    }
}

// Registers the listener once with each distinct server that serves the request's range.
void CDeviceManager::AddObserverToRecordingServers(const SEventQueryParameter& request, IEventQueryListener* listener)
{
    const quint64 deviceId = request.deviceIds.size() == 1 ? request.deviceIds.front() : 0;
    for (const quint64 id : ServingServers(Resolve(request.serverId, deviceId, static_cast<quint64>(request.startTime),
                                                   static_cast<quint64>(request.endTime)))) {
        QMutexLocker locker(&m_tableLock);
        if (IServerAgent* agent = GetServerAgent(id))
            agent->AddEventQueryListener(listener);
    }
}

// The PTZ agent's lock state is updated only if the device is a PTZ. The signal is emitted
// regardless, outside the lock.
void CDeviceManager::OnSetPTZControlLockFinished(qulonglong serverId, qulonglong deviceId, bool locked,
                                                 QString holder, bool own)
{
    {
        QMutexLocker locker(&m_tableLock);
        if (auto* ptz = dynamic_cast<CPTZAgent*>(m_devices.value(Key(serverId, deviceId))))
            ptz->SetControlLock(locked, own);
    }
    emit SetPTZControlLockFinished(locked, holder);
}

// The calibration is stored and the signal emitted only when the device is a camera.
void CDeviceManager::OnRuDodivorCalibrationUpdated(qulonglong serverId, qulonglong deviceId,
                                                   CalibrateParameterList list)
{
    {
        QMutexLocker locker(&m_tableLock);
        auto* camera = dynamic_cast<CCameraAgent*>(m_devices.value(Key(serverId, deviceId)));
        if (!camera)
            return;
        camera->SetFisheyeCalibration(list);
    }
    emit RuDodivorCalibrationUpdated(serverId, deviceId);
}

void CDeviceManager::OnGetBookmarkFinished(int result, qulonglong serverId)
{
    emit GetBookmarkFinished(result, serverId);
}

// Devices that are not PTZ are silently ignored.
void CDeviceManager::RequestPTZPatrolStatus(quint64 serverId, quint64 deviceId)
{
    QMutexLocker locker(&m_tableLock);
    if (auto* ptz = dynamic_cast<CPTZAgent*>(m_devices.value(Key(serverId, deviceId))))
        ptz->GetPatrolStatus();
}

// Devices that are not PTZ are silently ignored.
void CDeviceManager::RequestPTZPatrolSettings(quint64 serverId, quint64 deviceId)
{
    QMutexLocker locker(&m_tableLock);
    if (auto* ptz = dynamic_cast<CPTZAgent*>(m_devices.value(Key(serverId, deviceId))))
        ptz->GetPatrolSettings();
}

// A query of the head's speed parameter, which stops no move by itself.
void CDeviceManager::StopPTZMoveOfDevice(quint64 serverId, quint64 deviceId)
{
    // The lock is held across the call, so the agent stays in m_devices while it is asked.
    QMutexLocker locker(&m_tableLock);
    if (auto* ptz = dynamic_cast<CPTZAgent*>(m_devices.value(Key(serverId, deviceId))))
        ptz->GetPTZSpeedParameter(0, 0);
}
