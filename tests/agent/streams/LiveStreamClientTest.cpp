// The live video clients over the engine stand-in against the fake XASP
// server: what a receiver with the station's slots gets and in which order
// (pictures against ffmpeg's framemd5), leaving with and without receivers,
// the live player's life, bridged profile switches, the profile the engine
// is asked for, and the errors a session reports.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <QMetaType>

#include "agent/devices/CameraAgent.h"
#include "agent/streams/LiveVideoStreamClient.h"
#include "tests/agent/streams/StreamReceiver.h"
#include "tests/agent/support/EngineMedia.h"
#include "tests/agent/support/ProgressCapture.h"
#include "tests/peers/xasp/XaspLoginService.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/WaitUntil.h"
#include "tools/streampack/AccessUnitReader.h"

using namespace xatest;

namespace {

// Every open and close writes a progress text; the tests that check them
// capture them, the rest keep the test output readable.
class QuietProgress : public ::testing::Environment {
public:
    void SetUp() override { xaagent::SetProgressSink([](std::string_view) {}); }
};
[[maybe_unused]] const auto* const g_quietProgress = ::testing::AddGlobalTestEnvironment(new QuietProgress);

std::vector<std::string> Md5sOf(const std::vector<StreamEvent>& frames)
{
    std::vector<std::string> md5s;
    for (const auto& f : frames)
        md5s.push_back(f.md5);
    return md5s;
}

// An endless stream at a steady pace, for sessions that must keep running.
XaspMediaOptions Endless()
{
    XaspMediaOptions options;
    options.paceFps = 50;
    options.repeat = 0;
    return options;
}

// A camera of server 77, device 1 on channel 3, logging in as admin/admin
// at 127.0.0.1:`port`, with the given profiles (each named "main").
class Camera : public CCameraAgent {
public:
    Camera(int port, int connectKind, std::vector<int> profiles) : CCameraAgent(nullptr)
    {
        SetConnection("127.0.0.1", port, 77, 77);
        SetCredentials("admin", "admin");
        SetDeviceId(1);
        SetParentId(77);
        SetConnectKind(connectKind);
        SetChannel(3);
        for (int number : profiles) {
            SStreamProfile profile;
            profile.profileNumber = number;
            profile.profileName = "main";
            AddStreamProfile(profile);
        }
    }
    CLiveVideoStreamClient* Client(int profileNumber)
    {
        return dynamic_cast<CLiveVideoStreamClient*>(GetLiveVideoStreamClient(profileNumber));
    }
};

std::string SetupUrl(const XaspFakeServer& server, size_t index)
{
    const auto setups = server.Requests("SETUP");
    return index < setups.size() ? setups[index].url : std::string("(none)");
}

} // namespace

