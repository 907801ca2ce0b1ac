// The engine-managed (Xaxp) management agent against the engine stand-in's
// Xaxp manager: the two server entries (ids from the address, names with
// alias and session-key prefix), the device tree (id offsets, channel
// numbers, stream profiles, "Channel %d" naming, PTZ capabilities), the
// failures that publish nothing, and what the agent answers locally.
#include <gtest/gtest.h>

#include <QJsonArray>

#include <string>
#include <vector>

#include "agent/core/ServerId.h"
#include "agent/servers/DeviceManager.h"
#include "agent/servers/ManagementServerAgentXaxp.h"
#include "tests/agent/servers/TwoXReadFixture.h"
#include "tests/agent/support/AgentCtl.h"
#include "tests/agent/support/FakeDeviceManager.h"
#include "tests/support/TempDir.h"

namespace xatest {
namespace {

// Each of these ports matches one session of kScript by host and port: 8700 answers the scripted
// reads, 8701 fails two queries, and 8702 turns off the alias.
constexpr int kPort = 8700;        // the scripted server
constexpr int kFailingPort = 8701; // every query fails
constexpr int kPlainPort = 8702;   // no alias

// Makes the protected CDeviceAgent::SetDeviceId public so the fixture can give each agent device
// id 33, which RefreshServerBasicStatus later reports. The constructors are inherited unchanged.
class XaxpAgent : public CManagementServerAgentXaxp {
public:
    using CManagementServerAgentXaxp::CManagementServerAgentXaxp;
    using CDeviceAgent::SetDeviceId;
};

// The 8700 session scripts the server info, two device groups, two groups of channel-number
// records and one PTZ capability record whose flags have a bit above the low 32. The 8701 session
// fails the server-info and channel-number queries. The 8702 session has an alias but useAlias
// false.
const char* const kScript = R"({"sessions": [
  {"kind": "xaxp", "host": "127.0.0.1", "port": 8700,
   "server": {"name": "Hall", "version": "2.1.0", "alias": "Lobby", "useAlias": true},
   "deviceGroups": [
     [{"id": 7, "name": "",
       "channels": [{"id": 70, "name": "gate cam",
                     "streams": [{"type": 0, "bitrate": "4M", "resolution": "1920x1080", "description": "main",
                                  "quality": "high"},
                                 {"type": 3, "bitrate": "256K", "resolution": "320x240", "quality": "low"}]},
                    {"id": 71, "name": "side cam"}],
       "ptz": [3, 4]},
      {"id": 8, "channels": [{"id": 80, "name": "yard",
                              "streams": [{"type": 7, "description": "x"}, {"type": 1}, {"type": 2}]}]},
      {"id": 9, "name": "Named", "channels": [{"id": 90, "name": "porch"}]}],
     [{"id": 10, "channels": [{"id": 100, "name": "shed"}]}]],
   "channelNumbers": [[{"channel": 70, "number": -1}, {"channel": 70, "number": 5}, {"channel": 80, "number": 0}],
                      [{"channel": 70, "number": 2}, {"channel": 90, "number": 4}]],
   "ptzCapabilities": [{"motor": 3, "flags": 4295033364}]},
  {"kind": "xaxp", "host": "127.0.0.1", "port": 8701,
   "fail": ["GetServerInfo", "GetChannelNumberGroups"],
   "deviceGroups": [[{"id": 1, "name": "one"}]]},
  {"kind": "xaxp", "host": "127.0.0.1", "port": 8702,
   "server": {"name": "Hall", "version": "2.1.0", "alias": "Lobby", "useAlias": false}}
]})";

class XaxpManagementTest : public ::testing::Test {
protected:
    // The script is written in the constructor body, after folder and both ScopedEnv members
    // exist. Agents made in a test therefore find it, and a test may overwrite it before making
    // its agent, as the overlong-text test does.
    XaxpManagementTest() { WriteFile(folder.File("script.json"), kScript); }

