// The main road of a command: XAMX requests over TCP to the real matrix
// server, carried out by its queue thread on the cells, server slots and the
// panes of the real live view, with recording server clients.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <vector>
#include <thread>

#include "station/bridge/IXaAgentFacadeCache.h"
#include "station/command/FacadeCacheQuery.h"
#include "station/command/MatrixResponder.h"
#include "station/xasp/XASPClientFactory.h"
#include "tests/peers/xasp/XaspFakeServer.h"
#include "tests/peers/xasp/XaspLoginService.h"
#include "tests/peers/xasp/XaspTestMedia.h"
#include "tests/station/command/fakes/MatrixTestServer.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/TempDir.h"

namespace matrix_cell_test {
namespace {

using xatest::CameraId;
using xatest::CameraUrl;
using xatest::MatrixTestServer;

// The exact XAMX success reply: the status line and an empty header block. Tests compare whole
// replies as strings, so a reply carrying any extra header would not equal this.
const std::string kOk = "XAMX/1.0 200 OK\r\n\r\n";
// Layout type that SetUp puts on the wall. Requests send it as GridType "6", and PaneCamera(kGrid,
// n) reads that layout's panes.
constexpr int kGrid = 6;

// Eight ffmpeg-made H.264 pictures that a fake recording server plays once,
// 50 a second.
struct PacedCamera {
    // Segments the fake recording server plays. Make appends the one made clip here.
    xatest::XaspFakeStream stream;
    xatest::XaspMediaOptions options;
    // Set by MakeXaspTestMedia when the clip cannot be made. Tests print it after a failed Make.
    std::string error;

    // Writes the clip into `folder`, so the folder must be declared before the camera and the
    // server that plays it. On failure it returns false with `error` set and adds nothing to the
    // stream. With 8 pictures at 50 a second, one play lasts about 160 ms.
    bool Make(const xatest::TempDir& folder)
    {
        xatest::XaspTestMedia media;
        if (!xatest::MakeXaspTestMedia("h264", "176x144", 8, folder.File("camera.h264"), media, &error))
            return false;
        stream.segments.push_back(media.segment);
        options.paceFps = 50;
        options.repeat = 0;
        return true;
    }
};

// Each test gets a fresh MatrixTestServer. SetUp stops the test before its body unless the server
// is listening and a login produced a session that later requests can send as UserSessionNo.
struct MatrixCells : ::testing::Test {
    MatrixTestServer host;

    void SetUp() override
    {
        // A port of 0 means the matrix server did not bind, and no request could reach it.
        ASSERT_NE(host.port, 0);
        // Login returns the session string. A 32-character value is the sign it succeeded.
        ASSERT_EQ(host.Login().size(), 32u);
        // The wall shows the 4 x 4 layout, as the grid type of the requests.
        host.liveView.ViewMgr().SetLayout(kGrid);
    }

    // Returns a default, invalid DeviceUniqueId when the view manager has no record for that
    // layout and pane. This is why tests check empty panes with IsValid() being false.
    DeviceUniqueId PaneCamera(int layout, int pane)
    {
        ViewChannelInfo record;
        if (!host.liveView.ViewMgr().GetPaneRecord(layout, pane, record))
            return DeviceUniqueId{};
        return record.deviceId;
    }

    // The live channel the view manager bound to the camera under `key`.
    int BoundChannel(int key, const DeviceUniqueId& deviceId)
    {
        // Only deviceId is filled in as the search record. FindLiveChannel pairs it with `key`,
        // and the first SHOW test expects channel 0 for view key 0.
        ViewChannelInfo record;
        record.deviceId = deviceId;
        return host.liveView.ViewMgr().FindLiveChannel(record, key);
    }

