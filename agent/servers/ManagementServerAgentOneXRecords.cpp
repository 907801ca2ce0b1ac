// The 1.x management agent's conversions between the protocol library's
// records and the common records and wrappers: the device tree (servers,
// devices with their status entries, camera associations), view folders and
// layouts, panoramas and e-map trees.
#include <QByteArray>

#include <algorithm>

#include "agent/api/Vorun1XRecords.h"
#include "agent/core/Progress.h"
#include "agent/core/ServerId.h"
#include "agent/servers/ManagementServerAgentOneX.h"
#include "agent/wrappers/LayoutWrapper.h"
#include "agent/wrappers/PanoramaWrapper.h"
#include "agent/wrappers/ViewCarouselInfo.h"
#include "agent/wrappers/ViewFolderWrapper.h"

namespace {

using Agent = CManagementServerAgentOneX;

// Turns a null library text into an empty string, so converters can copy text fields the library
// left unset without checking each one.
std::string TextOf(const char* text)
{
    return text != nullptr ? std::string(text) : std::string();
}

// The Qt form of TextOf. It reads the bytes as UTF-8 and gives an empty QString for null.
QString QTextOf(const char* text)
{
    return QString::fromUtf8(text != nullptr ? text : "");
}

// Passes the UTF-8 bytes and their length to Vorun1XNewText, and the outgoing records hold the
// buffer it returns. The QByteArray only lives until this returns, so the bytes must be copied out
// by then.
char* NewText(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return Vorun1XNewText(utf8.constData(), static_cast<size_t>(utf8.size()));
}

// Gives how many entries of a reply list the converters walk. It is 0 whenever the array pointer
// is null, whatever the count says. Otherwise the count is capped at kMaxReplyEntries. For
// example, count 5000 with an array gives 4096, and count 3 with a null array gives 0.
std::uint32_t ReadCount(std::uint32_t count, const void* array)
{
    return array == nullptr ? 0 : std::min(count, Agent::kMaxReplyEntries);
}

// Widens a 1.x id through uint32 so a negative id does not sign-extend. For example, -1 becomes
// 4294967295, not 2^64 - 1.
quint64 LowId(std::int32_t id)
{
    return static_cast<quint64>(static_cast<std::uint32_t>(id));
}

// The reverse of LowId: it keeps the low 32 bits, so LowHalf(LowId(x)) == x for every int32 x.
std::int32_t LowHalf(quint64 id)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(id));
}

// Gives the top 32 bits. Together with LowHalf it splits the e-map indicator ids that
// IndicatorFromOneX packs.
std::int32_t HighHalf(quint64 id)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(id >> 32));
}

// Builds the system server id from the server's MAC text and the given kind. The bytes start
// zeroed, so any bytes ParseMacText does not fill stay 0.
quint64 ServerIdOfMac(const char* mac, int kind)
{
    std::uint8_t bytes[6] = {};
    ParseMacText(TextOf(mac), bytes, 6);
    return MakeServerIdFromBytes(kind, bytes, 6);
}

// Builds one common server record from a directory or archiver node. The caller's position becomes
// uiOrder, and exactly one interface entry is added, taken from the node's LAN and WAN addresses
// and its MAC.
SServerListItem ServerRecord(const VORUN_ServerGroup& node, int kind, int position)
{
    SServerListItem server;
    server.kind = kind;
    server.id = ServerIdOfMac(node.mac, kind);
    server.name = TextOf(node.name);
    server.enable = true;
    server.info = TextOf(node.info);
    server.uiOrder = position;
    server.timeZoneAreaCode = node.timeZoneAreaCode;
    server.timeZoneDst = node.timeZoneDst;
    server.serverVersion = TextOf(node.serverVersion);
    // serveMode is 1 only for a recording record built from an archiver node. The management
    // record of the same archiver and any directory record get 0.
    server.serveMode = kind == Agent::kKindRecording && node.type == kVorunArchiver ? 1 : 0;
    SServerAddressItem address;
    address.ipLan = TextOf(node.lanAddress);
    address.portLan = static_cast<std::uint32_t>(node.lanPort);
    address.ipWan = TextOf(node.wanAddress);
    address.portWan = static_cast<std::uint32_t>(node.wanPort);
    address.mac = TextOf(node.mac);
    server.interfaceList.push_back(address);
    return server;
}

// Walks depth-first in list order and gathers every archiver below the given nodes. It does not
// descend into archivers. It does descend into other nodes, but only into those that cast to
// VORUN_Group.
void CollectArchivers(VORUN_Entity* const* nodes, std::uint32_t count, int depth,
                      std::vector<const VORUN_Archiver*>& out)
{
    for (std::uint32_t i = 0; i < count; ++i) {
        const VORUN_Entity* node = nodes[i];
        if (node == nullptr)
            continue;
        // The type is checked before the cast. A node that claims the archiver type but is of
        // another class is skipped: it is neither collected nor opened.
        if (node->type == kVorunArchiver) {
            if (const auto* archiver = dynamic_cast<const VORUN_Archiver*>(node))
                out.push_back(archiver);
            continue;
        }
        const auto* group = dynamic_cast<const VORUN_Group*>(node);
        // Roots are at depth 0, and a group at depth 16 is not opened. So nodes on at most 17
        // levels are examined.
        if (group != nullptr && depth < Agent::kMaxTreeDepth)
            CollectArchivers(group->children, ReadCount(group->childCount, group->children), depth + 1, out);
    }
}

