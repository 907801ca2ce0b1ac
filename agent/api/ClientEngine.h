#pragma once
// The streaming engine libxaclientengine.so as the agents and the station see
// it, and as its stand-in implements it: the exports, the objects they make
// with their operations in a fixed order, the callbacks, and the per-frame
// record. The engine is loaded by name at run time (CDynamicLibrary) and each
// export is looked up when it is needed; a missing library or export leaves
// the caller without the object.
//
// Sessions are described by an SConnectSessionInfo passed by address; it
// stays valid until the matching close. Callbacks run on the engine's
// threads; their last argument is the context the caller passed. Media
// arrive as a SysUtils::RefcntPointer by value.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "agent/api/AgentTypes.h"
#include "agent/api/ConnectSessionInfo.h"
#include "agent/api/RefcntPointer.h"

struct SExportItem;

// What the local player's operation 1 takes: the recording source, 168
// bytes; only the device id is read (0: every device).
struct SLocalSourceInfo {
    uint64_t reserved0 = 0;
    uint64_t deviceId = 0;
    uint8_t reserved[152] = {};
};

// One recorded period the local player's operation 1 writes: the server that
// recorded it, its start and length (time64_t ticks), 8 unused bytes.
struct SLocalRecordPeriod {
    uint64_t serverId = 0;
    uint64_t start = 0;
    uint64_t length = 0;
    uint8_t reserved[8] = {};
};

// The out record of operation 1: with a null buffer the player writes only
// the count; with a buffer it fills at most `count` periods and writes how
// many it filled.
struct SLocalPeriodList {
    SLocalRecordPeriod* periods = nullptr;
    int32_t count = 0;
};

// The playback player of a controller, made by "createPlayBackPlayer"
// (recording servers over XASP) or "createLocalPlayBackPlayer" (recorded
// files of a folder). It plays any number of sessions in step: play, pause,
// seek, steps and speed act on all of them. "Player n" is operation n.
// One device of a local player's recordings (operation 33). `name` is the
// group name, a line feed and the device name, zero-terminated; either part
// may be empty, and without a line feed the whole text names both.
struct SLocalDeviceRecord {
    uint64_t serverId = 0;
    uint64_t deviceId = 0; // high 32 bits: the group; low 32 bits: the channel
    uint64_t value = 0;    // the device's earliest recorded time
    char name[144] = {};
};

static_assert(sizeof(SLocalDeviceRecord) == 168);

class IPBPlayer {
public:
    // The record that accompanies each frame. Fields in the engine's order at
    // the native width (the embedded holder carries pointers).
    struct frameInfo {
        int32_t lensSetting = -1;  // fisheye lens configuration number
        int32_t lensSdkId = 0;
        uint8_t startFlag = 0;     // set by the engine on a frame playback may start with
        char text[144] = {};
        alignas(8) uint32_t engineValues[5] = {};
        SysUtils::RefcntPointer object;
        uint32_t engineValues2[4] = {};

        frameInfo() = default;
        // Scalars and text byte for byte, the holder by its own rules.
        frameInfo(const frameInfo&) = default;
        frameInfo& operator=(const frameInfo&) = default;
        ~frameInfo() = default;
    };

    // Callbacks the player calls on its own threads; the holders and the
    // frame record are the callee's copies. Video pictures are packed I420.
    // Video, metadata (width and height 0) and thumbnails share one form.
    using VideoCallback = void (*)(time64_t time, SysUtils::RefcntPointer frame, int size, int width, int height,
                                   frameInfo info, void* context);
    using MetadataCallback = VideoCallback;
    using ThumbnailCallback = VideoCallback;
    using AudioCallback = void (*)(time64_t time, SysUtils::RefcntPointer data, int size, int bitsPerSample,
                                   int samplesPerSecond, int channels, void* context);
    using StatusCallback = void (*)(int status, void* context);

