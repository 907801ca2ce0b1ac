/*
 * Node classes form trees of owned heap objects, and every destructor here is virtual through
 * Vorun1XDataBaseClass, so deleting a node through a base pointer frees the whole subtree below
 * it. Device-tree and panorama groups, e-map indicators and views hold their children as arrays of
 * pointers, deleting each one and then the array. View folders instead hold their folders, views
 * and carousels as arrays of objects, freed by array delete. Only the panorama classes set `type`
 * themselves; for every other node the code that builds it must set the matching EVorunEntityType
 * value.
 */
#pragma once
// The data records of the older (1.x) servers' protocol library: the device
// tree, the view, layout, e-map and panorama trees and the plain replies of
// its data calls. The library and the agents share this header; the layouts
// are this header's own (plain members, texts as zero-terminated UTF-8 in
// array-allocated buffers). Every object owns its texts, arrays and children
// and frees them with itself.
#include <cstdint>
#include <string>

#include "agent/api/Vorun1XRPCProtocol.h"

// Node types of the device tree and the e-map tree.
enum EVorunEntityType : std::int32_t {
    kVorunSensorIndicator = 2,
    kVorunServerIndicator = 3,
    kVorunIOIndicator = 4,
    kVorunEMapIndicator = 6,
    kVorunDirectory = 7,
    kVorunArchiver = 9,
    kVorunDeviceGroup = 10,
    kVorunIODeviceGroup = 11,
    kVorunPanoramaUnit = 12,
    kVorunSensor = 13,
    kVorunDigitalInput = 14,
    kVorunOutputRelay = 15,
    kVorunPTZMotor = 19,
    kVorunPanorama = 20,
};

// A copy of `text` in the form the records hold texts.
inline char* Vorun1XNewText(const std::string& text)
{
    // Copies by size, not up to the first zero byte, so a text with embedded zeros is copied
    // whole; "ab" becomes a three-byte array ending in '\0'.
    return Vorun1XNewText(text.data(), text.size());
}

// Base of every device-tree and e-map node. `name` and `info` are freed with array delete, so they
// must come from new[], as Vorun1XNewText gives them.
class VORUN_Entity : public Vorun1XDataBaseClass {
public:
    ~VORUN_Entity() override
    {
        delete[] name;
        delete[] info;
    }
    std::int32_t serverId = 0; // the 1.x id of the owning server
    std::int32_t id = 0;
    char* name = nullptr;
    char* info = nullptr;
    std::int32_t type = 0;
};

// Owns `childCount` children. Each is deleted through Entity's virtual destructor, so a child that
// is itself a group frees its own subtree first.
class VORUN_Group : public VORUN_Entity {
public:
    ~VORUN_Group() override
    {
        // The null test lets a non-zero count sit beside a missing array, and null slots cost
        // nothing because deleting null does nothing.
        for (std::uint32_t i = 0; children != nullptr && i < childCount; ++i)
            delete children[i];
        delete[] children;
    }
    std::uint32_t childCount = 0;
    VORUN_Entity** children = nullptr;
};

// The management server (type 7) or a recording server (type 9).
class VORUN_ServerGroup : public VORUN_Group {
public:
    // Frees only the server texts; the Group and Entity destructors then run and free the
    // children, the name and the info.
    ~VORUN_ServerGroup() override
    {
        delete[] mac;
        delete[] role;
        delete[] lanAddress;
        delete[] wanAddress;
        delete[] serverVersion;
    }
    char* mac = nullptr; // 12 hexadecimal digits
    char* role = nullptr;
    char* lanAddress = nullptr;
    std::int32_t lanPort = 0;
    char* wanAddress = nullptr;
    std::int32_t wanPort = 0;
    std::int32_t timeZoneAreaCode = 0;
    std::int32_t timeZoneDst = 0;
    char* serverVersion = nullptr;
};
// Add no members; only the class and the `type` value (7 or 9) tell a directory from an archiver.
class VORUN_Directory : public VORUN_ServerGroup {};
class VORUN_Archiver : public VORUN_ServerGroup {};

