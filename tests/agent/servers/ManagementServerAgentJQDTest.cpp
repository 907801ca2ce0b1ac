// The JQD edition's management agent against the scripted management server:
// hosted recording servers listed under their MAC-based ids, their reads
// asked with the host id and filed under their own, video pop-ups and
// connection status translated, and every read equal to the 2.x read while
// no JQD recording agent exists.
#include <gtest/gtest.h>

#include <cstdint>
#include <list>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "agent/core/EventActionPairItem.h"
#include "agent/core/ServerId.h"
#include "agent/servers/ManagementServerAgentJQD.h"
#include "agent/servers/RecordingServerAgentJQD.h"
#include "agent/servers/ServerSettingCache.h"
#include "tests/agent/servers/TwoXReadFixture.h"
#include "tests/agent/support/AgentCtl.h"
#include "tests/support/TempDir.h"

namespace xatest {
namespace {

constexpr quint64 kHostId = 900;
constexpr int kTypeServerList = 1111;
constexpr int kTypeDeviceList = 1123;
// Cache record types passed to Cached; the device list and event-action records are keyed by
// server id, the server list by 0.
constexpr int kTypeEventActionItemList = 363;

// Re-exposes protected members so the fixture can give the agent its own device id and the tests
// can read its setting cache directly; the constructors are inherited unchanged.
class JQDAgent : public CManagementServerAgentJQD {
public:
    using CManagementServerAgentJQD::CManagementServerAgentJQD;
    using CDeviceAgent::SetDeviceId;
    using CManagementServerAgent::SettingCache;
};

// A recording agent that knows both its own id and the id of the server hosting it; the management
// agent under test finds these through manager.recordingAgents once Host has run.
class HostedRecordingAgent : public CRecordingServerAgentJQD {
public:
    HostedRecordingAgent(quint64 ownId, quint64 hostId)
    {
        SetDeviceId(ownId);
        SetHostServerId(hostId);
    }
};

// Builds the id expected for the hosted server's MAC 00:11:22:33:44:55; both ownId and the hosted
// agent call it, so the two always agree.
quint64 MacId()
{
    const uint8_t mac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    return MakeServerIdFromBytes(1, mac, 6);
}

// The replies of one JQD installation: a management server, a hosted
// recording server (host id 900, MAC 00:11:22:33:44:55), a recording server
// without interfaces and one whose MAC is all zeros, an analytics server.
struct Replies {
    ms::ManageServer management;
    ms::RecordingServer hosted;
    ms::RecordingServer bare;
    ms::RecordingServer zeros;
    ms::IVSServer analytics;
    ms::np__getServerListResponse servers;
    ms::VideoDevice unit;
    ms::np__getDeviceListResponse devices;
    ms::VideoPopupActionParameter popup;
    ms::np__getEventActionItemListResponse actions;
    ms::np__getServerConnectionStatusResponse status;

