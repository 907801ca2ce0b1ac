#pragma once
// The device agent of one digital input or output of a device unit. Its
// state comes from the unit's status and the device manager's I/O events;
// switching an output goes to the recording server and does not change it.
#include <atomic>

#include "agent/api/IDIOAgent.h"
#include "agent/api/IDeviceUnitMediator.h"
#include "agent/api/IDeviceUnitRpcMediator.h"
#include "agent/devices/DeviceAgent.h"

class CDIOAgent : public CDeviceAgent, public IDIOAgent {
public:
    // Neither mediator is owned; either may be null.
    CDIOAgent(bool isInput, IDeviceUnitMediator* unitMediator, IDeviceUnitRpcMediator* requestMediator);

    // IDIOAgent
    void SetOutput(bool on) override;
    bool GetState() const override { return m_state.load(); }
    bool IsInput() const override { return m_isInput; }
    bool GetUnitFlag() const override;

    void SetInputState(bool state) { m_state.store(state); }

private:
    std::atomic<bool> m_state{false};
    const bool m_isInput;
    IDeviceUnitMediator* const m_unitMediator;
    IDeviceUnitRpcMediator* const m_requestMediator;
};