// Maps a 1.x node type to a common entity kind. Every other type gives kEntityUnknown, and
// DeviceRecord answers that with a default record.
int DeviceKindOf(int type)
{
    switch (type) {
    case kVorunDeviceGroup:
        return kEntityVideoDevice;
    case kVorunIODeviceGroup:
        return kEntityIODevice;
    case kVorunSensor:
        return kEntityCamera;
    case kVorunDigitalInput:
        return kEntityDigitalInput;
    case kVorunOutputRelay:
        return kEntityOutputRelay;
    case kVorunPTZMotor:
        return kEntityPTZMotor;
    default:
        return kEntityUnknown;
    }
}

// Builds the device record of one node and recurses into device groups. `position` is the node's
// index in its parent's child list, and `depth` bounds the recursion as elsewhere.
SDeviceListItem DeviceRecord(const VORUN_Entity& node, int position, int depth)
{
    SDeviceListItem device;
    const int kind = DeviceKindOf(node.type);
    // Callers still store the default record returned for an unknown kind. RebuildFromTree
    // emplaces it, and a group pushes it as a child.
    if (kind == kEntityUnknown)
        return device;
    device.kind = kind;
    // Ids pass through LowId, so negative 1.x ids become large unsigned values, which LowHalf
    // turns back when writing.
    device.id = LowId(node.id);
    device.name = TextOf(node.name);
    device.enable = true;
    device.info = TextOf(node.info);
    device.uiOrder = position;
    // The casts are tried in order: device group, then sensor, then PTZ motor. A node that is none
    // of these keeps only the common fields set above.
    if (const auto* group = dynamic_cast<const VORUN_DeviceGroup*>(&node)) {
        SServerAddressItem address;
        address.ipLan = TextOf(group->address);
        address.portLan = static_cast<std::uint32_t>(group->port);
        address.mac = TextOf(group->mac);
        device.interfaceList.push_back(address);
        device.loginName = TextOf(group->loginName);
        device.password = TextOf(group->password);
        // Children of a group at depth 16 or deeper are dropped. Null children are skipped, but
        // their index still counts as the child's position.
        const std::uint32_t count = depth < Agent::kMaxTreeDepth ? ReadCount(group->childCount, group->children) : 0;
        for (std::uint32_t k = 0; k < count; ++k) {
            if (group->children[k] == nullptr)
                continue;
            SDeviceListItem child = DeviceRecord(*group->children[k], static_cast<int>(k), depth + 1);
            // The name is overwritten after the recursion, so the prefix reaches one level only.
            // For group "Lobby", child "Ch1" and its child "X", the records are named "Lobby_Ch1"
            // and "Ch1_X".
            child.name = device.name + "_" + TextOf(group->children[k]->name);
            device.childList.push_back(std::move(child));
        }
    } else if (const auto* sensor = dynamic_cast<const VORUN_Sensor*>(&node)) {
        // Each profile's number is its position in the sensor's list, not a value the library
        // sends.
        const std::uint32_t count = ReadCount(sensor->profileCount, sensor->profiles);
        for (std::uint32_t p = 0; p < count; ++p) {
            const VORUN_StreamProfileEntry& entry = sensor->profiles[p];
            SStreamProfile profile;
            profile.streamIndex = entry.streamIndex;
            profile.profileNumber = static_cast<std::int32_t>(p);
            profile.bitrate = TextOf(entry.bitrate);
            profile.frameRate = TextOf(entry.frameRate);
            profile.resolution = TextOf(entry.resolution);
            profile.codec = TextOf(entry.codec);
            profile.quality = TextOf(entry.quality);
            profile.profileName = TextOf(entry.profileName);
            device.streamProfiles.push_back(profile);
        }
    } else if (const auto* motor = dynamic_cast<const VORUN_PTZMotor*>(&node)) {
        // cameraId is always 0 for a motor. Each support flag is true when the library's field is
        // non-zero.
        device.cameraId = 0;
        device.supportPan = motor->pan != 0;
        device.supportTilt = motor->tilt != 0;
        device.supportZoom = motor->zoom != 0;
        device.supportFocus = motor->focus != 0;
        device.supportPreset = motor->preset != 0;
        device.supportAreaZoom = motor->areaZoom != 0;
    }
    return device;
}

