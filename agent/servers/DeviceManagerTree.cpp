// CDeviceManager: the upper level of the tree. The management agent, one
// agent per recording, metadata and analytics server of the server list,
// the mediator wrapper through which a recording server's devices send
// their requests, and the retirement and deletion of what is removed.
#include "agent/servers/DeviceManager.h"

#include <QMutexLocker>

#include <exception>
#include <set>

#include "agent/api/ICameraAgent.h"
#include "agent/api/IDIOAgent.h"
#include "agent/api/IIVSAgent.h"
#include "agent/api/IMetadataAgent.h"
#include "agent/api/IMetadataServerAgent.h"
#include "agent/api/IPTZAgent.h"
#include "agent/core/Progress.h"
#include "agent/devices/DeviceUnitAgent.h"
#include "agent/servers/DeviceUnitRpcMediatorWrapper.h"
#include "agent/servers/RecordingServerAgent.h"
#include "agent/wrappers/DataListWrappers.h"
#include "agent/wrappers/EMapWrapper.h"
#include "agent/wrappers/PanoramaWrapper.h"

// Moves the management agent out under the table lock and erases every m_devices entry that points
// at it, so the caller can destroy it without the lock while no lookup can return it. Answers null
// when there is no agent.
std::unique_ptr<CManagementServerAgent> CDeviceManager::TakeManagementAgent()
{
    QMutexLocker locker(&m_tableLock);
    std::unique_ptr<CManagementServerAgent> agent = std::move(m_managementAgent);
    if (agent) {
        // Its entry under its own id must not outlive it.
        for (auto it = m_devices.begin(); it != m_devices.end();) {
            // The whole table is scanned by pointer because AddManagementServer enters the same
            // agent under the id of each management entry a server list carries.
            if (it.value() == static_cast<CDeviceAgent*>(agent.get()))
                it = m_devices.erase(it);
            else
                ++it;
        }
    }
    return agent;
}

// Replaces the management agent with a new one of the given kind. The old one is destroyed first,
// by resetting the pointer TakeManagementAgent returns.
void CDeviceManager::selectManagementAgent(int kind)
{
    // The old agent's thread is stopped without the table lock held: a
    // request it is finishing may still call into the device manager.
    TakeManagementAgent().reset();

    QMutexLocker locker(&m_tableLock);
    // The kind is stored even when no agent can be made, and AddRecordingServer later passes it to
    // MakeRecordingAgent.
    m_managementKind = kind;
    m_managementAgent.reset(MakeManagementAgent(kind));
    // With no management agent, ReadManagementValues reports it absent and AddServer then ignores
    // every server list until a later call succeeds.
    if (!m_managementAgent)
        return;
    m_managementAgent->SetFailoverLogCallback(m_managementLogCallback, m_logQueryContext);
    // The agent's LocallyGotData is re-emitted as the device manager's own signal on the agent's
    // thread, with no queueing.
    connect(m_managementAgent.get(), &IServerAgent::LocallyGotData, this, &IDeviceManager::LocallyGotData,
            Qt::DirectConnection);
}

// Copies the management agent's login and connection values in one locked pass, so all fields come
// from the same moment. With no agent, present stays false and every other field keeps its
// default.
CDeviceManager::SManagementValues CDeviceManager::ReadManagementValues() const
{
    QMutexLocker locker(&m_tableLock);
    SManagementValues values;
    CManagementServerAgent* agent = m_managementAgent.get();
    if (!agent)
        return values;
    values.present = true;
    values.sessionId = static_cast<qint32>(agent->GetSessionId());
    values.sessionTextA = agent->GetSessionTextA();
    values.sessionTextB = agent->GetSessionTextB();
    values.userName = agent->GetUserName();
    values.password = agent->GetPassword();
    values.host = agent->GetHostAddress();
    values.port = agent->GetPort();
    values.serverKind = agent->GetServerKind();
    values.connectStatus = agent->GetConnectStatus();
    return values;
}

