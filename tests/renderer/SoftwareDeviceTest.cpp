#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <memory>
#include <string>
#include <vector>

#include "renderer/SoftwareRenderSystem.h"
#include "renderer/SurfaceCopiers.h"
#include "tests/support/YuvOracle.h"

namespace {

using xarender::CSoftwareDevice;
using xarender::DeviceRect;
using xarender::IRenderSurface;

std::unique_ptr<CSoftwareDevice> MakeDevice(int width, int height)
{
    xarender::PresentParameters parameters;
    parameters.backBufferWidth = static_cast<uint32_t>(width);
    parameters.backBufferHeight = static_cast<uint32_t>(height);
    return std::make_unique<CSoftwareDevice>(nullptr, parameters);
}

std::unique_ptr<IRenderSurface> MakeSurface(CSoftwareDevice& device, int width, int height, int formatIndex)
{
    std::unique_ptr<IRenderSurface> surface;
    const auto& entry = xarender::SurfaceFormatAt(formatIndex);
    EXPECT_EQ(device.CreateOffscreenPlainSurface(width, height, entry.format, 0, &surface), xarender::kOk);
    return surface;
}

void Upload(IRenderSurface& surface, const std::vector<uint8_t>& picture, int width, int height, int formatIndex)
{
    xarender::LockedRect locked;
    ASSERT_EQ(surface.LockRect(&locked, xarender::kLockDiscard), xarender::kOk);
    xarender::SurfaceFormatAt(formatIndex).copier(picture.data(), width, height, locked.bits, locked.pitch);
    ASSERT_EQ(surface.UnlockRect(), xarender::kOk);
}

QImage Shown(CSoftwareDevice& device)
{
    QImage image;
    EXPECT_EQ(device.GetFrontBufferData(&image), xarender::kOk);
    return image;
}

// ffmpeg's picture of a pane: a pane of odd width is scaled one column
// wider and its last column left out, so the oracle is scaled likewise.
struct ExpectedPane {
    int scaledWidth;
    std::vector<uint8_t> rgb;
};
ExpectedPane FfmpegPane(const std::vector<uint8_t>& picture, int width, int height, int toWidth, int toHeight)
{
    const int scaledWidth = toWidth % 2 != 0 && toWidth != width ? toWidth + 1 : toWidth;
    return {scaledWidth, xatest::FfmpegScaledRgb24(picture, width, height, scaledWidth, toHeight)};
}

// Every surface format scaled down, up and to odd pane sizes shows ffmpeg's
// picture.
TEST(SoftwareDevice, ScaledPanesStayWithinTwoStepsOfFfmpeg)
{
    // The 4:2:2 surfaces (indices 1, 2) repeat each chroma row of the I420
    // picture, which a vertical scale then blends otherwise than ffmpeg's
    // 4:2:0 chroma: one step more.
    struct Case {
        int width, height, toWidth, toHeight, formatIndex, tolerance;
    } cases[] = {
        {640, 360, 320, 180, 0, 2}, {640, 360, 319, 180, 0, 2}, {640, 360, 213, 119, 0, 2},
        {320, 180, 481, 271, 0, 2}, {640, 360, 319, 181, 1, 3}, {640, 360, 320, 180, 2, 3},
        {640, 360, 213, 120, 3, 2}, {322, 182, 160, 90, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " to " + std::to_string(c.toWidth) +
                     "x" + std::to_string(c.toHeight) + " format index " + std::to_string(c.formatIndex));
        const auto picture = xatest::MakeSmoothI420(c.width, c.height, c.formatIndex);
        const ExpectedPane expected = FfmpegPane(picture, c.width, c.height, c.toWidth, c.toHeight);
        ASSERT_FALSE(expected.rgb.empty());
        auto device = MakeDevice(c.toWidth + 10, c.toHeight + 6);
        auto surface = MakeSurface(*device, c.width, c.height, c.formatIndex);
        Upload(*surface, picture, c.width, c.height, c.formatIndex);
        const DeviceRect to{5, 3, 5 + c.toWidth, 3 + c.toHeight};
        ASSERT_EQ(device->StretchRect(surface.get(), nullptr, &to, xarender::kFilterLinear), xarender::kOk);
        ASSERT_EQ(device->PresentEx(0), xarender::kOk);
        const QImage shown = Shown(*device);
        EXPECT_LE(xatest::MaxDifference(expected.rgb, expected.scaledWidth, 0, 0, c.toWidth, c.toHeight, 5, 3,
                                        [&](int x, int y) { return shown.pixel(x, y) & 0xffffffu; }),
                  c.tolerance);
        EXPECT_EQ(shown.pixel(4, 3) & 0xffffffu, 0u) << "nothing left of the pane";
        EXPECT_EQ(shown.pixel(5 + c.toWidth, 3) & 0xffffffu, 0u) << "nothing right of the pane";
    }
}

// A pane whose surface was not written again shows the same picture frame
// after frame, through both present models; a new picture replaces it.
TEST(SoftwareDevice, APaneWithoutANewPictureShowsItsLastOneUnchanged)
{
    const int w = 320, h = 180;
    const auto first = xatest::MakeSmoothI420(w, h, 1);
    const auto second = xatest::MakeSmoothI420(w, h, 30);
    auto device = MakeDevice(200, 120);
    auto surface = MakeSurface(*device, w, h, 0);
    Upload(*surface, first, w, h, 0);
    const DeviceRect to{10, 10, 171, 101};
    auto frame = [&](bool flip) {
        device->Clear(0);
        EXPECT_EQ(device->StretchRect(surface.get(), nullptr, &to, xarender::kFilterLinear), xarender::kOk);
        EXPECT_EQ(flip ? device->PresentEx(0) : device->Present(), xarender::kOk);
        return Shown(*device);
    };
    const QImage shownFirst = frame(true);
    for (bool flip : {true, true, false, true})
        EXPECT_EQ(frame(flip), shownFirst);
    Upload(*surface, second, w, h, 0);
    const QImage shownSecond = frame(true);
    EXPECT_NE(shownSecond, shownFirst);
    const ExpectedPane expected = FfmpegPane(second, w, h, to.Width(), to.Height());
    EXPECT_LE(xatest::MaxDifference(expected.rgb, expected.scaledWidth, 0, 0, to.Width(), to.Height(), to.left, to.top,
                                    [&](int x, int y) { return shownSecond.pixel(x, y) & 0xffffffu; }),
              2);
    EXPECT_EQ(frame(false), shownSecond);
}

// Stretches land in call order, and what is drawn into the back buffer
// afterwards lies over them.
TEST(SoftwareDevice, OverlappingStretchesAndDrawingKeepTheirOrder)
{
    const int w = 64, h = 48;
    const xatest::Yuv red[4] = {{81, 90, 240}, {81, 90, 240}, {81, 90, 240}, {81, 90, 240}};
    const xatest::Yuv blue[4] = {{41, 240, 110}, {41, 240, 110}, {41, 240, 110}, {41, 240, 110}};
    auto device = MakeDevice(100, 60);
    auto below = MakeSurface(*device, w, h, 0);
    auto above = MakeSurface(*device, w, h, 0);
    Upload(*below, xatest::MakeQuadrantsI420(w, h, red), w, h, 0);
    Upload(*above, xatest::MakeQuadrantsI420(w, h, blue), w, h, 0);
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        device->Clear(0);
        const DeviceRect left{0, 0, 60, 60};
        const DeviceRect right{40, 0, 100, 60};
        ASSERT_EQ(device->StretchRect(below.get(), nullptr, &left, xarender::kFilterLinear), xarender::kOk);
        ASSERT_EQ(device->StretchRect(above.get(), nullptr, &right, xarender::kFilterLinear), xarender::kOk);
        {
            QPainter painter(device->BackBufferImage());
            painter.fillRect(45, 0, 10, 10, Qt::green);
        }
        ASSERT_EQ(device->PresentEx(0), xarender::kOk);
        const QImage shown = Shown(*device);
        EXPECT_GT(qRed(shown.pixel(20, 30)), 200);
        EXPECT_GT(qBlue(shown.pixel(50, 30)), 200) << "the later stretch covers the earlier one";
        EXPECT_EQ(shown.pixel(50, 5) & 0xffffffu, 0x00ff00u) << "drawing lies over both";
    }
}

} // namespace