    // Only sets the address, port, credentials and device id 33. It sends nothing: the device-tree
    // test finds no query in the journal before GetServerList.
    void Connect(XaxpAgent& agent, int port)
    {
        agent.SetConnection("127.0.0.1", port, 1, 1);
        agent.SetCredentials("admin", "pw");
        agent.SetDeviceId(33);
    }

    std::string JournalText() { return ReadFile(folder.File("journal.txt")); }

    // folder must be declared before script and journal, because members are built in declaration
    // order and both ScopedEnv initialisers call folder.File.
    TempDir folder;
    ScopedEnv script{"XA_ENGINE_SCRIPT", folder.File("script.json")};
    ScopedEnv journal{"XA_STANDIN_JOURNAL", folder.File("journal.txt")};
    // Collects, in order, the server lists, device lists and other calls that every agent in a
    // test publishes.
    FakeDeviceManager manager;
};

TEST_F(XaxpManagementTest, ServerListHasAManagementAndARecordingEntry)
{
    XaxpAgent agent(&manager);
    Connect(agent, kPort);
    agent.SetSessionKey("K7");
    DataSignals data(agent);
    // Request code 1 with no steps and server id 0 reads the server list. 1000 is success here and
    // 1001 failure, as the failing test shows.
    ASSERT_EQ(agent.RequestRemoteInfo({1, {}, 0}), 1000);
    ASSERT_EQ(manager.serverUpdates.size(), 1u);
    const std::vector<SServerListItem>& list = manager.serverUpdates[0];
    ASSERT_EQ(list.size(), 2u);
    // Both ids come from the address and port alone: kind 4 for the management entry and kind 1
    // for the recording entry.
    EXPECT_EQ(agent.GetManagementServiceId(), MakeServerIdFromAddress(4, "127.0.0.1", kPort));
    EXPECT_EQ(agent.GetRecordingServiceId(), MakeServerIdFromAddress(1, "127.0.0.1", kPort));
    struct Expected {
        int kind;
        quint64 id;
        const char* name;
        int serveMode;
    };
    // A name is the session key, the alias (useAlias is true) and the host joined by underscores,
    // with RS inserted before the host for the recording entry. serveMode is 0 for management and
    // 1 for recording.
    const Expected expected[] = {
        {kEntityManagementServer, agent.GetManagementServiceId(), "K7_Lobby_127.0.0.1", 0},
        {kEntityRecordingServer, agent.GetRecordingServiceId(), "K7_Lobby_RS_127.0.0.1", 1},
    };
    // Apart from kind, id, name and serve mode, both entries carry the scripted version, platform
    // 200, no attached server, and one LAN interface at the connected address and port with an
    // empty WAN address.
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const SServerListItem& entry = list[i];
        EXPECT_EQ(entry.kind, expected[i].kind);
        EXPECT_EQ(entry.id, expected[i].id);
        EXPECT_EQ(entry.name, expected[i].name);
        EXPECT_EQ(entry.serveMode, expected[i].serveMode);
        EXPECT_TRUE(entry.enable);
        EXPECT_EQ(entry.serverVersion, "2.1.0");
        EXPECT_EQ(entry.osPlatform, 200);
        EXPECT_EQ(entry.attachedServerId, 0u);
        ASSERT_EQ(entry.interfaceList.size(), 1u);
        EXPECT_EQ(entry.interfaceList[0].ipLan, "127.0.0.1");
        EXPECT_EQ(entry.interfaceList[0].portLan, static_cast<uint32_t>(kPort));
        EXPECT_EQ(entry.interfaceList[0].ipWan, "");
    }
    // The server-list read raises exactly one data signal, of kind ServerList.
    EXPECT_EQ(data.kinds, std::vector<int>{IServerAgent::ServerList});

    // Without a session key and without the alias flag: the plain name.
    XaxpAgent plain(&manager);
    Connect(plain, kPlainPort);
    // GetServerList reads the same list directly and appends a second update to the shared
    // manager.
    ASSERT_EQ(plain.GetServerList(), 1000);
    ASSERT_EQ(manager.serverUpdates.size(), 2u);
    EXPECT_EQ(manager.serverUpdates[1][0].name, "Hall_127.0.0.1");
    EXPECT_EQ(manager.serverUpdates[1][1].name, "Hall_RS_127.0.0.1");
}

