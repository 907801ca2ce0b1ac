#pragma once
// The common form in which every management-agent variant hands the
// installation's structure to the device manager: a list of servers, and per
// recording server a tree of devices. Plain records: every copy is deep
// (vectors of records, children included), so a copy shares nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "agent/api/StreamProfile.h"

// The first field of every server and device entry. There is no kind 14.
enum EEntityKind : int32_t {
    kEntityUnknown = 0,
    kEntityRecordingServer = 1,
    kEntityMetadataServer = 2,
    kEntityIVSServer = 3,
    kEntityManagementServer = 4,
    kEntityVideoDevice = 5, // a device unit holding channels
    kEntityIODevice = 6,
    kEntityCamera = 7,
    kEntityDigitalInput = 8,
    kEntityOutputRelay = 9,
    kEntityPTZMotor = 10,
    kEntitySpeaker = 11,
    kEntityMicrophone = 12,
    kEntityMetadataSourceDevice = 13,
    kEntityIVSPlugin = 15,
};

// One network interface. The WAN pair comes before the talk pair here while
// the 2.x schema lists LAN, talk, WAN: converters copy by name.
struct SServerAddressItem {
    std::string ipLan;
    uint32_t portLan = 0;
    std::string ipWan;
    uint32_t portWan = 0;
    std::string ipTalk;
    uint32_t portTalk = 0;
    // Six two-digit hexadecimal numbers, each of the first five followed by
    // one separator character.
    std::string mac;

    bool operator==(const SServerAddressItem&) const = default;
};

// The head that server and device entries share.
struct SListItemHead {
    int32_t kind = kEntityUnknown;
    uint64_t id = 0;
    std::string name; // UTF-8
    bool enable = false;
    std::string info;
    int32_t uiOrder = 0;
    // For an IVS server the metadata server it is attached to; for a
    // recording server of the edition variant its host server id; else 0.
    uint64_t attachedServerId = 0;

    bool operator==(const SListItemHead&) const = default;
};

struct SServerListItem : SListItemHead {
    std::vector<SServerAddressItem> interfaceList;
    int32_t timeZoneAreaCode = 0;
    int32_t timeZoneDst = 0;
    uint64_t totalVolumeSize = 0;
    int32_t serveMode = 0; // 2 marks a failover server
    std::string serverVersion;
    bool hasRedundantPower = false;
    int32_t configCompatibility = 0;
    int32_t osPlatform = 0;
    int32_t hwPlatform = 0;
    int32_t hwPlatformAdditionInfo = 0;

    bool operator==(const SServerListItem&) const = default;
};

struct SDeviceListItem : SListItemHead {
    // The channels, IO points and PTZ motors of a device unit; the nodes of a
    // metadata source.
    std::vector<SDeviceListItem> childList;
    std::vector<SServerAddressItem> interfaceList;
    std::string brand;
    std::string model;
    std::string loginName;
    std::string password;
    int32_t selectProtocol = 0;
    std::string ioType;
    int32_t ioAddress = 0;
    std::vector<SStreamProfile> streamProfiles;
    bool ioMode = false;
    uint64_t cameraId = 0; // the camera a PTZ motor moves
    bool supportPan = false;
    bool supportTilt = false;
    bool supportZoom = false;
    bool supportFocus = false;
    bool supportPreset = false;
    bool supportAutoPan = false;
    bool supportAreaZoom = false;
    bool supportHome = false;
    bool supportMove = false;
    bool supportContinuous = false;
    bool supportDynamicSpeed = false;
    bool supportAutoFocus = false;
    // Set for PTZ motors read from 2.x servers; the PTZ agent's thirteenth and
    // fourteenth capability flags.
    bool extraCapabilityA = false;
    bool extraCapabilityB = false;
    std::string pluginId;
    bool hasChildList = false; // metadata node and metadata source device
    std::string extraText;
    bool pluginHasChildList = false; // IVS plug-in
    // A camera channel's number; 0 when the reader does not set it, -1 from
    // the engine-managed reader when the engine names none.
    int32_t channel = 0;

    bool operator==(const SDeviceListItem&) const = default;
};