// Maps the management server kind to the connect kind a recording agent is given. Any kind not
// listed here, known or not, gets kConnectKind2x.
int CDeviceManager::ConnectKind(const SManagementValues& values) const
{
    switch (values.serverKind) {
    case IManagementServerAgent::ServerKindOneX:
        return CDeviceAgent::kConnectKind1x;
    case IManagementServerAgent::ServerKindJQD:
        return CDeviceAgent::kConnectKindJqd;
    case IManagementServerAgent::ServerKindRest:
        return CDeviceAgent::kConnectKindRest;
    case IManagementServerAgent::ServerKindXaxp:
        return CDeviceAgent::kConnectKindXaxp;
    default:
        return CDeviceAgent::kConnectKind2x;
    }
}

// Handles each list item in turn: a disabled server is removed; an enabled one gets a chosen
// address and three relation lists, then goes to AddServer. AddServer, and ReadManagementValues
// inside it, take m_tableLock again on the same thread.
void CDeviceManager::UpdateServers(const std::vector<SServerListItem>& servers)
{
    QMutexLocker locker(&m_tableLock);
    for (const SServerListItem& item : servers) {
        if (!item.enable) {
            RemoveServer(item.id);
            continue;
        }
        SServerAddressItem chosen;
        RelationList first;
        RelationList second;
        RelationList third;
        bool found = false;
        // The chosen address is the first interface with a non-empty LAN or WAN address. The
        // relation lists keep every interface in order, empty ones included. Example: for
        // interfaces [empty, LAN A], the second is chosen and each list gets two entries.
        for (const SServerAddressItem& address : item.interfaceList) {
            if (!found && (!address.ipLan.empty() || !address.ipWan.empty())) {
                chosen = address;
                found = true;
            }
            first.push_back({address.ipLan, address.portLan});
            second.push_back({address.ipWan, address.portWan});
            third.push_back({address.ipTalk, address.portTalk});
        }
        // When no interface has either address, the management host stands in for both LAN and WAN
        // and the ports keep their defaults. With no management agent the address stays empty, but
        // AddServer then returns without adding anything.
        if (chosen.ipLan.empty() && chosen.ipWan.empty() && m_managementAgent) {
            chosen.ipLan = m_managementAgent->GetHostAddress();
            chosen.ipWan = chosen.ipLan;
        }
        AddServer(item, chosen, first, second, third);
    }
}

// Dispatches one enabled list item by its kind; any other kind is ignored. Every branch needs the
// management session, so nothing is added while there is no management agent.
void CDeviceManager::AddServer(const SServerListItem& item, const SServerAddressItem& chosen,
                               const RelationList& firstAddresses, const RelationList& secondAddresses,
                               const RelationList& thirdAddresses)
{
    QMutexLocker locker(&m_tableLock);
    // Read once, so each agent set up in this call gets the same session values and credentials.
    const SManagementValues values = ReadManagementValues();
    // The server list comes from the management agent: without one there
    // is no session to set the servers up with.
    if (!values.present)
        return;
    switch (item.kind) {
    case kEntityRecordingServer:
        AddRecordingServer(item, chosen, values, firstAddresses, secondAddresses, thirdAddresses);
        return;
    case kEntityMetadataServer:
    case kEntityIVSServer: {
        CServerAgent* agent = item.kind == kEntityMetadataServer ? AddMetadataServer(item, chosen)
                                                                 : AddIVSServer(item, chosen);
        if (!agent)
            return;
        SetSessionValues(agent, values);
        agent->SetDeviceId(item.id);
        // Metadata and analytics servers without a name show their chosen LAN address; recording
        // servers take the list name even when it is empty.
        agent->SetDisplayName(item.name.empty() ? chosen.ipLan : item.name);
        agent->SetCredentials(values.userName, values.password);
        ApplyServerItem(agent, item, firstAddresses, secondAddresses, thirdAddresses);
        return;
    }
    case kEntityManagementServer:
        AddManagementServer(item, chosen, firstAddresses, secondAddresses, thirdAddresses);
        return;
    default:
        return;
    }
}

// Copies the management session id and both session texts onto a server agent; recording, metadata
// and analytics servers each get this on every list they appear in.
void CDeviceManager::SetSessionValues(CDeviceAgent* agent, const SManagementValues& values)
{
    agent->SetSessionId(values.sessionId);
    agent->SetSessionTextB(values.sessionTextB);
    agent->SetSessionTextA(values.sessionTextA);
}