    // Every list below stores addresses of this struct's members, so a Replies object must stay
    // where it was constructed; the fixture keeps it as a member for that reason.
    Replies()
    {
        management.id = 1;
        management.name = "management";
        hosted.id = kHostId;
        hosted.name = "hosted";
        ms::InterfaceItem lan{};
        lan.ip_LAN = "10.0.0.9";
        lan.mac = "00:11:22:33:44:55";
        hosted.interfaceList.item = {lan};
        bare.id = 901;
        zeros.id = 902;
        // The same lan item is reused: hosted already holds its own copy with the first MAC, so
        // changing it here only affects zeros and, later, analytics.
        lan.mac = "00:00:00:00:00:00";
        zeros.interfaceList.item = {lan};
        analytics.id = 8;
        analytics.attachedMDSId = 7;
        lan.mac = "0a:0b:0c:0d:0e:0f";
        analytics.interfaceList.item = {lan};
        servers.serverList.item = {&management, &hosted, &bare, &zeros, &analytics};

        unit.id = 12;
        unit.name = "entrance";
        devices.deviceList.item = {&unit};

        // Two cameras: device 13 on the host id 900, which a hosted agent should rename, and
        // device 14 on server 77, which must pass through untouched.
        popup.typeId = CEventActionPairItem::kActionVideoPopup;
        for (const auto& [serverId, deviceId] : {std::pair<quint64, quint64>{kHostId, 13}, {77, 14}}) {
            ms::DeviceIDItem camera{};
            camera.server = serverId;
            camera.device = deviceId;
            popup.cameraList.id.push_back(camera);
        }
        ms::EventActionItem rule{};
        rule.name = "pop";
        rule.eventId = 1;
        rule.actionList.item = {&popup};
        ms::EventActionDeviceItem device{};
        device.deviceId = 13;
        device.eventActionItemList.item = {rule};
        actions.eventActionDeviceList.item = {device};

        // Two status rows: the host, whose failover target is itself and launched time 5, and
        // server 5, with failover target 0.
        for (const auto& [id, target, launched] :
             {std::tuple<quint64, quint64, quint64>{kHostId, kHostId, 5}, {5, 0, 6}}) {
            ms::ServerConnectionStatusItem item{};
            item.id = id;
            item.serverType = 1;
            item.failoverTargetId = target;
            item.launchedTime = launched;
            status.statusList.item.push_back(item);
        }
    }
};

class JQDTest : public TwoXReadTest {
protected:
    JQDTest()
    {
        // Uses the port of the fixture's 2.x agent, so both agents reach the same scripted server
        // and their requests can be compared.
        jqd.SetConnection("127.0.0.1", agent.GetPort(), 1, 1);
        jqd.SetCredentials("admin", "pw");
        jqd.SetSessionId(7);
        jqd.SetDeviceId(1);
        // Gives the agent a cache file in the temporary directory, which Cached then reads back.
        jqd.SetCacheFile(QString::fromStdString(cacheDir.Path().string()), "jqd");
        // The scripted replies are the same whatever the request says, so any difference the tests
        // see comes from the agent's own translation.
        server.Fake().SetReply("getServerList", replies.servers);
        server.Fake().SetReply("getDeviceList", replies.devices);
        server.Fake().SetReply("getEventActionItemList", replies.actions);
        server.Fake().SetReply("getServerConnectionStatus", replies.status);
    }

    // Registers the hosted agent under its MAC-based id, plus agent 55 whose host 4242 occurs in
    // no reply; tests that never call Host run with no JQD recording agents.
    void Host() { manager.recordingAgents = {{ownId, &hosted}, {55, &other}}; }

    std::string Cached(int type, quint64 key)
    {
        // Fails the test without stopping it when no record exists, and then returns an empty
        // string.
        std::string text;
        EXPECT_TRUE(jqd.SettingCache().ReadTyped(type, text, key));
        return text;
    }

