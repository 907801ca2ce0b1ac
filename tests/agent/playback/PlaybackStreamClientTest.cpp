// The playback stream clients over a scripted player: the dual client relays
// its current client, shows a paused picture again to a joining receiver,
// prepares and switches to its standby client without the station
// registering again; thumbnails open only where servers make them.
#include <gtest/gtest.h>

#include "agent/streams/DualStreamClient.h"
#include "agent/streams/PlaybackStreamClient.h"
#include "tests/agent/playback/PlaybackFixtures.h"
#include "tools/streampack/AccessUnitReader.h"
#include "tests/agent/streams/StreamReceiver.h"

using namespace xatest;

namespace {

// Builds the record each client opens with: the device fills in its connection fields, then the
// session type is set to video and the profile to the given one; the metadata test overrides the
// type afterwards.
SConnectSessionInfo RecordOf(CDeviceAgent& device, int profile = 0)
{
    SConnectSessionInfo record;
    device.FillConnectSession(record, 2);
    record.sessionType = kEngineSessionVideo;
    record.streamProfile = profile;
    return record;
}

// Returns the frames as a vector taken at the call, so a later `Frames()` on the same receiver can
// be compared against it to see what arrived since.
std::vector<StreamEvent> FramesOf(const StreamReceiver& receiver)
{
    return receiver.Frames();
}

} // namespace

TEST(DualStreamClient, RelaysTheCurrentClientAndShowsThePausedPictureAgainToAJoiningReceiver)
{
    ScriptedPlayer player;
    PlaybackCamera camera(5, 11);
    CDualStreamClient dual(&player, &camera, RecordOf(camera));
    StreamReceiver first;
    first.Watch(&dual);
    first.RegisterOn(&dual);
    // The session is opened by the first registration, not by constructing the dual client, and
    // its handle is the current client's.
    ASSERT_EQ(player.Sessions().size(), 1u) << "the first receiver opens the current client";
    const int handle = dual.GetSessionHandle();
    ASSERT_NE(handle, 0);
    EXPECT_EQ(dual.GetCurrentClient()->GetSessionHandle(), handle);
    EXPECT_EQ(player.Sessions().at(handle).record.targetServerId, 5u);

    player.Status(handle, 8);
    // The `true` argument marks this picture as a start, which must come through as
    // `frames[0].start`.
    player.Picture(handle, 1000, "picture-1", 64, 48, true);
    player.Picture(handle, 2000, "picture-2", 64, 48);
    auto frames = FramesOf(first);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_TRUE(frames[0].start);
    EXPECT_EQ(frames[1].time, 2000);
    EXPECT_EQ(dual.GetCodecName(), "H264");
    EXPECT_EQ(dual.GetFrameWidth(), 64);
    // The size change has to name the dual client as its source, because receivers are registered
    // on the dual client and never see its inner current client.
    bool sawSize = false;
    for (const StreamEvent& event : first.Events())
        sawSize = sawSize || (event.kind == StreamEvent::Resolution && event.width == 64 && event.client == &dual);
    EXPECT_TRUE(sawSize) << "the size change reaches the station from the dual client";

    // Paused: no new pictures; a second receiver gets the last one at once,
    // shown again to both (time 0).
    StreamReceiver second;
    // Joining while no pictures flow: the last picture is sent again with time 0 to every
    // receiver, so `first` grows from 2 to 3 frames and `second` gets 1, with no second session
    // opened.
    second.RegisterOn(&dual);
    EXPECT_EQ(player.Sessions().size(), 1u) << "no second session";
    ASSERT_EQ(second.Frames().size(), 1u);
    EXPECT_EQ(second.Frames()[0].time, 0);
    EXPECT_EQ(second.Frames()[0].md5, frames[1].md5);
    ASSERT_EQ(first.Frames().size(), 3u);
    EXPECT_EQ(first.Frames()[2].time, 0);

    // The session lives as long as any receiver is registered: removing one of two keeps it, and
    // removing the last closes it and resets the handle to 0.
    dual.UnregisterReceiver(&first, true);
    EXPECT_EQ(player.Sessions().size(), 1u) << "a receiver stays";
    dual.UnregisterReceiver(&second, true);
    EXPECT_TRUE(player.Sessions().empty()) << "the last receiver closes the session";
    EXPECT_EQ(dual.GetSessionHandle(), 0);
}

