// CDeviceManager: the lower level of the tree. One device unit per device of
// a server's device list and, below it, one agent per enabled channel
// (camera, digital input or output, PTZ head, metadata-source or analytics
// channel); their creation, refresh, registration and retirement.
#include "agent/servers/DeviceManager.h"

#include <QMutexLocker>

#include <algorithm>
#include <type_traits>

#include "agent/api/ICameraAgent.h"
#include "agent/api/IDIOAgent.h"
#include "agent/api/IIVSAgent.h"
#include "agent/api/IMetadataAgent.h"
#include "agent/api/IMetadataServerAgent.h"
#include "agent/api/IPTZAgent.h"
#include "agent/core/Progress.h"
#include "agent/devices/CameraAgent.h"
#include "agent/devices/DIOAgent.h"
#include "agent/devices/DeviceUnitAgent.h"
#include "agent/devices/IVSAgent.h"
#include "agent/devices/MetadataAgent.h"
#include "agent/devices/PTZAgent.h"
#include "agent/servers/DeviceUnitRpcMediatorWrapper.h"
#include "agent/servers/ManagementServerAgentXaProtocol.h"
#include "agent/servers/RecordingServerAgent.h"

// Each listed device is accepted only when the server agent is known and the item is enabled. A
// metadata-source device also needs its plug-in in the metadata server's plug-in table, but only
// when a metadata server exists for this id. Accepted devices get a unit, which is created or
// reused, refreshed and then given its channels. Rejected devices are removed.
void CDeviceManager::UpdateDevices(quint64 serverId, const std::vector<SDeviceListItem>& devices)
{
    // RemoveDevice and AddDeviceEntry take m_tableLock again on this thread while it is held here,
    // so the lock must allow re-entry.
    QMutexLocker locker(&m_tableLock);
    // Read once, so every unit and channel set up in this call gets the same session values, user
    // name and password.
    const SManagementValues values = ReadManagementValues();
    CServerAgent* server = FindServerAgent(serverId);
    // May be null; then the plug-in check is skipped and metadata-source devices are judged on
    // server and enable alone.
    CServerAgent* metadataServer = m_metadataServers.value(serverId);

    for (const SDeviceListItem& item : devices) {
        bool accepted = server && item.enable;
        if (accepted && item.kind == kEntityMetadataSourceDevice && metadataServer) {
            IMetadataServerAgent* view = MetadataView(metadataServer);
            accepted = view && view->HasPluginInfo(item.pluginId);
        }
        std::string name = item.name;
        // An unnamed device takes the LAN address of its first interface as its display name; with
        // no interfaces it stays unnamed and is removed.
        if (name.empty() && !item.interfaceList.empty())
            name = item.interfaceList.front().ipLan;
        // Removal also covers a device that was accepted on an earlier call and is now disabled,
        // unnamed or missing its plug-in.
        if (!accepted || name.empty()) {
            RemoveDevice(serverId, item.id);
            continue;
        }

        CDeviceAgent* entry = m_devices.value(Key(serverId, item.id));
        auto* unit = dynamic_cast<CDeviceUnitAgent*>(entry);
        // The key is held by an agent that is not a unit, for example a channel with the same id;
        // that agent is left as it is and the device is not set up.
        if (entry && !unit) {
            xaagent::PrintProgressOf("Device manager: device ", item.id, " of server ", serverId,
                                     " is no device unit; its entry is skipped.\n");
            continue;
        }
        if (!unit) {
            unit = new CDeviceUnitAgent();
            m_units[serverId].append(unit);
            m_devices.insert(Key(serverId, item.id), unit);
            // Direct connections run the manager's handlers on the emitting thread at the moment
            // of the signal, not through an event queue.
            const auto direct = Qt::DirectConnection;
            connect(unit, &CDeviceUnitAgent::UpdateConnectionStatus, this,
                    &IDeviceManager::UpdateDeviceConnectionStatus, direct);
            connect(unit, &CDeviceUnitAgent::StartRecording, this, &IDeviceManager::StartRecording, direct);
            connect(unit, &CDeviceUnitAgent::StartSecondStreamRecording, this,
                    &IDeviceManager::StartSecondStreamRecording, direct);
            connect(unit, &CDeviceUnitAgent::StartManualRecording, this, &IDeviceManager::StartManualRecording,
                    direct);
            connect(unit, &CDeviceUnitAgent::UpdatePTZControlLock, this, &IDeviceManager::UpdatePTZControlLock,
                    direct);
            connect(unit, &CDeviceUnitAgent::IOStateUpdated, this, &IDeviceManager::IOStateUpdated, direct);
        } else {
            // A reused unit drops its channel lists, so the attach calls in AddDeviceEntry rebuild
            // them from the current child list. The channel agents themselves stay in the tables.
            unit->DetachAll();
        }

        SetSessionValues(unit, values);
        unit->SetDeviceId(item.id);
        // A unit names the same server as both its original and its target server.
        unit->SetConnection(server->GetHostAddress(), server->GetPort(), serverId, serverId);
        // A unit's parent id is its own id. Its channels get the unit's device id as parent, which
        // is how DetachFromUnit finds the unit again.
        unit->SetParentId(item.id);
        unit->SetDisplayName(name);
        unit->SetCredentials(values.userName, values.password);
        unit->SetDeviceKind(item.kind);
        // Video devices get unit kind 0 and every other kind gets 1.
        unit->SetUnitKind(item.kind == kEntityVideoDevice ? 0 : 1);
        AddDeviceEntry(item, unit, serverId);
    }
}