    TempDir cacheDir;
    Replies replies;
    const quint64 ownId = MacId();
    HostedRecordingAgent hosted{MacId(), kHostId};
    HostedRecordingAgent other{55, 4242};
    // Declared last so that manager, from the base fixture, and the members above already exist
    // when the agent is built.
    JQDAgent jqd{&manager};
};

TEST_F(JQDTest, HostedRecordingServersAreListedUnderTheirMacIds)
{
    EXPECT_EQ(jqd.GetServerKind(), 2);
    Host();
    // ownId must go out as 900, while 5 has no hosted agent and is sent as given.
    ASSERT_EQ(jqd.GetServerList({ownId, 5}), 1000);
    // The request names the host id for the hosted server, other ids as given.
    const std::string request = server.Fake().LastRequest("getServerList");
    EXPECT_NE(request.find("<id>900</id>"), std::string::npos) << request;
    EXPECT_NE(request.find("<id>5</id>"), std::string::npos) << request;
    EXPECT_EQ(request.find("<id>" + std::to_string(ownId) + "</id>"), std::string::npos) << request;

    ASSERT_EQ(manager.serverUpdates.size(), 1u);
    const std::vector<SServerListItem>& list = manager.serverUpdates[0];
    ASSERT_EQ(list.size(), 5u);
    struct Expected {
        quint64 id;
        quint64 attached;
    };
    // Trace: management stays 1 with nothing attached; reply id 900 is listed as ownId with 900
    // attached; bare and zeros are listed with id 0 and their reply ids as attached; analytics
    // keeps 8 with its attachedMDSId 7.
    const Expected expected[] = {{1, 0}, {ownId, kHostId}, {0, 901}, {0, 902}, {8, 7}};
    for (size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list[i].id, expected[i].id);
        EXPECT_EQ(list[i].attachedServerId, expected[i].attached);
    }
    // Guards the checks above: if ownId were 0 the hosted row would be indistinguishable from the
    // bare and zeros rows.
    ASSERT_NE(ownId, 0u);
    // The removal of vanished servers gets the ids as requested.
    ASSERT_EQ(manager.vanishedServerCandidates.size(), 1u);
    EXPECT_EQ(manager.vanishedServerCandidates[0], (std::vector<quint64>{ownId, 5}));
    // The cache keeps the reply as received.
    EXPECT_NE(Cached(kTypeServerList, 0).find("<id>900</id>"), std::string::npos);
}

TEST_F(JQDTest, ReadsOfAHostedServerAskWithTheHostIdAndFileUnderItsOwn)
{
    Host();
    // The request names host 900, but the update and the cache record both go under ownId.
    ASSERT_EQ(jqd.GetDeviceList(ownId, {}), 1000);
    EXPECT_NE(server.Fake().LastRequest("getDeviceList").find("<serverId>900</serverId>"), std::string::npos)
        << server.Fake().LastRequest("getDeviceList");
    ASSERT_EQ(manager.deviceUpdates.size(), 1u);
    EXPECT_EQ(manager.deviceUpdates[0].first, ownId);
    EXPECT_NE(Cached(kTypeDeviceList, ownId).find("entrance"), std::string::npos);
    std::string none;
    // The return value is ignored on purpose, since no record under the host id is the expected
    // outcome.
    jqd.SettingCache().ReadTyped(kTypeDeviceList, none, kHostId);
    EXPECT_EQ(none.find("entrance"), std::string::npos);

    // One request per device id, so devices 13 and 14 give two calls, each naming server 900.
    ASSERT_EQ(jqd.GetConfigRecordingSchedule(ownId, {13, 14}), 1000);
    int scheduleCalls = 0;
    for (const FakeManagementCall& call : server.Calls()) {
        if (call.operation != "getConfigRecordingSchedule")
            continue;
        ++scheduleCalls;
        EXPECT_NE(call.request.find("server=\"900\""), std::string::npos) << call.request;
    }
    EXPECT_EQ(scheduleCalls, 2);
    const auto updates = Updates();
    EXPECT_NE(std::find(updates.begin(), updates.end(),
                        "UpdateRecordingSchedules " + std::to_string(ownId) + " 14 0 -1 0"),
              updates.end());
}

TEST_F(JQDTest, VideoPopupsNameTheHostedServerWhileTheCacheKeepsTheHostId)
{
    Host();
    ASSERT_EQ(jqd.GetEventActionItemList(ownId, {}), 1000);
    EXPECT_NE(server.Fake().LastRequest("getEventActionItemList").find("<serverId>900</serverId>"),
              std::string::npos);
    // Records are filed under the hosted server's own id, not under 900.
    const auto& records = manager.eventActionItems[ownId];
    ASSERT_EQ(records.size(), 1u);
    const auto* popup = dynamic_cast<const CVideoPopupActionParameter*>(records[0].GetParameter());
    ASSERT_TRUE(popup);
    ASSERT_EQ(popup->GetDevices().size(), 2);
    EXPECT_EQ(popup->GetDevices()[0].serverId, ownId);
    EXPECT_EQ(popup->GetDevices()[0].deviceId, 13u);
    EXPECT_EQ(popup->GetDevices()[1].serverId, 77u);
    // Only the handed-on parameter is renamed; the cached text still names 900.
    const std::string cached = Cached(kTypeEventActionItemList, ownId);
    EXPECT_NE(cached.find("server=\"900\""), std::string::npos) << cached;
}

TEST_F(JQDTest, ConnectionStatusNamesHostedServersByTheirOwnIds)
{
    Host();
    std::list<SServerConnectionStatusEntry> entries;
    ASSERT_EQ(jqd.GetServerConnectionStatus(entries), 1000);
    ASSERT_EQ(entries.size(), 2u);
    // Both the row id and its failover target are translated from 900; the row for server 5 and
    // its target 0 stay as they were.
    EXPECT_EQ(entries.front().id, ownId);
    EXPECT_EQ(entries.front().failoverTargetId, ownId);
    EXPECT_EQ(entries.front().launchedTime, 5u);
    EXPECT_EQ(entries.back().id, 5u);
    EXPECT_EQ(entries.back().failoverTargetId, 0u);
}

// Without JQD recording agents the edition sends and hands on exactly what
// the 2.x agent does (the MAC-based server ids aside).
TEST_F(JQDTest, WithoutHostedServersEveryReadIsThe2xRead)
{
    struct Read {
        const char* operation;
        // Each read runs through the 2.x base interface, so the same lambda drives the 2.x agent
        // and this edition in turn.
        std::function<int(CManagementServerAgentTwoX&)> run;
    };
    const Read reads[] = {
        {"getDeviceList", [](CManagementServerAgentTwoX& a) { return a.GetDeviceList(kHostId, {12}); }},
        {"getEventActionItemList", [](CManagementServerAgentTwoX& a) { return a.GetEventActionItemList(kHostId, {}); }},
        {"getConfigRecordingSchedule",
         [](CManagementServerAgentTwoX& a) { return a.GetConfigRecordingSchedule(kHostId, {13}); }},
        {"getServerConnectionStatus",
         [](CManagementServerAgentTwoX& a) {
             std::list<SServerConnectionStatusEntry> entries;
             const int code = a.GetServerConnectionStatus(entries);
             // Folds the return code, entry count and first id into one number, so a single
             // comparison covers all three; a code of 1000 with two entries led by id 900 gives
             // 21900.
             return code + static_cast<int>(entries.size()) * 10000 + static_cast<int>(entries.front().id);
         }},
    };
    for (const Read& read : reads) {
        SCOPED_TRACE(read.operation);
        // Cleared before each run so that Updates holds only the calls that run made.
        manager.calls.clear();
        const int twoX = read.run(agent);
        const std::vector<std::string> twoXUpdates = Updates();
        const std::string twoXRequest = server.Fake().LastRequest(read.operation);
        manager.calls.clear();
        const int edition = read.run(jqd);
        EXPECT_EQ(edition, twoX);
        EXPECT_EQ(Updates(), twoXUpdates);
        EXPECT_EQ(server.Fake().LastRequest(read.operation), twoXRequest);
    }
    // With no hosted agent the popup camera keeps server 900 rather than being renamed.
    manager.eventActionItems.clear();
    jqd.GetEventActionItemList(kHostId, {});
    const auto* popup = dynamic_cast<const CVideoPopupActionParameter*>(manager.eventActionItems[kHostId][0].GetParameter());
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->GetDevices()[0].serverId, kHostId);
}