// Kind and relation lists are always rewritten. Info text and time zone are written only when they
// differ, so a repeated identical list leaves them untouched.
void CDeviceManager::ApplyServerItem(CServerAgent* agent, const SServerListItem& item,
                                     const RelationList& firstAddresses, const RelationList& secondAddresses,
                                     const RelationList& thirdAddresses)
{
    agent->SetDeviceKind(item.kind);
    agent->SetRelationLists(firstAddresses, secondAddresses, thirdAddresses);
    if (agent->GetInfoText() != item.info)
        agent->SetInfoText(item.info);
    if (agent->GetTimeZoneOffset() != item.timeZoneAreaCode || agent->GetTimeZoneExtra() != item.timeZoneDst)
        agent->SetTimeZone(item.timeZoneAreaCode, item.timeZoneDst);
}

// The membership check keeps repeated server lists from registering the device manager twice on
// the same agent.
void CDeviceManager::RegisterLogListener(CServerAgent* agent)
{
    ILogListener* listener = this;
    if (!agent->HasLogListener(listener))
        agent->AddLogListener(listener);
}

// On first sight of a recording server this creates its agent, its mediator wrapper, its table
// entries, the status callback and the signal forwarding. Every call, new or old, then refreshes
// session, ids, name, credentials, mode and connect kind.
void CDeviceManager::AddRecordingServer(const SServerListItem& item, const SServerAddressItem& chosen,
                                        const SManagementValues& values, const RelationList& firstAddresses,
                                        const RelationList& secondAddresses, const RelationList& thirdAddresses)
{
    const quint64 id = item.id;
    CRecordingServerAgent* agent = m_recordingServers.value(id);
    if (!agent) {
        agent = MakeRecordingAgent(m_managementKind, item);
        if (!agent)
            return;
        // The new agent counts as same-host when the chosen LAN or WAN address and port equal the
        // management host and port. Example: management at H, port P, and a chosen LAN address H:P
        // gives true. This is checked only when the agent is created.
        const bool sameHost = (chosen.ipLan == values.host && static_cast<int>(chosen.portLan) == values.port) ||
                              (chosen.ipWan == values.host && static_cast<int>(chosen.portWan) == values.port);
        // 1.x, XaProtocol and Xaxp run the recording service on the
        // management server's machine: it is as reachable as that server.
        if (sameHost && (m_managementKind == kManagementOneX || m_managementKind == kManagementXaProtocol ||
                         m_managementKind == kManagementXaxp))
            agent->SetConnectStatus(values.connectStatus);
        // One wrapper per recording server, stored under the same id. It is deleted only by
        // DeleteRetiredAgents after RemoveServer retires it, or by Clear.
        auto* wrapper = new CDeviceUnitRpcMediatorWrapper(agent);
        m_recordingServers.insert(id, agent);
        // The server sits in m_devices under (id, id), so device lookups with the server id as
        // device id find it.
        m_devices.insert(Key(id, id), agent);
        m_units.insert(id, {});
        m_mediatorWrappers.insert(id, wrapper);
        // The context is this, which HandleDeviceUnitStatus casts back to reach the tables.
        // RemoveServer and Clear clear the callback before the agent is retired or deleted.
        agent->SetLogCallback(&CDeviceManager::HandleDeviceUnitStatus, this);
        // The target 0 here is replaced a few lines below, where the agent gets its real target.
        agent->SetConnection(chosen.ipLan, static_cast<int32_t>(chosen.portLan), id, 0);
        RegisterLogListener(agent);
        ConnectRecordingAgent(agent);
    }

    SetSessionValues(agent, values);
    agent->SetDeviceId(id);
    // Example: server 7 with failover active toward 9 gets target 9; otherwise it gets its own id,
    // 7.
    const quint64 target = agent->IsFailoverActive() == 1 ? agent->GetTargetServerId() : id;
    xaagent::PrintProgressOf("Setup Server Info IP : ", chosen.ipLan, " Port : ", chosen.portLan,
                             " original server ID : ", id, " target server ID : ", target);
    // The agent's current host and port are kept and only the ids are renewed, so for an existing
    // agent the newly chosen address is only printed.
    agent->SetConnection(agent->GetHostAddress(), agent->GetPort(), id, target);
    agent->SetDisplayName(item.name);
    agent->SetCredentials(values.userName, values.password);
    agent->SetDeviceKind(item.kind);
    agent->SetRelationLists(firstAddresses, secondAddresses, thirdAddresses);
    // The states code treats mode 1 as an ordinary server and mode 2 as a failover server.
    agent->SetServerMode(item.serveMode);
    agent->SetConnectKind(ConnectKind(values));
    if (agent->GetInfoText() != item.info)
        agent->SetInfoText(item.info);
    if (agent->GetTimeZoneOffset() != item.timeZoneAreaCode || agent->GetTimeZoneExtra() != item.timeZoneDst)
        agent->SetTimeZone(item.timeZoneAreaCode, item.timeZoneDst);
}

