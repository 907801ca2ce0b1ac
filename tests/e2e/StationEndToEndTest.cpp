// QVT_Matrix end to end, as an operator runs it: a management client logs in
// over XAMX/1.0 and shows cameras of fake XASP recording servers on this
// machine; what the wall shows is grabbed from the X server and compared with
// ffmpeg's own decoding of the same streams, and the state texts with the
// station's own painter's rendering of them. Every test runs under an X
// server of its own.
#include <gtest/gtest.h>

#include <QImage>

// Qt D-Bus before the X11 headers of the rig, which define Status.
#include "tests/peers/logind/FakeLogind.h"

#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "renderer/ImagePainter.h"
#include "station/app/ScreenOverlay.h"
#include "tests/e2e/StationRig.h"
#include "tests/e2e/WallPictures.h"
#include "tests/station/core/QtTestApp.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/YuvOracle.h"

namespace {

namespace fs = std::filesystem;
using xatest::Grab;
using xatest::RecordingServer;
using xatest::StationProcess;
using Camera = xatest::StillCamera;
using xatest::PaneDifference;
using xatest::PaneShowsCamera;

Camera MakeCamera(const std::string& folder, int width, int height, int seed, int frames = 50)
{
    return xatest::MakeStillCamera(folder, width, height, seed, frames);
}

constexpr int kTwoByTwo = 1; // layout type 1: four panes
constexpr int kShortScanMs = 200;
// A server that went away ended its text session, so the station logs in
// again before the stream comes back; the test does not wait out 30 s.
constexpr int kShortLoginRetryMs = 500;
// The matrix server deletes a retired server client this long after it left
// its slot.
constexpr int kRetireDelayMs = 10000;

bool PaneIsBlack(const XaRect& pane)
{
    const Grab grab = xatest::GrabScreen();
    for (int y = pane.top + 2; y < pane.bottom - 2; y += 4)
        for (int x = pane.left + 2; x < pane.right - 2; x += 4)
            if (grab.At(x, y) != 0)
                return false;
    return true;
}

// Pixels of a colour in an area of the screen.
int CountColour(const Grab& grab, const XaRect& area, uint32_t rgb)
{
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            count += grab.At(x, y) == rgb;
    return count;
}

// The state text as the station's painter draws it in a black pane: its
// red pixels, as positions inside the pane.
std::vector<std::pair<int, int>> StateTextPixels(const XaRect& pane, const std::wstring& text)
{
    xatest::QtApp(); // fonts and images need the application
    QImage image(pane.Width(), pane.Height(), QImage::Format_RGB32);
    image.fill(Qt::black);
    CImagePainter painter;
    painter.Begin(&image, nullptr);
    const RendererDrawInfo info{0, 0, 0, 0, pane.Width(), pane.Height()};
    CScreenOverlay::DrawCenteredText(painter, info, text);
    painter.End();
    std::vector<std::pair<int, int>> pixels;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == 0xFF4040)
                pixels.emplace_back(x, y);
    return pixels;
}

// True when the pane shows exactly that state text: every red pixel of the
// rendering is red on the screen, and the screen has no other red pixel in
// the pane (so "Connecting" and "Disconnect" are told apart).
bool PaneShowsState(const XaRect& pane, const std::wstring& text)
{
    const auto expected = StateTextPixels(pane, text);
    const Grab grab = xatest::GrabScreen();
    if (grab.width == 0 || expected.empty())
        return false;
    for (const auto& [x, y] : expected)
        if (grab.At(pane.left + x, pane.top + y) != 0xFF4040)
            return false;
    return CountColour(grab, pane, 0xFF4040) == static_cast<int>(expected.size());
}

void SaveGrab(const Grab& grab, const std::string& path)
{
    xatest::QtApp(); // fonts and images need the application
    QImage shot(grab.width, grab.height, QImage::Format_RGB32);
    for (int y = 0; y < grab.height; ++y)
        for (int x = 0; x < grab.width; ++x)
            shot.setPixel(x, y, 0xFF000000u | grab.At(x, y));
    shot.save(QString::fromStdString(path));
}

