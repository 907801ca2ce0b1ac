// The live stream adapter on the agent library's own road: a 2.x management
// server (the scripted SOAP fake) names a recording server (recording SOAP
// service and XASP media on one port) with one camera; a session logs in, its
// device manager builds the tree, and the adapter over the camera's live
// client hands the live view the pictures the engine stand-in decoded from
// the served stream: each equals ffmpeg's framemd5 of the source. The server
// then closes the media connection: the adapter posts 0x8095 to its owner
// window, and playing again brings the pictures back.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <string>
#include <vector>

#include "agent/api/ICameraAgent.h"
#include "agent/api/ILiveVideoStreamClient.h"
#include "agent/core/ClientEngineLibrary.h"
#include "agent/servers/DeviceManager.h"
#include "agent/servers/ManagementServerAgentTwoX.h"
#include "agent/session/EventDispatcher.h"
#include "agent/soap/SoapBindings.h"
#include "station/bridge/AgentLiveStreamAdapter.h"
#include "tests/agent/support/EngineMedia.h"
#include "tests/peers/recording/RecordingPeer.h"
#include "tests/peers/soapmgmt/ScriptedManagementServer.h"
#include "tests/peers/xasp/XaspLoginService.h"
#include "tests/station/bridge/LiveAdapterProbe.h"
#include "tests/support/WaitUntil.h"

namespace agent_live_stream_installation_test {
using namespace xatest;
namespace ms = XavoVorunManagementService;

namespace {

constexpr quint64 kManagementId = 1;
constexpr quint64 kRecordingId = 5;
constexpr quint64 kUnitId = 12;
constexpr quint64 kCamera = 13;
constexpr int kChannel = 6;
constexpr int kOwnerWindow = 0x3c0002;

int PortOf(const std::string& endpoint)
{
    return std::stoi(endpoint.substr(endpoint.rfind(':') + 1));
}

// The lists the management server answers with: itself, the recording
// server on 127.0.0.1 and one unit with one camera of one H.264 profile.
struct Lists {
    ms::ManageServer management;
    ms::RecordingServer recording;
    ms::np__getServerListResponse servers;
    ms::VideoDevice unit;
    ms::Camera camera;
    ms::OutputProfileList profiles;
    ms::OutputProfile main;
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

        unit.id = kUnitId;
        unit.name = "entrance";
        unit.enable = true;
        camera.id = kCamera;
        camera.name = "door";
        camera.enable = true;
        main.streamIndex = 0;
        main.codec = "H264";
        main.profileName = "Profile 1";
        profiles.item = {main};
        camera.outputProfileList = &profiles;
        unit.childList.item = {&camera};
        devices.deviceList.item = {&unit};
    }
};

} // namespace

TEST(AgentLiveStreamInstallation, TheLiveViewGetsFfmpegsPicturesAndAnErrorPostsTheReconnectMessage)
{
    const XaspTestMedia& media = SharedTestMedia("h264");
    const int frames = static_cast<int>(media.md5s.size());
    // Every picture, then a hold; released, the next pass begins with the
    // server closing the media connection.
    XaspMediaOptions options = HeldMediaOptions(media, true);
    options.repeat = 2;
    options.fault = XaspMediaFault::CloseConnection;
    options.faultAtFrame = frames;
    XaspFakeServer xasp(StreamOf(media), options);
    XaspLoginService logins(xasp, {});
    RecordingPeer recording({.address = "127.0.0.1", .port = 0, .logDir = {}}, &xasp);
    ASSERT_TRUE(recording.IsListening());
    ScriptedManagementServer management({.bindAddress = "127.0.0.2", .user = "admin", .password = "admin"});
    ASSERT_TRUE(management.IsListening());
    management.AcceptSession(7);
    Lists lists(recording.Port());
    management.Fake().SetReply("getServerList", lists.servers);
    management.Fake().SetReply("getDeviceList", lists.devices);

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
    IDeviceManager* manager = dispatcher.GetDeviceManager();
    ASSERT_NE(manager, nullptr);
    IRemoteInfoGetter* getter = manager->GetRemoteInfoGetter();
    ASSERT_NE(getter, nullptr);
    ASSERT_EQ(getter->RequestRemoteInfo({2, {}, kRecordingId}), 1000);
    auto* camera = dynamic_cast<ICameraAgent*>(manager->GetDeviceAgent(kRecordingId, kCamera));
    ASSERT_NE(camera, nullptr);
    ILiveVideoStreamClient* client = camera->GetLiveVideoStreamClient(0);
    ASSERT_NE(client, nullptr);

    LiveAdapterProbe probe;
    probe.InstallMessageSink();
    {
        CLiveStreamClientAdapter adapter(client, camera, manager, &LiveAdapterProbe::OnPos, &probe);
        EXPECT_TRUE(adapter.MetadataClients().empty());
        adapter.SetChannelIndex(kChannel);
        adapter.SetOwnerData(kOwnerWindow);
        adapter.SetCallbacks(&LiveAdapterProbe::OnVideo, &LiveAdapterProbe::OnAudio, &probe);
        EXPECT_FALSE(adapter.SetSkipKeyFrameWait(0));
        ASSERT_EQ(adapter.Connect("xasp://127.0.0.1/live/13"), 0);
        ASSERT_TRUE(adapter.Play());
        ASSERT_TRUE(probe.WaitForPictures(media.md5s.size()));
        EXPECT_EQ(probe.Md5s(), media.md5s);
        EXPECT_TRUE(adapter.HasMedia());
        for (const LiveAdapterProbe::Picture& picture : probe.Pictures()) {
            EXPECT_EQ(picture.channel, kChannel);
            EXPECT_EQ(picture.width, media.width);
            EXPECT_EQ(picture.height, media.height);
        }
        std::string codec;
        adapter.GetCodecName(codec);
        EXPECT_EQ(codec, "H.264");
        EXPECT_EQ(adapter.GetVideoSize().width, media.width);
        EXPECT_EQ(adapter.GetVideoSize().height, media.height);
        EXPECT_TRUE(probe.Messages().empty());

        xasp.ReleaseHold();
        ASSERT_TRUE(probe.WaitForMessages(1));
        const LiveAdapterProbe::Message message = probe.Messages()[0];
        EXPECT_EQ(message.window, static_cast<platform::NativeWindow>(kOwnerWindow));
        EXPECT_EQ(message.id, 0x8095u);
        EXPECT_EQ(message.wParam, static_cast<uintptr_t>(kChannel));
        EXPECT_EQ(message.lParam, -1);
        EXPECT_TRUE(adapter.IsReceiverFailed());

        // What the reconnect does to the session: detached, attached again;
        // the new session's pictures arrive (its media ends with the same
        // fault, whenever that comes).
        adapter.Stop();
        ASSERT_TRUE(adapter.Play());
        ASSERT_TRUE(probe.WaitForPictures(2 * media.md5s.size()));
        const std::vector<std::string> md5s = probe.Md5s();
        EXPECT_EQ(std::vector<std::string>(md5s.begin() + frames, md5s.begin() + 2 * frames), media.md5s);
        EXPECT_TRUE(adapter.HasMedia());
    }
    EXPECT_FALSE(client->HasReceivers()) << "the deleted adapter detached";
    CLiveStreamClientAdapter::SetMessageSink({});
    xasp.ReleaseHold();
    logins.Stop();
    dispatcher.LogOut("127.0.0.2", managementPort);
    script("127.0.0.2", managementPort, nullptr);
}
}  // namespace agent_live_stream_installation_test