    // 0: deleting destructor (the release export deletes the player; when it
    // returns no callback runs any more).
    virtual ~IPBPlayer() = default;
    // 1 (local): the recorded periods of one day (the machine's time zone)
    // of the source's device, see SLocalPeriodList; false with a bad date.
    virtual bool SetLocalSource(SLocalSourceInfo source, int year, int month, int day, SLocalPeriodList* out) = 0;
    // 2 (local): how many recorded files the player holds.
    virtual int64_t GetLocalValue() = 0;
    // 3 (local): one flag per day from `start` in steps of 24 h while before
    // `end` (at most kRecordingDayFlagsSize) into `flags`, non-zero for a day
    // with recordings of the server and device (0: any); writes the count.
    virtual bool GetRecordingDays(uint64_t serverId, uint64_t deviceId, time64_t start, time64_t end,
                                  int utcOffsetMinutes, uint8_t* flags, int* count) = 0;
    // 4: opens a session on the record (session type 2 video, 3 metadata, whose
    // callback comes as `video`); writes its handle. `record` stays valid
    // until the close.
    virtual bool Open(int* handle, const SConnectSessionInfo* record, VideoCallback video, void* videoContext,
                      AudioCallback audio, void* audioContext, StatusCallback status, void* statusContext) = 0;
    // 5: opens a thumbnail session (the record's thumbnail size); pictures
    // come one per operation 27.
    virtual bool OpenThumbnail(int* handle, const SConnectSessionInfo* record, ThumbnailCallback thumbnail,
                               void* thumbnailContext, StatusCallback status, void* statusContext) = 0;
    // 6: moves session `handle` to the item's session record (another server
    // or profile) at its next picture, keeping its callbacks; the five
    // values are reserved (0).
    virtual bool RecordCommand(int handle, SExportItem item, int32_t value0, int32_t value1, int32_t value2,
                               int32_t value3, int32_t value4) = 0;
    // 7: ends the session and sets the handle to 0; when it returns no
    // callback of the session runs any more. False without such a session.
    virtual bool Close(int* handle) = 0;
    // 8: plays forward at the set speed.
    virtual void Play() = 0;
    // 9: plays backward at the set speed.
    virtual void PlayReverse() = 0;
    // 10: pauses; the last picture stays.
    virtual void Pause() = 0;
    // 11: every session moves to the picture at the time (paused sessions
    // deliver it); the next picture of each carries the start flag. A time
    // outside a session's recording ends that session with status 14.
    virtual void Seek(time64_t time) = 0;
    // 12, 13: pauses and delivers the next (previous) picture of every session.
    virtual void StepForward() = 0;
    virtual void StepBackward() = 0;
    // 14, 15: the same for one session.
    virtual void StepForward(int handle) = 0;
    virtual void StepBackward(int handle) = 0;
    // 16: plays from the start of the recordings (the earliest session start).
    virtual void PlayerCommand16() = 0;
    // 17: delivers the last picture of every session again.
    virtual void PlayerCommand17() = 0;
    // 18: the speed (1 normal).
    virtual float GetSpeed() = 0;
    // 19: sets the speed, 1/16 to 16; others are clamped.
    virtual void SetSpeed(float speed) = 0;
    // 20: session `handle` hands on only every `value`-th picture of its
    // play (1 or less: every one), for fast play.
    virtual void PlayerCommand20(int handle, int value) = 0;
    // 21: the play time: the newest picture's handed on, or the time last
    // sought (0 before either).
    virtual time64_t GetPlayTime() = 0;
    // 22: decoded pictures per second of the session (0 without one).
    virtual float GetFrameRate(int handle) = 0;
    // 23: bits per second of the session (0 without one).
    virtual float GetBitrate(int handle) = 0;
    // 24: the session's codec name into a buffer of kEngineCodecNameSize
    // bytes (empty until status 8).
    virtual void GetCodecName(int handle, char* buffer) = 0;
    // 25: the one session whose audio is delivered; 0 clears it.
    virtual void SetAudioSession(int handle) = 0;
    // 26: whether the session is the audio session.
    virtual bool IsAudioPlaying(int handle) = 0;
    // 27: every thumbnail session delivers the picture at the time (status
    // 14 outside its recording); false without a thumbnail session.
    virtual bool RequestThumbnail(time64_t time) = 0;
    // 28: how many pictures the player has delivered.
    virtual int64_t GetPlayerValue28() = 0;
    // 29 (local): takes the recorded files of a folder; `subfolders` not 0
    // takes those of its subfolders too. Path UTF-16, zero-terminated.
    virtual bool OpenLocalFolder(const char16_t* path, int subfolders) = 0;
    // 30 (local): adds one file as a recording of server and device (ids
    // below 2^31) whatever ids its name carries (its start it still must).
    // Given a folder, takes its recordings and its sub-folders' as 29 does.
    virtual bool OpenLocalFile(const char16_t* path, int serverId, int deviceId) = 0;
    // 31: how many sessions are open.
    virtual int GetSessionCount() = 0;
    // 32: session `handle`'s option: 0 normal, 1 hands no pictures on (the
    // session still plays).
    virtual void SetPlayerOption(int handle, int value) = 0;
    // 33 (local, this engine's own, after the engine's 32): the devices of
    // the recordings the player holds, one record per (server, device) in
    // ascending id order. With null `records` writes their number to
    // `count`; else fills at most `*count` records and writes how many it
    // filled. False without `count`.
    virtual bool GetLocalDevices(SLocalDeviceRecord* records, int* count) = 0;
};

inline constexpr int kRecordingDayFlagsSize = 32;

