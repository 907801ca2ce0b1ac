// The 1.x management agent: construction, the protocol calls, the reads by
// step code, privileges, events, the basic status and the writes. The
// conversions of the library's records are in
// ManagementServerAgentOneXRecords.cpp.
#include "agent/servers/ManagementServerAgentOneX.h"

#include <algorithm>
#include <set>

#include "agent/api/IDeviceUnitAgent.h"
#include "agent/api/Vorun1XRecords.h"
#include "agent/core/EventActionPairItem.h"
#include "agent/core/HttpAddress.h"
#include "agent/core/OneXProtocolLibrary.h"
#include "agent/core/Progress.h"
#include "agent/rpc/SoapResultCodes.h"
#include "agent/servers/DeviceManager.h"
#include "agent/servers/DeviceManagerOperations.h"
#include "agent/servers/EMapImageAgentOneX.h"
#include "agent/wrappers/EMapWrapper.h"
#include "agent/wrappers/LayoutWrapper.h"
#include "agent/wrappers/PanoramaWrapper.h"
#include "agent/wrappers/ViewFolderWrapper.h"
#include "agent/wrappers/ViewTypeManager.h"

namespace {

constexpr int kResultOk = CManagementServerAgent::kResultOk;

// Event types the 1.x agent never offers (the ends of event couples and
// kinds the station does not show).
bool IsExcludedEvent(int systemType)
{
    // Matches only these eight exact values. ReadSupportedEvents tests the mapped event id, while
    // GetEventActionItemList and HasDeviceEventKind test the value they are given.
    switch (systemType) {
    case 3101:
    case 3104:
    case 3201:
    case 3203:
    case 3205:
    case 3208:
    case 3211:
    case 3801:
        return true;
    default:
        return false;
    }
}

std::uint32_t ReadCount(std::uint32_t count, const void* array)
{
    // A null array reads as zero entries whatever the count says, and a larger count is cut to
    // kMaxReplyEntries, so no reply loop walks a missing array or runs past that cap.
    return array == nullptr ? 0 : std::min(count, CManagementServerAgentOneX::kMaxReplyEntries);
}

void FillEventTypes(std::map<std::int32_t, std::int32_t>& map)
{
    // The fixed pairs are entered first, then three runs that shift consecutive 1.x codes down; no
    // run key equals a fixed key, so the order of filling does not change the map. Several codes
    // map to 0, and several map onto one id, e.g. 3206, 3208, 3210 and 3212 all become 3202.
    const std::pair<int, int> fixed[] = {
        {3003, 3004}, {3004, 3006}, {3100, 3001}, {3101, 3002}, {3102, 3003}, {3112, 3006}, {3113, 3005},
        {3206, 3202}, {3208, 3202}, {3210, 3202}, {3212, 3202}, {3207, 3203}, {3209, 3203}, {3211, 3203},
        {3213, 3203}, {3214, 3103}, {3215, 3104}, {3216, 3105}, {3400, 3400}, {3401, 3401}, {3402, 0},
        {3403, 0},    {3500, 0},    {3501, 0},    {3502, 3502}, {3503, 3503}, {3600, 3600}, {3601, 3601},
        {3700, 3700}, {3701, 3701}, {3800, 3800}, {3801, 3801}, {3802, 3802}, {3803, 3803}, {6000, 4000},
        {6001, 4000}, {6002, 4000}, {6003, 6054}, {6004, 6053}, {6005, 0},    {6006, 6055}, {6007, 6056},
        {6008, 6057}, {6009, 6002}, {6010, 6004}, {6011, 6003}, {6012, 6013}, {6013, 6024}, {6014, 6023},
        {6015, 0},    {6016, 6001}};
    for (const auto& [from, to] : fixed)
        map[from] = to;
    // Example: i = 1 gives map[3104] = 3101, which IsExcludedEvent rejects, so a raw 3104 drops
    // out wherever the mapped id is tested.
    for (int i = 0; i <= 8; ++i)
        map[3103 + i] = 3100 + i; // 3103-3111 -> 3100-3108
    for (int i = 0; i <= 3; ++i)
        map[3202 + i] = 3200 + i; // 3202-3205 -> 3200-3203
    for (int i = 0; i <= 7; ++i)
        map[3217 + i] = 3204 + i; // 3217-3224 -> 3204-3211
}

} // namespace

CManagementServerAgentOneX::CManagementServerAgentOneX(IDeviceManagerOperations* owner, const char* libraryName,
                                                       const QString& cacheKeyFile)
    : CManagementServerAgent(owner, cacheKeyFile)
{
    // The e-map image agent goes through the same protocol library; the
    // base hands it the account, the address and the session values.
    SetEMapAgent(std::make_unique<CEMapImageAgentOneX>(&SettingCache(), libraryName));
    FillEventTypes(m_eventTypes);
    // Two action types map to 0 and two to 1; GetEventActionItemList sends these keys to the
    // server.
    m_actionTypes = {{20000, 0}, {20001, 0}, {20002, 1}, {20003, 1}};
    m_library = std::make_unique<COneXProtocolLibrary>(true, libraryName);
    // Every call runs with kCallTimeoutSeconds; only the device tree read raises the timeout, and
    // it sets it back afterwards.
    m_library->SetTimeouts(kCallTimeoutSeconds);
}

