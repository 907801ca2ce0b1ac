#pragma once
// A device unit of a recording or metadata server (a unit holds the cameras,
// inputs, outputs, PTZ heads or metadata sources of one device), as the
// management agent and the device manager see it.
#include <string>
#include <vector>

#include "agent/api/IServerAgent.h"

class ICameraAgent;
class IDIOAgent;
class IIVSAgent;
class IMetadataAgent;
class IPTZAgent;

class IDeviceUnitAgent : public virtual IDeviceAgent {
public:
    // The attached channel agents, each list in ascending device-id order.
    virtual std::vector<ICameraAgent*> GetCameraAgents() const = 0;
    virtual std::vector<IDIOAgent*> GetDigitalIOAgents() const = 0;
    virtual std::vector<IPTZAgent*> GetPTZAgents() const = 0;
    virtual std::vector<IMetadataAgent*> GetMetadataAgents() const = 0;
    virtual std::vector<IIVSAgent*> GetIVSAgents() const = 0;
    // 0 for a unit of device kind 5, 1 for any other kind.
    virtual int GetUnitKind() const = 0;
    // The second of the unit's texts: the plug-in information of a metadata
    // source or analytics device.
    virtual std::string GetUnitTextB() const = 0;
    // The first of the unit's two texts: its kind (for a metadata source,
    // the source type name the server's plug-in table knows it by).
    virtual std::string GetUnitTextA() const = 0;
};