    MatrixCameraInfo Cell(int cell)
    {
        // GetCellCamera's result is ignored, so an unused cell reads as a default MatrixCameraInfo
        // rather than failing the test.
        MatrixCameraInfo camera;
        host.server.GetCellCamera(cell, camera);
        return camera;
    }
};

TEST_F(MatrixCells, ShowLogsTheServerInOnceAndConnectsTheCell)
{
    // Arguments are the server address, camera number 7, grid index 2, and extra headers. The
    // reply comes before the cell is connected, since the connect runs later on the queue thread.
    ASSERT_EQ(host.Show("10.0.0.1", 7, 2, {{"Port", "5160"}, {"ServerVersion", "2,1,0,9"}}), kOk);
    // The connect happens asynchronously, so the test waits for it first. It then waits for the
    // queue to go idle, so that slot and cell state are settled before they are read.
    ASSERT_TRUE(host.liveView.WaitFor([&] { return host.liveView.Connects().size() == 1; }));
    ASSERT_TRUE(host.WaitQueueIdle());

    const xatest::LiveViewConnect connect = host.liveView.Connects().front();
    // The first cell used gets live channel 0.
    EXPECT_EQ(connect.channel, 0);
    EXPECT_EQ(connect.url, CameraUrl("10.0.0.1", 7));
    EXPECT_EQ(connect.port, 5160);
    // deviceNumber follows the camera number 7 of the SHOW.
    EXPECT_EQ(connect.deviceNumber, 7u);
    // 0 marks a first connect. A connect made by a later reconnect carries 1, as the
    // unreachable-server test checks.
    EXPECT_EQ(connect.reconnect, 0);
    EXPECT_NE(connect.client, nullptr);
    // The XASP cell is connected on the matrix queue thread itself. Servers with a ServerType of
    // the agent library are connected on "xa-connector" instead.
    EXPECT_EQ(connect.thread, "xa-matrix-queue");
    // Ledger events read "login <server key> <port>", so exactly one login was made for this
    // server.
    EXPECT_EQ(host.clients.ledger->Events(), (std::vector<std::string>{"login xasp://10.0.0.1 5160"}));
    EXPECT_EQ(connect.sessionNumber, 100u);  // the login handle

    const CMatrixServer::SlotState slot = host.server.GetSlotState(0);
    EXPECT_EQ(slot.serverKey, "xasp://10.0.0.1");
    EXPECT_EQ(slot.cellCount, 1);
    EXPECT_EQ(slot.loggedIn, 1);
    const MatrixCameraInfo cell = Cell(0);
    EXPECT_EQ(cell.paneCount, 1);
    EXPECT_EQ(cell.slotIndex, 0);
    // One view key, 0, for this single SHOW. Showing the same camera into the same pane again adds
    // a second key.
    EXPECT_EQ(cell.viewKeys, (std::vector<int>{0}));
    // Every layout large enough shows the camera at grid index 2.
    EXPECT_TRUE(PaneCamera(kGrid, 2).Equals(CameraId("10.0.0.1", 7)));
    EXPECT_TRUE(PaneCamera(1, 2).Equals(CameraId("10.0.0.1", 7)));
    // Pane 0 of layout 0 stays empty. The camera went to grid index 2 only, and the one-pane
    // layout has no room for that index.
    EXPECT_FALSE(PaneCamera(0, 0).IsValid());
    // View key 0 of the cell finds the live channel 0 that the view manager bound.
    EXPECT_EQ(BoundChannel(0, CameraId("10.0.0.1", 7)), 0);
    // The view remembers what the pane shows.
    EXPECT_EQ(host.server.GetCurrentView().paneEntries.count(2), 1u);
}

// The whole road: SHOW over XAMX, the cell's connect on the live view's
// workers, a live session with the recording server on this machine, and its
// end with HIDE.
TEST_F(MatrixCells, AShownCameraStreamsThroughTheLiveViewUntilHidden)
{
    // Declared first so it outlives the camera and the recorder, whose clip file lives inside it.
    xatest::TempDir folder;
    PacedCamera camera;
    ASSERT_TRUE(camera.Make(folder)) << camera.error;
    // A local fake recording server that plays camera.stream once, paced, to each live session.
    xatest::XaspFakeServer recorder(camera.stream, camera.options);

    // The Port header points the cell's server at the recorder's listening port.
    ASSERT_EQ(host.Show("127.0.0.1", 1, 0, {{"Port", std::to_string(recorder.Port())}}), kOk);
    // Up to 15 s for channel 0 to report a working live session over the real client.
    ASSERT_TRUE(host.liveView.WaitFor([&] { return host.liveView.CheckChannelState(0); }, 15000));
    ASSERT_EQ(recorder.Sessions().size(), 1u);
    // The SETUP carries the session number from the slot's login, 100 in the fake clients, as the
    // first test also shows.
    EXPECT_EQ(recorder.Requests("DESCRIBE").front().url, CameraUrl("127.0.0.1", 1));
    EXPECT_EQ(recorder.Requests("SETUP").front().Header("User-Session-No"), "100");

    // Hide names the same server by address and Port. In the two-ports test, a Hide for one port
    // leaves the other port's cell alone.
    host.Hide("127.0.0.1", 1, 0, {{"Port", std::to_string(recorder.Port())}});
    ASSERT_TRUE(host.WaitQueueIdle());
    // Waits up to 5 s for the one session's media to end after the cell is released.
    EXPECT_TRUE(recorder.WaitForMediaEnd(1, 5000));
    EXPECT_FALSE(host.liveView.CheckChannelState(0));
}

TEST_F(MatrixCells, CamerasOfOneServerShareOneSlotAndOneLogin)
{
    host.Show("10.0.0.1", 1, 0);
    host.Show("10.0.0.1", 2, 1);
    host.Show("10.0.0.2", 1, 2);
    ASSERT_TRUE(host.liveView.WaitFor([&] { return host.liveView.Connects().size() == 3; }));
    ASSERT_TRUE(host.WaitQueueIdle());
    // created counts XASP clients made for slots: one per distinct server, not one per camera.
    EXPECT_EQ(host.clients.created.load(), 2);
    EXPECT_EQ(host.clients.ledger->Count("login xasp://10.0.0.1"), 1);
    EXPECT_EQ(host.clients.ledger->Count("login xasp://10.0.0.2"), 1);
    EXPECT_EQ(host.server.GetSlotState(0).cellCount, 2);
    EXPECT_EQ(host.server.GetSlotState(1).cellCount, 1);
    // Three cameras take three cells, though they share two slots.
    EXPECT_EQ(host.server.UsedCellCount(), 3);
}

// A server is its address and its command port: the same camera URL on two
// ports is two servers, each with its slot, login and cell, and a request
// names its camera by both.
TEST_F(MatrixCells, OneAddressOnTwoPortsIsTwoServers)
{
    // The same address and camera on ports 25170 and 25180 land in slots 0 and 1 by order of
    // request.
    host.Show("10.0.0.1", 1, 0, {{"Port", "25170"}});
    host.Show("10.0.0.1", 1, 1, {{"Port", "25180"}});
    ASSERT_TRUE(host.liveView.WaitFor([&] { return host.liveView.Connects().size() == 2; }));
    ASSERT_TRUE(host.WaitQueueIdle());
    EXPECT_EQ(host.clients.created.load(), 2);
    EXPECT_EQ(host.clients.ledger->Count("login xasp://10.0.0.1 25170"), 1);
    EXPECT_EQ(host.clients.ledger->Count("login xasp://10.0.0.1 25180"), 1);
    // Connects are recorded in the order the queue ran the SHOWs.
    EXPECT_EQ(host.liveView.Connects().at(0).port, 25170);
    EXPECT_EQ(host.liveView.Connects().at(1).port, 25180);
    // Slot i holds the server of the i-th port and cell i, with the same server key but its own
    // port.
    for (int slot = 0; slot < 2; ++slot) {
        const CMatrixServer::SlotState state = host.server.GetSlotState(slot);
        EXPECT_EQ(state.serverKey, "xasp://10.0.0.1");
        EXPECT_EQ(state.port, slot == 0 ? 25170 : 25180);
        EXPECT_EQ(state.cellCount, 1);
        EXPECT_EQ(Cell(slot).slotIndex, slot);
    }

    // ALARMHAPPEN and HIDE reach the camera of the port they name only.
    const xatest::Headers alarm = {{"UserSessionNo", host.session},
                                   {"Url", CameraUrl("10.0.0.1", 1)},
                                   {"Port", "25180"},
                                   {"DeviceUniqueID", CameraId("10.0.0.1", 1).ToString()},
                                   {"AlarmDesc", "door"}};
    // The cell flags are read right after the reply with no queue wait, so the alarm has been
    // applied to the cell by the time the reply comes. Only the cell whose port matches 25180 is
    // flagged.
    EXPECT_EQ(host.Request("ALARMHAPPEN", alarm), kOk);
    EXPECT_EQ(Cell(0).alarmFlag, 0);
    EXPECT_EQ(Cell(1).alarmFlag, 1);
    // HIDE with Port 25170 releases cell 0 only, even though the URL and DeviceUniqueID match both
    // cells.
    EXPECT_EQ(host.Request("HIDE", {{"UserSessionNo", host.session},
                                    {"Url", CameraUrl("10.0.0.1", 1)},
                                    {"Port", "25170"},
                                    {"ServerName", "10.0.0.1"},
                                    {"DeviceUniqueID", CameraId("10.0.0.1", 1).ToString()},
                                    {"ViewIndex", "0"},
                                    {"GridType", "6"},
                                    {"GridIndex", "0"}}),
              kOk);
    ASSERT_TRUE(host.WaitQueueIdle());
    EXPECT_EQ(host.server.UsedCellCount(), 1);
    // The slot of port 25170 lost its last cell and is cleared at once. Slot 1 keeps its server
    // and port.
    EXPECT_EQ(host.server.GetSlotState(0).serverKey, "");
    EXPECT_EQ(host.server.GetSlotState(1).port, 25180);
    // Pane 1 still shows the same camera id, now served from port 25180 only.
    EXPECT_TRUE(PaneCamera(kGrid, 1).Equals(CameraId("10.0.0.1", 1)));
    // The logout runs off the queue on the server's close lane, so the test polls for it.
    EXPECT_TRUE(host.liveView.WaitFor([&] { return host.clients.ledger->Count("logout xasp://10.0.0.1") == 1; }));
}

TEST_F(MatrixCells, CameraInTwoPanesUsesOneStreamAndIsReleasedWhenHiddenFromBoth)
{
    // The same camera into panes 0 and 3 shares one cell and one connect. The cell counts the
    // panes.
    host.Show("10.0.0.1", 1, 0);
    host.Show("10.0.0.1", 1, 3);
    ASSERT_TRUE(host.WaitQueueIdle());
    EXPECT_EQ(host.liveView.Connects().size(), 1u);
    EXPECT_EQ(Cell(0).paneCount, 2);
    EXPECT_EQ(host.server.UsedCellCount(), 1);

    // Hiding one of two panes only lowers paneCount, and the stream stays open.
    host.Hide("10.0.0.1", 1, 0);
    ASSERT_TRUE(host.WaitQueueIdle());
    EXPECT_FALSE(PaneCamera(kGrid, 0).IsValid());
    EXPECT_TRUE(PaneCamera(kGrid, 3).Equals(CameraId("10.0.0.1", 1)));
    EXPECT_EQ(Cell(0).paneCount, 1);
    EXPECT_TRUE(host.liveView.Disconnects().empty());

    host.Hide("10.0.0.1", 1, 3);
    ASSERT_TRUE(host.WaitQueueIdle());
    EXPECT_FALSE(PaneCamera(kGrid, 3).IsValid());
    EXPECT_EQ(host.server.UsedCellCount(), 0);
    // The live channel 0 is disconnected once, when the camera's last pane goes.
    EXPECT_EQ(host.liveView.Disconnects(), (std::vector<int>{0}));
    EXPECT_EQ(host.liveView.ViewMgr().GetChannelCount(), 0);
    // The slot's last cell went: cleared at once, logged out and the client
    // retired on the server's close lane, and deleted once it is more than
    // 10 s old.
    EXPECT_EQ(host.server.GetSlotState(0).serverKey, "");
    // After the logout the client is held as retired rather than deleted, so Alive is still 1.
    EXPECT_TRUE(host.liveView.WaitFor([&] { return host.server.RetiredClientCount() == 1u; }));
    EXPECT_EQ(host.clients.ledger->Count("logout xasp://10.0.0.1 100"), 1);
    EXPECT_EQ(host.clients.ledger->Alive(), 1u);
    // Moves the test clock just past the retire delay. Deletion then happens on another thread,
    // hence the wait.
    host.Advance(CMatrixServer::kRetireDelayMs + 1);
    EXPECT_TRUE(host.liveView.WaitFor([&] { return host.clients.ledger->Alive() == 0; }));
    EXPECT_EQ(host.server.RetiredClientCount(), 0u);
}

TEST_F(MatrixCells, ShowIntoAPaneReplacesItsCameraAndFreesTheOldCell)
{
    // Each SHOW waits for the queue, so the second one finds pane 0 already holding camera 1.
    host.Show("10.0.0.1", 1, 0);
    ASSERT_TRUE(host.WaitQueueIdle());
    host.Show("10.0.0.1", 2, 0);
    ASSERT_TRUE(host.WaitQueueIdle());
    EXPECT_TRUE(PaneCamera(kGrid, 0).Equals(CameraId("10.0.0.1", 2)));
    EXPECT_EQ(host.server.UsedCellCount(), 1);
    // The old camera's channel 0 is disconnected when its cell is freed. Only the new camera's
    // channel stays open.
    EXPECT_EQ(host.liveView.Disconnects(), (std::vector<int>{0}));
    EXPECT_EQ(host.liveView.OpenChannels().size(), 1u);
    // The old camera's cell went first, and with it the slot's last cell.
    EXPECT_EQ(host.clients.ledger->Count("login"), 2);
}

// Repeating the SHOW of a camera already in its pane neither reconnects nor adds a pane.
// ForceReconnect 1 makes the queue drop channel 0 and connect it again.
TEST_F(MatrixCells, SameCameraIntoTheSamePaneOnlyAddsAViewKeyUnlessForced)
{
    host.Show("10.0.0.1", 1, 0);
    ASSERT_TRUE(host.WaitQueueIdle());
    host.Show("10.0.0.1", 1, 0);
    ASSERT_TRUE(host.WaitQueueIdle());
    EXPECT_EQ(host.liveView.Connects().size(), 1u);
    EXPECT_EQ(Cell(0).paneCount, 1);
    // One pane, two view keys: one per SHOW.
    EXPECT_EQ(Cell(0).viewKeys.size(), 2u);
    host.Show("10.0.0.1", 1, 0, {{"ForceReconnect", "1"}});
    ASSERT_TRUE(host.WaitQueueIdle());
    EXPECT_EQ(host.liveView.Disconnects(), (std::vector<int>{0}));
    EXPECT_EQ(host.liveView.Connects().size(), 2u);
}

TEST_F(MatrixCells, LaterShowOfAPaneCancelsTheQueuedOneWhichIsNeverConnected)
{
    host.server.SetLoginQueueWait(60000);  // the queue waits for the held login
    // From here on, fake logins stop at the ledger's gate until ReleaseLogins.
    host.clients.ledger->HoldLogins();
    host.Show("10.0.0.9", 1, 5);  // holds the queue thread in its login
    // Ensures the queue thread is already inside the held login. The three SHOWs below are then
    // queued behind it rather than run.
    ASSERT_TRUE(host.clients.ledger->WaitUntilWaitingAtGate(5000));
    // Two SHOWs into pane 1 while the queue is blocked. The later one, camera 2, cancels the
    // earlier one before it runs.
    host.Show("10.0.0.1", 1, 1);
    host.Show("10.0.0.1", 2, 1);
    host.Show("10.0.0.1", 3, 2);
    host.clients.ledger->ReleaseLogins();
    ASSERT_TRUE(host.WaitQueueIdle());
    std::vector<std::string> urls;
    for (const auto& connect : host.liveView.Connects())
        urls.push_back(connect.url);
    EXPECT_EQ(urls, (std::vector<std::string>{CameraUrl("10.0.0.9", 1), CameraUrl("10.0.0.1", 2),
                                              CameraUrl("10.0.0.1", 3)}));
    EXPECT_TRUE(PaneCamera(kGrid, 1).Equals(CameraId("10.0.0.1", 2)));
}

TEST_F(MatrixCells, HideCancelsTheQueuedShowOfItsPaneAndIsDroppedByANewerShow)
{
    host.server.SetLoginQueueWait(60000);
    host.clients.ledger->HoldLogins();
    host.Show("10.0.0.9", 1, 5);
    ASSERT_TRUE(host.clients.ledger->WaitUntilWaitingAtGate(5000));
    // SHOW and HIDE of pane 1 are both queued behind the held login. The HIDE cancels the queued
    // SHOW.
    host.Show("10.0.0.1", 1, 1);
    host.Hide("10.0.0.1", 1, 1);
    host.clients.ledger->ReleaseLogins();
    // Only the held camera of pane 5 connects.
    ASSERT_TRUE(host.liveView.WaitFor([&] { return host.liveView.Connects().size() == 1; }));
    // The HIDE found nothing (its SHOW was cancelled) and waits for a retry;
    // a newer SHOW of the pane drops it, so the new camera stays.
    host.Show("10.0.0.1", 1, 1);
    // Twelve steps of the longest retry delay give any pending HIDE retry time to come due. The
    // pane must still show the new camera afterwards.
    for (int i = 0; i < 12; ++i)
        host.Advance(CMatrixQueueHandler::kMaxRetryDelayMs);
    ASSERT_TRUE(host.WaitQueueIdle());
    EXPECT_TRUE(PaneCamera(kGrid, 1).Equals(CameraId("10.0.0.1", 1)));
    // Two connects: the held camera and the newer SHOW of pane 1.
    EXPECT_EQ(host.liveView.Connects().size(), 2u);
}

// A server that takes the login connection and never answers holds only its
// own slot: the queue moves on after a short wait, another server's camera is
// connected meanwhile, and the silent server's cell waits, flagged, until its
// login ends; a login that then succeeds connects it.
TEST_F(MatrixCells, ALoginThatDoesNotAnswerHoldsOnlyItsOwnServer)
{
    host.clients.ledger->HoldLogins("xasp://10.0.0.9");
    // No SetLoginQueueWait here, so the queue gives up waiting on this login after its own short
    // wait and moves on.
    host.Show("10.0.0.9", 1, 5);
    ASSERT_TRUE(host.clients.ledger->WaitUntilWaitingAtGate(5000));
    // Another server's SHOW is connected while the first login is still held.
    host.Show("10.0.0.1", 1, 1);
    ASSERT_TRUE(host.liveView.WaitFor([&] { return host.liveView.Connects().size() == 1; }));
    EXPECT_EQ(host.liveView.Connects().at(0).url, CameraUrl("10.0.0.1", 1));
    EXPECT_TRUE(PaneCamera(kGrid, 1).Equals(CameraId("10.0.0.1", 1)));
    // The XAMX side still answers requests during the held login.
    EXPECT_EQ(host.Request("PING", {{"UserSessionNo", host.session}}), "XAMX/1.0 200 OK\r\n\r\n");
    ASSERT_TRUE(host.WaitQueueIdle());
    EXPECT_EQ(Cell(0).reconnectFlag, 1);

    // The held login finishes and connects cell 0 with no further SHOW or reconnect request.
    host.clients.ledger->ReleaseLogins();
    ASSERT_TRUE(host.liveView.WaitFor([&] { return host.liveView.Connects().size() == 2; }));
    EXPECT_EQ(host.liveView.Connects().at(1).url, CameraUrl("10.0.0.9", 1));
    ASSERT_TRUE(host.WaitQueueIdle());
    EXPECT_EQ(Cell(0).reconnectFlag, 0);
    // Only the original login was made; no retry added another.
    EXPECT_EQ(host.clients.ledger->Count("login xasp://10.0.0.9"), 1);
}

TEST_F(MatrixCells, NoFreeCellEndsTheShowWithNothingConnected)
{
    // Grid indexes past every layout's panes keep each camera off the panes,
    // so 128 distinct cameras fill the 128 cells.
    for (int i = 0; i < CMatrixServer::kCellCount; ++i) {
        PaneCameraInfo request;
        request.camera.url = CameraUrl("10.0.1.1", i);
        request.camera.deviceId = CameraId("10.0.1.1", i);
        request.gridType = kGrid;
        request.gridIndex = 100 + i;
        // Queued straight onto the matrix server, skipping XAMX, with true as in every fill of
        // this loop. Camera numbers 0 to 127 make every request a distinct camera.
        host.server.EnqueueShowHide(request, true);
    }
    ASSERT_TRUE(host.WaitQueueIdle());
    EXPECT_EQ(host.server.UsedCellCount(), 128);
    const size_t connects = host.liveView.Connects().size();
    // SHOW is still answered 200 OK. The lack of a free cell is only found on the queue, so
    // nothing connects and pane 0 stays empty.
    EXPECT_EQ(host.Show("10.0.0.1", 1, 0), kOk);
    ASSERT_TRUE(host.WaitQueueIdle());
    EXPECT_EQ(host.liveView.Connects().size(), connects);
    EXPECT_FALSE(PaneCamera(kGrid, 0).IsValid());
    // ShowCamera called directly with all cells used answers 403.
    EXPECT_EQ(host.server.ShowCamera(PaneCameraInfo{}, 1, -1), 403);
}

TEST_F(MatrixCells, AlarmHappensOnlyOnACameraOnTheWallAndDisappearsFromItsPane)
{
    const xatest::Headers alarm = {{"UserSessionNo", host.session},
                                   {"Url", CameraUrl("10.0.0.1", 1)},
                                   {"AlarmDesc", "Motion"},
                                   {"DeviceUniqueID", CameraId("10.0.0.1", 1).ToString()}};
    // A camera on no cell gets the 404 reply built from MatrixStatusLine(404) plus an empty header
    // block.
    EXPECT_EQ(host.Request("ALARMHAPPEN", alarm), std::string(MatrixStatusLine(404)) + "\r\n\r\n");
    // An AlarmDesc header turns this SHOW into an alarm show at grid index 4, flagging the cell.
    host.Show("10.0.0.1", 1, 4, {{"AlarmDesc", "Door"}});
    ASSERT_TRUE(host.WaitQueueIdle());
    EXPECT_EQ(Cell(0).alarmFlag, 1);
    EXPECT_EQ(Cell(0).alarmPane.gridIndex, 4);
    // An alarm SHOW is placed as an alarm, not as the view's pane entry.
    EXPECT_EQ(host.server.GetCurrentView().paneEntries.count(4), 0u);
    // Alarm placements are indexed by layout type, then grid index.
    EXPECT_EQ(host.server.GetCurrentView().alarmPlacements[kGrid].count(4), 1u);

    // Once the camera has a cell the alarm is answered 200, and its text replaces "Door".
    EXPECT_EQ(host.Request("ALARMHAPPEN", alarm), kOk);
    EXPECT_EQ(Cell(0).alarmText, "Motion");
    // The alarm pane is named by GridType and GridIndex. Clearing it resets alarmPane.gridIndex to
    // -1 and drops the flag.
    EXPECT_EQ(host.Request("ALARMDISAPEAR", {{"UserSessionNo", host.session},
                                             {"Url", CameraUrl("10.0.0.1", 1)},
                                             {"DeviceUniqueID", CameraId("10.0.0.1", 1).ToString()},
                                             {"GridType", "6"},
                                             {"GridIndex", "4"}}),
              kOk);
    ASSERT_TRUE(host.WaitQueueIdle());
    EXPECT_EQ(Cell(0).alarmFlag, 0);
    EXPECT_EQ(Cell(0).alarmPane.gridIndex, -1);
}

TEST_F(MatrixCells, AgentLibraryServersAreConnectedOnTheStreamConnector)
{
    // The ServerType header routes the connect to the "xa-connector" thread instead of the queue
    // thread. The live view keeps the type for channel 0.
    host.Show("10.0.0.1", 1, 0, {{"ServerType", "Vorun/Brannic"}});
    ASSERT_TRUE(host.liveView.WaitFor([&] { return host.liveView.Connects().size() == 1; }));
    EXPECT_EQ(host.liveView.Connects().front().thread, "xa-connector");
    EXPECT_EQ(host.liveView.ServerTypeOf(0), "Vorun/Brannic");
}

TEST_F(MatrixCells, UnreachableServerFlagsTheCellAndIsTriedAgainAfterThirtySeconds)
{
    // Every fake login now fails with result 606.
    host.clients.ledger->loginResult = 606;
    host.Show("10.0.0.1", 1, 0);
    ASSERT_TRUE(host.WaitQueueIdle());
    // No connect is made; the cell stays in use, flagged for reconnect.
    EXPECT_TRUE(host.liveView.Connects().empty());
    EXPECT_EQ(Cell(0).reconnectFlag, 1);

    // Logins succeed again, but a reconnect within kLoginRetryMs of the last try does not log in,
    // so the count stays 1.
    host.clients.ledger->loginResult = 0;
    host.server.EnqueueReconnect(0);
    ASSERT_TRUE(host.WaitQueueIdle());
    EXPECT_EQ(host.clients.ledger->Count("login"), 1);  // within 30 s of the last try
    EXPECT_EQ(Cell(0).reconnectFlag, 1);

    // Past the retry interval, the reconnect logs in and connects the cell with reconnect set to
    // 1.
    host.Advance(CMatrixServer::kLoginRetryMs + 1);
    host.server.EnqueueReconnect(0);
    ASSERT_TRUE(host.liveView.WaitFor([&] { return host.liveView.Connects().size() == 1; }));
    EXPECT_EQ(host.liveView.Connects().front().reconnect, 1);
    EXPECT_EQ(Cell(0).reconnectFlag, 0);
}

TEST_F(MatrixCells, SwitchChannelMovesThePaneAndItsViewEntry)
{
    host.Show("10.0.0.1", 1, 0);
    ASSERT_TRUE(host.WaitQueueIdle());
    // GridIndex1 is the pane moved and GridIndex2 the pane it goes to. Both the live view pane and
    // the stored view entry move.
    EXPECT_EQ(host.Request("SWITCHCHANNEL", {{"UserSessionNo", host.session}, {"GridIndex1", "0"}, {"GridIndex2", "5"}}),
              kOk);
    ASSERT_TRUE(host.WaitQueueIdle());
    EXPECT_FALSE(PaneCamera(kGrid, 0).IsValid());
    // Layout 0's pane 0 is empty too, so the camera is left in no pane of that layout.
    EXPECT_FALSE(PaneCamera(0, 0).IsValid());
    EXPECT_TRUE(PaneCamera(kGrid, 5).Equals(CameraId("10.0.0.1", 1)));
    EXPECT_EQ(host.server.GetCurrentView().paneEntries.count(5), 1u);
    EXPECT_EQ(host.server.GetCurrentView().paneEntries.count(0), 0u);
}

TEST_F(MatrixCells, ResetEmptiesTheWallAndTheViewList)
{
    host.Show("10.0.0.1", 1, 0);
    host.Show("10.0.0.2", 1, 1);
    ASSERT_TRUE(host.WaitQueueIdle());
    // Adds a second view. The count of 1 after RESET then shows the view list was emptied down to
    // the current view.
    host.server.StoreView(3, 4, {});
    EXPECT_EQ(host.Request("RESET"), kOk);
    ASSERT_TRUE(host.WaitQueueIdle());
    EXPECT_EQ(host.server.UsedCellCount(), 0);
    // RESET drops all channels with one DisconnectAll rather than one disconnect per cell.
    EXPECT_EQ(host.liveView.DisconnectAllCount(), 1);
    EXPECT_EQ(host.liveView.ViewMgr().GetChannelCount(), 0);
    EXPECT_EQ(host.UsedPanes(kGrid), 0);
    EXPECT_EQ(host.server.ViewCount(), 1);
    // The one view left keeps kGrid's layout type.
    EXPECT_EQ(host.server.GetCurrentView().layoutType, 6);
    // The logouts go on the servers' close lanes.
    EXPECT_TRUE(host.liveView.WaitFor([&] { return host.clients.ledger->Count("logout") == 2; }));
}

TEST_F(MatrixCells, ChangeGridAndFocusReachTheViewManager)
{
    // GridType 17 changes both the view manager's layout and the current view's layout type.
    EXPECT_EQ(host.Request("CHANGEGRID", {{"UserSessionNo", host.session}, {"GridType", "17"}}), kOk);
    ASSERT_TRUE(host.WaitQueueIdle());
    EXPECT_EQ(host.liveView.ViewMgr().GetLayoutType(), 17);
    EXPECT_EQ(host.server.GetCurrentView().layoutType, 17);
    // With no GridType header the layout ends up at 6 here.
    EXPECT_EQ(host.Request("CHANGEGRID", {{"UserSessionNo", host.session}}), kOk);
    ASSERT_TRUE(host.WaitQueueIdle());
    EXPECT_EQ(host.liveView.ViewMgr().GetLayoutType(), 6);

    host.Show("10.0.0.1", 1, 3);
    ASSERT_TRUE(host.WaitQueueIdle());
    // GridType 0 puts the focused camera alone in the one-pane layout. GridIndex 3 is its pane in
    // kGrid.
    EXPECT_EQ(host.Request("FOCUSCAM", {{"Url", CameraUrl("10.0.0.1", 1)}, {"GridType", "0"}, {"GridIndex", "3"}}),
              kOk);
    ASSERT_TRUE(host.WaitQueueIdle());
    // The camera alone in the one-pane layout, selected.
    CViewMgr& view = host.liveView.ViewMgr();
    EXPECT_EQ(view.GetLayoutType(), 0);
    EXPECT_TRUE(PaneCamera(0, 0).Equals(CameraId("10.0.0.1", 1)));
    // The selection keeps the grid index 3 from the request, while the selected pane is 0 of the
    // one-pane layout.
    EXPECT_EQ(view.GetSelection(), 3);
    EXPECT_EQ(view.GetSelectedPane(), 0);
}

TEST_F(MatrixCells, FailoverMovesTheServersCellsToTheFailoverAddressAndBack)
{
    // ServerName "NVR1" is what the failover request names as its source server.
    host.Show("10.0.0.1", 1, 0, {{"ServerName", "NVR1"}});
    ASSERT_TRUE(host.liveView.WaitFor([&] { return host.liveView.Connects().size() == 1; }));
    ASSERT_TRUE(host.WaitQueueIdle());
    const xatest::Headers start = {{"Start", "1"},
                                   {"SourceServerName", "NVR1"},
                                   {"OriginalServerIP", "10.0.0.1"},
                                   {"FailoverIP", "10.0.0.9"}};
    EXPECT_EQ(host.Request("STARTFAILOVER", start), kOk);
    ASSERT_TRUE(host.liveView.WaitFor([&] { return host.liveView.Connects().size() == 2; }));
    ASSERT_TRUE(host.WaitQueueIdle());
    EXPECT_EQ(host.liveView.Connects().back().url, CameraUrl("10.0.0.9", 1));
    // No Port header was given, so the failover login uses 5150, the same port the ledger shows
    // for the original login.
    EXPECT_EQ(host.liveView.Connects().back().port, 5150);
    // The original server's client is logged out (handle 100) before the failover address is
    // logged in. Each address has its own client.
    EXPECT_EQ(host.clients.ledger->Events(),
              (std::vector<std::string>{"login xasp://10.0.0.1 5150", "logout xasp://10.0.0.1 100",
                                        "login xasp://10.0.0.9 5150"}));
    // The same again changes nothing.
    EXPECT_EQ(host.Request("STARTFAILOVER", start), kOk);
    ASSERT_TRUE(host.WaitQueueIdle());
    EXPECT_EQ(host.liveView.Connects().size(), 2u);

    // back[0] is the Start header; "0" asks for the return to the original server.
    xatest::Headers back = start;
    back[0].second = "0";
    EXPECT_EQ(host.Request("STARTFAILOVER", back), kOk);
    // A third connect, back to the original address.
    ASSERT_TRUE(host.liveView.WaitFor([&] { return host.liveView.Connects().size() == 3; }));
    EXPECT_EQ(host.liveView.Connects().back().url, CameraUrl("10.0.0.1", 1));
}

TEST(MatrixServerWithoutScreen, CellExecutorsAnswer500AndChangeNothing)
{
    // Built with {false, 5000}. As the test's name says, no screen is available, so the cell
    // executors answer 500 and take no cell.
    MatrixTestServer host({false, 5000});
    PaneCameraInfo camera;
    camera.camera.url = CameraUrl("10.0.0.1", 1);
    EXPECT_EQ(host.server.ShowCamera(camera, 1, -1), 500);
    EXPECT_EQ(host.server.HideCamera(camera, 6, 0), 500);
    EXPECT_EQ(host.server.UsedCellCount(), 0);
}

} // namespace

namespace {

using xatest::MatrixTestServer;

// A facade cache holding one facade (a recording client) that it owns.
struct OneFacadeCache : IXaAgentFacadeCache {
    // The facade is a fake client on the shared ledger. The ledger is shared so the test can still
    // count logins, logouts and live clients after the cache is gone.
    explicit OneFacadeCache(const std::shared_ptr<xatest::ClientLedger>& shared) : ledger(shared), facade(shared, 99, "")
    {
    }
    // Counted so the test can check that the matrix server calls LoginAll once when it starts.
    void LoginAll() override { ++loginAllCalls; }
    // Every argument is ignored: each agent server gets the same one facade.
    IXASPClient* GetFacade(const std::string&, int, const std::string&, const std::string&) override
    {
        return &facade;
    }
    // True only for the facade this cache owns.
    bool Contains(const IXASPClient* client) const override { return client == &facade; }
    // As a facade's login waits end at a cancel: the held logins go on.
    void CancelLogins() override
    {
        ++cancelCalls;
        ledger->ReleaseLogins();
    }
    // Like CancelLogins, it releases every held login, so a stop that joins login threads is not
    // held up by the gate.
    void StopLogins() override
    {
        ++stopCalls;
        ledger->ReleaseLogins();
    }