// Playback status codes beyond EngineStatus (the clients act on 1, 4, 5, 6,
// 7, 8 and 14).
namespace PlaybackStatus {
inline constexpr int kThumbnailFailed = 1;   // a thumbnail could not be made
inline constexpr int kLoginFailed = 4;       // refused login, or no login connection
inline constexpr int kConnectFailed = 5;     // server not reached
inline constexpr int kStreamLost = 7;        // the media broke, or the server stopped answering
inline constexpr int kStreamError = 14;      // no picture there: outside the recording, or no such recording
} // namespace PlaybackStatus

// Media and status callbacks of a live session.
using EngineVideoCallback = void (*)(time64_t time, SysUtils::RefcntPointer frame, int size, int width, int height,
                                     int lensSetting, int lensSdkId, int unused, void* context);
using EngineAudioCallback = void (*)(time64_t time, SysUtils::RefcntPointer data, int size, int bitsPerSample,
                                     int samplesPerSecond, int channels, void* context);
using EngineMetadataCallback = void (*)(time64_t time, SysUtils::RefcntPointer data, int size, void* context);
using EngineStatusCallback = void (*)(int status, void* context);

// Status codes a live session reports.
namespace EngineStatus {
inline constexpr int kConnectFailed = 2;   // login or connection failed
inline constexpr int kEngineEvent = 6;
inline constexpr int kStreamLost = 7;      // broken or silent media
inline constexpr int kCodecKnown = 8;      // the codec operation now answers
inline constexpr int kSessionRefused = 11; // the server answered with an error
} // namespace EngineStatus

// Session types of SConnectSessionInfo::sessionType.
inline constexpr int kEngineSessionVideo = 2;
inline constexpr int kEngineSessionMetadata = 3;

// The live player: one per process, shared by every live client. Operations
// in this order.
class ILiveViewPlayer {
public:
    // 0: deleting destructor.
    virtual ~ILiveViewPlayer() = default;
    // 1: opens a session; writes its handle (0: refused) and answers it.
    // `record` stays valid until the close. Null callbacks are not called.
    virtual int Open(int* handle, const SConnectSessionInfo* record, EngineVideoCallback video, void* videoContext,
                     EngineAudioCallback audio, void* audioContext, EngineMetadataCallback metadata,
                     void* metadataContext, EngineStatusCallback status, void* statusContext, int reserved) = 0;
    // 2: ends the session and sets the handle to 0; when it returns no
    // callback of the session runs any more.
    virtual void Close(int* handle) = 0;
    // 3: bits per second of the session (0 without one).
    virtual float GetBitrate(int handle) = 0;
    // 4: decoded pictures per second of the session (0 without one).
    virtual float GetFrameRate(int handle) = 0;
    // 5: the one session whose audio is played; 0 clears it.
    virtual void SetAudioSession(int handle) = 0;
    // 6: a value the session carries; answers whether the session exists.
    virtual bool SetSessionValue(int handle, int value) = 0;
    // 7: whether the session is the audio session.
    virtual bool IsAudioPlaying(int handle) = 0;
    // 8: the session's codec name into a buffer of 260 bytes (UTF-8, empty
    // until status 8).
    virtual void GetCodecName(int handle, char* buffer) = 0;
};

inline constexpr int kEngineCodecNameSize = 260;

// Exports (plain C).
extern "C" {
using CreateLiveViewPlayerFunction = ILiveViewPlayer* (*)();
using CreatePlayBackPlayerFunction = IPBPlayer* (*)();
using CreateLocalPlayBackPlayerFunction = IPBPlayer* (*)();
// Deletes the player (either kind) and clears the caller's pointer.
using ReleasePlayBackPlayerFunction = void (*)(IPBPlayer** player);
}
inline constexpr const char* kEngineLibraryName = "xaclientengine";
inline constexpr const char* kCreateLiveViewPlayerExport = "createLiveViewPlayer";
inline constexpr const char* kCreatePlayBackPlayerExport = "createPlayBackPlayer";
inline constexpr const char* kReleasePlayBackPlayerExport = "releasePlayBackPlayer";
inline constexpr const char* kCreateLocalPlayBackPlayerExport = "createLocalPlayBackPlayer";

static_assert(sizeof(SysUtils::RefcntPointer) == 3 * sizeof(void*));
static_assert(sizeof(IPBPlayer::frameInfo) == (sizeof(void*) == 8 ? 224 : 208));
static_assert(sizeof(SLocalSourceInfo) == 168);
static_assert(offsetof(SLocalSourceInfo, deviceId) == 8);
static_assert(sizeof(SLocalRecordPeriod) == 32);

// ---- metadata query ----
//
// A search of recorded metadata, or a read of a metadata server's logs, run
// by the engine's query object. The records are this system's own layouts at
// the native width (pointers are 8 bytes here); offsets are checked below.

