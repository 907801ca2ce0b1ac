/*
 * Runs each server agent's request queue on its own thread and runs the event and event-log
 * queries built on it. CServerAgentThread takes the whole queue in one swap and hands each request
 * to the agent's HandleRequest. Event queries wait in m_pendingQueries, with their listener kind
 * in m_queryMap. Each kRequestEventQuery frees the finished query and starts the next one on an
 * engine querier. The querier's callbacks report results to the event-query or log listeners and
 * push the next kRequestEventQuery, so queries run one at a time. m_queryQueueLock is always taken
 * before m_queryMapLock, and listener lists have their own read-write locks.
 */
#include "agent/servers/ServerAgent.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

#include <QMetaType>

#include "agent/api/EventQueryListeners.h"
#include "agent/core/Progress.h"
#include "agent/core/Time64.h"

// The owner is not owned. It must outlive the thread, which its StopAgentThread ensures.
CServerAgentThread::CServerAgentThread(CServerAgent* owner) : m_owner(owner) {}

CServerAgentThread::~CServerAgentThread()
{
    Stop();
}

void CServerAgentThread::Push(SServerAgentRequest request)
{
    // The queue size is logged before the push, so it counts the requests already waiting.
    const QMutexLocker lock(&m_queueLock);
    xaagent::PrintProgressOf("Push Request, type = ", request.type, ", request size : ", m_queue.size());
    m_queue.push_back(std::move(request));
    m_wake.wakeOne();
}

void CServerAgentThread::Stop()
{
    {
        const QMutexLocker lock(&m_queueLock);
        // m_stop is set under the queue lock, so run cannot check it and then miss the wake-up
        // before it waits.
        m_stop = true;
        m_wake.wakeOne();
    }
    // Polls until run returns. A request being handled runs to its end first, because run checks
    // m_stop only between requests.
    while (isRunning())
        wait(100);
    // Whatever was never taken is dropped with the payloads it owns, outside
    // the queue lock: a payload's release may take its owner's locks, which
    // are held while pushing.
    std::list<SServerAgentRequest> dropped;
    {
        const QMutexLocker lock(&m_queueLock);
        // Swapping under the lock and destroying the list after it lets requests pushed by other
        // threads during the stop be dropped too.
        dropped.swap(m_queue);
    }
}

// The whole queue is taken in one swap and handled without the lock, so Push never blocks behind
// HandleRequest. Requests pushed meanwhile wait for the next round. On stop, the rest of the batch
// is discarded with it at the end of the loop.
void CServerAgentThread::run()
{
    while (!m_stop) {
        std::list<SServerAgentRequest> batch;
        {
            QMutexLocker lock(&m_queueLock);
            while (!m_stop && m_queue.empty())
                m_wake.wait(&m_queueLock);
            batch.swap(m_queue);
        }
        while (!batch.empty() && !m_stop) {
            SServerAgentRequest request = std::move(batch.front());
            batch.pop_front();
            xaagent::PrintProgressOf("Consume Request, type = ", request.type, ", Handling request size : ",
                                     batch.size());
            m_owner->HandleRequest(std::move(request));
        }
    }
}

CServerAgent::CServerAgent()
{
    // The thread starts here, before derived parts exist, but it only waits until a request is
    // pushed.
    m_thread = std::make_unique<CServerAgentThread>(this);
    m_thread->setStackSize(CServerAgentThread::kStackSize);
    m_thread->start(QThread::InheritPriority);
    // Registered by name so that these types can travel through queued signal connections between
    // threads.
    qRegisterMetaType<stArchiveBasicStatus>("stArchiveBasicStatus");
    qRegisterMetaType<IServerAgent::ERemotelyGotDataType>("IServerAgent::ERemotelyGotDataType");
    qRegisterMetaType<IServerAgent::EConnectStatus>("IServerAgent::EConnectStatus");
    qRegisterMetaType<QList<EventItem>*>("QList<EventItem>*");
}

CServerAgent::~CServerAgent()
{
    StopAgentThread();
}

void CServerAgent::StopAgentThread()
{
    // Each destructor in the class chain calls this. A second call finds the thread stopped and
    // the queues empty, so it does nothing more.
    if (m_thread)
        m_thread->Stop();
    // The querier goes first: its thread makes no callback into a
    // half-destroyed agent.
    DropEventQueries();
}

void CServerAgent::PushRequest(SServerAgentRequest request)
{
    // m_thread is set in the constructor and is never reset, so it is not checked here.
    m_thread->Push(std::move(request));
}

