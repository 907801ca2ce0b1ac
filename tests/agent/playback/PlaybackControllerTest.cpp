// The playback controllers over a scripted player: which client an attach
// gives, the player operations each call becomes, the time range, and the
// failover and profile switches the detectors ask for.
#include <gtest/gtest.h>

#include "agent/streams/DualStreamClient.h"
#include "agent/streams/PlaybackStreamClient.h"
#include "tests/agent/playback/PlaybackFixtures.h"
#include "tests/agent/streams/StreamReceiver.h"
#include "tests/agent/support/ProgressCapture.h"

using namespace xatest;

namespace {

// Addresses of the servers the failover tests know: server n at
// "10.0.0.n", port 9000 + n.
void ResolveTestAddress(quint64 serverId, std::string& host, int& port, void* context)
{
    // Every call is counted, even for servers left unresolved. Ids 0 and above 99 leave the host
    // and port unchanged.
    ++*static_cast<int*>(context);
    if (serverId == 0 || serverId > 99)
        return;
    host = "10.0.0." + std::to_string(serverId);
    port = 9000 + static_cast<int>(serverId);
}

// A remote controller over a scripted player. It counts player releases and address resolutions,
// and sets only the address resolver.
struct RemoteFixture {
    ScriptedPlayer player;
    int releases = 0;
    int resolutions = 0;
    std::unique_ptr<CRemotePlaybackController> controller;
    RemoteFixture() : controller(std::make_unique<CRemotePlaybackController>(ScriptedEngine(&player, &releases)))
    {
        controller->SetResolvers(&ResolveTestAddress, &resolutions, nullptr, nullptr);
    }
};

// Null when the client is not a dual-stream client.
CDualStreamClient* Dual(IPlaybackStreamClient* client)
{
    return dynamic_cast<CDualStreamClient*>(client);
}

// Reads the session record a client keeps for itself. It is used only on clients built on
// CPlaybackStreamClient.
SConnectSessionInfo OwnSession(IPlaybackStreamClient* client)
{
    SConnectSessionInfo record;
    dynamic_cast<CPlaybackStreamClient*>(client)->GetConnectSession(record);
    return record;
}

} // namespace

TEST(PlaybackController, AttachGivesOneClientPerDeviceAndProfileAndRefusesWhatIsNoDeviceAgent)
{
    RemoteFixture f;
    PlaybackCamera camera(5, 11);
    PlaybackMetadataDevice metadata(5, 21);
    // A camera on profile 0 gets a dual client that holds a current and a standby inner client.
    IPlaybackStreamClient* main = f.controller->AttachStream(&camera, 0);
    ASSERT_NE(Dual(main), nullptr);
    EXPECT_EQ(f.controller->AttachStream(&camera, 0), main) << "same device and profile: same client";
    IPlaybackStreamClient* chosen = f.controller->AttachStream(&camera, -1);
    EXPECT_NE(chosen, main) << "profiles 0 and -1: two clients";
    EXPECT_EQ(OwnSession(chosen).streamProfile, -1);
    EXPECT_EQ(Dual(chosen)->GetCurrentClient()->GetStreamProfileNumber(), 0)
        << "the inner clients start on profile 0";
    EXPECT_EQ(OwnSession(main).sessionType, kEngineSessionVideo);

    // The metadata device asks for profile 5, yet its session records profile 1, while the client
    // stays keyed by the requested 5.
    IPlaybackStreamClient* meta = f.controller->AttachStream(&metadata, 5);
    ASSERT_NE(dynamic_cast<CPlaybackMetadataStreamClient*>(meta), nullptr);
    EXPECT_EQ(OwnSession(meta).streamProfile, 1) << "the session carries profile 1";
    EXPECT_EQ(OwnSession(meta).sessionType, kEngineSessionMetadata);
    EXPECT_EQ(f.controller->AttachStream(&metadata, 5), meta) << "kept under the key ending in _5";
    // The key is server_device_profile.
    EXPECT_EQ(CPlaybackController::StreamKey(5, 21, 5), "5_21_5");
    EXPECT_EQ(f.controller->ClientCount(), 3);

    // A null device gives no client and does not change the count.
    EXPECT_EQ(f.controller->AttachStream(nullptr, 0), nullptr);
    EXPECT_EQ(f.controller->ClientCount(), 3);

    f.controller->DetachAllStreams();
    EXPECT_EQ(f.controller->ClientCount(), 0);
    f.controller.reset();
    EXPECT_EQ(f.releases, 1) << "the player is released with the controller";
}

