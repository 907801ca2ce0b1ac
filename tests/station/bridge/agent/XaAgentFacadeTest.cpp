// The agent facade over the real agent library: a login against the
// installation on loopback fills the camera lists and marks the server as an
// agent server; a refused port fails within the connect time-out; the
// facade's fixed answers to every server-client operation, row by row.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/FileDateTime.h"
#include "common/SocketHelper.h"
#include "station/bridge/XaAgentBinding.h"
#include "station/bridge/XaAgentFacade.h"
#include "tests/station/bridge/agent/AgentInstallation.h"
#include "tests/station/bridge/agent/FacadeTestSupport.h"
#include "tests/support/WaitUntil.h"
#include "tools/streampack/AccessUnitReader.h"
#include "xasp/DeviceUniqueId.h"
#include "xasp/ILiveClient.h"
#include "xasp/POSSourceSetting.h"
#include "xasp/PTZSettings.h"
#include "xasp/XaspIVSServer.h"
#include "xasp/XaspLoginReply.h"
#include "xasp/XaspLoginRequest.h"

using namespace xatest;

namespace {

// Before each test, SetUp calls AgentTestApp and then points the binding at XA_AGENT_LIBRARY, so
// every facade the test body constructs binds to the real agent library and not the scripted one;
// the path is set before the first facade exists.
class RealAgentFacade : public testing::Test {
protected:
    void SetUp() override
    {
        AgentTestApp();
        XaAgentBinding::SetLibraryPath(XA_AGENT_LIBRARY);
    }
};

} // namespace

TEST_F(RealAgentFacade, LoginFillsTheCameraListsAndMarksTheAgentServer)
{
    AgentInstallation installation;
    // Every later step talks to the installation's management server on loopback; without a
    // listener the login could only fail.
    ASSERT_TRUE(installation.IsListening());
    CXaAgentFacde facade;
    ASSERT_NE(facade.Dispatcher(), nullptr);
    // A new facade reports status 1; the login below moves it to 3 and Logout at the end returns
    // it to 1.
    EXPECT_EQ(facade.GetConnectionStatus(), 1);

    FacadeLogin login;
    // LogInToInstallation fills login.request and login.reply; the request's code page 65001 is
    // the UTF-8 code page.
    ASSERT_EQ(LogInToInstallation(facade, installation, login), kXaspResultOk);
    EXPECT_EQ(login.request.serverType, "Vorun/Brannic");
    EXPECT_EQ(login.request.serverCodePage, 65001u);
    EXPECT_EQ(facade.GetConnectionStatus(), 3);
    EXPECT_EQ(facade.GetServerAddress(), installation.ManagementHost());
    EXPECT_EQ(facade.GetServerPort(), installation.ManagementPort());
    EXPECT_EQ(facade.GetUserName(), "admin");

    // Each camera id's text starts with this host:port key and ends in ";server;device;", so
    // camera 13 on server 5 reads as key followed by ";5;13;".
    const std::string key = installation.ManagementHost() + ":" + std::to_string(installation.ManagementPort());
    const XaspLoginReply& reply = login.reply;
    ASSERT_EQ(reply.cameraIds.size(), 2u);
    // One entry per camera in every list, in the agent's order.
    std::map<std::string, std::pair<std::string, bool>> cameras;
    // Keying by camera id makes the comparison independent of the reply's order, and at(i) throws,
    // failing the test, when the name or PTZ list is shorter than the id list.
    for (size_t i = 0; i < reply.cameraIds.size(); ++i)
        cameras[reply.cameraIds[i].ToString()] = {reply.names.at(i), reply.ptzFlags.at(i)};
    using Camera = std::pair<std::string, bool>;
    EXPECT_EQ(cameras, (std::map<std::string, Camera>{{key + ";5;13;", {"door", true}},
                                                      {key + ";5;14;", {"hall", false}}}));
    EXPECT_EQ(reply.cameraTypes, (std::vector<int>{0, 0}));
    EXPECT_EQ(reply.talkFlags, (std::vector<bool>{false, false}));
    EXPECT_EQ(reply.lensTypes, (std::vector<int>{kLensTypeGeneric, kLensTypeGeneric}));
    EXPECT_EQ(reply.models.size(), 2u);
    EXPECT_EQ(reply.lensPositions, (std::vector<std::string>{"", ""}));
    EXPECT_EQ(reply.lensDescriptions, (std::vector<std::string>{"", ""}));

    // A logged-in facade answers a second login at once.
    FacadeLogin again;
    EXPECT_EQ(again.Run(facade, "xasp://" + installation.ManagementHost(), "admin", "admin"), kXaspResultOk);
    EXPECT_EQ(again.reply.cameraIds.size(), 2u);

    // The camera's three profiles, as the direct client reports them.
    std::string body;
    // rfind with position 0 is a starts-with test: the body must begin with the device count,
    // profile count and the first profile's name.
    ASSERT_TRUE(facade.GetCameraProfiles("", 0, AgentInstallation::kRecordingId, AgentInstallation::kCameraA, body));
    EXPECT_EQ(body.rfind("Device-Count: 1\r\nProfile-Count_0: 3\r\nServer-ID_0: 5\r\nDevice-ID_0: 13\r\n"
                         "Profile-Name_0_0: Stream 1\r\n",
                         0),
              0u)
        << body;
    EXPECT_NE(body.find("Profile-Name_0_2: Stream 3\r\n"), std::string::npos);
    // Unknown devices: no profiles, no client.
    body = "kept";
    EXPECT_FALSE(facade.GetCameraProfiles("", 0, AgentInstallation::kRecordingId, 99, body));
    EXPECT_EQ(body, "kept");
    // An unknown device (99) on the known server, or an unknown server (77) with a known camera,
    // both yield no live client.
    EXPECT_EQ(facade.OpenLiveStream("live_High", AgentInstallation::kRecordingId, 99), nullptr);
    EXPECT_EQ(facade.OpenLiveStream("live_High", 77, AgentInstallation::kCameraA), nullptr);

    // Logout with empty arguments and a null pointer still succeeds on a logged-in facade.
    EXPECT_TRUE(facade.Logout("", 0, nullptr));
    EXPECT_EQ(facade.GetConnectionStatus(), 1);
}