// Dispatches on the unit's kind to the channel builder for that kind; any other kind, or a null
// unit, adds no channels.
void CDeviceManager::AddDeviceEntry(const SDeviceListItem& unitItem, CDeviceUnitAgent* unit, quint64 /*serverId*/)
{
    if (!unit)
        return;
    QMutexLocker locker(&m_tableLock);
    switch (unitItem.kind) {
    case kEntityVideoDevice:
    case kEntityIODevice:
        AddUnitChannels(unitItem, unit);
        return;
    case kEntityMetadataSourceDevice:
        AddMetadataChannels(unitItem, unit, false);
        return;
    case kEntityIVSPlugin:
        AddMetadataChannels(unitItem, unit, true);
        return;
    default:
        return;
    }
}

// Sets what every channel agent shares: session values, id, the unit's host and port, the unit's
// original server as source, targetServerId as target, the unit as parent, name, credentials and
// kind.
void CDeviceManager::ApplyCommonSettings(CDeviceAgent* agent, const SDeviceListItem& channel, CDeviceUnitAgent* unit,
                                         bool withConnectKind, quint64 targetServerId)
{
    const SManagementValues values = ReadManagementValues();
    const quint64 serverId = unit->GetOriginalServerId();
    SetSessionValues(agent, values);
    agent->SetDeviceId(channel.id);
    agent->SetConnection(unit->GetHostAddress(), unit->GetPort(), serverId, targetServerId);
    agent->SetParentId(unit->GetDeviceId());
    agent->SetDisplayName(channel.name);
    agent->SetCredentials(values.userName, values.password);
    agent->SetDeviceKind(channel.kind);
    // Metadata and analytics channels stop here and get no connect kind or host server.
    if (!withConnectKind)
        return;
    agent->SetConnectKind(ConnectKind(values));
    // A JQD recording server is reached through its host server.
    if (values.serverKind == IManagementServerAgent::ServerKindJQD) {
        // If no recording server is registered for the unit's server, the host server id is left
        // as it was.
        if (CRecordingServerAgent* recording = m_recordingServers.value(serverId))
            agent->SetHostServerId(RecordingHostServerId(recording));
    }
}

namespace {

// The agent under a key may be reused only when it is of the kind the
// channel now names.
bool FitsChannel(CDeviceAgent* agent, int kind)
{
    // For I/O the direction must also match. A reused input agent whose channel is now an output
    // relay does not fit, so it is removed and built again.
    switch (kind) {
    case kEntityCamera:
        return dynamic_cast<CCameraAgent*>(agent) != nullptr;
    case kEntityDigitalInput:
    case kEntityOutputRelay: {
        auto* io = dynamic_cast<CDIOAgent*>(agent);
        return io && io->IsInput() == (kind == kEntityDigitalInput);
    }
    case kEntityPTZMotor:
        return dynamic_cast<CPTZAgent*>(agent) != nullptr;
    default:
        return false;
    }
}

} // namespace

