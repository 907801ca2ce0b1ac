// The 2.x agent's reads by step code, the server records it makes of the
// station's view and profile trees and panoramas, and its cache loads.
//
// Every read: one call frame (context, endpoint, session id, begin and
// failure texts); on success the reply is kept in the setting cache, turned
// into the agent's records, handed to the device manager and announced with
// RemotelyGotData. A failed call changes nothing and emits nothing (the
// client-defined reads excepted: they always signal).
#include "agent/servers/ManagementServerAgentTwoX.h"

#include <QMutexLocker>

#include <stdsoap2.h>

#include "agent/api/IDeviceUnitAgent.h"
#include "agent/api/IEmapAgent.h"
#include "agent/api/IPanoramaWrapper.h"
#include "agent/api/IViewWrappers.h"
#include "agent/core/Progress.h"
#include "agent/rpc/SoapContextWrapper.h"
#include "agent/servers/ArchiveBasicStatusReply.h"
#include "agent/servers/DeviceManagerOperations.h"
#include "agent/servers/ManagementRecordConversions.h"
#include "agent/servers/ManagementServerText.h"
#include "agent/servers/ServerSettingCache.h"
#include "agent/soap/SoapBindings.h"
#include "agent/wrappers/DataListWrappers.h"
#include "agent/wrappers/DeviceGroupsWrapper.h"
#include "agent/wrappers/PanoramaWrapper.h"
#include "agent/wrappers/ViewFolderWrapper.h"
#include "agent/wrappers/ViewProfileWrapper.h"
#include "agent/wrappers/ViewTypeManager.h"
#include "agent/wrappers/XmlForm.h"

namespace ms = XavoVorunManagementService;

namespace {

// Fixed type numbers of the replies kept in the setting cache.
constexpr int kTypeServerList = 1111;
// Setting-cache type tags of the replies saved and loaded here; the matrix list and single matrix
// tags are used here only by the cache load.
constexpr int kTypeDeviceList = 1123;
constexpr int kTypeEMapTreeList = 1161;
constexpr int kTypeViewProfileTree = 196;
constexpr int kTypeViewLayoutList = 162;
constexpr int kTypeMatrixList = 417;
constexpr int kTypeMatrix = 429;

// The view and profile tree types of the server: 0 public, 1 private.
constexpr int kPublic = 0;
// Tree type sent to the server and used as the cache key, so the public and private trees of one
// kind are cached side by side under the same tag.
constexpr int kPrivate = 1;

constexpr int kResultOk = CManagementServerAgent::kResultOk;

// Deletes every pointee and then empties the list, so the list never keeps pointers to deleted
// items.
template <class T>
void DeleteAll(QList<T*>& list)
{
    qDeleteAll(list);
    list.clear();
}

// Copies each item by value, so what the owner receives does not point into m_eMapItems, which the
// next read deletes.
QList<SEMapIndicatorItem> ValuesOf(const QList<SEMapIndicatorItem*>& items)
{
    QList<SEMapIndicatorItem> values;
    for (const SEMapIndicatorItem* item : items)
        values.append(*item);
    return values;
}

// Fills a station server record from a server entity; the kind comes from the entity's runtime
// schema type, so subclasses such as the analytics server are told apart.
void ConvertServer(const ms::ServerEntity& server, SServerListItem& out)
{
    out.kind = xaagent::EntityKindOfSchemaType(server.soap_type());
    out.id = server.id;
    out.name = server.name;
    out.enable = server.enable;
    out.info = server.info;
    out.uiOrder = static_cast<int32_t>(server.uiOrder);
    // One address record per interface, in reply order.
    for (const ms::InterfaceItem& item : server.interfaceList.item) {
        SServerAddressItem address;
        address.ipLan = item.ip_LAN;
        address.portLan = item.port_LAN;
        address.ipWan = item.ip_WAN;
        address.portWan = item.port_WAN;
        address.ipTalk = item.ip_Talk;
        address.portTalk = item.port_Talk;
        address.mac = item.mac;
        out.interfaceList.push_back(std::move(address));
    }
    out.timeZoneAreaCode = server.timeZone.areaCode;
    out.timeZoneDst = server.timeZone.dst;
    out.totalVolumeSize = server.totalVolumeSize;
    out.serveMode = static_cast<int32_t>(server.serveMode);
    out.serverVersion = server.serverVersion;
    out.hasRedundantPower = server.hasRedundantPower;
    out.configCompatibility = static_cast<int32_t>(server.configCompatibility);
    out.osPlatform = static_cast<int32_t>(server.osPlatform);
    out.hwPlatform = static_cast<int32_t>(server.hwPlatform);
    out.hwPlatformAdditionInfo = static_cast<int32_t>(server.hwPlatform_addtion_info_1);
    // The downcast is made only when the kind derived from the schema type names an analytics
    // server; the attached id is left as default otherwise.
    if (out.kind == kEntityIVSServer)
        out.attachedServerId = static_cast<const ms::IVSServer&>(server).attachedMDSId;
}

// The first data item of `name` in a client-defined reply, or null.
const ms::ClientDefinedDataItem* FindClientData(const ms::np__getConfigDefinedByClientResponse& reply,
                                                const std::string& name)
{
    // A reply with no data list, or with no item of that name, yields null; of duplicate names the
    // first wins.
    if (!reply.dataList)
        return nullptr;
    for (const ms::ClientDefinedDataItem& item : reply.dataList->item)
        if (item.name == name)
            return &item;
    return nullptr;
}

} // namespace

