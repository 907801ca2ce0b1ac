#pragma once
// The protocol object of the older (1.x) servers' library, loaded by name
// as "Vorun1XRPCProtocol" ("libVorun1XRPCProtocol.so" beside the program).
// The library exports
//   IVorun1XRPCProtocol* createVorun1XRPCProtocol();          null on failure
//   void releaseVorun1XRPCProtocol(IVorun1XRPCProtocol*);
// and the object is given back through the release entry, never deleted by
// the caller.
//
// Operations are declared in the library's order; the data operations join
// the table with the agents that use them. Texts are zero-terminated UTF-8.
// Every operation that talks to the server sets its `result` to 0 on
// success, else to one of the library's failure codes:
//   401    the user name or password was refused
//   10003  the server could not be reached
// (MapOneXRpcResultCode turns them into agent result codes).
//
// Devices are addressed by a 32-bit sensor id, the low 32 bits of the
// 64-bit device id. Records the caller passes are the caller's and are only
// read during the call. Reply records are the library's: they stay valid
// until the next call of the same operation (or the object's release), and
// the caller never frees them. A failed call returns no record.
#include <cstddef>
#include <cstdint>
#include <cstring>

// A zero-terminated copy of `size` bytes in a new character array: the form
// in which the records hold their texts (freed with array delete).
inline char* Vorun1XNewText(const char* bytes, std::size_t size)
{
    char* copy = new char[size + 1];
    if (size > 0)
        std::memcpy(copy, bytes, size);
    copy[size] = '\0';
    return copy;
}

// Every data class of the library derives from this one: each object starts
// with its table pointer, and its destructor frees what the object owns.
class Vorun1XDataBaseClass {
public:
    Vorun1XDataBaseClass() = default;
    virtual ~Vorun1XDataBaseClass() = default;
    Vorun1XDataBaseClass(const Vorun1XDataBaseClass&) = delete;
    Vorun1XDataBaseClass& operator=(const Vorun1XDataBaseClass&) = delete;
};

// One preset of a patrol.
class VORUN_PresetInPatrolItem : public Vorun1XDataBaseClass {
public:
    std::int32_t presetNo = 0;
    std::int32_t duration = 0;
};

// One patrol: the name (zero-terminated UTF-8, array-allocated) and its
// presets (array-allocated), both freed with the item.
class VORUN_PatrolItem : public Vorun1XDataBaseClass {
public:
    ~VORUN_PatrolItem() override
    {
        delete[] name;
        delete[] presets;
    }
    char* name = nullptr;
    std::uint8_t autoContinue = 0;
    std::int32_t idleTime = 0;
    std::uint32_t presetCount = 0;
    VORUN_PresetInPatrolItem* presets = nullptr;
};

// The patrols of a PTZ camera; the item array is freed with the object.
class VORUN_PtzPatrolData : public Vorun1XDataBaseClass {
public:
    ~VORUN_PtzPatrolData() override { delete[] items; }
    std::uint32_t count = 0;
    VORUN_PatrolItem* items = nullptr;
};

// Reply of getPtzPreset: the camera's presets by index.
class VORUN_PtzPresetItem : public Vorun1XDataBaseClass {
public:
    ~VORUN_PtzPresetItem() override { delete[] name; }
    std::int32_t presetNo = 0;
    char* name = nullptr;
};
class VORUN_PtzPresetData : public Vorun1XDataBaseClass {
public:
    ~VORUN_PtzPresetData() override { delete[] items; }
    std::int32_t count = 0;
    VORUN_PtzPresetItem* items = nullptr;
};

// Reply of getPtzPatrolStatus.
class VORUN_PtzPatrolStatus : public Vorun1XDataBaseClass {
public:
    std::uint8_t doingPatrol = 0;
    std::int32_t appliedPatrolIndex = 0;
};

// Reply of getPtzPatrolParameterLimit, in the order of SPatrolConstraints.
class VORUN_PtzPatrolParameterLimit : public Vorun1XDataBaseClass {
public:
    std::int32_t maxPatrolNameLength = 0;
    std::int32_t maxPatrolAmount = 0;
    std::int32_t maxPresetAmountPerPatrol = 0;
    std::int32_t maxPresetDuration = 0;
    std::int32_t minPresetDuration = 0;
    std::int32_t defaultPresetDuration = 0;
    std::int32_t maxPatrolIdleTime = 0;
    std::int32_t minPatrolIdleTime = 0;
    std::int32_t defaultPatrolIdleTime = 0;
};

// One volume of the basic status.
struct VORUN_VolumeCapacity {
    std::uint8_t index = 0;
    std::uint32_t capacity = 0;
};