CManagementServerAgentOneX::~CManagementServerAgentOneX()
{
    StopAgentThread();
}

bool CManagementServerAgentOneX::HasProtocolObject() const
{
    // Without a protocol object every CallLibrary returns kNoProtocolObject and every CallWrite
    // fails.
    return m_library->Object() != nullptr;
}

int CManagementServerAgentOneX::CallLibrary(const LibraryCall& call)
{
    // The lock is held for the whole callback, so calls from different threads never interleave on
    // the shared protocol object, and a temporary address switch (see GetEventActionItemList) is
    // never seen by another call. The raw library code is returned; callers map it with
    // MapOneXRpcResultCode.
    const std::lock_guard lock(m_protocolLock);
    IVorun1XRPCProtocol* protocol = m_library->Object();
    if (protocol == nullptr)
        return kNoProtocolObject;
    // The result starts at 0, so a callback that never writes it counts as success.
    int result = 0;
    call(*protocol, &result);
    if (result != 0)
        xaagent::PrintProgress(xaagent::FormatOneXRpcResult(result));
    return result;
}

std::pair<bool, int> CManagementServerAgentOneX::CallWrite(const std::function<bool(IVorun1XRPCProtocol&, int*)>& call)
{
    bool ok = false;
    // Without a protocol object the callback never runs, ok stays false and the code is the mapped
    // kNoProtocolObject; otherwise the callback's bool decides success.
    int result = kNoProtocolObject;
    {
        const std::lock_guard lock(m_protocolLock);
        if (IVorun1XRPCProtocol* protocol = m_library->Object()) {
            result = 0;
            ok = call(*protocol, &result);
        }
    }
    // The lock is already released here. Unlike CallLibrary, the failure is logged with the mapped
    // code, and success is judged by ok rather than by the result.
    const int code = xaagent::MapOneXRpcResultCode(result);
    if (!ok)
        xaagent::PrintProgress(xaagent::FormatOneXRpcResult(code));
    return {ok, code};
}

// ---- simple answers ----

bool CManagementServerAgentOneX::IsDataAvailable(int kind)
{
    // Kind 3 is never available; kinds 4 and 5 follow their loaded flags; every other kind reads
    // as available.
    switch (kind) {
    case 3:
        return false;
    case 4:
        return m_webBookmarksLoaded;
    case 5:
        return m_appLaunchersLoaded;
    default:
        return true;
    }
}

bool CManagementServerAgentOneX::GetOnlineServerStatus(std::list<quint64>& out)
{
    // An agent is left out only when both its host and its port equal this agent's, so an agent on
    // the same endpoint as this one is not listed. The method returns true even when no agent is
    // listed.
    for (IServerAgent* agent : m_owner->GetAllServerAgents())
        if (agent != nullptr && (agent->GetHostAddress() != GetHostAddress() || agent->GetPort() != GetPort()))
            out.push_back(agent->GetDeviceId());
    return true;
}

void CManagementServerAgentOneX::SetAccount(const std::string& userName, const std::string& password)
{
    // The base stores the account first, and the library is then given the stored values through
    // the getters rather than the arguments; without a protocol object only the stored values
    // change.
    CManagementServerAgent::SetAccount(userName, password);
    const std::lock_guard lock(m_protocolLock);
    if (IVorun1XRPCProtocol* protocol = m_library->Object()) {
        protocol->setUserName(GetUserName().c_str());
        protocol->setPassword(GetPassword().c_str());
    }
}

void CManagementServerAgentOneX::SetConnection(const std::string& hostAddress, int32_t port,
                                               uint64_t originalServerId, uint64_t targetServerId)
{
    CManagementServerAgent::SetConnection(hostAddress, port, originalServerId, targetServerId);
    const std::lock_guard lock(m_protocolLock);
    // The library gets a full HTTP address built from host and port; the two server ids go only to
    // the base.
    if (IVorun1XRPCProtocol* protocol = m_library->Object())
        protocol->setServerAddress(MakeHttpAddress(hostAddress, port).toStdString().c_str());
}

// None of the four conversions exists for 1.x: the writers leave the output string untouched, the
// readers return nullptr, and each only logs.
void CManagementServerAgentOneX::LayoutToServerText(ILayoutWrapper*, int, std::string&)
{
    xaagent::PrintProgress("Can't convert LayoutWrapper to 1.x xml string.");
}

ILayoutWrapper* CManagementServerAgentOneX::LayoutFromServerText(const std::string&)
{
    xaagent::PrintProgress("Can't convert 1.x xml string to LayoutWrapper.");
    return nullptr;
}

void CManagementServerAgentOneX::CarouselToServerText(IViewCarouselInfo*, std::string&)
{
    xaagent::PrintProgress("Can't convert ViewCarouselInfo to 1.x xml string.");
}

