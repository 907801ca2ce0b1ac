// One installation end to end: a 2.x management server (the scripted SOAP
// fake) names a recording server that is a fake_recording_server (recording
// SOAP service and XASP media on one port) with one unit of two cameras, an
// input, an output and a PTZ head. A session (the event dispatcher) logs in,
// its device manager's 2.x management agent reads both lists, the device
// manager builds the tree, and a camera it hands out streams from the server
// its agents call: every picture equals ffmpeg's framemd5 of the source.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <string>
#include <vector>

#include "agent/api/IDeviceUnitAgent.h"
#include "agent/api/ILiveVideoStreamClient.h"
#include "agent/devices/CameraAgent.h"
#include "agent/devices/DIOAgent.h"
#include "agent/devices/PTZAgent.h"
#include "agent/core/ClientEngineLibrary.h"
#include "agent/servers/DeviceManager.h"
#include "agent/servers/ManagementServerAgentTwoX.h"
#include "agent/servers/RecordingServerAgentTwoX.h"
#include "agent/session/EventDispatcher.h"
#include "agent/soap/SoapBindings.h"
#include "tests/agent/streams/StreamReceiver.h"
#include "tests/agent/support/EngineMedia.h"
#include "tests/peers/recording/RecordingPeer.h"
#include "tests/peers/soapmgmt/ScriptedManagementServer.h"
#include "tests/peers/xasp/XaspLoginService.h"
#include "tests/support/WaitUntil.h"

using namespace xatest;
namespace ms = XavoVorunManagementService;

namespace {

constexpr quint64 kManagementId = 1;
constexpr quint64 kRecordingId = 5;
constexpr quint64 kUnitId = 12;
constexpr quint64 kCameraA = 13;
constexpr quint64 kCameraB = 14;
constexpr quint64 kInput = 15;
constexpr quint64 kOutput = 16;
constexpr quint64 kPtz = 17;

int PortOf(const std::string& endpoint)
{
    return std::stoi(endpoint.substr(endpoint.rfind(':') + 1));
}

// The lists the management server answers with.
struct Lists {
    ms::ManageServer management;
    ms::RecordingServer recording;
    ms::np__getServerListResponse servers;

    ms::VideoDevice unit;
    ms::Camera cameraA;
    ms::Camera cameraB;
    ms::DigitalInput input;
    ms::OutputRelay output;
    ms::PTZMotor ptz;
    ms::OutputProfileList profiles;
    ms::np__getDeviceListResponse devices;

    explicit Lists(int recordingPort)
    {
        auto head = [](ms::ServerEntity& server, quint64 id, const char* name) {
            server.id = id;
            server.name = name;
            server.enable = true;
            server.serverVersion = "3.2.0.2";
        };
        head(management, kManagementId, "management");
        head(recording, kRecordingId, "recording");
        ms::InterfaceItem address;
        address.ip_LAN = "127.0.0.1";
        address.port_LAN = static_cast<unsigned>(recordingPort);
        recording.interfaceList.item = {address};
        servers.serverList.item = {&management, &recording};

        auto name = [](ms::Entity& device, quint64 id, const char* text) {
            device.id = id;
            device.name = text;
            device.enable = true;
        };
        name(unit, kUnitId, "entrance");
        name(cameraA, kCameraA, "door");
        name(cameraB, kCameraB, "hall");
        name(input, kInput, "contact");
        name(output, kOutput, "relay");
        name(ptz, kPtz, "head");
        ptz.cameraId = kCameraA;
        ms::OutputProfile main;
        main.streamIndex = 0;
        main.codec = "H264";
        main.profileName = "Profile 1";
        profiles.item = {main};
        cameraA.outputProfileList = &profiles;
        cameraB.outputProfileList = &profiles;
        unit.childList.item = {&cameraA, &cameraB, &input, &output, &ptz};
        devices.deviceList.item = {&unit};
    }
};

} // namespace

