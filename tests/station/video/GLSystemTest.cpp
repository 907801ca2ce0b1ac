/*
 * Tests of CGLSystem against a real X window and GL context: each fixture test opens an 800 x 600
 * window, uploads I420 pictures to channel textures, and draws them with DrawPanes. The helper
 * Panes fills the parallel per-pane arrays that DrawPanes reads. The window is then grabbed and
 * compared pixel by pixel with ffmpeg's RGB conversion of the same picture, allowing a difference
 * of 2 per channel. Tests skip when no X display can be opened.
 */
#include <gtest/gtest.h>

#include <GL/glx.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "common/I420Picture.h"
#include "station/video/GLSystem.h"
#include "tests/support/TempDir.h"
#include "tests/support/X11TestWindow.h"
#include "tests/support/YuvOracle.h"

namespace {

constexpr int kWindowWidth = 800;
constexpr int kWindowHeight = 600;

// The draw arguments of one screen: channels, vertices and texture
// coordinates per pane, post-process ids.
struct Panes {
    // Unused channel and post-process slots hold -1.
    int32_t channels[kMaxPanes];
    // Each pane takes 8 entries: the four corners as x, y pairs, clockwise from top-left.
    // texCoords follows the same order.
    int32_t vertices[kMaxPanes * 8] = {};
    float texCoords[kMaxPanes * 8] = {};
    int32_t postIds[kPostProcessPanes];
    int count = 0;

    Panes()
    {
        std::fill(std::begin(channels), std::end(channels), -1);
        std::fill(std::begin(postIds), std::end(postIds), -1);
    }
    // A pane at (left, top) of width x height showing the part (u0, v0)-(u1, v1).
    void Add(int channel, int left, int top, int width, int height, float u0 = 0, float v0 = 0, float u1 = 1,
             float v1 = 1, int postId = -1)
    {
        const int i = count++;
        channels[i] = channel;
        const int right = left + width, bottom = top + height;
        const int32_t corners[8] = {left, top, right, top, right, bottom, left, bottom};
        const float uv[8] = {u0, v0, u1, v0, u1, v1, u0, v1};
        std::copy(corners, corners + 8, vertices + 8 * i);
        std::copy(uv, uv + 8, texCoords + 8 * i);
        // Only the first kPostProcessPanes panes have a post-process id slot.
        if (i < kPostProcessPanes)
            postIds[i] = postId;
    }
    int Draw(CGLSystem& gl, bool mark = false)
    {
        return gl.DrawPanes(count, channels, vertices, texCoords, 0, mark, postIds);
    }
};

// The brightest R, G or B value in the rectangle. The tests use a result of 2 or less to mean the
// region is black.
int MaxChannel(const xatest::Grab& grab, int left, int top, int width, int height)
{
    int worst = 0;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x)
            worst = std::max({worst, grab.R(x, y), grab.G(x, y), grab.B(x, y)});
    return worst;
}

class GLSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!window.Create(kWindowWidth, kWindowHeight))
            GTEST_SKIP() << "no X display";
        // CreateContext must return 1; otherwise LastError is printed with the failure.
        ASSERT_EQ(gl.CreateContext(&lock, window.Id(), 0), 1) << gl.LastError();
    }

    int Difference(const xatest::Grab& grab, const std::vector<uint8_t>& rgb, int picWidth, int fromX, int fromY,
                   int width, int height, int left, int top)
    {
        // Compares the width x height block at (fromX, fromY) of the expected RGB picture with the
        // window at (left, top), and returns the largest channel difference.
        return xatest::MaxDifference(rgb, picWidth, fromX, fromY, width, height, left, top,
                                     [&](int x, int y) { return grab.At(x, y); });
    }

    xatest::X11TestWindow window;
    CCriticalSectionObject lock;
    // Members are destroyed in reverse order, so the GL system goes before the lock and window it
    // was created with.
    CGLSystem gl{kPreviewChannelCount};
};