TEST(PlaybackController, CallsBecomePlayerOperationsAndGuardedOnesAnswerDefaultsWithoutPlayer)
{
    RemoteFixture f;
    CPlaybackController& c = *f.controller;
    // Each call below is logged by the player. A step with count 0 is logged without an argument,
    // and the speed is logged in std::to_string format.
    c.PlayReverse();
    EXPECT_TRUE(c.IsReverse());
    c.Seek(42);
    EXPECT_FALSE(c.IsReverse()) << "a seek clears the reverse flag";
    c.PlayReverse();
    c.PlayForward();
    EXPECT_FALSE(c.IsReverse());
    c.Suspend();
    c.StepForward(0);
    c.StepForward(3);
    c.StepBackward(0);
    c.StepBackward(4);
    c.PlayerCommand16();
    c.PlayerCommand17();
    c.PlayerCommand20(1, 2);
    c.SetSpeed(2.0);
    EXPECT_EQ(f.player.Calls(),
              (std::vector<std::string>{"PlayReverse", "Seek 42", "PlayReverse", "Play", "Pause", "StepForward",
                                        "StepForward 3", "StepBackward", "StepBackward 4", "PlayerCommand16",
                                        "PlayerCommand17", "PlayerCommand20 1 2", "SetSpeed 2.000000"}));
    // The getters read the player's current values instead of caching them.
    f.player.speed = 4.0f;
    f.player.playTime = 1234;
    EXPECT_EQ(c.GetSpeed(), 4.0);
    EXPECT_EQ(c.GetPlayTime(), 1234);
    EXPECT_EQ(c.GetPlayerValue28(), 28);
    STimePoint point;
    c.PlayReverse();
    // The time point combines play time, speed and the reverse flag set by the PlayReverse just
    // before.
    EXPECT_TRUE(c.GetTimePoint(point));
    EXPECT_EQ(point.position, 1234);
    EXPECT_EQ(point.speed, 4.0);
    EXPECT_EQ(point.backward, 1);

    // Built from empty engine functions, the controller has no player. Getters return fixed
    // defaults, the guarded calls return false, and the others return without a player call.
    CRemotePlaybackController none(SPlaybackEngineFunctions{});
    EXPECT_EQ(none.Player(), nullptr);
    EXPECT_EQ(none.GetSpeed(), 1.0);
    EXPECT_EQ(none.GetPlayTime(), 0);
    EXPECT_FALSE(none.PlayerRecordCommand(1, SExportItem{}, 0, 0, 0, 0, 0));
    EXPECT_FALSE(none.CloseEngineStream(0));
    none.Seek(5);
    none.StepForward(0);
    EXPECT_TRUE(none.IsWithinTimeRange());
}

TEST(PlaybackController, TimeRangeHoldsWhilePlayTimeIsNotLaterThanItsEnd)
{
    RemoteFixture f;
    struct Case {
        bool enabled;
        time64_t playTime;
        bool within;
    };
    // With the range 10 to 100 enabled, only a play time after 100 falls outside. Time 5 is before
    // the start and still counts as within, and a disabled range is always within.
    const Case cases[] = {{false, 999, true}, {true, 99, true}, {true, 100, true}, {true, 101, false},
                          {true, 5, true}};
    for (const Case& c : cases) {
        f.controller->SetTimeRange(c.enabled, 10, 100);
        f.player.playTime = c.playTime;
        EXPECT_EQ(f.controller->IsWithinTimeRange(), c.within) << c.enabled << " " << c.playTime;
    }
    bool enabled = false;
    time64_t start = 0;
    time64_t end = 0;
    // GetTimeRange fills only the outputs that are not null, so a value can be read alone.
    f.controller->GetTimeRange(&enabled, nullptr, &end);
    f.controller->GetTimeRange(nullptr, &start, nullptr);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(start, 10);
    EXPECT_EQ(end, 100);
}

