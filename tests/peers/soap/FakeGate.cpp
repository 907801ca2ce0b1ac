/*
 * Picks a fake operation's outcome. A gate's nonzero HTTP status wins, then a gate fault replaces
 * the scripted one, and with no fault SOAP_OK lets the scripted reply go.
 */
#include "tests/peers/soap/FakeGate.h"

namespace xatest {

int GateOrFault(struct soap* soap, const FakeGate& gate, const FakeRequestInfo& info, std::optional<FakeFault> scripted)
{
    if (gate) {
        FakeGateVerdict verdict = gate(info);
        if (verdict.httpStatus != 0)
            return verdict.httpStatus;
        if (verdict.fault)
            scripted = std::move(verdict.fault);
    }
    if (!scripted)
        return SOAP_OK;
    // An empty detail passes null, so the fault has no detail.
    const char* detail = scripted->detailXml.empty() ? nullptr : scripted->detailXml.c_str();
    return scripted->server ? soap_receiver_fault(soap, scripted->string.c_str(), detail)
                            : soap_sender_fault(soap, scripted->string.c_str(), detail);
}

} // namespace xatest