TEST_F(GLSystemTest, DrawsPicturesAsFfmpegConvertsThem)
{
    // 322: chroma rows of 161 bytes are not 4-byte aligned; 321 x 241: odd
    // sizes round the chroma planes up.
    struct Case {
        int width, height;
    } cases[] = {{322, 242}, {321, 241}, {640, 360}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const auto picture = xatest::MakeSmoothI420(c.width, c.height);
        const auto expected = xatest::FfmpegRgb24(picture, c.width, c.height);
        ASSERT_FALSE(expected.empty());
        gl.UploadPicture(3, picture.data(), picture.size(), c.width, c.height);
        Panes panes;
        panes.Add(3, 17, 9, c.width, c.height);
        ASSERT_EQ(panes.Draw(gl), 1);
        const auto grab = window.Capture();
        // The pane sits at (17, 9), so the window is compared from that offset.
        EXPECT_LE(Difference(grab, expected, c.width, 0, 0, c.width, c.height, 17, 9), 2);
    }
}

TEST_F(GLSystemTest, ChannelInSeveralPanesUsesEachPanesGeometry)
{
    const int w = 320, h = 240;
    const auto picture = xatest::MakeSmoothI420(w, h, 5);
    const auto expected = xatest::FfmpegRgb24(picture, w, h);
    gl.UploadPicture(0, picture.data(), picture.size(), w, h);
    Panes panes;
    panes.Add(0, 0, 0, w, h);
    // The bottom-right quarter at its own size: a zoomed pane.
    panes.Add(0, 400, 300, w / 2, h / 2, 0.5f, 0.5f, 1, 1);
    ASSERT_EQ(panes.Draw(gl), 1);
    const auto grab = window.Capture();
    EXPECT_LE(Difference(grab, expected, w, 0, 0, w, h, 0, 0), 2);
    // The source's bottom-right quarter, starting at (w / 2, h / 2), must appear at the zoomed
    // pane's corner (400, 300).
    EXPECT_LE(Difference(grab, expected, w, w / 2, h / 2, w / 2, h / 2, 400, 300), 2);
}

TEST_F(GLSystemTest, NewSizeAndClearShowBlackUntilTheNextUpload)
{
    const auto first = xatest::MakeSmoothI420(320, 240);
    gl.UploadPicture(1, first.data(), first.size(), 320, 240);
    // Recreating at 200 x 100 replaces the 320 x 240 textures, so the pane draws black until a
    // picture of the new size is uploaded.
    ASSERT_EQ(gl.RecreateChannelTextures(1, 200, 100), 1);
    int width = 0, height = 0;
    ASSERT_TRUE(gl.GetChannelTextureSize(1, &width, &height));
    EXPECT_EQ(width, 200);
    EXPECT_EQ(height, 100);
    Panes panes;
    panes.Add(1, 0, 0, 200, 100);
    ASSERT_EQ(panes.Draw(gl), 1);
    EXPECT_LE(MaxChannel(window.Capture(), 0, 0, 200, 100), 2) << "Y 0, U and V 127 draw black";

    const auto second = xatest::MakeSmoothI420(200, 100, 3);
    gl.UploadPicture(1, second.data(), second.size(), 200, 100);
    ASSERT_EQ(panes.Draw(gl), 1);
    EXPECT_LE(Difference(window.Capture(), xatest::FfmpegRgb24(second, 200, 100), 200, 0, 0, 200, 100, 0, 0), 2);

    EXPECT_TRUE(gl.ClearChannelTextures(1));
    ASSERT_EQ(panes.Draw(gl), 1);
    EXPECT_LE(MaxChannel(window.Capture(), 0, 0, 200, 100), 2);

    EXPECT_TRUE(gl.ReleaseChannelTextures(1));
    ASSERT_TRUE(gl.GetChannelTextureSize(1, &width, &height));
    // Releasing the textures leaves the channel with size 0.
    EXPECT_EQ(width, 0);
}

struct HookState {
    // Counted atomically. The hook records its arguments, and result 0 makes it decline the
    // picture.
    std::atomic<int> calls{0};
    int result = 1;
    int lastId = 0;
    unsigned lastWidth = 0, lastHeight = 0;
    int lastLength = 0;
};

// Turns the picture white (Y 235, chroma 128) when it processes it.
int WhiteningHook(int id, uint8_t* picture, unsigned width, unsigned height, void* context, int length)
{
    auto* state = static_cast<HookState*>(context);
    ++state->calls;
    state->lastId = id;
    state->lastWidth = width;
    state->lastHeight = height;
    state->lastLength = length;
    if (!state->result)
        return 0;
    // The luma plane becomes 235, and every byte from its end up to length becomes 128.
    std::fill(picture, picture + size_t(width) * height, 235);
    std::fill(picture + size_t(width) * height, picture + length, 128);
    return 1;
}

