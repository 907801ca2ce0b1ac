// QVT_Matrix showing a camera of a server reached through the agent library:
// the real libXaAgent.so beside the program, its management and recording
// fakes and the engine stand-in on loopback (the engine scripted through its
// script file, as a separate process needs). A SHOW of a "Vorun/Brannic"
// camera logs the server slot's agent client in, the pane shows the served
// still picture as ffmpeg decodes it, the "_Minimum" stream opens the
// camera's third profile, a media connection the server closes brings the
// picture back through the reconnect scan, and the point-of-sale text of a
// metadata node associated with the camera is drawn over its pane.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/StationRig.h"
#include "tests/e2e/WallPictures.h"
#include "tests/station/bridge/agent/AgentInstallation.h"
#include "tests/support/LoopbackPeer.h"

namespace {

using xatest::AgentInstallation;

constexpr int kTwoByTwo = 1;
constexpr int kShortScanMs = 200;
constexpr int kShortLoginRetryMs = 500;
// Pictures of one pass over the still stream; the server closes every media
// connection after this many.
constexpr int kFramesPerSession = 75;

std::string Key(const AgentInstallation& installation)
{
    return installation.ManagementHost() + ":" + std::to_string(installation.ManagementPort());
}

// SHOW of an agent camera of the management server at host:port: the URL's
// text after "_" names the profile, the device identity carries the
// recording server and the device.
xatest::XamxHeaders AgentShowHeaders(const std::string& session, const std::string& host, int port,
                                     unsigned long long device, const std::string& stream, int gridIndex)
{
    return {{"UserSessionNo", session},
            {"Url", "xasp://" + host + "/live_" + stream},
            {"Port", std::to_string(port)},
            {"ServerName", "Agent " + host},
            {"ServerType", "Vorun/Brannic"},
            {"CameraName", "door"},
            {"CameraType", "Box"},
            {"DeviceUniqueID", host + ":" + std::to_string(port) + ";" +
                                   std::to_string(AgentInstallation::kRecordingId) + ";" + std::to_string(device) +
                                   ";"},
            {"ServerUName", "admin"},
            {"ServerPass", "admin"},
            {"GridType", std::to_string(kTwoByTwo)},
            {"GridIndex", std::to_string(gridIndex)}};
}

xatest::XamxHeaders AgentShowHeaders(const std::string& session, const AgentInstallation& installation,
                                     unsigned long long device, const std::string& stream, int gridIndex)
{
    return AgentShowHeaders(session, installation.ManagementHost(), installation.ManagementPort(), device, stream,
                            gridIndex);
}

size_t SetupCount(AgentInstallation& installation)
{
    return installation.Xasp().Requests("SETUP").size();
}

// Times the text occurs in the station's log.
size_t Occurrences(const std::string& log, const std::string& text)
{
    size_t count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size()))
        ++count;
    return count;
}