// Builds or refreshes the camera, digital I/O and PTZ agents listed under a video or I/O unit, and
// registers them in the tables and on the unit.
void CDeviceManager::AddUnitChannels(const SDeviceListItem& unitItem, CDeviceUnitAgent* unit)
{
    const SManagementValues values = ReadManagementValues();
    const quint64 serverId = unit->GetOriginalServerId();
    for (const SDeviceListItem& channel : unitItem.childList) {
        if (!channel.enable) {
            RemoveDevice(serverId, channel.id);
            continue;
        }
        // Kinds outside the numeric range from camera to PTZ motor are skipped, and their existing
        // agents are not removed.
        if (channel.kind < kEntityCamera || channel.kind > kEntityPTZMotor)
            continue;
        const Key key(serverId, channel.id);
        CDeviceAgent* agent = m_devices.value(key);
        // An agent of the wrong kind is removed, which also detaches it from its unit and retires
        // it, so a new one is built below.
        if (agent && !FitsChannel(agent, channel.kind)) {
            RemoveDevice(serverId, channel.id);
            agent = nullptr;
        }
        // A reused camera loses its old profiles, so the loop further down adds the current ones
        // without keeping duplicates.
        if (auto* camera = dynamic_cast<CCameraAgent*>(agent))
            camera->ClearStreamProfiles();
        if (!agent) {
            CDeviceUnitRpcMediatorWrapper* wrapper = m_mediatorWrappers.value(serverId);
            // Without a mediator wrapper for the server no agent can be built, and the channel is
            // skipped.
            if (!wrapper)
                continue;
            if (channel.kind == kEntityCamera)
                agent = new CCameraAgent(wrapper);
            else if (channel.kind == kEntityPTZMotor)
                agent = new CPTZAgent(unit, wrapper);
            else
                agent = new CDIOAgent(channel.kind == kEntityDigitalInput, unit, wrapper);
        }

        // Camera, I/O and PTZ channels target the unit's own server and get a connect kind.
        ApplyCommonSettings(agent, channel, unit, true, serverId);
        if (auto* camera = dynamic_cast<CCameraAgent*>(agent)) {
            camera->SetInfoText34(unitItem.loginName, unitItem.password);
            camera->SetInfoText0(unitItem.brand);
            camera->SetInfoText1(unitItem.model);
            camera->SetChannel(channel.channel);
            // The stream port is set only for a REST management server whose agent is the
            // XA-protocol type; otherwise it keeps its earlier value.
            if (values.serverKind == IManagementServerAgent::ServerKindRest) {
                if (auto* rest = dynamic_cast<CManagementServerAgentXaProtocol*>(m_managementAgent.get()))
                    camera->SetStreamPort(rest->GetRtspPort());
            }
            if (!unitItem.interfaceList.empty())
                camera->SetInfoText2(unitItem.interfaceList.front().ipLan);
            for (const SStreamProfile& profile : channel.streamProfiles)
                camera->AddStreamProfile(profile);
            // Inserting under the key replaces any earlier entry; for a reused agent it stores the
            // same pointer again.
            m_devices.insert(key, camera);
            m_cameras.insert(key, camera);
            unit->AttachCameraAgent(camera);
        } else if (auto* ptz = dynamic_cast<CPTZAgent*>(agent)) {
            ptz->SetMotorInfo(channel.cameraId);
            ptz->SetSupportPan(channel.supportPan);
            ptz->SetSupportTilt(channel.supportTilt);
            ptz->SetSupportZoom(channel.supportZoom);
            ptz->SetSupportFocus(channel.supportFocus);
            ptz->SetSupportPreset(channel.supportPreset);
            ptz->SetSupportAutoPan(channel.supportAutoPan);
            ptz->SetSupportAreaZoom(channel.supportAreaZoom);
            ptz->SetSupportHome(channel.supportHome);
            ptz->SetSupportMove(channel.supportMove);
            ptz->SetSupportContinuous(channel.supportContinuous);
            ptz->SetSupportDynamicSpeed(channel.supportDynamicSpeed);
            ptz->SetSupportAutoFocus(channel.supportAutoFocus);
            ptz->SetExtraCapabilityA(channel.extraCapabilityA);
            ptz->SetExtraCapabilityB(channel.extraCapabilityB);
            m_devices.insert(key, ptz);
            unit->AttachPTZAgent(ptz);
        } else if (auto* io = dynamic_cast<CDIOAgent*>(agent)) {
            m_devices.insert(key, io);
            unit->AttachDigitalIOAgent(io);
        }
    }
}

