#pragma once
// The device agent of an analytics channel of an analytics server. It has at
// most one live metadata client, made on the first request.
#include <string>

#include "agent/api/IServerAgent.h"
#include "agent/api/MetadataEventNames.h"

class ILiveMetadataStreamClient;

class IIVSAgent : public virtual IAgent, public virtual IDeviceAgent {
public:
    virtual ILiveMetadataStreamClient* GetLiveMetadataStreamClient() = 0;
    virtual std::string GetDescriptionText() const = 0;
    virtual MetadataEventNames GetEventNames() const = 0;
    virtual void ResetStreamCounters() = 0;
};