// Starts the station with the engine stand-in scripted for the installation
// (its event session, and the further `sessions` entries), logs in and sets
// the 2 x 2 grid.
::testing::AssertionResult StartAgentWall(xatest::StationProcess& station, const AgentInstallation& installation,
                                          const std::string& sessions = {})
{
    const std::string script = station.File("engine.json");
    std::ofstream(script) << R"({"sessions": [{"kind": "eventsession", "host": ")" << installation.ManagementHost()
                          << R"(", "port": )" << installation.ManagementPort()
                          << R"(, "login": "0x10001000", "properties": {"0x10001": 7, "0x10002": "3.2.0.2"}})"
                          << sessions << "]}";
    if (!station.Start({}, {"XA_ENGINE_SCRIPT=" + script, "XA_RECONNECT_SCAN_MS=" + std::to_string(kShortScanMs),
                            "XA_LOGIN_RETRY_MS=" + std::to_string(kShortLoginRetryMs)}) ||
        !station.WaitForLog("matrix server listening on port", 20000))
        return ::testing::AssertionFailure() << "the station did not listen: " << station.Log();
    if (station.Login().empty())
        return ::testing::AssertionFailure() << "no login";
    if (station.Request("CHANGEGRID", {{"UserSessionNo", station.Session()}, {"GridType", "1"}}).find("200 OK") ==
        std::string::npos)
        return ::testing::AssertionFailure() << "no grid";
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(StationAgentShow, AnAgentCameraReachesItsPaneAndComesBackAfterAStreamError)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";
    xatest::StationProcess station;
    ASSERT_TRUE(station.WriteConfiguration(xatest::FreePort()));
    const std::vector<XaRect> panes = xatest::WallPanes(kTwoByTwo);
    const xatest::StillCamera camera =
        xatest::MakeStillCamera(station.File(""), panes[0].Width(), panes[0].Height(), 11, kFramesPerSession);
    ASSERT_FALSE(camera.rgb.empty());
    xatest::XaspTestMedia media;
    std::string error;
    ASSERT_TRUE(xatest::LoadXaspTestMedia(camera.file, media, &error, false, "h264")) << error;
    // Paced, so the picture stays a while; every session's media connection
    // is closed by the server after one pass.
    xatest::XaspMediaOptions options;
    options.paceFps = 0;
    options.repeat = 2;
    options.fault = xatest::XaspMediaFault::CloseConnection;
    options.faultAtFrame = kFramesPerSession;
    AgentInstallation installation(media, options);
    ASSERT_TRUE(installation.IsListening());

    ASSERT_TRUE(StartAgentWall(station, installation));
    const std::string session = station.Session();

    // The SHOW logs the slot's agent client in and opens the third profile.
    ASSERT_NE(station.Request("SHOW", AgentShowHeaders(session, installation, AgentInstallation::kCameraA,
                                                       "Minimum", 0))
                  .find("200 OK"),
              std::string::npos)
        << station.Log();
    ASSERT_TRUE(installation.Xasp().WaitForRequests("SETUP", 1, 30000)) << station.Log();
    EXPECT_EQ(installation.Xasp().Requests("SETUP")[0].url,
              "xasp://127.0.0.1/live/" + std::to_string(AgentInstallation::kCameraA) + "?profile=2");
    EXPECT_EQ(Occurrences(station.Log(), "login to " + Key(installation) + " as admin"), 1u) << station.Log();

    // The pane shows the served picture as ffmpeg decodes it.
    EXPECT_TRUE(xatest::WaitUntil([&] { return xatest::PaneShowsCamera(panes[0], camera); }, 30000,
                                  xatest::kScreenPollMs))
        << "worst difference " << xatest::PaneDifference(xatest::GrabScreen(), panes[0], camera) << "\n"
        << station.Log();

    // The server closes the media connection: the stream error sends the cell
    // to the reconnect scan, which sets the stream up again, and the picture
    // of the new session reaches the pane.
    ASSERT_TRUE(xatest::WaitUntil([&] { return SetupCount(installation) >= 2; }, 30000, xatest::kScreenPollMs))
        << station.Log();
    // The live view opened the stream again (the agent library does not
    // reconnect a live stream of its own), without a second login.
    const std::string connected =
        "CLiveView::OnConnect [0] xasp://" + installation.ManagementHost() + "/live_Minimum, End";
    EXPECT_TRUE(xatest::WaitUntil([&] { return Occurrences(station.Log(), connected) >= 2; }, 10000, 50))
        << station.Log();
    EXPECT_TRUE(xatest::WaitUntil([&] { return xatest::PaneShowsCamera(panes[0], camera); }, 30000,
                                  xatest::kScreenPollMs))
        << station.Log();

    EXPECT_EQ(Occurrences(station.Log(), "login to " + Key(installation) + " as admin"), 1u);
    station.Logout();
    EXPECT_EQ(station.Stop(), 0) << station.Log();
}

