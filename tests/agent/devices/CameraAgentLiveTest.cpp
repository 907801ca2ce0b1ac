// What the device agents add to their live clients over the engine stand-in
// (the clients themselves, paths, bridging and pictures are the stream
// tests'): a connection change reopens only watched sessions and nothing
// once nobody watches; a stream path that does not fit opens nothing; a
// metadata device agent reopens its watched session on a new session id.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/api/ILiveMetadataStreamClient.h"
#include "agent/api/ILiveVideoStreamClient.h"
#include "agent/devices/CameraAgent.h"
#include "agent/devices/IVSAgent.h"
#include "agent/devices/MetadataAgent.h"
#include "agent/streams/LiveStreamClient.h"
#include "tests/agent/streams/StreamReceiver.h"
#include "tests/agent/support/EngineMedia.h"
#include "tests/agent/support/ProgressCapture.h"
#include "tests/peers/xasp/XaspLoginService.h"
#include "tests/support/TempDir.h"

using namespace xatest;

namespace {

// A camera of server 77 at 127.0.0.1, logging in as admin/admin.
void SetUpCamera(CCameraAgent& camera, int port, int connectKind)
{
    camera.SetConnection("127.0.0.1", port, 77, 77);
    camera.SetCredentials("admin", "admin");
    camera.SetDeviceId(1);
    camera.SetConnectKind(connectKind);
    camera.SetChannel(3);
    for (int number : {0, 1}) {
        SStreamProfile profile;
        profile.profileNumber = number;
        profile.profileName = "main";
        camera.AddStreamProfile(profile);
    }
}

// An endless stream at a steady pace, for sessions that must keep running.
XaspMediaOptions Endless()
{
    XaspMediaOptions options;
    options.paceFps = 50;
    options.repeat = 0;
    return options;
}

} // namespace

// A failover moves the camera to another target server: the watched profile
// reopens, the idle one stays closed; once nobody watches, a relogin opens
// nothing.
TEST(CameraAgentLive, AConnectionChangeReopensOnlyWatchedClients)
{
    const XaspTestMedia& media = SharedTestMedia("h264");
    XaspFakeServer server(StreamOf(media), Endless());
    XaspLoginService logins(server, {});
    CCameraAgent camera(nullptr);
    SetUpCamera(camera, server.Port(), CDeviceAgent::kConnectKind2x);
    ILiveVideoStreamClient* watched = camera.GetLiveVideoStreamClient(0);
    ILiveVideoStreamClient* idle = camera.GetLiveVideoStreamClient(1);
    StreamReceiver receiver;
    receiver.RegisterOn(watched);
    ASSERT_TRUE(receiver.WaitForFrames(3));

    camera.SetConnection("127.0.0.1", server.Port(), 77, 78);
    EXPECT_EQ(server.Requests("TEARDOWN").size(), 1u);
    ASSERT_TRUE(server.WaitForRequests("SETUP", 2, 30000));
    const size_t seen = receiver.Frames().size();
    ASSERT_TRUE(receiver.WaitForFrames(seen + 3)) << "the watched profile streams again";
    EXPECT_EQ(server.Requests("SETUP").size(), 2u) << "the idle profile stays closed";
    EXPECT_FALSE(idle->HasReceivers());
    EXPECT_EQ(CLiveStreamClient::GetOpenCount(), 1);

    watched->UnregisterReceiver(&receiver, true);
    camera.SetSessionId(6);
    camera.SetConnection("127.0.0.1", server.Port(), 77, 77);
    EXPECT_EQ(CLiveStreamClient::GetOpenCount(), 0) << "nobody watches: nothing opens";
    EXPECT_EQ(server.Requests("SETUP").size(), 2u);
    logins.Stop();
}

// A REST stream path longer than the record holds opens nothing: no login,
// no setup, a line that says why.
TEST(CameraAgentLive, AStreamPathThatDoesNotFitOpensNothing)
{
    const XaspTestMedia& media = SharedTestMedia("h264");
    XaspFakeServer server(StreamOf(media), HeldMediaOptions(media, false));
    XaspLoginService logins(server, {});
    CCameraAgent camera(nullptr);
    SetUpCamera(camera, 1, CDeviceAgent::kConnectKindRest);
    camera.SetStreamPort(server.Port());
    SStreamProfile tooLong;
    tooLong.profileNumber = 4;
    tooLong.profileName = std::string(1100, 'p');
    camera.AddStreamProfile(tooLong);
    const ProgressCapture progress;
    StreamReceiver receiver;
    receiver.RegisterOn(camera.GetLiveVideoStreamClient(4));
    EXPECT_NE(progress.Text().find("camera 1: stream path of 1107 bytes does not fit the session record; nothing is "
                                   "opened\n"),
              std::string::npos)
        << progress.Text();
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_EQ(CLiveStreamClient::GetOpenCount(), 0);
    camera.GetLiveVideoStreamClient(4)->UnregisterReceiver(&receiver, true);
    logins.Stop();
}

// A relogin gives a metadata device a new session id: its watched session
// opens again (the canned blocks start over); an unwatched one stays
// closed.
TEST(CameraAgentLive, MetadataAgentsReopenOnlyAWatchedSessionOnANewSessionId)
{
    TempDir folder;
    const std::string script = folder.File("canned.json");
    WriteFile(script, R"({"sessions": [{"kind": "metadata", "blocks": [{"at": 0, "text": "<ivs n=\"1\"/>"},
                                                                      {"at": 20, "text": "<ivs n=\"2\"/>"}]}]})");
    ScopedEnv env("XA_ENGINE_SCRIPT", script);
    CIVSAgent ivs;
    CMetadataAgent metadata;
    struct Case {
        CDeviceAgent* agent;
        ILiveMetadataStreamClient* client;
    };
    const Case cases[] = {{&ivs, ivs.GetLiveMetadataStreamClient()},
                          {&metadata, metadata.GetLiveMetadataStreamClient()}};
    for (const Case& c : cases) {
        c.agent->SetConnection("127.0.0.1", 5150, 9, 9);
        c.agent->SetSessionId(2);
        EXPECT_EQ(CLiveStreamClient::GetOpenCount(), 0) << "unwatched: nothing opens";
        StreamReceiver receiver;
        receiver.RegisterOn(c.client);
        ASSERT_TRUE(receiver.WaitForFrames(2));
        c.agent->SetSessionId(3);
        ASSERT_TRUE(receiver.WaitForFrames(4)) << "the session opened again";
        const auto frames = receiver.Frames();
        EXPECT_EQ(frames[2].md5, frames[0].md5) << "the blocks start over";
        EXPECT_EQ(CLiveStreamClient::GetOpenCount(), 1);
        c.client->UnregisterReceiver(&receiver, true);
    }
    EXPECT_EQ(CLiveStreamClient::GetOpenCount(), 0);
}
