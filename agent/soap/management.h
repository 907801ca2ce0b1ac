// The management service: its schema and operations. The build fills in the
// "np" namespace URI from the XA_SOAP_NAMESPACE setting.

//gsoap np service name: XavoVorunManagementService
//gsoap np service namespace: @XA_SOAP_NAMESPACE@
//gsoap np schema namespace: @XA_SOAP_NAMESPACE@
//gsoap np service style: document
//gsoap np service encoding: literal

#import "common.h"
#import "idname.h"

// Configuration items: the ordered-list entries the servers list and reorder.
// Readers pick the derived class by xsi:type.
class SysConfigBasicSimpleItem
{
public:
    // id is the 64-bit key of the record; order is its place in the list. The reorder operations
    // send just these two members, in this base form.
    ULONG64 id;
    unsigned int order;
};

// Sent by the operations that set the order of a kind of record.
class SysConfigBasicSimpleItemList
{
public:
    // The entries are pointers, so a reader can build a derived class behind each base pointer
    // when the entry's xsi:type names one. An entry with no xsi:type comes back as a plain
    // SysConfigBasicSimpleItem with only id and order.
    std::vector<SysConfigBasicSimpleItem*> item;
};

// gSOAP writes base members first, so on the wire this item's elements run id, order, name, info,
// accessType, defaultDataType.
class SysConfigReadBasicSimpleItem : public SysConfigBasicSimpleItem
{
public:
    std::string name;
    std::string info;
    unsigned int accessType;
    // unsigned char maps to xsd:unsignedByte, so defaultDataType holds 0 to 255.
    unsigned char defaultDataType;
};

// The entries are typed as the read class. A plain SysConfigBasicSimpleItem or a
// SysConfigReadSwitchableSimpleItem can't stand in for one, since neither derives from it.
class SysConfigReadBasicSimpleItemList
{
public:
    std::vector<SysConfigReadBasicSimpleItem*> item;
};

// This is a sibling of the read class, not a subclass: it repeats name, info, accessType and
// defaultDataType itself and puts enable ahead of them. Its wire order is id, order, enable, name,
// info, accessType, defaultDataType.
class SysConfigReadSwitchableSimpleItem : public SysConfigBasicSimpleItem
{
public:
    bool enable;
    std::string name;
    std::string info;
    unsigned int accessType;
    unsigned char defaultDataType;
};

class SysConfigReadSwitchableSimpleItemList
{
public:
    // The entries are pointers to the switchable read class, so only that class fits here; no
    // class in this file derives from it.
    std::vector<SysConfigReadSwitchableSimpleItem*> item;
};

// Root of the named configuration records; every derived record writes these
// four members first.
class SysConfigBasicDetailItem
{
public:
    // On the wire info comes before name here, the reverse of Entity, where name precedes info. A
    // reader that mixes up the two roots will expect the wrong order.
    ULONG64 id;
    std::string info;
    std::string name;
    unsigned char defaultDataType;
};

// Adds only enable, written after the four base members; UserGroup and User build on this class.
class SysConfigSwitchableDetailItem : public SysConfigBasicDetailItem
{
public:
    bool enable;
};

// The rest of the schema. Member order is the order the servers write and
// the readers try; the names keep the servers' spelling ("DaylySchedule",
// "venderName", "maitrixId"); an underscore is a hyphen on the wire. A member
// the servers may leave out is optional ("0"), a pointer or a list; the rest
// are required and held by value. Classes may be read in place of their
// bases by xsi:type; a class held by value is always its declared class.
// Writers take objects as the agents filled them: a null optional member or
// list entry writes nothing, an empty list its container element alone.
// Literal XML members (_XML) go out byte for byte between their tags, never
// escaped, so only well-formed fragments the agents hold belong in them; a
// null one is an empty element.

// Trees: these are reached through pointers before they are declared.
class ViewFolder;
// ViewProfileFolderList holds pointers to ViewProfileFolder, and ViewProfileFolder holds that list
// by value. The list is defined first, so it can only name the class through this declaration.
class ViewProfileFolder;
// DeviceTypeListItem refers to DeviceTypeList by pointer, while DeviceTypeList holds the items by
// value. The item struct comes first, and this declaration lets it point at the list.
class DeviceTypeList;
// MetadataNode, MetadataSourceDevice and MetadataNodeTreeItem appear before MetadataNodeList is
// defined; the first two refer to it only through pointers.
struct MetadataNodeList;

// ---- Entities: servers, devices and everything else in the device tree, their
// network interfaces, stream sources and digital PTZ.

class Entity
{
public:
    // A top-level entity writes no parentId, and a reader that finds none leaves the pointer null.
    // Code that reads parentId has to test it for null first.
    ULONG64* parentId 0;
    ULONG64 id;
    std::string name;
    bool enable;
    std::string info;
    // Every class derived from Entity writes these six members, parentId through uiOrder, before
    // any of its own.
    unsigned int uiOrder;
};

struct EntityList
{
    // The entries are Entity pointers, so one list can mix cameras, inputs, relays, PTZ motors and
    // other Entity subclasses, each picked by its xsi:type. An entry with no xsi:type reads as a
    // plain Entity.
    std::vector<Entity*> item;
};

struct InterfaceItem
{
    // Each single underscore becomes a hyphen, so this member travels as ip-LAN. port_LAN,
    // ip_Talk, port_Talk, ip_WAN and port_WAN are written the same way.
    std::string ip_LAN;
    unsigned int port_LAN;
    std::string ip_Talk;
    unsigned int port_Talk;
    std::string ip_WAN;
    unsigned int port_WAN;
    std::string mac;
};

struct InterfaceList
{
    // The entries are held by value, so every interface item carries all seven members. A device
    // with several interfaces writes one item element per entry.
    std::vector<struct InterfaceItem> item;
};

class IPEntity : public Entity
{
public:
    // The list is required and held by value, so every IPEntity, and every class below it, writes
    // interfaceList right after the six Entity members.
    struct InterfaceList interfaceList;
};

struct IPEntityList
{
    std::vector<IPEntity*> item;
};

// After the IPEntity members this class writes brand, model, loginName, password, childList,
// feasibleBrand, feasibleModel. The feasible pair therefore follows the child list, not the other
// device strings.
class GroupIPEntity : public IPEntity
{
public:
    std::string brand;
    std::string model;
    std::string loginName;
    std::string password;
    // The children are Entity pointers, so a child that is itself a GroupIPEntity can carry its
    // own childList. That makes the device tree recursive, to any depth the sender builds.
    struct EntityList childList;
    std::string feasibleBrand;
    std::string feasibleModel;
};

struct GroupIPEntityList
{
    std::vector<GroupIPEntity*> item;
};

class ServerEntity : public IPEntity
{
public:
    // The time zone is required and held by value, so every ServerEntity writes a timeZone
    // element.
    struct TimeZone timeZone;
    // This is 64-bit, where most counters here are unsigned int; it can exceed the 4294967295
    // limit of those 32-bit fields.
    ULONG64 totalVolumeSize;
    unsigned int serveMode;
    std::string serverVersion;
    bool hasRedundantPower;
    unsigned int configCompatibility;
    unsigned int osPlatform;
    unsigned int hwPlatform;
    // This member travels as hwPlatform-addtion-info-1. It is the last ServerEntity member, so the
    // fields of each derived server follow it.
    unsigned int hwPlatform_addtion_info_1;
};

struct ServerEntityList
{
    std::vector<ServerEntity*> item;
};