TEST(PlaybackController, DetachStreamsRefreshesAndReconnectsOnlyTheFirstStreamOfEachServer)
{
    RemoteFixture f;
    PlaybackCamera first(5, 11);
    PlaybackCamera second(5, 12);
    StreamReceiver receiver;
    receiver.RegisterOn(f.controller->AttachStream(&first, 0));
    receiver.RegisterOn(f.controller->AttachStream(&second, 0));
    first.SetConnection("192.168.1.5", 8100, 5, 5);
    f.player.ClearCalls();
    // Server 77 has no streams. For server 5, only the first stream is closed and reopened, and it
    // picks up the new address.
    f.controller->DetachStreams({5, 77});
    const auto opens = f.player.CallsOf("Open");
    ASSERT_EQ(opens.size(), 1u) << "only 5_11_0 is reconnected";
    ASSERT_EQ(f.player.CallsOf("Close").size(), 1u);
    const auto sessions = f.player.Sessions();
    int moved = 0;
    for (const auto& [handle, session] : sessions)
        if (session.record.HostAddress() == "192.168.1.5" && session.record.port == 8100)
            ++moved;
    EXPECT_EQ(moved, 1);
}

TEST(PlaybackController, FailoverPrepareOpensTheStandbyAndTheSwitchMovesWithoutNewRegistration)
{
    RemoteFixture f;
    PlaybackCamera camera(5, 11);
    StreamReceiver receiver;
    IPlaybackStreamClient* client = f.controller->AttachStream(&camera, 0);
    receiver.RegisterOn(client);
    client->EnableAudio(true);
    ProgressCapture progress;

    // Failover servers 9 and 7 both about to stand in for 5: the smaller wins.
    f.controller->OnFailoverPeriods({{9, 5}, {7, 5}});
    EXPECT_NE(progress.Text().find("Prepare failover on. 5 -> 7, sourceID:11"), std::string::npos)
        << progress.Text();
    const int standby = f.player.HandleOnServer(7);
    ASSERT_NE(standby, 0);
    EXPECT_EQ(f.player.Sessions().at(standby).record.HostAddress(), "10.0.0.7");
    EXPECT_EQ(f.player.Sessions().at(standby).record.port, 9007);
    f.controller->OnFailoverPeriods({{9, 5}, {7, 5}});
    EXPECT_EQ(f.player.CallsOf("Open 7").size(), 1u) << "already prepared: no second standby";

    const size_t opensBefore = f.player.CallsOf("Open").size();
    // The switch takes the standby already opened, so no new open is made, and the client moves to
    // its session handle.
    f.controller->OnFailoverSwitch({{7, 5}});
    EXPECT_NE(progress.Text().find("Failover on. 5 -> 7, sourceID:11"), std::string::npos);
    EXPECT_EQ(f.player.CallsOf("Open").size(), opensBefore) << "the prepared standby is taken";
    EXPECT_EQ(client->GetSessionHandle(), standby);
    EXPECT_TRUE(client->IsAudioEnabled()) << "audio kept";
    EXPECT_EQ(OwnSession(client).targetServerId, 7u);
    // The receiver registered before the switch still gets pictures from the standby's session.
    f.player.Picture(standby, 10, "from-failover", 32, 24);
    ASSERT_FALSE(receiver.Frames().empty());
    EXPECT_EQ(receiver.Frames().back().time, 10);

    // The failover server stops: prepare the way back, then fail back.
    f.controller->OnFailoverPeriods({{7, 5}});
    EXPECT_NE(progress.Text().find("Prepare failover off. 7 -> 5, sourceID:11"), std::string::npos);
    f.controller->OnFailoverSwitch({});
    EXPECT_NE(progress.Text().find("Failover off. 7 -> 5, sourceID:11"), std::string::npos);
    EXPECT_EQ(OwnSession(client).targetServerId, 5u);
    EXPECT_EQ(f.player.Sessions().at(client->GetSessionHandle()).record.targetServerId, 5u);
    EXPECT_TRUE(client->IsAudioEnabled());
}

