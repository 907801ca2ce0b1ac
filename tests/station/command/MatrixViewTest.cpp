// Views, pages, tours and auto-scan end to end: XAMX requests over TCP to the
// real matrix server, carried out by its queue thread on the fake live view
// and its view manager, with recording server clients.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

#include "tests/station/command/fakes/MatrixTestServer.h"

namespace {

using xatest::CameraId;
using xatest::CameraUrl;
using xatest::Headers;
using xatest::MatrixTestServer;

const std::string kOk = "XAMX/1.0 200 OK\r\n\r\n";
const std::string k406 = "XAMX/1.0 406 Invalid Parameters\r\n\r\n";
const std::string kHost = "10.0.0.1";

// position -> devices of server kHost shown there in turn
using Positions = std::map<int, std::vector<int>>;

Headers ViewSetting(int viewIndex, int layoutType, const Positions& positions)
{
    // The view keys go first: after a camera block they would be found inside
    // its "IMVViewType:" and "IMVViewIndex:".
    Headers headers = {{"ViewType", std::to_string(layoutType)},
                       {"ViewIndex", std::to_string(viewIndex)},
                       {"GridCount", std::to_string(positions.size())}};
    int d = 0;
    for (const auto& [position, devices] : positions) {
        const std::string block = "Grid" + std::to_string(d);
        headers.emplace_back(block + "-Index", std::to_string(position));
        headers.emplace_back(block + "-CamCount", std::to_string(devices.size()));
        for (size_t c = 0; c < devices.size(); ++c) {
            const std::string cam = block + "-Cam" + std::to_string(c);
            headers.emplace_back(cam + "-Url", CameraUrl(kHost, devices[c]));
            headers.emplace_back(cam + "-ServerName", kHost);
            headers.emplace_back(cam + "-DeviceUniqueID", CameraId(kHost, devices[c]).ToString());
        }
        ++d;
    }
    return headers;
}

struct MatrixViews : ::testing::Test {
    MatrixTestServer host;

    void SetUp() override
    {
        ASSERT_NE(host.port, 0);
        ASSERT_EQ(host.Login().size(), 32u);
    }

    CViewMgr& ViewMgr() { return host.liveView.ViewMgr(); }

    void Store(int viewIndex, int layoutType, const Positions& positions)
    {
        ASSERT_EQ(host.Request("VIEWSETTING", ViewSetting(viewIndex, layoutType, positions)), kOk);
    }
    std::string GoTo(int viewIndex, int page)
    {
        return host.Request("GOTOVIEW", {{"ViewIndex", std::to_string(viewIndex)},
                                         {"AutoscanIndex", std::to_string(page)}});
    }
    std::string Tour(int viewIndex, int position, int tourIndex)
    {
        return host.Request("TOUR", {{"ViewIndex", std::to_string(viewIndex)},
                                     {"GridIndex", std::to_string(position)},
                                     {"TourIndex", std::to_string(tourIndex)}});
    }