// Builds the status tree that mirrors DeviceRecord. It uses the same ids, the same depth bound and
// the same skipping of null children, so the two trees built from one node keep the same shape.
SDeviceStatusNode StatusEntry(const VORUN_Entity& node, int depth)
{
    SDeviceStatusNode status;
    status.id = LowId(node.id);
    if (const auto* group = dynamic_cast<const VORUN_DeviceGroup*>(&node)) {
        const std::uint32_t count = depth < Agent::kMaxTreeDepth ? ReadCount(group->childCount, group->children) : 0;
        for (std::uint32_t k = 0; k < count; ++k)
            if (group->children[k] != nullptr)
                status.children.push_back(StatusEntry(*group->children[k], depth + 1));
    } else if (const auto* sensor = dynamic_cast<const VORUN_Sensor*>(&node)) {
        // Statuses are stored as texts. A non-zero recording gives "2" and zero gives "1".
        status.statuses["record"] = sensor->recording != 0 ? "2" : "1";
        // While recording, a non-zero recordingType gives "1" and zero gives "3". When not
        // recording, the value is "2" whatever recordingType holds.
        status.statuses["recordingType"] =
            sensor->recording != 0 ? (sensor->recordingType != 0 ? "1" : "3") : "2";
        // Numeric fields are stored as decimal text.
        status.statuses["Immervision-Setting"] = std::to_string(sensor->immervisionSetting);
        status.statuses["immervisionSDKId"] = std::to_string(sensor->immervisionSdkId);
    }
    return status;
}

} // namespace

// ---- the device tree ----

void CManagementServerAgentOneX::AddServerIds(const SServerListItem& server, std::int32_t oneXServerId, int kind)
{
    // The first mapping of a system id wins: a later call with the same system id changes neither
    // map, so the maps only grow. The key map is written whenever the system id is new. A second
    // system id with the same (1.x id, kind) therefore replaces the key entry, while both ids stay
    // in the forward map.
    if (m_oneXServerIds.count(server.id) != 0)
        return;
    m_oneXServerIds[server.id] = oneXServerId;
    m_serverKeys[{oneXServerId, kind}] = server.id;
}

// Only appends to the server list, the device lists, the association list and the id maps. Servers
// are added first so that the key map is filled before the association pass and later converters
// resolve 1.x ids.
void CManagementServerAgentOneX::RebuildFromTree(const VORUN_DeviceTree& tree)
{
    const std::uint32_t roots = ReadCount(tree.count, tree.roots);
    // A tree whose only root is a directory adds a management record at position 0, carrying the
    // directory's own addresses.
    if (roots == 1 && tree.roots[0] != nullptr && tree.roots[0]->type == kVorunDirectory) {
        if (const auto* directory = dynamic_cast<const VORUN_ServerGroup*>(tree.roots[0])) {
            SServerListItem server = ServerRecord(*directory, kKindManagement, 0);
            AddServerIds(server, directory->serverId, kKindManagement);
            m_servers.push_back(std::move(server));
        }
    }
    std::vector<const VORUN_Archiver*> archivers;
    // Archivers are gathered from the whole tree, including those under the directory root.
    CollectArchivers(tree.roots, roots, 0, archivers);
    // The agent's own host and port are read once and used only for the master archiver.
    const std::string ownHost = GetHostAddress();
    const auto ownPort = static_cast<std::uint32_t>(GetPort());
    for (std::size_t i = 0; i < archivers.size(); ++i) {
        const VORUN_Archiver& archiver = *archivers[i];
        // The role must equal kMasterManagementRole exactly; any other text, or null, counts as
        // not master.
        const bool master = TextOf(archiver.role) == kMasterManagementRole;
        // For the master archiver, the first interface's LAN address and port are replaced by the
        // agent's own, in both of its records. Other archivers keep the library's addresses.
        auto ownAddress = [&](SServerListItem& server) {
            if (master && !server.interfaceList.empty()) {
                server.interfaceList[0].ipLan = ownHost;
                server.interfaceList[0].portLan = ownPort;
            }
        };
        // The master archiver yields two records: a management record at uiOrder 0, then a
        // recording record at its archiver index. For example, a master that is third in the list
        // gives management(0), then recording(2).
        if (master) {
            SServerListItem management = ServerRecord(archiver, kKindManagement, 0);
            ownAddress(management);
            AddServerIds(management, archiver.serverId, kKindManagement);
            m_servers.push_back(std::move(management));
        }
        SServerListItem recording = ServerRecord(archiver, kKindRecording, static_cast<int>(i));
        ownAddress(recording);
        // The recording key is paired with kKindRecording. Every ServerIdOf(x, kKindRecording) in
        // the converters resolves against these entries.
        AddServerIds(recording, archiver.serverId, kKindRecording);
        m_servers.push_back(std::move(recording));
    }
    for (const VORUN_Archiver* archiver : archivers) {
        // Device lists are keyed by the archiver's 1.x server id. operator[] creates an empty
        // list, so an archiver without children still has an entry. Two archivers with the same
        // 1.x id share one list.
        auto& list = m_devices[archiver->serverId];
        const std::uint32_t count = ReadCount(archiver->childCount, archiver->children);
        for (std::uint32_t j = 0; j < count; ++j)
            if (const VORUN_Entity* child = archiver->children[j])
                list.emplace_back(DeviceRecord(*child, static_cast<int>(j), 0), StatusEntry(*child, 0));
    }
    // Resolves a 1.x server id to the system id of its recording record; an unknown id gives 0.
    auto serverOf = [this](std::int32_t oneXId) {
        const auto found = m_serverKeys.find({oneXId, kKindRecording});
        return found == m_serverKeys.end() ? quint64{0} : found->second;
    };
    // Appends one entry per reference. The server is resolved through serverOf and the device id
    // is widened through LowId.
    auto fill = [&](const VORUN_DeviceRefList& refs, std::vector<SDeviceIDItem>& out) {
        const std::uint32_t count = ReadCount(refs.count, refs.entries);
        for (std::uint32_t i = 0; i < count; ++i)
            out.push_back(SDeviceIDItem{serverOf(refs.entries[i].serverId), LowId(refs.entries[i].deviceId)});
    };
    // Adds one association group per archiver, in archiver order, even when the group ends up
    // empty.
    for (const VORUN_Archiver* archiver : archivers) {
        SCameraAssociationGroup group;
        group.serverId = serverOf(archiver->serverId);
        const std::uint32_t count = ReadCount(archiver->childCount, archiver->children);
        for (std::uint32_t j = 0; j < count; ++j) {
            const auto* unit = dynamic_cast<const VORUN_DeviceGroup*>(archiver->children[j]);
            // Only direct children that cast to VORUN_DeviceGroup and have the device-group type
            // are used, so IO device groups are skipped. Only sensors directly under such a group
            // are associated.
            if (unit == nullptr || unit->type != kVorunDeviceGroup)
                continue;
            const std::uint32_t channels = ReadCount(unit->childCount, unit->children);
            for (std::uint32_t k = 0; k < channels; ++k) {
                const auto* sensor = dynamic_cast<const VORUN_Sensor*>(unit->children[k]);
                if (sensor == nullptr)
                    continue;
                SCameraAssociation association;
                association.cameraId = LowId(sensor->id);
                fill(sensor->digitalInputs, association.digitalInput);
                fill(sensor->outputRelays, association.outputRelay);
                fill(sensor->microphones, association.microphone);
                fill(sensor->speakers, association.speaker);
                fill(sensor->ptzMotors, association.ptzMotor);
                group.cameras.push_back(std::move(association));
            }
        }
        m_associations.push_back(std::move(group));
    }
}

