// The recording service: its schema and operations. The build fills in the
// "np" namespace URI from the XA_SOAP_NAMESPACE setting.
//
// The recording servers spell some names their own way ("digitallPreset",
// "autoContiuePatrol", "Id"); they are kept, since the servers read and write
// exactly these.

//gsoap np service name: XavoVorunRecordingService
//gsoap np service namespace: @XA_SOAP_NAMESPACE@
//gsoap np schema namespace: @XA_SOAP_NAMESPACE@
//gsoap np service style: document
//gsoap np service encoding: literal

#import "common.h"
#import "idname.h"
#import "recordingcommon.h"

// ---------------------------------------------------------------------------
// PTZ commands. np:ptzControl carries one command object; the server tells
// the kind of command by its xsi:type, which every derived class writes
// itself. The direction holders go without xsi:type.

enum PanDirection { Left, Right };
enum TiltDirection { Up, Down };
enum ZoomDirection { ZoomIn, ZoomOut };
enum FocusDirection { FocusNear, FocusFar };

class Pan
{
public:
    enum PanDirection direction;
    int* speedLevel;
};

class Tilt
{
public:
    enum TiltDirection direction;
    int* speedLevel;
};

class Zoom
{
public:
    enum ZoomDirection direction;
    int* speedLevel;
};

class Focus
{
public:
    enum FocusDirection direction;
    int* speedLevel;
};

// The profile 100 is the servers' "whatever stream the camera shows"; a
// command that does not name one is meant for it, and servers that leave the
// member out mean the same.
class PTZCommand
{
public:
    LONG64 currentTime;
    ULONG64 cameraId;
    unsigned int streamProfileId 0 = 100;
};

class Continuous : public PTZCommand
{
public:
    Pan* pan;
    Tilt* tilt;
    Zoom* zoom;
    Focus* focus;
};

// Which of the four motions to stop; a null flag leaves that motion alone.
class Stop : public PTZCommand
{
public:
    bool* pan;
    bool* tilt;
    bool* zoom;
    bool* focus;
};

class AutoFocus : public PTZCommand
{
public:
};

class Home : public PTZCommand
{
public:
};

// Zoom into a rectangle of the picture the client shows (its size first).
class Rectangle : public PTZCommand
{
public:
    int currentWidth;
    int currentHeight;
    int x;
    int y;
    int width;
    int height;
    int* speedLevel;
};

class PatrolGo : public PTZCommand
{
public:
    int patrolIndex;
};

class PatrolStop : public PTZCommand
{
public:
};

class PresetGo : public PTZCommand
{
public:
    int presetNo;
};

class PresetSet : public PTZCommand
{
public:
    int presetNo;
    std::string presetName;
};

class PresetClear : public PTZCommand
{
public:
    int presetNo;
};

class DigitalPresetGo : public PTZCommand
{
public:
    int presetNo;
};

class DigitalPresetSet : public PTZCommand
{
public:
    int presetNo;
    std::string presetName;
    double xDisplacement;
    double yDisplacement;
    double zoomFactor;
};

class DigitalPresetClear : public PTZCommand
{
public:
    int presetNo;
};

class Joystick : public PTZCommand
{
public:
    Pan* pan;
    Tilt* tilt;
    Zoom* zoom;
    Focus* focus;
};

class AutoPan : public PTZCommand
{
public:
};

class AutoPanStop : public PTZCommand
{
public:
};

struct np__ptzControlResponse
{
};

int np__ptzControl(unsigned int sessionId, ULONG64 serverId, struct DeviceIDItem ptzMotorId, PTZCommand* ptzCommand,
                   struct np__ptzControlResponse* result);

struct np__lockPtzMotorResponse
{
};

int np__lockPtzMotor(unsigned int sessionId, ULONG64 serverId, struct DeviceIDItem ptzMotorId,
                     struct np__lockPtzMotorResponse* result);

struct np__unlockPtzMotorResponse
{
};

int np__unlockPtzMotor(unsigned int sessionId, ULONG64 serverId, struct DeviceIDItem ptzMotorId,
                       struct np__unlockPtzMotorResponse* result);

// The speed settings travel as the server's own XML document, unescaped.
struct np__getPTZSpeedParameterResponse
{
    _XML resultXMLString;
};

int np__getPTZSpeedParameter(unsigned int sessionId, ULONG64 serverId, struct DeviceIDItem ptzId, ULONG64 cameraId,
                             unsigned int streamProfileId, struct np__getPTZSpeedParameterResponse* result);

struct np__setPTZSpeedParameterResponse
{
};