TEST_F(XaxpManagementTest, FailedQueriesAnswer1001AndPublishNothing)
{
    XaxpAgent agent(&manager);
    Connect(agent, kFailingPort);
    DataSignals data(agent);
    // GetServerInfo is scripted to fail in the 8701 session, so the list read answers 1001.
    EXPECT_EQ(agent.GetServerList(), 1001);
    // The ids were made before the engine was asked.
    EXPECT_EQ(agent.GetRecordingServiceId(), MakeServerIdFromAddress(1, "127.0.0.1", kFailingPort));
    // With GetChannelNumberGroups scripted to fail, the tree read also answers 1001 despite the
    // scripted device group.
    EXPECT_EQ(agent.GetDeviceTree(agent.GetRecordingServiceId(), {}), 1001);
    // A server the engine has no answers for fails the same way.
    XaxpAgent unknown(&manager);
    // 8799 matches no session in the script.
    Connect(unknown, 8799);
    EXPECT_EQ(unknown.GetServerList(), 1001);
    // None of the three failed reads published a server list, a device list or a data signal.
    EXPECT_TRUE(manager.serverUpdates.empty());
    EXPECT_TRUE(manager.deviceUpdates.empty());
    EXPECT_TRUE(data.kinds.empty());
}

// The stand-in refuses a script whose texts exceed 256 characters: its
// server then has no answers and the read fails.
TEST_F(XaxpManagementTest, OverlongScriptTextsLeaveTheServerWithoutAnswers)
{
    WriteFile(folder.File("script.json"), R"({"sessions": [{"kind": "xaxp", "host": "127.0.0.1", "port": 8700,
        "server": {"name": ")" + std::string(257, 'n') + R"("}}]})");
    XaxpAgent agent(&manager);
    Connect(agent, kPort);
    // With its session refused, port 8700 behaves like an unscripted port: 1001 and no update.
    EXPECT_EQ(agent.GetServerList(), 1001);
    EXPECT_TRUE(manager.serverUpdates.empty());
}