// Derives from Entity, not IPEntity, so it carries no interfaceList. serveMode, written after the
// six Entity members, is its only addition.
class ServerEntityBasicConfigItem : public Entity
{
public:
    // This has the same name and type as ServerEntity::serveMode, but the two classes share only
    // Entity. Setting one does not set the other.
    unsigned int serveMode;
};

struct ServerEntityBasicConfigList
{
    std::vector<ServerEntityBasicConfigItem*> item;
};

class StreamSrc
{
public:
    // The device id is required and held by value, so every stream source names its device.
    struct DeviceIDItem id;
    // profileId is a signed int, so negative values travel as they are.
    int profileId;
    bool isAutoOutputProfile;
};

class TransformedStreamSrc : public StreamSrc
{
public:
    // The array lengths are fixed by the declaration, so every TransformedStreamSrc carries
    // exactly 16 and 9 floats after the StreamSrc members.
    float transMatrix[16];
    float homoMatrix[9];
};

class CarouselStreamSrc : public StreamSrc
{
public:
    // This duration is per source. CarouselViewItem keeps its own displayDuration, and setting one
    // does not change the other.
    int displayDuration;
};

class PTZ
{
public:
    // All three doubles are required, so a digitalPTZ element always carries p, t and z.
    double p;
    double t;
    double z;
};

// ---- View items, views, layouts, carousels of views, folders and profiles.

class ViewItem
{
public:
    // The five grid ints are required and come before the optional flags. ViewLayoutItem repeats
    // them as a separate class, so neither can be read in place of the other.
    int row;
    int col;
    int rowSpan;
    int colSpan;
    int orderNumber;
    // This flag and the three after it are optional with no default. gSOAP's default
    // initialisation makes each one false when its element is absent.
    bool isNotVisible 0;
    bool isVideoPopupable 0;
    bool isVideoPopuping 0;
    bool isVideoPopupToSingle 0;
    // Literal XML: a well-formed fragment, sent as it is.
    _XML customParameterXMLString 0;
};

class ViewLayoutItem
{
public:
    int row;
    int col;
    int rowSpan;
    int colSpan;
    int orderNumber;
};

class SingleStreamViewItem : public ViewItem
{
public:
    // digitalPTZ and src are held by value, so both are always written. src is always a plain
    // StreamSrc; a transformed or carousel source can't be placed here.
    PTZ digitalPTZ;
    StreamSrc src;
    bool fixedRatio;
    unsigned int viewType;
    unsigned int cameraPosition;
    // Optional with a default of 1: a reader that finds no currentQuadCellIndex sets it to 1, not
    // 0.
    unsigned int currentQuadCellIndex 0 = 1;
    // Each of the three position arrays has a fixed length of four and always goes out with four
    // floats.
    float positionPanView[4];
    float positionTiltView[4];
    float positionZoomView[4];
};

struct DisplayOptionSrcItem
{
    struct DeviceIDItem id;
    // option is a list of strings paired with one device id, and both are required.
    struct stringList option;
};

struct DisplayOptionSrcList
{
    std::vector<struct DisplayOptionSrcItem> item;
};

// MetadataNodeViewItem extends SingleStreamViewItem, so its element carries every ViewItem and
// single-stream member before nodeId and displayOptionSrcList.
class MetadataNodeViewItem : public SingleStreamViewItem
{
public:
    struct DeviceIDItem nodeId;
    struct DisplayOptionSrcList displayOptionSrcList;
};

struct CarouselStreamSrcList
{
    // The entries are held by value. Copying a subclass object into this vector keeps only the
    // CarouselStreamSrc part, by ordinary C++ slicing.
    std::vector<CarouselStreamSrc> item;
};

// Points at a carousel through carouselId rather than holding its sources, and carries its own
// digitalPTZ, displayDuration and fixedRatio.
class CarouselViewItem : public ViewItem
{
public:
    PTZ digitalPTZ;
    int displayDuration;
    ULONG64 carouselId;
    bool fixedRatio;
};

struct TransformedStreamSrcList
{
    // The entries are held by value, so each one carries the StreamSrc members followed by both
    // fixed matrices.
    std::vector<TransformedStreamSrc> item;
};

class PanoViewItem : public ViewItem
{
public:
    PTZ digitalPTZ;
    double dEyeRotateH;
    double dEyeRotateV;
    // panoramaId is 64-bit, the same width as Entity::id, from which Panorama derives.
    ULONG64 panoramaId;
};

class EMapViewItem : public ViewItem
{
public:
    double zoomRatio;
    double centerX;
    double centerY;
    // eMapIndicatorId is 64-bit, the same width as Entity::id, from which EMapIndicator derives.
    ULONG64 eMapIndicatorId;
};

class IOViewItem : public ViewItem
{
public:
    struct DeviceIDItem ioDeviceId;
};

class CustomViewItem : public ViewItem
{
public:
    // itemType is an unrestricted string; the schema gives no list of allowed values.
    std::string itemType;
    // Literal XML: a well-formed fragment, sent as it is.
    _XML parameterXMLString 0;
};

struct ViewItemList
{
    // The entries are ViewItem pointers, so each one resolves by xsi:type to the single-stream,
    // metadata-node, carousel, panorama, e-map, IO or custom view item. An untyped entry keeps
    // only the grid and flags.
    std::vector<ViewItem*> item;
};

class View
{
public:
    // index is 32-bit and viewId is 64-bit. MatrixItem::viewId and ViewCarousel's
    // referenceViewIDList use the 64-bit width.
    unsigned int index;
    ULONG64 viewId;
    std::string name;
    bool selected;
    // The item list is required, so a View always writes viewItemList after selected, even when it
    // has no items.
    struct ViewItemList viewItemList;
};

struct ViewList
{
    std::vector<View*> item;
};

struct ViewLayoutItemList
{
    std::vector<ViewLayoutItem> item;
};

class ViewLayout
{
public:
    // This layout id is unsigned int, narrower than the 64-bit ids of views and entities.
    unsigned int id;
    std::string name;
    std::string info;
    unsigned int uiOrder;
    struct ViewLayoutItemList viewLayoutItemList;
};

struct ViewLayoutList
{
    std::vector<ViewLayout*> item;
};

class ViewCarousel
{
public:
    unsigned int index;
    ULONG64 viewCarouselId;
    std::string name;
    int displayDuration;
    struct BITS64_IDList referenceViewIDList;
};

// Adds three bytes after the layout's viewLayoutItemList. unsigned char maps to xsd:unsignedByte,
// so each holds 0 to 255.
class EditLayoutItem : public ViewLayout
{
public:
    unsigned char monitorRatio;
    unsigned char initialColumns;
    unsigned char initialRows;
};

struct EditLayoutList
{
    std::vector<EditLayoutItem*> item;
};

struct ViewCarouselList
{
    std::vector<ViewCarousel*> item;
};

struct ViewFolderList
{
    // The entries point to the forward-declared ViewFolder, so folders nest to any depth, and a
    // reader builds one ViewFolder per nested folder element.
    std::vector<ViewFolder*> item;
};

// Sub-folders are written before the folder's views and view carousels; all three lists are
// required.
class ViewFolder
{
public:
    unsigned int index;
    std::string name;
    bool expanded;
    struct ViewFolderList viewFolderList;
    struct ViewList viewList;
    struct ViewCarouselList viewCarouselList;
};

struct MatrixItem
{
    ULONG64 matrixId;
    unsigned int monitorIndex;
    ULONG64 viewId;
};