int np__setPTZSpeedParameter(unsigned int sessionId, ULONG64 serverId, struct DeviceIDItem ptzId, ULONG64 cameraId,
                             unsigned int streamProfileId, _XML inputXMLString,
                             struct np__setPTZSpeedParameterResponse* result);

// ---------------------------------------------------------------------------
// Presets and patrols.

struct PhysicalPresetItem
{
    int presetNo;
    std::string presetName;
};

struct PhysicalPresetVector
{
    std::vector<struct PhysicalPresetItem> physicalPreset;
};

// A digital preset is an offset and a zoom of the picture, not a stored
// camera position.
struct DigitalPresetItem
{
    int presetNo;
    std::string presetName;
    double xDisplacement;
    double yDisplacement;
    double zoomFactor;
};

struct DigitalPresetVector
{
    std::vector<struct DigitalPresetItem> digitallPreset;
};

// One stop of a patrol and how long the camera stays there.
struct PresetItem
{
    int presetNo;
    unsigned int presetDuration;
};

struct PresetList
{
    std::vector<struct PresetItem> item;
};

struct PatrolItem
{
    std::string name;
    bool autoContiuePatrol;
    unsigned int patrolIdleTime;
    struct PresetList presetList;
};

struct PatrolList
{
    std::vector<struct PatrolItem> item;
};

struct PatrolStatus
{
    bool doingPatrol;
    unsigned int appliedPatrolIndex;
};

// The server's bounds for patrol settings.
struct PtzPatrolParameterLimit
{
    unsigned int maxPatrolNameLength;
    unsigned int maxPatrolAmount;
    unsigned int maxPresetAmountPerPatrol;
    unsigned int maxPresetDuration;
    unsigned int minPresetDuration;
    unsigned int defaultPresetDuration;
    unsigned int maxPatrolIdleTime;
    unsigned int minPatrolIdleTime;
    unsigned int defaultPatrolIdleTime;
};

// Older servers leave setPresetByIndex out; they go by preset number.
struct np__getPtzPresetResponse
{
    bool setPresetByIndex 0 = false;
    struct PhysicalPresetVector physicalPresets;
    struct DigitalPresetVector digitalPresets;
};

int np__getPtzPreset(unsigned int sessionId, ULONG64 serverId, struct DeviceIDItem ptzMotorId,
                     struct np__getPtzPresetResponse* result);

struct np__getPtzPatrolResponse
{
    struct PatrolList patrolList;
};

int np__getPtzPatrol(unsigned int sessionId, ULONG64 serverId, struct DeviceIDItem ptzMotorId,
                     struct np__getPtzPatrolResponse* result);

struct np__getPtzPatrolStatusResponse
{
    struct PatrolStatus presentStatus;
};

int np__getPtzPatrolStatus(unsigned int sessionId, ULONG64 serverId, struct DeviceIDItem ptzMotorId,
                           struct np__getPtzPatrolStatusResponse* result);

struct np__getPtzPatrolParameterLimitResponse
{
    struct PtzPatrolParameterLimit limit;
};

int np__getPtzPatrolParameterLimit(unsigned int sessionId, ULONG64 serverId, struct DeviceIDItem ptzMotorId,
                                   struct np__getPtzPatrolParameterLimitResponse* result);

struct np__setPtzPatrolResponse
{
};

int np__setPtzPatrol(unsigned int sessionId, ULONG64 serverId, struct DeviceIDItem ptzMotorId,
                     struct PatrolList patrolList, struct np__setPtzPatrolResponse* result);

// ---------------------------------------------------------------------------
// Recordings, video logs and backups.

// One recorded stretch of a camera.
struct recordingLogItem
{
    LONG64 startTime;
    int duration;
    int fileSeqNo;
};

struct recordingLogVector
{
    std::vector<struct recordingLogItem> item;
};

// The video log of one camera.
struct log
{
    struct DeviceIDItem_NotAttribute cameraId;
    struct recordingLogVector data;
};

// The recorded span of one camera.
struct TimeRange
{
    struct DeviceIDItem cameraId;
    LONG64 oldestRecordedTime;
    LONG64 latestRecordedTime;
};

struct np__startRecordingResponse
{
};

int np__startRecording(unsigned int sessionId, ULONG64 serverId, struct DeviceIDItem cameraId,
                       struct np__startRecordingResponse* result);

struct np__stopRecordingResponse
{
};

int np__stopRecording(unsigned int sessionId, ULONG64 serverId, struct DeviceIDItem cameraId,
                      struct np__stopRecordingResponse* result);

struct np__queryBackupDataSizeResponse
{
    ULONG64 size;
};

int np__queryBackupDataSize(unsigned int sessionId, ULONG64 serverId, struct DeviceIDItem_NotAttribute cameraId,
                            LONG64 startTime, LONG64 endTime, struct np__queryBackupDataSizeResponse* result);

