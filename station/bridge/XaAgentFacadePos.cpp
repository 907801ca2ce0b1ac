// The agent facade's point-of-sale and metadata queries: the login that
// prepares the metadata query listener, the metadata sources of the
// management server, one point-of-sale source as a CPOSSourceSetting, and a
// search of recorded metadata over a time span.
#include <QElapsedTimer>
#include <QMutexLocker>

#include <cstdlib>
#include <memory>

#include "agent/api/IDeviceManager.h"
#include "agent/api/IDeviceUnitAgent.h"
#include "agent/api/IManagementServerAgent.h"
#include "agent/api/IMetadataAgent.h"
#include "agent/api/IMetadataServerAgent.h"
#include "common/GridText.h"
#include "common/HeaderReaders.h"
#include "common/Logger.h"
#include "station/bridge/DeviceOrder.h"
#include "station/bridge/MetadataQueryListener.h"
#include "station/bridge/XaAgentFacade.h"
#include "xasp/POSSourceSetting.h"

namespace {

// Right kind and number HasAccessRight must grant before a metadata channel is listed.
constexpr int kMetadataRightKind = 19;
constexpr int kMetadataRight = 900;
// Ticks per unit of the management server's time-zone offset. For example, an offset of 60 shifts
// query times by 36,000,000,000 ticks.
constexpr int64_t kTicksPerMinuteOffset = 600000000;
// Returned by LoginXAPP when the connection check fails.
constexpr int kNoConnection = 606;

// A plain, case-sensitive substring test.
bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Maps a source type to a channel type: 1 gives 1, 2 gives 3, 4 gives 2. Any other type, including
// the fallback 16 of MetadataSourceType, gives 0.
int ChannelTypeOf(int sourceType)
{
    switch (sourceType) {
    case 1:
        return 1;
    case 2:
        return 3;
    case 4:
        return 2;
    default:
        return 0;
    }
}

// A date-time as the query takes it: open (0) when null or invalid,
// otherwise shifted by the offset.
int64_t QueryTime(const CFileDateTime& time, int64_t offset)
{
    // A valid time T becomes T minus offset; with an offset of 0 the ticks pass unchanged.
    if (time.GetStatus() != DateTimeStatus::Valid)
        return 0;
    return time.GetTicks() - offset;
}

} // namespace

// Exact names are checked first, then substrings in the order "POS ", "LPR ", "AC ". So "LPR AC 1"
// gives 4 and "POS LPR" gives 1. A bare "POS" without the trailing space matches nothing and gives
// 16.
int CXaAgentFacde::MetadataSourceType(const std::string& name)
{
    if (name == "DARAR_EROZA")
        return 2;
    if (name == "POS TCP Server")
        return 1;
    if (name == "LPR VIT")
        return 4;
    if (name == "TRQ-M48" || name == "POS TCP Client")
        return 1;
    if (name == "LPR NeuralLabs" || name == "LPR Hikvision")
        return 4;
    if (Contains(name, "POS "))
        return 1;
    if (Contains(name, "LPR "))
        return 4;
    if (Contains(name, "AC "))
        return 2;
    return 16;
}

