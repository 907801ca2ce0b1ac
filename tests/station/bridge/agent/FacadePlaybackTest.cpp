// The facade's playback through the client-communication map, over the
// scripted agent library's playback controllers: a start asks for the
// recording logs of every day of the request and registers the client as a
// log observer; pictures before the key picture after the seek are not
// delivered, nor audio older than it; closing the clients unregisters,
// detaches and stops them.
#include <gtest/gtest.h>

#include "station/bridge/AgentPlaybackStreamAdapter.h"
#include "station/bridge/XaAgentFacade.h"
#include "tests/station/bridge/agent/FakeAgentSupport.h"

using namespace xatest;

namespace {

// 2023-11-14 22:13:20 UTC, in ticks since 1601.
constexpr int64_t kStart = 133443686000000000;
constexpr int64_t kMs = 10000;
constexpr int64_t kDay = 24LL * 3600 * 1000 * kMs;

} // namespace

TEST(FacadePlayback, StartsWithTheDaysLogsFromTheKeyPictureAndClosesItsClients)
{
    IFakeXaAgentControl* control = BindFakeAgent();
    ASSERT_NE(control, nullptr);
    control->AddCamera(7, 3, "door", "model", {});
    // Before the key picture: a picture and audio; then the key picture with
    // its audio and a picture 40 ms later.
    control->AddRecordedMedia(kStart, false, false, 500);
    control->AddRecordedMedia(kStart + 10 * kMs, true, false, 320);
    control->AddRecordedMedia(kStart + 20 * kMs, false, true, 600);
    control->AddRecordedMedia(kStart + 20 * kMs, true, false, 320);
    control->AddRecordedMedia(kStart + 60 * kMs, false, false, 400);
    {
        CXaAgentFacde facade;
        std::vector<PlaybackClipEntry> clips;
        XaspStreamFormat format;
        int has = 0;
        EXPECT_FALSE(facade.HasPlaybackSlot(0, has));
        // The request spans three calendar days.
        EXPECT_EQ(facade.SendPlaybackCommand({0, 7, 3, 0}, CFileDateTime(kStart), CFileDateTime(kStart + 2 * kDay),
                                             clips, format),
                  1);
        EXPECT_EQ(control->RecordingLogRequestCount(), 3);
        EXPECT_EQ(control->LogObserverCount(), 1);
        EXPECT_EQ(control->PlaybackControllerCount(), 1);
        ASSERT_EQ(clips.size(), 1u);
        EXPECT_TRUE(facade.HasPlaybackSlot(0, has));
        EXPECT_EQ(has, 1);
        EXPECT_FALSE(facade.HasPlaybackSlot(1, has));
        control->WaitForPlayback();

        ClientLease client = facade.GetClient({0, 7, 3, 0});
        ASSERT_TRUE(client);
        std::vector<uint8_t> buffer;
        PlaybackPacketInfo info;
        std::vector<uint32_t> times;
        std::string name;
        uint32_t id = 0;
        ASSERT_EQ(client->GetFrame(buffer, info, times, name, id, format), 0);
        EXPECT_EQ(info.audioCount, 1);
        EXPECT_EQ(info.totalLength, 12u + 320 + 12 + 600);
        EXPECT_EQ(info.time, 20u);
        EXPECT_EQ(name, "door");
        EXPECT_EQ(id, 3u);
        // The key picture after the audio sub-frame: type 1, gap 0.
        EXPECT_EQ(buffer[12 + 320 + 2], 1);
        EXPECT_EQ(buffer[12 + 320 + 4], 0);
        ASSERT_EQ(client->GetFrame(buffer, info, times, name, id, format), 0);
        EXPECT_EQ(info.audioCount, 0);
        EXPECT_EQ(buffer[2], 2);
        EXPECT_EQ(buffer[4], 40);
        EXPECT_EQ(times, (std::vector<uint32_t>{20, 60}));
        facade.ReleaseClient(client);

        facade.CloseAllClients();
        EXPECT_EQ(control->LogObserverCount(), 0);
        EXPECT_GE(control->PlaybackStopCount(), 1);
        EXPECT_EQ(facade.KeyCount(), 0u);
    }
    control->Reset();
}

TEST(FacadePlayback, ListsTheRecordingServersCamerasByTheLowHalfOfTheirIds)
{
    IFakeXaAgentControl* control = BindFakeAgent();
    ASSERT_NE(control, nullptr);
    control->AddRecordingServer(7);
    control->AddCamera(7, 3, "door", "model", {});
    control->AddCamera(7, 0x100000005ULL, "far", "model", {});
    control->AddCamera(8, 9, "unlisted server", "model", {});
    control->AddMetadataDevice(7, 4, false);
    {
        CXaAgentFacde facade;
        std::vector<std::string> names;
        std::vector<uint32_t> ids;
        ASSERT_TRUE(facade.ListCameras(names, ids));
        EXPECT_EQ(names, (std::vector<std::string>{"door", "far"}));
        EXPECT_EQ(ids, (std::vector<uint32_t>{3, 5}));
    }
    control->Reset();
}