TEST_F(XaxpManagementTest, DeviceTreeOfTheRecordingEntry)
{
    XaxpAgent agent(&manager);
    Connect(agent, kPort);
    // Before the server list the recording id is 0: any other id reads nothing.
    EXPECT_EQ(agent.GetDeviceTree(5, {}), 1000);
    // The empty journal shows that the mismatched id answered 1000 without contacting the engine.
    EXPECT_EQ(JournalText().find("XaxpQuery::"), std::string::npos);
    ASSERT_EQ(agent.GetServerList(), 1000);
    const quint64 recording = agent.GetRecordingServiceId();
    DataSignals data(agent);
    // Request code 2 with steps 1 and 2 for the recording id reads the device tree. Unlike the
    // server list, it raises no data signal.
    ASSERT_EQ(agent.RequestRemoteInfo({2, {1, 2}, recording}), 1000);
    EXPECT_TRUE(data.kinds.empty());
    // On failure the streamed journal shows every recorded call with its tab-separated arguments.
    EXPECT_NE(JournalText().find("XaxpQuery::SetQueryParameter\t0\t1d000000"), std::string::npos) << JournalText();

    // The tree is published once, keyed by the recording id.
    ASSERT_EQ(manager.deviceUpdates.size(), 1u);
    EXPECT_EQ(manager.deviceUpdates[0].first, recording);
    const std::vector<SDeviceListItem>& units = manager.deviceUpdates[0].second;
    ASSERT_EQ(units.size(), 4u);
    struct Unit {
        quint64 id;
        int order;
        const char* name;
        size_t children;
    };
    // Devices of both groups are flattened in script order. id is the scripted id plus 500, so 7
    // gives 507, and uiOrder counts from 1 across the groups. The nameless devices 7 and 8 become
    // Channel 1 and Channel 2 from their order, Named keeps its name, and device 10 of the second
    // group keeps an empty name. Device 7 has two channels and one motor.
    const Unit expected[] = {{507, 1, "Channel 1", 3}, {508, 2, "Channel 2", 1}, {509, 3, "Named", 1}, {510, 4, "", 1}};
    for (size_t i = 0; i < units.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(units[i].kind, kEntityVideoDevice);
        EXPECT_EQ(units[i].id, expected[i].id);
        EXPECT_EQ(units[i].uiOrder, expected[i].order);
        EXPECT_EQ(units[i].name, expected[i].name);
        EXPECT_EQ(units[i].selectProtocol, 1);
        EXPECT_TRUE(units[i].enable);
        EXPECT_EQ(units[i].childList.size(), expected[i].children);
    }

    // Channels keep their ids; the number comes from the first group whose
    // first record of the channel is not negative.
    const SDeviceListItem& gate = units[0].childList[0];
    EXPECT_EQ(gate.kind, kEntityCamera);
    EXPECT_EQ(gate.id, 70u);
    // Channel 70 is scripted as gate cam but reads Channel 1, while channel 71 keeps side cam.
    EXPECT_EQ(gate.name, "Channel 1");
    // Worked: the first group's first record for 70 is -1, so that group is skipped despite its
    // later 5, and the second group gives 2. Channel 80 gets 0 from the first group, 90 gets 4
    // from the second, and 71, absent from both, gets -1.
    EXPECT_EQ(gate.channel, 2);
    EXPECT_EQ(units[0].childList[1].name, "side cam");
    EXPECT_EQ(units[0].childList[1].channel, -1);
    // A channel with no scripted streams gets no profiles.
    EXPECT_TRUE(units[0].childList[1].streamProfiles.empty());
    EXPECT_EQ(units[1].childList[0].channel, 0);
    EXPECT_EQ(units[2].childList[0].channel, 4);
    EXPECT_EQ(units[3].childList[0].name, "shed");

    // Joins each profile's name, number, bitrate, resolution and quality with spaces. Empty fields
    // leave trailing spaces, as in yard's entries.
    auto profiles = [](const SDeviceListItem& camera) {
        std::vector<std::string> out;
        for (const SStreamProfile& p : camera.streamProfiles)
            out.push_back(p.profileName + " " + std::to_string(p.profileNumber) + " " + p.bitrate + " " +
                          p.resolution + " " + p.quality);
        return out;
    };
    // Stream type 0 becomes Normal number 0 and type 3 becomes Minimum number 2. Bitrate,
    // resolution and quality are copied, and the description is not checked.
    EXPECT_EQ(profiles(gate), (std::vector<std::string>{"Normal 0 4M 1920x1080 high", "Minimum 2 256K 320x240 low"}));
    // For yard, type 7 reads as Minimum 0, type 1 as Original 0 and type 2 as Low 1, each with
    // empty text fields.
    EXPECT_EQ(profiles(units[1].childList[0]),
              (std::vector<std::string>{"Minimum 0   ", "Original 0   ", "Low 1   "}));

    // PTZ motor 3 (only the low 32 bits of its flags count); motor 4 has no
    // capabilities and is left out.
    const SDeviceListItem& ptz = units[0].childList[2];
    EXPECT_EQ(ptz.kind, kEntityPTZMotor);
    // The motor id is 200000 plus the motor number, so motor 3 gives 200003.
    EXPECT_EQ(ptz.id, 200003u);
    EXPECT_TRUE(ptz.enable);
    const bool caps[] = {ptz.supportPan,  ptz.supportTilt,       ptz.supportZoom,         ptz.supportFocus,
                         ptz.supportPreset, ptz.supportAutoPan,  ptz.supportAreaZoom,     ptz.supportHome,
                         ptz.supportMove, ptz.supportContinuous, ptz.supportDynamicSpeed, ptz.supportAutoFocus};
    // Worked: 4295033364 is 0x100010214, and its low 32 bits 0x10214 are 0x4, 0x10, 0x200 and
    // 0x10000. The next test maps these to pan, zoom, home and auto focus, the four true entries
    // here.
    const bool expectedCaps[] = {true, false, true, false, false, false, false, true, false, false, false, true};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(caps[i], expectedCaps[i]) << i;
}