// Sets the unit's plug-in texts, then syncs its metadata-source channels (analytics false) or
// analytics channels (analytics true) with the child list. Agents of that kind that are no longer
// listed under the unit are removed.
void CDeviceManager::AddMetadataChannels(const SDeviceListItem& unitItem, CDeviceUnitAgent* unit, bool analytics)
{
    const quint64 serverId = unit->GetOriginalServerId();
    CServerAgent* server = analytics ? m_ivsServers.value(serverId) : m_metadataServers.value(serverId);
    // An analytics server works with the metadata server it is attached to
    // (its target server), whose plug-in table names the plug-in.
    CServerAgent* pluginServer = server;
    if (analytics)
        pluginServer = server ? m_metadataServers.value(server->GetTargetServerId()) : nullptr;
    unit->SetUnitTextA(unitItem.pluginId);
    // Text B stays empty when no server holding the plug-in table is found.
    unit->SetUnitTextB(pluginServer ? FindPluginInfo(pluginServer, unitItem.pluginId) : std::string());
    // Without a child list the existing channel agents are kept untouched, including ones no
    // longer listed.
    if (!(analytics ? unitItem.pluginHasChildList : unitItem.hasChildList))
        return;

    // Starts with every agent of this kind that has this unit as parent. Listed ids are struck off
    // as the loop meets them. With ids 5 and 6 known and only 5 listed, 6 is removed after the
    // loop.
    QList<Key> stale;
    const auto collectStale = [&](const auto& table) {
        for (auto it = table.cbegin(); it != table.cend(); ++it) {
            if (it.key().first == serverId && it.value() && it.value()->GetParentId() == unit->GetDeviceId())
                stale.append(it.key());
        }
    };
    if (analytics)
        collectStale(m_ivsDevices);
    else
        collectStale(m_metadataSources);

    // Analytics channels target their server's target server; metadata channels, or analytics
    // without a server, target this server.
    const quint64 target = analytics && server ? server->GetTargetServerId() : serverId;
    for (const SDeviceListItem& channel : unitItem.childList) {
        const Key key(serverId, channel.id);
        stale.removeAll(key);
        if (!channel.enable) {
            RemoveDevice(serverId, channel.id);
            continue;
        }
        CDeviceAgent* existing = m_devices.value(key);
        CDeviceAgent* agent = analytics ? static_cast<CDeviceAgent*>(m_ivsDevices.value(key))
                                        : static_cast<CDeviceAgent*>(m_metadataSources.value(key));
        // The id is held in the device table by an agent that is not the one in this kind's table,
        // such as a camera. That agent is removed before this kind's agent is stored.
        if (existing && existing != agent) {
            // Another kind of agent held the id: it gives way.
            RemoveDevice(serverId, channel.id);
        }
        if (!agent)
            agent = analytics ? static_cast<CDeviceAgent*>(new CIVSAgent()) : new CMetadataAgent();
        // No connect kind or host server for these channels.
        ApplyCommonSettings(agent, channel, unit, false, target);
        m_devices.insert(key, agent);
        if (auto* ivs = dynamic_cast<CIVSAgent*>(agent)) {
            ivs->SetDescriptionText(unitItem.pluginId);
            m_ivsDevices.insert(key, ivs);
            unit->AttachIVSAgent(ivs);
        } else if (auto* source = dynamic_cast<CMetadataAgent*>(agent)) {
            source->SetDescriptionText(unitItem.pluginId);
            m_metadataSources.insert(key, source);
            unit->AttachMetadataAgent(source);
        }
    }
    for (const Key& key : std::as_const(stale))
        RemoveDevice(key.first, key.second);
}