// A device unit (type 10) or an I/O box (type 11).
class VORUN_DeviceGroup : public VORUN_Group {
public:
    ~VORUN_DeviceGroup() override
    {
        delete[] mac;
        delete[] address;
        delete[] loginName;
        delete[] password;
    }
    char* mac = nullptr;
    char* address = nullptr;
    std::int32_t port = 0;
    char* loginName = nullptr;
    char* password = nullptr;
};

// Not derived from the data base class. Entries live in an array that VORUN_Sensor frees with
// delete[], which runs each entry's destructor on its six texts.
struct VORUN_StreamProfileEntry {
    ~VORUN_StreamProfileEntry()
    {
        delete[] frameRate;
        delete[] bitrate;
        delete[] resolution;
        delete[] codec;
        delete[] quality;
        delete[] profileName;
    }
    std::int32_t streamIndex = 0;
    char* frameRate = nullptr;
    char* bitrate = nullptr;
    char* resolution = nullptr;
    char* codec = nullptr;
    char* quality = nullptr;
    char* profileName = nullptr;
};

// One associated device: its 1.x server id and its device id.
struct VORUN_DeviceRef {
    std::int32_t serverId = 0;
    std::int32_t deviceId = 0;
};
// Owns `entries`; a sensor holds five of these lists by value, each freed by its own destructor.
struct VORUN_DeviceRefList {
    ~VORUN_DeviceRefList() { delete[] entries; }
    std::uint32_t count = 0;
    VORUN_DeviceRef* entries = nullptr;
};

// A camera (type 13).
class VORUN_Sensor : public VORUN_Entity {
public:
    // delete[] runs every profile's destructor; the five reference lists are freed after this body
    // as members.
    ~VORUN_Sensor() override { delete[] profiles; }
    std::uint32_t profileCount = 0;
    VORUN_StreamProfileEntry* profiles = nullptr;
    VORUN_DeviceRefList digitalInputs;
    VORUN_DeviceRefList outputRelays;
    VORUN_DeviceRefList microphones;
    VORUN_DeviceRefList speakers;
    VORUN_DeviceRefList ptzMotors;
    std::uint8_t recording = 0;
    std::uint8_t recordingType = 0;
    std::int32_t immervisionSetting = 0;
    std::int32_t immervisionSdkId = 0;
};

class VORUN_PTZMotor : public VORUN_Entity {
public:
    std::uint8_t pan = 0;
    std::uint8_t tilt = 0;
    std::uint8_t zoom = 0;
    std::uint8_t focus = 0;
    std::uint8_t preset = 0;
    std::uint8_t areaZoom = 0;
};