TEST_F(XaxpManagementTest, PtzCapabilityBitsMapOneByOne)
{
    // Each pair is a flag and the position in caps of the one field it sets. Positions 5, 6 and 8
    // (auto pan, area zoom, move) have no flag here.
    const std::pair<quint64, int> bits[] = {{0x4, 0},   {0x8, 1},   {0x10, 2},     {0x20, 3},    {0x40, 4},
                                            {0x200, 7}, {0x4000, 9}, {0x8000, 10}, {0x10000, 11}};
    for (const auto& [flag, index] : bits) {
        SDeviceListItem item;
        // 0x1, 0x80, 0x100 and 0x400 are added to every value and set no field, so exactly one
        // field may be true for each flag.
        CManagementServerAgentXaxp::FillPtzCapability(item, flag | 0x1 | 0x80 | 0x100 | 0x400);
        const bool caps[] = {item.supportPan,    item.supportTilt,      item.supportZoom,     item.supportFocus,
                             item.supportPreset, item.supportAutoPan,   item.supportAreaZoom, item.supportHome,
                             item.supportMove,   item.supportContinuous, item.supportDynamicSpeed,
                             item.supportAutoFocus};
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(caps[i], i == index) << flag << " " << i;
    }
}

TEST_F(XaxpManagementTest, WhatTheAgentAnswersLocally)
{
    XaxpAgent agent(&manager);
    Connect(agent, kPort);
    // 4 equals ServerKindXaxp, the kind the device-manager test expects from this agent.
    EXPECT_EQ(agent.GetServerKind(), 4);
    struct Right {
        int category;
        int right;
        bool allowed;
    };
    // For each pair, CheckPrivilege with devices 1 and 2 and HasPrivilege must give the same
    // answer.
    const Right rights[] = {{13, 200, true},  {13, 203, true},  {13, 205, false}, {13, 206, true}, {13, 207, false},
                            {13, 208, true},  {13, 210, true},  {13, 211, false}, {1, 101, true},  {1, 100, false},
                            {2, 101, false}, {13, 101, false}};
    for (const Right& r : rights) {
        EXPECT_EQ(agent.CheckPrivilege(r.category, r.right, {1, 2}), r.allowed) << r.category << "/" << r.right;
        EXPECT_EQ(agent.HasPrivilege(r.category, r.right), r.allowed);
    }
    // The settings cache reports changed although nothing was read.
    EXPECT_TRUE(agent.IsSettingCacheChanged());

    // Before any read, kinds 0, 1, 6 and the unlisted 99 count as available, and kinds 2 to 5 do
    // not.
    for (int kind : {0, 1, 6, 99})
        EXPECT_TRUE(agent.IsDataAvailable(kind)) << kind;
    for (int kind : {2, 3, 4, 5})
        EXPECT_FALSE(agent.IsDataAvailable(kind)) << kind;
    // Codes 32, 33 and 34 succeed, and afterwards kinds 3, 4 and 5 count as available too.
    for (int code : {32, 33, 34})
        EXPECT_EQ(agent.GetRemoteInfo(code), 1000);
    for (int kind : {3, 4, 5})
        EXPECT_TRUE(agent.IsDataAvailable(kind)) << kind;
    // The management volume flag starts set, and code 24 clears it.
    EXPECT_TRUE(agent.IsManagementVolumeFlagSet());
    EXPECT_EQ(agent.GetRemoteInfo(24), 1000);
    EXPECT_FALSE(agent.IsManagementVolumeFlagSet());
    // The call log is cleared so that only what code 5 does remains: one camera-association update
    // with 0.
    manager.calls.clear();
    EXPECT_EQ(agent.GetRemoteInfo(5), 1000);
    EXPECT_EQ(manager.calls, std::vector<std::string>{"UpdateCameraAssociations 0"});
    // Codes it does not read answer at once and ask nothing.
    EXPECT_EQ(agent.RequestRemoteInfo({7, {1}, 0}), 1000);
    // The whole journal holds no Xaxp entry, so none of the local answers above reached the engine
    // either.
    EXPECT_EQ(JournalText().find("Xaxp"), std::string::npos);

    std::vector<std::pair<int, stArchiveBasicStatus>> statuses;
    // A direct connection runs the lambda inside the emit, so statuses is filled by the time
    // RefreshServerBasicStatus returns.
    QObject::connect(
        &agent, &IServerAgent::ArchiveBasicStatusArrival, &agent,
        [&](int code, stArchiveBasicStatus status) { statuses.emplace_back(code, status); }, Qt::DirectConnection);
    // The single status carries code 1000, the device id 33 set by Connect, the connected address
    // and no volumes.
    agent.RefreshServerBasicStatus();
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0].first, 1000);
    EXPECT_EQ(statuses[0].second.serverId, 33u);
    EXPECT_EQ(statuses[0].second.hostAddress, "127.0.0.1");
    EXPECT_TRUE(statuses[0].second.volumes.isEmpty());
}

