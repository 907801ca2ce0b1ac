// The 2.x management agent's reads of the event vocabulary against the
// scripted management server: supported events, custom and edge events,
// event couples, event-action rules (one server and all), the failover log,
// and the event questions answered from them.
#include <gtest/gtest.h>

#include <QDateTime>

#include "agent/api/IIVSServerAgent.h"
#include "agent/api/IMetadataServerAgent.h"
#include "agent/core/Time64.h"
#include "agent/servers/IVSServerAgent.h"
#include "agent/servers/MetadataServerAgent.h"
#include "tests/agent/servers/RecordingTestAgent.h"
#include "tests/agent/servers/TwoXReadFixture.h"

namespace management_server_agent_two_x_event_reads_test {
namespace {

using namespace xatest;
using Kind = IServerAgent::ERemotelyGotDataType;

// A metadata server agent that keeps what it is handed.
class MetadataServer : public CMetadataServerAgent {
public:
    // The device id set here is the same number the tests use as this agent's key in
    // manager.metadataAgents.
    explicit MetadataServer(quint64 id) { SetDeviceId(id); }
    // Keeps the last table and counts every call, then still passes the table to the base class.
    // The count lets a test tell "never called" apart from "called with an empty table".
    void SetPluginInfoMap(const std::map<std::string, std::string>& table) override
    {
        plugins = table;
        ++pluginUpdates;
        CMetadataServerAgent::SetPluginInfoMap(table);
    }
    void SetSourceNodeTags(const std::string& node, const SourceNodeTagList& list) override
    {
        // Stored per node, so a second call for the same node replaces its list. The elements are
        // copied into (name, number) pairs that the tests compare directly.
        tags[node].assign(list.begin(), list.end());
    }
    // Kept per node only. Unlike the plugin table, options are not passed on to the base class.
    void SetDisplayOptions(const std::string& node, const DisplayOptionList& list) override { options[node] = list; }