// Forwards the recording agent's result signals to the device manager's signals of the same names
// and sends a few to CDeviceManager handlers. All connections are direct, so they run on the
// emitting agent's thread. This is called only when the agent is created, since these connects do
// not use UniqueConnection.
void CDeviceManager::ConnectRecordingAgent(CRecordingServerAgent* agent)
{
    const auto direct = Qt::DirectConnection;
    connect(agent, &IServerAgent::RecordingDatesArrival, this, &IDeviceManager::RecordingDatesArrival, direct);
    connect(agent, &IServerAgent::ControlDigitalOutputFinished, this, &IDeviceManager::ControlDigitalOutputFinished,
            direct);
    connect(agent, &IServerAgent::GetPresetsFinished, this, &IDeviceManager::GetPresetsFinished, direct);
    connect(agent, &IServerAgent::SetPresetsFinished, this, &IDeviceManager::SetPresetsFinished, direct);
    connect(agent, &IServerAgent::RemovePresetsFinished, this, &IDeviceManager::RemovePresetsFinished, direct);
    connect(agent, &IServerAgent::GetPatrolConstraintsFinished, this, &IDeviceManager::GetPatrolConstraintsFinished,
            direct);
    connect(agent, &IServerAgent::GetPatrolStatusFinished, this, &IDeviceManager::GetPatrolStatusFinished, direct);
    connect(agent, &IServerAgent::GetPatrolSettingsFinished, this, &IDeviceManager::GetPatrolSettingsFinished,
            direct);
    connect(agent, &IServerAgent::SetPatrolSettingsFinished, this, &IDeviceManager::SetPatrolSettingsFinished,
            direct);
    connect(agent, &IServerAgent::StartPatrolFinished, this, &IDeviceManager::StartPatrolFinished, direct);
    connect(agent, &IServerAgent::StopPatrolFinished, this, &IDeviceManager::StopPatrolFinished, direct);
    connect(agent, &IServerAgent::StartAutoPanFinished, this, &IDeviceManager::StartAutoPanFinished, direct);
    connect(agent, &IServerAgent::StopAutoPanFinished, this, &IDeviceManager::StopAutoPanFinished, direct);
    connect(agent, &IServerAgent::GetPTZSpeedParameterFinished, this, &IDeviceManager::GetPTZSpeedParameterFinished,
            direct);
    connect(agent, &IServerAgent::SetPTZSpeedParameterFinished, this, &IDeviceManager::SetPTZSpeedParameterFinished,
            direct);
    connect(agent, &IServerAgent::SetPTZControlLockFinished, this, &CDeviceManager::OnSetPTZControlLockFinished,
            direct);
    connect(agent, &IServerAgent::FailoverStatusChanged, this, &IDeviceManager::ServerFailoverStatusChanged, direct);
    // OnServerConnectionStatusChanged asks a newly connected recording server for the status of
    // all its devices, then emits ServerConnectionChanged.
    connect(agent, &IServerAgent::ConnectionStatusChanged, this, &CDeviceManager::OnServerConnectionStatusChanged,
            direct);
    connect(agent, &IServerAgent::RuDodivorCalibrationUpdated, this, &CDeviceManager::OnRuDodivorCalibrationUpdated,
            direct);
    connect(agent, &IServerAgent::GetBookmarkFinished, this, &CDeviceManager::OnGetBookmarkFinished, direct);
}