IViewCarouselInfo* CManagementServerAgentOneX::CarouselFromServerText(const std::string&)
{
    xaagent::PrintProgress("Can't convert 1.x xml string to ViewCarouselInfo.");
    return nullptr;
}

// ---- dispatch by step code ----

int CManagementServerAgentOneX::DoRequestRemoteInfo(const SRemoteInfoRequest& request)
{
    // Only step codes 1, 2 and 19 read anything, and every other code succeeds without a call.
    // Codes 2 and 19 take the server from request.id and filter devices by request.ids; code 1
    // filters servers by request.ids.
    switch (request.code) {
    case 1:
        return GetServerList(request.ids);
    case 2:
        return GetDeviceList(request.id, request.ids);
    case 19:
        return GetEventActionItemList(request.id, request.ids);
    default:
        return kResultOk;
    }
}

int CManagementServerAgentOneX::DoGetRemoteInfo(int code)
{
    // Code 24 only clears m_managementVolumeFlag without contacting the server, and unlisted codes
    // fall through to the base. Code 19 here reads the items of every server, while step code 19
    // in DoRequestRemoteInfo reads one.
    switch (code) {
    case 5:
        return ReadCameraAssociations();
    case 8:
        return ReadUserPrivilege();
    case 9:
        return ReadViews(1);
    case 10:
        return ReadViews(0);
    case 13:
        return ReadLayoutList();
    case 14:
        return ReadEMapTreeList();
    case 15:
        return ReadPanoramaList();
    case 18:
        return ReadEventCouples();
    case 19:
        return ReadEventActionItemsOfAllServers();
    case 20:
        return ReadSupportedEvents();
    case 24:
        m_managementVolumeFlag = false;
        return kResultOk;
    default:
        return CManagementServerAgent::DoGetRemoteInfo(code);
    }
}

// ---- the device tree and what it serves ----

int CManagementServerAgentOneX::ReadDeviceTree()
{
    // The time is taken before the call, so a successful read is stamped with its start. A read
    // within kTreeReuseMilliseconds of that stamp is served from the stored lists without a call
    // and returns 0 like a fresh read.
    const QDateTime now = m_clock();
    {
        const std::lock_guard lock(m_listLock);
        if (m_treeReadTime.isValid() && m_treeReadTime.msecsTo(now) <= kTreeReuseMilliseconds) {
            xaagent::PrintProgress("use cached getVorunDeviceTreeList() data");
            return 0;
        }
    }
    return CallLibrary([&](IVorun1XRPCProtocol& protocol, int* result) {
        // The normal timeout is restored right after the tree call and before its result is
        // checked, so a failed tree read still leaves later calls on kCallTimeoutSeconds.
        m_library->SetTimeouts(kTreeTimeoutSeconds);
        xaagent::PrintProgress("IVorun1XRPCProtocol::getVorunDeviceTreeList begin");
        const VORUN_DeviceTree* tree = protocol.getVorunDeviceTreeList(0, "0", result);
        m_library->SetTimeouts(kCallTimeoutSeconds);
        if (*result != 0)
            return;
        // m_listLock is taken while the protocol lock is held; readers take only m_listLock, so
        // they wait for the rebuild instead of seeing half-cleared lists. On failure the stamp and
        // lists stay as they were. A null tree on success leaves all three lists empty but
        // stamped, so that empty tree is reused like any other.
        const std::lock_guard lock(m_listLock);
        m_treeReadTime = now;
        m_servers.clear();
        m_devices.clear();
        m_associations.clear();
        if (tree != nullptr)
            RebuildFromTree(*tree);
    });
}

int CManagementServerAgentOneX::GetServerList(const std::vector<quint64>& serverIds)
{
    // The tree read returns the raw code (0 when the cache is used), and it is mapped here.
    const int result = ReadDeviceTree();
    if (result != 0)
        return xaagent::MapOneXRpcResultCode(result);
    std::vector<SServerListItem> servers;
    // An empty id list takes every server of the tree; otherwise only listed ids pass. Example:
    // ids {7} with tree servers 7 and 8 keeps only 7.
    for (const SServerListItem& server : TreeServers())
        if (serverIds.empty() || std::find(serverIds.begin(), serverIds.end(), server.id) != serverIds.end())
            servers.push_back(server);
    std::vector<quint64> present;
    // The ids of the agents known now, leaving out id 0, go to the owner together with the new
    // list before UpdateServers applies it.
    for (IServerAgent* agent : m_owner->GetAllServerAgents())
        if (agent != nullptr && agent->GetDeviceId() != 0)
            present.push_back(agent->GetDeviceId());
    m_owner->RemoveVanishedServers(present, servers);
    m_owner->UpdateServers(servers);
    emit RemotelyGotData(ServerList);
    return kResultOk;
}