TEST(PlaybackController, FailoverMapsThatDoNotConcernAStreamLeaveIt)
{
    RemoteFixture f;
    PlaybackCamera camera(5, 11);
    StreamReceiver receiver;
    IPlaybackStreamClient* client = f.controller->AttachStream(&camera, 0);
    receiver.RegisterOn(client);
    ProgressCapture progress;
    f.player.ClearCalls();
    // Server 9 stands in for 6, not for the stream's server 5. The stream is logged as unrelated,
    // and neither switch makes a player call.
    f.controller->OnFailoverPeriods({{9, 6}});
    EXPECT_NE(progress.Text().find("No relationship. ServerID5, sourceID:11"), std::string::npos);
    f.controller->OnFailoverSwitch({{9, 6}});
    f.controller->OnFailoverSwitch({});
    EXPECT_TRUE(f.player.Calls().empty()) << "target equals original and the map does not mention it";
    EXPECT_EQ(OwnSession(client).targetServerId, 5u);

    // A stream on failover server 9 that the map maps back to its original.
    f.controller->OnFailoverSwitch({{7, 5}});
    ASSERT_EQ(OwnSession(client).targetServerId, 7u);
    f.controller->OnFailoverSwitch({{7, 5}});
    EXPECT_EQ(f.player.CallsOf("Open").size(), 1u) << "serving the original already: nothing changes";
    // Server 7 now stands in for 6, so it no longer serves this stream's original 5, and the
    // stream fails back to 5.
    f.controller->OnFailoverSwitch({{7, 6}});
    EXPECT_NE(progress.Text().find("Failover off (Failover different recording server). 7 -> 5"),
              std::string::npos);
    EXPECT_EQ(OwnSession(client).targetServerId, 5u);
}

TEST(PlaybackController, ProfileSwitchPreparesAndSwitchesAndAnEntryEqualToTheCurrentSessionChangesNothing)
{
    RemoteFixture f;
    PlaybackCamera camera(5, 11);
    StreamReceiver receiver;
    // Profile -1 takes part in profile switching, and profile 0 stays fixed.
    IPlaybackStreamClient* chosen = f.controller->AttachStream(&camera, -1);
    IPlaybackStreamClient* fixed = f.controller->AttachStream(&camera, 0);
    receiver.RegisterOn(chosen);
    receiver.RegisterOn(fixed);
    f.player.ClearCalls();

    SFailoverPeriod second{5, 11, 1, 0, 0};
    // The period asks for profile 1, as the standby's session shows. Adding it prepares a standby
    // on the profile -1 client only.
    f.controller->OnStreamPeriodsAdded({{SwitchStreamKey(5, 11), second}});
    ASSERT_EQ(f.player.CallsOf("Open").size(), 1u);
    EXPECT_TRUE(Dual(chosen)->IsStandbyReadyForProfile(1));
    EXPECT_EQ(f.player.Sessions().at(Dual(chosen)->GetStandbyClient()->GetSessionHandle()).record.streamProfile, 1);
    f.controller->OnStreamPeriodsAdded({{SwitchStreamKey(5, 11), second}});
    EXPECT_EQ(f.player.CallsOf("Open").size(), 1u) << "ready already";
    const int standby = Dual(chosen)->GetStandbyClient()->GetSessionHandle();
    // Removing the period switches that client to its prepared standby without another open.
    f.controller->OnStreamPeriodsRemoved({{SwitchStreamKey(5, 11), second}});
    EXPECT_EQ(chosen->GetSessionHandle(), standby);
    EXPECT_EQ(Dual(chosen)->GetCurrentClient()->GetStreamProfileNumber(), 1);
    EXPECT_EQ(f.player.CallsOf("Open").size(), 1u);
    EXPECT_EQ(Dual(fixed)->GetCurrentClient()->GetStreamProfileNumber(), 0) << "profile 0 is not switched";
    f.player.ClearCalls();
    // The current session already matches the entry, so a second removal reaches no player call.
    f.controller->OnStreamPeriodsRemoved({{SwitchStreamKey(5, 11), second}});
    EXPECT_TRUE(f.player.Calls().empty()) << "an entry equal to the current session changes nothing";
    EXPECT_EQ(chosen->GetSessionHandle(), standby);

    // Unknown devices are skipped.
    f.controller->OnStreamPeriodsAdded({{SwitchStreamKey(5, 99), second}});
    EXPECT_TRUE(f.player.Calls().empty());
}