// For a failed wait: the wall as it is now, kept beside the test program
// ("<name>.png"), and the station's log.
std::string KeepWall(const std::string& name, const StationProcess& station)
{
    const std::string path = fs::absolute(name + ".png").string();
    SaveGrab(xatest::GrabScreen(), path);
    return "wall kept in " + path + "\n" + station.Log();
}

class StationEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(station.WriteConfiguration(xatest::FreePort()));
    }

    void StartStation(const std::vector<std::string>& switches = {}, std::vector<std::string> environment = {})
    {
        environment.push_back("XA_RECONNECT_SCAN_MS=" + std::to_string(kShortScanMs));
        environment.push_back("XA_LOGIN_RETRY_MS=" + std::to_string(kShortLoginRetryMs));
        // The free port may be taken by another program between the test
        // picking it and the station binding it (tests run side by side):
        // then the station says so and does not listen, and it is started
        // again on a new port.
        for (int attempt = 0; attempt < 3; ++attempt) {
            ASSERT_TRUE(station.Start(switches, environment));
            if (station.WaitForLog("matrix server listening on port", 20000))
                return;
            station.Stop();
            ASSERT_TRUE(station.WriteConfiguration(xatest::FreePort()));
        }
        FAIL() << "the station did not listen: " << station.Log();
    }

    // Logs in, sets the 2 x 2 layout and shows camera 1 of the server in the
    // first pane until its picture is there.
    void ShowInFirstPane(const RecordingServer& server, const Camera& camera, const XaRect& pane)
    {
        ASSERT_FALSE(station.Login().empty());
        const std::string session = station.Session();
        ASSERT_NE(station.Request("CHANGEGRID", {{"UserSessionNo", session}, {"GridType", "1"}}).find("200 OK"),
                  std::string::npos);
        ASSERT_NE(
            station.Request("SHOW", xatest::ShowHeaders(session, server, 1, kTwoByTwo, 0, "North")).find("200 OK"),
            std::string::npos);
        ASSERT_TRUE(xatest::WaitUntil([&] { return PaneShowsCamera(pane, camera); }, 20000, xatest::kScreenPollMs))
            << KeepWall("first-pane", station);
    }

    void TearDown() override
    {
        if (station.Pid() > 0) {
            station.Logout();
            EXPECT_EQ(station.Stop(), 0) << station.Log();
        }
    }

    StationProcess station;
};