// ---- views and layouts ----

std::unique_ptr<CViewFolderWrapper> CManagementServerAgentOneX::FolderFromOneX(const VORUN_ViewFolder& folder,
                                                                              int depth) const
{
    // Subfolders recurse up to kMaxTreeDepth, while views and carousels are read at every level
    // reached. Each release() hands the raw object to the wrapper's Add method.
    auto wrapper = std::make_unique<CViewFolderWrapper>();
    wrapper->SetIndex(folder.index);
    wrapper->SetName(QTextOf(folder.name));
    wrapper->SetExpanded(folder.expanded != 0);
    // folders, views and carousels are arrays of records, not of pointers, so their entries need
    // no null check.
    const std::uint32_t folders = depth < kMaxTreeDepth ? ReadCount(folder.folderCount, folder.folders) : 0;
    for (std::uint32_t i = 0; i < folders; ++i)
        wrapper->AddSubFolder(FolderFromOneX(folder.folders[i], depth + 1).release());
    const std::uint32_t views = ReadCount(folder.viewCount, folder.views);
    for (std::uint32_t i = 0; i < views; ++i)
        wrapper->AddView(LayoutFromOneX(folder.views[i]).release());
    const std::uint32_t carousels = ReadCount(folder.carouselCount, folder.carousels);
    for (std::uint32_t i = 0; i < carousels; ++i) {
        const VORUN_ViewCarousel& carousel = folder.carousels[i];
        auto info = std::make_unique<CViewCarouselInfo>();
        info->SetIndex(carousel.index);
        info->SetName(QTextOf(carousel.name));
        info->SetDuration(carousel.duration);
        // An id of 0 leaves the carousel wrapper's own id in place.
        if (carousel.id != 0)
            info->SetId(carousel.id);
        const std::uint32_t ids = ReadCount(carousel.viewIdCount, carousel.viewIds);
        // The view ids are copied as a pointer range. ReadCount makes the range empty when viewIds
        // is null.
        info->SetViewIds(std::vector<uint64_t>(carousel.viewIds, carousel.viewIds + ids));
        wrapper->AddCarousel(info.release());
    }
    return wrapper;
}