// Table entry shared by metadata and analytics servers: the kind's own table, m_devices under (id,
// id), an empty unit list, the connection with the given target, and the log listener.
void CDeviceManager::EnterServerAgent(QHash<qulonglong, CServerAgent*>& table, CServerAgent* agent,
                                      const SServerListItem& item, const SServerAddressItem& chosen,
                                      quint64 targetServerId)
{
    table.insert(item.id, agent);
    m_devices.insert(Key(item.id, item.id), agent);
    m_units.insert(item.id, {});
    agent->SetConnection(chosen.ipLan, static_cast<int32_t>(chosen.portLan), item.id, targetServerId);
    RegisterLogListener(agent);
}

CServerAgent* CDeviceManager::AddMetadataServer(const SServerListItem& item, const SServerAddressItem& chosen)
{
    // An existing agent is returned unchanged; only the refresh in AddServer applies to it.
    if (CServerAgent* agent = m_metadataServers.value(item.id))
        return agent;
    CServerAgent* agent = MakeMetadataServerAgent();
    if (!agent)
        return nullptr;
    EnterServerAgent(m_metadataServers, agent, item, chosen, item.id);
    connect(agent, &IServerAgent::ConnectionStatusChanged, this, &CDeviceManager::OnServerConnectionStatusChanged,
            Qt::DirectConnection);
    return agent;
}

CServerAgent* CDeviceManager::AddIVSServer(const SServerListItem& item, const SServerAddressItem& chosen)
{
    if (CServerAgent* agent = m_ivsServers.value(item.id))
        return agent;
    CServerAgent* agent = MakeIVSServerAgent();
    if (!agent)
        return nullptr;
    // The attached server id becomes the target, which OnChangeServerConnection compares to pass a
    // metadata server's status on to its analytics servers.
    EnterServerAgent(m_ivsServers, agent, item, chosen, item.attachedServerId);
    // It works with its metadata server and is reachable as that one is.
    if (CServerAgent* metadata = m_metadataServers.value(item.attachedServerId))
        agent->SetConnectStatus(metadata->GetConnectStatus());
    return agent;
}

// Makes no agent: the existing management agent is entered under the list's id and takes the
// list's name, id and item values. With no management agent the entry is skipped.
void CDeviceManager::AddManagementServer(const SServerListItem& item, const SServerAddressItem& chosen,
                                         const RelationList& firstAddresses, const RelationList& secondAddresses,
                                         const RelationList& thirdAddresses)
{
    CManagementServerAgent* agent = m_managementAgent.get();
    if (!agent)
        return;
    const quint64 id = item.id;
    m_devices.insert(Key(id, id), agent);
    m_units.insert(id, {});
    RegisterLogListener(agent);
    // A repeated server list must not connect the agent a second time.
    connect(agent, &IServerAgent::ConnectionStatusChanged, this, &CDeviceManager::OnServerConnectionStatusChanged,
            static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::UniqueConnection));
    agent->SetDeviceId(id);
    // Keeps the host and port used for login; only the original and target ids become the list's
    // id.
    agent->SetConnection(agent->GetHostAddress(), agent->GetPort(), id, id);
    agent->SetDisplayName(item.name.empty() ? chosen.ipLan : item.name);
    ApplyServerItem(agent, item, firstAddresses, secondAddresses, thirdAddresses);
}