    std::shared_ptr<xatest::ClientLedger> ledger;
    xatest::FakeXASPClient facade;
    // Atomic because server threads increment these while the test thread reads them.
    std::atomic<int> loginAllCalls{0};
    std::atomic<int> cancelCalls{0};
    std::atomic<int> stopCalls{0};
};

TEST(MatrixServerFacades, AgentServersUseTheCachesFacadeWhichIsNeverLoggedOutNorDeleted)
{
    auto ledger = std::make_shared<xatest::ClientLedger>();
    // Declared outside the block so the cache and factory outlive the matrix server destroyed at
    // the block's end. The global query is cleared only after that.
    OneFacadeCache cache(ledger);
    SetFacadeCacheQuery(&cache);
    CXASPClientFactory factory(&cache);
    {
        MatrixTestServer host;
        // The server is stopped so the cache and factory can be set before Start runs again. Start
        // returns 0 on failure.
        host.server.Stop();
        host.server.SetFacadeCache(&cache);
        host.server.SetClientFactory(&factory);
        ASSERT_NE(host.server.Start(), 0);
        // The restart may bind another port, so later requests use the newly bound one.
        host.port = host.server.BoundPort();
        EXPECT_EQ(cache.loginAllCalls.load(), 1);
        host.liveView.ViewMgr().SetLayout(kGrid);
        host.Login();

        host.Show("10.0.0.1", 1, 0, {{"ServerType", "Vorun/Brannic"}});
        ASSERT_TRUE(host.liveView.WaitFor([&] { return host.liveView.Connects().size() == 1; }));
        // The connect got the cache's own facade rather than a client from the factory.
        EXPECT_EQ(host.liveView.Connects().front().client, &cache.facade);
        host.Hide("10.0.0.1", 1, 0);
        ASSERT_TRUE(host.WaitQueueIdle());
        EXPECT_EQ(host.server.UsedCellCount(), 0);
        // Hiding the agent server's last cell logs nothing out.
        EXPECT_EQ(ledger->Count("logout"), 0);
        host.Advance(CMatrixServer::kRetireDelayMs + 1);
        EXPECT_TRUE(host.liveView.WaitFor([&] { return host.server.RetiredClientCount() == 0; }));
        // After the retire delay nothing is retired, and the facade is still alive, both now and
        // after the server is destroyed.
        EXPECT_EQ(ledger->Alive(), 1u);
    }
    EXPECT_EQ(ledger->Alive(), 1u);
    SetFacadeCacheQuery(nullptr);
}

// A login of an agent server that never answers ends at RESET and at the
// stop (the cache ends its facades' waits), so neither the reset wall nor
// the stop, which joins the login threads, waits for the silent server.
TEST(MatrixServerFacades, ResetAndTheStopEndTheCachesPendingLogins)
{
    auto ledger = std::make_shared<xatest::ClientLedger>();
    OneFacadeCache cache(ledger);
    SetFacadeCacheQuery(&cache);
    CXASPClientFactory factory(&cache);
    {
        MatrixTestServer host;
        host.server.Stop();
        host.server.SetFacadeCache(&cache);
        host.server.SetClientFactory(&factory);
        ASSERT_NE(host.server.Start(), 0);
        host.port = host.server.BoundPort();
        host.liveView.ViewMgr().SetLayout(kGrid);
        host.Login();

        // The facade's login is held at the gate, and RESET must end that wait.
        ledger->HoldLogins();
        host.Show("10.0.0.1", 1, 0, {{"ServerType", "Vorun/Brannic"}});
        ASSERT_TRUE(ledger->WaitUntilWaitingAtGate(5000));
        // RESET is answered at once while the login is held, and it leads to one CancelLogins
        // call. That releases the gate, so no login is waiting.
        EXPECT_EQ(host.Request("RESET", {{"UserSessionNo", host.session}}), "XAMX/1.0 200 OK\r\n\r\n");
        EXPECT_TRUE(host.liveView.WaitFor([&] { return cache.cancelCalls.load() == 1; }));
        EXPECT_TRUE(host.liveView.WaitFor([&] {
            std::lock_guard<std::mutex> lock(ledger->mutex);
            return ledger->waitingAtGate == 0;
        }));

        ledger->HoldLogins();
        host.Show("10.0.0.1", 1, 0, {{"ServerType", "Vorun/Brannic"}});
        ASSERT_TRUE(ledger->WaitUntilWaitingAtGate(5000));
        host.server.SetStopWait(0);  // no PING comes
        // Shutdown runs on another thread so a stop that waits on the held login cannot hang the
        // test; it gets 10 s.
        auto stop = std::async(std::launch::async, [&host] { host.server.Shutdown(); });
        const bool stopped = stop.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        ledger->ReleaseLogins();  // a stop that waits for the login ends now
        EXPECT_TRUE(stopped);
        // Waited on in any case, so the server is not destroyed while Shutdown still runs.
        stop.wait();
        // The stop called StopLogins once, and the facade was never logged out.
        EXPECT_EQ(cache.stopCalls.load(), 1);
        EXPECT_EQ(ledger->Count("logout"), 0);
    }
    SetFacadeCacheQuery(nullptr);
}

// The matrix server restarted with real XASP clients in its slots, a client
// logged in and the 4 x 4 layout on the wall.
::testing::AssertionResult StartWithRealClients(MatrixTestServer& host, CXASPClientFactory& factory)
{
    // Stop, set the factory, then Start, so the slots get clients from the given factory.
    host.server.Stop();
    host.server.SetClientFactory(&factory);
    if (host.server.Start() == 0)
        return ::testing::AssertionFailure() << "the matrix server did not start";
    // The restart may bind another port.
    host.port = host.server.BoundPort();
    host.liveView.ViewMgr().SetLayout(kGrid);
    if (host.Login().size() != 32u)
        return ::testing::AssertionFailure() << "no login";
    return ::testing::AssertionSuccess();
}

// Two recording servers behind one address on two ports, with accounts of
// their own, and a third there whose login never answers: each working server
// gets a login with its own account and streams its own camera with its own
// session, and the silent one holds none of their cameras.
TEST(MatrixServerSlots, ServersBehindOneAddressLogInAndStreamEachOnItsOwn)
{
    xatest::TempDir folder;
    PacedCamera camera;
    ASSERT_TRUE(camera.Make(folder)) << camera.error;
    struct Account {
        std::string user;
        std::string password;
        uint32_t session;
    };
    // Distinct session numbers let each SETUP show which login its stream used.
    const Account accounts[] = {{"admin", "admin", 4242}, {"cam", "Zx9SecretQ", 5353}};
    std::vector<std::unique_ptr<xatest::XaspFakeServer>> servers;
    std::vector<std::unique_ptr<xatest::XaspLoginService>> logins;
    for (const Account& account : accounts) {
        // Each server gets its own login service with its own account.
        servers.push_back(std::make_unique<xatest::XaspFakeServer>(camera.stream, camera.options));
        xatest::XaspLoginOptions options;
        options.user = account.user;
        options.password = account.password;
        options.sessionNo = account.session;
        logins.push_back(std::make_unique<xatest::XaspLoginService>(*servers.back(), options));
    }
    xatest::XaspFakeServer silent;
    xatest::XaspMethodFault neverAnswers;
    // With this stall on USERLOGIN, that login is never answered.
    neverAnswers.stallMs = -1;
    silent.SetFault("USERLOGIN", neverAnswers);

    // The real client factory, so each slot logs in and streams over XASP against the fake
    // servers.
    CXASPClientFactory factory;
    MatrixTestServer host;
    ASSERT_TRUE(StartWithRealClients(host, factory));

    // Each SHOW names one server by port and ServerName, and gives its account as ServerUName and
    // ServerPass.
    const auto show = [&](int port, const std::string& name, int gridIndex, const Account& account) {
        return host.Show("127.0.0.1", 1, gridIndex,
                         {{"Port", std::to_string(port)},
                          {"ServerName", name},
                          {"DeviceUniqueID", name + ";0;1;"},
                          {"ServerUName", account.user},
                          {"ServerPass", account.password}});
    };
    // Captures station log lines from here on, to check the login lines and that no password
    // appears.
    xatest::DebugCapture log;
    // The silent server is shown first and its login is waited for. The two working servers are
    // then shown while it is still pending, in slots 1 and 2.
    ASSERT_EQ(show(silent.Port(), "Quiet", 2, accounts[0]), kOk);
    ASSERT_TRUE(silent.WaitForRequests("USERLOGIN", 1, 10000));
    ASSERT_EQ(show(servers[0]->Port(), "Front", 0, accounts[0]), kOk);
    ASSERT_EQ(show(servers[1]->Port(), "Back", 1, accounts[1]), kOk);

    for (size_t i = 0; i < servers.size(); ++i) {
        SCOPED_TRACE(accounts[i].user);
        xatest::XaspFakeServer& server = *servers[i];
        // All 8 pictures sent means the whole clip streamed to that server's session.
        ASSERT_TRUE(server.WaitForFramesSent(8, 20000));
        std::vector<xatest::XaspSeenLogin> seen = logins[i]->Logins();
        std::erase_if(seen, [](const xatest::XaspSeenLogin& login) { return login.method != "USERLOGIN"; });
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].user, accounts[i].user);
        EXPECT_TRUE(seen[0].accepted);
        ASSERT_EQ(server.Requests("SETUP").size(), 1u);
        // The SETUP's session number matches that server's own account, so each stream used its
        // own login.
        EXPECT_EQ(server.Requests("SETUP")[0].Header("User-Session-No"), std::to_string(accounts[i].session));
        EXPECT_EQ(server.Requests("DESCRIBE")[0].url, CameraUrl("127.0.0.1", 1));
        // Each login ends in one line of the station's log, without the password.
        const std::string line = "login to xasp://127.0.0.1:" + std::to_string(server.Port()) + " as "
            + accounts[i].user + ": logged in";
        EXPECT_TRUE(host.liveView.WaitFor([&] { return log.Contains(line); })) << line;
    }
    // No captured line contains the second account's password.
    for (const std::string& line : log.Lines())
        EXPECT_EQ(line.find("Zx9SecretQ"), std::string::npos) << line;
    EXPECT_TRUE(host.liveView.WaitFor([&] { return host.liveView.CheckChannelState(1); }, 15000));
    EXPECT_TRUE(host.liveView.WaitFor([&] { return host.liveView.CheckChannelState(2); }, 15000));
    EXPECT_TRUE(silent.Requests("DESCRIBE").empty());
    EXPECT_EQ(silent.Requests("USERLOGIN").size(), 1u);
    // Each of the three slots holds one cell, the silent one included.
    for (int slot = 0; slot < 3; ++slot)
        EXPECT_EQ(host.server.GetSlotState(slot).cellCount, 1) << slot;
    // Slot 0, the silent server's, is still not logged in.
    EXPECT_EQ(host.server.IsSlotLoggedIn(0), 0);