TEST(LiveVideoStreamClient, AReceiverGetsCodecAndSizeThenEveryPictureOfTheStream)
{
    const XaspTestMedia& media = SharedTestMedia("h264");
    XaspFakeServer server(StreamOf(media), HeldMediaOptions(media, true));
    XaspLoginService logins(server, {});
    Camera camera(server.Port(), CDeviceAgent::kConnectKind2x, {0, 1});
    camera.SetSessionId(9);
    CLiveVideoStreamClient* client = camera.Client(0);
    ASSERT_EQ(CLiveStreamClient::GetLivePlayer(), nullptr) << "no player before the first open";
    ProgressCapture progress;

    StreamReceiver receiver;
    receiver.Watch(client);
    receiver.RegisterOn(client);
    // A repeated and a null receiver change nothing: one session, one
    // connection (each picture arrives once).
    receiver.RegisterOn(client);
    client->RegisterReceiver(nullptr, StreamReceiver::kFrameSlot, nullptr, nullptr);
    ASSERT_TRUE(receiver.WaitForFrames(media.md5s.size()));
    EXPECT_NE(CLiveStreamClient::GetLivePlayer(), nullptr);
    EXPECT_EQ(CLiveStreamClient::GetOpenCount(), 1);

    const auto events = receiver.Events();
    // The codec is known once the stream is set up, the size with the first
    // picture: both come before any FrameGot.
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0].kind, StreamEvent::Codec);
    EXPECT_EQ(events[0].codec, "H264");
    EXPECT_EQ(events[1].kind, StreamEvent::Resolution);
    EXPECT_EQ(events[1].width, media.width);
    EXPECT_EQ(events[1].height, media.height);
    EXPECT_EQ(events[1].value, 1) << "the new picture is readable from the size slot";
    for (size_t i = 2; i < events.size(); ++i) {
        EXPECT_EQ(events[i].kind, StreamEvent::Frame) << i;
        EXPECT_EQ(events[i].client, client);
        EXPECT_EQ(events[i].width, media.width);
    }
    EXPECT_EQ(Md5sOf(receiver.Frames()), media.md5s);
    EXPECT_EQ(server.Sessions().size(), 1u);
    EXPECT_EQ(SetupUrl(server, 0), "xasp://127.0.0.1/live/1");

    EXPECT_EQ(client->GetFrameWidth(), media.width);
    EXPECT_EQ(client->GetFrameHeight(), media.height);
    EXPECT_EQ(client->GetCodecName(), "H264");
    SysUtils::RefcntPointer last;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(client->GetLastFrame(last, width, height));
    EXPECT_EQ(xastream::Md5Hex(static_cast<const uint8_t*>(last.Data()),
                               static_cast<size_t>(width * height + 2 * ((width + 1) / 2) * ((height + 1) / 2))),
              media.md5s.back());
    EXPECT_GT(client->GetBitrate(), 0.0);
    EXPECT_GE(client->GetFrameRate(), 0.0);
    EXPECT_TRUE(client->SetSessionValue(4));
    // The count follows the emission that delivered the picture.
    EXPECT_TRUE(WaitUntil([&] { return client->GetFrameCount() == static_cast<int>(media.md5s.size()); }));
    client->ResetCounters();
    EXPECT_EQ(client->GetFrameCount(), 0);
    EXPECT_EQ(client->GetStreamProfileNumber(), 0);
    EXPECT_EQ(client->GetDeviceId(), 1u);
    EXPECT_EQ(client->GetOriginalServerId(), 77u);
    EXPECT_EQ(client->GetPort(), server.Port());
    std::string host;
    EXPECT_EQ(client->GetHostAddress(host), "127.0.0.1");
    EXPECT_EQ(client->GetDeviceAgent(), static_cast<IDeviceAgent*>(&camera));

    // The last receiver closes the session and the last session releases
    // the player.
    client->UnregisterReceiver(&receiver, true);
    EXPECT_FALSE(client->HasReceivers());
    EXPECT_EQ(server.Requests("TEARDOWN").size(), 1u);
    EXPECT_EQ(CLiveStreamClient::GetLivePlayer(), nullptr);
    EXPECT_EQ(CLiveStreamClient::GetOpenCount(), 0);
    EXPECT_EQ(progress.Text(), "session_id : 9 target serverID : 77 original serverID : 77 deviceID : 1 "
                               "connect_session_type : 2"
                               "target serverID : 77 original serverID : 77 deviceID : 1 connect_session_type : 2");
    EXPECT_EQ(client->GetBitrate(), 0.0);
    EXPECT_FALSE(client->SetSessionValue(4));
    // The last picture outlives the session.
    EXPECT_TRUE(client->GetLastFrame(last, width, height));

    // A later open makes the player again.
    StreamReceiver again;
    again.RegisterOn(client);
    ASSERT_TRUE(again.WaitForFrames(media.md5s.size()));
    EXPECT_EQ(Md5sOf(again.Frames()), media.md5s);
    EXPECT_NE(CLiveStreamClient::GetLivePlayer(), nullptr);
    client->UnregisterReceiver(&again, true);
    EXPECT_EQ(CLiveStreamClient::GetLivePlayer(), nullptr);
    logins.Stop();
}

