#pragma once
// The 2.x management agent for tests: every right granted, the server id
// settable, and connected to a scripted management server's endpoint with
// the login the tests use (admin / pw, session 7).
#include <string>
#include <vector>

#include "agent/servers/ManagementServerAgentTwoX.h"

namespace xatest {

class TwoXTestAgent : public CManagementServerAgentTwoX {
public:
    using CManagementServerAgentTwoX::CManagementServerAgentTwoX;
    bool CheckPrivilege(int, int, const std::vector<quint64>&) override { return true; }
    bool HasPrivilege(int, int) override { return true; }
    using CDeviceAgent::SetDeviceId;

    // `endpoint`: "http://127.0.0.1:<port>/api/RPC".
    void ConnectTo(const std::string& endpoint, quint64 serverId = 1)
    {
        SetConnection("127.0.0.1", std::stoi(endpoint.substr(endpoint.rfind(':') + 1)), serverId, serverId);
        SetAccount("admin", "pw");
        SetSessionId(7);
        SetDeviceId(serverId);
    }
};

} // namespace xatest
