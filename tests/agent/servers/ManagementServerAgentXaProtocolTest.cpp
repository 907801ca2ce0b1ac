// The REST management agent against rest_peer.py: the two server entries it
// publishes from the services reply, the device tree it builds from the
// devices and stream-profile replies, the failures that publish nothing, and
// its fixed rights and data flags.
#include "agent/servers/ManagementServerAgentXaProtocol.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <string>
#include <vector>

#include "agent/core/ServerId.h"
#include "tests/agent/support/AgentCtl.h"
#include "tests/agent/support/FakeDeviceManager.h"
#include "tests/agent/support/ProgressCapture.h"
#include "tests/peers/rest/RestPeer.h"

namespace management_server_agent_xa_protocol_test {
namespace {

// Each test serves an installation JSON from a RestPeer on a local port, gives the agent a
// FakeDeviceManager, and checks what reached that manager, which signals fired and which HTTP
// requests the peer recorded. Request code 1 reads the services and must come before code 2,
// because the device read is answered only for the id learned as the recording server. Faults set
// on the peer, optionally limited to a path, turn replies into errors, and Clear is called before
// the next fault. The last test drives the same flow through the xaagentctl binary and parses its
// JSON output lines.
const char* const kHost = "127.0.0.1";

// Builds what RequestRemoteInfo takes: code picks the step (1 services, 2 devices in these tests),
// id the server and ids extra identifiers; the defaults leave id at 0 and ids empty.
SRemoteInfoRequest Request(int code, quint64 id = 0, std::vector<quint64> ids = {})
{
    SRemoteInfoRequest request;
    request.code = code;
    request.id = id;
    request.ids = std::move(ids);
    return request;
}

// The agent logged in: text B is the user of the peer's account, text A its
// password.
void Connect(CManagementServerAgentXaProtocol& agent, int port)
{
    // Only the host and the peer's port matter to these tests; the credentials must match the
    // accounts entry that Installation writes, user b with password a.
    agent.SetConnection(kHost, port, 0, 0);
    agent.SetSessionTextA("a");
    agent.SetSessionTextB("b");
}

std::string Installation(const std::string& services)
{
    // Wraps a services reply in an installation whose only account is b with password a, so
    // Connect's login is accepted; for example Installation("{}") gives {"accounts": {"b": "a"},
    // "services": {}}.
    return R"({"accounts": {"b": "a"}, "services": )" + services + "}";
}

TEST(ManagementServerAgentXaProtocol, ServerListNamesBothEntries)
{
    // fault is passed to the peer only when not empty; result is what RequestRemoteInfo must
    // return, 1000 on success and 1002 on failure.
    struct Case {
        const char* name;
        std::string services;
        const char* fault;
        std::string sessionKey;
        int result;
        uint64_t managementId; // 0: made from the address
        uint64_t recordingId;
    };
    // In "later wins" the second management entry replaces the first and, with no recording entry,
    // the recording id falls back to the address; in "recording only" the type match is
    // case-sensitive, so "Management" is ignored; with the "types" fault both ids fall back to the
    // address while the read still succeeds.
    const std::vector<Case> cases = {
        {"both", R"({"data": [{"type": "recording", "id": "43"}, {"type": "management", "id": "42"}]})", "", "", 1000,
         42, 43},
        {"later wins", R"({"data": [{"type": "management", "id": "1"}, {"type": "management", "id": "2"}]})", "",
         "K", 1000, 2, 0},
        {"recording only", R"({"data": [{"type": "Management", "id": "9"}, {"type": "recording", "id": "8"}]})", "",
         "", 1000, 0, 8},
        {"none", R"({"data": []})", "", "", 1000, 0, 0},
        {"no keys", R"({})", "", "", 1000, 0, 0},
        {"ids not strings", R"({"data": [{"type": "management", "id": "5"}]})", "types", "", 1000, 0, 0},
        {"401", R"({"data": []})", "401", "", 1002, 0, 0},
        {"not JSON", R"({"data": []})", "text", "", 1002, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xatest::RestPeer peer(Installation(c.services));
        ASSERT_NE(peer.Port(), 0);
        // An empty fault leaves the peer answering normally.
        if (*c.fault != '\0') {
            ASSERT_TRUE(peer.Fault(c.fault));
        }
        xatest::FakeDeviceManager manager;
        CManagementServerAgentXaProtocol agent(&manager);
        Connect(agent, peer.Port());
        agent.SetSessionKey(c.sessionKey);
        // Counts only ServerList signals; the direct connection runs the lambda inside
        // RequestRemoteInfo, before the checks below.
        int gotServerList = 0;
        QObject::connect(&agent, &IServerAgent::RemotelyGotData, &agent,
                         [&](IServerAgent::ERemotelyGotDataType type) { gotServerList += type == IServerAgent::ServerList; },
                         Qt::DirectConnection);
        xatest::ProgressCapture progress;
        EXPECT_EQ(agent.RequestRemoteInfo(Request(1)), c.result);
        // The begin and end markers appear for failing cases too, since every case checks them.
        EXPECT_TRUE(progress.Text().ends_with("XaProtocol GetServerID beginXaProtocol GetServerID end"))
            << progress.Text();
        const std::vector<xatest::RestRequest> requests = peer.Requests();
        // The services read is a single GET, whether it succeeds or fails.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].path, "/api/services");
        EXPECT_EQ(requests[0].authorization, "Basic Yjph"); // "b:a"
        // A failed read leaves the manager untouched, sends no signal and keeps the management id
        // at 0.
        if (c.result != 1000) {
            EXPECT_TRUE(manager.serverUpdates.empty());
            EXPECT_EQ(gotServerList, 0);
            EXPECT_EQ(agent.GetManagementServiceId(), 0u);
            continue;
        }
        // Derived ids depend on the peer's port, which changes per run, so they are computed the
        // same way here instead of hard-coded.
        const uint64_t managementId =
            c.managementId != 0 ? c.managementId : MakeServerIdFromAddress(kServerIdManagement, kHost, peer.Port());
        const uint64_t recordingId =
            c.recordingId != 0 ? c.recordingId : MakeServerIdFromAddress(kServerIdRecording, kHost, peer.Port());
        EXPECT_EQ(gotServerList, 1);
        ASSERT_EQ(manager.serverUpdates.size(), 1u);
        const std::vector<SServerListItem>& servers = manager.serverUpdates[0];
        ASSERT_EQ(servers.size(), 2u);
        const std::string prefix = c.sessionKey.empty() ? "" : c.sessionKey + "_";
        // Both entries share every field except kind, id, name and serveMode, so expected is
        // reused and only those are changed for the recording entry.
        SServerListItem expected;
        expected.enable = true;
        SServerAddressItem address;
        address.ipLan = kHost;
        address.portLan = static_cast<uint32_t>(peer.Port());
        expected.interfaceList = {address};
        expected.serverVersion = "1.0.0.0";
        // Version, platform and kind are not in the services reply, so these values come from the
        // agent itself.
        expected.osPlatform = 200;
        expected.kind = 4;
        expected.id = managementId;
        expected.name = prefix + "IP+_127.0.0.1";
        EXPECT_EQ(servers[0], expected);
        expected.kind = 1;
        expected.id = recordingId;
        expected.name = prefix + "IP+_ RS127.0.0.1";
        expected.serveMode = 1;
        EXPECT_EQ(servers[1], expected);
        // The published ids are also kept by the agent for the device requests that follow.
        EXPECT_EQ(agent.GetManagementServiceId(), managementId);
        EXPECT_EQ(agent.GetRecordingServiceId(), recordingId);
    }
}

// Device 7 has three camera components: 7/1 has a full URL, 7/2 has an rtsp_setting with relative
// URLs, and 7/3 has no profiles entry; device 4294967306 does not fit in 32 bits and has no
// components.
const char* const kDeviceInstallation = R"({
  "accounts": {"b": "a"},
  "services": {"data": [{"type": "management", "id": "42"}, {"type": "recording", "id": "43"}]},
  "devices": {"data": [
      {"id": "7", "name": "Lobby", "type": "nvr",
       "components": [{"id": "1", "name": "Gate", "type": "camera"},
                      {"id": "2", "name": "Hall", "type": "camera", "stream_profiles": ["Record1", "main"]},
                      {"id": "3", "name": "Yard", "type": "camera"}]},
      {"id": "4294967306", "name": "Wide", "components": []}]},
  "profiles": {
      "7/1": {"data": [{"id": "main", "rtsp_url": "rtsp://10.0.0.5/LV/ch4/main", "bitrates": "512"}]},
      "7/2": {"rtsp_setting": {"ips": ["10.0.0.5"], "port": 8554},
              "data": [{"id": "Record1", "rtsp_url": "LV/ch3/rec", "bitrates": "4096", "quality": "high",
                        "fps": "25", "resolution": "1920x1080", "format": "H264"},
                       {"id": "main", "rtsp_url": "LV/ch9/main", "bitrates": "2048", "quality": "normal",
                        "fps": "15", "resolution": "1280x720", "format": "H265"},
                       {"id": "Record2", "rtsp_url": "", "bitrates": "1"},
                       {"id": "record1", "bitrates": "256", "quality": "low", "resolution": "640x360"}]}}
})";

// Sets only number, name, bitrate, quality and resolution; every other field keeps its constructed
// value for the comparisons.
SStreamProfile Profile(int number, const char* name, const char* bitrate, const char* quality,
                       const char* resolution)
{
    SStreamProfile profile;
    profile.profileNumber = number;
    profile.profileName = name;
    profile.bitrate = bitrate;
    profile.quality = quality;
    profile.resolution = resolution;
    return profile;
}

TEST(ManagementServerAgentXaProtocol, DeviceTreeFromDevicesAndStreamProfiles)
{
    xatest::RestPeer peer(kDeviceInstallation);
    ASSERT_NE(peer.Port(), 0);
    xatest::FakeDeviceManager manager;
    CManagementServerAgentXaProtocol agent(&manager);
    Connect(agent, peer.Port());
    // Before any stream-profile reply the RTSP port is 554.
    EXPECT_EQ(agent.GetRtspPort(), 554);
    // Step 1 runs first so the agent has learned that 43 is the recording server.
    ASSERT_EQ(agent.RequestRemoteInfo(Request(1)), 1000);
    int remote = 0;
    // Counts every signal type; the device read must emit none.
    QObject::connect(&agent, &IServerAgent::RemotelyGotData, &agent,
                     [&](IServerAgent::ERemotelyGotDataType) { ++remote; }, Qt::DirectConnection);

    // Only the recording server has devices.
    EXPECT_EQ(agent.RequestRemoteInfo(Request(2, 42)), 1000);
    EXPECT_TRUE(manager.deviceUpdates.empty());
    EXPECT_EQ(peer.Requests().size(), 1u); // the services only

    xatest::ProgressCapture progress;
    // The ids {1, 2} do not limit the components fetched: all three stream-profile paths are
    // requested below.
    EXPECT_EQ(agent.RequestRemoteInfo(Request(2, 43, {1, 2})), 1000);
    EXPECT_TRUE(progress.Text().ends_with("XaProtocol GetDeviceList beginXaProtocol GetDeviceList done"
                                          "XaProtocol GetStreamProfile beginXaProtocol GetStreamProfile done"))
        << progress.Text();
    EXPECT_EQ(remote, 0);
    ASSERT_EQ(manager.deviceUpdates.size(), 1u);
    EXPECT_EQ(manager.deviceUpdates[0].first, 43u);
    const std::vector<SDeviceListItem>& units = manager.deviceUpdates[0].second;
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[0].kind, 5);
    // Device ids are offset by 500: 7 becomes 507 and 4294967306 becomes 4294967806, so the id is
    // not cut to 32 bits.
    EXPECT_EQ(units[0].id, 507u);
    EXPECT_EQ(units[0].name, "Lobby");
    EXPECT_TRUE(units[0].enable);
    EXPECT_EQ(units[0].uiOrder, 1);
    EXPECT_EQ(units[0].selectProtocol, 1);
    EXPECT_EQ(units[1].id, 4294967306u + 500u);
    EXPECT_TRUE(units[1].childList.empty());