// Two cameras of two servers on a 2 x 2 wall: both pictures in their panes
// with their captions; HIDE clears a pane; a server that goes away leaves
// "Disconnect" in its pane and its return brings the picture back through
// the reconnect scan; a server that never answers the stream request leaves
// "Connecting".
TEST_F(StationEndToEnd, WallShowsHidesLosesAndRegainsPictures)
{
    const std::vector<XaRect> panes = xatest::WallPanes(kTwoByTwo);
    const Camera first = MakeCamera(station.File(""), panes[0].Width(), panes[0].Height(), 3);
    // Seeds below 35 keep the smooth picture's luma under 255: no clipped
    // corner whose hard edge a one-pixel stretch difference would turn into
    // a large difference.
    const Camera second = MakeCamera(station.File(""), panes[1].Width(), panes[1].Height(), 20);
    ASSERT_FALSE(first.rgb.empty());
    ASSERT_FALSE(second.rgb.empty());
    RecordingServer serverA(first.file, "127.0.0.2");
    RecordingServer serverB(second.file, "127.0.0.3");
    RecordingServer silent(first.file, "127.0.0.4");
    ASSERT_TRUE(serverA.Start()) << serverA.Error();
    ASSERT_TRUE(serverB.Start());
    ASSERT_TRUE(silent.Start());
    xatest::XaspMethodFault neverAnswers;
    neverAnswers.stallMs = -1;
    silent.Server()->SetFault("DESCRIBE", neverAnswers);

    StartStation();
    ASSERT_FALSE(station.Login().empty());
    EXPECT_NE(station.Request("CHANGEGRID", {{"UserSessionNo", station.Session()}, {"GridType", "1"}})
                  .find("200 OK"),
              std::string::npos);
    const std::string session = station.Session();
    EXPECT_NE(station.Request("SHOW", xatest::ShowHeaders(session, serverA, 1, kTwoByTwo, 0, "North"))
                  .find("200 OK"),
              std::string::npos);
    EXPECT_NE(station.Request("SHOW", xatest::ShowHeaders(session, serverB, 2, kTwoByTwo, 1, "South"))
                  .find("200 OK"),
              std::string::npos);
    EXPECT_NE(station.Request("SHOW", xatest::ShowHeaders(session, silent, 3, kTwoByTwo, 2, "Quiet"))
                  .find("200 OK"),
              std::string::npos);

    ASSERT_TRUE(xatest::WaitUntil([&] { return PaneShowsCamera(panes[0], first); }, 20000, xatest::kScreenPollMs))
        << "worst difference " << PaneDifference(xatest::GrabScreen(), panes[0], first) << "\n"
        << KeepWall("first-picture", station);
    ASSERT_TRUE(xatest::WaitUntil([&] { return PaneShowsCamera(panes[1], second); }, 10000, xatest::kScreenPollMs))
        << "worst difference " << PaneDifference(xatest::GrabScreen(), panes[1], second) << "\n"
        << KeepWall("second-picture", station);
    ASSERT_TRUE(
        xatest::WaitUntil([&] { return PaneShowsState(panes[2], L"Connecting"); }, 10000, xatest::kScreenPollMs))
        << KeepWall("connecting", station);
    EXPECT_TRUE(PaneIsBlack(panes[3]));

    // Captions: the caption font's yellow text at each pane's top left.
    const Grab wall = xatest::GrabScreen();
    for (int pane : {0, 1}) {
        const XaRect corner{panes[pane].left, panes[pane].top, panes[pane].left + 200, panes[pane].top + 40};
        EXPECT_GT(CountColour(wall, corner, 0xFFFF80), 20) << "caption of pane " << pane;
    }
    if (const char* keep = std::getenv("XA_E2E_SCREENSHOT"))
        SaveGrab(wall, keep);

    EXPECT_NE(station.Request("HIDE", xatest::HideHeaders(session, serverB, 2, kTwoByTwo, 1, "South")).find("200 OK"),
              std::string::npos);
    EXPECT_TRUE(xatest::WaitUntil([&] { return PaneIsBlack(panes[1]); }, 10000, xatest::kScreenPollMs))
        << KeepWall("hidden", station);

    const int portA = serverA.Port();
    serverA.Stop();
    EXPECT_TRUE(
        xatest::WaitUntil([&] { return PaneShowsState(panes[0], L"Disconnect"); }, 10000, xatest::kScreenPollMs))
        << KeepWall("disconnect", station);
    ASSERT_TRUE(serverA.Start(portA));
    EXPECT_TRUE(xatest::WaitUntil([&] { return PaneShowsCamera(panes[0], first); }, 15000, xatest::kScreenPollMs))
        << KeepWall("picture-back", station);

    silent.Stop();
}

