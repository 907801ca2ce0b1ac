/*
 * Adapts a server reached through the client engine's Xaxp manager to the management-agent
 * interface. Request code 1 connects, reads the server info and sends the owner a two-entry list
 * of a management and a recording server. Code 2 connects again and builds the recording server's
 * device tree from device groups, channel-number groups, per-channel streams and PTZ capabilities.
 * Each request opens its own connection, which is released when it goes out of scope. The
 * recording id that GetDeviceTree compares against is set at the start of GetServerList, so the
 * server list request has to run first. Rights are fixed, and the loaded flags are set only by
 * DoGetRemoteInfo.
 */
#include "agent/servers/ManagementServerAgentXaxp.h"

#include <QString>

#include <cstdio>
#include <memory>

#include "agent/api/ClientEngine.h"
#include "agent/core/ClientEngineLibrary.h"
#include "agent/core/ServerId.h"
#include "agent/servers/DeviceManagerOperations.h"

namespace {

std::string Utf8(const std::wstring& text)
{
    // Goes through QString, so the std::string holds UTF-8 bytes.
    return QString::fromStdWString(text).toStdString();
}

// The engine's connection to the agent's server; deleting it releases it.
std::unique_ptr<IXaxpServer> Connect(IXaxpManager* manager, const std::string& host, int port,
                                     const std::string& user, const std::string& password)
{
    // Takes ownership of what CreateServer returns; a null result gives an empty pointer, which
    // both callers check.
    return std::unique_ptr<IXaxpServer>(manager->CreateServer(host, port, user, password));
}

} // namespace

CManagementServerAgentXaxp::CManagementServerAgentXaxp(IDeviceManagerOperations* owner, const QString& cacheKeyFile)
    : CManagementServerAgent(owner, cacheKeyFile)
{
}

CManagementServerAgentXaxp::~CManagementServerAgentXaxp()
{
    StopAgentThread();
}

bool CManagementServerAgentXaxp::IsDataAvailable(int kind)
{
    // Kinds 0 and 1 are reported available here; only kind 2 never is.
    switch (kind) {
    case 2:
        return false;
    case 3:
        return m_deviceGroupsLoaded;
    case 4:
        return m_webBookmarksLoaded;
    case 5:
        return m_appLaunchersLoaded;
    default:
        return true;
    }
}

bool CManagementServerAgentXaxp::CheckPrivilege(int category, int right, const std::vector<quint64>&)
{
    // Category 1 grants only right 101; category 13 grants only the rights listed below; every
    // other category is denied. The ids are ignored.
    if (category == 1)
        return right == 101;
    if (category != 13)
        return false;
    switch (right) {
    case 200: case 201: case 202: case 203: case 204: case 206: case 208: case 209: case 210:
        return true;
    default:
        return false;
    }
}

void CManagementServerAgentXaxp::RefreshServerBasicStatus()
{
    stArchiveBasicStatus status;
    status.displayName = GetDisplayName();
    // The status carries the device id, not a service id.
    status.serverId = GetDeviceId();
    status.hostAddress = GetHostAddress();
    status.timeZoneText = GetTimeZoneText();
    emit ArchiveBasicStatusArrival(kResultOk, status);
}

int CManagementServerAgentXaxp::DoRequestRemoteInfo(const SRemoteInfoRequest& request)
{
    switch (request.code) {
    case 1:
        return GetServerList();
    case 2:
        return GetDeviceTree(request.id, request.ids);
    default:
        return kResultOk;
    }
}

int CManagementServerAgentXaxp::DoGetRemoteInfo(int code)
{
    switch (code) {
    case 5:
        // Code 5 sends the owner an empty association list, so no associations come from the
        // server.
        if (m_owner)
            m_owner->UpdateCameraAssociations({});
        break;
    case 24:
        m_managementVolumeFlag = false;
        break;
    case 32:
        m_deviceGroupsLoaded = true;
        break;
    case 33:
        m_webBookmarksLoaded = true;
        break;
    case 34:
        m_appLaunchersLoaded = true;
        break;
    default:
        break;
    }
    return kResultOk;
}

// ---- server list ----

std::string CManagementServerAgentXaxp::EntryName(const SXaxpServerInfo& info, const char* infix)
{
    const std::string& key = GetSessionKey();
    const std::string prefix = key.empty() ? std::string() : key + "_";
    // Uses the alias when useAlias is set, else the name. With key "k", name "N" and host "h",
    // this gives "k_N_h" for the management entry and "k_N_RS_h" for the recording entry.
    return prefix + Utf8(info.useAlias ? info.alias : info.name) + infix + GetHostAddress();
}