    // Last plugin table received, from plugin id to display name.
    std::map<std::string, std::string> plugins;
    // Number of SetPluginInfoMap calls. It stays 0 when a read hands nothing on.
    int pluginUpdates = 0;
    // Tag lists by plugin node id.
    std::map<std::string, std::vector<std::pair<QString, int>>> tags;
    // Display options by plugin node id, as (option, tag) pairs.
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> options;
};

// An analytics server agent the tests need only for its id; its status refresh is overridden to do
// nothing.
class AnalyticsServer : public CIVSServerAgent {
public:
    explicit AnalyticsServer(quint64 id) { SetDeviceId(id); }
    void RefreshServerBasicStatus() override {}
};

// A recording server agent the tests need only for its id.
class RecordingServer : public RecordingTestAgent {
public:
    explicit RecordingServer(quint64 id) { SetDeviceId(id); }
};

// Builds one supported event of a server reply. An empty action list is kept as given; the first
// test shows such an event is left out of the agent's tables.
ms::SupportEventActionItem Event(unsigned id, const std::string& name, std::vector<unsigned> actions)
{
    ms::SupportEventActionItem item;
    item.eventId = id;
    item.definedName = name;
    item.actionIdList.id = std::move(actions);
    return item;
}

// One expected entry. Custom and edge events carry category -1 and their source device id;
// supported events carry device id 0.
struct Entry {
    int eventId;
    int category;
    std::string name;
    quint64 deviceId;
};

// The size is checked with ASSERT first, so the loop never indexes past got. SCOPED_TRACE marks a
// failing entry with its index. Names are compared as std::string, so the encoded bytes must match
// exactly.
void ExpectEntries(const QList<SSupportedEventEntry>& got, const std::vector<Entry>& want)
{
    ASSERT_EQ(static_cast<std::size_t>(got.size()), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        const SSupportedEventEntry& entry = got[static_cast<qsizetype>(i)];
        EXPECT_EQ(entry.eventId, want[i].eventId);
        EXPECT_EQ(entry.category, want[i].category);
        EXPECT_EQ(entry.name.toStdString(), want[i].name);
        EXPECT_EQ(entry.deviceId, want[i].deviceId);
    }
}

// Copies the std::vector that the per-server getters return into a QList, so both forms share one
// check.
void ExpectEntries(const std::vector<SSupportedEventEntry>& got, const std::vector<Entry>& want)
{
    ExpectEntries(QList<SSupportedEventEntry>(got.begin(), got.end()), want);
}

using EventReads = TwoXReadTest;

TEST_F(EventReads, SupportedEventsAreMergedOnceAndKeptPerServer)
{
    // The reply carries two servers that both support 3001 and 3201, so the merged list below
    // shows how shared entries collapse.
    ms::np__getSupportedEventActionListResponse reply;
    ms::ServerSupportEventActionItem analytics;
    // The server type decides the stored category of 3201: 6 on this type-4 server, 1 on the
    // type-1 server below.
    analytics.serverId.type = 4;
    analytics.serverId.id = 8;
    // 3201 is of category 1: on a server of type 4 it is stored as 6.
    analytics.eventActionList.item = {Event(3201, "Bewegung T\xc3\xbcr", {1}), Event(3001, "lost", {2, 3}),
                                      Event(3002, "silent", {})};
    ms::ServerSupportEventActionItem recording;
    recording.serverId.type = 1;
    recording.serverId.id = 5;
    recording.eventActionList.item = {Event(3201, "motion", {1}), Event(3001, "lost", {1})};
    reply.serverSupportEventActionList.item = {analytics, recording};
    server.Fake().SetReply("getSupportedEventActionList", reply);
    DataSignals remote(agent);

    // Step code 20 reads the supported event actions. 1000 is the success code these tests expect
    // throughout.
    ASSERT_EQ(agent.GetRemoteInfo(20), 1000);
    EXPECT_EQ(remote.kinds, std::vector<int>{Kind::SupportedEventActionList});
    // Server 8's table holds two of its three events: 3002 came with no actions and is not stored.
    ExpectEntries(agent.GetSupportedEventsOfServer(8),
                  {{3201, 6, "Bewegung T\xc3\xbcr", 0}, {3001, 0, "lost", 0}});
    // The same ids under server 5 keep category 1, because that server is of type 1.
    ExpectEntries(agent.GetSupportedEventsOfServer(5), {{3201, 1, "motion", 0}, {3001, 0, "lost", 0}});
    // Ordered by category, then event id; the same (event, category) once.
    ExpectEntries(agent.GetSupportedEvents(),
                  {{3001, 0, "lost", 0}, {3201, 1, "motion", 0}, {3201, 6, "Bewegung T\xc3\xbcr", 0}});

    // A failed read keeps the tables.
    server.FailWith("getSupportedEventActionList", 1017, "busy");
    // Cleared first, so the check below shows that the failed read emits no signal at all.
    remote.kinds.clear();
    EXPECT_EQ(agent.GetRemoteInfo(20), 1017);
    EXPECT_TRUE(remote.kinds.empty());
    // The three merged entries from the successful read are still there.
    EXPECT_EQ(agent.GetSupportedEvents().size(), 3);
}

TEST_F(EventReads, CustomAndEdgeEventsSkipAFailedServerAndAlwaysSignal)
{
    // The agents exist but are registered only later, so the first two reads see no servers.
    MetadataServer metadata(7);
    AnalyticsServer analytics(8);
    RecordingServer recordingA(5);
    RecordingServer recordingB(6);
    DataSignals remote(agent);

    // No server: nothing sent, the signal all the same.
    EXPECT_EQ(agent.GetRemoteInfo(21), 1000);
    // Step 21 reads custom events and step 22 reads edge events.
    EXPECT_EQ(agent.GetRemoteInfo(22), 1000);
    // With no registered server, neither read sends a request.
    EXPECT_TRUE(server.Calls().empty());
    EXPECT_EQ(remote.kinds, (std::vector<int>{Kind::CustomEventList, Kind::EdgeEventList}));

    manager.metadataAgents = {{7, &metadata}};
    manager.ivsAgents = {{8, &analytics}};
    manager.recordingAgents = {{5, &recordingA}, {6, &recordingB}};
    ms::np__getCustomEventListResponse custom;
    ms::DeviceCustomEventItem source;
    // This deviceId becomes the device id of each custom entry below, with category -1.
    source.deviceId = 70;
    source.customEventList.item = {ms::CustomEventItem{}, ms::CustomEventItem{}};
    source.customEventList.item[0].eventId = 8001;
    source.customEventList.item[0].name = "Kennzeichen \xc3\xa4";
    source.customEventList.item[1].eventId = 8002;
    source.customEventList.item[1].name = "crowd";
    custom.deviceCustomEventList.item = {source};
    server.Fake().SetReply("getCustomEventList", custom);
    ms::np__getEdgeEventListResponse edge;
    ms::DeviceEdgeEventItem camera;
    camera.deviceId = 13;
    camera.edgeEventList.item = {ms::EdgeEventItem{}, ms::EdgeEventItem{}};
    camera.edgeEventList.item[0].eventId = 9001;
    camera.edgeEventList.item[0].name = "tamper";
    // Only the active edge event is kept: 9002 is inactive and is missing from server 5's list
    // below.
    camera.edgeEventList.item[0].active = true;
    camera.edgeEventList.item[1].eventId = 9002;
    camera.edgeEventList.item[1].name = "off";
    camera.edgeEventList.item[1].active = false;
    edge.deviceEdgeEventList.item = {camera};
    server.Fake().SetReply("getEdgeEventList", edge);

    // FailCalls makes the listed calls of the operation fail with the given code, here the first
    // getCustomEventList call.
    FailCalls("getCustomEventList", {0}, 1017);
    remote.kinds.clear();
    manager.calls.clear();
    // The failed server is skipped and the read still returns 1000, so the returned code does not
    // show that one server was missed.
    EXPECT_EQ(agent.GetRemoteInfo(21), 1000);
    // "UpdateCustomEvents 8 2" names server 8 and its two entries.
    EXPECT_EQ(Updates(), std::vector<std::string>{"UpdateCustomEvents 8 2"});
    ExpectEntries(manager.customEvents[8], {{8001, -1, "Kennzeichen \xc3\xa4", 70}, {8002, -1, "crowd", 70}});

    // Now the second edge-event call fails. Only server 5's result is passed on, with one entry
    // because 9002 is inactive.
    FailCalls("getEdgeEventList", {1}, 1017);
    manager.calls.clear();
    EXPECT_EQ(agent.GetRemoteInfo(22), 1000);
    EXPECT_EQ(Updates(), std::vector<std::string>{"UpdateEdgeEvents 5 1"});
    ExpectEntries(manager.edgeEvents[5], {{9001, -1, "tamper", 13}});
    // Each read emitted exactly one signal, even with a failed server.
    EXPECT_EQ(remote.kinds, (std::vector<int>{Kind::CustomEventList, Kind::EdgeEventList}));
    // Each read sent one request per server, two each, failed calls included.
    EXPECT_EQ(Operations(), (std::vector<std::string>{"getCustomEventList", "getCustomEventList",
                                                      "getEdgeEventList", "getEdgeEventList"}));
}

TEST_F(EventReads, CouplesAreStoredBothWays)
{
    ms::np__getEventCouplesListResponse reply;
    // Two couples share 3001, so 3001 gets two partners and each partner gets 3001 back.
    for (auto [first, second] : {std::pair{3001u, 3002u}, std::pair{3001u, 3005u}}) {
        ms::EventCouplesItem couple;
        couple.id_event1 = first;
        couple.id_event2 = second;
        reply.eventCouplesList.item.push_back(couple);
    }
    server.Fake().SetReply("getEventCouplesList", reply);
    DataSignals remote(agent);
    // Step 18 reads the event couples.
    ASSERT_EQ(agent.GetRemoteInfo(18), 1000);
    EXPECT_EQ(agent.GetEventCouple(3001), (QSet<quint32>{3002, 3005}));
    EXPECT_EQ(agent.GetEventCouple(3002), QSet<quint32>{3001});
    EXPECT_EQ(agent.GetEventCouple(3005), QSet<quint32>{3001});
    // An id that is in no couple has no entry at all.
    EXPECT_FALSE(agent.HasEventCouple(3003));
    EXPECT_EQ(remote.kinds, std::vector<int>{Kind::EventCouplesList});
}

TEST_F(EventReads, EventActionItemsTakeFault1036AsSuccessAndStopAtAFailingServer)
{
    // An empty list reply, so each update below reports zero items.
    ms::np__getEventActionItemListResponse empty;
    server.Fake().SetReply("getEventActionItemList", empty);
    DataSignals remote(agent);

    // One server by step code: the device ids go out as given.
    ASSERT_EQ(agent.RequestRemoteInfo({19, {12, 13}, 5}), 1000);
    const std::string request = server.Fake().LastRequest("getEventActionItemList");
    EXPECT_NE(request.find("<serverId>5</serverId>"), std::string::npos) << request;
    EXPECT_NE(request.find("<id>12</id>"), std::string::npos) << request;
    EXPECT_NE(request.find("<id>13</id>"), std::string::npos) << request;
    // "UpdateEventActionItems 5 0" means server 5 with zero items.
    EXPECT_EQ(Updates(), std::vector<std::string>{"UpdateEventActionItems 5 0"});
    EXPECT_EQ(remote.kinds, std::vector<int>{Kind::EventActionItemList});

    // Fault 1036 is treated as success: the call returns 1000 and server 6 is still updated, with
    // zero items.
    server.FailWith("getEventActionItemList", 1036, "no rules");
    manager.calls.clear();
    // Called directly for server 6 with no device ids.
    EXPECT_EQ(agent.GetEventActionItemList(6, {}), 1000);
    EXPECT_EQ(Updates(), std::vector<std::string>{"UpdateEventActionItems 6 0"});

    // Every server: the first failure ends the loop and is returned.
    RecordingServer recordingA(5);
    RecordingServer recordingB(6);
    // The list includes the management agent itself (id 1), so step 19 without a server walks the
    // ids 1, 5 and 6 in this order.
    manager.allServerAgents = {&agent, &recordingA, &recordingB};
    // Failing the second call (server 5) stops the loop: server 6 is never asked, and 1017 is
    // returned.
    FailCalls("getEventActionItemList", {1}, 1017);
    manager.calls.clear();
    const std::size_t before = server.Calls().size();
    EXPECT_EQ(agent.GetRemoteInfo(19), 1017);
    // Two requests went out: server 1 answered and server 5 failed.
    EXPECT_EQ(server.Calls().size() - before, 2u);
    // Only the answer received before the failure reached the manager.
    EXPECT_EQ(Updates(), std::vector<std::string>{"UpdateEventActionItems 1 0"});

    PassCalls();
    manager.calls.clear();
    // With every call passing, there is one update per server, in list order.
    EXPECT_EQ(agent.GetRemoteInfo(19), 1000);
    EXPECT_EQ(Updates(), (std::vector<std::string>{"UpdateEventActionItems 1 0", "UpdateEventActionItems 5 0",
                                                       "UpdateEventActionItems 6 0"}));
    manager.allServerAgents.clear();
    // With no servers listed, the read still returns 1000.
    EXPECT_EQ(agent.GetRemoteInfo(19), 1000);
}

// Collects what the agent hands its failover-log callback; the agent passes this object back as
// the context pointer.
struct FailoverReceiver {
    int calls = 0;
    std::vector<quint64> servers;
    // Static, so it fits a plain function pointer. The context is cast back to the receiver that
    // was registered with it.
    static void Receive(const ms::FailoverLogList& list, void* context)
    {
        auto* self = static_cast<FailoverReceiver*>(context);
        // Counts invocations, so the test can see the callback is not reached on failure.
        ++self->calls;
        for (const ms::FailoverLogItem& item : list.item)
            self->servers.push_back(item.serverId);
    }
};

TEST_F(EventReads, FailoverLogEndsOneDayAfterNowAndReachesTheReceiver)
{
    const QDateTime now(QDate(2026, 3, 1), QTime(23, 30), Qt::UTC);
    // The agent reads the current time through this function, which makes the end time in the
    // request predictable.
    agent.SetUtcClock([now] { return now; });
    FailoverReceiver receiver;
    // The receiver's address is passed as the context and comes back in each call.
    agent.SetFailoverLogCallback(&FailoverReceiver::Receive, &receiver);
    ms::np__getFailoverLogResponse reply;
    reply.failoverLogList.item = {ms::FailoverLogItem{}, ms::FailoverLogItem{}};
    reply.failoverLogList.item[0].serverId = 5;
    reply.failoverLogList.item[1].serverId = 6;
    server.Fake().SetReply("getFailoverLog", reply);
    DataSignals remote(agent);

    // Step 25 reads the failover log.
    ASSERT_EQ(agent.GetRemoteInfo(25), 1000);
    const std::string request = server.Fake().LastRequest("getFailoverLog");
    // endTime is the injected time plus one day, at the same UTC time of day. It is encoded with
    // QDateTimeToTime64, and the agent must use the same encoding for the text to match.
    const long long end = QDateTimeToTime64(QDateTime(QDate(2026, 3, 2), QTime(23, 30), Qt::UTC));
    EXPECT_NE(request.find("<endTime>" + std::to_string(end) + "</endTime>"), std::string::npos) << request;
    // The range starts at 0, so the whole log up to a day after now is asked for.
    EXPECT_NE(request.find("<startTime>0</startTime>"), std::string::npos) << request;
    EXPECT_EQ(receiver.calls, 1);
    // Server ids arrive in reply order.
    EXPECT_EQ(receiver.servers, (std::vector<quint64>{5, 6}));
    EXPECT_EQ(remote.kinds, std::vector<int>{Kind::FailoverLog});

    server.FailWith("getFailoverLog", 1017, "busy");
    EXPECT_EQ(agent.GetRemoteInfo(25), 1017);
    // A failed read reaches neither the callback nor the signal: both counts stay at one.
    EXPECT_EQ(receiver.calls, 1);
    EXPECT_EQ(remote.kinds.size(), 1u);
}

TEST_F(EventReads, DeviceEventKindsAndCategories)
{
    // Rules are kept by (server, device). Here only device 13 on server 5 has a rule, and it names
    // event 3001.
    manager.eventActionTable[{5, 13}] = {CEventActionPairItem(5, 13, 3001, 6, nullptr, 0, 0)};
    struct Case {
        int eventId;
        quint64 server;
        quint64 device;
        bool has;
    } cases[] = {
        {8001, 99, 99, true},  // category 9: any device, known or not
        {3001, 5, 13, true},   // named by the device's rules
        {3002, 5, 13, false},  // not named
        {3001, 5, 14, false},  // no rules
    };
    // Each case asks whether the event can occur on the given server and device; the message names
    // the case on failure.
    for (const Case& c : cases)
        EXPECT_EQ(agent.HasDeviceEventKind(c.eventId, c.server, c.device), c.has) << c.eventId << " " << c.device;
    // The category set is 0 through 6, with nothing read from the server in this test.
    EXPECT_EQ(agent.GetEventCategoryMap(), (QSet<int>{0, 1, 2, 3, 4, 5, 6}));
}

using MetadataReads = TwoXReadTest;

// Builds one item of the second-form reply from an id and a display name.
ms::SupportMetadataPluginItem_V2 PluginV2(const std::string& id, const std::string& name)
{
    ms::SupportMetadataPluginItem_V2 item;
    item.pluginId = id;
    item.pluginData.displayName = name;
    return item;
}

TEST_F(MetadataReads, PluginFormFollowsTheServerVersion)
{
    MetadataServer metadata(7);
    manager.metadataAgents = {{7, &metadata}};
    ms::np__getSupportMetadataPluginInfoResponse first;
    // Two items share the id "lpr". The later one's name ends up in the table, as checked below.
    first.supportMetadataPluginList.item.resize(2);
    first.supportMetadataPluginList.item[0].pluginId = "lpr";
    first.supportMetadataPluginList.item[0].pluginData.displayName = "Plates";
    first.supportMetadataPluginList.item[1].pluginId = "lpr";
    first.supportMetadataPluginList.item[1].pluginData.displayName = "Plates 2";
    // A reply is scripted only for the first form, yet the second form's calls in the loop still
    // return 1000.
    server.Fake().SetReply("getSupportMetadataPluginInfo", first);
    DataSignals remote(agent);
    struct Case {
        const char* info;
        const char* operation;
    } cases[] = {
        {"3.0.9.9", "getSupportMetadataPluginInfo"},   {"3.1.0.0", "getSupportMetadataPluginInfoV2"},
        {"3.2.0.2", "getSupportMetadataPluginInfoV2"}, {"", "getSupportMetadataPluginInfoV2"},
        {"2.1.4.0", "getSupportMetadataPluginInfo"},
    };
    for (const Case& c : cases) {
        // The agent's info text holds the server version that picks the form.
        agent.SetInfoText(c.info);
        const std::size_t before = server.Calls().size();
        EXPECT_EQ(agent.GetRemoteInfo(27), 1000) << c.info;
        // Exactly one request per read, whichever form is picked.
        ASSERT_EQ(server.Calls().size(), before + 1) << c.info;
        EXPECT_EQ(server.Calls().back().operation, c.operation) << c.info;
    }
    // The later item of one id wins.
    agent.SetInfoText("3.0.9.9");
    ASSERT_EQ(agent.GetRemoteInfo(27), 1000);
    EXPECT_EQ(metadata.plugins, (std::map<std::string, std::string>{{"lpr", "Plates 2"}}));
    // Six successful reads (five in the loop, one above) each emit MetadataDisplayOption rather
    // than a kind of their own.
    EXPECT_EQ(remote.kinds, std::vector<int>(6, Kind::MetadataDisplayOption));

    // A failed read returns 1017 and emits no signal.
    server.FailWith("getSupportMetadataPluginInfo", 1017, "busy");
    remote.kinds.clear();
    EXPECT_EQ(agent.GetRemoteInfo(27), 1017);
    EXPECT_TRUE(remote.kinds.empty());
}

TEST_F(MetadataReads, SecondFormHandsNothingOnUnlessEveryTargetAnswers)
{
    MetadataServer metadata(7);
    MetadataServer attached(8);
    // Id 8 is both a metadata and an analytics server. Id 9 is an analytics server with no
    // metadata server of its id.
    AnalyticsServer analytics(8);
    AnalyticsServer alone(9);
    manager.metadataAgents = {{7, &metadata}, {8, &attached}};
    manager.ivsAgents = {{8, &analytics}, {9, &alone}};
    ms::SupportMetadataPluginManagerItem_V2 managerItem;
    managerItem.supportMetadataPluginList.item = {PluginV2("lpr", "Plates"), PluginV2("crowd", "Crowds")};
    ms::np__getSupportMetadataPluginInfoV2Response reply;
    reply.supportMetadataPluginManagerList.item = {managerItem};
    server.Fake().SetReply("getSupportMetadataPluginInfoV2", reply);
    DataSignals remote(agent);

    // Failing only the second call fails the whole read. No metadata agent gets a table, not even
    // server 7, whose call succeeded.
    FailCalls("getSupportMetadataPluginInfoV2", {1}, 1017);
    EXPECT_EQ(agent.RemotelyGetSupportMetadataPluginInfo(), 1017);
    EXPECT_EQ(metadata.pluginUpdates + attached.pluginUpdates, 0);
    EXPECT_TRUE(remote.kinds.empty());

    PassCalls();
    const std::size_t before = server.Calls().size();
    EXPECT_EQ(agent.RemotelyGetSupportMetadataPluginInfo(), 1000);
    // 7, 8, and the analytics server 8 for the metadata server 8; not 9.
    std::vector<std::string> ids;
    const std::vector<FakeManagementCall> calls = server.Calls();
    for (std::size_t i = before; i < calls.size(); ++i) {
        const std::string& request = calls[i].request;
        const auto at = request.find("<serverId>");
        // 10 is the length of "<serverId>", so the substring runs from just after that tag to the
        // next '<'.
        ids.push_back(request.substr(at + 10, request.find('<', at + 10) - at - 10));
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"7", "8", "8"}));
    // Each metadata agent gets its table exactly once.
    EXPECT_EQ(metadata.pluginUpdates, 1);
    EXPECT_EQ(attached.pluginUpdates, 1);
    // The second-form items become id to display name; std::map orders "crowd" before "lpr".
    EXPECT_EQ(attached.plugins, (std::map<std::string, std::string>{{"crowd", "Crowds"}, {"lpr", "Plates"}}));
    // One signal for the whole read, not one per server.
    EXPECT_EQ(remote.kinds, std::vector<int>{Kind::MetadataDisplayOption});
}