TEST(LiveVideoStreamClient, NoPictureReachesAReceiverOnceItLeftWithWait)
{
    const XaspTestMedia& media = SharedTestMedia("h264");
    XaspFakeServer server(StreamOf(media), Endless());
    XaspLoginService logins(server, {});
    Camera camera(server.Port(), CDeviceAgent::kConnectKind2x, {0});
    CLiveVideoStreamClient* client = camera.Client(0);
    StreamReceiver staying;
    StreamReceiver leaving;
    staying.RegisterOn(client);
    leaving.RegisterOn(client);
    ASSERT_TRUE(leaving.WaitForFrames(3));

    client->UnregisterReceiver(&leaving, true);
    leaving.gone = true;
    // The session runs on for the other receiver: pictures keep coming, and
    // none of them reaches the one that left.
    const size_t seen = staying.Frames().size();
    ASSERT_TRUE(staying.WaitForFrames(seen + 10));
    EXPECT_EQ(leaving.late.load(), 0);
    EXPECT_TRUE(client->HasReceivers());
    EXPECT_TRUE(server.Requests("TEARDOWN").empty());

    // Leaving without wait (a pause) still closes the session when it was
    // the last receiver.
    client->UnregisterReceiver(&staying, false);
    EXPECT_EQ(server.Requests("TEARDOWN").size(), 1u);
    EXPECT_EQ(CLiveStreamClient::GetOpenCount(), 0);
    logins.Stop();
}

// A new session id reconnects the camera's clients that have receivers,
// and only those; the audio switch survives the reconnect.
TEST(LiveVideoStreamClient, ASessionIdChangeReconnectsOnlyClientsWithReceivers)
{
    const XaspTestMedia& media = SharedTestMedia("h264");
    XaspFakeServer server(StreamOf(media), Endless());
    XaspLoginService logins(server, {});
    Camera camera(server.Port(), CDeviceAgent::kConnectKind2x, {0, 1});
    CLiveVideoStreamClient* watched = camera.Client(0);
    CLiveVideoStreamClient* idle = camera.Client(1);
    StreamReceiver receiver;
    receiver.RegisterOn(watched);
    ASSERT_TRUE(receiver.WaitForFrames(2));
    watched->EnableAudio(true);
    EXPECT_TRUE(watched->IsAudioEnabled());
    ASSERT_EQ(server.Requests("SETUP").size(), 1u);

    ProgressCapture progress;
    camera.SetSessionId(5);
    EXPECT_EQ(server.Requests("TEARDOWN").size(), 1u);
    ASSERT_TRUE(server.WaitForRequests("SETUP", 2, 30000));
    EXPECT_EQ(server.Requests("SETUP").size(), 2u) << "the idle profile stays closed";
    EXPECT_FALSE(idle->HasReceivers());
    EXPECT_TRUE(watched->IsAudioEnabled()) << "audio follows the new session";
    EXPECT_EQ(CLiveStreamClient::GetOpenCount(), 1);
    EXPECT_NE(progress.Text().find("session_id : 5 "), std::string::npos);
    const size_t before = receiver.Frames().size();
    EXPECT_TRUE(receiver.WaitForFrames(before + 3)) << "pictures flow again";

    watched->EnableAudio(false);
    EXPECT_FALSE(watched->IsAudioEnabled());
    watched->UnregisterReceiver(&receiver, true);
    EXPECT_EQ(CLiveStreamClient::GetOpenCount(), 0);
    logins.Stop();
}

