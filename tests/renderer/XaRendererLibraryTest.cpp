// The shared library as the station uses it: its two exports, a real window,
// and what the window shows afterwards.
#include <gtest/gtest.h>

#include "renderer/XaRenderer.h"
#include "tests/support/TempDir.h"
#include "tests/support/X11TestWindow.h"
#include "tests/support/YuvOracle.h"

namespace {

// Creates the renderer through the exported factory and releases it through the export on
// destruction. A null result is caught by the fixture's ASSERT.
struct RendererHolder {
    IXaRenderer* renderer = CreateRenderer();
    ~RendererHolder() { ReleaseRenderer(&renderer); }
};

// Members are built in order, so XA_DATA_DIR points at the temporary folder before the renderer
// exists. In reverse order, the renderer is released before the variable is restored and the
// folder removed.
class XaRendererLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A missing X display skips the test rather than failing it.
        if (!window.Create(400, 300))
            GTEST_SKIP() << "no X display";
        ASSERT_NE(holder.renderer, nullptr);
    }

    xatest::TempDir data;
    xatest::ScopedEnv dataFolder{"XA_DATA_DIR", data.Path().string()};
    xatest::X11TestWindow window;
    RendererHolder holder;
};

TEST_F(XaRendererLibraryTest, WindowShowsThePictureAsFfmpegConvertsIt)
{
    IXaRenderer& renderer = *holder.renderer;
    ASSERT_TRUE(renderer.Init(window.Id(), 0, false));
    EXPECT_TRUE(renderer.IsInitialized());
    EXPECT_EQ(renderer.GetDisplayWindow(), window.Id());
    EXPECT_GE(renderer.GetMaxSurfaceWidth(), 2048u);
    // The window must differ by at most 2 from ffmpeg's RGB conversion of the same I420 picture.
    const auto picture = xatest::MakeSmoothI420(400, 300);
    renderer.UpdateChannelFrame(0, picture.data(), 400, 300);
    renderer.Render(1);
    const auto grab = window.Capture();
    EXPECT_LE(xatest::MaxDifference(xatest::FfmpegRgb24(picture, 400, 300), 400, 0, 0, 400, 300, 0, 0,
                                    [&](int x, int y) { return grab.At(x, y); }),
              2);
}

TEST_F(XaRendererLibraryTest, TwoChannelsSideBySideAndAResize)
{
    IXaRenderer& renderer = *holder.renderer;
    ASSERT_TRUE(renderer.Init(window.Id(), 0, false));
    // Positions are fractions of the window. In the 400-wide window, channel 1 therefore starts at
    // x = 200, where the second comparison looks.
    const float left[4] = {0, 0.5f, 0, 1};
    const float right[4] = {0.5f, 1, 0, 1};
    renderer.SetChannelPos(0, left);
    renderer.SetChannelPos(1, right);
    const auto first = xatest::MakeSmoothI420(200, 300, 1);
    const auto second = xatest::MakeSmoothI420(200, 300, 2);
    renderer.UpdateChannelFrame(0, first.data(), 200, 300);
    renderer.UpdateChannelFrame(1, second.data(), 200, 300);
    renderer.Render(1);
    auto grab = window.Capture();
    auto pixel = [&](int x, int y) { return grab.At(x, y); };
    EXPECT_LE(xatest::MaxDifference(xatest::FfmpegRgb24(first, 200, 300), 200, 0, 0, 200, 300, 0, 0, pixel), 2);
    EXPECT_LE(xatest::MaxDifference(xatest::FfmpegRgb24(second, 200, 300), 200, 0, 0, 200, 300, 200, 0, pixel), 2);

    // After a resize the back buffer follows the window.
    window.Resize(600, 300);
    // WindowResized follows the resize. At 600 wide, x = 590 falls in the right channel's half,
    // which must not be near black.
    renderer.WindowResized();
    renderer.Render(1);
    grab = window.Capture();
    ASSERT_EQ(grab.width, 600);
    EXPECT_GT(grab.R(590, 150) + grab.G(590, 150) + grab.B(590, 150), 30) << "right channel stretched to the edge";
}

TEST_F(XaRendererLibraryTest, NoDisplayOrWindowIsRefusedCleanly)
{
    IXaRenderer& renderer = *holder.renderer;
    EXPECT_FALSE(renderer.Init(0x7ffffe, 0, false)) << "a window that does not exist";
    EXPECT_FALSE(renderer.IsInitialized());
    {
        // DISPLAY is overridden only inside this block, and the ScopedEnv restores it when the
        // block ends.
        xatest::ScopedEnv display("DISPLAY", ":1999");
        EXPECT_FALSE(renderer.Init(window.Id(), 0, false));
    }
    const std::vector<uint8_t> picture(64 * 48 * 3 / 2, 60);
    // After both failed Inits, updating and rendering must not crash and must store no frame, so
    // the width stays 0.
    renderer.UpdateChannelFrame(0, picture.data(), 64, 48);
    renderer.Render(1);
    EXPECT_EQ(renderer.GetFrameWidth(0), 0);
    EXPECT_TRUE(renderer.Init(window.Id(), 0, false)) << "a later Init may succeed";
}

TEST(XaRendererLibrary, ReleaseRendererClearsThePointerAndIgnoresNull)
{
    IXaRenderer* renderer = CreateRenderer();
    ASSERT_NE(renderer, nullptr);
    EXPECT_FALSE(renderer->IsInitialized());
    ReleaseRenderer(&renderer);
    EXPECT_EQ(renderer, nullptr);
    // Releasing an already cleared pointer and passing null must both be harmless.
    ReleaseRenderer(&renderer);
    ReleaseRenderer(nullptr);
}

// The 3D drawer's exports; Init reports success even without a window.
TEST(XaRendererLibrary, DrawerExportsCreateAndReleaseIt)
{
    IUDP3DDrawHelper* drawer = CreateUDP3DDrawHelper();
    ASSERT_NE(drawer, nullptr);
    EXPECT_TRUE(drawer->Init(0));
    // Presetting -1 shows GetBackBufferSize writes into the array and returns it. Without a
    // window, the width written is 0.
    int size[2] = {-1, -1};
    EXPECT_EQ(drawer->GetBackBufferSize(size), size);
    EXPECT_EQ(size[0], 0);
    ReleaseUDP3DDrawHelper(&drawer);
    EXPECT_EQ(drawer, nullptr);
    ReleaseUDP3DDrawHelper(&drawer);
    ReleaseUDP3DDrawHelper(nullptr);
}

} // namespace