struct MatrixItemList
{
    // MatrixItem has no subclass in this file, so the pointers here only let an entry be null. A
    // null entry writes nothing.
    std::vector<struct MatrixItem*> item;
};

class ViewProfile
{
public:
    unsigned int index;
    ULONG64 viewProfileId;
    std::string name;
    bool selected;
    struct MatrixItemList matrixItemList;
};

struct ViewProfileList
{
    std::vector<ViewProfile*> item;
};

struct ViewProfileFolderList
{
    // As with view folders, the pointers let profile folders nest to any depth.
    std::vector<ViewProfileFolder*> item;
};

class ViewProfileFolder
{
public:
    unsigned int index;
    std::string name;
    bool expanded;
    struct ViewProfileFolderList viewProfileFolderList;
    // Sub-folders are written before the profiles themselves.
    struct ViewProfileList viewProfileList;
};

// ---- Time lists, the failover log, migration and the parameters of event
// actions.

struct TimeListItem
{
    unsigned int type;
    ULONG64 time;
};

struct TimeList
{
    std::vector<struct TimeListItem> item;
};

struct ConfigSyncTimeItem
{
    // Both are optional attributes. They go on the ConfigSyncTimeItem start tag, whatever their
    // place among the members, and an absent one reads as 0.
    @unsigned int serverType 0;
    @ULONG64 serverId 0;
    struct TimeList timeList;
};

struct ConfigSyncTimeList
{
    std::vector<struct ConfigSyncTimeItem> item;
};

struct FailoverLogPeriodItem
{
    ULONG64 failoverServerId;
    // The start and end times are signed LONG64, unlike the unsigned ULONG64 time in TimeListItem,
    // so negative values pass through.
    LONG64 startTime;
    LONG64 endTime;
};

struct FailoverLog
{
    std::vector<struct FailoverLogPeriodItem> item;
};

struct FailoverLogItem
{
    ULONG64 serverId;
    struct FailoverLog log;
};

struct FailoverLogList
{
    std::vector<struct FailoverLogItem> item;
};

struct MigrateItem
{
    // Both server ids are required and held by value, so every migrate item names a source and a
    // target.
    struct ServerIDItem source;
    struct ServerIDItem target;
};

struct MigrateItemList
{
    std::vector<struct MigrateItem> item;
};

class ActionParameter
{
public:
    // typeId is an optional attribute inherited by every parameter class, so it sits on each
    // derived element's start tag. The reader still picks the class from xsi:type, not from
    // typeId.
    @unsigned int typeId 0;
};

// With no members of its own, this class carries only the typeId attribute, and its element body
// is empty.
class PlayAlertSoundParameter : public ActionParameter
{
public:
};

class OnScreenDisplayActionParameter : public ActionParameter
{
public:
    std::string message;
};

class EmailActionParameter : public ActionParameter
{
public:
    // The e-mail ids are 32-bit, matching the unsigned int Id attribute of AddressBookItem.
    struct BITS32_IDList emailIdList;
};

class TriggerOutputActionParameter : public ActionParameter
{
public:
    struct DeviceIDList outputList;
};

// Two required device ids and three required unsigned ints, so every preset item is written whole.
struct PresetToGoActionItem
{
    struct DeviceIDItem id;
    struct DeviceIDItem associateCameraId;
    unsigned int startPresetId;
    unsigned int endPresetId;
    unsigned int retriggerMotionInterval;
};

struct PresetToGoActionItemList
{
    std::vector<struct PresetToGoActionItem> item;
};

class PresetToGoActionParameter : public ActionParameter
{
public:
    struct PresetToGoActionItemList parameterList;
};

struct VideoPopupMatrixItem
{
    // maitrixId is 64-bit, the same width as MatrixItem::matrixId.
    ULONG64 maitrixId;
    struct BITS32_IDList monitorList;
};

struct VideoPopupMatrixList
{
    std::vector<struct VideoPopupMatrixItem> item;
};

class VideoPopupActionParameter : public ActionParameter
{
public:
    struct BITS32_IDList monitorList;
    // The three lists are written in this order, monitorList, matrixMoniterList, cameraList, and
    // each is required.
    struct VideoPopupMatrixList matrixMoniterList;
    struct DeviceIDList cameraList;
};

struct StartPatrolActionItem
{
    struct DeviceIDItem id;
    struct DeviceIDItem associateCameraId;
    unsigned int startPatrolId;
    unsigned int patrolTime;
    unsigned int endPresetId;
    unsigned int estimatedElapsedTimeforPreset;
};

struct StartPatrolActionItemList
{
    std::vector<struct StartPatrolActionItem> item;
};

class StartPatrolActionParameter : public ActionParameter
{
public:
    struct StartPatrolActionItemList parameterList;
};

struct ReportSourceItem
{
    ULONG64 serverId;
    // The device ids are 64-bit and grouped under one serverId per entry.
    struct BITS64_IDList deviceIdList;
};

struct ReportSourceList
{
    std::vector<struct ReportSourceItem> item;
};

// SystemReportActionParameter, near the end of this file, has the same five members in the same
// order. The two are unrelated classes, and only xsi:type tells them apart on the wire.
class MetadataReportActionParameter : public ActionParameter
{
public:
    struct ReportSourceList reportSourceList;
    unsigned int reportTimeFrom;
    unsigned int reportTimeTo;
    std::string description;
    struct BITS32_IDList emailIdList;
};

struct ActionItemList
{
    // The entries are ActionParameter pointers, so one list can hold several parameter classes,
    // each chosen by its xsi:type.
    std::vector<ActionParameter*> item;
};

// ---- Schedules, recording schedules, event rules, custom and edge events.

struct PeriodList
{
    // The periods are plain strings; the schema puts no format on them.
    std::vector<std::string> item;
};

// Root of the schedule classes, and itself a SysConfigBasicDetailItem. Every schedule therefore
// starts with id, info, name and defaultDataType, then day.
class DaylySchedule : public SysConfigBasicDetailItem
{
public:
    struct PeriodList day;
};

class WeeklySchedule : public DaylySchedule
{
public:
    // The six weekday lists follow the inherited day list, so a weekly schedule carries seven
    // period lists in all.
    struct PeriodList mon;
    struct PeriodList tue;
    struct PeriodList wed;
    struct PeriodList thu;
    struct PeriodList fri;
    struct PeriodList sat;
};

class MonthlySchedule : public DaylySchedule
{
public:
    // The four byte fields are xsd:unsignedByte, 0 to 255; finalWeek and the next list follow
    // them.
    unsigned char type;
    unsigned char dayInMonth;
    unsigned char whichWeek;
    unsigned char dayInWeek;
    bool finalWeek;
    struct PeriodList next;
};

// Extends MonthlySchedule, so it writes day, the monthly bytes, finalWeek and next before
// whichMonth1 and whichMonth2.
class YearlySchedule : public MonthlySchedule
{
public:
    unsigned char whichMonth1;
    unsigned char whichMonth2;
};

struct DateList
{
    // The dates are signed LONG64 values, one item element each.
    std::vector<LONG64> item;
};

class SpecificDaysSchedule : public DaylySchedule
{
public:
    struct DateList dateList;
    // This next belongs to SpecificDaysSchedule and is unrelated to MonthlySchedule::next; it
    // follows dateList.
    struct PeriodList next;
};

struct ScheduleList
{
    // The entries are DaylySchedule pointers, so each resolves by xsi:type to the daily, weekly,
    // monthly, yearly or specific-days class.
    std::vector<DaylySchedule*> item;
};