TEST(Installation, TheDeviceManagersCameraStreamsFromTheRecordingServerItsListsName)
{
    const XaspTestMedia& media = SharedTestMedia("h264");
    XaspFakeServer xasp(StreamOf(media), HeldMediaOptions(media, true));
    XaspLoginService logins(xasp, {});
    RecordingPeer recording({.address = "127.0.0.1", .port = 0, .logDir = {}}, &xasp);
    ASSERT_TRUE(recording.IsListening());
    ScriptedManagementServer management({.bindAddress = "127.0.0.2", .user = "admin", .password = "admin"});
    ASSERT_TRUE(management.IsListening());
    management.AcceptSession(7);
    Lists lists(recording.Port());
    management.Fake().SetReply("getServerList", lists.servers);
    management.Fake().SetReply("getDeviceList", lists.devices);

    // The engine's session with the management server logs in with session 7.
    using ScriptFunction = void (*)(const char*, int, const char*);
    auto script = reinterpret_cast<ScriptFunction>(dlsym(GetClientEngineLibrary(), "xaengineScriptEventSession"));
    ASSERT_NE(script, nullptr);
    const int managementPort = PortOf(management.Endpoint());
    script("127.0.0.2", managementPort,
           "{\"login\": 268439552, \"properties\": {\"0x10001\": 7, \"0x10002\": \"3.2.0.2\"}}");

    CEventDispatcher dispatcher(nullptr);
    std::atomic<bool> loggedIn{false};
    QObject::connect(&dispatcher, &IEventDispatcher::LoggedIn, &dispatcher,
                     [&](std::string, int) { loggedIn = true; }, Qt::DirectConnection);
    dispatcher.LogIn("127.0.0.2", managementPort, "admin", "admin", SClientIdentity{}, 1, "", "", false, "", true, 0);
    ASSERT_TRUE(WaitUntil([&] { return loggedIn.load(); }, 30000));
    CDeviceManager& manager = *dispatcher.GetCDeviceManager();
    auto* agent = dynamic_cast<CManagementServerAgentTwoX*>(manager.GetManagementServerAgent());
    ASSERT_NE(agent, nullptr);
    EXPECT_EQ(agent->GetSessionId(), 7u);

    // The login's steps read the server list; the device list of the
    // recording server is read as the session's later steps do.
    auto* server = dynamic_cast<CRecordingServerAgentTwoX*>(manager.GetRecordingServerAgent(kRecordingId));
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->GetHostAddress(), "127.0.0.1");
    EXPECT_EQ(server->GetPort(), recording.Port());
    ASSERT_EQ(agent->RequestRemoteInfo({2, {}, kRecordingId}), 1000);

    // The tree: one unit with its two cameras, its input and output, and the
    // PTZ head of the first camera, each reachable by its key.
    const QList<IDeviceUnitAgent*> units = manager.GetDeviceUnitAgents(kRecordingId);
    ASSERT_EQ(units.size(), 1);
    EXPECT_EQ(units[0]->GetCameraAgents().size(), 2u);
    EXPECT_EQ(units[0]->GetDigitalIOAgents().size(), 2u);
    EXPECT_EQ(units[0]->GetPTZAgents().size(), 1u);
    EXPECT_NE(dynamic_cast<CDIOAgent*>(manager.GetDeviceAgent(kRecordingId, kInput)), nullptr);
    EXPECT_NE(dynamic_cast<CDIOAgent*>(manager.GetDeviceAgent(kRecordingId, kOutput)), nullptr);
    EXPECT_NE(dynamic_cast<CPTZAgent*>(manager.GetDeviceAgent(kRecordingId, kPtz)), nullptr);
    EXPECT_NE(manager.GetDeviceAgent(kRecordingId, kCameraB), nullptr);

    auto* camera = dynamic_cast<CCameraAgent*>(manager.GetDeviceAgent(kRecordingId, kCameraA));
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetHostAddress(), "127.0.0.1");
    EXPECT_EQ(camera->GetPort(), recording.Port());
    EXPECT_EQ(camera->GetConnectKind(), CDeviceAgent::kConnectKind2x);
    ILiveVideoStreamClient* client = camera->GetLiveVideoStreamClient(0);
    ASSERT_NE(client, nullptr);

    StreamReceiver receiver;
    receiver.Watch(client);
    receiver.RegisterOn(client);
    ASSERT_TRUE(receiver.WaitForFrames(media.md5s.size()));
    std::vector<std::string> md5s;
    for (const StreamEvent& frame : receiver.Frames(client))
        md5s.push_back(frame.md5);
    EXPECT_EQ(md5s, media.md5s);
    const auto setups = xasp.Requests("SETUP");
    ASSERT_FALSE(setups.empty());
    EXPECT_EQ(setups[0].url, "xasp://127.0.0.1/live/" + std::to_string(kCameraA));

    receiver.gone = true;
    client->UnregisterReceiver(&receiver, true);
    logins.Stop();
    dispatcher.LogOut("127.0.0.2", managementPort);
    script("127.0.0.2", managementPort, nullptr);
}