    // RESET ends both streams and the pending login before the wall goes.
    EXPECT_EQ(host.Request("RESET", {{"UserSessionNo", host.session}}), kOk);
    // RESET ends both servers' media sessions.
    for (const auto& server : servers)
        EXPECT_TRUE(server->WaitForMediaEnd(1, 10000));
}

// An operator corrects a mistyped password: the camera, shown again into its
// pane with the right one, keeps its cell, and the slot's next login (after
// the pause between two logins) uses the corrected password; once logged in,
// the slot logs in no more.
TEST(MatrixServerSlots, ACorrectedPasswordIsUsedByTheNextLogin)
{
    xatest::TempDir folder;
    PacedCamera camera;
    ASSERT_TRUE(camera.Make(folder)) << camera.error;
    xatest::XaspFakeServer recorder(camera.stream, camera.options);
    xatest::XaspLoginOptions account;
    // The login service accepts only this password.
    account.password = "Qv7RightOne";
    xatest::XaspLoginService login(recorder, account);

    CXASPClientFactory factory;
    MatrixTestServer host;
    ASSERT_TRUE(StartWithRealClients(host, factory));
    const auto show = [&](const std::string& password) {
        return host.Show("127.0.0.1", 1, 0,
                         {{"Port", std::to_string(recorder.Port())}, {"ServerUName", "admin"}, {"ServerPass", password}});
    };
    const auto userLogins = [&] {
        std::vector<xatest::XaspSeenLogin> seen = login.Logins();
        std::erase_if(seen, [](const xatest::XaspSeenLogin& entry) { return entry.method != "USERLOGIN"; });
        return seen;
    };

    // The first SHOW logs in with the wrong password, and the server rejects it.
    ASSERT_EQ(show("mistyped"), kOk);
    ASSERT_TRUE(host.liveView.WaitFor([&] { return userLogins().size() == 1; }));
    EXPECT_FALSE(userLogins()[0].accepted);
    ASSERT_TRUE(host.WaitQueueIdle());
    // Shown again into the same pane with the right password, the camera keeps its one cell.
    ASSERT_EQ(show("Qv7RightOne"), kOk);
    ASSERT_TRUE(host.WaitQueueIdle());
    EXPECT_EQ(host.server.UsedCellCount(), 1);

    // Past the pause between logins, a reconnect logs in again with the corrected password and
    // streams the whole clip.
    host.Advance(CMatrixServer::kLoginRetryMs + 1);
    host.server.EnqueueReconnect(0);
    ASSERT_TRUE(recorder.WaitForFramesSent(8, 20000));
    std::vector<xatest::XaspSeenLogin> seen = userLogins();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].password, "Qv7RightOne");
    EXPECT_TRUE(seen[1].accepted);
    EXPECT_EQ(host.server.IsSlotLoggedIn(0), 1);

    // Once the slot is logged in, a later reconnect past the pause makes no further login.
    host.Advance(CMatrixServer::kLoginRetryMs + 1);
    host.server.EnqueueReconnect(0);
    ASSERT_TRUE(host.WaitQueueIdle());
    EXPECT_EQ(userLogins().size(), 2u);
}

} // namespace
}  // namespace matrix_cell_test