// The console's kind 3 is this agent: the hosted server listed under its
// MAC-based id with the host id attached.
TEST_F(JQDTest, AgentCtlReadsKindThree)
{
    const std::string endpoint = server.Endpoint();
    // Takes the text after the last colon and passes it through stoi, which stops at the first
    // non-digit, so an endpoint ending in ":8080/" yields "8080".
    const std::string port = std::to_string(std::stoi(endpoint.substr(endpoint.rfind(':') + 1)));
    const CtlRun run = RunAgentCtl(XA_AGENTCTL, {"read", "--kind", "3", "--address", "127.0.0.1", "--port", port,
                                                 "--user", "admin", "--password", "pw", "--session", "7", "--step",
                                                 "1"});
    EXPECT_EQ(run.status, 0);
    bool listed = false;
    for (const QJsonObject& line : run.lines) {
        if (line["call"] != "UpdateServers")
            continue;
        listed = true;
        // The JSON carries ids as strings; index 1 is the hosted server and index 2 the one
        // without interfaces, listed with id 0.
        EXPECT_EQ(line["servers"][1]["id"].toString().toStdString(), std::to_string(ownId));
        EXPECT_EQ(line["servers"][1]["attachedServerId"].toString(), "900");
        EXPECT_EQ(line["servers"][2]["id"].toString(), "0");
    }
    EXPECT_TRUE(listed);
}

} // namespace
} // namespace xatest

