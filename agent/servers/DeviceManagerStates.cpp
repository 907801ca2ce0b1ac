// Connection states shared between agents, the device status a recording
// server reports for its units, failover and failback of a recording server,
// confirmed addresses and PTZ control locks.
//
// A failover server (server mode 2) that serves a failed recording server
// carries that server's id as its target; the failed server's units and its
// mediator wrapper are pointed at the failover server until the failback
// points them home again.
#include "agent/servers/DeviceManager.h"

#include <QMutexLocker>

#include <algorithm>
#include <iostream>

#include "agent/devices/CameraAgent.h"
#include "agent/devices/DeviceUnitAgent.h"
#include "agent/devices/PTZAgent.h"
#include "agent/servers/DeviceUnitRpcMediatorWrapper.h"
#include "agent/servers/RecordingServerAgent.h"

namespace {

// The lens SDK of the cameras whose fisheye calibration the server keeps.
constexpr int kCalibratedLensSdk = 2;

// The management kinds whose recording server on the management server's own
// machine shares its connect status.
bool SharesSameHostStatus(int serverKind)
{
    return serverKind == IManagementServerAgent::ServerKindOneX || serverKind == IManagementServerAgent::ServerKindRest
           || serverKind == IManagementServerAgent::ServerKindXaxp;
}

} // namespace

void CDeviceManager::OnChangeServerConnection(qulonglong serverId, IServerAgent::EConnectStatus status)
{
    const QMutexLocker lock(&m_tableLock);
    auto* agent = dynamic_cast<CServerAgent*>(GetServerAgent(serverId));
    if (!agent)
        return;
    // Re-enters through OnServerConnectionStatusChanged on a change.
    agent->SetConnectStatus(status);
    if (m_managementAgent && agent == static_cast<CServerAgent*>(m_managementAgent.get())) {
        if (!SharesSameHostStatus(m_managementAgent->GetServerKind()))
            return;
        auto* sameHost = dynamic_cast<CServerAgent*>(
            GetRecordingServerAgentByAddress(m_managementAgent->GetHostAddress(), m_managementAgent->GetPort()));
        if (sameHost)
            sameHost->SetConnectStatus(status);
        return;
    }
    if (m_metadataServers.value(serverId) != agent)
        return;
    // The analytics servers attached to this metadata server.
    for (CServerAgent* analytics : std::as_const(m_ivsServers)) {
        if (analytics && analytics->GetTargetServerId() == serverId)
            analytics->SetConnectStatus(status);
    }
}

void CDeviceManager::OnServerConnectionStatusChanged(qulonglong serverId)
{
    {
        const QMutexLocker lock(&m_tableLock);
        CRecordingServerAgent* recording = m_recordingServers.value(serverId);
        // A recording server that has just connected reports the status of
        // all its devices (an empty list asks for all).
        if (recording && recording->GetConnectStatus() == IServerAgent::Connected)
            recording->RequestDeviceStatus({});
    }
    emit ServerConnectionChanged(serverId);
}

void CDeviceManager::HandleDeviceUnitStatus(qulonglong serverId, std::vector<SDeviceStatusNode>* entries,
                                            int storageStatus, void* context)
{
    auto* self = static_cast<CDeviceManager*>(context);
    if (!self)
        return;
    {
        const QMutexLocker lock(&self->m_tableLock);
        CRecordingServerAgent* recording = self->m_recordingServers.value(serverId);
        if (!recording)
            return;
        // A failover server reports the units of the server it stands in for.
        const quint64 owner = recording->IsServingFailover() ? recording->GetTargetServerId()
                                                              : recording->GetDeviceId();
        const QList<CDeviceUnitAgent*> units = self->m_units.value(owner);
        for (CDeviceUnitAgent* unit : units) {
            if (!unit)
                continue;
            if (entries) {
                const quint64 unitId = unit->GetDeviceId();
                const auto found = std::find_if(entries->begin(), entries->end(),
                                                [unitId](const SDeviceStatusNode& node) { return node.id == unitId; });
                if (found != entries->end())
                    unit->OnDeviceUnitStatus(*found);
            }
            for (ICameraAgent* camera : unit->GetCameraAgents()) {
                if (camera && camera->GetLensSdkId() == kCalibratedLensSdk)
                    recording->RequestFisheyeCalibration(camera->GetDeviceId());
            }
        }
    }
    emit self->HandleServerStorageStatus(serverId, static_cast<uint>(storageStatus));
}

