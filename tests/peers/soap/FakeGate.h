#pragma once
// What the fake servers share to answer a request with something else than
// the scripted reply: a fault, and a gate that may refuse a request first
// (HTTP 401, a fault) the way a real server checks credentials and sessions.
#include <functional>
#include <optional>
#include <string>

#include "agent/soap/SoapBindings.h"

namespace xatest {

// A SOAP 1.1 fault: "SOAP-ENV:Server" when `server`, else "SOAP-ENV:Client";
// `detailXml` is written into the fault's detail as it stands (empty: no
// detail).
struct FakeFault {
    bool server = true;
    std::string string;
    std::string detailXml;
};

// What a gate sees of a request before it is answered: the operation, its
// sessionId and commitId when it has them, and the HTTP Basic credentials
// that came with it ("" when none).
struct FakeRequestInfo {
    std::string operation;
    std::optional<unsigned> sessionId;
    std::optional<unsigned> commitId;
    std::string user;
    std::string password;
};

// A gate's verdict: pass (the scripted answer goes), an HTTP error status
// (401) or a fault in place of the answer.
struct FakeGateVerdict {
    int httpStatus = 0;
    std::optional<FakeFault> fault;
};
using FakeGate = std::function<FakeGateVerdict(const FakeRequestInfo&)>;

// Runs `gate` (when set) on the request, then answers with the gate's fault or
// else `scripted` when there is one. Returns what the service operation
// returns: SOAP_OK when the scripted reply is to go, else the HTTP status or
// the fault's code.
int GateOrFault(struct soap* soap, const FakeGate& gate, const FakeRequestInfo& info,
                std::optional<FakeFault> scripted);

// The gate's view of `request`, served on `soap`.
template <class Request>
FakeRequestInfo MakeRequestInfo(const struct soap* soap, const char* operation, const Request& request)
{
    FakeRequestInfo info{operation, {}, {}, soap->userid ? soap->userid : "", soap->passwd ? soap->passwd : ""};
    if constexpr (requires { request.sessionId; })
        info.sessionId = request.sessionId;
    if constexpr (requires { request.commitId; })
        info.commitId = request.commitId;
    return info;
}

} // namespace xatest
