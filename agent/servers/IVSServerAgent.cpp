/*
 * Passes event and event-log queries to the metadata query base with the target server id in place
 * of the caller's, and maps results from that id back to the original server id.
 */
#include "agent/servers/IVSServerAgent.h"

CIVSServerAgent::~CIVSServerAgent()
{
    StopAgentThread();
    DropMetadataQueries();
}

void CIVSServerAgent::QueryEvents(const SEventQueryParameter& parameter)
{
    SEventQueryParameter query = parameter;
    query.serverId = GetTargetServerId();
    CMetadataQueryAgent::QueryEvents(query);
}

void CIVSServerAgent::QueryEventLogs(const QList<SDeviceIDItem>& devices, time64_t start, time64_t end,
                                     int listenerKind)
{
    QList<SDeviceIDItem> targeted;
    targeted.reserve(devices.size());
    const quint64 target = GetTargetServerId();
    for (const SDeviceIDItem& device : devices)
        targeted.append(SDeviceIDItem{target, device.deviceId});
    CMetadataQueryAgent::QueryEventLogs(targeted, start, end, listenerKind);
}

quint64 CIVSServerAgent::MapEventSourceId(quint64 id)
{
    // Any id other than the target server id passes through unchanged.
    return id == GetTargetServerId() ? GetOriginalServerId() : id;
}
