/*
 * Stands in for the device manager in tests: each call is appended to `calls` as a text line,
 * update payloads are kept in public fields, and lookups answer from tables the test fills.
 * Getters are recorded too, so CountCalls sees lookups as well as updates. ListOf and FindIn read
 * the vector tables of id and agent pairs in their stored order.
 */
#include "tests/agent/support/FakeDeviceManager.h"

namespace xatest {

namespace {

// Keeps the table's order and any null agents.
template <typename Agent>
QList<Agent*> ListOf(const std::vector<std::pair<quint64, Agent*>>& table)
{
    QList<Agent*> list;
    for (const auto& [id, agent] : table)
        list.append(agent);
    return list;
}

template <typename Agent>
Agent* FindIn(const std::vector<std::pair<quint64, Agent*>>& table, quint64 id)
{
    // A linear scan; with duplicate ids the first entry wins.
    for (const auto& [key, agent] : table) {
        if (key == id)
            return agent;
    }
    return nullptr;
}

} // namespace

void FakeDeviceManager::Record(const std::string& name, std::initializer_list<unsigned long long> values)
{
    // Record("UpdateDevices", {5, 3}) gives the line "UpdateDevices 5 3"; with no values the line
    // is just the name.
    std::string line = name;
    for (const unsigned long long value : values) {
        line += ' ';
        line += std::to_string(value);
    }
    calls.push_back(line);
}

int FakeDeviceManager::CountCalls(const std::string& name) const
{
    int count = 0;
    for (const std::string& line : calls) {
        // Matches the bare name or the name followed by a space, so CountCalls("GetDeviceAgent")
        // counts "GetDeviceAgent 1 2" but not "GetDeviceAgentsOfServer 1".
        if (line == name || line.rfind(name + " ", 0) == 0)
            ++count;
    }
    return count;
}

void FakeDeviceManager::UpdateServers(const std::vector<SServerListItem>& servers)
{
    // Only the size goes into the line; the full list is kept in serverUpdates.
    Record("UpdateServers", {servers.size()});
    serverUpdates.push_back(servers);
}

void FakeDeviceManager::UpdateDevices(quint64 serverId, const std::vector<SDeviceListItem>& devices)
{
    Record("UpdateDevices", {serverId, devices.size()});
    deviceUpdates.emplace_back(serverId, devices);
}

void FakeDeviceManager::RemoveVanishedServers(const std::vector<quint64>& candidateIds,
                                              const std::vector<SServerListItem>& servers)
{
    Record("RemoveVanishedServers", {candidateIds.size(), servers.size()});
    // Only the candidates are stored; the server list shows up just as its size in the line.
    vanishedServerCandidates.push_back(candidateIds);
}

void FakeDeviceManager::RemoveVanishedDevices(quint64 serverId, const std::vector<quint64>& candidateUnitIds,
                                              const std::vector<SDeviceListItem>& devices)
{
    Record("RemoveVanishedDevices", {serverId, candidateUnitIds.size(), devices.size()});
    vanishedDeviceCandidates.emplace_back(serverId, candidateUnitIds);
}

void FakeDeviceManager::RemoveDevice(quint64 serverId, quint64 unitId)
{
    Record("RemoveDevice", {serverId, unitId});
}

void FakeDeviceManager::UpdateCameraAssociations(const std::vector<SCameraAssociationGroup>& groups)
{
    Record("UpdateCameraAssociations", {groups.size()});
    // Each call replaces the previous groups, so only the last update is kept.
    associations = groups;
}

void FakeDeviceManager::UpdateCustomEvents(quint64 serverId, const std::vector<SSupportedEventEntry>& events)
{
    Record("UpdateCustomEvents", {serverId, events.size()});
    // Keyed by server, so a later update for the same server replaces the earlier one.
    customEvents[serverId] = events;
}

void FakeDeviceManager::UpdateEdgeEvents(quint64 serverId, const std::vector<SSupportedEventEntry>& events)
{
    Record("UpdateEdgeEvents", {serverId, events.size()});
    edgeEvents[serverId] = events;
}

void FakeDeviceManager::UpdateEventActionItems(quint64 serverId, const std::vector<CEventActionPairItem>& items)
{
    Record("UpdateEventActionItems", {serverId, items.size()});
    eventActionItems[serverId] = items;
}

void FakeDeviceManager::UpdateMetadataNodeParameters(const std::map<DeviceKey, SMetadataNodeOsdInfo>& parameters)
{
    Record("UpdateMetadataNodeParameters", {parameters.size()});
    metadataNodeParameters = parameters;
}

void FakeDeviceManager::UpdateRecordingSchedules(quint64 serverId, quint64 cameraId, bool recordAudio, int retention,
                                                 const std::vector<CRecordingSchedule*>& schedules)
{
    // Built by hand because Record takes unsigned values: the bool becomes "1" or "0", and a
    // negative retention keeps its sign instead of wrapping.
    calls.push_back("UpdateRecordingSchedules " + std::to_string(serverId) + " " + std::to_string(cameraId) + " " +
                    (recordAudio ? "1" : "0") + " " + std::to_string(retention) + " " +
                    std::to_string(schedules.size()));
}

void FakeDeviceManager::UpdateEMaps(const QList<SEMapIndicatorItem>& maps)
{
    Record("UpdateEMaps", {static_cast<unsigned long long>(maps.size())});
    eMaps = maps;
}

void FakeDeviceManager::UpdatePanoramas(const QList<CPanoramaWrapper*>& panoramas)
{
    // Only the count is recorded; the wrappers are not stored.
    Record("UpdatePanoramas", {static_cast<unsigned long long>(panoramas.size())});
}

void FakeDeviceManager::UpdateWebBookmarks(const QList<CWebDataWrapper*>& bookmarks)
{
    Record("UpdateWebBookmarks", {static_cast<unsigned long long>(bookmarks.size())});
}

void FakeDeviceManager::UpdateAPPLaunchers(const QList<CAPPDataWrapper*>& launchers)
{
    Record("UpdateAPPLaunchers", {static_cast<unsigned long long>(launchers.size())});
}

void FakeDeviceManager::ApplyFailoverStatus(quint64 serverId)
{
    Record("ApplyFailoverStatus", {serverId});
}

void FakeDeviceManager::EmitDeviceUpdated(quint64 id)
{
    Record("EmitDeviceUpdated", {id});
}

void FakeDeviceManager::SetAgentsSessionId(qint32 sessionId)
{
    // Also built by hand so that a negative session id keeps its sign.
    calls.push_back("SetAgentsSessionId " + std::to_string(sessionId));
}

void FakeDeviceManager::SetAgentsSessionTextA(const std::string& text)
{
    // The text goes into the line as is, so spaces inside it look like separate values.
    calls.push_back("SetAgentsSessionTextA " + text);
}

void FakeDeviceManager::SetAgentsSessionTextB(const std::string& text)
{
    calls.push_back("SetAgentsSessionTextB " + text);
}

QList<IServerAgent*> FakeDeviceManager::GetAllServerAgents()
{
    Record("GetAllServerAgents");
    return QList<IServerAgent*>(allServerAgents.begin(), allServerAgents.end());
}

QList<IRecordingServerAgent*> FakeDeviceManager::GetRecordingServerAgents()
{
    Record("GetRecordingServerAgents");
    return ListOf(recordingAgents);
}

QList<IMetadataServerAgent*> FakeDeviceManager::GetMetadataServerAgents()
{
    Record("GetMetadataServerAgents");
    return ListOf(metadataAgents);
}

QList<IIVSServerAgent*> FakeDeviceManager::GetIVSServerAgents()
{
    Record("GetIVSServerAgents");
    return ListOf(ivsAgents);
}

IServerAgent* FakeDeviceManager::GetServerAgent(quint64 serverId)
{
    Record("GetServerAgent", {serverId});
    const auto found = serverAgents.find(serverId);
    // Unknown servers give null, and the miss is still recorded.
    return found != serverAgents.end() ? found->second : nullptr;
}

IRecordingServerAgent* FakeDeviceManager::GetRecordingServerAgent(quint64 serverId)
{
    Record("GetRecordingServerAgent", {serverId});
    return FindIn(recordingAgents, serverId);
}

IMetadataServerAgent* FakeDeviceManager::GetMetadataServerAgent(quint64 serverId)
{
    Record("GetMetadataServerAgent", {serverId});
    return FindIn(metadataAgents, serverId);
}

IManagementServerAgent* FakeDeviceManager::GetManagementServerAgent()
{
    Record("GetManagementServerAgent");
    return managementAgent;
}

IManagementServerAgent* FakeDeviceManager::GetManagementServerAgentById(quint64 id)
{
    Record("GetManagementServerAgentById", {id});
    // Null unless a management agent is set and the id equals managementId.
    return managementAgent != nullptr && id == managementId ? managementAgent : nullptr;
}

IManagementServerAgent* FakeDeviceManager::GetOwningManagementServerAgent(quint64 serverId)
{
    Record("GetOwningManagementServerAgent", {serverId});
    // Any recording, metadata or IVS entry counts; an entry whose agent is null does not, because
    // FindIn returns that null.
    const bool owned = FindIn(recordingAgents, serverId) != nullptr || FindIn(metadataAgents, serverId) != nullptr ||
                       FindIn(ivsAgents, serverId) != nullptr;
    return owned ? managementAgent : nullptr;
}

QList<IDeviceUnitAgent*> FakeDeviceManager::GetDeviceUnitAgents(quint64 serverId)
{
    Record("GetDeviceUnitAgents", {serverId});
    const auto found = unitAgents.find(serverId);
    // An unknown server gives an empty list rather than null.
    return found != unitAgents.end() ? ListOf(found->second) : QList<IDeviceUnitAgent*>{};
}

IDeviceUnitAgent* FakeDeviceManager::GetDeviceUnitAgent(quint64 serverId, quint64 unitId)
{
    Record("GetDeviceUnitAgent", {serverId, unitId});
    const auto found = unitAgents.find(serverId);
    return found != unitAgents.end() ? FindIn(found->second, unitId) : nullptr;
}

QList<IDeviceAgent*> FakeDeviceManager::GetDeviceAgentsOfServer(quint64 serverId)
{
    Record("GetDeviceAgentsOfServer", {serverId});
    QList<IDeviceAgent*> list;
    for (const auto& [key, agent] : deviceAgents) {
        // Device keys are (server, device) pairs; only the server half is compared.
        if (key.first == serverId)
            list.append(agent);
    }
    return list;
}

IDeviceAgent* FakeDeviceManager::GetDeviceAgent(quint64 serverId, quint64 deviceId)
{
    Record("GetDeviceAgent", {serverId, deviceId});
    const auto found = deviceAgents.find({serverId, deviceId});
    return found != deviceAgents.end() ? found->second : nullptr;
}

const std::vector<CEventActionPairItem>* FakeDeviceManager::GetEventActionItems(quint64 serverId, quint64 deviceId)
{
    Record("GetEventActionItems", {serverId, deviceId});
    const auto found = eventActionTable.find({serverId, deviceId});
    // Returns a pointer into eventActionTable, not a copy, so changes made through it change the
    // table.
    return found != eventActionTable.end() ? &found->second : nullptr;
}

} // namespace xatest