// ---------------------------------------------------------------------------
// Bookmarks.

// What identifies a bookmark on its server.
struct bookmarkTagUniqueIdItem
{
    ULONG64 Id;
    struct DeviceIDItem deviceId;
    unsigned int profileIndex;
    LONG64 startTime;
    LONG64 endTime;
};

struct bookmarkTagItem
{
    struct bookmarkTagUniqueIdItem uniqueId;
    bool protect;
    std::string info;
};

// The entries are pointers; a null entry writes nothing.
struct bookmarkTagItemList
{
    std::vector<struct bookmarkTagItem*> item;
};

// How much of one storage volume bookmark protection takes.
struct bookmarkVolumeStatusItem
{
    std::string volumePath;
    ULONG64 fileCountToProtect;
    ULONG64 fileCountProtected;
    ULONG64 volumeSize;
    ULONG64 fileSizeToProtect;
    ULONG64 fileSizeProtected;
};

struct bookmarkVolumeStatusList
{
    std::vector<struct bookmarkVolumeStatusItem*> item;
};

struct np__getBookmarkResponse
{
    struct bookmarkTagItemList* bookmarkList;
};

int np__getBookmark(unsigned int sessionId, ULONG64 serverId, struct np__getBookmarkResponse* result);

struct np__addBookmarkResponse
{
    ULONG64 assignedTagId;
};

int np__addBookmark(unsigned int sessionId, ULONG64 serverId, struct bookmarkTagItem* bookmark,
                    struct np__addBookmarkResponse* result);

struct np__modifyBookmarkResponse
{
};

int np__modifyBookmark(unsigned int sessionId, ULONG64 serverId, struct bookmarkTagItem* bookmark,
                       struct np__modifyBookmarkResponse* result);

struct np__removeBookmarkResponse
{
};

int np__removeBookmark(unsigned int sessionId, ULONG64 serverId, struct bookmarkTagUniqueIdItem* bookmarkId,
                       struct np__removeBookmarkResponse* result);

// ---------------------------------------------------------------------------
// Server control.

struct np__getStorageModuleStatusResponse
{
    unsigned int status;
    unsigned int progress;
    std::string description;
    unsigned int totalStep;
    unsigned int presentStep;
};

int np__getStorageModuleStatus(unsigned int sessionId, ULONG64 serverId,
                               struct np__getStorageModuleStatusResponse* result);

struct np__outputRelayControlResponse
{
};

int np__outputRelayControl(unsigned int sessionId, ULONG64 serverId, struct DeviceIDItem outputRelayId, bool turnOn,
                           struct np__outputRelayControlResponse* result);

// The request names the devices in a document of the agent's; the reply is
// the server's calibration document. Both travel unescaped.
struct np__getFisheyeCalibrateParameterListResponse
{
    _XML resultXMLString;
};

int np__getFisheyeCalibrateParameterList(unsigned int sessionId, ULONG64 serverId, _XML inputXMLString,
                                         struct np__getFisheyeCalibrateParameterListResponse* result);

// ---------------------------------------------------------------------------
// Operations of the service that no client here calls: their elements only,
// so that they can be read and written by type.

struct np__getVideoLog
{
    unsigned int sessionId;
    struct DeviceIDList_NotAttribute cameraIdList;
    LONG64 startTime;
    LONG64 endTime;
};

struct np__getVideoLogResponse
{
    std::vector<struct log> log;
};

struct np__getMultiSourceRecordedTimeRange
{
    unsigned int sessionId;
    ULONG64 serverId;
    std::vector<struct DeviceIDItem> cameraIdList 1;
};

struct np__getMultiSourceRecordedTimeRangeResponse
{
    std::vector<struct TimeRange> timeRange;
};

struct np__getServerDetailStatus
{
    unsigned int sessionId;
    ULONG64 serverId;
};

struct np__getServerDetailStatusResponse
{
    struct NameValueStringPairList statusList;
};

struct np__doStorageModuleRepair
{
    unsigned int sessionId;
    ULONG64 serverId;
    unsigned int mode;
};

struct np__doStorageModuleRepairResponse
{
};

struct np__getBookmarkProtectStatus
{
    unsigned int sessionId;
    ULONG64 serverId;
};

struct np__getBookmarkProtectStatusResponse
{
    unsigned char protectSizePercentage;
    struct bookmarkVolumeStatusList* status;
};

struct np__setBookmarkProtectSizePercentage
{
    unsigned int sessionId;
    ULONG64 serverId;
    unsigned char protectSizePercentage;
};

struct np__setBookmarkProtectSizePercentageResponse
{
};
