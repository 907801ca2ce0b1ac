/*
 * Adds to the metadata query agent the metadata server's log reads and three keyed lookup maps.
 * QueryRecordingLogs queues a log record. Its data callbacks collect entries per server and device
 * key, and the collection is flushed into a delivery map when the key changes and when the query
 * ends; each flush pushes a delivery request. DeliverMetadataLogs, on the agent thread, hands each
 * key's entries to the log listeners. The plugin info, display option and source node tag maps
 * share one read-write lock.
 */
#include "agent/servers/MetadataServerAgent.h"

#include <utility>

#include "agent/api/AgentMetaTypes.h"
#include "agent/api/EventQueryListeners.h"
#include "agent/core/Progress.h"
#include "agent/core/Time64.h"

CMetadataServerAgent::CMetadataServerAgent()
{
    RegisterAgentMetaTypes();
}

// The thread is stopped before the records are freed, so no request handled by this agent runs on
// a half-destroyed object.
CMetadataServerAgent::~CMetadataServerAgent()
{
    StopAgentThread();
    DropMetadataQueries();
}

// An empty key merges every key's tags in map key order; an unknown non-empty key gives an empty
// list.
SourceNodeTagList CMetadataServerAgent::GetSourceNodeTags(const std::string& key) const
{
    const QReadLocker lock(&m_mapLock);
    if (!key.empty()) {
        const auto found = m_sourceNodeTags.find(key);
        return found != m_sourceNodeTags.end() ? found->second : SourceNodeTagList{};
    }
    SourceNodeTagList all;
    for (const auto& [name, tags] : m_sourceNodeTags)
        all.append(tags);
    return all;
}

// Unlike GetSourceNodeTags, an empty key is looked up as an ordinary key.
DisplayOptionList CMetadataServerAgent::GetDisplayOptions(const std::string& key) const
{
    const QReadLocker lock(&m_mapLock);
    const auto found = m_displayOptions.find(key);
    return found != m_displayOptions.end() ? found->second : DisplayOptionList{};
}

bool CMetadataServerAgent::HasPluginInfo(const std::string& key) const
{
    const QReadLocker lock(&m_mapLock);
    return m_pluginInfo.count(key) > 0;
}

std::string CMetadataServerAgent::FindPluginInfo(const std::string& key) const
{
    const QReadLocker lock(&m_mapLock);
    const auto found = m_pluginInfo.find(key);
    return found != m_pluginInfo.end() ? found->second : std::string();
}

// Replaces the whole map, while the two setters below each replace a single key.
void CMetadataServerAgent::SetPluginInfoMap(const std::map<std::string, std::string>& map)
{
    const QWriteLocker lock(&m_mapLock);
    m_pluginInfo = map;
}

void CMetadataServerAgent::SetDisplayOptions(const std::string& key, const DisplayOptionList& options)
{
    const QWriteLocker lock(&m_mapLock);
    m_displayOptions[key] = options;
}

void CMetadataServerAgent::SetSourceNodeTags(const std::string& key, const SourceNodeTagList& tags)
{
    const QWriteLocker lock(&m_mapLock);
    m_sourceNodeTags[key] = tags;
}

// The caller's kind is what OnOtherKindDone tests later; only kKindMetadataLog leads to
// OnGetLogFinished.
void CMetadataServerAgent::QueryRecordingLogs(const QList<QPair<qulonglong, qulonglong>*>& devices, time64_t start,
                                              time64_t end, int kind)
{
    QueueMetadataQuery(NewQueryRecord(SQueryMetadataParam::kKindLog, start, end, devices), kind);
}

void CMetadataServerAgent::HandleRequest(SServerAgentRequest request)
{
    if (request.type == kRequestDeliverLogs)
        DeliverMetadataLogs();
    else
        CMetadataQueryAgent::HandleRequest(std::move(request));
}

// Entries arrive in runs of one key: an entry with a key not yet collected flushes the collection
// first. Example: keys A, A, B flush A's two entries when B arrives. The check and the append take
// the lock separately, and the flush runs in between without it.
void CMetadataServerAgent::OnOtherKindData(int, const IPBPlayer::frameInfo& info)
{
    const LogKey key(MetadataLogServerId(info), MetadataLogDeviceId(info));
    const SRecordingLogEntry entry{key.first, MetadataLogStart(info), MetadataLogLength(info), 0, 0};
    bool flush = false;
    {
        const QMutexLocker lock(&m_collectedLock);
        flush = !m_collected.isEmpty() && !m_collected.contains(key);
    }
    if (flush)
        FlushCollectedLogs();
    const QMutexLocker lock(&m_collectedLock);
    m_collected[key].append(entry);
}

// A failure is only printed. Success tells the log listeners the range of the record copy that
// OnQueryDone passes.
void CMetadataServerAgent::OnOtherKindDone(int kind, int code, const SQueryMetadataParam& record)
{
    if (kind != kKindMetadataLog)
        return;
    if (code != 0) {
        xaagent::PrintProgressOf("server id : ", GetDeviceId(), " / GetLogs fails.\n");
        return;
    }
    const quint64 serverId = GetOriginalServerId();
    ForEachLogListener([&](ILogListener* listener) {
        listener->OnGetLogFinished(serverId, kMetadataLogType, record.startTime, record.endTime);
    });
}

// Flushes the last key's run, so its delivery request is pushed before OnQueryDone pushes the next
// run.
void CMetadataServerAgent::AfterQueryDone()
{
    bool flush = false;
    {
        const QMutexLocker lock(&m_collectedLock);
        flush = !m_collected.isEmpty();
    }
    if (flush)
        FlushCollectedLogs();
}

void CMetadataServerAgent::FlushCollectedLogs()
{
    LogMap collected;
    {
        const QMutexLocker lock(&m_collectedLock);
        collected.swap(m_collected);
    }
    {
        // A list still waiting under its key is added to, not replaced: no
        // entry is lost when a key comes back before the delivery ran.
        const QMutexLocker lock(&m_deliveryLock);
        for (auto it = collected.begin(); it != collected.end(); ++it)
            m_delivery[it.key()].append(it.value());
    }
    // One request per flush; a delivery that finds an empty map does nothing.
    PushRequest({kRequestDeliverLogs, QVariant(), QVariant(), nullptr});
}

void CMetadataServerAgent::DeliverMetadataLogs()
{
    LogMap delivery;
    {
        const QMutexLocker lock(&m_deliveryLock);
        delivery.swap(m_delivery);
    }
    // The finished log record is still current here, because it is freed only by the type 2
    // request pushed after this delivery. Keys with empty lists are skipped, and the range printed
    // is the first and last entries' starts.
    const QDate day = Time64ToQDateTime(CurrentStartTime()).toUTC().date();
    for (auto it = delivery.begin(); it != delivery.end(); ++it) {
        const QList<SRecordingLogEntry>& logs = it.value();
        if (logs.isEmpty())
            continue;
        const quint64 serverId = it.key().first;
        const quint64 deviceId = it.key().second;
        xaagent::PrintProgressOf("(UTC) server id : ", serverId, " / device id : ", deviceId,
                                 " / RequestType_GetLogs(metadata log) / ", QueryTimeText(logs.first().start), " ~ ",
                                 QueryTimeText(logs.last().start), "\n");
        ForEachLogListener(
            [&](ILogListener* listener) { listener->OnRecordingLogsReceived(serverId, deviceId, day, logs); });
    }
}