// The camera's associated metadata node sends a point-of-sale text whose
// "Mdx=" line draws a magenta line across the pane's text area: the agent
// client forwards it to the server slot's text session, and the wall draws
// it over the camera's pane.
TEST(StationAgentShow, PointOfSaleTextOfTheAssociatedMetadataNodeReachesThePane)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";
    xatest::StationProcess station;
    ASSERT_TRUE(station.WriteConfiguration(xatest::FreePort()));
    const XaRect pane = xatest::WallPanes(kTwoByTwo)[0];
    // Dark grey: no overlay colour occurs in its pictures.
    const std::string stream = station.File("grey.h264");
    ASSERT_EQ(xatest::RunCommand("ffmpeg -v error -y -f lavfi -i color=c=0x303030:s=320x240:r=25 -frames:v 50 "
                                 "-c:v libx264 -bf 0 -g 10 -f h264 '" + stream + "'"),
              0);
    xatest::XaspTestMedia media;
    std::string error;
    ASSERT_TRUE(xatest::LoadXaspTestMedia(stream, media, &error, false, "h264")) << error;
    xatest::XaspMediaOptions options;
    options.paceFps = 0;
    options.repeat = 0;
    AgentInstallation installation(media, options, true);
    ASSERT_TRUE(installation.IsListening());

    // A line from (32, 256) to (480, 256) of the text area's 512 x 512.
    const uint64_t edges = (uint64_t{32} << 27) | (uint64_t{256} << 18) | (uint64_t{480} << 9) | 256;
    const std::string text = "Total 4.30\\r\\nMdx={\\\"lds\\\": [{\\\"rc\\\": " + std::to_string(edges) +
                             ", \\\"c\\\": 16711935}]}\\r\\nThanks";
    const std::string metadata = R"(, {"kind": "metadata", "device": )" +
                                 std::to_string(AgentInstallation::kMetadataNode) +
                                 R"(, "blocks": [{"at": 0, "text": ")" + text + R"("}]})";
    ASSERT_TRUE(StartAgentWall(station, installation, metadata));
    const std::string session = station.Session();
    EXPECT_NE(station.Request("SETOPTION", {{"UserSessionNo", session}, {"DisplayPOS", "1"}, {"DisplayCam", "0"}})
                  .find("200 OK"),
              std::string::npos);
    // Sources are listed as "<server address>_<source device>".
    EXPECT_NE(station.Request("POSWHITELIST", {{"UserSessionNo", session},
                                               {"POSNum", "1"},
                                               {"POS0000", installation.ManagementHost() + "_" +
                                                               std::to_string(AgentInstallation::kMetadataNode)}})
                  .find("200 OK"),
              std::string::npos);
    ASSERT_NE(station.Request("SHOW", AgentShowHeaders(session, installation, AgentInstallation::kCameraA, "High", 0))
                  .find("200 OK"),
              std::string::npos);

    // The text area starts six caption font sizes (9) below the pane's top;
    // the line's points as the wall maps them.
    const int left = pane.left + 1;
    const int top = pane.top + 6 * 9;
    const int right = pane.right - 2;
    const int bottom = pane.bottom - 2;
    auto at = [](int v, int low, int high) { return low + (v * 128) * (high - low) / 65535; };
    const int y = at(256, top, bottom);
    const std::vector<int> xs = {at(40, left, right), at(256, left, right), at(470, left, right)};
    auto lineShown = [&] {
        const xatest::Grab grab = xatest::GrabScreen();
        if (grab.width == 0)
            return false;
        for (int x : xs)
            if ((grab.At(x, y) & 0xFFFFFF) != 0xFF00FF)
                return false;
        return true;
    };
    EXPECT_TRUE(xatest::WaitUntil(lineShown, 30000, xatest::kScreenPollMs)) << station.Log();

    station.Logout();
    EXPECT_EQ(station.Stop(), 0) << station.Log();
}

