/*
 * Rewrites server ids in what the 2.x management agent reads, translating between the host ids
 * used by the management server and the own ids of JQD-hosted recording servers. HostedAgentOf
 * looks up a station id's JQD recording agent through the owner. HostIdOf and OwnIdOf map in each
 * direction and leave ids without such an agent unchanged. The overrides work on results the base
 * has already read: connection status entries, server list entries, and the video pop-up cameras
 * in event-action replies.
 */
#include "agent/servers/ManagementServerAgentJQD.h"

#include <cstdint>

#include "agent/core/ServerId.h"
#include "agent/servers/DeviceManagerOperations.h"
#include "agent/servers/RecordingServerAgentJQD.h"
#include "agent/soap/SoapBindings.h"

namespace ms = XavoVorunManagementService;

CManagementServerAgentJQD::~CManagementServerAgentJQD()
{
    StopAgentThread();
}

CRecordingServerAgentJQD* CManagementServerAgentJQD::HostedAgentOf(quint64 serverId)
{
    // Without an owner no agent is found, so every id stays unchanged.
    if (!m_owner)
        return nullptr;
    return dynamic_cast<CRecordingServerAgentJQD*>(m_owner->GetRecordingServerAgent(serverId));
}

quint64 CManagementServerAgentJQD::HostIdOf(quint64 serverId)
{
    const CRecordingServerAgentJQD* agent = HostedAgentOf(serverId);
    return agent ? agent->GetHostServerId() : serverId;
}

quint64 CManagementServerAgentJQD::OwnIdOf(quint64 hostId)
{
    if (!m_owner)
        return hostId;
    quint64 id = hostId;
    // Example: agents (host 5, own 9) then (host 9, own 12) turn 5 into 12, while in the reverse
    // order 5 only becomes 9.
    for (IRecordingServerAgent* candidate : m_owner->GetRecordingServerAgents()) {
        const auto* agent = dynamic_cast<CRecordingServerAgentJQD*>(candidate);
        if (agent && agent->GetHostServerId() == id)
            id = agent->GetDeviceId();
    }
    return id;
}

int CManagementServerAgentJQD::GetServerConnectionStatus(std::list<SServerConnectionStatusEntry>& out)
{
    std::list<SServerConnectionStatusEntry> entries;
    // The base fills a local list, so only this call's entries are translated; splice then moves
    // them to the end of out without copying.
    const int code = CManagementServerAgentTwoX::GetServerConnectionStatus(entries);
    for (SServerConnectionStatusEntry& entry : entries) {
        entry.id = OwnIdOf(entry.id);
        entry.failoverTargetId = OwnIdOf(entry.failoverTargetId);
    }
    out.splice(out.end(), entries);
    return code;
}

void CManagementServerAgentJQD::AdjustServerEntry(SServerListItem& entry)
{
    if (entry.kind != kEntityRecordingServer)
        return;
    // The station's id of a hosted recording server is made from the MAC of
    // its first interface; an entity without interfaces (or with an
    // unreadable MAC) has six zero bytes, which make id 0.
    uint8_t mac[6] = {};
    if (!entry.interfaceList.empty())
        ParseMacTextWithSeparators(entry.interfaceList.front().mac, mac, 6);
    // The host id must be saved here before id is overwritten below.
    entry.attachedServerId = entry.id;
    entry.id = MakeServerIdFromBytes(1, mac, 6);
}

void CManagementServerAgentJQD::AdjustEventActionReply(quint64 serverId, ms::np__getEventActionItemListResponse& reply)
{
    const CRecordingServerAgentJQD* agent = HostedAgentOf(serverId);
    if (!agent)
        return;
    const quint64 hostId = agent->GetHostServerId();
    const quint64 ownId = agent->GetDeviceId();
    for (ms::EventActionDeviceItem& device : reply.eventActionDeviceList.item) {
        for (ms::EventActionItem& item : device.eventActionItemList.item) {
            for (ms::ActionParameter* action : item.actionList.item) {
                // The action list holds base pointers of several SOAP types, so the type tag is
                // checked before the static_cast; null entries are skipped.
                if (!action || action->soap_type() != SOAP_TYPE_XavoVorunManagementService_VideoPopupActionParameter)
                    continue;
                auto* popup = static_cast<ms::VideoPopupActionParameter*>(action);
                for (ms::DeviceIDItem& camera : popup->cameraList.id)
                    if (camera.server == hostId)
                        camera.server = ownId;
            }
        }
    }
}
