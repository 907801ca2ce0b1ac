// Camera control, option and query methods end to end: IMV, GETIMVINFO,
// GETALLIMVINFO, DPTZOp, IVSOp, GETRECORDMODE, SETOPTION and POSWHITELIST
// over TCP to the real matrix server, and the fisheye mounts, privacy masks
// and analytics data that servers report for their cameras.
#include <gtest/gtest.h>

#include <algorithm>

#include "station/bridge/TextSessionClient.h"
#include "station/video/ViewMgr.h"
#include "tests/station/command/fakes/MatrixTestServer.h"
#include "tests/station/command/fakes/RecordingDewarper.h"
#include "tests/station/command/fakes/RecordingTextSession.h"
#include "xasp/PrivacyMask.h"

namespace matrix_camera_control_test {
namespace {

using xatest::CameraId;
using xatest::Headers;
using xatest::MatrixTestServer;

// The bare success reply with no headers, used for commands that answer with a status only.
const std::string kOk = "XAMX/1.0 200 OK\r\n\r\n";
const std::string kHost = "10.0.0.1";
// The layout SetUp displays; pane commands and queries send it as GridType.
constexpr int kGrid = 6;
constexpr int kFisheye = 7;   // "Ceiling", lens type 1
constexpr int kPlain = 8;     // not a fisheye
constexpr int kDisabled = 9;  // a fisheye its server switched off

// The block describes one device with a single rectangle of Right `right` and Bottom 10. The tests
// read it back as rect {0, 0, right, 10}.
std::string MaskText(int device, int right)
{
    return "PrivacyMask_DeviceCount: 1\r\nPrivacyMask0000_DeviceID: " + std::to_string(device)
           + "\r\nPrivacyMask0000_RectCount: 1\r\nPrivacyMask0000_RectSizeInRgn: 1\r\n"
             "PrivacyMask0000_RgnRect0000_Right: "
           + std::to_string(right) + "\r\nPrivacyMask0000_RgnRect0000_Bottom: 10\r\n";
}

// Logs in with a reply naming two fisheye cameras, then shows the fisheye in pane 2 and the plain
// camera in pane 3 of layout 6.
struct MatrixCameraControl : ::testing::Test {
    xatest::RecordingDewarpers dewarpers;
    MatrixTestServer host;

    void SetUp() override
    {
        // A zero port means the test server is not listening, so nothing else can run.
        ASSERT_NE(host.port, 0);
        ASSERT_EQ(host.Login().size(), 32u);
        XaspLoginReply reply;
        // The three lists are read in parallel: kFisheye gets "Ceiling" and lens type 1, and
        // kDisabled gets "Disabled" and lens type 2.
        reply.cameraIds = {CameraId("any", kFisheye), CameraId("any", kDisabled)};
        reply.lensPositions = {"Ceiling", "Disabled"};
        reply.lensTypes = {1, 2};
        // The mask text goes out with the login, so the fisheye starts with a mask rect 40 wide.
        host.clients.ledger->SetLoginReply(reply, MaskText(kFisheye, 40));
        ViewMgr().SetLayout(kGrid);
        host.Show(kHost, kFisheye, 2);
        host.Show(kHost, kPlain, 3);
        // Show is queued; waiting until the queue is idle makes sure the panes exist before any
        // test reads them.
        ASSERT_TRUE(host.WaitQueueIdle());
    }

    CViewMgr& ViewMgr() { return host.liveView.ViewMgr(); }
    // Returns a copy, so read it again after each command rather than keeping it across commands.
    ViewChannelInfo Record(int pane)
    {
        ViewChannelInfo record;
        ViewMgr().GetPaneRecord(kGrid, pane, record);
        return record;
    }
    // The dewarper of the pane's record; null when it has none.
    std::shared_ptr<xatest::RecordingDewarper> Dewarper(int pane)
    {
        // The cast gives the recording fake's lensType, steps and Parameter(). It yields null when
        // the record has no dewarper and when the dewarper is of another type.
        return std::dynamic_pointer_cast<xatest::RecordingDewarper>(Record(pane).dewarp.dewarper);
    }