// Builds a layout wrapper from a 1.x view. Items are added in list order, each setter is addressed
// by the index AddItem returns, and servers are resolved through the recording key map.
std::unique_ptr<CLayoutWrapper> CManagementServerAgentOneX::LayoutFromOneX(const VORUN_View& view) const
{
    auto layout = std::make_unique<CLayoutWrapper>();
    layout->SetIndex(view.index);
    layout->SetId(view.id);
    layout->SetName(QTextOf(view.name));
    layout->SetSelected(view.selected != 0);
    const std::uint32_t count = ReadCount(view.itemCount, view.items);
    for (std::uint32_t k = 0; k < count; ++k) {
        const VORUN_ViewItem* item = view.items[k];
        if (item == nullptr)
            continue;
        const int type = item->itemType;
        // Only types 0, 1, 3, 4 and 5 are kept; other types are printed and skipped. Because of
        // this, the layout's item indices do not follow k: items of types 1, 2 and 4 yield two
        // layout items.
        if (type != 0 && type != 1 && type != 3 && type != 4 && type != 5) {
            xaagent::PrintProgress("Wrap unknown type view item. type is " + std::to_string(type));
            continue;
        }
        // The index AddItem returns, not k, addresses every later setter for this item.
        const int index = layout->AddItem(type, item->row, item->col, item->rowSpan, item->colSpan);
        layout->SetItemOrder(index, item->orderNumber);
        // The type-specific data is chosen by the record's class, not by itemType. An item of type
        // 0 is plain and gets only its position and order.
        if (const auto* single = dynamic_cast<const VORUN_SingleStreamViewItem*>(item)) {
            SLayoutCameraSource source;
            // An unknown 1.x server id resolves to 0.
            source.serverId = ServerIdOf(single->profileServerId, kKindRecording);
            source.deviceId = LowId(single->deviceId);
            source.profileId = single->profileId;
            source.isAutoProfile = single->autoProfile != 0;
            layout->SetItemCameraSourceInfo(index, 0, source);
            layout->SetItemPtzValues(index, SDigitalPTZ{single->ptz[0], single->ptz[1], single->ptz[2]});
            layout->SetItemFixedRatio(index, single->fixedRatio != 0);
            FishEyeParameter fisheye;
            fisheye.viewType = single->viewType;
            fisheye.cameraPosition = single->cameraPosition;
            // The fisheye view is always set to 1. Four pan, tilt and zoom values are copied.
            fisheye.view = 1;
            std::copy(single->pan, single->pan + 4, fisheye.pan);
            std::copy(single->tilt, single->tilt + 4, fisheye.tilt);
            std::copy(single->zoom, single->zoom + 4, fisheye.zoom);
            layout->SetItemFishEyeParameter(index, fisheye);
        } else if (const auto* pano = dynamic_cast<const VORUN_PanoViewItem*>(item)) {
            layout->SetItemPtzValues(index, SDigitalPTZ{pano->ptz[0], pano->ptz[1], pano->ptz[2]});
            layout->SetItemPanoramaEyeRotation(index, pano->eyeRotateH, pano->eyeRotateV);
            layout->SetItemPanoramaId(index, pano->panoramaId);
        } else if (const auto* emap = dynamic_cast<const VORUN_EMapViewItem*>(item)) {
            layout->SetItemEMapIndicatorId(index, emap->indicatorId);
            layout->SetItemEMapZoom(index, emap->zoomRatio, emap->center);
        } else if (const auto* io = dynamic_cast<const VORUN_IOViewItem*>(item)) {
            layout->SetItemIODevice(index, ServerIdOf(io->serverId, kKindRecording), LowId(io->deviceId));
        }
    }
    return layout;
}

// Fills `out` with newly allocated arrays and texts. Subfolder and view arrays are
// default-constructed and then filled in place, so a null subfolder or view leaves its slot at the
// record's defaults.
void CManagementServerAgentOneX::FolderToOneX(const IViewFolderWrapper& folder, VORUN_ViewFolder& out,
                                              int depth) const
{
    out.index = folder.GetIndex();
    out.name = NewText(folder.GetName());
    out.expanded = folder.IsExpanded() ? 1 : 0;
    // Subfolders at depth 16 or deeper are dropped, and folderCount and folders keep out's
    // defaults.
    const int folders = depth < kMaxTreeDepth ? folder.GetSubFolderCount() : 0;
    if (folders > 0) {
        out.folderCount = static_cast<std::uint32_t>(folders);
        out.folders = new VORUN_ViewFolder[static_cast<size_t>(folders)];
        for (int i = 0; i < folders; ++i)
            if (const IViewFolderWrapper* sub = folder.GetSubFolder(static_cast<unsigned>(i)))
                FolderToOneX(*sub, out.folders[i], depth + 1);
    }
    const int views = folder.GetViewCount();
    if (views > 0) {
        out.viewCount = static_cast<std::uint32_t>(views);
        out.views = new VORUN_View[static_cast<size_t>(views)];
        for (int i = 0; i < views; ++i)
            if (const ILayoutWrapper* view = folder.GetView(static_cast<unsigned>(i)))
                LayoutToOneX(*view, out.views[i]);
    }
    const int carousels = folder.GetCarouselCount();
    if (carousels > 0) {
        out.carouselCount = static_cast<std::uint32_t>(carousels);
        out.carousels = new VORUN_ViewCarousel[static_cast<size_t>(carousels)];
        for (int i = 0; i < carousels; ++i) {
            const IViewCarouselInfo* carousel = folder.GetCarousel(static_cast<unsigned>(i));
            if (carousel == nullptr)
                continue;
            VORUN_ViewCarousel& entry = out.carousels[i];
            entry.index = carousel->GetIndex();
            entry.id = carousel->GetId();
            entry.name = NewText(carousel->GetName());
            entry.duration = carousel->GetDuration();
            std::vector<uint64_t> ids;
            carousel->GetViewIds(&ids);
            entry.viewIdCount = static_cast<std::uint32_t>(ids.size());
            // Copies the ids into a new array. When empty, the pointer is null with count 0 and
            // the copy writes nothing.
            entry.viewIds = ids.empty() ? nullptr : new std::uint64_t[ids.size()];
            std::copy(ids.begin(), ids.end(), entry.viewIds);
        }
    }
}