    const std::vector<SDeviceListItem>& channels = units[0].childList;
    ASSERT_EQ(channels.size(), 3u);
    // A full RTSP URL leaves channel 1.
    EXPECT_EQ(channels[0].kind, 7);
    EXPECT_EQ(channels[0].id, 1u);
    EXPECT_EQ(channels[0].name, "Gate");
    EXPECT_EQ(channels[0].channel, 1);
    EXPECT_TRUE(channels[0].enable);
    EXPECT_EQ(channels[0].uiOrder, 0);
    // Missing quality and resolution become empty strings, and profile numbering starts at 0.
    EXPECT_EQ(channels[0].streamProfiles, (std::vector<SStreamProfile>{Profile(0, "main", "512", "", "")}));
    // "LV/ch3/" names channel 3; Record1 and Record2 are left out, the
    // rest numbered in order (the comparison is case-sensitive).
    EXPECT_EQ(channels[1].id, 2u);
    EXPECT_EQ(channels[1].channel, 3);
    EXPECT_EQ(channels[1].streamProfiles,
              (std::vector<SStreamProfile>{Profile(0, "main", "2048", "normal", "1280x720"),
                                           Profile(1, "record1", "256", "low", "640x360")}));
    // No stream profiles for component 3 (404): a child with its constructed
    // values.
    EXPECT_EQ(channels[2], SDeviceListItem{});
    // The port of the last successful reply; the failed one changes nothing.
    EXPECT_EQ(agent.GetRtspPort(), 8554);

