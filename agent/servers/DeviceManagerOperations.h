#pragma once
// What the management agents ask of their device manager: they push every
// list they read from the server into it and look its agents up. The device
// manager (CDeviceManager) implements this beside IDeviceManager, whose
// lookups of the same names and signatures these are, so one override serves
// both; the agents are written and tested against this class alone.
//
// Lookups answer null, an empty list or nothing when nothing matches.
// Pointers handed out stay valid until the device manager is cleared (agents)
// or rebuilt twice (wrappers).
#include <QList>
#include <QtGlobal>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "agent/core/EventActionPairItem.h"
#include "agent/servers/DeviceManagerRecords.h"
#include "agent/servers/ServerListItem.h"

class IServerAgent;
class IRecordingServerAgent;
class IMetadataServerAgent;
class IIVSServerAgent;
class IManagementServerAgent;
class IDeviceUnitAgent;
class IDeviceAgent;
class CRecordingSchedule;
class CPanoramaWrapper;
class CWebDataWrapper;
class CAPPDataWrapper;
// The on-screen text values of a metadata node (read with the node
// parameters).
struct SMetadataNodeOsdInfo;

using DeviceKey = std::pair<quint64, quint64>; // (server id, device id)

class IDeviceManagerOperations {
public:
    virtual ~IDeviceManagerOperations() = default;

    // Lists read from the management server.
    // Adds or refreshes the enabled recording, metadata and analytics servers
    // and removes the disabled ones.
    virtual void UpdateServers(const std::vector<SServerListItem>& servers) = 0;
    // The device tree of one recording server: units and their agents.
    virtual void UpdateDevices(quint64 serverId, const std::vector<SDeviceListItem>& devices) = 0;
    // Removes each candidate server (unit) whose id the new list lacks.
    virtual void RemoveVanishedServers(const std::vector<quint64>& candidateIds,
                                       const std::vector<SServerListItem>& servers) = 0;
    virtual void RemoveVanishedDevices(quint64 serverId, const std::vector<quint64>& candidateUnitIds,
                                       const std::vector<SDeviceListItem>& devices) = 0;
    // Removes one device unit with its attached agents.
    virtual void RemoveDevice(quint64 serverId, quint64 unitId) = 0;
    virtual void UpdateCameraAssociations(const std::vector<SCameraAssociationGroup>& groups) = 0;
    virtual void UpdateCustomEvents(quint64 serverId, const std::vector<SSupportedEventEntry>& events) = 0;
    virtual void UpdateEdgeEvents(quint64 serverId, const std::vector<SSupportedEventEntry>& events) = 0;
    virtual void UpdateEventActionItems(quint64 serverId, const std::vector<CEventActionPairItem>& items) = 0;
    virtual void UpdateMetadataNodeParameters(const std::map<DeviceKey, SMetadataNodeOsdInfo>& parameters) = 0;
    // The caller deletes the schedules afterwards; retention is -1 when the
    // camera has none of its own.
    virtual void UpdateRecordingSchedules(quint64 serverId, quint64 cameraId, bool recordAudio, int retention,
                                          const std::vector<CRecordingSchedule*>& schedules) = 0;
    // The caller keeps its lists; the device manager rebuilds its own
    // wrappers from them.
    virtual void UpdateEMaps(const QList<SEMapIndicatorItem>& eMaps) = 0;
    virtual void UpdatePanoramas(const QList<CPanoramaWrapper*>& panoramas) = 0;
    virtual void UpdateWebBookmarks(const QList<CWebDataWrapper*>& bookmarks) = 0;
    virtual void UpdateAPPLaunchers(const QList<CAPPDataWrapper*>& launchers) = 0;
    // Re-applies a recording server's failover state to its devices when it
    // is in failover.
    virtual void ApplyFailoverStatus(quint64 serverId) = 0;
    // Emits DeviceUpdated(id).
    virtual void EmitDeviceUpdated(quint64 id) = 0;
    // Pass the management agent's new login values on to every device agent
    // the manager owns.
    virtual void SetAgentsSessionId(qint32 sessionId) = 0;
    virtual void SetAgentsSessionTextA(const std::string& text) = 0;
    virtual void SetAgentsSessionTextB(const std::string& text) = 0;

    // Lookups.
    // The management agent first, then recording, metadata and analytics
    // server agents.
    virtual QList<IServerAgent*> GetAllServerAgents() = 0;
    virtual QList<IRecordingServerAgent*> GetRecordingServerAgents() = 0;
    virtual QList<IMetadataServerAgent*> GetMetadataServerAgents() = 0;
    virtual QList<IIVSServerAgent*> GetIVSServerAgents() = 0;
    // Recording, metadata, analytics, then management server, in that order.
    virtual IServerAgent* GetServerAgent(quint64 serverId) = 0;
    virtual IRecordingServerAgent* GetRecordingServerAgent(quint64 serverId) = 0;
    virtual IMetadataServerAgent* GetMetadataServerAgent(quint64 serverId) = 0;
    virtual IManagementServerAgent* GetManagementServerAgent() = 0;
    virtual IManagementServerAgent* GetManagementServerAgentById(quint64 id) = 0;
    // The management agent when the id is one of its servers.
    virtual IManagementServerAgent* GetOwningManagementServerAgent(quint64 serverId) = 0;
    virtual QList<IDeviceUnitAgent*> GetDeviceUnitAgents(quint64 serverId) = 0;
    virtual IDeviceUnitAgent* GetDeviceUnitAgent(quint64 serverId, quint64 unitId) = 0;
    virtual QList<IDeviceAgent*> GetDeviceAgentsOfServer(quint64 serverId) = 0;
    virtual IDeviceAgent* GetDeviceAgent(quint64 serverId, quint64 deviceId) = 0;
    // The device agent's rules, or with device id 0 the server agent's; null
    // when there is no such agent.
    virtual const std::vector<CEventActionPairItem>* GetEventActionItems(quint64 serverId, quint64 deviceId) = 0;
};
