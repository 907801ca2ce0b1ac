#pragma once
// The device manager as the management agents see it, for their tests: it
// records every call (a line naming the call and its ids, plus copies of the
// lists handed in) and answers lookups from tables the test fills. Agents it
// returns are whatever the test put in; it owns nothing.
#include <map>
#include <string>
#include <vector>

#include "agent/api/MetadataNodeOsdInfo.h"
#include "agent/servers/DeviceManagerOperations.h"

namespace xatest {

class FakeDeviceManager : public IDeviceManagerOperations {
public:
    // One line per call, in call order: the operation's name and its ids,
    // e.g. "UpdateDevices 900 2", "RemoveDevice 900 12", "GetServerAgent 7".
    std::vector<std::string> calls;

    // Copies of what the updates were given, in call order.
    std::vector<std::vector<SServerListItem>> serverUpdates;
    std::vector<std::pair<quint64, std::vector<SDeviceListItem>>> deviceUpdates;
    std::vector<std::vector<quint64>> vanishedServerCandidates;
    std::vector<std::pair<quint64, std::vector<quint64>>> vanishedDeviceCandidates;
    std::vector<SCameraAssociationGroup> associations;
    std::map<quint64, std::vector<SSupportedEventEntry>> customEvents;
    std::map<quint64, std::vector<SSupportedEventEntry>> edgeEvents;
    std::map<quint64, std::vector<CEventActionPairItem>> eventActionItems;
    std::map<DeviceKey, SMetadataNodeOsdInfo> metadataNodeParameters;
    QList<SEMapIndicatorItem> eMaps;

    // Lookup tables; lists are answered in insertion order.
    IManagementServerAgent* managementAgent = nullptr;
    quint64 managementId = 0;
    std::map<quint64, IServerAgent*> serverAgents; // every kind, for GetServerAgent
    std::vector<std::pair<quint64, IRecordingServerAgent*>> recordingAgents;
    std::vector<std::pair<quint64, IMetadataServerAgent*>> metadataAgents;
    std::vector<std::pair<quint64, IIVSServerAgent*>> ivsAgents;
    std::vector<IServerAgent*> allServerAgents;
    std::map<quint64, std::vector<std::pair<quint64, IDeviceUnitAgent*>>> unitAgents; // by server id
    std::map<DeviceKey, IDeviceAgent*> deviceAgents;
    // GetEventActionItems's answers by (server id, device id), device id 0 for
    // the server's own rules.
    std::map<DeviceKey, std::vector<CEventActionPairItem>> eventActionTable;

    // Calls whose line starts with `name` followed by a blank or the end.
    int CountCalls(const std::string& name) const;

    void UpdateServers(const std::vector<SServerListItem>& servers) override;
    void UpdateDevices(quint64 serverId, const std::vector<SDeviceListItem>& devices) override;
    void RemoveVanishedServers(const std::vector<quint64>& candidateIds,
                               const std::vector<SServerListItem>& servers) override;
    void RemoveVanishedDevices(quint64 serverId, const std::vector<quint64>& candidateUnitIds,
                               const std::vector<SDeviceListItem>& devices) override;
    void RemoveDevice(quint64 serverId, quint64 unitId) override;
    void UpdateCameraAssociations(const std::vector<SCameraAssociationGroup>& groups) override;
    void UpdateCustomEvents(quint64 serverId, const std::vector<SSupportedEventEntry>& events) override;
    void UpdateEdgeEvents(quint64 serverId, const std::vector<SSupportedEventEntry>& events) override;
    void UpdateEventActionItems(quint64 serverId, const std::vector<CEventActionPairItem>& items) override;
    void UpdateMetadataNodeParameters(const std::map<DeviceKey, SMetadataNodeOsdInfo>& parameters) override;
    void UpdateRecordingSchedules(quint64 serverId, quint64 cameraId, bool recordAudio, int retention,
                                  const std::vector<CRecordingSchedule*>& schedules) override;
    void UpdateEMaps(const QList<SEMapIndicatorItem>& maps) override;
    void UpdatePanoramas(const QList<CPanoramaWrapper*>& panoramas) override;
    void UpdateWebBookmarks(const QList<CWebDataWrapper*>& bookmarks) override;
    void UpdateAPPLaunchers(const QList<CAPPDataWrapper*>& launchers) override;
    void ApplyFailoverStatus(quint64 serverId) override;
    void EmitDeviceUpdated(quint64 id) override;
    // Recorded as "SetAgentsSessionId 5", "SetAgentsSessionTextA <text>".
    void SetAgentsSessionId(qint32 sessionId) override;
    void SetAgentsSessionTextA(const std::string& text) override;
    void SetAgentsSessionTextB(const std::string& text) override;

    QList<IServerAgent*> GetAllServerAgents() override;
    QList<IRecordingServerAgent*> GetRecordingServerAgents() override;
    QList<IMetadataServerAgent*> GetMetadataServerAgents() override;
    QList<IIVSServerAgent*> GetIVSServerAgents() override;
    IServerAgent* GetServerAgent(quint64 serverId) override;
    IRecordingServerAgent* GetRecordingServerAgent(quint64 serverId) override;
    IMetadataServerAgent* GetMetadataServerAgent(quint64 serverId) override;
    IManagementServerAgent* GetManagementServerAgent() override;
    IManagementServerAgent* GetManagementServerAgentById(quint64 id) override;
    IManagementServerAgent* GetOwningManagementServerAgent(quint64 serverId) override;
    QList<IDeviceUnitAgent*> GetDeviceUnitAgents(quint64 serverId) override;
    IDeviceUnitAgent* GetDeviceUnitAgent(quint64 serverId, quint64 unitId) override;
    QList<IDeviceAgent*> GetDeviceAgentsOfServer(quint64 serverId) override;
    IDeviceAgent* GetDeviceAgent(quint64 serverId, quint64 deviceId) override;
    const std::vector<CEventActionPairItem>* GetEventActionItems(quint64 serverId, quint64 deviceId) override;

private:
    void Record(const std::string& name, std::initializer_list<unsigned long long> values = {});
};

} // namespace xatest