// ---- dispatch by step code ----

int CManagementServerAgentTwoX::DoRequestRemoteInfo(const SRemoteInfoRequest& request)
{
    // Runs the reads that need a server id or an id list; an unknown code does nothing and reports
    // success.
    switch (request.code) {
    case 1:
        return GetServerList(request.ids);
    case 2:
        return RemotelyGetDeviceLists(request.id, request.ids);
    case 3:
        return GetConfigRecordingSchedule(request.id, request.ids);
    case 6:
        return RemotelyGetMatrixList(request.ids);
    case 19:
        return GetEventActionItemList(request.id, request.ids);
    default:
        return kResultOk;
    }
}

int CManagementServerAgentTwoX::DoGetRemoteInfo(int code)
{
    // Runs the reads that need no ids. Codes 1, 2, 3 and 6 need ids and are served by
    // DoRequestRemoteInfo, so here they succeed without a call; code 19 here reads every server's
    // rules, while with ids it reads one server's; unknown codes go to the base agent.
    switch (code) {
    case 4:
        return RemotelyGetMetadataSourceNodeAdditionalParameter();
    case 5:
        return RemotelyGetCameraAssociateList();
    case 7:
        return RemotelyGetAccessRightBitStreamTable();
    case 8:
        return RemotelyGetCurrentRole();
    case 9:
        return RemotelyGetPrivateViews();
    case 10:
        return RemotelyGetPublicViews();
    case 11:
        return RemotelyGetPrivateViewProfiles();
    case 12:
        return RemotelyGetPublicViewProfiles();
    case 13:
        return RemotelyGetViewLayoutList();
    case 14:
        return RemotelyGetEMapTreeList();
    case 15:
        return RemotelyGetPanoramaList();
    case 18:
        return RemotelyGetEventCouplesList();
    case 19:
        return RemotelyGetEventActionItemsOfAllServers();
    case 20:
        return RemotelyGetSupportedEventActionList();
    case 21:
        return RemotelyGetCustomEventList();
    case 22:
        return RemotelyGetEdgeEventList();
    case 23:
        return RemotelyGetMetadataSourceNodeTag();
    case 24:
        return RemotelyGetManagementVolume();
    case 25:
        return RemotelyGetFailoverLog();
    case 27:
        return RemotelyGetSupportMetadataPluginInfo();
    case 28:
        return RemotelyGetMetadataDisplayOption();
    case 30:
        return RemotelyGetUserList();
    case 31:
        return RemotelyGetSchedules();
    case 32:
        return RemotelyGetDeviceGroups();
    case 33:
        return RemotelyGetWebBookmarks();
    case 34:
        return RemotelyGetAPPLaunchers();
    case 1:
    case 2:
    case 3:
    case 6:
        return kResultOk;
    default:
        return CManagementServerAgent::DoGetRemoteInfo(code);
    }
}