int CManagementServerAgentOneX::GetDeviceList(quint64 serverId, const std::vector<quint64>& deviceIds)
{
    const int result = ReadDeviceTree();
    if (result != 0)
        return xaagent::MapOneXRpcResultCode(result);
    std::vector<SDeviceListItem> devices;
    std::vector<SDeviceStatusNode> statuses;
    {
        const std::lock_guard lock(m_listLock);
        for (const auto& [oneXId, entries] : m_devices) {
            // Devices are filed under 1.x server ids, so only 1.x servers whose recording-kind key
            // maps to serverId are taken; a serverId unknown to the tree yields no devices.
            const auto key = m_serverKeys.find({oneXId, kKindRecording});
            if (key == m_serverKeys.end() || key->second != serverId)
                continue;
            for (const auto& [device, status] : entries)
                if (deviceIds.empty() ||
                    std::find(deviceIds.begin(), deviceIds.end(), device.id) != deviceIds.end()) {
                    // Device and status are pushed together, which keeps the two vectors
                    // index-aligned for HandleDeviceUnitStatus.
                    devices.push_back(device);
                    statuses.push_back(status);
                }
        }
    }
    // With no ids requested, the device units now under the server are passed as present; with
    // ids, only the requested ids are passed.
    if (deviceIds.empty()) {
        std::vector<quint64> present;
        for (IDeviceUnitAgent* unit : m_owner->GetDeviceUnitAgents(serverId))
            if (unit != nullptr)
                present.push_back(unit->GetDeviceId());
        m_owner->RemoveVanishedDevices(serverId, present, devices);
    } else {
        m_owner->RemoveVanishedDevices(serverId, deviceIds, devices);
    }
    m_owner->UpdateDevices(serverId, devices);
    // Statuses are forwarded only when the owner is a CDeviceManager; with any other owner the
    // devices are updated but their statuses are dropped.
    if (auto* manager = dynamic_cast<CDeviceManager*>(m_owner))
        CDeviceManager::HandleDeviceUnitStatus(serverId, &statuses, 0, manager);
    emit RemotelyGotData(DeviceList);
    return kResultOk;
}

int CManagementServerAgentOneX::ReadCameraAssociations()
{
    const int result = ReadDeviceTree();
    if (result == 0) {
        m_owner->UpdateCameraAssociations(TreeAssociations());
        emit RemotelyGotData(CameraAssociationList);
    }
    // The result is mapped and returned either way; on failure the associations update and the
    // signal are skipped.
    return xaagent::MapOneXRpcResultCode(result);
}

std::int32_t CManagementServerAgentOneX::OneXServerIdOf(quint64 serverId) const
{
    const std::lock_guard lock(m_listLock);
    // 0 is returned for an id the tree did not list; ServerIdOf below returns 0 the same way.
    const auto found = m_oneXServerIds.find(serverId);
    return found == m_oneXServerIds.end() ? 0 : found->second;
}

quint64 CManagementServerAgentOneX::ServerIdOf(std::int32_t oneXServerId, int kind) const
{
    const std::lock_guard lock(m_listLock);
    const auto found = m_serverKeys.find({oneXServerId, kind});
    return found == m_serverKeys.end() ? 0 : found->second;
}

// The tree accessors return copies made under m_listLock, so callers keep a snapshot while a later
// tree read rebuilds the lists.
std::vector<SServerListItem> CManagementServerAgentOneX::TreeServers() const
{
    const std::lock_guard lock(m_listLock);
    return m_servers;
}

std::vector<std::pair<SDeviceListItem, SDeviceStatusNode>> CManagementServerAgentOneX::TreeDevices(
    std::int32_t oneXServerId) const
{
    const std::lock_guard lock(m_listLock);
    const auto found = m_devices.find(oneXServerId);
    return found == m_devices.end() ? std::vector<std::pair<SDeviceListItem, SDeviceStatusNode>>{} : found->second;
}

std::vector<SCameraAssociationGroup> CManagementServerAgentOneX::TreeAssociations() const
{
    const std::lock_guard lock(m_listLock);
    return m_associations;
}

// ---- privileges ----

int CManagementServerAgentOneX::ReadUserPrivilege()
{
    std::string bits;
    // Each part is a separate CallLibrary, so the protocol lock is released between the parts. The
    // texts are appended in order, part 0 then part 1, into one bit stream.
    auto readPart = [&](int part) {
        return CallLibrary([&](IVorun1XRPCProtocol& protocol, int* result) {
            if (part == 0)
                xaagent::PrintProgress("IVorun1XRPCProtocol::getUserPrivilege begin");
            const VORUN_PrivilegePart* reply = protocol.getUserPrivilege(part, result);
            if (*result == 0 && reply != nullptr && reply->text != nullptr)
                bits += reply->text;
        });
    };
    for (int part = 0; part < 2; ++part) {
        const int result = readPart(part);
        // Any failing part marks the role as not loaded and discards the bits read so far, so
        // CheckPrivilege then refuses everything.
        if (result != 0) {
            m_roleLoaded = false;
            return xaagent::MapOneXRpcResultCode(result);
        }
    }
    m_roleLoaded = true;
    m_currentRole.SetGeneralItemAccessBitStream(bits);
    m_privilegeEntries.clear();
    // The index of a right within bitCodes is its position in the general bit stream, and zeros
    // fill unused positions. Example: category 1, right 105 is at index 5, so bit 5 decides it.
    m_privilegeEntries.push_back({1, {0, 0, 0, 101, 0, 105}, {}});
    m_privilegeEntries.push_back({13, {201, 203, 0, 0, 0, 0, 210, 202, 206}, {}});
    m_privilegeEntries.push_back({13, {0, 0, 0, 0, 0, 0, 0, 0, 207}, {}});
    emit RemotelyGotData(CurrentRole);
    return kResultOk;
}