// One device of a query.
struct SQueryMetadataDevice {
    uint64_t serverId = 0;
    uint64_t deviceId = 0;
};

// One filter item of a search; each text is UTF-8, at most 259 bytes and
// zero-terminated.
struct SQueryMetadataFilterItem {
    static constexpr size_t kTextSize = 260;

    int32_t first = 0;
    char text1[kTextSize] = {};
    int32_t second = 0;
    char text2[kTextSize] = {};
    char text3[kTextSize] = {};
};

// The filter of a search; its meaning is the engine's.
struct SQueryMetadataFilterBlock {
    uint8_t firstFlag = 0;
    uint8_t secondFlag = 0;
    uint8_t padding0[2] = {};
    int32_t value = 0;
    int32_t itemCount = 0;
    uint8_t padding1[4] = {};
    SQueryMetadataFilterItem* items = nullptr;
};

// What the agent hands to the query object. The agent allocates, zeroes and
// owns the record, its device array, its filter block and the block's items.
struct SQueryMetadataParam {
    static constexpr size_t kTextSize = 260;
    // Query kinds for the engine.
    static constexpr int32_t kKindLog = 0;
    static constexpr int32_t kKindSearch = 1;

    int32_t sessionId = 0;
    uint8_t padding0[4] = {};
    uint64_t serverId = 0;
    char hostAddress[kTextSize] = {};
    int32_t port = 0;
    char userName[kTextSize] = {};
    char password[kTextSize] = {};
    int32_t queryKind = 0;
    uint8_t padding1[4] = {};
    time64_t startTime = 0;
    time64_t endTime = 0;
    int32_t deviceCount = 0;
    uint8_t padding2[4] = {};
    SQueryMetadataDevice* devices = nullptr;
    SQueryMetadataFilterBlock* filter = nullptr; // null for a log query
};

// Called by the query object for each record found, on its own thread. The
// holder and the frame record are the callee's copies.
using QueryMetadataDataCallback = void (*)(time64_t time, SysUtils::RefcntPointer frame, int value,
                                           IPBPlayer::frameInfo info, void* context);
// Called once when the query ended, with the engine's code (0: done), on the
// query object's thread.
using QueryMetadataDoneCallback = void (*)(int code, void* context);

// The values a metadata log record carries in its frame record: the
// (server id, device id) key in the first four engine values, and the
// period's start and length in the second four, each 64-bit value as two
// 32-bit words, low word first.
inline uint64_t FrameInfoWord64(const uint32_t* words)
{
    return static_cast<uint64_t>(words[0]) | (static_cast<uint64_t>(words[1]) << 32);
}
inline void SetFrameInfoWord64(uint32_t* words, uint64_t value)
{
    words[0] = static_cast<uint32_t>(value);
    words[1] = static_cast<uint32_t>(value >> 32);
}
inline uint64_t MetadataLogServerId(const IPBPlayer::frameInfo& info) { return FrameInfoWord64(&info.engineValues[0]); }
inline uint64_t MetadataLogDeviceId(const IPBPlayer::frameInfo& info) { return FrameInfoWord64(&info.engineValues[2]); }
inline int64_t MetadataLogStart(const IPBPlayer::frameInfo& info)
{
    return static_cast<int64_t>(FrameInfoWord64(&info.engineValues2[0]));
}
inline int64_t MetadataLogLength(const IPBPlayer::frameInfo& info)
{
    return static_cast<int64_t>(FrameInfoWord64(&info.engineValues2[2]));
}

// The query object. Operations in this order.
class IQueryMetadata {
public:
    // 0: deleting destructor (the release export deletes the object; when it
    // returns no callback runs any more).
    virtual ~IQueryMetadata() = default;
    // 1: starts a query; the record stays valid until the done callback.
    // Answers 0 when the query was taken.
    virtual int Start(const SQueryMetadataParam* param, QueryMetadataDataCallback data, void* dataContext,
                      QueryMetadataDoneCallback done, void* doneContext) = 0;
    // 2: stops the running query; it then ends through the done callback.
    virtual void Stop() = 0;
};

// ---- Xaxp manager ----
//
// The engine reaches Xaxp servers through its Xaxp manager: a server object
// per connection, and the server's PTZ control object. The control
// operations carry the engine's operation numbers; each answers true on
// success.

// One preset of a camera.
struct SXaxpPresetEntry {
    int32_t presetNo = 0;
    std::wstring name;
};

// What control operation 24 fills.
struct SXaxpPresetList {
    std::vector<SXaxpPresetEntry> entries;
    bool setPresetByIndex = false;
};