void CServerAgent::HandleRequest(SServerAgentRequest request)
{
    // The base only knows these two request types; any other type is ignored here.
    if (request.type == kRequestBasicStatus)
        RefreshServerBasicStatus();
    else if (request.type == kRequestEventQuery)
        ExecuteEventQuery();
}

void CServerAgent::RequestBasicStatus()
{
    PushRequest({kRequestBasicStatus, QVariant(0), QVariant(0), nullptr});
}

bool CServerAgent::SetConnectStatus(int status)
{
    // Setting the current status again returns true without a signal. The int is cast to
    // EConnectStatus without a range check, and the result is always true.
    if (status == m_connectStatus)
        return true;
    xaagent::PrintProgressOf("server id : ", GetDeviceId(), ", set connect status to ", status);
    m_connectStatus = static_cast<EConnectStatus>(status);
    emit ConnectionStatusChanged(GetOriginalServerId());
    return true;
}

void CServerAgent::SetRelationLists(RelationList a, RelationList b, RelationList c)
{
    m_relationA = std::move(a);
    m_relationB = std::move(b);
    m_relationC = std::move(c);
    // The flag is true only when the third list is non-empty and its first entry has a nonzero
    // port.
    m_relationFlag = !m_relationC.empty() && m_relationC.front().port != 0;
}

void CServerAgent::SetTimeZone(qint32 offsetMinutes, qint32 daylightSaving)
{
    m_timeZoneOffset = offsetMinutes;
    m_timeZoneExtra = daylightSaving;
}

QString CServerAgent::GetTimeZoneText() const
{
    const qint32 offset = GetTimeZoneOffset();
    if (offset == 0)
        return QStringLiteral("UTC");
    // Widened to 64 bits before negating, so the most negative qint32 still has a magnitude. For
    // example, 330 gives "UTC + 05 : 30" and -90 gives "UTC - 01 : 30".
    const qint64 magnitude = offset < 0 ? -static_cast<qint64>(offset) : offset;
    return QStringLiteral("UTC %1 %2 : %3")
        .arg(offset > 0 ? QStringLiteral("+") : QStringLiteral("-"))
        .arg(magnitude / 60, 2, 10, QLatin1Char('0'))
        .arg(magnitude % 60, 2, 10, QLatin1Char('0'));
}

namespace {

template <class T>
void AddListener(QReadWriteLock& lock, std::list<T*>& list, T* listener)
{
    // Null listeners are skipped. Duplicates are not checked, and adding a listener twice means it
    // is notified twice until removal, because list::remove drops every copy.
    if (!listener)
        return;
    const QWriteLocker locker(&lock);
    list.push_back(listener);
}

template <class T>
void RemoveListener(QReadWriteLock& lock, std::list<T*>& list, T* listener)
{
    const QWriteLocker locker(&lock);
    list.remove(listener);
}

template <class T>
void ForEachListener(QReadWriteLock& lock, const std::list<T*>& list, const std::function<void(T*)>& notify)
{
    // The read lock is held for the whole loop, so adds and removes from other threads wait until
    // every listener has been called.
    const QReadLocker locker(&lock);
    for (T* listener : list)
        notify(listener);
}

} // namespace

void CServerAgent::AddEventQueryListener(IEventQueryListener* listener)
{
    AddListener(m_eventQueryListenerLock, m_eventQueryListeners, listener);
}

void CServerAgent::RemoveEventQueryListener(IEventQueryListener* listener)
{
    RemoveListener(m_eventQueryListenerLock, m_eventQueryListeners, listener);
}

void CServerAgent::AddLogListener(ILogListener* listener)
{
    AddListener(m_logListenerLock, m_logListeners, listener);
}

void CServerAgent::RemoveLogListener(ILogListener* listener)
{
    RemoveListener(m_logListenerLock, m_logListeners, listener);
}

bool CServerAgent::HasLogListener(ILogListener* listener) const
{
    const QReadLocker locker(&m_logListenerLock);
    // Membership is decided by pointer identity.
    return std::find(m_logListeners.begin(), m_logListeners.end(), listener) != m_logListeners.end();
}

void CServerAgent::ForEachLogListener(const std::function<void(ILogListener*)>& notify) const
{
    ForEachListener(m_logListenerLock, m_logListeners, notify);
}

void CServerAgent::ForEachEventQueryListener(const std::function<void(IEventQueryListener*)>& notify) const
{
    ForEachListener(m_eventQueryListenerLock, m_eventQueryListeners, notify);
}