    // A pane command of the displayed grid, carried out before it returns.
    std::string PaneCommand(const char* method, int pane, Headers values)
    {
        // GridType and GridIndex go first, and the caller's headers follow them in the request.
        values.insert(values.begin(), {{"GridType", std::to_string(kGrid)}, {"GridIndex", std::to_string(pane)}});
        const std::string reply = host.Request(method, values);
        // The command takes effect through the queue, so waiting here lets callers read records as
        // soon as this returns.
        EXPECT_TRUE(host.WaitQueueIdle());
        return reply;
    }
    std::string Imv(int pane, Headers values) { return PaneCommand("IMV", pane, std::move(values)); }
    std::string Query(const char* method, int pane, int gridType = kGrid)
    {
        // Queries do not wait on the queue; they only read state and answer in the reply.
        return host.Request(method, {{"GridType", std::to_string(gridType)}, {"GridIndex", std::to_string(pane)}});
    }
    std::string Dptz(int pane, Headers values) { return PaneCommand("DPTZOp", pane, std::move(values)); }
};

TEST_F(MatrixCameraControl, ImvSetsUpTheDewarperFromTheServersMountAndTheFourSubViews)
{
    // Operation 16 sets the view, here view type 2 with pan, tilt and zoom for three of the four
    // sub-views; the rest stay 0.
    EXPECT_EQ(Imv(2, {{"IMVOperation", "16"}, {"IMVViewType", "2"}, {"TourIndex", "0"},
                      {"IMV-PositionPanView0", "10"}, {"IMV-PositionTiltView1", "-20.5"},
                      {"IMV-PositionZoomView3", "3"}}),
              kOk);
    const ViewChannelInfo record = Record(2);
    const auto dewarper = Dewarper(2);
    ASSERT_NE(dewarper, nullptr);
    EXPECT_EQ(dewarper->lensType, 1);
    EXPECT_EQ(dewarper->dewarpOption, 1);  // the configuration's GPU dewarping
    EXPECT_EQ(record.dewarp.dewarpEnabled, 1);
    const FishEyeParameter& view = dewarper->Parameter();
    EXPECT_EQ(view.cameraPosition, 1);  // "Ceiling"
    EXPECT_EQ(view.viewType, 2);
    // Sub-views 0..3 of the request are the dewarper's 1..4.
    EXPECT_FLOAT_EQ(view.pan[0], 10.0f);
    EXPECT_FLOAT_EQ(view.tilt[1], -20.5f);
    EXPECT_FLOAT_EQ(view.zoom[3], 3.0f);
    EXPECT_EQ(record.paneFlagA, 1);
    EXPECT_EQ(ViewMgr().GetSelectedPane(), 2);
    // The view keeps the values for the next time it is shown, and the
    // cell's pictures go through the dewarper.
    EXPECT_EQ(host.server.GetCurrentView().paneEntries.at(2).front().fisheye.viewType, 2u);
    // PreviewCalls records the live view's calls; the last one shows the cell routed through post
    // processing.
    EXPECT_EQ(host.liveView.PreviewCalls().back(), "post process 0");

    // Set again, the same dewarper takes the new view.
    Imv(2, {{"IMVOperation", "16"}, {"IMVViewType", "3"}, {"IMV-PositionPanView0", "10"},
            {"IMV-PositionTiltView1", "-20.5"}, {"IMV-PositionZoomView3", "3"}});
    // The same pointer: a second IMV on a pane that is already dewarped updates its dewarper
    // instead of making a new one.
    EXPECT_EQ(Dewarper(2), dewarper);
    EXPECT_EQ(dewarper->Parameter().viewType, 3);
    // Puts view type 2 back so the info replies below show the first values.
    Imv(2, {{"IMVOperation", "16"}, {"IMVViewType", "2"}, {"IMV-PositionPanView0", "10"},
            {"IMV-PositionTiltView1", "-20.5"}, {"IMV-PositionZoomView3", "3"}});

    // IMVPosition 1 and IMVType 1 are the login's mount and lens type. Each sub-view appears with
    // %f formatting, and values the request never named read 0.
    EXPECT_EQ(Query("GETIMVINFO", 2),
              "XAMX/1.0 200 OK\r\nIMVPosition: 1\r\nIMVViewType: 2\r\nIMVType: 1\r\nDPTZEnable: 0\r\n"
              "IMV-PositionPanView0: 10.000000\r\nIMV-PositionTiltView0: 0.000000\r\nIMV-PositionZoomView0: 0.000000\r\n"
              "IMV-PositionPanView1: 0.000000\r\nIMV-PositionTiltView1: -20.500000\r\nIMV-PositionZoomView1: 0.000000\r\n"
              "IMV-PositionPanView2: 0.000000\r\nIMV-PositionTiltView2: 0.000000\r\nIMV-PositionZoomView2: 0.000000\r\n"
              "IMV-PositionPanView3: 0.000000\r\nIMV-PositionTiltView3: 0.000000\r\nIMV-PositionZoomView3: 3.000000\r\n"
              "\r\n");
    // Number counts the listed panes, and each entry's index is repeated in its keys (GridIndex0,
    // IMV0-…).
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
    EXPECT_EQ(Dewarper(2), nullptr);

    Imv(2, {{"IMVOperation", "16"}, {"IMVViewType", "2"}});
    const auto dewarper = Dewarper(2);
    ASSERT_NE(dewarper, nullptr);
    // In the quad view a step moves the named sub-view, else the first.
    struct Step {
        const char* operation;
        const char* viewIndex;
        std::string step;
    };
    // Operations 1 to 6 step pan up, pan down, tilt up, tilt down, zoom down and zoom up by
    // IMVSpeed. The recorded step names sub-views 1 to 4; view index 0 and 5 lie outside that
    // range and move sub-view 1.
    const Step steps[] = {
        {"1", "3", "3: 2.500000 0.000000 0.000000"},
        {"2", "0", "1: -2.500000 0.000000 0.000000"},
        {"3", "4", "4: 0.000000 2.500000 0.000000"},
        {"4", "5", "1: 0.000000 -2.500000 0.000000"},
        {"5", "1", "1: 0.000000 0.000000 -2.500000"},
        {"6", "2", "2: 0.000000 0.000000 2.500000"},
    };
    for (const Step& step : steps) {
        Imv(2, {{"IMVOperation", step.operation}, {"IMVViewIndex", step.viewIndex}, {"IMVSpeed", "2.5"}});
        ASSERT_FALSE(dewarper->steps.empty());
        EXPECT_EQ(dewarper->steps.back(), step.step) << step.operation;
    }
    // The step on sub-view 3 lands in pan[2], so step numbers are one above Parameter indices.
    EXPECT_FLOAT_EQ(dewarper->Parameter().pan[2], 2.5f);
    // Not in the quad view: always the first sub-view.
    Imv(2, {{"IMVOperation", "16"}, {"IMVViewType", "1"}});
    Imv(2, {{"IMVOperation", "1"}, {"IMVViewIndex", "3"}, {"IMVSpeed", "1"}});
    EXPECT_EQ(dewarper->steps.back(), "1: 1.000000 0.000000 0.000000");
    // Another operation does nothing.
    const size_t count = dewarper->steps.size();
    // 7 is neither a step (1 to 6) nor the set operation (16), so no step is recorded.
    Imv(2, {{"IMVOperation", "7"}});
    EXPECT_EQ(dewarper->steps.size(), count);

    // 4294967295 is -1 read as an unsigned 32-bit number; as a view type it ends dewarping and
    // clears the record's dewarper and flags.
    Imv(2, {{"IMVOperation", "16"}, {"IMVViewType", "4294967295"}});
    const ViewChannelInfo record = Record(2);
    EXPECT_EQ(record.dewarp.dewarper, nullptr);
    EXPECT_EQ(record.dewarp.dewarpEnabled, 0);
    EXPECT_EQ(record.paneFlagA, 0);
    Imv(2, {{"IMVOperation", "1"}});
    EXPECT_EQ(Dewarper(2), nullptr);
    // The old dewarper recorded no step after dewarping ended.
    EXPECT_EQ(dewarper->steps.size(), count);
}

TEST_F(MatrixCameraControl, PanesWithoutAMountedFisheyeAnswerTheDefaults)
{
    // The defaults carry IMVPosition 0, view type 1, IMVType 4294967295 (-1 in 32 bits), DPTZ off
    // and all positions 0.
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
    // A request with no GridType or GridIndex also gets the defaults.
    EXPECT_EQ(host.Request("GETIMVINFO"), defaults);
    // Pane 2 is listed without any IMV having been sent: its mount 1 comes from the login, and its
    // view type is 1.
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
    // With the only fisheye pane hidden, the list is empty.
    EXPECT_EQ(host.Request("GETALLIMVINFO"), "XAMX/1.0 200 OK\r\nNumber: 0\r\n\r\n");
}

TEST_F(MatrixCameraControl, MountsFollowTheServersLoginAndItsTextSession)
{
    Imv(2, {{"IMVOperation", "16"}, {"IMVViewType", "1"}});
    // kDisabled shows only from here on; IMV on its pane still makes a dewarper of lens type 2
    // despite its "Disabled" login mount.
    host.Show(kHost, kDisabled, 4);
    ASSERT_TRUE(host.WaitQueueIdle());
    Imv(4, {{"IMVOperation", "16"}, {"IMVViewType", "1"}});
    const auto fisheye = Dewarper(2);
    ASSERT_NE(fisheye, nullptr);
    EXPECT_EQ(fisheye->Parameter().cameraPosition, 1);
    ASSERT_NE(Dewarper(4), nullptr);
    EXPECT_EQ(Dewarper(4)->lensType, 2);

    // The text session says the camera hangs on a wall now: the pane keeps
    // its dewarping until the next IMV.
    host.server.UpdateFisheyeMount(0, 0, kFisheye, 0);
    EXPECT_EQ(fisheye->Parameter().cameraPosition, 1);
    Imv(2, {{"IMVOperation", "16"}, {"IMVViewType", "1"}});
    EXPECT_EQ(fisheye->Parameter().cameraPosition, 0);

    // A new login (here at the failover server) applies the server's mounts
    // to the panes at once: "Ground" is mount 2, "Disabled" ends dewarping.
    XaspLoginReply reply;
    reply.cameraIds = {CameraId("any", kFisheye), CameraId("any", kDisabled)};
    reply.lensPositions = {"Ground", "Disabled"};
    reply.lensTypes = {1, 2};
    // The failover login carries empty mask text.
    host.clients.ledger->SetLoginReply(reply, "");
    ASSERT_EQ(host.Request("STARTFAILOVER", {{"Start", "1"}, {"SourceServerName", kHost},
                                             {"OriginalServerIP", kHost}, {"FailoverIP", "10.0.0.9"}}),
              kOk);
    // The login runs asynchronously; waiting for exactly one login at the failover address makes
    // sure the new mounts have come in before the checks.
    ASSERT_TRUE(host.liveView.WaitFor([&] { return host.clients.ledger->Count("login xasp://10.0.0.9") == 1; }));
    ASSERT_TRUE(host.WaitQueueIdle());
    EXPECT_EQ(fisheye->Parameter().cameraPosition, 2);
    EXPECT_EQ(Dewarper(4), nullptr);
    EXPECT_EQ(Record(4).dewarp.dewarpEnabled, 0);

    // Any other code switches the camera's fisheye state off.
    host.server.UpdateFisheyeMount(0, 0, kFisheye, 9);
    // After the code 9 update, pane 2 answers with the same position, view type and lens type as a
    // pane without a fisheye.
    EXPECT_NE(Query("GETIMVINFO", 2).find("IMVPosition: 0\r\nIMVViewType: 1\r\nIMVType: 4294967295\r\n"),
              std::string::npos);
}

TEST_F(MatrixCameraControl, DigitalPtzSwitchesOnePaneAndThenMovesIt)
{
    // Panes of a 1600 x 1200 window, and the camera's 640 x 480 pictures as
    // the preview reports them.
    ViewMgr().LayoutPanes(1600, 1200);
    MatrixCameraInfo cell;
    ASSERT_TRUE(host.server.FindCellByDevice(0, CameraId(kHost, kPlain), cell));
    int offset[2] = {};
    float factor = 0;
    // Reports the 640 x 480 picture size for the plain camera's cell in pane 3; the edge check
    // below depends on that width.
    CViewMgr::GetPaneZoom(0, cell.cellIndex, 640, 480, offset, &factor, kGrid, 3, &ViewMgr());

    // Pane 2 holds the fisheye, and digital zoom switches on there as well.
    Dptz(2, {{"DPTZEnable", "1"}});
    EXPECT_EQ(Record(2).digitalZoom, 1);
    // Switching another pane on switches the first off, and moves nothing.
    Dptz(3, {{"DPTZEnable", "1"}, {"DPTZOperation", "5"}});
    EXPECT_EQ(Record(2).digitalZoom, 0);
    EXPECT_EQ(Record(3).digitalZoom, 1);
    EXPECT_FLOAT_EQ(Record(3).zoomFactor, 1.0f);
    // GETIMVINFO reports DPTZEnable 1 for pane 3 although it shows a plain camera.
    EXPECT_NE(Query("GETIMVINFO", 3).find("DPTZEnable: 1\r\n"), std::string::npos);

    // Zoom steps are 1.1 whatever the speed.
    Dptz(3, {{"DPTZEnable", "1"}, {"DPTZOperation", "5"}, {"DPTZSpeed", "9"}});
    EXPECT_FLOAT_EQ(Record(3).zoomFactor, 1.1f);
    Dptz(3, {{"DPTZEnable", "1"}, {"DPTZOperation", "5"}});
    // Steps multiply: two zoom-ins give 1.1 * 1.1 = 1.21.
    ASSERT_FLOAT_EQ(Record(3).zoomFactor, 1.1f * 1.1f);
    struct Move {
        const char* operation;
        const char* speed;
        int dx;  // sign of the change of the visible part's left and top
        int dy;
    };
    // Operation 1 raises zoomOffsetX and 2 lowers it; 4 raises zoomOffsetY and 3 lowers it. Even
    // speed 1.001 changes the offset.
    const Move moves[] = {
        {"1", "1.001", 1, 0}, {"2", "2", -1, 0}, {"4", "1", 0, 1}, {"3", "1", 0, -1},
    };
    for (const Move& move : moves) {
        const ViewChannelInfo before = Record(3);
        Dptz(3, {{"DPTZEnable", "1"}, {"DPTZOperation", move.operation}, {"DPTZSpeed", move.speed}});
        const ViewChannelInfo after = Record(3);
        // (a > b) - (a < b) gives the sign of the change: 1, 0 or -1.
        EXPECT_EQ((after.zoomOffsetX > before.zoomOffsetX) - (after.zoomOffsetX < before.zoomOffsetX), move.dx)
            << move.operation;
        EXPECT_EQ((after.zoomOffsetY > before.zoomOffsetY) - (after.zoomOffsetY < before.zoomOffsetY), move.dy)
            << move.operation;
    }
    // A speed beyond any pixel count moves to the edge.
    Dptz(3, {{"DPTZEnable", "1"}, {"DPTZOperation", "1"}, {"DPTZSpeed", "1e30"}});
    // At factor 1.21 the visible width is int(640 / 1.21) = 528, so the offset stops at 640 - 528
    // = 112.
    EXPECT_EQ(Record(3).zoomOffsetX, 640 - static_cast<int>(640.0f / Record(3).zoomFactor));
    // Operation 6 zooms out by one step, from 1.21 back to 1.1.
    Dptz(3, {{"DPTZEnable", "1"}, {"DPTZOperation", "6"}});
    EXPECT_FLOAT_EQ(Record(3).zoomFactor, 1.1f);
    Dptz(3, {{"DPTZEnable", "0"}});
    EXPECT_EQ(Record(3).digitalZoom, 0);
}

TEST_F(MatrixCameraControl, ThePTZDialogsDigitalZoomGoesThroughTheShownPane)
{
    int state = -1;
    // A grid that is not displayed and an empty pane both fail, leaving state at -1 and choosing
    // no PTZ pane.
    EXPECT_FALSE(host.server.GetCellFisheyePosition(kGrid + 1, 3, state));
    EXPECT_FALSE(host.server.GetCellFisheyePosition(kGrid, 5, state));
    EXPECT_EQ(state, -1);
    EXPECT_EQ(host.server.PTZPane(), -1);
    // Success reports the pane's digital-zoom state (0, off) and makes pane 3 the PTZ pane.
    ASSERT_TRUE(host.server.GetCellFisheyePosition(kGrid, 3, state));
    EXPECT_EQ(state, 0);
    EXPECT_EQ(host.server.PTZPane(), 3);

    // Operation -1 with the flag 1 only switches digital zoom on; the empty pane 5 is refused.
    EXPECT_FALSE(host.server.FisheyePtz(kGrid, 5, 1, -1, 1.001f));
    ASSERT_TRUE(host.server.FisheyePtz(kGrid, 3, 1, -1, 1.001f));
    EXPECT_EQ(Record(3).digitalZoom, 1);
    ASSERT_TRUE(host.server.GetCellFisheyePosition(kGrid, 3, state));
    EXPECT_EQ(state, 1);
    // Enabled already: the operation zooms.
    ASSERT_TRUE(host.server.FisheyePtz(kGrid, 3, 1, 5, 1.011f));
    // Speed 1.011 still gives the fixed 1.1 step.
    EXPECT_FLOAT_EQ(Record(3).zoomFactor, 1.1f);
    ASSERT_TRUE(host.server.FisheyePtz(kGrid, 3, 0, -1, 1.001f));
    EXPECT_EQ(Record(3).digitalZoom, 0);
}

TEST_F(MatrixCameraControl, IvsOpSetsThePanesOverlaySwitchesAndItsViewEntry)
{
    // Pane 3 of layout 6 holds the plain camera.
    EXPECT_EQ(host.Request("IVSOp", {{"GridType", "6"}, {"GridIndex", "3"}, {"DrawZone", "1"}, {"DrawLine", "0"},
                                     {"DrawCounter", "1"}, {"DisplayFlags", "5"}}),
              kOk);
    ASSERT_TRUE(host.WaitQueueIdle());
    const ViewChannelInfo record = Record(3);
    EXPECT_EQ(record.drawZone, 1);
    EXPECT_EQ(record.drawLine, 0);
    EXPECT_EQ(record.drawCounter, 1);
    EXPECT_EQ(record.displayFlags, 5);
    // The current view's entry for pane 3 keeps the same switches; its displayFlags is unsigned.
    const PaneCameraInfo entry = host.server.GetCurrentView().paneEntries.at(3).front();
    EXPECT_EQ(entry.drawZone, 1);
    EXPECT_EQ(entry.drawLine, 0);
    EXPECT_EQ(entry.displayFlags, 5u);
    // The command also selects pane 3.
    EXPECT_EQ(ViewMgr().GetSelectedPane(), 3);
}

TEST_F(MatrixCameraControl, RecordModeAnswersForAShownPaneOnlyAndClosesOtherwise)
{
    // The camera's stream reported record type 502 for its second record:
    // the live view keeps it by (server slot, camera).
    host.liveView.Live().OnChannelEvent(502, true, "1", 0, kPlain, false, {}, {});
    EXPECT_EQ(host.Request("GETRECORDMODE", {{"GridType", "6"}, {"GridIndex", "3"}, {"RecordIndex", "1"}}),
              "XAMX/1.0 200 OK\r\nRecordType: 502\r\n\r\n");
    // A record index with nothing reported answers 500.
    EXPECT_EQ(host.Request("GETRECORDMODE", {{"GridType", "6"}, {"GridIndex", "3"}, {"RecordIndex", "7"}}),
              "XAMX/1.0 200 OK\r\nRecordType: 500\r\n\r\n");
    // An undisplayed layout or an empty pane gets no reply at all.
    EXPECT_EQ(Query("GETRECORDMODE", 3, 1), "");
    EXPECT_EQ(Query("GETRECORDMODE", 5), "");
    // A session number other than the login's is refused with status 408.
    EXPECT_EQ(host.Request("GETRECORDMODE", {{"UserSessionNo", "wrong"}}),
              "XAMX/1.0 408 Invalide User Session\r\n\r\n");
}

TEST_F(MatrixCameraControl, PrivacyMasksAndAnalyticsDataFollowTheServers)
{
    MatrixCameraInfo fisheye;
    ASSERT_TRUE(host.server.FindCellByDevice(0, CameraId(kHost, kFisheye), fisheye));
    CPrivacyMask mask;
    // The login's mask text named kFisheye with Right 40.
    ASSERT_TRUE(host.server.GetCellMaskRegion(fisheye.cellIndex, mask));
    EXPECT_EQ(mask.rects, (std::vector<PrivacyMaskRect>{{0, 0, 40, 10}}));
    MatrixCameraInfo plain;
    ASSERT_TRUE(host.server.FindCellByDevice(0, CameraId(kHost, kPlain), plain));
    // The plain camera had no mask at login.
    EXPECT_FALSE(host.server.GetCellMaskRegion(plain.cellIndex, mask));

    // The text session sends the server's masks again: they replace the old.
    host.server.OnPrivacyMaskText(MaskText(kPlain, 20), 0);
    EXPECT_FALSE(host.server.GetCellMaskRegion(fisheye.cellIndex, mask));
    ASSERT_TRUE(host.server.GetCellMaskRegion(plain.cellIndex, mask));
    EXPECT_EQ(mask.rects, (std::vector<PrivacyMaskRect>{{0, 0, 20, 10}}));

    IVSUpdateValues values;
    values.metadataText = "<xml/>";
    // Of these three updates only the first reaches the analytics service: the one naming no
    // device and the one with 128 as its last argument are dropped.
    host.server.OnIvsUpdate(0, kPlain, values, 0);
    host.server.OnIvsUpdate(DeviceUniqueId::kNoDevice, DeviceUniqueId::kNoDevice, values, 0);
    host.server.OnIvsUpdate(0, kPlain, values, 128);
    DeviceUniqueId serverName;
    // The analytics key joins the server key, 0 and the camera number, as its ToString shows.
    serverName.Set("xasp://10.0.0.1:5150", 0, kPlain);
    EXPECT_EQ(host.ivs.Requests(), (std::vector<std::string>{"update 0 " + serverName.ToString() + " <xml/>"}));
    std::vector<IVSScrambleRecord> records;
    // The cell has no data until the analytics service holds some for that key.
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
    // One request stores three options, each readable from the configuration below.
    EXPECT_EQ(host.Request("SETOPTION", {{"FixScreenRatio", "1"}, {"AutoScanInteral", "9"}, {"DisplayPOS", "1"}}),
              kOk);
    EXPECT_EQ(host.config.GetDisplayOptions().fixedScreenRatio, 1);
    EXPECT_EQ(host.config.GetDisplayOptions().displayPos, 1);
    EXPECT_EQ(host.config.GetAutoScanInterval(), 9u);
    EXPECT_EQ(ViewMgr().GetSuspend(), 1);
    // Setting FixScreenRatio to the value it already holds is still answered OK.
    EXPECT_EQ(host.Request("SETOPTION", {{"FixScreenRatio", "1"}}), kOk);
    EXPECT_EQ(host.Request("SETOPTION", {{"Cam-Bold", "0"}}), kOk);
    EXPECT_EQ(host.config.GetDisplayOptions().cameraFont.bold, 0);
    // Three SETOPTION requests post two messages in all, both with the same code, so not every
    // request posts one.
    EXPECT_EQ(host.PostedMessages(),
              (std::vector<MatrixTestServer::Posted>{{0x8027, 3, 1}, {0x8027, 4, 0}}));

    // No session needed; the white list is replaced, and refused beyond its
    // limit.
    EXPECT_EQ(host.Request("POSWHITELIST", {{"POSNum", "2"}, {"POS0001", "10.0.0.1_5"}}), kOk);
    EXPECT_TRUE(host.config.IsAllowedAddress("10.0.0.1_5"));
    // An empty address passes the white list too.
    EXPECT_TRUE(host.config.IsAllowedAddress(""));
    // 10001 is past the list's limit: the request gets 406 and the old list stays.
    EXPECT_EQ(host.Request("POSWHITELIST", {{"POSNum", "10001"}}), "XAMX/1.0 406 Invalid Parameters\r\n\r\n");
    EXPECT_TRUE(host.config.IsAllowedAddress("10.0.0.1_5"));
}

TEST(MatrixCameraControlWithoutScreen, AllImvInfoIs400AndRecordModeHasNoReply)
{
    xatest::MatrixTestOptions options;
    options.withScreen = false;
    MatrixTestServer host(options);
    ASSERT_NE(host.port, 0);
    // Without a screen, GETALLIMVINFO fails with 400, GETRECORDMODE sends nothing back, and
    // GETIMVINFO still answers the defaults.
    EXPECT_EQ(host.Request("GETALLIMVINFO"), "XAMX/1.0 400 Internal Server Error\r\n\r\n");
    EXPECT_EQ(host.Request("GETRECORDMODE", {{"GridType", "0"}, {"GridIndex", "0"}}), "");
    // rfind(prefix, 0) == 0 checks that the reply starts with the prefix.
    EXPECT_EQ(host.Request("GETIMVINFO").rfind("XAMX/1.0 200 OK\r\nIMVPosition: 0\r\n", 0), 0u);
}

} // namespace

namespace {

// Each slot's text session, as the matrix server's sessions reach it.
struct MatrixTextSessions : ::testing::Test {
    MatrixTestServer host;
    std::vector<std::shared_ptr<xatest::RecordingTextSession>> sessions;