    // Every request carries the same basic credentials; devices are fetched once with components
    // embedded, then one stream-profile request per component, in component order.
    std::vector<std::string> paths;
    for (const xatest::RestRequest& request : peer.Requests()) {
        paths.push_back(request.method + " " + request.path);
        EXPECT_EQ(request.authorization, "Basic Yjph");
    }
    EXPECT_EQ(paths, (std::vector<std::string>{
                         "GET /api/services",
                         "GET /api/services/all/devices?embed=components",
                         "GET /api/services/recording/devices/7/components/1/stream_profiles",
                         "GET /api/services/recording/devices/7/components/2/stream_profiles",
                         "GET /api/services/recording/devices/7/components/3/stream_profiles",
                     }));

    // A devices reply that fails or is not JSON publishes nothing.
    for (const char* fault : {"500", "401", "text"}) {
        SCOPED_TRACE(fault);
        // The count staying at 1 shows that a failed devices read does not publish again.
        ASSERT_TRUE(peer.Fault(fault, "/api/services/all"));
        EXPECT_EQ(agent.RequestRemoteInfo(Request(2, 43)), 1002);
        EXPECT_EQ(manager.deviceUpdates.size(), 1u);
        ASSERT_TRUE(peer.Clear());
    }
}

TEST(ManagementServerAgentXaProtocol, StreamProfileFaultsLeaveEmptyChildren)
{
    xatest::RestPeer peer(kDeviceInstallation);
    ASSERT_NE(peer.Port(), 0);
    xatest::FakeDeviceManager manager;
    CManagementServerAgentXaProtocol agent(&manager);
    Connect(agent, peer.Port());
    ASSERT_EQ(agent.RequestRemoteInfo(Request(1)), 1000);
    for (const char* fault : {"500", "text"}) {
        SCOPED_TRACE(fault);
        // With every stream-profile path faulted the devices are still published and the result
        // stays 1000, but all three channels are default items and the RTSP port stays 554, as no
        // profile reply succeeded.
        ASSERT_TRUE(peer.Fault(fault, "/api/services/recording/"));
        EXPECT_EQ(agent.RequestRemoteInfo(Request(2, 43)), 1000);
        ASSERT_FALSE(manager.deviceUpdates.empty());
        const std::vector<SDeviceListItem>& channels = manager.deviceUpdates.back().second.at(0).childList;
        EXPECT_EQ(channels, std::vector<SDeviceListItem>(3));
        EXPECT_EQ(agent.GetRtspPort(), 554);
        ASSERT_TRUE(peer.Clear());
    }
}

