#pragma once
// Records the management agents hand to the device manager beside the server
// and device lists: camera associations, supported events and e-map trees
// (SEMapIndicatorItem).
#include <QList>
#include <QString>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "agent/api/AgentTypes.h"
#include "agent/api/EMapIndicatorItem.h"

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