// What control operation 30 fills: a 16-byte header and four patrols.
struct SXaxpPatrol {
    static constexpr int kMaxPresets = 80;
    static constexpr int kNameLength = 32;

    int32_t presets[kMaxPresets];
    int32_t presetCount;
    int32_t dwellTime;
    uint8_t reserved[8];
    char16_t name[kNameLength]; // zero-terminated unless full
};

struct SXaxpPatrolInfo {
    static constexpr int kMaxPatrols = 4;

    uint8_t reserved0[2];
    uint8_t doingPatrol;
    uint8_t reserved1;
    int32_t appliedPatrolIndex;
    uint8_t reserved2[4];
    uint16_t patrolCount;
    uint8_t reserved3[2];
    SXaxpPatrol patrols[kMaxPatrols];
};

class IXaxpPtzControl {
public:
    // Owned by its server object.
    virtual ~IXaxpPtzControl() = default;
    // 23: a movement: home, or a start (move 1) or stop (move 0) of the
    // given axes.
    virtual bool Move(int channel, int home, int move, int pan, int tilt, int zoom, int focus) = 0;
    // 24
    virtual bool GetPresets(int channel, SXaxpPresetList& result) = 0;
    // 25
    virtual bool GotoPreset(int channel, int presetNo) = 0;
    // 26: the name in UTF-8.
    virtual bool SetPreset(int channel, int presetNo, const std::string& name) = 0;
    // 27
    virtual bool ClearPreset(int channel, int presetNo) = 0;
    // 28: speeds from -9 to 9.
    virtual bool Joystick(int channel, int x, int y, int z) = 0;
    // 29
    virtual bool AutoFocus(int channel) = 0;
    // 30: fills the record; the caller zeroes the patrols, not the header.
    virtual bool GetPatrolInfo(int channel, SXaxpPatrolInfo* record) = 0;
    // 32
    virtual bool StartPatrol(int channel, int patrolIndex) = 0;
    // 33
    virtual bool StopPatrol(int channel) = 0;
};

// The login of a server object.
class IXaxpLoginQuery {
public:
    // 1: 0 logged in, 1 refused, anything else failed.
    virtual int GetLoginState() = 0;

protected:
    // Owned by its server object.
    virtual ~IXaxpLoginQuery() = default;
};

// What the query interface answers about a server, its devices, channels,
// streams and PTZ motors. The records are this library's own layouts; texts
// are wide strings.
struct SXaxpServerInfo {
    std::wstring name;
    std::wstring version;
    bool useAlias = false; // take `alias` instead of `name`
    std::wstring alias;
};

// A channel of a device; the whole record is the key GetStreams takes.
struct SXaxpChannel {
    uint64_t id = 0;
    std::wstring name;
};

struct SXaxpDevice {
    uint64_t id = 0;
    std::wstring name;
    std::vector<SXaxpChannel> channels;
    std::vector<uint64_t> ptzMotors; // motor ids
};

struct SXaxpDeviceGroup {
    std::vector<SXaxpDevice> devices;
};

struct SXaxpChannelNumber {
    int32_t number = -1;
    uint64_t channelId = 0;
};

struct SXaxpChannelNumberGroup {
    std::vector<SXaxpChannelNumber> records;
};

// A stream of a channel. `type`: 0 normal, 1 original, 2 low, other minimum.
struct SXaxpStream {
    int32_t type = 0;
    std::wstring bitrate;
    std::wstring resolution;
    std::wstring description; // only tested for being empty
    std::wstring quality;
};

// PTZ capability flags (GetPtzCapability): only the low 32 bits are used.
namespace XaxpPtzFlag {
inline constexpr uint32_t Pan = 0x4;
inline constexpr uint32_t Tilt = 0x8;
inline constexpr uint32_t Zoom = 0x10;
inline constexpr uint32_t Focus = 0x20;
inline constexpr uint32_t Preset = 0x40;
inline constexpr uint32_t Home = 0x200;
inline constexpr uint32_t Continuous = 0x4000;
inline constexpr uint32_t DynamicSpeed = 0x8000;
inline constexpr uint32_t AutoFocus = 0x10000;
} // namespace XaxpPtzFlag

// The queries of one server connection. Each answers true on success; the
// lists are the caller's.
class IXaxpQuery {
public:
    virtual bool GetServerInfo(SXaxpServerInfo* info) = 0;
    // Set once before the device queries (29: the whole device tree).
    virtual void SetQueryParameter(int value) = 0;
    virtual bool GetStreams(const SXaxpChannel& channel, std::vector<SXaxpStream>& streams) = 0;
    virtual bool GetDeviceGroups(std::vector<SXaxpDeviceGroup>& groups) = 0;
    virtual bool GetChannelNumberGroups(std::vector<SXaxpChannelNumberGroup>& groups) = 0;
    virtual bool GetPtzCapability(uint32_t motorId, uint64_t* flags) = 0;

protected:
    // Owned by its server object.
    virtual ~IXaxpQuery() = default;
};

