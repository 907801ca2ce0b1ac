/*
 * Turns management-service SOAP objects into the agent's records and wrappers, and turns e-map
 * records back into SOAP indicator trees. Every converter reads the object's dynamic class from
 * soap_type() and then static_casts to that class, so the case label and the cast must always name
 * the same class. Device entities and e-map indicators recurse through their child lists, so one
 * call converts a whole tree. Trees built by EMapItemToIndicator are plain heap objects, and
 * ReleaseIndicatorTree is the matching way to free them. The helpers in the anonymous namespace
 * are private to this file.
 */
#include "agent/servers/ManagementRecordConversions.h"

#include <QDate>
#include <QList>

#include <algorithm>
#include <array>

#include "agent/api/IServerAgent.h"
#include "agent/core/Time64.h"
#include "agent/servers/DeviceManagerOperations.h"
#include "agent/servers/ScheduleMinuteRange.h"
#include "agent/soap/SoapBindings.h"
#include "agent/wrappers/LayoutWrapper.h"
#include "agent/wrappers/PanoramaWrapper.h"
#include "agent/wrappers/RecordingSchedule.h"
#include "agent/wrappers/Schedule.h"
#include "agent/wrappers/XmlForm.h"

namespace ms = XavoVorunManagementService;

namespace xaagent {

namespace {

// Pairs a schema class with the agent's entity kind. EntityKindOfSchemaType searches kEntityKinds
// linearly for the pair.
struct KindOfType {
    long soapType;
    int kind;
};
// MetadataNode and IVSChannel pass IsDeviceClass but have no entry here. ConvertDeviceEntity
// therefore converts them but gives them kEntityUnknown.
constexpr KindOfType kEntityKinds[] = {
    {SOAP_TYPE_XavoVorunManagementService_RecordingServer, kEntityRecordingServer},
    {SOAP_TYPE_XavoVorunManagementService_MetadataServer, kEntityMetadataServer},
    {SOAP_TYPE_XavoVorunManagementService_IVSServer, kEntityIVSServer},
    {SOAP_TYPE_XavoVorunManagementService_ManageServer, kEntityManagementServer},
    {SOAP_TYPE_XavoVorunManagementService_VideoDevice, kEntityVideoDevice},
    {SOAP_TYPE_XavoVorunManagementService_IODevice, kEntityIODevice},
    {SOAP_TYPE_XavoVorunManagementService_Camera, kEntityCamera},
    {SOAP_TYPE_XavoVorunManagementService_DigitalInput, kEntityDigitalInput},
    {SOAP_TYPE_XavoVorunManagementService_OutputRelay, kEntityOutputRelay},
    {SOAP_TYPE_XavoVorunManagementService_PTZMotor, kEntityPTZMotor},
    {SOAP_TYPE_XavoVorunManagementService_Speaker, kEntitySpeaker},
    {SOAP_TYPE_XavoVorunManagementService_Microphone, kEntityMicrophone},
    {SOAP_TYPE_XavoVorunManagementService_MetadataSourceDevice, kEntityMetadataSourceDevice},
    {SOAP_TYPE_XavoVorunManagementService_IVSPlugin, kEntityIVSPlugin},
};

// The entity classes a device tree holds.
bool IsDeviceClass(long type)
{
    // ConvertDeviceEntity returns at once when this is false, so server classes and any class not
    // listed here are never converted.
    switch (type) {
    case SOAP_TYPE_XavoVorunManagementService_VideoDevice:
    case SOAP_TYPE_XavoVorunManagementService_IODevice:
    case SOAP_TYPE_XavoVorunManagementService_Camera:
    case SOAP_TYPE_XavoVorunManagementService_DigitalInput:
    case SOAP_TYPE_XavoVorunManagementService_OutputRelay:
    case SOAP_TYPE_XavoVorunManagementService_Microphone:
    case SOAP_TYPE_XavoVorunManagementService_Speaker:
    case SOAP_TYPE_XavoVorunManagementService_PTZMotor:
    case SOAP_TYPE_XavoVorunManagementService_MetadataNode:
    case SOAP_TYPE_XavoVorunManagementService_MetadataSourceDevice:
    case SOAP_TYPE_XavoVorunManagementService_IVSChannel:
    case SOAP_TYPE_XavoVorunManagementService_IVSPlugin:
        return true;
    default:
        return false;
    }
}

// The schema lists LAN, talk, WAN and the record LAN, WAN, talk: by name.
SServerAddressItem AddressOf(const ms::InterfaceItem& item)
{
    // Starts from a default-constructed address, so every field not assigned below keeps its
    // default.
    SServerAddressItem address;
    address.ipLan = item.ip_LAN;
    address.portLan = item.port_LAN;
    address.ipWan = item.ip_WAN;
    address.portWan = item.port_WAN;
    address.mac = item.mac;
    return address;
}

// A template, so one loop serves the group child list and the metadata and plug-in child lists,
// whatever their element type. Null entries are skipped. A child of a class that is not a device
// still appends a default-constructed record, because ConvertDeviceEntity leaves it untouched.
template <class Child>
void ConvertChildren(const std::vector<Child*>& children, SDeviceListItem& out)
{
    for (const Child* child : children) {
        if (!child)
            continue;
        SDeviceListItem record;
        ConvertDeviceEntity(*child, record);
        out.childList.push_back(std::move(record));
    }
}

// Shared by VideoDevice and IODevice, which both reach it as a GroupIPEntity. It appends to out's
// lists, so calling it twice on one record duplicates the interfaces and children.
void ConvertGroupPart(const ms::GroupIPEntity& group, SDeviceListItem& out)
{
    for (const ms::InterfaceItem& item : group.interfaceList.item)
        out.interfaceList.push_back(AddressOf(item));
    out.brand = group.brand;
    out.model = group.model;
    out.loginName = group.loginName;
    out.password = group.password;
    ConvertChildren(group.childList.item, out);
}

void ConvertOutputProfiles(const ms::OutputProfileList& profiles, SDeviceListItem& out)
{
    // profileNumber is the position in the list, not the stream index. The third profile gets 2
    // whatever its streamIndex is.
    int32_t position = 0;
    for (const ms::OutputProfile& profile : profiles.item) {
        SStreamProfile record;
        record.streamIndex = profile.streamIndex;
        record.profileNumber = position++;
        record.frameRate = profile.frameRate;
        record.bitrate = profile.bitrate;
        record.resolution = profile.resolution;
        record.codec = profile.codec;
        record.quality = profile.quality;
        // A non-empty custom name wins. With customProfileName "" and profileName "Main", the
        // record gets "Main".
        record.profileName = profile.customProfileName.empty() ? profile.profileName : profile.customProfileName;
        out.streamProfiles.push_back(std::move(record));
    }
}

void ConvertPtzCapability(const ms::PTZMotor& motor, SDeviceListItem& out)
{
    out.cameraId = motor.cameraId;
    // The capability pointer may be null. Then every support flag keeps the record's default, and
    // only cameraId is set.
    if (const ms::PTZCapability* capability = motor.capability) {
        out.supportPan = capability->supportPan;
        out.supportTilt = capability->supportTilt;
        out.supportZoom = capability->supportZoom;
        out.supportFocus = capability->supportFocus;
        out.supportPreset = capability->supportPreset;
        out.supportAutoPan = capability->supportAutoPan;
        out.supportAreaZoom = capability->supportAreaZoom;
        out.supportHome = capability->supportHome;
        out.supportMove = capability->supportMove;
        out.supportContinuous = capability->supportContinuous;
        out.supportDynamicSpeed = capability->supportDynamicSpeed;
        out.supportAutoFocus = capability->supportAutoFocus;
    }
    // Motors of 2.x servers always have these two.
    out.extraCapabilityA = true;
    out.extraCapabilityB = true;
}

// ---- E-map indicators

void CopyIndicatorHead(const ms::Indicator& indicator, SEMapIndicatorItem& out)
{
    // Copies the fields every indicator class shares. The two overloads must copy the same fields,
    // or a round trip through EMapItemToIndicator and IndicatorToEMapItem loses them.
    out.id = indicator.id;
    out.name = indicator.name;
    out.info = indicator.info;
    out.scaledWidth = indicator.scaledWidth;
    out.scaledHeight = indicator.scaledHeight;
    out.relativePosX = indicator.relativePosX;
    out.relativePosY = indicator.relativePosY;
    out.rotateAngle = indicator.rotateAngle;
    out.flip = indicator.flip;
    out.iconImageId = indicator.iconImageId;
}

void CopyIndicatorHead(const SEMapIndicatorItem& item, ms::Indicator& out)
{
    out.id = item.id;
    out.name = item.name;
    out.info = item.info;
    out.scaledWidth = item.scaledWidth;
    out.scaledHeight = item.scaledHeight;
    out.relativePosX = item.relativePosX;
    out.relativePosY = item.relativePosY;
    out.rotateAngle = item.rotateAngle;
    out.flip = item.flip;
    out.iconImageId = item.iconImageId;
}

// Records the indicator kind and the server/device pair it points at.
void SetTarget(const ms::DeviceIDItem& id, int kind, SEMapIndicatorItem& out)
{
    out.kind = kind;
    out.targetServerId = id.server;
    out.targetDeviceId = id.device;
}

// The inverse of SetTarget: rebuilds the schema's server/device id from the record.
ms::DeviceIDItem TargetOf(const SEMapIndicatorItem& item)
{
    ms::DeviceIDItem id;
    id.server = item.targetServerId;
    id.device = item.targetDeviceId;
    return id;
}

// A new indicator of the class of a kind 0 to 6; null for other kinds.
ms::Indicator* NewLeafIndicator(const SEMapIndicatorItem& item)
{
    ms::Indicator* indicator = nullptr;
    switch (item.kind) {
    case 0: {
        // A server indicator carries only the server id; the record's device id is not used.
        auto* server = new ms::ServerIndicator;
        server->associateServerId = item.targetServerId;
        indicator = server;
        break;
    }
    case 1: {
        auto* device = new ms::VideoDeviceIndicator;
        device->associateDeviceId = TargetOf(item);
        indicator = device;
        break;
    }
    case 2: {
        // Only camera indicators carry the profile and the field-of-view values.
        auto* camera = new ms::CameraIndicator;
        camera->associateCameraId = TargetOf(item);
        camera->profileId = item.profileId;
        camera->showFOV = item.showFOV;
        camera->fovRange = item.fovRange;
        camera->fovStartAngle = item.fovStartAngle;
        camera->fovSweepAngle = item.fovSweepAngle;
        indicator = camera;
        break;
    }
    case 3: {
        auto* device = new ms::IODeviceIndicator;
        device->associateDeviceId = TargetOf(item);
        indicator = device;
        break;
    }
    case 4: {
        auto* io = new ms::IOIndicator;
        io->associateIOId = TargetOf(item);
        indicator = io;
        break;
    }
    case 5: {
        auto* source = new ms::MetadataSourceIndicator;
        source->associateSourceId = TargetOf(item);
        indicator = source;
        break;
    }
    case 6: {
        auto* node = new ms::MetadataNodeIndicator;
        node->associateNodeId = TargetOf(item);
        indicator = node;
        break;
    }
    default:
        return nullptr;
    }
    // The shared fields are written after the class-specific ones, through the base part. The
    // caller owns the returned object.
    CopyIndicatorHead(item, *indicator);
    return indicator;
}

// ---- Matrices, recording schedules, schedules

struct MonitorGrid {
    // Staging arrays. The matrix's own arrays are overwritten only after the whole XML text reads
    // successfully.
    std::array<int32_t, MatrixInfo::kMonitorSlots> rows;
    std::array<int32_t, MatrixInfo::kMonitorSlots> cols;
};

SRecordSettings GeneralSettingsOf(const ms::GeneralRecordingParameter& setting)
{
    SRecordSettings settings;
    // -1 stands for "no MJPEG frame-rate adjustment". With adjustMJPEGFrameRate set and
    // MJPEGFrameRate 5, frameRate is 5; with it cleared, frameRate is -1 whatever the rate is.
    settings.frameRate = setting.adjustMJPEGFrameRate ? static_cast<int32_t>(setting.MJPEGFrameRate) : -1;
    settings.keepKeyFrame = setting.keepKeyFrame;
    return settings;
}

// One begin/end event pair per item, in list order. The unsigned schema ids are narrowed to
// int32_t.
QList<SRecordEventPair> EventPairsOf(const ms::SelectDeviceEventIdList& list)
{
    QList<SRecordEventPair> pairs;
    for (const ms::SelectDeviceEventIdListServerItem& item : list.item) {
        SRecordEventPair pair;
        pair.beginServer = static_cast<int32_t>(item.beginEventSourceId.server);
        pair.beginDevice = static_cast<int32_t>(item.beginEventSourceId.device);
        pair.beginEventId = static_cast<int32_t>(item.beginEventId);
        pair.endServer = static_cast<int32_t>(item.endEventSourceId.server);
        pair.endDevice = static_cast<int32_t>(item.endEventSourceId.device);
        pair.endEventId = static_cast<int32_t>(item.endEventId);
        pairs.append(pair);
    }
    return pairs;
}

// Each period string is parsed by ParseScheduleMinuteRange into a start and a length. The list
// order is kept.
QList<SScheduleTimeRange> RangesOf(const ms::PeriodList& periods)
{
    QList<SScheduleTimeRange> ranges;
    for (const std::string& period : periods.item) {
        const ScheduleMinuteRange range = ParseScheduleMinuteRange(period);
        ranges.append({range.start, range.length});
    }
    return ranges;
}

void ReadMonthDay(const ms::MonthlySchedule& schedule, int month, CSchedule& out)
{
    // Type 1 is a fixed day of the month, and type 2 is the n-th weekday, with finalWeek marking
    // the last week. Any other type sets neither rule nor day. Monthly schedules pass month 0.
    if (schedule.type == 1) {
        out.SetMonthlyRule(ISchedule::RuleDayOfMonth);
        out.SetMonthDay(schedule.dayInMonth, 0, month, false);
    } else if (schedule.type == 2) {
        out.SetMonthlyRule(ISchedule::RuleWeekdayOfWeek);
        out.SetMonthDay(schedule.whichWeek, schedule.dayInWeek, month, schedule.finalWeek);
    }
}

} // namespace

int EntityKindOfSchemaType(long soapType)
{
    // First match wins. A class missing from the table yields kEntityUnknown.
    for (const KindOfType& entry : kEntityKinds) {
        if (entry.soapType == soapType)
            return entry.kind;
    }
    return kEntityUnknown;
}

void ConvertDeviceEntity(const ms::Entity& entity, SDeviceListItem& out)
{
    // The dynamic schema class. Every static_cast below relies on it matching the case label.
    const long type = entity.soap_type();
    if (!IsDeviceClass(type))
        return;
    // Fields common to every device class are filled before the class-specific switch.
    out.kind = EntityKindOfSchemaType(type);
    out.id = entity.id;
    out.name = entity.name;
    out.enable = entity.enable;
    out.info = entity.info;
    out.uiOrder = static_cast<int32_t>(entity.uiOrder);
    switch (type) {
    case SOAP_TYPE_XavoVorunManagementService_VideoDevice: {
        const auto& device = static_cast<const ms::VideoDevice&>(entity);
        ConvertGroupPart(device, out);
        out.selectProtocol = static_cast<int32_t>(device.selectProtocol);
        break;
    }
    case SOAP_TYPE_XavoVorunManagementService_IODevice: {
        const auto& device = static_cast<const ms::IODevice&>(entity);
        ConvertGroupPart(device, out);
        out.ioType = device.type;
        out.ioAddress = static_cast<int32_t>(device.addr);
        break;
    }
    case SOAP_TYPE_XavoVorunManagementService_Camera:
        // Profiles are converted only when the camera has a profile list; otherwise streamProfiles
        // is left as it was.
        if (const ms::OutputProfileList* profiles = static_cast<const ms::Camera&>(entity).outputProfileList)
            ConvertOutputProfiles(*profiles, out);
        break;
    case SOAP_TYPE_XavoVorunManagementService_DigitalInput:
    case SOAP_TYPE_XavoVorunManagementService_OutputRelay:
        // Any non-zero mode counts as true.
        out.ioMode = static_cast<const ms::IOEntity&>(entity).mode != 0;
        break;
    case SOAP_TYPE_XavoVorunManagementService_PTZMotor:
        ConvertPtzCapability(static_cast<const ms::PTZMotor&>(entity), out);
        break;
    case SOAP_TYPE_XavoVorunManagementService_MetadataNode: {
        const auto& node = static_cast<const ms::MetadataNode&>(entity);
        out.pluginId = node.pluginNodeId;
        // Records whether the list exists at all, which an empty list could not tell apart from a
        // missing one.
        out.hasChildList = node.childList != nullptr;
        if (node.childList)
            ConvertChildren(node.childList->item, out);
        break;
    }
    case SOAP_TYPE_XavoVorunManagementService_MetadataSourceDevice: {
        const auto& source = static_cast<const ms::MetadataSourceDevice&>(entity);
        out.pluginId = source.pluginId;
        out.hasChildList = source.childList != nullptr;
        if (source.childList)
            ConvertChildren(source.childList->item, out);
        break;
    }
    case SOAP_TYPE_XavoVorunManagementService_IVSPlugin: {
        const auto& plugin = static_cast<const ms::IVSPlugin&>(entity);
        out.pluginId = plugin.pluginId;
        // The IVS plug-in reports list presence in pluginHasChildList, not in hasChildList.
        out.pluginHasChildList = plugin.childList != nullptr;
        if (plugin.childList)
            ConvertChildren(plugin.childList->item, out);
        break;
    }
    default:
        break;
    }
}

// Kinds 0 to 6 here match the cases of NewLeafIndicator, and 7 is the e-map, so a record survives
// the round trip. An unknown class returns before CopyIndicatorHead, so out is left untouched.
void IndicatorToEMapItem(const ms::Indicator& indicator, SEMapIndicatorItem& out)
{
    switch (indicator.soap_type()) {
    case SOAP_TYPE_XavoVorunManagementService_ServerIndicator:
        out.kind = 0;
        out.targetServerId = static_cast<const ms::ServerIndicator&>(indicator).associateServerId;
        break;
    case SOAP_TYPE_XavoVorunManagementService_VideoDeviceIndicator:
        SetTarget(static_cast<const ms::VideoDeviceIndicator&>(indicator).associateDeviceId, 1, out);
        break;
    case SOAP_TYPE_XavoVorunManagementService_CameraIndicator: {
        const auto& camera = static_cast<const ms::CameraIndicator&>(indicator);
        SetTarget(camera.associateCameraId, 2, out);
        out.profileId = camera.profileId;
        out.showFOV = camera.showFOV;
        out.fovRange = camera.fovRange;
        out.fovStartAngle = camera.fovStartAngle;
        out.fovSweepAngle = camera.fovSweepAngle;
        break;
    }
    case SOAP_TYPE_XavoVorunManagementService_IODeviceIndicator:
        SetTarget(static_cast<const ms::IODeviceIndicator&>(indicator).associateDeviceId, 3, out);
        break;
    case SOAP_TYPE_XavoVorunManagementService_IOIndicator:
        SetTarget(static_cast<const ms::IOIndicator&>(indicator).associateIOId, 4, out);
        break;
    case SOAP_TYPE_XavoVorunManagementService_MetadataSourceIndicator:
        SetTarget(static_cast<const ms::MetadataSourceIndicator&>(indicator).associateSourceId, 5, out);
        break;
    case SOAP_TYPE_XavoVorunManagementService_MetadataNodeIndicator:
        SetTarget(static_cast<const ms::MetadataNodeIndicator&>(indicator).associateNodeId, 6, out);
        break;
    case SOAP_TYPE_XavoVorunManagementService_EMapIndicator: {
        const auto& map = static_cast<const ms::EMapIndicator&>(indicator);
        out.kind = 7;
        out.imageId = map.imageId;
        out.subIconScaleMode = map.subIconScaleMode;
        out.subIconScale = map.subIconScale;
        for (const ms::Indicator* sub : map.subIndicatorList.item) {
            // A sub-indicator of a class the station does not know would
            // come out as an empty server indicator: it is left out.
            if (!sub || sub->soap_type() == SOAP_TYPE_XavoVorunManagementService_Indicator)
                continue;
            SEMapIndicatorItem child;
            // Recursion, so nested e-maps bring their own sub-indicators along.
            IndicatorToEMapItem(*sub, child);
            out.children.push_back(std::move(child));
        }
        break;
    }
    default:
        return;
    }
    // Runs for every known class, after the kind-specific fields.
    CopyIndicatorHead(indicator, out);
}

// Builds the tree top-down with new. The caller owns every node and should free them through
// ReleaseIndicatorTree.
ms::EMapIndicator* EMapItemToIndicator(const SEMapIndicatorItem& item)
{
    if (item.kind != 7)
        return nullptr;
    auto* map = new ms::EMapIndicator;
    CopyIndicatorHead(item, *map);
    map->imageId = item.imageId;
    map->subIconScaleMode = item.subIconScaleMode;
    map->subIconScale = item.subIconScale;
    for (const SEMapIndicatorItem& child : item.children) {
        // Nested e-maps recurse. Leaf kinds go through NewLeafIndicator, which returns null for
        // unknown kinds, and the null check then drops them.
        ms::Indicator* sub = child.kind == 7 ? EMapItemToIndicator(child) : NewLeafIndicator(child);
        if (sub)
            map->subIndicatorList.item.push_back(sub);
    }
    return map;
}

// Nested e-maps recurse, so their own sub-lists are freed before them. Leaves are deleted
// directly.
void ReleaseIndicatorTree(ms::EMapIndicator* root)
{
    if (!root)
        return;
    for (ms::Indicator* sub : root->subIndicatorList.item) {
        if (sub && sub->soap_type() == SOAP_TYPE_XavoVorunManagementService_EMapIndicator)
            ReleaseIndicatorTree(static_cast<ms::EMapIndicator*>(sub));
        else
            delete sub;
    }
    // Emptied before the root is deleted, so the root no longer holds the pointers that were just
    // freed.
    root->subIndicatorList.item.clear();
    delete root;
}

// Walks device → rule → action and appends to out without clearing it, so earlier pairs from other
// servers stay.
void ConvertDeviceEventActions(uint64_t serverId, const ms::EventActionDeviceList& devices,
                               std::vector<CEventActionPairItem>& out)
{
    for (const ms::EventActionDeviceItem& device : devices.item) {
        for (const ms::EventActionItem& rule : device.eventActionItemList.item) {
            const int eventKind = static_cast<int>(rule.eventId);
            // A rule with no actions is still kept as one pair, with action type 0, a null
            // parameter and close values 0.
            if (rule.actionList.item.empty()) {
                out.emplace_back(serverId, device.deviceId, eventKind, 0, nullptr, 0, 0);
                continue;
            }
            for (const ms::ActionParameter* action : rule.actionList.item) {
                // A null action adds no pair.
                if (!action)
                    continue;
                CActionParameter* parameter = nullptr;
                // Only video-popup actions get a parameter object; every other action type passes
                // null.
                if (action->soap_type() == SOAP_TYPE_XavoVorunManagementService_VideoPopupActionParameter) {
                    const auto& popup = static_cast<const ms::VideoPopupActionParameter&>(*action);
                    // Allocated here and not freed here; the pointer goes into the pair built
                    // below.
                    auto* targets = new CVideoPopupActionParameter;
                    // Plain monitor indices, then per-matrix monitor lists, then cameras as
                    // server/device pairs.
                    for (const unsigned int monitor : popup.monitorList.id)
                        targets->AddIndex(monitor);
                    for (const ms::VideoPopupMatrixItem& matrix : popup.matrixMoniterList.item) {
                        SMatrixTargets entry;
                        entry.matrixId = matrix.maitrixId;
                        for (const unsigned int monitor : matrix.monitorList.id)
                            entry.targets.append(monitor);
                        targets->AddIndexList(entry);
                    }
                    for (const ms::DeviceIDItem& camera : popup.cameraList.id)
                        targets->AddDevice({camera.server, camera.device});
                    parameter = targets;
                }
                // Each action pair repeats the rule's close action type and time.
                out.emplace_back(serverId, device.deviceId, eventKind, static_cast<int>(action->typeId), parameter,
                                 rule.closeActionType, static_cast<int>(rule.closeActionTime));
            }
        }
    }
}

// Scalar fields are copied first. The monitor grid then comes only from a successful read of
// parameterXMLString.
void MatrixToMatrixInfo(const ms::Zadaza& matrix, MatrixInfo& out)
{
    out.id = matrix.id;
    out.name = matrix.name;
    out.info = matrix.info;
    out.ip = matrix.ip;
    out.port = static_cast<int32_t>(matrix.port);
    out.monitorNumbers = static_cast<int32_t>(matrix.monitorNumbers);
    out.isShowInfo = matrix.isShowInfo;
    out.infoMask = static_cast<int32_t>(matrix.infoMask);
    // Reset first, so a missing parameter text or a failed read leaves every place at -1.
    std::fill(std::begin(out.rows), std::end(out.rows), -1);
    std::fill(std::begin(out.cols), std::end(out.cols), -1);
    if (!matrix.parameterXMLString)
        return;

    MonitorGrid grid;
    grid.rows.fill(-1);
    grid.cols.fill(-1);
    const bool read = xawrappers::ReadXmlText(matrix.parameterXMLString, [&grid](QXmlStreamReader& reader) {
        // A monitor outside the wall's 64 places leaves its row and column
        // nowhere to go: they are skipped until the next valid monitor.
        int current = 0;
        // Example: monitor 3, row 1, col 2 sets rows[3]=1 and cols[3]=2. A monitor of 70, or a
        // non-number, sets current to -1, so the row and col after it are ignored.
        xawrappers::ReadUntilEnd(reader, {}, [&](QStringView name) {
            const bool isMonitor = name == u"monitor";
            // Element names other than monitor, row and col are ignored.
            if (!isMonitor && name != u"row" && name != u"col")
                return;
            bool ok = false;
            // Surrounding whitespace is trimmed. A value that is not a number leaves ok false.
            const int value = reader.readElementText().trimmed().toInt(&ok);
            if (isMonitor) {
                current = ok && value >= 0 && value < MatrixInfo::kMonitorSlots ? value : -1;
                return;
            }
            if (!ok || current < 0)
                return;
            (name == u"row" ? grid.rows : grid.cols)[static_cast<size_t>(current)] = value;
        });
    });
    // A failed read discards the partly filled grid, and out keeps its -1 values.
    if (!read)
        return;
    out.rows = grid.rows;
    out.cols = grid.cols;
}

// One entry per non-null layout, appended to out without clearing it.
void ConvertViewLayoutList(const std::vector<ms::ViewLayout*>& layouts, std::vector<SViewTypeEntry>& out)
{
    for (const ms::ViewLayout* layout : layouts) {
        if (!layout)
            continue;
        // Held in a unique_ptr while it is filled, then released into the entry, which keeps a raw
        // pointer.
        auto wrapper = std::make_unique<CLayoutWrapper>();
        const QString name = xawrappers::FromUtf8(layout->name);
        wrapper->SetName(name);
        for (const ms::ViewLayoutItem& item : layout->viewLayoutItemList.item)
            wrapper->AddItem(0, item.row, item.col, item.rowSpan, item.colSpan);
        // Sorted once, after all cells are added.
        wrapper->SortItems();
        SViewTypeEntry entry;
        entry.layout = wrapper.release();
        // The key is the layout's own name.
        entry.key = name;
        out.push_back(entry);
    }
}

std::unique_ptr<CPanoramaWrapper> PanoramaToWrapper(const ms::Panorama& panorama)
{
    auto wrapper = std::make_unique<CPanoramaWrapper>();
    wrapper->SetId(panorama.id);
    wrapper->SetName(xawrappers::FromUtf8(panorama.name));
    wrapper->SetEnabled(panorama.enable);
    wrapper->SetDescription(xawrappers::FromUtf8(panorama.info));
    wrapper->SetUiOrder(static_cast<int>(panorama.uiOrder));
    wrapper->SetEyeRotateH(panorama.eyeRotateH);
    wrapper->SetEyeRotateV(panorama.eyeRotateV);
    std::vector<SPanoramaSourceInfo> sources;
    // Null sources are skipped, so the source list can be shorter than the schema list.
    for (const ms::PanoramaSource* source : panorama.panoramaSourceList.item) {
        if (!source)
            continue;
        SPanoramaSourceInfo info;
        info.serverID = source->realSource.id.server;
        info.sourceID = source->realSource.id.device;
        info.profileId = source->realSource.profileId;
        info.isAutoOutputProfile = source->realSource.isAutoOutputProfile;
        // Copies the whole fixed-size source arrays into the info arrays.
        std::copy(std::begin(source->transMatrix), std::end(source->transMatrix), info.transMatrix);
        std::copy(std::begin(source->homoMatrix), std::end(source->homoMatrix), info.homoMatrix);
        info.useParameter = source->useParameter;
        info.rotateX = source->rotateX;
        info.rotateY = source->rotateY;
        info.rotateZ = source->rotateZ;
        info.scale = source->scale;
        info.transX = source->transX;
        info.transY = source->transY;
        info.transZ = source->transZ;
        info.yDisplayRot = source->yDisplayRot;
        sources.push_back(info);
    }
    wrapper->SetSources(sources);
    return wrapper;
}

// One schedule per item of a known class, in input order. Null items and unknown classes add
// nothing, so output positions need not match input positions.
std::vector<CRecordingSchedule> ConvertRecordingScheduleItems(const std::vector<ms::RecordingScheduleItem*>& items)
{
    std::vector<CRecordingSchedule> schedules;
    for (const ms::RecordingScheduleItem* item : items) {
        if (!item)
            continue;
        const uint64_t id = item->genericScheduleId;
        switch (item->soap_type()) {
        case SOAP_TYPE_XavoVorunManagementService_DisableRecordingScheduleItem:
            // A disabled schedule carries only its id and mode, with no settings.
            schedules.emplace_back(id, IRecordingSchedule::ModeDisabled);
            break;
        case SOAP_TYPE_XavoVorunManagementService_AlwaysRecordingScheduleItem: {
            const auto* always = static_cast<const ms::AlwaysRecordingScheduleItem*>(item);
            CRecordingSchedule& schedule = schedules.emplace_back(id, IRecordingSchedule::ModeAlways);
            // false selects the normal settings slot; the boost case below also fills the true
            // slot.
            schedule.SetRecordSettings(false, GeneralSettingsOf(always->setting));
            break;
        }
        case SOAP_TYPE_XavoVorunManagementService_EventRecordingScheduleItem: {
            const auto* event = static_cast<const ms::EventRecordingScheduleItem*>(item);
            CRecordingSchedule& schedule = schedules.emplace_back(id, IRecordingSchedule::ModeEvent);
            SRecordSettings settings = GeneralSettingsOf(event->setting);
            // Event recording adds pre- and post-record times to the general settings.
            settings.preRecordTime = static_cast<int32_t>(event->preRecordTime);
            settings.postRecordTime = static_cast<int32_t>(event->postRecordTime);
            schedule.SetRecordSettings(false, settings);
            schedule.SetItems(EventPairsOf(event->selectDeviceEventIdList));
            break;
        }
        case SOAP_TYPE_XavoVorunManagementService_BoostRecordingScheduleItem: {
            const auto* boost = static_cast<const ms::BoostRecordingScheduleItem*>(item);
            CRecordingSchedule& schedule = schedules.emplace_back(id, IRecordingSchedule::ModeBoost);
            // Boost keeps two setting sets: generalSetting under false, and the boosted setting
            // with its pre/post times under true.
            schedule.SetRecordSettings(false, GeneralSettingsOf(boost->generalSetting));
            SRecordSettings settings = GeneralSettingsOf(boost->setting);
            settings.preRecordTime = static_cast<int32_t>(boost->preRecordTime);
            settings.postRecordTime = static_cast<int32_t>(boost->postRecordTime);
            schedule.SetRecordSettings(true, settings);
            schedule.SetItems(EventPairsOf(boost->selectDeviceEventIdList));
            break;
        }
        default:
            break;
        }
    }
    return schedules;
}

std::unique_ptr<CSchedule> ScheduleToWrapper(const ms::DaylySchedule& schedule)
{
    auto wrapper = std::make_unique<CSchedule>();
    // The one code page of the platform is UTF-8.
    wrapper->SetName(xawrappers::FromUtf8(schedule.name));
    wrapper->SetId(schedule.id);
    switch (schedule.soap_type()) {
    case SOAP_TYPE_XavoVorunManagementService_WeeklySchedule: {
        const auto& weekly = static_cast<const ms::WeeklySchedule&>(schedule);
        wrapper->SetKind(ISchedule::KindWeekly);
        // Six day lists, Monday to Saturday, mapped to KeyMonday plus 0 to 5, so the keys must
        // follow this day order.
        const ms::PeriodList* days[] = {&weekly.mon, &weekly.tue, &weekly.wed,
                                        &weekly.thu, &weekly.fri, &weekly.sat};
        for (int i = 0; i < 6; ++i)
            wrapper->SetTimeRanges(ISchedule::KeyMonday + i, RangesOf(*days[i]));
        break;
    }
    case SOAP_TYPE_XavoVorunManagementService_MonthlySchedule: {
        const auto& monthly = static_cast<const ms::MonthlySchedule&>(schedule);
        wrapper->SetKind(ISchedule::KindMonthly);
        // Monthly rules pass month 0.
        ReadMonthDay(monthly, 0, *wrapper);
        wrapper->SetTimeRanges(ISchedule::KeyNext, RangesOf(monthly.next));
        break;
    }
    case SOAP_TYPE_XavoVorunManagementService_YearlySchedule: {
        const auto& yearly = static_cast<const ms::YearlySchedule&>(schedule);
        wrapper->SetKind(ISchedule::KindYearly);
        // Type 1 takes whichMonth1 and every other type takes whichMonth2. A type other than 1 or
        // 2 still sets no rule in ReadMonthDay.
        ReadMonthDay(yearly, yearly.type == 1 ? yearly.whichMonth1 : yearly.whichMonth2, *wrapper);
        wrapper->SetTimeRanges(ISchedule::KeyNext, RangesOf(yearly.next));
        break;
    }
    case SOAP_TYPE_XavoVorunManagementService_SpecificDaysSchedule: {
        const auto& specific = static_cast<const ms::SpecificDaysSchedule&>(schedule);
        wrapper->SetKind(ISchedule::KindSpecificDay);
        QList<QDate> dates;
        // Each tick value goes through Time64ToQDateTime, and only the date part is kept.
        for (const LONG64 ticks : specific.dateList.item)
            dates.append(Time64ToQDateTime(ticks).date());
        wrapper->SetSpecificDays(dates);
        wrapper->SetTimeRanges(ISchedule::KeyNext, RangesOf(specific.next));
        break;
    }
    default:
        // The base DaylySchedule and any unlisted class become daily.
        wrapper->SetKind(ISchedule::KindDaily);
        break;
    }
    // Every kind gets its KeyDays ranges from the base day list, set after the kind-specific
    // ranges.
    wrapper->SetTimeRanges(ISchedule::KeyDays, RangesOf(schedule.day));
    return wrapper;
}

void DropVanishedServers(IDeviceManagerOperations& deviceManager, const std::vector<quint64>& candidateIds,
                         const std::vector<SServerListItem>& servers)
{
    // A copy, so the caller's candidate list is not changed by the fallback below.
    std::vector<quint64> candidates = candidateIds;
    if (candidates.empty()) {
        for (IServerAgent* agent : deviceManager.GetAllServerAgents()) {
            // Null agents and agents with device id 0 are not candidates.
            if (agent && agent->GetDeviceId() != 0)
                candidates.push_back(agent->GetDeviceId());
        }
    }
    // The device manager compares the candidates against the new server list and does the removal.
    deviceManager.RemoveVanishedServers(candidates, servers);
}

} // namespace xaagent
