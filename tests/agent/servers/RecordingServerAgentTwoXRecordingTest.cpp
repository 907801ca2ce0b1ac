// The 2.x recording agent's recording control, relays, recording dates,
// device, storage and basic status, fisheye calibration, bookmarks and backup
// size against fake_recording_server's library on 127.0.0.1: what went on
// the wire is read back from the logged request bodies with Python's
// ElementTree, the expected time stamps come from Python's datetime.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "agent/servers/RecordingServerAgentTwoX.h"
#include "tests/agent/servers/RecordingPeerFixture.h"
#include "tests/agent/support/OracleScript.h"
#include "tests/agent/support/ProgressCapture.h"
#include "tests/support/LoopbackPeer.h"

namespace {

using namespace xatest::recording;

TEST(RecordingServerAgentTwoXRecording, RecordingControlAndRelays)
{
    Server server;
    CRecordingServerAgentTwoX agent;
    Connect(agent, server.peer.Port());
    // Each entry packs the ids, the on flag, success and result code, so one string compares every
    // argument of a ControlDigitalOutputFinished emission.
    Lines relays;
    QObject::connect(&agent, &IServerAgent::ControlDigitalOutputFinished,
                     [&](qulonglong s, qulonglong d, bool on, bool ok, int code) {
                         relays.push_back(Ids(s, d) + "," + std::to_string(on) + "," + std::to_string(ok) + "," +
                                          std::to_string(code));
                     });

    // Recording start and stop never emit ControlDigitalOutputFinished: only the two relay calls
    // add entries to relays below.
    agent.SendRecordingControl(kDevice, true);
    agent.SendRecordingControl(kDevice, false);
    agent.SendOutputRelayControl(kDevice, true);
    // Failures are registered after the three successful calls, so only the calls in the block
    // below fail, one per method.
    server.FailWith("outputRelayControl", 1036, "busy");
    server.FailWith("startRecording", 1036, "busy");
    {
        // The capture is scoped to the two failing calls. Their two "RPC Failed" messages are
        // appended back to back with no separator, which is why the expected text runs them
        // together.
        const xatest::ProgressCapture progress;
        agent.SendOutputRelayControl(kDevice, false);
        agent.SendRecordingControl(kDevice, true);
        EXPECT_EQ(progress.Text(), "RPC Failed, error code:1036, error info:busyRPC Failed, error code:1036, error "
                                   "info:busy");
    }
    const std::string camera = " cameraId@server=6 cameraId@device=900";
    // A failed call is still logged by the server, so the refused startRecording is the fifth
    // request. The relay requests name their ids outputRelayId instead of cameraId.
    EXPECT_EQ(server.Requests(), (Lines{
                                     Head("startRecording") + camera,
                                     Head("stopRecording") + camera,
                                     Head("outputRelayControl") + " outputRelayId@server=6 outputRelayId@device=900 turnOn=true",
                                     Head("outputRelayControl") + " outputRelayId@server=6 outputRelayId@device=900 turnOn=false",
                                     Head("startRecording") + camera,
                                 }));
    // "6,900,1,1,1000" is turn-on succeeding with code 1000. "6,900,0,0,1036" is turn-off failing
    // with the injected code 1036.
    EXPECT_EQ(relays, (Lines{"6,900,1,1,1000", "6,900,0,0,1036"}));

    // A server that refuses the connection: the gSOAP code 28.
    xatest::ClosedPort closed;
    // Reconnecting the same agent to a port with no listener turns the next relay call into a
    // transport failure, reported with ok false and code 28.
    Connect(agent, closed.Port());
    agent.SendOutputRelayControl(kDevice, true);
    EXPECT_EQ(relays.back(), "6,900,1,0,28");
}

TEST(RecordingServerAgentTwoXRecording, RecordingDatesOfMarch2021AtOffset480)
{
    // 16:00 UTC on the day before each month starts is local midnight eight hours (480 minutes)
    // ahead: 2021-02-28T16:00Z is 2021-03-01 00:00 and 2021-03-31T16:00Z is 2021-04-01 00:00.
    // These ticks bound the March request.
    const Lines ticks = xatest::RunAgentOracle(XA_AGENT_ORACLES, "time64_ticks.py",
                                               {"2021-02-28T16:00:00", "2021-03-31T16:00:00"});
    // Guards the ticks[0] and ticks[1] reads used to build the expected request.
    ASSERT_EQ(ticks.size(), 2u);
    Server server;
    CRecordingServerAgentTwoX agent;
    Connect(agent, server.peer.Port());
    Lines arrivals;
    QObject::connect(&agent, &IServerAgent::RecordingDatesArrival,
                     [&](qulonglong s, qulonglong d, QDate month, QString dates) {
                         arrivals.push_back(Ids(s, d) + "," + month.toString(Qt::ISODate).toStdString() + "," +
                                            dates.toStdString());
                     });
    const QDate march(2021, 3, 1);

    // An empty answer stores nothing: the cache has no entry to answer from
    // (and the request it queues instead is dropped while not connected).
    agent.FetchRecordingDates(kOriginal, kDevice, march, 480);
    agent.GetRecordingDates(kOriginal, kDevice, march, 480);
    // Neither the empty fetch nor the cache lookup emitted anything.
    EXPECT_TRUE(arrivals.empty());

    xatest::FakeRecordingReplies replies;
    // The non-ASCII UTF-8 bytes check that the dates text goes through QString and back to
    // std::string unchanged.
    replies.getRecordingDates.recordingDates = "1,2,31 \xC3\xA9";
    server.Fake().SetReplies(replies);
    agent.FetchRecordingDates(kOriginal, kDevice, march, 480);
    // From the cache now.
    agent.GetRecordingDates(kOriginal, kDevice, march, 480);
    const std::string expected = "6,900,2021-03-01,1,2,31 \xC3\xA9";
    // One arrival comes from the fetch and an identical one from the cache lookup.
    EXPECT_EQ(arrivals, (Lines{expected, expected}));

    // The list's entries are repeated "cameraIdList" elements, each with
    // its two attributes.
    const std::string request = Head("getRecordingDates") + " cameraIdList@server=5 cameraIdList@device=900"
                                " startDate=" + ticks[0] + " endDate=" + ticks[1] + " areaCode=0 dst=480";
    // Only the two fetches reached the server. The cached GetRecordingDates sent nothing, and the
    // first GetRecordingDates' queued request never arrived.
    EXPECT_EQ(server.Requests(), (Lines{request, request}));
}

// Renders a node tree as id{name=value;...}[children...], recursing into children, so one string
// compares a whole tree including its nesting.
std::string Statuses(const SDeviceStatusNode& node)
{
    std::string text = std::to_string(node.id) + "{";
    for (const auto& [name, value] : node.statuses)
        text += name + "=" + value + ";";
    text += "}[";
    for (const SDeviceStatusNode& child : node.children)
        text += Statuses(child);
    return text + "]";
}

// Keeps the given order and any repeated names, so a test can feed duplicate keys to the agent.
rs::DeviceStatusList StatusList(std::vector<std::pair<std::string, std::string>> items)
{
    rs::DeviceStatusList list;
    for (auto& [name, value] : items) {
        rs::DeviceStatus status;
        status.name = name;
        status.value = value;
        list.item.push_back(status);
    }
    return list;
}

// The using-declaration re-exports the base's GetStorageModuleStatus as public so the test can
// read the stored status.
class StatusAgent : public CRecordingServerAgentTwoX {
public:
    using CRecordingServerAgentTwoX::GetStorageModuleStatus;
};

TEST(RecordingServerAgentTwoXRecording, DeviceAndStorageStatus)
{
    Server server;
    StatusAgent agent;
    Connect(agent, server.peer.Port());
    xatest::FakeRecordingReplies replies;
    rs::DeviceStatusInfo grandchild;
    grandchild.id = 903;
    grandchild.statusList = StatusList({{"lost", "1"}});
    rs::DeviceStatusInfo child;
    child.id = 902;
    child.statusList = StatusList({{"video", "ok"}});
    // The grandchild 903 is absent from the expected text, so the agent keeps only one level of
    // children below each unit.
    child.childDeviceList.item.push_back(grandchild);
    rs::UnitDeviceItem unit;
    unit.id = 901;
    // "record" is sent twice. The expected node shows the statuses sorted by name with only the
    // later value, "off", kept.
    unit.statusList = StatusList({{"record", "on"}, {"disk", "2"}, {"record", "off"}});
    unit.childDeviceList.item.push_back(child);
    rs::UnitDeviceItem bare;
    // A unit with no statuses and no children still yields a node, rendered "904{}[]".
    bare.id = 904;
    replies.getDeviceStatus.unitDeviceList.item = {unit, bare};
    replies.getStorageModuleStatus.status = 3;
    replies.getStorageModuleStatus.progress = 50;
    server.Fake().SetReplies(replies);

    // The vector starts with a dummy node. After the fetch it holds exactly the two units, so its
    // old content is replaced, not appended to.
    std::vector<SDeviceStatusNode> nodes{{1, {}, {}}};
    ASSERT_TRUE(agent.FetchDeviceStatus({901, 904}, nodes));
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(Statuses(nodes[0]), "901{disk=2;record=off;}[902{video=ok;}[]]");
    EXPECT_EQ(Statuses(nodes[1]), "904{}[]");
    ASSERT_TRUE(agent.FetchStorageModuleStatus());
    EXPECT_EQ(agent.GetStorageModuleStatus(), 3);

    // Failures keep what was there.
    server.FailWith("getDeviceStatus", 1004, "session not found");
    server.FailWith("getStorageModuleStatus", 1004, "session not found");
    // Both failed fetches return false and leave the earlier results in place: nodes keeps its two
    // entries and the stored status stays 3.
    EXPECT_FALSE(agent.FetchDeviceStatus({901}, nodes));
    EXPECT_EQ(nodes.size(), 2u);
    EXPECT_FALSE(agent.FetchStorageModuleStatus());
    EXPECT_EQ(agent.GetStorageModuleStatus(), 3);

    const Lines requests = server.Requests();
    // Four requests: the two successful fetches and the two failed ones, which the server still
    // logs.
    ASSERT_EQ(requests.size(), 4u);
    // The unit ids are sent as repeated unitDeviceIdList.id elements in the order given.
    EXPECT_EQ(requests[0], Head("getDeviceStatus", kOwnId) + " deviceServerId=77 unitDeviceIdList.id=901 "
                                                            "unitDeviceIdList.id=904");
    EXPECT_EQ(requests[1], Head("getStorageModuleStatus"));
}

TEST(RecordingServerAgentTwoXRecording, BasicStatus)
{
    Server server;
    CRecordingServerAgentTwoX agent;
    Connect(agent, server.peer.Port());
    Lines statuses;
    QObject::connect(&agent, &IServerAgent::ArchiveBasicStatusArrival, [&](int code, stArchiveBasicStatus s) {
        std::string text = std::to_string(code) + "|" + s.displayName.toStdString() + "|" +
                           std::to_string(s.serverId) + "|" + s.hostAddress + "|" + s.timeZoneText.toStdString() +
                           "|" + std::to_string(s.bitrateUnit) + "," + std::to_string(s.validBitMask) + "," +
                           std::to_string(s.ulBitrate1) + "," + std::to_string(s.dlBitrate1) + "," +
                           std::to_string(s.ulBitrate2) + "," + std::to_string(s.dlBitrate2) + "," +
                           std::to_string(s.cpuTemperature) + "," + std::to_string(s.systemTemperature) + "," +
                           std::to_string(s.cpuFanSpeed) + "," + std::to_string(s.systemFanSpeed) + "," +
                           std::to_string(s.cpuLoading) + "|";
        for (const SVolumeCapacity& volume : s.volumes)
            text += std::to_string(volume.volume) + ":" + std::to_string(volume.capacity) + ";";
        statuses.push_back(text);
    });
    xatest::FakeRecordingReplies replies;
    auto& reply = replies.getPresentServerBasicStatus;
    reply.bitrateUnit = 2;
    // 0xF appears as 15 in the expected text.
    reply.validBitMask = 0xF;
    reply.ulBitrate1 = 11;
    reply.dlBitrate1 = 12;
    reply.ulBitrate2 = 13;
    reply.dlBitrate2 = 14;
    reply.cpuTemperature = 45.5f;
    reply.systemTemperature = 38.25f;
    reply.cpuFanSpeed = 3000;
    reply.systemFanSpeed = 1500;
    reply.cpuLoading = 37;
    reply.storageModuleStatus = 1;
    rs::VolumeCapacityItem first;
    first.index = 0;
    first.capacity = 1000;
    rs::VolumeCapacityItem second;
    second.index = 1;
    // A capacity above the 32-bit signed range comes back intact as 4000000000.
    second.capacity = 4000000000u;
    reply.volumeCapacityList.item = {first, second};
    server.Fake().SetReplies(replies);

    agent.RefreshServerBasicStatus();
    xatest::ClosedPort closed;
    Connect(agent, closed.Port());
    // The refused call still emits ArchiveBasicStatusArrival, with code 28 and a
    // default-constructed status: empty strings, zeros and no volumes.
    agent.RefreshServerBasicStatus();
    EXPECT_EQ(statuses, (Lines{"1000|recorder one|77|127.0.0.1|UTC + 08 : 00|2,15,11,12,13,14,45.500000,"
                               "38.250000,3000,1500,37|0:1000;1:4000000000;",
                               "28||0|||0,0,0,0,0,0,0.000000,0.000000,0,0,0|"}));
    // The second refresh never reached the server, so one request is logged.
    EXPECT_EQ(server.Requests(), (Lines{Head("getPresentServerBasicStatus")}));
}

TEST(RecordingServerAgentTwoXRecording, FisheyeCalibration)
{
    Server server;
    CRecordingServerAgentTwoX agent;
    Connect(agent, server.peer.Port());
    Lines updates;
    QObject::connect(&agent, &IServerAgent::RuDodivorCalibrationUpdated,
                     [&](qulonglong s, qulonglong d, CalibrateParameterList list) {
                         std::string text = Ids(s, d) + "," + list.defaultCalibrate;
                         for (const SCalibrateParameter& entry : list.specificList)
                             text += "," + std::to_string(entry.width) + "x" + std::to_string(entry.height) + "=" +
                                     entry.calibrate;
                         updates.push_back(text);
                     });
    std::string good = "<reply><fisheyeCalibrateParameterDeviceList><defaultCalibrate>D 1 2</defaultCalibrate>"
                       "<specificList><width>1920</width><height>1080</height><calibrate>A</calibrate>"
                       "</specificList></fisheyeCalibrateParameterDeviceList></reply>";
    std::string bad = "<reply><unclosed>";
    struct Case {
        const char* what;
        // Non-const because resultXMLString is assigned a char pointer. good.data() provides one
        // without a cast.
        char* reply;  // null: no resultXMLString
        bool fault;
        Lines updates;
    };
    // Only a well-formed reply without a fault emits an update. Unparsable text, a missing string
    // and an RPC fault all end with no signal.
    const Case cases[] = {
        {"calibration", good.data(), false, {"6,42,D 1 2,1920x1080=A"}},
        {"unparsable text", bad.data(), false, {}},
        {"no text", nullptr, false, {}},
        {"fault", good.data(), true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        updates.clear();
        xatest::FakeRecordingReplies replies;
        // Replies are reset every iteration, so a fault injected in one case cannot leak into the
        // next.
        replies.getFisheyeCalibrateParameterList.resultXMLString = c.reply;
        server.Fake().SetReplies(replies);
        if (c.fault)
            server.FailWith("getFisheyeCalibrateParameterList", 1036, "busy");
        const xatest::ProgressCapture progress;
        agent.FetchFisheyeCalibration(42);
        EXPECT_EQ(updates, c.updates);
        // This read fails silently.
        EXPECT_EQ(progress.Text(), "");
        ASSERT_FALSE(server.Fake().Calls().empty());
        const std::string body = server.Fake().Calls().back().body;
        // The device id travels as a UTF-8 XML document inside inputXMLString, next to the session
        // id 3 and server id 6.
        EXPECT_NE(body.find("<sessionId>3</sessionId><serverId>6</serverId><inputXMLString><?xml version=\"1.0\" "
                            "encoding=\"UTF-8\"?><deviceIdList><id>42</id></deviceIdList></inputXMLString>"),
                  std::string::npos)
            << body;
    }
}

TEST(RecordingServerAgentTwoXRecording, BackupDataSize)
{
    Server server;
    CRecordingServerAgentTwoX agent;
    Connect(agent, server.peer.Port());
    xatest::FakeRecordingReplies replies;
    // The value needs more than 32 bits, so returning it unchanged shows the size is carried as a
    // 64-bit value end to end.
    replies.queryBackupDataSize.size = 0x123456789ull;
    server.Fake().SetReplies(replies);
    int code = 0;
    EXPECT_EQ(agent.QueryBackupDataSize({8, kDevice}, 100, 200, code), 0x123456789ull);
    EXPECT_EQ(code, 1000);
    server.FailWith("queryBackupDataSize", 1036, "busy");
    // On failure the result is 0 and the out-parameter holds the server's error code. On success
    // it was 1000.
    EXPECT_EQ(agent.QueryBackupDataSize({8, kDevice}, 100, 200, code), 0u);
    EXPECT_EQ(code, 1036);
    const Lines requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The first element of the id pair becomes cameraId.server, and the times go on the wire
    // exactly as passed.
    EXPECT_EQ(requests[0], Head("queryBackupDataSize") + " cameraId.server=8 cameraId.device=900 startTime=100 "
                                                         "endTime=200");
}

} // namespace