class IXaxpServer {
public:
    // 0: deleting destructor; the caller deletes the server after each
    // command (or read): that releases the connection.
    virtual ~IXaxpServer() = default;
    // 1: the server's PTZ control object (owned by the server).
    virtual IXaxpPtzControl* GetPtzControl() = 0;
    // 2: the server's login query object (owned by the server).
    virtual IXaxpLoginQuery* GetLoginQuery() = 0;
    // The server's query interface (owned by the server).
    virtual IXaxpQuery* GetQuery() = 0;
};

class IXaxpManager {
public:
    // 1: a new server object for the address and login (the caller owns it),
    // or null.
    virtual IXaxpServer* CreateServer(const std::string& hostAddress, int port, const std::string& userName,
                                      const std::string& password) = 0;

protected:
    // The manager is the engine's and lives as long as the library.
    virtual ~IXaxpManager() = default;
};

// Exports (plain C).
extern "C" {
using CreateQueryMetadataFunction = IQueryMetadata* (*)();
using ReleaseQueryMetadataFunction = void (*)(IQueryMetadata** query);
using GetXaxpManagerFunction = IXaxpManager* (*)();
}
inline constexpr const char* kCreateQueryMetadataExport = "createQueryMetadata";
inline constexpr const char* kReleaseQueryMetadataExport = "releaseQueryMetadata";
inline constexpr const char* kGetXaxpManagerExport = "GetXaxpManager";

static_assert(sizeof(SQueryMetadataDevice) == 16);
static_assert(sizeof(SQueryMetadataFilterItem) == 788);
static_assert(offsetof(SQueryMetadataFilterItem, text2) == 268);
static_assert(offsetof(SQueryMetadataFilterItem, text3) == 528);
static_assert(offsetof(SQueryMetadataFilterBlock, value) == 4);
static_assert(offsetof(SQueryMetadataFilterBlock, itemCount) == 8);
static_assert(offsetof(SQueryMetadataFilterBlock, items) == 16);
static_assert(offsetof(SQueryMetadataParam, serverId) == 8);
static_assert(offsetof(SQueryMetadataParam, hostAddress) == 16);
static_assert(offsetof(SQueryMetadataParam, port) == 276);
static_assert(offsetof(SQueryMetadataParam, userName) == 280);
static_assert(offsetof(SQueryMetadataParam, password) == 540);
static_assert(offsetof(SQueryMetadataParam, queryKind) == 800);
static_assert(offsetof(SQueryMetadataParam, startTime) == 808);
static_assert(offsetof(SQueryMetadataParam, endTime) == 816);
static_assert(offsetof(SQueryMetadataParam, deviceCount) == 824);
static_assert(offsetof(SQueryMetadataParam, devices) == 832);
static_assert(offsetof(SQueryMetadataParam, filter) == 840);
static_assert(sizeof(SXaxpPatrol) == 400);
static_assert(offsetof(SXaxpPatrol, presetCount) == 320);
static_assert(offsetof(SXaxpPatrol, dwellTime) == 324);
static_assert(offsetof(SXaxpPatrol, name) == 336);
static_assert(offsetof(SXaxpPatrolInfo, doingPatrol) == 2);
static_assert(offsetof(SXaxpPatrolInfo, appliedPatrolIndex) == 4);
static_assert(offsetof(SXaxpPatrolInfo, patrolCount) == 12);
static_assert(offsetof(SXaxpPatrolInfo, patrols) == 16);
static_assert(sizeof(SXaxpPatrolInfo) == 1616);

// ---- export ----
//
// The engine's video exporter writes a recorded range of one camera into a
// file; its metadata exporter hands the recorded metadata of a range to a
// record callback or writes it into a file. Both report through a status
// callback; the video exporter also through an information callback.

// One video export, handed to the exporter by value. 4400 bytes.
struct SExportItem {
    static constexpr size_t kTextSize = 260;
    static constexpr size_t kTextLimit = 259;

    SConnectSessionInfo session;
    int32_t format = -1;
    uint8_t reserved0[4] = {};
    int64_t start = 0;
    int64_t end = 0;
    int32_t option = 0;
    uint8_t noItemFlag = 0;       // 1 when the job's item flag is false
    uint8_t formatFlag = 0;       // 1 for formats 1 and 4
    char outputPath[kTextSize] = {};
    char cameraName[kTextSize] = {};
    uint8_t reserved1[2] = {};
    int32_t jobIndex = 0;
    int32_t value0 = 0;
    int32_t value1 = 0;
    char text[kTextSize] = {};

    SExportItem() { session.Clear(); }
};