namespace {

int FramesSent(AgentInstallation& installation)
{
    int frames = 0;
    for (const xatest::XaspSessionStats& session : installation.Xasp().Sessions())
        frames += session.framesSent;
    return frames;
}

// Milliseconds `run` took.
template <typename Run>
long long Timed(Run run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

// Agent servers that misbehave hold neither the wall nor the stop: one that
// takes every connection and never answers, one that closes every connection
// at once, and a camera the working installation does not have. The working
// camera's pane goes on streaming, every SHOW and the RESET answer at once,
// and SIGTERM ends the station within 5 s, with a login of the silent server
// pending; so it does when the next start's background logins (the servers
// the first run wrote to its store) wait for that server.
TEST(StationAgentShow, SilentAndClosingAgentServersHoldNeitherTheWallNorTheStop)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";
    constexpr long long kAnswerMs = 5000;
    constexpr int kStopMs = 5000;
    xatest::StationProcess station;
    ASSERT_TRUE(station.WriteConfiguration(xatest::FreePort()));
    const std::vector<XaRect> panes = xatest::WallPanes(kTwoByTwo);
    const xatest::StillCamera camera =
        xatest::MakeStillCamera(station.File(""), panes[0].Width(), panes[0].Height(), 5, kFramesPerSession);
    ASSERT_FALSE(camera.rgb.empty());
    xatest::XaspTestMedia media;
    std::string error;
    ASSERT_TRUE(xatest::LoadXaspTestMedia(camera.file, media, &error, false, "h264")) << error;
    xatest::XaspMediaOptions options;
    options.paceFps = 0;
    options.repeat = 0;
    AgentInstallation installation(media, options);
    ASSERT_TRUE(installation.IsListening());
    xatest::LoopbackServer silent([](xatest::LoopbackConnection& connection) { connection.ReadUntilClose(600000); },
                                  "127.0.0.21");
    xatest::LoopbackServer closing([](xatest::LoopbackConnection&) {}, "127.0.0.22");
    ASSERT_TRUE(silent.IsListening());
    ASSERT_TRUE(closing.IsListening());

    ASSERT_TRUE(StartAgentWall(station, installation));
    const std::string session = station.Session();
    auto show = [&](const xatest::XamxHeaders& headers) {
        std::string reply;
        const long long took = Timed([&] { reply = station.Request("SHOW", headers); });
        EXPECT_NE(reply.find("200 OK"), std::string::npos) << reply;
        EXPECT_LT(took, kAnswerMs);
    };
    show(AgentShowHeaders(session, installation, AgentInstallation::kCameraA, "High", 0));
    ASSERT_TRUE(xatest::WaitUntil([&] { return xatest::PaneShowsCamera(panes[0], camera); }, 30000,
                                  xatest::kScreenPollMs))
        << station.Log();

    show(AgentShowHeaders(session, "127.0.0.21", silent.Port(), AgentInstallation::kCameraA, "High", 1));
    show(AgentShowHeaders(session, "127.0.0.22", closing.Port(), AgentInstallation::kCameraA, "High", 2));
    show(AgentShowHeaders(session, installation, 99, "High", 3));
    // The agent library itself is talking to the silent server (the
    // facade's reachability probe was its first connection).
    ASSERT_TRUE(xatest::WaitUntil([&] { return silent.Accepted() >= 2 && closing.Accepted() >= 2; }, 20000))
        << station.Log();
    const int framesBefore = FramesSent(installation);
    EXPECT_TRUE(xatest::WaitUntil([&] { return FramesSent(installation) >= framesBefore + 25; }, 20000));
    EXPECT_TRUE(xatest::PaneShowsCamera(panes[0], camera)) << station.Log();
    EXPECT_NE(station.Request("PING", {{"UserSessionNo", session}}).find("200 OK"), std::string::npos);

    // RESET ends the silent server's login wait; the next SHOW of it logs
    // in again and is still waiting when SIGTERM comes.
    std::string reset;
    EXPECT_LT(Timed([&] { reset = station.Request("RESET", {{"UserSessionNo", session}}); }), kAnswerMs);
    EXPECT_NE(reset.find("200 OK"), std::string::npos) << reset;
    const std::string silentLogin = "login to 127.0.0.21:" + std::to_string(silent.Port()) + " as admin";
    EXPECT_TRUE(station.WaitForLog("127.0.0.21:" + std::to_string(silent.Port()) + " no longer awaited", 10000))
        << station.Log();
    show(AgentShowHeaders(session, "127.0.0.21", silent.Port(), AgentInstallation::kCameraA, "High", 1));
    EXPECT_TRUE(xatest::WaitUntil([&] { return Occurrences(station.Log(), silentLogin) >= 2; }, 20000, 50))
        << station.Log();
    int status = -1;
    EXPECT_LT(Timed([&] { status = station.Stop(20000); }), kStopMs) << station.Log();
    EXPECT_EQ(status, 0) << station.Log();

    // The store now lists the three agent servers: the next start logs them
    // in in the background, and the silent one's login holds the start
    // until SIGTERM ends it.
    const size_t loginsSoFar = Occurrences(station.Log(), silentLogin);
    ASSERT_TRUE(station.Start({}, {"XA_ENGINE_SCRIPT=" + station.File("engine.json")}));
    ASSERT_TRUE(xatest::WaitUntil([&] { return Occurrences(station.Log(), silentLogin) > loginsSoFar; }, 20000, 50))
        << station.Log();
    status = -1;
    EXPECT_LT(Timed([&] { status = station.Stop(20000); }), kStopMs) << station.Log();
    EXPECT_EQ(status, 0) << station.Log();
}
