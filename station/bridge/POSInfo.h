#pragma once
// One point-of-sale channel of a metadata source unit, as the agent facade
// reports it: which cameras show the channel's text.
#include <string>
#include <vector>

#include "xasp/DeviceUniqueId.h"

class CPOSInfo {
public:
    CPOSInfo() = default;
    virtual ~CPOSInfo() = default;
    CPOSInfo(const CPOSInfo&) = default;
    CPOSInfo& operator=(const CPOSInfo&) = default;

    DeviceUniqueId sourceId;
    std::string name;
    // The channel's position in its unit's channel list.
    int channelIndex = 0;
    int channelType = 0;
    int reserved = -1;
    std::vector<DeviceUniqueId> cameraIds;
};
