#pragma once
// A device unit of a recording or metadata server (a unit holds the cameras,
// inputs, outputs, PTZ heads or metadata sources of one device), as the
// management agent and the device manager see it.
#include <string>

#include "agent/api/IServerAgent.h"

class IDeviceUnitAgent : public virtual IDeviceAgent {
public:
    // The first of the unit's two texts: its kind (for a metadata source,
    // the source type name the server's plug-in table knows it by).
    virtual std::string GetUnitTextA() const = 0;
};