void CManagementServerAgentXaxp::FillServerItem(SServerListItem& out, const SXaxpServerInfo& info)
{
    out.enable = true;
    SServerAddressItem address;
    address.ipLan = GetHostAddress();
    address.portLan = static_cast<uint32_t>(GetPort());
    out.interfaceList = {address};
    // Fields that the server info does not supply are set to 0 or false; only the version comes
    // from it.
    out.timeZoneAreaCode = 0;
    out.timeZoneDst = 0;
    out.totalVolumeSize = 0;
    out.serverVersion = Utf8(info.version);
    out.hasRedundantPower = false;
    out.configCompatibility = 0;
    out.osPlatform = 200;
    out.hwPlatform = 0;
    out.hwPlatformAdditionInfo = 0;
}

void CManagementServerAgentXaxp::FillManagementServerItem(SServerListItem& out, const SXaxpServerInfo& info)
{
    FillServerItem(out, info);
    out.kind = kEntityManagementServer;
    out.id = m_managementServiceId;
    out.name = EntryName(info, "_");
    out.serveMode = 0;
}

void CManagementServerAgentXaxp::FillRecordingServerItem(SServerListItem& out, const SXaxpServerInfo& info)
{
    FillServerItem(out, info);
    out.kind = kEntityRecordingServer;
    out.id = m_recordingServiceId;
    out.name = EntryName(info, "_RS_");
    out.serveMode = 1;
}

int CManagementServerAgentXaxp::GetServerList()
{
    // The ids come from the address, before the server is asked: they are
    // set even when the read fails.
    if (m_managementServiceId == 0)
        m_managementServiceId = MakeServerIdFromAddress(4, GetHostAddress(), GetPort());
    if (m_recordingServiceId == 0)
        m_recordingServiceId = MakeServerIdFromAddress(1, GetHostAddress(), GetPort());
    IXaxpManager* manager = GetXaxpManager();
    // Without the engine's manager the request fails, though the ids above are already set.
    if (!manager)
        return kResultFailed;
    SXaxpServerInfo info;
    bool read = false;
    {
        const auto server = Connect(manager, GetHostAddress(), GetPort(), GetUserName(), GetPassword());
        IXaxpQuery* query = server ? server->GetQuery() : nullptr;
        read = query && query->GetServerInfo(&info);
    }
    if (!read)
        return kResultFailed;
    // Index 0 is the management entry and index 1 the recording entry.
    std::vector<SServerListItem> servers(2);
    FillManagementServerItem(servers[0], info);
    FillRecordingServerItem(servers[1], info);
    if (m_owner)
        m_owner->UpdateServers(servers);
    emit RemotelyGotData(ServerList);
    return kResultOk;
}

// ---- device tree ----

void CManagementServerAgentXaxp::FillDeviceItem(SDeviceListItem& out, const SXaxpDevice& device, int order)
{
    out.kind = kEntityVideoDevice;
    // Device 7 becomes 507; order counts from 1 across all groups.
    out.id = device.id + kDeviceIdOffset;
    out.name = Utf8(device.name);
    out.enable = true;
    out.uiOrder = order;
    out.selectProtocol = 1;
}

void CManagementServerAgentXaxp::FillChannelItem(SDeviceListItem& out, const SXaxpChannel& channel, int channelNumber,
                                                 const std::vector<SXaxpStream>& streams)
{
    out.kind = kEntityCamera;
    out.id = channel.id;
    out.name = Utf8(channel.name);
    out.enable = true;
    out.uiOrder = 0;
    out.channel = channelNumber;
    for (const SXaxpStream& stream : streams) {
        SStreamProfile profile;
        switch (stream.type) {
        // Types 0 (Normal) and 1 (Original) keep the default profileNumber; 2 is Low with number
        // 1; 3 is Minimum with number 2; any other type is also named Minimum but numbered 0.
        case 0:
            profile.profileName = "Normal";
            break;
        case 1:
            profile.profileName = "Original";
            break;
        case 2:
            profile.profileName = "Low";
            profile.profileNumber = 1;
            break;
        default:
            profile.profileName = "Minimum";
            profile.profileNumber = stream.type == 3 ? 2 : 0;
            break;
        }
        profile.bitrate = Utf8(stream.bitrate);
        profile.resolution = Utf8(stream.resolution);
        profile.quality = Utf8(stream.quality);
        out.streamProfiles.push_back(std::move(profile));
    }
}