namespace {

QString TimeText(time64_t ticks)
{
    return Time64ToQDateTime(ticks).toUTC().toString(QStringLiteral("yyyy/M/d h:m:s.z"));
}

// A text field of an engine record, read within its size.
std::string_view FieldText(const char* field, size_t size)
{
    // TextOf reads the field no further than size, so an unterminated field stays within the
    // record.
    return SConnectSessionInfo::TextOf(field, size);
}

QString FieldUtf8(const char* field, size_t size)
{
    const std::string_view text = FieldText(field, size);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Percent of the query's range reached at `time`.
qint32 ProgressOf(time64_t time, time64_t start, time64_t end)
{
    // Before the range gives 0 and after it 99; 100 is reached only when start, end and time are
    // equal. For example, start 1000, end 2000 and time 1500 give 50.
    if (time < start)
        return 0;
    if (time > end)
        return 99;
    if (end == start)
        return 100;
    // Wide arithmetic: a range of centuries must not overflow.
    const __int128 done = static_cast<__int128>(time - start) * 100 / (static_cast<__int128>(end) - start);
    return static_cast<qint32>(done);
}

} // namespace

SEventQueryRequest* CServerAgent::NewEventQueryRequest()
{
    return new SEventQueryRequest();
}

void CServerAgent::FreeEventQuery(SEventQueryRequest* request)
{
    if (request == nullptr)
        return;
    // The arrays come from new[] in the two query builders, so they are freed with delete[]. A
    // null request is ignored.
    delete[] request->devices;
    delete[] request->eventKinds;
    delete request;
}

void CServerAgent::QueryEvents(const SEventQueryParameter& parameter)
{
    SEventQueryRequest* request = NewEventQueryRequest();
    // A serverId of 0 falls back to the agent's own id for the session, but the device entries
    // still carry parameter.serverId as it is.
    request->session.originalServerId = parameter.serverId != 0 ? parameter.serverId : GetOriginalServerId();
    request->startTime = parameter.startTime;
    request->endTime = parameter.endTime;
    // Empty lists leave the pointers and counts as NewEventQueryRequest left them.
    if (!parameter.deviceIds.isEmpty()) {
        request->devices = new SEventQueryDevice[static_cast<size_t>(parameter.deviceIds.size())];
        request->deviceCount = static_cast<int32_t>(parameter.deviceIds.size());
        for (qsizetype i = 0; i < parameter.deviceIds.size(); ++i)
            request->devices[i] = {parameter.serverId, parameter.deviceIds[i]};
    }
    if (!parameter.eventKinds.isEmpty()) {
        request->eventKinds = new int32_t[static_cast<size_t>(parameter.eventKinds.size())];
        request->eventKindCount = static_cast<int32_t>(parameter.eventKinds.size());
        std::copy(parameter.eventKinds.begin(), parameter.eventKinds.end(), request->eventKinds);
    }
    request->option = parameter.option;
    AddEventQuery(request, kListenerEventQuery);
}

void CServerAgent::QueryEventLogs(const QList<SDeviceIDItem>& devices, time64_t start, time64_t end, int listenerKind)
{
    SEventQueryRequest* request = NewEventQueryRequest();
    // The session takes the first nonzero server id among the devices and keeps its default when
    // all are zero.
    request->option = 1;
    request->startTime = start;
    request->endTime = end;
    if (!devices.isEmpty()) {
        request->devices = new SEventQueryDevice[static_cast<size_t>(devices.size())];
        request->deviceCount = static_cast<int32_t>(devices.size());
        for (qsizetype i = 0; i < devices.size(); ++i)
            request->devices[i] = {devices[i].serverId, devices[i].deviceId};
    }
    for (const SDeviceIDItem& device : devices) {
        if (device.serverId != 0) {
            request->session.originalServerId = device.serverId;
            break;
        }
    }
    AddEventQuery(request, listenerKind);
}

void CServerAgent::AddEventQuery(SEventQueryRequest* request, int listenerKind)
{
    if (request == nullptr)
        return;
    SConnectSessionInfo& session = request->session;
    // The login and connection data are copied when the query is queued, not when it runs.
    session.sessionId = CDeviceAgent::GetSessionId();
    session.SetSessionTextA(GetSessionTextA());
    session.SetSessionTextB(GetSessionTextB());
    session.SetHostAddress(GetHostAddress());
    session.port = GetPort();
    session.connectKind = GetConnectKind();
    session.SetUserName(GetUserName());
    session.SetPassword(GetPassword());
    {
        const QMutexLocker lock(&m_queryMapLock);
        // The listener kind is recorded before the query becomes visible in the queue, so
        // ExecuteEventQuery always finds it.
        m_queryMap[request] = listenerKind;
    }
    bool wasIdle = false;
    {
        const QMutexLocker lock(&m_queryQueueLock);
        // Only an add that finds nothing running and nothing pending pushes a request; otherwise
        // the running query's end pushes the next one. For example, three back-to-back adds push a
        // single request, and each finish pushes one more.
        wasIdle = m_currentQuery.load() == nullptr && m_pendingQueries.empty();
        m_pendingQueries.push_back(request);
    }
    if (wasIdle)
        PushRequest({kRequestEventQuery, QVariant(0), QVariant(0), nullptr});
}

void CServerAgent::ReleaseEventQuerier()
{
    if (m_querier == nullptr)
        return;
    // Released through the engine's export. When the export is missing, the pointer is only
    // cleared.
    const auto release = m_engine.Entry<ReleaseEventQuerierFunction>(kReleaseEventQuerierExport);
    if (release != nullptr)
        release(&m_querier);
    m_querier = nullptr;
}

void CServerAgent::DropEventQueries()
{
    // Takes the queue lock first and then the map lock, the same order as ExecuteEventQuery and
    // CancelEventQuery.
    const QMutexLocker lock(&m_queryQueueLock);
    ReleaseEventQuerier();
    std::list<SEventQueryRequest*> queries;
    queries.swap(m_pendingQueries);
    // The running query is dropped together with the pending ones after its querier has been
    // released.
    if (SEventQueryRequest* current = m_currentQuery.exchange(nullptr))
        queries.push_back(current);
    const QMutexLocker mapLock(&m_queryMapLock);
    for (SEventQueryRequest* query : queries) {
        m_queryMap.erase(query);
        FreeEventQuery(query);
    }
}

std::string CServerAgent::EventQueryTail(const SEventQueryRequest& request) const
{
    // Builds the tail of the progress log lines: device id, device count and the UTC range.
    return std::to_string(GetDeviceId()) + ", device num : " + std::to_string(request.deviceCount) + ", " +
           TimeText(request.startTime).toStdString() + " ~ " + TimeText(request.endTime).toStdString();
}

std::vector<SDeviceIDItem> CServerAgent::DevicesWithLogs() const
{
    const QMutexLocker lock(&m_devicesWithLogsLock);
    return m_devicesWithLogs;
}

void CServerAgent::ExecuteEventQuery()
{
    // The querier is released under the queue lock, so that a cancel on
    // another thread never reaches a querier being deleted.
    const QMutexLocker lock(&m_queryQueueLock);
    // The previous querier is released on every run before anything else is done.
    ReleaseEventQuerier();
    // The query that just ended is freed here, one step after its last callback.
    if (SEventQueryRequest* finished = m_currentQuery.exchange(nullptr)) {
        {
            const QMutexLocker mapLock(&m_queryMapLock);
            m_queryMap.erase(finished);
        }
        FreeEventQuery(finished);
    }
    if (m_pendingQueries.empty())
        return;
    if (m_querier == nullptr) {
        const auto create = m_engine.Entry<CreateEventQuerierFunction>(kCreateEventQuerierExport);
        // When no querier can be created, the query stays pending and the method returns.
        m_querier = create != nullptr ? create() : nullptr;
        if (m_querier == nullptr)
            return;
    }
    SEventQueryRequest* query = m_pendingQueries.front();
    m_pendingQueries.pop_front();
    // The query is set as current before Start, so the callbacks find it.
    m_currentQuery = query;
    {
        const QMutexLocker devicesLock(&m_devicesWithLogsLock);
        // The list of devices with logs is reset for each query.
        m_devicesWithLogs.clear();
    }
    int listenerKind = 0;
    {
        const QMutexLocker mapLock(&m_queryMapLock);
        listenerKind = m_queryMap[query];
    }
    // A disconnected server reports the query as failed with code 0 and pushes the next step. That
    // step frees the query, which stays current until then.
    if (GetConnectStatus() == NotConnected) {
        xaagent::PrintProgressOf("(UTC) drop query_event request. server id : ", EventQueryTail(*query));
        TellQueryEnded(listenerKind, query->startTime, query->endTime, 0, true, false);
        PushRequest({kRequestEventQuery, QVariant(0), QVariant(0), nullptr});
        return;
    }
    xaagent::PrintProgressOf("(UTC) query_event. server id : ", EventQueryTail(*query));
    // Cleared by the first data callback that carries records, and read at kFinished.
    m_queryWithoutData = true;
    // The static trampoline gets this agent as its context pointer.
    m_querier->Start(query, &CServerAgent::EventQueryCallbackOf, static_cast<CServerAgent*>(this));
}

void CServerAgent::TellQueryEnded(int listenerKind, time64_t start, time64_t end, qint32 failureCode, bool failed,
                                  bool hadData)
{
    // Log-kind queries only hear OnGetLogFinished, whether or not the query failed.
    if (listenerKind != kListenerEventQuery) {
        const quint64 serverId = GetOriginalServerId();
        ForEachLogListener([&](ILogListener* listener) {
            listener->OnGetLogFinished(serverId, ILogListener::kEventLogType, start, end);
        });
        return;
    }
    IServerAgent* self = this;
    if (failed) {
        // A failure also sends an empty batch at 100 percent, so that progress ends. With data,
        // the final empty 100 percent batch comes before OnEventQueryFinished. Without data, only
        // OnEventQueryNoData is sent.
        ForEachEventQueryListener([&](IEventQueryListener* l) { l->OnEventQueryFailed(failureCode, self); });
        ForEachEventQueryListener([&](IEventQueryListener* l) { l->OnEventsReceived({}, 100, self); });
    } else if (!hadData) {
        ForEachEventQueryListener([&](IEventQueryListener* l) { l->OnEventQueryNoData(self); });
    } else {
        ForEachEventQueryListener([&](IEventQueryListener* l) { l->OnEventsReceived({}, 100, self); });
        ForEachEventQueryListener([&](IEventQueryListener* l) { l->OnEventQueryFinished(self); });
    }
}

void CServerAgent::EventQueryCallbackOf(uint32_t type, const SEngineEventResult* result, void* context)
{
    // Callbacks with a null context are ignored.
    if (context != nullptr)
        static_cast<CServerAgent*>(context)->OnEventQueryResult(type, result);
}

void CServerAgent::OnEventQueryResult(uint32_t type, const SEngineEventResult* result)
{
    int listenerKind = 0;
    time64_t start = 0;
    time64_t end = 0;
    std::string tail;
    {
        // The query's fields are copied under the map lock, and the rest of the handling works on
        // these copies.
        const QMutexLocker lock(&m_queryMapLock);
        SEventQueryRequest* query = m_currentQuery.load();
        if (query == nullptr)
            return; // no query runs: nothing to report on

        listenerKind = m_queryMap[query];
        start = query->startTime;
        end = query->endTime;
        tail = EventQueryTail(*query);
    }
    switch (type) {
    case EventQueryOutcome::kStarted:
        // The start is only logged.
        xaagent::PrintProgressOf("QueryEvent starts. server id : ", tail);
        return;
    case EventQueryOutcome::kFinished: {
        const bool withoutData = m_queryWithoutData.load();
        xaagent::PrintProgressOf(withoutData ? "QueryEvent succeeds -> no data. server id : "
                                             : "QueryEvent succeeds. server id : ",
                                 tail);
        TellQueryEnded(listenerKind, start, end, 0, false, !withoutData);
        // Pushing the next step makes the thread free this query and start the next pending one.
        PushRequest({kRequestEventQuery, QVariant(0), QVariant(0), nullptr});
        return;
    }
    case EventQueryOutcome::kData:
        break;
    case EventQueryOutcome::kHttpError:
    case EventQueryOutcome::kFailed:
        xaagent::PrintProgressOf(type == EventQueryOutcome::kHttpError ? "QueryEvent http error. code = "
                                                                       : "QueryEvent failed. code = ",
                                 result != nullptr ? result->code : -1, ", server id : ", tail);
        // The failure code is taken from the result, or 0 when there is none.
        TellQueryEnded(listenerKind, start, end, result != nullptr ? result->code : 0, true, false);
        PushRequest({kRequestEventQuery, QVariant(0), QVariant(0), nullptr});
        return;
    default:
        // Unknown types are only logged; the query keeps running.
        xaagent::PrintProgressOf("server id : ", GetDeviceId(), ", error code : ", type);
        return;
    }

    // A data callback without records leaves the no-data flag set.
    if (result == nullptr || result->records == nullptr || result->count <= 0)
        return;
    m_queryWithoutData = false;
    const SEngineEventRecord* records = result->records;
    const auto count = static_cast<size_t>(result->count);
    if (listenerKind == kListenerEventQuery) {
        std::vector<EventItem> items;
        items.reserve(count);
        time64_t firstTime = 0;
        for (size_t i = 0; i < count; ++i) {
            const SEngineEventRecord& record = records[i];
            // Progress is measured from the first record with a nonzero time.
            if (firstTime == 0)
                firstTime = record.time;
            EventItem item;
            item.time = QDateTimeToTime64(
                Time64ToQDateTime(record.time).addMSecs(static_cast<qint64>(record.milliseconds)));
            item.serverId = MapEventSourceId(record.sourceServerId);
            // A device id of 0 falls back to the source server id.
            item.deviceId = record.deviceId != 0 ? record.deviceId : record.sourceServerId;
            item.eventType = record.eventType;
            item.text1 = FieldUtf8(record.text1, sizeof record.text1);
            item.text2 = std::string(FieldText(record.text2, sizeof record.text2));
            item.text3 = std::string(FieldText(record.text3, sizeof record.text3));
            item.text4 = FieldUtf8(record.text4, sizeof record.text4);
            items.push_back(std::move(item));
        }
        // For example, a range of 1000..2000 with a first record at 1500 gives 50.
        const qint32 progress = ProgressOf(firstTime, start, end);
        IServerAgent* self = this;
        ForEachEventQueryListener([&](IEventQueryListener* l) { l->OnEventsReceived(items, progress, self); });
        return;
    }
    const quint64 ownServerId = GetOriginalServerId();
    // For logs, records are grouped by device id, and the std::map reports the groups in ascending
    // id order.
    std::map<quint64, QList<SEventLogEntry>> byDevice;
    for (size_t i = 0; i < count; ++i) {
        SEventLogEntry entry;
        entry.id = ownServerId;
        entry.time = records[i].time;
        const int32_t eventType = records[i].eventType;
        // The event type's raw bytes are copied into the start of the entry's data.
        std::memcpy(entry.data.data(), &eventType, sizeof eventType);
        byDevice[records[i].deviceId].append(entry);
    }
    // Every group is reported under the server mapped from the first record's source, with the UTC
    // date of the range start.
    const quint64 reported = MapEventSourceId(records[0].sourceServerId);
    const QDate date = Time64ToQDateTime(start).toUTC().date();
    for (const auto& [deviceId, logs] : byDevice) {
        xaagent::PrintProgressOf("(UTC) server id : ", reported, ", device id : ", deviceId,
                                 ", RequestType_GetLogs(event log) / size : ", logs.size(), ", ",
                                 TimeText(logs.front().time).toStdString(), " ~ ",
                                 TimeText(logs.back().time).toStdString());
        {
            const QMutexLocker lock(&m_devicesWithLogsLock);
            // DevicesWithLogs returns a copy of this list under the same lock.
            m_devicesWithLogs.push_back({reported, deviceId});
        }
        ForEachLogListener(
            [&](ILogListener* listener) { listener->OnEventLogsReceived(reported, deviceId, date, logs); });
    }
}

void CServerAgent::CancelEventQuery()
{
    const QMutexLocker lock(&m_queryQueueLock);
    SEventQueryRequest* current = m_currentQuery.load();
    // A running listener-kind query is cancelled through the querier, and its end then arrives
    // through the callback. Running log queries are not cancelled.
    if (m_querier != nullptr && current != nullptr) {
        bool listenerQuery = false;
        {
            const QMutexLocker mapLock(&m_queryMapLock);
            const auto found = m_queryMap.find(current);
            listenerQuery = found != m_queryMap.end() && found->second == kListenerEventQuery;
        }
        if (listenerQuery) {
            m_querier->Cancel();
            return;
        }
    }
    const QMutexLocker mapLock(&m_queryMapLock);
    // Otherwise only the first pending query of the listener kind is removed and freed, one per
    // call.
    for (auto it = m_pendingQueries.begin(); it != m_pendingQueries.end(); ++it) {
        const auto found = m_queryMap.find(*it);
        if (found == m_queryMap.end() || found->second != kListenerEventQuery)
            continue;
        m_queryMap.erase(found);
        FreeEventQuery(*it);
        m_pendingQueries.erase(it);
        // Returning right after the erase keeps the invalidated iterator from being used.
        return;
    }
}