// Takes a server and its units out of every table and retires the server agent and its wrapper,
// which DeleteRetiredAgents deletes later. An unknown id changes nothing and retires nothing.
void CDeviceManager::RemoveServer(quint64 serverId)
{
    QMutexLocker locker(&m_tableLock);
    // CleanUpFailoverOfRemovedServer looks the server up in m_recordingServers, so it has to run
    // before the removal below.
    if (m_recordingServers.contains(serverId))
        CleanUpFailoverOfRemovedServer(serverId);
    // The loop walks a returned list while RemoveDevice changes the unit table underneath it.
    for (IDeviceUnitAgent* unit : GetDeviceUnitAgents(serverId))
        RemoveDevice(serverId, unit->GetDeviceId());

    CServerAgent* agent = FindServerAgent(serverId);
    CDeviceUnitRpcMediatorWrapper* wrapper = m_mediatorWrappers.value(serverId);
    if (auto* recording = m_recordingServers.value(serverId))
        recording->ClearLogCallback();
    ILogListener* listener = this;
    if (agent && agent->HasLogListener(listener))
        agent->RemoveLogListener(listener);

    m_recordingServers.remove(serverId);
    m_metadataServers.remove(serverId);
    m_ivsServers.remove(serverId);
    m_mediatorWrappers.remove(serverId);
    m_units.remove(serverId);
    m_devices.remove(Key(serverId, serverId));

    // The management agent is owned apart and lives until the next
    // selectManagementAgent: it only leaves the tables.
    if (agent && agent != m_managementAgent.get())
        m_retiredAgents.push_back(agent);
    if (wrapper)
        m_retiredMediatorWrappers.append(wrapper);
}

// Removes each old id that the new list lacks; a listed but disabled server stays for
// UpdateServers to remove. Example: old ids {3, 5} and a list with 3 only removes 5.
void CDeviceManager::RemoveVanishedServers(const std::vector<quint64>& oldIds,
                                           const std::vector<SServerListItem>& servers)
{
    QMutexLocker locker(&m_tableLock);
    for (quint64 id : oldIds) {
        const bool listed =
            std::any_of(servers.begin(), servers.end(), [id](const SServerListItem& item) { return item.id == id; });
        if (!listed)
            RemoveServer(id);
    }
}

// The list is fetched before any removal, and the management agent is skipped, so its table
// entries stay.
void CDeviceManager::RemoveNonManagementServers()
{
    QMutexLocker locker(&m_tableLock);
    for (IServerAgent* agent : GetAllServerAgents()) {
        if (agent != static_cast<IServerAgent*>(m_managementAgent.get()))
            RemoveServer(agent->GetDeviceId());
    }
}

// The pending lists are swapped out under the lock and deleted after it is released. A destructor
// that throws is logged, and the remaining agents are still deleted. Wrappers are deleted after
// all agents.
void CDeviceManager::DeleteRetiredAgents()
{
    std::vector<IDeviceAgent*> agents;
    QList<CDeviceUnitRpcMediatorWrapper*> wrappers;
    {
        QMutexLocker locker(&m_tableLock);
        agents.swap(m_retiredAgents);
        wrappers.swap(m_retiredMediatorWrappers);
    }
    // Deleting a server agent waits for its thread, whose last request may
    // call into the device manager: the table lock is not held here.
    for (IDeviceAgent* agent : agents) {
        try {
            delete agent;
        } catch (const std::exception& error) {
            xaagent::PrintProgressOf("Device manager: deleting a retired agent failed: ", error.what(), "\n");
        } catch (...) {
            xaagent::PrintProgressOf("Device manager: deleting a retired agent failed.\n");
        }
    }
    qDeleteAll(wrappers);
}

// A copy of the pending list; its pointers stay valid until the next DeleteRetiredAgents or Clear.
std::vector<IDeviceAgent*> CDeviceManager::GetRetiredAgents() const
{
    QMutexLocker locker(&m_tableLock);
    return m_retiredAgents;
}