TEST(ManagementServerAgentXaProtocol, ChannelFromRtspPath)
{
    // Only a path starting with uppercase LV/ch yields a number; a leading space or a minus sign
    // is accepted, and anything else, including a value too large for int, returns the fallback
    // given as the second argument, here 1.
    const std::vector<std::pair<std::string, int>> cases = {
        {"LV/ch3/", 3},      {"LV/ch12/main", 12}, {"LV/ch7", 7},  {"LV/ch 5/", 5},     {"LV/ch-2/", -2},
        {"LV/ch/", 1},       {"lv/ch3/", 1},       {"rtsp://h/LV/ch3/", 1}, {"", 1}, {"LV/ch99999999999/", 1},
    };
    for (const auto& [url, channel] : cases)
        EXPECT_EQ(CManagementServerAgentXaProtocol::ChannelFromRtspUrl(url, 1), channel) << url;
}

TEST(ManagementServerAgentXaProtocol, RightsFlagsAndLocalCodes)
{
    xatest::FakeDeviceManager manager;
    CManagementServerAgentXaProtocol agent(&manager);
    // The kind and the cache flag are fixed; the flag is true before anything is read.
    EXPECT_EQ(agent.GetServerKind(), 3);
    EXPECT_TRUE(agent.IsSettingCacheChanged());

    struct Right {
        int category;
        int right;
        bool allowed;
    };
    // Category 13 allows rights 200, 201, 202, 204 and 206 and refuses 203, 205 and 101; category
    // 1 allows 101 but not 200; categories 2 and 0 refuse; CheckPrivilege with an id list answers
    // the same as HasPrivilege.
    const std::vector<Right> rights = {{13, 200, true},  {13, 201, true},  {13, 202, true}, {13, 203, false},
                                       {13, 204, true},  {13, 205, false}, {13, 206, true}, {13, 101, false},
                                       {1, 101, true},   {1, 200, false},  {2, 101, false}, {0, 0, false}};
    for (const Right& r : rights) {
        EXPECT_EQ(agent.HasPrivilege(r.category, r.right), r.allowed) << r.category << "/" << r.right;
        EXPECT_EQ(agent.CheckPrivilege(r.category, r.right, {1, 2}), r.allowed) << r.category << "/" << r.right;
    }

    // Kinds 0 to 5 start unavailable, while 6, 7, 20 and -1 are reported available.
    for (int kind : {0, 1, 2, 3, 4, 5})
        EXPECT_FALSE(agent.IsDataAvailable(kind)) << kind;
    for (int kind : {6, 7, 20, -1})
        EXPECT_TRUE(agent.IsDataAvailable(kind)) << kind;

    // No engine traffic: nothing is connected, yet the codes answer 1000.
    EXPECT_TRUE(agent.IsManagementVolumeFlagSet());
    // These codes change no flag; code 24 then clears the management volume flag, 33 makes kind 4
    // available, and after 32 and 34 kinds 3 and 5 are available too.
    for (int code : {1, 16, 17, 23, 25})
        EXPECT_EQ(agent.GetRemoteInfo(code), 1000);
    EXPECT_TRUE(agent.IsManagementVolumeFlagSet());
    EXPECT_EQ(agent.GetRemoteInfo(24), 1000);
    EXPECT_FALSE(agent.IsManagementVolumeFlagSet());
    EXPECT_EQ(agent.GetRemoteInfo(33), 1000);
    EXPECT_TRUE(agent.IsDataAvailable(4));
    EXPECT_FALSE(agent.IsDataAvailable(3));
    EXPECT_EQ(agent.GetRemoteInfo(32), 1000);
    EXPECT_EQ(agent.GetRemoteInfo(34), 1000);
    EXPECT_TRUE(agent.IsDataAvailable(3));
    EXPECT_TRUE(agent.IsDataAvailable(5));
    // These codes succeed through RequestRemoteInfo but publish nothing to the manager.
    for (int code : {0, 3, 4, 24})
        EXPECT_EQ(agent.RequestRemoteInfo(Request(code, 0, {1})), 1000) << code;
    EXPECT_TRUE(manager.serverUpdates.empty());
    EXPECT_TRUE(manager.deviceUpdates.empty());

    // The basic status is built locally.
    agent.SetConnection("10.0.0.5", 80, 0, 0);
    int arrivals = 0;
    QObject::connect(&agent, &IServerAgent::ArchiveBasicStatusArrival, &agent,
                     [&](int result, const stArchiveBasicStatus& status) {
                         ++arrivals;
                         EXPECT_EQ(result, 1000);
                         EXPECT_EQ(status.serverId, 0u);
                         EXPECT_EQ(status.hostAddress, "10.0.0.5");
                         EXPECT_EQ(status.timeZoneText, agent.GetTimeZoneText());
                         EXPECT_TRUE(status.volumes.isEmpty());
                     },
                     Qt::DirectConnection);
    // The direct connection handles the signal during this call, so arrivals is 1 right after it.
    agent.RefreshServerBasicStatus();
    EXPECT_EQ(arrivals, 1);
}