TEST(DualStreamClient, PreparesTheStandbyAndSwitchesWithoutANewRegistrationKeepingAudio)
{
    ScriptedPlayer player;
    PlaybackCamera camera(5, 11);
    CDualStreamClient dual(&player, &camera, RecordOf(camera));
    StreamReceiver receiver;
    receiver.RegisterOn(&dual);
    const int first = dual.GetSessionHandle();
    // Audio is switched on before the standby exists, so the check after the switch shows the
    // setting carries over to the new client.
    dual.EnableAudio(true);
    ASSERT_TRUE(dual.IsAudioEnabled());

    SConnectSessionInfo onNine = RecordOf(camera);
    onNine.targetServerId = 9;
    SConnectSessionInfo onTen = onNine;
    onTen.targetServerId = 10;
    // The first open was the current session; each prepare opens one standby and closes the one
    // before it, giving 3 opens in all and no handle left on server 9.
    dual.PrepareStandby(onNine);
    dual.PrepareStandby(onTen);
    EXPECT_EQ(player.CallsOf("Open").size(), 3u) << "each prepare opens the standby again";
    EXPECT_EQ(player.HandleOnServer(9), 0) << "the first standby session was closed";
    const int standby = player.HandleOnServer(10);
    ASSERT_NE(standby, 0);
    // A device of 0 matches any device, but a different nonzero device (12) does not, and server 9
    // no longer matches because only the last record is kept.
    EXPECT_TRUE(dual.IsStandbyPrepared(10, 0)) << "device 0 matches any device";
    EXPECT_TRUE(dual.IsStandbyPrepared(10, 11));
    EXPECT_FALSE(dual.IsStandbyPrepared(10, 12));
    EXPECT_FALSE(dual.IsStandbyPrepared(9, 0)) << "compared with the second record";

    player.Picture(standby, 500, "standby-picture", 64, 48);
    EXPECT_TRUE(receiver.Frames().empty()) << "the standby's pictures are not relayed before the switch";

    dual.SwitchToStandby();
    EXPECT_EQ(dual.GetSessionHandle(), standby);
    EXPECT_EQ(player.Sessions().count(first), 0u) << "the old session is closed";
    EXPECT_FALSE(dual.IsStandbyPrepared(10, 0));
    EXPECT_TRUE(dual.IsAudioEnabled()) << "audio stays on";
    player.Picture(standby, 600, "after-switch", 64, 48);
    // The old session was closed by the switch, so this picture must not arrive; the last frame is
    // the 12-byte "after-switch" at time 600.
    player.Picture(first, 600, "old-session", 64, 48);
    const auto frames = receiver.Frames();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back().time, 600);
    EXPECT_EQ(frames.back().md5, xastream::Md5Hex(reinterpret_cast<const uint8_t*>("after-switch"), 12));

    dual.UnregisterReceiver(&receiver, true);
    EXPECT_TRUE(player.Sessions().empty());
}