bool CManagementServerAgentTwoX::IsDataAvailable(int kind)
{
    // Kinds 3, 4 and 5 report whether the matching client-defined read has succeeded; every other
    // kind is always available.
    switch (kind) {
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

// ---- servers ----

int CManagementServerAgentTwoX::GetServerList(const std::vector<quint64>& serverIds)
{
    // Reads the listed servers, or sends an empty request when none are named, and updates the
    // owner's server records and the serve-mode table.
    CManagementCallFrame frame = ReadFrame("getServerList");
    ms::ServerIDItemList request;
    for (quint64 id : serverIds) {
        ms::ServerIDItem item{};
        item.id = RequestedServerIdOf(id);
        request.item.push_back(item);
    }
    ms::np__getServerListResponse reply;
    int status = SOAP_EOM;
    const int code = frame.Call([&](soap* ctx, const char* endpoint) {
        status = ms::soap_call_np__getServerList(ctx, endpoint, nullptr, frame.SessionId(), request, &reply);
        return status;
    });
    if (status != SOAP_OK)
        return code;
    SettingCache().SaveSoapObject(kTypeServerList, &reply, 0);
    std::vector<SServerListItem> servers;
    for (const ms::ServerEntity* server : reply.serverList.item) {
        if (!server)
            continue;
        SServerListItem item;
        ConvertServer(*server, item);
        // AdjustServerEntry sees each record after conversion, before it is stored anywhere.
        AdjustServerEntry(item);
        servers.push_back(std::move(item));
    }
    {
        // Serve modes are written under m_serveModeLock because RemotelyGetDeviceLists reads them
        // under the same lock; entries for servers absent from the reply are kept.
        QMutexLocker lock(&m_serveModeLock);
        for (const SServerListItem& server : servers)
            m_serveModes[server.id] = server.serveMode;
    }
    // Vanished servers are dropped before the update, judged from the ids asked for and the
    // servers returned.
    xaagent::DropVanishedServers(*m_owner, serverIds, servers);
    m_owner->UpdateServers(servers);
    emit RemotelyGotData(ServerList);
    return code;
}

int CManagementServerAgentTwoX::GetServerConnectionStatus(std::list<SServerConnectionStatusEntry>& out)
{
    // Appends one entry per server to out without clearing it and returns the frame's code; with
    // no context it fails with SOAP_EOM without calling.
    CManagementCallFrame frame = ReadFrame("getServerConnectionStatus");
    ms::ServerIDItemList request;
    ms::np__getServerConnectionStatusResponse reply;
    if (!frame.Context())
        return frame.Finish(SOAP_EOM);
    const int status = ms::soap_call_np__getServerConnectionStatus(frame.Context(), frame.Endpoint(), nullptr,
                                                                   frame.SessionId(), request, &reply);
    const int code = frame.Finish(status);
    if (status != SOAP_OK) {
        // Failures also print the session id to the progress log.
        xaagent::PrintProgressOf(", sessionID:", frame.SessionId());
        return code;
    }
    for (const ms::ServerConnectionStatusItem& item : reply.statusList.item)
        out.push_back({item.id, item.serverType, item.status, item.failoverTargetId, item.launchedTime});
    return code;
}

bool CManagementServerAgentTwoX::GetOnlineServerStatus(std::list<quint64>& out)
{
    // Returns false only when the status read fails; true with an empty list when no server
    // qualifies.
    std::list<SServerConnectionStatusEntry> entries;
    if (GetServerConnectionStatus(entries) != kResultOk)
        return false;
    for (const SServerConnectionStatusEntry& entry : entries) {
        if (entry.serverType == 2)
            continue;
        // Listed are the servers whose agent reports connect status 1
        // (NotConnected): the ones the station still has to reach.
        IServerAgent* agent = m_owner->GetServerAgent(entry.id);
        // A server the owner has no agent for is skipped, like one already connected.
        if (!agent || agent->GetConnectStatus() != IServerAgent::NotConnected)
            continue;
        out.push_back(entry.id);
    }
    return true;
}

void CManagementServerAgentTwoX::RefreshServerBasicStatus()
{
    // Asks for this server's basic status by its original id and always emits the result: the
    // frame's code with a filled record on success, or with a default record on failure.
    CManagementCallFrame frame = ReadFrame("getPresentServerBasicStatus");
    ms::np__getPresentServerBasicStatusResponse reply;
    int status = SOAP_EOM;
    if (frame.Context())
        status = ms::soap_call_np__getPresentServerBasicStatus(frame.Context(), frame.Endpoint(), nullptr,
                                                               frame.SessionId(), GetOriginalServerId(), &reply);
    const int code = frame.Finish(status);
    stArchiveBasicStatus record;
    if (status == SOAP_OK) {
        // The identity fields come from this agent; FillArchiveBasicStatus adds the reply's status
        // on top.
        record.serverId = GetDeviceId();
        record.displayName = GetDisplayName();
        record.hostAddress = GetHostAddress();
        record.timeZoneText = GetTimeZoneText();
        FillArchiveBasicStatus(reply, record);
    }
    emit ArchiveBasicStatusArrival(code, record);
}

// ---- device trees ----

int CManagementServerAgentTwoX::GetDeviceList(quint64 serverId, const std::vector<quint64>& unitIds)
{
    // Reads the device list of another server; asked about this management server itself it
    // returns success without a call.
    if (serverId == GetDeviceId())
        return kResultOk;
    CManagementCallFrame frame = ReadFrame("getDeviceList");
    ms::BITS64_IDList request;
    request.id.assign(unitIds.begin(), unitIds.end());
    ms::np__getDeviceListResponse reply;
    int status = SOAP_EOM;
    const int code = frame.Call([&](soap* ctx, const char* endpoint) {
        status = ms::soap_call_np__getDeviceList(ctx, endpoint, nullptr, frame.SessionId(),
                                                 RequestedServerIdOf(serverId), request, &reply);
        return status;
    });
    if (status != SOAP_OK)
        return code;
    SettingCache().SaveSoapObject(kTypeDeviceList, &reply, serverId);
    std::vector<SDeviceListItem> devices;
    for (const ms::Entity* entity : reply.deviceList.item) {
        if (!entity)
            continue;
        SDeviceListItem item;
        xaagent::ConvertDeviceEntity(*entity, item);
        devices.push_back(std::move(item));
    }
    // When no units were named, every current unit of the server becomes a candidate, so
    // RemoveVanishedDevices receives the server's whole unit list rather than an empty one.
    std::vector<quint64> candidates = unitIds;
    if (candidates.empty())
        for (IDeviceUnitAgent* unit : m_owner->GetDeviceUnitAgents(serverId))
            if (unit)
                candidates.push_back(unit->GetDeviceId());
    m_owner->RemoveVanishedDevices(serverId, candidates, devices);
    m_owner->UpdateDevices(serverId, devices);
    emit RemotelyGotData(DeviceList);
    return code;
}

int CManagementServerAgentTwoX::RemotelyGetDeviceLists(quint64 serverId, const std::vector<quint64>& unitIds)
{
    // A server not yet in the serve-mode table counts as mode 0, for example before GetServerList
    // has run.
    int serveMode = 0;
    {
        QMutexLocker lock(&m_serveModeLock);
        const auto found = m_serveModes.find(serverId);
        if (found != m_serveModes.end())
            serveMode = found->second;
    }
    // A server in serve mode 2 that has a recording agent gets all its device units removed and no
    // read; others are read, and failover status is applied only after a successful read.
    if (serveMode == 2 && m_owner->GetRecordingServerAgent(serverId)) {
        for (IDeviceUnitAgent* unit : m_owner->GetDeviceUnitAgents(serverId))
            if (unit)
                m_owner->RemoveDevice(serverId, unit->GetDeviceId());
        return kResultOk;
    }
    const int result = GetDeviceList(serverId, unitIds);
    if (result == kResultOk)
        m_owner->ApplyFailoverStatus(serverId);
    return result;
}

// ---- e-maps and panoramas ----

int CManagementServerAgentTwoX::RemotelyGetEMapTreeList()
{
    // Reads the e-map tree and rebuilds m_eMapItems, which owns the items it allocates.
    CManagementCallFrame frame = ReadFrame("getEMapTreeList");
    ms::np__getEMapTreeListResponse reply;
    int status = SOAP_EOM;
    const int code = frame.Call([&](soap* ctx, const char* endpoint) {
        status = ms::soap_call_np__getEMapTreeList(ctx, endpoint, nullptr, frame.SessionId(), &reply);
        return status;
    });
    if (status != SOAP_OK)
        return code;
    // With no tree in the reply nothing is cached and the old items stay, yet the owner is still
    // updated with them and the signal sent.
    if (reply.eMapTreeList) {
        SettingCache().SaveSoapObject(kTypeEMapTreeList, &reply, 0);
        DeleteAll(m_eMapItems);
        for (const ms::EMapIndicator* indicator : reply.eMapTreeList->item) {
            if (!indicator)
                continue;
            auto* item = new SEMapIndicatorItem;
            xaagent::IndicatorToEMapItem(*indicator, *item);
            m_eMapItems.append(item);
        }
    }
    m_owner->UpdateEMaps(ValuesOf(m_eMapItems));
    emit RemotelyGotData(EMapTreeList);
    return code;
}

int CManagementServerAgentTwoX::RemotelyGetPanoramaList()
{
    // Reads the panoramas and rebuilds m_panoramas, which takes the wrappers out of their unique
    // pointers and frees them on the next rebuild through DeleteAll.
    CManagementCallFrame frame = ReadFrame("getPanoramaList");
    ms::np__getPanoramaListResponse reply;
    int status = SOAP_EOM;
    const int code = frame.Call([&](soap* ctx, const char* endpoint) {
        status = ms::soap_call_np__getPanoramaList(ctx, endpoint, nullptr, frame.SessionId(), &reply);
        return status;
    });
    if (status != SOAP_OK)
        return code;
    // Saved before the list is checked, so a reply without a panorama list is cached too and still
    // clears m_panoramas.
    SettingCache().SaveSoapObject(kTypePanoramaList, &reply, 0);
    DeleteAll(m_panoramas);
    if (reply.panoramaList)
        for (const ms::Panorama* panorama : reply.panoramaList->item)
            if (panorama)
                m_panoramas.append(xaagent::PanoramaToWrapper(*panorama).release());
    // The owner is given the list itself, holding the same pointers that DeleteAll frees on the
    // next read.
    m_owner->UpdatePanoramas(m_panoramas);
    emit RemotelyGotData(PanoramaList);
    return code;
}

// ---- views, profiles and layouts ----

int CManagementServerAgentTwoX::RemotelyGetPrivateViews()
{
    // The four public and private reads differ only in the tree type passed on.
    return ReadViews(kPrivate);
}

int CManagementServerAgentTwoX::RemotelyGetPublicViews()
{
    return ReadViews(kPublic);
}

int CManagementServerAgentTwoX::RemotelyGetPrivateViewProfiles()
{
    return ReadViewProfiles(kPrivate);
}

int CManagementServerAgentTwoX::RemotelyGetPublicViewProfiles()
{
    return ReadViewProfiles(kPublic);
}

namespace {

// Turns a cached or received view folder into the root folder; a null record gives an empty
// folder. The root is always renamed after the tree type and its views sorted.
std::unique_ptr<CViewFolderWrapper> NamedViewFolder(const ms::ViewFolder* record, int type)
{
    auto folder = record ? xaagent::ViewFolderToWrapper(*record) : std::make_unique<CViewFolderWrapper>();
    folder->SetName(type == kPrivate ? QStringLiteral("Private Views") : QStringLiteral("Public Views"));
    CManagementServerAgent::SortFolderViews(folder.get());
    return folder;
}

// Same for profile folders, renamed but not sorted.
std::unique_ptr<CViewProfileFolderWrapper> NamedProfileFolder(const ms::ViewProfileFolder* record, int type)
{
    auto folder =
        record ? xaagent::ViewProfileFolderToWrapper(*record) : std::make_unique<CViewProfileFolderWrapper>();
    folder->SetName(type == kPrivate ? QStringLiteral("Private Profiles") : QStringLiteral("Public Profiles"));
    return folder;
}

} // namespace

int CManagementServerAgentTwoX::ReadViews(int type)
{
    // Reads one view tree and replaces the matching root; the reply is cached under the tree type,
    // so LoadViewsFromCache finds it by the same key.
    CManagementCallFrame frame = ReadFrame("getViewTree");
    ms::np__getViewTreeResponse reply;
    int status = SOAP_EOM;
    const int code = frame.Call([&](soap* ctx, const char* endpoint) {
        status = ms::soap_call_np__getViewTree(ctx, endpoint, nullptr, frame.SessionId(), type, &reply);
        return status;
    });
    if (status != SOAP_OK)
        return code;
    SettingCache().SaveSoapObject(kTypeViewTree, &reply, static_cast<quint64>(type));
    (type == kPrivate ? m_privateViews : m_publicViews).Reset(NamedViewFolder(reply.viewFolder, type).release());
    emit RemotelyGotData(type == kPrivate ? PrivateViews : PublicViews);
    return code;
}

int CManagementServerAgentTwoX::ReadViewProfiles(int type)
{
    // The profile tree counterpart of ReadViews, with the same cache key rule.
    CManagementCallFrame frame = ReadFrame("getViewProfileTree");
    ms::np__getViewProfileTreeResponse reply;
    int status = SOAP_EOM;
    const int code = frame.Call([&](soap* ctx, const char* endpoint) {
        status = ms::soap_call_np__getViewProfileTree(ctx, endpoint, nullptr, frame.SessionId(), type, &reply);
        return status;
    });
    if (status != SOAP_OK)
        return code;
    SettingCache().SaveSoapObject(kTypeViewProfileTree, &reply, static_cast<quint64>(type));
    (type == kPrivate ? m_privateProfiles : m_publicProfiles)
        .Reset(NamedProfileFolder(reply.viewProfileFolder, type).release());
    emit RemotelyGotData(type == kPrivate ? PrivateViewProfiles : PublicViewProfiles);
    return code;
}

int CManagementServerAgentTwoX::RemotelyGetViewLayoutList()
{
    // Reads the server's view layouts and hands them to the view type manager; a reply without a
    // layout list hands over an empty list.
    CManagementCallFrame frame = ReadFrame("getViewLayoutList");
    ms::np__getViewLayoutListResponse reply;
    int status = SOAP_EOM;
    const int code = frame.Call([&](soap* ctx, const char* endpoint) {
        status = ms::soap_call_np__getViewLayoutList(ctx, endpoint, nullptr, frame.SessionId(), &reply);
        return status;
    });
    if (status != SOAP_OK)
        return code;
    SettingCache().SaveSoapObject(kTypeViewLayoutList, &reply, 0);
    std::vector<SViewTypeEntry> entries;
    if (reply.viewLayoutList)
        xaagent::ConvertViewLayoutList(reply.viewLayoutList->item, entries);
    m_viewTypeManager->SetServerViewLayouts(entries);
    emit RemotelyGotData(ViewLayoutList);
    return code;
}

// ---- client-defined data ----

int CManagementServerAgentTwoX::RemotelyGetDeviceGroups()
{
    // Reads the device groups stored on the server under this client's key and replaces
    // m_deviceGroups on success, even with an empty wrapper when the reply has no item of that
    // name.
    const std::string name = m_clientDefinedKeys[kClientKeyDeviceGroups];
    CManagementCallFrame frame = ReadFrame("getConfigDefinedByClient");
    ms::stringList names;
    names.item.push_back(name);
    ms::np__getConfigDefinedByClientResponse reply;
    int status = SOAP_EOM;
    const int code = frame.Call(
        [&](soap* ctx, const char* endpoint) {
            // The number 1 passed here is the same one passed to SaveClientDefined below.
            status = ms::soap_call_np__getConfigDefinedByClient(ctx, endpoint, nullptr, frame.SessionId(), 1, &names,
                                                                &reply);
            return status;
        },
        "device group");
    if (status == SOAP_OK) {
        m_deviceGroupsLoaded = true;
        auto groups = std::make_unique<CDeviceGroupsWrapper>();
        std::string text;
        if (const ms::ClientDefinedDataItem* item = FindClientData(reply, name)) {
            // A null XML string is read as empty text.
            text = item->stringXMLData ? item->stringXMLData : "";
            groups->ReadXml(text);
        }
        m_deviceGroups.Reset(groups.release());
        // Per-name failures in the reply are only logged; they do not undo the load.
        if (reply.failList)
            for (const ms::FailConfigItem4& fail : reply.failList->item)
                if (fail.name == name)
                    xaagent::PrintProgressOf("RemotelyGetDeviceGroups(): Get device group fail, error = ",
                                             fail.errorCode);
        // The text is saved even when empty, so the cache mirrors what was read.
        SettingCache().SaveClientDefined(1, name, text);
    }
    emit RemotelyGotData(DeviceGroups);
    // The signal is sent on every outcome; codes 1023 and 13, and a gSOAP status of 13, are
    // reported as success, any other failure as its code.
    return (code == 1023 || code == 13 || status == 13) ? kResultOk : code;
}

int CManagementServerAgentTwoX::RemotelyGetAPPLaunchers()
{
    // Like the device groups read, with number 0, except that the launchers are replaced only when
    // the reply holds an item of that name; otherwise the old list stays while the loaded flag is
    // still set.
    const std::string name = m_clientDefinedKeys[kClientKeyAPPLaunchers];
    CManagementCallFrame frame = ReadFrame("getConfigDefinedByClient");
    ms::stringList names;
    names.item.push_back(name);
    ms::np__getConfigDefinedByClientResponse reply;
    int status = SOAP_EOM;
    const int code = frame.Call(
        [&](soap* ctx, const char* endpoint) {
            status = ms::soap_call_np__getConfigDefinedByClient(ctx, endpoint, nullptr, frame.SessionId(), 0, &names,
                                                                &reply);
            return status;
        },
        "APP Launchers");
    if (status == SOAP_OK) {
        m_appLaunchersLoaded = true;
        std::string text;
        if (const ms::ClientDefinedDataItem* item = FindClientData(reply, name)) {
            text = item->stringXMLData ? item->stringXMLData : "";
            // The old launchers are deleted before parsing, so only what ReadAPPLaunchersXml
            // appends remains.
            DeleteAll(m_appLaunchers);
            ReadAPPLaunchersXml(text, m_appLaunchers);
            // The owner is updated only when the item was found.
            m_owner->UpdateAPPLaunchers(m_appLaunchers);
        }
        if (reply.failList)
            for (const ms::FailConfigItem4& fail : reply.failList->item)
                if (fail.name == name)
                    xaagent::PrintProgressOf("RemotelyGetAPPLaunchers(): Get app launcher fail, error = ",
                                             fail.errorCode);
        SettingCache().SaveClientDefined(0, name, text);
    }
    emit RemotelyGotData(AppLaunchers);
    return (code == 1023 || code == 13 || status == 13) ? kResultOk : code;
}

// ---- wrappers to server records ----

void CManagementServerAgentTwoX::LayoutToServerText(ILayoutWrapper* layout, int itemIndex, std::string& text)
{
    xaagent::LayoutToServerText(layout, itemIndex, text);
}

ILayoutWrapper* CManagementServerAgentTwoX::LayoutFromServerText(const std::string& text)
{
    return xaagent::LayoutFromServerText(text);
}

void CManagementServerAgentTwoX::CarouselToServerText(IViewCarouselInfo* carousel, std::string& text)
{
    xaagent::CarouselToServerText(carousel, text);
}

IViewCarouselInfo* CManagementServerAgentTwoX::CarouselFromServerText(const std::string& text)
{
    return xaagent::CarouselFromServerText(text);
}

// Copies a view folder tree into a server record, depth first, with every sub-record allocated in
// ctx by gSOAP, so the records live as long as that context; null arguments leave the record
// untouched.
void CManagementServerAgentTwoX::FillServerViewFolder(const IViewFolderWrapper* folder, ms::ViewFolder* record,
                                                      soap* ctx)
{
    if (!folder || !record || !ctx)
        return;
    record->index = static_cast<unsigned int>(folder->GetIndex());
    record->name = xawrappers::ToUtf8(folder->GetName());
    record->expanded = folder->IsExpanded();
    // Sub folders, views and carousels keep their index order; a sub folder the wrapper returns as
    // null still leaves an empty record in the list.
    for (int i = 0; i < folder->GetSubFolderCount(); ++i) {
        ms::ViewFolder* sub = ms::soap_new_ViewFolder(ctx);
        FillServerViewFolder(folder->GetSubFolder(static_cast<unsigned>(i)), sub, ctx);
        record->viewFolderList.item.push_back(sub);
    }
    for (int i = 0; i < folder->GetViewCount(); ++i) {
        ms::View* view = ms::soap_new_View(ctx);
        xaagent::FillServerView(folder->GetView(static_cast<unsigned>(i)), view, ctx);
        record->viewList.item.push_back(view);
    }
    for (int i = 0; i < folder->GetCarouselCount(); ++i) {
        ms::ViewCarousel* carousel = ms::soap_new_ViewCarousel(ctx);
        xaagent::FillServerViewCarousel(folder->GetCarousel(static_cast<unsigned>(i)), carousel);
        record->viewCarouselList.item.push_back(carousel);
    }
}

// The profile folder counterpart: sub folders first, then profiles, each allocated in ctx.
void CManagementServerAgentTwoX::FillServerViewProfileFolder(const IViewProfileFolderWrapper* folder,
                                                             ms::ViewProfileFolder* record, soap* ctx)
{
    if (!folder || !record || !ctx)
        return;
    record->index = static_cast<unsigned int>(folder->GetIndex());
    record->name = xawrappers::ToUtf8(folder->GetName());
    record->expanded = folder->IsExpanded();
    for (int i = 0; i < folder->GetSubFolderCount(); ++i) {
        ms::ViewProfileFolder* sub = ms::soap_new_ViewProfileFolder(ctx);
        FillServerViewProfileFolder(folder->GetSubFolder(static_cast<unsigned>(i)), sub, ctx);
        record->viewProfileFolderList.item.push_back(sub);
    }
    for (int i = 0; i < folder->GetProfileCount(); ++i) {
        ms::ViewProfile* profile = ms::soap_new_ViewProfile(ctx);
        FillServerViewProfile(folder->GetProfile(static_cast<unsigned>(i)), profile, ctx);
        record->viewProfileList.item.push_back(profile);
    }
}

void CManagementServerAgentTwoX::FillServerViewProfile(const IViewProfileWrapper* profile, ms::ViewProfile* record,
                                                       soap* ctx)
{
    if (!profile || !record || !ctx)
        return;
    record->index = static_cast<unsigned int>(profile->GetIndex());
    record->name = xawrappers::ToUtf8(profile->GetName());
    record->viewProfileId = profile->GetId();
    // Matrix items are fetched into a local vector and copied field by field into records
    // allocated in ctx.
    std::vector<SMatrixItem> items;
    profile->GetMatrixItems(&items);
    for (const SMatrixItem& item : items) {
        ms::MatrixItem* matrixItem = ms::soap_new_MatrixItem(ctx);
        matrixItem->matrixId = item.matrixId;
        matrixItem->monitorIndex = static_cast<unsigned int>(item.monitorIndex);
        matrixItem->viewId = item.viewId;
        record->matrixItemList.item.push_back(matrixItem);
    }
}

// Copies a panorama and each of its sources into a server record allocated in ctx; the source
// matrices are written straight into the record's own arrays.
void CManagementServerAgentTwoX::FillServerPanorama(const IPanoramaWrapper* panorama, ms::Panorama* record,
                                                    soap* ctx)
{
    if (!panorama || !record || !ctx)
        return;
    record->id = panorama->GetId();
    record->name = xawrappers::ToUtf8(panorama->GetName());
    record->enable = panorama->IsEnabled();
    record->info = xawrappers::ToUtf8(panorama->GetDescription());
    record->uiOrder = static_cast<unsigned int>(panorama->GetUiOrder());
    record->eyeRotateH = panorama->GetEyeRotateH();
    record->eyeRotateV = panorama->GetEyeRotateV();
    for (int i = 0; i < panorama->GetSourceCount(); ++i) {
        ms::PanoramaSource* source = ms::soap_new_PanoramaSource(ctx);
        // Server and device start at 0 and keep that value for any output the wrapper leaves
        // unset.
        uint64_t server = 0;
        uint64_t device = 0;
        panorama->GetSourceIds(i, &server, &device);
        source->realSource.id.server = server;
        source->realSource.id.device = device;
        panorama->GetSourceTransMatrix(i, source->transMatrix);
        panorama->GetSourceHomoMatrix(i, source->homoMatrix);
        source->useParameter = panorama->GetSourceUseParameter(i);
        source->rotateX = panorama->GetSourceRotateX(i);
        source->rotateY = panorama->GetSourceRotateY(i);
        source->rotateZ = panorama->GetSourceRotateZ(i);
        source->scale = panorama->GetSourceScale(i);
        source->transX = panorama->GetSourceTransX(i);
        source->transY = panorama->GetSourceTransY(i);
        source->transZ = panorama->GetSourceTransZ(i);
        source->yDisplayRot = panorama->GetSourceYDisplayRot(i);
        source->realSource.profileId = panorama->GetSourceProfileId(i);
        source->realSource.isAutoOutputProfile = panorama->GetSourceAutoOutputProfile(i);
        record->panoramaSourceList.item.push_back(source);
    }
}

// ---- cache loads ----

void CManagementServerAgentTwoX::LoadCachedData()
{
    // Loads every cached tree on the agent thread, doing nothing when there is no cache file.
    // Device groups are loaded last, after the e-map agent reloads its image and icon id lists.
    RunOnAgentThread([this] {
        if (!SettingCache().HasFile())
            return;
        // Public before private for both trees, each emitting its own LocallyGotData.
        LoadPublicViewsFromCache();
        LoadPrivateViewsFromCache();
        LoadPublicViewProfilesFromCache();
        LoadPrivateViewProfilesFromCache();
        LoadEMapsFromCache();
        LoadPanoramasFromCache();
        LoadWebBookmarksFromCache();
        LoadAPPLaunchersFromCache();
        LoadMatrixsFromCache();
        LoadViewLayoutsFromCache();
        if (m_emapAgent) {
            m_emapAgent->ReloadImageIdList(true);
            m_emapAgent->ReloadIconIdList(true);
        }
        LoadDeviceGroupsFromCache();
    });
}

bool CManagementServerAgentTwoX::LoadPublicViewsFromCache()
{
    return LoadViewsFromCache(kPublic);
}

bool CManagementServerAgentTwoX::LoadPrivateViewsFromCache()
{
    return LoadViewsFromCache(kPrivate);
}

bool CManagementServerAgentTwoX::LoadPublicViewProfilesFromCache()
{
    return LoadViewProfilesFromCache(kPublic);
}

bool CManagementServerAgentTwoX::LoadPrivateViewProfilesFromCache()
{
    return LoadViewProfilesFromCache(kPrivate);
}

bool CManagementServerAgentTwoX::LoadViewsFromCache(int type)
{
    // Rebuilds one view root from the cached reply without a server call; the object is read into
    // the local wrapper's context and converted before that wrapper goes out of scope. Returns
    // false with no cached reply.
    xaagent::SoapContextWrapper wrapper;
    void* object = nullptr;
    // Fails both when the read fails and when it succeeds with no object.
    if (!SettingCache().ReadSoapObject(wrapper.Context(), kTypeViewTree, &object, static_cast<quint64>(type)) ||
        !object)
        return false;
    const auto* reply = static_cast<const ms::np__getViewTreeResponse*>(object);
    (type == kPrivate ? m_privateViews : m_publicViews).Reset(NamedViewFolder(reply->viewFolder, type).release());
    // LocallyGotData, not RemotelyGotData, tells listeners the data came from the cache.
    emit LocallyGotData(type == kPrivate ? PrivateViews : PublicViews);
    return true;
}

bool CManagementServerAgentTwoX::LoadViewProfilesFromCache(int type)
{
    xaagent::SoapContextWrapper wrapper;
    void* object = nullptr;
    if (!SettingCache().ReadSoapObject(wrapper.Context(), kTypeViewProfileTree, &object,
                                       static_cast<quint64>(type)) ||
        !object)
        return false;
    const auto* reply = static_cast<const ms::np__getViewProfileTreeResponse*>(object);
    (type == kPrivate ? m_privateProfiles : m_publicProfiles)
        .Reset(NamedProfileFolder(reply->viewProfileFolder, type).release());
    emit LocallyGotData(type == kPrivate ? PrivateViewProfiles : PublicViewProfiles);
    return true;
}

// The cache load counterpart of the e-map read: same null-list rule, same owner update, with
// LocallyGotData as its signal.
bool CManagementServerAgentTwoX::LoadEMapsFromCache()
{
    const std::string user = GetUserName();
    const std::string password = GetPassword();
    // This context, unlike the plain ones, carries the user name and password.
    xaagent::SoapContextWrapper wrapper(user.c_str(), password.c_str(), 15, 15, 15);
    void* object = nullptr;
    if (!SettingCache().ReadSoapObject(wrapper.Context(), kTypeEMapTreeList, &object, 0) || !object)
        return false;
    const auto* reply = static_cast<const ms::np__getEMapTreeListResponse*>(object);
    if (reply->eMapTreeList) {
        DeleteAll(m_eMapItems);
        for (const ms::EMapIndicator* indicator : reply->eMapTreeList->item) {
            if (!indicator)
                continue;
            auto* item = new SEMapIndicatorItem;
            xaagent::IndicatorToEMapItem(*indicator, *item);
            m_eMapItems.append(item);
        }
    }
    m_owner->UpdateEMaps(ValuesOf(m_eMapItems));
    emit LocallyGotData(EMapTreeList);
    return true;
}

// The panorama counterpart; a cached reply without a list still empties m_panoramas.
bool CManagementServerAgentTwoX::LoadPanoramasFromCache()
{
    const std::string user = GetUserName();
    const std::string password = GetPassword();
    xaagent::SoapContextWrapper wrapper(user.c_str(), password.c_str(), 15, 15, 15);
    void* object = nullptr;
    if (!SettingCache().ReadSoapObject(wrapper.Context(), kTypePanoramaList, &object, 0) || !object)
        return false;
    const auto* reply = static_cast<const ms::np__getPanoramaListResponse*>(object);
    DeleteAll(m_panoramas);
    if (reply->panoramaList)
        for (const ms::Panorama* panorama : reply->panoramaList->item)
            if (panorama)
                m_panoramas.append(xaagent::PanoramaToWrapper(*panorama).release());
    m_owner->UpdatePanoramas(m_panoramas);
    emit LocallyGotData(PanoramaList);
    return true;
}

// Rebuilds m_matrices from the cached matrix list and one cached record per matrix id, keeping
// list order.
bool CManagementServerAgentTwoX::LoadMatrixsFromCache()
{
    xaagent::SoapContextWrapper wrapper;
    void* object = nullptr;
    if (!SettingCache().ReadSoapObject(wrapper.Context(), kTypeMatrixList, &object, 0) || !object)
        return false;
    const auto* list = static_cast<const ms::np__getMatrixListResponse*>(object);
    std::vector<quint64> ids;
    if (list->matrixList)
        for (const ms::SysConfigReadBasicSimpleItem* item : list->matrixList->item)
            ids.push_back(item ? item->id : 0);
    // The vector is resized to the list's length: with 3 ids it holds 3 records, and a slot whose
    // cached matrix is absent or empty keeps what it had, or a default record if new.
    m_matrices.resize(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        void* matrixObject = nullptr;
        // A missing matrix is skipped rather than ending the load.
        if (!SettingCache().ReadSoapObject(wrapper.Context(), kTypeMatrix, &matrixObject, ids[i]) || !matrixObject)
            continue;
        const auto* reply = static_cast<const ms::np__getMatrixsResponse*>(matrixObject);
        if (!reply->matrixList || reply->matrixList->item.empty() || !reply->matrixList->item.front())
            continue;
        // Only the first matrix of each cached reply is used.
        const ms::Zadaza& matrix = *reply->matrixList->item.front();
        MatrixInfo& record = m_matrices[i];
        record.id = matrix.id;
        record.monitorNumbers = static_cast<qint32>(matrix.monitorNumbers);
        record.port = static_cast<qint32>(matrix.port);
        record.ip = matrix.ip;
        record.name = matrix.name;
        record.info = matrix.info;
        record.isShowInfo = matrix.isShowInfo;
        record.infoMask = static_cast<qint32>(matrix.infoMask);
    }
    // Returns true once the list itself was found, however many matrices loaded.
    emit LocallyGotData(MatrixList);
    return true;
}

// The cache load counterpart of the layout read.
bool CManagementServerAgentTwoX::LoadViewLayoutsFromCache()
{
    xaagent::SoapContextWrapper wrapper;
    void* object = nullptr;
    if (!SettingCache().ReadSoapObject(wrapper.Context(), kTypeViewLayoutList, &object, 0) || !object)
        return false;
    const auto* reply = static_cast<const ms::np__getViewLayoutListResponse*>(object);
    std::vector<SViewTypeEntry> entries;
    if (reply->viewLayoutList)
        xaagent::ConvertViewLayoutList(reply->viewLayoutList->item, entries);
    m_viewTypeManager->SetServerViewLayouts(entries);
    emit LocallyGotData(ViewLayoutList);
    return true;
}
