#pragma once
// Records the management agents hand to the device manager beside the server
// and device lists: camera associations, supported events and e-map trees.
#include <QList>
#include <QString>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "agent/api/AgentTypes.h"

// The devices associated with one camera, as (server id, device id) pairs.
struct SCameraAssociation {
    uint64_t cameraId = 0;
    std::vector<SDeviceIDItem> digitalInput;
    std::vector<SDeviceIDItem> outputRelay;
    std::vector<SDeviceIDItem> microphone;
    std::vector<SDeviceIDItem> speaker;
    std::vector<SDeviceIDItem> ptzMotor;
    std::vector<SDeviceIDItem> metadataNode;
    std::vector<SDeviceIDItem> ivsChannel;

    bool operator==(const SCameraAssociation&) const = default;
};

// The camera associations of one server.
struct SCameraAssociationGroup {
    uint64_t serverId = 0;
    std::vector<SCameraAssociation> cameras;

    bool operator==(const SCameraAssociationGroup&) const = default;
};

// One event a server or device supports. Entries are ordered by category,
// event id and device id; two entries with those three equal are one entry.
struct SSupportedEventEntry {
    int eventId = 0;
    int category = 0; // -1 for custom and edge events
    QString name;
    uint64_t deviceId = 0; // 0 for server-wide entries

    bool operator<(const SSupportedEventEntry& other) const
    {
        return std::tie(category, eventId, deviceId) < std::tie(other.category, other.eventId, other.deviceId);
    }
    bool SameEntry(const SSupportedEventEntry& other) const
    {
        return category == other.category && eventId == other.eventId && deviceId == other.deviceId;
    }
};

// One indicator of an e-map, and the root of an e-map's tree (kind 7).
struct SEMapIndicatorItem {
    // 0 server, 1 video device, 2 camera, 3 IO device, 4 IO point,
    // 5 metadata source, 6 metadata node, 7 e-map.
    int32_t kind = 0;
    uint64_t id = 0;
    std::string name;
    std::string info;
    int32_t scaledWidth = 0;
    int32_t scaledHeight = 0;
    int32_t relativePosX = 0;
    int32_t relativePosY = 0;
    int32_t rotateAngle = 0;
    bool flip = false;
    int32_t iconImageId = 0;
    uint64_t targetServerId = 0;
    uint64_t targetDeviceId = 0;
    int32_t profileId = 0;
    bool showFOV = false;
    int32_t fovRange = 0;
    int32_t fovStartAngle = 0;
    int32_t fovSweepAngle = 0;
    int32_t imageId = 0;
    int32_t subIconScaleMode = 0;
    int32_t subIconScale = 0;
    std::vector<SEMapIndicatorItem> children;

    bool operator==(const SEMapIndicatorItem&) const = default;
};