// Appends one heap-allocated CMetadataInfo for each device unit of each metadata server of the
// management server. The caller owns them and must delete them. Units with no accessible channel
// are still appended, with an empty channel list.
void CXaAgentFacde::CollectPOSInfo(std::vector<CMetadataInfo*>& out)
{
    IDeviceManager* manager = DeviceManager();
    if (manager == nullptr)
        return;
    QList<IMetadataServerAgent*> servers;
    // Without a management server agent the server list stays empty and nothing is appended.
    if (auto* management = dynamic_cast<IAgent*>(manager->GetManagementServerAgent()))
        servers = manager->GetMetadataServerAgentsOf(management->GetOriginalServerId());
    // Servers, units and channels are each sorted, so the channel indices below follow the sorted
    // order.
    SortDevicesInOrder(servers, DescribeDeviceAgent<IMetadataServerAgent>);
    const std::string key = KeyText();
    for (IMetadataServerAgent* server : servers) {
        if (server == nullptr)
            continue;
        const std::string serverName = server->GetDisplayName().toStdString();
        QList<IDeviceUnitAgent*> units = manager->GetDeviceUnitAgents(server->GetOriginalServerId());
        SortDevicesInOrder(units, DescribeDeviceAgent<IDeviceUnitAgent>);
        for (IDeviceUnitAgent* unit : units) {
            if (unit == nullptr)
                continue;
            auto info = std::make_unique<CMetadataInfo>();
            info->sourceId.Set(key, unit->GetOriginalServerId(), unit->GetDeviceId());
            info->name = unit->GetUnitTextA();
            info->sourceType = MetadataSourceType(info->name);
            std::vector<IMetadataAgent*> channels = unit->GetMetadataAgents();
            SortDevicesInOrder(channels, DescribeDeviceAgent<IMetadataAgent>);
            // The index counts positions in the sorted list, null and unauthorised channels
            // included. The indices of listed channels can therefore have gaps.
            for (size_t index = 0; index < channels.size(); ++index) {
                IMetadataAgent* channel = channels[index];
                if (channel == nullptr)
                    continue;
                const uint64_t serverId = channel->GetOriginalServerId();
                const uint64_t deviceId = channel->GetDeviceId();
                if (!manager->HasAccessRight(kMetadataRightKind, kMetadataRight, serverId, deviceId))
                    continue;
                CPOSInfo pos;
                pos.sourceId.Set(key, serverId, deviceId);
                // The channel name is the server's display name, a hyphen, then the channel's
                // display name.
                pos.name = serverName;
                pos.name.append(1, '-');
                pos.name.append(channel->GetDisplayName().toStdString());
                pos.channelIndex = static_cast<int>(index);
                pos.channelType = ChannelTypeOf(info->sourceType);
                // Each associated camera (server id, device id) becomes an identity under this
                // facade's key.
                for (const auto& camera : manager->GetCamerasAssociatedWith(serverId, deviceId)) {
                    DeviceUniqueId identity;
                    identity.Set(key, camera.first, camera.second);
                    pos.cameraIds.push_back(identity);
                }
                info->channels.push_back(std::move(pos));
            }
            // release hands ownership to out; the unique_ptr guards the info only while it is
            // being built.
            out.push_back(info.release());
        }
    }
}

// Points the facade at the host taken from url, on m_commandPort, with the given credentials, then
// checks the connection before touching any output.
int CXaAgentFacde::LoginXAPP(const std::string& url, const std::string& user, const std::string& password, int& out,
                             XAPPLoginRecord& login, XAPPServerRecord& server)
{
    std::string host;
    GetUrlHost(url, host);
    SetServerPort(m_commandPort);
    SetServerAddress(host);
    SetUserName(user);
    SetPassword(password);
    // On failure the facade is logged out and kNoConnection is returned; out, login and server are
    // left untouched.
    if (!CheckConnection()) {
        Logout();
        return kNoConnection;
    }
    out = 0;
    login.Reset();
    server.Reset();
    // The records are reset and then filled with fixed values, none of which comes from the
    // server.
    login.values[0] = 0;
    server.values = {-1, -1};
    static const std::string kOne = "1";
    static const std::string kSixtyFour = "64";
    server.texts[5] = kOne;
    server.texts[8] = kOne;
    server.texts[9] = kSixtyFour;
    // ReleaseAgentObjects takes m_queryMutex itself, so it must run before the lock below. It
    // detaches the old listener from the servers before that listener is replaced.
    ReleaseAgentObjects();
    QMutexLocker lock(&m_queryMutex);
    // The new listener is attached to a server only when XAPPPosRecord2 first queries it.
    m_queryListener = std::make_unique<CQueryMetadataListener>();
    return 0;
}