bool CManagementServerAgentOneX::CheckPrivilege(int category, int right, const std::vector<quint64>&)
{
    // Without a role nothing is granted (a failed role read must not turn
    // into every right).
    if (!m_roleLoaded)
        return false;
    int position = -1;
    // Every entry of the category is scanned, and a later match overwrites an earlier one; the
    // break leaves only the inner loop. Example: category 13, right 207 is not in the first entry
    // but sits at index 8 of the second, giving position 8.
    for (const SPrivilegeEntry& entry : m_privilegeEntries) {
        if (entry.type != static_cast<quint16>(category) || entry.bitCodes.empty())
            continue;
        for (std::size_t i = 0; i < entry.bitCodes.size(); ++i)
            if (static_cast<int>(entry.bitCodes[i]) == right) {
                position = static_cast<int>(i);
                break;
            }
    }
    // A right absent from the table, or a position the role's bit stream cannot supply, is
    // granted; a listed right is refused unless its bit is '1'.
    if (position == -1)
        return true;
    char bit = '0';
    if (!m_currentRole.GetGeneralBit(position, bit))
        return true;
    return bit == '1';
}

bool CManagementServerAgentOneX::HasPrivilege(int category, int right)
{
    // CheckPrivilege ignores the id list, so the two zero ids have no effect.
    return CheckPrivilege(category, right, {0, 0});
}

// ---- views, layouts, e-maps, panoramas ----

int CManagementServerAgentOneX::ReadViews(int kind)
{
    std::unique_ptr<CViewFolderWrapper> folder;
    // The folder is built only when the call reports 0, so it is never null after the check below.
    // A null reply gives an empty folder, not an error. Kind 1 is the private tree and any other
    // kind the public one.
    const int result = CallLibrary([&](IVorun1XRPCProtocol& protocol, int* out) {
        xaagent::PrintProgress("IVorun1XRPCProtocol::getViewTree begin");
        const VORUN_ViewFolder* reply = protocol.getViewTree(kind, out);
        if (*out == 0)
            folder = reply != nullptr ? FolderFromOneX(*reply, 0) : std::make_unique<CViewFolderWrapper>();
    });
    if (result != 0)
        return xaagent::MapOneXRpcResultCode(result);
    // The name and the sort are applied before the folder is released into the matching holder,
    // which replaces the previous tree.
    folder->SetName(kind == 1 ? QStringLiteral("Private Views") : QStringLiteral("Public Views"));
    SortFolderViews(folder.get());
    (kind == 1 ? m_privateViews : m_publicViews).Reset(folder.release());
    emit RemotelyGotData(kind == 1 ? PrivateViews : PublicViews);
    return kResultOk;
}

int CManagementServerAgentOneX::ReadLayoutList()
{
    std::vector<SViewTypeEntry> entries;
    // any turns true only for a reply with a views array. A missing reply keeps the server layouts
    // as they were, while a count of 0 sets an empty list. The signal is emitted in both cases.
    bool any = false;
    const int result = CallLibrary([&](IVorun1XRPCProtocol& protocol, int* out) {
        xaagent::PrintProgress("IVorun1XRPCProtocol::getLayoutList begin");
        const VORUN_ViewFolder* reply = protocol.getLayoutList(out);
        if (*out != 0 || reply == nullptr || reply->views == nullptr)
            return;
        any = true;
        const std::uint32_t count = ReadCount(reply->viewCount, reply->views);
        for (std::uint32_t i = 0; i < count; ++i) {
            const VORUN_View& view = reply->views[i];
            auto layout = std::make_unique<CLayoutWrapper>();
            // A null name becomes an empty name and key, so nameless layouts share one key.
            const QString name = QString::fromUtf8(view.name != nullptr ? view.name : "");
            layout->SetName(name);
            const std::uint32_t items = ReadCount(view.itemCount, view.items);
            // Null item pointers are skipped; each cell is added with its row, column and spans,
            // and the items are sorted afterwards.
            for (std::uint32_t k = 0; k < items; ++k)
                if (const VORUN_ViewItem* item = view.items[k])
                    layout->AddItem(0, item->row, item->col, item->rowSpan, item->colSpan);
            layout->SortItems();
            SViewTypeEntry entry;
            // The entry takes the raw pointer, and the unique_ptr gives up ownership so the layout
            // outlives this callback.
            entry.layout = layout.release();
            entry.key = name;
            entries.push_back(entry);
        }
    });
    if (result != 0)
        return xaagent::MapOneXRpcResultCode(result);
    if (any)
        m_viewTypeManager->SetServerViewLayouts(entries);
    emit RemotelyGotData(ViewLayoutList);
    return kResultOk;
}