void CDeviceManager::ApplyFailoverStatus(quint64 serverId)
{
    quint64 actingId = 0;
    {
        const QMutexLocker lock(&m_tableLock);
        for (CRecordingServerAgent* recording : std::as_const(m_recordingServers)) {
            if (recording && recording->IsServingFailover() && recording->GetTargetServerId() == serverId) {
                actingId = recording->GetOriginalServerId();
                break;
            }
        }
    }
    // Outside the lock, so that the wrapper's re-pointing waits without it.
    if (actingId != 0)
        FinishFailoverOperation(serverId, actingId);
}

void CDeviceManager::FinishFailoverOperation(quint64 serverId, quint64 actingServerId)
{
    CDeviceUnitRpcMediatorWrapper* wrapper = nullptr;
    CRecordingServerAgent* acting = nullptr;
    {
        const QMutexLocker lock(&m_tableLock);
        acting = m_recordingServers.value(actingServerId);
        if (!acting)
            return;
        const QList<CDeviceUnitAgent*> units = m_units.value(serverId);
        for (CDeviceUnitAgent* unit : units) {
            if (unit)
                unit->SetConnection(acting->GetHostAddress(), acting->GetPort(), unit->GetOriginalServerId(),
                                    acting->GetOriginalServerId());
        }
        wrapper = m_mediatorWrappers.value(serverId);
    }
    // The retarget waits for the device requests running through the
    // wrapper (a preset read may wait for its server), so it is made without
    // the table lock. Wrappers are deleted only by DeleteRetiredAgents and
    // Clear, which the dispatcher does not run during a failover.
    if (wrapper)
        wrapper->SetTarget(acting);
    emit failoverOperationFinished(actingServerId);
}

void CDeviceManager::CleanUpFailoverOfRemovedServer(quint64 serverId)
{
    const QMutexLocker lock(&m_tableLock);
    CRecordingServerAgent* removed = m_recordingServers.value(serverId);
    if (!removed || removed->IsFailoverActive() != 1)
        return;
    const quint64 actingId = removed->GetTargetServerId();
    removed->SetFailoverActive(false, 0);
    CRecordingServerAgent* acting = m_recordingServers.value(actingId);
    if (!acting)
        return;
    acting->SetFailoverActive(false, 0);
    // An ordinary server that stood in returns to its own units.
    if (acting->GetServerMode() == 1)
        FinishFailoverOperation(actingId, actingId);
}

void CDeviceManager::SetConfirmedIP(const std::string& host, int port, quint64 serverId)
{
    const QMutexLocker lock(&m_tableLock);
    auto* agent = dynamic_cast<CDeviceAgent*>(GetServerAgent(serverId));
    if (!agent)
        return;
    const quint64 target = agent->GetTargetServerId();
    if (agent->GetDisplayName().isEmpty())
        agent->SetDisplayName(host);
    std::cout << "SetConfirmedIP " << " Host IP : " << host << " Port : " << port << " target serverID : " << target
              << " original serverID : " << serverId << std::endl;
    agent->SetConnection(host, port, serverId, target);

    auto* recording = dynamic_cast<CRecordingServerAgent*>(agent);
    const quint64 owner = recording && recording->IsFailoverActive() == 1 ? target : agent->GetDeviceId();
    std::string unitHost = host;
    int unitPort = port;
    quint64 unitOriginal = serverId;
    quint64 unitTarget = target;
    if (recording && recording->IsServingFailover()) {
        // The units of the server it stands in for keep reaching it.
        unitHost = recording->GetHostAddress();
        unitPort = recording->GetPort();
        unitOriginal = target;
        unitTarget = recording->GetOriginalServerId();
    }
    const QList<CDeviceUnitAgent*> units = m_units.value(owner);
    for (CDeviceUnitAgent* unit : units) {
        if (unit)
            unit->SetConnection(unitHost, unitPort, unitOriginal, unitTarget);
    }
}

void CDeviceManager::UpdatePTZControlLockOwner(quint64 serverId, quint64 deviceId, bool locked)
{
    const QMutexLocker lock(&m_tableLock);
    auto* head = dynamic_cast<CPTZAgent*>(m_devices.value(Key(serverId, deviceId)));
    if (!head)
        return;
    auto* unit = dynamic_cast<CDeviceUnitAgent*>(m_devices.value(Key(serverId, head->GetParentId())));
    if (!unit)
        return;
    // The unit relays the new state as UpdatePTZControlLock.
    unit->UpdateAttachedState(deviceId, locked);
}