template <typename Table, typename Agent>
bool CDeviceManager::TakeOut(Table& table, const Key& key, Agent* agent)
{
    if (!agent)
        return false;
    auto found = table.find(key);
    if (found != table.end() && found.value() == agent) {
        table.erase(found);
        return true;
    }
    // A key that no longer matches the agent's ids: look for the agent.
    bool taken = false;
    for (auto it = table.begin(); it != table.end();) {
        if (it.value() == agent) {
            it = table.erase(it);
            taken = true;
        } else {
            ++it;
        }
    }
    return taken;
}

// Queues an agent once in m_retiredAgents; nothing is deleted here.
void CDeviceManager::Retire(IDeviceAgent* agent)
{
    if (agent && std::find(m_retiredAgents.begin(), m_retiredAgents.end(), agent) == m_retiredAgents.end())
        m_retiredAgents.push_back(agent);
}

// Finds the agent's unit by parent id on the same server and rebuilds the unit's channel lists
// without that agent.
void CDeviceManager::DetachFromUnit(quint64 serverId, IDeviceAgent* agent)
{
    auto* unit = dynamic_cast<CDeviceUnitAgent*>(m_devices.value(Key(serverId, agent->GetParentId())));
    if (!unit)
        return;
    // Copies taken before DetachAll empty the unit's lists; each list is then reattached minus the
    // removed agent.
    const auto cameras = unit->GetCameraAgents();
    const auto ios = unit->GetDigitalIOAgents();
    const auto ptzs = unit->GetPTZAgents();
    const auto sources = unit->GetMetadataAgents();
    const auto analytics = unit->GetIVSAgents();
    unit->DetachAll();
    const auto keeps = [agent](auto* other) { return dynamic_cast<IDeviceAgent*>(other) != agent; };
    for (ICameraAgent* other : cameras)
        if (keeps(other))
            unit->AttachCameraAgent(dynamic_cast<CCameraAgent*>(other));
    for (IDIOAgent* other : ios)
        if (keeps(other))
            unit->AttachDigitalIOAgent(dynamic_cast<CDIOAgent*>(other));
    for (IPTZAgent* other : ptzs)
        if (keeps(other))
            unit->AttachPTZAgent(dynamic_cast<CPTZAgent*>(other));
    for (IMetadataAgent* other : sources)
        if (keeps(other))
            unit->AttachMetadataAgent(dynamic_cast<CMetadataAgent*>(other));
    for (IIVSAgent* other : analytics)
        if (keeps(other))
            unit->AttachIVSAgent(dynamic_cast<CIVSAgent*>(other));
}