struct AttributedScheduleItem
{
    // Both are optional attributes on the item's start tag, and an absent one reads as 0.
    @ULONG64 scheduleId 0;
    @unsigned int attribute 0;
};

struct AttributedScheduleList
{
    std::vector<struct AttributedScheduleItem> item;
};

struct GeneralRecordingParameter
{
    bool recordAudio;
    bool adjustMJPEGFrameRate;
    unsigned int MJPEGFrameRate;
    bool keepKeyFrame;
    // All five recording settings are required, so a parameter block always carries every one of
    // them.
    unsigned int recordingStreamIndex;
};

struct SelectDeviceEventIdListServerItem
{
    unsigned int beginEventId;
    struct DeviceIDItem_NotAttribute beginEventSourceId;
    unsigned int endEventId;
    struct DeviceIDItem_NotAttribute endEventSourceId;
};

struct SelectDeviceEventIdList
{
    std::vector<struct SelectDeviceEventIdListServerItem> item;
};

class RecordingScheduleItem
{
public:
    // genericScheduleId is written first by every recording schedule class. Always, Event and
    // Boost form one chain, each writing its parent's members first; Disable branches off on its
    // own.
    ULONG64 genericScheduleId;
};

class DisableRecordingScheduleItem : public RecordingScheduleItem
{
public:
    unsigned int recordingStreamIndex;
};

class AlwaysRecordingScheduleItem : public RecordingScheduleItem
{
public:
    struct GeneralRecordingParameter setting;
};

class EventRecordingScheduleItem : public AlwaysRecordingScheduleItem
{
public:
    // Extends AlwaysRecordingScheduleItem, so the setting block comes before the pre- and
    // post-record times.
    unsigned int preRecordTime;
    unsigned int postRecordTime;
    struct SelectDeviceEventIdList selectDeviceEventIdList;
};

class BoostRecordingScheduleItem : public EventRecordingScheduleItem
{
public:
    // A boost item carries two parameter blocks: the inherited setting and this generalSetting,
    // which is written last.
    struct GeneralRecordingParameter generalSetting;
};

struct RecordingScheduleList
{
    std::vector<RecordingScheduleItem*> item;
};

struct EventCouplesItem
{
    unsigned int id_event1;
    unsigned int id_event2;
};

struct EventCouplesList
{
    std::vector<struct EventCouplesItem> item;
};

struct EventActionItem
{
    std::string name;
    unsigned int eventId;
    struct AttributedScheduleList schedules;
    // The actions are ActionParameter pointers, so each entry's xsi:type decides its parameter
    // class.
    struct ActionItemList actionList;
    // closeActionType is a byte, 0 to 255, followed by a required closeActionTime.
    unsigned char closeActionType;
    unsigned int closeActionTime;
};

struct EventActionItemList
{
    std::vector<struct EventActionItem> item;
};

struct EventActionDeviceItem
{
    ULONG64 deviceId;
    struct EventActionItemList eventActionItemList;
};

struct EventActionDeviceList
{
    std::vector<struct EventActionDeviceItem> item;
};

struct EventActionPairItem
{
    unsigned int actionTypeId;
    ULONG64 sourceDeviceId;
    unsigned int eventId;
    unsigned char closeActionType;
    unsigned int closeActionTime;
    // A null actionParameter writes no element. When one is present, xsi:type picks its parameter
    // class.
    ActionParameter* actionParameter 0;
};

struct EventActionPairList
{
    std::vector<struct EventActionPairItem> item;
};

struct SupportEventActionItem
{
    // The event id is an optional attribute, so it sits on the item's start tag before
    // definedName.
    @unsigned int eventId 0;
    std::string definedName;
    bool isRecordingOnEventable;
    struct BITS32_IDList actionIdList;
};

struct SupportEventActionList
{
    std::vector<struct SupportEventActionItem> item;
};

struct ServerSupportEventActionItem
{
    struct ServerIDItem serverId;
    struct SupportEventActionList eventActionList;
};

struct ServerSupportEventActionList
{
    std::vector<struct ServerSupportEventActionItem> item;
};

struct DeviceTypeListItem
{
    // type is an optional attribute on each item's start tag.
    @unsigned int type 0;
    struct SupportEventActionList eventActionList;
    // A null pointer ends the recursion: an item with no children writes no childList, and a
    // reader leaves the pointer null.
    DeviceTypeList* childList 0;
};

class DeviceTypeList
{
public:
    std::vector<struct DeviceTypeListItem> item;
};

struct ServerSupportEventActionItemByDeviceType
{
    struct ServerIDItem serverId;
    struct SupportEventActionList eventActionList;
    // The list is required and held by value, so a by-type entry always writes deviceTypeList,
    // even when it has no items.
    DeviceTypeList deviceTypeList;
};

struct ServerSupportEventActionListByDeviceType
{
    std::vector<struct ServerSupportEventActionItemByDeviceType> item;
};

struct CompareItem
{
    // value is a signed 64-bit number, paired with an unsigned compare code.
    LONG64 value;
    unsigned int compare;
};

struct CompareList
{
    std::vector<struct CompareItem> item;
};

struct CustomEventTriggerCondition
{
    // All thirteen members are required and held by value, so every condition writes all of them,
    // whatever type holds.
    unsigned int type;
    std::string keyword;
    bool matchCase;
    bool matchWholeWord;
    unsigned int textAdvance;
    std::string prefix;
    struct CompareList compareList;
    std::string postfix;
    unsigned int numberAdvance;
    ULONG64 count;
    unsigned int countPeriodType;
    ULONG64 transactionAmount;
    ULONG64 countPeriod;
};

class CustomEventItem
{
public:
    unsigned int eventId;
    std::string name;
};

struct CustomEventList
{
    // The entries are held by value. A ConfigCustomEventItem copied in keeps only eventId and
    // name, by ordinary C++ slicing.
    std::vector<CustomEventItem> item;
};

struct DeviceCustomEventItem
{
    ULONG64 deviceId;
    struct CustomEventList customEventList;
};

struct DeviceCustomEventList
{
    std::vector<struct DeviceCustomEventItem> item;
};

// Adds info and the trigger condition after the inherited eventId and name.
class ConfigCustomEventItem : public CustomEventItem
{
public:
    std::string info;
    struct CustomEventTriggerCondition triggerCondition;
};

struct ConfigCustomEventList
{
    std::vector<ConfigCustomEventItem> item;
};

struct DeviceConfigCustomEventItem
{
    ULONG64 deviceId;
    struct ConfigCustomEventList configCustomEventList;
};

struct DeviceConfigCustomEventList
{
    std::vector<struct DeviceConfigCustomEventItem> item;
};

class EdgeEventItem
{
public:
    unsigned int eventId;
    std::string name;
    bool active;
};

struct EdgeEventList
{
    std::vector<EdgeEventItem> item;
};

struct DeviceEdgeEventItem
{
    ULONG64 deviceId;
    struct EdgeEventList edgeEventList;
};

struct DeviceEdgeEventList
{
    std::vector<struct DeviceEdgeEventItem> item;
};

// ---- Matrices, user groups, users, access-right bit streams and roles.

class Zadaza : public SysConfigBasicDetailItem
{
public:
    // These follow the four members of SysConfigBasicDetailItem; the literal parameterXMLString
    // comes last.
    std::string ip;
    unsigned int port;
    unsigned int monitorNumbers;
    bool isShowInfo;
    unsigned int infoMask;
    // Literal XML: a well-formed fragment, sent as it is.
    _XML parameterXMLString 0;
};