// Without a reachable server the reads fail and publish nothing.
TEST(ManagementServerAgentXaProtocol, UnreachableServerPublishesNothing)
{
    xatest::FakeDeviceManager manager;
    CManagementServerAgentXaProtocol agent(&manager);
    // Port 1 on the loopback host gets no answer in this test, so both steps return 1002.
    agent.SetConnection(kHost, 1, 0, 0);
    EXPECT_EQ(agent.RequestRemoteInfo(Request(1)), 1002);
    EXPECT_EQ(agent.RequestRemoteInfo(Request(2, 0)), 1002);
    EXPECT_TRUE(manager.serverUpdates.empty());
    EXPECT_TRUE(manager.deviceUpdates.empty());
}

// xaagentctl read drives the same agent and prints what reached its device
// manager.
TEST(ManagementServerAgentXaProtocol, XaAgentCtlReadPrintsWhatReachedTheDeviceManager)
{
    xatest::RestPeer peer(kDeviceInstallation);
    ASSERT_NE(peer.Port(), 0);
    // Kind 4 is what the tool accepts for this read; kind 2 is a usage error below.
    const std::vector<std::string> target = {"--kind", "4", "--address", kHost, "--port", std::to_string(peer.Port()),
                                             "--user", "b", "--password", "a", "--session", "9"};
    // Prepends "read" and the target options to each tail of step options.
    auto read = [&](std::vector<std::string> tail) {
        std::vector<std::string> args = {"read"};
        args.insert(args.end(), target.begin(), target.end());
        args.insert(args.end(), tail.begin(), tail.end());
        return xatest::RunAgentCtl(XA_AGENTCTL, args);
    };

    // Text B defaults to the user, text A to the password.
    const xatest::CtlRun run = read({"--step", "1,2", "--session-key", "K"});
    EXPECT_EQ(run.status, 0);
    std::vector<QJsonObject> published;
    std::vector<int> results;
    std::vector<int> gotData;
    // Each output line is a JSON object; results, signals and manager calls are told apart by
    // their keys.
    for (const QJsonObject& line : run.lines) {
        if (line.contains("result"))
            results.push_back(line["result"].toInt());
        else if (line["signal"] == "RemotelyGotData")
            gotData.push_back(line["type"].toInt());
        else if (line["call"] == "UpdateServers" || line["call"] == "UpdateDevices")
            published.push_back(line);
    }
    EXPECT_EQ(results, (std::vector<int>{1000, 1000}));
    // One signal, from the services step; the device step sends none.
    EXPECT_EQ(gotData, (std::vector<int>{0}));
    ASSERT_EQ(published.size(), 2u);
    const QJsonArray servers = published[0]["servers"].toArray();
    ASSERT_EQ(servers.size(), 2);
    EXPECT_EQ(servers[0]["name"], "K_IP+_127.0.0.1");
    // Ids are printed as strings, for example 42 and 507.
    EXPECT_EQ(servers[0]["id"], "42");
    EXPECT_EQ(servers[1]["name"], "K_IP+_ RS127.0.0.1");
    EXPECT_EQ(servers[1]["serveMode"], 1);
    EXPECT_EQ(published[1]["serverId"], "43");
    const QJsonArray devices = published[1]["devices"].toArray();
    ASSERT_EQ(devices.size(), 2);
    EXPECT_EQ(devices[0]["id"], "507");
    const QJsonArray channels = devices[0]["childList"].toArray();
    ASSERT_EQ(channels.size(), 3);
    EXPECT_EQ(channels[1]["channel"], 3);
    const QJsonArray profiles = channels[1]["streamProfiles"].toArray();
    ASSERT_EQ(profiles.size(), 2);
    EXPECT_EQ(profiles[1]["profileName"], "record1");
    EXPECT_EQ(profiles[1]["profileNumber"], 1);
    // The component without profiles still prints a default child, with kind 0.
    EXPECT_EQ(channels[2]["kind"], 0);

    // The session texts given are the credentials sent: wrong ones fail the
    // read and publish nothing.
    const xatest::CtlRun refused = read({"--step", "1", "--text-a", "x", "--text-b", "b"});
    // A failed read exits with status 1, and its last line holds only the result 1002.
    EXPECT_EQ(refused.status, 1);
    ASSERT_FALSE(refused.lines.empty());
    EXPECT_EQ(refused.lines.back(), (QJsonObject{{"result", 1002}}));
    for (const QJsonObject& line : refused.lines)
        EXPECT_NE(line["call"], "UpdateServers");

    // Bad input is a usage error.
    const std::vector<std::vector<std::string>> usage = {
        {"--step", "1", "--kind", "2"}, {"--step", "x"}, {"--step", "1,"}, {"--step", "1", "--id", "-1"},
        {"--step", "1", "--ids", "1,,2"}, {}};
    for (const auto& tail : usage)
        EXPECT_EQ(read(tail).status, 64) << (tail.empty() ? "no step" : tail.back());
    // Kind 2 with a partial target is refused as a usage error as well.
    EXPECT_EQ(xatest::RunAgentCtl(XA_AGENTCTL, {"read", "--kind", "2", "--address", kHost, "--port", "80", "--user",
                                                "u", "--step", "1"})
                  .status,
              64);
}

} // namespace
}  // namespace management_server_agent_xa_protocol_test