// Returns true if any POS channel, of a unit whose key contains the host of url, lists camera.
// Each such channel adds one setting to out.
bool CXaAgentFacde::FindPOSSource(const std::string& url, std::vector<CPOSSourceSetting>& out,
                                  const DeviceUniqueId& camera)
{
    // An invalid camera returns false before out is cleared.
    if (!camera.IsValid())
        return false;
    std::string host;
    GetUrlHost(url, host);
    out.clear();
    std::vector<CMetadataInfo*> collected;
    CollectPOSInfo(collected);
    bool found = false;
    for (CMetadataInfo* info : collected) {
        // The host is matched as a substring of the key, so host "cam1" also matches a key
        // "cam12:5250".
        if (!Contains(info->sourceId.text, host.c_str()))
            continue;
        const std::string& key = info->sourceId.text;
        const size_t colon = key.rfind(':');
        // The port is parsed after the last colon of the key, so "cam1:5250" gives 5250. A key
        // with no colon gives 0.
        const uint32_t port =
            colon == std::string::npos ? 0 : static_cast<uint32_t>(std::strtoul(key.c_str() + colon + 1, nullptr, 10));
        for (const CPOSInfo& pos : info->channels) {
            bool matches = false;
            for (const DeviceUniqueId& associated : pos.cameraIds)
                matches = matches || associated == camera;
            if (!matches)
                continue;
            found = true;
            CPOSSourceSetting setting;
            setting.Reset();
            // PosId is the channel's device number, truncated to 32 bits.
            setting.PosId = static_cast<uint32_t>(pos.sourceId.deviceNumber);
            setting.Name = pos.name;
            setting.IP = host;
            setting.Port = port;
            setting.sourceId.Set(pos.sourceId.text, pos.sourceId.serverNumber, pos.sourceId.deviceNumber);
            // Every camera associated with the channel goes into the setting, not only the one
            // searched for, each with the default-settings flag set.
            for (const DeviceUniqueId& associated : pos.cameraIds) {
                POSCameraAssociation association;
                association.CameraId = static_cast<uint32_t>(associated.deviceNumber);
                association.bUseDefault = 1;
                setting.cameras.push_back(association);
            }
            out.push_back(std::move(setting));
        }
    }
    // Frees the objects CollectPOSInfo allocated; the copies in out do not point into them.
    for (CMetadataInfo* info : collected)
        delete info;
    return found;
}

