// Address confirmation of a server's LAN and WAN addresses: which thread
// confirms, which keeps trying, what the owner hears and what the record
// says, against fake servers on 127.0.0.1 (LAN) and 127.0.0.2 (WAN).
#include "agent/session/IPConfirm.h"

#include <gtest/gtest.h>

#include <QMutex>
#include <QMutexLocker>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "agent/core/HttpAddress.h"
#include "tests/agent/support/ProgressCapture.h"
#include "tests/peers/rest/RestPeer.h"
#include "tests/peers/soap/FakeManagementServer.h"
#include "tests/peers/soap/FakeRecordingServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace ip_confirm_test {
namespace {

// Nothing listens on port 1 of either loopback address.
constexpr int kClosedPort = 1;
constexpr int kDelayMs = 20;

// What the owner heard.
struct Owner {
    QMutex mutex;
    std::vector<SIPConfirmResult> reports;

    static void Hear(SIPConfirmResult result)
    {
        auto* owner = static_cast<Owner*>(result.context);
        QMutexLocker lock(&owner->mutex);
        owner->reports.push_back(result);
    }
    // Reports of the addresses' thread kind (1 LAN, 2 WAN).
    std::vector<SIPConfirmResult> Of(int kind)
    {
        QMutexLocker lock(&mutex);
        std::vector<SIPConfirmResult> out;
        for (const SIPConfirmResult& report : reports)
            if (report.thread != nullptr && report.thread->GetKind() == kind)
                out.push_back(report);
        return out;
    }
    bool Confirmed(int kind)
    {
        for (const SIPConfirmResult& report : Of(kind))
            if (report.confirmed)
                return true;
        return false;
    }
};

int PortOf(const std::string& endpoint)
{
    std::string host;
    int port = 0;
    ParseHttpAddress(QString::fromStdString(endpoint.substr(0, endpoint.find("/api/RPC"))), host, port);
    return port;
}

class IPConfirmTest : public ::testing::Test {
protected:
    void SetUp() override { m_manager.SetCheckTimeouts({2, 2, 1000, 2000}); }
    void TearDown() override
    {
        m_manager.StopAll();
        EXPECT_TRUE(xatest::WaitUntil([&] { return m_manager.AllChecksEnded(); }));
        m_manager.ReapFinishedThreads();
    }

    bool Add(const std::list<SServerAddress>& lan, const std::list<SServerAddress>& wan, quint32 session = 0,
             quint64 server = 0, const std::string& user = "admin")
    {
        return m_manager.AddIPConfirm(kDelayMs, session, server, server, user, "secret", lan, wan, &m_owner,
                                      &Owner::Hear, 5);
    }
    int StateOf(const std::string& address, int port)
    {
        const std::list<SIPConfirmRecord> records = m_manager.Records();
        return records.empty() ? -1 : records.front().states.value(MakeHttpAddress(address, port), -1);
    }

    Owner m_owner;
    CIPConfirmManager m_manager;
};

TEST_F(IPConfirmTest, AServerReachableOnlyOnItsWanAddress)
{
    xatest::FakeRecordingServer wan("127.0.0.2");
    ASSERT_TRUE(wan.IsListening());
    const int wanPort = PortOf(wan.Endpoint());
    ASSERT_TRUE(Add({{"127.0.0.1", kClosedPort}}, {{"127.0.0.2", wanPort}}, 3, 900));

    ASSERT_TRUE(xatest::WaitUntil([&] { return m_owner.Confirmed(2); }));
    // The LAN thread leads the group: the WAN's success does not stop it, and
    // it keeps reporting failed passes.
    ASSERT_TRUE(xatest::WaitUntil([&] { return m_owner.Of(1).size() >= 3; }));
    for (const SIPConfirmResult& report : m_owner.Of(1)) {
        EXPECT_FALSE(report.confirmed);
        EXPECT_EQ(report.resultCode, 1021); // the REST check ran last
        EXPECT_EQ(report.context, &m_owner);
    }
    const SIPConfirmResult confirmed = m_owner.Of(2).back();
    EXPECT_EQ(confirmed.serverType, 1);
    EXPECT_EQ(confirmed.serverId, 900u);
    EXPECT_EQ(StateOf("127.0.0.1", kClosedPort), 2);
    EXPECT_EQ(StateOf("127.0.0.2", wanPort), 1);
    EXPECT_EQ(m_manager.CountConfirmedRecords(), 1);
    EXPECT_FALSE(m_manager.HasPendingRecord());
    std::list<std::pair<QString, int>> failures;
    m_manager.CollectFailures(failures);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures.front().first, "http://127.0.0.1:1");
    EXPECT_EQ(failures.front().second, 1021);
    // The recording service was asked with the session and host server id.
    const std::vector<xatest::FakeRecordingCall> calls = wan.Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().operation, "AddressConfirm");
    EXPECT_EQ(calls.front().sessionId, 3u);
    EXPECT_NE(calls.front().request.find("900"), std::string::npos);
    // The WAN thread is retired once it has ended; the LAN thread goes with
    // StopAll.
    EXPECT_FALSE(m_manager.AllChecksEnded());
}