// A RESET while a camera connects (its server answers DESCRIBE 4 s late)
// cancels the connect: no stream is set up behind the reset, and a second
// RESET after the retired server clients were deleted finds nothing of them.
// A server that takes the login connection and never answers does not hold
// the wall: another server's camera reaches its pane and PING is answered.
TEST_F(StationEndToEnd, ResetDuringAConnectAndASilentServerLeaveTheWallRunning)
{
    const std::vector<XaRect> panes = xatest::WallPanes(kTwoByTwo);
    const Camera camera = MakeCamera(station.File(""), panes[1].Width(), panes[1].Height(), 7);
    ASSERT_FALSE(camera.rgb.empty());
    RecordingServer late(camera.file, "127.0.0.5");
    RecordingServer working(camera.file, "127.0.0.6");
    ASSERT_TRUE(late.Start()) << late.Error();
    ASSERT_TRUE(working.Start());
    xatest::XaspMethodFault lateReply;
    lateReply.stallMs = 4000;
    late.Server()->SetFault("DESCRIBE", lateReply);
    xatest::XaspFakeServer silent({}, {}, 0, "127.0.0.7");
    xatest::XaspMethodFault neverAnswers;
    neverAnswers.stallMs = -1;
    silent.SetFault("USERLOGIN", neverAnswers);

    StartStation();
    ASSERT_FALSE(station.Login().empty());
    const std::string session = station.Session();
    ASSERT_NE(station.Request("CHANGEGRID", {{"UserSessionNo", session}, {"GridType", "1"}}).find("200 OK"),
              std::string::npos);
    const std::vector<std::pair<std::string, std::string>> reset = {{"UserSessionNo", session}};

    EXPECT_NE(station.Request("SHOW", xatest::ShowHeaders(session, late, 1, kTwoByTwo, 0, "Late")).find("200 OK"),
              std::string::npos);
    ASSERT_TRUE(late.Server()->WaitForRequests("DESCRIBE", 1, 20000)) << station.Log();
    EXPECT_NE(station.Request("RESET", reset).find("200 OK"), std::string::npos);
    ASSERT_TRUE(late.Server()->WaitForRequests("USERLOGOUT", 1, 20000)) << station.Log();

    // The silent server's login holds only its own slot.
    EXPECT_NE(station.Request("SHOW", xatest::ShowHeaders(session, "127.0.0.7", silent.Port(), 2, kTwoByTwo, 0,
                                                          "Quiet"))
                  .find("200 OK"),
              std::string::npos);
    ASSERT_TRUE(silent.WaitForRequests("USERLOGIN", 1, 20000)) << station.Log();
    EXPECT_NE(station.Request("SHOW", xatest::ShowHeaders(session, working, 3, kTwoByTwo, 1, "Working"))
                  .find("200 OK"),
              std::string::npos);
    EXPECT_NE(station.Request("PING", {{"UserSessionNo", session}}).find("200 OK"), std::string::npos);
    ASSERT_TRUE(xatest::WaitUntil([&] { return PaneShowsCamera(panes[1], camera); }, 10000, xatest::kScreenPollMs))
        << KeepWall("beside-silent", station);

    // Past the late reply and the deletion of the retired clients (10 s):
    // the cancelled connect never set a stream up, and the next RESET finds
    // nothing of them.
    std::this_thread::sleep_for(std::chrono::milliseconds(kRetireDelayMs + 1000));
    EXPECT_TRUE(late.Server()->Requests("SETUP").empty());
    EXPECT_TRUE(late.Server()->Sessions().empty());
    EXPECT_NE(station.Request("RESET", reset).find("200 OK"), std::string::npos);
    EXPECT_TRUE(xatest::WaitUntil([&] { return PaneIsBlack(panes[1]); }, 10000, xatest::kScreenPollMs))
        << KeepWall("after-second-reset", station);
    EXPECT_TRUE(working.Server()->WaitForMediaEnd(1, 10000));
    EXPECT_NE(station.Request("PING", {{"UserSessionNo", session}}).find("200 OK"), std::string::npos);
    EXPECT_TRUE(station.Running()) << station.Log();
}

// SIGTERM, as a service manager or a logout sends it, with a client logged
// in and a camera on the wall: the station does not wait for the client's
// next PING, and closes the server's sessions as the power button does.
TEST_F(StationEndToEnd, SigtermEndsTheStationAndClosesItsSessions)
{
    const std::vector<XaRect> panes = xatest::WallPanes(kTwoByTwo);
    const Camera camera = MakeCamera(station.File(""), panes[0].Width(), panes[0].Height(), 9);
    ASSERT_FALSE(camera.rgb.empty());
    RecordingServer server(camera.file, "127.0.0.8");
    ASSERT_TRUE(server.Start()) << server.Error();
    StartStation();
    ShowInFirstPane(server, camera, panes[0]);

    // Well under the 30 s a stop waits for a PING from its own dialogs.
    EXPECT_EQ(station.Stop(10000), 0) << station.Log();
    EXPECT_EQ(server.Server()->Requests("TEARDOWN").size(), 1u);
    EXPECT_EQ(server.Server()->Requests("USERLOGOUT").size(), 1u);
    EXPECT_TRUE(server.Server()->WaitForMediaEnd(1, 5000));
}

