#pragma once
// The management agent of the JQD edition of the 2.x server. That edition
// hosts its recording servers behind a host server: the management server
// knows each recording server by its host's id, while the station addresses
// each one under an id of its own, made from the MAC address of its first
// interface. The agent is the 2.x agent with the ids translated between the
// two numberings in five reads:
// - the server list asks for the host ids and lists every recording server
//   under MakeServerIdFromBytes(1, its MAC) with the host id in
//   attachedServerId (a recording server without interfaces gets id 0);
// - the device list, the recording schedules and the event-action items of
//   a server are asked for with its host id and filed under its own id;
// - the event-action items' video pop-ups name the hosted recording server
//   by its own id, while the setting cache keeps the reply as received;
// - the connection status reports server and failover target under the
//   recording server's own id.
// Servers without a JQD recording agent keep their ids: without hosted
// servers every read is the 2.x read.
#include <list>

#include "agent/servers/ManagementServerAgentTwoX.h"

class CRecordingServerAgentJQD;

class CManagementServerAgentJQD : public CManagementServerAgentTwoX {
public:
    using CManagementServerAgentTwoX::CManagementServerAgentTwoX;
    ~CManagementServerAgentJQD() override;

    int GetServerKind() override { return ServerKindJQD; }
    int GetServerConnectionStatus(std::list<SServerConnectionStatusEntry>& out) override;

    // The host id of server `serverId`: its JQD recording agent's host
    // server id, else `serverId`.
    quint64 HostIdOf(quint64 serverId);
    // The own id of host id `hostId`: every JQD recording agent, in the
    // device manager's order, whose host id equals the value so far replaces
    // it by its own id; else `hostId`.
    quint64 OwnIdOf(quint64 hostId);

protected:
    quint64 RequestedServerIdOf(quint64 serverId) override { return HostIdOf(serverId); }
    void AdjustServerEntry(SServerListItem& entry) override;
    void AdjustEventActionReply(quint64 serverId,
                                XavoVorunManagementService::np__getEventActionItemListResponse& reply) override;

private:
    CRecordingServerAgentJQD* HostedAgentOf(quint64 serverId);
};
