#pragma once
// The device agent of one digital input or output of a device unit.
#include "agent/api/IServerAgent.h"

class IDIOAgent : public virtual IAgent, public virtual IDeviceAgent {
public:
    // Switches an output through the recording server (the new state comes
    // back later as the server agent's ControlDigitalOutputFinished); an
    // input does nothing.
    virtual void SetOutput(bool on) = 0;
    // The last state the server reported: input active or output on.
    virtual bool GetState() const = 0;
    virtual bool IsInput() const = 0;
    virtual bool GetUnitFlag() const = 0;
};