// Builds a 1.x view from a layout. Each kept item is a new record whose pointer goes into a new
// array that `out` holds. Server ids are mapped back through OneXServerIdOf, and device ids keep
// their low 32 bits.
void CManagementServerAgentOneX::LayoutToOneX(const ILayoutWrapper& layout, VORUN_View& out) const
{
    out.index = layout.GetIndex();
    out.id = layout.GetId();
    out.name = NewText(layout.GetName());
    out.selected = layout.IsSelected() ? 1 : 0;
    const int count = layout.GetItemCount();
    // Items of types without a 1.x form (2, 6 and up) are left out.
    std::vector<VORUN_ViewItem*> items;
    for (int k = 0; k < count; ++k) {
        const int type = layout.GetItemType(k);
        VORUN_ViewItem* item = nullptr;
        // Type 0 becomes a plain item with only the common fields set below.
        if (type == 0) {
            item = new VORUN_ViewItem;
        } else if (type == 1) {
            auto* single = new VORUN_SingleStreamViewItem;
            SLayoutCameraSource source;
            // When a getter returns false, the record's defaults stay in place.
            if (layout.GetItemCameraSourceInfo(k, 0, &source)) {
                // A system server id the maps do not know becomes 0.
                single->profileServerId = OneXServerIdOf(source.serverId);
                single->deviceId = LowHalf(source.deviceId);
                single->profileId = source.profileId;
                single->autoProfile = source.isAutoProfile ? 1 : 0;
            }
            SDigitalPTZ ptz;
            if (layout.GetItemPtzValues(k, &ptz)) {
                single->ptz[0] = ptz.p;
                single->ptz[1] = ptz.t;
                single->ptz[2] = ptz.z;
            }
            bool fixedRatio = false;
            layout.GetItemFixedRatio(k, &fixedRatio);
            single->fixedRatio = fixedRatio ? 1 : 0;
            FishEyeParameter fisheye;
            if (layout.GetItemFishEyeParameter(k, &fisheye)) {
                single->viewType = fisheye.viewType;
                single->cameraPosition = fisheye.cameraPosition;
                std::copy(fisheye.pan, fisheye.pan + 4, single->pan);
                std::copy(fisheye.tilt, fisheye.tilt + 4, single->tilt);
                std::copy(fisheye.zoom, fisheye.zoom + 4, single->zoom);
            }
            item = single;
        } else if (type == 3) {
            auto* pano = new VORUN_PanoViewItem;
            SDigitalPTZ ptz;
            if (layout.GetItemPtzValues(k, &ptz)) {
                pano->ptz[0] = ptz.p;
                pano->ptz[1] = ptz.t;
                pano->ptz[2] = ptz.z;
            }
            layout.GetItemPanoramaEyeRotation(k, &pano->eyeRotateH, &pano->eyeRotateV);
            std::uint64_t id = 0;
            layout.GetItemPanoramaId(k, &id);
            pano->panoramaId = id;
            item = pano;
        } else if (type == 4) {
            auto* emap = new VORUN_EMapViewItem;
            std::uint64_t id = 0;
            layout.GetItemEMapIndicatorId(k, &id);
            emap->indicatorId = id;
            layout.GetItemEMapZoom(k, &emap->zoomRatio, emap->center);
            item = emap;
        } else if (type == 5) {
            auto* io = new VORUN_IOViewItem;
            std::uint64_t server = 0;
            std::uint64_t device = 0;
            layout.GetItemIODevice(k, &server, &device);
            io->serverId = OneXServerIdOf(server);
            io->deviceId = LowHalf(device);
            item = io;
        } else {
            continue;
        }
        item->itemType = type;
        SLayoutItemPosition position;
        // A missing position is written as a value-initialized position.
        if (!layout.GetItemPosition(k, &position))
            position = SLayoutItemPosition{};
        item->row = position.row;
        item->col = position.col;
        item->rowSpan = position.rowSpan;
        item->colSpan = position.colSpan;
        int order = 0;
        layout.GetItemOrder(k, &order);
        item->orderNumber = order;
        // `placed` starts true, so an item is written as visible unless the wrapper reports it
        // unplaced.
        bool placed = true;
        layout.IsItemPlaced(k, &placed);
        item->notVisible = placed ? 0 : 1;
        items.push_back(item);
    }
    out.itemCount = static_cast<std::uint32_t>(items.size());
    // The item pointers move into a new array. An empty layout gives null with count 0.
    out.items = items.empty() ? nullptr : new VORUN_ViewItem*[items.size()];
    std::copy(items.begin(), items.end(), out.items);
}

// ---- panoramas ----