TEST(PlaybackController, ThumbnailsMoveToTheServingServerAndReportAMissingStream)
{
    RemoteFixture f;
    PlaybackCamera camera(5, 11);
    // A thumbnail client is made for the camera; a null device below gives none.
    IPlaybackStreamClient* thumbnail = f.controller->CreateThumbnailClient(&camera);
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_EQ(f.controller->CreateThumbnailClient(nullptr), nullptr);
    thumbnail = f.controller->CreateThumbnailClient(&camera);
    StreamReceiver receiver;
    receiver.RegisterOn(thumbnail);
    ASSERT_NE(thumbnail->GetSessionHandle(), 0);

    // Time 1000 is served by failover server 9.
    static constexpr auto segments = [](std::vector<SFailoverSegment>& pieces, quint64 server, quint64 device,
                                        quint64 start, quint64 end, void*) {
        pieces.push_back(SFailoverSegment{server, start >= 1000 ? 9u : server, device, start, end});
    };
    f.controller->SetResolvers(&ResolveTestAddress, &f.resolutions, segments, nullptr);
    f.controller->RequestThumbnail(500);
    EXPECT_EQ(f.player.CallsOf("OpenThumbnail").size(), 1u) << "served by its own server: no move";
    // Moving to server 9 opens a new thumbnail session and drops the old one, leaving one session
    // with address 10.0.0.9.
    f.controller->RequestThumbnail(1000);
    EXPECT_EQ(f.player.CallsOf("OpenThumbnail").size(), 2u);
    const auto sessions = f.player.Sessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions.begin()->second.record.targetServerId, 9u);
    EXPECT_EQ(sessions.begin()->second.record.HostAddress(), "10.0.0.9");
    EXPECT_EQ(f.player.CallsOf("RequestThumbnail"),
              (std::vector<std::string>{"RequestThumbnail 500", "RequestThumbnail 1000"}));

    // With opens refused and the resolvers cleared, the reconnect fails. The next request then
    // reports an error event with value 1 instead of reaching the player.
    f.player.acceptOpens = false;
    f.controller->SetResolvers(nullptr, nullptr, nullptr, nullptr);
    thumbnail->Reconnect();
    f.controller->RequestThumbnail(2000);
    ASSERT_FALSE(receiver.Events().empty());
    EXPECT_EQ(receiver.Events().back().kind, StreamEvent::Error);
    EXPECT_EQ(receiver.Events().back().value, 1);
    f.controller->ReleaseThumbnailClient();
    // Once the thumbnail client is released, requests no longer reach the player, so the count
    // stays at the two earlier requests.
    f.controller->RequestThumbnail(3000);
    EXPECT_EQ(f.player.CallsOf("RequestThumbnail").size(), 2u);
}

TEST(LocalPlaybackController, RecordingDaysAppendAndLocalCallsReachThePlayer)
{
    ScriptedPlayer player;
    // Each day flag is appended to the caller's string as 1 when non-zero and 0 otherwise, so "x"
    // becomes "x1001".
    player.dayFlags = {1, 0, 0, 2};
    CLocalPlaybackController controller(ScriptedEngine(&player));
    std::string days = "x";
    EXPECT_TRUE(controller.GetRecordingDays(QDate(2024, 2, 1), 60, &days));
    EXPECT_EQ(days, "x1001");
    // 2024-02-01 00:00 UTC moved back by one hour, to 2024-03-01.
    const time64_t start = (1706745600LL - 3600) * 10000000LL + 116444736000000000LL;
    const time64_t end = (1709251200LL - 3600) * 10000000LL + 116444736000000000LL;
    EXPECT_EQ(player.CallsOf("GetRecordingDays"),
              (std::vector<std::string>{"GetRecordingDays " + std::to_string(start) + " " + std::to_string(end) +
                                        " 60"}));
    // The player logs only the numeric arguments of these two opens, not the paths.
    controller.OpenLocalFileA("/tmp/a.mp4", 3, 4);
    controller.OpenLocalFileB("/tmp", 1);
    EXPECT_TRUE(controller.SetLocalSource(SLocalSourceInfo{}, 2024, 2, 3, nullptr));
    // The local value is returned from the scripted player.
    EXPECT_EQ(controller.GetLocalValue(), 7);
    EXPECT_EQ(player.CallsOf("OpenLocal"), (std::vector<std::string>{"OpenLocalFile 3 4", "OpenLocalFolder 1"}));
}