// Reply of getPresentServerBasicStatus.
class VORUN_ServerBasicStatus : public Vorun1XDataBaseClass {
public:
    ~VORUN_ServerBasicStatus() override { delete[] volumes; }
    std::uint8_t bitrateUnit = 0;
    std::uint32_t validBitMask = 0;
    std::uint32_t ulBitrate1 = 0;
    std::uint32_t dlBitrate1 = 0;
    std::uint32_t ulBitrate2 = 0;
    std::uint32_t dlBitrate2 = 0;
    float cpuTemperature = 0;
    float systemTemperature = 0;
    std::uint16_t cpuFanSpeed = 0;
    std::uint16_t systemFanSpeed = 0;
    float cpuLoading = 0;
    std::uint32_t volumeCount = 0;
    VORUN_VolumeCapacity* volumes = nullptr;
};

// Reply of getRecordingDates: one per requested sensor, the month's dates
// as zero-terminated UTF-8 text.
class VORUN_RecordingDates : public Vorun1XDataBaseClass {
public:
    ~VORUN_RecordingDates() override { delete[] dates; }
    char* dates = nullptr;
};

// The PTZ command record: 52 bytes, little-endian, the kind and then at most
// 48 bytes of fields that depend on it; bytes a kind does not use are zero.
// Directions: pan 1 right / 0 left, tilt 1 down / 0 up, zoom 1 out / 0 in,
// focus 1 far / 0 near.
struct VORUN_PtzAxis {
    std::uint8_t enabled;
    std::uint8_t padding[3];
    std::int32_t direction;
    std::int32_t speed;
};
struct VORUN_PTZCommand {
    enum Kind : std::int32_t {
        kContinuousMove = 1,  // axes: pan, tilt, zoom, focus
        kStop = 2,            // stop: pan, tilt, zoom, focus
        kAutoFocus = 3,
        kHome = 4,
        kAreaZoom = 5,        // area: view width, view height, left, top, width, height, speed level
        kStartPatrol = 6,     // value: patrol index
        kStopPatrol = 7,
        kGotoPreset = 8,      // value: preset number
        kSetPreset = 9,       // value: preset number; sent inside a VORUN_PresetSet
        kClearPreset = 10,    // value: preset number
        kJoystick = 14,       // axes as for the continuous move
    };
    std::int32_t kind;
    union {
        VORUN_PtzAxis axes[4];
        std::uint8_t stop[4];
        std::int32_t area[7];
        std::int32_t value;
    };
};
static_assert(sizeof(VORUN_PtzAxis) == 12 && sizeof(VORUN_PTZCommand) == 52, "the PTZ record is 52 bytes");

// A set-preset command with its name: the library reads the name through the
// object that holds the command it was given. The name (array-allocated) is
// freed with the object when the pointer is not null.
class VORUN_PresetSet : public Vorun1XDataBaseClass {
public:
    VORUN_PresetSet() : command{} {}
    ~VORUN_PresetSet() override { delete[] name; }
    // The object whose `command` member `part` is.
    static const VORUN_PresetSet* Holding(const VORUN_PTZCommand* part)
    {
        static const VORUN_PresetSet probe;
        const auto offset = reinterpret_cast<const char*>(&probe.command) - reinterpret_cast<const char*>(&probe);
        return reinterpret_cast<const VORUN_PresetSet*>(reinterpret_cast<const char*>(part) - offset);
    }
    VORUN_PTZCommand command;
    char* name = nullptr;
};

class VORUN_PrivilegePart;
class VORUN_EMapTreeData;
class VORUN_SupportedEventList;
class VORUN_EventActionPairList;
class VORUN_ViewFolder;
class VORUN_PanoramaUnit;
class VORUN_DeviceTree;
// The management servers' e-map pictures: the id lists (entries in the
// field order of the 2.x lists) and one picture with its format text
// ("png", "jpg", ...).
struct VORUN_EMapImageInfo {
    std::int32_t id;
    std::int32_t size;
    std::int32_t imageType;
};

struct VORUN_EMapIconImageInfo {
    std::int32_t id;
    std::int32_t size;
    std::int32_t iconType;
    std::int32_t imageType;
};

class VORUN_EMapImageIDList : public Vorun1XDataBaseClass {
public:
    ~VORUN_EMapImageIDList() override { delete[] items; }
    std::uint32_t count = 0;
    VORUN_EMapImageInfo* items = nullptr;
};

class VORUN_EMapIconImageIDList : public Vorun1XDataBaseClass {
public:
    ~VORUN_EMapIconImageIDList() override { delete[] items; }
    std::uint32_t count = 0;
    VORUN_EMapIconImageInfo* items = nullptr;
};

// The bytes and the format text are owned (array delete) by the object.
class VORUN_ImageData : public Vorun1XDataBaseClass {
public:
    ~VORUN_ImageData() override
    {
        delete[] data;
        delete[] format;
    }
    std::int32_t size = 0;
    unsigned char* data = nullptr;
    char* format = nullptr;
};