std::unique_ptr<CPanoramaWrapper> CManagementServerAgentOneX::PanoramaFromOneX(const VORUN_Panorama& panorama,
                                                                              int position) const
{
    // `position` becomes uiOrder, and every panorama read is marked enabled.
    auto wrapper = std::make_unique<CPanoramaWrapper>();
    wrapper->SetId(LowId(panorama.id));
    wrapper->SetName(QTextOf(panorama.name));
    wrapper->SetEnabled(true);
    wrapper->SetDescription(QTextOf(panorama.info));
    wrapper->SetUiOrder(position);
    wrapper->SetEyeRotateH(panorama.eyeRotateH);
    wrapper->SetEyeRotateV(panorama.eyeRotateV);
    std::vector<SPanoramaSourceInfo> sources;
    const std::uint32_t count = ReadCount(panorama.sourceCount, panorama.sources);
    for (std::uint32_t i = 0; i < count; ++i) {
        const VORUN_PanoramaSource& entry = panorama.sources[i];
        SPanoramaSourceInfo info;
        // Source servers are resolved through the recording key; an unknown id gives 0.
        info.serverID = ServerIdOf(entry.serverId, kKindRecording);
        info.sourceID = LowId(entry.sourceId);
        info.profileId = entry.profileId;
        info.isAutoOutputProfile = entry.isAutoOutputProfile != 0;
        std::copy(entry.transMatrix, entry.transMatrix + 16, info.transMatrix);
        std::copy(entry.homoMatrix, entry.homoMatrix + 9, info.homoMatrix);
        info.useParameter = entry.useParameter != 0;
        info.rotateX = entry.rotateX;
        info.rotateY = entry.rotateY;
        info.rotateZ = entry.rotateZ;
        info.scale = entry.scale;
        info.transX = entry.transX;
        info.transY = entry.transY;
        info.transZ = entry.transZ;
        info.yDisplayRot = entry.yDisplayRot;
        sources.push_back(info);
    }
    wrapper->SetSources(sources);
    return wrapper;
}

// Returns a new record that the caller owns. Its serverId is always 0, and ids and source ids keep
// their low 32 bits.
VORUN_Panorama* CManagementServerAgentOneX::PanoramaToOneX(const CPanoramaWrapper& panorama) const
{
    auto* out = new VORUN_Panorama;
    out->serverId = 0;
    out->id = LowHalf(panorama.GetId());
    out->name = NewText(panorama.GetName());
    out->info = NewText(panorama.GetDescription());
    out->eyeRotateH = panorama.GetEyeRotateH();
    out->eyeRotateV = panorama.GetEyeRotateV();
    const std::vector<SPanoramaSourceInfo>& sources = panorama.Sources();
    out->sourceCount = static_cast<std::uint32_t>(sources.size());
    // Sources are copied one by one into a new array; with no sources the pointer is null and the
    // count is 0.
    out->sources = sources.empty() ? nullptr : new VORUN_PanoramaSource[sources.size()];
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const SPanoramaSourceInfo& info = sources[i];
        VORUN_PanoramaSource& entry = out->sources[i];
        entry.serverId = OneXServerIdOf(info.serverID);
        entry.sourceId = LowHalf(info.sourceID);
        entry.profileId = info.profileId;
        entry.isAutoOutputProfile = info.isAutoOutputProfile ? 1 : 0;
        std::copy(info.transMatrix, info.transMatrix + 16, entry.transMatrix);
        std::copy(info.homoMatrix, info.homoMatrix + 9, entry.homoMatrix);
        entry.useParameter = info.useParameter ? 1 : 0;
        entry.rotateX = info.rotateX;
        entry.rotateY = info.rotateY;
        entry.rotateZ = info.rotateZ;
        entry.scale = info.scale;
        entry.transX = info.transX;
        entry.transY = info.transY;
        entry.transZ = info.transZ;
        entry.yDisplayRot = info.yDisplayRot;
    }
    return out;
}

// ---- e-maps ----

SEMapIndicatorItem CManagementServerAgentOneX::IndicatorFromOneX(const VORUN_Indicator& indicator, int depth) const
{
    SEMapIndicatorItem item;
    // Packs the 1.x server id into the high 32 bits and the indicator id into the low 32 bits. For
    // example, serverId 3 and id 7 give 0x0000000300000007. IndicatorToOneX splits it back with
    // HighHalf and LowHalf.
    item.id = (static_cast<quint64>(static_cast<std::uint32_t>(indicator.serverId)) << 32) | LowId(indicator.id);
    item.name = TextOf(indicator.name);
    item.info = TextOf(indicator.info);
    item.scaledWidth = indicator.scaledWidth;
    item.scaledHeight = indicator.scaledHeight;
    item.relativePosX = indicator.relativePosX;
    item.relativePosY = indicator.relativePosY;
    item.rotateAngle = indicator.rotateAngle;
    item.flip = indicator.flip != 0;
    item.iconImageId = indicator.iconImageId;
    // The casts are tried as sensor, server, IO, then e-map, giving kinds 2, 0, 4 and 7. An
    // indicator that is none of these keeps the item's default kind.
    if (const auto* sensor = dynamic_cast<const VORUN_SensorIndicator*>(&indicator)) {
        item.kind = 2;
        item.targetServerId = ServerIdOf(sensor->associatedServerId, kKindRecording);
        item.targetDeviceId = LowId(sensor->associatedDeviceId);
        item.profileId = sensor->profileId;
        item.showFOV = sensor->showFOV != 0;
        item.fovRange = sensor->fovRange;
        item.fovStartAngle = sensor->fovStartAngle;
        item.fovSweepAngle = sensor->fovSweepAngle;
    } else if (const auto* server = dynamic_cast<const VORUN_ServerIndicator*>(&indicator)) {
        item.kind = 0;
        item.targetServerId = ServerIdOf(server->associatedServerId, kKindRecording);
    } else if (const auto* io = dynamic_cast<const VORUN_IOIndicator*>(&indicator)) {
        item.kind = 4;
        item.targetServerId = ServerIdOf(io->associatedServerId, kKindRecording);
        item.targetDeviceId = LowId(io->associatedDeviceId);
    } else if (const auto* map = dynamic_cast<const VORUN_EMapIndicator*>(&indicator)) {
        item.kind = 7;
        item.imageId = map->imageId;
        item.subIconScaleMode = map->subIconScaleMode;
        item.subIconScale = map->subIconScale;
        // Nested maps are read while depth is below kMaxTreeDepth, and null children are skipped.
        const std::uint32_t count = depth < kMaxTreeDepth ? ReadCount(map->childCount, map->children) : 0;
        for (std::uint32_t i = 0; i < count; ++i)
            if (map->children[i] != nullptr)
                item.children.push_back(IndicatorFromOneX(*map->children[i], depth + 1));
    }
    return item;
}

