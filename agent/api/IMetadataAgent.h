#pragma once
// The device agent of a metadata source (point of sale, access control,
// licence plates, ...) of a metadata server. It has at most one live
// metadata client, made on the first request, and the settings the station
// draws the source's text with.
#include <string>

#include "agent/api/IServerAgent.h"
#include "agent/api/MetadataEventNames.h"
#include "agent/api/MetadataNodeOsdInfo.h"

class ILiveMetadataStreamClient;

class IMetadataAgent : public virtual IAgent, public virtual IDeviceAgent {
public:
    virtual ILiveMetadataStreamClient* GetLiveMetadataStreamClient() = 0;
    virtual SMetadataNodeOsdInfo GetNodeInfo() const = 0;
    virtual std::string GetDescriptionText() const = 0;
    virtual MetadataEventNames GetEventNames() const = 0;
    virtual void ResetStreamCounters() = 0;
};