int CManagementServerAgentOneX::ReadEMapTreeList()
{
    QList<SEMapIndicatorItem> items;
    const int result = CallLibrary([&](IVorun1XRPCProtocol& protocol, int* out) {
        xaagent::PrintProgress("IVorun1XRPCProtocol::getEMapTreeList begin");
        const VORUN_EMapTreeData* reply = protocol.getEMapTreeList(out);
        if (*out != 0 || reply == nullptr)
            return;
        const std::uint32_t count = ReadCount(reply->count, reply->maps);
        for (std::uint32_t i = 0; i < count; ++i)
            if (reply->maps[i] != nullptr)
                items.append(IndicatorFromOneX(*reply->maps[i], 0));
    });
    if (result != 0)
        return xaagent::MapOneXRpcResultCode(result);
    // The owned heap copies are replaced only after a successful call, so on failure the old items
    // stay. UpdateEMaps gets the values read, not the copies.
    qDeleteAll(m_eMapItems);
    m_eMapItems.clear();
    for (const SEMapIndicatorItem& item : items)
        m_eMapItems.append(new SEMapIndicatorItem(item));
    m_owner->UpdateEMaps(items);
    emit RemotelyGotData(EMapTreeList);
    // The base reads for codes 16 and 17 follow the tree and their results are ignored, so this
    // read reports success even when they fail.
    CManagementServerAgent::DoGetRemoteInfo(16);
    CManagementServerAgent::DoGetRemoteInfo(17);
    return kResultOk;
}

int CManagementServerAgentOneX::ReadPanoramaList()
{
    QList<CPanoramaWrapper*> panoramas;
    const int result = CallLibrary([&](IVorun1XRPCProtocol& protocol, int* out) {
        xaagent::PrintProgress("IVorun1XRPCProtocol::getPanoramaList begin");
        const VORUN_PanoramaUnit* reply = protocol.getPanoramaList(out);
        if (*out != 0 || reply == nullptr)
            return;
        const std::uint32_t count = ReadCount(reply->childCount, reply->children);
        for (std::uint32_t i = 0; i < count; ++i)
            if (const auto* panorama = dynamic_cast<const VORUN_Panorama*>(reply->children[i]))
                panoramas.append(PanoramaFromOneX(*panorama, static_cast<int>(i)).release());
    });
    if (result != 0)
        return xaagent::MapOneXRpcResultCode(result);
    // The old panoramas are deleted only after success, and the owner is given the newly owned
    // list.
    qDeleteAll(m_panoramas);
    m_panoramas = panoramas;
    m_owner->UpdatePanoramas(m_panoramas);
    emit RemotelyGotData(PanoramaList);
    return kResultOk;
}

// ---- events ----

int CManagementServerAgentOneX::MapEventType(int oneXType)
{
    // Lookup with operator[]: a type with no entry reads as 0 and is added to the map with that
    // value. MapActionType and the lookups below behave the same way.
    return m_eventTypes[oneXType];
}

int CManagementServerAgentOneX::MapActionType(int oneXType)
{
    return m_actionTypes[oneXType];
}

int CManagementServerAgentOneX::ReadEventCouples()
{
    m_eventCouples.clear();
    // The couples are fixed rather than read from the server, and each is entered both ways, e.g.
    // 3200 maps to {3201} and 3201 to {3200}. The second halves 3401 and 3503 are the ones dropped
    // from event-action items and from HasDeviceEventKind.
    const std::pair<quint32, quint32> couples[] = {{3200, 3201}, {3400, 3401}, {3502, 3503}};
    for (const auto& [first, second] : couples) {
        m_eventCouples[first] = {second};
        m_eventCouples[second] = {first};
    }
    return kResultOk;
}

int CManagementServerAgentOneX::GetEventActionItemList(quint64 serverId, const std::vector<quint64>& deviceIds)
{
    IServerAgent* server = m_owner->GetServerAgent(serverId);
    // An unknown or disconnected server is skipped with success, so
    // ReadEventActionItemsOfAllServers moves on to the next server.
    if (server == nullptr || server->GetConnectStatus() == IServerAgent::NotConnected)
        return kResultOk;
    const std::string serverAddress = MakeHttpAddress(server->GetHostAddress(), server->GetPort()).toStdString();
    const std::string ownAddress = MakeHttpAddress(GetHostAddress(), GetPort()).toStdString();
    std::vector<std::int32_t> actionTypes;
    for (const auto& [oneXType, type] : m_actionTypes) {
        (void)type;
        // The first four keys in the map's order are sent. The constructor puts exactly four keys
        // there, and the cap keeps the request at four even if MapActionType has added more.
        if (actionTypes.size() < 4)
            actionTypes.push_back(oneXType);
    }
    std::vector<CEventActionPairItem> items;
    const int result = CallLibrary([&](IVorun1XRPCProtocol& protocol, int* out) {
        // The shared library points at the target server for this one call and back at this
        // agent's address right after, still inside the protocol lock; the address is restored
        // even when the call fails.
        protocol.setServerAddress(serverAddress.c_str());
        xaagent::PrintProgress("IVorun1XRPCProtocol::getEventActionPairSetting begin");
        const VORUN_EventActionPairList* reply =
            protocol.getEventActionPairSetting(static_cast<int>(actionTypes.size()), actionTypes.data(), out);
        protocol.setServerAddress(ownAddress.c_str());
        if (*out != 0 || reply == nullptr)
            return;
        const std::uint32_t count = ReadCount(reply->count, reply->pairs);
        for (std::uint32_t i = 0; i < count; ++i) {
            const VORUN_EventActionPair& pair = reply->pairs[i];
            if (!deviceIds.empty() &&
                std::find(deviceIds.begin(), deviceIds.end(), pair.deviceId) == deviceIds.end())
                continue;
            // Raw types are filtered by the excluded list plus 3401 and 3503, and the kept pairs
            // are mapped through both maps, where unknown types become 0.
            if (IsExcludedEvent(pair.eventType) || pair.eventType == 3401 || pair.eventType == 3503)
                continue;
            items.emplace_back(serverId, pair.deviceId, m_eventTypes[pair.eventType],
                               m_actionTypes[pair.actionType], nullptr, 2, 0);
        }
    });
    if (result != 0)
        return xaagent::MapOneXRpcResultCode(result);
    m_owner->UpdateEventActionItems(serverId, items);
    emit RemotelyGotData(EventActionItemList);
    return kResultOk;
}