// A resume from suspend (logind's PrepareForSleep(false) on the system bus,
// here a private bus whose logind is the test) ends the management client's
// session and resets the wall: the stream is torn down and the server logged
// out.
TEST_F(StationEndToEnd, ResumeFromSuspendEndsTheSessionAndResetsTheWall)
{
    xatest::QtApp();
    xatest::FakeLogind logind;
    ASSERT_TRUE(logind.Start());
    const std::vector<XaRect> panes = xatest::WallPanes(kTwoByTwo);
    const Camera camera = MakeCamera(station.File(""), panes[0].Width(), panes[0].Height(), 11);
    ASSERT_FALSE(camera.rgb.empty());
    RecordingServer server(camera.file, "127.0.0.9");
    ASSERT_TRUE(server.Start()) << server.Error();
    StartStation({}, {"DBUS_SYSTEM_BUS_ADDRESS=" + logind.Address()});
    ShowInFirstPane(server, camera, panes[0]);
    const std::string session = station.Session();

    ASSERT_TRUE(logind.EmitPrepareForSleep(true));
    ASSERT_TRUE(logind.EmitPrepareForSleep(false));
    ASSERT_TRUE(station.WaitForLog("resumed from suspend", 10000)) << station.Log();
    EXPECT_NE(station.Request("PING", {{"UserSessionNo", session}}).find("408"), std::string::npos);
    EXPECT_TRUE(xatest::WaitUntil([&] { return PaneIsBlack(panes[0]); }, 10000, xatest::kScreenPollMs))
        << KeepWall("after-resume", station);
    EXPECT_TRUE(server.Server()->WaitForRequests("USERLOGOUT", 1, 10000));
    EXPECT_TRUE(server.Server()->WaitForMediaEnd(1, 10000));
    // A new session is had as after any reset.
    EXPECT_FALSE(station.Login().empty());
}

// A recording server with four cameras on a 2 x 2 wall stops and returns a
// few times: each time all four streams run again, and the station keeps no
// thread of the streams it closed (in the sanitizer build the station's exit
// also shows that their memory went with them).
TEST_F(StationEndToEnd, ServerReturnsLeaveNoStreamThreadsBehind)
{
    constexpr int kCameras = 4;
    constexpr int kFramesBack = 10;
    const std::vector<XaRect> panes = xatest::WallPanes(kTwoByTwo);
    const Camera camera = MakeCamera(station.File(""), 320, 180, 7, 25);
    ASSERT_FALSE(camera.rgb.empty());
    RecordingServer server(camera.file, "127.0.0.2");
    ASSERT_TRUE(server.Start()) << server.Error();
    StartStation();
    ASSERT_FALSE(station.Login().empty());
    const std::string session = station.Session();
    station.Request("CHANGEGRID", {{"UserSessionNo", session}, {"GridType", "1"}});
    for (int pane = 0; pane < kCameras; ++pane)
        EXPECT_NE(station.Request("SHOW", xatest::ShowHeaders(session, server, 1 + pane, kTwoByTwo, pane, "North"))
                      .find("200 OK"),
                  std::string::npos);
    auto streaming = [&] { return server.StreamingSessions(kFramesBack) >= kCameras; };
    auto threads = [&] { return xatest::ProcessStatusField(station.Pid(), "Threads"); };
    ASSERT_TRUE(xatest::WaitUntil(streaming, 30000)) << station.Log();

    // As a management client keeps its session: on a slow machine (the
    // sanitizer build) the cycles together outlast the 60 s time-out.
    auto ping = [&] {
        EXPECT_NE(station.Request("PING", {{"UserSessionNo", session}}).find("200 OK"), std::string::npos);
    };

    long threadsStreaming = -1;
    for (int cycle = 0; cycle < 4; ++cycle) {
        SCOPED_TRACE(cycle);
        ping();
        const int port = server.Port();
        server.Stop();
        ASSERT_TRUE(xatest::WaitUntil(
            [&] {
                for (const XaRect& pane : panes)
                    if (!PaneShowsState(pane, L"Disconnect"))
                        return false;
                return true;
            },
            15000, xatest::kScreenPollMs))
            << KeepWall("server-away", station);
        ASSERT_TRUE(server.Start(port));
        ping();
        ASSERT_TRUE(xatest::WaitUntil(streaming, 30000)) << station.Log();
        if (threadsStreaming < 0)
            threadsStreaming = threads();
        else
            EXPECT_TRUE(xatest::WaitUntil([&] { return threads() <= threadsStreaming; }, 10000))
                << threads() << " threads, " << threadsStreaming << " after the first return";
    }
}