int CXaAgentFacde::XAPPPosRecord2(int, int, const std::string& filter, int, const std::vector<DeviceUniqueId>& sources,
                                  const CFileDateTime& start, const CFileDateTime& end,
                                  std::vector<MetadataQueryRecord>& out, int& overflow)
{
    // One query at a time: the listener, its result list and its result
    // code serve the whole facade.
    QMutexLocker queryLock(&m_queryMutex);
    // There is no listener before a successful LoginXAPP, and none after ReleaseAgentObjects.
    if (m_queryListener == nullptr)
        return -1;
    if (sources.empty())
        return -1;
    for (const DeviceUniqueId& source : sources)
        if (!source.IsValid())
            return -1;
    // Both ends given: the start must lie before the end.
    if (start.GetStatus() == DateTimeStatus::Valid && end.GetStatus() == DateTimeStatus::Valid
        && !(start.GetTicks() < end.GetTicks()))
        return -1;
    IDeviceManager* manager = DeviceManager();
    if (manager == nullptr)
        return -1;
    auto* management = dynamic_cast<IServerAgent*>(manager->GetManagementServerAgent());
    // Without a management server there is no time-zone shift.
    const int64_t offset =
        management != nullptr ? int64_t{management->GetTimeZoneOffset()} * kTicksPerMinuteOffset : 0;
    const int64_t from = QueryTime(start, offset);
    // An open end stays 0 and is not shifted, so either end can be left open.
    const int64_t to = QueryTime(end, offset);
    DebugTrace(0, 0, "[XAPPPosRecord2]: startDateTime %s; endDateTime %s\n",
               CFileDateTime(from, start.GetStatus()).Format("%Y/%m/%d %H:%M:%S").c_str(),
               CFileDateTime(to, end.GetStatus()).Format("%Y/%m/%d %H:%M:%S").c_str());

    QList<IMetadataServerAgent*> servers;
    // Only the management server's metadata servers are asked. Sources whose server number matches
    // none of them are left out of the query without an error.
    if (auto* agent = dynamic_cast<IAgent*>(management))
        servers = manager->GetMetadataServerAgentsOf(agent->GetOriginalServerId());
    // Only servers that own a requested pair get the query.
    std::vector<std::pair<IMetadataServerAgent*, std::vector<QPair<qulonglong, qulonglong>>>> owners;
    for (IMetadataServerAgent* server : servers) {
        if (server == nullptr)
            continue;
        std::vector<QPair<qulonglong, qulonglong>> pairs;
        for (const DeviceUniqueId& source : sources)
            if (source.serverNumber == server->GetOriginalServerId())
                pairs.emplace_back(source.serverNumber, source.deviceNumber);
        if (!pairs.empty())
            owners.emplace_back(server, std::move(pairs));
    }
    // Nothing would end a query that was not started.
    if (owners.empty())
        return -1;

    // The listener is reset before any StartMetadataQuery, so records that arrive at once go to
    // out with this offset.
    m_queryListener->Reset(offset, &out);
    SMetadataQueryFilter textFilter;
    textFilter.first = 1;
    textFilter.text1 = QString::fromStdString(filter);
    for (auto& [server, pairs] : owners) {
        SMetadataQueryRequest request;
        request.startTime = from;
        request.endTime = to;
        // request.devices points into owners and request.filters into textFilter. Both outlive
        // every StartMetadataQuery call and the wait.
        for (auto& pair : pairs)
            request.devices.append(&pair);
        if (!filter.empty())
            request.filters.append(&textFilter);
        // Each server gets the listener only once; m_listenedServers records it so
        // ReleaseAgentObjects can remove it.
        if (m_listenedServers.insert(server).second)
            server->AddQueryListener(m_queryListener.get());
        server->StartMetadataQuery(&request);
    }
    DebugTrace(2083, 0, "[XAPPPosRecord2]: before WaitForMetadataArrive().\n");
    QElapsedTimer waited;
    waited.start();
    // Waits at most m_metadataWaitMs for the query to end. Success depends on the result code, not
    // on whether any record arrived.
    m_queryListener->WaitForEnd(m_metadataWaitMs);
    DebugTrace(2085, 0, "[XAPPPosRecord2]: after WaitForMetadataArrive() %u ms.\n",
               static_cast<unsigned>(waited.elapsed()));
    const int result = m_queryListener->ResultCode();
    overflow = m_queryListener->Overflow() ? 1 : 0;
    // Ends the query for the listener: later records stay out of the list.
    m_queryListener->OnNoMetadata(0);
    // Returns 1 when the result code is 0, otherwise -1; the overflow flag is set in both cases.
    return result == 0 ? 1 : -1;
}

// Does nothing without a listener. Otherwise it detaches the listener from those of the manager's
// current metadata servers it was added to, then forgets the set and destroys the listener.
void CXaAgentFacde::ReleaseAgentObjects()
{
    QMutexLocker lock(&m_queryMutex);
    if (m_queryListener == nullptr)
        return;
    if (IDeviceManager* manager = DeviceManager())
        for (IMetadataServerAgent* server : manager->GetMetadataServerAgents())
            if (server != nullptr && m_listenedServers.count(server) != 0)
                server->RemoveQueryListener(m_queryListener.get());
    m_listenedServers.clear();
    m_queryListener.reset();
}