// A device id held by a unit of this server removes the whole unit with its channels. Any other id
// removes a single channel agent. Server agents are never removed here.
void CDeviceManager::RemoveDevice(quint64 serverId, quint64 deviceId)
{
    QMutexLocker locker(&m_tableLock);
    const Key key(serverId, deviceId);
    CDeviceUnitAgent* unit = nullptr;
    // Only the first unit with this device id is taken out of the server's list.
    if (m_units.contains(serverId)) {
        QList<CDeviceUnitAgent*>& units = m_units[serverId];
        for (int i = 0; i < units.size(); ++i) {
            if (units[i] && units[i]->GetDeviceId() == deviceId) {
                unit = units.takeAt(i);
                break;
            }
        }
    }

    if (unit) {
        // Each channel leaves its own table (when it has one) and the device
        // table, and is retired.
        const auto retireChannels = [&](const auto& views, auto* ownTable) {
            for (auto* view : views) {
                auto* agent = dynamic_cast<CDeviceAgent*>(view);
                if (!agent)
                    continue;
                const Key channelKey(serverId, agent->GetDeviceId());
                if (ownTable) {
                    using Concrete = typename std::remove_pointer_t<decltype(ownTable)>::mapped_type;
                    TakeOut(*ownTable, channelKey, dynamic_cast<Concrete>(agent));
                }
                TakeOut(m_devices, channelKey, agent);
                // Channels are retired along with the unit even if a channel was missing from some
                // table.
                Retire(agent);
            }
        };
        // A typed null pointer keeps the lambda compilable for I/O and PTZ channels, which have no
        // table of their own, so they leave only the device table.
        const auto noTable = static_cast<decltype(m_cameras)*>(nullptr);
        retireChannels(unit->GetCameraAgents(), &m_cameras);
        retireChannels(unit->GetDigitalIOAgents(), noTable);
        retireChannels(unit->GetPTZAgents(), noTable);
        retireChannels(unit->GetMetadataAgents(), &m_metadataSources);
        retireChannels(unit->GetIVSAgents(), &m_ivsDevices);
        unit->DetachAll();
        // Removed by pointer, so the unit's entry goes even if it is stored under a key other than
        // its id.
        TakeOut(m_devices, key, static_cast<CDeviceAgent*>(unit));
        Retire(unit);
        return;
    }

    CDeviceAgent* agent = m_devices.value(key);
    // Server agents leave the tree only through RemoveServer.
    if (!agent || dynamic_cast<CServerAgent*>(agent) || dynamic_cast<CDeviceUnitAgent*>(agent))
        return;
    // Each cast is null unless the agent is of that kind, so at most one kind table removes it;
    // I/O and PTZ agents match none.
    if (!TakeOut(m_cameras, key, dynamic_cast<CCameraAgent*>(agent)) &&
        !TakeOut(m_metadataSources, key, dynamic_cast<CMetadataAgent*>(agent)))
        TakeOut(m_ivsDevices, key, dynamic_cast<CIVSAgent*>(agent));
    m_devices.remove(key);
    DetachFromUnit(serverId, agent);
    Retire(agent);
}

// Removes every id from oldIds that no item in the new list carries. Disabled items still count as
// listed and are handled by UpdateDevices. The check is linear per id.
void CDeviceManager::RemoveVanishedDevices(quint64 serverId, const std::vector<quint64>& oldIds,
                                           const std::vector<SDeviceListItem>& devices)
{
    QMutexLocker locker(&m_tableLock);
    for (quint64 id : oldIds) {
        const bool listed =
            std::any_of(devices.begin(), devices.end(), [id](const SDeviceListItem& item) { return item.id == id; });
        if (!listed)
            RemoveDevice(serverId, id);
    }
}

void CDeviceManager::ResetDeviceAgents()
{
    QMutexLocker locker(&m_tableLock);
    // Only cameras, metadata sources and analytics agents have their stream counters reset; I/O
    // and PTZ agents do not.
    for (CCameraAgent* camera : std::as_const(m_cameras))
        camera->ResetStreamCounters();
    for (CMetadataAgent* source : std::as_const(m_metadataSources))
        source->ResetStreamCounters();
    for (CIVSAgent* ivs : std::as_const(m_ivsDevices))
        ivs->ResetStreamCounters();
}

void CDeviceManager::SetDeviceAgentsSessionTextA(const std::string& text)
{
    QMutexLocker locker(&m_tableLock);
    // Reaches every agent in the device table, units and channels alike, skipping null entries;
    // the other two setters below work the same way.
    for (CDeviceAgent* agent : std::as_const(m_devices))
        if (agent)
            agent->SetSessionTextA(text);
}

void CDeviceManager::SetDeviceAgentsSessionId(qint32 sessionId)
{
    QMutexLocker locker(&m_tableLock);
    for (CDeviceAgent* agent : std::as_const(m_devices))
        if (agent)
            agent->SetSessionId(sessionId);
}

void CDeviceManager::SetDeviceAgentsSessionTextB(const std::string& text)
{
    QMutexLocker locker(&m_tableLock);
    for (CDeviceAgent* agent : std::as_const(m_devices))
        if (agent)
            agent->SetSessionTextB(text);
}