TEST_F(GLSystemTest, PostProcessedChannelsGoThroughTheHook)
{
    HookState state;
    gl.InstallPostProcess(&WhiteningHook, &state);
    gl.InstallPostProcess(nullptr, nullptr); // the first installation stays
    // Only channels marked for post-processing are passed to the hook.
    gl.MarkPostProcess(2);
    gl.MarkPostProcess(4);
    const int w = 160, h = 120;
    const auto picture = xatest::MakeSmoothI420(w, h);
    Panes panes;
    panes.Add(2, 0, 0, w, h, 0, 0, 1, 1, 7);

    // Textures exist but no picture was saved since the mark: not drawn.
    ASSERT_EQ(gl.RecreateChannelTextures(2, w, h), 1);
    ASSERT_EQ(panes.Draw(gl), 1);
    EXPECT_EQ(state.calls, 0);

    gl.UploadPicture(2, picture.data(), picture.size(), w, h);
    ASSERT_EQ(panes.Draw(gl), 1);
    EXPECT_EQ(state.calls, 1);
    // The hook receives the pane's post id 7, not the channel number 2.
    EXPECT_EQ(state.lastId, 7);
    EXPECT_EQ(state.lastWidth, unsigned(w));
    EXPECT_EQ(state.lastHeight, unsigned(h));
    // The length is the whole I420 picture: 160 x 120 x 3 / 2 = 28800.
    EXPECT_EQ(state.lastLength, w * h * 3 / 2);
    auto grab = window.Capture();
    // White luma 235 with neutral chroma converts to red and blue of at least 253.
    EXPECT_GE(grab.R(w / 2, h / 2), 253);
    EXPECT_GE(grab.B(w / 2, h / 2), 253);

    state.result = 0; // not processed: the picture as it is
    ASSERT_EQ(panes.Draw(gl), 1);
    EXPECT_LE(Difference(window.Capture(), xatest::FfmpegRgb24(picture, w, h), w, 0, 0, w, h, 0, 0), 2);

    // A 4 x 3 placeholder is uploaded but not saved: its pane stays undrawn.
    const std::vector<uint8_t> tiny(GetI420BufferSize(4, 3), 200);
    gl.UploadPicture(4, tiny.data(), tiny.size(), 4, 3);
    Panes tinyPane;
    tinyPane.Add(4, 300, 0, 40, 30, 0, 0, 1, 1, 8);
    const int before = state.calls;
    ASSERT_EQ(tinyPane.Draw(gl), 1);
    EXPECT_EQ(state.calls, before);
    EXPECT_LE(MaxChannel(window.Capture(), 300, 0, 40, 30), 2);
}

TEST_F(GLSystemTest, MarkDrawsARedCrossOverTheWindow)
{
    Panes none;
    // A draw with no panes and the mark flag still draws the cross.
    ASSERT_EQ(none.Draw(gl, true), 1);
    const auto grab = window.Capture();
    // Points on both diagonals; the rasterised line may sit one pixel off.
    auto redNear = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (grab.R(x + dx, y + dy) > 200 && grab.G(x + dx, y + dy) < 50)
                    return true;
        return false;
    };
    // The window diagonals pass through these points: y = x x 600 / 800 gives (200, 150), the
    // other diagonal gives (600, 150), and both meet at the centre (400, 300). (400, 100) lies on
    // neither.
    EXPECT_TRUE(redNear(200, 150));
    EXPECT_TRUE(redNear(600, 150));
    EXPECT_TRUE(redNear(400, 300));
    EXPECT_FALSE(redNear(400, 100));
}

TEST_F(GLSystemTest, NoContextStaysCurrentAndAnotherThreadCanDraw)
{
    const auto picture = xatest::MakeSmoothI420(64, 48);
    gl.UploadPicture(0, picture.data(), picture.size(), 64, 48);
    // The upload leaves no GL context current on the calling thread.
    EXPECT_EQ(glXGetCurrentContext(), nullptr);
    int drawn = 0;
    std::thread renderThread([&] {
        Panes panes;
        panes.Add(0, 0, 0, 64, 48);
        drawn = panes.Draw(gl);
        // Drawing on a second thread also leaves no context current there.
        EXPECT_EQ(glXGetCurrentContext(), nullptr);
    });
    renderThread.join();
    EXPECT_EQ(drawn, 1);
    EXPECT_LE(Difference(window.Capture(), xatest::FfmpegRgb24(picture, 64, 48), 64, 0, 0, 64, 48, 0, 0), 2);
}