void CManagementServerAgentXaxp::FillPtzCapability(SDeviceListItem& out, quint64 flags)
{
    // Only the low 32 bits of the flags are tested; auto pan, area zoom and move are always false.
    const auto bits = static_cast<uint32_t>(flags);
    out.supportPan = bits & XaxpPtzFlag::Pan;
    out.supportTilt = bits & XaxpPtzFlag::Tilt;
    out.supportZoom = bits & XaxpPtzFlag::Zoom;
    out.supportFocus = bits & XaxpPtzFlag::Focus;
    out.supportPreset = bits & XaxpPtzFlag::Preset;
    out.supportAutoPan = false;
    out.supportAreaZoom = false;
    out.supportHome = bits & XaxpPtzFlag::Home;
    out.supportMove = false;
    out.supportContinuous = bits & XaxpPtzFlag::Continuous;
    out.supportDynamicSpeed = bits & XaxpPtzFlag::DynamicSpeed;
    out.supportAutoFocus = bits & XaxpPtzFlag::AutoFocus;
}

namespace {

// The number of channel `id`: the first group whose first record of that
// channel has a number of 0 or more gives it; else -1.
int ChannelNumberOf(const std::vector<SXaxpChannelNumberGroup>& groups, uint64_t id)
{
    for (const SXaxpChannelNumberGroup& group : groups) {
        for (const SXaxpChannelNumber& record : group.records) {
            if (record.channelId != id)
                continue;
            if (record.number >= 0)
                return record.number;
            // A negative number ends the search in this group only; later groups are still
            // searched.
            break;
        }
    }
    return -1;
}

} // namespace

int CManagementServerAgentXaxp::GetDeviceTree(quint64 serverId, const std::vector<quint64>&)
{
    // Only the recording server has devices; any other id succeeds with nothing sent.
    if (serverId != m_recordingServiceId)
        return kResultOk;
    IXaxpManager* manager = GetXaxpManager();
    if (!manager)
        return kResultFailed;
    const auto server = Connect(manager, GetHostAddress(), GetPort(), GetUserName(), GetPassword());
    IXaxpQuery* query = server ? server->GetQuery() : nullptr;
    if (!query)
        return kResultFailed;
    query->SetQueryParameter(kDeviceTreeQuery);
    std::vector<SXaxpDeviceGroup> groups;
    std::vector<SXaxpChannelNumberGroup> numbers;
    // If either read fails, the whole request fails and the owner gets nothing.
    if (!query->GetDeviceGroups(groups) || !query->GetChannelNumberGroups(numbers))
        return kResultFailed;
    std::vector<SDeviceListItem> devices;
    int order = 1;
    for (const SXaxpDeviceGroup& group : groups) {
        for (size_t j = 0; j < group.devices.size(); ++j) {
            const SXaxpDevice& device = group.devices[j];
            SDeviceListItem unit;
            FillDeviceItem(unit, device, order++);
            for (const SXaxpChannel& channel : device.channels) {
                SDeviceListItem camera;
                std::vector<SXaxpStream> streams;
                // The call's result is not checked, so the channel is added with the streams
                // vector as the call left it, possibly empty.
                query->GetStreams(channel, streams);
                // A channel with no usable number record gets channel -1.
                FillChannelItem(camera, channel, ChannelNumberOf(numbers, channel.id), streams);
                // An unnamed device is named by its place in the group once a
                // channel of it has a described stream.
                if (unit.name.empty() && !streams.empty() && !streams.front().description.empty()) {
                    char name[32];
                    // j counts within the group, so the second device of every group becomes
                    // "Channel 2". Once unit.name is set, later channels of the device no longer
                    // match, so only the first matching channel is renamed.
                    std::snprintf(name, sizeof name, "Channel %d", static_cast<int>(j + 1));
                    unit.name = name;
                    camera.name = name;
                }
                unit.childList.push_back(std::move(camera));
            }
            for (const uint64_t motor : device.ptzMotors) {
                uint64_t flags = 0;
                // Motors whose capability cannot be read are left out of the tree.
                if (!query->GetPtzCapability(static_cast<uint32_t>(motor), &flags))
                    continue;
                SDeviceListItem ptz;
                ptz.kind = kEntityPTZMotor;
                ptz.enable = true;
                // PTZ ids are shifted by kPtzIdOffset, as device ids are by kDeviceIdOffset.
                ptz.id = motor + kPtzIdOffset;
                FillPtzCapability(ptz, flags);
                ptz.extraCapabilityA = false;
                ptz.extraCapabilityB = false;
                ptz.cameraId = 0;
                unit.childList.push_back(std::move(ptz));
            }
            devices.push_back(std::move(unit));
        }
    }
    // The owner gets the whole tree in one call, and only when every group read succeeded.
    if (m_owner)
        m_owner->UpdateDevices(serverId, devices);
    return kResultOk;
}
