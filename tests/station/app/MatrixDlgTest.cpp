// The main window's private messages against the real matrix server: what
// the live view, the connect workers and the slots' text sessions post to it.
#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

#include "station/app/MatrixDlg.h"
#include "station/app/WindowMessageRouter.h"
#include "tests/station/command/fakes/MatrixTestServer.h"

namespace {

constexpr int kGrid = 6;

void EnsureApplication()
{
    if (QApplication::instance())
        return;
    static int argc = 3;
    static char name[] = "station_app_tests", platformSwitch[] = "-platform", offscreen[] = "offscreen";
    static char* argv[] = {name, platformSwitch, offscreen, nullptr};
    new QApplication(argc, argv);
}

class MatrixDlgMessages : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        window = std::make_unique<CMatrixDlg>(CMatrixDlg::Services{
            host.config, host.liveView.Live(), host.server, router, XaRect{0, 0, 1920, 1080}, 0, {}});
        host.Login();
        host.liveView.ViewMgr().SetLayout(kGrid);
        ASSERT_NE(host.Show("10.0.0.1", 1, 0).find("200 OK"), std::string::npos);
        ASSERT_TRUE(host.WaitQueueIdle());
        ASSERT_EQ(host.server.IsSlotLoggedIn(0), 1);
    }

    int ReconnectFlag()
    {
        MatrixCameraInfo camera;
        host.server.FindCellByDevice(0, xatest::CameraId("10.0.0.1", 1), camera);
        return camera.reconnectFlag;
    }

    xatest::MatrixTestServer host;
    CWindowMessageRouter router;
    std::unique_ptr<CMatrixDlg> window;
};

// A text session that was kicked (0), went unanswered (3) or failed (5)
// leaves its server slot logged out, so the next connect logs in again;
// other states and slots beyond the 128 change nothing.
TEST_F(MatrixDlgMessages, EndedTextSessionsLogTheirSlotOut)
{
    const struct {
        uintptr_t slot;
        intptr_t state;
        int loggedIn;
    } cases[] = {{0, 1, 1}, {0, 2, 1}, {128, 5, 1}, {0, 5, 0}};
    for (const auto& c : cases) {
        window->OnWindowMessage(MatrixDlgMsg::kSessionState, c.slot, c.state);
        EXPECT_EQ(host.server.IsSlotLoggedIn(0), c.loggedIn) << "slot " << c.slot << " state " << c.state;
    }
    for (intptr_t state : {0, 3}) {
        ASSERT_NE(host.Show("10.0.0.2", 2, 1).find("200 OK"), std::string::npos);
        ASSERT_TRUE(host.WaitQueueIdle());
        ASSERT_EQ(host.server.IsSlotLoggedIn(1), 1);
        window->OnWindowMessage(MatrixDlgMsg::kSessionState, 1, state);
        EXPECT_EQ(host.server.IsSlotLoggedIn(1), 0) << "state " << state;
        host.Hide("10.0.0.2", 2, 1);
        ASSERT_TRUE(host.WaitQueueIdle());
    }
}

// A failed connect flags the cell for the reconnect scan; a good one clears
// the flag; cells beyond the 128 are ignored.
TEST_F(MatrixDlgMessages, ConnectResultsFlagTheCellForTheScan)
{
    MatrixCameraInfo camera;
    ASSERT_TRUE(host.server.FindCellByDevice(0, xatest::CameraId("10.0.0.1", 1), camera));
    const uintptr_t cell = static_cast<uintptr_t>(camera.cellIndex);
    window->OnWindowMessage(MatrixDlgMsg::kCellConnectResult, cell, -1);
    EXPECT_EQ(ReconnectFlag(), 1);
    window->OnWindowMessage(MatrixDlgMsg::kCellConnectResult, cell, 0);
    EXPECT_EQ(ReconnectFlag(), 0);
    window->OnWindowMessage(MatrixDlgMsg::kCellConnectResult, 128, -1);
    EXPECT_EQ(ReconnectFlag(), 0);
}

} // namespace
