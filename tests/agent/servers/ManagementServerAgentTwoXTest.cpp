// The 2.x management agent: its server kind, the empty e-map image agent
// slot, and its calls made with the login's connect data (host and port,
// credentials, session id) through the one call frame, against the scripted
// management server.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "agent/wrappers/ViewFolderWrapper.h"

#include "agent/servers/EMapImageAgentTwoX.h"
#include "agent/servers/ManagementServerAgentTwoX.h"
#include "agent/soap/SoapBindings.h"
#include "tests/agent/support/FakeDeviceManager.h"
#include "tests/agent/support/ProgressCapture.h"
#include "tests/peers/soapmgmt/ScriptedManagementServer.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/WaitUntil.h"

namespace management_server_agent_two_x_test {
namespace {

namespace ms = XavoVorunManagementService;

// The 2.x agent; the reads and checks that later pieces bring are answered
// simply.
class TwoXAgent : public CManagementServerAgentTwoX {
public:
    using CManagementServerAgentTwoX::CManagementServerAgentTwoX;

    void RefreshServerBasicStatus() override {}
    bool IsDataAvailable(int) override { return true; }
    bool CheckPrivilege(int, int, const std::vector<quint64>&) override { return true; }
    bool HasPrivilege(int, int) override { return true; }

    using CManagementServerAgentTwoX::IsAgentThreadStopping;
    using CManagementServerAgentTwoX::ReadFrame;
    using CManagementServerAgentTwoX::WriteFrame;
};

int PortOf(const std::string& endpoint)
{
    return std::stoi(endpoint.substr(endpoint.rfind(':') + 1));
}

TEST(ManagementServerAgentTwoX, KindAndItsEMapImageAgent)
{
    xatest::FakeDeviceManager manager;
    TwoXAgent agent(&manager);
    EXPECT_EQ(agent.GetServerKind(), 1);
    EXPECT_NE(dynamic_cast<CEMapImageAgentTwoX*>(agent.GetEMapAgent()), nullptr);
}

// A read and a write transaction of the agent against the scripted server:
// the server checks the credentials and the session the agent holds.
TEST(ManagementServerAgentTwoX, CallsUseTheLoginsConnectData)
{
    xatest::ScriptedManagementServer server({.bindAddress = "127.0.0.1", .user = "admin", .password = "pw"});
    ASSERT_TRUE(server.IsListening());
    server.AcceptSession(7);
    ms::np__beginCommitResponse commit;
    commit.commitId = 41;
    server.Fake().SetReply("beginCommit", commit);
    xatest::ClosedPort closed;
    const int port = PortOf(server.Endpoint());

    struct Case {
        const char* name;
        std::string host;
        int port;
        std::string password;
        unsigned session;
        int readCode;
        std::string readText;
        int writeCode;
        std::string writeText;
    };
    const Case cases[] = {
        {"login data", "127.0.0.1", port, "pw", 7, 1000, "soap_call_np__getServerList begin", 1000, ""},
        {"host with http://", "http://127.0.0.1", port, "pw", 7, 1000, "soap_call_np__getServerList begin", 1000, ""},
        {"password the server refuses", "127.0.0.1", port, "bad", 7, 401,
         "soap_call_np__getServerList beginRPC Failed, retCode:401", 401, "RPC Failed, retCode:401"},
        {"session the server does not know", "127.0.0.1", port, "pw", 8, 1004,
         "soap_call_np__getServerList beginRPC Failed, error code:1004, error info:session not found", 1004,
         "RPC Failed, error code:1004, error info:session not found"},
        {"server not reachable", "127.0.0.1", closed.Port(), "pw", 7, 28,
         "soap_call_np__getServerList beginRPC Failed, retCode:28", 28, "RPC Failed, retCode:28"},
    };
    xatest::FakeDeviceManager manager;
    TwoXAgent agent(&manager);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        agent.SetConnection(c.host, c.port, 7, 7);
        agent.SetCredentials("admin", c.password);
        agent.SetSessionId(static_cast<int32_t>(c.session));
        {
            const xatest::ProgressCapture progress;
            CManagementCallFrame frame = agent.ReadFrame("getServerList");
            ms::np__getServerListResponse reply;
            EXPECT_EQ(frame.Call([&](soap* ctx, const char* endpoint) {
                return ms::soap_call_np__getServerList(ctx, endpoint, nullptr, frame.SessionId(), {}, &reply);
            }), c.readCode);
            EXPECT_EQ(progress.Text(), c.readText);
        }
        {
            const xatest::ProgressCapture progress;
            CManagementCallFrame frame = agent.WriteFrame();
            ms::np__beginCommitResponse reply;
            EXPECT_EQ(frame.Call([&](soap* ctx, const char* endpoint) {
                return ms::soap_call_np__beginCommit(ctx, endpoint, nullptr, frame.SessionId(), &reply);
            }), c.writeCode);
            EXPECT_EQ(progress.Text(), c.writeText);
            if (c.writeCode == 1000) {
                EXPECT_EQ(reply.commitId, 41u);
            }
        }
    }
}

// Going away, the agent lets the request in progress finish and drops the
// queued ones without their signals.
TEST(ManagementServerAgentTwoX, DestructionFinishesTheRunningRequestAndDropsTheQueued)
{
    xatest::FakeDeviceManager manager;
    auto* agent = new TwoXAgent(&manager);
    std::atomic<int> finished{0};
    QObject::connect(agent, &IServerAgent::SaveSharedViewsFinished, agent, [&](bool, int) { ++finished; },
                     Qt::DirectConnection);
    std::promise<void> entered;
    std::promise<void> release;
    std::atomic<bool> completed{false};
    std::thread caller([&] {
        agent->RunOnAgentThread([&] {
            entered.set_value();
            release.get_future().wait();
            completed = true;
        });
    });
    entered.get_future().wait();
    CViewFolderWrapper views;
    agent->SaveSharedViews(&views);

    std::thread destroyer([&] { delete agent; });
    // The destructor waits in the request thread's stop for the running
    // request; only then is it let go.
    ASSERT_TRUE(xatest::WaitUntil([&] { return agent->IsAgentThreadStopping(); }));
    release.set_value();
    destroyer.join();
    caller.join();
    EXPECT_TRUE(completed);
    EXPECT_EQ(finished, 0);
}

} // namespace
}  // namespace management_server_agent_two_x_test
