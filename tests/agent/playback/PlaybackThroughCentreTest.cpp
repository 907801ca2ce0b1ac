// Playback through the centre with the engine stand-in's playback player:
// fake_xasp_server serves an all-intra H.264 stream as a recording
// (--start-time); a widget's controller from the centre's manager attaches a
// camera, seeks and plays, and every picture must equal ffmpeg's framemd5 of
// the served file from the sought picture on.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "agent/core/Time64.h"
#include "agent/session/EventDispatcherCentre.h"
#include "agent/streams/DualStreamClient.h"
#include "tests/agent/playback/PlaybackFixtures.h"
#include "tests/agent/streams/StreamReceiver.h"
#include "tests/agent/playback/RecordingServer.h"
#include "tests/support/WaitUntil.h"

using namespace xatest;

namespace {

std::vector<std::string> Md5sOf(const std::vector<StreamEvent>& frames)
{
    std::vector<std::string> md5s;
    for (const StreamEvent& frame : frames)
        md5s.push_back(frame.md5);
    return md5s;
}

} // namespace

TEST(PlaybackThroughCentre, SeekAndPlayDeliverTheRecordingFromTheSoughtPicture)
{
    int argc = 1;
    char name[] = "agent_playback_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    std::string file;
    const XaspTestMedia& media = IntraMedia(file);
    ASSERT_EQ(media.md5s.size(), static_cast<size_t>(kFrames));
    RecordingServer server(file);
    CEventDispatcherCentre centre;
    IPlaybackControllerManager* manager = centre.GetPlaybackControllerManager(0);
    ASSERT_NE(manager, nullptr);
    QObject widget;
    IPlaybackController* controller = manager->GetControllerForWidget(&widget);
    ASSERT_NE(controller, nullptr);
    ASSERT_NE(dynamic_cast<CPlaybackController*>(controller)->Player(), nullptr) << "the engine's player";

    PlaybackCamera camera(5, 1, CDeviceAgent::kConnectKind2x, "127.0.0.1", server.port);
    IPlaybackStreamClient* client = controller->AttachStream(&camera, 0);
    ASSERT_NE(client, nullptr);
    StreamReceiver receiver;
    receiver.RegisterOn(client);
    client->SetPlayerOption(0);
    ASSERT_NE(client->GetSessionHandle(), 0);

    // Paused, the seek shows the sought picture with the start flag.
    controller->Seek(TimeOf(10));
    ASSERT_TRUE(receiver.WaitForFrames(1));
    // A step gives one picture more.
    controller->StepForward(0);
    ASSERT_TRUE(receiver.WaitForFrames(2));
    EXPECT_EQ(controller->GetPlayTime(), TimeOf(11));
    // A receiver joining the paused stream gets the last picture again (time 0).
    StreamReceiver late;
    late.RegisterOn(client);
    ASSERT_TRUE(late.WaitForFrames(1));
    EXPECT_EQ(late.Frames()[0].time, 0);
    EXPECT_EQ(late.Frames()[0].md5, media.md5s[11]);
    client->UnregisterReceiver(&late, true);

    controller->SetSpeed(16);
    controller->PlayForward();
    ASSERT_TRUE(receiver.WaitForFrames(kFrames - 10 + 1)); // plus the picture shown again
    controller->Suspend();
    EXPECT_EQ(controller->GetPlayTime(), TimeOf(kFrames - 1)) << "play time follows the pictures";

    std::vector<StreamEvent> frames;
    for (const StreamEvent& frame : receiver.Frames())
        if (frame.time != 0)
            frames.push_back(frame);
    const std::vector<std::string> expected(media.md5s.begin() + 10, media.md5s.end());
    EXPECT_EQ(Md5sOf(frames), expected);
    ASSERT_FALSE(frames.empty());
    EXPECT_TRUE(frames[0].start);
    EXPECT_EQ(frames[0].time, TimeOf(10));
    EXPECT_EQ(frames.back().time, TimeOf(kFrames - 1));

    // A seek outside the recording ends the stream with an error, no crash.
    controller->Seek(TimeOf(kFrames + 100));
    // Errors reach receivers through the event loop of their thread.
    ASSERT_TRUE(WaitUntil(
        [&] {
            QCoreApplication::processEvents();
            for (const StreamEvent& event : receiver.Events())
                if (event.kind == StreamEvent::Error)
                    return true;
            return false;
        },
        30000));
    bool refused = false;
    for (const StreamEvent& event : receiver.Events())
        refused = refused || (event.kind == StreamEvent::Error && event.value == IStreamClient::ErrorSessionRefused);
    EXPECT_TRUE(refused);

    client->UnregisterReceiver(&receiver, true);
    manager->ReleaseWidget(&widget);
}

