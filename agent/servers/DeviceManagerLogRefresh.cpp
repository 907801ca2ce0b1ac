// CDeviceManager: the refreshes the log cache asks for every 300 seconds.
// They run on the cache's thread (direct connections); each device group is
// split by the failover resolver into the stretches each server served, and
// every stretch is asked of the server that served it with log kind 3, so
// that the answers come back to the device manager as log listener and go
// into the cache. Nothing is entered in the collect maps: no station request
// waits for a refresh.
#include "agent/servers/DeviceManager.h"

#include <QMutexLocker>

#include <map>

#include "agent/core/Time64.h"
#include "agent/servers/RecordingServerAgent.h"

namespace {

constexpr int kRefreshLogKind = 3;

struct SRefreshQuery {
    quint64 servingServerId = 0;
    QList<SDeviceIDItem> devices;
    time64_t start = 0;
    time64_t end = 0;
};

std::vector<SRefreshQuery> PlanRefresh(const DeviceKeyList& devices, const QDateTime& from, const QDateTime& to,
                                       FailoverResolver resolver, void* context)
{
    std::vector<SRefreshQuery> queries;
    const time64_t start = QDateTimeToTime64(from);
    const time64_t end = QDateTimeToTime64(to);
    if (!resolver || start == 0 || end == 0)
        return queries;
    std::map<quint64, QList<SDeviceIDItem>> byServer;
    for (const QPair<qulonglong, qulonglong>& device : devices)
        byServer[device.first].append(SDeviceIDItem{device.first, device.second});
    for (const auto& [serverId, group] : byServer) {
        std::vector<SFailoverSegment> pieces;
        resolver(pieces, serverId, 0, static_cast<quint64>(start), static_cast<quint64>(end), context);
        for (const SFailoverSegment& piece : pieces)
            queries.push_back({piece.servingServerId, group, static_cast<time64_t>(piece.start),
                               static_cast<time64_t>(piece.end)});
    }
    return queries;
}

// Asks every serving server of the plan that is an `Agent`.
template <typename Agent, typename Ask>
void AskServingServers(CDeviceManager& manager, const std::vector<SRefreshQuery>& queries, Ask ask)
{
    for (const SRefreshQuery& query : queries) {
        if (auto* agent = dynamic_cast<Agent*>(manager.GetServerAgent(query.servingServerId)))
            ask(*agent, query);
    }
}

} // namespace

void CDeviceManager::OnGetRecordingLogs(QList<QPair<qulonglong, qulonglong> > devices, QDateTime from, QDateTime to)
{
    const QMutexLocker lock(&m_tableLock);
    AskServingServers<CRecordingServerAgent>(
        *this, PlanRefresh(devices, from, to, m_failoverResolver, m_failoverResolverContext),
        [](CRecordingServerAgent& agent, const SRefreshQuery& query) {
            agent.QueryRecordingLogs(query.devices, query.start, query.end, kRefreshLogKind);
        });
}

void CDeviceManager::OnGetEventLogs(QList<QPair<qulonglong, qulonglong> > devices, QDateTime from, QDateTime to)
{
    const QMutexLocker lock(&m_tableLock);
    AskServingServers<CServerAgent>(*this,
                                    PlanRefresh(devices, from, to, m_failoverResolver, m_failoverResolverContext),
                                    [](CServerAgent& agent, const SRefreshQuery& query) {
                                        agent.QueryEventLogs(query.devices, query.start, query.end, kRefreshLogKind);
                                    });
}
