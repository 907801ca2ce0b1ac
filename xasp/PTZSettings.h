#pragma once
// The PTZ settings of one camera as the server's PTZ replies give them: the
// preset tables, the patrol setting, the user-defined presets and the
// capabilities. The panel holds one of each record and fills them on the UI
// thread; the XASP client's PTZ requests write into them.
//
// Counts and names from a server never reach past the records: preset
// counts stop at kPresetCount, patrol groups at kPatrolGroupCount, points at
// kPatrolPointCount, user presets at kUserPresetCount, and the names of the
// 32-byte fields (patrol groups, user presets) at kShortNameBytes.
#include <array>
#include <cstdint>
#include <string>

class OwnedBuffer;

// One patrol group: the presets it visits and how.
struct XaspPatrolGroup {
    std::array<int, 64> points{};
    int pointCount = 0;
    int period = 0;
    int preTime = 0;
    int nextPoint = 0;
    // At most 31 bytes: the server keeps it in a zero-terminated 32-byte field.
    std::string name;
};

struct XaspPatrolSetting {
    int enable = 0;
    // Carried in the patrol block; no request reads or sends it.
    int reserved = 0;
    int activeGroupIndex = 0;
    int eventTriggerGroupIndex = 0;
    std::array<XaspPatrolGroup, 4> groups{};
};

struct PTZUserPreset {
    std::string name;
    int number = -1;
    bool set = false;
};

class CPTZSettings {
public:
    static constexpr int kPresetCount = 272;
    static constexpr int kUserPresetCount = 10;
    static constexpr int kPatrolGroupCount = 4;
    static constexpr int kPatrolPointCount = 64;
    // Longest name a 32-byte zero-terminated field holds.
    static constexpr size_t kShortNameBytes = 31;
    // The preset entries of the binary preset body.
    static constexpr int kBodyPresetCount = 32;
    // Bytes of the patrol block in the binary preset body.
    static constexpr uint32_t kPatrolBlockBytes = 1232;
    // A converted preset name of the binary body must fit in this many bytes.
    static constexpr size_t kMaxPresetNameBytes = 128;

    CPTZSettings();

    // Every number, flag and preset-table entry 0, the patrol setting zero;
    // preset names and user presets stay. Done before every new camera.
    void Reset();

    // Reads the binary preset body of a PTZGETPRESET reply (little-endian,
    // field by field). A field is read only when enough bytes remain, and the
    // fields after it are tried with what remains; a preset name that runs
    // past the body ends the read.
    void Parse(OwnedBuffer& body);

    // A preset count as the tables can hold it.
    static int ClampPresetCount(int64_t count);

    // 1: the preset names arrive in UTF-8.
    int TextEncoding = 0;
    int PTZEnable = 0;
    std::array<uint8_t, kPresetCount> PresetSet{};
    std::array<std::string, kPresetCount> PresetName;
    std::array<uint8_t, kPresetCount> PresetDwells{};
    std::array<uint8_t, kPresetCount> PresetSpeeds{};
    int MaxPresetNumber = 0;
    int SetPresetByIndex = 0;
    uint8_t LiLinGroups = 0;
    int CameraType = 0;
    XaspPatrolSetting PatrolSetting;
    int IsLiLinPTZ = 0;
    int SupportHome = 0;
    int SupportMouseMove = 0;
    std::array<PTZUserPreset, kUserPresetCount> UserPresets;
    bool HasLockInfo = false;
    int LockPTZ = 0;
    int HasLockPTZPrivilege = 0;

private:
    bool ReadPresetEntry(OwnedBuffer& body, int index);
    void ReadPatrolBlock(OwnedBuffer& body);
    void ReadUserPresets(OwnedBuffer& body);
};

// Further PTZ facts from the reply headers of PTZGETPRESET and
// PTZGETPTZINFO.
class CPTZSettingsExt {
public:
    static constexpr int kAutoPanBit = 0x100;
    static constexpr int kSpeedDomeMenuBit = 0x400;

    // 1 "enable", 0 "disable".
    int ContinuousPatrol = 1;
    int ClearAllPresetsSupport = 1;
    int Reserved1 = 0;
    int Reserved2 = 0;
    // -1: every capability.
    int PTZCapability = -1;

    bool OffersAutoPan() const { return (PTZCapability & kAutoPanBit) != 0; }
    bool OffersSpeedDomeMenu() const { return (PTZCapability & kSpeedDomeMenuBit) != 0; }
};

// A name cut to what a 32-byte zero-terminated field holds.
std::string ShortPTZName(std::string name);