// Gathers every agent and wrapper under the lock and empties all tables, then deletes everything
// after the lock is released. The management agent survives; only its login data is cleared.
void CDeviceManager::Clear()
{
    std::vector<IDeviceAgent*> doomed;
    QList<CDeviceUnitRpcMediatorWrapper*> doomedWrappers;
    QList<CEMapWrapper*> eMaps;
    QList<CPanoramaWrapper*> panoramas;
    QList<CWebDataWrapper*> webBookmarks;
    QList<CAPPDataWrapper*> appLaunchers;
    {
        QMutexLocker locker(&m_tableLock);
        for (IServerAgent* server : GetAllServerAgents()) {
            const quint64 id = server->GetDeviceId();
            for (CDeviceUnitAgent* unit : m_units.value(id)) {
                if (!unit)
                    continue;
                for (ICameraAgent* agent : unit->GetCameraAgents())
                    doomed.push_back(dynamic_cast<IDeviceAgent*>(agent));
                for (IDIOAgent* agent : unit->GetDigitalIOAgents())
                    doomed.push_back(dynamic_cast<IDeviceAgent*>(agent));
                for (IPTZAgent* agent : unit->GetPTZAgents())
                    doomed.push_back(dynamic_cast<IDeviceAgent*>(agent));
                for (IMetadataAgent* agent : unit->GetMetadataAgents())
                    doomed.push_back(dynamic_cast<IDeviceAgent*>(agent));
                for (IIVSAgent* agent : unit->GetIVSAgents())
                    doomed.push_back(dynamic_cast<IDeviceAgent*>(agent));
                unit->DetachAll();
                doomed.push_back(unit);
            }
            // Taking the wrapper out of the table keeps the later loop over m_mediatorWrappers
            // from collecting it a second time.
            if (CDeviceUnitRpcMediatorWrapper* wrapper = m_mediatorWrappers.take(id))
                doomedWrappers.append(wrapper);
            // The management agent loses its units and wrapper but is not deleted here, because
            // m_managementAgent owns it.
            if (server == static_cast<IServerAgent*>(m_managementAgent.get()))
                continue;
            if (auto* recording = m_recordingServers.value(id))
                recording->ClearLogCallback();
            doomed.push_back(server);
        }
        // Channel agents that are in the tables but on no unit (a unit that
        // was refreshed without them) go too: nothing is left behind.
        const std::set<IDeviceAgent*> listed(doomed.begin(), doomed.end());
        for (CDeviceAgent* agent : std::as_const(m_devices)) {
            if (agent && !listed.count(agent) && agent != static_cast<CDeviceAgent*>(m_managementAgent.get()))
                doomed.push_back(agent);
        }
        // Only wrappers whose id no listed server had are still in the table here.
        for (CDeviceUnitRpcMediatorWrapper* wrapper : std::as_const(m_mediatorWrappers))
            doomedWrappers.append(wrapper);
        m_recordingServers.clear();
        m_metadataServers.clear();
        m_ivsServers.clear();
        m_cameras.clear();
        m_metadataSources.clear();
        m_ivsDevices.clear();
        m_devices.clear();
        m_units.clear();
        m_mediatorWrappers.clear();

        // Both the current and the previous wrapper sets are collected; lookups give out pointers
        // from both.
        m_eMaps.clear();
        eMaps = m_eMapsById.values() + m_previousEMapsById.values();
        m_eMapsById.clear();
        m_previousEMapsById.clear();
        panoramas = m_panoramas + m_previousPanoramas;
        m_panoramas.clear();
        m_previousPanoramas.clear();
        m_panoramasById.clear();
        webBookmarks = m_webBookmarks + m_previousWebBookmarks;
        m_webBookmarks.clear();
        m_previousWebBookmarks.clear();
        m_webBookmarksById.clear();
        appLaunchers = m_appLaunchers + m_previousAppLaunchers;
        m_appLaunchers.clear();
        m_previousAppLaunchers.clear();
        m_appLaunchersById.clear();
    }

    // Order of deletion: tree agents, then mediator wrappers, then retired agents, then the map,
    // panorama, bookmark and launcher wrappers.
    for (IDeviceAgent* agent : doomed)
        delete agent;
    qDeleteAll(doomedWrappers);
    // Stays outside the locked block because DeleteRetiredAgents takes the table lock itself.
    DeleteRetiredAgents();
    qDeleteAll(eMaps);
    qDeleteAll(panoramas);
    qDeleteAll(webBookmarks);
    qDeleteAll(appLaunchers);

    // Only the pointer is read under the lock; ClearLoginData runs without it.
    CManagementServerAgent* management = nullptr;
    {
        QMutexLocker locker(&m_tableLock);
        management = m_managementAgent.get();
    }
    if (management)
        management->ClearLoginData();
    m_logCache.Clear();
}
