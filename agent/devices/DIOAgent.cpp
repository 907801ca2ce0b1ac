/*
 * Forwards output switching to the RPC mediator and reads the unit flag from the unit mediator,
 * each only when that mediator is present.
 */
#include "agent/devices/DIOAgent.h"

CDIOAgent::CDIOAgent(bool isInput, IDeviceUnitMediator* unitMediator, IDeviceUnitRpcMediator* requestMediator)
    : m_isInput(isInput), m_unitMediator(unitMediator), m_requestMediator(requestMediator)
{
}

void CDIOAgent::SetOutput(bool on)
{
    // Inputs, and agents without an RPC mediator, drop the request silently.
    if (m_isInput || m_requestMediator == nullptr)
        return;
    m_requestMediator->ControlDigitalOutput(GetDeviceId(), on);
}

bool CDIOAgent::GetUnitFlag() const { return m_unitMediator != nullptr && m_unitMediator->GetUnitFlag(); }
