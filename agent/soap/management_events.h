// The management service's event, action and schedule operations: request and response
// elements. Imported by management.h after the schema types. An operation
// the agents call is a service operation (it gets a call stub); the others
// are element structs, with readers and writers but no stub.
//
// Every request carries the caller's login ("sessionId"); the writes also
// carry the commit that np:beginCommit opened ("commitId"). A pointer member is
// optional: null is left out of the element and stays null when a message
// leaves it out. The event and action operations hold their lists by value:
// each list is always written, empty when it has no entries.

// ---------------------------------------------------------------------------
// Schedules. "scheduleList" holds the full schedules in the add, modify and
// read requests, and identifiers with their order only in the list
// operations.

struct np__getSchedulesResponse
{
    struct FailConfigItemList* failList 0;  // the identifiers the server could not read
    struct ScheduleList* scheduleList 0;
};

int np__getSchedules(unsigned int sessionId, struct BITS64_IDList* scheduleIdList,
                     struct np__getSchedulesResponse* result);

struct np__addSchedules
{
    unsigned int sessionId;
    unsigned int commitId;
    struct ScheduleList* scheduleList 0;
};

struct np__addSchedulesResponse
{
    struct FailConfigItemList* failList 0;
};

struct np__modifySchedules
{
    unsigned int sessionId;
    unsigned int commitId;
    struct ScheduleList* scheduleList 0;
};

struct np__modifySchedulesResponse
{
    struct FailConfigItemList* failList 0;
};

struct np__removeSchedules
{
    unsigned int sessionId;
    unsigned int commitId;
    struct BITS64_IDList* scheduleIdList 0;
};

struct np__removeSchedulesResponse
{
    struct FailConfigItemList* failList 0;
};

struct np__getScheduleList
{
    unsigned int sessionId;
};

struct np__getScheduleListResponse
{
    SysConfigReadBasicSimpleItemList* scheduleList 0;
};

struct np__setScheduleList
{
    unsigned int sessionId;
    unsigned int commitId;
    SysConfigBasicSimpleItemList* scheduleList 0;
};

struct np__setScheduleListResponse
{
};

// ---------------------------------------------------------------------------
// Recording schedules: the setting of one camera ("id"), and the schedules of
// the child cameras of a server.

struct np__getConfigRecordingScheduleResponse
{
    struct RecordingScheduleSetting* recordingScheduleSetting 0;
};

int np__getConfigRecordingSchedule(unsigned int sessionId, struct DeviceIDItem id,
                                   struct np__getConfigRecordingScheduleResponse* result);

struct np__setConfigRecordingSchedule
{
    unsigned int sessionId;
    unsigned int commitId;
    struct DeviceIDItem id;
    struct RecordingScheduleSetting* recordingScheduleSetting 0;
};

struct np__setConfigRecordingScheduleResponse
{
};

struct np__getChildCameraScheduleList
{
    unsigned int sessionId;
    ULONG64 serverId;
};

struct np__getChildCameraScheduleListResponse
{
    struct ChildCameraScheduleList* childCameraScheduleList 0;
};

// ---------------------------------------------------------------------------
// Custom and edge events of the listed source devices of the server
// "serverId".

struct np__getCustomEventListResponse
{
    struct FailConfigItemList failList;
    struct DeviceCustomEventList deviceCustomEventList;
};

int np__getCustomEventList(unsigned int sessionId, ULONG64 serverId, struct BITS64_IDList sourceDeviceIdList,
                           struct np__getCustomEventListResponse* result);

struct np__getConfigCustomEventList
{
    unsigned int sessionId;
    ULONG64 serverId;
    struct BITS64_IDList sourceDeviceIdList;
};

struct np__getConfigCustomEventListResponse
{
    struct FailConfigItemList failList;
    struct DeviceConfigCustomEventList deviceConfigCustomEventList;
};

struct np__setConfigCustomEventList
{
    unsigned int sessionId;
    unsigned int commitId;
    ULONG64 serverId;
    struct DeviceConfigCustomEventList deviceConfigCustomEventList;
};

struct np__setConfigCustomEventListResponse
{
    struct FailConfigItemList failList;
};

struct np__getEdgeEventListResponse
{
    struct FailConfigItemList failList;
    struct DeviceEdgeEventList deviceEdgeEventList;
};

int np__getEdgeEventList(unsigned int sessionId, ULONG64 serverId, struct BITS64_IDList sourceDeviceIdList,
                         struct np__getEdgeEventListResponse* result);

// Asks the server to refresh its edge event lists.
struct np__triggerUpdateEdgeEventList
{
    unsigned int sessionId;
};

struct np__triggerUpdateEdgeEventListResponse
{
};

// ---------------------------------------------------------------------------
// Event-action items of the devices of the server "serverId", the
// event-action pairs of its actions, and the event couples.

struct np__getEventActionItemListResponse
{
    struct EventActionDeviceList eventActionDeviceList;
};

int np__getEventActionItemList(unsigned int sessionId, ULONG64 serverId, struct BITS64_IDList deviceIdList,
                               struct np__getEventActionItemListResponse* result);

struct np__setEventActionItemList
{
    unsigned int sessionId;
    unsigned int commitId;
    ULONG64 serverId;
    ULONG64 deviceId;
    struct EventActionItemList eventActionItemList;
};

struct np__setEventActionItemListResponse
{
};

struct np__modifyEventActionItems
{
    unsigned int sessionId;
    unsigned int commitId;
    ULONG64 serverId;
    struct EventActionDeviceList eventActionDeviceList;
};

struct np__modifyEventActionItemsResponse
{
    struct FailConfigItemList failList;
};

struct np__getEventActionPairSetting
{
    unsigned int sessionId;
    ULONG64 serverId;
    struct BITS32_IDList actionIdList;
};

struct np__getEventActionPairSettingResponse
{
    struct FailConfigItem3List failList;
    struct EventActionPairList eventActionPairList;
};

struct np__getEventCouplesListResponse
{
    struct EventCouplesList eventCouplesList;
};

int np__getEventCouplesList(unsigned int sessionId, struct np__getEventCouplesListResponse* result);

// ---------------------------------------------------------------------------
// The events and actions that the listed servers support, as a whole and by
// device type.

struct np__getSupportedEventActionListResponse
{
    struct FailConfigItem6List failList;
    struct ServerSupportEventActionList serverSupportEventActionList;
};

int np__getSupportedEventActionList(unsigned int sessionId, struct ServerIDItemList serverIdList,
                                    struct np__getSupportedEventActionListResponse* result);

struct np__getSupportedEventActionListByDeviceType
{
    unsigned int sessionId;
    struct ServerIDItemList serverIdList;
};

struct np__getSupportedEventActionListByDeviceTypeResponse
{
    struct FailConfigItem6List failList;
    struct ServerSupportEventActionListByDeviceType serverSupportEventActionListByDeviceType;
};