class MatrixList
{
public:
    // The entries are Zadaza pointers; no class in this file derives from Zadaza.
    std::vector<Zadaza*> item;
};

class UserGroup : public SysConfigSwitchableDetailItem
{
public:
    bool isLogOnSchedule;
    // The schedule list is required, so it is written whatever isLogOnSchedule holds.
    struct AttributedScheduleList logonSchedules;
    ULONG64 roleId;
};

class UserGroupList
{
public:
    std::vector<UserGroup*> item;
};

struct GroupMappingListItem
{
    ULONG64 groupId;
    struct BITS64_IDList userIdList;
};

struct UserGroupMappingList
{
    // The pointers let an entry be null, and a null entry writes nothing; GroupMappingListItem has
    // no subclass in this file.
    std::vector<struct GroupMappingListItem*> item;
};

class User : public SysConfigSwitchableDetailItem
{
public:
    std::string password;
    // These members follow enable, which is written after the four base members. The logon
    // schedule list is written whatever isLogOnSchedule holds.
    bool isSameAsUserGroup;
    ULONG64 whichUserGroup;
    bool isLogOnSchedule;
    struct AttributedScheduleList logonSchedules;
    ULONG64 roleId;
    bool isExpireInFewDays;
    bool isDualPassword;
    // secondPassword is required, so it is written whatever isDualPassword holds.
    std::string secondPassword;
};

class UserList
{
public:
    std::vector<User*> item;
};

struct PasswordModifyItem
{
    ULONG64 userId;
    std::string oldPassword;
    std::string newPassword;
};

struct PasswordModifyList
{
    std::vector<struct PasswordModifyItem> item;
};

struct BitCodes
{
    // The vector is named bit, so each entry is a bit element rather than an item element.
    std::vector<unsigned int> bit;
};

struct Table
{
    // unsigned short maps to xsd:unsignedShort, 0 to 65535.
    unsigned short type;
    struct BitCodes bitCodes;
    std::string defaultBits;
};

struct ItemForDefaultBitStream
{
    // Both are optional attributes, named Type and bits exactly as written here.
    @unsigned short Type 0;
    @std::string bits 0;
};

struct ItemForBitStream
{
    @ULONG64 Id 0;
    @std::string bits 0;
};

struct DeviceListForBitStream
{
    std::vector<struct ItemForBitStream*> item;
};

struct ServerItemForBitStream
{
    @unsigned short Type 0;
    @ULONG64 Id 0;
    @std::string bits 0;
    // A null deviceList writes nothing, so a server entry may carry only its three attributes.
    struct DeviceListForBitStream* deviceList 0;
};

struct ServerListForBitStream
{
    std::vector<struct ServerItemForBitStream*> item;
};

struct DefaultDeviceAccessBitStreamList
{
    std::vector<struct ItemForDefaultBitStream*> item;
};

class Role : public SysConfigBasicDetailItem
{
public:
    bool isAutoConnectMatrixServer;
    ULONG64 defaultViewProfileId;
    unsigned int priorityPTZ;
    unsigned int priorityTalk;
    unsigned int priorityView;
    unsigned int priorityMatrix;
    bool applyPlaybackTimeLimit;
    ULONG64 playbackTimeLimit;
    // This member is required and written before the per-device lists; serverList, last, is
    // optional.
    std::string generalItemAccessBitStream;
    struct DefaultDeviceAccessBitStreamList defaultDeviceAccessBitStreamList;
    // A null serverList writes no element, while defaultDeviceAccessBitStreamList above is always
    // written.
    struct ServerListForBitStream* serverList 0;
};

class RoleList
{
public:
    std::vector<Role*> item;
};

struct ClientDefinedDataItem
{
    std::string name;
    // Literal XML: a well-formed fragment, sent as it is.
    _XML stringXMLData 0;
};

struct ClientDefinedDataList
{
    std::vector<struct ClientDefinedDataItem> item;
};

// ---- Address books, management servers, mail, client status and failover
// groups.

struct ServerAddressBookItem
{
    std::string oemString;
    // Optional with a default of true: a reader that finds no enable sets it to true, not false.
    bool enable 0 = true;
    std::string wanAddress;
    unsigned int wanPort;
    std::string lanAddress;
    unsigned int lanPort;
    std::string account;
    std::string password;
    std::string secondPassword;
    std::string name;
};

struct ServerAddressBook
{
    std::vector<struct ServerAddressBookItem> item;
};

class UserServerAddressBookItem
{
public:
    ULONG64 id;
    // A null pointer writes no address book, so a user entry can carry just its id.
    struct ServerAddressBook* serverAddressBook 0;
};

class UserServerAddressBookList
{
public:
    std::vector<UserServerAddressBookItem*> item;
};

struct OEMStringCodeList
{
    // The vector is named code, so each string is written as a code element.
    std::vector<std::string> code;
};

class ManageServer : public ServerEntity
{
public:
    // webPort is written after hwPlatform_addtion_info_1, the last ServerEntity member.
    unsigned int webPort;
};

// With no members of its own, this class is told apart from ServerEntityBasicConfigItem only by
// xsi:type.
class ManageServerBasicConfigItem : public ServerEntityBasicConfigItem
{
public:
};

struct EMailSetting
{
    std::string smtp;
    unsigned int port;
    std::string userName;
    std::string password;
    std::string sender;
    std::string subject;
    std::string content;
    // securityMode is a byte, 0 to 255.
    unsigned char securityMode;
    bool enableSMTPAuthenticaton;
};

struct ClientConnectStatusItem
{
    std::string userName;
    std::string ip;
    unsigned int appType;
    std::string appName;
};

struct ClientConnectStatus
{
    std::vector<struct ClientConnectStatusItem> item;
};

struct AddressBookItem
{
    // Id is an optional attribute, so absent ids read as 0 and the entries can't be told apart by
    // Id alone.
    @unsigned int Id 0;
    std::string name;
    std::string email;
    std::string phone;
};

struct AddressBook
{
    std::vector<struct AddressBookItem> item;
};

struct FailoverGroupItem
{
    @unsigned int Id 0;
    std::string name;
    bool isDefault;
    // The member server ids are 64-bit, the width of Entity::id.
    struct BITS64_IDList memberServerIdList;
};

struct FailoverGroupList
{
    std::vector<struct FailoverGroupItem> item;
};

// ---- Recording servers and their devices.

class RecordingServer : public ServerEntity
{
public:
    std::string devicePackVersion;
    unsigned int maxLiveviewConnectionOfSpec;
    unsigned int maxPlaybackConnectionOfSpec;
    unsigned int maxEnabledCameraNum;
    // The plain limits follow the OfSpec limits. RecordingServerBasicConfigItem repeats only the
    // plain pair.
    unsigned int maxLiveviewConnection;
    unsigned int maxPlaybackConnection;
};

class RecordingServerBasicConfigItem : public ServerEntityBasicConfigItem
{
public:
    unsigned int maxLiveviewConnection;
    unsigned int maxPlaybackConnection;
};

class VideoDevice : public GroupIPEntity
{
public:
    unsigned int selectProtocol;
    // Optional with a default of true: when the element is absent, recordingStreamType reads as
    // true.
    bool recordingStreamType 0 = true;
};

class IODevice : public GroupIPEntity
{
public:
    std::string type;
    unsigned int addr;
};

