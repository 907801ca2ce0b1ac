// Camera control, option and query methods end to end: IMV, GETIMVINFO,
// GETALLIMVINFO, DPTZOp, IVSOp, GETRECORDMODE, SETOPTION and POSWHITELIST
// over TCP to the real matrix server, and the fisheye mounts, privacy masks
// and analytics data that servers report for their cameras.
#include <gtest/gtest.h>

#include <algorithm>

#include "station/xasp/PrivacyMask.h"
#include "tests/station/command/fakes/MatrixTestServer.h"

namespace {

using xatest::CameraId;
using xatest::Headers;
using xatest::MatrixTestServer;

const std::string kOk = "XAMX/1.0 200 OK\r\n\r\n";
const std::string kHost = "10.0.0.1";
constexpr int kGrid = 6;
constexpr int kFisheye = 7;   // "Ceiling", lens type 1
constexpr int kPlain = 8;     // not a fisheye
constexpr int kDisabled = 9;  // a fisheye its server switched off

std::string MaskText(int device, int right)
{
    return "PrivacyMask_DeviceCount: 1\r\nPrivacyMask0000_DeviceID: " + std::to_string(device)
           + "\r\nPrivacyMask0000_RectCount: 1\r\nPrivacyMask0000_RectSizeInRgn: 1\r\n"
             "PrivacyMask0000_RgnRect0000_Right: "
           + std::to_string(right) + "\r\nPrivacyMask0000_RgnRect0000_Bottom: 10\r\n";
}

struct MatrixCameraControl : ::testing::Test {
    MatrixTestServer host;

    void SetUp() override
    {
        ASSERT_NE(host.port, 0);
        ASSERT_EQ(host.Login().size(), 32u);
        XaspLoginReply reply;
        reply.cameraIds = {CameraId("any", kFisheye), CameraId("any", kDisabled)};
        reply.lensPositions = {"Ceiling", "Disabled"};
        reply.lensTypes = {1, 2};
        host.clients.ledger->SetLoginReply(reply, MaskText(kFisheye, 40));
        ViewMgr().SetLayout(kGrid);
        host.Show(kHost, kFisheye, 2);
        host.Show(kHost, kPlain, 3);
        ASSERT_TRUE(host.WaitQueueIdle());
    }

    xatest::FakeViewMgr& ViewMgr() { return host.liveView.ViewMgr(); }
    xatest::FakeViewMgr::Dewarp Dewarp(int pane) { return ViewMgr().PaneDewarp(kGrid, pane); }

