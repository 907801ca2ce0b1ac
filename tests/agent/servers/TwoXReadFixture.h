#pragma once
// What the tests of the 2.x agent's event, role and user reads share: an
// agent logged in to the scripted management server as "admin" with session
// 7, the fake device manager, a recorder of the agent's data signals, and a
// way to fail chosen calls of one operation.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "agent/servers/ManagementServerAgentTwoX.h"
#include "agent/soap/SoapBindings.h"
#include "tests/agent/support/FakeDeviceManager.h"
#include "tests/peers/soapmgmt/ScriptedManagementServer.h"
#include "tests/peers/soapmgmt/ScriptedServerGate.h"

namespace xatest {

namespace ms = XavoVorunManagementService;

class TwoXReadAgent : public CManagementServerAgentTwoX {
public:
    using CManagementServerAgentTwoX::CManagementServerAgentTwoX;
    using CDeviceAgent::SetDeviceId;
    using CServerAgent::SetInfoText;
    using CManagementServerAgent::m_roleLoaded;
};

// The kinds of RemotelyGotData, in emission order.
struct DataSignals {
    std::vector<int> kinds;
    explicit DataSignals(IServerAgent& agent)
    {
        QObject::connect(
            &agent, &IServerAgent::RemotelyGotData, &agent,
            [this](IServerAgent::ERemotelyGotDataType kind) { kinds.push_back(kind); }, Qt::DirectConnection);
    }
};

class TwoXReadTest : public ::testing::Test {
protected:
    static inline const ScriptedServerOptions kOptions{.bindAddress = "127.0.0.1", .user = "admin", .password = "pw"};

    TwoXReadTest() : server(kOptions)
    {
        server.AcceptSession(7);
        const std::string endpoint = server.Endpoint();
        agent.SetConnection("127.0.0.1", std::stoi(endpoint.substr(endpoint.rfind(':') + 1)), 1, 1);
        agent.SetAccount("admin", "pw");
        agent.SetSessionId(7);
        agent.SetDeviceId(1);
        manager.calls.clear();
    }

    // The calls of `operation` whose number (0 first, counted per
    // operation) is in `numbers` answer the server error `code`; every call
    // is still checked for the login's credentials and session.
    void FailCalls(const std::string& operation, std::set<int> numbers, int code)
    {
        auto count = std::make_shared<std::atomic<int>>(0);
        auto login = std::make_shared<ScriptedServerGate>(kOptions);
        login->AcceptSession(7);
        server.Fake().SetGate([=](const FakeRequestInfo& request) -> FakeGateVerdict {
            if (const FakeGateVerdict verdict = login->Check(request); verdict.httpStatus || verdict.fault)
                return verdict;
            if (request.operation != operation || !numbers.count((*count)++))
                return {};
            return {0, ScriptedServerGate::ErrorDataFault(code, "refused")};
        });
    }

    // The device manager's calls that hand it something ("Update...").
    std::vector<std::string> Updates() const
    {
        std::vector<std::string> lines;
        for (const std::string& call : manager.calls)
            if (call.rfind("Update", 0) == 0)
                lines.push_back(call);
        return lines;
    }

    // Back to the login check alone.
    void PassCalls() { FailCalls({}, {}, 0); }

    std::vector<std::string> Operations() const
    {
        std::vector<std::string> names;
        for (const auto& call : server.Calls())
            names.push_back(call.operation);
        return names;
    }

    ScriptedManagementServer server;
    FakeDeviceManager manager;
    TwoXReadAgent agent{&manager};
};

} // namespace xatest
