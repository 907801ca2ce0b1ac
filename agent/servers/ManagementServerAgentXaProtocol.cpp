/*
 * Adapts a REST management server to the management-agent interface. Request code 1 reads the
 * services reply into a two-entry server list, and code 2 reads the recording service's devices
 * and each component's stream profiles into a device tree; both results go to the owner.
 * GetDeviceList compares its id with m_recordingServiceId, which only GetServerId sets, so the
 * server list has to be read before any device tree can be. The loaded flags that IsDataAvailable
 * reports are set only by DoGetRemoteInfo, never by a read, and CheckPrivilege answers from a
 * fixed table.
 */
#include "agent/servers/ManagementServerAgentXaProtocol.h"

#include <climits>
#include <list>

#include "agent/core/Progress.h"
#include "agent/core/ServerId.h"
#include "agent/servers/DeviceManagerOperations.h"

namespace {

constexpr int kHttpOk = 200;

// Keeps the low 32 bits of the id and reads them as signed, e.g. 0x100000005 gives 5 and
// 0xFFFFFFFF gives -1.
int32_t Low32(uint64_t id)
{
    return static_cast<int32_t>(static_cast<uint32_t>(id));
}

} // namespace

CManagementServerAgentXaProtocol::CManagementServerAgentXaProtocol(IDeviceManagerOperations* owner,
                                                                   const QString& cacheKeyFile)
    : CManagementServerAgent(owner, cacheKeyFile)
{
}

CManagementServerAgentXaProtocol::~CManagementServerAgentXaProtocol()
{
    // The thread is stopped first, so no request from it, all of which go through m_restClient,
    // can still run when the client is released.
    StopAgentThread();
    m_restClient.Release();
}

void CManagementServerAgentXaProtocol::RefreshServerBasicStatus()
{
    stArchiveBasicStatus status;
    status.displayName = GetDisplayName();
    status.serverId = m_managementServiceId;
    status.hostAddress = GetHostAddress();
    status.timeZoneText = GetTimeZoneText();
    emit ArchiveBasicStatusArrival(kResultOk, status);
}