    std::string Imv(int pane, Headers values)
    {
        values.insert(values.begin(), {{"GridType", std::to_string(kGrid)}, {"GridIndex", std::to_string(pane)}});
        const std::string reply = host.Request("IMV", values);
        EXPECT_TRUE(host.WaitQueueIdle());
        return reply;
    }
    std::string Query(const char* method, int pane, int gridType = kGrid)
    {
        return host.Request(method, {{"GridType", std::to_string(gridType)}, {"GridIndex", std::to_string(pane)}});
    }
    std::string Dptz(int pane, Headers values)
    {
        values.insert(values.begin(), {{"GridType", std::to_string(kGrid)}, {"GridIndex", std::to_string(pane)}});
        const std::string reply = host.Request("DPTZOp", values);
        EXPECT_TRUE(host.WaitQueueIdle());
        return reply;
    }
    size_t CallCount(const std::string& call)
    {
        const auto calls = ViewMgr().Calls();
        return static_cast<size_t>(std::count(calls.begin(), calls.end(), call));
    }
};

TEST_F(MatrixCameraControl, ImvSetsUpTheDewarperFromTheServersMountAndTheFourSubViews)
{
    // The login already gave the fisheye its ceiling mount.
    EXPECT_EQ(CallCount("SetDewarpMount 0 1"), 1u);
    EXPECT_EQ(Imv(2, {{"IMVOperation", "16"}, {"IMVViewType", "2"}, {"TourIndex", "0"},
                      {"IMV-PositionPanView0", "10"}, {"IMV-PositionTiltView1", "-20.5"},
                      {"IMV-PositionZoomView3", "3"}}),
              kOk);
    xatest::FakeViewMgr::Dewarp dewarp = Dewarp(2);
    EXPECT_TRUE(dewarp.opened);
    EXPECT_EQ(dewarp.lensType, 1);
    EXPECT_EQ(dewarp.enabled, 1);
    EXPECT_EQ(dewarp.gpuOption, 1);
    EXPECT_EQ(dewarp.mount, 1);
    EXPECT_EQ(dewarp.viewType, 2);
    // Sub-views 0..3 of the request are the dewarper's 1..4.
    EXPECT_FLOAT_EQ(dewarp.pan[0], 10.0f);
    EXPECT_FLOAT_EQ(dewarp.tilt[1], -20.5f);
    EXPECT_FLOAT_EQ(dewarp.zoom[3], 3.0f);
    EXPECT_EQ(ViewMgr().PaneRecord(kGrid, 2).paneFlagA, 1);
    EXPECT_EQ(ViewMgr().GetSelectedPane(), 2);
    // The view keeps the values for the next time it is shown.
    EXPECT_EQ(host.server.GetCurrentView().paneEntries.at(2).front().fisheye.viewType, 2u);
    EXPECT_NE(host.liveView.Events().back().find("post process 0"), std::string::npos);

    EXPECT_EQ(Query("GETIMVINFO", 2),
              "XAMX/1.0 200 OK\r\nIMVPosition: 1\r\nIMVViewType: 2\r\nIMVType: 1\r\nDPTZEnable: 0\r\n"
              "IMV-PositionPanView0: 10.000000\r\nIMV-PositionTiltView0: 0.000000\r\nIMV-PositionZoomView0: 0.000000\r\n"
              "IMV-PositionPanView1: 0.000000\r\nIMV-PositionTiltView1: -20.500000\r\nIMV-PositionZoomView1: 0.000000\r\n"
              "IMV-PositionPanView2: 0.000000\r\nIMV-PositionTiltView2: 0.000000\r\nIMV-PositionZoomView2: 0.000000\r\n"
              "IMV-PositionPanView3: 0.000000\r\nIMV-PositionTiltView3: 0.000000\r\nIMV-PositionZoomView3: 3.000000\r\n"
              "\r\n");
    EXPECT_EQ(host.Request("GETALLIMVINFO"),
              "XAMX/1.0 200 OK\r\nNumber: 1\r\nGridIndex0: 2\r\nIMVPosition0: 1\r\nIMVViewType0: 2\r\n"
              "IMV0-PositionPanView0: 10.000000\r\nIMV0-PositionTiltView0: 0.000000\r\nIMV0-PositionZoomView0: 0.000000\r\n"
              "IMV0-PositionPanView1: 0.000000\r\nIMV0-PositionTiltView1: -20.500000\r\nIMV0-PositionZoomView1: 0.000000\r\n"
              "IMV0-PositionPanView2: 0.000000\r\nIMV0-PositionTiltView2: 0.000000\r\nIMV0-PositionZoomView2: 0.000000\r\n"
              "IMV0-PositionPanView3: 0.000000\r\nIMV0-PositionTiltView3: 0.000000\r\nIMV0-PositionZoomView3: 3.000000\r\n"
              "\r\n");
}

TEST_F(MatrixCameraControl, StepsMoveOnlyADewarpedPaneAndViewTypeMinusOneEndsDewarping)
{
    // No dewarping yet: a step does nothing.
    Imv(2, {{"IMVOperation", "1"}});
    EXPECT_EQ(ViewMgr().Calls().back().rfind("ZoomDewarpView", 0), std::string::npos);

    Imv(2, {{"IMVOperation", "16"}, {"IMVViewType", "2"}});
    struct Step {
        const char* operation;
        const char* viewIndex;
        std::string call;
    };
    // In the quad view a step moves the named sub-view.
    const Step steps[] = {
        {"1", "3", "ZoomDewarpView 0 2.500000 0.000000 0.000000 3"},
        {"2", "0", "ZoomDewarpView 0 -2.500000 0.000000 0.000000 1"},
        {"3", "4", "ZoomDewarpView 0 0.000000 2.500000 0.000000 4"},
        {"4", "5", "ZoomDewarpView 0 0.000000 -2.500000 0.000000 1"},
        {"5", "1", "ZoomDewarpView 0 0.000000 0.000000 -2.500000 1"},
        {"6", "2", "ZoomDewarpView 0 0.000000 0.000000 2.500000 2"},
    };
    for (const Step& step : steps) {
        Imv(2, {{"IMVOperation", step.operation}, {"IMVViewIndex", step.viewIndex}, {"IMVSpeed", "2.5"}});
        EXPECT_EQ(ViewMgr().Calls().back(), step.call) << step.operation;
    }

    Imv(2, {{"IMVOperation", "16"}, {"IMVViewType", "4294967295"}});
    EXPECT_FALSE(Dewarp(2).opened);
    EXPECT_EQ(Dewarp(2).enabled, 0);
    EXPECT_EQ(ViewMgr().PaneRecord(kGrid, 2).paneFlagA, 0);
    const size_t calls = ViewMgr().Calls().size();
    Imv(2, {{"IMVOperation", "1"}});
    EXPECT_EQ(ViewMgr().Calls().size(), calls);
}

TEST_F(MatrixCameraControl, PanesWithoutAMountedFisheyeAnswerTheDefaults)
{
    const std::string defaults =
        "XAMX/1.0 200 OK\r\nIMVPosition: 0\r\nIMVViewType: 1\r\nIMVType: 4294967295\r\nDPTZEnable: 0\r\n"
        "IMV-PositionPanView0: 0.000000\r\nIMV-PositionTiltView0: 0.000000\r\nIMV-PositionZoomView0: 0.000000\r\n"
        "IMV-PositionPanView1: 0.000000\r\nIMV-PositionTiltView1: 0.000000\r\nIMV-PositionZoomView1: 0.000000\r\n"
        "IMV-PositionPanView2: 0.000000\r\nIMV-PositionTiltView2: 0.000000\r\nIMV-PositionZoomView2: 0.000000\r\n"
        "IMV-PositionPanView3: 0.000000\r\nIMV-PositionTiltView3: 0.000000\r\nIMV-PositionZoomView3: 0.000000\r\n"
        "\r\n";
    EXPECT_EQ(Query("GETIMVINFO", 3), defaults);             // not a fisheye
    EXPECT_EQ(Query("GETIMVINFO", 5), defaults);             // empty pane
    EXPECT_EQ(Query("GETIMVINFO", 2, 1), defaults);          // another layout
    EXPECT_EQ(host.Request("GETIMVINFO"), defaults);
    EXPECT_EQ(host.Request("GETALLIMVINFO"), "XAMX/1.0 200 OK\r\nNumber: 1\r\nGridIndex0: 2\r\nIMVPosition0: 1\r\n"
                                             "IMVViewType0: 1\r\n"
                                             "IMV0-PositionPanView0: 0.000000\r\nIMV0-PositionTiltView0: 0.000000\r\n"
                                             "IMV0-PositionZoomView0: 0.000000\r\nIMV0-PositionPanView1: 0.000000\r\n"
                                             "IMV0-PositionTiltView1: 0.000000\r\nIMV0-PositionZoomView1: 0.000000\r\n"
                                             "IMV0-PositionPanView2: 0.000000\r\nIMV0-PositionTiltView2: 0.000000\r\n"
                                             "IMV0-PositionZoomView2: 0.000000\r\nIMV0-PositionPanView3: 0.000000\r\n"
                                             "IMV0-PositionTiltView3: 0.000000\r\nIMV0-PositionZoomView3: 0.000000\r\n"
                                             "\r\n");
    host.Hide(kHost, kFisheye, 2);
    ASSERT_TRUE(host.WaitQueueIdle());
    EXPECT_EQ(host.Request("GETALLIMVINFO"), "XAMX/1.0 200 OK\r\nNumber: 0\r\n\r\n");
}

TEST_F(MatrixCameraControl, MountsFollowTheServersLoginAndItsTextSession)
{
    // A camera its server reports as "Disabled" gets no dewarping at login.
    host.Show(kHost, kDisabled, 4);
    ASSERT_TRUE(host.WaitQueueIdle());
    host.server.Reset();
    host.Show(kHost, kDisabled, 4);
    host.Show(kHost, kFisheye, 2);
    ASSERT_TRUE(host.WaitQueueIdle());
    const int disabledRecord = ViewMgr().PaneRecord(kGrid, 4).channel;
    EXPECT_GE(CallCount("ReleasePostProcess " + std::to_string(disabledRecord)), 1u);
    EXPECT_EQ(Dewarp(4).enabled, 0);

    Imv(2, {{"IMVOperation", "16"}, {"IMVViewType", "1"}});
    EXPECT_EQ(Dewarp(2).mount, 1);
    // The text session says the camera hangs on a wall now: the pane keeps
    // its dewarping until the next IMV.
    host.server.UpdateFisheyeMount(0, 0, kFisheye, 0);
    EXPECT_EQ(Dewarp(2).mount, 1);
    Imv(2, {{"IMVOperation", "16"}, {"IMVViewType", "1"}});
    EXPECT_EQ(Dewarp(2).mount, 0);
    // Any other code switches the camera's fisheye state off.
    host.server.UpdateFisheyeMount(0, 0, kFisheye, 9);
    EXPECT_NE(Query("GETIMVINFO", 2).find("IMVPosition: 0\r\nIMVViewType: 1\r\nIMVType: 4294967295\r\n"),
              std::string::npos);
}

TEST_F(MatrixCameraControl, DigitalPtzSwitchesOnePaneAndThenMovesIt)
{
    Dptz(2, {{"DPTZEnable", "1"}});
    EXPECT_EQ(ViewMgr().PaneRecord(kGrid, 2).digitalZoom, 1);
    // Switching another pane on switches the first off, and moves nothing.
    const size_t calls = ViewMgr().Calls().size();
    Dptz(3, {{"DPTZEnable", "1"}, {"DPTZOperation", "1"}});
    EXPECT_EQ(ViewMgr().PaneRecord(kGrid, 2).digitalZoom, 0);
    EXPECT_EQ(ViewMgr().PaneRecord(kGrid, 3).digitalZoom, 1);
    EXPECT_EQ(ViewMgr().Calls().size(), calls);
    EXPECT_NE(Query("GETIMVINFO", 3).find("DPTZEnable: 1\r\n"), std::string::npos);

    struct Move {
        Headers values;
        std::string call;
    };
    const Move moves[] = {
        {{{"DPTZOperation", "1"}}, "PanZoomed 3 10 0"},  // default speed 1.001: 10 pixels
        {{{"DPTZOperation", "2"}, {"DPTZSpeed", "2.56"}}, "PanZoomed 3 -25 0"},
        {{{"DPTZOperation", "3"}, {"DPTZSpeed", "1"}}, "PanZoomed 3 0 -10"},
        {{{"DPTZOperation", "4"}, {"DPTZSpeed", "1e30"}}, "PanZoomed 3 0 2147483647"},
        {{{"DPTZOperation", "5"}, {"DPTZSpeed", "9"}}, "ZoomIn 1.100000 3"},
        {{{"DPTZOperation", "6"}}, "ZoomOut 1.100000 3"},
    };
    for (const Move& move : moves) {
        Headers values = move.values;
        values.emplace_back("DPTZEnable", "1");
        Dptz(3, values);
        EXPECT_EQ(ViewMgr().Calls().back(), move.call);
    }
    Dptz(3, {{"DPTZEnable", "0"}});
    EXPECT_EQ(ViewMgr().PaneRecord(kGrid, 3).digitalZoom, 0);
}

TEST_F(MatrixCameraControl, IvsOpSetsThePanesOverlaySwitchesAndItsViewEntry)
{
    EXPECT_EQ(host.Request("IVSOp", {{"GridType", "6"}, {"GridIndex", "3"}, {"DrawZone", "1"}, {"DrawLine", "0"},
                                     {"DrawCounter", "1"}, {"DisplayFlags", "5"}}),
              kOk);
    ASSERT_TRUE(host.WaitQueueIdle());
    const ViewChannelInfo record = ViewMgr().PaneRecord(kGrid, 3);
    EXPECT_EQ(record.drawZone, 1);
    EXPECT_EQ(record.drawLine, 0);
    EXPECT_EQ(record.drawCounter, 1);
    EXPECT_EQ(record.displayFlags, 5);
    const PaneCameraInfo entry = host.server.GetCurrentView().paneEntries.at(3).front();
    EXPECT_EQ(entry.drawZone, 1);
    EXPECT_EQ(entry.drawLine, 0);
    EXPECT_EQ(entry.displayFlags, 5u);
    EXPECT_EQ(ViewMgr().GetSelectedPane(), 3);
}

TEST_F(MatrixCameraControl, RecordModeAnswersForAShownPaneOnlyAndClosesOtherwise)
{
    host.liveView.SetRecordType(2);
    EXPECT_EQ(host.Request("GETRECORDMODE", {{"GridType", "6"}, {"GridIndex", "3"}, {"RecordIndex", "1"}}),
              "XAMX/1.0 200 OK\r\nRecordType: 2\r\n\r\n");
    EXPECT_EQ(host.liveView.RecordTypeQuery(), "0/" + std::to_string(kPlain) + "/1");
    EXPECT_EQ(Query("GETRECORDMODE", 3, 1), "");
    EXPECT_EQ(Query("GETRECORDMODE", 5), "");
    EXPECT_EQ(host.Request("GETRECORDMODE", {{"UserSessionNo", "wrong"}}),
              "XAMX/1.0 408 Invalide User Session\r\n\r\n");
}

TEST_F(MatrixCameraControl, PrivacyMasksAndAnalyticsDataFollowTheServers)
{
    MatrixCameraInfo fisheye;
    ASSERT_TRUE(host.server.FindCellByDevice(0, CameraId(kHost, kFisheye), fisheye));
    CPrivacyMask mask;
    ASSERT_TRUE(host.server.GetCellMaskRegion(fisheye.cellIndex, mask));
    EXPECT_EQ(mask.rects, (std::vector<PrivacyMaskRect>{{0, 0, 40, 10}}));
    MatrixCameraInfo plain;
    ASSERT_TRUE(host.server.FindCellByDevice(0, CameraId(kHost, kPlain), plain));
    EXPECT_FALSE(host.server.GetCellMaskRegion(plain.cellIndex, mask));

    // The text session sends the server's masks again: they replace the old.
    host.server.OnPrivacyMaskText(MaskText(kPlain, 20), 0);
    EXPECT_FALSE(host.server.GetCellMaskRegion(fisheye.cellIndex, mask));
    ASSERT_TRUE(host.server.GetCellMaskRegion(plain.cellIndex, mask));
    EXPECT_EQ(mask.rects, (std::vector<PrivacyMaskRect>{{0, 0, 20, 10}}));

    IVSUpdateValues values;
    values.metadataText = "<xml/>";
    host.server.OnIvsUpdate(0, kPlain, values, 0);
    host.server.OnIvsUpdate(DeviceUniqueId::kNoDevice, DeviceUniqueId::kNoDevice, values, 0);
    host.server.OnIvsUpdate(0, kPlain, values, 128);
    DeviceUniqueId serverName;
    serverName.Set("xasp://10.0.0.1:5150", 0, kPlain);
    EXPECT_EQ(host.ivs.Requests(), (std::vector<std::string>{"update 0 " + serverName.ToString() + " <xml/>"}));
    std::vector<IVSScrambleRecord> records;
    EXPECT_FALSE(host.server.GetCellIvsData(plain.cellIndex, records));
    host.ivs.SetData(0, serverName, {{1, 2}, {3, 4}});
    ASSERT_TRUE(host.server.GetCellIvsData(plain.cellIndex, records));
    EXPECT_EQ(records.size(), 2u);

    // The slot's last cell goes: its masks and analytics data go with it.
    host.server.Reset();
    EXPECT_FALSE(host.server.GetCellMaskRegion(plain.cellIndex, mask));
    const auto requests = host.ivs.Requests();
    EXPECT_NE(std::find(requests.begin(), requests.end(), "clear 0"), requests.end());
}

TEST_F(MatrixCameraControl, SetOptionStoresOptionsAndTellsTheMainWindowWhatChanged)
{
    EXPECT_EQ(host.Request("SETOPTION", {{"FixScreenRatio", "1"}, {"AutoScanInteral", "9"}, {"DisplayPOS", "1"}}),
              kOk);
    EXPECT_EQ(host.config.GetDisplayOptions().fixedScreenRatio, 1);
    EXPECT_EQ(host.config.GetDisplayOptions().displayPos, 1);
    EXPECT_EQ(host.config.GetAutoScanInterval(), 9u);
    EXPECT_EQ(host.liveView.ScreenValue(), 1);
    EXPECT_EQ(host.Request("SETOPTION", {{"FixScreenRatio", "1"}}), kOk);
    EXPECT_EQ(host.Request("SETOPTION", {{"Cam-Bold", "0"}}), kOk);
    EXPECT_EQ(host.config.GetDisplayOptions().cameraFont.bold, 0);
    EXPECT_EQ(host.PostedMessages(),
              (std::vector<MatrixTestServer::Posted>{{0x8027, 3, 1}, {0x8027, 4, 0}}));

    // No session needed; the white list is replaced, and refused beyond its
    // limit.
    EXPECT_EQ(host.Request("POSWHITELIST", {{"POSNum", "2"}, {"POS0001", "10.0.0.1_5"}}), kOk);
    EXPECT_TRUE(host.config.IsAllowedAddress("10.0.0.1_5"));
    EXPECT_TRUE(host.config.IsAllowedAddress(""));
    EXPECT_EQ(host.Request("POSWHITELIST", {{"POSNum", "10001"}}), "XAMX/1.0 406 Invalid Parameters\r\n\r\n");
    EXPECT_TRUE(host.config.IsAllowedAddress("10.0.0.1_5"));
}

TEST(MatrixCameraControlWithoutScreen, AllImvInfoIs400AndRecordModeHasNoReply)
{
    xatest::MatrixTestOptions options;
    options.withScreen = false;
    MatrixTestServer host(options);
    ASSERT_NE(host.port, 0);
    EXPECT_EQ(host.Request("GETALLIMVINFO"), "XAMX/1.0 400 Internal Server Error\r\n\r\n");
    EXPECT_EQ(host.Request("GETRECORDMODE", {{"GridType", "0"}, {"GridIndex", "0"}}), "");
    EXPECT_EQ(host.Request("GETIMVINFO").rfind("XAMX/1.0 200 OK\r\nIMVPosition: 0\r\n", 0), 0u);
}

} // namespace