// The station's own closes are no loss: a RESET and a stop (SIGTERM) with a
// camera playing write no "stream lost" line to the log, while a server that
// goes away under a playing camera writes exactly one, for that server.
TEST_F(StationEndToEnd, OnlyARealLossOfAStreamIsLoggedAsLost)
{
    const std::vector<XaRect> panes = xatest::WallPanes(kTwoByTwo);
    const Camera camera = MakeCamera(station.File(""), panes[0].Width(), panes[0].Height(), 13);
    ASSERT_FALSE(camera.rgb.empty());
    RecordingServer lost(camera.file, "127.0.0.10");
    RecordingServer kept(camera.file, "127.0.0.11");
    ASSERT_TRUE(lost.Start()) << lost.Error();
    ASSERT_TRUE(kept.Start()) << kept.Error();
    StartStation();
    ShowInFirstPane(lost, camera, panes[0]);
    const std::string session = station.Session();
    auto losses = [&] {
        std::istringstream log(station.Log());
        std::vector<std::string> lines;
        for (std::string line; std::getline(log, line);)
            if (line.find("stream lost") != std::string::npos)
                lines.push_back(line);
        return lines;
    };

    // RESET tears the stream down and logs the server out.
    ASSERT_NE(station.Request("RESET", {{"UserSessionNo", session}}).find("200 OK"), std::string::npos);
    ASSERT_TRUE(lost.Server()->WaitForRequests("USERLOGOUT", 1, 10000)) << station.Log();
    ASSERT_TRUE(lost.Server()->WaitForMediaEnd(1, 10000));

    // Both cameras again; then the first server goes away.
    for (auto [server, pane] : {std::pair{&lost, 0}, std::pair{&kept, 1}})
        EXPECT_NE(station.Request("SHOW", xatest::ShowHeaders(session, *server, 1, kTwoByTwo, pane, "North"))
                      .find("200 OK"),
                  std::string::npos);
    ASSERT_TRUE(xatest::WaitUntil([&] { return PaneShowsCamera(panes[0], camera); }, 20000, xatest::kScreenPollMs))
        << KeepWall("shown-again", station);
    ASSERT_TRUE(xatest::WaitUntil([&] { return PaneShowsCamera(panes[1], camera); }, 20000, xatest::kScreenPollMs))
        << KeepWall("second-shown", station);
    const int lostPort = lost.Port();
    lost.Stop();
    ASSERT_TRUE(station.WaitForLog("stream lost", 10000)) << station.Log();

    EXPECT_EQ(station.Stop(10000), 0) << station.Log();
    EXPECT_TRUE(kept.Server()->WaitForMediaEnd(1, 5000));
    const std::vector<std::string> lines = losses();
    ASSERT_EQ(lines.size(), 1u) << station.Log();
    // Address and port: two servers may share an address.
    EXPECT_NE(lines[0].find(" 127.0.0.10:" + std::to_string(lostPort) + " "), std::string::npos) << lines[0];
}