TEST_F(GLSystemTest, BadArgumentsChangeNothing)
{
    const auto picture = xatest::MakeSmoothI420(64, 48);
    struct Case {
        int channel, width, height;
    } cases[] = {{-1, 64, 48}, {256, 64, 48}, {0, 0, 48}, {0, 64, 0}, {0, -64, 48}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        EXPECT_EQ(gl.RecreateChannelTextures(c.channel, c.width, c.height), 0);
        gl.UploadPicture(c.channel, picture.data(), picture.size(), c.width, c.height);
    }
    gl.UploadPicture(0, nullptr, picture.size(), 64, 48);
    gl.UploadPicture(0, picture.data(), picture.size() - 1, 64, 48); // one byte short of the picture
    int width = -1, height = -1;
    ASSERT_TRUE(gl.GetChannelTextureSize(0, &width, &height));
    // A null picture and a picture one byte short both leave channel 0 without textures.
    EXPECT_EQ(width, 0);
    EXPECT_FALSE(gl.ReleaseChannelTextures(256));
    Panes panes;
    // A null channel array or a negative count is answered 1, as a draw with nothing to draw.
    EXPECT_EQ(gl.DrawPanes(1, nullptr, panes.vertices, panes.texCoords, 0, false, panes.postIds), 1);
    EXPECT_EQ(gl.DrawPanes(-1, panes.channels, panes.vertices, panes.texCoords, 0, false, panes.postIds), 1);
}

TEST_F(GLSystemTest, AVanishedWindowIsNotDrawnAndDoesNotCrash)
{
    const auto picture = xatest::MakeSmoothI420(64, 48);
    gl.UploadPicture(0, picture.data(), picture.size(), 64, 48);
    window.Destroy();
    Panes panes;
    panes.Add(0, 0, 0, 64, 48);
    // The draw answers 1 with the message in LastError. A later upload and Shutdown must not
    // crash, and the system is not ready afterwards.
    EXPECT_EQ(panes.Draw(gl), 1) << "nothing drawn, but no failed draw to re-create for";
    EXPECT_NE(gl.LastError().find("the window went away"), std::string::npos) << gl.LastError();
    gl.UploadPicture(0, picture.data(), picture.size(), 64, 48);
    gl.Shutdown();
    EXPECT_FALSE(gl.IsReady());
}

TEST(GLSystem, TextureLimitIsTheDefaultUntilAContextExists)
{
    CGLSystem gl(kPreviewChannelCount);
    // Before any context exists the limit is 2048. Afterwards it comes from the card, and
    // LimitMaxTextureSize can lower it to 1000.
    EXPECT_EQ(gl.MaxTextureSize(), 2048);
    xatest::X11TestWindow window;
    if (!window.Create(64, 64))
        GTEST_SKIP() << "no X display";
    CCriticalSectionObject lock;
    ASSERT_EQ(gl.CreateContext(&lock, window.Id(), 0), 1);
    EXPECT_GE(gl.MaxTextureSize(), 1024) << "the card's GL_MAX_TEXTURE_SIZE";
    gl.LimitMaxTextureSize(1000);
    EXPECT_EQ(gl.MaxTextureSize(), 1000);
}

TEST(GLSystem, MissingDisplayOrWindowIsAClearError)
{
    CCriticalSectionObject lock;
    {
        // ScopedEnv points DISPLAY at a display that cannot be opened, for this block only.
        xatest::ScopedEnv display("DISPLAY", ":1999");
        CGLSystem gl(kPreviewChannelCount);
        EXPECT_EQ(gl.CreateContext(&lock, 0x123456, 0), 0);
        EXPECT_NE(gl.LastError().find("cannot open X display \":1999\""), std::string::npos) << gl.LastError();
        EXPECT_FALSE(gl.IsReady());
    }
    CGLSystem gl(kPreviewChannelCount);
    // A null lock, window 0 and a window id that does not exist each make CreateContext return 0.
    // Only the last one is checked for its message.
    EXPECT_EQ(gl.CreateContext(nullptr, 0x123456, 0), 0);
    EXPECT_EQ(gl.CreateContext(&lock, 0, 0), 0);
    EXPECT_EQ(gl.CreateContext(&lock, 0x7ffffe, 0), 0);
    EXPECT_NE(gl.LastError().find("does not exist"), std::string::npos) << gl.LastError();
}

} // namespace