// Pictures the live view would receive from a facade's live stream: the
// agent's decoded pictures, each equal to ffmpeg's decoding of the stream the
// recording server serves.
struct PictureSink {
    // OnPicture appends under this lock while the test reads the count and the list under it too.
    std::mutex lock;
    std::vector<std::string> md5s;

    // The context is the sink passed to SetCallbacks; the size is an I420 picture, a full luma
    // plane plus two chroma planes of rounded-up half width and height: 176x144 gives 25344 +
    // 88*72*2 = 38016 bytes.
    static void OnPicture(int, const uint8_t* picture, int width, int height, void* context)
    {
        auto* sink = static_cast<PictureSink*>(context);
        const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height)
            + static_cast<size_t>((width + 1) / 2) * static_cast<size_t>((height + 1) / 2) * 2;
        std::lock_guard<std::mutex> guard(sink->lock);
        sink->md5s.push_back(xastream::Md5Hex(picture, size));
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> guard(lock);
        return md5s.size();
    }
};

TEST_F(RealAgentFacade, ALiveStreamDeliversTheServedPictures)
{
    AgentInstallation installation;
    ASSERT_TRUE(installation.IsListening());
    CXaAgentFacde facade;
    ASSERT_EQ(LogInToInstallation(facade, installation), kXaspResultOk);

    ILiveClient* live = facade.OpenLiveStream("live_Minimum", AgentInstallation::kRecordingId,
                                              AgentInstallation::kCameraA);
    ASSERT_NE(live, nullptr);
    PictureSink sink;
    live->SetCallbacks(&PictureSink::OnPicture, nullptr, &sink);
    live->SetSkipKeyFrameWait(0);
    ASSERT_TRUE(live->Play());
    const std::vector<std::string>& expected = installation.Media().md5s;
    // The stream may deliver more pictures than expected before Stop takes effect, so only the
    // first expected.size() are compared below, and the wait allows 30 s.
    ASSERT_TRUE(WaitUntil([&] { return sink.Count() >= expected.size(); }, 30000)) << sink.Count();
    live->Stop();
    {
        std::lock_guard<std::mutex> guard(sink.lock);
        EXPECT_EQ(std::vector<std::string>(sink.md5s.begin(), sink.md5s.begin() + static_cast<long>(expected.size())),
                  expected);
    }
    EXPECT_TRUE(live->HasMedia());
    // CloseLiveStream takes the pointer's address and clears it, so the test cannot reuse a
    // released client.
    facade.CloseLiveStream(&live);
    EXPECT_EQ(live, nullptr);
}