namespace {

// Copies the fields shared by every indicator kind. The texts are made by Vorun1XNewText from the
// item's strings.
void CopyCommon(const SEMapIndicatorItem& item, VORUN_Indicator& out)
{
    out.name = Vorun1XNewText(item.name);
    out.info = Vorun1XNewText(item.info);
    out.scaledWidth = item.scaledWidth;
    out.scaledHeight = item.scaledHeight;
    out.relativePosX = item.relativePosX;
    out.relativePosY = item.relativePosY;
    out.rotateAngle = item.rotateAngle;
    out.flip = item.flip ? 1 : 0;
    out.iconImageId = item.iconImageId;
}

} // namespace

// Unlike other kinds, the map's serverId comes from the agent's original server id mapped to 1.x,
// not from the high half of item.id. Only its low half becomes the id.
VORUN_EMapIndicator* CManagementServerAgentOneX::EMapToOneX(const SEMapIndicatorItem& item, int depth) const
{
    auto* map = new VORUN_EMapIndicator;
    map->type = kVorunEMapIndicator;
    map->serverId = OneXServerIdOf(GetOriginalServerId());
    map->id = LowHalf(item.id);
    CopyCommon(item, *map);
    map->imageId = item.imageId;
    map->subIconScaleMode = item.subIconScaleMode;
    map->subIconScale = item.subIconScale;
    // Kinds without a 1.x form (5 and 6) leave a null slot.
    const std::size_t count = depth < kMaxTreeDepth ? item.children.size() : 0;
    map->childCount = static_cast<std::uint32_t>(count);
    map->children = count == 0 ? nullptr : new VORUN_Indicator*[count];
    for (std::size_t i = 0; i < count; ++i)
        map->children[i] = IndicatorToOneX(item.children[i], depth + 1);
    return map;
}

// Kind 7 goes to EMapToOneX. Kinds 3 and 4 both become IO indicators, and kinds 1 and 2 become
// sensor indicators, so a later read gives them back as 4 and 2.
VORUN_Indicator* CManagementServerAgentOneX::IndicatorToOneX(const SEMapIndicatorItem& item, int depth) const
{
    VORUN_Indicator* out = nullptr;
    switch (item.kind) {
    case 7:
        return EMapToOneX(item, depth);
    case 0: {
        auto* server = new VORUN_ServerIndicator;
        server->type = kVorunServerIndicator;
        server->associatedServerId = OneXServerIdOf(item.targetServerId);
        out = server;
        break;
    }
    case 3:
    case 4: {
        auto* io = new VORUN_IOIndicator;
        io->type = kVorunIOIndicator;
        io->associatedServerId = OneXServerIdOf(item.targetServerId);
        io->associatedDeviceId = LowHalf(item.targetDeviceId);
        out = io;
        break;
    }
    case 1:
    case 2: {
        auto* sensor = new VORUN_SensorIndicator;
        sensor->type = kVorunSensorIndicator;
        sensor->associatedServerId = OneXServerIdOf(item.targetServerId);
        sensor->associatedDeviceId = LowHalf(item.targetDeviceId);
        sensor->profileId = item.profileId;
        sensor->showFOV = item.showFOV ? 1 : 0;
        sensor->fovRange = item.fovRange;
        sensor->fovStartAngle = item.fovStartAngle;
        sensor->fovSweepAngle = item.fovSweepAngle;
        out = sensor;
        break;
    }
    default:
        // Every other kind gives null. The caller stores that null in the child slot.
        return nullptr;
    }
    // serverId and id are split from the packed item.id that IndicatorFromOneX built.
    out->serverId = HighHalf(item.id);
    out->id = LowHalf(item.id);
    CopyCommon(item, *out);
    return out;
}