// A camera reconnects the clients it saw with receivers; the viewer may
// leave between that look and the reconnect. Whether it left before the
// reconnect took the session (its close found nothing to close) or while
// the reconnect closes (its close waits behind the reconnect), nothing may
// be reopened: a session nobody listens to would keep the server's login
// and its media until the camera is deleted.
TEST(LiveVideoStreamClient, AReconnectReopensNothingForAViewerThatLeft)
{
    struct Case {
        const char* name;
        bool leavesDuringClose;
    };
    const Case cases[] = {
        {"left before the reconnect", false},
        {"leaves while the reconnect closes", true},
    };
    const XaspTestMedia& media = SharedTestMedia("h264");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Outlive the server, whose threads call the observer.
        std::promise<void> teardownSeen;
        std::atomic<bool> firstTeardown{true};
        XaspFakeServer server(StreamOf(media), Endless());
        XaspLoginService logins(server, {});
        Camera camera(server.Port(), CDeviceAgent::kConnectKind2x, {0});
        CLiveVideoStreamClient* client = camera.Client(0);
        StreamReceiver viewer;
        viewer.RegisterOn(client);
        ASSERT_TRUE(viewer.WaitForFrames(2));
        ASSERT_EQ(server.Requests("SETUP").size(), 1u);

        ProgressCapture progress;
        if (c.leavesDuringClose) {
            // The viewer leaves from another thread as soon as the
            // reconnect's TEARDOWN arrives, and the fake answers it only once
            // the viewer is off the list: the reconnect then decides with
            // the viewer gone, and the viewer's close waits for the session
            // the reconnect holds.
            std::thread leaving([&, seen = teardownSeen.get_future()] {
                seen.wait_for(std::chrono::seconds(30));
                client->UnregisterReceiver(&viewer, true);
            });
            server.SetRequestObserver([&](const XaspRecordedRequest& request) {
                if (request.method != "TEARDOWN" || !firstTeardown.exchange(false))
                    return;
                teardownSeen.set_value();
                WaitUntil([&] { return !client->HasReceivers(); }, 30000);
            });
            camera.SetSessionId(5);
            leaving.join();
        } else {
            // What the camera does after it saw the receiver, once the
            // viewer has left.
            client->UnregisterReceiver(&viewer, true);
            client->Reconnect();
        }

        EXPECT_FALSE(client->HasReceivers());
        EXPECT_EQ(progress.Text().find("session_id : "), std::string::npos) << "reopened: " << progress.Text();
        EXPECT_EQ(CLiveStreamClient::GetOpenCount(), 0) << "a session is left open";
        EXPECT_EQ(server.Requests("SETUP").size(), 1u);
        EXPECT_EQ(server.Requests("TEARDOWN").size(), 1u);
        logins.Stop();
    }
}

// The station switches a view from profile 0 (640x360) to profile 1
// (320x180) by registering on profile 1 first: the receiver keeps profile
// 0's pictures until profile 1's first one, then only profile 1's, and
// profile 0's session ends.
TEST(LiveVideoStreamClient, AProfileSwitchIsBridgedUntilTheNewProfilesFirstPicture)
{
    const XaspTestMedia& large = SharedTestMedia("h264", "640x360");
    const XaspTestMedia& small = SharedTestMedia("h264", "320x180");
    XaspFakeServer server(StreamOf(large), Endless());
    server.AddStream("live/1", StreamOf(large));
    server.AddStream("live/1?profile=1", StreamOf(small));
    XaspLoginService logins(server, {});
    Camera camera(server.Port(), CDeviceAgent::kConnectKind2x, {0, 1});
    CLiveVideoStreamClient* profile0 = camera.Client(0);
    CLiveVideoStreamClient* profile1 = camera.Client(1);
    StreamReceiver receiver;
    receiver.Watch(profile0);
    receiver.Watch(profile1);
    receiver.RegisterOn(profile0);
    ASSERT_TRUE(receiver.WaitForFrames(3, profile0));

    receiver.RegisterOn(profile1);
    ASSERT_TRUE(receiver.WaitForFrames(5, profile1));
    const auto frames = receiver.Frames();
    size_t firstOf1 = 0;
    while (firstOf1 < frames.size() && frames[firstOf1].client != profile1)
        ++firstOf1;
    EXPECT_GE(firstOf1, 3u);
    const std::set<std::string> largeMd5s(large.md5s.begin(), large.md5s.end());
    const std::set<std::string> smallMd5s(small.md5s.begin(), small.md5s.end());
    for (size_t i = 0; i < frames.size(); ++i) {
        const bool before = i < firstOf1;
        EXPECT_EQ(frames[i].client, before ? profile0 : profile1) << "picture " << i;
        EXPECT_EQ(frames[i].width, before ? 640 : 320) << "picture " << i;
        EXPECT_EQ((before ? largeMd5s : smallMd5s).count(frames[i].md5), 1u) << "picture " << i;
    }
    EXPECT_EQ(profile1->GetFrameWidth(), 320);
    EXPECT_EQ(profile1->GetFrameHeight(), 180);
    EXPECT_FALSE(profile0->HasReceivers());
    EXPECT_TRUE(profile1->HasReceivers());
    EXPECT_EQ(server.Requests("TEARDOWN").size(), 1u) << "profile 0's session ended";
    EXPECT_EQ(CLiveStreamClient::GetOpenCount(), 1);
    EXPECT_EQ(SetupUrl(server, 1), "xasp://127.0.0.1/live/1?profile=1");
    EXPECT_GT(camera.GetLiveBitrate(), 0.0);

    profile1->UnregisterReceiver(&receiver, true);
    EXPECT_EQ(server.Requests("TEARDOWN").size(), 2u);
    EXPECT_EQ(CLiveStreamClient::GetOpenCount(), 0);
    logins.Stop();
}