TEST_F(RealAgentFacade, ARefusedPortFailsWithoutStartingALogin)
{
    // A port that was just free: nothing listens there.
    int port = 0;
    {
        // The listener closes at the end of this scope, leaving a port that was just free and now
        // refuses connections.
        CSocketHelper listener;
        ASSERT_TRUE(listener.Listen(0));
        port = listener.LocalPort();
    }
    // Both a 2000 ms time-out and 0 must fail with kXaspNoConnection, keep status 1 and leave the
    // request's server type and the reply's camera list empty.
    for (const int timeout : {2000, 0}) {
        CXaAgentFacde facade;
        facade.SetCommandPort(port);
        facade.SetConnectTimeout(timeout);
        FacadeLogin login;
        EXPECT_EQ(login.Run(facade, "xasp://127.0.0.1", "admin", "secret"), kXaspNoConnection) << timeout;
        EXPECT_EQ(facade.GetConnectionStatus(), 1) << timeout;
        EXPECT_EQ(login.request.serverType, "") << timeout;
        EXPECT_TRUE(login.reply.cameraIds.empty()) << timeout;
    }
}

// Every operation of the server-client interface on a facade (logged out):
// the fixed answers, and out-arguments left as the caller passed them. Rows
// 19, 26 to 28 and 42 (outputs and PTZ through the agent) answer false until
// those operations come.
TEST_F(RealAgentFacade, EveryServerClientOperationAnswersAsTheTableSays)
{
    // The facade is never logged in, so each answer below is the facade's own fixed one.
    CXaAgentFacde facade;
    IXASPClient& client = facade;
    // Sentinel values that no operation is expected to write; the checks after the loop compare
    // against them.
    int number = -7;
    std::string text = "kept";
    uint32_t word = 77;
    bool flag = true;
    CPTZSettings settings;
    CPTZSettingsExt capabilities;
    std::vector<CPOSSourceSetting> sources;
    std::vector<XaspIVSServer> ivs;
    std::map<uint32_t, uint32_t> states;
    std::vector<uint8_t> picture;
    CFileDateTime time;
    CSocketHelper talkSocket;
    const XaspSessionRecord session{1, 0, 0};
    const DeviceUniqueId device;
    const XaspPatrolSetting patrol{};
    std::vector<uint32_t> talkCameras;

    // Calls that return pointers or strings are mapped to 1 or 0 so that every row compares one
    // int against its expected answer.
    struct Row {
        int number;
        std::function<int()> call;
        int expected;
    };
    const std::vector<Row> rows = {
        {4, [&] { return client.GetServerUrl().empty() ? 1 : 0; }, 1},
        {5, [&] { return client.OpenLiveStream("live_High", 0, 0) == nullptr ? 1 : 0; }, 1},
        {7, [&] { return client.QueryServer("u", number, text, text); }, 0},
        {8, [&] { return client.GetLoginHandshakingKey("u", "a", "b", "c", word); }, 0},
        {10, [&] { return client.Logout("u", 0, nullptr); }, 1},
        {11, [&] { return client.SendPTZCommandV1("u", "UP", 0); }, 0},
        {12, [&] { return client.SendJoystickPTZV1("u", 0, 1, 2, 3); }, 0},
        {13, [&] { return client.GetPatrolStatusV1("u", "", 0, settings, capabilities); }, 0},
        {14, [&] { return client.GetEMapVersion("u", 0, number); }, 0},
        {15, [&] { return client.GetEMapFile("u", 0, "/tmp", "f"); }, 0},
        {16, [&] { return client.SetEMapFile("u", 0, "f", 1); }, 0},
        {17, [&] { return client.QueryIODevicesV1("u", 0, number, text, text, text, text, text, text); }, 0},
        {18, [&] { return client.QueryInputStatus("u", 0, "d", word, 0); }, 0},
        {19, [&] { return client.XASPForceOutput("u", 0, "d", 1, true, 0, device); }, 0},
        {20, [&] { return client.QueryPinState("u", 0, "d", word, word, word, word, 0); }, 0},
        {21, [&] { return client.SetManualRecord("u", 0, 1, 1); }, 0},
        {22, [&] { return client.GetProfiles("u", 0, text); }, 0},
        {23, [&] { return client.GetCameraProfiles("u", 0, 5, 13, text); }, 0},
        {24, [&] { return client.GetPrivacyMaskInfo("u", 0, text); }, 0},
        {25, [&] { return client.SetPrivacyMaskInfo("u", 0, "x"); }, 0},
        {26, [&] { return client.SendPTZCommand("u", "UP", session); }, 0},
        {27, [&] { return client.SendJoystickPTZ("u", session, 1, 2, 3); }, 0},
        {28, [&] { return client.GetPatrolStatus("u", "", session, settings, capabilities); }, 0},
        {29, [&] { return client.GetUserDefinePresets("u", 0, settings); }, 0},
        {30, [&] { return client.QueryIODevices("u", 0, text, number); }, 0},
        {31, [&] { return client.QueryPOSSettings("u", 0, sources, true, word); }, 0},
        {32, [&] { return client.SetPOSSettings("u", 0, sources); }, 0},
        {33, [&] { return client.QueryMetadataState("u", 0, states); }, 0},
        {34, [&] { return client.QueryIVSSettings("u", 0, ivs); }, 0},
        {35, [&] { return client.QueryIVSSettingTextSession("u", 0); }, 0},
        {36, [&] { return client.GetSnapshot(1, 0, 0, picture, word); }, 0},
        {37, [&] { return client.SetPatrolSettings("u", 0, 1, patrol); }, 0},
        {38, [&] { return client.QueryPlaybackServerPort("u", 0, number); }, 0},
        {39, [&] { return client.QueryServerTime("u", 0, time); }, 0},
        {40, [&] { return client.QuerySupportAudio("u", 1, 0, number); }, 0},
        {41, [&] { return client.Talk("u", 0, 1, true, talkSocket, number, number, number, number, number); }, 4},
        {42, [&] { return client.GetPTZInfo("u", "", session, settings, capabilities); }, 0},
        {43, [&] { return client.ConvertServerText(950, text); }, 0},
        {44, [&] { return client.IsVersion2Server(); }, 1},
        {45, [&] { return client.QuerySupportFunctions("u", 0, text); }, 1},
        {46, [&] { return client.ParseTalkCameraList("Talk-Camera: 1", talkCameras); }, 0},
        {47, [&] { return client.ParseFunctionFlag("F: 1", "F", flag); }, 0},
        {48, [&] { return client.QueryUpgradeInfo("u", 0, text, text, text, text); }, 1},
        {49, [&] { return client.QueryWebPort("u", 0, number); }, 1},
        {50, [&] { return client.ReservedQuery50(1, 2, 3, 4); }, 0},
        {51, [&] { return client.GetFisheyeParam("u", 0, 1, text, text, text, text); }, 0},
        {52, [&] { return client.SetFisheyeParam("u", 0, 1, "a", "b", "c", 1, 2, 3, 4); }, 0},
        {53, [&] { return client.IsFisheyeCamera("u", 0, 1, number); }, 0},
        {54, [&] { return client.GetLangPackVersion("u", 0, text); }, 0},
        {55, [&] { return client.GetLangPackFile("u", 0, "/tmp", "f"); }, 0},
        {56, [&] { return client.CancelEvent("u", 0, 1); }, 0},
        {57, [&] { return client.CancelAllEvents("u", 0); }, 0},
    };
    // The row number in the message identifies which operation gave an unexpected answer.
    for (const Row& row : rows)
        EXPECT_EQ(row.call(), row.expected) << "row " << row.number;
    // No out-argument was written.
    EXPECT_EQ(number, -7);
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(word, 77u);
    EXPECT_TRUE(flag);
    EXPECT_TRUE(picture.empty());
    EXPECT_TRUE(talkCameras.empty());

    // Rows 1 to 3 and 58 only store settings; 6 deletes a live client and
    // clears the pointer (and leaves a null pointer alone).
    client.SetCommandPort(5150);
    client.SetConnectTimeout(0);
    client.SetClientGUID("guid");
    client.ReservedOp58(1);
    ILiveClient* none = nullptr;
    // Closing through a null pointer must leave it null without failing.
    client.CloseLiveStream(&none);
    EXPECT_EQ(none, nullptr);
    // The setters above do not change the facade's version answer.
    EXPECT_TRUE(client.IsVersion2Server());
}

// A facade that outlives the exit handlers (one held by a static object, as
// the application's) still calls into the library when it goes: the library
// closes only after it.
TEST_F(RealAgentFacade, TheLibraryClosesOnlyAfterTheLastFacade)
{
    // The threadsafe style runs the death test's body in a freshly started copy of the test
    // program, not a fork of this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Exit code 3 through std::_Exit, which runs no exit handlers, means no dispatcher or an
    // unloaded library; std::exit(0) runs the static destructors, which destroy late, so the child
    // exits with 0 only if that destruction completes.
    EXPECT_EXIT(
        {
            static std::unique_ptr<CXaAgentFacde> late;
            late = std::make_unique<CXaAgentFacde>();
            if (late->Dispatcher() == nullptr || !XaAgentBinding::IsLoaded())
                std::_Exit(3);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}
