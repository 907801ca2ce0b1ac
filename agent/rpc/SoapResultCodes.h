#pragma once
// Agent result codes: 1000 is success; any other value is an error, either
// the server's own error number from a fault's errorData, a gSOAP error code
// or a code of the agent side.
#include <string>

struct soap;

namespace xaagent {

constexpr int kAgentResultOk = 1000;
constexpr int kAgentResultBadStep = 1001;
constexpr int kAgentResultNoRestAnswer = 1021;

// The log text of a finished call: "RPC OK", "RPC Failed, error code:N, error
// info:T" (the server's errorData) or "RPC Failed, retCode:N".
std::string FormatSoapCallResult(soap* ctx, int soapResult);

// The agent result of a finished call: the errorData's code whenever the
// context holds one, else the call's gSOAP error, else 1000.
int GetSoapCallResultCode(soap* ctx, int soapResult);

// The older-server protocol library's results.
std::string FormatOneXRpcResult(int result);
int MapOneXRpcResultCode(int result);

} // namespace xaagent