int CManagementServerAgentOneX::ReadEventActionItemsOfAllServers()
{
    for (IServerAgent* agent : m_owner->GetAllServerAgents()) {
        if (agent == nullptr)
            continue;
        // Servers are read in the owner's order, and the first failing one ends the loop; servers
        // already read keep their new items.
        const int code = GetEventActionItemList(agent->GetDeviceId(), {});
        if (code != kResultOk)
            return code;
    }
    return kResultOk;
}

int CManagementServerAgentOneX::ReadSupportedEvents()
{
    std::vector<std::int32_t> types;
    // listed tells a null reply from a list: in both cases the three tables are cleared below, but
    // only a list refills them. When the call fails, all three keep their contents.
    bool listed = false;
    const int result = CallLibrary([&](IVorun1XRPCProtocol& protocol, int* out) {
        xaagent::PrintProgress("IVorun1XRPCProtocol::getAllSupportedEventList begin");
        const VORUN_SupportedEventList* reply = protocol.getAllSupportedEventList(out);
        if (*out != 0 || reply == nullptr)
            return;
        listed = true;
        const std::uint32_t count = ReadCount(reply->count, reply->types);
        types.assign(reply->types, reply->types + count);
    });
    if (result != 0)
        return xaagent::MapOneXRpcResultCode(result);
    m_serverEventNames.clear();
    m_serverSupportedEvents.clear();
    m_mergedSupportedEvents.clear();
    if (listed) {
        std::set<SSupportedEventEntry> distinct;
        for (IServerAgent* agent : m_owner->GetAllServerAgents()) {
            if (agent == nullptr)
                continue;
            const quint64 serverId = agent->GetDeviceId();
            for (const std::int32_t type : types) {
                const int eventId = m_eventTypes[type];
                // One list from the management server is applied to every server. Exclusion is
                // tested on the mapped id: a raw 3104 maps to 3101, which is excluded.
                if (IsExcludedEvent(eventId))
                    continue;
                // The category comes from the raw type: 3400 and 3401 give 2, 3202 to 3399 or 3600
                // give 1, types below 3100 give -1, and anything else gives 0. Example: raw 3003
                // becomes event 3004 with category -1.
                int category = 0;
                if (type == 3400 || type == 3401)
                    category = 2;
                else if ((type >= 3202 && type <= 3399) || type == 3600)
                    category = 1;
                else if (type < 3100)
                    category = -1;
                m_serverEventNames[serverId][eventId] = QString();
                const SSupportedEventEntry entry{eventId, category, QString(), 0};
                m_serverSupportedEvents[serverId].append(entry);
                distinct.insert(entry);
            }
        }
        // Entries equal across servers collapse in the set, so the merged list holds each distinct
        // entry once, in the set's order.
        for (const SSupportedEventEntry& entry : distinct)
            m_mergedSupportedEvents.append(entry);
    }
    emit RemotelyGotData(SupportedEventActionList);
    return kResultOk;
}

bool CManagementServerAgentOneX::HasDeviceEventKind(int kind, quint64 serverId, quint64 deviceId)
{
    // Excluded kinds and the second halves 3401 and 3503 are never offered. The first halves 3400
    // and 3502 count only if the device has a stored item of either kind. Every other kind is
    // checked against the merged list, whatever the server and device.
    if (IsExcludedEvent(kind) || kind == 3401 || kind == 3503)
        return false;
    if (kind == 3400 || kind == 3502) {
        const std::vector<CEventActionPairItem>* items = m_owner->GetEventActionItems(serverId, deviceId);
        if (items == nullptr)
            return false;
        return std::any_of(items->begin(), items->end(), [](const CEventActionPairItem& item) {
            return item.GetEventKind() == 3400 || item.GetEventKind() == 3502;
        });
    }
    return std::any_of(m_mergedSupportedEvents.begin(), m_mergedSupportedEvents.end(),
                       [kind](const SSupportedEventEntry& entry) { return entry.eventId == kind; });
}