TEST_F(MetadataReads, TagsOptionsAndNodeParametersSkipAFailedServer)
{
    MetadataServer first(7);
    MetadataServer second(8);
    AnalyticsServer analytics(8);
    manager.metadataAgents = {{7, &first}, {8, &second}};
    manager.ivsAgents = {{8, &analytics}};
    ms::SourceNodeTagItem node;
    node.pluginNodeId = "node-1";
    node.tagList.item.resize(3);
    // Formats 0 and 1 pass through unchanged; 7 becomes -1 in the stored pairs.
    const unsigned char formats[] = {0, 1, 7};
    for (int i = 0; i < 3; ++i) {
        node.tagList.item[static_cast<std::size_t>(i)].name = "tag" + std::to_string(i);
        node.tagList.item[static_cast<std::size_t>(i)].format = formats[i];
    }
    ms::np__getMetadataSourceNodeTagResponse tags;
    tags.sourceNodeTagList.item = {node};
    server.Fake().SetReply("getMetadataSourceNodeTag", tags);
    DataSignals remote(agent);

    // The code of the last call: a failed first server is skipped.
    FailCalls("getMetadataSourceNodeTag", {0}, 1017);
    // Step 23 reads the source node tags. With the first server failing, the result is the code of
    // the last call, 1000.
    EXPECT_EQ(agent.GetRemoteInfo(23), 1000);
    // Server 7's call failed, so its agent got nothing.
    EXPECT_TRUE(first.tags.empty());
    ASSERT_EQ(second.tags.count("node-1"), 1u);
    EXPECT_EQ(second.tags["node-1"],
              (std::vector<std::pair<QString, int>>{{"tag0", 0}, {"tag1", 1}, {"tag2", -1}}));
    FailCalls("getMetadataSourceNodeTag", {1}, 1017);
    // Now the last call fails, and its code is returned although the earlier call succeeded.
    EXPECT_EQ(agent.GetRemoteInfo(23), 1017);

    ms::SourceNodeDisplayOptionItem display;
    display.pluginNodeId = "node-2";
    display.displayOptionList.item.resize(1);
    display.displayOptionList.item[0].option = "plate";
    display.displayOptionList.item[0].tag = "tag0";
    ms::np__getMetadataDisplayOptionResponse options;
    options.sourceNodeDisplayOptionList.item = {display};
    server.Fake().SetReply("getMetadataDisplayOption", options);
    PassCalls();
    // Step 28 reads display options; only server 8's agent is checked.
    EXPECT_EQ(agent.GetRemoteInfo(28), 1000);
    EXPECT_EQ(second.options["node-2"], (std::vector<std::pair<std::string, std::string>>{{"plate", "tag0"}}));
    // The last request was for server 8, sent as managerId.
    EXPECT_NE(server.Fake().LastRequest("getMetadataDisplayOption").find("<managerId>8</managerId>"),
              std::string::npos);

    ms::MetadataNodeInfo info;
    info.deviceId = 70;
    info.osdInfo.font = "Arial";
    info.osdInfo.fontSize = 14;
    info.osdInfo.displayZone.width = 0.5f;
    ms::np__getMetadataSourceNodeAdditionalParameterResponse parameters;
    parameters.metadataNodeInfoList.item = {info};
    server.Fake().SetReply("getMetadataSourceNodeAdditionalParameter", parameters);
    // Step 4 reads node parameters. The first server fails and is skipped.
    FailCalls("getMetadataSourceNodeAdditionalParameter", {0}, 1017);
    EXPECT_EQ(agent.GetRemoteInfo(4), 1000);
    ASSERT_EQ(manager.metadataNodeParameters.size(), 1u);
    // Stored by (server, device): server 8, and device 70 from the reply.
    const SMetadataNodeOsdInfo& osd = manager.metadataNodeParameters.at({8, 70});
    EXPECT_EQ(osd.fontName, "Arial");
    // fontSize lands in value1 and the zone width in value9.
    EXPECT_EQ(osd.value1, 14);
    EXPECT_FLOAT_EQ(osd.value9, 0.5f);
    // The tag read emitted its signal both times, including when it returned 1017.
    EXPECT_EQ(remote.kinds, (std::vector<int>{Kind::MetadataSourceNodeTags, Kind::MetadataSourceNodeTags,
                                              Kind::MetadataDisplayOption,
                                              Kind::MetadataSourceNodeAdditionalParameters}));
}

} // namespace
}  // namespace management_server_agent_two_x_event_reads_test