// A recording server that stops answering under playing cameras (SIGSTOP:
// its connections stay open and nothing answers, as an overloaded or
// deadlocked recorder) holds only its own cameras: after a HIDE of its pane,
// a SHOW over its pane, and a RESET with three of its cameras on the wall,
// another server's camera plays at once, and SIGTERM ends the station within
// 5 s. Its TEARDOWNs and USERLOGOUT wait on their own.
TEST_F(StationEndToEnd, AServerThatStopsAnsweringHoldsOnlyItsOwnCameras)
{
    const std::vector<XaRect> panes = xatest::WallPanes(kTwoByTwo);
    const Camera frozenCamera = MakeCamera(station.File(""), panes[0].Width(), panes[0].Height(), 15);
    const Camera workingCamera = MakeCamera(station.File(""), panes[0].Width(), panes[0].Height(), 27);
    ASSERT_FALSE(frozenCamera.rgb.empty());
    ASSERT_FALSE(workingCamera.rgb.empty());
    RecordingServer working(workingCamera.file, "127.0.0.12");
    ASSERT_TRUE(working.Start()) << working.Error();
    // A process of its own, so that SIGSTOP freezes the whole server.
    const std::string frozenAddress = "127.0.0.13";
    xatest::ChildProcess frozen;
    ASSERT_TRUE(frozen.Start({XA_FAKE_XASP_SERVER, "--file", frozenCamera.file, "--address", frozenAddress}));
    std::string line;
    ASSERT_TRUE(frozen.ReadLine(line, 30000) && line.rfind("port ", 0) == 0) << line;
    const int frozenPort = std::atoi(line.c_str() + 5);
    ASSERT_TRUE(frozen.ReadLine(line, 30000)) << "the fake server said no more";
    // Going on lets the server end with the test.
    struct GoOn {
        pid_t pid;
        ~GoOn() { ::kill(pid, SIGCONT); }
    } goOn{frozen.Pid()};

    StartStation();
    ASSERT_FALSE(station.Login().empty());
    const std::string session = station.Session();
    ASSERT_NE(station.Request("CHANGEGRID", {{"UserSessionNo", session}, {"GridType", "1"}}).find("200 OK"),
              std::string::npos);
    auto showWorking = [&](int device, int pane) {
        EXPECT_NE(station.Request("SHOW", xatest::ShowHeaders(session, working, device, kTwoByTwo, pane, "Working"))
                      .find("200 OK"),
                  std::string::npos);
    };
    // The frozen server's cameras play in the panes; then it stops answering.
    auto playThenFreeze = [&](const std::vector<int>& framePanes) {
        ::kill(frozen.Pid(), SIGCONT);
        for (int pane : framePanes)
            EXPECT_NE(station
                          .Request("SHOW", xatest::ShowHeaders(session, frozenAddress, frozenPort, 1 + pane,
                                                               kTwoByTwo, pane, "Frozen"))
                          .find("200 OK"),
                      std::string::npos);
        for (int pane : framePanes)
            if (!xatest::WaitUntil([&] { return PaneShowsCamera(panes[pane], frozenCamera); }, 20000,
                                   xatest::kScreenPollMs))
                return ::testing::AssertionFailure() << KeepWall("frozen-shown", station);
        ::kill(frozen.Pid(), SIGSTOP);
        return ::testing::AssertionSuccess();
    };
    // Well inside the minute the frozen server's logout could take, and with
    // room for a slow (sanitizer) build to start a stream.
    constexpr int kPlaysWithinMs = 8000;
    auto workingPlays = [&](int pane, const std::string& name) {
        if (xatest::WaitUntil([&] { return PaneShowsCamera(panes[pane], workingCamera); }, kPlaysWithinMs,
                              xatest::kScreenPollMs))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << KeepWall(name, station);
    };

    // HIDE of the frozen server's pane, then a camera of another server in
    // another pane.
    ASSERT_TRUE(playThenFreeze({0}));
    EXPECT_NE(station.Request("HIDE", xatest::HideHeaders(session, frozenAddress, frozenPort, 1, kTwoByTwo, 0,
                                                          "Frozen"))
                  .find("200 OK"),
              std::string::npos);
    showWorking(1, 1);
    EXPECT_TRUE(workingPlays(1, "after-hide"));

    // A camera of another server over the frozen server's pane.
    ASSERT_TRUE(playThenFreeze({0}));
    showWorking(2, 0);
    EXPECT_TRUE(workingPlays(0, "over-frozen-pane"));

    // RESET with three of the frozen server's cameras on the wall.
    ASSERT_TRUE(playThenFreeze({1, 2, 3}));
    EXPECT_NE(station.Request("RESET", {{"UserSessionNo", session}}).find("200 OK"), std::string::npos);
    showWorking(1, 0);
    EXPECT_TRUE(workingPlays(0, "after-reset"));

    // SIGTERM with a camera of the frozen server on the wall.
    ASSERT_TRUE(playThenFreeze({1}));
    const auto stopBegan = std::chrono::steady_clock::now();
    EXPECT_EQ(station.Stop(20000), 0) << station.Log();
    EXPECT_LT(std::chrono::steady_clock::now() - stopBegan, std::chrono::seconds(5)) << station.Log();
}

} // namespace