// ---- e-maps ----
class VORUN_Indicator : public VORUN_Entity {
public:
    // Fields every e-map mark shares. The node kinds are 2 sensor indicator, 3 server indicator, 4
    // I/O indicator and 6 nested map.
    std::int32_t scaledWidth = 0;
    std::int32_t scaledHeight = 0;
    std::int32_t relativePosX = 0;
    std::int32_t relativePosY = 0;
    std::int32_t rotateAngle = 0;
    std::uint8_t flip = 0;
    std::int32_t iconImageId = 0;
};
class VORUN_SensorIndicator : public VORUN_Indicator {
public:
    std::int32_t associatedServerId = 0;
    std::int32_t associatedDeviceId = 0;
    std::int32_t profileId = 0;
    std::uint8_t showFOV = 0;
    std::int32_t fovRange = 0;
    std::int32_t fovStartAngle = 0;
    std::int32_t fovSweepAngle = 0;
};
class VORUN_ServerIndicator : public VORUN_Indicator {
public:
    std::int32_t associatedServerId = 0;
};
class VORUN_IOIndicator : public VORUN_Indicator {
public:
    std::int32_t associatedServerId = 0;
    std::int32_t associatedDeviceId = 0;
};
class VORUN_EMapIndicator : public VORUN_Indicator {
public:
    // A map holds marks that may themselves be maps, so the e-map tree nests to any depth and this
    // destructor frees it recursively.
    ~VORUN_EMapIndicator() override
    {
        for (std::uint32_t i = 0; children != nullptr && i < childCount; ++i)
            delete children[i];
        delete[] children;
    }
    std::int32_t imageId = 0;
    std::int32_t subIconScaleMode = 0;
    std::int32_t subIconScale = 0;
    std::uint32_t childCount = 0;
    VORUN_Indicator** children = nullptr; // null slots allowed
};
// The argument of setEMapTreeList, and the reply of getEMapTreeList.
class VORUN_EMapTreeData : public Vorun1XDataBaseClass {
public:
    // The top-level maps; each non-null slot is deleted with its whole subtree.
    ~VORUN_EMapTreeData() override
    {
        for (std::uint32_t i = 0; maps != nullptr && i < count; ++i)
            delete maps[i];
        delete[] maps;
    }
    std::uint32_t count = 0;
    VORUN_EMapIndicator** maps = nullptr; // null slots allowed
};

// ---- panoramas ----
struct VORUN_PanoramaSource {
    // No owned pointers, so an array of sources is freed by a single delete[] in VORUN_Panorama.
    std::int32_t serverId = 0;
    std::int32_t sourceId = 0;
    std::int32_t profileId = 0;
    std::uint8_t isAutoOutputProfile = 0;
    float transMatrix[16] = {};
    float homoMatrix[9] = {};
    std::uint8_t useParameter = 0;
    std::int32_t rotateX = 0;
    std::int32_t rotateY = 0;
    std::int32_t rotateZ = 0;
    double scale = 0;
    double transX = 0;
    double transY = 0;
    double transZ = 0;
    double yDisplayRot = 0;
};
class VORUN_Panorama : public VORUN_Entity {
public:
    // Sets the type here, so a panorama built in code is marked correctly without the builder
    // doing it.
    VORUN_Panorama() { type = kVorunPanorama; }
    ~VORUN_Panorama() override { delete[] sources; }
    double eyeRotateH = 0;
    double eyeRotateV = 0;
    std::uint32_t sourceCount = 0;
    VORUN_PanoramaSource* sources = nullptr;
};
// Its children are VORUN_Panorama objects.
class VORUN_PanoramaUnit : public VORUN_Group {
public:
    // As a Group, its panorama children are deleted by VORUN_Group's destructor.
    VORUN_PanoramaUnit() { type = kVorunPanoramaUnit; }
};

// ---- views ----
// Item types: 0 plain, 1 single stream, 3 panorama, 4 e-map, 5 I/O.
class VORUN_ViewItem : public Vorun1XDataBaseClass {
public:
    // Views delete items through this base, so the virtual destructor inherited from
    // Vorun1XDataBaseClass is what frees each subclass object whole.
    std::int32_t row = 0;
    std::int32_t col = 0;
    std::int32_t rowSpan = 0;
    std::int32_t colSpan = 0;
    std::int32_t orderNumber = 0;
    std::uint8_t notVisible = 0;
    std::int32_t itemType = 0;
};
// The digital PTZ of an item: pan, tilt, zoom.
class VORUN_SingleStreamViewItem : public VORUN_ViewItem {
public:
    double ptz[3] = {};
    // The camera: its 1.x server id, device id, stream profile and whether
    // the profile is chosen automatically.
    std::int32_t profileServerId = 0;
    std::int32_t deviceId = 0;
    std::int32_t profileId = 0;
    std::uint8_t autoProfile = 0;
    std::uint8_t fixedRatio = 0;
    std::int32_t viewType = 0;
    std::int32_t cameraPosition = 0;
    float pan[4] = {};
    float tilt[4] = {};
    float zoom[4] = {};
};
class VORUN_PanoViewItem : public VORUN_ViewItem {
public:
    double ptz[3] = {};
    double eyeRotateH = 0;
    double eyeRotateV = 0;
    std::uint64_t panoramaId = 0;
};
class VORUN_EMapViewItem : public VORUN_ViewItem {
public:
    std::uint64_t indicatorId = 0;
    double zoomRatio = 0;
    double center[2] = {};
};
class VORUN_IOViewItem : public VORUN_ViewItem {
public:
    std::int32_t serverId = 0; // 1.x server id
    std::int32_t deviceId = 0;
};