bool CManagementServerAgentXaProtocol::IsDataAvailable(int kind)
{
    // Kinds 0 to 2 are never available; kinds 3 to 5 follow the flags DoGetRemoteInfo sets; any
    // other kind is reported available.
    switch (kind) {
    case 0:
    case 1:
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

bool CManagementServerAgentXaProtocol::CheckPrivilege(int category, int right, const std::vector<quint64>&)
{
    // Category 13 grants only rights 200, 201, 202, 204 and 206; every other case grants only
    // right 101 of category 1. The ids are ignored.
    if (category == 13)
        return right == 200 || right == 201 || right == 202 || right == 204 || right == 206;
    return category == 1 && right == 101;
}

bool CManagementServerAgentXaProtocol::HasPrivilege(int category, int right)
{
    return CheckPrivilege(category, right, {});
}

int CManagementServerAgentXaProtocol::DoRequestRemoteInfo(const SRemoteInfoRequest& request)
{
    switch (request.code) {
    case 1:
        return GetServerId();
    case 2:
        return GetDeviceList(request.id, request.ids);
    default:
        return kResultOk;
    }
}

int CManagementServerAgentXaProtocol::DoGetRemoteInfo(int code)
{
    switch (code) {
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
    // Every code succeeds; codes other than 24 and 32 to 34 change nothing.
    return kResultOk;
}

int CManagementServerAgentXaProtocol::GetServerId()
{
    xaagent::PrintProgress("XaProtocol GetServerID begin");
    const std::string host = GetHostAddress();
    const int port = GetPort();
    const std::string textA = GetSessionTextA();
    const std::string textB = GetSessionTextB();
    // textB is passed before textA. An id the call leaves at 0 is replaced below.
    const int status = m_restClient.GetServices(host.c_str(), port, textB.c_str(), textA.c_str(),
                                                &m_managementServiceId, &m_recordingServiceId);
    xaagent::PrintProgress("XaProtocol GetServerID end");
    // Any status other than 200, including other 2xx codes, counts as failure, and the owner gets
    // no list.
    if (status != kHttpOk)
        return kResultReadFailed;

    // A zero id means no id is known; one is then made from the host and port, so each entry still
    // gets an id.
    if (m_managementServiceId == 0)
        m_managementServiceId = MakeServerIdFromAddress(kServerIdManagement, host, port);
    if (m_recordingServiceId == 0)
        m_recordingServiceId = MakeServerIdFromAddress(kServerIdRecording, host, port);

    // With session key "k" and host "h", the names become "k_IP+_h" and "k_IP+_ RSh"; with no key
    // the prefix is empty.
    const std::string prefix = GetSessionKey().empty() ? std::string() : GetSessionKey() + "_";
    SServerAddressItem address;
    address.ipLan = host;
    address.portLan = static_cast<uint32_t>(port);
    std::vector<SServerListItem> servers;
    SServerListItem item;
    item.enable = true;
    item.interfaceList = {address};
    item.serverVersion = "1.0.0.0";
    item.osPlatform = 200;

    // The same item is reused for both entries, so the recording entry keeps the interface,
    // version and platform set above; only kind, id, name and serve mode differ.
    item.kind = kEntityManagementServer;
    item.id = m_managementServiceId;
    item.name = prefix + "IP+_" + host;
    item.serveMode = 0;
    servers.push_back(item);

    item.kind = kEntityRecordingServer;
    item.id = m_recordingServiceId;
    item.name = prefix + "IP+_ RS" + host;
    item.serveMode = 1;
    servers.push_back(item);

    if (Owner() != nullptr)
        Owner()->UpdateServers(servers);
    // The signal is emitted even when there is no owner.
    emit RemotelyGotData(ServerList);
    return kResultOk;
}

int CManagementServerAgentXaProtocol::GetDeviceList(uint64_t serverId, const std::vector<quint64>&)
{
    // Only the recording service has devices; any other id succeeds without the owner being told
    // anything.
    if (serverId != m_recordingServiceId)
        return kResultOk;
    const std::string host = GetHostAddress();
    const int port = GetPort();
    const std::string textA = GetSessionTextA();
    const std::string textB = GetSessionTextB();

    xaagent::PrintProgress("XaProtocol GetDeviceList begin");
    std::list<SRestDevice> devices;
    const int status = m_restClient.GetAllDevices(host.c_str(), port, textB.c_str(), textA.c_str(), devices);
    xaagent::PrintProgress("XaProtocol GetDeviceList done");
    // On failure the owner's devices are left as they were.
    if (status != kHttpOk)
        return kResultReadFailed;

    xaagent::PrintProgress("XaProtocol GetStreamProfile begin");
    std::vector<SDeviceListItem> units;
    for (const SRestDevice& device : devices) {
        SDeviceListItem unit;
        unit.kind = kEntityVideoDevice;
        // Device ids are shifted by 500, e.g. REST device 7 becomes 507, while channel ids keep
        // the component id unchanged.
        unit.id = device.id + kDeviceIdOffset;
        unit.name = device.name;
        unit.enable = true;
        unit.uiOrder = 1;
        unit.selectProtocol = 1;
        for (const SRestComponent& component : device.components) {
            SDeviceListItem channelItem;
            SRestStreamSetting setting;
            // Preset to 554, so that is the port that remains if the reply leaves it unset.
            setting.port = kDefaultRtspPort;
            if (m_restClient.GetStreamProfiles(host.c_str(), port, Low32(device.id), Low32(component.id),
                                               textB.c_str(), textA.c_str(), setting) == kHttpOk) {
                // Channel 1 unless the first profile's RTSP path names another, e.g. "LV/ch3/..."
                // gives 3.
                int channel = 1;
                if (!setting.profiles.empty())
                    channel = ChannelFromRtspUrl(setting.profiles.front().rtspUrl, channel);
                // Overwritten by each successful reply, so m_rtspPort holds the port of the last
                // component read.
                m_rtspPort = setting.port;
                FillChannelItem(channelItem, component, setting, channel);
            }
            // A component whose profiles could not be read is still added, as a default-built
            // child.
            unit.childList.push_back(std::move(channelItem));
        }
        units.push_back(std::move(unit));
    }
    xaagent::PrintProgress("XaProtocol GetStreamProfile done");
    if (Owner() != nullptr)
        Owner()->UpdateDevices(serverId, units);
    return kResultOk;
}

void CManagementServerAgentXaProtocol::FillChannelItem(SDeviceListItem& item, const SRestComponent& component,
                                                       const SRestStreamSetting& setting, int channel)
{
    item.id = component.id;
    item.name = component.name;
    item.channel = channel;
    item.kind = kEntityCamera;
    item.enable = true;
    item.uiOrder = 0;
    int number = 0;
    for (const SRestStreamProfile& profile : setting.profiles) {
        // Skipped profiles take no number: Record1, Main, Sub gives Main 0 and Sub 1.
        if (profile.id == "Record1" || profile.id == "Record2")
            continue;
        SStreamProfile entry;
        entry.profileName = profile.id;
        entry.profileNumber = number++;
        entry.bitrate = profile.bitrates;
        entry.quality = profile.quality;
        entry.resolution = profile.resolution;
        item.streamProfiles.push_back(std::move(entry));
    }
}

int CManagementServerAgentXaProtocol::ChannelFromRtspUrl(const std::string& url, int fallback)
{
    // "LV/ch", then a decimal number as a C scanner reads it: blanks, an
    // optional sign, digits. What follows the number does not matter.
    static const std::string prefix = "LV/ch";
    // A url shorter than the prefix compares unequal, so it falls back.
    if (url.compare(0, prefix.size(), prefix) != 0)
        return fallback;
    size_t at = prefix.size();
    // Blanks are space and the control characters tab through carriage return.
    while (at < url.size() && (url[at] == ' ' || (url[at] >= '\t' && url[at] <= '\r')))
        ++at;
    bool negative = false;
    if (at < url.size() && (url[at] == '+' || url[at] == '-'))
        negative = url[at++] == '-';
    if (at >= url.size() || url[at] < '0' || url[at] > '9')
        return fallback;
    long long value = 0;
    for (; at < url.size() && url[at] >= '0' && url[at] <= '9'; ++at) {
        value = value * 10 + (url[at] - '0');
        // Stops once the magnitude passes INT_MAX + 1, the largest magnitude that can still be
        // valid (as INT_MIN when negative); this also keeps value from overflowing on long digit
        // runs.
        if (value > static_cast<long long>(INT_MAX) + 1)
            return fallback; // out of range: no number
    }
    if (negative)
        value = -value;
    // "LV/ch2147483648" gives the fallback, while "LV/ch-2147483648" gives INT_MIN.
    if (value > INT_MAX || value < INT_MIN)
        return fallback;
    // "LV/ch 12abc" gives 12 and "LV/ch-3" gives -3.
    return static_cast<int>(value);
}
