// The main window's private messages against the real matrix server: what
// the live view, the connect workers and the slots' text sessions post to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "station/app/MatrixDlg.h"
#include "station/app/WindowMessageRouter.h"
#include "tests/station/command/fakes/MatrixTestServer.h"
#include "tests/station/core/QtTestApp.h"

namespace matrix_dlg_test {
namespace {

constexpr int kGrid = 6;

class MatrixDlgMessages : public ::testing::Test {
protected:
    void SetUp() override
    {
        xatest::QtApp();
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

// The cell's privacy mask (reference frame 400 x 300) blacked out of its
// stored pictures; flags with a low byte other than 0 and cells without a
// mask leave the picture as it is.
TEST_F(MatrixDlgMessages, PrivacyMasksAreBlackedOutOfStoredPictures)
{
    MatrixCameraInfo camera;
    ASSERT_TRUE(host.server.FindCellByDevice(0, xatest::CameraId("10.0.0.1", 1), camera));
    // The top left quarter of camera 1.
    host.server.SetSlotPrivacyMask(0, "PrivacyMask_DeviceCount: 1\r\nPrivacyMask0000_DeviceID: 1\r\n"
                                      "PrivacyMask0000_RectCount: 1\r\nPrivacyMask0000_RectSizeInRgn: 1\r\n"
                                      "PrivacyMask0000_RgnRect0000_Right: 200\r\n"
                                      "PrivacyMask0000_RgnRect0000_Bottom: 150\r\n");
    const int width = 40, height = 30;
    const auto picture = [&] {
        std::vector<uint8_t> bytes(size_t(width) * height, 200);
        bytes.resize(bytes.size() + 2 * size_t(width / 2) * (height / 2), 60);
        return bytes;
    };
    const auto luma = [&](const std::vector<uint8_t>& p, int x, int y) { return p[size_t(y) * width + x]; };
    const auto firstChroma = [&](const std::vector<uint8_t>& p, int x, int y) {
        return p[size_t(width) * height + size_t(y) * (width / 2) + x];
    };

    std::vector<uint8_t> masked = picture();
    CMatrixDlg::MaskPictureHook(camera.cellIndex, 0x100, masked.data(), width, height, window.get());
    EXPECT_EQ(luma(masked, 5, 5), 0);
    EXPECT_EQ(firstChroma(masked, 2, 2), 128);
    EXPECT_EQ(luma(masked, 30, 25), 200);
    EXPECT_EQ(firstChroma(masked, 15, 12), 60);

    for (const auto& [cell, flag] : {std::pair{camera.cellIndex, 1}, std::pair{camera.cellIndex + 1, 0}}) {
        std::vector<uint8_t> untouched = picture();
        CMatrixDlg::MaskPictureHook(cell, flag, untouched.data(), width, height, window.get());
        EXPECT_EQ(untouched, picture()) << "cell " << cell << " flag " << flag;
    }
}

// The cell's object scramble area (the middle quarter of camera 1) is
// pixelated in the luminance of its stored pictures, in cells of 4 pixels
// from the area's top-left corner (14, 10) to (24, 18) in a 40 x 30 picture;
// chroma, other flags and cells without analytics stay as they are.
TEST_F(MatrixDlgMessages, ScrambleAreasArePixelatedInStoredPictures)
{
    MatrixCameraInfo camera;
    ASSERT_TRUE(host.server.FindCellByDevice(0, xatest::CameraId("10.0.0.1", 1), camera));
    host.ivs.SetData(0, host.server.IvsCameraKey(0, xatest::CameraId("10.0.0.1", 1)),
                     {{32768u | 32768u << 16, 16384u | 16384u << 16}});
    const int width = 40, height = 30;
    const auto picture = [&] {
        std::vector<uint8_t> bytes(size_t(width) * height);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i);
        bytes.resize(bytes.size() + 2 * size_t(width / 2) * (height / 2), 60);
        return bytes;
    };
    const auto luma = [&](const std::vector<uint8_t>& p, int x, int y) { return p[size_t(y) * width + x]; };
    const std::vector<uint8_t> original = picture();

    std::vector<uint8_t> mosaic = picture();
    CMatrixDlg::MosaicPictureHook(camera.cellIndex, 0x100, mosaic.data(), width, height, window.get());
    const struct {
        int x, y;      // a pixel
        int fromX, fromY; // the pixel whose value it shows
    } pixels[] = {{14, 10, 14, 10}, {17, 13, 14, 10}, {18, 10, 18, 10}, {21, 17, 18, 14},
                  {24, 18, 22, 18}, {25, 18, 25, 18}, {13, 10, 13, 10}, {14, 19, 14, 19}};
    for (const auto& p : pixels)
        EXPECT_EQ(luma(mosaic, p.x, p.y), luma(original, p.fromX, p.fromY)) << p.x << "," << p.y;
    EXPECT_TRUE(std::equal(mosaic.begin() + width * height, mosaic.end(), original.begin() + width * height));

    for (const auto& [cell, flag] : {std::pair{camera.cellIndex, 2}, std::pair{camera.cellIndex + 1, 0}}) {
        std::vector<uint8_t> untouched = picture();
        CMatrixDlg::MosaicPictureHook(cell, flag, untouched.data(), width, height, window.get());
        EXPECT_EQ(untouched, original) << "cell " << cell << " flag " << flag;
    }
}

} // namespace
}  // namespace matrix_dlg_test