class VORUN_View : public Vorun1XDataBaseClass {
public:
    // Frees the name and each owned item, then the pointer array.
    ~VORUN_View() override
    {
        delete[] name;
        for (std::uint32_t i = 0; items != nullptr && i < itemCount; ++i)
            delete items[i];
        delete[] items;
    }
    std::int32_t index = 0;
    std::uint64_t id = 0;
    char* name = nullptr;
    std::uint8_t selected = 0;
    std::uint32_t itemCount = 0;
    VORUN_ViewItem** items = nullptr;
};
class VORUN_ViewCarousel : public Vorun1XDataBaseClass {
public:
    ~VORUN_ViewCarousel() override
    {
        delete[] name;
        delete[] viewIds;
    }
    std::int32_t index = 0;
    std::uint64_t id = 0;
    char* name = nullptr;
    std::int32_t duration = 0;
    // `viewIdCount` entries in `viewIds`, freed with the carousel.
    std::uint32_t viewIdCount = 0;
    std::uint64_t* viewIds = nullptr;
};
class VORUN_ViewFolder : public Vorun1XDataBaseClass {
public:
    // The three arrays are arrays of objects, not pointers, so each must come from new[] of
    // exactly that type; delete[] then runs every element's destructor, and subfolders free their
    // own contents in turn.
    ~VORUN_ViewFolder() override
    {
        delete[] name;
        delete[] folders;
        delete[] views;
        delete[] carousels;
    }
    std::int32_t index = 0;
    char* name = nullptr;
    std::uint8_t expanded = 0;
    std::uint32_t folderCount = 0;
    VORUN_ViewFolder* folders = nullptr;
    std::uint32_t viewCount = 0;
    VORUN_View* views = nullptr;
    std::uint32_t carouselCount = 0;
    VORUN_ViewCarousel* carousels = nullptr;
};

// ---- plain replies ----
class VORUN_DeviceTree : public Vorun1XDataBaseClass {
public:
    // Each root is deleted through Entity's virtual destructor; a group root takes its whole
    // subtree with it.
    ~VORUN_DeviceTree() override
    {
        for (std::uint32_t i = 0; roots != nullptr && i < count; ++i)
            delete roots[i];
        delete[] roots;
    }
    std::uint32_t count = 0;
    VORUN_Entity** roots = nullptr;
};
class VORUN_SupportedEventList : public Vorun1XDataBaseClass {
public:
    ~VORUN_SupportedEventList() override { delete[] types; }
    std::uint32_t count = 0;
    std::int32_t* types = nullptr;
};
struct VORUN_EventActionPair {
    // The full 64-bit device id; its low 32 bits are the sensor id the protocol operations take,
    // so 0x100000007 is sensor 7.
    std::uint64_t deviceId = 0;
    std::int32_t eventType = 0;
    std::int32_t actionType = 0;
};
class VORUN_EventActionPairList : public Vorun1XDataBaseClass {
public:
    ~VORUN_EventActionPairList() override { delete[] pairs; }
    std::uint32_t count = 0;
    VORUN_EventActionPair* pairs = nullptr;
};
class VORUN_PrivilegePart : public Vorun1XDataBaseClass {
public:
    // Holds one part (0 or 1) of the role's general bit stream, as getUserPrivilege returns it.
    ~VORUN_PrivilegePart() override { delete[] text; }
    char* text = nullptr;
};