class OutputProfile
{
public:
    // streamIndex is a signed int; the other profile fields are all strings, so their values are
    // not checked as numbers.
    int streamIndex;
    std::string frameRate;
    std::string bitrate;
    std::string resolution;
    std::string codec;
    std::string quality;
    std::string profileName;
    std::string customProfileName;
};

struct OutputProfileList
{
    // The entries are held by value, so each is a plain OutputProfile.
    std::vector<OutputProfile> item;
};

class Camera : public Entity
{
public:
    ULONG64 audioAllocateSourceId;
    // A null list writes no outputProfileList element.
    struct OutputProfileList* outputProfileList 0;
};

class IOEntity : public Entity
{
public:
    // The mode byte is the only member IOEntity adds. DigitalInput and OutputRelay add nothing, so
    // only xsi:type tells them apart.
    unsigned char mode;
};

class DigitalInput : public IOEntity
{
public:
};

class OutputRelay : public IOEntity
{
public:
};

// Microphone and Speaker have no members of their own; each is an Entity told apart by xsi:type.
class Microphone : public Entity
{
public:
};

class Speaker : public Entity
{
public:
};

struct PTZCapability
{
    // All twelve flags are required, so a capability element always writes every one.
    bool supportPan;
    bool supportTilt;
    bool supportZoom;
    bool supportFocus;
    bool supportPreset;
    bool supportAutoPan;
    bool supportAreaZoom;
    bool supportHome;
    bool supportMove;
    bool supportContinuous;
    bool supportDynamicSpeed;
    bool supportAutoFocus;
};

class PTZMotor : public Entity
{
public:
    ULONG64 cameraId;
    // A null capability writes no element.
    struct PTZCapability* capability 0;
};

struct FTPConfig
{
    std::string ip;
    unsigned int port;
    std::string name;
    std::string password;
    std::string subFolder;
};

struct AutoBackupConfig
{
    bool enable;
    struct FTPConfig ftpConfig;
    unsigned int dailyBackupTime;
    unsigned int startTime;
    unsigned int endTime;
    struct BITS64_IDList cameraList;
};

struct RecordingScheduleSetting
{
    // deviceId is an optional attribute on the setting's start tag.
    @ULONG64 deviceId 0;
    bool recordAudio;
    bool individualRetention;
    unsigned int retentionDays;
    // The entries are RecordingScheduleItem pointers, so each one resolves by xsi:type to a
    // disable, always, event or boost item.
    struct RecordingScheduleList schedules;
};

struct ChildCameraScheduleList
{
    std::vector<struct RecordingScheduleSetting> item;
};

class SearchedDeviceList
{
public:
    // The entries are GroupIPEntity pointers, so a reader can return VideoDevice or IODevice
    // objects by xsi:type.
    std::vector<GroupIPEntity*> item;
};

struct DeviceSupportEventItem
{
    // The device type is an optional unsigned short attribute.
    @unsigned short deviceType 0;
    struct BITS32_IDList eventIdList;
};

struct DeviceSupportEventList
{
    std::vector<struct DeviceSupportEventItem> item;
};

struct SupportVideoDeviceModelItem
{
    @std::string modelName 0;
    unsigned int videoDeviceType;
    unsigned int cameraNumber;
    unsigned int digitalInputNumber;
    unsigned int outputRelayNumber;
    unsigned int speakercameraNumber;
    unsigned int microphoneNumber;
    unsigned int ptzMotorNumber;
    unsigned int defaultProtocol;
    struct BITS32_IDList supportEventIdList;
    // Here selfPredefinedEventIdList holds id-name pairs. SupportIODeviceItem's member of the same
    // name is a plain BITS32_IDList, so the same element name carries different types.
    struct BIT32_ID_Name_PairItemList selfPredefinedEventIdList;
    struct BITS32_IDList supportProtocolList;
    std::string defaultUsername;
    std::string defaultPassword;
};

struct SupportVideoDeviceModelList
{
    std::vector<struct SupportVideoDeviceModelItem> item;
};

struct SupportVenderItem
{
    // venderName is an optional string attribute on the item's start tag.
    @std::string venderName 0;
    struct SupportVideoDeviceModelList modelList;
};

struct SupportVideoDeviceVenderModelList
{
    std::vector<struct SupportVenderItem> item;
};

struct SupportIODeviceItem
{
    // Type is an optional string attribute.
    @std::string Type 0;
    unsigned int supportAddressIdRange;
    unsigned int digitalInputNumber;
    unsigned int outputRelayNumber;
    struct BITS32_IDList supportEventIdList;
    struct BITS32_IDList selfPredefinedEventIdList;
};

struct SupportIODeviceList
{
    std::vector<struct SupportIODeviceItem> item;
};

struct CameraIVSAssociateItem
{
    struct DeviceIDItem id;
    unsigned int selectedStream;
};

struct CameraIVSAssociateList
{
    std::vector<struct CameraIVSAssociateItem> item;
};

class AssociateList
{
public:
    // cameraId is an optional attribute; the seven association lists that follow are all required.
    @ULONG64 cameraId 0;
    struct DeviceIDList digitalInput;
    struct DeviceIDList outputRelay;
    struct DeviceIDList microphone;
    struct DeviceIDList speaker;
    struct DeviceIDList ptzMotor;
    struct DeviceIDList metadataNode;
    struct CameraIVSAssociateList ivsChannel;
};

class CameraAssociateCameraList
{
public:
    std::vector<AssociateList*> item;
};

class CameraAssociateServerItem
{
public:
    @ULONG64 serverId 0;
    // The camera list is held by value, so each server item always writes cameraList.
    CameraAssociateCameraList cameraList;
};

class CameraAssociateServerList
{
public:
    std::vector<CameraAssociateServerItem*> item;
};

// ---- Metadata servers, sources, filters and plugins.

class MetadataServer : public ServerEntity
{
public:
    std::string filterEngineVersion;
    unsigned int maxLiveviewConnectionOfSpec;
    unsigned int maxPlaybackConnectionOfSpec;
    // These mirror RecordingServer's limits, but count device channels instead of cameras in the
    // enabled maximum.
    unsigned int maxEnabledDeviceChannelNum;
    unsigned int maxLiveviewConnection;
    unsigned int maxPlaybackConnection;
};

class MetadataNode : public Entity
{
public:
    std::string pluginNodeId;
    // A null childList ends the node tree; a non-null one holds more MetadataNode pointers, so
    // nodes nest to any depth.
    struct MetadataNodeList* childList 0;
};

struct MetadataNodeList
{
    std::vector<MetadataNode*> item;
};

class MetadataSourceDevice : public Entity
{
public:
    std::string pluginId;
    // A null childList writes no element.
    struct MetadataNodeList* childList 0;
};

class MetadataServerBasicConfigItem : public ServerEntityBasicConfigItem
{
public:
    unsigned int maxLiveviewConnection;
    unsigned int maxPlaybackConnection;
};

struct SupportCharsetListItem
{
    ULONG64 serverId;
    struct stringList charsetList;
};

struct AllCharsetList
{
    std::vector<struct SupportCharsetListItem> item;
};

struct FilterItem
{
    // command and expressionType are bytes, 0 to 255.
    unsigned char command;
    unsigned char expressionType;
    std::string source;
    std::string target;
};

struct FilterList
{
    std::vector<struct FilterItem> item;
};

struct TagItem
{
    std::string name;
    std::string preTag;
    std::string tagData;
    std::string postTag;
    unsigned char format;
    unsigned int color;
};

struct TagList
{
    std::vector<struct TagItem> item;
};

