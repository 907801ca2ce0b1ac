// The camera, analytics and metadata agents with their live clients over the
// engine stand-in: the stream path and port each server kind asks for, two
// profiles at two picture sizes (pictures against ffmpeg's framemd5) with a
// bridged switch, reconnects after a session-id change, a path that does not
// fit, and canned metadata blocks arriving as pictures of 0x0.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "tools/streampack/AccessUnitReader.h"

using namespace xatest;

namespace {

std::vector<std::string> Md5sOf(const std::vector<StreamEvent>& frames)
{
    std::vector<std::string> md5s;
    for (const auto& f : frames)
        md5s.push_back(f.md5);
    return md5s;
}

// The first pictures of a receiver's frames, as many as the stream has.
std::vector<std::string> FirstMd5s(const std::vector<StreamEvent>& frames, size_t count)
{
    std::vector<std::string> md5s = Md5sOf(frames);
    md5s.resize(std::min(count, md5s.size()));
    return md5s;
}

std::vector<std::string> SetupUrls(const XaspFakeServer& server)
{
    std::vector<std::string> urls;
    for (const auto& request : server.Requests("SETUP"))
        urls.push_back(request.url);
    return urls;
}

// A camera of server 77 at 127.0.0.1, logging in as admin/admin.
void SetUpCamera(CCameraAgent& camera, int port, int connectKind)
{
    camera.SetConnection("127.0.0.1", port, 77, 77);
    camera.SetCredentials("admin", "admin");
    camera.SetDeviceId(1);
    camera.SetConnectKind(connectKind);
    camera.SetChannel(3);
    SStreamProfile main;
    main.profileNumber = 0;
    main.profileName = "main";
    SStreamProfile sub;
    sub.profileNumber = 1;
    sub.profileName = "sub";
    camera.AddStreamProfile(main);
    camera.AddStreamProfile(sub);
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

// A REST camera streams each profile from its own path on the camera's
// stream port (the server port is not used); a switch from profile 0 to 1
// is bridged until profile 1's first picture, and profile 0's session ends.
TEST(CameraAgentLive, TwoProfilesOfARestCameraStreamTheirPathsAndSizes)
{
    const XaspTestMedia& large = SharedTestMedia("h264", "640x360");
    const XaspTestMedia& small = SharedTestMedia("h264", "320x180");
    XaspFakeServer server({}, Endless());
    server.AddStream("LV/ch3/main", StreamOf(large));
    server.AddStream("LV/ch3/sub?profile=1", StreamOf(small));
    XaspLoginService logins(server, {});
    CCameraAgent camera(nullptr);
    SetUpCamera(camera, 1, CDeviceAgent::kConnectKindRest);
    camera.SetStreamPort(server.Port());
    ILiveVideoStreamClient* profile0 = camera.GetLiveVideoStreamClient(0);
    ILiveVideoStreamClient* profile1 = camera.GetLiveVideoStreamClient(1);

    StreamReceiver receiver;
    receiver.Watch(profile0);
    receiver.Watch(profile1);
    receiver.RegisterOn(profile0);
    ASSERT_TRUE(receiver.WaitForFrames(large.md5s.size(), profile0));
    EXPECT_EQ(FirstMd5s(receiver.Frames(profile0), large.md5s.size()), large.md5s);
    EXPECT_EQ(profile0->GetFrameWidth(), 640);
    EXPECT_EQ(profile0->GetCodecName(), "H264");
    EXPECT_GT(camera.GetLiveBitrate(), 0.0);
    SysUtils::RefcntPointer last;
    int width = 0;
    int height = 0;
    EXPECT_TRUE(profile0->GetLastFrame(last, width, height));
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 360);

    receiver.RegisterOn(profile1);
    ASSERT_TRUE(receiver.WaitForFrames(small.md5s.size(), profile1));
    EXPECT_EQ(FirstMd5s(receiver.Frames(profile1), small.md5s.size()), small.md5s);
    const auto frames = receiver.Frames();
    size_t firstOf1 = 0;
    while (firstOf1 < frames.size() && frames[firstOf1].client != profile1)
        ++firstOf1;
    for (size_t i = firstOf1; i < frames.size(); ++i)
        EXPECT_EQ(frames[i].client, profile1) << "picture " << i;
    EXPECT_FALSE(profile0->HasReceivers());
    EXPECT_EQ(server.Requests("TEARDOWN").size(), 1u) << "profile 0's session ended";
    EXPECT_EQ(SetupUrls(server), (std::vector<std::string>{"xasp://127.0.0.1/LV/ch3/main",
                                                           "xasp://127.0.0.1/LV/ch3/sub?profile=1"}));

    profile1->UnregisterReceiver(&receiver, true);
    EXPECT_EQ(server.Requests("TEARDOWN").size(), 2u);
    EXPECT_EQ(CLiveStreamClient::GetOpenCount(), 0);
    logins.Stop();
}

// An Xaxp camera asks for the bare channel number, with the server's own
// profile numbers; a profile the camera's list lacks still gets a client.
TEST(CameraAgentLive, AnXaxpCameraAsksForTheChannelWithTheServersProfileNumber)
{
    struct Case {
        int profile;
        const char* url;
    };
    const Case cases[] = {
        {0, "xasp://127.0.0.1/3"},
        {1, "xasp://127.0.0.1/3?profile=2"},
        {2, "xasp://127.0.0.1/3?profile=3"},
        {5, "xasp://127.0.0.1/3"},
    };
    const XaspTestMedia& media = SharedTestMedia("h264");
    XaspFakeServer server(StreamOf(media), HeldMediaOptions(media, false));
    XaspLoginService logins(server, {});
    CCameraAgent camera(nullptr);
    SetUpCamera(camera, server.Port(), CDeviceAgent::kConnectKindXaxp);
    size_t index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        ILiveVideoStreamClient* client = camera.GetLiveVideoStreamClient(c.profile);
        StreamReceiver receiver;
        receiver.RegisterOn(client);
        ASSERT_TRUE(receiver.WaitForFrames(media.md5s.size()));
        EXPECT_EQ(Md5sOf(receiver.Frames()), media.md5s);
        ASSERT_GT(server.Requests("SETUP").size(), index);
        EXPECT_EQ(server.Requests("SETUP")[index++].url, c.url);
        client->UnregisterReceiver(&receiver, true);
    }
    logins.Stop();
}