namespace {

// Recording server 5 and failover server 9 at the two fake servers' ports.
int g_portOf5 = 0;
int g_portOf9 = 0;

void ResolveTwoServers(quint64 serverId, std::string& host, int& port, void*)
{
    if (serverId != 5 && serverId != 9)
        return;
    host = "127.0.0.1";
    port = serverId == 5 ? g_portOf5 : g_portOf9;
}

} // namespace

TEST(PlaybackThroughCentre, FailoverOpensTheStandbyOnTheFailoverServerAndSwitchesWithoutANewRegistration)
{
    std::string file;
    const XaspTestMedia& media = IntraMedia(file);
    ASSERT_EQ(media.md5s.size(), static_cast<size_t>(kFrames));
    RecordingServer recording(file);
    RecordingServer failover(file);
    g_portOf5 = recording.port;
    g_portOf9 = failover.port;
    CRemotePlaybackController controller;
    ASSERT_NE(controller.Player(), nullptr);
    controller.SetResolvers(&ResolveTwoServers, nullptr, nullptr, nullptr);
    PlaybackCamera camera(5, 1, CDeviceAgent::kConnectKind2x, "127.0.0.1", recording.port);
    auto* client = dynamic_cast<CDualStreamClient*>(controller.AttachStream(&camera, 0));
    ASSERT_NE(client, nullptr);
    StreamReceiver receiver;
    receiver.RegisterOn(client);
    controller.Seek(TimeOf(2));
    ASSERT_TRUE(receiver.WaitForFrames(1));
    const int onRecording = client->GetSessionHandle();

    controller.OnFailoverPeriods({{9, 5}});
    ASSERT_TRUE(client->IsStandbyPrepared(9, 0));
    SConnectSessionInfo standby;
    client->GetStandbyClient()->GetConnectSession(standby);
    EXPECT_EQ(standby.port, failover.port);
    EXPECT_NE(client->GetStandbyClient()->GetSessionHandle(), 0) << "the standby session is open on server 9";

    controller.OnFailoverSwitch({{9, 5}});
    EXPECT_NE(client->GetSessionHandle(), onRecording);
    EXPECT_EQ(client->GetSessionHandle(), client->GetCurrentClient()->GetSessionHandle());
    const size_t before = receiver.Frames().size();
    controller.Seek(TimeOf(5));
    ASSERT_TRUE(receiver.WaitForFrames(before + 1)) << "pictures from server 9 reach the same receiver";
    EXPECT_EQ(receiver.Frames().back().md5, media.md5s[5]);

    // Failback: the map no longer names server 9.
    controller.OnFailoverSwitch({});
    SConnectSessionInfo current;
    client->GetCurrentClient()->GetConnectSession(current);
    EXPECT_EQ(current.targetServerId, 5u);
    EXPECT_EQ(current.port, recording.port);
    const size_t after = receiver.Frames().size();
    controller.Seek(TimeOf(7));
    ASSERT_TRUE(receiver.WaitForFrames(after + 1));
    EXPECT_EQ(receiver.Frames().back().md5, media.md5s[7]);
    client->UnregisterReceiver(&receiver, true);
}