// One metadata export, handed to the exporter by address. With no file
// (format -1) the records go to the record callback.
struct SMetadataExportItem {
    static constexpr size_t kTextSize = 260;

    SConnectSessionInfo session;
    int64_t start = 0;
    int64_t end = 0;
    int32_t format = -1;
    int32_t option = 0;
    int32_t width = 0;
    int32_t height = 0;
    char outputPath[kTextSize] = {};
    uint8_t reserved[4] = {};

    SMetadataExportItem() { session.Clear(); }
};

// One output format the video exporter offers.
struct SExportFormatInfo {
    static constexpr int kMaxOptions = 6;
    static constexpr size_t kTextSize = 260;

    int32_t value = 0;
    char name[kTextSize] = {};
    int32_t optionCount = 0;
    char options[kMaxOptions][kTextSize] = {};
};

// Video export callbacks: (job index, status, value, unused, context) and
// (job index, a, b, c, d, e, context).
using ExportStatusCallback = void (*)(int jobIndex, int status, int value, int unused, void* context);
using ExportInfoCallback = void (*)(int jobIndex, int a, int b, int c, int d, int e, void* context);
// Metadata export callbacks.
using MetadataExportRecordCallback = void (*)(time64_t time, SysUtils::RefcntPointer data, int size, int a, int b,
                                              IPBPlayer::frameInfo info, void* context);
using MetadataExportStatusCallback = void (*)(int status, int value, void* context);

// Statuses of the video status callback.
namespace ExportStatus {
inline constexpr int kDone = 0;
inline constexpr int kProgress = 1;   // value: percent of this job
inline constexpr int kFailed = 6;
inline constexpr int kSkipped = 7;
inline constexpr int kNotSupported = 12;
inline constexpr int kNoData = 13;
} // namespace ExportStatus

// The video exporter. Operations in this order.
class IVideoExporter {
public:
    // 0: deleting destructor; when the release export returns no callback
    // runs any more.
    virtual ~IVideoExporter() = default;
    // 1: starts one export on the exporter's thread; false when refused.
    // The job ends with status 0, 6, 7, 12 or 13.
    virtual bool Export(SExportItem item, ExportInfoCallback info, void* infoContext, ExportStatusCallback status,
                        void* statusContext) = 0;
    // 2: stops the running export (it ends with status 6).
    virtual void Stop() = 0;
    // 3: the formats offered: with a null buffer the count, else fills at
    // most `count` records and answers how many it filled.
    virtual int GetFormats(SExportFormatInfo* buffer, int count) = 0;
};

// The metadata exporter. Operations in this order.
class IMetadataExporter {
public:
    virtual ~IMetadataExporter() = default;
    // 1: starts one export; false when refused. Metadata statuses: 1
    // progress, 4 to 7 the failures, others the end.
    virtual bool Export(const SMetadataExportItem* item, MetadataExportRecordCallback record, void* recordContext,
                        MetadataExportStatusCallback status, void* statusContext) = 0;
};

extern "C" {
using CreateVideoExporterFunction = IVideoExporter* (*)(IPBPlayer* player);
using ReleaseVideoExporterFunction = void (*)(IVideoExporter** exporter);
using CreateMetadataExporterFunction = IMetadataExporter* (*)();
using ReleaseMetadataExporterFunction = void (*)(IMetadataExporter** exporter);
}
inline constexpr const char* kCreateVideoExporterExport = "createVideoExporter";
inline constexpr const char* kReleaseVideoExporterExport = "releaseVideoExporter";
inline constexpr const char* kCreateMetadataExporterExport = "createMetadataExporter";
inline constexpr const char* kReleaseMetadataExporterExport = "releaseMetadataExporter";

static_assert(sizeof(SExportItem) == 4400);
static_assert(offsetof(SExportItem, format) == 3576);
static_assert(offsetof(SExportItem, start) == 3584);
static_assert(offsetof(SExportItem, end) == 3592);
static_assert(offsetof(SExportItem, option) == 3600);
static_assert(offsetof(SExportItem, noItemFlag) == 3604);
static_assert(offsetof(SExportItem, formatFlag) == 3605);
static_assert(offsetof(SExportItem, outputPath) == 3606);
static_assert(offsetof(SExportItem, cameraName) == 3866);
static_assert(offsetof(SExportItem, jobIndex) == 4128);
static_assert(offsetof(SExportItem, text) == 4140);
static_assert(offsetof(SMetadataExportItem, start) == 3576);
static_assert(offsetof(SMetadataExportItem, format) == 3592);
static_assert(offsetof(SMetadataExportItem, width) == 3600);
static_assert(offsetof(SMetadataExportItem, outputPath) == 3608);
static_assert(sizeof(SMetadataExportItem) == 3872);
static_assert(sizeof(SExportFormatInfo) == 1828);

