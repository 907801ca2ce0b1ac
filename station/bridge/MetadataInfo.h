#pragma once
// One metadata source unit with its point-of-sale channels, as the agent
// facade reports it.
#include <string>
#include <vector>

#include "station/bridge/POSInfo.h"
#include "xasp/DeviceUniqueId.h"

class CMetadataInfo {
public:
    CMetadataInfo() = default;
    virtual ~CMetadataInfo() = default;
    CMetadataInfo(const CMetadataInfo&) = default;
    CMetadataInfo& operator=(const CMetadataInfo&) = default;

    DeviceUniqueId sourceId;
    // The source type's name.
    std::string name;
    int sourceType = 0;
    std::vector<CPOSInfo> channels;
};