// What the engine asks the server for, per server kind: REST servers name
// the channel and profile in the path and are reached on the camera's own
// stream port; Xaxp servers take the bare channel and their own profile
// numbers; others the device's live path.
TEST(LiveVideoStreamClient, TheServerIsAskedForTheKindsPathAndProfile)
{
    struct Case {
        int connectKind;
        int profile;
        const char* url;
    };
    const Case cases[] = {
        {CDeviceAgent::kConnectKindRest, 1, "xasp://127.0.0.1/LV/ch3/main?profile=1"},
        {CDeviceAgent::kConnectKindRest, 0, "xasp://127.0.0.1/LV/ch3/main"},
        {CDeviceAgent::kConnectKindXaxp, 0, "xasp://127.0.0.1/3"},
        {CDeviceAgent::kConnectKindXaxp, 1, "xasp://127.0.0.1/3?profile=2"},
        {CDeviceAgent::kConnectKindXaxp, 2, "xasp://127.0.0.1/3?profile=3"},
        {CDeviceAgent::kConnectKindXaxp, 3, "xasp://127.0.0.1/3"},
        {CDeviceAgent::kConnectKind2x, 2, "xasp://127.0.0.1/live/1?profile=2"},
    };
    const XaspTestMedia& media = SharedTestMedia("h264");
    XaspFakeServer server(StreamOf(media), HeldMediaOptions(media, true));
    XaspLoginService logins(server, {});
    ClosedPort closed;
    size_t index = 0;
    for (const auto& c : cases) {
        const bool rest = c.connectKind == CDeviceAgent::kConnectKindRest;
        // Nothing answers on a REST camera's server port: only its stream
        // port reaches the server.
        Camera camera(rest ? closed.Port() : server.Port(), c.connectKind, {c.profile});
        camera.SetStreamPort(server.Port());
        StreamReceiver receiver;
        receiver.RegisterOn(camera.Client(c.profile));
        ASSERT_TRUE(receiver.WaitForFrames(1)) << c.url;
        EXPECT_EQ(SetupUrl(server, index++), c.url) << "kind " << c.connectKind << " profile " << c.profile;
        camera.Client(c.profile)->UnregisterReceiver(&receiver, true);
    }
    logins.Stop();
}