// ---- backup ----
//
// The engine's video backuper fetches the recorded files of one camera and
// range from the server a session record names, and hands them through its
// callback: kind 3 a file name (data: the zero-terminated name), kind 2 a
// block of the file's bytes, kind 1 the end of the fetch; any other kind is
// an error. Kind 0 carries nothing.
using BackupCallback = void (*)(int kind, const char* data, int length, void* context);

namespace BackupKind {
inline constexpr int kNothing = 0;
inline constexpr int kEnd = 1;
inline constexpr int kData = 2;
inline constexpr int kFileName = 3;
inline constexpr int kError = 4;
} // namespace BackupKind

// The video backuper. Operations in this order.
class IVideoBackuper {
public:
    // 0: deleting destructor; when the release export returns no callback
    // runs any more.
    virtual ~IVideoBackuper() = default;
    // 1: starts one fetch on the backuper's thread; `record` is copied.
    // False when refused.
    virtual bool Backup(const SConnectSessionInfo* record, time64_t start, time64_t end, BackupCallback callback,
                        void* context) = 0;
    // 2: whether a fetch runs.
    virtual bool IsBusy() = 0;
    // 3: stops the running fetch and waits for its thread; no callback runs
    // after it returns.
    virtual void Stop() = 0;
};

extern "C" {
using CreateVideoBackuperFunction = IVideoBackuper* (*)();
using ReleaseVideoBackuperFunction = void (*)(IVideoBackuper** backuper);
}
inline constexpr const char* kCreateVideoBackuperExport = "createVideoBackuper";
inline constexpr const char* kReleaseVideoBackuperExport = "releaseVideoBackuper";

// ---- search playback ----

// What accompanies each decoded picture of a search playback: its size and a
// second counted object of the engine (may be empty).
struct SSearchFrameInfo {
    int32_t width = 0;
    int32_t height = 0;
    SysUtils::RefcntPointer extra;
};

// Picture callback of a search playback: the picture's time, its 8-bit luma
// plane (width bytes per row, rows one after the other) and its record.
using SearchFrameCallback = void (*)(time64_t time, SysUtils::RefcntPointer frame, SSearchFrameInfo info,
                                     void* context);
// Status callback of a search playback.
using SearchStatusCallback = void (*)(int code, void* context);

// Status codes of a search playback.
namespace SearchStatus {
inline constexpr int kOpenFailed = 1;
inline constexpr int kNoRecording = 4;
inline constexpr int kStreamLost = 7;
inline constexpr int kRangeEnded = 9; // every picture of the range was handed out
inline constexpr int kDecodeFailed = 10;
} // namespace SearchStatus

// The engine's decoding playback of a recorded range, small, for searches in
// the pictures. Operations in this order.
class ISearchPlayback {
public:
    // 0: deleting destructor; when the release export returns no callback
    // runs any more.
    virtual ~ISearchPlayback() = default;
    // 1: starts playing `item`'s session from item.start to item.end, the
    // pictures scaled to item.value0 x item.value1 (352 x 240 for a motion
    // search); writes the playback's handle (0: refused) and answers it.
    // `mode` 1 hands out luma planes.
    virtual int Start(int* handle, SExportItem item, int mode, SearchFrameCallback frame, void* frameContext,
                      SearchStatusCallback status, void* statusContext) = 0;
    // 2: stops the playback and sets the handle to 0; when it returns no
    // callback of the playback runs any more.
    virtual void Stop(int* handle) = 0;
};

extern "C" {
using CreateSearchPlaybackFunction = ISearchPlayback* (*)();
using ReleaseSearchPlaybackFunction = void (*)(ISearchPlayback** playback);
}
inline constexpr const char* kCreateSearchPlaybackExport = "createSearchPlayback";
inline constexpr const char* kReleaseSearchPlaybackExport = "releaseSearchPlayback";
// ---- engine utilities ----
//
// The engine's utility object: one operation that runs a utility command of
// the engine with a text and a number and answers its result. Released
// through its release export only.
class IXaClientEngineUtils {
public:
    // 0: runs `command` with `text` (may be null) and `value`.
    virtual int Run(int command, const char* text, int value) = 0;

protected:
    ~IXaClientEngineUtils() = default;
};

extern "C" {
using CreateXaClientEngineUtilsFunction = IXaClientEngineUtils* (*)();
using ReleaseXaClientEngineUtilsFunction = void (*)(IXaClientEngineUtils** utilities);
}
inline constexpr const char* kCreateXaClientEngineUtilsExport = "CreateXaClientEngineUtils";
inline constexpr const char* kReleaseXaClientEngineUtilsExport = "ReleaseXaClientEngineUtils";