class StringFilterProfile : public SysConfigBasicDetailItem
{
public:
    std::string charset;
    unsigned int transactionTimeOut;
    struct FilterList filterList;
    // Both lists are required and follow charset and transactionTimeOut, after the four base
    // members.
    struct TagList tagList;
};

class StringFilterProfileList
{
public:
    std::vector<StringFilterProfile*> item;
};

struct MetadataNodeTreeItem
{
    ULONG64 sourceDeviceId;
    // The entries are Entity pointers, so MetadataNode objects, with their child lists, can appear
    // here by xsi:type.
    struct EntityList sourceNodeList;
};

struct MetadataNodeTreeList
{
    std::vector<struct MetadataNodeTreeItem> item;
};

struct MetadataDisplayZone
{
    float top;
    float left;
    float width;
    float height;
};

struct MetadataOSDInfo
{
    std::string font;
    unsigned int fontSize;
    bool boldFace;
    unsigned int textColor;
    unsigned int textEdgeColor;
    unsigned int backgroundColor;
    bool displayWithAssociateCamera;
    unsigned int displayFreshMode;
    unsigned int displayTimeout;
    // The display zone is required and held by value, so osdInfo always carries its four floats.
    struct MetadataDisplayZone displayZone;
};

struct MetadataNodeInfo
{
    // deviceId is an optional attribute; every member after it is required.
    @ULONG64 deviceId 0;
    bool useDefaultFilterProfile;
    ULONG64 dbFilterProfileId;
    bool individualRetention;
    unsigned int retentionDays;
    struct AttributedScheduleList schedules;
    struct MetadataOSDInfo osdInfo;
};

struct MetadataNodeInfoList
{
    std::vector<struct MetadataNodeInfo> item;
};

struct SourceNodeSpecInfoItem
{
    @std::string pluginNodeId 0;
    struct BITS32_IDList supportEventIdList;
    // Held by value, so this is always a plain StringFilterProfile, written with its base members,
    // charset, timeout and both lists.
    StringFilterProfile buildInStringFilterProfile;
};

// Differs from SourceNodeSpecInfoItem only by selfPredefinedEventIdList, placed before the
// profile. The two structs are separate, so one can't be read as the other.
struct SourceNodeSpecInfoItem_V2
{
    @std::string pluginNodeId 0;
    struct BITS32_IDList supportEventIdList;
    struct BIT32_ID_Name_PairItemList selfPredefinedEventIdList;
    StringFilterProfile buildInStringFilterProfile;
};

struct SourceNodeSpecList
{
    std::vector<struct SourceNodeSpecInfoItem> item;
};

struct SourceNodeSpecList_V2
{
    std::vector<struct SourceNodeSpecInfoItem_V2> item;
};

struct ParentChildMapItem
{
    @std::string pluginNodeId 0;
    std::string displayName;
    std::string info;
    // maxAmount is written before minAmount.
    unsigned int maxAmount;
    unsigned int minAmount;
    struct stringList childPluginNodeIdList;
};

struct ParentChildMapList
{
    std::vector<struct ParentChildMapItem> item;
};

struct SourceNodeRelation
{
    struct stringList rootPluginNodeIdList;
    struct ParentChildMapList parentChildMapList;
};

struct PluginData
{
    std::string version;
    std::string displayName;
    std::string info;
    std::string vender;
    std::string model;
    std::string manufacturer;
};

struct SourceDeviceData
{
    std::string displayName;
    std::string info;
    struct BITS32_IDList supportEventIdList;
    unsigned int maxCustomEvent;
};

// Adds selfPredefinedEventIdList between supportEventIdList and maxCustomEvent, the only
// difference from SourceDeviceData.
struct SourceDeviceData_V2
{
    std::string displayName;
    std::string info;
    struct BITS32_IDList supportEventIdList;
    struct BIT32_ID_Name_PairItemList selfPredefinedEventIdList;
    unsigned int maxCustomEvent;
};

struct SupportMetadataPluginItem
{
    @std::string pluginId 0;
    bool isDefault;
    std::string licenseType;
    std::string licenseName;
    struct PluginData pluginData;
    struct SourceDeviceData sourceDeviceData;
    struct SourceNodeRelation sourceNodeRelation;
    struct SourceNodeSpecList sourceNodeSpecList;
};

// Differs from the first version by eventSourceId after the attribute and by its _V2 source-device
// and node-spec members.
struct SupportMetadataPluginItem_V2
{
    @std::string pluginId 0;
    // The servers keep this id in 32 bits although the schema calls it
    // xsd:unsignedLong; a larger value is refused rather than cut.
    unsigned int eventSourceId;
    bool isDefault;
    std::string licenseType;
    std::string licenseName;
    struct PluginData pluginData;
    struct SourceDeviceData_V2 sourceDeviceData;
    struct SourceNodeRelation sourceNodeRelation;
    struct SourceNodeSpecList_V2 sourceNodeSpecList;
};

struct SupportMetadataPluginList
{
    std::vector<struct SupportMetadataPluginItem> item;
};

struct SupportMetadataPluginList_V2
{
    std::vector<struct SupportMetadataPluginItem_V2> item;
};

struct SupportMetadataPluginManagerItem
{
    // managerId is an optional 64-bit attribute.
    @ULONG64 managerId 0;
    struct SupportMetadataPluginList supportMetadataPluginList;
};

struct SupportMetadataPluginManagerItem_V2
{
    @ULONG64 managerId 0;
    struct SupportMetadataPluginList_V2 supportMetadataPluginList;
};

struct SupportMetadataPluginManagerItemList
{
    std::vector<struct SupportMetadataPluginManagerItem> item;
};

struct SupportMetadataPluginManagerItemList_V2
{
    std::vector<struct SupportMetadataPluginManagerItem_V2> item;
};

struct BasicTagItem
{
    std::string name;
    // format is a byte, the same type as TagItem::format.
    unsigned char format;
};

struct BasicTagItemList
{
    std::vector<struct BasicTagItem> item;
};

struct SourceNodeTagItem
{
    @std::string pluginNodeId 0;
    struct BasicTagItemList tagList;
};

struct SourceNodeTagList
{
    std::vector<struct SourceNodeTagItem> item;
};

struct BasicDisplayOptionItem
{
    std::string option;
    std::string tag;
};

struct BasicDisplayOptionItemList
{
    std::vector<struct BasicDisplayOptionItem> item;
};

struct SourceNodeDisplayOptionItem
{
    @std::string pluginNodeId 0;
    struct BasicDisplayOptionItemList displayOptionList;
};

struct SourceNodeDisplayOptionList
{
    std::vector<struct SourceNodeDisplayOptionItem> item;
};

struct MetadataDBInfo
{
    std::string location;
    // The two sizes are 64-bit, following location.
    ULONG64 totalSize;
    ULONG64 freeSize;
};

// ---- Analytics servers, e-map indicators, carousels and panoramas.

class IVSServer : public ServerEntity
{
public:
    // IVSServerBasicConfigItem repeats attachedMDSId in its own class.
    ULONG64 attachedMDSId;
};

class IVSChannel : public Entity
{
public:
    std::string pluginNodeId;
    std::string belongedSN;
    unsigned int countingLogFrequency;
};

struct IVSChannelList
{
    std::vector<IVSChannel*> item;
};

class IVSPlugin : public Entity
{
public:
    std::string pluginId;
    // A null childList writes no element.
    struct IVSChannelList* childList 0;
};

class IVSServerBasicConfigItem : public ServerEntityBasicConfigItem
{
public:
    ULONG64 attachedMDSId;
};