// ---- basic status ----

void CManagementServerAgentOneX::RefreshServerBasicStatus()
{
    stArchiveBasicStatus status;
    const int result = CallLibrary([&](IVorun1XRPCProtocol& protocol, int* out) {
        const VORUN_ServerBasicStatus* reply = protocol.getPresentServerBasicStatus(out);
        if (*out != 0 || reply == nullptr)
            return;
        status.bitrateUnit = reply->bitrateUnit;
        status.validBitMask = reply->validBitMask;
        status.ulBitrate1 = reply->ulBitrate1;
        status.dlBitrate1 = reply->dlBitrate1;
        status.ulBitrate2 = reply->ulBitrate2;
        status.dlBitrate2 = reply->dlBitrate2;
        status.cpuTemperature = reply->cpuTemperature;
        status.systemTemperature = reply->systemTemperature;
        status.cpuFanSpeed = reply->cpuFanSpeed;
        status.systemFanSpeed = reply->systemFanSpeed;
        status.cpuLoading = static_cast<qint32>(reply->cpuLoading);
        const std::uint32_t volumes = ReadCount(reply->volumeCount, reply->volumes);
        for (std::uint32_t i = 0; i < volumes; ++i)
            status.volumes.append(SVolumeCapacity{reply->volumes[i].index, reply->volumes[i].capacity});
    });
    // The identity fields are filled only on success. The signal below always fires with the
    // mapped code, carrying default values after a failure; the volumes are capped by ReadCount.
    if (result == 0) {
        status.serverId = GetDeviceId();
        status.displayName = GetDisplayName();
        status.hostAddress = GetHostAddress();
        status.timeZoneText = GetTimeZoneText();
    }
    emit ArchiveBasicStatusArrival(xaagent::MapOneXRpcResultCode(result), status);
}

// ---- writes ----

bool CManagementServerAgentOneX::SaveViews(int kind, CViewFolderWrapper* views)
{
    // A null views pointer sends an empty folder. Kind 1 reports through SavePrivateViewsFinished
    // and any other kind through SaveSharedViewsFinished, with the same ok that is returned.
    auto folder = std::make_unique<VORUN_ViewFolder>();
    if (views != nullptr)
        FolderToOneX(*views, *folder, 0);
    const auto [ok, code] = CallWrite([&](IVorun1XRPCProtocol& protocol, int* result) {
        return protocol.setViewTree(kind, folder.get(), result);
    });
    if (kind == 1)
        emit SavePrivateViewsFinished(ok, code);
    else
        emit SaveSharedViewsFinished(ok, code);
    return ok;
}

bool CManagementServerAgentOneX::DoSavePrivateViews(CViewFolderWrapper* views)
{
    return SaveViews(1, views);
}

bool CManagementServerAgentOneX::DoSaveSharedViews(CViewFolderWrapper* views)
{
    return SaveViews(0, views);
}

bool CManagementServerAgentOneX::DoSavePanoramas(const QList<CPanoramaWrapper*>& panoramas)
{
    auto unit = std::make_unique<VORUN_PanoramaUnit>();
    unit->childCount = static_cast<std::uint32_t>(panoramas.size());
    // The pointer array has one slot per list entry; a null panorama leaves a null slot that still
    // counts in childCount. An empty list sends count 0 and a null array.
    unit->children = panoramas.isEmpty() ? nullptr : new VORUN_Entity*[static_cast<size_t>(panoramas.size())];
    for (qsizetype i = 0; i < panoramas.size(); ++i)
        unit->children[i] = panoramas[i] != nullptr ? PanoramaToOneX(*panoramas[i]) : nullptr;
    const auto [ok, code] = CallWrite([&](IVorun1XRPCProtocol& protocol, int* result) {
        return protocol.setPanoramaList(unit.get(), result);
    });
    emit SavePanoramasFinished(ok, code);
    return ok;
}

bool CManagementServerAgentOneX::DoSaveEMaps(const QList<CEMapWrapper*>& eMaps)
{
    auto tree = std::make_unique<VORUN_EMapTreeData>();
    tree->count = static_cast<std::uint32_t>(eMaps.size());
    tree->maps = eMaps.isEmpty() ? nullptr : new VORUN_EMapIndicator*[static_cast<size_t>(eMaps.size())];
    for (qsizetype i = 0; i < eMaps.size(); ++i) {
        const SEMapIndicatorItem* item = eMaps[i] != nullptr ? eMaps[i]->GetItem() : nullptr;
        // Only items of kind 7 are converted; a null wrapper, a null item or any other kind leaves
        // a null slot that still counts in tree->count.
        tree->maps[i] = item != nullptr && item->kind == 7 ? EMapToOneX(*item, 0) : nullptr;
    }
    const auto [ok, code] = CallWrite([&](IVorun1XRPCProtocol& protocol, int* result) {
        return protocol.setEMapTreeList(tree.get(), result);
    });
    emit SaveEMapsFinished(ok, code);
    return ok;
}