TEST(LiveVideoStreamClient, SessionFailuresArriveAsErrorTypes)
{
    const XaspTestMedia& media = SharedTestMedia("h264");
    struct Case {
        const char* what;
        IStreamClient::ErrorType error;
        const char* password;
        XaspMediaFault fault;
        const char* refusedMethod;
    };
    const Case cases[] = {
        {"media closed by the server", IStreamClient::ErrorStreamLost, "admin", XaspMediaFault::CloseConnection,
         nullptr},
        {"login refused", IStreamClient::ErrorConnectFailed, "wrong", XaspMediaFault::None, nullptr},
        {"DESCRIBE answered 404", IStreamClient::ErrorSessionRefused, "admin", XaspMediaFault::None, "DESCRIBE"},
    };
    for (const auto& c : cases) {
        XaspMediaOptions options;
        options.paceFps = -1;
        options.fault = c.fault;
        options.faultAtFrame = 3;
        XaspFakeServer server(StreamOf(media), options);
        XaspLoginService logins(server, {});
        if (c.refusedMethod != nullptr) {
            XaspMethodFault fault;
            fault.status = 404;
            server.SetFault(c.refusedMethod, fault);
        }
        Camera camera(server.Port(), CDeviceAgent::kConnectKind2x, {0});
        camera.SetCredentials("admin", c.password);
        CLiveVideoStreamClient* client = camera.Client(0);
        StreamReceiver receiver;
        receiver.RegisterOn(client);
        ASSERT_TRUE(receiver.WaitFor([](const std::vector<StreamEvent>& events) {
            for (const auto& e : events)
                if (e.kind == StreamEvent::Error)
                    return true;
            return false;
        })) << c.what;
        client->UnregisterReceiver(&receiver, true);
        std::vector<int> errors;
        for (const auto& e : receiver.Events())
            if (e.kind == StreamEvent::Error) {
                errors.push_back(e.value);
                EXPECT_EQ(e.client, client);
            }
        EXPECT_EQ(errors, std::vector<int>{c.error}) << c.what;
        if (c.fault == XaspMediaFault::None) {
            EXPECT_TRUE(receiver.Frames().empty()) << c.what;
        }
        logins.Stop();
    }
}

// A client without a session: emissions driven by the test.
class SteppedClient : public CLiveVideoStreamClient {
public:
    SteppedClient() : CLiveVideoStreamClient(nullptr, SConnectSessionInfo(), CDeviceAgent::kConnectKind2x) {}
    int steps = 0;

protected:
    void SleepStep() override { ++steps; }
};

TEST(StreamClient, WaitingForCallbacksGivesUpAfterItsStepLimit)
{
    struct Case {
        int seconds;
        int steps; // limit + 1 sleeps before it gives up
    };
    const Case cases[] = {{0, 51}, {-2, 51}, {2, 21}, {1, 11}};
    for (const auto& c : cases) {
        SteppedClient client;
        EXPECT_TRUE(client.WaitCallbacksIdle(c.seconds)) << "nothing runs";
        EXPECT_EQ(client.steps, 0);

        // A receiver held inside FrameGot keeps the emission running.
        StreamReceiver receiver;
        std::promise<void> entered;
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        QObject::connect(&client, &IStreamClient::FrameGot, &receiver,
                         [&entered, released] {
                             entered.set_value();
                             released.wait();
                         },
                         Qt::DirectConnection);
        std::thread emitter([&client] {
            client.EmitFrameGot(0, SysUtils::RefcntPointer(), 0, 0, 0, IPBPlayer::frameInfo());
        });
        entered.get_future().wait();
        EXPECT_FALSE(client.WaitCallbacksIdle(c.seconds)) << c.seconds;
        EXPECT_EQ(client.steps, c.steps) << c.seconds;
        release.set_value();
        emitter.join();
        EXPECT_EQ(client.GetFrameCount(), 1);

        // A paused client emits no picture.
        client.PauseSignals();
        client.EmitFrameGot(0, SysUtils::RefcntPointer(), 0, 0, 0, IPBPlayer::frameInfo());
        EXPECT_EQ(client.GetFrameCount(), 1);
    }
}

// Loading the agent library registers the stream signals' types by the names
// the station's string connects use.
TEST(StreamClient, TheAgentLibraryRegistersTheSignalTypesWhenLoaded)
{
    void* library = ::dlopen(XA_AGENT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    for (const char* name :
         {"time64_t", "SysUtils::RefcntPointer", "IPBPlayer::frameInfo", "IStreamClient::ErrorType"})
        EXPECT_TRUE(QMetaType::fromName(name).isValid()) << name;
    ::dlclose(library);
}