TEST_F(IPConfirmTest, TheLeadersSuccessEndsTheGroup)
{
    xatest::FakeManagementServer lan("127.0.0.1");
    ASSERT_TRUE(lan.IsListening());
    const int lanPort = PortOf(lan.Endpoint());
    ASSERT_TRUE(Add({{"127.0.0.1", lanPort}}, {{"127.0.0.2", kClosedPort}, {"", 80}}));

    // Both threads end by themselves: the WAN threads at the end of their
    // pass, once the leader confirmed.
    ASSERT_TRUE(xatest::WaitUntil([&] { return m_manager.AllChecksEnded(); }));
    EXPECT_TRUE(m_owner.Confirmed(1));
    EXPECT_FALSE(m_owner.Confirmed(2));
    EXPECT_EQ(StateOf("127.0.0.1", lanPort), 1);
    EXPECT_NE(StateOf("127.0.0.2", kClosedPort), 1);
    // An address without a host is not part of the record.
    EXPECT_EQ(m_manager.Records().front().states.size(), 2);
    EXPECT_EQ(m_manager.CountConfirmedRecords(), 1);
    // With no session and no server id the management service is asked.
    ASSERT_FALSE(lan.Calls().empty());
    EXPECT_EQ(lan.Calls().front().operation, "managementServiceAddressConfirm");
    EXPECT_FALSE(m_manager.IsIdle());
    // A thread is retired by its last report, before its run has returned; a
    // reap deletes only the threads that have ended, and leaves the others
    // for the next reap, as the owners' run loops do.
    EXPECT_TRUE(xatest::WaitUntil([&] {
        m_manager.ReapFinishedThreads();
        return m_manager.IsIdle();
    }));
}

TEST_F(IPConfirmTest, EachKindOfServerConfirmsWithItsOwnCheck)
{
    struct Case {
        const char* name;
        int serverType;
    };
    xatest::FakeRecordingServer busy("127.0.0.1");
    busy.SetFault("AddressConfirm", {true, "busy",
                                     "<errorData><errorCode>1002</errorCode><errorInfo>busy</errorInfo></errorData>"});
    xatest::RestPeer rest(R"({"accounts": {"admin": "secret"}, "keys": {"session_key": "s", "secret_key": "k"}})");
    ASSERT_NE(rest.Port(), 0);
    xatest::TempDir fixtures;
    std::ofstream(fixtures.File("127.0.0.1:2.json")) << R"({"accounts": [{"user": "admin", "password": "secret"}]})";
    ::setenv("XA_VORUN1X_FIXTURES", fixtures.Path().c_str(), 1);

    const struct {
        const char* name;
        int port;
        int serverType;
    } cases[] = {
        {"2.x server answering busy (1002)", PortOf(busy.Endpoint()), 1},
        {"REST server", rest.Port(), 4},
        {"older server", 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Owner owner;
        CIPConfirmManager manager;
        manager.SetCheckTimeouts({2, 2, 1000, 2000});
        ASSERT_TRUE(manager.AddIPConfirm(kDelayMs, 3, 900, 900, "admin", "secret", {{"127.0.0.1", c.port}},
                                         {{"127.0.0.2", kClosedPort}}, &owner, &Owner::Hear, 0));
        ASSERT_TRUE(xatest::WaitUntil([&] { return manager.AllChecksEnded(); }));
        ASSERT_TRUE(owner.Confirmed(1));
        EXPECT_EQ(owner.Of(1).back().serverType, c.serverType);
    }
    ::unsetenv("XA_VORUN1X_FIXTURES");
}

TEST_F(IPConfirmTest, AnAddressWithoutPortIsRetriedSilently)
{
    ASSERT_TRUE(Add({{"127.0.0.1", 0}}, {{"", 0}}));
    QThread::msleep(10 * kDelayMs);
    EXPECT_TRUE(m_owner.Of(1).empty());
    EXPECT_TRUE(m_owner.Of(2).empty());
    EXPECT_TRUE(m_manager.HasPendingRecord());
    m_manager.StopAll();
    ASSERT_TRUE(xatest::WaitUntil([&] { return m_manager.AllChecksEnded(); }));
    // Only the final reports, unconfirmed.
    ASSERT_EQ(m_owner.Of(1).size(), 1u);
    EXPECT_FALSE(m_owner.Of(1).front().confirmed);
    ASSERT_EQ(m_owner.Of(2).size(), 1u);
}

TEST_F(IPConfirmTest, RefusedSetUpsStartNothing)
{
    {
        xatest::ProgressCapture progress;
        EXPECT_FALSE(Add({{"127.0.0.1", kClosedPort}}, {{"127.0.0.2", kClosedPort}}, 3, 7, ""));
        EXPECT_EQ(progress.Text(), "SetConfirmInfo Failed id : 7 iDelayTime : 20 sessionId : 3 sUserName :  "
                                   "callback != NULL : 1"
                                   "SetConfirmInfo Failed id : 7 iDelayTime : 20 sessionId : 3 sUserName :  "
                                   "callback != NULL : 1");
    }
    EXPECT_TRUE(m_manager.AllChecksEnded());
    EXPECT_TRUE(m_manager.Records().empty());

    // Without a WAN list the LAN thread is set up but not started; StopAll
    // deletes it.
    EXPECT_FALSE(Add({{"127.0.0.1", kClosedPort}}, {}));
    EXPECT_FALSE(m_manager.AllChecksEnded());
    QThread::msleep(5 * kDelayMs);
    EXPECT_TRUE(m_owner.reports.empty());
    m_manager.StopAll();
    EXPECT_TRUE(m_manager.AllChecksEnded());
    EXPECT_TRUE(m_manager.Records().empty());
}

} // namespace
}  // namespace ip_confirm_test