// A relogin gives the camera a new session id: only the client someone
// watches opens again, the other stays closed.
TEST(CameraAgentLive, ASessionIdChangeReconnectsOnlyClientsWithReceivers)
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

    camera.SetSessionId(5);
    EXPECT_EQ(server.Requests("TEARDOWN").size(), 1u);
    const size_t seen = receiver.Frames().size();
    ASSERT_TRUE(receiver.WaitForFrames(seen + 3)) << "the watched profile streams again";
    camera.SetConnection("127.0.0.1", server.Port(), 77, 78);
    EXPECT_EQ(server.Requests("TEARDOWN").size(), 2u);
    ASSERT_TRUE(server.WaitForRequests("SETUP", 3, 30000));
    EXPECT_EQ(SetupUrls(server), std::vector<std::string>(3, "xasp://127.0.0.1/live/1"));
    EXPECT_FALSE(idle->HasReceivers());
    EXPECT_EQ(CLiveStreamClient::GetOpenCount(), 1);

    watched->UnregisterReceiver(&receiver, true);
    camera.SetSessionId(6);
    EXPECT_EQ(server.Requests("SETUP").size(), 3u) << "nobody watches: nothing opens";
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

// Each metadata device agent has one live metadata client; the canned
// blocks of its session arrive as pictures of 0x0 with the block's bytes,
// and a session-id change reopens the watched session.
TEST(CameraAgentLive, MetadataAgentsGetTheirCannedBlocksAsPicturesOfZeroSize)
{
    TempDir folder;
    const std::string script = folder.File("canned.json");
    WriteFile(script, R"({"sessions": [
        {"kind": "metadata", "device": 21, "blocks": [{"at": 0, "text": "<ivs n=\"1\"/>"},
                                                      {"at": 20, "text": "<ivs n=\"2\"/>"}]},
        {"kind": "metadata", "device": 22, "blocks": [{"at": 0, "text": "PLATE AB-123"}]}]})");
    ScopedEnv env("XA_ENGINE_SCRIPT", script);
    const auto md5 = [](const std::string& text) {
        return xastream::Md5Hex(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    };
    CIVSAgent ivs;
    CMetadataAgent metadata;
    struct Case {
        CDeviceAgent* agent;
        ILiveMetadataStreamClient* client;
        std::vector<std::string> md5s;
    };
    ivs.SetDeviceId(21);
    metadata.SetDeviceId(22);
    const Case cases[] = {
        {&ivs, ivs.GetLiveMetadataStreamClient(), {md5("<ivs n=\"1\"/>"), md5("<ivs n=\"2\"/>")}},
        {&metadata, metadata.GetLiveMetadataStreamClient(), {md5("PLATE AB-123")}},
    };
    EXPECT_EQ(ivs.GetLiveMetadataStreamClient(), cases[0].client);
    EXPECT_EQ(metadata.GetLiveMetadataStreamClient(), cases[1].client);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.agent->GetDeviceId());
        c.agent->SetConnection("127.0.0.1", 5150, 9, 9);
        StreamReceiver receiver;
        receiver.RegisterOn(c.client);
        ASSERT_TRUE(receiver.WaitForFrames(c.md5s.size()));
        EXPECT_EQ(Md5sOf(receiver.Frames()), c.md5s);
        for (const StreamEvent& frame : receiver.Frames()) {
            EXPECT_EQ(frame.width, 0);
            EXPECT_EQ(frame.height, 0);
        }
        c.agent->SetSessionId(3);
        ASSERT_TRUE(receiver.WaitForFrames(2 * c.md5s.size())) << "the session opened again";
        c.client->UnregisterReceiver(&receiver, true);
        EXPECT_FALSE(c.client->HasReceivers());
    }
    EXPECT_EQ(CLiveStreamClient::GetOpenCount(), 0);
}
