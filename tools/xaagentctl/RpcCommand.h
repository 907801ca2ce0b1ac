#pragma once
// xaagentctl rpc: one SOAP call to a management or recording server through
// the agents' call context; prints the agent result code and its log text.
#include <string>
#include <vector>

// Exit status: 0 result 1000, 1 the server or the reply refused the call,
// 2 no answer (nothing listens, the connection closed), 64 usage.
int RunRpc(const std::vector<std::string>& args);