struct AllocatedChildIdItem
{
    ULONG64 unitDeviceId;
    // The child ids are 64-bit and grouped under one unitDeviceId per entry.
    struct BITS64_IDList childId;
};

struct AllocatedChildIdList
{
    std::vector<struct AllocatedChildIdItem> item;
};

class Indicator : public Entity
{
public:
    // All the geometry values are signed ints and required, so negative positions and angles
    // travel as they are.
    int scaledWidth;
    int scaledHeight;
    int relativePosX;
    int relativePosY;
    int rotateAngle;
    bool flip;
    int iconImageId;
};

class MetadataSourceIndicator : public Indicator
{
public:
    struct DeviceIDItem associateSourceId;
};

class MetadataNodeIndicator : public Indicator
{
public:
    struct DeviceIDItem associateNodeId;
};

class VideoDeviceIndicator : public Indicator
{
public:
    struct DeviceIDItem associateDeviceId;
};

class IODeviceIndicator : public Indicator
{
public:
    struct DeviceIDItem associateDeviceId;
};

class CameraIndicator : public Indicator
{
public:
    struct DeviceIDItem associateCameraId;
    int profileId;
    bool showFOV;
    int fovRange;
    int fovStartAngle;
    int fovSweepAngle;
};

class ServerIndicator : public Indicator
{
public:
    // Unlike the other indicators, this one names its target by a plain 64-bit id rather than a
    // DeviceIDItem.
    ULONG64 associateServerId;
};

class IOIndicator : public Indicator
{
public:
    struct DeviceIDItem associateIOId;
};

struct SubIndicatorList
{
    // The entries are Indicator pointers. An entry can be an EMapIndicator with its own
    // subIndicatorList, so maps nest inside maps.
    std::vector<Indicator*> item;
};

class EMapIndicator : public Indicator
{
public:
    // imageId is an int, the same type as EMapImageInfo::id.
    int imageId;
    int subIconScaleMode;
    int subIconScale;
    struct SubIndicatorList subIndicatorList;
};

class EMapTreeList
{
public:
    std::vector<EMapIndicator*> item;
};

struct EMapImageInfo
{
    int id;
    int size;
    int imageType;
};

struct EMapImageIDList
{
    std::vector<struct EMapImageInfo> item;
};

struct EMapIconImageInfo
{
    int id;
    int size;
    int iconType;
    int imageType;
};

struct EMapIconImageIDList
{
    std::vector<struct EMapIconImageInfo> item;
};

class CarouselSource
{
public:
    // The source is held by value, so it is always a plain StreamSrc.
    StreamSrc realSource;
    int displayTime;
};

struct CarouselSourceList
{
    std::vector<CarouselSource*> item;
};

class Carousel : public Entity
{
public:
    // The carousel's displayTime is separate from each CarouselSource's displayTime.
    int displayTime;
    struct CarouselSourceList carouselSourceList;
};

struct CarouselList
{
    std::vector<Carousel*> item;
};

class PanoramaSource
{
public:
    StreamSrc realSource;
    // These arrays have fixed lengths of 16 and 9 and are written whatever useParameter holds.
    float transMatrix[16];
    float homoMatrix[9];
    bool useParameter;
    int rotateX;
    int rotateY;
    int rotateZ;
    double scale;
    double transX;
    double transY;
    double transZ;
    double yDisplayRot;
};

struct PanoramaSourceList
{
    std::vector<PanoramaSource*> item;
};

class Panorama : public Entity
{
public:
    // The two eye rotations come before the source list, which holds PanoramaSource pointers.
    double eyeRotateH;
    double eyeRotateV;
    struct PanoramaSourceList panoramaSourceList;
};

struct PanoramaList
{
    std::vector<Panorama*> item;
};

// ---- Server status, volumes, client display settings, LDAP and edge
// retrieval.

struct ServerConnectionStatusItem
{
    ULONG64 id;
    unsigned int serverType;
    unsigned int status;
    ULONG64 failoverTargetId;
    // launchedTime is 64-bit and follows failoverTargetId.
    ULONG64 launchedTime;
};

struct ServerConnectionStatusList
{
    std::vector<struct ServerConnectionStatusItem> item;
};

struct ServerDetailStatusOverviewItem
{
    ULONG64 id;
    unsigned int serverType;
    struct NameValueStringPairList statusList;
};

struct ServerDetailStatusOverviewList
{
    std::vector<struct ServerDetailStatusOverviewItem> item;
};

struct VolumeOwner
{
    ULONG64 managementServerId;
    std::string managementServerName;
    std::string version;
};

struct VolumeStatus
{
    // Both members are optional pointers, so a VolumeStatus can carry nothing, only owner, only
    // state, or both.
    struct VolumeOwner* owner 0;
    // Being a pointer, state can be absent, which a reader sees as null, apart from a written 0.
    unsigned int* state 0;
};

struct VolumeItem
{
    @unsigned int Id 0;
    std::string name;
    unsigned int currentAttachedServiceType;
    // size and usedSize are unsigned int, narrower than ServerEntity's 64-bit totalVolumeSize.
    unsigned int size;
    unsigned int usedSize;
    // The status is required, so it is always written, even when both of its members are null.
    struct VolumeStatus status;
};

struct VolumeList
{
    std::vector<struct VolumeItem> item;
};

struct VolumeGroupItem
{
    @unsigned int Id 0;
    std::string name;
    bool isDefault;
    struct BITS32_IDList volumeIdList;
    // The volume ids are 32-bit, matching VolumeItem's Id, while the device ids are 64-bit.
    struct BITS64_IDList deviceList;
};

struct VolumeGroupList
{
    std::vector<struct VolumeGroupItem> item;
};

struct ParametersUIOptions
{
    struct stringList screenResolutionOption;
    struct stringList gridLayoutOption;
};

struct AutoScanSetting
{
    bool enable;
    unsigned int autoScanInterval;
};

struct ToolBarSetting
{
    bool enable;
    bool showDate;
    bool showTime;
    std::string dateFormat;
    std::string timeFormat;
};

struct DisplayCameraListItem
{
    ULONG64 id;
    unsigned int selectedStream;
};

struct DisplayCameraList
{
    std::vector<struct DisplayCameraListItem> item;
};

struct LocalDisplaySetting
{
    bool enable;
    std::string selectedGridLayout;
    std::string screenResolution;
    bool fixAspectRatio;
    bool cameraNameOSD;
    struct AutoScanSetting autoScan;
    struct ToolBarSetting toolBar;
    // The camera list is required and comes last, after the nested auto-scan and toolbar settings.
    struct DisplayCameraList cameraList;
};

struct EdgeRetrieveConfig
{
    bool enable;
    unsigned int startTime;
    unsigned int duration;
    unsigned int maxConnectionCount;
};

struct LDAPConfig
{
    bool enable;
    // server_addr travels as server-addr and server_port as server-port.
    std::string server_addr;
    unsigned int server_port;
    std::string baseDN;
};

// Same members, in the same order, as MetadataReportActionParameter; only xsi:type tells the two
// apart.
class SystemReportActionParameter : public ActionParameter
{
public:
    struct ReportSourceList reportSourceList;
    unsigned int reportTimeFrom;
    unsigned int reportTimeTo;
    std::string description;
    struct BITS32_IDList emailIdList;
};

// Operations, one file per domain.
#import "management_users.h"
#import "management_views.h"
#import "management_devices.h"
#import "management_events.h"
#import "management_session.h"
#import "management_sysconfig.h"
#import "management_metadata.h"