class IVorun1XRPCProtocol {
public:
    // Connect, receive and send time-outs in seconds.
    virtual void setTimeoutA(int seconds) = 0;
    virtual void setTimeoutB(int seconds) = 0;
    virtual void setTimeoutC(int seconds) = 0;
    // "http://host:port", as MakeHttpAddress writes it; a text without the
    // scheme names the host and port alone.
    virtual void setServerAddress(const char* address) = 0;
    virtual void setUserName(const char* userName) = 0;
    virtual void setPassword(const char* password) = 0;
    // Ends the session `login` opened; called right after it.
    virtual void close() = 0;
    // The connection test: logs in and out at once.
    virtual void checkLogin(int* result) = 0;
    // Logs in offering `count` protocol versions ("1.0.0.0", ...).
    virtual void login(int count, const char* const* versions, int* result) = 0;

    // The recording servers' operations.
    virtual void outputRelayControl(std::uint32_t sensorId, int on, int* result) = 0;
    virtual void startRecording(std::uint32_t sensorId, int* result) = 0;
    virtual void stopRecording(std::uint32_t sensorId, int* result) = 0;
    virtual const VORUN_PtzPresetData* getPtzPreset(std::uint32_t sensorId, int* result) = 0;
    virtual const VORUN_PtzPatrolData* getPtzPatrol(std::uint32_t sensorId, int* result) = 0;
    virtual void setPtzPatrol(std::uint32_t sensorId, const VORUN_PtzPatrolData* patrols, int* result) = 0;
    virtual const VORUN_PtzPatrolStatus* getPtzPatrolStatus(std::uint32_t sensorId, int* result) = 0;
    virtual const VORUN_PtzPatrolParameterLimit* getPtzPatrolParameterLimit(std::uint32_t sensorId, int* result) = 0;
    virtual const VORUN_ServerBasicStatus* getPresentServerBasicStatus(int* result) = 0;
    // Bytes recorded between the two times. Times here are time64_t ticks
    // (100 ns since 1601-01-01 UTC).
    virtual std::uint64_t queryBackupDataSize(std::uint32_t sensorId, std::int64_t start, std::int64_t end,
                                              int* result) = 0;
    // A set-preset command (kind 9) is the `command` of a VORUN_PresetSet.
    virtual void ptzControl(std::uint32_t sensorId, const VORUN_PTZCommand* command, int* result) = 0;
    // The days with recordings between the two times, one record per sensor;
    // `areaCode` and `dst` are 0 and the time-zone offset in minutes.
    virtual const VORUN_RecordingDates* getRecordingDates(int count, const std::uint32_t* sensorIds,
                                                          std::int64_t start, std::int64_t end, int areaCode,
                                                          int dst, int* result) = 0;

    // The management servers' data operations (records in Vorun1XRecords.h).
    // `part` 0 or 1 of the role's general bit stream.
    virtual const VORUN_PrivilegePart* getUserPrivilege(int part, int* result) = 0;
    virtual const VORUN_EMapTreeData* getEMapTreeList(int* result) = 0;
    virtual bool setEMapTreeList(const VORUN_EMapTreeData* tree, int* result) = 0;
    virtual const VORUN_SupportedEventList* getAllSupportedEventList(int* result) = 0;
    // The pairs of the server at the current address whose action is one of
    // the `count` action types.
    virtual const VORUN_EventActionPairList* getEventActionPairSetting(int count, const std::int32_t* actionTypes,
                                                                       int* result) = 0;
    virtual const VORUN_ViewFolder* getLayoutList(int* result) = 0;
    // `kind` 1 private, 0 shared.
    virtual const VORUN_ViewFolder* getViewTree(int kind, int* result) = 0;
    virtual bool setViewTree(int kind, const VORUN_ViewFolder* folder, int* result) = 0;
    virtual const VORUN_PanoramaUnit* getPanoramaList(int* result) = 0;
    virtual bool setPanoramaList(const VORUN_PanoramaUnit* unit, int* result) = 0;
    // `level` 0 and `root` "0": the whole tree.
    virtual const VORUN_DeviceTree* getVorunDeviceTreeList(int level, const char* root, int* result) = 0;
    // The management servers' e-map pictures. setEMapImage stores the
    // picture for the map picture `id` and returns the id it was stored
    // under.
    virtual const VORUN_EMapImageIDList* getEMapImageIDList(int* result) = 0;
    virtual const VORUN_EMapIconImageIDList* getEMapIconImageIDList(int* result) = 0;
    virtual const VORUN_ImageData* getEMapImage(std::int32_t id, int* result) = 0;
    virtual std::int32_t setEMapImage(std::int32_t id, const VORUN_ImageData* image, int* result) = 0;
    virtual const VORUN_ImageData* getEMapIconImage(std::int32_t id, int* result) = 0;

protected:
    ~IVorun1XRPCProtocol() = default;
};

extern "C" {
using CreateVorun1XRPCProtocolFunction = IVorun1XRPCProtocol* (*)();
using ReleaseVorun1XRPCProtocolFunction = void (*)(IVorun1XRPCProtocol*);
}