// The console reads the same way: the two entries, then the recording
// entry's device tree.
TEST_F(XaxpManagementTest, AgentCtlReadsKindFive)
{
    // Runs the console named by XA_AGENTCTL for kind 5 against the 8700 session, with session key
    // K and steps 1,2, and collects its JSON output lines.
    const CtlRun run = RunAgentCtl(XA_AGENTCTL, {"read", "--kind", "5", "--address", "127.0.0.1", "--port", "8700",
                                                 "--user", "admin", "--password", "pw", "--session-key", "K",
                                                 "--step", "1,2"});
    EXPECT_EQ(run.status, 0);
    std::vector<std::string> lines;
    // Reduces each line to a label: a result code, a signal with its type, the second server's
    // name from UpdateServers, or the server id and device count from UpdateDevices. Any other
    // line is dropped.
    for (const QJsonObject& line : run.lines) {
        if (line.contains("result"))
            lines.push_back("result " + std::to_string(line["result"].toInt()));
        else if (line.contains("signal"))
            lines.push_back(line["signal"].toString().toStdString() + " " + std::to_string(line["type"].toInt()));
        else if (line["call"] == "UpdateServers")
            lines.push_back("UpdateServers " + line["servers"][1]["name"].toString().toStdString());
        else if (line["call"] == "UpdateDevices")
            lines.push_back("UpdateDevices " + line["serverId"].toString().toStdString() + " " +
                            std::to_string(line["devices"].toArray().size()));
    }
    // The console prints the server id as a JSON string, so the expectation uses the recording id
    // in decimal.
    const std::string recording = std::to_string(MakeServerIdFromAddress(1, "127.0.0.1", kPort));
    EXPECT_EQ(lines, (std::vector<std::string>{"UpdateServers K_Lobby_RS_127.0.0.1", "RemotelyGotData 0",
                                               "result 1000", "UpdateDevices " + recording + " 4", "result 1000"}));
}

// The device manager makes the edition agents for their management kinds.
TEST(EditionAgents, DeviceManagerMakesThemByManagementKind)
{
    // Each pair maps a device-manager management kind to the server kind its agent must report.
    const std::pair<int, int> kinds[] = {{CDeviceManager::kManagementJQD, IManagementServerAgent::ServerKindJQD},
                                         {CDeviceManager::kManagementXaxp, IManagementServerAgent::ServerKindXaxp}};
    CDeviceManager manager;
    for (const auto& [managementKind, serverKind] : kinds) {
        // One manager is reused, so after the JQD selection the Xaxp selection must still yield an
        // agent reporting the Xaxp kind.
        manager.selectManagementAgent(managementKind);
        ASSERT_NE(manager.GetManagementServerAgent(), nullptr) << managementKind;
        EXPECT_EQ(manager.GetManagementServerAgent()->GetServerKind(), serverKind);
    }
}

} // namespace
} // namespace xatest