TEST(PlaybackStreamClients, ReportEngineStatusAsErrorsAndCountEngineEvents)
{
    struct Case {
        int status;
        int videoError;      // 0: none
        int thumbnailError;
    };
    // A refused login (4) and a server not reached (5) are error 3 on both,
    // a broken stream (7) error 1: a player learns them at once.
    const Case cases[] = {{1, 0, 1}, {4, 3, 3}, {5, 3, 3}, {7, 1, 1}, {14, 5, 5}, {6, 0, 0}, {3, 0, 0}};
    // Each row maps an engine status to the errors each client reports, e.g. {1, 0, 1}: status 1
    // gives the video client no error but the thumbnail client error 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        ScriptedPlayer player;
        PlaybackCamera camera(5, 11);
        CPlaybackVideoStreamClient video(&player, &camera, RecordOf(camera));
        CPlaybackThumbnailStreamClient thumbnail(&player, &camera, RecordOf(camera));
        StreamReceiver receiver;
        receiver.RegisterOn(&video);
        receiver.RegisterOn(&thumbnail);
        player.Status(video.GetSessionHandle(), c.status);
        player.Status(thumbnail.GetSessionHandle(), c.status);
        std::vector<int> videoErrors;
        std::vector<int> thumbnailErrors;
        // Both clients report to one receiver, so errors are split by the client named in each
        // event.
        for (const StreamEvent& event : receiver.Events()) {
            if (event.kind == StreamEvent::Error)
                (event.client == &video ? videoErrors : thumbnailErrors).push_back(event.value);
        }
        EXPECT_EQ(videoErrors, c.videoError ? std::vector<int>{c.videoError} : std::vector<int>{});
        EXPECT_EQ(thumbnailErrors, c.thumbnailError ? std::vector<int>{c.thumbnailError} : std::vector<int>{});
        // Only status 6 is counted as an engine event, and it raises no error on either client.
        EXPECT_EQ(video.GetEngineEventCount(), c.status == 6 ? 1 : 0);
    }
}

TEST(PlaybackThumbnailStreamClient, OpensWithThe320x240RecordExceptOnRestAndXaxpServers)
{
    for (int kind : {CDeviceAgent::kConnectKind1x, CDeviceAgent::kConnectKind2x, CDeviceAgent::kConnectKindJqd,
                     CDeviceAgent::kConnectKindRest, CDeviceAgent::kConnectKindXaxp}) {
        SCOPED_TRACE(kind);
        ScriptedPlayer player;
        PlaybackCamera camera(5, 11, kind);
        CPlaybackThumbnailStreamClient thumbnail(&player, &camera, RecordOf(camera));
        StreamReceiver receiver;
        receiver.RegisterOn(&thumbnail);
        // Rest and Xaxp connections open no thumbnail session; each of the other three kinds opens
        // exactly one.
        const bool opens = kind != CDeviceAgent::kConnectKindRest && kind != CDeviceAgent::kConnectKindXaxp;
        ASSERT_EQ(player.CallsOf("OpenThumbnail").size(), opens ? 1u : 0u);
        if (!opens)
            continue;
        // With one session open, the map's first entry is that thumbnail session, whose record
        // must ask for 320x240 with the flag set.
        const SConnectSessionInfo record = player.Sessions().begin()->second.record;
        EXPECT_EQ(record.thumbnailWidth, 320);
        EXPECT_EQ(record.thumbnailHeight, 240);
        EXPECT_EQ(record.thumbnailFlag, 1);
    }
}

TEST(PlaybackMetadataStreamClient, OpensOnceAndPassesRecordsOnWithoutSize)
{
    ScriptedPlayer player;
    PlaybackMetadataDevice device(5, 21);
    SConnectSessionInfo record = RecordOf(device, 1);
    record.sessionType = kEngineSessionMetadata;
    CPlaybackMetadataStreamClient client(&player, &device, record);
    StreamReceiver receiver;
    receiver.RegisterOn(&client);
    ASSERT_EQ(player.Sessions().size(), 1u);
    // The profile 1 given to `RecordOf` is the one the client reports.
    EXPECT_EQ(client.GetStreamProfileNumber(), 1);
    // The 5x5 size passed with the record is dropped: metadata reaches receivers with width 0 and
    // its time unchanged.
    player.Picture(client.GetSessionHandle(), 77, "<metadata/>", 5, 5);
    ASSERT_EQ(receiver.Frames().size(), 1u);
    EXPECT_EQ(receiver.Frames()[0].width, 0);
    EXPECT_EQ(receiver.Frames()[0].time, 77);
    // The option is passed to the player only while a session is open, so the second call, made
    // after the last receiver left, adds no call.
    client.SetPlayerOption(0);
    EXPECT_EQ(player.CallsOf("SetPlayerOption").size(), 1u);
    client.UnregisterReceiver(&receiver, true);
    client.SetPlayerOption(0);
    EXPECT_EQ(player.CallsOf("SetPlayerOption").size(), 1u) << "no option without a session";
}