    void SetUp() override
    {
        ASSERT_NE(host.port, 0);
        // Setting the maker calls it once per slot at once, as the size check below shows; each
        // session is kept so the test can drive it.
        host.server.SetTextSessionMaker([this] {
            sessions.push_back(std::make_shared<xatest::RecordingTextSession>());
            return sessions.back();
        });
        ASSERT_EQ(sessions.size(), static_cast<size_t>(CMatrixServer::kSlotCount));
        // The sessions exist before the login, so each one sees the stop that comes before it.
        host.Login();
        host.liveView.ViewMgr().SetLayout(kGrid);
        host.Show(kHost, kPlain, 0);
        ASSERT_TRUE(host.WaitQueueIdle());
    }
};

TEST_F(MatrixTextSessions, TheSlotsSessionBringsMasksAndAnalyticsUntilTheSlotIsCleared)
{
    xatest::RecordingTextSession& session = *sessions[0];
    // Stopped before the login, and numbered with its slot.
    EXPECT_EQ(session.disconnects, 1);
    EXPECT_EQ(session.serverId, 0);
    EXPECT_EQ(sessions[1]->serverId, 1);

    MatrixCameraInfo cell;
    ASSERT_TRUE(host.server.FindCellByDevice(0, CameraId(kHost, kPlain), cell));
    CPrivacyMask mask;
    // No mask has arrived for the plain camera yet.
    EXPECT_FALSE(host.server.GetCellMaskRegion(cell.cellIndex, mask));
    ASSERT_TRUE(session.SendPrivacyMasks(MaskText(kPlain, 30)));
    ASSERT_TRUE(host.server.GetCellMaskRegion(cell.cellIndex, mask));
    EXPECT_EQ(mask.rects, (std::vector<PrivacyMaskRect>{{0, 0, 30, 10}}));

    ASSERT_TRUE(session.SendIvsResult(kPlain, "<objects/>"));
    // 0xFFFFFFFF names no camera, so only the first result is forwarded.
    ASSERT_TRUE(session.SendIvsResult(0xFFFFFFFFu, "<none/>"));
    const auto requests = host.ivs.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // The forwarded request carries slot 0, the key string built from server key, 0 and camera,
    // and the metadata.
    EXPECT_EQ(requests[0], "update 0 xasp://10.0.0.1:5150;0;8; <objects/>");

    // The slot's last camera goes: the session's observers are taken away.
    host.Hide(kHost, kPlain, 0);
    ASSERT_TRUE(host.WaitQueueIdle());
    // Sends now return false because nothing receives them.
    EXPECT_FALSE(session.SendPrivacyMasks(MaskText(kPlain, 30)));
    EXPECT_FALSE(session.SendIvsResult(kPlain, "<objects/>"));
}

TEST(MatrixPointOfSale, RecordsComeFromTheCamerasServerSessionAndTheWhiteList)
{
    MatrixTestServer host;
    ASSERT_NE(host.port, 0);
    // A real text session client, so stored transactions can be read back through the server.
    host.server.SetTextSessionMaker([] { return std::make_shared<CTextSessionClient>(); });
    host.liveView.ViewMgr().SetLayout(kGrid);
    host.Show(kHost, kPlain, 0);
    ASSERT_TRUE(host.WaitQueueIdle());
    MatrixCameraInfo camera;
    ASSERT_TRUE(host.server.FindCellByDevice(0, CameraId(kHost, kPlain), camera));

    PosTransactionInfo stored;
    stored.posId = 42;
    stored.cameraId = kPlain;
    stored.text = "Coffee 2.50\r\nTotal 2.50";
    stored.lineCount = 2;
    auto session = std::dynamic_pointer_cast<CTextSessionClient>(host.server.GetSlotTextSession(0));
    ASSERT_NE(session, nullptr);
    // The server then reads this record back for the camera's cell.
    session->StoreTransaction(stored);

    PosTransactionInfo setting;
    ASSERT_TRUE(host.server.GetCellPosSetting(camera, setting));
    EXPECT_EQ(setting.text, stored.text);
    int firstLine = -1;
    int firstScrolling = -1;
    PosRect rect{0, 0, 100, 100};
    PosPoint origin;
    EXPECT_TRUE(host.server.GetCellPosDisplayRect(camera, firstLine, firstScrolling, rect, origin, 10));
    EXPECT_EQ(firstLine, 0);

    // The source text is the server key without "xasp://" and the number.
    EXPECT_FALSE(host.server.IsPosSourceListed(camera, 42));
    host.Request("POSWHITELIST", {{"POSNum", "1"}, {"POS0000", "10.0.0.1_42"}});
    // Listing this host with POS number 42 admits 42 only; 43 stays unlisted.
    EXPECT_TRUE(host.server.IsPosSourceListed(camera, 42));
    EXPECT_FALSE(host.server.IsPosSourceListed(camera, 43));

    // A camera of a server that is not logged in has no record, and a
    // server key too short to hold a scheme names no listed source.
    MatrixCameraInfo other = camera;
    other.url = "xasp://10.0.0.2/live/8";
    // The changed Url points at a server that never logged in, so no record is found.
    EXPECT_FALSE(host.server.GetCellPosSetting(other, setting));
    host.Show(kHost, 3, 1, {{"Url", "ab/live/3"}});
    ASSERT_TRUE(host.WaitQueueIdle());
    // The Url "ab/live/3" gives slot 1 the server key "ab".
    ASSERT_EQ(host.server.GetSlotState(1).serverKey, "ab");
    other.url = "ab/live/3";
    EXPECT_FALSE(host.server.IsPosSourceListed(other, 42));
}

} // namespace
}  // namespace matrix_camera_control_test