    // The device of kHost a pane of the displayed layout shows; -1 empty.
    int PaneDevice(int pane)
    {
        ViewChannelInfo record;
        if (!ViewMgr().GetPaneRecord(ViewMgr().GetLayoutType(), pane, record))
            return -1;
        return static_cast<int>(record.deviceId.deviceNumber);
    }
    size_t PreviewPauses()
    {
        const auto calls = host.liveView.PreviewCalls();
        return static_cast<size_t>(std::count(calls.begin(), calls.end(), std::string("pause")));
    }
    std::vector<int> PaneDevices(int count)
    {
        std::vector<int> devices;
        for (int pane = 0; pane < count; ++pane)
            devices.push_back(PaneDevice(pane));
        return devices;
    }
    // The cell of a device, -1 when none holds it.
    int CellOf(int device)
    {
        MatrixCameraInfo camera;
        return host.server.FindCellByDevice(0, CameraId(kHost, device), camera) ? camera.cellIndex : -1;
    }
    MatrixCameraInfo CellCamera(int device)
    {
        MatrixCameraInfo camera;
        host.server.FindCellByDevice(0, CameraId(kHost, device), camera);
        return camera;
    }
    // Devices with a connected channel.
    std::vector<int> Streaming()
    {
        std::vector<int> devices;
        for (const auto& [channel, url] : host.liveView.OpenChannels())
            devices.push_back(std::stoi(url.substr(url.rfind('/') + 1)));
        std::sort(devices.begin(), devices.end());
        return devices;
    }
    size_t Connects() { return host.liveView.Connects().size(); }
    size_t Disconnects() { return host.liveView.Disconnects().size(); }
};

TEST_F(MatrixViews, ViewSettingStoresViewsAndFillsGapsWithEmptyViews)
{
    Store(0, 1, {{0, {1}}, {5, {2, 3}}});
    Store(3, 0, {{0, {4}}});
    ASSERT_TRUE(host.WaitQueueIdle());
    ASSERT_EQ(host.server.ViewCount(), 4);
    const MatrixView first = host.server.GetView(0);
    EXPECT_EQ(first.layoutType, 1);
    ASSERT_EQ(first.paneEntries.count(5), 1u);
    EXPECT_EQ(first.paneEntries.at(5).size(), 2u);
    for (int gap : {1, 2}) {
        EXPECT_EQ(host.server.GetView(gap).layoutType, 6);
        EXPECT_TRUE(host.server.GetView(gap).paneEntries.empty());
    }
    EXPECT_EQ(host.server.GetView(3).layoutType, 0);
    // Nothing is shown until a GOTOVIEW.
    EXPECT_EQ(Connects(), 0u);
}

TEST_F(MatrixViews, ViewSettingThatCannotBeStoredIs406AndQueuesNothing)
{
    Headers noUrl = ViewSetting(0, 1, {{0, {1}}, {1, {2, 3}}});
    noUrl.erase(std::find_if(noUrl.begin(), noUrl.end(), [](const auto& h) { return h.first == "Grid1-Cam1-Url"; }));
    Headers badLayout = ViewSetting(0, 18, {{0, {1}}});
    Headers noLayout = ViewSetting(0, 1, {{0, {1}}});
    noLayout.erase(noLayout.begin());
    Headers farView = ViewSetting(10000, 1, {{0, {1}}});
    const Headers tooMany = {{"ViewType", "1"}, {"ViewIndex", "0"}, {"GridCount", "100000"}};
    for (const Headers& request : {noUrl, badLayout, noLayout, farView, tooMany})
        EXPECT_EQ(host.Request("VIEWSETTING", request), k406);
    EXPECT_EQ(host.Request("VIEWSETTING", ViewSetting(9999, 1, {})), kOk);
    ASSERT_TRUE(host.WaitQueueIdle());
    EXPECT_EQ(host.server.ViewCount(), 10000);
    EXPECT_TRUE(host.server.GetView(0).paneEntries.empty());
}

TEST_F(MatrixViews, GotoViewShowsPageByPageAndConnectsTheNextPageInAdvance)
{
    // 4 panes (layout 1), six cameras: page 0 shows 1..4, page 1 shows 5, 6.
    Store(0, 1, {{0, {1}}, {1, {2}}, {2, {3}}, {3, {4}}, {4, {5}}, {5, {6}}});
    ASSERT_EQ(GoTo(0, 0), kOk);
    ASSERT_TRUE(host.WaitQueueIdle());
    EXPECT_EQ(ViewMgr().GetLayoutType(), 1);
    // The first screen is told its layout changed until the main window has
    // fitted the screen window to it.
    EXPECT_EQ(ViewMgr().GetSuspend(), 1);
    EXPECT_EQ(host.PostedMessages(), (std::vector<MatrixTestServer::Posted>{{0x8027, 1, 1}}));
    EXPECT_EQ(PaneDevices(4), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(CellCamera(1).viewKeys, (std::vector<int>{0}));
    // The next step's cameras stream already, in cells no pane shows.
    EXPECT_EQ(Streaming(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(CellCamera(5).paneCount, 0);
    EXPECT_EQ(host.server.NextTourStep(), std::make_pair(0, 1));
    EXPECT_EQ(host.liveView.PreviewCalls(), (std::vector<std::string>{"pause", "resume"}));

    const size_t connectsBefore = Connects();
    ASSERT_EQ(GoTo(0, 1), kOk);
    ASSERT_TRUE(host.WaitQueueIdle());
    EXPECT_EQ(PaneDevices(4), (std::vector<int>{5, 6, -1, -1}));
    // Page 1 needed no connect; page 0 went and is connected again in
    // advance, since it follows the last page.
    EXPECT_EQ(CellCamera(5).paneCount, 1);
    EXPECT_EQ(Disconnects(), 4u);
    EXPECT_EQ(Connects(), connectsBefore + 4);
    EXPECT_EQ(Streaming(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(host.server.GetCurrentViewPage(), std::make_pair(0, 1));
    EXPECT_EQ(host.server.NextTourStep(), std::make_pair(0, 0));
    EXPECT_EQ(host.server.GetSlotState(0).cellCount, 6);
}

TEST_F(MatrixViews, GotoViewOfTheShownPageKeepsEveryStream)
{
    Store(0, 6, {{0, {1}}, {1, {2}}});
    GoTo(0, 0);
    ASSERT_TRUE(host.WaitQueueIdle());
    const size_t connects = Connects();
    GoTo(0, 0);
    ASSERT_TRUE(host.WaitQueueIdle());
    EXPECT_EQ(Connects(), connects);
    EXPECT_EQ(Disconnects(), 0u);
    EXPECT_EQ(PaneDevices(2), (std::vector<int>{1, 2}));
    // Repeated pre-connects of cameras that have cells leave the slot's count
    // alone, so the slot is freed with its last cell.
    EXPECT_EQ(host.server.GetSlotState(0).cellCount, 2);
}

TEST_F(MatrixViews, GotoAnotherViewReleasesWhatItDoesNotShowAndChangesTheGrid)
{
    Store(0, 6, {{0, {1}}, {1, {2}}, {2, {3}}});
    Store(1, 0, {{0, {2}}});
    GoTo(0, 0);
    ASSERT_TRUE(host.WaitQueueIdle());
    ASSERT_EQ(Streaming(), (std::vector<int>{1, 2, 3}));

    GoTo(1, 0);
    ASSERT_TRUE(host.WaitQueueIdle());
    EXPECT_EQ(ViewMgr().GetLayoutType(), 0);
    EXPECT_EQ(PaneDevice(0), 2);
    EXPECT_EQ(host.UsedPanes(6), 1);
    // Camera 2 kept its stream; the next step (view 0) is connected again.
    EXPECT_EQ(CellOf(2), 1);
    EXPECT_EQ(host.liveView.Disconnects(), (std::vector<int>{0, 2}));
    EXPECT_EQ(Streaming(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(host.PostedMessages().back(), (MatrixTestServer::Posted{0x8027, 1, 0}));
    EXPECT_EQ(host.server.NextTourStep(), std::make_pair(0, 0));
}

TEST_F(MatrixViews, ChangeGridShowsTheViewAgainInTheNewLayout)
{
    Store(0, 1, {{0, {1}}, {1, {2}}, {2, {3}}, {3, {4}}, {4, {5}}});
    GoTo(0, 0);
    ASSERT_TRUE(host.WaitQueueIdle());
    ASSERT_EQ(host.Request("CHANGEGRID", {{"UserSessionNo", host.session}, {"GridType", "6"}}), kOk);
    ASSERT_TRUE(host.WaitQueueIdle());
    EXPECT_EQ(ViewMgr().GetLayoutType(), 6);
    EXPECT_EQ(host.server.GetCurrentView().layoutType, 6);
    EXPECT_EQ(PaneDevices(6), (std::vector<int>{1, 2, 3, 4, 5, -1}));
    EXPECT_EQ(host.PostedMessages().back(), (MatrixTestServer::Posted{0x8027, 1, 6}));
}

TEST_F(MatrixViews, TourStepsThroughTheCamerasOfAPosition)
{
    Store(0, 0, {{0, {1, 2, 3}}});
    GoTo(0, 0);
    ASSERT_TRUE(host.WaitQueueIdle());
    EXPECT_EQ(PaneDevice(0), 1);
    EXPECT_EQ(Streaming(), (std::vector<int>{1}));

    // Camera 2 of the list is shown and camera 0, which follows it, streams
    // in advance.
    ASSERT_EQ(Tour(0, 0, 2), kOk);
    ASSERT_TRUE(host.WaitQueueIdle());
    EXPECT_EQ(PaneDevice(0), 3);
    EXPECT_EQ(Streaming(), (std::vector<int>{1, 3}));
    EXPECT_EQ(host.server.GetCurrentView().tourIndexes.at(0), 2);

    Tour(0, 0, 0);
    ASSERT_TRUE(host.WaitQueueIdle());
    EXPECT_EQ(PaneDevice(0), 1);
    EXPECT_EQ(Streaming(), (std::vector<int>{1, 2}));

    // A view shown again shows each position at its tour index, and the
    // camera after it streams in advance.
    Tour(0, 0, 1);
    ASSERT_TRUE(host.WaitQueueIdle());
    Store(1, 0, {{0, {9}}});
    GoTo(1, 0);
    GoTo(0, 0);
    ASSERT_TRUE(host.WaitQueueIdle());
    EXPECT_EQ(PaneDevice(0), 2);
    EXPECT_EQ(Streaming(), (std::vector<int>{2, 3, 9}));
}

TEST_F(MatrixViews, TourOnTheSecondPageLeavesThePagesOtherPanesAlone)
{
    Store(0, 1, {{0, {1}}, {4, {5}}, {5, {6, 7}}});
    GoTo(0, 1);
    ASSERT_TRUE(host.WaitQueueIdle());
    ASSERT_EQ(PaneDevices(2), (std::vector<int>{5, 6}));
    Tour(0, 5, 1);
    ASSERT_TRUE(host.WaitQueueIdle());
    EXPECT_EQ(PaneDevices(2), (std::vector<int>{5, 7}));
    EXPECT_NE(CellOf(5), -1);
    EXPECT_EQ(Streaming(), (std::vector<int>{5, 6, 7}));
}

TEST_F(MatrixViews, TourOfAViewNotShownWaitsUntilAGotoViewShowsIt)
{
    Store(0, 0, {{0, {1}}});
    Store(1, 0, {{0, {2, 3}}});
    GoTo(0, 0);
    ASSERT_TRUE(host.WaitQueueIdle());
    Tour(1, 0, 1);
    ASSERT_TRUE(host.liveView.WaitFor([&] { return host.server.QueueHandler()->PendingCommands() == 1; }));
    EXPECT_EQ(PaneDevice(0), 1);

    GoTo(1, 0);
    ASSERT_TRUE(host.liveView.WaitFor([&] { return PaneDevice(0) == 2; }));
    // The TOUR's next try comes after its pause.
    host.Advance(CMatrixQueueHandler::kFirstRetryDelayMs);
    ASSERT_TRUE(host.liveView.WaitFor([&] { return PaneDevice(0) == 3; }));
    ASSERT_TRUE(host.WaitQueueIdle());
}

TEST_F(MatrixViews, GotoViewOfAMissingViewIsTriedABoundedNumberOfTimes)
{
    // A view that arrives later is shown then.
    GoTo(1, 0);
    ASSERT_TRUE(host.liveView.WaitFor([&] { return host.server.QueueHandler()->PendingCommands() == 1; }));
    Store(1, 0, {{0, {4}}});
    ASSERT_TRUE(host.liveView.WaitFor([&] { return host.server.ViewCount() == 2; }));
    host.Advance(CMatrixQueueHandler::kFirstRetryDelayMs);
    ASSERT_TRUE(host.WaitQueueIdle());
    EXPECT_EQ(PaneDevice(0), 4);

    // One that never comes is tried again after growing pauses and dropped
    // after the last try. Every try pauses the preview once.
    host.server.SetSessionTimeout(0xFFFFFFFFu);
    const auto tries = [&] { return static_cast<long>(PreviewPauses()); };
    const auto before = tries();
    // The clock moves on only once the failed try is back in the queue.
    const auto triedAndBack = [&](long count) {
        return host.liveView.WaitFor(
            [&] { return tries() == count && host.server.QueueHandler()->PendingCommands() == 1; });
    };
    GoTo(7, 0);
    ASSERT_TRUE(triedAndBack(before + 1));
    for (int retry = 1; retry < CMatrixQueueHandler::kDefaultMaxRetries; ++retry) {
        host.Advance(CMatrixQueueHandler::kMaxRetryDelayMs);
        ASSERT_TRUE(triedAndBack(before + 1 + retry)) << retry;
    }
    host.Advance(CMatrixQueueHandler::kMaxRetryDelayMs);
    ASSERT_TRUE(host.liveView.WaitFor([&] { return host.server.QueueHandler()->IsIdle(); }));
    host.Advance(CMatrixQueueHandler::kMaxRetryDelayMs);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(tries(), before + 1 + CMatrixQueueHandler::kDefaultMaxRetries);
    EXPECT_EQ(host.server.GetCurrentViewPage(), std::make_pair(1, 0));
}

TEST_F(MatrixViews, AutoScanSavesThePanesAndPutsThemBack)
{
    // Switching auto-scan off that never ran leaves the wall as it is.
    host.Show(kHost, 1, 0);
    host.Show(kHost, 2, 1);
    ASSERT_TRUE(host.WaitQueueIdle());
    ViewMgr().SetLayout(6);
    EXPECT_EQ(host.Request("AUTOSCAN", {{"Enable", "0"}}), kOk);
    EXPECT_EQ(PaneDevices(2), (std::vector<int>{1, 2}));
    EXPECT_EQ(ViewMgr().GetViewMode(), 1);

    EXPECT_EQ(host.Request("AUTOSCAN", {{"Enable", "1"}}), kOk);
    EXPECT_EQ(ViewMgr().GetViewMode(), 2);
    EXPECT_TRUE(host.config.IsAutoScanRunning());
    // Auto-scan moves channels through the panes...
    host.liveView.MovePane(0, 0, 5);
    ASSERT_EQ(PaneDevices(2), (std::vector<int>{-1, 2}));
    // ...and the saved panes come back when it ends.
    EXPECT_EQ(host.Request("AUTOSCAN", {}), kOk);
    EXPECT_EQ(ViewMgr().GetViewMode(), 1);
    EXPECT_FALSE(host.config.IsAutoScanRunning());
    EXPECT_EQ(PaneDevices(6), (std::vector<int>{1, 2, -1, -1, -1, -1}));
}

TEST(MatrixViewsWithoutScreen, AutoScanStillSetsTheClockAndGotoViewWaits)
{
    xatest::MatrixTestOptions options;
    options.withScreen = false;
    MatrixTestServer host(options);
    ASSERT_NE(host.port, 0);
    EXPECT_EQ(host.Request("AUTOSCAN", {{"Enable", "1"}}), kOk);
    EXPECT_TRUE(host.config.IsAutoScanRunning());
    host.server.SetAutoScan(0);
    EXPECT_FALSE(host.config.IsAutoScanRunning());
    EXPECT_EQ(host.server.GoToView(0, 0), 0);
    EXPECT_EQ(host.server.TourStep(0, 0, 0), 1);
}

} // namespace
